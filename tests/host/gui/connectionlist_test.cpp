// The connection list on hand-made segments: rows connected through Qt's
// string-based connect (with request/answer partner pairs), the records
// kept for them, the automatic connections of start-up, the rows'
// connection types across threads, and taking a whole segment off.
#include <QCoreApplication>
#include <QMetaMethod>
#include <QObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <vector>

#include "connectionlist.h"
#include "segments.h"

// Failure messages name records and texts rather than dumping bytes.
static void PrintTo(const CONNECTION &c, std::ostream *os)
{
    auto side = [os](const SEGINTERFACES *s, const SEGINTERFACE *row) {
        *os << (s ? s->segname : "(none)") << ':'
            << (s && row ? int(row - s->interfaces) : -1);
    };
    *os << '{';
    side(c.sender, c.signal);
    *os << " -> ";
    side(c.receiver, c.slot);
    *os << '}';
}

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Where the probes write the signals they lose connections of, while a
// test wants to know the order.
QStringList *disconnectLog = nullptr;

class Probe : public QObject
{
    Q_OBJECT

public:
    explicit Probe(const char *name) { setObjectName(QString::fromLatin1(name)); }

    // How many connections leave the probe's signal (a SIGNAL() text).
    int receiverCount(const char *signal) const { return receivers(signal); }
    // Slot calls of every kind the probe took.
    int deliveries() const { return requests.size() + answers.size() + relays.size() + pings; }

    QList<int> requests;
    QList<int> answers;
    QStringList relays;
    int pings = 0;
    std::atomic<bool> slowDone{false};
    std::atomic<QThread *> slowThread{nullptr};

signals:
    void request(int value);
    void answer(int value);
    void relay(const QString &text);
    void ping();

public slots:
    // A request is answered at once with value + 1.
    void onRequest(int value)
    {
        requests << value;
        emit answer(value + 1);
    }
    void onAnswer(int value) { answers << value; }
    void onRelay(const QString &text) { relays << text; }
    void onPing() { ++pings; }
    // Takes its time, so that an emitter that did not wait sees it unfinished.
    void onSlowPing()
    {
        QThread::msleep(100);
        slowThread = QThread::currentThread();
        slowDone = true;
    }

protected:
    void disconnectNotify(const QMetaMethod &signal) override
    {
        if (disconnectLog)
            *disconnectLog << objectName() + QLatin1Char('.') + QString::fromLatin1(signal.name());
    }
};

const char *const probeSignals[] = {SIGNAL(request(int)), SIGNAL(answer(int)),
                                    SIGNAL(relay(QString)), SIGNAL(ping())};

// ---- the segments of the connect and disconnect tests ----------------------

// The asker sends requests (answered through its partner slot) and pings.
SEGINTERFACE askerRows[] = {
    {"request", "Req", "2request( int )", Qt::AutoConnection, &askerRows[1], false},
    {"", nullptr, "1onAnswer(int)", Qt::AutoConnection, &askerRows[0], false},
    {"ping", "Ping", "2ping()", Qt::DirectConnection, nullptr, false},
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"lost", "Ping", "2noSuchSignal()", Qt::AutoConnection, nullptr, false},
};
// The teller answers requests; row 5 is a request slot whose answer half
// names a signal its object lacks, row 7 a row without a signature.
SEGINTERFACE tellerRows[] = {
    {"request", "Req", "1onRequest(int)", Qt::AutoConnection, &tellerRows[1], false},
    {"", nullptr, "2answer(int)", Qt::AutoConnection, &tellerRows[0], false},
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"ping", "Ping", "2ping()", Qt::AutoConnection, nullptr, false},
    {"lost", "Ping", "1noSuchSlot()", Qt::AutoConnection, nullptr, false},
    {"request", "Req", "1onRequest(int)", Qt::AutoConnection, &tellerRows[6], false},
    {"", nullptr, "2noSuchAnswer(int)", Qt::AutoConnection, &tellerRows[5], false},
    {"unnamed", "Ping", nullptr, Qt::AutoConnection, nullptr, false},
};
SEGINTERFACE bystanderRows[] = {
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"ping", "Ping", "2ping()", Qt::AutoConnection, nullptr, false},
};
// A segment whose object never came.
SEGINTERFACE orphanRows[] = {
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"ping", "Ping", "2ping()", Qt::AutoConnection, nullptr, false},
};

SEGINTERFACES asker = {"Asker", "_asker", nullptr, nullptr, askerRows, 5, 0, 1,
                       nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES teller = {"Teller", "_teller", nullptr, nullptr, tellerRows, 8, 0, 1,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES bystander = {"Bystander", "_bystander", nullptr, nullptr, bystanderRows, 2, 0, 1,
                           nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES orphan = {"Orphan", "_orphan", nullptr, nullptr, orphanRows, 2, 0, 1,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES rowless = {"Rowless", "_rowless", nullptr, nullptr, nullptr, 0, 0, 1,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

CONNECTION record(SEGINTERFACES *sender, int signalRow, SEGINTERFACES *receiver, int slotRow)
{
    return {sender, &sender->interfaces[signalRow], receiver, &receiver->interfaces[slotRow]};
}

// The request pair asker -> teller and the two plain ping connections.
const CONNECTION requestPair = record(&asker, 0, &teller, 0);
const CONNECTION askerPing = record(&asker, 2, &teller, 2);
const CONNECTION bystanderPing = record(&bystander, 1, &teller, 2);

class Connections : public ::testing::Test
{
protected:
    void SetUp() override
    {
        asker.object = &a;
        teller.object = &t;
        bystander.object = &b;
        rowless.object = &b;
    }
    void TearDown() override
    {
        disconnectLog = nullptr;
        for (SEGINTERFACES *s : {&asker, &teller, &bystander, &rowless})
            s->object = nullptr;
    }

    Probe a{"asker"}, t{"teller"}, b{"bystander"};
    ConnectionList list;
};

// A pair of rows named by index, for the tables of cases.
struct RowPair {
    const char *name;
    SEGINTERFACES *sender;
    int signalRow;
    SEGINTERFACES *receiver;
    int slotRow;
};

TEST_F(Connections, ConnectedSignalReachesTheSlot)
{
    ASSERT_TRUE(list.connectRows(&asker, 2, &teller, 2));
    emit a.ping();
    EXPECT_EQ(t.pings, 1);
    EXPECT_EQ(list.records(), QList<CONNECTION>{askerPing});
    EXPECT_EQ(a.receiverCount(SIGNAL(ping())), 1);
}

TEST_F(Connections, RequestPairConnectsBothDirectionsWithOneRecord)
{
    ASSERT_TRUE(list.connectRows(&asker, 0, &teller, 0));
    emit a.request(5);
    EXPECT_EQ(t.requests, QList<int>{5});
    EXPECT_EQ(a.answers, QList<int>{6}); // the answer came back through the partners
    EXPECT_EQ(list.records(), QList<CONNECTION>{requestPair});
    EXPECT_EQ(a.receiverCount(SIGNAL(request(int))), 1);
    EXPECT_EQ(t.receiverCount(SIGNAL(answer(int))), 1);
}

// However the pair is named, both directions go and the single record
// with them; nothing else is touched.
TEST_F(Connections, DisconnectingARequestPairRemovesBothDirectionsAndItsRecord)
{
    struct Case {
        const char *name;
        bool (*disconnect)(ConnectionList &);
    };
    const Case cases[] = {
        {"by its rows",
         [](ConnectionList &l) {
             return l.disconnectRows(&asker, &askerRows[0], &teller, &tellerRows[0]);
         }},
        {"by row indexes",
         [](ConnectionList &l) { return l.disconnectRowsAt(&asker, 0, &teller, 0); }},
        {"by its record", [](ConnectionList &l) { return l.disconnectConnection(requestPair); }},
        {"from the answer end",
         [](ConnectionList &l) {
             return l.disconnectRows(&teller, &tellerRows[1], &asker, &askerRows[1]);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Probe pa("asker"), pt("teller");
        asker.object = &pa;
        teller.object = &pt;
        ConnectionList l;
        ASSERT_TRUE(l.connectRows(&asker, 2, &teller, 2));
        ASSERT_TRUE(l.connectRows(&asker, 0, &teller, 0));

        EXPECT_TRUE(c.disconnect(l));
        EXPECT_EQ(l.records(), QList<CONNECTION>{askerPing});
        EXPECT_EQ(pa.receiverCount(SIGNAL(request(int))), 0);
        EXPECT_EQ(pt.receiverCount(SIGNAL(answer(int))), 0);
        emit pa.request(1);
        emit pt.answer(2);
        emit pa.ping();
        EXPECT_TRUE(pt.requests.isEmpty());
        EXPECT_TRUE(pa.answers.isEmpty());
        EXPECT_EQ(pt.pings, 1);
    }
}

TEST_F(Connections, DisconnectingAPairNotConnectedLeavesTheList)
{
    ASSERT_TRUE(list.connectRows(&asker, 2, &teller, 2));
    EXPECT_FALSE(list.disconnectRowsAt(&asker, 2, &bystander, 0));
    EXPECT_FALSE(list.disconnectRowsAt(&asker, 0, &teller, 0));
    EXPECT_FALSE(list.disconnectRowsAt(&asker, 3, &teller, 3)); // the wrong way round
    EXPECT_EQ(list.records(), QList<CONNECTION>{askerPing});
    emit a.ping();
    EXPECT_EQ(t.pings, 1);
}

// Qt refuses: nothing is left connected in either direction, nothing is
// recorded.
TEST_F(Connections, RefusedConnectionLeavesNothing)
{
    using Case = RowPair;
    const Case cases[] = {
        {"slot missing on the object", &asker, 2, &teller, 4},
        {"signal missing on the object", &asker, 4, &teller, 2},
        {"slot row named as the signal", &teller, 2, &asker, 3},
        {"answer half refused", &asker, 0, &teller, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(list.connectRows(c.sender, c.signalRow, c.receiver, c.slotRow));
        EXPECT_TRUE(list.records().isEmpty());
        EXPECT_FALSE(list.findConnection(c.sender, c.signalRow, c.receiver, c.slotRow));
    }
    for (Probe *p : {&a, &t})
        for (const char *signal : probeSignals)
            EXPECT_EQ(p->receiverCount(signal), 0) << qPrintable(p->objectName()) << signal;
    emit a.request(3);
    EXPECT_TRUE(t.requests.isEmpty());
}

// Undoing the request direction after a refused answer direction takes
// back only the connection just made, not an equal one made before.
TEST_F(Connections, RefusedAnswerKeepsAnEarlierEqualConnection)
{
    ASSERT_TRUE(QObject::connect(&a, SIGNAL(request(int)), &t, SLOT(onRequest(int))));
    EXPECT_FALSE(list.connectRows(&asker, 0, &teller, 5));
    EXPECT_TRUE(list.records().isEmpty());
    emit a.request(3);
    EXPECT_EQ(t.requests, QList<int>{3});
}

// Rows outside a segment, segments without object or rows, rows without
// signature: refused without touching Qt, and the connection already
// there (asker's ping to teller) keeps working.
TEST_F(Connections, BadRowsAndSegmentsAreRefused)
{
    using Case = RowPair;
    const Case cases[] = {
        {"signal row past the end", &asker, 5, &teller, 2},
        {"negative signal row", &asker, -1, &teller, 2},
        {"slot row past the end", &asker, 2, &teller, 8},
        {"negative slot row", &asker, 2, &teller, -1},
        {"receiver without object", &asker, 2, &orphan, 0},
        {"sender without object", &orphan, 1, &teller, 2},
        {"no receiver", &asker, 2, nullptr, 0},
        {"no sender", nullptr, 2, &teller, 2},
        {"receiver without rows", &asker, 2, &rowless, 0},
        {"slot row without signature", &asker, 2, &teller, 7},
    };
    ASSERT_TRUE(list.connectRows(&asker, 2, &teller, 2));
    int pings = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(list.connectRows(c.sender, c.signalRow, c.receiver, c.slotRow));
        EXPECT_FALSE(list.findConnection(c.sender, c.signalRow, c.receiver, c.slotRow));
        EXPECT_FALSE(list.disconnectRowsAt(c.sender, c.signalRow, c.receiver, c.slotRow));
        EXPECT_EQ(list.records(), QList<CONNECTION>{askerPing});
        emit a.ping();
        EXPECT_EQ(t.pings, ++pings);
    }
}

TEST_F(Connections, FindConnectionAndConnectionsOf)
{
    ASSERT_TRUE(list.connectRows(&asker, 2, &teller, 2));
    ASSERT_TRUE(list.connectRows(&asker, 0, &teller, 0));
    ASSERT_TRUE(list.connectRows(&bystander, 1, &teller, 2));
    ASSERT_TRUE(list.connectRows(&asker, 2, &teller, 3)); // a signal passed on as a signal
    const CONNECTION chained = record(&asker, 2, &teller, 3);

    struct Find {
        const char *name;
        SEGINTERFACES *sender;
        int signalRow;
        SEGINTERFACES *receiver;
        int slotRow;
        bool found;
    };
    const Find finds[] = {
        {"request pair", &asker, 0, &teller, 0, true},
        {"request pair asked from the receiving end", &teller, 0, &asker, 0, true},
        {"plain pair", &asker, 2, &teller, 2, true},
        {"plain pair the wrong way round", &teller, 2, &asker, 2, false},
        {"partner rows", &teller, 1, &asker, 1, false},
        {"partner rows the wrong way round", &asker, 1, &teller, 1, false},
        {"same rows, other receiver", &asker, 2, &bystander, 0, false},
    };
    for (const Find &f : finds)
        EXPECT_EQ(list.findConnection(f.sender, f.signalRow, f.receiver, f.slotRow), f.found)
            << f.name;

    struct Of {
        const char *name;
        SEGINTERFACES *segment;
        int row;
        QList<CONNECTION> records;
    };
    const Of ofs[] = {
        {"signal row", &asker, 0, {requestPair}},
        {"slot row", &teller, 0, {requestPair}},
        {"slot row with two senders, in order", &teller, 2, {askerPing, bystanderPing}},
        {"request partner row", &asker, 1, {}},
        {"answer partner row", &teller, 1, {}},
        {"signal row with two receivers", &asker, 2, {askerPing, chained}},
        {"signal row that only receives", &teller, 3, {}},
        {"unconnected signal row", &asker, 4, {}},
        {"unconnected slot row", &asker, 3, {}},
        {"row past the end", &teller, 8, {}},
        {"negative row", &teller, -1, {}},
        {"no segment", nullptr, 0, {}},
        {"segment without rows", &rowless, 0, {}},
    };
    for (const Of &o : ofs)
        EXPECT_EQ(list.connectionsOf(o.segment, o.row), o.records) << o.name;
}

// Rows in row order, each taking every record where the segment sends or
// receives on it; the partner direction goes with its pair.
TEST_F(Connections, DisconnectSegmentTakesEveryRecordInRowOrder)
{
    ASSERT_TRUE(list.connectRows(&teller, 3, &bystander, 0)); // teller row 3 sends
    ASSERT_TRUE(list.connectRows(&asker, 0, &teller, 0));     // teller row 0 receives
    ASSERT_TRUE(list.connectRows(&bystander, 1, &asker, 3));  // not the teller's
    ASSERT_TRUE(list.connectRows(&asker, 2, &teller, 2));     // teller row 2 receives
    const CONNECTION untouched = record(&bystander, 1, &asker, 3);

    QStringList log;
    disconnectLog = &log;
    list.disconnectSegment(&teller);
    disconnectLog = nullptr;

    EXPECT_EQ(log, QStringList({"asker.request", "teller.answer", "asker.ping", "teller.ping"}));
    EXPECT_EQ(list.records(), QList<CONNECTION>{untouched});
    emit a.request(1);
    emit a.ping();
    emit t.ping();
    emit b.ping();
    EXPECT_EQ(t.deliveries(), 0);
    EXPECT_EQ(b.deliveries(), 0);
    EXPECT_EQ(a.pings, 1);
    EXPECT_TRUE(a.answers.isEmpty());

    // Segments with nothing to take off.
    list.disconnectSegment(nullptr);
    list.disconnectSegment(&rowless);
    list.disconnectSegment(&orphan);
    EXPECT_EQ(list.records(), QList<CONNECTION>{untouched});
}

// ---- automatic connections -------------------------------------------------

// The runtime's relay signal and the console's relay slot are both
// automatic; a second console shows that an automatic slot row as source
// connects nothing.
SEGINTERFACE runtimeRows[] = {
    {"relay", "QvRelay", "2relay(QString)", Qt::AutoConnection, nullptr, true},
};
SEGINTERFACE consoleRows[] = {
    {"relay", "QvRelay", "1onRelay(QString)", Qt::AutoConnection, nullptr, true},
};
SEGINTERFACE console2Rows[] = {
    {"relay", "QvRelay", "1onRelay(QString)", Qt::AutoConnection, nullptr, true},
};
// The pinger's automatic ping meets one compatible slot row of another
// object; its own slot row, a second record of its object, keys that
// differ in case or are null, signal rows and a missing slot do not count.
SEGINTERFACE pingerRows[] = {
    {"ping", "Ping", "2ping()", Qt::DirectConnection, nullptr, true},
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"request", nullptr, "2request(int)", Qt::AutoConnection, nullptr, true},
};
SEGINTERFACE twinRows[] = {
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
};
SEGINTERFACE targetRows[] = {
    {"pinged", "Ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"pinged", "ping", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"pinged", "PING", "1onPing()", Qt::AutoConnection, nullptr, false},
    {"pinged", nullptr, "1onPing()", Qt::AutoConnection, nullptr, false},
    {"ping", "Ping", "2ping()", Qt::AutoConnection, nullptr, false},
    {"lost", "Ping", "1noSuchSlot()", Qt::AutoConnection, nullptr, false},
    {"request", nullptr, "1onRequest(int)", Qt::AutoConnection, nullptr, false},
};

SEGINTERFACES runtime = {"Runtime", "_runtime", nullptr, nullptr, runtimeRows, 1, 0, 1,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES console = {"Console", "_console", nullptr, nullptr, consoleRows, 1, 0, 1,
                         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES console2 = {"Console", "_console", nullptr, nullptr, console2Rows, 1, 1, 2,
                          nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES pinger = {"Pinger", "_pinger", nullptr, nullptr, pingerRows, 3, 0, 1,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES twin = {"Twin", "_twin", nullptr, nullptr, twinRows, 1, 0, 1,
                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES target = {"Target", "_target", nullptr, nullptr, targetRows, 7, 0, 1,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// theSegments as a test sets it, given back afterwards.
class SegmentsScope
{
public:
    explicit SegmentsScope(QList<SEGINTERFACES *> *segments) : saved(theSegments)
    {
        theSegments = segments;
    }
    ~SegmentsScope() { theSegments = saved; }

private:
    QList<SEGINTERFACES *> *saved;
};

TEST(AutomaticConnections, EachAutomaticSignalMeetsEveryCompatibleSlotOnce)
{
    struct Case {
        const char *name;
        bool haveList;
        QList<SEGINTERFACES *> segments;
        QList<CONNECTION> records;
    };
    const CONNECTION relay = record(&runtime, 0, &console, 0);
    const CONNECTION relay2 = record(&runtime, 0, &console2, 0);
    const CONNECTION ping = record(&pinger, 0, &target, 0);
    const Case cases[] = {
        {"runtime relay to the console's automatic slot", true,
         {&coreSegment, &runtime, &console}, {relay}},
        {"console loaded before the runtime", true, {&coreSegment, &console, &runtime}, {relay}},
        {"automatic slot rows alone", true, {&coreSegment, &console, &console2}, {}},
        {"ping to other objects' compatible slots only", true,
         {&coreSegment, &pinger, &twin, &target}, {ping}},
        {"all of them, in segment and row order", true,
         {&coreSegment, &console, &pinger, &runtime, &twin, &target, &console2},
         {ping, relay, relay2}},
        {"no segments", true, {}, {}},
        {"no list", false, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Probe rt("runtime"), con("console"), con2("console2"), p("pinger"), tg("target");
        runtime.object = &rt;
        console.object = &con;
        console2.object = &con2;
        pinger.object = &p;
        twin.object = &p;
        target.object = &tg;
        QList<SEGINTERFACES *> segments = c.segments;
        SegmentsScope scope(c.haveList ? &segments : nullptr);

        ConnectionList list;
        EXPECT_EQ(list.makeAutomaticConnections(), c.records.size());
        EXPECT_EQ(list.records(), c.records);

        // Each record is one Qt connection, and there is no other.
        const std::vector<Probe *> probes = {&rt, &con, &con2, &p, &tg};
        int made = 0;
        for (Probe *probe : probes)
            for (const char *signal : probeSignals)
                made += probe->receiverCount(signal);
        EXPECT_EQ(made, c.records.size());
        for (Probe *probe : probes) {
            emit probe->request(1);
            emit probe->relay(QStringLiteral("text"));
            emit probe->ping();
        }
        for (Probe *probe : probes) {
            int expected = 0;
            for (const CONNECTION &r : c.records)
                expected += r.receiver->object == probe;
            EXPECT_EQ(probe->deliveries(), expected) << qPrintable(probe->objectName());
        }
        for (SEGINTERFACES *s : {&runtime, &console, &console2, &pinger, &twin, &target})
            s->object = nullptr;
    }
}

// ---- connection types -------------------------------------------------------

// Three rows naming the same signal, emitted from a worker thread, to a
// slow slot of an object on the GUI thread.
SEGINTERFACE workerRows[] = {
    {"ping", "Ping", "2ping()", Qt::BlockingQueuedConnection, nullptr, false},
    {"ping", "Ping", "2ping()", Qt::AutoConnection, nullptr, false},
    {"ping", "Ping", "2ping()", Qt::DirectConnection, nullptr, false},
};
SEGINTERFACE guiRows[] = {
    {"pinged", "Ping", "1onSlowPing()", Qt::DirectConnection, nullptr, false},
};
SEGINTERFACES worker = {"Worker", "_worker", nullptr, nullptr, workerRows, 3, 0, 1,
                        nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
SEGINTERFACES gui = {"Gui", "_gui", nullptr, nullptr, guiRows, 1, 0, 1,
                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

// The sending row's type decides (the receiving row's never does): a
// blocking-queued emit returns only after the slot ran on the receiver's
// thread, an automatic one across threads returns at once, a direct one
// runs the slot on the emitting thread.
TEST(ConnectionTypes, SendingRowDecidesHowEmissionsAreDelivered)
{
    struct Case {
        const char *name;
        int signalRow;
        bool slotDoneWhenEmitReturned;
        bool slotOnGuiThread;
    };
    const Case cases[] = {
        {"blocking queued", 0, true, true},
        {"automatic", 1, false, true},
        {"direct", 2, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Probe w("worker"), g("gui");
        worker.object = &w;
        gui.object = &g;
        ConnectionList list;
        ASSERT_TRUE(list.connectRows(&worker, c.signalRow, &gui, 0));

        std::atomic<bool> doneAtReturn{false};
        std::unique_ptr<QThread> thread(QThread::create([&] {
            emit w.ping();
            doneAtReturn = g.slowDone.load();
        }));
        thread->start();
        // The GUI thread keeps serving events while it waits.
        EXPECT_TRUE(QTest::qWaitFor([&] { return thread->isFinished(); }, 5000));
        thread->wait();
        EXPECT_TRUE(QTest::qWaitFor([&] { return g.slowDone.load(); }, 5000));

        EXPECT_EQ(doneAtReturn.load(), c.slotDoneWhenEmitReturned);
        EXPECT_EQ(g.slowThread.load() == qApp->thread(), c.slotOnGuiThread);
        worker.object = nullptr;
        gui.object = nullptr;
    }
}

} // namespace

#include "connectionlist_test.moc"

// The output queue of outputqueue.h: what a worker thread prints and calls
// arrives in order on the queue's thread, in batches; a sender that runs
// ahead of a slow receiver waits at the limit instead of growing the
// queue; release frees it; the GUI thread never waits; and the lookup a
// runtime module hands its extensions routes the console's and the
// generator's calls into the queue.
#include <QCoreApplication>
#include <QSemaphore>
#include <QStringList>
#include <QThread>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>

#include "outputqueue.h"

namespace {

// What the segments' own entries and the engine text sink received, in
// order: "T:text" engine text, "C:text" console text, "color:n", "clear",
// "freq:x", "amp:x", "phase:x", "form:n".
QStringList received;

void ownColor(int rgb) { received << QStringLiteral("color:%1").arg(rgb); }
void ownClear(void) { received << QStringLiteral("clear"); }
void ownText(const char *t) { received << QStringLiteral("C:") + QString::fromLatin1(t); }
// The thread the generator's frequency entry last ran on.
std::atomic<QThread *> frequencyThread{nullptr};
void ownFrequency(double v)
{
    frequencyThread = QThread::currentThread();
    received << QStringLiteral("freq:%1").arg(v);
}
void ownAmplitude(double v) { received << QStringLiteral("amp:%1").arg(v); }
void ownPhase(double v) { received << QStringLiteral("phase:%1").arg(v); }
void ownForm(int f) { received << QStringLiteral("form:%1").arg(f); }

CONSOLECALLBACKS ownConsole = {ownColor, ownClear, ownText};
GENERATORCALLBACKS ownGenerator = {ownFrequency, ownAmplitude, ownPhase, ownForm};
int otherTable = 7;

void *hostLookup(const char *name)
{
    if (std::strcmp(name, "_qvdynusrinterface") == 0)
        return &ownConsole;
    if (std::strcmp(name, "_qvsimplewavedeck") == 0)
        return &ownGenerator;
    if (std::strcmp(name, "_other") == 0)
        return &otherTable;
    return nullptr;
}

// Adjacent texts of one kind joined: batches may join them or not.
QStringList joined(const QStringList &in)
{
    QStringList out;
    for (const QString &s : in) {
        const QString kind = s.left(2);
        if (!out.isEmpty() && (kind == "T:" || kind == "C:") && out.last().left(2) == kind)
            out.last() += s.mid(2);
        else
            out << s;
    }
    return out;
}

class OutputQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        received.clear();
        lookup = qvoutput::wrapLookup(hostLookup);
        console = static_cast<CONSOLECALLBACKS *>(lookup("_qvdynusrinterface"));
        generator = static_cast<GENERATORCALLBACKS *>(lookup("_qvsimplewavedeck"));
        queue = new OutputQueue([](const QList<OutputQueue::Item> &batch) {
            for (const OutputQueue::Item &item : batch)
                if (!qvoutput::deliverCall(item))
                    received << QStringLiteral("T:") + item.text;
        });
        qvoutput::route(queue);
    }

    void TearDown() override
    {
        qvoutput::route(nullptr);
        delete queue;
        qvoutput::wrapLookup(nullptr);
    }

    // Runs calls on a worker thread while this thread delivers; true when
    // the worker ended in time.
    bool fromWorker(const std::function<void()> &calls)
    {
        std::atomic<bool> done{false};
        std::thread worker([&] {
            calls();
            done = true;
        });
        const bool ended = QTest::qWaitFor([&] { return done.load(); }, 20000);
        if (!ended)
            queue->release();
        worker.join();
        QCoreApplication::sendPostedEvents();
        return ended;
    }

    SEGLOOKUP lookup = nullptr;
    CONSOLECALLBACKS *console = nullptr;
    GENERATORCALLBACKS *generator = nullptr;
    OutputQueue *queue = nullptr;
};

// One step of a program: what it does through the queue or the tables,
// and what the receiving side records for it.
struct Step {
    const char *op;  // "T" engine text, "C" console text, "color", "clear",
                     // "freq", "form"
    const char *arg;
};

struct Sequence {
    const char *name;
    qsizetype limit;
    std::vector<Step> steps;
    int repeat;
};

} // namespace

TEST_F(OutputQueueTest, InterleavedCallsFromAWorkerArriveInProgramOrder)
{
    const Sequence cases[] = {
        {"texts only", OutputQueue::DefaultLimit, {{"T", "a"}, {"T", "b"}, {"C", "c"}}, 1},
        {"colours between texts",
         OutputQueue::DefaultLimit,
         {{"C", "red "}, {"color", "16711680"}, {"C", "now red"}, {"T", "engine"}, {"color", "255"}},
         1},
        {"a clear between engine and console text",
         OutputQueue::DefaultLimit,
         {{"T", "before"}, {"clear", ""}, {"C", "after"}, {"T", "end"}},
         1},
        {"generator values among texts",
         OutputQueue::DefaultLimit,
         {{"T", "x"}, {"freq", "440"}, {"C", "y"}, {"form", "3"}, {"T", "z"}},
         1},
        // A tiny limit: many small batches, the sender waiting at each.
        {"many batches",
         24,
         {{"T", "line "}, {"C", "out "}, {"color", "1"}, {"T", "more"}, {"clear", ""}},
         100},
    };
    for (const Sequence &c : cases) {
        SCOPED_TRACE(c.name);
        received.clear();
        queue->setLimit(c.limit);
        QStringList expected;
        ASSERT_TRUE(fromWorker([&] {
            for (int r = 0; r < c.repeat; ++r) {
                for (const Step &s : c.steps) {
                    const QString op = QString::fromLatin1(s.op);
                    const QString arg = QString::fromLatin1(s.arg);
                    if (op == "T") {
                        queue->putText(arg);
                        expected << "T:" + arg;
                    } else if (op == "C") {
                        console->text(s.arg);
                        expected << "C:" + arg;
                    } else if (op == "color") {
                        console->color(arg.toInt());
                        expected << "color:" + arg;
                    } else if (op == "clear") {
                        console->clear();
                        expected << "clear";
                    } else if (op == "freq") {
                        generator->frequency(arg.toDouble());
                        expected << "freq:" + arg;
                    } else {
                        generator->form(arg.toInt());
                        expected << "form:" + arg;
                    }
                }
            }
        }));
        queue->flush();
        EXPECT_EQ(joined(received), joined(expected));
        EXPECT_EQ(queue->pending(), 0);
    }
}

// On the GUI thread, or with no queue routed, the tables call the
// segments' own entries at once; other segments' tables pass unchanged.
TEST_F(OutputQueueTest, CallsOnTheGuiThreadOrUnroutedGoStraightThrough)
{
    EXPECT_EQ(lookup("_other"), &otherTable);
    EXPECT_EQ(lookup("_nobody"), nullptr);
    EXPECT_EQ(qvoutput::wrapLookup(nullptr), nullptr);
    lookup = qvoutput::wrapLookup(hostLookup);

    console->text("gui");
    generator->phase(0.5);
    EXPECT_EQ(received, QStringList({"C:gui", "phase:0.5"}));
    EXPECT_EQ(queue->pending(), 0);

    received.clear();
    qvoutput::route(nullptr);
    std::thread worker([&] {
        console->color(5);
        generator->amplitude(1.5);
    });
    worker.join();
    EXPECT_EQ(received, QStringList({"color:5", "amp:1.5"}));
}

// A receiver that does not keep up: the sender sleeps at the limit with
// the queue no larger than the limit and one text, and goes on as the
// receiver takes the texts; release frees a waiting sender at once, and
// nothing put is lost or delivered twice.
TEST_F(OutputQueueTest, ASlowReceiverHoldsTheSenderAtTheLimit)
{
    queue->setLimit(100);
    const QString ten = QStringLiteral("0123456789");
    std::atomic<int> sent{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i) {
            queue->putText(ten);
            ++sent;
        }
        done = true;
    });
    // Nothing delivered for a while: the sender stops at the limit.
    QThread::msleep(300);
    EXPECT_LT(sent.load(), 20);
    EXPECT_LE(queue->pending(), 100 + 10);

    // The receiver takes what waits: the sender goes on, and stops again.
    queue->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sent.load() >= 11; }, 5000));

    // Released: the sender runs to its end without any delivery.
    queue->release();
    worker.join();
    EXPECT_TRUE(done.load());
    EXPECT_GT(queue->pending(), 100);
    queue->flush();
    EXPECT_EQ(joined(received), QStringList({"T:" + ten.repeated(1000)}));

    // After reset the limit holds again.
    queue->reset();
    sent = 0;
    std::thread again([&] {
        for (int i = 0; i < 50; ++i) {
            queue->putText(ten);
            ++sent;
        }
    });
    QThread::msleep(200);
    EXPECT_LT(sent.load(), 20);
    queue->release();
    again.join();
}

// A generator call on a worker runs the generator's own entry on that
// worker (where its blocking-queued signal waits for the device), and only
// once everything put before it has been delivered: a receiver that is
// held keeps the call waiting.
TEST_F(OutputQueueTest, AGeneratorCallWaitsForWhatCameBeforeAndRunsOnTheWorker)
{
    QSemaphore sinkMayRun;
    QStringList delivered;
    auto *held = new OutputQueue([&](const QList<OutputQueue::Item> &batch) {
        sinkMayRun.acquire();
        for (const OutputQueue::Item &item : batch)
            delivered << item.text;
    });
    qvoutput::route(held);
    frequencyThread = nullptr;
    std::atomic<bool> called{false};
    QThread *workerThread = nullptr;
    std::thread worker([&] {
        workerThread = QThread::currentThread();
        held->putText(QStringLiteral("before"));
        generator->frequency(50);
        called = true;
    });
    // The text waits for a delivery, and the call for the text.
    QThread::msleep(200);
    EXPECT_FALSE(called.load());
    EXPECT_TRUE(received.isEmpty());
    sinkMayRun.release(100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return called.load(); }, 10000));
    worker.join();
    EXPECT_EQ(delivered, QStringList({"before"}));
    EXPECT_EQ(received, QStringList({"freq:50"}));
    EXPECT_EQ(frequencyThread.load(), workerThread);
    qvoutput::route(queue);
    delete held;
}

// A sink that lets the delivering thread's event loop run (as a segment's
// entry with a local loop would) meets the next posted delivery inside its
// batch: that delivery waits for the one under way, so the sink is never
// entered again and the batches keep their order.
TEST_F(OutputQueueTest, ASinkIsNeverEnteredAgainWhileItDelivers)
{
    int depth = 0, deepest = 0;
    QStringList delivered;
    auto *looping = new OutputQueue([&](const QList<OutputQueue::Item> &batch) {
        deepest = qMax(deepest, ++depth);
        for (const OutputQueue::Item &item : batch) {
            delivered << item.text;
            for (int k = 0; k < 5; ++k) {
                QCoreApplication::processEvents();
                QThread::msleep(1);
            }
        }
        --depth;
    });
    looping->setLimit(8);
    std::atomic<bool> done{false};
    QStringList expected;
    for (int i = 0; i < 200; ++i)
        expected << QStringLiteral("t%1;").arg(i);
    std::thread worker([&] {
        for (const QString &t : std::as_const(expected))
            looping->putText(t);
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done.load() && looping->pending() == 0; }, 20000));
    worker.join();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(delivered.join(QString()), expected.join(QString()));
    delete looping;
}

// The runner's shape: the queue lives on a delivering thread of its own
// whose sink is stuck; the GUI thread's puts never wait, a worker's do,
// and waitDelivered returns once the sink has had everything.
TEST_F(OutputQueueTest, TheGuiThreadNeverWaitsAndWaitDeliveredWaitsForTheSink)
{
    QSemaphore sinkMayRun;
    std::atomic<int> delivered{0};
    auto *relayed = new OutputQueue([&](const QList<OutputQueue::Item> &batch) {
        sinkMayRun.acquire();
        for (const OutputQueue::Item &item : batch)
            delivered += int(item.text.size());
    });
    relayed->setLimit(10);
    QThread relay;
    relayed->moveToThread(&relay);
    QObject::connect(&relay, &QThread::finished, relayed, &QObject::deleteLater);
    relay.start();

    for (int i = 0; i < 100; ++i)
        relayed->putText(QStringLiteral("gui text"));
    EXPECT_GT(relayed->pending(), 10); // the GUI thread went on past the limit

    std::atomic<bool> waited{false};
    std::thread worker([&] {
        relayed->putText(QStringLiteral("worker"));
        relayed->waitDelivered();
        waited = true;
    });
    QThread::msleep(200);
    EXPECT_FALSE(waited.load());
    sinkMayRun.release(1000);
    worker.join();
    EXPECT_TRUE(waited.load());
    EXPECT_EQ(delivered.load(), 100 * 8 + 6);
    relay.quit();
    relay.wait();
}

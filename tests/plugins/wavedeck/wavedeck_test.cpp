// The generator segment plug-in, copied from the application directory and
// loaded by a host in this process: its signals from the interpreter's
// thread and from the GUI thread, and a host with the console, the
// generator and the test generator device.
#include "../segments_fixture.h"

using namespace segtest;

namespace {

// The generator's four entries with a value each, the slot of Recorder
// that takes the value and the entry it records on the GUI thread.
struct GeneratorCall {
    uint32_t row;
    std::function<void(GENERATORCALLBACKS *)> call;
    const char *slot;
    const char *entry;
};

const GeneratorCall generatorCalls[] = {
    {0, [](GENERATORCALLBACKS *g) { g->frequency(440.0); }, "1takeDouble(double)", "440 gui"},
    {1, [](GENERATORCALLBACKS *g) { g->amplitude(1.5); }, "1takeDouble(double)", "1.5 gui"},
    {2, [](GENERATORCALLBACKS *g) { g->phase(0.25); }, "1takeDouble(double)", "0.25 gui"},
    {3, [](GENERATORCALLBACKS *g) { g->form(3); }, "1takeInt(int)", "3 gui"},
};

QStringList allEntries(std::size_t upTo = std::size(generatorCalls))
{
    QStringList out;
    for (std::size_t i = 0; i < upTo; ++i)
        out << QString::fromLatin1(generatorCalls[i].entry);
    return out;
}

} // namespace

class GeneratorTest : public SegmentsTest
{
public:
    void startGenerator(const QStringList &tests = {})
    {
        startWith({"wavedeck.so"}, tests);
        record = segment(generatorSegname);
        ASSERT_NE(record, nullptr);
        generator = static_cast<GENERATORCALLBACKS *>(hostLookup(generatorSegname));
        ASSERT_NE(generator, nullptr);
    }

    // Each row connected to recorder with the row's own type, as the host
    // connects a row.
    void connectRows(Recorder *recorder)
    {
        for (const GeneratorCall &c : generatorCalls) {
            const SEGINTERFACE &row = record->interfaces[c.row];
            ASSERT_TRUE(QObject::connect(record->object, row.signature, recorder, c.slot,
                                         row.connectionType));
        }
    }

    SEGINTERFACES *record = nullptr;
    GENERATORCALLBACKS *generator = nullptr;
};

TEST_F(GeneratorTest, FromAWorkerEachCallWaitsUntilTheReceiverHasTheValue)
{
    startGenerator();
    ASSERT_FALSE(HasFatalFailure());
    Recorder recorder;
    connectRows(&recorder);
    ASSERT_FALSE(HasFatalFailure());

    // What the receiver holds each time a call returns to the worker.
    QList<QStringList> onReturn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (const GeneratorCall &c : generatorCalls) {
            c.call(generator);
            onReturn.append(recorder.entries());
        }
        done = true;
    });
    // While the GUI thread does not run, the first call cannot return.
    QThread::msleep(200);
    EXPECT_FALSE(done);
    EXPECT_TRUE(recorder.entries().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();

    ASSERT_EQ(onReturn.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(onReturn[i], allEntries(i + 1)) << "on return of call " << i;
    // One signal per call.
    EXPECT_EQ(recorder.entries(), allEntries());
}

TEST_F(GeneratorTest, WithNothingConnectedEveryCallReturnsAtOnce)
{
    startGenerator();
    ASSERT_FALSE(HasFatalFailure());
    // The GUI thread runs no event loop while the worker calls.
    auto calls = std::async(std::launch::async, [&] {
        for (const GeneratorCall &c : generatorCalls)
            c.call(generator);
    });
    const bool returned = calls.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    EXPECT_TRUE(returned);
    if (!returned) { // let a blocked call go before the future's end waits for it
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return calls.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
            10000));
    }
    // On the GUI thread as well.
    for (const GeneratorCall &c : generatorCalls)
        c.call(generator);
}

TEST_F(GeneratorTest, FromTheGuiThreadTheValueIsDeliveredBeforeTheCallReturns)
{
    // A blocking-queued emission to a receiver on the calling thread itself
    // would never be served; the callback must deliver anyway.
    startGenerator();
    ASSERT_FALSE(HasFatalFailure());
    Recorder recorder;
    connectRows(&recorder);
    ASSERT_FALSE(HasFatalFailure());

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &m) {
            if (m.contains("BlockingQueued"))
                warnings << m;
        });
    std::size_t n = 0;
    for (const GeneratorCall &c : generatorCalls) {
        c.call(generator);
        ++n;
        EXPECT_EQ(recorder.entries(), allEntries(n)) << "on return of call " << n;
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

TEST_F(GeneratorTest, AHostWithConsoleGeneratorAndDevice)
{
    addAppPlugin("consolette.so");
    startGenerator({"virtualdevice.so"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(watcher.boxes.isEmpty());
    MainWindow *w = window.get();
    SEGINTERFACES *console = segment(consoleSegname);
    SEGINTERFACES *device = segment(QV_VIRTUALDEVICE_SEGNAME);
    ASSERT_TRUE(console && device);

    // Palette items for the generator and the device only.
    QStringList palette;
    for (QGraphicsItem *i : w->collectionScene->items())
        if (i->type() == ConnectableItem::Type)
            palette << QString::fromLatin1(static_cast<ConnectableItem *>(i)->segment->segname);
    palette.sort();
    EXPECT_EQ(palette, QStringList({generatorSegname, QV_VIRTUALDEVICE_SEGNAME}));

    // The console's table, through which text reaches this host's console.
    auto *table = static_cast<CONSOLECALLBACKS *>(hostLookup(consoleSegname));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table, console->callbacks);
    QMainWindow *consoleWin = consoleWindow();
    ASSERT_NE(consoleWin, nullptr);
    table->text("ok");
    EXPECT_EQ(consoleWin->findChild<QTextEdit *>("textEdit")->toPlainText(), "ok");

    // The host connects each generator row to the device's row of the same
    // key; a slow device holds each call of the interpreter until it has
    // taken the value.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(text(record->interfaces[i].key), text(device->interfaces[i].key));
        ASSERT_TRUE(w->connections->connectRows(record, i, device, i));
    }
    device->object->setProperty("handleDelayMs", 50);
    const QStringList expected = {"setFrequency 440 gui", "setAmplitude 1.5 gui",
                                  "setPhase 0.25 gui", "setForm 3 gui"};
    QList<QStringList> onReturn;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (const GeneratorCall &c : generatorCalls) {
            c.call(generator);
            onReturn.append(device->object->property("received").toStringList());
        }
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
    worker.join();
    ASSERT_EQ(onReturn.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(onReturn[i], expected.mid(0, i + 1));

    // And from the GUI thread, through the same connections.
    device->object->setProperty("handleDelayMs", 0);
    generator->form(4);
    EXPECT_EQ(device->object->property("received").toStringList().value(4), "setForm 4 gui");

    // Closing waits for the console (which answers at once) and the
    // runtime module; the console window stays until the application ends.
    QSignalSpy dead(console->object, SIGNAL(pluginDead()));
    EXPECT_EQ(w->stopCount(), 2);
    EXPECT_EQ(runClosing(w), 0);
    EXPECT_EQ(dead.count(), 1);
    EXPECT_EQ(w->stopCount(), 0);
    EXPECT_TRUE(consoleWin->isVisible());
}

// A run in the IDE window that prints to the console and sets the
// generator, with the console segment, the generator segment and a device
// on the GUI thread loaded in this process as the host loads them (copies
// of consolette.so, wavedeck.so and the test device virtualdevice.so; the
// generator's rows connected to the device's rows of the same keys with
// the rows' blocking-queued type; qv_console.so and qv_wavedeck.so in
// qvext/ with the lookup the IDE's plug-in hands its extensions): the
// console's lines and the device's values both arrive in program order,
// each once, the device's last value the program's last, and no delivery
// runs inside another on the GUI thread.  F8 ends such a run, and so does
// closing the window; a program with no device connected runs on.
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>

#include "console_fixture.h"
#include "debugthread.h"
#include "gitem.h"

namespace {

const int WAIT_MS = idetest::ConsoleFixture::WAIT_MS;

// A second receiver of the generator's frequency row, on the GUI thread:
// the deepest event loop its slot ran in.
class LoopProbe : public QObject
{
    Q_OBJECT

public:
    int deepest = -1;

public slots:
    void take(double)
    {
        deepest = qMax(deepest, QThread::currentThread()->loopLevel());
    }
};

class GeneratorOrderTest : public idetest::ConsoleFixture
{
public:
    // The generator segment, a device on this thread and the generator's
    // extension.
    void addSegments() override
    {
        ASSERT_TRUE(addToApp(QV_WAVEDECK_PATH, "plugins/wavedeck.so"));
        ASSERT_TRUE(addToApp(QV_VIRTUALDEVICE_PATH, "plugins/virtualdevice.so"));
        ASSERT_TRUE(addToApp(QV_QV_WAVEDECK_PATH, "qvext/qv_wavedeck.so"));
        generatorObject = loadSegment("plugins/wavedeck.so", &generatorRecord);
        SEGINTERFACES *deviceRecord = nullptr;
        device = loadSegment("plugins/virtualdevice.so", &deviceRecord);
        ASSERT_TRUE(generatorObject && device);
    }

    // The generator's four rows to the device's, as the host connects
    // them: the signal side's signature and connection type.
    void connectDevice()
    {
        const char *deviceSlots[] = {"1setFrequency( double )", "1setAmplitude( double )",
                                     "1setPhase( double )", "1setForm( int )"};
        for (int i = 0; i < 4; ++i) {
            const SEGINTERFACE &row = generatorRecord->interfaces[i];
            ASSERT_TRUE(QObject::connect(generatorObject, row.signature, device, deviceSlots[i],
                                         row.connectionType));
        }
    }

    // The numbers of the console's lines "f N", in order; a line of any
    // other shape counts as -1.
    QList<qint64> consoleNumbers() const
    {
        QList<qint64> out;
        static const QRegularExpression line(QStringLiteral("^f (\\d+) ?$"));
        for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next()) {
            if (b.text().isEmpty())
                continue;
            const QRegularExpressionMatch m = line.match(b.text());
            out << (m.hasMatch() ? m.captured(1).toLongLong() : -1);
        }
        return out;
    }

    // The device's frequencies, in order; another entry counts as -1.
    QList<qint64> deviceNumbers() const
    {
        QList<qint64> out;
        static const QRegularExpression entry(QStringLiteral("^setFrequency (\\d+) gui$"));
        for (const QString &e : device->property("received").toStringList()) {
            const QRegularExpressionMatch m = entry.match(e);
            out << (m.hasMatch() ? m.captured(1).toLongLong() : -1);
        }
        return out;
    }

    static void expectConsecutive(const QList<qint64> &numbers, qint64 first, const char *what)
    {
        ASSERT_FALSE(numbers.isEmpty()) << what;
        EXPECT_EQ(numbers.first(), first) << what;
        for (qsizetype k = 1; k < numbers.size(); ++k)
            ASSERT_EQ(numbers.at(k), numbers.at(k - 1) + 1) << what << " at entry " << k;
    }

    SEGINTERFACES *generatorRecord = nullptr;
    QObject *generatorObject = nullptr;
    QObject *device = nullptr;
};

} // namespace

// Console lines and generator values alternate: both reach their
// receivers in program order, none broken, lost or doubled, the device's
// last value the program's last; the device's slot never runs in an event
// loop nested inside a delivery.
TEST_F(GeneratorOrderTest, ConsoleLinesAndDeviceValuesKeepProgramOrder)
{
    connectDevice();
    ASSERT_FALSE(HasFatalFailure());
    LoopProbe probe;
    ASSERT_TRUE(QObject::connect(generatorObject, SIGNAL(setFrequency(double)), &probe,
                                 SLOT(take(double)), Qt::BlockingQueuedConnection));
    // The test's own wait runs one event loop.
    const int base = QThread::currentThread()->loopLevel() + 1;
    const int rounds = 3000;
    open(QByteArray("int i;\nfor i 1 ") + QByteArray::number(rounds) +
         " 1 { outwin \"f\" i; simpleGenSetFrequncy (float i); };\n");
    key(Qt::Key_F5);
    ASSERT_TRUE(idle()) << "the run did not end; dock: "
                        << window->dock5->console->toPlainText().toStdString()
                        << " console lines: " << consoleNumbers().size()
                        << " device values: " << deviceNumbers().size();
    // What the run printed is all shown by the end of the run.
    const QList<qint64> lines = consoleNumbers();
    const QList<qint64> values = deviceNumbers();
    EXPECT_EQ(lines.size(), rounds);
    EXPECT_EQ(values.size(), rounds);
    expectConsecutive(lines, 1, "console");
    expectConsecutive(values, 1, "device");
    EXPECT_EQ(values.value(values.size() - 1), rounds);
    EXPECT_LE(probe.deepest, base) << "a value was delivered inside a nested event loop";
}

// Without end: F8 ends a run whose every round waits for the device, and
// a run with no device connected goes on without waiting for one.
TEST_F(GeneratorOrderTest, F8EndsAnEndlessRunWithOrWithoutADevice)
{
    const char *endless =
        "int i;\nloop { i ++; outwin \"f\" i; simpleGenSetFrequncy (float i); };\n";
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "device connected" : "no device");
        if (connected)
            connectDevice();
        ASSERT_FALSE(HasFatalFailure());
        console->clear();
        open(endless);
        key(Qt::Key_F5);
        ASSERT_TRUE(waitUntil([&] { return consoleNumbers().size() > 500; }, WAIT_MS));
        key(Qt::Key_F8);
        ASSERT_TRUE(idle()) << "F8 did not end the run";
        expectConsecutive(consoleNumbers(), 1, "console");
        if (connected) {
            const QList<qint64> values = deviceNumbers();
            expectConsecutive(values, 1, "device");
            // Each value went to the device after the line before it.
            EXPECT_GE(values.size(), consoleNumbers().size() - 1);
        } else {
            EXPECT_TRUE(deviceNumbers().isEmpty());
        }
    }
}

// Closing the IDE's window during an endless run, running freely or
// paused, stops the run before the window hides: the worker ends, the
// program stays loaded, and the window shown again shows it.
TEST_F(GeneratorOrderTest, ClosingTheWindowStopsTheRun)
{
    connectDevice();
    ASSERT_FALSE(HasFatalFailure());
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        console->clear();
        const qsizetype valuesBefore = deviceNumbers().size();
        open("int i;\nloop { i ++; outwin \"f\" i; simpleGenSetFrequncy (float i); };\n");
        QvTree *program = cur_tree;
        OperationCall *loop = program->root->first->next;
        // The breakpoint on the generator call, after the first line.
        OperationCall *setter = nullptr;
        for (CallParameter *p = loop->first; p && !setter; p = p->next)
            if (p->block)
                setter = p->block->first->next->next;
        ASSERT_TRUE(setter);
        if (paused) {
            window->setCursorAndShow(Gitem::of(setter->item));
            action("action_set_breakpoint")->trigger();
        }
        key(Qt::Key_F5);
        if (paused)
            ASSERT_TRUE(waitUntil([&] { return window->debugger->pausedCall != nullptr; },
                                        WAIT_MS));
        else
            ASSERT_TRUE(waitUntil([&] { return consoleNumbers().size() > 300; }, WAIT_MS))
                << window->dock5->console->toPlainText().toStdString() << " running "
                << window->debugger->running << " lines " << consoleNumbers().size();
        window->close();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->debugger->running) << "the run goes on behind the hidden window";
        EXPECT_FALSE(window->debugger->thread->isRunning());
        // Nothing more is printed.
        const int shown = int(consoleNumbers().size());
        QTest::qWait(200);
        EXPECT_EQ(consoleNumbers().size(), shown);
        expectConsecutive(consoleNumbers(), 1, "console");
        // The program is still the one loaded, and shows again.
        EXPECT_EQ(cur_tree, program);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_NE(Gitem::of(loop->item), nullptr);
        EXPECT_TRUE(window->findChild<QAction *>("action_start_debug")->isEnabled());
        if (paused) {
            EXPECT_EQ(consoleNumbers(), QList<qint64>({1}));
            EXPECT_EQ(deviceNumbers().size(), valuesBefore);
        }
    }
}

#include "generator_order_test.moc"

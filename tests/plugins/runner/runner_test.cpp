// The runner build of the runtime module, qvrunner.so, loaded into this
// process: its record and rows, programs run on its run thread with the
// relayed text and error numbers received through the rows' own
// signatures and connection types, stops and the compiler-free question,
// the table and compiler-information answers, requests after shutdown,
// and a host that loads it and wires its relay to the console window.
//
// No "qvext" lies beside the test program, so the engine runs with its
// built-in operations only.  Every test runs in a process of its own (the
// module is one instance per process and cannot be started again after
// its shutdown).
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPluginLoader>
#include <QProcess>
#include <QSignalSpy>
#include <QTextEdit>
#include <QThread>
#include <QtTest/QTest>

#include <atomic>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "qv_tempdir.h"
#include "qv_metatypes.h"
#include "segment.h"

using namespace hostgui;

namespace {

// What the runner's signal rows deliver, with where it arrived.
class Listener : public QObject
{
    Q_OBJECT

public:
    QString text;               // every relayed text, joined
    QStringList pieces;         // each relayed text
    bool relayOffGuiThread = false;
    bool relayAfterRunEnded = false; // a text arrived while the run thread was not running
    QThread *runThread = nullptr;
    QList<unsigned int> errors;
    QList<int> busy;
    ARRAY *operations = nullptr, *constants = nullptr;
    int answers = 0, dead = 0, finished = 0;

public slots:
    void relay(QString t)
    {
        if (QThread::currentThread() != thread())
            relayOffGuiThread = true;
        if (runThread && !runThread->isRunning())
            relayAfterRunEnded = true;
        text += t;
        pieces << t;
    }
    void errorNumber(unsigned int n) { errors << n; }
    void answer(ARRAY *ops, ARRAY *consts)
    {
        operations = ops;
        constants = consts;
        ++answers;
    }
    void compilerBusy(int b) { busy << b; }
    void pluginDead() { ++dead; }
    void runFinished() { ++finished; }
};

// A client segment: its requests reach the runner's slot rows.
class Client : public QObject
{
    Q_OBJECT

signals:
    void requestTables();
    void requestInfo(COMPILERINFO *info);
    void requestRun(QString path);
    void askFree();
};

// The three-word record the requester owns.
COMPILERINFO blankInfo()
{
    COMPILERINFO info;
    info.entry = nullptr;
    info.messageHook = nullptr;
    info.errorCode = nullptr;
    return info;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A program that runs until it is stopped.
const char endless[] = "int c;\nloop { c ++; };\nputs \"never\";\n";

class RunnerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qvRegisterMetaTypes();
        dir = QString::fromStdString(qvtest::make_temp_dir("qvrunner"));
        ASSERT_FALSE(dir.isEmpty());
        QPluginLoader loader(QStringLiteral(QV_RUNNER_PATH));
        QObject *root = loader.instance();
        ASSERT_TRUE(root) << loader.errorString().toStdString();
        auto *module = qobject_cast<QV_WUN_interface *>(root);
        ASSERT_TRUE(module);
        record = module->initSegment(qApp, lookup);
        ASSERT_TRUE(record);
        ASSERT_EQ(record->interfaceCount, 8u);
        runner = record->object;
        ASSERT_EQ(runner, root);
        runThread = runner->findChild<QThread *>();
        ASSERT_TRUE(runThread);
        listener.runThread = runThread;
        // The run is over for the test once threadFinished has run: it
        // was queued before this connection's call.
        QObject::connect(runThread, &QThread::finished, &listener, &Listener::runFinished,
                         Qt::QueuedConnection);

        // Signal rows to the listener, slot rows from the client, each with
        // the sending row's connection type.
        ASSERT_TRUE(fromRow(0, SLOT(relay(QString))));
        ASSERT_TRUE(toRow(client, SIGNAL(requestTables()), 1));
        ASSERT_TRUE(fromRow(2, SLOT(answer(ARRAY *, ARRAY *)), row(1).connectionType));
        ASSERT_TRUE(toRow(client, SIGNAL(requestInfo(COMPILERINFO *)), 3));
        ASSERT_TRUE(toRow(client, SIGNAL(requestRun(QString)), 4));
        ASSERT_TRUE(toRow(client, SIGNAL(askFree()), 5));
        ASSERT_TRUE(fromRow(6, SLOT(compilerBusy(int)), row(5).connectionType));
        ASSERT_TRUE(fromRow(7, SLOT(errorNumber(unsigned int))));
        ASSERT_TRUE(QObject::connect(runner, SIGNAL(pluginDead()), &listener, SLOT(pluginDead())));
    }

    void TearDown() override
    {
        // The module's post routine would end a run still going; end it
        // here so the next test's files may go.
        if (runThread && runThread->isRunning() && !dead()) {
            QMetaObject::invokeMethod(runner, "terminateThread");
            (void)QTest::qWaitFor([&] { return !runThread->isRunning(); }, 20000);
        }
        qvtest::remove_tree(dir.toStdString());
    }

    static void *lookup(const char *) { return nullptr; }

    const SEGINTERFACE &row(int i) const { return record->interfaces[i]; }

    bool fromRow(int i, const char *slot, int type = -1)
    {
        return QObject::connect(runner, row(i).signature, &listener, slot,
                                Qt::ConnectionType(type < 0 ? int(row(i).connectionType) : type));
    }
    bool toRow(Client &c, const char *signal, int i)
    {
        return QObject::connect(&c, signal, runner, row(i).signature, row(i).connectionType);
    }

    bool dead() const { return listener.dead > 0; }

    QString file(const QString &name, const QByteArray &program)
    {
        const QString path = dir + "/" + name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        EXPECT_TRUE(writeFile(path, program)) << path.toStdString();
        return path;
    }

    // Asks for a run and waits until it is over.
    bool run(const QString &path)
    {
        const int before = listener.finished;
        emit client.requestRun(path);
        return QTest::qWaitFor([&] { return listener.finished > before; }, 30000);
    }

    // Waits until the run thread has really started the program.
    bool waitForText(const QString &fragment)
    {
        return QTest::qWaitFor([&] { return listener.text.contains(fragment); }, 30000);
    }

    QString dir;
    SEGINTERFACES *record = nullptr;
    QObject *runner = nullptr;
    QThread *runThread = nullptr;
    Listener listener;
    Client client;
};

// The fragments appear in this order in text.
::testing::AssertionResult inOrder(const QString &text, const QStringList &fragments)
{
    qsizetype at = 0;
    for (const QString &f : fragments) {
        const qsizetype found = text.indexOf(f, at);
        if (found < 0)
            return ::testing::AssertionFailure()
                   << "missing (in order) \"" << f.toStdString() << "\" in:\n"
                   << text.toStdString();
        at = found + f.size();
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST_F(RunnerTest, RecordAndRows)
{
    EXPECT_STREQ(record->name, "QV_WUN");
    EXPECT_STREQ(record->segname, "QV_STD_plugin");
    EXPECT_EQ(record->icon, nullptr);
    EXPECT_EQ(record->callbacks, nullptr);
    EXPECT_EQ(record->maxInstances, 1);
    EXPECT_EQ(record->runSlot, nullptr);
    EXPECT_STREQ(record->stopSlot, "1stop()");
    EXPECT_EQ(record->placedMethod, nullptr);
    EXPECT_EQ(record->removedMethod, nullptr);
    EXPECT_STREQ(runner->metaObject()->className(), "main_stdplugin");
    EXPECT_TRUE(runner->qt_metacast("QV_WUN_interface"));
    EXPECT_TRUE(runner->qt_metacast("tarvo.QV_WUN.QV_WUN_interface/1.5"));

    struct Row {
        const char *key, *signature;
        Qt::ConnectionType type;
        int partner;
        bool automatic;
    };
    const Row rows[8] = {
        {"RelayEditorMessageQString", "2sigRelayMessage( QString )", Qt::BlockingQueuedConnection,
         -1, true},
        {"QvTablesStartRequest2Arrays", "1tablesRequest()", Qt::DirectConnection, 2, false},
        {nullptr, "2tablesAnswer( ARRAY*, ARRAY* )", Qt::DirectConnection, 1, false},
        {"QvCOMILERINFOStartRequest", "1compilerInfoRequest( COMPILERINFO* )",
         Qt::DirectConnection, -1, false},
        {"QvStartDebugOrExecuteProgramQString", "1debugProgram( QString )", Qt::AutoConnection, -1,
         false},
        {"QvIsComplerFreeInfoRequestVoid", "1isCompilerFree()", Qt::AutoConnection, 6, false},
        {nullptr, "2ifCompilerBusy( int )", Qt::AutoConnection, 5, false},
        {"QvAddConsoleErrorMsgNumberUnsignedInt", "2addConsoleErrMsg(unsigned int)",
         Qt::AutoConnection, -1, true},
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(row(i).caption, "");
        if (rows[i].key)
            EXPECT_STREQ(row(i).key, rows[i].key);
        else
            EXPECT_EQ(row(i).key, nullptr);
        EXPECT_STREQ(row(i).signature, rows[i].signature);
        EXPECT_EQ(row(i).connectionType, rows[i].type);
        EXPECT_EQ(row(i).partner, rows[i].partner < 0 ? nullptr : &record->interfaces[rows[i].partner]);
        EXPECT_EQ(row(i).autoConnect, rows[i].automatic);
    }
    // Every row connected in SetUp, row 7 included: its signal carries an
    // unsigned int, as the row says.
}

// Programs and paths, each run alone: what is relayed, in order, and the
// error number that reaches addConsoleErrMsg (0: none).  No text of a path
// is an option; the file-name part alone picks ".qp", ".qvp" or ".qv".
TEST_F(RunnerTest, RunsTheNamedFileAndReportsTheError)
{
    const QByteArray hello = "puts \"hello\";\n";
    // A code file, compiled by the command-line front end.
    file("code/c.qv", "puts \"from code\";\n");
    QProcess qvtsti;
    qvtsti.setWorkingDirectory(dir + "/code");
    qvtsti.start(QStringLiteral(QV_QVTSTI_PATH), {"-save", "c.qv"});
    ASSERT_TRUE(qvtsti.waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(dir + "/code/c.qp")) << qvtsti.readAllStandardOutput().toStdString();
    const QString project = file("p/proj.qvp", "` a project of one file\n" +
                                                   QFile::encodeName(file("p/one.qv", hello)) +
                                                   "\n");

    const QStringList compiled = {"\nCompiling... ", " operations compiled\n", "Running...\n"};
    const QStringList finished = {"\nProgram successfully finished\n", "\nExecution time "};
    struct Case {
        const char *what;
        QString path;
        QStringList fragments;
        unsigned int error;
    };
    const std::vector<Case> cases = {
        {"success", file("ok.qv", hello), compiled + QStringList{"hello \n"} + finished, 0},
        {"run-time error 45", file("e45.qv", "int a[2];\nint k 5;\nputs a[k];\n"),
         compiled + QStringList{"\nRUN-TIME error 45 (line 3): "}, 45},
        {"compile error 10", file("e10.qv", "puts \"a\";\nfoo 1;\n"),
         {"\nCompiling... ", "\nIn line #2 of file ", "e10.qv\nError 10: "}, 10},
        {"code file", dir + "/code/c.qp",
         {"\nLoading... ", "Running...\n", "from code \n", "\nProgram successfully finished\n"}, 0},
        {"project", project, compiled + QStringList{"hello \n"} + finished, 0},
        {"missing source", dir + "/none.qv",
         {"\nError while opening source (2): No such file or directory\nFile: "}, 0},
        {"missing code file", dir + "/none.qp", {"\nLoading... ", "\nError while loading code ("}, 0},
        {"-ops in a directory", file("my-ops/a.qv", hello), compiled + QStringList{"hello \n"} + finished, 0},
        {"-trace in a directory", file("x-trace/a.qv", hello),
         QStringList{"\nCompiling... ", " operations compiled\n", "Running...\nhello \n"} +
             finished,
         0},
        {"-save in a directory", file("y-save/a.qv", hello), compiled + QStringList{"hello \n"} + finished, 0},
        {"-check in a directory", file("z-check/a.qv", hello), compiled + QStringList{"hello \n"} + finished, 0},
        {".qp in a directory", file("d.qp/a.qv", hello), compiled + QStringList{"hello \n"} + finished, 0},
        {"an error after an error", file("e45b.qv", "int a[1];\nputs a[3];\n"),
         {"\nRUN-TIME error 45 (line 2): "}, 45},
        // A folder named in Cyrillic: the path shows as written, the
        // program's own Windows-1251 text as the codec decodes it.
        {"compile error in a Cyrillic folder", file("Папка/b.qv", "puts \"a\";\nfoo 1;\n"),
         {"\nIn line #2 of file " + dir + "/Папка/b.qv\nError 10: "}, 10},
        {"missing source in a Cyrillic folder", dir + "/Папка/нет.qv",
         {"\nError while opening source (2): No such file or directory\nFile: " + dir +
          "/Папка/нет.qv\n"},
         0},
        {"Windows-1251 text of a program in a Cyrillic folder",
         file("Папка/привет.qv", "puts \"\xCF\xF0\xE8\xE2\xE5\xF2\";\n"),
         compiled + QStringList{"Привет \n"} + finished, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        listener.text.clear();
        listener.errors.clear();
        ASSERT_TRUE(run(c.path));
        EXPECT_TRUE(inOrder(listener.text, c.fragments));
        EXPECT_FALSE(listener.text.contains("Saving... ")) << listener.text.toStdString();
        EXPECT_FALSE(listener.text.contains("Program ready to run"));
        if (c.error)
            EXPECT_EQ(listener.errors, QList<unsigned int>{c.error});
        else
            EXPECT_TRUE(listener.errors.isEmpty()) << listener.errors.value(0);
    }
    EXPECT_FALSE(QFile::exists(dir + "/y-save/a.qp")); // "-save" saved nothing
    EXPECT_TRUE(listener.busy.isEmpty());
    EXPECT_EQ(listener.dead, 0);
}

// Row 0 is blocking-queued: every text reaches the GUI thread while the
// run thread still waits for it, so the final report is never late.
TEST_F(RunnerTest, RelayBlocksTheRunUntilReceived)
{
    ASSERT_TRUE(run(file("ok.qv", "puts \"one\";\nputs \"two\";\n")));
    EXPECT_TRUE(inOrder(listener.text, {"one \n", "two \n", "\nProgram successfully finished\n"}));
    EXPECT_FALSE(listener.relayOffGuiThread);
    EXPECT_FALSE(listener.relayAfterRunEnded);
}

TEST_F(RunnerTest, SecondRequestWhileRunningIsIgnored)
{
    emit client.requestRun(file("endless.qv", endless));
    ASSERT_TRUE(waitForText("Running...\n"));
    emit client.requestRun(file("ok.qv", "puts \"second\";\n"));
    QTest::qWait(100);
    EXPECT_TRUE(runThread->isRunning());

    // Is the compiler free?  No: and the run it answered for ends (38).
    emit client.askFree();
    EXPECT_EQ(listener.busy, QList<int>{1});
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.finished == 1; }, 30000));
    EXPECT_TRUE(inOrder(listener.text, {"\nProgram terminated\n"}));
    EXPECT_FALSE(listener.text.contains("second")); // the ignored request stays ignored
    EXPECT_TRUE(listener.errors.isEmpty());
    EXPECT_EQ(listener.dead, 0);

    // Free again: a further run completes.
    emit client.askFree();
    EXPECT_EQ(listener.busy, (QList<int>{1, 0}));
    listener.text.clear();
    ASSERT_TRUE(run(dir + "/ok.qv"));
    EXPECT_TRUE(inOrder(listener.text, {"second \n", "\nProgram successfully finished\n"}));
    EXPECT_TRUE(listener.errors.isEmpty());
}

// A stop asked for while no program runs must not end the next program at
// its first operation.
TEST_F(RunnerTest, EachRunStartsWithoutAStopRequest)
{
    const QString ok = file("ok.qv", "puts \"a\";\nputs \"b\";\n");
    ASSERT_TRUE(run(ok));
    QMetaObject::invokeMethod(runner, "terminateThread"); // after the last operation
    listener.text.clear();
    ASSERT_TRUE(run(ok));
    EXPECT_TRUE(inOrder(listener.text, {"a \n", "b \n", "\nProgram successfully finished\n"}));
    EXPECT_FALSE(listener.text.contains("terminated"));
    EXPECT_TRUE(listener.errors.isEmpty());
}

TEST_F(RunnerTest, StopWhileRunningEndsTheRunThenShutsDown)
{
    emit client.requestRun(file("endless.qv", endless));
    ASSERT_TRUE(waitForText("Running...\n"));
    QMetaObject::invokeMethod(runner, "stop");
    EXPECT_EQ(listener.dead, 0); // not before the run has ended
    ASSERT_TRUE(QTest::qWaitFor([&] { return listener.dead > 0; }, 30000));
    EXPECT_TRUE(inOrder(listener.text, {"\nProgram terminated\n"}));
    EXPECT_TRUE(listener.errors.isEmpty()); // 38 is no error
    QTest::qWait(50);
    EXPECT_EQ(listener.dead, 1);

    // Dead: a run request does nothing; a stop answers again.
    listener.text.clear();
    emit client.requestRun(dir + "/endless.qv");
    QTest::qWait(100);
    EXPECT_FALSE(runThread->isRunning());
    EXPECT_TRUE(listener.text.isEmpty());
    QMetaObject::invokeMethod(runner, "stop");
    EXPECT_EQ(listener.dead, 2);
}

// Shut down while idle: nothing of the released engine is handed out and
// nothing starts; further stops only answer.
TEST_F(RunnerTest, RequestsAfterShutdownDoNothing)
{
    QMetaObject::invokeMethod(runner, "stop");
    EXPECT_EQ(listener.dead, 1);

    emit client.requestTables();
    EXPECT_EQ(listener.answers, 0);
    COMPILERINFO info = blankInfo();
    emit client.requestInfo(&info);
    EXPECT_EQ(info.entry, nullptr);
    EXPECT_EQ(info.messageHook, nullptr);
    EXPECT_EQ(info.errorCode, nullptr);
    emit client.requestRun(file("ok.qv", "puts \"late\";\n"));
    QTest::qWait(100);
    EXPECT_FALSE(runThread->isRunning());
    EXPECT_EQ(listener.finished, 0);
    EXPECT_TRUE(listener.text.isEmpty());
    emit client.askFree();
    EXPECT_EQ(listener.busy, QList<int>{0});

    QMetaObject::invokeMethod(runner, "stop"); // released once: no second release
    QMetaObject::invokeMethod(runner, "stop");
    EXPECT_EQ(listener.dead, 3);
}

// The table answer arrives before the request returns (rows 1 and 2 are
// direct), with the engine's tables; the compiler information is usable:
// its entry runs the console front end on the caller's thread.
TEST_F(RunnerTest, TablesAndCompilerInformation)
{
    emit client.requestTables();
    ASSERT_EQ(listener.answers, 1);
    ASSERT_TRUE(listener.operations);
    ASSERT_TRUE(listener.constants);
    ASSERT_EQ(listener.operations->elemSize, sizeof(OPERDESC));
    ASSERT_EQ(listener.constants->elemSize, sizeof(CONSTDESC));
    const auto *ops = reinterpret_cast<const OPERDESC *>(listener.operations->begin);
    const auto *opsEnd = reinterpret_cast<const OPERDESC *>(listener.operations->top);
    bool puts = false;
    for (const OPERDESC *op = ops; op < opsEnd; ++op)
        puts = puts || (op->name && std::string(op->name) == "puts");
    EXPECT_TRUE(puts);
    EXPECT_GT(listener.constants->top, listener.constants->begin);

    COMPILERINFO info = blankInfo();
    emit client.requestInfo(&info);
    ASSERT_TRUE(info.entry);
    ASSERT_TRUE(info.messageHook);
    ASSERT_TRUE(info.errorCode);
    const auto *hook = static_cast<std::atomic<QV_MESSAGE_HOOK> *>(info.messageHook);
    EXPECT_TRUE(hook->load());

    // The entry called on the GUI thread: the text printed here is relayed
    // without waiting (a blocking-queued emission to this thread would
    // never return), and arrives in order once the event loop turns.
    QByteArray path = QFile::encodeName(file("gui.qv", "puts \"on the gui thread\";\n"));
    char empty[] = "";
    char *argv[] = {empty, path.data(), nullptr};
    EXPECT_EQ(info.entry(2, argv), 1);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return listener.text.contains("\nExecution time "); }, 30000));
    EXPECT_TRUE(inOrder(listener.text, {"\nCompiling... ", "Running...\n", "on the gui thread \n",
                                        "\nProgram successfully finished\n", "\nExecution time "}));
    EXPECT_FALSE(listener.relayOffGuiThread);

    // The error word holds the number that ended a failed call: a compile
    // error as well as a run-time one.
    QByteArray bad = QFile::encodeName(file("bad.qv", "foo 1;\n"));
    argv[1] = bad.data();
    EXPECT_EQ(info.entry(2, argv), 0);
    EXPECT_EQ(*info.errorCode, 10);
    (void)QTest::qWaitFor([&] { return listener.text.contains("Error 10: "); }, 30000);
    EXPECT_TRUE(listener.text.contains("Error 10: "));
    EXPECT_TRUE(listener.errors.isEmpty()); // no run of the runner's own: no report

    // The runner's own runs still work after a client's.
    listener.text.clear();
    ASSERT_TRUE(run(QFile::decodeName(path)));
    EXPECT_TRUE(inOrder(listener.text, {"on the gui thread \n", "\nProgram successfully finished\n"}));
}

// A host that finds qvrunner.so in its application directory: the record
// joins the segments, row 0 reaches the console window automatically, and
// a run request shows the program's text there.
class RunnerHostTest : public HostFixture
{
};

TEST_F(RunnerHostTest, HostRunsAProgramIntoTheConsole)
{
    ASSERT_TRUE(addToApp(QV_RUNNER_PATH, "qvrunner.so"));
    ASSERT_TRUE(addToApp(QV_APP_PLUGIN_DIR "/consolette.so", "plugins/consolette.so"));
    MainWindow *w = startHost();
    ASSERT_TRUE(w);
    EXPECT_TRUE(watcher.boxes.isEmpty()) << watcher.boxes.value(0);
    SEGINTERFACES *runnerRecord = segment("QV_STD_plugin");
    ASSERT_TRUE(runnerRecord);
    ASSERT_TRUE(runnerRecord->object);
    EXPECT_EQ(theSegments->last(), runnerRecord);

    QTextEdit *console = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!console && top->findChild<QTextEdit *>() && top != w)
            console = top->findChild<QTextEdit *>();
    ASSERT_TRUE(console);

    ASSERT_TRUE(writeFile(work + "/h.qv", "puts \"in the console\";\n"));
    QMetaObject::invokeMethod(runnerRecord->object, "debugProgram",
                              Q_ARG(QString, work + "/h.qv"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return console->toPlainText().contains("Program successfully finished"); }, 30000));
    EXPECT_TRUE(inOrder(console->toPlainText(), {"Running...\n", "in the console \n"}));

    // Closing: the runner shuts down and answers, and the host may end.
    QSignalSpy dead(runnerRecord->object, SIGNAL(pluginDead()));
    w->close();
    EXPECT_TRUE(dead.count() == 1 || dead.wait(10000));
}

#include "runner_test.moc"

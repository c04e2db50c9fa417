// The IDE as the host loads it: a copy of the built qvstudio.so in a
// scratch application directory, loaded with QPluginLoader and started
// with initSegment and a fake lookup.  Everything is reached as another
// segment reaches it: through the record, its rows and Qt's string-based
// connections, and by what the window shows (title, message dock) and the
// files it writes.  The module's engine and window are its own copies,
// never this program's.
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QMainWindow>
#include <QMetaObject>
#include <QPluginLoader>
#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <set>
#include <string>

#include "appdir.h"
#include "ar_array.h"
#include "box_watcher.h"
#include "child_process.h"
#include "con_print.h"
#include "qv_command.h"
#include "qv_metatypes.h"
#include "scratch_app.h"
#include "segment.h"

namespace {

const char kIid[] = "tarvo.QV_WUN.QV_WUN_interface/1.5";
// Set in the copy of this program that the lookup test starts.
const char kChildEnv[] = "QV_TEST_IDE_PLUGIN_CHILD";
const QString kTitle = QStringLiteral("Ворсел: ");
const QString kMessagesDock = QStringLiteral("Вывод сообщений и статистика");

QList<QByteArray> lookedUp;
void *fakeLookup(const char *segname)
{
    lookedUp.append(QByteArray(segname ? segname : "(null)"));
    return nullptr;
}

// The file of the module an address lies in, canonical.
QString moduleOf(const void *address)
{
    Dl_info info{};
    if (!address || !dladdr(address, &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).canonicalFilePath();
}

std::string joined(const QStringList &texts)
{
    return texts.join(QLatin1Char('|')).toStdString();
}

QString str(const char *s)
{
    return s ? QString::fromLatin1(s) : QStringLiteral("(null)");
}

} // namespace

// Another segment, as the host wires it to the IDE's rows.
class Client : public QObject
{
    Q_OBJECT

public:
    QStringList relayed;
    ARRAY *operations = nullptr;
    ARRAY *constants = nullptr;
    int answers = 0;
    bool emitting = false;
    bool answeredWhileEmitting = false;
    QList<int> busy;

    void requestTables()
    {
        emitting = true;
        emit askTables();
        emitting = false;
    }

signals:
    void askTables();
    void askInfo(COMPILERINFO *info);
    void openProgram(QString name);
    void askFree();

public slots:
    void relay(QString text) { relayed.append(text); }
    void tables(ARRAY *ops, ARRAY *consts)
    {
        operations = ops;
        constants = consts;
        ++answers;
        answeredWhileEmitting = emitting;
    }
    void busyAnswer(int state) { busy.append(state); }
};

namespace {

class PluginTest : public ::testing::Test, protected qvtest::ScratchApp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvideplugin"));
        module = app + "/qvstudio.so";
        ASSERT_TRUE(addToApp(QV_QVSTUDIO_PATH, "qvstudio.so"));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(work);
        qvpaths::setApplicationDir(app);
        qvRegisterMetaTypes();

        loader.setFileName(module);
        plugin = loader.instance();
        ASSERT_TRUE(plugin) << loader.errorString().toStdString();
        runtime = qobject_cast<QV_WUN_interface *>(plugin);
        ASSERT_TRUE(runtime);
        lookedUp.clear();
        record = runtime->initSegment(qApp, fakeLookup);
        ASSERT_TRUE(record);
        window = qobject_cast<QMainWindow *>(record->object);
        ASSERT_TRUE(window);
    }

    void TearDown() override
    {
        // Ends the IDE's work (the library itself stays loaded).
        if (window && !exited)
            QMetaObject::invokeMethod(window, "slExit");
        qvpaths::setApplicationDir(QString());
        QDir::setCurrent(oldCwd);
        removeScratch();
    }

    // Wires a client to the rows, as the host does: the client's requests
    // to the IDE's slot rows, the IDE's signal rows to the client.
    void wire(Client &c)
    {
        const SEGINTERFACE *rows = record->interfaces;
        ASSERT_TRUE(QObject::connect(&c, "2askTables()", window, rows[1].signature,
                                     rows[1].connectionType));
        ASSERT_TRUE(QObject::connect(window, rows[2].signature, &c, "1tables( ARRAY*, ARRAY* )",
                                     rows[2].connectionType));
        ASSERT_TRUE(QObject::connect(&c, "2askInfo( COMPILERINFO* )", window, rows[3].signature,
                                     rows[3].connectionType));
        ASSERT_TRUE(QObject::connect(&c, "2openProgram( QString )", window, rows[4].signature,
                                     rows[4].connectionType));
        ASSERT_TRUE(QObject::connect(&c, "2askFree()", window, rows[5].signature,
                                     rows[5].connectionType));
        ASSERT_TRUE(QObject::connect(window, rows[6].signature, &c, "1busyAnswer( int )",
                                     rows[6].connectionType));
    }

    bool connectRelay(Client &c)
    {
        return QObject::connect(window, record->interfaces[0].signature, &c, "1relay( QString )",
                                record->interfaces[0].connectionType);
    }

    void message(const QString &text)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(window, "slMessage", Q_ARG(QString, text)));
    }

    void exitIde()
    {
        exited = true;
        ASSERT_TRUE(QMetaObject::invokeMethod(window, "slExit"));
    }

    QString dockText() const
    {
        for (QDockWidget *d : window->findChildren<QDockWidget *>())
            if (d->windowTitle() == kMessagesDock)
                if (auto *edit = d->findChild<QTextEdit *>())
                    return edit->toPlainText();
        return QString();
    }

    // A copy of a fixture in the working directory (opening a ".qv" writes
    // its ".qp" beside it); its absolute path.
    QString fixture(const QString &name)
    {
        const QString to = work + "/" + name;
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(QStringLiteral(QV_IDE_FIXTURES "/plugin/") + name, to));
        return to;
    }

    QString oldCwd, module;
    qvtest::BoxWatcher watcher;
    QPluginLoader loader;
    QObject *plugin = nullptr;
    QV_WUN_interface *runtime = nullptr;
    SEGINTERFACES *record = nullptr;
    QPointer<QMainWindow> window;
    bool exited = false;
};

TEST_F(PluginTest, PluginObjectRecordAndRows)
{
    // The plug-in object and its casts.
    EXPECT_STREQ(plugin->metaObject()->className(), "main_plugin");
    EXPECT_EQ(loader.metaData().value("IID").toString(), QString::fromLatin1(kIid));
    for (const char *name : {"main_plugin", "QV_WUN_interface", kIid})
        EXPECT_TRUE(plugin->qt_metacast(name)) << name;

    // The record, field by field.
    EXPECT_STREQ(record->name, "QV_WUN");
    EXPECT_STREQ(record->segname, "QV_WUN_plugin");
    EXPECT_EQ(record->icon, nullptr);
    EXPECT_EQ(record->callbacks, nullptr);
    EXPECT_EQ(record->interfaceCount, 7u);
    EXPECT_EQ(record->instance, 0);
    EXPECT_EQ(record->maxInstances, 1);
    EXPECT_EQ(record->item, nullptr);
    EXPECT_EQ(record->runSlot, nullptr);
    EXPECT_STREQ(record->stopSlot, "1slExit()");
    EXPECT_EQ(record->placedMethod, nullptr);
    EXPECT_EQ(record->removedMethod, nullptr);
    EXPECT_EQ(record->settings, nullptr);

    // The rows, byte for byte; partner -1: none.
    struct Row {
        const char *key;
        const char *signature;
        Qt::ConnectionType type;
        int partner;
        bool automatic;
    };
    const Row rows[7] = {
        {"RelayEditorMessageQString", "2sigRelayMessage( QString )", Qt::AutoConnection, -1,
         true},
        {"QvTablesStartRequest2Arrays", "1tablesRequest()", Qt::DirectConnection, 2, false},
        {nullptr, "2tablesAnswer( ARRAY*, ARRAY* )", Qt::DirectConnection, 1, false},
        {"QvCOMILERINFOStartRequest", "1compilerInfoRequest( COMPILERINFO* )",
         Qt::DirectConnection, -1, false},
        {"QvStartDebugOrExecuteProgramQString", "1debugProgram( QString )", Qt::AutoConnection,
         -1, false},
        {"QvIsComplerFreeInfoRequestVoid", "1isCompilerFree()", Qt::AutoConnection, 6, false},
        {nullptr, "2ifCompilerBusy( int )", Qt::AutoConnection, 5, false},
    };
    const QMetaObject *meta = window->metaObject();
    for (int i = 0; i < 7; ++i) {
        const SEGINTERFACE &r = record->interfaces[i];
        SCOPED_TRACE("row " + std::to_string(i));
        ASSERT_NE(r.caption, nullptr);
        EXPECT_STREQ(r.caption, "");
        EXPECT_EQ(str(r.key), str(rows[i].key));
        EXPECT_STREQ(r.signature, rows[i].signature);
        EXPECT_EQ(r.connectionType, rows[i].type);
        EXPECT_EQ(r.partner, rows[i].partner < 0 ? nullptr : &record->interfaces[rows[i].partner]);
        EXPECT_EQ(r.autoConnect, rows[i].automatic);
        // Each names a method of the window.
        const QByteArray method = QMetaObject::normalizedSignature(r.signature + 1);
        EXPECT_GE(r.signature[0] == '2' ? meta->indexOfSignal(method) : meta->indexOfSlot(method),
                  0);
    }
    EXPECT_GE(meta->indexOfSlot(QMetaObject::normalizedSignature(record->stopSlot + 1)), 0);

    // The window: the IDE's, started minimised with a new program.
    EXPECT_EQ(window->objectName(), "WUN_Window");
    EXPECT_EQ(window->windowTitle(), kTitle);
    EXPECT_TRUE(window->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(window->isVisible());

    // Asked again, the same record and the same window.
    EXPECT_EQ(runtime->initSegment(qApp, fakeLookup), record);
    EXPECT_EQ(record->object, window.data());
    EXPECT_TRUE(watcher.boxes.isEmpty()) << watcher.boxes.value(0);
}

TEST_F(PluginTest, TablesAnswerArrivesBeforeTheRequestReturns)
{
    Client c;
    wire(c);
    c.requestTables();
    EXPECT_EQ(c.answers, 1);
    EXPECT_TRUE(c.answeredWhileEmitting);
    ASSERT_TRUE(c.operations);
    ASSERT_TRUE(c.constants);

    // The module's own engine tables: the operation table is a global of
    // the module; both hold what the engine defines.
    EXPECT_EQ(moduleOf(c.operations), QFileInfo(module).canonicalFilePath());
    ASSERT_EQ(c.operations->elemSize, sizeof(OPERDESC));
    ASSERT_EQ(c.constants->elemSize, sizeof(CONSTDESC));
    QSet<QByteArray> ops, consts;
    for (unsigned i = 0; i < ar_count(c.operations); ++i)
        ops.insert(AR_AT(c.operations, OPERDESC, i)->name);
    for (unsigned i = 0; i < ar_count(c.constants); ++i)
        consts.insert(AR_AT(c.constants, CONSTDESC, i)->name);
    for (const char *name : {"puts", "stdout", "for", "str"})
        EXPECT_TRUE(ops.contains(name)) << name;
    for (const char *name : {"TRUE", "FALSE", "PI"})
        EXPECT_TRUE(consts.contains(name)) << name;

    // Asked again: the same tables again, still synchronously.
    ARRAY *first = c.operations;
    c.requestTables();
    EXPECT_EQ(c.answers, 2);
    EXPECT_TRUE(c.answeredWhileEmitting);
    EXPECT_EQ(c.operations, first);
}

TEST_F(PluginTest, CompilerInfoGivesTheEngineEntryHookAndErrorNumber)
{
    Client c;
    wire(c);
    COMPILERINFO info{};
    emit c.askInfo(&info);
    ASSERT_TRUE(info.entry);
    ASSERT_TRUE(info.messageHook);
    ASSERT_TRUE(info.errorCode);
    const QString own = QFileInfo(module).canonicalFilePath();
    EXPECT_EQ(moduleOf((const void *)info.entry), own);
    EXPECT_EQ(moduleOf(info.messageHook), own);
    EXPECT_EQ(moduleOf(info.errorCode), own);

    // The hook variable holds the IDE's output outside runs: what the
    // engine prints lands in the message dock.
    auto *hook = static_cast<std::atomic<MESSAGE_HOOK> *>(info.messageHook);
    MESSAGE_HOOK ide = hook->load();
    ASSERT_TRUE(ide);
    EXPECT_EQ(moduleOf((const void *)ide), own);
    ide("engine text for the dock\n");
    EXPECT_TRUE(dockText().contains("engine text for the dock")) << dockText().toStdString();

    // The error word is the engine's: a program that does not open sets it.
    emit c.openProgram(work + "/missing.qv");
    EXPECT_NE(*info.errorCode, 0);
    EXPECT_EQ(window->windowTitle(), kTitle);

    // A null record is ignored.
    emit c.askInfo(nullptr);
}

TEST_F(PluginTest, DebugProgramOpensTheFileAndAnEmptyNameOpensNothing)
{
    Client c;
    wire(c);
    const QString path = fixture("squares.qv");
    emit c.openProgram(path);
    EXPECT_EQ(window->windowTitle(), kTitle + path) << dockText().toStdString();
    // Opened, not run: the source was compiled to its code file, and the
    // program printed nothing.
    EXPECT_TRUE(QFile::exists(work + "/squares.qp"));
    EXPECT_FALSE(dockText().contains("squared is")) << dockText().toStdString();

    emit c.openProgram(QString());
    EXPECT_EQ(window->windowTitle(), kTitle + path);
    EXPECT_TRUE(watcher.questions.isEmpty()) << watcher.questions.value(0);
    EXPECT_TRUE(watcher.boxes.isEmpty()) << watcher.boxes.value(0);
}

TEST_F(PluginTest, IsCompilerFreeAnswersZeroAndLeavesANewProgram)
{
    Client c;
    wire(c);
    const QString path = fixture("squares.qv");
    emit c.openProgram(path);
    ASSERT_EQ(window->windowTitle(), kTitle + path);

    emit c.askFree();
    EXPECT_EQ(c.busy, QList<int>{0});
    EXPECT_EQ(window->windowTitle(), kTitle);
    EXPECT_TRUE(watcher.questions.isEmpty()) << watcher.questions.value(0);
}

TEST_F(PluginTest, RelayFollowsWhetherAnyReceiverIsConnected)
{
    Client one, two;
    // Nobody connected: the dock.
    message("to the dock");
    EXPECT_TRUE(dockText().contains("to the dock"));

    // One receiver: relayed, not in the dock.
    ASSERT_TRUE(connectRelay(one));
    message("relayed once");
    EXPECT_EQ(joined(one.relayed), "relayed once");
    EXPECT_FALSE(dockText().contains("relayed once"));

    // Everything from the window to it disconnected (Qt names no signal):
    // back to the dock.
    ASSERT_TRUE(QObject::disconnect(window, nullptr, &one, nullptr));
    message("after disconnect all");
    EXPECT_EQ(joined(one.relayed), "relayed once");
    EXPECT_TRUE(dockText().contains("after disconnect all"));

    // Two receivers, one leaves: the other still gets the text.
    ASSERT_TRUE(connectRelay(one));
    ASSERT_TRUE(connectRelay(two));
    ASSERT_TRUE(QObject::disconnect(window, record->interfaces[0].signature, &one,
                                    "1relay( QString )"));
    message("one of two left");
    EXPECT_EQ(joined(two.relayed), "one of two left");
    EXPECT_EQ(joined(one.relayed), "relayed once");
    EXPECT_FALSE(dockText().contains("one of two left"));

    // The last one leaves: the dock again.
    ASSERT_TRUE(QObject::disconnect(window, record->interfaces[0].signature, &two,
                                    "1relay( QString )"));
    message("none left");
    EXPECT_TRUE(dockText().contains("none left"));
    EXPECT_EQ(joined(two.relayed), "one of two left");

    // A receiver that is destroyed leaves as well.
    auto *gone = new Client;
    ASSERT_TRUE(connectRelay(*gone));
    message("before it goes");
    EXPECT_EQ(joined(gone->relayed), "before it goes");
    delete gone;
    message("after it went");
    EXPECT_TRUE(dockText().contains("after it went"));
}

TEST_F(PluginTest, ExitAnswersOncePerCallAndLaterRequestsTouchNothing)
{
    Client c;
    wire(c);
    const QString path = fixture("squares.qv");
    emit c.openProgram(path);
    ASSERT_EQ(window->windowTitle(), kTitle + path);

    QSignalSpy dead(window, SIGNAL(pluginDead()));
    exitIde();
    EXPECT_EQ(dead.count(), 1);
    // The layout was written: a geometry block and the window state.
    QFile layout(app + "/LayoutSettings.lay");
    ASSERT_TRUE(layout.open(QIODevice::ReadOnly));
    const QByteArray bytes = layout.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_GT(bytes.size(), 1 + (unsigned char)bytes[0]);
    // "Выход" and then the host's stop: each answered, once.
    exitIde();
    EXPECT_EQ(dead.count(), 2);

    // Requests after the exit: no tables, no record written, nothing
    // opened, the compiler busy; the program, tables and settings are gone,
    // so any touch of them would be a fault the sanitizers report.
    const QString title = window->windowTitle();
    c.requestTables();
    EXPECT_EQ(c.answers, 0);
    COMPILERINFO info{};
    emit c.askInfo(&info);
    EXPECT_FALSE(info.entry);
    EXPECT_FALSE(info.messageHook);
    EXPECT_FALSE(info.errorCode);
    emit c.openProgram(fixture("squares.qv"));
    EXPECT_EQ(window->windowTitle(), title);
    emit c.askFree();
    EXPECT_EQ(c.busy, QList<int>{1});
    EXPECT_EQ(dead.count(), 2);
    EXPECT_TRUE(watcher.questions.isEmpty()) << watcher.questions.value(0);
}

// The extension libraries are found in the application directory's
// qvext/, the directory of the running program: this test runs a copy of
// this test program in an application directory of its own, with
// qvstudio.so and qv_console.so (in qvext/) beside it.  In that child the
// lookup given to initSegment must have reached the library (it asks for
// the console segment as the engine is made, which the window's first
// program does), and the library's operations follow the built-in ones
// in the table the IDE hands out.
TEST(PluginInOwnDirectory, LookupReachesTheExtensionLibraries)
{
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        const QString dir = QCoreApplication::applicationDirPath();
        QPluginLoader loader(dir + "/qvstudio.so");
        auto *runtime = qobject_cast<QV_WUN_interface *>(loader.instance());
        ASSERT_TRUE(runtime) << loader.errorString().toStdString();
        lookedUp.clear();
        SEGINTERFACES *record = runtime->initSegment(qApp, fakeLookup);
        ASSERT_TRUE(record);
        EXPECT_TRUE(lookedUp.contains("_qvdynusrinterface"))
            << QByteArrayList(lookedUp).join(' ').toStdString();
        Client c;
        ASSERT_TRUE(QObject::connect(&c, "2askTables()", record->object,
                                     record->interfaces[1].signature,
                                     record->interfaces[1].connectionType));
        ASSERT_TRUE(QObject::connect(record->object, record->interfaces[2].signature, &c,
                                     "1tables( ARRAY*, ARRAY* )",
                                     record->interfaces[2].connectionType));
        c.requestTables();
        ASSERT_TRUE(c.operations);
        int puts = -1, outwin = -1;
        for (unsigned i = 0; i < ar_count(c.operations); ++i) {
            const QByteArray name = AR_AT(c.operations, OPERDESC, i)->name;
            if (name == "puts")
                puts = int(i);
            else if (name == "outwin")
                outwin = int(i);
        }
        EXPECT_GE(puts, 0);
        EXPECT_GT(outwin, puts) << "the extension's operations come after the built-in ones";
        QMetaObject::invokeMethod(record->object, "slExit");
        return;
    }

    qvtest::ScratchApp dirs;
    ASSERT_TRUE(dirs.makeScratch("qvidelookup"));
    const QString program = dirs.app + "/ide_tests";
    ASSERT_TRUE(dirs.addProgram(QCoreApplication::applicationFilePath(), "ide_tests"));
    ASSERT_TRUE(dirs.addToApp(QV_QVSTUDIO_PATH, "qvstudio.so"));
    ASSERT_TRUE(dirs.addToApp(QV_QV_CONSOLE_PATH, "qvext/qv_console.so"));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, "1");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    hostgui::addChildSanitizerOptions(env);
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dirs.work);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, {"--gtest_filter=PluginInOwnDirectory.*"});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(90000);
    const std::string output = child.readAll().toStdString();
    if (!ended)
        child.kill();
    EXPECT_TRUE(ended) << output;
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    child.waitForFinished(5000);
    dirs.removeScratch();
}

TEST(PluginModule, ExportsOnlyQtsPluginEntries)
{
    const qvtest::CommandResult r = qvtest::run_command(
        std::string("'" QV_NM "' -D --defined-only '") + QV_QVSTUDIO_PATH + "' 2>&1");
    ASSERT_EQ(r.status, 0) << r.out;
    std::set<std::string> names;
    for (const QString &line : QString::fromStdString(r.out).split('\n', Qt::SkipEmptyParts))
        names.insert(line.section(' ', -1).toStdString());
    EXPECT_EQ(names, (std::set<std::string>{"qt_plugin_instance", "qt_plugin_query_metadata_v2"}))
        << r.out;
    // The file the host matches: no "lib" prefix, no version.
    EXPECT_EQ(QFileInfo(QStringLiteral(QV_QVSTUDIO_PATH)).fileName(), "qvstudio.so");
}

} // namespace

#include "plugin_test.moc"

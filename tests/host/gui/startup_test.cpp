// The host's start-up in process: which message boxes it shows, in which
// order, and what it loads, for every way the plug-ins and the runtime
// module can fail; instance numbers, hostLookup, the settings files of a
// first and a second start, the automatic connections and run().
#include <QDir>
#include <QFile>
#include <QGraphicsItem>
#include <QLibrary>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "collectionscene.h"
#include "connectableitem.h"
#include "connectionlist.h"
#include "mainscene.h"
#include "host_fixture.h"
#include "host_test_util.h"
#include "textcodec.h"
#include "variantsettings.h"

using namespace hostgui;

namespace {

const QString initTitle = QStringLiteral("Ошибка инициализации");
const Box noRuntime{initTitle, QStringLiteral("Отсутствует модуль системы выполнения программ\n"
                                              "Рекомендуется переустановить приложение")};
const Box runtimeNotLoaded{initTitle,
                           QStringLiteral("Не удалось загрузить систему выполнения программ")};
const Box runtimeDamaged{initTitle, QStringLiteral("Поврежден модуль системы выполнения программ\n"
                                                   "Переустановите приложение")};
const Box runtimeNoInit{initTitle,
                        QStringLiteral("Не удалось проинициализировать систему выполнения программ\n"
                                       "Недостаточно оперативной памяти")};

// Is a file of this path mapped into the process (a library loaded)?
bool mapped(const QString &path)
{
    return hosttest::readAll(QStringLiteral("/proc/self/maps")).contains(path.toUtf8());
}

// Watches a named pipe from a thread of its own.  Whoever opens it for
// reading is counted and gets an end of file at once, so that a host
// blocked on the pipe goes on and its test fails instead of hanging.
class PipeWatch
{
public:
    explicit PipeWatch(const QString &path) : path(QFile::encodeName(path))
    {
        thread = std::thread([this] {
            while (!stop) {
                // Opening the writing end without waiting succeeds only
                // while a reader has the pipe open.
                const int fd = ::open(this->path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ++readers;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~PipeWatch()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> readers{0};

private:
    const QByteArray path;
    std::atomic<bool> stop{false};
    std::thread thread;
};

bool isPipe(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode);
}

QStringList segnames()
{
    QStringList names;
    for (const SEGINTERFACES *s : *theSegments)
        names << QString::fromLatin1(s->segname);
    return names;
}

} // namespace

class StartupTest : public HostFixture
{
};

TEST_F(StartupTest, BoxesAndSegmentsForEachLayout)
{
    // Each case lays out an application directory and names the boxes the
    // start-up must show, in order, and the segments that must load.
    struct Case {
        const char *name;
        std::function<void(StartupTest *)> layout;
        std::function<QList<Box>(const QString &app)> boxes;
        QStringList segments;
        const char *untouched = nullptr; // a runtime candidate that must not be loaded
    };
    auto good = [](StartupTest *t) { t->addRuntime("runtime_good.so", "qvstudio.so"); };
    const Case cases[] = {
        {"empty plugins/, no runtime module", [](StartupTest *) {},
         [](const QString &) { return QList<Box>{noRuntime}; }, {"quorlcore"}},
        {"a library that is no plug-in",
         [&](StartupTest *t) {
             t->addPlugin("notplugin.so");
             good(t);
         },
         [](const QString &) {
             return QList<Box>{{QStringLiteral("Ошибка инициализации модуля расширения:"),
                                QStringLiteral("notplugin.so")}};
         },
         {"quorlcore", "_qvfake"}},
        {"a file that only looks like a library",
         [&](StartupTest *t) {
             QFile f(t->app + "/plugins/broken.so");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("not a library\n");
             f.close();
             good(t);
         },
         [](const QString &) {
             return QList<Box>{{QStringLiteral("Ошибка инициализации модуля расширения:"),
                                QStringLiteral("broken.so")}};
         },
         {"quorlcore", "_qvfake"}},
        {"a plug-in of another interface",
         [&](StartupTest *t) {
             t->addPlugin("wrongiid.so");
             good(t);
         },
         [](const QString &app) {
             return QList<Box>{{initTitle, "Модуль\n" + app + "/plugins/wrongiid.so\n" +
                                               "Не смог проинициализироваться"}};
         },
         {"quorlcore", "_qvfake"}},
        {"initSegment gives null; files that are no libraries are passed over",
         [&](StartupTest *t) {
             t->addPlugin("nullinit.so");
             QFile f(t->app + "/plugins/readme.txt");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             ASSERT_TRUE(QDir().mkdir(t->app + "/plugins/sub.so"));
             good(t);
         },
         [](const QString &) { return QList<Box>{}; }, {"quorlcore", "_qvfake"}},
        {"failures in name order, good plug-ins loaded between them",
         [&](StartupTest *t) {
             t->addPlugin("wrongiid.so", "a_wrong.so");
             t->addPlugin("probe.so", "B_probe.so");
             t->addPlugin("notplugin.so", "c_not.so");
         },
         [](const QString &app) {
             return QList<Box>{{initTitle, "Модуль\n" + app + "/plugins/a_wrong.so\n" +
                                               "Не смог проинициализироваться"},
                               {QStringLiteral("Ошибка инициализации модуля расширения:"),
                                QStringLiteral("c_not.so")},
                               noRuntime};
         },
         {"quorlcore", "_probe"}},
        {"runtime module that does not load",
         [](StartupTest *t) { t->addRuntime("notplugin.so", "qvstudio.so"); },
         [](const QString &) { return QList<Box>{runtimeNotLoaded}; }, {"quorlcore"}},
        {"runtime module of another interface",
         [](StartupTest *t) { t->addRuntime("wrongiid.so", "qvstudio.so"); },
         [](const QString &) { return QList<Box>{runtimeDamaged}; }, {"quorlcore"}},
        {"runtime module whose initSegment gives null",
         [](StartupTest *t) { t->addRuntime("runtime_null.so", "qvstudio.so"); },
         [](const QString &) { return QList<Box>{runtimeNoInit}; }, {"quorlcore"}},
        {"only a text file named after the IDE module",
         [](StartupTest *t) {
             QFile f(t->app + "/qvstudio.txt");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
         },
         [](const QString &) { return QList<Box>{noRuntime}; }, {"quorlcore"}},
        {"the runner when the IDE name is no library",
         [](StartupTest *t) {
             QFile f(t->app + "/qvstudio.txt");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.close();
             t->addRuntime("runtime_good.so", "qvrunner.so");
         },
         [](const QString &) { return QList<Box>{}; }, {"quorlcore", "_qvfake"}},
        {"both modules: only the IDE one is tried",
         [](StartupTest *t) {
             t->addRuntime("runtime_good.so", "qvstudio.so");
             t->addRuntime("wrongiid.so", "qvrunner.so");
         },
         [](const QString &) { return QList<Box>{}; }, {"quorlcore", "_qvfake"}, "qvrunner.so"},
        {"only the first IDE candidate is tried, whatever becomes of it",
         [](StartupTest *t) {
             t->addRuntime("runtime_null.so", "QVSTUDIO.a.so");
             t->addRuntime("runtime_good.so", "qvstudio.b.so");
         },
         [](const QString &) { return QList<Box>{runtimeNoInit}; }, {"quorlcore"}, "qvstudio.b.so"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        watcher.boxes.clear();
        c.layout(this);
        MainWindow *w = startHost();
        EXPECT_EQ(watcher.boxes, c.boxes(app));
        EXPECT_EQ(segnames(), c.segments);
        // Every loaded segment of these layouts but the core has a stop slot.
        EXPECT_EQ(w->stopCount(), c.segments.size() - 1);
        if (c.untouched) {
            EXPECT_FALSE(mapped(app + "/" + c.untouched));
        }
    }
}

TEST_F(StartupTest, InstanceNumbersAndRefusedPluginsStayLoadedUnused)
{
    for (const char *name : {"p1.so", "p2.so", "p3.so", "p4.so"})
        addPlugin("probe3.so", name);
    addPlugin("probe.so");
    addPlugin("probe.so", "probe_again.so");
    addPlugin("nullinit.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    EXPECT_TRUE(watcher.boxes.isEmpty());

    QStringList names, objects;
    QList<int> instances;
    for (const SEGINTERFACES *s : *theSegments) {
        names << QString::fromLatin1(s->segname);
        instances << s->instance;
        objects << (s->object ? s->object->objectName() : QString());
    }
    // Load order is name order ignoring case: nullinit, p1..p4, probe, probe_again.
    EXPECT_EQ(names, QStringList({"quorlcore", "_probe3", "_probe3", "_probe3", "_probe", "_qvfake"}));
    EXPECT_EQ(instances, QList<int>({0, 0, 1, 2, 0, 0}));
    EXPECT_EQ(objects[1], QStringLiteral("Проба.0"));
    EXPECT_EQ(objects[3], QStringLiteral("Проба.2"));

    // Refused after initSegment ran: still loaded, but no store, item or
    // stop connection.
    for (const char *refused : {"p4.so", "probe_again.so", "nullinit.so"}) {
        SCOPED_TRACE(refused);
        EXPECT_TRUE(mapped(app + "/plugins/" + refused));
        EXPECT_FALSE(QFile::exists(app + "/plugins/" + QFileInfo(refused).baseName() + ".pst"));
    }
    EXPECT_TRUE(QFile::exists(app + "/plugins/p3.pst"));
    EXPECT_EQ(w->collectionScene->items().size(), 4); // three _probe3 and one _probe
    EXPECT_EQ(w->stopCount(), 5);

    // The refused plug-in's own timer runs its code later: it is still there.
    QLibrary nullinit(app + "/plugins/nullinit.so");
    auto ticked = reinterpret_cast<int (*)()>(nullinit.resolve("qvtest_nullinit_ticked"));
    ASSERT_NE(ticked, nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticked() != 0; }, 5000));
}

TEST_F(StartupTest, HostLookupFindsCallbackTablesOfLoadedSegments)
{
    addPlugin("probe.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    startHost();
    SEGINTERFACES *probe = segment("_probe");
    SEGINTERFACES *runtime = segment("_qvfake");
    ASSERT_TRUE(probe && runtime);
    ASSERT_NE(probe->callbacks, nullptr);

    // What the runtime module saw inside its initSegment, before it joined.
    QObject *r = runtime->object;
    EXPECT_EQ(r->property("probeLookup").toULongLong(),
              reinterpret_cast<qulonglong>(probe->callbacks));
    EXPECT_EQ(r->property("probePing").toInt(), 42);
    EXPECT_TRUE(r->property("nullLookup").toBool());
    EXPECT_TRUE(r->property("coreLookup").toBool());

    struct Case {
        const char *segname;
        void *expected;
    };
    const Case cases[] = {{"_probe", probe->callbacks}, {"quorlcore", nullptr},
                          {"_qvfake", nullptr},         {"_PROBE", nullptr},
                          {"_probe ", nullptr},         {"", nullptr},
                          {nullptr, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.segname ? c.segname : "(null)");
        EXPECT_EQ(hostLookup(c.segname), c.expected);
    }
}

TEST_F(StartupTest, SettingsFilesOfAFirstAndASecondStart)
{
    using namespace hosttest;
    addPlugin("probe.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    startHost();
    const QString core = work + "/coresettings.pst";
    const QString probe = app + "/plugins/probe.pst";
    QByteArray expectedCore = readAll(fixture("coresettings_first.pst"));
    expectedCore.replace("@APP@", app.toUtf8());
    EXPECT_EQ(readAll(core), expectedCore);
    EXPECT_EQ(readAll(probe), readAll(fixture("first_exchange.pst")));
    EXPECT_EQ(window->pluginSettingsDir, app + "/plugins");
    EXPECT_EQ(window->lastSceneLoaded, QString());

    // A second start with the same keys rewrites neither file, and the
    // core settings keep their descriptions in memory.
    window.reset();
    setOldMtime(core);
    setOldMtime(probe);
    const auto coreTime = mtime(core), probeTime = mtime(probe);
    startHost();
    EXPECT_EQ(mtime(core), coreTime);
    EXPECT_EQ(mtime(probe), probeTime);
    const SettingsList &records = coreSegment.settings->records;
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(records[2].key, QStringLiteral("pluginSettingsDir"));
    EXPECT_EQ(records[2].type, SettingType::DirPath);
    EXPECT_EQ(records[2].displayName, QStringLiteral("Каталог, где хранятся настройки плагинов"));
    EXPECT_EQ(records[2].extradata1.toString(),
              QStringLiteral("Изменение вступит в силу после перезапуска"));
}

TEST_F(StartupTest, StoredSettingsReachThePlugInAndItsChangesTheFile)
{
    using namespace hosttest;
    // The core setting names another settings directory; the probe's file
    // there holds count=9.  An unmarked file beside it is not read.
    const QString elsewhere = root + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(copyFile(fixture("stored_values.pst"), elsewhere + "/probe.pst"));
    ASSERT_TRUE(copyFile(fixture("unmarked_false.pst"), elsewhere + "/probe3.pst"));
    {
        QFile f(work + "/coresettings.pst");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nSettingsDefined=true\nlastSceneLoaded=\npluginSettingsDir=" +
                elsewhere.toUtf8() + "\n");
    }
    addPlugin("probe.so");
    addPlugin("probe3.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    startHost();
    EXPECT_TRUE(watcher.boxes.isEmpty());
    QObject *probe = segment("_probe")->object;
    QObject *probe3 = segment("_probe3")->object;
    EXPECT_EQ(probe->property("count").toInt(), rawValue(elsewhere + "/probe.pst", "count").toInt());
    EXPECT_EQ(probe3->property("count").toInt(), 5); // the default: the file is unmarked
    EXPECT_EQ(rawValue(elsewhere + "/probe3.pst", "SettingsDefined"), QByteArray("true"));

    // changeVariant without sync reaches the file when the store goes;
    // with sync at once.
    const QByteArray before = rawValue(elsewhere + "/probe.pst", "count");
    QMetaObject::invokeMethod(probe, "setSetting", Q_ARG(QString, "count"), Q_ARG(QVariant, 7),
                              Q_ARG(bool, false));
    EXPECT_EQ(rawValue(elsewhere + "/probe.pst", "count"), before);
    QMetaObject::invokeMethod(probe3, "setSetting", Q_ARG(QString, "count"), Q_ARG(QVariant, 8),
                              Q_ARG(bool, true));
    EXPECT_EQ(rawValue(elsewhere + "/probe3.pst", "count"), QByteArray("8"));
    window.reset();
    EXPECT_EQ(rawValue(elsewhere + "/probe.pst", "count"), QByteArray("7"));
}

TEST_F(StartupTest, AnUnwritableSettingsDirectoryIsReportedOnce)
{
    // pluginSettingsDir names a path under a regular file: no ".pst" there
    // can be written.  The host says so once and goes on with the values.
    QFile blocker(root + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    {
        QFile f(work + "/coresettings.pst");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nSettingsDefined=true\nlastSceneLoaded=\npluginSettingsDir=" +
                root.toUtf8() + "/blocker/sub\n");
    }
    addPlugin("probe.so");
    addPlugin("probe3.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    startHost();
    ASSERT_EQ(watcher.boxes.size(), 1);
    EXPECT_EQ(watcher.boxes[0].title, QStringLiteral("ВНИМАНИЕ!"));
    EXPECT_EQ(watcher.boxes[0].text,
              QStringLiteral("Ошибка записи в файл ") + root + "/blocker/sub/probe.pst");
    ASSERT_NE(segment("_probe3"), nullptr);
    EXPECT_EQ(segment("_probe3")->object->property("count").toInt(), 5);
    QMetaObject::invokeMethod(segment("_probe")->object, "setSetting", Q_ARG(QString, "count"),
                              Q_ARG(QVariant, 7), Q_ARG(bool, true));
    EXPECT_EQ(watcher.boxes.size(), 1);
}

// A pipe or a directory where a ".pst" should be: the host starts,
// says once that the file cannot be written, runs on the defaults, and
// never reads or writes through it, not even when a value changes later
// or the host ends.  A file replaced by a pipe after the start is left
// alone as well.
TEST_F(StartupTest, SettingsFilesThatAreNoRegularFilesAreReportedOnceAndLeftAlone)
{
    enum Kind { Pipe, Directory, PipeLater };
    struct Case {
        const char *name;
        bool core; // the core's file, else the probe plug-in's
        Kind kind;
    };
    const Case cases[] = {
        {"the core's file is a pipe", true, Pipe},
        {"the core's file is a directory", true, Directory},
        {"a plug-in's file is a pipe", false, Pipe},
        {"a plug-in's file is a directory", false, Directory},
        {"a plug-in's file becomes a pipe after the start", false, PipeLater},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        watcher.boxes.clear();
        addPlugin("probe.so");
        addRuntime("runtime_good.so", "qvstudio.so");
        const QString file = c.core ? work + "/coresettings.pst" : app + "/plugins/probe.pst";
        const QString other = c.core ? app + "/plugins/probe.pst" : work + "/coresettings.pst";
        const auto makePipe = [&] {
            QFile::remove(file);
            ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        };
        std::unique_ptr<PipeWatch> watch;
        if (c.kind == Pipe) {
            makePipe();
            watch = std::make_unique<PipeWatch>(file);
        } else if (c.kind == Directory) {
            ASSERT_TRUE(QDir().mkdir(file));
        }

        startHost();
        const QList<Box> report{{QStringLiteral("ВНИМАНИЕ!"),
                                 QStringLiteral("Ошибка записи в файл ") + file}};
        if (c.kind == PipeLater) {
            EXPECT_TRUE(watcher.boxes.isEmpty());
            makePipe();
            watch = std::make_unique<PipeWatch>(file);
        } else {
            EXPECT_EQ(watcher.boxes, report);
        }
        // The defaults are in effect; the other file is written as ever.
        EXPECT_EQ(window->pluginSettingsDir, app + "/plugins");
        EXPECT_EQ(segment("_probe")->object->property("count").toInt(), 5);
        QByteArray expectedOther =
            hosttest::readAll(hosttest::fixture(c.core ? "first_exchange.pst"
                                                       : "coresettings_first.pst"));
        expectedOther.replace("@APP@", app.toUtf8());
        EXPECT_EQ(hosttest::readAll(other), expectedOther);

        // Values changed later, written at once or when the host ends.
        QMetaObject::invokeMethod(segment("_probe")->object, "setSetting",
                                  Q_ARG(QString, "count"), Q_ARG(QVariant, 7), Q_ARG(bool, true));
        QMetaObject::invokeMethod(segment("_probe")->object, "setSetting",
                                  Q_ARG(QString, "mode"), Q_ARG(QVariant, 2), Q_ARG(bool, false));
        coreSegment.settings->changeVariant(QStringLiteral("lastSceneLoaded"),
                                            QStringLiteral("схема"), true);
        coreSegment.settings->changeVariant(QStringLiteral("pluginSettingsDir"), root, false);
        EXPECT_EQ(watcher.boxes, report);
        window.reset();
        EXPECT_EQ(watcher.boxes, report);

        if (c.kind == Directory) {
            EXPECT_TRUE(QFileInfo(file).isDir());
            EXPECT_TRUE(QDir(file).isEmpty());
        } else {
            EXPECT_TRUE(isPipe(file));
            EXPECT_EQ(watch->readers, 0);
        }
        watch.reset();
    }
}

TEST_F(StartupTest, AutomaticConnectionsAreMadeOnceAndThenRun)
{
    addPlugin("probe.so");
    addPlugin("probe3.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    QObject *probe = segment("_probe")->object;
    QObject *probe3 = segment("_probe3")->object;
    QObject *runtime = segment("_qvfake")->object;
    // The runtime's automatic relay signal reaches both probes' relay
    // slots; the probes' automatic slot rows connect nothing themselves.
    EXPECT_EQ(w->connections->records().size(), 2);
    EXPECT_EQ(probe->property("runs").toInt(), 1);
    EXPECT_EQ(probe3->property("runs").toInt(), 1);
    QMetaObject::invokeMethod(runtime, "sendRelay", Q_ARG(QString, "текст"));
    EXPECT_EQ(probe->property("relayed").toString(), QStringLiteral("текст"));
    EXPECT_EQ(probe->property("relayCount").toInt(), 1);
    EXPECT_EQ(probe3->property("relayCount").toInt(), 1);
}

TEST_F(StartupTest, NoRunWithoutAutomaticConnections)
{
    addPlugin("probe.so");
    addRuntime("runtime_null.so", "qvstudio.so");
    MainWindow *w = startHost();
    EXPECT_EQ(watcher.boxes, QList<Box>{runtimeNoInit});
    EXPECT_TRUE(w->connections->records().isEmpty());
    EXPECT_EQ(segment("_probe")->object->property("runs").toInt(), 0);
}

TEST_F(StartupTest, PaletteShowsOneItemPerSegmentWithAnIcon)
{
    addPlugin("probe.so");
    addPlugin("probe3.so");
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    const QList<QGraphicsItem *> items = w->collectionScene->items();
    ASSERT_EQ(items.size(), 2);
    QStringList captions;
    for (QGraphicsItem *i : items) {
        auto *item = static_cast<ConnectableItem *>(i);
        EXPECT_EQ(item->segment->item, item);
        EXPECT_EQ(item->pos().x(), 50);
        captions << item->caption;
    }
    captions.sort();
    EXPECT_EQ(captions, QStringList({"Проба.0", "Проба.0"}));
    EXPECT_EQ(segment("_qvfake")->item, nullptr);
    EXPECT_EQ(coreSegment.item, nullptr);
    EXPECT_TRUE(w->mainScene->items().isEmpty());
}

// The scratch directory of the process that dies: removed on its way out.
static std::string deathRoot;
static void removeDeathRoot()
{
    qvtest::remove_tree(deathRoot);
}

TEST(StartupDeathTest, NoPluginsDirectoryEndsTheProgramWithoutAWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            deathRoot = qvtest::make_temp_dir("qvhost");
            std::atexit(removeDeathRoot);
            const QString root = QString::fromStdString(deathRoot);
            QDir().mkpath(root + "/work");
            QDir::setCurrent(root + "/work");
            qvpaths::setApplicationDir(root);
            BoxWatcher echo(true);
            MainWindow w(qApp);
            std::cerr << "the constructor returned" << std::endl;
        },
        ::testing::ExitedWithCode(0),
        "BOX Ошибка инициализации / Отсутствует каталог плагинов, требуется переустановка "
        "приложения");
}

TEST_F(StartupTest, ALibraryReachedUnderTwoNamesLoadsOnce)
{
    // A link in plugins/ leads to a library already loaded: the same
    // library and the same record.  Appending that record again would give
    // one segment two items and two stores.
    addPlugin("probe3.so");
    ASSERT_TRUE(QFile::link(app + "/plugins/probe3.so", app + "/plugins/probe3_link.so"));
    addRuntime("runtime_good.so", "qvstudio.so");
    MainWindow *w = startHost();
    EXPECT_TRUE(watcher.boxes.isEmpty());
    EXPECT_EQ(segnames(), QStringList({"quorlcore", "_probe3", "_qvfake"}));
    EXPECT_EQ(segment("_probe3")->instance, 0);
    EXPECT_EQ(w->collectionScene->items().size(), 1);
    EXPECT_EQ(w->stopCount(), 2);
    EXPECT_FALSE(QFile::exists(app + "/plugins/probe3_link.pst"));
}

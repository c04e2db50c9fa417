// The console segment plug-in, copied from the application directory and
// loaded by a host in this process: its record and rows (with the
// generator's) byte for byte, the console window and what Qv programs and
// relayed text do to it, and the real program with the segments ending
// cleanly.
#include <QPluginLoader>

#include "scratch_app.h"
#include "../segments_fixture.h"

using namespace segtest;

TEST_F(SegmentsTest, RecordsAndRowsAsTheHostLoadsThem)
{
    MainWindow *w = startWith({"consolette.so", "wavedeck.so"});
    EXPECT_TRUE(watcher.boxes.isEmpty());

    struct RecordCase {
        const char *file;
        const char *segname;
        QByteArray name;
        const char *icon;
        uint32_t rows;
        const char *stopSlot;
        const char *className;
        QString objectName;
    };
    const RecordCase records[] = {
        {"consolette.so", consoleSegname,
         "\xCA\xEE\xED\xF1\xEE\xEB\xFC \xC2\xC5\xCB\xD2", // Консоль ВЕЛТ
         nullptr, 1, "1stop()", "Consolette", QStringLiteral("Консоль ВЕЛТ.0")},
        {"wavedeck.so", generatorSegname,
         // Qv управление простым генератором
         "Qv \xF3\xEF\xF0\xE0\xE2\xEB\xE5\xED\xE8\xE5 \xEF\xF0\xEE\xF1\xF2\xFB\xEC "
         "\xE3\xE5\xED\xE5\xF0\xE0\xF2\xEE\xF0\xEE\xEC",
         ":/new/icon.png", 4, nullptr, "Wavedeck",
         QStringLiteral("Qv управление простым генератором.0")},
    };
    for (const RecordCase &c : records) {
        SCOPED_TRACE(c.segname);
        SEGINTERFACES *s = segment(c.segname);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(QByteArray(s->name), c.name);
        EXPECT_EQ(text(s->icon), text(c.icon));
        ASSERT_NE(s->callbacks, nullptr);
        EXPECT_EQ(hostLookup(c.segname), s->callbacks);
        EXPECT_EQ(s->interfaceCount, c.rows);
        EXPECT_EQ(s->instance, 0);
        EXPECT_EQ(s->maxInstances, 1);
        EXPECT_EQ(text(s->runSlot), text(nullptr));
        EXPECT_EQ(text(s->stopSlot), text(c.stopSlot));
        EXPECT_EQ(text(s->placedMethod), text(nullptr));
        EXPECT_EQ(text(s->removedMethod), text(nullptr));
        // The default exchange: no settings, no store, no ".pst".
        EXPECT_EQ(s->settings, nullptr);
        EXPECT_FALSE(QFile::exists(app + "/plugins/" + QFileInfo(c.file).baseName() + ".pst"));

        // The root instance answers the identifier and fills in object.
        ASSERT_NE(s->object, nullptr);
        EXPECT_STREQ(s->object->metaObject()->className(), c.className);
        EXPECT_EQ(s->object->objectName(), c.objectName);
        EXPECT_NE(s->object->qt_metacast(PluginInterface_iid), nullptr);
        EXPECT_NE(s->object->qt_metacast("PluginInterface"), nullptr);
        EXPECT_NE(qobject_cast<PluginInterface *>(s->object), nullptr);
        QPluginLoader loader(app + "/plugins/" + c.file);
        EXPECT_EQ(loader.metaData().value("IID").toString(), QStringLiteral(PluginInterface_iid));
        EXPECT_EQ(loader.instance(), s->object);
    }

    struct RowCase {
        const char *segname;
        uint32_t index;
        QByteArray caption;
        const char *key;
        const char *signature;
        Qt::ConnectionType type;
        bool autoConnect;
    };
    const RowCase rows[] = {
        {consoleSegname, 0, "", "RelayEditorMessageQString", "1sigRelayMessage( QString )",
         Qt::AutoConnection, true},
        {generatorSegname, 0,
         // Установка частоты
         "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF7\xE0\xF1\xF2\xEE\xF2\xFB",
         "VirtualDeviceSetSignalFrequencyDouble", "2setFrequency( double )",
         Qt::BlockingQueuedConnection, false},
        {generatorSegname, 1,
         // Установка амплитуды
         "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xE0\xEC\xEF\xEB\xE8\xF2\xF3\xE4\xFB",
         "VirtualDeviceSetSignalAmplitudeDouble", "2setAmplitude( double )",
         Qt::BlockingQueuedConnection, false},
        {generatorSegname, 2,
         // Установка фазы
         "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF4\xE0\xE7\xFB",
         "VirtualDeviceSetSignalPhaseDouble", "2setPhase( double )",
         Qt::BlockingQueuedConnection, false},
        {generatorSegname, 3,
         // Установка формы сигнала
         "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0 \xF4\xEE\xF0\xEC\xFB \xF1\xE8\xE3\xED\xE0\xEB\xE0",
         "VirtualDeviceSetSignalFormInt0to4", "2setForm( int )", Qt::BlockingQueuedConnection,
         false},
    };
    for (const RowCase &c : rows) {
        SCOPED_TRACE(std::string(c.segname) + " row " + std::to_string(c.index));
        SEGINTERFACES *s = segment(c.segname);
        ASSERT_TRUE(s && c.index < s->interfaceCount);
        const SEGINTERFACE &row = s->interfaces[c.index];
        EXPECT_EQ(QByteArray(row.caption), c.caption);
        EXPECT_EQ(text(row.key), text(c.key));
        EXPECT_EQ(text(row.signature), text(c.signature));
        EXPECT_EQ(row.connectionType, c.type);
        EXPECT_EQ(row.partner, nullptr);
        EXPECT_EQ(row.autoConnect, c.autoConnect);
        // The signature names a method of the object, of the row's kind.
        const QMetaObject *meta = s->object->metaObject();
        const int method = meta->indexOfMethod(QMetaObject::normalizedSignature(c.signature + 1));
        ASSERT_GE(method, 0);
        EXPECT_EQ(meta->method(method).methodType(),
                  c.signature[0] == '2' ? QMetaMethod::Signal : QMetaMethod::Slot);
    }
    EXPECT_EQ(qvcodec::recordText(segment(generatorSegname)->interfaces[3].caption),
              QStringLiteral("Установка формы сигнала"));

    // Only the generator has a palette item, and its image loads.
    EXPECT_EQ(segment(consoleSegname)->item, nullptr);
    auto *item = segment(generatorSegname)->item;
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(w->collectionScene->items().size(), 1);
    EXPECT_EQ(item->pixmap.size(), QSize(48, 48));
    EXPECT_FALSE(QPixmap(QStringLiteral(":/new/icon.png")).isNull());
}

TEST_F(SegmentsTest, ConsoleShowsWhatProgramsSendInTheirColours)
{
    // Each case starts with a fresh console; its calls come from a worker
    // thread, as from the interpreter, or through the relay row.
    struct Case {
        const char *name;
        std::function<void(SegmentsTest *)> play;
        QString text;
        QList<TextRun> runs;
    };
    const Case cases[] = {
        {"colour runs: the top byte is ignored, relayed text keeps the last colour",
         [](SegmentsTest *t) {
             t->relay("x");
             t->fromWorker([t] {
                 t->console->color(int(0x7FFF0000));
                 t->console->text("a");
                 t->console->text("b");
                 t->console->color(int(0xFF0000FF));
                 t->console->text("c");
             });
             t->relay("d");
         },
         "xabcd",
         {{"x", ""}, {"ab", "#ffff0000"}, {"cd", "#ff0000ff"}}},
        {"clear empties the window",
         [](SegmentsTest *t) {
             t->relay("before\n");
             t->fromWorker([t] {
                 t->console->text("gone\n");
                 t->console->color(0x00FF00);
                 t->console->clear();
             });
         },
         "",
         {}},
        {"Qv string bytes are Windows-1251",
         [](SegmentsTest *t) {
             t->fromWorker([t] { t->console->text("\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0"); });
         },
         QStringLiteral("Привет, мир"),
         {{QStringLiteral("Привет, мир"), ""}}},
        {"with the cursor inside the text, new text goes there",
         [](SegmentsTest *t) {
             t->fromWorker([t] { t->console->text("hello world"); });
             t->userCursor(5, 5);
             t->fromWorker([t] { t->console->text(","); });
         },
         "hello, world",
         {{"hello, world", ""}}},
        {"a selection is neither deleted nor recoloured",
         [](SegmentsTest *t) {
             t->fromWorker([t] { t->console->text("hello world"); });
             t->userCursor(0, 5); // "hello", cursor after it
             t->fromWorker([t] {
                 t->console->color(0x0000FF);
                 t->console->text("!");
             });
         },
         "hello! world",
         {{"hello", ""}, {"!", "#ff0000ff"}, {" world", ""}}},
        {"relayed text with a selection made backwards",
         [](SegmentsTest *t) {
             t->relay("hello world");
             t->userCursor(11, 6); // "world", cursor before it
             t->relay("big ");
         },
         "hello big world",
         {{"hello big world", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startConsole();
        if (HasFatalFailure())
            return;
        Relayer relayer;
        this->relayer = &relayer;
        c.play(this);
        EXPECT_EQ(edit->toPlainText(), c.text);
        EXPECT_EQ(runs(edit), c.runs);
        // Whatever the user did, the cursor ends at the end, selecting nothing.
        EXPECT_EQ(edit->textCursor().position(), edit->document()->characterCount() - 1);
        EXPECT_FALSE(edit->textCursor().hasSelection());
        this->relayer = nullptr;
    }
}

TEST_F(SegmentsTest, ConsoleCallsOnTheGuiThreadShowAtOnce)
{
    // A client that runs its programs on the GUI thread: no event loop
    // needs to run for the text to be there.
    startConsole();
    ASSERT_FALSE(HasFatalFailure());
    console->color(0x008000);
    console->text("\xE4\xE0");
    EXPECT_EQ(runs(edit), QList<TextRun>({{QStringLiteral("да"), "#ff008000"}}));
    console->clear();
    EXPECT_EQ(edit->toPlainText(), QString());
}

TEST_F(SegmentsTest, ConsoleWindowIsShownMinimisedAndNeverCloses)
{
    startConsole();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(form->objectName(), QStringLiteral("MainWindow"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(form->size(), QSize(1034, 707));
    auto *splitter = qobject_cast<QSplitter *>(form->centralWidget());
    ASSERT_NE(splitter, nullptr);
    EXPECT_EQ(splitter->orientation(), Qt::Horizontal);
    ASSERT_EQ(splitter->count(), 2);
    EXPECT_EQ(splitter->widget(0), edit);
    EXPECT_EQ(splitter->widget(1)->findChildren<QLineEdit *>().size(), 2);
    EXPECT_EQ(edit->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
    EXPECT_TRUE(edit->acceptRichText());
    EXPECT_NE(form->findChild<QMenuBar *>(), nullptr);
    EXPECT_NE(form->findChild<QStatusBar *>(), nullptr);

    // The frame's close button and a close from code are both refused.
    QCloseEvent frameClose;
    QApplication::sendEvent(form, &frameClose);
    EXPECT_FALSE(frameClose.isAccepted());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    // Every stop is answered at once, once; the form stays.
    QSignalSpy dead(consoleObject, SIGNAL(pluginDead()));
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(QMetaObject::invokeMethod(consoleObject, "stop", Qt::DirectConnection));
        EXPECT_EQ(dead.count(), i);
    }
    EXPECT_TRUE(form->isVisible());
    // The form's own stop request answers too.
    ASSERT_TRUE(QMetaObject::invokeMethod(form, "toclose", Qt::DirectConnection));
    EXPECT_EQ(dead.count(), 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(dead.count(), 4);
    EXPECT_TRUE(form->isVisible());
}

TEST(SegmentsProcess, SchemehostWithTheSegmentsEndsCleanly)
{
    // The real program: the console window must be gone with the
    // application, before the application object, without a crash or a
    // sanitizer report.
    using namespace hosttest;
    qvtest::ScratchApp dirs;
    ASSERT_TRUE(dirs.makeScratch("qvsegproc"));
    const QString &app = dirs.app, &work = dirs.work;
    ASSERT_TRUE(dirs.addSchemehost());
    for (const char *p : {"consolette.so", "wavedeck.so"})
        ASSERT_TRUE(dirs.addToApp(QStringLiteral(QV_APP_PLUGIN_DIR "/") + p,
                                  QStringLiteral("plugins/") + p));
    ASSERT_TRUE(dirs.addToApp(QV_TEST_PLUGIN_DIR "/virtualdevice.so", "plugins/virtualdevice.so"));
    ASSERT_TRUE(dirs.addToApp(QV_TEST_PLUGIN_DIR "/runtime_good.so", "qvstudio.so"));

    const std::string cmd = "cd '" + work.toStdString() +
                            "' && " + hostgui::childSanitizerPrefix() +
                            "QT_QPA_PLATFORM=offscreen QV_FAKE_RUNTIME_CLOSE_MS=300 "
                            "timeout 60 '" +
                            (app + "/schemehost").toStdString() + "' 2>&1";
    const qvtest::CommandResult r = qvtest::run_command(cmd);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("runtime error"), std::string::npos) << r.out;
    // No settings of their own.
    EXPECT_FALSE(QFile::exists(app + "/plugins/consolette.pst"));
    EXPECT_FALSE(QFile::exists(app + "/plugins/wavedeck.pst"));
    dirs.removeScratch();
}

TEST(SegmentsProcess, TheConsoleWindowGoesWithTheApplicationObject)
{
    // Run again as a child process with QV_CONSOLE_EXIT_DIR set: it loads
    // the console as the host does and reports on stderr when the window
    // is destroyed, which happens only while the application object of
    // this program's main goes, after the tests have run.
    const QString dir = qEnvironmentVariable("QV_CONSOLE_EXIT_DIR");
    if (!dir.isEmpty()) {
        QPluginLoader loader(dir + "/plugins/consolette.so");
        auto *plugin = qobject_cast<PluginInterface *>(loader.instance());
        ASSERT_NE(plugin, nullptr);
        ASSERT_NE(plugin->initSegment(), nullptr);
        QWidget *form = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Console"))
                form = w;
        ASSERT_NE(form, nullptr);
        QObject::connect(form, &QObject::destroyed, [] {
            std::fprintf(stderr, "console window destroyed: application %s, widgets %s\n",
                         QCoreApplication::instance() ? "present" : "gone",
                         QApplication::allWidgets().isEmpty() ? "gone" : "present");
        });
        return;
    }

    qvtest::ScratchApp dirs;
    ASSERT_TRUE(dirs.makeScratch("qvconexit"));
    ASSERT_TRUE(dirs.addToApp(QV_APP_PLUGIN_DIR "/consolette.so", "plugins/consolette.so"));
    const std::string cmd =
        hostgui::childSanitizerPrefix() + "QV_CONSOLE_EXIT_DIR='" + dirs.app.toStdString() +
        "' QT_QPA_PLATFORM=offscreen timeout 60 '" +
        QCoreApplication::applicationFilePath().toStdString() +
        "' --gtest_filter=SegmentsProcess.TheConsoleWindowGoesWithTheApplicationObject 2>&1";
    const qvtest::CommandResult r = qvtest::run_command(cmd);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("console window destroyed: application present, widgets present"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
    dirs.removeScratch();
}

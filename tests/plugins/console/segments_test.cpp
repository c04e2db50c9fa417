// The console and generator segment plug-ins, copied from the application
// directory and loaded by a host in this process: their records and rows
// byte for byte, the console window and what Qv programs and relayed text
// do to it, the generator's signals from the interpreter's thread and from
// the GUI thread, a host with both and the test generator device, and the
// real program with them ending cleanly.
#include <QCloseEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenuBar>
#include <QMutex>
#include <QMutexLocker>
#include <QPixmap>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <future>
#include <string>
#include <thread>

#include "../../testplugins/virtualdevice/virtualdevice.h"
#include "collectionscene.h"
#include "connectableitem.h"
#include "connectionlist.h"
#include "child_process.h"
#include "host_fixture.h"
#include "host_test_util.h"
#include "qv_command.h"
#include "textcodec.h"

using namespace hostgui;

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace {

const char *const consoleSegname = "_qvdynusrinterface";
const char *const generatorSegname = "_qvsimplewavedeck";

std::string text(const char *s)
{
    return s ? std::string(s) : std::string("(null)");
}

// Records the values it is given, with the thread it ran on; read from any
// thread.
class Recorder : public QObject
{
    Q_OBJECT

public:
    QStringList entries() const
    {
        QMutexLocker lock(&mutex);
        return list;
    }

public slots:
    void takeDouble(double value)
    {
        add(QString::number(value, 'g', QLocale::FloatingPointShortest));
    }
    void takeInt(int value) { add(QString::number(value)); }

private:
    void add(const QString &value)
    {
        const bool gui = QThread::currentThread() == qApp->thread();
        QMutexLocker lock(&mutex);
        list << value + (gui ? " gui" : " other");
    }

    mutable QMutex mutex;
    QStringList list;
};

// A run of text in one colour: "#aarrggbb", or "" for the text area's own.
struct TextRun {
    QString text;
    QString colour;
    bool operator==(const TextRun &o) const { return text == o.text && colour == o.colour; }
};

std::ostream &operator<<(std::ostream &os, const TextRun &r)
{
    return os << "(\"" << r.text.toStdString() << "\" " << r.colour.toStdString() << ")";
}

// The document's text cut where its colour changes; a paragraph break is
// a "\n" of the run before it.
QList<TextRun> runs(const QTextEdit *edit)
{
    QList<TextRun> out;
    const QTextDocument *doc = edit->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        if (b != doc->begin() && !out.isEmpty())
            out.last().text += '\n';
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            const QString colour = format.hasProperty(QTextFormat::ForegroundBrush)
                                       ? format.foreground().color().name(QColor::HexArgb)
                                       : QString();
            if (!out.isEmpty() && out.last().colour == colour)
                out.last().text += f.text();
            else
                out.append({f.text(), colour});
        }
    }
    return out;
}

// The sending side of a relay connection (the runtime module's row).
class Relayer : public QObject
{
    Q_OBJECT
signals:
    void relay(QString text);
};

// Runs the application's event loop as main does, with a close of the
// window at once; the loop's result, or 99 when it did not end in time.
int runClosing(MainWindow *w, int limitMs = 10000)
{
    w->show();
    QTimer::singleShot(0, w, [w] { w->close(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(limitMs);
    return QCoreApplication::exec();
}

} // namespace

class SegmentsTest : public HostFixture
{
public:
    void SetUp() override
    {
        HostFixture::SetUp();
        shownBefore = QApplication::topLevelWidgets();
    }

    // A copy of a built segment plug-in of the application directory.
    void addAppPlugin(const QString &file)
    {
        copy(QStringLiteral(QV_APP_PLUGIN_DIR "/") + file, app + "/plugins/" + file);
    }

    // A host with these plug-ins of the application directory, the test
    // plug-ins named in tests and the test runtime module.
    MainWindow *startWith(const QStringList &appPlugins, const QStringList &tests = {})
    {
        for (const QString &p : appPlugins)
            addAppPlugin(p);
        for (const QString &p : tests)
            addPlugin(p);
        addRuntime("runtime_good.so", "qvstudio.so");
        return startHost();
    }

    // The console window made by this test's copy of the plug-in.
    QMainWindow *consoleWindow() const
    {
        const QWidgetList widgets = QApplication::topLevelWidgets();
        for (QWidget *w : widgets)
            if (!shownBefore.contains(w) && w->windowTitle() == QStringLiteral("Console"))
                return qobject_cast<QMainWindow *>(w);
        return nullptr;
    }

    // Calls made on a thread of their own, as the interpreter makes them.
    // Nothing may reach the window until the GUI thread runs; then it
    // delivers what they sent.
    void fromWorker(const std::function<void()> &calls)
    {
        const QString before = edit->toPlainText();
        std::thread worker(calls);
        worker.join();
        EXPECT_EQ(edit->toPlainText(), before) << "the window changed on the worker's thread";
        QCoreApplication::sendPostedEvents();
    }

    // Text relayed through the console's row, as the host connects it.
    void relay(const QString &text)
    {
        QObject::connect(this->relayer, SIGNAL(relay(QString)), consoleObject,
                         segment(consoleSegname)->interfaces[0].signature);
        emit relayer->relay(text);
        QObject::disconnect(this->relayer, nullptr, consoleObject, nullptr);
    }

    // The user's cursor, selecting from anchor to position.
    void userCursor(int anchor, int position)
    {
        QTextCursor c(edit->document());
        c.setPosition(anchor);
        c.setPosition(position, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }

    // Starts a host with the console and finds its window and table.
    void startConsole()
    {
        startWith({"consolette.so"});
        SEGINTERFACES *s = segment(consoleSegname);
        ASSERT_NE(s, nullptr);
        consoleObject = s->object;
        console = static_cast<CONSOLECALLBACKS *>(hostLookup(consoleSegname));
        ASSERT_NE(console, nullptr);
        form = consoleWindow();
        ASSERT_NE(form, nullptr);
        edit = form->findChild<QTextEdit *>(QStringLiteral("textEdit"));
        ASSERT_NE(edit, nullptr);
    }

    QWidgetList shownBefore;
    QObject *consoleObject = nullptr;
    CONSOLECALLBACKS *console = nullptr;
    QMainWindow *form = nullptr;
    QTextEdit *edit = nullptr;
    Relayer *relayer = nullptr;
};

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

TEST(SegmentsProcess, SchemehostWithTheSegmentsEndsCleanly)
{
    // The real program: the console window must be gone with the
    // application, before the application object, without a crash or a
    // sanitizer report.
    using namespace hosttest;
    const QString root = QString::fromStdString(qvtest::make_temp_dir("qvsegproc"));
    ASSERT_FALSE(root.isEmpty());
    const QString app = root + "/app", work = root + "/work";
    ASSERT_TRUE(hostgui::copySchemehost(app));
    ASSERT_TRUE(QDir().mkpath(work));
    for (const char *p : {"consolette.so", "wavedeck.so"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_APP_PLUGIN_DIR "/") + p, app + "/plugins/" + p));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_PLUGIN_DIR "/virtualdevice.so"),
                            app + "/plugins/virtualdevice.so"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_TEST_PLUGIN_DIR "/runtime_good.so"),
                            app + "/qvstudio.so"));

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
    qvtest::remove_tree(root.toStdString());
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

    const QString root = QString::fromStdString(qvtest::make_temp_dir("qvconexit"));
    ASSERT_FALSE(root.isEmpty());
    ASSERT_TRUE(QDir().mkpath(root + "/plugins"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_APP_PLUGIN_DIR "/consolette.so"),
                            root + "/plugins/consolette.so"));
    const std::string cmd =
        hostgui::childSanitizerPrefix() + "QV_CONSOLE_EXIT_DIR='" + root.toStdString() +
        "' QT_QPA_PLATFORM=offscreen timeout 60 '" +
        QCoreApplication::applicationFilePath().toStdString() +
        "' --gtest_filter=SegmentsProcess.TheConsoleWindowGoesWithTheApplicationObject 2>&1";
    const qvtest::CommandResult r = qvtest::run_command(cmd);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("console window destroyed: application present, widgets present"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("Sanitizer"), std::string::npos) << r.out;
    qvtest::remove_tree(root.toStdString());
}

#include "segments_test.moc"

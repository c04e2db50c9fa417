// What the tests of the console and generator segment plug-ins share
// (tests/plugins/console, tests/plugins/wavedeck): a host in this process
// with the plug-ins copied from the application directory, the console's
// window and table, a recorder of the values signals carry, the text runs
// of the console, and a run of the application's event loop to its end.
#ifndef QV_TEST_SEGMENTS_FIXTURE_H
#define QV_TEST_SEGMENTS_FIXTURE_H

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

#include "../testplugins/virtualdevice/virtualdevice.h"
#include "collectionscene.h"
#include "connectableitem.h"
#include "connectionlist.h"
#include "child_process.h"
#include "host_fixture.h"
#include "host_test_util.h"
#include "qv_command.h"
#include "textcodec.h"

static void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace segtest {

using namespace hostgui;

const char *const consoleSegname = "_qvdynusrinterface";
const char *const generatorSegname = "_qvsimplewavedeck";

inline std::string text(const char *s)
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

inline std::ostream &operator<<(std::ostream &os, const TextRun &r)
{
    return os << "(\"" << r.text.toStdString() << "\" " << r.colour.toStdString() << ")";
}

// The document's text cut where its colour changes; a paragraph break is
// a "\n" of the run before it.
inline QList<TextRun> runs(const QTextEdit *edit)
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
inline int runClosing(MainWindow *w, int limitMs = 10000)
{
    w->show();
    QTimer::singleShot(0, w, [w] { w->close(); });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    limit.start(limitMs);
    return QCoreApplication::exec();
}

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
        ASSERT_TRUE(addToApp(QStringLiteral(QV_APP_PLUGIN_DIR "/") + file, "plugins/" + file));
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


} // namespace segtest

#endif

// The IDE window in the test's own process with the console segment loaded
// as the host loads it: a copy of consolette.so in plugins/, its relay row
// connected to the window's, qv_console.so in qvext/, and the lookup the
// IDE's plug-in hands its extensions (the host's lookup wrapped by the
// output queue).  A fixture that needs more segments loads them in
// addSegments, before the window starts the engine and its extensions.
#ifndef QV_TEST_CONSOLE_FIXTURE_H
#define QV_TEST_CONSOLE_FIXTURE_H

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QPluginLoader>
#include <QTimer>

#include <cstring>
#include <functional>

#include "center.h"
#include "debugger.h"
#include "ide_fixture.h"
#include "outputqueue.h"
#include "qv_tree.h"
#include "segment.h"

namespace idetest {

class ConsoleFixture : public IdeFixture
{
public:
    static const int WAIT_MS = 60000;

    void SetUp() override
    {
        IdeFixture::SetUp();
        loaded().clear();
        ASSERT_TRUE(addToApp(QV_CONSOLETTE_PATH, "plugins/consolette.so"));
        ASSERT_TRUE(addToApp(QV_QV_CONSOLE_PATH, "qvext/qv_console.so"));
        // The console window of this test's copy of the segment: one made
        // by an earlier test in the same process may still be there.
        const QWidgetList before = QApplication::topLevelWidgets();
        consoleObject = loadSegment("plugins/consolette.so", &consoleRecord);
        ASSERT_TRUE(consoleObject);
        ASSERT_NO_FATAL_FAILURE(addSegments());
        // As the IDE's plug-in does before its window starts the engine.
        theHostLookup = qvoutput::wrapLookup(lookup);
        startWindow();
        ASSERT_TRUE(QObject::connect(window.get(), SIGNAL(sigRelayMessage(QString)), consoleObject,
                                     consoleRecord->interfaces[0].signature));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->windowTitle() == QStringLiteral("Console") && !before.contains(w))
                console = w->findChild<QTextEdit *>();
        ASSERT_TRUE(console);
        console->clear();
    }

    void TearDown() override
    {
        endWindow();
        theHostLookup = nullptr;
        qvoutput::wrapLookup(nullptr);
        loaded().clear();
        IdeFixture::TearDown();
    }

    // Further segments, loaded before the window starts.
    virtual void addSegments() {}

    // The segment plug-in at file (below the application directory),
    // initialised as the host does; its record joins the lookup.
    QObject *loadSegment(const char *file, SEGINTERFACES **record)
    {
        QPluginLoader loader(app + "/" + file);
        QObject *object = loader.instance();
        auto *plugin = qobject_cast<PluginInterface *>(object);
        if (!plugin)
            return nullptr;
        *record = plugin->initSegment();
        if (!*record)
            return nullptr;
        if (!(*record)->object)
            (*record)->object = object;
        loaded().append(*record);
        return object;
    }

    void open(const QByteArray &source)
    {
        window->debugProgram(writeWorkFile("program.qv", source));
        ASSERT_TRUE(cur_tree && cur_tree->root);
        window->center->view->setFocus();
    }

    void key(Qt::Key k)
    {
        QWidget *w = QApplication::focusWidget();
        QTest::keyClick(w ? w : window.get(), k);
    }

    // Runs this thread's event loop until pred holds or ms pass.  A run
    // whose every step waits for this thread (a device's value) makes a
    // round trip a step: QTest::qWaitFor sleeps 10 ms a turn and would
    // allow a hundred of them a second.
    static bool waitUntil(const std::function<bool()> &pred, int ms = WAIT_MS)
    {
        if (pred())
            return true;
        QEventLoop loop;
        QTimer check;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (pred() || clock.elapsed() > ms)
                loop.quit();
        });
        check.start(5);
        loop.exec();
        return pred();
    }

    bool idle()
    {
        return waitUntil([&] { return !window->debugger->running; });
    }

    QObject *consoleObject = nullptr;
    SEGINTERFACES *consoleRecord = nullptr;
    QTextEdit *console = nullptr;

private:
    static QList<SEGINTERFACES *> &loaded()
    {
        static QList<SEGINTERFACES *> records;
        return records;
    }

    static void *lookup(const char *name)
    {
        for (SEGINTERFACES *r : std::as_const(loaded()))
            if (std::strcmp(name, r->segname) == 0)
                return r->callbacks;
        return nullptr;
    }
};

} // namespace idetest

#endif

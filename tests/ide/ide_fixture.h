// The IDE window in the test's own process: a scratch application
// directory (the layout file, an empty "qvext" for the engine's extension
// scan), a scratch working directory ("QvWUNini.set", "opnames.fn",
// programs the test writes), and a watcher that records every message box
// and file dialog and answers it.
//
// startWindow builds the window as the plug-in's initSegment does (the
// window is theMainWindow, and the engine's output outside runs goes to
// its message dock), without a plug-in; restartWindow ends it (its
// destructor gives the program and the engine's tables back) and builds
// the next one in the same directories, as a new session of the IDE would.
#ifndef QV_TEST_IDE_FIXTURE_H
#define QV_TEST_IDE_FIXTURE_H

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QString>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

#include "appdir.h"
#include "box_watcher.h"
#include "con_print.h"
#include "dock1.h"
#include "dock2.h"
#include "dock3.h"
#include "dock4.h"
#include "dock5.h"
#include "ext_loader.h"
#include "mainwindow.h"
#include "scratch_app.h"
#include "textcodec.h"

namespace idetest {

using qvtest::Box;
using qvtest::BoxWatcher;

// The engine's output outside runs, as the plug-in installs it: engine
// bytes through the window into its message dock.
inline void dockMessageHook(const char *text)
{
    if (theMainWindow)
        theMainWindow->showEngineText(text);
}

class IdeFixture : public ::testing::Test, public qvtest::ScratchApp
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvide"));
        ASSERT_TRUE(makeAppDir("qvext"));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(work);
        qvpaths::setApplicationDir(app);
        extDir = QFile::encodeName(app + "/qvext");
        ext_set_dir(extDir.constData());
        oldHook = message_hook.load();
    }

    void TearDown() override
    {
        endWindow();
        message_hook = oldHook;
        ext_set_dir(nullptr);
        qvpaths::setApplicationDir(QString());
        QDir::setCurrent(oldCwd);
        removeScratch();
    }

    // Builds the window (not shown); it lives until the test ends or
    // restartWindow / endWindow.
    MainWindow *startWindow()
    {
        endWindow();
        window = std::make_unique<MainWindow>(qApp, nullptr);
        theMainWindow = window.get();
        message_hook = dockMessageHook;
        return window.get();
    }

    // Destroys the window without closing it (no layout written).
    void endWindow()
    {
        if (window && theMainWindow == window.get())
            message_hook = oldHook;
        window.reset();
    }

    // A new session: the window ends and a new one is built.
    MainWindow *restartWindow()
    {
        endWindow();
        return startWindow();
    }

    // The window's widget or action of that object name, or null.
    template <class T>
    T *find(const char *objectName) const
    {
        return window ? window->findChild<T *>(QString::fromLatin1(objectName)) : nullptr;
    }
    QAction *action(const char *objectName) const { return find<QAction>(objectName); }
    QMenu *menu(const char *objectName) const { return find<QMenu>(objectName); }

    // What the message dock shows.
    QString consoleText() const
    {
        return window && window->dock5 && window->dock5->console
                   ? window->dock5->console->toPlainText()
                   : QString();
    }
    QString statisticsText() const
    {
        return window && window->dock5 && window->dock5->statistics
                   ? window->dock5->statistics->text()
                   : QString();
    }

    QString layoutFile() const { return app + "/LayoutSettings.lay"; }
    QString settingsFile() const { return work + "/QvWUNini.set"; }

    // Writes a file under the working directory; returns its path.
    QString writeWorkFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = work + "/" + name;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
            ADD_FAILURE() << "cannot write " << path.toStdString();
        return path;
    }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString oldCwd;
    QByteArray extDir;
    MESSAGE_HOOK oldHook = nullptr;
    BoxWatcher watcher;
    std::unique_ptr<MainWindow> window;
};

} // namespace idetest

#endif

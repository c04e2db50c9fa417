// A scheme host in the test's own process: a scratch application
// directory and working directory (scratch_app.h; plugins/ and runtime
// modules copied from the test plug-ins), and a watcher that records every
// message box and answers it with OK.
#ifndef QV_TEST_HOST_FIXTURE_H
#define QV_TEST_HOST_FIXTURE_H

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "appdir.h"
#include "box_watcher.h"
#include "mainwindow.h"
#include "scratch_app.h"
#include "segments.h"

namespace hostgui {

using qvtest::Box;
using qvtest::BoxWatcher;

class HostFixture : public ::testing::Test, public qvtest::ScratchApp
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvhost"));
        ASSERT_TRUE(makeAppDir("plugins"));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(work);
        qvpaths::setApplicationDir(app);
    }

    void TearDown() override
    {
        window.reset();
        qvpaths::setApplicationDir(QString());
        QDir::setCurrent(oldCwd);
        removeScratch();
    }

    // The built test plug-in file (tests/testplugins).
    static QString built(const QString &file)
    {
        return QStringLiteral(QV_TEST_PLUGIN_DIR "/") + file;
    }

    // A copy of a test plug-in in plugins/, under its own name or as.
    void addPlugin(const QString &file, const QString &as = QString())
    {
        ASSERT_TRUE(addToApp(built(file), "plugins/" + (as.isEmpty() ? file : as)));
    }

    // A copy of a test runtime module in the application directory, as
    // (for example) "qvstudio.so".
    void addRuntime(const QString &file, const QString &as)
    {
        ASSERT_TRUE(addToApp(built(file), as));
    }

    // Runs the start-up; the window is kept until the test ends.
    MainWindow *startHost()
    {
        window = std::make_unique<MainWindow>(qApp);
        return window.get();
    }

    // The loaded segment with this segname, or null.
    static SEGINTERFACES *segment(const char *segname)
    {
        if (!theSegments)
            return nullptr;
        for (SEGINTERFACES *s : *theSegments)
            if (sameRecordText(s->segname, segname))
                return s;
        return nullptr;
    }

    QString oldCwd;
    BoxWatcher watcher;
    std::unique_ptr<MainWindow> window;
};

} // namespace hostgui

#endif

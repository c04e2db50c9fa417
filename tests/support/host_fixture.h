// A scheme host in the test's own process: a scratch application
// directory (plugins/ and runtime modules copied from the test plug-ins),
// a scratch working directory, and a watcher that records every message
// box and answers it with OK.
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
#include "qv_tempdir.h"
#include "segments.h"

namespace hostgui {

using qvtest::Box;
using qvtest::BoxWatcher;

class HostFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        root = QString::fromStdString(qvtest::make_temp_dir("qvhost"));
        ASSERT_FALSE(root.isEmpty());
        app = root + "/app";
        work = root + "/work";
        ASSERT_TRUE(QDir().mkpath(app + "/plugins"));
        ASSERT_TRUE(QDir().mkpath(work));
        oldCwd = QDir::currentPath();
        QDir::setCurrent(work);
        qvpaths::setApplicationDir(app);
    }

    void TearDown() override
    {
        window.reset();
        qvpaths::setApplicationDir(QString());
        QDir::setCurrent(oldCwd);
        qvtest::remove_tree(root.toStdString());
    }

    // The built test plug-in file (tests/testplugins).
    static QString built(const QString &file)
    {
        return QStringLiteral(QV_TEST_PLUGIN_DIR "/") + file;
    }

    static void copy(const QString &from, const QString &to)
    {
        QFile::remove(to);
        ASSERT_TRUE(QFile::copy(from, to)) << from.toStdString() << " -> " << to.toStdString();
    }

    // A copy of a test plug-in in plugins/, under its own name or as.
    void addPlugin(const QString &file, const QString &as = QString())
    {
        copy(built(file), app + "/plugins/" + (as.isEmpty() ? file : as));
    }

    // A copy of a test runtime module in the application directory, as
    // (for example) "qvstudio.so".
    void addRuntime(const QString &file, const QString &as)
    {
        copy(built(file), app + "/" + as);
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

    QString root, app, work, oldCwd;
    BoxWatcher watcher;
    std::unique_ptr<MainWindow> window;
};

} // namespace hostgui

#endif

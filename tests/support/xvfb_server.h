// A private X server for real-window tests: `xvfb-run -a` on whatever
// display number is free, open to every client of this machine (xdotool
// and import run outside xvfb-run's authority), with the commands the
// tests drive it by.  It ends when stop() writes its stop file.
#ifndef QV_TEST_XVFB_SERVER_H
#define QV_TEST_XVFB_SERVER_H

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qv_command.h"

namespace qvtest {

inline QString shellQuote(const QString &s)
{
    QString q = s;
    q.replace("'", "'\\''");
    return "'" + q + "'";
}

// Polls until done() holds; false after ms milliseconds.
inline bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class XvfbServer
{
public:
    QString display;

    // Starts the server with a screen such as "1280x1024x24"; its files go
    // to dir.  The display is ready when a client can connect to it.  A
    // server that does not come up (two servers may pick the same free
    // display number at once, and the second one fails) is started again,
    // up to three times, each given a minute on a loaded machine.  False
    // when none came up.
    bool start(const QString &dir, const QString &screen)
    {
        root = dir;
        for (int attempt = 0; attempt < 3; ++attempt) {
            QFile::remove(root + "/display");
            QFile::remove(root + "/stop");
            xvfb.start("xvfb-run",
                       {"-a", "-s", "-screen 0 " + screen + " -ac", "sh", "-c",
                        "echo \"$DISPLAY\" > " + shellQuote(root + "/display") +
                            "; while [ ! -e " + shellQuote(root + "/stop") +
                            " ]; do sleep 0.2; done"});
            if (!xvfb.waitForStarted(60000))
                continue;
            const bool up = waitUntil(
                [&] {
                    if (xvfb.state() == QProcess::NotRunning)
                        return true; // failed: tried again below
                    const QString d = readDisplay();
                    return !d.isEmpty() && accepts(d);
                },
                60000);
            if (up && xvfb.state() != QProcess::NotRunning) {
                display = readDisplay();
                return true;
            }
            stop();
        }
        return false;
    }

    void stop()
    {
        if (root.isEmpty() || xvfb.state() == QProcess::NotRunning)
            return;
        QFile stopFile(root + "/stop");
        stopFile.open(QIODevice::WriteOnly);
        stopFile.close();
        if (!xvfb.waitForFinished(10000)) {
            xvfb.kill();
            xvfb.waitForFinished(2000);
        }
    }

    // Runs a command on the display (texts in UTF-8); its output.
    std::string x(const QString &command, bool mustSucceed = true)
    {
        const QString line = "DISPLAY=" + display + " LC_ALL=C.UTF-8 " + command + " 2>&1";
        const CommandResult r = run_command(line.toStdString());
        if (mustSucceed) {
            EXPECT_EQ(r.status, 0) << line.toStdString() << "\n" << r.out;
        }
        return r.out;
    }

    // A window's position and size, as xdotool reports them.
    QRect geometry(const QString &id)
    {
        int vx = 0, vy = 0, w = 0, h = 0;
        const QStringList lines =
            QString::fromStdString(x("xdotool getwindowgeometry --shell " + id)).split('\n');
        for (const QString &l : lines) {
            const QString v = l.section('=', 1);
            if (l.startsWith("X="))
                vx = v.toInt();
            else if (l.startsWith("Y="))
                vy = v.toInt();
            else if (l.startsWith("WIDTH="))
                w = v.toInt();
            else if (l.startsWith("HEIGHT="))
                h = v.toInt();
        }
        return QRect(vx, vy, w, h);
    }

    // A screenshot of the whole screen, kept in file.
    QImage shot(const QString &file)
    {
        x("import -window root " + shellQuote(file));
        QImage image(file);
        EXPECT_FALSE(image.isNull()) << file.toStdString();
        return image.convertToFormat(QImage::Format_RGB32);
    }

private:
    QString root;
    QProcess xvfb;

    // Whether a client can connect to the display now.
    static bool accepts(const QString &d)
    {
        const QString line = "DISPLAY=" + d + " timeout 20 xdotool getdisplaygeometry >/dev/null 2>&1";
        return run_command(line.toStdString()).status == 0;
    }

    QString readDisplay() const
    {
        QFile f(root + "/display");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().trimmed()) : QString();
    }
};

} // namespace qvtest

#endif

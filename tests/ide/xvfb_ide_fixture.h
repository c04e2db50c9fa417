// The IDE inside the real host under Xvfb: a scratch application directory
// with a copy of schemehost, qvstudio.so and the run probe (its mode is the
// test's), a scratch working directory holding the squares.qv fixture, a
// fontconfig file of the test's own (DejaVu: every text the same font
// whatever else is installed) and a private X server.  Tests start the host
// themselves and drive it with xdotool through x().
#ifndef QV_TEST_XVFB_IDE_FIXTURE_H
#define QV_TEST_XVFB_IDE_FIXTURE_H

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "child_process.h"
#include "scratch_app.h"
#include "xvfb_server.h"

namespace idetest {

inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pixels of exactly one colour inside a region.
inline int count(const QImage &image, QRgb colour, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                ++n;
    return n;
}

// The smallest rectangle holding every pixel of one colour in a region.
inline QRect box(const QImage &image, QRgb colour, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    QRect found;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF))
                found |= QRect(x, y, 1, 1);
    return found;
}

class XvfbIdeFixture : public ::testing::Test, protected qvtest::ScratchApp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvxvfbide"));
        ASSERT_TRUE(addSchemehost());
        ASSERT_TRUE(addToApp(QV_QVSTUDIO_PATH, "qvstudio.so"));
        ASSERT_TRUE(addToApp(QV_RUNPROBE_PATH, "plugins/runprobe.so"));
        program = work + "/squares.qv";
        ASSERT_TRUE(addToWork(QV_IDE_FIXTURES "/plugin/squares.qv", "squares.qv"));

        QFile fonts(root + "/fonts.conf");
        ASSERT_TRUE(fonts.open(QIODevice::WriteOnly));
        fonts.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                    "<fontconfig>\n  <dir>/usr/share/fonts/truetype/dejavu</dir>\n  <cachedir>" +
                    root.toUtf8() + "/fontcache</cachedir>\n</fontconfig>\n");
        fonts.close();

        ASSERT_TRUE(server.start(root, "1600x1200x24")) << "Xvfb did not start";
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
        server.stop();
        removeScratch();
    }

    std::string x(const QString &command, bool mustSucceed = true)
    {
        return server.x(command, mustSucceed);
    }

    // Starts the host on the display, the run probe sending the fixture's
    // path to the IDE, and waits for the host's window (hostWindow).
    void startHost()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", server.display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("FONTCONFIG_FILE", root + "/fonts.conf");
        env.insert("QV_TEST_RUNPROBE_PROGRAMS", program);
        env.insert("QV_TEST_RUNPROBE_MODE", "send");
        env.insert("QV_TEST_VIRTUALDEVICE_LOG", root + "/probe.log");
        hostgui::addChildSanitizerOptions(env);
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(work);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(app + "/schemehost", {});
        ASSERT_TRUE(host.waitForStarted(60000));
        hostWindow =
            firstWindow("timeout 90 xdotool search --sync --onlyvisible --name '^Scheme$'");
        ASSERT_FALSE(hostWindow.isEmpty()) << "no host window";
    }

    // The IDE's window, titled after the program the probe sent, mapped,
    // raised and focused; "" when none appeared.
    QString showIde()
    {
        const QString ide =
            firstWindow("timeout 90 xdotool search --sync --name " +
                        qvtest::shellQuote(QRegularExpression::escape(program) + "$"));
        if (ide.isEmpty())
            return ide;
        x("xdotool windowmap --sync " + ide, false);
        x("xdotool windowraise " + ide, false);
        x("xdotool windowfocus --sync " + ide, false);
        return ide;
    }

    // The first window a search finds, or "".
    QString firstWindow(const QString &search)
    {
        return QString::fromStdString(x(search, false)).split('\n', Qt::SkipEmptyParts).value(0);
    }

    QString program, hostWindow;
    qvtest::XvfbServer server;
    QProcess host;
};

} // namespace idetest

#endif

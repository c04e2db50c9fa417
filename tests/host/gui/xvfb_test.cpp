// The host in a real X window under Xvfb, driven with xdotool as a user
// drives it: drag the two probe segments from the palette onto the canvas,
// connect them in the interface selector, save the scheme under a new
// name, open it, close the window through the window manager's close
// request (so that the host's own closing runs) and start again: the
// scheme comes back with both items and the red line between them.  The
// screenshots are checked pixel by pixel, and the scheme file as well.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

#include "child_process.h"
#include "host_test_util.h"
#include "qv_command.h"
#include "scratch_app.h"
#include "xvfb_server.h"

namespace {

const QRgb kProbeBlue = qRgb(40, 120, 210);   // the probe's icon
const QRgb kFolder = qRgb(230, 180, 60);      // the "open scheme" button's icon
const QRgb kSaveAsPen = qRgb(240, 130, 20);   // the "save as" button's icon
const QRgb kLineRed = qRgb(255, 0, 0);        // connection lines

// The bounding boxes of the connected areas of one colour inside a region.
QList<QRect> blobs(const QImage &image, QRgb colour, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    QList<QRect> found;
    QVector<bool> seen(image.width() * image.height());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (seen[y * image.width() + x] || (image.pixel(x, y) & 0xFFFFFF) != (colour & 0xFFFFFF))
                continue;
            QRect box(x, y, 1, 1);
            QList<QPoint> todo{{x, y}};
            seen[y * image.width() + x] = true;
            while (!todo.isEmpty()) {
                const QPoint p = todo.takeLast();
                box |= QRect(p, QSize(1, 1));
                for (const QPoint &d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (!r.contains(q) || seen[q.y() * image.width() + q.x()] ||
                        (image.pixel(q) & 0xFFFFFF) != (colour & 0xFFFFFF))
                        continue;
                    seen[q.y() * image.width() + q.x()] = true;
                    todo.append(q);
                }
            }
            if (box.width() * box.height() >= 16) // icons, not stray pixels
                found.append(box);
        }
    }
    return found;
}

class XvfbHost : public ::testing::Test, protected qvtest::ScratchApp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvxvfb"));
        ASSERT_TRUE(addSchemehost());
        ASSERT_TRUE(addToApp(QV_TEST_PLUGIN_DIR "/probe.so", "plugins/probe.so"));
        ASSERT_TRUE(addToApp(QV_TEST_PLUGIN_DIR "/probe3.so", "plugins/probe3.so"));
        ASSERT_TRUE(addToApp(QV_TEST_PLUGIN_DIR "/runtime_good.so", "qvstudio.so"));

        ASSERT_TRUE(server.start(root, "1280x1024x24")) << "Xvfb did not start";
        display = server.display;
    }

    void TearDown() override
    {
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished(5000);
        }
        server.stop();
        if (qEnvironmentVariableIsEmpty("QV_KEEP_XVFB_SHOTS"))
            removeScratch();
        else
            std::cerr << "screenshots kept in " << root.toStdString() << std::endl;
    }

    std::string x(const QString &command) { return server.x(command); }

    void startHost()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", display);
        env.insert("QT_QPA_PLATFORM", "xcb");
        hostgui::addChildSanitizerOptions(env);
        host.setProcessEnvironment(env);
        host.setWorkingDirectory(work);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(app + "/schemehost", {});
        ASSERT_TRUE(host.waitForStarted(60000));
        window = QString::fromStdString(
                     x("timeout 90 xdotool search --sync --onlyvisible --name '^Scheme$'"))
                     .split('\n', Qt::SkipEmptyParts)
                     .value(0);
        ASSERT_FALSE(window.isEmpty());
        frame = geometry(window);
    }

    // Asks the window to close as a window manager would; the host must
    // stop its segments and end with 0.
    void closeHost()
    {
        x(QStringLiteral(QV_WM_CLOSE_PATH " ") + window);
        ASSERT_TRUE(host.waitForFinished(90000)) << "the host did not end";
        EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
    }

    QRect geometry(const QString &id) { return server.geometry(id); }

    QImage shot(const QString &name) { return server.shot(root + "/" + name + ".png"); }

    // Screenshots until one shows what is expected (a slow machine may
    // take its time to paint); the last one either way.
    QImage shotUntil(const QString &name, const std::function<bool(const QImage &)> &shows,
                     int ms = 60000)
    {
        QImage image;
        qvtest::waitUntil([&] { return shows(image = shot(name)); }, ms);
        return image;
    }

    // The dialog titled "Dialog" that has just opened.
    QRect dialog()
    {
        const QString id =
            QString::fromStdString(
                x("timeout 90 xdotool search --sync --onlyvisible --name '^Dialog$'"))
                .split('\n', Qt::SkipEmptyParts)
                .value(0);
        EXPECT_FALSE(id.isEmpty());
        return geometry(id);
    }

    void click(const QPoint &p, int repeat = 1)
    {
        x(QString("xdotool mousemove %1 %2 sleep 0.2 click --repeat %3 --delay 120 1")
              .arg(p.x())
              .arg(p.y())
              .arg(repeat));
    }

    void drag(const QPoint &from, const QPoint &to)
    {
        x(QString("xdotool mousemove %1 %2 sleep 0.3 mousedown 1 sleep 0.3 mousemove %3 %4 "
                  "sleep 0.3 mousemove %5 %6 sleep 0.3 mousemove %7 %8 sleep 0.5 mouseup 1")
              .arg(from.x())
              .arg(from.y())
              .arg(from.x() + 20)
              .arg(from.y() + 20)
              .arg(to.x() - 5)
              .arg(to.y())
              .arg(to.x())
              .arg(to.y()));
    }

    QString display, window;
    QRect frame;
    qvtest::XvfbServer server;
    QProcess host;
};

} // namespace

TEST_F(XvfbHost, DragConnectSaveCloseAndTheSchemeComesBack)
{
    startHost();
    auto probes = [&](const QImage &img) { return blobs(img, kProbeBlue, frame); };
    QImage image = shotUntil("start", [&](const QImage &img) { return probes(img).size() == 2; });
    const QList<QRect> palette = probes(image);
    ASSERT_EQ(palette.size(), 2) << "the palette should show both probes";
    // The probes standing right of the palette column.
    auto onCanvas = [&](const QImage &img) {
        QList<QRect> found;
        for (const QRect &b : probes(img))
            if (b.left() > palette[0].right() + 50)
                found.append(b);
        return found;
    };

    // Onto the canvas, well right of the palette column.
    const QPoint first = frame.topLeft() + QPoint(frame.width() * 2 / 3, frame.height() / 2);
    const QPoint second = first + QPoint(200, 0);
    drag(palette[0].center(), first);
    image = shotUntil("placed1", [&](const QImage &img) { return onCanvas(img).size() == 1; });
    QRect left;
    for (const QRect &b : probes(image))
        if (b.left() <= palette[0].right() + 50)
            left = b;
    ASSERT_FALSE(left.isNull()) << "one probe should be left on the palette";
    drag(left.center(), second);
    image = shotUntil("placed2", [&](const QImage &img) { return onCanvas(img).size() == 2; });
    const QList<QRect> placed = onCanvas(image);
    ASSERT_EQ(placed.size(), 2) << "both probes should stand on the canvas";

    // The line joins the items' centres, below the icons' centres.
    auto redNear = [&](const QImage &img, const QPoint &p) {
        for (int dy = -3; dy <= 30; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                if ((img.pixel(p + QPoint(dx, dy)) & 0xFFFFFF) == (kLineRed & 0xFFFFFF))
                    return true;
        return false;
    };
    const QPoint mid = (placed[0].center() + placed[1].center()) / 2;

    // The selector: pick the first entry (its data output), then tick the
    // other probe's data input and press OK.
    click(placed[0].center(), 2);
    const QRect selector = dialog();
    const QPoint list = selector.topLeft() + QPoint(10, 70);
    click(list + QPoint(60, 10));
    x("xdotool key --delay 150 Down Down space Return");
    image = shotUntil("connected", [&](const QImage &img) { return redNear(img, mid); });
    EXPECT_TRUE(redNear(image, mid)) << "no connection line between the probes";

    // Save under a new name, then open it (which makes it the scheme to
    // reopen at the next start).
    const QList<QRect> saveAs = blobs(image, kSaveAsPen, frame);
    ASSERT_EQ(saveAs.size(), 1);
    click(saveAs[0].center());
    // Without a window manager the keyboard follows the pointer: into the
    // name's line first.
    const QRect nameDialog = dialog();
    click(nameDialog.topLeft() + QPoint(120, 60));
    x("xdotool key --delay 100 ctrl+a");
    x("xdotool type --delay 60 roundtrip");
    x("xdotool key Return");
    ASSERT_TRUE(qvtest::waitUntil([&] { return QFile::exists(work + "/roundtrip.qrs"); }, 60000));
    // The folder of the "open" button (its tab is a blob of its own).
    QList<QRect> open = blobs(shot("saved"), kFolder, frame);
    ASSERT_FALSE(open.isEmpty());
    std::sort(open.begin(), open.end(), [](const QRect &p, const QRect &q) {
        return p.width() * p.height() > q.width() * q.height();
    });
    click(open[0].center());
    ASSERT_TRUE(qvtest::waitUntil(
        [&] { return hosttest::rawValue(work + "/coresettings.pst", "lastSceneLoaded") == "roundtrip"; },
        15000));
    const QByteArray scheme = hosttest::readAll(work + "/roundtrip.qrs");
    EXPECT_EQ(scheme.count("<interfaces "), 2) << scheme.toStdString();
    EXPECT_EQ(scheme.count("<receiver "), 1) << scheme.toStdString();
    EXPECT_TRUE(scheme.contains("slot=\"dataIn(QString)\"")) << scheme.toStdString();
    closeHost();

    // The next start reopens it: both items on the canvas, the line between.
    startHost();
    auto reopened = [&](const QImage &img) {
        const QList<QRect> again = onCanvas(img);
        return again.size() == 2 && redNear(img, (again[0].center() + again[1].center()) / 2);
    };
    image = shotUntil("reopened", reopened);
    EXPECT_EQ(onCanvas(image).size(), 2) << "the reopened scheme should show both probes";
    EXPECT_TRUE(reopened(image)) << "the reopened scheme should show its line";
    closeHost();
}

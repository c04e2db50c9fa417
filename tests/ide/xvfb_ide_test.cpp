// The IDE inside the real host, in real X windows under Xvfb: a copy of
// schemehost with qvstudio.so beside it and the run probe in plugins/, in
// its send-only mode, which sends a fixture's path through the IDE's
// "QvStartDebugOrExecuteProgramQString" row as a segment of a scheme
// would.  The IDE window must come up titled "Ворсел: " and the path and
// show the program drawn in the view's colours (a screenshot, kept in the
// build tree's artifacts/, checked pixel by pixel); closing the host as a
// window manager would must end it with 0, the IDE having written its
// layout file.  Fonts are fixed to DejaVu (fonts-dejavu-core) through a
// fontconfig file of the test's own.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "child_process.h"
#include "qv_command.h"
#include "qv_tempdir.h"
#include "xvfb_ide_fixture.h"

namespace {

const QRgb kTextBackground = qRgb(232, 232, 238); // emptyBackgroundColor
const QRgb kCursor = qRgb(255, 255, 28);          // cursorColor
const QRgb kPlaceholder = qRgb(212, 212, 212);    // fantomColor

class XvfbIde : public idetest::XvfbIdeFixture
{
};

} // namespace

TEST_F(XvfbIde, ProgramRequestedByASegmentIsShownAndClosingEndsTheHost)
{
    ASSERT_NO_FATAL_FAILURE(startHost());

    // The IDE's window, titled after the program the probe sent.
    const QString title = QStringLiteral("Ворсел: ") + program;
    const QString ide = firstWindow("timeout 90 xdotool search --sync --name " +
                                    qvtest::shellQuote(QRegularExpression::escape(program) + "$"));
    ASSERT_FALSE(ide.isEmpty()) << "no IDE window titled after the program\n"
                                << host.readAll().toStdString();
    EXPECT_EQ(QString::fromStdString(x("xdotool getwindowname " + ide)).trimmed(), title);
    EXPECT_TRUE(idetest::readAll(root + "/probe.log").contains(("request \"" + program + "\"").toUtf8()))
        << idetest::readAll(root + "/probe.log").toStdString();

    // Started minimised: without a window manager it is mapped as it is;
    // brought up and raised as a user would from the task bar.
    x("xdotool windowmap --sync " + ide, false);
    x("xdotool windowraise " + ide, false);
    const QRect frame = server.geometry(ide);
    ASSERT_GT(frame.width(), 200);
    ASSERT_GT(frame.height(), 200);

    // The program as the view draws it: the root frame filled with the
    // text background, the cursor on its first statement ("puts", the top
    // line), placeholders for the positions left open, all inside the frame.
    const QString artifacts = QStringLiteral(QV_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(artifacts));
    const QString file = artifacts + "/xvfb_ide_window.png";
    QImage image;
    auto shows = [&](const QImage &img) {
        const QRect view = idetest::box(img, kTextBackground, frame);
        return idetest::count(img, kTextBackground, frame) >= 2000 && idetest::count(img, kCursor, view) >= 40 &&
               idetest::count(img, kPlaceholder, view) >= 20;
    };
    qvtest::waitUntil([&] { return shows(image = server.shot(file)); }, 60000);
    std::cerr << "screenshot kept: " << file.toStdString() << std::endl;
    const QRect view = idetest::box(image, kTextBackground, frame);
    EXPECT_GE(idetest::count(image, kTextBackground, frame), 2000) << "text background (232,232,238)";
    EXPECT_GE(idetest::count(image, kCursor, view), 40) << "cursor (255,255,28)";
    EXPECT_GE(idetest::count(image, kPlaceholder, view), 20) << "placeholders (212,212,212)";
    const QRect cursor = idetest::box(image, kCursor, view);
    EXPECT_LT(cursor.top() - view.top(), 30) << "the cursor should be on the first line";
    EXPECT_LT(cursor.left() - view.left(), 60) << "the cursor should be on the first operation";

    // Closed as a window manager closes it: the host stops the IDE, which
    // writes its layout and answers; the host ends with 0.
    x(QStringLiteral(QV_WM_CLOSE_PATH " ") + hostWindow);
    ASSERT_TRUE(host.waitForFinished(90000)) << "the host did not end";
    const QByteArray output = host.readAll();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(QFileInfo(app + "/LayoutSettings.lay").size() > 1) << output.toStdString();
}

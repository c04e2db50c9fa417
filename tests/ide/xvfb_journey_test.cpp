// The keyboard journey in real X windows under Xvfb: the IDE inside a copy
// of schemehost (brought up by the run probe's request for a fixture), a
// new program made with Ctrl+N, the program typed with xdotool as a user
// types it, Ctrl+S and the name typed into the real save dialog.  The file
// written must be exact; the screenshot of the typed program is kept in the
// build tree's artifacts/ and checked for the view's colours; closing the
// host ends it with 0.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <iostream>

#include "child_process.h"
#include "qv_command.h"
#include "qv_tempdir.h"
#include "xvfb_ide_fixture.h"

namespace {

const QRgb kTextBackground = qRgb(232, 232, 238); // emptyBackgroundColor
const QRgb kCursor = qRgb(255, 255, 28);          // cursorColor

const char kSource[] = "    int a ;\n"
                       "    a = 0 ;\n"
                       "    if ( a < 1 ) \n"
                       "    {\n"
                       "        fileputs \"out.txt\" \"x\\ty\" ;\n"
                       "    } ;\n";

class XvfbJourney : public idetest::XvfbIdeFixture
{
protected:
    QString windowName(const QString &id)
    {
        return QString::fromStdString(x("xdotool getwindowname " + id, false)).trimmed();
    }

    // Keys as xdotool names them, or a text typed character by character,
    // to the window that has the input focus; short pauses let the IDE
    // follow as it would follow a user.
    void key(const QString &keys) { x("xdotool key --delay 80 " + keys); }
    void type(const QString &text) { x("xdotool type --delay 80 " + qvtest::shellQuote(text)); }
};

} // namespace

TEST_F(XvfbJourney, ProgramTypedWithTheKeyboardIsSavedExactly)
{
    ASSERT_NO_FATAL_FAILURE(startHost());
    const QString ide = showIde();
    ASSERT_FALSE(ide.isEmpty()) << "no IDE window\n" << host.readAll().toStdString();
    const QRect frame = server.geometry(ide);
    ASSERT_GT(frame.width(), 200);

    // A new program (the opened one is unchanged: no question).
    key("ctrl+n");
    // (The name as xdotool prints it, its trailing blank trimmed.)
    ASSERT_TRUE(qvtest::waitUntil([&] { return windowName(ide) == "Ворсел:"; }, 60000))
        << windowName(ide).toStdString();

    type("int");
    key("space");
    type("a");
    key("space Return");
    type("=");
    key("space");
    type("a");
    key("space Right");
    type("0");
    key("space");
    type("if");
    key("space");
    type("(<");
    key("space");
    type("a");
    key("space Right");
    type("1");
    key("space");
    type("{");
    key("space");
    type("fileputs");
    key("space");
    type("\"out.txt\"\"x\\ty\"");

    // What the user sees: the program's six lines on the text background
    // (an empty program's frame is one line high), the cursor on it.
    const QString artifacts = QStringLiteral(QV_ARTIFACTS_DIR);
    ASSERT_TRUE(QDir().mkpath(artifacts));
    const QString shot = artifacts + "/xvfb_journey_window.png";
    QImage image;
    qvtest::waitUntil(
        [&] {
            image = server.shot(shot);
            return idetest::count(image, kTextBackground, frame) >= 2000 &&
                   idetest::box(image, kTextBackground, frame).height() >= 80 &&
                   idetest::count(image, kCursor, frame) >= 20;
        },
        60000);
    std::cerr << "screenshot kept: " << shot.toStdString() << std::endl;
    EXPECT_GE(idetest::count(image, kTextBackground, frame), 2000) << "text background (232,232,238)";
    EXPECT_GE(idetest::box(image, kTextBackground, frame).height(), 80) << "six lines of program";
    EXPECT_GE(idetest::count(image, kCursor, frame), 20) << "cursor (255,255,28)";

    // Ctrl+S asks for the name in the save dialog; the name is typed there.
    key("ctrl+s");
    const QString dialog = firstWindow("timeout 90 xdotool search --sync --onlyvisible --name "
                                       "'qv file$'");
    ASSERT_FALSE(dialog.isEmpty()) << "no save dialog";
    EXPECT_EQ(windowName(dialog), QString("Сохранить .qp или .qv file"));
    x("xdotool windowfocus --sync " + dialog, false);
    const QString file = work + "/journey.qv";
    type(file);
    key("Return");
    ASSERT_TRUE(qvtest::waitUntil([&] { return idetest::readAll(file) == kSource; }, 60000))
        << idetest::readAll(file).toStdString();
    EXPECT_TRUE(qvtest::waitUntil([&] { return windowName(ide) == "Ворсел: " + file; }, 60000))
        << windowName(ide).toStdString();

    // Closed as a window manager closes it: the saved program asks nothing
    // and the host ends with 0.
    x(QStringLiteral(QV_WM_CLOSE_PATH " ") + hostWindow);
    ASSERT_TRUE(host.waitForFinished(90000)) << "the host did not end";
    const QByteArray output = host.readAll();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(idetest::readAll(file), QByteArray(kSource));
}

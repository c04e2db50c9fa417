// The debugger's journey in real X windows under Xvfb: the IDE inside a
// copy of schemehost with the console segment (consolette.so, and
// qv_console.so in qvext/), the sum program (its sum starting at 100) sent
// by the run probe in its send-only mode, and then only keys to the IDE window, as a user presses
// them: the cursor moved down to "+=" and a breakpoint set there (F9), one
// more on "puts"; F5 pauses at "+="; a screenshot taken then is kept in the
// build tree's artifacts/ and checked: the stop arrow (255,0,0) level with
// the item under the cursor ("+=": breakpoint and cursor, 255,128,0), the
// breakpoint fill (255,127,127) of "puts" below it.  Clearing the
// breakpoint (F9) and F5 pause at "puts"; F5 again ends the run.  The
// console window shows the program's output (the probe logs it when the
// host's window closes); closing the host as a window manager would ends
// it with 0.  And a program printing without end to the console window:
// the window keeps answering, F8 ends the run, the console holds its lines
// up to the stop; closing the IDE window during such a run stops it.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "xvfb_ide_fixture.h"

namespace {

const QRgb kTextBackground = qRgb(232, 232, 238); // emptyBackgroundColor
const QRgb kArrow = qRgb(255, 0, 0);              // arrowStopColor
const QRgb kBreakpoint = qRgb(255, 127, 127);     // breakpointColor
const QRgb kBreakpointCursor = qRgb(255, 128, 0); // breakpointCursorColor

// An item's fill of one colour: the smallest rectangle holding every row
// of the region with at least 5 pixels of it (a statement's one-pixel
// marker in the same colour is no fill).
QRect fill(const QImage &image, QRgb colour, const QRect &region)
{
    const QRect r = region.intersected(image.rect());
    QRect found;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const QRect row = idetest::box(image, colour, QRect(r.left(), y, r.width(), 1));
        if (idetest::count(image, colour, row) >= 5)
            found |= row;
    }
    return found;
}

class XvfbDebug : public idetest::XvfbIdeFixture
{
protected:
    void SetUp() override
    {
        XvfbIdeFixture::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(addToApp(QV_CONSOLETTE_PATH, "plugins/consolette.so"));
        ASSERT_TRUE(addToApp(QV_QV_CONSOLE_PATH, "qvext/qv_console.so"));
        program = work + "/sum.qv";
        ASSERT_TRUE(addToWork(QV_IDE_FIXTURES "/debug_host/sum.qv", "sum.qv"));
    }

    // Keys as xdotool names them to the window that has the input focus;
    // short pauses let the IDE follow as it would follow a user.
    void key(const QString &keys) { x("xdotool key --delay 120 " + keys); }

    // The program view's part of the window: the root frame's text
    // background, widened to the left for the stop arrow.
    QRect viewRegion(const QImage &image) const
    {
        return idetest::box(image, kTextBackground, frame).adjusted(-40, -10, 10, 10);
    }

    // Screenshots until one satisfies done (at most ms), the last kept in file.
    QImage shotUntil(const QString &file, const std::function<bool(const QImage &)> &done, int ms)
    {
        QImage image;
        qvtest::waitUntil([&] { return done(image = server.shot(file)); }, ms);
        return image;
    }

    // The endless printer (outwin to the console) sent to the IDE, its
    // window shown and settled, then F5: ide, bars (the menu and tool bars'
    // region) and idleBars (how the idle window draws them) are set, and
    // the run has started.
    void startEndlessPrinter()
    {
        program = work + "/printer.qv";
        QFile source(program);
        ASSERT_TRUE(source.open(QIODevice::WriteOnly));
        source.write("int i;\nloop { i ++; outwin \"line\" (str i); };\n");
        source.close();
        ASSERT_NO_FATAL_FAILURE(startHost());
        ide = showIde();
        ASSERT_FALSE(ide.isEmpty()) << "no IDE window\n" << host.readAll().toStdString();
        frame = server.geometry(ide);
        shot = root + "/shot.png";
        bars = QRect(frame.left(), frame.top(), frame.width(), 60);
        // The bars as the idle window draws them: drawn (not black) and the
        // same in two shots in a row.
        shotUntil(
            shot,
            [&](const QImage &img) {
                const QImage now = img.copy(bars);
                const bool settled = now == idleBars &&
                                     idetest::count(now, qRgb(0, 0, 0), now.rect()) <
                                         now.width() * now.height() / 2;
                idleBars = now;
                return settled;
            },
            60000);
        // Running: the stop command on, the run commands off.
        key("F5");
        const QImage image =
            shotUntil(shot, [&](const QImage &img) { return img.copy(bars) != idleBars; }, 60000);
        ASSERT_NE(image.copy(bars), idleBars) << "the run did not start";
    }

    // Closes the host as a window manager would: it ends with 0 and no
    // sanitizer report; returns what it printed.
    QString closeHost()
    {
        x(QStringLiteral(QV_WM_CLOSE_PATH " ") + hostWindow);
        const bool hostEnded = host.waitForFinished(90000);
        const QString output = QString::fromLocal8Bit(host.readAll());
        EXPECT_TRUE(hostEnded) << "the host did not end\n" << output.toStdString();
        EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
        for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
            EXPECT_FALSE(output.contains(report)) << output.toStdString();
        return output;
    }

    QRect frame, bars;
    QString ide, shot;
    QImage idleBars;
};

} // namespace

TEST_F(XvfbDebug, BreakpointsPauseRunAndTheOutputReachesTheConsole)
{
    ASSERT_NO_FATAL_FAILURE(startHost());
    const QString ide = showIde();
    ASSERT_FALSE(ide.isEmpty()) << "no IDE window\n" << host.readAll().toStdString();
    frame = server.geometry(ide);
    ASSERT_GT(frame.width(), 200);
    const QString shot = root + "/shot.png"; // the latest screenshot

    // The cursor starts on the first statement; three lines down is "+="
    // (past the loop's header and its block), three more "puts".
    key("Down Down Down F9 Down Down Down F9");
    QImage image = shotUntil(
        shot,
        [&](const QImage &img) {
            const QRect view = viewRegion(img);
            return fill(img, kBreakpoint, view).height() >= 8 &&
                   fill(img, kBreakpointCursor, view).height() >= 8;
        },
        60000);
    QRect view = viewRegion(image);
    const QRect plusBefore = fill(image, kBreakpoint, view);
    const QRect putsItem = fill(image, kBreakpointCursor, view);
    ASSERT_GE(plusBefore.height(), 8) << "no breakpoint on \"+=\"";
    ASSERT_GE(putsItem.height(), 8) << "no breakpoint on \"puts\"";
    ASSERT_LT(plusBefore.bottom(), putsItem.top()) << "\"+=\" is above \"puts\"";
    // The menu bar and the toolbar while no program runs.
    const QRect bars(frame.left(), frame.top(), frame.width(), 60);
    const QImage idleBars = image.copy(bars);

    // F5: paused before "+=": the arrow level with it, the cursor on it,
    // "puts" keeping its breakpoint fill.
    key("F5");
    auto pausedAt = [&](const QImage &img, const QRect &item) {
        const QRect v = viewRegion(img);
        const QRect arrow = idetest::box(img, kArrow, v);
        const QRect cursor = fill(img, kBreakpointCursor, v);
        return idetest::count(img, kArrow, v) >= 20 && cursor.intersects(item) &&
               arrow.right() < cursor.left() && arrow.top() <= cursor.bottom() &&
               arrow.bottom() >= cursor.top();
    };
    image = shotUntil(shot, [&](const QImage &img) { return pausedAt(img, plusBefore); }, 60000);
    const QString artifacts = QStringLiteral(QV_ARTIFACTS_DIR);
    const QString kept = artifacts + "/xvfb_debug_pause.png";
    QFile::remove(kept);
    EXPECT_TRUE(QDir().mkpath(artifacts) && QFile::copy(shot, kept));
    std::cerr << "screenshot kept: " << kept.toStdString() << std::endl;
    view = viewRegion(image);
    EXPECT_GE(idetest::count(image, kArrow, view), 20) << "stop arrow (255,0,0)";
    EXPECT_TRUE(pausedAt(image, plusBefore)) << "the arrow and the cursor at \"+=\"";
    EXPECT_TRUE(fill(image, kBreakpoint, view).intersects(putsItem))
        << "breakpoint fill (255,127,127) of \"puts\"";

    // F9 clears the breakpoint at the cursor; F5 runs on to "puts" (the
    // loop no longer stops at "+="), and no breakpoint fill is left.
    key("F9");
    key("F5");
    image = shotUntil(shot, [&](const QImage &img) { return pausedAt(img, putsItem); }, 60000);
    view = viewRegion(image);
    EXPECT_TRUE(pausedAt(image, putsItem)) << "paused at \"puts\"";
    EXPECT_TRUE(fill(image, kBreakpoint, view).isEmpty()) << "the \"+=\" breakpoint was cleared";

    // F5 ends the run: the arrow goes, the menus and the toolbar are as
    // before the run (the stop command off, the file commands on).
    key("F5");
    auto ended = [&](const QImage &img) {
        return idetest::count(img, kArrow, viewRegion(img)) == 0 && img.copy(bars) == idleBars;
    };
    image = shotUntil(shot, ended, 15000);
    ASSERT_TRUE(ended(image)) << "the run did not end";

    // Closed as a window manager closes it: the probe logs the console's
    // text as the host's window closes, and the host ends with 0.
    x(QStringLiteral(QV_WM_CLOSE_PATH " ") + hostWindow);
    const bool hostEnded = host.waitForFinished(90000);
    const QString output = QString::fromLocal8Bit(host.readAll());
    const QString log = QString::fromUtf8(idetest::readAll(root + "/probe.log"));
    ASSERT_TRUE(hostEnded) << "the host did not end\n"
                           << output.toStdString() << "\nlog:\n"
                           << log.toStdString();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(output.contains(report)) << output.toStdString();
    const QStringList consoleLines = log.split('\n').filter(QRegularExpression("^console text "));
    ASSERT_EQ(consoleLines.size(), 1) << log.toStdString();
    EXPECT_TRUE(consoleLines.first().contains("Sum: 106 ")) << log.toStdString();
}

// A program that prints without end (outwin, to the console window) in the
// real host: F5 starts it, the window keeps answering, and F8 ends it: the
// menus and the toolbar are as before the run; the console holds the
// lines printed up to the stop, each once and in order, and closing the
// host ends it with 0.
TEST_F(XvfbDebug, AnEndlessPrinterStopsWithF8)
{
    ASSERT_NO_FATAL_FAILURE(startEndlessPrinter());
    // Printing for a while, then F8: the run ends and the bars are idle.
    QThread::msleep(1500);
    key("F8");
    const QImage image =
        shotUntil(shot, [&](const QImage &img) { return img.copy(bars) == idleBars; }, 30000);
    ASSERT_EQ(image.copy(bars), idleBars) << "F8 did not end the run";

    closeHost();
    ASSERT_FALSE(HasFailure());
    const QString log = QString::fromUtf8(idetest::readAll(root + "/probe.log"));
    const QStringList consoleLines = log.split('\n').filter(QRegularExpression("^console text "));
    ASSERT_EQ(consoleLines.size(), 1) << log.left(2000).toStdString();
    // The logged text quotes line ends as \n: "line 1 \nline 2 \n...".
    const QRegularExpression number(QStringLiteral("line (\\d+) \\\\n"));
    qint64 previous = 0, count = 0;
    for (auto it = number.globalMatch(consoleLines.first()); it.hasNext(); ++count) {
        const qint64 n = it.next().captured(1).toLongLong();
        if (count > 0)
            ASSERT_EQ(n, previous + 1) << "after line " << previous;
        previous = n;
    }
    EXPECT_GT(count, 100) << "the console shows too few lines";
    EXPECT_TRUE(consoleLines.first().endsWith(QStringLiteral("line %1 \\n\" gui").arg(previous)))
        << consoleLines.first().right(80).toStdString();
}

namespace {

// The CPU time (user and system, in clock ticks) the process has used.
qint64 cpuTicks(qint64 pid)
{
    const QByteArray stat = idetest::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's closing parenthesis: utime is the
    // 12th of them, stime the 13th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

} // namespace

// Closing the IDE's window (as a window manager closes it) while a program
// prints without end stops the run before the window hides: the window
// goes, the host keeps running but its process goes quiet, and closing the
// host ends it with 0.
TEST_F(XvfbDebug, ClosingTheIdeWindowStopsAnEndlessRun)
{
    ASSERT_NO_FATAL_FAILURE(startEndlessPrinter());
    QThread::msleep(1000);

    // Closed: the window goes (no longer mapped) and the run with it.
    x(QStringLiteral(QV_WM_CLOSE_PATH " ") + ide);
    const auto visible = [&] {
        return !QString::fromStdString(x("xdotool search --onlyvisible --name " +
                                             qvtest::shellQuote(
                                                 QRegularExpression::escape(program) + "$"),
                                         false))
                    .trimmed()
                    .isEmpty();
    };
    ASSERT_TRUE(qvtest::waitUntil([&] { return !visible(); }, 60000)) << "the window stayed";
    ASSERT_EQ(host.state(), QProcess::Running);
    // Quiet: a run going on would use the processor all the time.
    const qint64 pid = host.processId();
    bool quiet = false;
    for (int tries = 0; tries < 10 && !quiet; ++tries) {
        const qint64 before = cpuTicks(pid);
        QThread::msleep(2000);
        quiet = cpuTicks(pid) - before < 50; // under half of the 2 s (100 ticks a second)
    }
    EXPECT_TRUE(quiet) << "the host keeps working behind the closed window";

    closeHost();
}

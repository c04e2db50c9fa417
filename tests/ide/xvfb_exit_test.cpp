// The IDE's save question at "Выход" in real X windows under Xvfb, closed
// without an answer as a user closes it: the IDE inside a copy of
// schemehost, the run probe in its send-only mode sending twoputs.qv to
// it, then only the mouse and keys of xdotool.  "Del" deletes the first
// statement; "Файл", then "Выход" (the menu's last entry, reached with Up)
// asks "Программа была изменена." in a box of its own.  Closed with Escape,
// and the next time as a window manager's close button closes it
// (WM_DELETE_WINDOW, wm_close), the box goes and nothing else happens: the
// IDE window stays, the host runs on, no file is written, and "Выход"
// asks again.  The third time Return answers "Да" (the default): the
// edited program is saved under its name and the host ends with 0.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRect>

#include <gtest/gtest.h>

#include "xvfb_ide_fixture.h"

namespace {

class XvfbExit : public idetest::XvfbIdeFixture
{
protected:
    void SetUp() override
    {
        XvfbIdeFixture::SetUp();
        if (HasFatalFailure())
            return;
        program = work + "/twoputs.qv";
        ASSERT_TRUE(addToWork(QV_IDE_FIXTURES "/debug_host/twoputs.qv", "twoputs.qv"));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    }

    // Keys as xdotool names them, to the window that has the input focus.
    void key(const QString &keys) { x("xdotool key --delay 120 " + keys); }

    // The host's windows that are shown now.
    QStringList shownWindows()
    {
        return QString::fromStdString(
                   x("xdotool search --onlyvisible --pid " + QString::number(host.processId()),
                     false))
            .split('\n', Qt::SkipEmptyParts);
    }

    // The first shown window of the host that is not among known, once one
    // is there (at most ms); "" when none came.
    QString newWindow(const QStringList &known, int ms)
    {
        QString found;
        qvtest::waitUntil(
            [&] {
                for (const QString &w : shownWindows())
                    if (!known.contains(w))
                        found = w;
                return !found.isEmpty() || host.state() == QProcess::NotRunning;
            },
            ms);
        return found;
    }

    // Whether the window is no longer shown (within ms).
    bool goes(const QString &window, int ms)
    {
        return qvtest::waitUntil([&] { return !shownWindows().contains(window); }, ms);
    }

    // "Выход" as a user chooses it: a click on "Файл" at the left end of
    // the IDE's menu bar opens the menu, Up takes its last entry, Return
    // chooses it.  The question's box, or "" when none came.
    QString chooseExit(const QStringList &known)
    {
        x(QStringLiteral("xdotool mousemove --sync %1 %2 click 1")
              .arg(frame.left() + 18)
              .arg(frame.top() + 10));
        const QString menu = newWindow(known, 60000);
        EXPECT_FALSE(menu.isEmpty()) << "the menu \"Файл\" did not open";
        if (menu.isEmpty())
            return QString();
        key("Up Return");
        EXPECT_TRUE(goes(menu, 60000)) << "the menu stayed open";
        return newWindow(known, 60000);
    }

    // The working directory's files and what they hold.
    QMap<QString, QByteArray> workFiles() const
    {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(work).entryList(QDir::Files | QDir::Hidden))
            files.insert(name, idetest::readAll(work + "/" + name));
        return files;
    }

    // The names of the files written, made or removed since before.
    QStringList changedFiles(const QMap<QString, QByteArray> &before) const
    {
        const QMap<QString, QByteArray> now = workFiles();
        QStringList changed;
        for (auto it = now.begin(); it != now.end(); ++it)
            if (before.value(it.key()) != it.value() || !before.contains(it.key()))
                changed << it.key();
        for (auto it = before.begin(); it != before.end(); ++it)
            if (!now.contains(it.key()))
                changed << it.key();
        return changed;
    }

    QString hostOutput() { return QString::fromLocal8Bit(host.readAll()); }

    QRect frame;
};

} // namespace

TEST_F(XvfbExit, ClosingTheSaveQuestionKeepsTheProgramAndTheIde)
{
    ASSERT_NO_FATAL_FAILURE(startHost());
    const QString ide = showIde();
    ASSERT_FALSE(ide.isEmpty()) << "no IDE window\n" << hostOutput().toStdString();
    frame = server.geometry(ide);
    ASSERT_GT(frame.width(), 200);
    const QStringList known = shownWindows();
    ASSERT_TRUE(known.contains(ide) && known.contains(hostWindow)) << known.join(' ').toStdString();

    key("Delete"); // the first statement, under the cursor
    const QMap<QString, QByteArray> before = workFiles();
    ASSERT_EQ(before.value("twoputs.qv"), QByteArray("puts \"a\";\nputs \"b\";\n"));

    const struct {
        const char *how;
        QString command; // closes the box without an answer
    } closes[] = {
        {"Escape", "xdotool key Escape"},
        {"the window manager's close", QStringLiteral(QV_WM_CLOSE_PATH " %1")},
    };
    for (const auto &c : closes) {
        SCOPED_TRACE(c.how);
        const QString box = chooseExit(known);
        ASSERT_FALSE(box.isEmpty()) << "no question at \"Выход\"\n" << hostOutput().toStdString();
        x("xdotool windowfocus --sync " + box, false);
        x(c.command.contains("%1") ? c.command.arg(box) : c.command);
        ASSERT_TRUE(goes(box, 60000)) << "the question stayed";

        // Nothing ended, nothing was written.
        ASSERT_EQ(host.state(), QProcess::Running) << hostOutput().toStdString();
        EXPECT_TRUE(shownWindows().contains(ide)) << "the IDE window went";
        EXPECT_TRUE(shownWindows().contains(hostWindow)) << "the host's window went";
        EXPECT_EQ(changedFiles(before), QStringList()) << "files written";
    }

    // Asked again, the program still changed: "Да" saves the edit under the
    // program's name, and the IDE and the host end.
    const QString box = chooseExit(known);
    ASSERT_FALSE(box.isEmpty()) << "no question at the third \"Выход\"\n"
                                << hostOutput().toStdString();
    x("xdotool windowfocus --sync " + box, false);
    key("Return");
    ASSERT_TRUE(host.waitForFinished(90000)) << "the host did not end";
    const QString output = hostOutput();
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << output.toStdString();
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(output.contains(report)) << output.toStdString();
    EXPECT_EQ(idetest::readAll(program), QByteArray("    puts \"b\" ;\n"));
}

// The IDE's debugger inside the real host, out of process and offscreen:
// a copy of schemehost with qvstudio.so as its runtime module, the console
// segment (consolette.so) and the run probe in plugins/, qv_console.so in
// qvext/.  The probe, in its IDE mode, sends each program to the IDE and
// starts it with the IDE window's own run command ("Выполнение"), as a
// user's click would; after each run it logs what the console window and
// the IDE's message dock show, and after the last it closes the host's
// window.  A program's output goes to the console, never to the dock; a
// program that does not compile has its error in the dock, never in the
// console; the host ends with 0 and without a sanitizer report.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <iostream>

#include "../testplugins/runprobe/runprobe.h"
#include "../testplugins/virtualdevice/virtualdevice.h"
#include "child_process.h"
#include "scratch_app.h"

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The quoted text of a log entry that starts with prefix (runprobe.h's
// quoting undone), or a null string.
QString quotedAfter(const QString &line, const QString &prefix)
{
    if (!line.startsWith(prefix + QLatin1Char('"')))
        return QString();
    QString out(QLatin1String("")); // empty, not null
    for (qsizetype i = prefix.size() + 1; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
        QChar c = line.at(i);
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            const QChar e = line.at(++i);
            if (e == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (e == QLatin1Char('r'))
                c = QLatin1Char('\r');
            else if (e == QLatin1Char('t'))
                c = QLatin1Char('\t');
            else if (e == QLatin1Char('x')) {
                c = QChar(line.mid(i + 1, 2).toUShort(nullptr, 16));
                i += 2;
            } else {
                c = e;
            }
        }
        out += c;
    }
    return out;
}

// What one requested program gave: its log lines, the console's and the
// dock's text after its run.
struct ProgramRun {
    QString program;
    QStringList lines;
    QString console, dock;
};

class HostDebug : public ::testing::Test, protected qvtest::ScratchApp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvhostdebug"));
        ASSERT_TRUE(addSchemehost());
        ASSERT_TRUE(addToApp(QV_QVSTUDIO_PATH, "qvstudio.so"));
        ASSERT_TRUE(addToApp(QV_CONSOLETTE_PATH, "plugins/consolette.so"));
        ASSERT_TRUE(addToApp(QV_RUNPROBE_PATH, "plugins/runprobe.so"));
        ASSERT_TRUE(addToApp(QV_QV_CONSOLE_PATH, "qvext/qv_console.so"));
        for (const char *name : {"sum.qv", "compile_error.qv"})
            ASSERT_TRUE(addToWork(QStringLiteral(QV_IDE_FIXTURES "/debug_host/") + name, name));
    }

    void TearDown() override { finishScratch(HasFailure()); }
};

} // namespace

TEST_F(HostDebug, OutputGoesToTheConsoleAndCompileErrorsToTheDock)
{
    const QString logPath = root + "/log.txt";
    const QStringList programs = {work + "/sum.qv", work + "/compile_error.qv"};

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(QV_VIRTUALDEVICE_LOG_ENV, logPath);
    env.insert(QV_RUNPROBE_PROGRAMS_ENV, programs.join('\n'));
    env.insert(QV_RUNPROBE_MODE_ENV, "ide");

    QProcess host;
    const bool ended = hostgui::runHostToEnd(host, app, work, env);
    const QString output = QString::fromLocal8Bit(host.readAll());
    const QString logText = QString::fromUtf8(readAll(logPath));
    const std::string dump = output.toStdString() + "\nlog:\n" + logText.toStdString();
    ASSERT_TRUE(ended) << "the host did not end\n" << dump;
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << dump;
    // The IDE answered the host's stop: the host ends with 0.
    EXPECT_EQ(host.exitCode(), 0) << dump;
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(output.contains(report)) << dump;

    // The log cut at the probe's requests; every entry written on the GUI
    // thread; the closing entry ends it.
    QList<ProgramRun> runs;
    const QStringList lines = logText.split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << dump;
    EXPECT_TRUE(lines.last().startsWith("close ")) << dump;
    for (QString line : lines) {
        EXPECT_TRUE(line.endsWith(" gui")) << line.toStdString();
        line.chop(4);
        const QString requested = quotedAfter(line, "request ");
        if (!requested.isNull()) {
            runs.append({requested, {}, {}, {}});
        } else if (!runs.isEmpty()) {
            runs.last().lines.append(line);
            const QString console = quotedAfter(line, "console text ");
            const QString dock = quotedAfter(line, "ide text ");
            if (!console.isNull())
                runs.last().console = console;
            if (!dock.isNull())
                runs.last().dock = dock;
        }
    }
    ASSERT_EQ(runs.size(), 2) << dump;

    // The sum: started by the run command; its output in the console
    // window (relayed, not in the dock), the dock has the end line.
    const ProgramRun &sum = runs.at(0);
    EXPECT_EQ(sum.program, programs.at(0));
    EXPECT_TRUE(sum.lines.contains("start")) << dump;
    EXPECT_TRUE(sum.console.contains("Sum: 106 ")) << dump;
    EXPECT_FALSE(sum.dock.contains("Sum:")) << dump;
    EXPECT_TRUE(sum.dock.contains(QString::fromUtf8("Программа завершена в "))) << dump;

    // The compile error: its text in the dock, the console unchanged.
    const ProgramRun &bad = runs.at(1);
    EXPECT_EQ(bad.program, programs.at(1));
    EXPECT_TRUE(bad.dock.contains("Error 10: Operation name expected")) << dump;
    EXPECT_EQ(bad.console, sum.console) << dump;
}

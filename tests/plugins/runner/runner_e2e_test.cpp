// The runtime module inside the real host, out of process, as a user runs
// it: schemehost copied with qvrunner.so (and no IDE module) into a scratch
// application directory with the console, the generator, the run probe and
// the virtual device in plugins/ and the three extension libraries in
// qvext/.  The working directory's last scheme connects the generator's
// four rows to the virtual device.  The run probe requests three programs
// in turn (output in colours, generator values; a run-time error; a compile
// error), writes what the console shows after each run into the shared log
// and closes the host's window; the host must then end with 0.
#include <QDir>
#include <QFile>
#include <QProcess>

#include "child_process.h"
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <iostream>

#include "../../testplugins/runprobe/runprobe.h"
#include "../../testplugins/virtualdevice/virtualdevice.h"
#include "host_test_util.h"
#include "scratch_app.h"

namespace {

// The application directory of the build, where the host's own modules are.
const QString kBuildApp = QStringLiteral(QV_APP_PLUGIN_DIR "/..");

// One line of the log: "<kind> <arguments> <thread>", quoted arguments
// unquoted (runprobe.h).
struct Entry {
    QString kind;
    QStringList args;
    QString thread;
    QString line;
};

QString unquote(const QString &line, qsizetype *at)
{
    QString out;
    qsizetype i = *at + 1; // after the opening quote
    while (i < line.size() && line.at(i) != QLatin1Char('"')) {
        QChar c = line.at(i++);
        if (c == QLatin1Char('\\') && i < line.size()) {
            const QChar e = line.at(i++);
            switch (e.unicode()) {
            case 'n': c = QLatin1Char('\n'); break;
            case 'r': c = QLatin1Char('\r'); break;
            case 't': c = QLatin1Char('\t'); break;
            case 'x':
                c = QChar(line.mid(i, 2).toUShort(nullptr, 16));
                i += 2;
                break;
            default: c = e; // backslash or quote
            }
        }
        out += c;
    }
    *at = i + 1;
    return out;
}

Entry parse(const QString &line)
{
    QStringList tokens;
    qsizetype i = 0;
    while (i < line.size()) {
        if (line.at(i) == QLatin1Char(' ')) {
            ++i;
        } else if (line.at(i) == QLatin1Char('"')) {
            tokens.append(unquote(line, &i));
        } else {
            const qsizetype end = line.indexOf(QLatin1Char(' '), i);
            tokens.append(line.mid(i, end < 0 ? -1 : end - i));
            i = end < 0 ? line.size() : end;
        }
    }
    Entry e;
    e.line = line;
    if (tokens.size() >= 2) {
        e.kind = tokens.takeFirst();
        e.thread = tokens.takeLast();
        e.args = tokens;
    }
    return e;
}

// What arrived at the probe and the device during one run, one text each:
// "relay <text>", "errorNumber <n>", "setFrequency 440", ...  Text relayed
// in several pieces one after another (puts prints each word, its blank
// and the line end separately) is one "relay" entry.
QStringList arrivals(const QList<Entry> &run)
{
    QStringList out;
    bool relaying = false;
    for (const Entry &e : run) {
        if (e.kind == QLatin1String("request") || e.kind == QLatin1String("console"))
            continue;
        const bool relay = e.kind == QLatin1String("relay");
        if (relay && relaying)
            out.last() += e.args.value(0);
        else
            out.append(e.kind + QLatin1Char(' ') + e.args.join(QLatin1Char(' ')));
        relaying = relay;
    }
    return out;
}

bool matches(const QString &pattern, const QString &text)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

const QString kCompileStatistics = QStringLiteral(
    "\\n14 operations compiled\\nCode used \\d+ bytes \\(about \\d+ byte/op\\), \\d+ "
    "bytes in code page free\\nSlots left free - vars: \\d+, returns \\d+, constants \\d+\\n");
const QString kRunStatistics =
    QStringLiteral("\\nExecution time \\d+\\.\\d\\d sec, \\n\\n\\d+ calls, average call speed "
                   "(\\d+\\.\\d\\d op/sec|is huge value, cannot report)\\n\\n");

class RunnerEndToEnd : public ::testing::Test, protected qvtest::ScratchApp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvrunnere2e"));
        ASSERT_TRUE(addSchemehost());
        const QString testPlugins = QStringLiteral(QV_TEST_PLUGIN_DIR);
        // The runtime module, segments and extension libraries of the
        // build's application directory where the build has them.
        for (const char *file : {"qvrunner.so", "plugins/consolette.so", "plugins/wavedeck.so",
                                 "qvext/dorvane.so", "qvext/qv_console.so", "qvext/qv_wavedeck.so"})
            ASSERT_TRUE(addToApp(kBuildApp + "/" + file, file));
        ASSERT_TRUE(addToApp(testPlugins + "/runprobe.so", "plugins/runprobe.so"));
        ASSERT_TRUE(addToApp(testPlugins + "/virtualdevice.so", "plugins/virtualdevice.so"));
        ASSERT_TRUE(QDir(app).entryList({"qvstudio.*"}).isEmpty());

        for (const char *name : {"coresettings.pst", "e2e.qrs", "e2e.qv", "runtime_error.qv",
                                 "compile_error.qv"})
            ASSERT_TRUE(hosttest::copyFile(hosttest::fixture("e2e/") + name,
                                           work + "/" + name))
                << name;
    }

    void TearDown() override { finishScratch(HasFailure()); }
};

} // namespace

TEST_F(RunnerEndToEnd, RunsProgramsInsideTheHostAndEndsWhenClosed)
{
    const QString logPath = root + "/log.txt";
    const QStringList programs = {work + "/e2e.qv", work + "/runtime_error.qv",
                                  work + "/compile_error.qv"};

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(QV_VIRTUALDEVICE_LOG_ENV, logPath);
    env.insert(QV_RUNPROBE_PROGRAMS_ENV, programs.join('\n'));

    QProcess host;
    const bool ended = hostgui::runHostToEnd(host, app, work, env);
    const std::string output = host.readAll().toStdString();
    const QString logText = QString::fromUtf8(hosttest::readAll(logPath));
    const std::string logDump = logText.toStdString();
    ASSERT_TRUE(ended) << "the host did not end\n" << output << "\nlog:\n" << logDump;
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(host.exitCode(), 0) << output << "\nlog:\n" << logDump;

    // Every entry was written on the GUI thread; the runs are cut at the
    // probe's requests, the closing entry ends the log.
    QList<Entry> entries;
    for (const QString &line : logText.split('\n', Qt::SkipEmptyParts))
        entries.append(parse(line));
    ASSERT_FALSE(entries.isEmpty()) << output;
    for (const Entry &e : entries)
        EXPECT_EQ(e.thread, "gui") << e.line.toStdString();
    EXPECT_EQ(entries.last().kind, "close") << logDump;
    QList<QList<Entry>> runs;
    QStringList requested;
    for (const Entry &e : entries) {
        if (e.kind == "request") {
            requested.append(e.args.value(0));
            runs.append(QList<Entry>());
        } else if (!runs.isEmpty() && e.kind != "close") {
            runs.last().append(e);
        }
    }
    ASSERT_EQ(requested, programs) << logDump;

    // The first run: what the probe and the device received, in order:
    // the compiler's and the program's text, the four generator values,
    // the final report; no error number.
    const QStringList first = arrivals(runs.at(0));
    ASSERT_EQ(first.size(), 6) << logDump;
    EXPECT_TRUE(matches(QStringLiteral("relay \\nCompiling... ") + kCompileStatistics +
                            QString::fromUtf8("Running...\\nПривет \\n"),
                        first.at(0)))
        << first.at(0).toStdString();
    EXPECT_EQ(first.mid(1, 4), QStringList({"setFrequency 440", "setAmplitude 1.5",
                                            "setPhase 0.25", "setForm 3"}));
    EXPECT_TRUE(matches(QStringLiteral("relay \\nProgram successfully finished\\n") +
                            kRunStatistics,
                        first.at(5)))
        << first.at(5).toStdString();

    // The console window after the first run: its text and colours.
    QString consoleText;
    QList<QPair<QString, QString>> fragments; // colour, text
    for (const Entry &e : runs.at(0)) {
        if (e.kind == "console" && e.args.value(0) == "text")
            consoleText = e.args.value(1);
        else if (e.kind == "console" && e.args.value(0) == "colour")
            fragments.append({e.args.value(1), e.args.value(2)});
    }
    EXPECT_TRUE(matches(QRegularExpression::escape(QString::fromUtf8(
                            "Hello world \n42 text \n-1 0 \ndone \nПривет \n\n"
                            "Program successfully finished\n")) +
                            kRunStatistics,
                        consoleText))
        << consoleText.toStdString();
    ASSERT_GE(fragments.size(), 6) << logDump;
    EXPECT_EQ(fragments.at(0), qMakePair(QString("#ff0000"), QString("Hello world ")));
    EXPECT_EQ(fragments.at(1), qMakePair(QString("#0000ff"), QString("42 text ")));
    EXPECT_EQ(fragments.at(2), qMakePair(QString("#0000ff"), QString("-1 0 ")));
    EXPECT_EQ(fragments.at(3), qMakePair(QString("#00ff00"), QString("done ")));
    for (qsizetype i = 4; i < fragments.size(); ++i)
        EXPECT_EQ(fragments.at(i).first, "#00ff00") << fragments.at(i).second.toStdString();

    // The further runs: their reports, then their error numbers; nothing
    // reaches the device.
    const struct {
        QString report;
        QString number;
    } failures[] = {
        {"\nRUN-TIME error 45 (line 3): Array subscript out off range\n\nputs a[k];\n",
         "errorNumber 45"},
        {"\nIn line #2 of file " + programs.at(2) + "\nError 10: Operation name expected\n\nx;\n",
         "errorNumber 10"},
    };
    for (int r = 1; r <= 2; ++r) {
        SCOPED_TRACE(requested.at(r).toStdString());
        const QStringList got = arrivals(runs.at(r));
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got.last(), failures[r - 1].number) << got.join('|').toStdString();
        EXPECT_EQ(got.filter(QRegularExpression("^errorNumber")).size(), 1);
        EXPECT_EQ(got.filter(QRegularExpression("^set")).size(), 0);
        EXPECT_EQ(got.filter(failures[r - 1].report).size(), 1) << got.join('|').toStdString();
    }
}

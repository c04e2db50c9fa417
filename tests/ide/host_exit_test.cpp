// Ending the IDE with a changed program inside the real host, out of
// process and offscreen: a copy of schemehost with qvstudio.so as its
// runtime module and the run probe in plugins/, in its quit mode.  The
// probe sends twoputs.qv to the IDE, deletes its first statement with the
// IDE's "удалить", and ends the IDE with "Выход" or by closing the host's
// window (once also while the question is open), answering the IDE's
// save question.  The question comes once; "Да" saves the program under
// its name, "Нет" leaves the file as it was; the host ends with 0 either
// way, without a sanitizer report.  A question closed without an answer
// (Escape, or as its title-bar button closes it) ends nothing: both
// windows stay, the file is as it was, and the next end asks again
// (answered "Нет" then).
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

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

struct QuitCase {
    const char *how; // QV_TEST_RUNPROBE_QUIT
    bool saved;
    const char *unanswered = nullptr; // the probe's entry for a first question closed unanswered
};

// The case by its name in test listings.
void PrintTo(const QuitCase &c, std::ostream *os)
{
    *os << c.how;
}

class HostExit : public ::testing::TestWithParam<QuitCase>, protected qvtest::ScratchApp
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeScratch("qvhostexit"));
        ASSERT_TRUE(addSchemehost());
        ASSERT_TRUE(makeAppDir("qvext"));
        ASSERT_TRUE(addToApp(QV_QVSTUDIO_PATH, "qvstudio.so"));
        ASSERT_TRUE(addToApp(QV_RUNPROBE_PATH, "plugins/runprobe.so"));
        program = work + "/twoputs.qv";
        ASSERT_TRUE(addToWork(QV_IDE_FIXTURES "/debug_host/twoputs.qv", "twoputs.qv"));
        ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner));
    }

    void TearDown() override { finishScratch(HasFailure()); }

    QString program;
};

TEST_P(HostExit, TheQuestionComesAndTheHostEndsWithZero)
{
    const QuitCase &c = GetParam();
    const QByteArray original = readAll(program);
    const QString logPath = root + "/log.txt";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert(QV_VIRTUALDEVICE_LOG_ENV, logPath);
    env.insert(QV_RUNPROBE_PROGRAMS_ENV, program);
    env.insert(QV_RUNPROBE_MODE_ENV, "quit");
    env.insert(QV_RUNPROBE_QUIT_ENV, c.how);

    QProcess host;
    const bool ended = hostgui::runHostToEnd(host, app, work, env);
    const QString output = QString::fromLocal8Bit(host.readAll());
    const QString log = QString::fromUtf8(readAll(logPath));
    const std::string dump = output.toStdString() + "\nlog:\n" + log.toStdString();
    ASSERT_TRUE(ended) << "the host did not end\n" << dump;
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << dump;
    EXPECT_EQ(host.exitCode(), 0) << dump;
    for (const char *report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
        EXPECT_FALSE(output.contains(report)) << dump;

    EXPECT_TRUE(log.contains("edited gui")) << dump;
    EXPECT_EQ(log.count("question "), c.unanswered ? 2 : 1) << dump;
    EXPECT_TRUE(log.contains(QString::fromUtf8("question \"Программа была изменена.\" gui"))) << dump;
    if (c.unanswered) {
        // In this order: the question closed, both windows still there and
        // the file as it was, the question again, its answer.
        const qsizetype closed = log.indexOf(QString(c.unanswered) + " gui");
        const qsizetype alive = log.indexOf("alive host shown ide shown gui\nfile unchanged gui");
        const qsizetype again = log.indexOf("question ", closed);
        EXPECT_GE(closed, 0) << dump;
        EXPECT_GT(alive, closed) << dump;
        EXPECT_GT(again, alive) << dump;
        EXPECT_GT(log.indexOf(QString::fromUtf8("answer \"Нет\"")), again) << dump;
    }
    EXPECT_TRUE(log.contains(QString::fromUtf8(c.saved ? "answer \"Да\"" : "answer \"Нет\"")))
        << dump;
    EXPECT_EQ(readAll(program), c.saved ? QByteArray("    puts \"b\" ;\n") : original) << dump;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, HostExit,
    ::testing::Values(QuitCase{"exit-yes", true}, QuitCase{"exit-no", false},
                      QuitCase{"close-yes", true}, QuitCase{"close-no", false},
                      QuitCase{"exit-close-no", false},
                      QuitCase{"exit-escape", false, "answer escape"},
                      QuitCase{"exit-shut", false, "answer shut"},
                      QuitCase{"close-escape", false, "answer escape"},
                      QuitCase{"close-shut", false, "answer shut"},
                      QuitCase{"exit-close-escape", false, "answer escape"}),
    [](const ::testing::TestParamInfo<QuitCase> &info) {
        std::string name = info.param.how;
        for (char &ch : name)
            if (ch == '-')
                ch = '_';
        return name;
    });

} // namespace

// The schemehost program itself, run as a user starts it: the executable
// copied (never linked: the application directory comes from
// /proc/self/exe) into a scratch application directory with a probe
// plug-in and a runtime module.  The test runtime module closes the window
// once it is up; the program must then stop every segment and end with 0,
// leaving the settings files of a first start behind.
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_util.h"
#include "qv_command.h"
#include "scratch_app.h"

namespace {

QString shellQuote(const QString &s)
{
    QString q = s;
    q.replace("'", "'\\''");
    return "'" + q + "'";
}

// The copied host with the probe segment and the test runtime module.
void layOutProbeHost(qvtest::ScratchApp &dirs, const char *prefix)
{
    ASSERT_TRUE(dirs.makeScratch(prefix));
    ASSERT_TRUE(dirs.addSchemehost());
    ASSERT_TRUE(dirs.addToApp(QV_TEST_PLUGIN_DIR "/probe.so", "plugins/probe.so"));
    ASSERT_TRUE(dirs.addToApp(QV_TEST_PLUGIN_DIR "/runtime_good.so", "qvstudio.so"));
}

} // namespace

TEST(SchemehostProcess, StartsLoadsAndEndsAfterEverySegmentAnswered)
{
    using namespace hosttest;
    qvtest::ScratchApp dirs;
    ASSERT_NO_FATAL_FAILURE(layOutProbeHost(dirs, "qvhostproc"));
    const QString &app = dirs.app, &work = dirs.work;

    const QString cmd = "cd " + shellQuote(work) +
                        " && " + QString::fromStdString(hostgui::childSanitizerPrefix()) +
                        "QT_QPA_PLATFORM=offscreen QV_FAKE_RUNTIME_CLOSE_MS=300 timeout 60 " +
                        shellQuote(app + "/schemehost") + " 2>&1";
    const qvtest::CommandResult r = qvtest::run_command(cmd.toStdString());
    EXPECT_EQ(r.status, 0) << r.out;

    EXPECT_EQ(readAll(app + "/plugins/probe.pst"), readAll(fixture("first_exchange.pst")));
    QByteArray core = readAll(fixture("coresettings_first.pst"));
    core.replace("@APP@", app.toUtf8());
    EXPECT_EQ(readAll(work + "/coresettings.pst"), core);
    dirs.removeScratch();
}

// The last scheme names a file nested far deeper than a scheme: the host
// used to spend minutes in the DOM parser on it and then overflow the
// stack freeing the tree, at every start.  It is refused at once with its
// message (which the test runtime module closes), and the window shows
// and closes as after any start.
TEST(SchemehostProcess, ALastSchemeNestedTooDeepIsRefusedAndTheWindowShows)
{
    using namespace hosttest;
    qvtest::ScratchApp dirs;
    ASSERT_NO_FATAL_FAILURE(layOutProbeHost(dirs, "qvhostdeep"));
    const QString &app = dirs.app, &work = dirs.work;
    const QByteArray core = "[General]\nSettingsDefined=true\nlastSceneLoaded=deep\n"
                            "pluginSettingsDir=" + app.toUtf8() + "/plugins\n";
    {
        QFile f(work + "/coresettings.pst");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(core);
        QFile deep(work + "/deep.qrs");
        ASSERT_TRUE(deep.open(QIODevice::WriteOnly));
        deep.write("<!DOCTYPE quorlscheme>\n<quorlscheme>" +
                   QByteArray("<interfaces>").repeated(200000));
    }

    // The bound is on a hang: a host that shows its window ends long before.
    const QString cmd = "cd " + shellQuote(work) +
                        " && " + QString::fromStdString(hostgui::childSanitizerPrefix()) +
                        "QT_QPA_PLATFORM=offscreen QV_FAKE_RUNTIME_CLOSE_MS=300 timeout 60 " +
                        shellQuote(app + "/schemehost") + " 2>&1";
    const qvtest::CommandResult r = qvtest::run_command(cmd.toStdString());
    EXPECT_EQ(r.status, 0) << r.out;
    // The failed scheme is kept, as every failed last scheme is.
    EXPECT_EQ(readAll(work + "/coresettings.pst"), core);
    dirs.removeScratch();
}

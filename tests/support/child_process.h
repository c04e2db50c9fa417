// How the GUI tests (the host's, the plug-ins' and the IDE's) start Qt
// programs of their own (schemehost copied into a scratch application
// directory by scratch_app.h, a test program in a mode of its own): with
// the sanitizer options that leave out the leaks of the font and D-Bus
// libraries (lsan_children.supp here), and full stack unwinding so that
// such a report is recognised wherever it was allocated.  The including
// target defines QV_TEST_SUPPORT_DIR (this folder).
#ifndef QV_TEST_CHILD_PROCESS_H
#define QV_TEST_CHILD_PROCESS_H

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <iostream>
#include <string>

namespace hostgui {

inline QString childLsanOptions()
{
    return QStringLiteral("suppressions=" QV_TEST_SUPPORT_DIR "/lsan_children.supp");
}

inline QString childAsanOptions()
{
    const QString inherited = qEnvironmentVariable("ASAN_OPTIONS");
    return (inherited.isEmpty() ? QString() : inherited + ":") +
           QStringLiteral("fast_unwind_on_malloc=0");
}

// For a QProcess.
inline void addChildSanitizerOptions(QProcessEnvironment &env)
{
    env.insert(QStringLiteral("LSAN_OPTIONS"), childLsanOptions());
    env.insert(QStringLiteral("ASAN_OPTIONS"), childAsanOptions());
}

// For a shell command line: "LSAN_OPTIONS='...' ASAN_OPTIONS='...' ".
inline std::string childSanitizerPrefix()
{
    return "LSAN_OPTIONS='" + childLsanOptions().toStdString() + "' ASAN_OPTIONS='" +
           childAsanOptions().toStdString() + "' ";
}

// Where a process that did not end stands: every thread's stack, as gdb
// sees it (nothing when gdb is missing).
inline QString threadStacks(const QProcess &process)
{
    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"), {QStringLiteral("-p"), QString::number(process.processId()),
                                      QStringLiteral("-batch"), QStringLiteral("-ex"),
                                      QStringLiteral("thread apply all bt 30")});
    if (!gdb.waitForFinished(60000))
        gdb.kill();
    return QString::fromLocal8Bit(gdb.readAll());
}

// Runs the copied schemehost of app/ in work/ with env (the children's
// sanitizer options added), its output merged, until it ends by itself
// within ms.  One that does not end has its threads' stacks printed and is
// killed; the result says whether it ended.
inline bool runHostToEnd(QProcess &host, const QString &app, const QString &work,
                         QProcessEnvironment env, int ms = 90000)
{
    addChildSanitizerOptions(env);
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(work);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(app + QStringLiteral("/schemehost"), {});
    if (!host.waitForStarted(10000))
        return false;
    if (host.waitForFinished(ms))
        return true;
    std::cerr << "the host's threads:\n" << threadStacks(host).toStdString() << std::endl;
    host.kill();
    host.waitForFinished(5000);
    return false;
}

} // namespace hostgui

#endif

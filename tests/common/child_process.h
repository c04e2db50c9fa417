// How the GUI tests (the host's and the IDE's) start Qt programs of their
// own (schemehost copied into a scratch application directory, a test
// program in a mode of its own): with the sanitizer options that leave out
// the leaks of the font and D-Bus libraries (tests/host/lsan_children.supp),
// and full stack unwinding so that such a report is recognised wherever it
// was allocated.  The including target defines QV_SCHEMEHOST_PATH and
// QV_HOST_FIXTURES (tests/host/fixtures).
#ifndef QV_TEST_CHILD_PROCESS_H
#define QV_TEST_CHILD_PROCESS_H

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>

#include <string>

namespace hostgui {

// An application directory for the real program: app/ with an empty
// plugins/ and a copy of schemehost (never a link: the program finds its
// directory through /proc/self/exe).
inline bool copySchemehost(const QString &app)
{
    const QString program = app + QStringLiteral("/schemehost");
    return QDir().mkpath(app + QStringLiteral("/plugins")) &&
           QFile::copy(QStringLiteral(QV_SCHEMEHOST_PATH), program) &&
           QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline QString childLsanOptions()
{
    return QStringLiteral("suppressions=" QV_HOST_FIXTURES "/../lsan_children.supp");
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

} // namespace hostgui

#endif

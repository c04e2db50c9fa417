#include "appdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QVariant>

#include <sys/stat.h>

namespace qvpaths {

/* This helper is a static library with a copy in every module (the host,
 * the runtime module, the segments), so a directory set in one copy must
 * reach the others: while an application object exists, the override is
 * kept as a property of it, which every copy reads.  Before there is one,
 * a copy of its own holds it. */
static const char kOverrideProperty[] = "qvApplicationDir";

static QString &overridden()
{
    static QString dir;
    return dir;
}

QString applicationDir()
{
    if (QCoreApplication *app = QCoreApplication::instance()) {
        const QString shared = app->property(kOverrideProperty).toString();
        if (!shared.isEmpty())
            return shared;
    }
    if (!overridden().isEmpty())
        return overridden();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath();
}

void setApplicationDir(const QString &dir)
{
    overridden() = dir;
    if (QCoreApplication *app = QCoreApplication::instance())
        app->setProperty(kOverrideProperty, dir.isEmpty() ? QVariant() : QVariant(dir));
}

bool isRegularOrAbsent(const QString &path)
{
    const QFileInfo info(path);
    return !info.exists() || info.isFile();
}

bool blocksOnOpen(const QString &path)
{
    struct stat st;
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

} // namespace qvpaths

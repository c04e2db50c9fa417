#include "appdir.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace qvpaths {

static QString &overridden()
{
    static QString dir;
    return dir;
}

QString applicationDir()
{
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
}

} // namespace qvpaths

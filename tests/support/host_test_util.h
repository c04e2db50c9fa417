// Small file helpers of the host tests: fixtures, raw file bytes and
// modification times.
#ifndef QV_TEST_HOST_UTIL_H
#define QV_TEST_HOST_UTIL_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <filesystem>
#include <string>
#include <system_error>

namespace hosttest {

inline QString fixture(const char *name)
{
    return QStringLiteral(QV_HOST_FIXTURES "/") + QString::fromUtf8(name);
}

// The whole file, or a null array when it cannot be read.
inline QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return QFile::copy(from, to) &&
           QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// The text after "key=" on the file's line for key, or a null array when
// the file has no such line: what a reader of the file sees, whatever
// Qt keeps cached in the process.
inline QByteArray rawValue(const QString &path, const QByteArray &key)
{
    const QList<QByteArray> lines = readAll(path).split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return QByteArray();
}

// Modification times, to tell whether a file was written again.
inline std::filesystem::file_time_type mtime(const QString &path)
{
    std::error_code ec;
    return std::filesystem::last_write_time(path.toStdString(), ec);
}

inline void setOldMtime(const QString &path)
{
    std::error_code ec;
    std::filesystem::last_write_time(
        path.toStdString(), std::filesystem::file_time_type(std::chrono::hours(24 * 365)), ec);
}

} // namespace hosttest

#endif

/*
 * appdir.h - the application directory, and which paths the system's own
 * settings and layout files may be opened at.
 *
 * The directory of the running program (QCoreApplication's
 * applicationDirPath, which resolves symbolic links), under which the host
 * finds "plugins/" and the runtime modules and the IDE keeps its layout
 * file.  A test that runs a host inside its own process points it at a
 * scratch directory of its own, so that parallel tests never share one.
 */
#ifndef QV_APPDIR_H
#define QV_APPDIR_H

#include <QString>

namespace qvpaths {

/* The application directory: the one set by setApplicationDir, else the
 * running executable's directory. */
QString applicationDir();

/* Replaces the application directory for this process; an empty path
 * restores the executable's directory. */
void setApplicationDir(const QString &dir);

/* True when path is a regular file or names nothing yet: the only kind of
 * path a settings or layout file is read from.  Opening a pipe blocks
 * until another process opens its other end (QSettings and QFile would
 * wait for ever), and a directory or a device holds no settings. */
bool isRegularOrAbsent(const QString &path);

/* True when opening path would wait for another process: a pipe or a
 * socket.  Nothing is written through one. */
bool blocksOnOpen(const QString &path);

} // namespace qvpaths

#endif

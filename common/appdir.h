/*
 * appdir.h - the application directory.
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

} // namespace qvpaths

#endif

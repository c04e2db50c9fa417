// The one way tests lay out a scratch application directory: a new
// temporary root holding app/ (the application directory) and work/ (the
// working directory), with copies of built files placed in app/ where an
// installed tree has them: "schemehost", "qvstudio.so", "plugins/probe.so",
// "qvext/qv_console.so".  Every file is a copy, never a link: a program
// finds its directory through /proc/self/exe, which resolves links, and
// two tests never share a directory.  A test that starts schemehost
// defines QV_SCHEMEHOST_PATH (the built program).
#ifndef QV_TEST_SCRATCH_APP_H
#define QV_TEST_SCRATCH_APP_H

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <iostream>

#include "qv_tempdir.h"

namespace qvtest {

class ScratchApp
{
public:
    // Makes <tmp>/<prefix>XXXXXX with app/ and work/ in it.
    bool makeScratch(const char *prefix)
    {
        root = QString::fromStdString(make_temp_dir(prefix));
        if (root.isEmpty())
            return false;
        app = root + QStringLiteral("/app");
        work = root + QStringLiteral("/work");
        return QDir().mkpath(app) && QDir().mkpath(work);
    }

    // An empty folder of the application directory ("plugins", "qvext").
    bool makeAppDir(const QString &sub) const { return QDir().mkpath(app + '/' + sub); }

#ifdef QV_SCHEMEHOST_PATH
    // app/schemehost, a copy of the built host, with an empty plugins/.
    bool addSchemehost() const
    {
        return makeAppDir(QStringLiteral("plugins")) &&
               addProgram(QStringLiteral(QV_SCHEMEHOST_PATH), QStringLiteral("schemehost"));
    }
#endif

    // app/<name>: a copy of a program, executable by its owner.
    bool addProgram(const QString &from, const QString &name) const
    {
        const QString to = app + '/' + name;
        return addToApp(from, name) &&
               QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // app/<to>: a copy of the built file from (a file already there is
    // replaced), its folder made as needed.
    bool addToApp(const QString &from, const QString &to) const
    {
        return copy(from, app + '/' + to);
    }

    // work/<name>: a copy of a fixture file.
    bool addToWork(const QString &from, const QString &name) const
    {
        return copy(from, work + '/' + name);
    }

    // Removes the root with everything in it.
    void removeScratch() const { remove_tree(root.toStdString()); }

    // At a test's end: removed after a pass, kept (and named) after a
    // failure, so that its logs and files can be read.
    void finishScratch(bool failed) const
    {
        if (!failed)
            removeScratch();
        else
            std::cerr << "the run's directories are kept in " << root.toStdString() << std::endl;
    }

    QString root, app, work;

private:
    static bool copy(const QString &from, const QString &to)
    {
        QFile::remove(to);
        if (QDir().mkpath(QFileInfo(to).absolutePath()) && QFile::copy(from, to))
            return true;
        std::cerr << "cannot copy " << from.toStdString() << " to " << to.toStdString()
                  << std::endl;
        return false;
    }
};

} // namespace qvtest

#endif

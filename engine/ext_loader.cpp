/*
 * ext_loader.cpp - the extension libraries in "qvext".
 *
 * Scan: the directory's entries as QDir lists them by default (all
 * entries, "." and ".." included), ordered by name ignoring case; names
 * equal but for case are ordered case-sensitively so the order never
 * depends on the sort algorithm.  At most EXT_MAX_ENTRIES entries are
 * visited.  An entry whose name Qt does not take for a library is
 * skipped; the others are loaded through QLibrary.  Whatever fails - no
 * directory, not a library, no entry point, a group that does not link -
 * is skipped without a message.
 *
 * Each library file has one QLibrary of the loader's for the life of the
 * process, which holds at most one load: a second scan loads nothing
 * again, and every load and unload of the loader's goes through that one
 * object, whether the Qt version counts loads per object or per file.
 *
 * Types: each library's _qv_gettypdesc result is copied.  The type pass
 * never unloads a library.  Its scan is kept for the operation pass that
 * follows it, so that building the tables reads the directory once (a
 * new directory, or freeing the tables, drops it).
 *
 * Operations: each library's _qv_dynseginit gets the engine's type table
 * (extension types included, since types are loaded first), the host's
 * lookup and the engine's error address.  The returned group is linked
 * strictly in a deep copy (env_copy_group), so the library's own records
 * keep their type names and may be linked again by any later build.  A
 * library without _qv_dynseginit, or whose group does not link, is
 * unloaded - unless it ever supplied a type or a linked group, whose
 * functions the tables and values may still reach: such a library stays
 * in memory and its type keeps working.

 * None of this runs on a path a longjmp can cross, so Qt objects are used
 * freely here.
 */
#include "ext_loader.h"
#include "env.h"
#include "qv_errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QStringList>

#include <algorithm>
#include <stdlib.h>
#include <string.h>

SEGLOOKUP theHostLookup = 0;

static TYPEDESC *ext_types;
static unsigned ext_type_count;
static OPERGROUP *ext_groups;   /* linked copies, owned here */
static OPERGROUP *ext_origins;  /* the libraries' own groups, parallel */
static unsigned ext_group_count;
static char *ext_dir_override;

static void ext_forget_scan(void);

void ext_set_dir(const char *dir)
{
    ext_forget_scan();
    free(ext_dir_override);
    ext_dir_override = dir ? strdup(dir) : 0;
}

/* The application directory; without an application object (tests, a
 * program embedding the engine) the directory of the running executable,
 * links resolved as applicationDirPath resolves them. */
static QString ext_app_dir(void)
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(exe).absolutePath();
}

static QString ext_dir(void)
{
    if (ext_dir_override)
        return QFile::decodeName(ext_dir_override);
    return ext_app_dir() + QStringLiteral("/qvext");
}

static bool ext_name_less(const QFileInfo &a, const QFileInfo &b)
{
    const QString x = a.fileName(), y = b.fileName();
    int r = x.toLower().compare(y.toLower());
    return r ? r < 0 : x.compare(y) < 0;
}

/* The absolute paths of the library candidates among the entries visited;
 * *visited = how many entries were visited (the size of a result array). */
static QStringList ext_scan(unsigned *visited)
{
    QDir dir(ext_dir());
    QFileInfoList list = dir.entryInfoList(QDir::AllEntries, QDir::Name | QDir::IgnoreCase);
    std::stable_sort(list.begin(), list.end(), ext_name_less);
    qsizetype n = std::min<qsizetype>(list.size(), EXT_MAX_ENTRIES);
    QStringList libs;
    for (qsizetype i = 0; i < n; ++i)
        if (QLibrary::isLibrary(list.at(i).fileName()))
            libs << list.at(i).absoluteFilePath();
    *visited = (unsigned)n;
    return libs;
}

/* The scan of the type pass, kept for the operation pass that follows it
 * in the same build of the tables, so that qvext is read once. */
static QStringList *ext_scanned;
static unsigned ext_scanned_visited;

static void ext_forget_scan(void)
{
    delete ext_scanned;
    ext_scanned = 0;
}

static QStringList ext_scan_for_ops(unsigned *visited)
{
    if (!ext_scanned)
        return ext_scan(visited);
    QStringList libs = *ext_scanned;
    *visited = ext_scanned_visited;
    ext_forget_scan();
    return libs;
}

/* The loader's library of a file, for the life of the process: its own
 * load ("loaded"), and "used" once it supplied a type or a linked group.
 * Held through a pointer that is never freed, so the objects stay
 * reachable until the process ends. */
struct ExtLib {
    QLibrary *lib = nullptr;
    bool loaded = false;
    bool used = false;
};

static ExtLib *ext_lib(const QString &path)
{
    static QHash<QString, ExtLib *> *libs = new QHash<QString, ExtLib *>;
    ExtLib *&e = (*libs)[path];
    if (!e) {
        e = new ExtLib;
        e->lib = new QLibrary(path);
    }
    return e;
}

/* The file's library with the loader's own load, made unless the loader
 * holds one already; 0 when it does not load.  A load made by someone
 * else (the host, another QLibrary) is neither relied on nor released. */
static ExtLib *ext_open(const QString &path)
{
    ExtLib *e = ext_lib(path);
    if (!e->loaded) {
        if (!e->lib->load())
            return 0;
        e->loaded = true;
    }
    return e;
}

/* A library the operation pass refuses: the loader's load is released
 * unless the library supplied something. */
static void ext_refuse(ExtLib *e)
{
    if (!e->used && e->loaded) {
        e->lib->unload();
        e->loaded = false;
    }
}

TYPEDESC *ext_load_types(unsigned *count)
{
    if (ext_types) {
        *count = ext_type_count;
        return ext_types;
    }
    *count = 0;
    unsigned visited = 0;
    const QStringList libs = ext_scan(&visited);
    ext_forget_scan();
    ext_scanned = new QStringList(libs);
    ext_scanned_visited = visited;
    TYPEDESC *types = (TYPEDESC *)calloc(visited ? visited : 1, sizeof(TYPEDESC));
    if (!types)
        return 0;
    unsigned n = 0;
    for (const QString &path : libs) {
        ExtLib *e = ext_open(path);
        if (!e)
            continue;
        QV_GETTYPDESC get = reinterpret_cast<QV_GETTYPDESC>(e->lib->resolve("_qv_gettypdesc"));
        if (!get)
            continue;
        e->used = true;
        types[n] = get();
        types[n].ctorOp = 0; /* the engine fills it from its own table */
        ++n;
    }
    ext_types = types;
    ext_type_count = n;
    *count = n;
    return types;
}

/* Links a copy of src strictly: 1 linked (*out owns the copy), 0 refused,
 * -1 out of memory. */
static int ext_link_copy(const OPERGROUP *src, OPERGROUP *out)
{
    if (src->count && !src->table)
        return 0;
    OPERDESC *copy = env_copy_group(src);
    if (!copy)
        return -1;
    OPERGROUP g = { copy, src->count };
    if (!env_link_group(&g, 0)) {
        free(copy);
        return 0;
    }
    *out = g;
    return 1;
}

/* The groups are kept but the type table may have been rebuilt since they
 * were linked: link fresh copies of the libraries' groups against it. */
static OPERGROUP *ext_relink(unsigned *count)
{
    unsigned n = 0;
    int nomem = 0;
    for (unsigned i = 0; i < ext_group_count; ++i) {
        OPERGROUP linked;
        int r = ext_link_copy(&ext_origins[i], &linked);
        if (r < 0) {
            nomem = 1;
            linked = ext_groups[i]; /* kept as it was; the build fails anyway */
        } else {
            free(ext_groups[i].table);
            if (!r)
                continue;
        }
        ext_origins[n] = ext_origins[i];
        ext_groups[n++] = linked;
    }
    ext_group_count = n;
    *count = nomem ? 0 : n;
    return nomem ? 0 : ext_groups;
}

static void ext_free_groups(OPERGROUP *groups, unsigned n)
{
    for (unsigned i = 0; i < n; ++i)
        free(groups[i].table);
}

OPERGROUP *ext_load_ops(unsigned *count)
{
    if (ext_groups)
        return ext_relink(count);
    *count = 0;
    unsigned visited = 0;
    const QStringList libs = ext_scan_for_ops(&visited);
    size_t room = visited ? visited : 1;
    OPERGROUP *groups = (OPERGROUP *)calloc(room, sizeof(OPERGROUP));
    OPERGROUP *origins = (OPERGROUP *)calloc(room, sizeof(OPERGROUP));
    if (!groups || !origins) {
        free(groups);
        free(origins);
        return 0;
    }
    unsigned n = 0;
    for (const QString &path : libs) {
        ExtLib *e = ext_open(path);
        if (!e)
            continue;
        QV_DYNSEGINIT init = reinterpret_cast<QV_DYNSEGINIT>(e->lib->resolve("_qv_dynseginit"));
        if (!init) {
            ext_refuse(e);
            continue;
        }
        OPERGROUP src = init(type_table, theHostLookup, &if_c_error);
        OPERGROUP linked;
        int r = ext_link_copy(&src, &linked);
        if (r < 0) {
            ext_free_groups(groups, n);
            free(groups);
            free(origins);
            return 0;
        }
        if (!r) {
            ext_refuse(e);
            continue;
        }
        e->used = true;
        origins[n] = src;
        groups[n++] = linked;
    }
    ext_groups = groups;
    ext_origins = origins;
    ext_group_count = n;
    *count = n;
    return groups;
}

int ext_types_loaded(void) { return ext_types != 0; }
int ext_ops_loaded(void) { return ext_groups != 0; }

void ext_free_tables(void)
{
    if (ext_groups)
        ext_free_groups(ext_groups, ext_group_count);
    free(ext_groups);
    free(ext_origins);
    free(ext_types);
    ext_groups = ext_origins = 0;
    ext_types = 0;
    ext_forget_scan();
    ext_group_count = ext_type_count = 0;
}

/*
 * confine.cpp - the file functions the fuzz build's copy of the engine
 * calls instead of the C library's.
 *
 * After the engine copy is archived, objcopy renames its references to
 * the C library's path functions as confine.syms lists them (open becomes
 * fz_open, fopen fz_fopen, ...); nothing else in the target is renamed, so
 * libFuzzer still writes its crash files and corpora where it is told.
 * Each replacement refuses a path that holds a '/' (EACCES) and otherwise
 * calls the real function.  Jobs run with the scratch folder as working
 * directory, so whatever name a fuzzed program builds at run time can only
 * name an entry of that folder; "." and "..", the only other names without
 * a '/', are directories, which the engine refuses to read or write as
 * files.
 */
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int refused(const char *path)
{
    if (path && !strchr(path, '/'))
        return 0;
    errno = EACCES;
    return 1;
}

/* The mode argument of the open family, present when a file may be made. */
#define OPEN_MODE(flags, mode)                                                                     \
    do {                                                                                           \
        if ((flags) & (O_CREAT | O_TMPFILE)) {                                                     \
            va_list ap;                                                                            \
            va_start(ap, flags);                                                                   \
            mode = (mode_t)va_arg(ap, int);                                                        \
            va_end(ap);                                                                            \
        }                                                                                          \
    } while (0)

extern "C" {

int fz_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    return refused(path) ? -1 : open(path, flags, mode);
}
int fz_open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    return refused(path) ? -1 : open64(path, flags, mode);
}
int fz_open_2(const char *path, int flags) { return refused(path) ? -1 : open(path, flags); }
int fz_open64_2(const char *path, int flags) { return refused(path) ? -1 : open64(path, flags); }
int fz_openat(int dir, const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    if (dir != AT_FDCWD) {
        errno = EACCES;
        return -1;
    }
    return refused(path) ? -1 : openat(dir, path, flags, mode);
}
int fz_openat64(int dir, const char *path, int flags, ...)
{
    mode_t mode = 0;
    OPEN_MODE(flags, mode);
    if (dir != AT_FDCWD) {
        errno = EACCES;
        return -1;
    }
    return refused(path) ? -1 : openat64(dir, path, flags, mode);
}
int fz_creat(const char *path, mode_t mode) { return refused(path) ? -1 : creat(path, mode); }

FILE *fz_fopen(const char *path, const char *mode)
{
    return refused(path) ? 0 : fopen(path, mode);
}
FILE *fz_fopen64(const char *path, const char *mode)
{
    return refused(path) ? 0 : fopen64(path, mode);
}
FILE *fz_freopen(const char *path, const char *mode, FILE *f)
{
    return refused(path) ? 0 : freopen(path, mode, f);
}
FILE *fz_freopen64(const char *path, const char *mode, FILE *f)
{
    return refused(path) ? 0 : freopen64(path, mode, f);
}

int fz_stat(const char *path, struct stat *st) { return refused(path) ? -1 : stat(path, st); }
int fz_stat64(const char *path, struct stat64 *st) { return refused(path) ? -1 : stat64(path, st); }
int fz_lstat(const char *path, struct stat *st) { return refused(path) ? -1 : lstat(path, st); }
int fz_lstat64(const char *path, struct stat64 *st)
{
    return refused(path) ? -1 : lstat64(path, st);
}
int fz_access(const char *path, int how) { return refused(path) ? -1 : access(path, how); }

int fz_remove(const char *path) { return refused(path) ? -1 : remove(path); }
int fz_unlink(const char *path) { return refused(path) ? -1 : unlink(path); }
int fz_rename(const char *from, const char *to)
{
    return refused(from) || refused(to) ? -1 : rename(from, to);
}
int fz_truncate(const char *path, off_t n) { return refused(path) ? -1 : truncate(path, n); }
int fz_truncate64(const char *path, off64_t n) { return refused(path) ? -1 : truncate64(path, n); }
int fz_mkdir(const char *path, mode_t mode) { return refused(path) ? -1 : mkdir(path, mode); }
int fz_rmdir(const char *path) { return refused(path) ? -1 : rmdir(path); }
DIR *fz_opendir(const char *path) { return refused(path) ? 0 : opendir(path); }

}

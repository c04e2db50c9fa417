/* fl_file.cpp - the engine's one file layer (see fl_file.h). */
#include "fl_file.h"
#include "qv_errors.h"
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

// Opens regular files, reads them whole or by line, and swaps a finished file into place. fl_open
// checks the type on the descriptor it has just opened, and fl_read_all reads through it. To
// replace a file, fl_temp_beside makes an empty temporary, the caller fills and closes it, and
// fl_replace renames it. Both steps resolve a link with replace_target, so the temporary lies in
// the target's own directory.
FILE *fl_open(const char *path, const char *mode)
{
    int flags, truncate = 0;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
    // O_TRUNC is left out because open would empty the file before its type is checked; ftruncate
    // does it afterwards.
    case 'w': flags = O_WRONLY | O_CREAT; truncate = 1; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return 0;
    }
    /* Non-blocking, so that a pipe is refused rather than waited on. */
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return 0;
    struct stat st;
    int e = 0;
    if (fstat(fd, &st) != 0)
        e = errno;
    else if (!S_ISREG(st.st_mode))
        e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (e) {
        // close may change errno, so the saved code is put back after it.
        close(fd);
        errno = e;
        return 0;
    }
    // The flags are read first so that clearing O_NONBLOCK keeps the others, such as O_APPEND.
    int fl = fcntl(fd, F_GETFL);
    if (fl == -1 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1 ||
        (truncate && ftruncate(fd, 0) != 0)) {
        int e = errno;
        close(fd);
        errno = e;
        return 0;
    }
    FILE *f = fdopen(fd, mode);
    if (!f) {
        int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}

char *fl_read_all(const char *path, size_t limit, size_t extra, size_t *size, int *err)
{
    *err = 0;
    FILE *f = fl_open(path, "rb");
    if (!f)
        return 0;
    struct stat st;
    char *buf = 0;
    if (fstat(fileno(f), &st) != 0) {
        *err = E_FILEREAD;
    } else if ((unsigned long long)st.st_size > limit) {
        *err = E_NOMEM;
    } else {
        size_t n = (size_t)st.st_size;
        // At least one byte is requested, since calloc may return null for zero and an empty file
        // would then look like lack of memory.
        buf = (char *)calloc(1, n + extra ? n + extra : 1);
        if (!buf) {
            *err = E_NOMEM;
        } else if (fread(buf, 1, n, f) != n) {
            free(buf);
            buf = 0;
            *err = E_FILEREAD;
        } else {
            *size = n;
        }
    }
    fclose(f);
    return buf;
}

long fl_read_line(FILE *f, char *buf, size_t max)
{
    size_t n = 0;
    int c, any = 0, dropped = 0;
    while ((c = getc(f)) != EOF) {
        any = 1;
        if (c == '\n')
            break;
        if (n < max)
            buf[n++] = (char)c;
        else
            dropped = 1;
    }
    // An error in mid-line also gives -2, and buf is then left without its ending zero.
    if (c == EOF && ferror(f))
        return -2;
    if (!any)
        return -1;
    // After a cut, the last kept character is not the line's last: with max 3, "ab\rX" keeps its
    // carriage return.
    if (!dropped && n && buf[n - 1] == '\r')
        --n;
    buf[n] = 0;
    return (long)n;
}

void fl_strip_line_end(char *line)
{
    char *p = strchr(line, '\n');
    if (p)
        *p = 0;
    else
        p = line + strlen(line);
    if (p > line && p[-1] == '\r')
        p[-1] = 0;
}

int fl_close_written(FILE *f)
{
    // The error flag must be read before fclose ends the stream; fclose itself can fail while
    // flushing buffered data.
    int bad = ferror(f);
    if (fclose(f) != 0)
        bad = 1;
    return !bad;
}

/* ---- replacing a file ------------------------------------------------------ */

/* The file a replacement lands on: path itself, or the file a symbolic
 * link at path names (a dangling link is replaced itself). */
static const char *replace_target(const char *path, char *buf)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && realpath(path, buf))
        return buf;
    return path;
}

int fl_temp_beside(const char *path, char *temp, size_t size)
{
    char real[PATH_MAX];
    const char *target = replace_target(path, real);
    struct stat st;
    mode_t mode = 0666;
    int exists = stat(target, &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return 0;
    }
    if (exists)
        mode = st.st_mode & 07777;
    const char *slash = strrchr(target, '/');
    // The slash is counted: "dir/a.qv" gives 4, and a bare name gives 0, the current directory.
    int dirLen = slash ? (int)(slash - target) + 1 : 0;
    /* A name made of the process and the clock; a name taken already is
     * tried again with the next one. */
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        int n = snprintf(temp, size, "%.*s.qv-save-%ld-%lx.tmp", dirLen, target, (long)getpid(),
                         (unsigned long)now.tv_nsec + attempt);
        if (n < 0 || (size_t)n >= size) {
            errno = ENAMETOOLONG;
            return 0;
        }
        // O_EXCL refuses an existing name, so no other file is overwritten; only EEXIST leads to
        // another attempt.
        int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 0;
        }
        /* The existing file's permissions exactly (open applied the umask). */
        if (exists)
            (void)fchmod(fd, mode);
        close(fd);
        return 1;
    }
    errno = EEXIST;
    return 0;
}

int fl_replace(const char *temp, const char *path)
{
    char real[PATH_MAX];
    // rename swaps the name in one step, so path shows either the old file or the new one.
    if (rename(temp, replace_target(path, real)) == 0)
        return 1;
    int e = errno;
    remove(temp);
    errno = e;
    return 0;
}

/* fl_file.cpp - the engine's one file layer (see fl_file.h). */
#include "fl_file.h"
#include "qv_errors.h"
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

FILE *fl_open(const char *path, const char *mode)
{
    int flags, truncate = 0;
    switch (mode[0]) {
    case 'r': flags = O_RDONLY; break;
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
        close(fd);
        errno = e;
        return 0;
    }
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
    if (c == EOF && ferror(f))
        return -2;
    if (!any)
        return -1;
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
    int bad = ferror(f);
    if (fclose(f) != 0)
        bad = 1;
    return !bad;
}

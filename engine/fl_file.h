/*
 * fl_file.h - the engine's one file layer: opening regular files, reading
 * a whole file, reading a line, replacing a file by a new one written
 * beside it.
 *
 * Every file the engine reads or writes by name (sources, projects, code
 * files and their side files, "littable.set", the files of the Qv file
 * operations) is opened here.  Only regular files are opened: a directory
 * fails with EISDIR and anything else (a device, a pipe, a socket) with
 * EINVAL, so the callers report them as they report a file that cannot be
 * opened.  The check is made on the opened descriptor, and the open itself
 * never blocks (a pipe with no writer is refused, not waited on).
 *
 * Lines end at a line feed; one carriage return before it (or before the
 * end of the file) is dropped, so Windows files read as Unix ones.
 */
#ifndef QV_FL_FILE_H
#define QV_FL_FILE_H

#include <stddef.h>
#include <stdio.h>

/* Opens a regular file.  mode: "r"/"rb" read, "w"/"wb" write from empty
 * (created when missing), "a"/"ab" append (created when missing).  A file
 * that exists but is not regular is neither opened nor truncated.  0 with
 * errno set on failure. */
FILE *fl_open(const char *path, const char *mode);

/* Reads a whole regular file into a new buffer of *size bytes followed by
 * extra zeroed bytes (room for the caller's terminators); the caller frees
 * it.  0 on failure, with *err = 0 and errno set when the file cannot be
 * opened, or *err = 1 (no memory or more than limit bytes) or 81 (a read
 * error). */
char *fl_read_all(const char *path, size_t limit, size_t extra, size_t *size, int *err);

/* Reads the next line into buf without its line end, keeping at most max
 * characters (buf holds max + 1 bytes; the rest of a longer line is read
 * and dropped).  Returns the number of characters kept, -1 at the end of
 * the file (nothing read), -2 on a read error. */
long fl_read_line(FILE *f, char *buf, size_t max);

/* Cuts a line held in memory at its end: the first line feed, and one
 * carriage return before it or at the end of the text. */
void fl_strip_line_end(char *line);

/* Closes a file written to; 0 when a write or the close failed. */
int fl_close_written(FILE *f);

/* Writing a file in place of another so that a failed write never
 * leaves it truncated or half written.  fl_temp_beside creates a new,
 * empty file with a unique name in the directory of path (of the file it
 * links to when path is a symbolic link), with that file's permissions
 * when it exists, and writes the new name into temp (size bytes).  The caller writes the new file (fl_open "w") and then moves it
 * over path with fl_replace, or removes it.  path must not exist as
 * anything but a regular file (EISDIR, EINVAL), so nothing is created for
 * a path that could never be replaced.  0 with errno on failure. */
int fl_temp_beside(const char *path, char *temp, size_t size);
/* Moves temp over path (the file a symbolic link at path names); on
 * failure temp is removed.  0 with errno on failure. */
int fl_replace(const char *temp, const char *path);

#endif

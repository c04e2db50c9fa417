/*
 * ld_load.cpp - the engine's loading library: reading sources, compiling,
 * saving and loading code, and the reports of compile, run-time and file
 * errors.  The console front end (con_main) and the program object
 * (QvTree) both call it; it never calls either.
 *
 * All output leaves through con_print.  Every report ends with ld_report,
 * which releases every value of the program before printing.  Report
 * buffers hold 512 bytes: longer texts are cut.
 */
#include "ld_load.h"
#include "cc.h"
#include "cf_file.h"
#include "env.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "run.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

unsigned ld_file_count = 0;
LDFILE ld_files[LD_MAX_FILES];
char ld_message[LD_BUF];
char ld_caret[LD_BUF];
const char ld_improper_name[] = "Improper source code name - name must have .qv extension";

/* ---- reports ---------------------------------------------------------------------- */

void ld_report(const char *text)
{
    env_clear_values();
    con_print(text);
}

void ld_file_error(const char *action, const char *fileName)
{
    int err = errno;
    const char *msg = if_c_error ? qv_errtext(if_c_error) : strerror(err);
    snprintf(ld_message, sizeof ld_message, "\nError while %s (%u): %s\nFile: %s\n", action,
             (unsigned)err, msg, fileName);
    ld_report(ld_message);
}

/* ---- names ----------------------------------------------------------------------------- */

char *ld_find_ext(char *path, const char *ext)
{
    char *name = strrchr(path, '/');
    return strstr(name ? name + 1 : path, ext);
}

char *ld_check_name(char *fileName, const char *message)
{
    char *p = ld_find_ext(fileName, ".qv");
    if (!p) {
        if (message)
            con_print(message);
        return 0;
    }
    p[3] = 0;
    return p;
}

/* ---- sources ---------------------------------------------------------------------------- */

static uint32_t count_lines(const char *p, size_t n)
{
    uint32_t lines = 1;
    for (size_t i = 0; i < n; ++i)
        lines += p[i] == '\n';
    return lines;
}

char *ld_load_source(const char *fileName, char **text, char *end)
{
    if (ld_file_count >= LD_MAX_FILES) {
        ld_report("Too many source files in project");
        return 0;
    }
    size_t size = 0;
    int err;
    /* One spare byte for the end mark: the first source is used in place. */
    char *file = fl_read_all(fileName, LD_TEXT_MAX, 1, &size, &err);
    if (!file && err == E_NOMEM) {
        ld_report("No memory\n");
        return 0;
    }
    if (!file || size == 0) {
        const char *action = file || err ? "reading source" : "opening source";
        if (file)
            errno = 0; /* an empty source: nothing to compile */
        free(file);
        ld_file_error(action, fileName);
        return 0;
    }
    char *at;
    if (!*text) {
        *text = at = file;
    } else {
        size_t before = (size_t)(end - *text) + 1;
        char *buf = (char *)realloc(*text, before + size + 1);
        if (!buf) {
            free(file);
            ld_report("No memory\n");
            return 0;
        }
        *text = buf;
        buf[before - 1] = '\n'; /* the end mark so far becomes a line feed */
        at = buf + before;
        memcpy(at, file, size);
        free(file);
    }
    at[size] = LX_END_MARK;
    LDFILE *cf = &ld_files[ld_file_count++];
    cf->lines = count_lines(at, size);
    snprintf(cf->name, sizeof cf->name, "%s", fileName);
    return at + size;
}

/* ---- error reports ------------------------------------------------------------------------ */

/* Line number of e in text (1-based) and the start of its line: the last
 * line feed before e, or the start of the text. */
static unsigned line_of(char *text, char *e, char **lineStart)
{
    unsigned line = 1;
    *lineStart = text;
    for (char *p = text; p < e; ++p)
        if (*p == '\n') {
            ++line;
            *lineStart = p;
        }
    return line;
}

static void cut_line(char *e)
{
    while (*e != '\n' && *e != LX_END_MARK && *e)
        ++e;
    *e = 0;
}

/* The error place, when it lies inside the loaded text. */
static char *origin_in(char *text)
{
    char *e = (char *)error_origin;
    if (!text || !e || e < text)
        return 0;
    for (char *p = text; *p != LX_END_MARK; ++p)
        if (p == e)
            return e;
    return 0;
}

void ld_compile_error(int code, char *text)
{
    char *e = origin_in(text), *l;
    if (!e)
        e = text;
    unsigned line = line_of(text, e, &l);
    cut_line(e);
    /* The caret line: a blank for each character of the line before the
     * error place, a tab for each tab, so that the caret stands under the
     * token whatever width a tab shows.  A line after the first begins at
     * its line feed, which takes no column; on the first line the count
     * starts at the text's first character and the caret stands one
     * column left of the token. */
    size_t n = (size_t)(e - l), k = 0;
    char *from = *l == '\n' ? l + 1 : l;
    for (size_t i = 0; n > 1 && i < n - 1 && k + 2 < sizeof ld_caret; ++i)
        ld_caret[k++] = from[i] == '\t' ? '\t' : ' ';
    ld_caret[k++] = '^';
    ld_caret[k] = 0;
    const char *file = "";
    unsigned within = line, before = 0;
    for (unsigned i = 0; i < ld_file_count; ++i) {
        if (before + ld_files[i].lines >= line) {
            file = ld_files[i].name;
            within = line - before;
            break;
        }
        before += ld_files[i].lines;
    }
    snprintf(ld_message, sizeof ld_message, "\nIn line #%u of file %s\nError %u: %s\n%s\n%s\n",
             within, file, (unsigned)code, qv_errtext(code), l, ld_caret);
    ld_report(ld_message);
}

void ld_run_error(int code, char *text, int noLocation)
{
    if (code == E_STOPPED) {
        ld_report("\nProgram terminated\n");
        return;
    }
    char *e = noLocation ? 0 : origin_in(text);
    if (!e) {
        snprintf(ld_message, sizeof ld_message, "\nRUN-TIME error %u (line %s): %s\n%s\n%s\n",
                 (unsigned)code, "no location", qv_errtext(code), "", "");
        ld_report(ld_message);
        return;
    }
    char *l, number[16];
    snprintf(number, sizeof number, "%u", line_of(text, e, &l));
    cut_line(e);
    /* As in the compile-error report, the caret line keeps the line's
     * tabs. */
    size_t k = 0;
    char *from = *l == '\n' ? l + 1 : l;
    if (e > l + 2)
        for (size_t i = 0; i < (size_t)(e - l - 2) && k + 2 < sizeof ld_caret; ++i)
            ld_caret[k++] = from[i] == '\t' ? '\t' : ' ';
    ld_caret[k++] = '^';
    ld_caret[k] = 0;
    snprintf(ld_message, sizeof ld_message, "\nRUN-TIME error %u (line %s): %s\n%s\n%s\n",
             (unsigned)code, number, qv_errtext(code), l, ld_caret);
    ld_report(ld_message);
}

/* ---- compiling, saving, loading ---------------------------------------------------------------- */

int ld_save_code(const char *sourceName, char *text)
{
    char name[LD_NAME_MAX];
    con_print("Saving... ");
    snprintf(name, sizeof name, "%s", sourceName);
    char *ext = ld_find_ext(name, ".qv");
    if (!ext) {
        ld_report(ld_improper_name);
        return 0;
    }
    ext[2] = 'p';
    if (!cf_write(name, text)) {
        if (if_c_error == 0)
            ld_file_error("saving code", name);
        ld_report("");
        return 0;
    }
    con_print("Code saved.");
    return 1;
}

int ld_compile(const char *fileName, char **text, int save)
{
    con_print("\nCompiling... ");
    if_c_error = 0;
    int code = cc_compile(*text);
    if (code) {
        ld_compile_error(code, *text);
        if_c_error = code; /* the number that ended the compile, for whoever asks */
        return code;
    }
    /* A save that did not happen is a failure, not a program ready. */
    if (save && !ld_save_code(fileName, *text))
        return if_c_error ? if_c_error : E_FILEWRITE;
    return 0;
}

int ld_load_code(const char *fileName)
{
    con_print("\nLoading... ");
    if (!cf_read(fileName, 0)) {
        ld_file_error("loading code", fileName);
        return 0;
    }
    return 1;
}

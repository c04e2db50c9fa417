/*
 * con_main.cpp - the console front end.
 *
 * All output leaves through con_print.  Each run of con_main ends with a
 * final report (con_report), which releases every value of the program
 * before printing.  Report buffers hold 512 bytes: longer texts are cut.
 */
#include "con_main.h"
#include "cc.h"
#include "cf_file.h"
#include "env.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "run.h"
#include "vd_values.h"
#include <chrono>
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

char *con_source = 0;
unsigned con_file_count = 0;
CONFILE con_files[CON_MAX_FILES];
char con_message[CON_BUF];
char con_caret[CON_BUF];
char con_speed[64];

#define CON_PROJECT_MAX 31u
/* Largest source or project file read. */
#define CON_TEXT_MAX ((size_t)256 << 20)
static const char improper_name[] = "Improper source code name - name must have .qv extension";

uint64_t con_clock_ms(void)
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/* Formats into a report buffer; a text longer than the buffer is cut. */
static void con_format(char *buf, size_t size, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
static void con_format(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, size, fmt, ap);
    va_end(ap);
}

/* ---- reports ---------------------------------------------------------------------- */

void con_report(const char *text)
{
    env_clear_values();
    con_print(text);
}

void con_file_error(const char *action, const char *fileName)
{
    int err = errno;
    const char *msg = if_c_error ? qv_errtext(if_c_error) : strerror(err);
    con_format(con_message, sizeof con_message, "\nError while %s (%u): %s\nFile: %s\n", action,
             (unsigned)err, msg, fileName);
    con_report(con_message);
}

/* ---- names ----------------------------------------------------------------------------- */

char *con_find_ext(char *path, const char *ext)
{
    char *name = strrchr(path, '/');
    return strstr(name ? name + 1 : path, ext);
}

char *con_check_name(char *fileName, const char *message)
{
    char *p = con_find_ext(fileName, ".qv");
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

char *con_load_source(const char *fileName, char **text, char *end)
{
    if (con_file_count >= CON_MAX_FILES) {
        con_report("Too many source files in project");
        return 0;
    }
    size_t size = 0;
    int err;
    /* One spare byte for the end mark: the first source is used in place. */
    char *file = fl_read_all(fileName, CON_TEXT_MAX, 1, &size, &err);
    if (!file && err == E_NOMEM) {
        con_report("No memory\n");
        return 0;
    }
    if (!file || size == 0) {
        const char *action = file || err ? "reading source" : "opening source";
        if (file)
            errno = 0; /* an empty source: nothing to compile */
        free(file);
        con_file_error(action, fileName);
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
            con_report("No memory\n");
            return 0;
        }
        *text = buf;
        buf[before - 1] = '\n'; /* the end mark so far becomes a line feed */
        at = buf + before;
        memcpy(at, file, size);
        free(file);
    }
    at[size] = LX_END_MARK;
    CONFILE *cf = &con_files[con_file_count++];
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

void con_compile_error(int code, char *text)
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
    for (size_t i = 0; n > 1 && i < n - 1 && k + 2 < sizeof con_caret; ++i)
        con_caret[k++] = from[i] == '\t' ? '\t' : ' ';
    con_caret[k++] = '^';
    con_caret[k] = 0;
    const char *file = "";
    unsigned within = line, before = 0;
    for (unsigned i = 0; i < con_file_count; ++i) {
        if (before + con_files[i].lines >= line) {
            file = con_files[i].name;
            within = line - before;
            break;
        }
        before += con_files[i].lines;
    }
    con_format(con_message, sizeof con_message, "\nIn line #%u of file %s\nError %u: %s\n%s\n%s\n",
             within, file, (unsigned)code, qv_errtext(code), l, con_caret);
    con_report(con_message);
}

void con_run_error(int code, char *text, int noLocation)
{
    if (code == E_STOPPED) {
        con_report("\nProgram terminated\n");
        return;
    }
    char *e = noLocation ? 0 : origin_in(text);
    if (!e) {
        con_format(con_message, sizeof con_message, "\nRUN-TIME error %u (line %s): %s\n%s\n%s\n",
                 (unsigned)code, "no location", qv_errtext(code), "", "");
        con_report(con_message);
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
        for (size_t i = 0; i < (size_t)(e - l - 2) && k + 2 < sizeof con_caret; ++i)
            con_caret[k++] = from[i] == '\t' ? '\t' : ' ';
    con_caret[k++] = '^';
    con_caret[k] = 0;
    con_format(con_message, sizeof con_message, "\nRUN-TIME error %u (line %s): %s\n%s\n%s\n",
             (unsigned)code, number, qv_errtext(code), l, con_caret);
    con_report(con_message);
}

/* ---- compiling, saving, loading ---------------------------------------------------------------- */

int con_save_code(const char *sourceName, char *text)
{
    char name[CON_NAME_MAX];
    con_print("Saving... ");
    snprintf(name, sizeof name, "%s", sourceName);
    char *ext = con_find_ext(name, ".qv");
    if (!ext) {
        con_report(improper_name);
        return 0;
    }
    ext[2] = 'p';
    if (!cf_write(name, text)) {
        if (if_c_error == 0)
            con_file_error("saving code", name);
        con_report("");
        return 0;
    }
    con_print("Code saved.");
    return 1;
}

int con_compile(const char *fileName, char **text, int save)
{
    con_print("\nCompiling... ");
    if_c_error = 0;
    int code = cc_compile(*text);
    if (code) {
        con_compile_error(code, *text);
        if_c_error = code; /* the number that ended the compile, for whoever asks */
        return code;
    }
    /* A save that did not happen is a failure, not a program ready. */
    if (save && !con_save_code(fileName, *text))
        return if_c_error ? if_c_error : E_FILEWRITE;
    return 0;
}

int con_load_code(const char *fileName)
{
    con_print("\nLoading... ");
    if (!cf_read(fileName, 0)) {
        con_file_error("loading code", fileName);
        return 0;
    }
    return 1;
}

void con_statistics(uint64_t startMs, int compiled)
{
    if (compiled) {
        unsigned used = code_offset(code_page->mark);
        unsigned per = cc_ops_compiled ? (unsigned)(used / cc_ops_compiled) : 0;
        con_format(con_message, sizeof con_message,
                 "\n%lu operations compiled\nCode used %u bytes (about %u byte/op), %u bytes in "
                 "code page free\nSlots left free - vars: %u, returns %u, constants %u\n",
                 cc_ops_compiled, used, per, code_offset(code_page->limit) - used,
                 (unsigned)((var_page->limit - var_page->mark) / sizeof(VARDESC)),
                 (unsigned)((res_page->limit - res_page->top) / sizeof(VARDESC)),
                 (unsigned)((const_page->limit - const_page->top) / sizeof(VARDESC)));
        return;
    }
    uint64_t ms = con_clock_ms() - startMs;
    double secs = (double)ms / 1000.0;
    if (ms)
        snprintf(con_speed, sizeof con_speed, "%.2f op/sec", (double)call_count / secs);
    else
        snprintf(con_speed, sizeof con_speed, "is huge value, cannot report");
    con_format(con_message, sizeof con_message,
             "\nExecution time %.2f sec, \n\n%lu calls, average call speed %s\n\n", secs,
             (unsigned long)call_count, con_speed);
}

/* ---- the pause prompt ------------------------------------------------------------------------- */

int con_pause(void)
{
    con_print("\n...PAUSED... Space - next step, Enter - trace off and run, Esc - terminate with "
              "onstop\n");
    int k = con_read_key();
    if (k >= 2)
        return k - 1;
    trace_on = 0;
    if (k == 0)
        stop_request = 1;
    return 0;
}

static void con_pause_hook(void) { con_pause(); }

/* ---- the command line ----------------------------------------------------------------------------- */

/* A project's entries: its non-comment lines.  Returns the count, or -1
 * after a report. */
static int read_project(const char *fileName, char **buf, char *entries[CON_PROJECT_MAX])
{
    size_t size = 0;
    int err;
    *buf = fl_read_all(fileName, CON_TEXT_MAX, 1, &size, &err);
    if (!*buf) {
        if (err == E_NOMEM)
            con_report("No memory");
        else
            con_file_error(err ? "reading project file" : "opening project file", fileName);
        return -1;
    }
    /* A zero byte inside ends the project's text. */
    int n = 0;
    for (char *line = *buf; *line;) {
        char *next = strchr(line, '\n');
        if (next)
            *next++ = 0;
        else
            next = line + strlen(line);
        fl_strip_line_end(line);
        if (line[0] != '`') {
            if (n >= (int)CON_PROJECT_MAX) {
                con_report("Too many source files in project");
                return -1;
            }
            entries[n++] = line;
        }
        line = next;
    }
    return n;
}

static int run_loaded(int traced, int fromCode, uint64_t *startMs)
{
    con_print("Running...\n");
    if (traced)
        con_print("\n");
    pause_hook = con_pause_hook;
    call_count = 0;
    *startMs = con_clock_ms();
    int code = run_program(traced);
    if (code) {
        const_discard_above_mark();
        nm_reset();
        con_run_error(code, con_source, fromCode);
        if_c_error = code; /* the report released values, which may set it */
        return 0;
    }
    con_print("\nProgram successfully finished\n");
    return 1;
}

static int con_main_code(const char *fileName)
{
    uint64_t start;
    if (!con_load_code(fileName))
        return 0;
    save_names = save_strings = 0;
    con_file_count = 0;
    if (!run_loaded(0, 1, &start))
        return 0;
    con_report("");
    return 1;
}

/* The command line; with scanOptions 0 the arguments are file names only
 * (a project's own lines may still hold options). */
static int con_front_end(int argc, char **argv, int scanOptions)
{
    if_c_error = 0;
    errno = 0;
    if (argc < 2) {
        con_report("Qv R1 with compiler\n\nUsage: QVTSTI FILENAME.EXT\n\nWhere FILENAME.EXT should "
                   "be right QV program\n");
        return 0;
    }
    if (!env_init_default()) {
        con_report("Cannot initialize Qv environment\n");
        return 0;
    }
    if (scanOptions && strstr(argv[1], "-ops")) {
        cc_list_operations();
        return 0;
    }
    /* Extensions count in the file-name part only; options by containment. */
    for (int i = 1; i < argc; ++i)
        if (con_find_ext(argv[i], ".qp"))
            return con_main_code(argv[i]);

    save_names = save_strings = 0;
    con_file_count = 0;
    free(con_source);
    con_source = 0;
    int traced = 0, save = 0, check = 0;
    char *end = 0, *project = 0, *entries[CON_PROJECT_MAX];
    char **args = argv + 1;
    int nargs = argc - 1, in_project = 0;
    const char *last = "";
    int ok = 1;
    for (int i = 0; ok && i < nargs; ++i) {
        char *a = args[i];
        last = a;
        const int options = scanOptions || in_project;
        if (options && strstr(a, "-trace"))
            traced = 1;
        else if (options && strstr(a, "-save"))
            save = 1;
        else if (options && strstr(a, "-check"))
            check = 1;
        else if (options && strstr(a, "-varnams"))
            save_names = 1;
        else if (options && strstr(a, "-strfile"))
            save_strings = 1;
        else if (con_find_ext(a, ".qvp")) {
            if (in_project) { /* a project naming a project would never end */
                con_report("Too many source files in project");
                ok = 0;
                break;
            }
            int n = read_project(a, &project, entries);
            if (n <= 0) {
                free(project);
                return 0;
            }
            args = entries;
            nargs = n;
            in_project = 1;
            i = -1;
        } else if (!con_check_name(a, improper_name) ||
                   !(end = con_load_source(a, &con_source, end))) {
            ok = 0;
        }
    }
    char last_name[CON_NAME_MAX];
    snprintf(last_name, sizeof last_name, "%s", last);
    free(project);
    if (!ok || !con_source) {
        con_report("");
        return 0;
    }
    if (check)
        save = 0;
    if (con_compile(last_name, &con_source, save)) {
        con_report("");
        return 0;
    }
    con_statistics(0, 1);
    con_print(con_message);
    if (check || save) {
        con_report("\nProgram ready to run\n");
        return 1;
    }
    if (cc_unbound) {
        con_format(con_message, sizeof con_message,
                 "\nCannot run: the program has %lu unbound parameters\n", cc_unbound);
        con_report(con_message);
        return 0;
    }
    uint64_t start;
    if (!run_loaded(traced, 0, &start))
        return 0;
    con_statistics(start, 0);
    con_report(con_message);
    return 1;
}

int con_main(int argc, char **argv) { return con_front_end(argc, argv, 1); }

int con_run_file(const char *path)
{
    /* A copy: the name check cuts the text after its ".qv". */
    char *name = strdup(path ? path : "");
    if (!name) {
        con_report("No memory\n");
        return 0;
    }
    char empty[1] = { 0 };
    char *argv[3] = { empty, name, 0 };
    int ok = con_front_end(2, argv, 0);
    free(name);
    return ok;
}

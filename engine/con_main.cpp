/*
 * con_main.cpp - the console front end: the command line, projects, the
 * run with its statistics and the pause prompt.  Reading, compiling,
 * saving and loading, and the error reports, are the loading library's
 * (ld_load).
 *
 * All output leaves through con_print.  Each run of con_main ends with a
 * final report (ld_report), which releases every value of the program
 * before printing.  Report buffers hold 512 bytes: longer texts are cut.
 */
#include "con_main.h"
#include "ld_load.h"
#include "cc.h"
#include "cf_file.h"
#include "env.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "run.h"
#include "vd_values.h"
#include <chrono>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

char *con_source = 0;
char con_message[CON_BUF];
char con_speed[64];

#define CON_PROJECT_MAX 31u

uint64_t con_clock_ms(void)
{
    return (uint64_t)std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void con_statistics(uint64_t startMs, int compiled)
{
    if (compiled) {
        unsigned used = code_offset(code_page->mark);
        unsigned per = cc_ops_compiled ? (unsigned)(used / cc_ops_compiled) : 0;
        snprintf(con_message, sizeof con_message,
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
    snprintf(con_message, sizeof con_message,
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
    *buf = fl_read_all(fileName, LD_TEXT_MAX, 1, &size, &err);
    if (!*buf) {
        if (err == E_NOMEM)
            ld_report("No memory");
        else
            ld_file_error(err ? "reading project file" : "opening project file", fileName);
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
                ld_report("Too many source files in project");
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
        ld_run_error(code, con_source, fromCode);
        if_c_error = code; /* the report released values, which may set it */
        return 0;
    }
    con_print("\nProgram successfully finished\n");
    return 1;
}

static int con_main_code(const char *fileName)
{
    uint64_t start;
    if (!ld_load_code(fileName))
        return 0;
    save_names = save_strings = 0;
    ld_file_count = 0;
    if (!run_loaded(0, 1, &start))
        return 0;
    ld_report("");
    return 1;
}

/* The command line; with scanOptions 0 the arguments are file names only
 * (a project's own lines may still hold options). */
static int con_front_end(int argc, char **argv, int scanOptions)
{
    if_c_error = 0;
    errno = 0;
    if (argc < 2) {
        ld_report("Qv R1 with compiler\n\nUsage: QVTSTI FILENAME.EXT\n\nWhere FILENAME.EXT should "
                   "be right QV program\n");
        return 0;
    }
    if (!env_init_default()) {
        ld_report("Cannot initialize Qv environment\n");
        return 0;
    }
    if (scanOptions && strstr(argv[1], "-ops")) {
        cc_list_operations();
        return 0;
    }
    /* Extensions count in the file-name part only; options by containment. */
    for (int i = 1; i < argc; ++i)
        if (ld_find_ext(argv[i], ".qp"))
            return con_main_code(argv[i]);

    save_names = save_strings = 0;
    ld_file_count = 0;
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
        else if (ld_find_ext(a, ".qvp")) {
            if (in_project) { /* a project naming a project would never end */
                ld_report("Too many source files in project");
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
        } else if (!ld_check_name(a, ld_improper_name) ||
                   !(end = ld_load_source(a, &con_source, end))) {
            ok = 0;
        }
    }
    char last_name[LD_NAME_MAX];
    snprintf(last_name, sizeof last_name, "%s", last);
    free(project);
    if (!ok || !con_source) {
        ld_report("");
        return 0;
    }
    if (check)
        save = 0;
    if (ld_compile(last_name, &con_source, save)) {
        ld_report("");
        return 0;
    }
    con_statistics(0, 1);
    con_print(con_message);
    if (check || save) {
        ld_report("\nProgram ready to run\n");
        return 1;
    }
    if (cc_unbound) {
        snprintf(con_message, sizeof con_message,
                 "\nCannot run: the program has %lu unbound parameters\n", cc_unbound);
        ld_report(con_message);
        return 0;
    }
    uint64_t start;
    if (!run_loaded(traced, 0, &start))
        return 0;
    con_statistics(start, 0);
    ld_report(con_message);
    return 1;
}

int con_main(int argc, char **argv) { return con_front_end(argc, argv, 1); }

int con_run_file(const char *path)
{
    /* A copy: the name check cuts the text after its ".qv". */
    char *name = strdup(path ? path : "");
    if (!name) {
        ld_report("No memory\n");
        return 0;
    }
    char empty[1] = { 0 };
    char *argv[3] = { empty, name, 0 };
    int ok = con_front_end(2, argv, 0);
    free(name);
    return ok;
}

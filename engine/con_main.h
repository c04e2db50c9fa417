/*
 * con_main.h - the engine's command-line driver (qvtsti, and the runner's
 * run thread): takes source files, projects or code files, compiles,
 * saves and runs them through the loading library (ld_load.h), and
 * reports through the output hook.
 */
#ifndef QV_CON_MAIN_H
#define QV_CON_MAIN_H

#include <stdint.h>
#include "con_print.h"

#define CON_BUF 512u

/* The sources of the current run, and the front end's report buffers. */
extern char *con_source;
extern char con_message[CON_BUF];
extern char con_speed[64];

/* Milliseconds of the monotonic clock. */
uint64_t con_clock_ms(void);

/* The run statistics into con_message: of the compile, or of the run
 * started at startMs. */
void con_statistics(uint64_t startMs, int compiled);
/* The trace's pause prompt: Space steps, Enter runs on untraced, Esc stops. */
int con_pause(void);
/* 1 when a program ran to its end or was compiled with -save or -check.
 * After a failure if_c_error holds the number that ended it (compile,
 * code file or run time; 38 stopped), or 0 when the engine has none (a
 * file that could not be opened). */
int con_main(int argc, char **argv);
/* Runs one named file as con_main(2, {"", path}) would, except that no
 * text of the path is an option: the ".qp", ".qvp" or ".qv" in its
 * file-name part alone decides what it is.  Returns as con_main. */
int con_run_file(const char *path);

#endif

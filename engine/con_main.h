/*
 * con_main.h - the engine's command-line driver: loads source files,
 * projects or code files, compiles, saves, runs, and reports through the
 * output hook.
 */
#ifndef QV_CON_MAIN_H
#define QV_CON_MAIN_H

#include <stdint.h>
#include "con_print.h"

#define CON_MAX_FILES 32u
#define CON_NAME_MAX 512u
#define CON_BUF 512u

typedef struct CONFILE {
    uint32_t lines; /* 1 plus the line feeds of the file */
    char name[CON_NAME_MAX];
} CONFILE;

extern char *con_source;
extern unsigned con_file_count;
extern CONFILE con_files[CON_MAX_FILES];
extern char con_message[CON_BUF];
extern char con_caret[CON_BUF];
extern char con_speed[64];

/* Milliseconds of the monotonic clock. */
uint64_t con_clock_ms(void);

void con_report(const char *text);
void con_file_error(const char *action, const char *fileName);
char *con_check_name(char *fileName, const char *message);
char *con_load_source(const char *fileName, char **text, char *end);
int con_compile(const char *fileName, char **text, int save);
int con_save_code(const char *sourceName, char *text);
int con_load_code(const char *fileName);
void con_statistics(uint64_t startMs, int compiled);
int con_pause(void);
void con_compile_error(int code, char *text);
void con_run_error(int code, char *text, int noLocation);
/* 1 when a program ran to its end or was compiled with -save or -check.
 * After a failure if_c_error holds the number that ended it (compile,
 * code file or run time; 38 stopped), or 0 when the engine has none (a
 * file that could not be opened). */
int con_main(int argc, char **argv);
/* Runs one named file as con_main(2, {"", path}) would, except that no
 * text of the path is an option: the ".qp", ".qvp" or ".qv" in its
 * file-name part alone decides what it is.  Returns as con_main. */
int con_run_file(const char *path);

/* The ".qv", ".qp" or ".qvp" in the file-name part of a path, or 0. */
char *con_find_ext(char *path, const char *ext);

#endif

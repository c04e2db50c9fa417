/*
 * ld_load.h - the engine's loading library: what every embedder of the
 * engine needs to turn files into a program.  The console front end
 * (con_main) and the program object (QvTree) both call it.
 *
 *   ld_load_source   append one source file to the text being compiled
 *   ld_compile       compile the text (and save it as code on request)
 *   ld_save_code     write the compiled program beside its source (".qp")
 *   ld_load_code     load a code file
 *   ld_*_error       the compile, run-time and file reports, each ending
 *                    with ld_report, which releases every value first
 *
 * The sources loaded for one compile are listed in ld_files (name and line
 * count of each), so that a compile error names its file and its line
 * within it; whoever starts a new compile sets ld_file_count to 0.
 */
#ifndef QV_LD_LOAD_H
#define QV_LD_LOAD_H

#include <stddef.h>
#include <stdint.h>
#include "con_print.h"

#define LD_MAX_FILES 32u
#define LD_NAME_MAX 512u
#define LD_BUF 512u
/* Largest source or project file read. */
#define LD_TEXT_MAX ((size_t)256 << 20)

typedef struct LDFILE {
    uint32_t lines; /* 1 plus the line feeds of the file */
    char name[LD_NAME_MAX];
} LDFILE;

extern unsigned ld_file_count;
extern LDFILE ld_files[LD_MAX_FILES];
/* The report buffers: the last report's text and its caret line. */
extern char ld_message[LD_BUF];
extern char ld_caret[LD_BUF];
/* The report for a source name without ".qv". */
extern const char ld_improper_name[];

/* Releases every value of the program, then prints text. */
void ld_report(const char *text);
/* "Error while <action>": the engine's error when one is set, else errno's. */
void ld_file_error(const char *action, const char *fileName);

/* The ".qv", ".qp" or ".qvp" in the file-name part of a path, or 0. */
char *ld_find_ext(char *path, const char *ext);
/* The ".qv" of fileName, whose text is cut after it; 0 (and message
 * printed, when given) for a name without one. */
char *ld_check_name(char *fileName, const char *message);

/* Reads fileName and appends it to *text (the first file is used in the
 * buffer it was read into; end is the end mark so far), listing it in
 * ld_files.  Returns the new end mark, or 0 after a report. */
char *ld_load_source(const char *fileName, char **text, char *end);
/* Compiles *text; with save, saves it as code named after fileName.  0, or
 * the number that ended it (left in if_c_error) after a report. */
int ld_compile(const char *fileName, char **text, int save);
/* Writes the compiled program as sourceName's ".qp"; 0 after a report. */
int ld_save_code(const char *sourceName, char *text);
/* Loads a code file; 0 after a report. */
int ld_load_code(const char *fileName);

/* The compile-error report: file, line, message, the line and its caret
 * line, the caret under the token whatever width a tab shows. */
void ld_compile_error(int code, char *text);
/* The run-time error report; with noLocation (code loaded from a file, no
 * source) or no origin in text, "no location". */
void ld_run_error(int code, char *text, int noLocation);

#endif

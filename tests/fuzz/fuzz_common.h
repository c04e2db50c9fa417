/*
 * fuzz_common.h - what the engine's fuzz targets share: a scratch folder
 * for every file the engine touches, a large-stack thread that runs each
 * input under a watchdog, and the splitting of one input into several
 * files.
 *
 * Confinement.  Programs name files at run time (fileputs, filereads,
 * with names built by concat and ascii), so no check of the input text can
 * keep them in one place.  The fuzz build therefore links a copy of the
 * engine whose path functions are replaced by those of confine.cpp, which
 * refuse any name holding a '/'; every job runs with a private mkdtemp
 * folder as working directory, so a program reaches that folder and
 * nothing else.  The folder is emptied after each input; file sizes are
 * capped with RLIMIT_FSIZE (a write past the cap fails with EFBIG instead
 * of filling the disk).  Standard input is /dev/null, so nothing waits for
 * a key.
 *
 * Watchdog.  fz_run runs a job on a thread with RUN_STACK_BYTES of stack
 * (every nested Qv block is a C call).  Once the job has run for the
 * budget (QV_FUZZ_BUDGET_MS, default 30 ms) the caller sets stop_request,
 * and sets it again every few milliseconds until the job returns: a
 * program's onstop block runs after the first stop and may loop again.
 * A job that never returns is left to libFuzzer's -timeout.
 *
 * Crash files.  Jobs run inside the scratch folder, so a crash file
 * written relative to the working directory would be lost: fz_init makes
 * -artifact_prefix absolute (the directory the target was started in when
 * the command line names none).
 */
#ifndef QV_FUZZ_COMMON_H
#define QV_FUZZ_COMMON_H

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

/* The line that separates the files of a multi-file input. */
#define FZ_SEPARATOR "\n@@@\n"

/* Once, from LLVMFuzzerInitialize: scratch folders, limits, an empty
 * extension directory (no library is loaded), the engine's output
 * captured (and printed on standard error when QV_FUZZ_ECHO is set, to see
 * what an input does), and the crash-file prefix made absolute. */
void fz_init(int *argc, char ***argv);

/* With QV_FUZZ_ECHO set, prints a line on standard error (what became
 * of a compilation, a load or a run); otherwise nothing. */
void fz_note(const char *what, int number);

/* The engine's output since the last call (its first megabyte), and in
 * *total the number of bytes printed; fz_run drops what a job leaves. */
std::string fz_output_take(size_t *total);

/* Removes every file of the scratch folder (only inside a job). */
void fz_empty_scratch(void);

/* Runs job(arg) on the large-stack thread in the scratch folder, under
 * the watchdog; afterwards the working directory is restored, the folder
 * emptied and stop_request cleared. */
void fz_run(void (*job)(void *), void *arg);

/* Writes bytes to a file of the scratch folder (only inside a job). */
void fz_write_file(const char *name, const std::string &bytes);

/* The bytes of a file of the scratch folder ("" when it cannot be read;
 * only inside a job). */
std::string fz_read_file(const char *name);

/* The input cut at every FZ_SEPARATOR, at most maxParts pieces (the last
 * keeps any further separators). */
std::vector<std::string> fz_split(const uint8_t *data, size_t size, size_t maxParts);

/* A compiled source text: the bytes and the end mark 0x1A.  Zero bytes
 * stay, as the scanner reads them as blanks. */
std::vector<char> fz_source(const std::string &text);

#endif

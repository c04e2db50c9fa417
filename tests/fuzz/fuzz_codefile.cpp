/*
 * fuzz_codefile - one input is a code file and its side files: the ".qp"
 * bytes, then, each after a separator line ("@@@"), the ".vn", ".st" and
 * ".fn" bytes; a side file that is not given does not exist.  The files
 * are loaded with cf_read as a front end loads them, and a program that
 * loads is run under the watchdog: a code file is outside input, and
 * everything the reader lets through must be safe to run.
 *
 * Before it runs, a loaded program is saved and loaded again, as the IDE
 * does when it opens a code file and saves it.  Faults besides the
 * sanitizers' reports (each aborts with a line on standard error): a
 * loaded program that cf_write cannot save, a saved one that cf_read
 * refuses, and a second save whose bytes differ from the first.
 */
#include "fuzz_common.h"

#include "cc.h"
#include "cf_file.h"
#include "env.h"
#include "qv_errors.h"
#include "run.h"

#include <stdio.h>
#include <stdlib.h>

static const char *const file_names[] = { "p.qp", "p.vn", "p.st", "p.fn" };
#define FILE_COUNT (sizeof file_names / sizeof file_names[0])

static void fault(const char *what)
{
    fprintf(stderr, "fuzz_codefile: %s (error %d)\n", what, if_c_error);
    abort();
}

/* Saves the loaded program as name (no side files) and returns its bytes. */
static std::string save(const char *name)
{
    save_names = save_strings = 0;
    if (!cf_write(name, 0))
        fault("a loaded program was not saved");
    return fz_read_file(name);
}

static void job(void *p)
{
    const std::vector<std::string> &parts = *(const std::vector<std::string> *)p;
    for (size_t i = 0; i < parts.size(); ++i)
        fz_write_file(file_names[i], parts[i]);
    env_clear_values();
    if (!env_init_default())
        abort();
    if_c_error = 0;
    cf_accept_unbound = 0;
    int loaded = cf_read("p.qp", 0);
    fz_note("loaded", loaded ? 0 : if_c_error);
    if (!loaded)
        return;
    std::string first = save("q.qp");
    if (!cf_read("q.qp", 0))
        fault("a saved program was not loaded back");
    if (save("r.qp") != first)
        fault("a program saved, loaded and saved again gave other bytes");
    if (!cc_unbound)
        fz_note("ran", run_program(0));
    env_clear_values();
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = fz_split(data, size, FILE_COUNT);
    fz_run(job, &parts);
    return 0;
}

/*
 * fuzz_compile - one input is a Qv source text.  It is compiled and run
 * as compiled; then compiled again, saved as a code file with its ".vn"
 * and ".st" side files, loaded back and run again (each run under the
 * watchdog, each in an empty scratch folder).
 *
 * Besides the sanitizers, these outcomes are faults and abort with a line
 * on standard error:
 *  - a compiled program that cf_write cannot save;
 *  - a saved program that cf_read refuses;
 *  - a loaded program whose run ends differently or prints other text
 *    than the compiled one's.  Programs that can behave differently from
 *    run to run are not compared: those stopped by the watchdog or out of
 *    memory, and those naming an operation whose result depends on the
 *    clock or on state kept from the run before (random numbers, dates,
 *    delays, the float style, the trace).
 */
#include "fuzz_common.h"

#include "cc.h"
#include "cf_file.h"
#include "env.h"
#include "qv_errors.h"
#include "run.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Words whose operations make two runs of one program differ. */
static const char *const unsteady[] = { "random", "seed", "date", "time", "delay",
                                        "floatstyle", "trace" };

static void fault(const char *what)
{
    fprintf(stderr, "fuzz_compile: %s (error %d)\n", what, if_c_error);
    abort();
}

struct Run {
    int result;
    size_t printed;
    std::string out;
};

/* A fresh set of pages with the program compiled into them; the compile
 * error number, 0 on success. */
static int compile(std::vector<char> &src)
{
    env_clear_values(); /* the previous program's values */
    if (!env_init_default())
        fault("no environment");
    if_c_error = 0;
    return cc_compile(src.data());
}

static Run run(const char *what)
{
    Run r;
    fz_output_take(0);
    r.result = run_program(0);
    r.out = fz_output_take(&r.printed);
    fz_note(what, r.result);
    env_clear_values();
    fz_empty_scratch(); /* files the program wrote */
    return r;
}

static bool comparable(const std::string &text, const Run &a, const Run &b)
{
    for (int r : { a.result, b.result })
        if (r == E_STOPPED || r == E_NOMEM)
            return false;
    for (const char *w : unsteady)
        if (text.find(w) != std::string::npos)
            return false;
    return true;
}

static void job(void *p)
{
    const std::string &text = *(const std::string *)p;
    std::vector<char> src = fz_source(text);
    int code = compile(src);
    fz_note("compiled", code);
    if (code)
        return;
    if (cc_unbound)
        return; /* "..." compiles; such a program never runs */
    Run compiled = run("ran as compiled");

    if (compile(src) != 0)
        fault("a program compiled once and not again");
    save_names = save_strings = 1;
    if (!cf_write("f.qp", src.data()))
        fault("a compiled program was not saved");
    if (!cf_read("f.qp", src.data()))
        fault("a saved program was not loaded back");
    fz_empty_scratch();
    Run loaded = run("ran as loaded");

    if (!comparable(text, compiled, loaded))
        return;
    if (compiled.result != loaded.result || compiled.printed != loaded.printed ||
        compiled.out != loaded.out) {
        fprintf(stderr, "compiled: error %d, printed\n%s\nloaded: error %d, printed\n%s\n",
                compiled.result, compiled.out.c_str(), loaded.result, loaded.out.c_str());
        fault("the loaded program behaves differently from the compiled one");
    }
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text((const char *)data, size);
    fz_run(job, &text);
    return 0;
}

/*
 * fuzz_project - one input is a project file ("p.qvp") followed by source
 * files, each after a separator line ("@@@"), which are written as "a.qv",
 * "b.qv", ... in that order.  The console front end is run on the project
 * (con_main with the project as its only argument): the project's lines
 * choose the sources and the options ("-check", "-save", "-trace", ...),
 * and a program that compiles runs under the watchdog.  A code file the
 * project saved ("-save") is then run the same way, by naming it alone.
 * The target links the runner's configuration of the engine, as qvtsti.
 */
#include "fuzz_common.h"

#include "con_main.h"
#include "env.h"

#include <unistd.h>

#define SOURCE_FILES 8u

static void job(void *p)
{
    const std::vector<std::string> &parts = *(const std::vector<std::string> *)p;
    fz_write_file("p.qvp", parts[0]);
    for (size_t i = 1; i < parts.size(); ++i) {
        char name[] = "a.qv";
        name[0] = (char)('a' + i - 1);
        fz_write_file(name, parts[i]);
    }
    char prog[] = "qvtsti", project[] = "p.qvp";
    char *argv[] = { prog, project, 0 };
    con_main(2, argv);
    for (size_t i = 1; i < parts.size(); ++i) {
        char code[] = "a.qp";
        code[0] = (char)('a' + i - 1);
        if (access(code, F_OK) != 0)
            continue;
        argv[1] = code;
        con_main(2, argv);
    }
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fz_init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::vector<std::string> parts = fz_split(data, size, 1 + SOURCE_FILES);
    fz_run(job, &parts);
    return 0;
}

/*
 * fuzz_consts - one input is a constants file ("littable.set"),
 * optionally followed by a separator line ("@@@") and a Qv source text.
 * The tables are built afresh, as at start-up, so const_load reads the
 * file; the source, when given, is compiled against the constants and run
 * under the watchdog.  The environment is released between inputs as the
 * engine tests release it (env_release(1), ext_free_tables()).
 */
#include "fuzz_common.h"

#include "cc.h"
#include "const_table.h"
#include "env.h"
#include "ext_loader.h"
#include "qv_errors.h"
#include "run.h"

#include <stdlib.h>

static void job(void *p)
{
    const std::vector<std::string> &parts = *(const std::vector<std::string> *)p;
    env_release(1);
    ext_free_tables();
    fz_write_file(CONST_FILE, parts[0]);
    if (!env_init_default())
        return; /* out of memory while building the tables */
    if (parts.size() < 2)
        return;
    std::vector<char> src = fz_source(parts[1]);
    if_c_error = 0;
    int code = cc_compile(src.data());
    fz_note("compiled", code);
    if (code == 0 && !cc_unbound)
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
    std::vector<std::string> parts = fz_split(data, size, 2);
    fz_run(job, &parts);
    return 0;
}

// Operations only.  extgrp returns d_type's type (which sorts after this
// library), abs is named like a built-in, extdup is also in C_dup.  Test
// hooks report the arguments _qv_dynseginit received and the library's own
// records.
#include "qv_types.h"

namespace {

ARRAY *kept_table;
SEGLOOKUP kept_lookup;
int *kept_error;
int init_calls;

int op_extgrp(VARDESC *result, VARDESC **params, uintptr_t)
{
    vw_set_i(result, vw_i(params[0]) * 10);
    return 1;
}

int op_extdup(VARDESC *result, VARDESC **, uintptr_t)
{
    vw_set_i(result, 1);
    return 1;
}

int op_abs(VARDESC *result, VARDESC **, uintptr_t)
{
    vw_set_i(result, 777);
    return 1;
}

// Fails with a number through the engine's error address.
int op_extfail(VARDESC *, VARDESC **, uintptr_t)
{
    *kept_error = 52;
    return 0;
}

const char *alts[] = { "exttype", "int" };
PARDESC pd_int[] = { { (void *)"int", 0, 0, 0, 0 } };
PARDESC pd_alts[] = { { TYNAMES(alts), PF_ALTS(2), 0, 0, 0 } };

OPERDESC ops[] = {
    { "extgrp", op_extgrp, TYNAME("exttype"), 1, 0, pd_int, 0x02, 0, 0 },
    { "extdup", op_extdup, TYNAME("int"), 0, 0, 0, 0x02, 0, 0 },
    { "abs", op_abs, TYNAME("int"), 1, 0, pd_int, 0x02, 0, 0 },
    { "extalt", op_extdup, TYNAME("int"), 1, 0, pd_alts, 0x02, 0, 0 },
    { "extfail", op_extfail, 0, 0, 0, 0, 0x00, 0, 0 },
};

} // namespace

extern "C" {

QV_EXT_EXPORT OPERGROUP _qv_dynseginit(ARRAY *typeTable, SEGLOOKUP lookup, int *errorAddress)
{
    ++init_calls;
    kept_table = typeTable;
    kept_lookup = lookup;
    kept_error = errorAddress;
    OPERGROUP g = { ops, sizeof ops / sizeof ops[0] };
    return g;
}

QV_EXT_EXPORT int ext_test_inits(void) { return init_calls; }

QV_EXT_EXPORT void ext_test_args(ARRAY **table, SEGLOOKUP *lookup, int **error)
{
    *table = kept_table;
    *lookup = kept_lookup;
    *error = kept_error;
}

QV_EXT_EXPORT const OPERDESC *ext_test_records(void) { return ops; }

}

// A type, and a group that names a type nobody supplies: the group is
// refused, the type stays.
#include "ext_simple_type.h"

namespace {

int init_calls;

int op_failop(VARDESC *, VARDESC **, uintptr_t) { return 1; }

PARDESC pd_unknown[] = { { (void *)"nosuchtype", 0, 0, 0, 0 } };

OPERDESC ops[] = {
    { "failok", op_failop, TYNAME("failtype"), 0, 0, 0, 0x02, 0, 0 },
    { "failop", op_failop, 0, 1, 0, pd_unknown, 0x00, 0, 0 },
};

} // namespace

extern "C" {

QV_EXT_EXPORT TYPEDESC _qv_gettypdesc(void)
{
    return simple_type("failtype");
}

QV_EXT_EXPORT OPERGROUP _qv_dynseginit(ARRAY *, SEGLOOKUP, int *)
{
    ++init_calls;
    OPERGROUP g = { ops, 2 };
    return g;
}

QV_EXT_EXPORT int ext_test_fail_inits(void) { return init_calls; }

QV_EXT_EXPORT const OPERDESC *ext_test_fail_records(void) { return ops; }

}

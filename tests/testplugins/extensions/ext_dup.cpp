// Operations only: extdup again, with another result.
#include "qv_types.h"

namespace {

int op_extdup(VARDESC *result, VARDESC **, uintptr_t)
{
    vw_set_i(result, 2);
    return 1;
}

OPERDESC ops[] = {
    { "extdup", op_extdup, TYNAME("int"), 0, 0, 0, 0x02, 0, 0 },
};

} // namespace

extern "C" QV_EXT_EXPORT OPERGROUP _qv_dynseginit(ARRAY *, SEGLOOKUP, int *)
{
    OPERGROUP g = { ops, 1 };
    return g;
}

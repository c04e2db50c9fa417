// A type only.
#include "ext_simple_type.h"

extern "C" QV_EXT_EXPORT TYPEDESC _qv_gettypdesc(void)
{
    return simple_type("exttype");
}

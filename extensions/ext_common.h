/*
 * ext_common.h - what every extension library of qvext does alike: finding
 * a type by name in the type table the engine handed to _qv_dynseginit.
 * Plain C, static inline, so each library keeps its own copy and exports
 * nothing more.
 */
#ifndef QV_EXT_COMMON_H
#define QV_EXT_COMMON_H

#include <string.h>

#include "qv_types.h"

/* The type of that name in types, or 0 (no table kept yet, no name). */
static inline TYPEDESC *ext_type_named(ARRAY *types, const char *name)
{
    if (!types || !name)
        return 0;
    for (TYPEDESC *t = (TYPEDESC *)types->begin; t < (TYPEDESC *)types->top; ++t)
        if (t->name && strcmp(t->name, name) == 0)
            return t;
    return 0;
}

#endif

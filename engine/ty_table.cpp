/* ty_table.cpp - the type table and its lookups. */
#include "ty_table.h"
#include "ar_array.h"
#include "op_table.h"
#include <string.h>

static ARRAY type_desc;
ARRAY *type_table = &type_desc;

/* A handful of types: a scan, the first character compared before the
 * rest (the code-file reader looks up a type for every slot it loads). */
TYPEDESC *ty_find(const char *name)
{
    for (TYPEDESC *t = AR_BEGIN(type_table, TYPEDESC); t < AR_TOP(type_table, TYPEDESC); ++t)
        if (t->name && t->name[0] == name[0] && strcmp(t->name, name) == 0)
            return t;
    return 0;
}

unsigned ty_index(const TYPEDESC *t)
{
    return (unsigned)(t - AR_BEGIN(type_table, TYPEDESC));
}

const char *ty_display_name(const TYPEDESC *t)
{
    return t->ctorOp ? op_display_name(t->ctorOp) : t->name;
}

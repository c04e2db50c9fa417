/* ext_loader.cpp - extension libraries.  This build finds none: both
 * arrays are empty, so the tables hold exactly the built-in items. */
#include "ext_loader.h"
#include <stdlib.h>

SEGLOOKUP theHostLookup = 0;

static TYPEDESC *ext_types;
static OPERGROUP *ext_groups;

TYPEDESC *ext_load_types(unsigned *count)
{
    if (!ext_types)
        ext_types = (TYPEDESC *)calloc(1, sizeof(TYPEDESC));
    *count = 0;
    return ext_types;
}

OPERGROUP *ext_load_ops(unsigned *count)
{
    if (!ext_groups)
        ext_groups = (OPERGROUP *)calloc(1, sizeof(OPERGROUP));
    *count = 0;
    return ext_groups;
}

int ext_types_loaded(void) { return ext_types != 0; }
int ext_ops_loaded(void) { return ext_groups != 0; }

void ext_free_tables(void)
{
    free(ext_types);
    free(ext_groups);
    ext_types = 0;
    ext_groups = 0;
}

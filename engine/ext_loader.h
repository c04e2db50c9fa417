/* ext_loader.h - extension libraries in "qvext" beside the program. */
#ifndef EXT_LOADER_H
#define EXT_LOADER_H

#include "qv_types.h"

extern SEGLOOKUP theHostLookup;

/* The types the libraries supply, in scan order; 0 when out of memory. */
TYPEDESC *ext_load_types(unsigned *count);
/* The linked operation groups, in scan order; 0 when out of memory. */
OPERGROUP *ext_load_ops(unsigned *count);
int ext_types_loaded(void);
int ext_ops_loaded(void);
void ext_free_tables(void);

#endif

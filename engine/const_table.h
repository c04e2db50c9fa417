/* const_table.h - the named constants: the built-in table, or the records
 * of the user's "littable.set". */
#ifndef CONST_TABLE_H
#define CONST_TABLE_H

#include "qv_types.h"

#define CONST_BUILTIN_COUNT 34u
#define CONST_FILE "littable.set"

extern CONSTDESC const_builtin[CONST_BUILTIN_COUNT];

void const_install(void);
/* Loads CONST_FILE from the working directory; the built-in table stays
 * in force when the file is missing, unreadable or ends inside a record. */
void const_load(void);
void const_free(void);
int const_is_builtin(void);

#endif

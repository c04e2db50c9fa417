/* const_table.h - the named constants: the built-in table, or the records
 * of the user's "littable.set". */
#ifndef QV_CONST_TABLE_H
#define QV_CONST_TABLE_H

#include "qv_types.h"

#define CONST_BUILTIN_COUNT 34u
#define CONST_FILE "littable.set"

extern CONSTDESC const_builtin[CONST_BUILTIN_COUNT];
/* CONSTDESC: the table in force, the built-in one or the file's; 0 before
 * the first const_install. */
extern ARRAY *const_table;

void const_install(void);
/* Loads CONST_FILE from the working directory; the built-in table stays
 * in force when the file is missing, unreadable or ends inside a record. */
void const_load(void);
void const_free(void);
int const_is_builtin(void);
/* Puts count records in force (const_file.cpp's loaded table). */
void const_use(CONSTDESC *records, unsigned count);
/* No table in force. */
void const_drop(void);
/* The first constant whose name or second name is name, or 0. */
CONSTDESC *const_find(const char *name);
/* Deletes the values of the constants page above its mark and moves its
 * top down to the mark. */
void const_discard_above_mark(void);

#endif

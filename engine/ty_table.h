/* ty_table.h - the type table and its lookups. */
#ifndef QV_TY_TABLE_H
#define QV_TY_TABLE_H

#include "qv_types.h"

/* TYPEDESC: str, block, bool, int, uint, float, then the extension types;
 * built by env_build_types. */
extern ARRAY *type_table;

/* The type of that name, in table order, or 0. */
TYPEDESC *ty_find(const char *name);
/* The position of a type in the table. */
unsigned ty_index(const TYPEDESC *t);
/* The name a user sees: the constructor's alias when it has one. */
const char *ty_display_name(const TYPEDESC *t);

#endif

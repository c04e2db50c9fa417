/* op_table.h - the operation table, its lookups and the forms of its
 * records. */
#ifndef QV_OP_TABLE_H
#define QV_OP_TABLE_H

#include "qv_types.h"

/* OPERDESC: the built-in groups in table order, then the extension
 * groups; built by env_build_ops. */
extern ARRAY op_table;

/* The first operation whose name or alias is name, in table order, or 0. */
OPERDESC *op_find(const char *name);
/* The first operation whose name (not alias) is name, in table order, or
 * 0: the code-file reader's lookup. */
OPERDESC *op_find_name(const char *name);
/* Every change of the table or of a name in it calls this, so that the
 * indexes of op_find and op_find_name are built anew; a change of an alias
 * alone calls op_alias_changed (op_find's index only). */
void op_index_reset(void);
void op_alias_changed(void);
/* The name a user sees: the alias when there is one. */
const char *op_display_name(const OPERDESC *op);
/* The three-bit form of an operation and how many descriptors it has. */
unsigned op_form(const OPERDESC *op);
unsigned op_ndesc(const OPERDESC *op);

#endif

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
/* Every change of a name or an alias in the table calls this, so that
 * op_find's index is built anew. */
void op_index_reset(void);
/* The name a user sees: the alias when there is one. */
const char *op_display_name(const OPERDESC *op);
/* The three-bit form of an operation and how many descriptors it has. */
unsigned op_form(const OPERDESC *op);
unsigned op_ndesc(const OPERDESC *op);

#endif

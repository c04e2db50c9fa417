/*
 * cw_walk.h - the code walker: reads a loaded code page record by record
 * and reports what it finds, in program order, through the tree-building
 * hooks (tb_hooks.h).  It knows the code format and nothing of the tree.
 * Runs once per program object, on the GUI thread, with edit checks off.
 */
#ifndef QV_CW_WALK_H
#define QV_CW_WALK_H

#include "qv_types.h"

/* Walks the root block of the code page; 0 with if_c_error 65 when the
 * code is not one a compiler could have written. */
int cw_walk_code(void);
OPERHEADER *cw_walk_record(OPERHEADER *rec, int nested);
unsigned cw_walk_param(uintptr_t *word, OPERHEADER *rec);
void cw_walk_indexing(OPERHEADER *rec);
/* The first operation of the table with that handler, or 0. */
OPERDESC *cw_find_op(OP_HANDLER handler);

#endif

/*
 * tb_hooks.h - the tree-building hooks the code walker reports through,
 * and the program object's actions that rebuild the tree at cur_tree's
 * cursor (tb_install).
 */
#ifndef QV_TB_HOOKS_H
#define QV_TB_HOOKS_H

#include "qv_types.h"
#include "st_string.h"

extern void (*tb_operation)(OPERDESC *op, OPERHEADER *rec);
extern void (*tb_new_call)(void);
extern void (*tb_leave_call)(void);
extern void (*tb_indexing)(void);
extern void (*tb_leave_indexing)(void);
extern void (*tb_open_block)(VARDESC *blockConst);
extern void (*tb_close_block)(void);
extern void (*tb_constant)(STRDESC *text, int isStr, uintptr_t *word, OPERHEADER *rec);
extern void (*tb_variable)(uintptr_t *word, OPERHEADER *rec);
extern void (*tb_empty)(uintptr_t *word, OPERHEADER *rec);
extern void (*tb_next_statement)(void);
extern void (*tb_block_step)(void);
extern void (*tb_record_step)(void);

/* Installs the program object's actions in the thirteen hooks. */
void tb_install(void);

#endif

/* op_groups.h - accessors of the built-in operation groups, in table order. */
#ifndef QV_OP_GROUPS_H
#define QV_OP_GROUPS_H

#include "qv_types.h"

OPERGROUP op_group_ctor(void);    /* type constructors */
OPERGROUP op_group_logic(void);   /* logic */
OPERGROUP op_group_general(void); /* general */
OPERGROUP op_group_arith(void);   /* arithmetic */
OPERGROUP op_group_math(void);    /* mathematics */
OPERGROUP op_group_control(void); /* control */
OPERGROUP op_group_text(void);    /* strings and text output */

#endif

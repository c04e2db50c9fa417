/* op_groups.h - accessors of the built-in operation groups, in table order,
 * and the two row macros their static tables are written with. */
#ifndef QV_OP_GROUPS_H
#define QV_OP_GROUPS_H

#include "qv_types.h"

/* The start of the program's timer in seconds since 1970 (op_logic.cpp);
 * 0 until the first restart. */
extern uint32_t timer_start;

OPERGROUP op_group_ctor(void);    /* type constructors */
OPERGROUP op_group_logic(void);   /* logic */
OPERGROUP op_group_general(void); /* general */
OPERGROUP op_group_arith(void);   /* arithmetic */
OPERGROUP op_group_math(void);    /* mathematics */
OPERGROUP op_group_control(void); /* control */
OPERGROUP op_group_text(void);    /* strings and text output */

/* One operation record: its name, handler, result type, parameter counts,
 * descriptors and OF_* flags.  The result type is a type name, or 0 when
 * the operation returns nothing or a type known only at the call. */
#define OPER(name, handler, result, min, max, params, flags) \
    { (name), (handler), TYNAME(result), (min), (max), (params), (flags), 0, 0 }

/* One parameter descriptor: a type name (0: any type), or with PF_ALTS(n)
 * in the flags an array of n type names; and the PF_* flags. */
#define PARAM(type, flags) { (void *)(type), (flags), 0, 0, 0 }

#endif

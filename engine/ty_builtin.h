/* ty_builtin.h - the six built-in types, in type-table order, and the
 * float text format. */
#ifndef QV_TY_BUILTIN_H
#define QV_TY_BUILTIN_H

#include "qv_types.h"
#include "env.h"

#define TY_BUILTIN_COUNT 6u
enum { TY_STR, TY_BLOCK, TY_BOOL, TY_INT, TY_UINT, TY_FLOAT };

extern const TYPEDESC ty_builtin[TY_BUILTIN_COUNT];

/* A built-in type's descriptor in the type table. */
#define TY(n) (AR_AT(type_table, TYPEDESC, (n)))

/* Float text format: digits after the point (or of the mantissa) and
 * style (non-zero fixed-point, 0 exponent form). */
extern int floatDigits;
extern unsigned floatStyle;
void flt_set_style(int digits, unsigned style);

int ty_is_str(const VARDESC *v);

/* The strings destroyed str values left for the next creates: how many
 * there are, and freeing them all (when the tables go). */
unsigned ty_str_pool_count(void);
void ty_str_pool_free(void);

#endif

/*
 * vd_values.h - value slots: creating and naming variables and constants,
 * deleting values, assigning and converting, declarations, text forms.
 */
#ifndef QV_VD_VALUES_H
#define QV_VD_VALUES_H

#include <stddef.h>
#include "qv_types.h"
#include "const_table.h"
#include "nm_names.h"
#include "op_table.h"
#include "ty_table.h"

#ifdef __cplusplus
extern "C" {
#endif
/* These four are also linked into extension libraries, which re-export
 * them under the same names. */
TY_CONVFN converted(TYPEDESC *from, TYPEDESC *to);
int convert_or_assign(VARDESC *src, VARDESC *dst);
int mvarinit(VARDESC *result, VARDESC **params, uint32_t count, TYPEDESC *type);
#ifdef __cplusplus
}
#endif

/* Set while the program's variable names are known; while clear, vd_name
 * generates "var_N". */
extern int vd_names_known;

VARDESC *vd_create_var(const char *name, TYPEDESC *type, int isArray);
VARDESC *vd_create_const(TYPEDESC *type);
char *vd_name(VARDESC *var);
void vd_set_name(VARDESC *var, const char *name);
/* Text of a value in a shared 257-byte buffer, or 0 (no text form). */
const char *vd_to_text(VARDESC *v);
int vd_set_from_text(const char *text, VARDESC *v);
int vd_copy_value(VARDESC *src, VARDESC *dst);
/* Whether the constant s can stand for c: s holds a value (not empty, no
 * array, no block), has c's type, and that type compares them equal.
 * c's type has a compare function.  Both compilers share constants by it. */
int vd_same_const(VARDESC *s, VARDESC *c);

/* Deletes one value: an array's elements (last to first), its storage and
 * header; any other slot through its type's destroy.  The slot ends empty.
 * An empty slot succeeds at once; a slot with no type is only marked. */
int vd_delete(VARDESC *slot);

/* A slot that holds a live value: not empty, and for a value held by
 * pointer (str, block, array) a pointer that is set.  Otherwise error 60
 * ("Variable or array not initialized") and 0. */
int vd_live(const VARDESC *v);
/* The ARRAY of a live array slot, or 0 with error 60. */
ARRAY *vd_array(const VARDESC *v);
/* The STRDESC of a live str slot, or 0 with error 60 (32 for a live slot
 * of another type). */
STRDESC *vd_str(const VARDESC *v);

/* Replaces d's text by n bytes at p, cut at d's limit; the bytes the old
 * text leaves behind are zeroed; cursor at begin, end after the text. */
void vd_str_set(STRDESC *d, const char *p, size_t n);

void main_block_init(void);

#endif

/*
 * vd_convert.cpp - finding conversions, assigning or converting values,
 * and declarations (the body of every type-constructor statement).
 *
 * These routines use nothing but the type descriptors and ar_crea, so an
 * extension library can link its own copy of them.
 */
#include "vd_values.h"
#include "ar_array.h"
#include "qv_errors.h"
#include <stdlib.h>
#include <string.h>

extern "C" {

/* Whether two type names are equal.  The built-in types' conversion lists
 * spell the other type with the very text the type's own descriptor
 * holds, so most matches are equal addresses, and most misses differ in
 * the first character. */
static inline int conv_same_name(const char *a, const char *b)
{
    return a == b || (a[0] == b[0] && strcmp(a, b) == 0);
}

/* The first pair of the list for that name, in list order. */
static TY_CONVFN conv_lookup(const CONVPAIR *list, const char *name)
{
    for (; list && list->fn; ++list)
        if (list->name && conv_same_name(list->name, name))
            return list->fn;
    return 0;
}

TY_CONVFN converted(TYPEDESC *from, TYPEDESC *to)
{
    if (!from || !to)
        return 0;
    TY_CONVFN fn = conv_lookup(from->convFrom, to->name);
    return fn ? fn : conv_lookup(to->convTo, from->name);
}

int convert_or_assign(VARDESC *src, VARDESC *dst)
{
    if (src->type == dst->type) {
        if (!src->type || !src->type->assign) {
            if_c_error = E_BADTYPE;
            return 0;
        }
        return src->type->assign(dst, src, 1);
    }
    TY_CONVFN fn = converted(src->type, dst->type);
    if (!fn) {
        if_c_error = E_CANTCONVERT;
        return 0;
    }
    return fn(src, dst);
}

/* Destroys the first n elements of a half-made array, then frees it. */
static void array_discard(ARRAY *a, unsigned n, TYPEDESC *type)
{
    for (unsigned i = n; i-- > 0;) {
        VARDESC *e = AR_AT(a, VARDESC, i);
        if (!(e->flags & VF_EMPTY) && type->destroy)
            type->destroy(0, &e, 1);
    }
    free(a->begin);
    free(a);
}

/* params[0] is the size slot, params[1] the array variable. */
static int declare_array(VARDESC **params, TYPEDESC *type)
{
    VARDESC *size = params[0], *var = params[1];
    uint32_t n = (uint32_t)size->value.w;
    if (n == 0 || n > AR_MAX_ELEMS) {
        if_c_error = E_BADVALUE;
        return 0;
    }
    if (!(var->flags & VF_EMPTY)) {
        if_c_error = E_BADINIT;
        return 0;
    }
    ARRAY *a = ar_crea(sizeof(VARDESC), n);
    if (!a)
        return 0;
    a->top = a->limit;
    for (uint32_t i = 0; i < n; ++i) {
        VARDESC *e = AR_AT(a, VARDESC, i);
        e->flags = VF_EMPTY;
        e->type = type;
        if (!type->create || !type->create(0, &e, 1)) {
            array_discard(a, i, type);
            return 0;
        }
        e->type = type;
        e->flags = (uint8_t)(VF_ELEM | (e->flags & (VF_SPARE | VF_BLOCK)));
    }
    var->flags &= (uint8_t)~VF_EMPTY;
    var->flags |= VF_ARRAY;
    var->type = type;
    var->value.p = a;
    return 1;
}

int mvarinit(VARDESC *, VARDESC **params, uint32_t count, TYPEDESC *type)
{
    VARDESC *prev = 0;
    for (uint32_t i = 0; i < count; ++i) {
        VARDESC *w = params[i];
        if ((uintptr_t)w == QV_ALLONES) {
            if (i + 2 >= count) {
                if_c_error = E_BADVALUE;
                return 0;
            }
            if (!declare_array(params + i + 1, type))
                return 0;
            prev = 0; /* an array takes no initial value */
            i += 2;
            continue;
        }
        if (w->flags & (VF_CONST | VF_RESULT)) {
            if (!prev || !type->assign || !type->assign(prev, w, 1)) {
                if (!prev || !type->assign)
                    if_c_error = E_BADTYPE;
                return 0;
            }
            continue;
        }
        if (!type->create || !type->create(0, &w, 1))
            return 0;
        w->flags &= (uint8_t)~(VF_EMPTY | VF_ARRAY);
        w->type = type;
        prev = w;
    }
    return 1;
}

}

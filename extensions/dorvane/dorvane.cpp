/*
 * dorvane.cpp - the extension library "dorvane": a three-valued type whose
 * values are -1, 0 and 1, and its type-constructor operation.
 *
 * The library carries its own copies of the string library, the error
 * table (so if_c_error here is the library's own number, not the
 * engine's), ar_crea and the value routines converted, convert_or_assign
 * and mvarinit, and exports them under those names.
 *
 * Errors reach the engine through the error address _qv_dynseginit kept:
 * the type's functions store their numbers there as well as in the
 * library's own if_c_error, and the operation copies its routine's number
 * there when the routine fails (never 0).
 */
#include "ext_common.h"
#include "qv_types.h"
#include "qv_errors.h"
#include "st_string.h"
#include "vd_values.h"

#include <string.h>

extern "C" {
/* A word nothing reads or writes; exported for its name only. */
uintptr_t error_func;
QV_EXT_EXPORT TYPEDESC *typentry(const char *name);
}

static ARRAY *kept_types;  /* the engine's type table */
static int *engine_error;  /* the engine's error number */

/* A failing type function: the number goes to the library's own error and
 * to the engine's. */
static int dv_fail(int number)
{
    if_c_error = number;
    if (engine_error)
        *engine_error = number;
    return 0;
}

/* ---- the type ------------------------------------------------------------- */

/* The slot's type is set by the caller. */
static int dv_create(uintptr_t, VARDESC **slot, uintptr_t)
{
    vw_set_i(*slot, 0);
    (*slot)->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

static int dv_reset(uintptr_t, VARDESC **slot, uintptr_t)
{
    vw_set_i(*slot, 0);
    return 1;
}

static int dv_assign(VARDESC *dst, VARDESC *src, uintptr_t)
{
    dst->value.w = src->value.w;
    return 1;
}

static int dv_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    int32_t x = vw_i(a), y = vw_i(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

static int dv_destroy(uintptr_t, VARDESC **slot, uintptr_t)
{
    if ((*slot)->flags & VF_EMPTY)
        return dv_fail(E_DELEMPTY);
    (*slot)->flags |= VF_EMPTY;
    return 1;
}

static const char *dv_text(int32_t v)
{
    return v == 1 ? "1" : v == 0 ? "0" : v == -1 ? "-1" : 0;
}

/* At the output's cursor; a value outside -1..1 writes nothing. */
static int dv_totext(STRDESC *out, VARDESC *v)
{
    const char *t = dv_text(vw_i(v));
    if (t)
        st_c_ins(t, out);
    return 1;
}

static int dv_fromtext(STRDESC *in, VARDESC *v)
{
    const char *t = in->begin;
    if (strcmp(t, "1") == 0)
        vw_set_i(v, 1);
    else if (strcmp(t, "0") == 0)
        vw_set_i(v, 0);
    else if (strcmp(t, "-1") == 0)
        vw_set_i(v, -1);
    else
        return dv_fail(E_BADVALUE);
    return 1;
}

/* The four bytes of the value word (its low half). */
static int dv_save(VARDESC *out, VARDESC *v)
{
    out->value.p = &v->value;
    out->type = (TYPEDESC *)(uintptr_t)4;
    out->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

static int dv_load(VARDESC *, VARDESC *) { return 1; }

/* Into str: the value's text replaces the destination's text; cursor at
 * the start, as the built-in conversions leave it. */
static int dv_to_str(VARDESC *src, VARDESC *dst)
{
    STRDESC *d = (STRDESC *)dst->value.p;
    if ((dst->flags & VF_EMPTY) || !d)
        return dv_fail(E_NOTINIT);
    st_clear(d);
    const char *t = dv_text(vw_i(src));
    if (t)
        st_c_ins(t, d);
    d->cursor = d->begin;
    return 1;
}

static int dv_from_int(VARDESC *src, VARDESC *dst)
{
    int32_t x = vw_i(src);
    vw_set_i(dst, x < 0 ? -1 : x > 0 ? 1 : 0);
    return 1;
}

static const CONVPAIR dv_conv_from[] = { { "str", dv_to_str }, { 0, 0 } };
static const CONVPAIR dv_conv_to[] = { { "int", dv_from_int }, { 0, 0 } };

static const TYPEDESC dv_type = {
    "dorvane", dv_create, dv_reset, dv_assign, dv_compare, dv_destroy, dv_totext,
    dv_fromtext, dv_save, dv_load, dv_conv_from, dv_conv_to, 0, 0, 1, 0
};

/* ---- the operation --------------------------------------------------------- */

/* As a value: the int parameter converted into the result.  As a
 * statement: declares the listed variables and arrays of type dorvane. */
static int op_dorvane(VARDESC *result, VARDESC **params, uintptr_t info)
{
    /* The engine's number is kept unless this call fails (an onerror
     * block may be reading it). */
    int before = engine_error ? *engine_error : 0;
    if (engine_error)
        *engine_error = 0;
    if_c_error = 0;
    int ok;
    if (result) {
        ok = convert_or_assign(params[0], result);
    } else {
        TYPEDESC *t = typentry("dorvane");
        ok = t ? mvarinit(0, params, info_count(info), t) : 0;
        if (!t)
            if_c_error = E_BADTYPE;
    }
    if (engine_error) {
        if (ok)
            *engine_error = before;
        else if (if_c_error)
            *engine_error = if_c_error;
        else if (!*engine_error) /* set by an engine routine, or unknown */
            *engine_error = E_NOMEM;
    }
    return ok;
}

static PARDESC dv_params[] = { { (void *)"int", PF_CTOR, 0, 0, 0 } };

/* Static data that spells types by name; the engine links copies. */
static OPERDESC dv_ops[] = {
    { "dorvane", op_dorvane, TYNAME("dorvane"), 1, 0, dv_params, 0x8b, 0, 0 },
};

/* ---- entry points ---------------------------------------------------------- */

extern "C" {

QV_EXT_EXPORT TYPEDESC _qv_gettypdesc(void)
{
    return dv_type;
}

QV_EXT_EXPORT OPERGROUP _qv_dynseginit(ARRAY *typeTable, SEGLOOKUP lookup, int *errorAddress)
{
    if (lookup)
        (void)lookup("_dorvanedemo"); /* no segment has that name */
    kept_types = typeTable;
    engine_error = errorAddress;
    OPERGROUP g = { dv_ops, sizeof dv_ops / sizeof dv_ops[0] };
    return g;
}

TYPEDESC *typentry(const char *name)
{
    return ext_type_named(kept_types, name);
}

}

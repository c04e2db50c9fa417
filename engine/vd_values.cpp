/*
 * vd_values.cpp - value slots: variables and constants in the work pages,
 * their names, deleting values, and values as text.
 */
#include "vd_values.h"
#include "ar_array.h"
#include "env.h"
#include "qv_errors.h"
#include "st_string.h"
#include <stdio.h>
#include <string.h>

// Holds variables and constants as slots in two work pages, creates and deletes their values, and
// turns values into text and back. A variable's name sits in name_page at the index its slot has
// in var_page, so the two pages must grow in step. Type-specific work goes through the function
// pointers of the slot's type, while vd_live decides whether a slot may be read. main_block_init
// must run before constants are created, since it cuts const_page back to one slot.
int vd_names_known = 0;
static char text_buf[257];

int vd_live(const VARDESC *v)
{
    // A scalar type keeps its value in the word itself, so an int of 0 is live. An array is held
    // by pointer even when its elements are scalar, hence the VF_ARRAY test.
    if (v && !(v->flags & VF_EMPTY) &&
        ((v->type && (v->type->scalar & 1) && !(v->flags & VF_ARRAY)) || v->value.p))
        return 1;
    if_c_error = E_NOTINIT;
    return 0;
}

ARRAY *vd_array(const VARDESC *v)
{
    if (v && (v->flags & VF_ARRAY) && vd_live(v))
        return (ARRAY *)v->value.p;
    if_c_error = E_NOTINIT;
    return 0;
}

/* The string of a live str slot.  A slot of another type (possible only
 * in a damaged code file) is refused before its word is read as a string. */
STRDESC *vd_str(const VARDESC *v)
{
    if (v && !(v->flags & VF_ARRAY) && vd_live(v)) {
        if (v->type == AR_AT(type_table, TYPEDESC, 0))
            return (STRDESC *)v->value.p;
        if_c_error = E_BADTYPE;
        return 0;
    }
    if_c_error = E_NOTINIT;
    return 0;
}

int vd_delete(VARDESC *slot)
{
    if (slot->flags & VF_EMPTY)
        return 1;
    if (slot->flags & VF_ARRAY) {
        ARRAY *a = (ARRAY *)slot->value.p;
        if (a) {
            TYPEDESC *t = slot->type;
            // The test compares before it decrements, so the body runs from top-1 down to begin,
            // and not at all for an array without elements. A failing destroy stops here with the
            // storage still allocated and the slot not empty; a later call skips elements already
            // marked empty.
            for (VARDESC *e = AR_TOP(a, VARDESC); e-- > AR_BEGIN(a, VARDESC);) {
                if (t && t->destroy && !(e->flags & VF_EMPTY) && !t->destroy(0, &e, 1))
                    return 0;
            }
            ar_free(a);
        }
        slot->value.w = 0;
        slot->flags |= VF_EMPTY;
        return 1;
    }
    if (slot->type && slot->type->destroy && !slot->type->destroy(0, &slot, 1))
        return 0;
    slot->flags |= VF_EMPTY;
    return 1;
}

/* ---- names ------------------------------------------------------------------- */

char *vd_name(VARDESC *var)
{
    unsigned i = (unsigned)(var - AR_BEGIN(var_page, VARDESC));
    VARNAME *n = AR_AT(name_page, VARNAME, i);
    // While names are unknown, each call rewrites the stored text: the slot at index 3 gives
    // "var_3".
    if (!vd_names_known)
        snprintf(n->text, sizeof n->text, "%s%u", "var_", i);
    return n->text;
}

void vd_set_name(VARDESC *var, const char *name)
{
    unsigned i = (unsigned)(var - AR_BEGIN(var_page, VARDESC));
    VARNAME *n = AR_AT(name_page, VARNAME, i);
    // strncpy leaves a name of VARNAME_MAX or more characters unterminated, so the last byte is
    // set separately.
    strncpy(n->text, name, VARNAME_MAX);
    n->text[VARNAME_MAX] = 0;
}

/* A name may not be a variable's, a type's, an operation's or a
 * constant's (names and aliases). */
static int name_taken(const char *name)
{
    return nm_find(name, name_page) != NM_NONE || ty_find(name) || op_find(name) ||
           const_find(name);
}

VARDESC *vd_create_var(const char *name, TYPEDESC *type, int isArray)
{
    if_c_error = 0;
    if (name) {
        if (!nm_check(name))
            return 0;
        if (name_taken(name)) {
            if_c_error = E_SAMENAMETYPE;
            return 0;
        }
    }
    VARDESC *v = AR_BEGIN(var_page, VARDESC);
    // A variable slot is free when it has no type. VF_EMPTY cannot tell, because a variable that
    // is created but not yet initialized carries it too.
    while (v < AR_TOP(var_page, VARDESC) && v->type)
        ++v;
    if (v == AR_TOP(var_page, VARDESC)) {
        if (v >= AR_LIMIT(var_page, VARDESC)) {
            if_c_error = E_VARSFULL;
            return 0;
        }
        // v is used again after the growth, so this relies on the page staying at its address.
        env_grow(var_page, var_page->top + sizeof(VARDESC));
        var_page->top += sizeof(VARDESC);
        name_page->mark += sizeof(VARNAME);
        name_page->top += sizeof(VARNAME);
    }
    v->type = type;
    v->refs = 0;
    v->flags = (uint8_t)(VF_EMPTY | (isArray ? VF_ARRAY : 0));
    v->value.w = 0;
    char *text = vd_name(v);
    if (name) {
        strncpy(text, name, VARNAME_MAX);
        text[VARNAME_MAX] = 0;
    }
    return v;
}

VARDESC *vd_create_const(TYPEDESC *type)
{
    VARDESC *v = AR_BEGIN(const_page, VARDESC);
    // Here VF_EMPTY marks a free slot, unlike in var_page, so a deleted constant's slot is reused.
    while (v < AR_TOP(const_page, VARDESC) && !(v->flags & VF_EMPTY))
        ++v;
    if (v == AR_TOP(const_page, VARDESC)) {
        if (v >= AR_LIMIT(const_page, VARDESC)) {
            if_c_error = E_CONSTFULL;
            return 0;
        }
        env_grow(const_page, const_page->top + sizeof(VARDESC));
        const_page->top += sizeof(VARDESC);
    }
    v->type = type;
    v->refs = 0;
    // Nothing below clears VF_EMPTY; that is left to the type's create. If create fails before
    // doing so, the slot remains free.
    v->flags = VF_EMPTY | VF_CONST;
    v->value.w = 0;
    if (!type->create || !type->create(0, &v, 1))
        return 0;
    return v;
}

void main_block_init(void)
{
    // Writes at top but then sets top one slot past begin, so the page must be empty on entry.
    // Without VF_EMPTY the slot is never handed out by vd_create_const.
    VARDESC *v = AR_TOP(const_page, VARDESC);
    env_grow(const_page, (char *)(v + 1));
    v->type = AR_AT(type_table, TYPEDESC, 1);
    v->flags = VF_BLOCK | VF_CONST | VF_RESULT;
    v->refs = 0;
    const_page->top = const_page->begin + sizeof(VARDESC);
}

/* ---- text ----------------------------------------------------------------------- */

const char *vd_to_text(VARDESC *v)
{
    if (!v->type || !v->type->toText)
        return 0;
    STRDESC out;
    out.kind = ST_BOUND;
    st_bind(text_buf, &out, sizeof text_buf);
    if (!v->type->toText(&out, v))
        return 0;
    *out.end = 0;
    // The next call overwrites this text; copy it to keep it.
    return text_buf;
}

/* Outside text (an edit in the IDE): at most 256 bytes are used. */
int vd_set_from_text(const char *text, VARDESC *v)
{
    char cut[257], buf[257];
    if (!v->type || !vd_live(v))
        return 0;
    strncpy(cut, text, 256);
    cut[256] = 0;
    _st_dup_compress(cut, buf);
    // A constant's name wins over the type's own parser, but only if the constant has the slot's
    // type.
    CONSTDESC *c = const_find(buf);
    if (c && c->type == v->type) {
        if (v->type->scalar & 1) {
            v->value.w = c->value;
            return 1;
        }
        // A value that is not scalar goes through assign from a temporary slot; the zeroed flags
        // make that slot count as not empty.
        VARDESC src;
        memset(&src, 0, sizeof src);
        src.value.w = c->value;
        src.type = c->type;
        return v->type->assign ? v->type->assign(v, &src, 1) : 0;
    }
    if (!v->type->fromText || (v->flags & VF_ARRAY))
        return 0;
    STRDESC in;
    st_ctoif(buf, &in);
    return v->type->fromText(&in, v);
}

int vd_copy_value(VARDESC *src, VARDESC *dst)
{
    if (src->type != dst->type || !src->type || !src->type->assign)
        return 0;
    // create prepares dst for assign. Nothing here deletes a value dst already holds.
    if (!src->type->create(0, &dst, 1))
        return 0;
    return src->type->assign(dst, src, 1);
}

int vd_same_const(VARDESC *s, VARDESC *c)
{
    // A deleted constant keeps its type, so the flags are tested before compare reads the value.
    return s->type == c->type && !(s->flags & (VF_EMPTY | VF_ARRAY | VF_BLOCK)) &&
           c->type->compare(s, c, 2) == 0;
}

void vd_str_set(STRDESC *d, const char *p, size_t n)
{
    // With n equal to cap the final zero lands on limit itself, so the storage needs one byte
    // beyond it.
    size_t cap = (size_t)(d->limit - d->begin);
    if (n > cap)
        n = cap;
    char *old_end = d->end;
    // memmove, because p may point into d's own text.
    memmove(d->begin, p, n);
    d->end = d->begin + n;
    // Replacing "abcdef" by "xy" moves end from 6 to 2 and zeroes bytes 2 to 5.
    if (old_end > d->end)
        memset(d->end, 0, (size_t)(old_end - d->end));
    *d->end = 0;
    d->cursor = d->begin;
}

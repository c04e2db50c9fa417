// A small int-like extension type for the loader's test libraries: text
// "<tag><value>", e.g. "x5".  No engine code is linked; texts are written
// into the output string directly.
#ifndef QV_TEST_EXT_SIMPLE_TYPE_H
#define QV_TEST_EXT_SIMPLE_TYPE_H

#include "qv_types.h"
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Serves as both create and reset in simple_type: the slot's value becomes 0 and its empty flag is
// cleared.
int st_create(uintptr_t, VARDESC **slot, uintptr_t)
{
    vw_set_i(*slot, 0);
    (*slot)->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

int st_assign(VARDESC *dst, VARDESC *src, uintptr_t)
{
    dst->value.w = src->value.w;
    return 1;
}

int st_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    // Comparing rather than subtracting keeps the sign right where a difference would overflow.
    return vw_i(a) > vw_i(b) ? 1 : vw_i(a) < vw_i(b) ? -1 : 0;
}

int st_destroy(uintptr_t, VARDESC **slot, uintptr_t)
{
    (*slot)->flags |= VF_EMPTY;
    return 1;
}

int st_totext(STRDESC *out, VARDESC *v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "x%d", (int)vw_i(v));
    size_t n = strlen(buf), room = (size_t)(out->limit - out->begin);
    // Text that does not fit is cut: "x123" with room 3 becomes "x12". The terminator then lands
    // on limit itself, so that byte must be writable.
    if (n > room)
        n = room;
    memcpy(out->begin, buf, n);
    out->end = out->begin + n;
    *out->end = 0;
    out->cursor = out->begin;
    return 1;
}

int st_fromtext(STRDESC *in, VARDESC *v)
{
    if (in->begin[0] != 'x')
        return 0;
    // strtol stops at the first non-digit, so "x5a" gives 5 and a bare "x" gives 0.
    vw_set_i(v, (int32_t)strtol(in->begin + 1, 0, 10));
    return 1;
}

int st_save(VARDESC *out, VARDESC *v)
{
    // Points into v without copying, so v must outlive the use of out.
    out->value.p = &v->value;
    out->type = (TYPEDESC *)(uintptr_t)4;
    return 1;
}

int st_load(VARDESC *, VARDESC *) { return 1; }

TYPEDESC simple_type(const char *name)
{
    TYPEDESC t;
    // Members not set below stay zero.
    memset(&t, 0, sizeof t);
    t.name = name;
    t.create = st_create;
    t.reset = st_create;
    t.assign = st_assign;
    t.compare = st_compare;
    t.destroy = st_destroy;
    t.toText = st_totext;
    t.fromText = st_fromtext;
    t.save = st_save;
    t.load = st_load;
    t.scalar = 1;
    t.ctorOp = (OPERDESC *)(uintptr_t)0x10; // garbage the loader must not keep
    return t;
}

} // namespace

#endif

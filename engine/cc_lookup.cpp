/*
 * cc_lookup.cpp - the compiler's lookups: variables by name, constants by
 * value (see cc_lookup.h for what they answer).
 *
 * During a compile the names page only grows at its mark, and the
 * constants page only at its top (a constant shared away is taken back
 * before it was reported; block constants are never matched), so the
 * chains, extended as the compiler reports, stay in page order and hold
 * every position a scan could match.  A chain walk stops at the first position the scan
 * would not reach; every position it meets is confirmed as the scan would
 * confirm it, so a hash collision only costs a compare.
 */
#include "cc_lookup.h"
#include "env.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <string.h>

static NMCHAINS var_chains;   /* names page positions by name */
static NMCHAINS const_chains; /* constants page positions by type and value */

/* ---- hashing ---------------------------------------------------------------- */

/* A 32-bit mix: every input bit reaches the low bits, which pick the bucket. */
static uint32_t mix(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

/* Constants whose equality the chains know: the built-in value types,
 * whose compare says equal exactly when the keys below are equal. */
static int known_type(const TYPEDESC *t)
{
    return t == TY(TY_STR) || t == TY(TY_BOOL) || t == TY(TY_INT) || t == TY(TY_UINT) ||
           t == TY(TY_FLOAT);
}

/* The key of a constant of a known type, or 0 when its value equals
 * nothing (a float NaN: its type compares it unordered with everything).
 * Floats compare as numbers, so -0 keys as +0. */
static int const_key(const VARDESC *c, uint32_t *key)
{
    const TYPEDESC *t = c->type;
    uint32_t h;
    if (t == TY(TY_STR)) {
        const STRDESC *s = (const STRDESC *)c->value.p;
        h = 2166136261u;
        for (const char *p = s->begin; p < s->end; ++p)
            h = (h ^ (uint8_t)*p) * 16777619u;
    } else if (t == TY(TY_FLOAT)) {
        float f = vw_f(c);
        if (f != f)
            return 0;
        h = f == 0.0f ? 0u : vw_u(c);
    } else {
        h = vw_u(c);
    }
    *key = mix(h ^ (ty_index(t) * 0x9E3779B9u));
    return 1;
}

/* A constant the scan could match: one that holds a value. */
static int const_eligible(const VARDESC *s)
{
    return !(s->flags & (VF_EMPTY | VF_ARRAY | VF_BLOCK));
}

/* ---- start ------------------------------------------------------------------- */

static unsigned page_slots(const ARRAY *page)
{
    return (unsigned)((size_t)(page->limit - page->begin) / page->elemSize);
}

void cc_lookup_start(void)
{
    if (nm_chains_start(&var_chains, page_slots(name_page))) {
        unsigned n = (unsigned)((size_t)(name_page->mark - name_page->begin) / sizeof(VARNAME));
        for (unsigned i = 0; i < n; ++i)
            cc_lookup_var_added(i);
    }
    if (nm_chains_start(&const_chains, page_slots(const_page)))
        for (VARDESC *s = AR_BEGIN(const_page, VARDESC); s < AR_TOP(const_page, VARDESC); ++s)
            cc_lookup_const_added(s);
}

void cc_lookup_free(void)
{
    nm_chains_free(&var_chains);
    nm_chains_free(&const_chains);
}

/* ---- variables ----------------------------------------------------------------- */

void cc_lookup_var_added(unsigned pos)
{
    nm_chains_put(&var_chains, nm_hash(AR_AT(name_page, VARNAME, pos)->text), pos);
}

static int hidden(const VARNAME *n, const char *from, const char *to)
{
    return from && (const char *)n >= from && (const char *)n < to;
}

static VARDESC *scan_var(const char *name, const char *from, const char *to)
{
    unsigned i = 0;
    for (VARNAME *n = AR_BEGIN(name_page, VARNAME); n < AR_TOP(name_page, VARNAME); ++n, ++i)
        if (!hidden(n, from, to) && strcmp(n->text, name) == 0)
            return AR_AT(var_page, VARDESC, i);
    return 0;
}

VARDESC *cc_lookup_var(const char *name, const char *hiddenFrom, const char *hiddenTo)
{
    unsigned top = (unsigned)((size_t)(name_page->top - name_page->begin) / sizeof(VARNAME));
    if (!var_chains.on || top > var_chains.after)
        return scan_var(name, hiddenFrom, hiddenTo);
    for (uint32_t i = nm_chains_first(&var_chains, nm_hash(name)); i != NM_CHAIN_END;
         i = nm_chains_next(&var_chains, i)) {
        if (i >= top)
            break;
        VARNAME *n = AR_AT(name_page, VARNAME, i);
        if (!hidden(n, hiddenFrom, hiddenTo) && strcmp(n->text, name) == 0)
            return AR_AT(var_page, VARDESC, i);
    }
    return 0;
}

/* ---- constants ------------------------------------------------------------------- */

void cc_lookup_const_added(VARDESC *c)
{
    uint32_t key;
    if (!const_chains.on || !known_type(c->type) || !const_eligible(c) || !const_key(c, &key))
        return;
    nm_chains_put(&const_chains, key, (unsigned)(c - AR_BEGIN(const_page, VARDESC)));
}

static int same_const(VARDESC *s, VARDESC *c) { return vd_same_const(s, c); }

static VARDESC *scan_const(VARDESC *c)
{
    for (VARDESC *s = AR_BEGIN(const_page, VARDESC); s < c; ++s)
        if (same_const(s, c))
            return s;
    return 0;
}

VARDESC *cc_lookup_const(VARDESC *c)
{
    uint32_t key, below = (uint32_t)(c - AR_BEGIN(const_page, VARDESC));
    if (!const_chains.on || !known_type(c->type) || !const_key(c, &key))
        return scan_const(c);
    for (uint32_t i = nm_chains_first(&const_chains, key); i != NM_CHAIN_END;
         i = nm_chains_next(&const_chains, i)) {
        if (i >= below)
            break;
        VARDESC *s = AR_AT(const_page, VARDESC, i);
        if (same_const(s, c))
            return s;
    }
    return 0;
}

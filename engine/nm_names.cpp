/* nm_names.cpp - variable names: checking a new name and finding one in a
 * names page; the indexes names are found by (chains of positions by hash,
 * tables of names in nested scopes). */
#include "nm_names.h"
#include "ar_array.h"
#include "cc.h"
#include "const_table.h"
#include "env.h"
#include "op_table.h"
#include "qv_errors.h"
#include "ty_table.h"
#include <stdlib.h>
#include <string.h>

unsigned nm_find(const char *name, ARRAY *names)
{
    unsigned i = 0;
    for (VARNAME *n = AR_BEGIN(names, VARNAME); n < AR_TOP(names, VARNAME); ++n, ++i)
        if (strcmp(n->text, name) == 0)
            return i;
    return NM_NONE;
}

/* A name may not look like a number, and it holds only bytes that the
 * scanner reads as part of a word (lx_word_byte: no blank, control byte
 * or punctuation), '.' and ':' excepted: a name written in a source must
 * read back as itself. */
int nm_check(const char *name)
{
    int bad = name[0] == '+' || name[0] == '-' || (name[0] >= '0' && name[0] <= '9');
    for (const char *s = name; !bad && *s; ++s)
        bad = !lx_word_byte(*s) || *s == '.' || *s == ':';
    if (bad) {
        if_c_error = E_BADNAME;
        return 0;
    }
    return 1;
}

int nm_valid(const char *name)
{
    size_t n = strlen(name);
    if (n == 0 || n > VARNAME_MAX)
        return 0;
    int err = if_c_error;
    int ok = nm_check(name) && !ty_find(name) && !op_find(name) && !const_find(name);
    if_c_error = err;
    return ok;
}

void nm_reset(void) { name_page->mark = name_page->top = name_page->begin; }

/* ---- chains of positions by hash ------------------------------------------ */

int nm_chains_start(NMCHAINS *x, unsigned capacity)
{
    memset(x->head, 0, sizeof x->head);
    memset(x->tail, 0, sizeof x->tail);
    x->after = 0;
    x->on = 0;
    if (capacity > x->capacity) {
        /* Storage that is only ever written where a position is put. */
        uint32_t *next = (uint32_t *)calloc(capacity, sizeof *next);
        if (!next)
            return 0;
        free(x->next);
        x->next = next;
        x->capacity = capacity;
    }
    x->on = 1;
    return 1;
}

void nm_chains_put(NMCHAINS *x, uint32_t hash, unsigned pos)
{
    if (!x->on)
        return;
    if (pos < x->after || pos >= x->capacity) {
        x->on = 0;
        return;
    }
    uint32_t b = hash & (NM_BUCKETS - 1);
    x->next[pos] = 0;
    if (x->tail[b])
        x->next[x->tail[b] - 1] = pos + 1;
    else
        x->head[b] = pos + 1;
    x->tail[b] = pos + 1;
    x->after = pos + 1;
}

void nm_chains_free(NMCHAINS *x)
{
    free(x->next);
    x->next = 0;
    x->capacity = 0;
    x->on = 0;
}

int nm_chains_reserve(NMCHAINS *x, unsigned capacity)
{
    if (!x->on || capacity <= x->capacity)
        return x->on;
    uint32_t *next = (uint32_t *)realloc(x->next, (size_t)capacity * sizeof *next);
    if (!next) {
        x->on = 0;
        return 0;
    }
    x->next = next;
    x->capacity = capacity;
    return 1;
}

/* ---- names in nested scopes ------------------------------------------------ */

/* Room for one more element of an array that doubles. */
static int room_for_one(void **items, unsigned *room, unsigned count, size_t size)
{
    if (count < *room)
        return 1;
    unsigned more = *room ? 2 * *room : 64;
    void *grown = realloc(*items, (size_t)more * size);
    if (!grown)
        return 0;
    *items = grown;
    *room = more;
    return 1;
}

int nm_table_start(NMTABLE *t)
{
    memset(t, 0, sizeof *t);
    t->on = nm_chains_start(&t->chains, 64) &&
            room_for_one((void **)&t->open, &t->scopeRoom, 0, sizeof *t->open);
    if (t->on) {
        t->open[0] = 1;
        t->scopes = 1;
    }
    return t->on;
}

void nm_table_free(NMTABLE *t)
{
    nm_chains_free(&t->chains);
    free(t->entry);
    free(t->open);
    memset(t, 0, sizeof *t);
}

void nm_table_put(NMTABLE *t, const char *text, void *value)
{
    nm_table_put_in(t, t->scope, text, value);
}

void nm_table_put_in(NMTABLE *t, unsigned scope, const char *text, void *value)
{
    if (!t->on)
        return;
    if (!room_for_one((void **)&t->entry, &t->room, t->count, sizeof *t->entry) ||
        !nm_chains_reserve(&t->chains, t->room)) {
        t->on = 0;
        return;
    }
    NMENTRY *e = &t->entry[t->count];
    e->text = text;
    e->value = value;
    e->hash = nm_hash(text);
    e->scope = scope;
    nm_chains_put(&t->chains, e->hash, t->count++);
    t->on = t->chains.on;
}

void *nm_table_find(const NMTABLE *t, const char *name)
{
    if (!t->on)
        return 0;
    uint32_t h = nm_hash(name);
    for (uint32_t i = nm_chains_first(&t->chains, h); i != NM_CHAIN_END;
         i = nm_chains_next(&t->chains, i)) {
        const NMENTRY *e = &t->entry[i];
        if (e->hash == h && t->open[e->scope] && strcmp(e->text, name) == 0)
            return e->value;
    }
    return 0;
}

unsigned nm_table_enter(NMTABLE *t)
{
    unsigned outer = t->scope;
    if (!t->on)
        return outer;
    if (!room_for_one((void **)&t->open, &t->scopeRoom, t->scopes, sizeof *t->open)) {
        t->on = 0;
        return outer;
    }
    t->open[t->scopes] = 1;
    t->scope = t->scopes++;
    return outer;
}

void nm_table_leave(NMTABLE *t, unsigned outer)
{
    if (t->on)
        t->open[t->scope] = 0;
    t->scope = outer;
}

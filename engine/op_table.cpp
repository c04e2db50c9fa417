/*
 * op_table.cpp - the operation table, its lookups and the forms of its
 * records.
 *
 * op_find answers from a hashed index of every name and alias, op_find_name
 * from one of the names alone; each is built on its first lookup after the
 * table or an alias changed (op_index_reset).  An index keeps, for each
 * text, the first record in table order that answers to it, so it answers
 * exactly as a scan of the table would.
 */
#include "op_table.h"
#include "ar_array.h"
#include "nm_names.h"
#include <stdlib.h>
#include <string.h>

ARRAY op_table;

/* Open addressing: record position + 1 per slot, 0 empty.  Two indexes:
 * every name and alias (op_find), and names alone (op_find_name). */
typedef struct OPINDEX {
    uint32_t *slots;
    uint32_t mask;
    const char *table; /* op_table.begin the index was built for */
} OPINDEX;

static OPINDEX op_index, op_name_index;

static void index_free(OPINDEX *x)
{
    free(x->slots);
    x->slots = 0;
    x->table = 0;
}

void op_index_reset(void)
{
    index_free(&op_index);
    index_free(&op_name_index);
}

void op_alias_changed(void) { index_free(&op_index); }

static int op_names_text(const OPERDESC *op, const char *name)
{
    return (op->name && strcmp(op->name, name) == 0) || (op->alias && strcmp(op->alias, name) == 0);
}

static int op_name_is(const OPERDESC *op, const char *name)
{
    return op->name && strcmp(op->name, name) == 0;
}

/* What a record answers to in an index: its name and alias, or its name. */
typedef int (*OPMATCH)(const OPERDESC *op, const char *name);

static void index_put(OPINDEX *x, OPMATCH match, const char *text, uint32_t pos)
{
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    for (uint32_t h = nm_hash(text) & x->mask;; h = (h + 1) & x->mask) {
        if (!x->slots[h]) {
            x->slots[h] = pos + 1;
            return;
        }
        if (match(&ops[x->slots[h] - 1], text))
            return; /* an earlier record has it already */
    }
}

static int index_build(OPINDEX *x, OPMATCH match)
{
    uint32_t n = ar_count(&op_table), size = 64;
    while (size < 4 * n)
        size <<= 1;
    x->slots = (uint32_t *)calloc(size, sizeof *x->slots);
    if (!x->slots)
        return 0;
    x->mask = size - 1;
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    for (uint32_t i = 0; i < n; ++i) {
        if (ops[i].name)
            index_put(x, match, ops[i].name, i);
        if (ops[i].alias && match == op_names_text)
            index_put(x, match, ops[i].alias, i);
    }
    x->table = op_table.begin;
    return 1;
}

/* The first record, in table order, that match accepts for name. */
static OPERDESC *index_find(OPINDEX *x, OPMATCH match, const char *name)
{
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    if (x->table != op_table.begin || !x->slots) {
        index_free(x);
        if (!ops || !index_build(x, match)) {
            /* No table yet, or no memory for the index: scan. */
            for (OPERDESC *op = ops; op < AR_TOP(&op_table, OPERDESC); ++op)
                if (match(op, name))
                    return op;
            return 0;
        }
    }
    for (uint32_t h = nm_hash(name) & x->mask; x->slots[h]; h = (h + 1) & x->mask)
        if (match(&ops[x->slots[h] - 1], name))
            return &ops[x->slots[h] - 1];
    return 0;
}

OPERDESC *op_find(const char *name)
{
    return index_find(&op_index, op_names_text, name);
}

OPERDESC *op_find_name(const char *name)
{
    return index_find(&op_name_index, op_name_is, name);
}

const char *op_display_name(const OPERDESC *op) { return op->alias ? op->alias : op->name; }

/* Bit 0: same-type parameters, bit 1: variable count, bit 2: a maximum. */
unsigned op_form(const OPERDESC *op)
{
    return ((op->flags & OF_SAMETYPE) ? 1u : 0u) + ((op->flags & OF_VARCOUNT) ? 2u : 0u) +
           (op->maxParams ? 4u : 0u);
}

unsigned op_ndesc(const OPERDESC *op)
{
    return op_form(op) == 6 ? op->maxParams : op->minParams;
}

/*
 * op_table.cpp - the operation table, its lookups and the forms of its
 * records.
 *
 * op_find answers from a hashed index of every name and alias, built on
 * the first lookup after the table or an alias changed (op_index_reset).
 * The index keeps, for each text, the first record in table order whose
 * name or alias it is, so it answers exactly as a scan of the table would.
 */
#include "op_table.h"
#include "ar_array.h"
#include "nm_names.h"
#include <stdlib.h>
#include <string.h>

ARRAY op_table;

/* Open addressing: record position + 1 per slot, 0 empty. */
static uint32_t *op_index;
static uint32_t op_index_mask;
static const char *op_index_table; /* op_table.begin the index was built for */

void op_index_reset(void)
{
    free(op_index);
    op_index = 0;
    op_index_table = 0;
}

static int op_names_text(const OPERDESC *op, const char *name)
{
    return (op->name && strcmp(op->name, name) == 0) || (op->alias && strcmp(op->alias, name) == 0);
}

static void index_put(const char *text, uint32_t pos)
{
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    for (uint32_t h = nm_hash(text) & op_index_mask;; h = (h + 1) & op_index_mask) {
        if (!op_index[h]) {
            op_index[h] = pos + 1;
            return;
        }
        if (op_names_text(&ops[op_index[h] - 1], text))
            return; /* an earlier record has it already */
    }
}

static int index_build(void)
{
    uint32_t n = ar_count(&op_table), size = 64;
    while (size < 4 * n)
        size <<= 1;
    op_index = (uint32_t *)calloc(size, sizeof *op_index);
    if (!op_index)
        return 0;
    op_index_mask = size - 1;
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    for (uint32_t i = 0; i < n; ++i) {
        if (ops[i].name)
            index_put(ops[i].name, i);
        if (ops[i].alias)
            index_put(ops[i].alias, i);
    }
    op_index_table = op_table.begin;
    return 1;
}

OPERDESC *op_find(const char *name)
{
    OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    if (op_index_table != op_table.begin || !op_index) {
        op_index_reset();
        if (!ops || !index_build()) {
            /* No table yet, or no memory for the index: scan. */
            for (OPERDESC *op = ops; op < AR_TOP(&op_table, OPERDESC); ++op)
                if (op_names_text(op, name))
                    return op;
            return 0;
        }
    }
    for (uint32_t h = nm_hash(name) & op_index_mask; op_index[h]; h = (h + 1) & op_index_mask)
        if (op_names_text(&ops[op_index[h] - 1], name))
            return &ops[op_index[h] - 1];
    return 0;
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

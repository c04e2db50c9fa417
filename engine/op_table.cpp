/* op_table.cpp - the operation table, its lookups and the forms of its
 * records. */
#include "op_table.h"
#include "ar_array.h"
#include <string.h>

ARRAY op_table;

OPERDESC *op_find(const char *name)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
        if ((op->name && strcmp(op->name, name) == 0) || (op->alias && strcmp(op->alias, name) == 0))
            return op;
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

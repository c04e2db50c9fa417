/*
 * pd_rules.cpp - what a parameter position of an operation admits (see
 * pd_rules.h).
 *
 * The form of an operation (op_form: bit 0 same-type parameters, bit 1 a
 * variable count, bit 2 a maximum) decides which descriptor describes a
 * position: its own, the last required one repeated, or the one that ends
 * a form-4 list.  Forms 1 and 5 expect every later position to have the
 * type position 0 was compiled to; a type constructor standing alone (form
 * 2 as a statement) declares, and every position then has its type.
 */
#include "pd_rules.h"
#include "op_table.h"
#include "qv_errors.h"
#include <string.h>

const PARDESC *pd_at(const OPERDESC *op, unsigned k) { return op->params ? &op->params[k] : 0; }

const PARDESC *pd_list_end(const OPERDESC *op)
{
    if (!op->params)
        return 0;
    unsigned from = op->minParams ? op->minParams - 1 : 0, last = op_ndesc(op);
    for (unsigned k = from; k <= last; ++k)
        if (!op->params[k].type)
            return &op->params[k];
    return 0;
}

static void expect_from(PDEXPECT *e, const PARDESC *pd)
{
    memset(e, 0, sizeof *e);
    if (!pd)
        return;
    e->mustVar = pd->flags & PF_VARIABLE;
    e->arrMode = pd_arrmode(pd);
    e->nalts = pd_nalts(pd);
    if (e->nalts)
        e->alts = (TYPEDESC **)pd->type;
    else
        e->single = (TYPEDESC *)pd->type;
}

/* The descriptor of the required positions, repeated after them. */
static unsigned repeated(const OPERDESC *op, unsigned i)
{
    unsigned min = op->minParams;
    return i < min ? i : min ? min - 1 : 0;
}

int pd_expect(PDEXPECT *e, const OPERDESC *op, unsigned i, int statement, TYPEDESC *firstType,
              unsigned limit)
{
    unsigned min = op->minParams, max = op->maxParams, form = op_form(op);
    memset(e, 0, sizeof *e);
    switch (form) {
    case 0:
        if (i >= min)
            return E_TOOMANYPARAMS;
        expect_from(e, pd_at(op, i));
        break;
    case 1:
    case 5:
        if (i >= (form == 1 ? min : max))
            return E_TOOMANYPARAMS;
        expect_from(e, pd_at(op, repeated(op, i)));
        if (i == 0) {
            e->single = 0; /* free, within the first descriptor's alternatives */
        } else {
            e->single = firstType;
            e->nalts = 0;
            e->alts = 0;
        }
        break;
    case 2:
        if (statement) {
            if (i >= limit)
                return E_TOOMANYPARAMS;
            e->single = op->retType; /* a declaration */
        } else {
            if (i > 0)
                return E_EXTRAPARAM;
            expect_from(e, pd_at(op, 0));
            e->single = 0;
            e->mustVar = 0;
            e->arrMode = 0;
        }
        break;
    case 3:
    case 7:
        if (form == 3 ? i >= limit : i >= max)
            return form == 3 ? E_TOOMANYPARAMS : E_EXTRAPARAM;
        if (i < min)
            expect_from(e, pd_at(op, i));
        else if (min)
            expect_from(e, pd_at(op, min - 1));
        break;
    case 4:
        if (i >= max)
            return E_TOOMANYPARAMS;
        if (i < min) {
            expect_from(e, pd_at(op, i));
        } else {
            const PARDESC *end = pd_list_end(op);
            if (end) {
                e->mustVar = end->flags & PF_VARIABLE;
                e->arrMode = pd_arrmode(end);
            }
        }
        break;
    case 6:
        if (i >= max)
            return E_EXTRAPARAM;
        expect_from(e, pd_at(op, i));
        break;
    }
    return 0;
}

int pd_in_alts(const PDEXPECT *e, const TYPEDESC *t)
{
    for (unsigned k = 0; k < e->nalts; ++k)
        if (e->alts[k] == t)
            return 1;
    return 0;
}

int pd_settles_type(const OPERDESC *op, unsigned i)
{
    if ((op->flags & (OF_SAMETYPE | OF_VARCOUNT)) || !op->maxParams)
        return i == 0;
    /* A linked table always ends with an untyped descriptor. */
    for (unsigned k = 0; k <= op_ndesc(op); ++k)
        if (!op->params || !op->params[k].type)
            return k == i;
    return 0;
}

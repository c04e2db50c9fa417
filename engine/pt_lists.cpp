/*
 * pt_lists.cpp - the choice lists the IDE offers for a position or a
 * statement (see pt_rules.h), built from the parameter rules.
 *
 * Every list is a new array of pointers (free() it) sized for the whole
 * table it scans, so that no list is ever cut short; count receives the
 * entries used.  The constant, named-constant and variable lists are null
 * (count untouched) for a position no type can be given to; the
 * operations list is then empty.
 */
#include "pt_rules.h"
#include "const_table.h"
#include "op_table.h"
#include "pd_rules.h"
#include "qv_errors.h"
#include <stdlib.h>

static void **new_list(unsigned entries)
{
    void **list = (void **)malloc((entries ? entries : 1) * sizeof(void *));
    if (!list)
        if_c_error = E_TREEMEM;
    return list;
}

static unsigned op_count(void) { return ar_count(&op_table); }

static OPERDESC *op_at(unsigned k) { return AR_AT(&op_table, OPERDESC, k); }

/* ---- statements -------------------------------------------------------------------- */

OPERDESC **pt_statement_ops(int *count)
{
    unsigned n = op_count(), used = 0;
    OPERDESC **list = (OPERDESC **)new_list(n);
    if (!list)
        return 0;
    for (unsigned k = 0; k < n; ++k) {
        OPERDESC *op = op_at(k);
        /* A value that must be used cannot stand alone. */
        if ((op->flags & (OF_VALUE | OF_IGNORE)) != OF_VALUE)
            list[used++] = op;
    }
    *count = (int)used;
    return list;
}

/* ---- constants ----------------------------------------------------------------------- */

VARDESC **pt_par_const_choices(CallParameter *p, int *count)
{
    if (pt_par_type_rule(p) == PT_RULE_NONE)
        return 0;
    unsigned n = ar_count(const_page), used = 0;
    VARDESC **list = (VARDESC **)new_list(n);
    if (!list)
        return 0;
    for (unsigned k = 0; k < n; ++k) {
        VARDESC *v = AR_AT(const_page, VARDESC, k);
        /* A block constant belongs to the one position that holds its
         * block: offered elsewhere it would be bound without its block. */
        if (!(v->flags & (VF_EMPTY | VF_BLOCK)) && v->type && pt_par_accepts_type(p, v->type))
            list[used++] = v;
    }
    *count = (int)used;
    return list;
}

CONSTDESC **pt_par_named_const_choices(CallParameter *p, int *count)
{
    if (pt_par_type_rule(p) == PT_RULE_NONE)
        return 0;
    unsigned n = const_table ? ar_count(const_table) : 0, used = 0;
    CONSTDESC **list = (CONSTDESC **)new_list(n);
    if (!list)
        return 0;
    for (unsigned k = 0; k < n; ++k) {
        CONSTDESC *c = AR_AT(const_table, CONSTDESC, k);
        if (c->type && pt_par_accepts_type(p, c->type))
            list[used++] = c;
    }
    *count = (int)used;
    return list;
}

/* ---- variables ----------------------------------------------------------------------- */

/* The variables a declaration statement declares, in position order: each
 * bound variable (initial-value constants skipped) and the array of each
 * indexing call. */
static void add_declared(OperationCall *decl, VARDESC **list, unsigned *used)
{
    for (CallParameter *q = decl->first; q->next && *used < PT_VAR_CHOICES; q = q->next) {
        VARDESC *v = q->value;
        if (q->call)
            v = q->call->kind == PT_INDEX && q->call->count ? q->call->first->value : 0;
        if (v && v->type && !(v->flags & VF_CONST))
            list[(*used)++] = v;
    }
}

/* A name a declaration statement declares: one of its positions, or the
 * array of an indexing filling one.  The text compiler reads every name
 * there as a new variable, so no variable is offered. */
static int declares_name(const CallParameter *p)
{
    const OperationCall *c = p->owner;
    if (c->kind == PT_INDEX) {
        if (p != c->first || !c->owner)
            return 0;
        c = c->owner->owner;
    }
    return !c->owner && !c->detached && pt_op_ctor_type((OperationCall *)c) != 0;
}

VARDESC **pt_par_var_choices(CallParameter *p, int *count)
{
    if (pt_par_type_rule(p) == PT_RULE_NONE)
        return 0;
    VARDESC **list = (VARDESC **)new_list(PT_VAR_CHOICES);
    if (!list)
        return 0;
    unsigned used = 0;
    if (declares_name(p)) {
        *count = 0;
        return list;
    }
    /* Backwards from the position's statement, then from the statement
     * that holds each enclosing block: nearest declarations first. */
    for (OperationCall *s = pt_par_statement(p); s;) {
        for (OperationCall *d = s->prev; d; d = d->prev) {
            TYPEDESC *t = pt_op_ctor_type(d);
            if (t && pt_par_accepts_type(p, t))
                add_declared(d, list, &used);
        }
        OperationBlock *b = s->block;
        s = b && b->owner ? pt_par_statement(b->owner) : 0;
    }
    *count = (int)used;
    return list;
}

/* ---- operations ---------------------------------------------------------------------- */

OPERDESC **pt_par_op_choices(CallParameter *p, int *count)
{
    unsigned n = op_count(), used = 0;
    OPERDESC **list = (OPERDESC **)malloc((n ? n : 1) * sizeof(OPERDESC *));
    if (!list)
        return 0;
    /* A position where only a name can stand takes no call. */
    if (pt_par_type_rule(p) != PT_RULE_NONE && !pt_par_takes_name_only(p)) {
        for (unsigned k = 0; k < n; ++k) {
            OPERDESC *op = op_at(k);
            if (!(op->flags & OF_VALUE))
                continue;
            /* Without a fixed return type the result follows the call's
             * parameters and cannot be judged here. */
            if (!op->retType || pt_par_accepts_type(p, op->retType))
                list[used++] = op;
        }
    }
    *count = (int)used;
    return list;
}

/* Whether two descriptors agree in type, array mode, alternatives and the
 * must-be-a-variable bit.  Every linked operation has its own copy of its
 * alternatives, so alternatives are compared by their types. */
static int same_desc(const PARDESC *a, const PARDESC *b)
{
    const uint32_t bits = PF_VARIABLE | PF_ARRMASK | (0x7FFu << PF_ALTSHIFT);
    if ((a->flags & bits) != (b->flags & bits))
        return 0;
    unsigned n = pd_nalts(a);
    if (!n)
        return a->type == b->type;
    TYPEDESC **x = (TYPEDESC **)a->type, **y = (TYPEDESC **)b->type;
    for (unsigned k = 0; k < n; ++k)
        if (x[k] != y[k])
            return 0;
    return 1;
}

static int can_replace(const OPERDESC *op, const OPERDESC *d)
{
    if ((d->flags & OF_VALUE) && d->retType != op->retType)
        return 0;
    if (op_form(d) != op_form(op) || op_ndesc(d) != op_ndesc(op))
        return 0;
    for (unsigned k = 0; k < op_ndesc(op); ++k) {
        const PARDESC *a = pd_at(op, k), *b = pd_at(d, k);
        if (!a || !b)
            return !a && !b;
        if (!same_desc(a, b))
            return 0;
    }
    return 1;
}

OPERDESC **pt_op_replacements(OperationCall *c, int *count)
{
    unsigned n = op_count(), used = 0;
    OPERDESC **list = (OPERDESC **)malloc((n ? n : 1) * sizeof(OPERDESC *));
    if (!list) {
        *count = 0;
        return 0;
    }
    /* The counts compared are op_ndesc's: max for form 6, min otherwise. */
    if (c->desc)
        for (unsigned k = 0; k < n; ++k)
            if (can_replace(c->desc, op_at(k)))
                list[used++] = op_at(k);
    *count = (int)used;
    return list;
}

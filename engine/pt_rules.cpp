/*
 * pt_rules.cpp - what a position of the program tree may hold (see
 * pt_rules.h): derived on demand from the operation's form (op_form), its
 * parameter descriptors and what the neighbouring positions hold.
 *
 * Notation: position i of a call of op with descriptors D[0..], min =
 * minParams, max = maxParams.  A linked operation has op_ndesc(op)
 * descriptors and one zeroed untyped descriptor after them; desc() never
 * reads beyond that one.  The end sentinel of a call stands for the
 * position an append would add, so its index counts as the call's count
 * (the sentinel's own index field is 0).
 *
 * Which descriptor describes a position:
 *   forms 0, 1, 6   their own, D[i];
 *   form 2          none (a declaration takes the declared type);
 *   forms 3, 5, 7   D[i] while i < min, then D[min-1] repeated;
 *   form 4          D[i] while i < min, then the list's tail descriptor
 *                   (pd_list_end) for what a value must be, D[min-1] for
 *                   its label.
 * A nested call or a detached (clipboard) call yields a value; a type
 * constructor standing as a statement declares variables instead.
 */
#include "pt_rules.h"
#include "op_table.h"
#include "pd_rules.h"
#include "ty_builtin.h"
#include "vd_values.h"

/* Positions of an open-count call standing as a statement: as many as the
 * text compiler takes. */
#define PT_OPEN_PARAMS 32u

/* ---- helpers ------------------------------------------------------------------ */

static unsigned par_index(const CallParameter *p) { return p->next ? p->index : p->owner->count; }

static int yields_value(const OperationCall *c) { return c->owner || c->detached; }

static int is_sentinel(const CallParameter *p) { return !p->next; }

/* D[k], 0 past the trailing untyped descriptor or without descriptors. */
static const PARDESC *desc(const OPERDESC *op, unsigned k)
{
    return op->params && k <= op_ndesc(op) ? pd_at(op, k) : 0;
}

/* D[i] while i < min, then D[min-1]; 0 with min 0 past the start. */
static const PARDESC *repeated(const OPERDESC *op, unsigned i)
{
    unsigned min = op->minParams;
    return i < min ? desc(op, i) : min ? desc(op, min - 1) : 0;
}

/* The descriptor that says what position i holds: label (tail 0) or value
 * (tail 1: form 4 then follows its tail descriptor). */
static const PARDESC *own_desc(const OPERDESC *op, unsigned i, int tail)
{
    switch (op_form(op)) {
    case 0:
    case 1:
    case 6:
        return desc(op, i);
    case 2:
        return 0;
    case 4:
        if (i >= op->minParams && tail)
            return pd_list_end(op);
        return repeated(op, i);
    default: /* 3, 5, 7 */
        return repeated(op, i);
    }
}

/* The descriptor whose type word pt_par_expected_type answers.  Form 0
 * takes the position's own descriptor, as form 6 does, so that a
 * descriptor with alternatives gives them to its own position. */
static const PARDESC *expected_desc(const CallParameter *p)
{
    const OperationCall *c = p->owner;
    const OPERDESC *op = c->desc;
    if (c->kind == PT_INDEX || !op)
        return 0;
    unsigned i = par_index(p), min = op->minParams;
    const PARDESC *d0 = desc(op, 0);
    int nestedAlts = yields_value(c) && d0 && pd_nalts(d0);
    switch (op_form(op)) {
    case 0:
    case 6:
        return desc(op, i);
    case 1:
    case 5:
        return i == 0 ? d0 : nestedAlts ? d0 : 0;
    case 2:
        return nestedAlts ? d0 : 0;
    case 4:
        return i < min ? desc(op, i) : 0;
    default: /* 3, 7 */
        return repeated(op, i);
    }
}

/* Rule of a descriptor that gives the type: none or untyped any type,
 * alternatives one of them, else its one type. */
static int rule_of(const PARDESC *pd)
{
    if (!pd || !pd->type)
        return PT_RULE_ANY;
    return pd_nalts(pd) ? PT_RULE_ALTS : PT_RULE_ONE;
}

/* The position before p (p may be the sentinel), or 0. */
static CallParameter *before_par(CallParameter *p)
{
    CallParameter *q = p->owner->first;
    if (q == p)
        return 0;
    while (q->next && q->next != p)
        q = q->next;
    return q->next == p ? q : 0;
}

static int holds_variable(const CallParameter *p)
{
    return !p->call && p->value && !(p->value->flags & VF_CONST);
}

/* ---- counts and descriptors --------------------------------------------------- */

unsigned pt_op_max_params(OperationCall *c)
{
    if (c->kind == PT_INDEX)
        return 2;
    const OPERDESC *op = c->desc;
    if (!op)
        return 0;
    switch (op_form(op)) {
    case 0:
    case 1:
        return op->minParams;
    case 2:
        return yields_value(c) ? op->minParams : PT_OPEN_PARAMS;
    case 3:
        return PT_OPEN_PARAMS;
    default:
        return op->maxParams;
    }
}

const char *pt_par_label(CallParameter *p, int name)
{
    const OPERDESC *op = p->owner->desc;
    if (!op || p->owner->kind == PT_INDEX)
        return 0;
    const PARDESC *pd = own_desc(op, par_index(p), 0);
    return pd ? (name ? pd->name : pd->descr) : 0;
}

void *pt_par_expected_type(CallParameter *p)
{
    const PARDESC *pd = expected_desc(p);
    return pd ? pd->type : 0;
}

unsigned pt_par_alt_count(CallParameter *p)
{
    const PARDESC *pd = expected_desc(p);
    return pd ? pd_nalts(pd) : 0;
}

/* ---- types ------------------------------------------------------------------------ */

int pt_par_type_rule(CallParameter *p)
{
    OperationCall *c = p->owner;
    unsigned i = par_index(p);
    if (c->kind == PT_INDEX)
        return i == 1 ? PT_RULE_ONE : i == 0 ? PT_RULE_ANY : PT_RULE_NONE;
    const OPERDESC *op = c->desc;
    if (!op)
        return PT_RULE_NONE;
    unsigned min = op->minParams;
    switch (op_form(op)) {
    case 0:
    case 2:
    case 6: {
        const PARDESC *pd = expected_desc(p);
        return pd && pd_nalts(pd) ? PT_RULE_ALTS : PT_RULE_ONE;
    }
    case 1:
    case 5:
        /* Every position takes the type of what fills the first one; until
         * it is typed only the first position can be given a type. */
        if (pt_par_type(c->first))
            return PT_RULE_ONE;
        if (i > 0)
            return PT_RULE_NONE;
        return desc(op, 0) && pd_nalts(desc(op, 0)) ? PT_RULE_ALTS : PT_RULE_ANY;
    case 4:
        return i >= min ? PT_RULE_ANY : rule_of(desc(op, i));
    default: /* 3, 7: an operation without required positions takes any
                value in its optional ones, as the text compiler does */
        return rule_of(repeated(op, i));
    }
}

TYPEDESC *pt_par_required_type(CallParameter *p)
{
    if (pt_par_type_rule(p) != PT_RULE_ONE)
        return 0;
    OperationCall *c = p->owner;
    unsigned i = par_index(p);
    if (c->kind == PT_INDEX)
        return i == 1 ? TY(TY_UINT) : 0;
    const OPERDESC *op = c->desc;
    const PARDESC *pd = 0;
    switch (op_form(op)) {
    case 0:
    case 6:
        pd = desc(op, i);
        break;
    case 1:
    case 5:
        return pt_par_type(c->first);
    case 2:
        return op->retType;
    case 4:
        pd = i < op->minParams ? desc(op, i) : 0;
        break;
    default: /* 3, 7 */
        pd = repeated(op, i);
        break;
    }
    return pd ? (TYPEDESC *)pd->type : 0;
}

static int rule_accepts(CallParameter *p, TYPEDESC *t)
{
    switch (pt_par_type_rule(p)) {
    case PT_RULE_ANY:
        return 1;
    case PT_RULE_ALTS: {
        if (!t)
            return 1;
        TYPEDESC **alts = (TYPEDESC **)pt_par_expected_type(p);
        unsigned n = pt_par_alt_count(p);
        for (unsigned k = 0; k < n; ++k)
            if (alts[k] == t)
                return 1;
        return 0;
    }
    case PT_RULE_ONE: {
        TYPEDESC *req = pt_par_required_type(p);
        return !req || t == req || converted(t, req) != 0;
    }
    default:
        return 0;
    }
}

/* A type at the position that settles a nested call's result type (an
 * operation without a return type of its own) becomes the call's type, so
 * the position the call fills must take it too, as the text compiler
 * checks the call's result there. */
int pt_par_accepts_type(CallParameter *p, TYPEDESC *t)
{
    if (!rule_accepts(p, t))
        return 0;
    OperationCall *c = p->owner;
    if (t && p->next && c->owner && c->kind != PT_INDEX && c->desc && !c->desc->retType &&
        pd_settles_type(c->desc, p->index))
        return pt_par_accepts_type(c->owner, t);
    return 1;
}

/* The text compiler's rules (pd_expect) rather than the tree's, which read
 * a filled first position as requiring the type it holds. */
TYPEDESC *pt_par_literal_type(CallParameter *p, TYPEDESC *own)
{
    OperationCall *c = p->owner;
    if (c->kind == PT_INDEX)
        return p == c->first ? own : TY(TY_UINT);
    OPERDESC *op = c->desc;
    if (!op)
        return own;
    int statement = !c->owner && !c->detached;
    unsigned i = p->index;
    PDEXPECT e;
    if (pd_expect(&e, op, i, statement, pt_par_type(c->first), PT_OPEN_PARAMS))
        return own;
    int firstFree = i == 0 && (op->flags & OF_SAMETYPE) && (!op->params || !op->params[0].type);
    return e.single && !e.nalts && !firstFree ? e.single : own;
}

/* ---- variables and arrays --------------------------------------------------------- */

/* A declaration statement reads as variables, each optionally followed by
 * one initial-value constant: a position right after a variable may hold
 * its initial value when the declared type can be assigned. */
static int decl_needs_var(CallParameter *p)
{
    OperationCall *c = p->owner;
    if (yields_value(c))
        return 0; /* a conversion call */
    TYPEDESC *t = c->desc->retType;
    CallParameter *prev = par_index(p) > 0 ? before_par(p) : 0;
    if (!prev || !t || !t->assign || prev->call || !prev->value || !prev->value->type)
        return 1;
    return (prev->value->flags & VF_CONST) != 0;
}

int pt_par_needs_var(CallParameter *p)
{
    OperationCall *c = p->owner;
    const OPERDESC *op = c->desc;
    if (c->kind == PT_INDEX || !op)
        return 0;
    if (op_form(op) == 2)
        return decl_needs_var(p);
    const PARDESC *pd = own_desc(op, par_index(p), 1);
    return pd ? (int)(pd->flags & PF_VARIABLE) : 0;
}

int pt_par_takes_name_only(CallParameter *p)
{
    OperationCall *c = p->owner;
    if (c->kind == PT_INDEX)
        return p == c->first;
    return pt_par_needs_var(p);
}

unsigned pt_par_array_mode(CallParameter *p)
{
    OperationCall *c = p->owner;
    if (c->kind == PT_INDEX)
        return par_index(p) == 0 ? 2 : 0;
    const OPERDESC *op = c->desc;
    if (!op)
        return 0;
    const PARDESC *pd = own_desc(op, par_index(p), 1);
    return pd ? pd_arrmode(pd) : 0;
}

/* ---- inserting and deleting positions --------------------------------------------- */

int pt_par_can_insert(CallParameter *before)
{
    OperationCall *c = before->owner;
    if (c->kind == PT_INDEX)
        return c->count < 2;
    if (!pt_checks_on())
        return 1;
    const OPERDESC *op = c->desc;
    if (!op || c->count >= pt_op_max_params(c))
        return 0;
    unsigned min = op->minParams;
    int end = is_sentinel(before);
    switch (op_form(op)) {
    case 0:
    case 1:
        return 0;
    case 2:
        /* Never between a variable and its initial value, nor before a
         * conversion's argument. */
        if (end)
            return 1;
        if (!pt_par_is_bound(before))
            return 1;
        return holds_variable(before);
    case 6:
        return end;
    default: /* 3, 4, 5, 7 */
        return end || (min && before->index >= min - 1);
    }
}

int pt_par_can_delete(CallParameter *p)
{
    if (is_sentinel(p))
        return 0;
    if (!pt_checks_on())
        return 1;
    OperationCall *c = p->owner;
    const OPERDESC *op = c->desc;
    if (c->kind == PT_INDEX || !op)
        return 0;
    unsigned i = p->index, min = op->minParams;
    switch (op_form(op)) {
    case 0:
    case 1:
        return 0;
    case 2:
        return c->count > 1;
    case 5:
    case 6:
        return i >= min;
    default: /* 3, 4, 7: the repeated positions, down to the required count;
                every position is optional when none is required */
        if (!min)
            return 1;
        if (i < min - 1 || c->count == min)
            return 0;
        /* The positions after p slide down by one, so the last required
         * one may go only when the next is of its kind: in form 4 a
         * typed D[min-1] is followed by the untyped tail (call's block
         * by its values). */
        return own_desc(op, i, 1) == own_desc(op, i + 1, 1);
    }
}

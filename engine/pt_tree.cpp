/*
 * pt_tree.cpp - program tree nodes and the queries over them: what fills a
 * position, result types, names, and the walks in program order (search,
 * unbound positions, variables by name).
 *
 * Layout the walks rely on:
 *   - a call's positions run from first along next to its sentinel endPar
 *     (next 0); a position's index is its place among them, the sentinel's
 *     index is 0;
 *   - a block's statements run from first along next to its sentinel end
 *     (block set, next 0); prev links run back the same way, and end.prev is
 *     the last statement (0 for an empty block);
 *   - a nested call's owner is the position it fills; a block's owner is the
 *     position that holds it (0 for the root and for a clipboard block).
 * Program order: the statements of a block in turn; within a call its
 * positions in index order; a nested call's positions stand in the place of
 * the position it fills.
 */
#include "pt_tree.h"
#include "op_table.h"
#include "pd_rules.h"
#include "env.h"
#include "qv_errors.h"
#include "vd_values.h"
#include <new>
#include <string.h>

unsigned long pt_visits;

/* ---- nodes ---------------------------------------------------------------- */
/* Nodes hold an atomic (the breakpoint byte), so they are made with new:
 * value-initialised, every field 0. */

CallParameter *pt_par_new(void)
{
    CallParameter *p = new (std::nothrow) CallParameter();
    if (!p)
        if_c_error = E_TREEMEM;
    return p;
}

static void call_init(OperationCall *c)
{
    c->first = &c->endPar;
    c->endPar.owner = c;
}

OperationCall *pt_call_new(void)
{
    OperationCall *c = new (std::nothrow) OperationCall();
    if (!c) {
        if_c_error = E_TREEMEM;
        return 0;
    }
    call_init(c);
    return c;
}

OperationBlock *pt_block_new(uint32_t depth)
{
    OperationBlock *b = new (std::nothrow) OperationBlock();
    if (!b) {
        if_c_error = E_TREEMEM;
        return 0;
    }
    b->indent = 4;
    b->depth = depth;
    call_init(&b->end);
    b->end.block = b;
    b->first = &b->end;
    return b;
}

void pt_par_free(CallParameter *p) { delete p; }
void pt_call_free(OperationCall *c) { delete c; }
void pt_block_free(OperationBlock *b) { delete b; }

/* ---- positions ---------------------------------------------------------------- */

CallParameter *pt_par_prev(CallParameter *p)
{
    CallParameter *q = p->owner->first;
    if (q == p)
        return 0;
    while (q->next != p)
        q = q->next;
    return q;
}

OperationCall *pt_par_op(CallParameter *p) { return p->call; }

OperationCall *pt_par_statement(CallParameter *p)
{
    OperationCall *c = p->owner;
    while (c->owner)
        c = c->owner->owner;
    return c;
}

OperationCall *pt_op_statement(OperationCall *c)
{
    return c->owner ? pt_par_statement(c->owner) : c;
}

int pt_par_is_bound(const CallParameter *p)
{
    return p && (p->value || p->call || p->block);
}

/* An indexing call whose array variable was deleted reads as unbound: the
 * whole indexing goes. */
VARDESC *pt_par_value(CallParameter *p)
{
    OperationCall *c = p->call;
    if (c && c->kind == PT_INDEX) {
        VARDESC *a = c->first->value;
        if (c->first->next && a && !(a->flags & VF_CONST) && !a->type) {
            pt_par_clear(p);
            return 0;
        }
    }
    return p->value;
}

TYPEDESC *pt_par_type(CallParameter *p)
{
    if (p->call)
        return pt_op_result_type(p->call);
    return p->value ? p->value->type : 0;
}

CallParameter *pt_par_find_block(CallParameter *p)
{
    for (; p->next; p = p->next) {
        if (p->block)
            return p;
        if (p->call) {
            CallParameter *q = pt_par_find_block(p->call->first);
            if (q)
                return q;
        }
    }
    return 0;
}

/* ---- calls ----------------------------------------------------------------------- */

/* Without a return type of its own a call takes the type of the position
 * pd_settles_type names (the same rule the text compiler follows); a nested
 * call there passes the question on. */
TYPEDESC *pt_op_result_type(OperationCall *c)
{
    for (;;) {
        if (!c->owner && !c->detached)
            return 0;
        if (c->kind == PT_INDEX) {
            CallParameter *a = c->first;
            return a->next && a->value ? a->value->type : 0;
        }
        OPERDESC *op = c->desc;
        if (!op)
            return 0;
        if (op->retType)
            return op->retType;
        CallParameter *p = c->first;
        while (p->next && !pd_settles_type(op, p->index))
            p = p->next;
        if (!p->next)
            return 0;
        if (!p->call)
            return p->value ? p->value->type : 0;
        c = p->call;
    }
}

TYPEDESC *pt_op_ctor_type(OperationCall *c)
{
    return c->desc && (c->desc->flags & OF_CTOR) ? c->desc->retType : 0;
}

int pt_op_is_declaration(const OperationCall *c)
{
    return c && !c->owner && c->block && c->desc && (c->desc->flags & OF_CTOR) &&
           c->desc->retType;
}

int pt_op_is_live_element(const OperationCall *ix, const void *w)
{
    if (!ix || ix->kind != PT_INDEX || !ix->first->next || !w)
        return 0;
    const VARDESC *a = ix->first->value;
    if (!a || !a->type || (a->flags & VF_EMPTY) || !(a->flags & VF_ARRAY) || !a->value.p)
        return 0;
    const ARRAY *elements = (const ARRAY *)a->value.p;
    const char *at = (const char *)w;
    return at >= elements->begin && at < elements->top &&
           (size_t)(at - elements->begin) % sizeof(VARDESC) == 0;
}

const char *pt_op_display_name(OperationCall *c)
{
    if (c->kind == PT_INDEX)
        return "[]";
    return c->desc ? op_display_name(c->desc) : "";
}

const char *pt_op_help(OperationCall *c)
{
    if (c->kind == PT_INDEX || !c->desc || !c->desc->help)
        return "";
    return c->desc->help;
}

int pt_op_is_end(OperationCall *c) { return c->block && !c->next; }

/* The name of a variable: a program variable's lives in the names page; a
 * clipboard reference (outside the variables page) points at its own copy. */
const char *pt_var_name(VARDESC *v)
{
    if (pt_in_page(var_page, v))
        return vd_name(v);
    return v->value.p ? (const char *)v->value.p : "";
}

int pt_slot_page(const void *v)
{
    if (!v)
        return PT_SLOT_NONE;
    if (var_page && pt_in_page(var_page, v))
        return PT_SLOT_VAR;
    if (const_page && pt_in_page(const_page, v))
        return PT_SLOT_CONST;
    if (res_page && pt_in_page(res_page, v))
        return PT_SLOT_RESULT;
    return PT_SLOT_NONE;
}

static int is_variable(const VARDESC *v) { return v && !(v->flags & (VF_CONST | VF_RESULT)); }

/* A slot of the variables page that holds a variable: inside the part in
 * use, on a slot boundary, typed. */
static int is_program_var(const VARDESC *v)
{
    const char *at = (const char *)v;
    return v && at >= var_page->begin && at < var_page->top &&
           (size_t)(at - var_page->begin) % sizeof(VARDESC) == 0 && v->type && is_variable(v);
}

int pt_var_can_take_name(VARDESC *v, const char *name)
{
    if_c_error = 0;
    if (!is_program_var(v)) {
        if_c_error = E_VARNOTFOUND;
        return 0;
    }
    if (!name || !*name) {
        if_c_error = E_BADNAME;
        return 0;
    }
    if (!nm_check(name))
        return 0;
    /* The name as the names page would keep it (vd_set_name cuts it). */
    char kept[VARNAME_MAX + 1];
    strncpy(kept, name, VARNAME_MAX);
    kept[VARNAME_MAX] = 0;
    const unsigned self = (unsigned)(v - AR_BEGIN(var_page, VARDESC));
    const unsigned at = nm_find(kept, name_page);
    if ((at != NM_NONE && at != self) || ty_find(kept) || op_find(kept) || const_find(kept)) {
        if_c_error = E_SAMENAMETYPE;
        return 0;
    }
    return 1;
}

VARDESC *pt_par_declared(CallParameter *p)
{
    VARDESC *v = p->value;
    if (p->call && p->call->kind == PT_INDEX)
        v = p->call->first->next ? p->call->first->value : 0;
    else if (p->call)
        return 0;
    return is_variable(v) ? v : 0;
}

VARDESC *pt_op_find_declared(OperationCall *c, const char *name)
{
    if (!pt_op_is_declaration(c))
        return 0;
    for (CallParameter *p = c->first; p->next; p = p->next) {
        ++pt_visits;
        VARDESC *v = pt_par_declared(p);
        if (v && strcmp(pt_var_name(v), name) == 0)
            return v;
    }
    return 0;
}

/* A declaration of name in c, in the calls nested in it or in the blocks
 * bound in it, depth-first. */
static VARDESC *find_declared_deep(OperationCall *c, const char *name)
{
    VARDESC *v = pt_op_find_declared(c, name);
    for (CallParameter *p = c->first; !v && p->next; p = p->next) {
        ++pt_visits;
        if (p->call)
            v = find_declared_deep(p->call, name);
        for (OperationCall *s = p->block ? p->block->first : 0; !v && s && s->next; s = s->next)
            v = find_declared_deep(s, name);
    }
    return v;
}

VARDESC *pt_find_var(CallParameter *from, const char *name, int visible)
{
    if (!visible) {
        OperationCall *c = from->owner;
        VARDESC *v = find_declared_deep(c, name);
        for (OperationCall *s = pt_par_statement(from)->next; !v && s && s->next; s = s->next)
            v = find_declared_deep(s, name);
        return v;
    }
    /* This statement and the ones before it, then outwards block by block. */
    OperationCall *s = pt_par_statement(from);
    for (;;) {
        for (OperationCall *d = s; d; d = d->prev) {
            ++pt_visits;
            VARDESC *v = pt_op_find_declared(d, name);
            if (v)
                return v;
        }
        if (!s->block || !s->block->owner)
            return 0;
        s = pt_par_statement(s->block->owner);
    }
}

/* ---- search in program order ---------------------------------------------------------- */

typedef struct SEARCH {
    const void *key;
    int intoBlocks;
    PT_PREDICATE pred;
} SEARCH;

static CallParameter *fwd_positions(CallParameter *p, const SEARCH *s);

static CallParameter *fwd_statements(OperationCall *c, const SEARCH *s)
{
    for (; c && c->next; c = c->next) {
        ++pt_visits;
        CallParameter *r = fwd_positions(c->first, s);
        if (r)
            return r;
    }
    return 0;
}

/* Positions from p to the end of its call, forward: a nested call's
 * positions in its place; a bound block's statements (when entered) before
 * the position itself. */
static CallParameter *fwd_positions(CallParameter *p, const SEARCH *s)
{
    for (; p->next; p = p->next) {
        ++pt_visits;
        CallParameter *r = 0;
        if (p->call) {
            r = fwd_positions(p->call->first, s);
            if (r)
                return r;
            continue;
        }
        if (p->block && s->intoBlocks && (r = fwd_statements(p->block->first, s)))
            return r;
        if (s->pred(p->value, s->key))
            return p;
    }
    return 0;
}

static CallParameter *bwd_positions(CallParameter *p, CallParameter *stop, const SEARCH *s);

static CallParameter *bwd_statements(OperationCall *c, const SEARCH *s)
{
    for (; c; c = c->prev) {
        ++pt_visits;
        CallParameter *r = bwd_positions(c->first, &c->endPar, s);
        if (r)
            return r;
    }
    return 0;
}

/* One position backward: a nested call's positions from its last; a bound
 * block from its end and then the position, or (not entering blocks) the
 * position skipped. */
static CallParameter *bwd_one(CallParameter *p, const SEARCH *s)
{
    ++pt_visits;
    if (p->call)
        return bwd_positions(p->call->first, &p->call->endPar, s);
    if (p->block) {
        if (!s->intoBlocks)
            return 0;
        CallParameter *r = bwd_statements(p->block->end.prev, s);
        if (r)
            return r;
    }
    return s->pred(p->value, s->key) ? p : 0;
}

/* The positions from p up to (not including) stop, last first. */
static CallParameter *bwd_positions(CallParameter *p, CallParameter *stop, const SEARCH *s)
{
    if (p == stop || !p->next)
        return 0;
    CallParameter *r = bwd_positions(p->next, stop, s);
    return r ? r : bwd_one(p, s);
}

/* The walk goes on from `from` to the end (backward: the head) of its own
 * call, then through the enclosing calls, the rest of the block, and from
 * the position holding the block outwards; it never re-tests the position
 * that holds a block it climbs out of. */
CallParameter *pt_search(CallParameter *from, const void *key, int backward, int intoBlocks,
                         PT_PREDICATE pred)
{
    SEARCH s = { key, intoBlocks, pred };
    CallParameter *p = from;
    for (;;) {
        OperationCall *c = p->owner;
        CallParameter *r;
        if (backward)
            r = bwd_positions(c->first, p, &s);
        else
            r = fwd_positions(p->next ? p->next : p, &s);
        if (r)
            return r;
        if (c->owner) {
            p = c->owner; /* the rest of the enclosing call */
            continue;
        }
        if (!c->block)
            return 0; /* a detached call */
        r = backward ? bwd_statements(c->prev, &s) : fwd_statements(c->next, &s);
        if (r)
            return r;
        if (!c->block->owner)
            return 0; /* the root (or a clipboard block) */
        p = c->block->owner;
    }
}

static int value_is(VARDESC *value, const void *key) { return value == (const VARDESC *)key; }

CallParameter *pt_find_unbound(CallParameter *from, int backward)
{
    return pt_search(from, 0, backward, 1, value_is);
}

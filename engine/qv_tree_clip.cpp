/*
 * qv_tree_clip.cpp - the program object's clipboard and statement
 * selection: copy, paste, the cursor statement and selecting statements up
 * and down.
 *
 * The clipboard holds at most one of three things, each a tree outside the
 * program:
 *   clipBlock  a copied block, or the selected statements as a block of
 *              their own (depth of the block they came from, no owner);
 *   clipOp     a copied call, detached (no owner, no block);
 *   clipPar    a copied position standing alone (no owner, next 0).
 * Every call of a clipboard tree carries `detached`: the copied call, the
 * calls nested in it and the statements of a copied block alike.  A
 * position filled by a bound block holds the copied block and no value
 * (the program's block constant is never shared).  Values are private and
 * malloc'd, never slots of a page, so that pt_par_clear tells them from
 * program values by where they live (see pt_edit.cpp):
 *   - a variable becomes a reference by name: a VARDESC whose value points
 *     at a 34-byte copy of the name, type and flags kept, VF_EMPTY added;
 *     later references to the same name inside one copy share it where
 *     they can see it (not from outside a block it stands in), and its
 *     refs counts the extra positions sharing it;
 *   - a constant becomes a VF_CONST copy of its value (vd_copy_value).
 * Clearing the clipboard therefore never undeclares a program variable,
 * writes a name slot or releases a program constant, and it leaves the
 * program's modified and compiled flags as they were.
 *
 * A call's end position and a block's end sentinel are never copied by
 * themselves (the call or the block they end is), and a paste never fills
 * an end position.
 *
 * Pasting builds new program nodes with the tree primitives and binds
 * program values found by name (variables) or by value (constants).
 * Names are looked up in tables that one copy or one paste builds as it
 * goes (nm_table), so that neither searches the tree once a reference:
 * a copy keeps the references it made, a paste the declarations visible
 * where it pastes (one walk back from there) and those it made itself.
 * The numbers: 82 nothing to paste or the target occupied, 83 out of memory;
 * a call or block that does not fit fails the paste (28, 29, 30, 41, 63);
 * a variable or constant that cannot be bound leaves its position unbound
 * and the paste goes on (7, 15, 16, 17, 41, 42).
 *
 * Selection: `selection` counts the statements marked (`selected`) from
 * the statement where it started (not marked itself) to the cursor
 * statement: positive when made downwards, negative upwards.
 */
#include "qv_tree.h"
#include "con_print.h"
#include "nm_names.h"
#include "pt_rules.h"
#include "qv_errors.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <stdlib.h>
#include <string.h>

static int set_error(int number)
{
    if_c_error = number;
    return 0;
}

/* ---- the copied position's holder ------------------------------------------------ */

/* The copied position stands alone (no owner, no next).  While it is built
 * or cleared it stands in a holder call on the stack, so that the tree
 * walks and pt_par_clear see a position of a detached call. */
static void hold(OperationCall *holder, CallParameter *p)
{
    holder->first = p;
    holder->endPar.owner = holder;
    holder->count = 1;
    holder->detached = 1;
    p->next = &holder->endPar;
    p->owner = holder;
    p->index = 0;
}

static void unhold(CallParameter *p)
{
    p->next = 0;
    p->owner = 0;
}

/* ---- copying ---------------------------------------------------------------------- */

/* One copy: the references it made, by name, each in the scope of the
 * clipboard block it stands in (closed when that block is copied). */
typedef struct COPY {
    NMTABLE refs;
} COPY;

static int copy_par(COPY *cp, CallParameter *to, CallParameter *from);

/* A new clipboard call node with the operation, kind and infix byte of c. */
static OperationCall *call_like(OperationCall *c)
{
    OperationCall *n = pt_call_new();
    if (!n)
        return 0;
    n->desc = c->desc;
    n->kind = c->kind;
    n->infix = c->infix;
    n->detached = 1;
    return n;
}

/* The positions of from, each appended to `to` and copied into (edit checks
 * suspended by the caller). */
static int copy_positions(COPY *cp, OperationCall *to, OperationCall *from)
{
    for (CallParameter *q = from->first; q->next; q = q->next) {
        CallParameter *p = pt_par_insert(&to->endPar);
        if (!p)
            return if_c_error ? 0 : set_error(E_TREEMEM);
        if (!copy_par(cp, p, q))
            return 0;
    }
    return 1;
}

/* A copy of the statement s appended to the clipboard block b: linked
 * first, so that a search for earlier references sees the statements
 * before it. */
static int copy_statement(COPY *cp, OperationBlock *b, OperationCall *s)
{
    OperationCall *c = call_like(s);
    if (!c)
        return 0;
    c->block = b;
    c->next = &b->end;
    c->prev = b->end.prev;
    if (c->prev)
        c->prev->next = c;
    else
        b->first = c;
    b->end.prev = c;
    return copy_positions(cp, c, s);
}

/* The statements of from copied into the clipboard block b, which is a
 * scope of its own for the references. */
static int copy_statements(COPY *cp, OperationBlock *b, OperationBlock *from)
{
    unsigned outer = nm_table_enter(&cp->refs);
    int ok = 1;
    for (OperationCall *s = from->first; ok && s->next; s = s->next)
        ok = copy_statement(cp, b, s);
    nm_table_leave(&cp->refs, outer);
    return ok;
}

/* Whether a clipboard value is a variable reference of the name key. */
static int is_ref_named(VARDESC *v, const void *key)
{
    return v && !(v->flags & VF_CONST) && v->value.p &&
           strcmp((const char *)v->value.p, (const char *)key) == 0;
}

/* The reference to name made earlier in this copy that `to` sees: one
 * before it, not inside a block that does not hold `to` (a backward
 * search that does not enter blocks).  The table answers that from the
 * scopes still open; without it, the search. */
static VARDESC *earlier_ref(COPY *cp, CallParameter *to, const char *name)
{
    if (cp->refs.on)
        return (VARDESC *)nm_table_find(&cp->refs, name);
    CallParameter *earlier = pt_search(to, name, 1, 0, is_ref_named);
    return earlier ? earlier->value : 0;
}

/* A variable becomes a reference by name; an earlier reference to the
 * same name that `to` sees is shared. */
static int copy_variable(COPY *cp, CallParameter *to, VARDESC *v)
{
    const char *name = vd_name(v);
    VARDESC *earlier = earlier_ref(cp, to, name);
    if (earlier) {
        ++earlier->refs;
        to->value = earlier;
        return 1;
    }
    VARDESC *r = (VARDESC *)calloc(1, sizeof *r);
    char *text = (char *)calloc(1, VARNAME_MAX + 1);
    if (!r || !text) {
        free(r);
        free(text);
        return set_error(E_TREEMEM);
    }
    strncpy(text, name, VARNAME_MAX);
    r->value.p = text;
    r->type = v->type;
    r->flags = (uint8_t)(v->flags | VF_EMPTY);
    to->value = r;
    nm_table_put(&cp->refs, text, r);
    return 1;
}

static int copy_constant(CallParameter *to, VARDESC *v)
{
    VARDESC *k = (VARDESC *)calloc(1, sizeof *k);
    if (!k)
        return set_error(E_TREEMEM);
    k->type = v->type;
    k->flags = VF_EMPTY | VF_CONST;
    if (!vd_copy_value(v, k)) {
        vd_delete(k);
        free(k);
        con_print("Internal error. Cannot dup constant\n");
        return 0;
    }
    to->value = k;
    return 1;
}

/* What fills `from` goes into the empty clipboard position `to`, which
 * already stands in the clipboard tree. */
static int copy_par(COPY *cp, CallParameter *to, CallParameter *from)
{
    VARDESC *v = pt_par_value(from); /* a dead indexing reads as unbound */
    if (from->call) {
        OperationCall *c = call_like(from->call);
        if (!c)
            return 0;
        c->owner = to;
        to->call = c;
        return copy_positions(cp, c, from->call);
    }
    if (from->block) {
        OperationBlock *b = pt_block_new(from->block->depth);
        if (!b)
            return 0;
        b->folded = from->block->folded;
        b->owner = to;
        to->block = b;
        return copy_statements(cp, b, from->block);
    }
    if (!v)
        return 1;
    if (pt_in_page(var_page, v))
        return v->type ? copy_variable(cp, to, v) : 1; /* a deleted variable binds nothing */
    if (pt_in_page(const_page, v) && !(v->flags & VF_BLOCK))
        return copy_constant(to, v);
    return 1; /* a compile-time result is no part of the program */
}

/* The statement holding a call (the call itself for a statement). */
static OperationCall *statement_of(OperationCall *c)
{
    return pt_op_statement(c);
}

/* The marked run of statements as a new clipboard block: from selection - 1
 * statements above s (downward selection) or from s (upward) to the first
 * unmarked statement. */
static OperationBlock *copy_selection(COPY *cp, OperationBlock **clip, OperationCall *s,
                                      int selection)
{
    for (int k = selection - 1; k > 0 && s->prev; --k)
        s = s->prev;
    OperationBlock *b = pt_block_new(s->block ? s->block->depth : 0);
    if (!b)
        return 0;
    *clip = b;
    for (; s->next && s->selected; s = s->next)
        if (!copy_statement(cp, b, s))
            return 0;
    return b;
}

static OperationBlock *copy_block(COPY *cp, OperationBlock **clip, OperationBlock *from)
{
    OperationBlock *b = pt_block_new(from->depth);
    if (!b)
        return 0;
    *clip = b;
    b->folded = from->folded;
    return copy_statements(cp, b, from) ? b : 0;
}

static OperationCall *copy_call(COPY *cp, OperationCall **clip, OperationCall *from)
{
    OperationCall *c = call_like(from);
    if (!c)
        return 0;
    *clip = c;
    return copy_positions(cp, c, from) ? c : 0;
}

void QvTree::clear_clipboard()
{
    /* Clearing clipboard positions goes through pt_par_clear, which marks
     * the program changed; the program did not change. */
    uint8_t wasModified = modified, wasCompiled = compiled;
    if (clipBlock) {
        pt_block_destroy(clipBlock);
        pt_block_free(clipBlock);
        clipBlock = 0;
    }
    if (clipOp) {
        pt_op_destroy(clipOp);
        pt_call_free(clipOp);
        clipOp = 0;
    }
    if (clipPar) {
        OperationCall holder{};
        hold(&holder, clipPar);
        pt_op_destroy(&holder); /* clears and frees the position */
        clipPar = 0;
    }
    modified = wasModified;
    compiled = wasCompiled;
}

/* A position to copy: a real one, not a call's end position. */
static int copyable_par(CallParameter *p) { return p && p->next; }

/* A call to copy: not a block's end sentinel. */
static int copyable_call(OperationCall *c) { return c && !pt_op_is_end(c); }

void QvTree::copy()
{
    clear_clipboard();
    if_c_error = 0;
    int ok = 1;
    COPY cp;
    nm_table_start(&cp.refs); /* off without memory: references are searched */
    pt_checks_suspend();
    CallParameter *p = copyable_par(curPar) ? curPar : 0;
    if (p && p->owner->kind == PT_INDEX && p == p->owner->first) {
        /* The array of an indexing: the whole indexing is copied. */
        curOp = p->owner;
        curPar = 0;
        ok = copy_call(&cp, &clipOp, curOp) != 0;
    } else if (p) {
        CallParameter *n = pt_par_new();
        if (n) {
            OperationCall holder{};
            hold(&holder, n);
            ok = copy_par(&cp, n, p);
            unhold(n);
            clipPar = n;
        } else {
            ok = 0;
        }
    } else if (copyable_call(curOp)) {
        if (selection)
            ok = copy_selection(&cp, &clipBlock, statement_of(curOp), selection) != 0;
        else
            ok = copy_call(&cp, &clipOp, curOp) != 0;
    } else if (curBlock) {
        ok = copy_block(&cp, &clipBlock, curBlock) != 0;
    }
    pt_checks_resume();
    nm_table_free(&cp.refs);
    if (!ok)
        clear_clipboard(); /* a failed copy leaves nothing half made */
}

/* ---- pasting --------------------------------------------------------------------- */

/* One paste: the first number a variable or constant left while the
 * paste went on (later steps, a successful declaration among them, reset
 * if_c_error), and what its references are looked up in.
 *
 * Where the paste goes, the statements before it (`last` and back, in
 * `block`) and outwards hold the declarations every pasted reference may
 * see, after those the paste itself made in the blocks it is still
 * filling: `names` holds both, the first from one walk back as
 * pt_find_var walks (made at the first reference), the others in the
 * scope of their pasted block.  What the paste makes stands between
 * `last` and `after`, the first statement past the target, which only
 * lose bindings while it runs.  Where the table cannot stand in for the
 * walk (no memory, names not known, a declaration bound to a free slot,
 * which a new variable could take), every reference walks as before. */
typedef struct PASTE {
    int note;
    OperationCall *last;  /* the statement before the pasted ones or holding the target */
    OperationBlock *block; /* the block of the target */
    OperationCall *after; /* the first statement after the target */
    int seen;             /* the visible declarations are in names: 0 not yet, -1 cannot be */
    NMTABLE names;        /* declarations by name: visible at the target, and pasted */
    int takenSeen;        /* taken was made (or could not be) */
    NMTABLE taken;        /* every name the names page holds, and the pasted ones */
    int freeAfter;        /* after `after` a position is bound to a free slot: 0 unknown,
                             1 yes, -1 no */
} PASTE;

static int note(PASTE *ps, int number)
{
    if_c_error = number;
    if (!ps->note)
        ps->note = number;
    return 1;
}

static int par_empty(CallParameter *p)
{
    return !pt_par_value(p) && !p->call && !p->block;
}

/* Whether p declares what is bound to it: a position of a declaration
 * statement, or the array position of an indexing filling one. */
static int declaration_position(CallParameter *p)
{
    OperationCall *c = p->owner;
    if (c->kind == PT_INDEX) {
        if (p != c->first || !c->owner)
            return 0;
        c = c->owner->owner;
    }
    return pt_op_is_declaration(c);
}

static int paste_par(PASTE *ps, CallParameter *p, CallParameter *q);

/* The copied positions appended to the new call c, in order; on a failure
 * the caller undoes c (destroyed, what it filled emptied). */
static int paste_positions(PASTE *ps, OperationCall *c, OperationCall *from)
{
    int ok = 1;
    pt_checks_suspend();
    for (CallParameter *q = from->first; ok && q->next; q = q->next) {
        CallParameter *p = pt_par_insert(&c->endPar);
        ok = p ? paste_par(ps, p, q) : (if_c_error ? 0 : set_error(E_TREEMEM));
    }
    pt_checks_resume();
    return ok;
}

/* A copied call as a new statement before `before`. */
static int paste_statement(PASTE *ps, OperationCall *before, OperationCall *from)
{
    if (from->kind == PT_INDEX)
        return set_error(E_NOARRAY);
    if (!from->desc)
        return set_error(E_NOPASTE);
    if ((from->desc->flags & (OF_VALUE | OF_IGNORE)) == OF_VALUE)
        return set_error(E_MUSTUSE);
    OperationCall *c = pt_op_insert(before, from->desc, 0);
    if (!c)
        return if_c_error ? 0 : set_error(E_TREEMEM);
    c->infix = from->infix; /* the copied form, infix or prefix, is kept */
    if (paste_positions(ps, c, from))
        return 1;
    int number = if_c_error;
    pt_op_destroy(c);
    pt_call_free(c);
    if_c_error = number;
    return 0;
}

static int paste_statements(PASTE *ps, OperationCall *before, OperationBlock *from)
{
    for (OperationCall *s = from->first; s->next; s = s->next)
        if (!paste_statement(ps, before, s))
            return 0;
    return 1;
}

/* A copied call into the empty position p. */
static int paste_call(PASTE *ps, CallParameter *p, OperationCall *from)
{
    if (from->kind != PT_INDEX && (!from->desc || !(from->desc->flags & OF_VALUE)))
        return set_error(E_NORETURN);
    /* Where a variable must stand an element (or an array declared) may,
     * but no other call. */
    if (from->kind != PT_INDEX && pt_par_takes_name_only(p))
        return set_error(E_MUSTVAR);
    if (!pt_par_accepts_type(p, pt_op_result_type(from)))
        return set_error(E_NOCONV);
    OperationCall *c = pt_call_new();
    if (!c)
        return 0;
    if (from->kind == PT_INDEX)
        pt_op_make_indexing(c, 0, p);
    else
        pt_op_attach(c, from->desc, p, 0);
    c->infix = from->infix;
    pt_changed();
    /* A declaration copied from a statement becomes a conversion here,
     * which takes one value only. */
    int ok = from->count <= pt_op_max_params(c) ? paste_positions(ps, c, from)
                                                : set_error(E_EXTRAPARAM);
    /* An indexing whose array could not be bound has no text: the
     * position stays unbound, as for a variable that cannot be bound. */
    if (ok && c->kind == PT_INDEX && (!c->first->next || !c->first->value)) {
        int number = if_c_error;
        pt_par_clear(p);
        if_c_error = number;
        return 1;
    }
    if (ok)
        return 1;
    int number = if_c_error;
    pt_par_clear(p); /* the new call goes */
    if_c_error = number;
    return 0;
}

/* A copied block into the empty position p: a new block bound there with
 * the statements pasted into it; their declarations are seen only
 * inside it. */
static int paste_block(PASTE *ps, CallParameter *p, OperationBlock *from)
{
    if (!pt_par_accepts_type(p, TY(TY_BLOCK)) || !pt_par_add_block(p))
        return if_c_error ? 0 : set_error(E_NOBLOCK);
    unsigned outer = nm_table_enter(&ps->names);
    int ok = paste_statements(ps, &p->block->end, from);
    nm_table_leave(&ps->names, outer);
    if (ok)
        return 1;
    int number = if_c_error;
    pt_par_clear(p);
    if_c_error = number;
    return 0;
}

static int paste_constant(PASTE *ps, CallParameter *p, VARDESC *k)
{
    if (!pt_par_accepts_type(p, k->type))
        return note(ps, E_CONSTNOTBOUND);
    if (!pt_par_bind_const(p, k, k->type))
        return note(ps, if_c_error ? if_c_error : E_CONSTNOTBOUND);
    return 1;
}

/* ---- looking up names ------------------------------------------------------------ */

/* A variable slot that no declaration holds: deleted, or past the slots
 * in use.  A new variable takes such a slot (vd_create_var). */
static int free_slot(VARDESC *v)
{
    return v && pt_in_page(var_page, v) && (!v->type || v >= AR_TOP(var_page, VARDESC));
}

/* The declarations of the statements from s back to the head of block b,
 * then outwards block by block, put in the order pt_find_var meets them
 * (so a name declared twice answers with the nearer one).  0 when one is
 * bound to a free slot. */
static int put_visible(NMTABLE *t, OperationCall *s, OperationBlock *b)
{
    for (;;) {
        for (; s; s = s->prev) {
            ++pt_visits;
            if (!pt_op_is_declaration(s))
                continue;
            for (CallParameter *q = s->first; q->next; q = q->next) {
                ++pt_visits;
                VARDESC *v = pt_par_declared(q);
                if (free_slot(v))
                    return 0;
                if (v)
                    nm_table_put_in(t, 0, pt_var_name(v), v);
            }
        }
        if (!b || !b->owner)
            return 1;
        s = pt_par_statement(b->owner);
        b = s->block;
    }
}

/* The declaration of name visible at p, as pt_find_var (p, name, 1)
 * finds it. */
static VARDESC *visible_var(PASTE *ps, CallParameter *p, const char *name)
{
    if (!ps->seen)
        ps->seen = vd_names_known && put_visible(&ps->names, ps->last, ps->block) ? 1 : -1;
    if (ps->seen < 0 || !ps->names.on)
        return pt_find_var(p, name, 1);
    return (VARDESC *)nm_table_find(&ps->names, name);
}

/* Whether declaring name at p is refused with 7 before a variable is
 * made: a variable of that name is declared from p's call onwards
 * (pt_find_var (p, name, 0)).  Such a name is one the names page holds,
 * which vd_create_var refuses with 7 too, unless it refuses the name
 * itself first (40, nm_check).  So the walk is made only for a name
 * nm_check refuses; for any other the names page answers, from the table
 * of the names it holds (or, without it, vd_create_var itself). */
static int name_refused(PASTE *ps, CallParameter *p, const char *name)
{
    int number = if_c_error;
    int valid = nm_check(name);
    if_c_error = number;
    if (!valid)
        return pt_find_var(p, name, 0) != 0;
    if (!ps->takenSeen && vd_names_known && nm_table_start(&ps->taken)) {
        unsigned n = (unsigned)((size_t)(name_page->top - name_page->begin) / sizeof(VARNAME));
        for (unsigned i = 0; i < n; ++i) {
            const char *text = AR_AT(name_page, VARNAME, i)->text;
            if (*text)
                nm_table_put(&ps->taken, text, AR_AT(var_page, VARDESC, i));
        }
    }
    ps->takenSeen = 1;
    return nm_table_find(&ps->taken, name) != 0;
}

/* Whether a position of the statements from s on, with what is nested
 * in them, is bound to a free slot. */
static int binds_free_slot(OperationCall *s)
{
    for (; s; s = s->next)
        for (CallParameter *q = s->first; q->next; q = q->next) {
            ++pt_visits;
            if (q->call && binds_free_slot(q->call))
                return 1;
            if (q->block && binds_free_slot(q->block->first))
                return 1;
            if (!q->call && !q->block && free_slot(q->value))
                return 1;
        }
    return 0;
}

/* A new variable of that name at p.  pt_par_declare_var then unbinds it
 * from the statements after p's, where a position may still hold its
 * slot: the statements after the target (looked at once), or none (the
 * end of a pasted block); when they hold no free slot that changes
 * nothing, and the variable is only declared. */
static VARDESC *paste_declare(PASTE *ps, CallParameter *p, const char *name)
{
    int array = p->owner->kind == PT_INDEX;
    OperationCall *next = pt_par_statement(p)->next;
    if (next == ps->after && !ps->freeAfter)
        ps->freeAfter = binds_free_slot(ps->after) ? 1 : -1;
    int nothingAfter = next && (pt_op_is_end(next) || (next == ps->after && ps->freeAfter < 0));
    VARDESC *v = nothingAfter ? pt_par_declare_only(p, name, array)
                              : pt_par_declare_var(p, name, array);
    if (v) {
        nm_table_put(&ps->names, pt_var_name(v), v);
        nm_table_put(&ps->taken, pt_var_name(v), v);
    }
    return v;
}

/* A variable reference binds the declaration of its name visible at p; in
 * a declaration position a name declared nowhere there or after it is
 * declared anew, with the declaration's type. */
static int paste_variable(PASTE *ps, CallParameter *p, VARDESC *r)
{
    const char *name = (const char *)r->value.p;
    int declaring = declaration_position(p);
    VARDESC *v = visible_var(ps, p, name);
    if (v) {
        if (declaring || v->type != r->type)
            return note(ps, E_SAMENAMETYPE);
        if (!pt_par_accepts_type(p, r->type))
            return note(ps, E_WRONGTYPE);
        unsigned mode = pt_par_array_mode(p);
        int whole = (v->flags & VF_ARRAY) != 0;
        if (whole && mode == 0)
            return note(ps, E_NOARRAY);
        if (!whole && mode == 2)
            return note(ps, E_WHOLEARRAY);
        pt_par_set_value(p, v);
        return 1;
    }
    if (!declaring)
        return note(ps, E_VARNOTFOUND);
    if (name_refused(ps, p, name))
        return note(ps, E_SAMENAMETYPE);
    if (!paste_declare(ps, p, name))
        return note(ps, if_c_error ? if_c_error : E_SAMENAMETYPE);
    return 1;
}

/* The copied position q into the position p. */
static int paste_par(PASTE *ps, CallParameter *p, CallParameter *q)
{
    if (!p->next || !par_empty(p))
        return set_error(E_NOPASTE);
    if (q->call)
        return paste_call(ps, p, q->call);
    if (q->block)
        return paste_block(ps, p, q->block);
    VARDESC *v = q->value;
    if (!v)
        return 1;
    return (v->flags & VF_CONST) ? paste_constant(ps, p, v) : paste_variable(ps, p, v);
}

/* The paste's state for a target: statements go before stmt, or what is
 * pasted fills pos. */
static void paste_start(PASTE *ps, OperationCall *stmt, CallParameter *pos)
{
    memset(ps, 0, sizeof *ps);
    OperationCall *s = stmt ? stmt : pos ? pt_par_statement(pos) : 0;
    if (s) {
        ps->last = stmt ? stmt->prev : s;
        ps->block = s->block;
        ps->after = stmt ? stmt : s->next;
    }
    nm_table_start(&ps->names); /* off without memory: references walk */
}

static void paste_end(PASTE *ps)
{
    nm_table_free(&ps->names);
    nm_table_free(&ps->taken);
}

bool QvTree::paste()
{
    if_c_error = 0;
    /* A statement target: a statement, or a block's end sentinel (pasting
     * at the end of that block).  A position target: an empty position,
     * never a call's end position. */
    OperationCall *stmt = curOp && curOp->block && !curOp->owner && !curOp->detached ? curOp : 0;
    CallParameter *pos = curPar && curPar->next && par_empty(curPar) ? curPar : 0;
    int valuePos = pos && !pt_par_needs_var(pos);
    PASTE run;
    paste_start(&run, (clipBlock || clipOp) && stmt ? stmt : 0, pos);
    int ok;
    if (clipBlock && stmt)
        ok = paste_statements(&run, stmt, clipBlock);
    else if (clipBlock && valuePos)
        ok = paste_block(&run, pos, clipBlock);
    else if (clipOp && stmt)
        ok = paste_statement(&run, stmt, clipOp);
    else if (clipOp && valuePos)
        ok = paste_call(&run, pos, clipOp);
    else if (clipPar && pos)
        ok = paste_par(&run, pos, clipPar);
    else
        ok = set_error(E_NOPASTE);
    paste_end(&run);
    if (ok && run.note)
        if_c_error = run.note;
    if (!ok && !if_c_error)
        if_c_error = E_NOPASTE;
    return ok != 0;
}

/* ---- the cursor statement and the selection -------------------------------------- */

OperationCall *QvTree::cursor_statement()
{
    if (curBlock)
        return curBlock->owner ? pt_par_statement(curBlock->owner) : 0;
    if (curPar)
        return pt_par_statement(curPar);
    if (curOp)
        return pt_par_statement(curOp->first);
    return 0;
}

OperationCall *QvTree::select_down()
{
    OperationCall *s = cursor_statement();
    if (!s || pt_op_is_end(s) || !s->next || pt_op_is_end(s->next))
        return 0;
    if (selection < 0) {
        s->selected = 0;
        s = s->next;
    } else {
        s = s->next;
        s->selected = 1;
    }
    ++selection;
    curBlock = 0;
    curPar = 0;
    curOp = s;
    return s;
}

OperationCall *QvTree::select_up()
{
    OperationCall *s = cursor_statement();
    if (!s || !s->prev)
        return 0;
    if (selection <= 0)
        s->prev->selected = 1;
    else
        s->selected = 0;
    --selection;
    curBlock = 0;
    curPar = 0;
    curOp = s->prev;
    return curOp;
}

void QvTree::unselect()
{
    if (!selection)
        return;
    OperationCall *s = cursor_statement();
    int n = selection > 0 ? selection : -selection;
    for (; s && n > 0; --n) {
        s->selected = 0;
        s = selection > 0 ? s->prev : s->next;
    }
    selection = 0;
}

int QvTree::selection_length() { return selection; }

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
 *     later references to the same name inside one copy share it, and its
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
 * program values found by name (variables) or by value (constants).  The
 * numbers: 82 nothing to paste or the target occupied, 83 out of memory;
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

static int copy_par(CallParameter *to, CallParameter *from);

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
static int copy_positions(OperationCall *to, OperationCall *from)
{
    for (CallParameter *q = from->first; q->next; q = q->next) {
        CallParameter *p = pt_par_insert(&to->endPar);
        if (!p)
            return if_c_error ? 0 : set_error(E_TREEMEM);
        if (!copy_par(p, q))
            return 0;
    }
    return 1;
}

/* A copy of the statement s appended to the clipboard block b: linked
 * first, so that the reference search sees the statements before it. */
static int copy_statement(OperationBlock *b, OperationCall *s)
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
    return copy_positions(c, s);
}

/* Whether a clipboard value is a variable reference of the name key. */
static int is_ref_named(VARDESC *v, const void *key)
{
    return v && !(v->flags & VF_CONST) && v->value.p &&
           strcmp((const char *)v->value.p, (const char *)key) == 0;
}

/* A variable becomes a reference by name; an earlier reference to the
 * same name in this copy (searched backward, not inside blocks) is
 * shared. */
static int copy_variable(CallParameter *to, VARDESC *v)
{
    const char *name = vd_name(v);
    CallParameter *earlier = pt_search(to, name, 1, 0, is_ref_named);
    if (earlier) {
        ++earlier->value->refs;
        to->value = earlier->value;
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
static int copy_par(CallParameter *to, CallParameter *from)
{
    VARDESC *v = pt_par_value(from); /* a dead indexing reads as unbound */
    if (from->call) {
        OperationCall *c = call_like(from->call);
        if (!c)
            return 0;
        c->owner = to;
        to->call = c;
        return copy_positions(c, from->call);
    }
    if (from->block) {
        OperationBlock *b = pt_block_new(from->block->depth);
        if (!b)
            return 0;
        b->folded = from->block->folded;
        b->owner = to;
        to->block = b;
        for (OperationCall *s = from->block->first; s->next; s = s->next)
            if (!copy_statement(b, s))
                return 0;
        return 1;
    }
    if (!v)
        return 1;
    if (pt_in_page(var_page, v))
        return v->type ? copy_variable(to, v) : 1; /* a deleted variable binds nothing */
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
static OperationBlock *copy_selection(OperationBlock **clip, OperationCall *s, int selection)
{
    for (int k = selection - 1; k > 0 && s->prev; --k)
        s = s->prev;
    OperationBlock *b = pt_block_new(s->block ? s->block->depth : 0);
    if (!b)
        return 0;
    *clip = b;
    for (; s->next && s->selected; s = s->next)
        if (!copy_statement(b, s))
            return 0;
    return b;
}

static OperationBlock *copy_block(OperationBlock **clip, OperationBlock *from)
{
    OperationBlock *b = pt_block_new(from->depth);
    if (!b)
        return 0;
    *clip = b;
    b->folded = from->folded;
    for (OperationCall *s = from->first; s->next; s = s->next)
        if (!copy_statement(b, s))
            return 0;
    return b;
}

static OperationCall *copy_call(OperationCall **clip, OperationCall *from)
{
    OperationCall *c = call_like(from);
    if (!c)
        return 0;
    *clip = c;
    return copy_positions(c, from) ? c : 0;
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
    pt_checks_suspend();
    CallParameter *p = copyable_par(curPar) ? curPar : 0;
    if (p && p->owner->kind == PT_INDEX && p == p->owner->first) {
        /* The array of an indexing: the whole indexing is copied. */
        curOp = p->owner;
        curPar = 0;
        ok = copy_call(&clipOp, curOp) != 0;
    } else if (p) {
        CallParameter *n = pt_par_new();
        if (n) {
            OperationCall holder{};
            hold(&holder, n);
            ok = copy_par(n, p);
            unhold(n);
            clipPar = n;
        } else {
            ok = 0;
        }
    } else if (copyable_call(curOp)) {
        if (selection)
            ok = copy_selection(&clipBlock, statement_of(curOp), selection) != 0;
        else
            ok = copy_call(&clipOp, curOp) != 0;
    } else if (curBlock) {
        ok = copy_block(&clipBlock, curBlock) != 0;
    }
    pt_checks_resume();
    if (!ok)
        clear_clipboard(); /* a failed copy leaves nothing half made */
}

/* ---- pasting --------------------------------------------------------------------- */

/* One paste: the first number a variable or constant left while the
 * paste went on (later steps, a successful declaration among them, reset
 * if_c_error). */
typedef struct PASTE {
    int note;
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
 * the statements pasted into it. */
static int paste_block(PASTE *ps, CallParameter *p, OperationBlock *from)
{
    if (!pt_par_accepts_type(p, TY(TY_BLOCK)) || !pt_par_add_block(p))
        return if_c_error ? 0 : set_error(E_NOBLOCK);
    if (paste_statements(ps, &p->block->end, from))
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

/* A variable reference binds the declaration of its name visible at p; in
 * a declaration position a name declared nowhere there or after it is
 * declared anew, with the declaration's type. */
static int paste_variable(PASTE *ps, CallParameter *p, VARDESC *r)
{
    const char *name = (const char *)r->value.p;
    int declaring = declaration_position(p);
    VARDESC *v = pt_find_var(p, name, 1);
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
    if (pt_find_var(p, name, 0))
        return note(ps, E_SAMENAMETYPE);
    if (!pt_par_declare_var(p, name, p->owner->kind == PT_INDEX))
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

bool QvTree::paste()
{
    if_c_error = 0;
    PASTE run = { 0 };
    /* A statement target: a statement, or a block's end sentinel (pasting
     * at the end of that block).  A position target: an empty position,
     * never a call's end position. */
    OperationCall *stmt = curOp && curOp->block && !curOp->owner && !curOp->detached ? curOp : 0;
    CallParameter *pos = curPar && curPar->next && par_empty(curPar) ? curPar : 0;
    int valuePos = pos && !pt_par_needs_var(pos);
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

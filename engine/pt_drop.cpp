/*
 * pt_drop.cpp - dropping declarations: one walk of the program tree for
 * all the variables a destroyed region declares.
 *
 * Clearing a declaration undeclares its variable (pt_edit.cpp): every use
 * of it in the whole tree is unbound, and an element of it (an indexing
 * call) goes with what its index holds.  Destroying a block, a statement
 * or a selection that declares D variables would walk the tree D times
 * for that; a drop walks it once, before the first destroy, and lets each
 * undeclare do what its own walk would have done, in the same order.
 *
 * A drop stands for the whole-tree walks of the undeclares that destroying
 * a region (a block's statements, the selected ones, or one call) makes.
 * Before the first destroy it marks the variables the region declares
 * (dropped) and walks the tree once:
 *   - an element of a dropped array (an indexing call naming it) is listed
 *     under its array, in program order; when the array is undeclared, the
 *     listed ones that still name it and that its walk would reach go
 *     then, in that order (what their indexes hold is released at that
 *     point).  The walk does not reach into a nested call being
 *     destroyed: pt_par_clear cuts it from its position first;
 *   - a plain use of a dropped variable outside the region is unbound at
 *     once: unbinding a variable releases nothing, and nothing reads the
 *     use before the variable is undeclared.  Uses inside the region go
 *     with the region, and a use of a deleted slot releases nothing when
 *     its position is cleared.
 * An indexing destroyed during the drop is freed at its end, so that its
 * listing can still be read: a destroyed call has no positions left and
 * names no array.  A variable the region does not declare (one in a block
 * nested in an element that goes with a dropped array) is undeclared with
 * its own walk.  Without memory there is no drop: every undeclare walks.
 *
 * Layout: the records (a DROPSLOT per variables-page slot, a DROPUSE per
 * listed element) and the one drop under way; the marking of the region's
 * declarations; the scan of the tree; the entries pt_edit.cpp calls (begin,
 * end, freeing a nested call, clearing a dropped variable's elements).
 * One drop at a time: a destroy inside a drop makes none of its own.
 */
#include "pt_drop.h"
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

typedef struct DROPSLOT {
    uint32_t first;  /* the slot's first listed element + 1, 0 none */
    uint32_t last;   /* its last listed element + 1 */
    uint8_t dropped; /* declared in the region */
} DROPSLOT;

typedef struct DROPUSE {
    OperationCall *ix; /* an indexing call of the slot's array */
    uint32_t next;     /* the slot's next listed element + 1, 0 none */
} DROPUSE;

static struct {
    int active;
    OperationBlock *block; /* the region: the statements of block (the selected */
    int selected;          /* ones only when selected is set), or the call */
    OperationCall *call;
    CallParameter *first;  /* the region's first declaring position */
    DROPSLOT *slot;        /* per variables-page slot in use */
    unsigned slots;
    DROPUSE *use;          /* the listed elements */
    unsigned uses, room;
    OperationCall *dead;   /* indexing calls destroyed meanwhile, chained by next */
    int failed;            /* no memory */
} drop;

/* The drop's record of a variable slot, or 0. */
static DROPSLOT *drop_slot(VARDESC *v)
{
    if (!v || !pt_in_page(var_page, v))
        return 0;
    size_t i = (size_t)(v - AR_BEGIN(var_page, VARDESC));
    return i < drop.slots ? &drop.slot[i] : 0;
}

static int drop_holds(OperationCall *s)
{
    return s == drop.call || (s->block == drop.block && (!drop.selected || s->selected));
}

/* Marks the variables that clearing the positions of c (with what is
 * nested in c) undeclares, as pt_par_clear decides it. */
static void drop_mark_call(OperationCall *c);

static void drop_mark_statements(OperationCall *s, int all)
{
    for (; s && s->next; s = s->next) {
        ++pt_visits;
        if (all || drop_holds(s))
            drop_mark_call(s);
    }
}

static void drop_mark_call(OperationCall *c)
{
    for (CallParameter *p = c->first; p->next; p = p->next) {
        ++pt_visits;
        if (p->call) {
            drop_mark_call(p->call);
        } else if (p->block) {
            drop_mark_statements(p->block->first, 1);
        } else if (pt_par_undeclares(p)) {
            if (!drop.first) {
                unsigned n = (unsigned)(AR_TOP(var_page, VARDESC) - AR_BEGIN(var_page, VARDESC));
                drop.first = p;
                drop.slot = (DROPSLOT *)calloc(n ? n : 1, sizeof *drop.slot);
                drop.slots = drop.slot ? n : 0;
                drop.failed = !drop.slot;
            }
            DROPSLOT *d = drop_slot(p->value);
            if (d)
                d->dropped = 1;
        }
    }
}

/* Lists the indexing call n under its array when that is dropped. */
static void drop_list(OperationCall *n)
{
    DROPSLOT *d = drop_slot(n->first->value);
    if (!d || !d->dropped || drop.failed)
        return;
    if (drop.uses == drop.room) {
        unsigned room = drop.room ? 2 * drop.room : 64;
        DROPUSE *use = (DROPUSE *)realloc(drop.use, room * sizeof *use);
        if (!use) {
            drop.failed = 1;
            return;
        }
        drop.use = use;
        drop.room = room;
    }
    drop.use[drop.uses].ix = n;
    drop.use[drop.uses].next = 0;
    ++drop.uses;
    if (d->last)
        drop.use[d->last - 1].next = drop.uses;
    else
        d->first = drop.uses;
    d->last = drop.uses;
}

/* The walk each undeclare would make (pt_ops_clear_refs), once for all
 * the dropped variables: `inside` while in the region. */
static void drop_scan_call(OperationCall *c, int inside);

static void drop_scan_statements(OperationCall *s, int inside)
{
    for (; s; s = s->next) {
        ++pt_visits;
        drop_scan_call(s, inside || drop_holds(s));
    }
}

static void drop_scan_call(OperationCall *c, int inside)
{
    for (CallParameter *p = c->first; p->next; p = p->next) {
        ++pt_visits;
        OperationCall *n = p->call;
        if (n) {
            if (n->kind == PT_INDEX && n->first->next && !n->first->call)
                drop_list(n);
            drop_scan_call(n, inside || n == drop.call);
        } else if (p->block) {
            drop_scan_statements(p->block->first, inside);
        } else if (!inside && !(c->kind == PT_INDEX && p == c->first)) {
            /* (an indexing's array is listed, not unbound) */
            DROPSLOT *d = drop_slot(p->value);
            if (d && d->dropped)
                p->value = 0;
        }
    }
}

static void drop_release(void)
{
    free(drop.slot);
    free(drop.use);
    memset(&drop, 0, sizeof drop);
}

/* A drop for the statements of b (the selected ones when `selected` is
 * set), or for the call c, unless one runs already or the region declares
 * nothing.  Whether it began: the caller ends it. */
int pt_drop_begin(OperationBlock *b, int selected, OperationCall *c)
{
    if (drop.active || !var_page)
        return 0;
    drop.block = b;
    drop.selected = selected;
    drop.call = c;
    if (c)
        drop_mark_call(c);
    else
        drop_mark_statements(b->first, 0);
    /* Every declaring position of the region lies in the same tree. */
    if (drop.first && !drop.failed)
        drop_scan_statements(pt_par_tree_first(drop.first), 0);
    if (!drop.first || drop.failed) {
        drop_release();
        return 0;
    }
    drop.active = 1;
    return 1;
}

void pt_drop_end(void)
{
    while (drop.dead) {
        OperationCall *c = drop.dead;
        drop.dead = c->next;
        pt_call_free(c);
    }
    drop_release();
}

/* A nested call that went: an indexing waits for the end of a drop, whose
 * lists may still name it. */
void pt_drop_call_free(OperationCall *c)
{
    if (drop.active && c->kind == PT_INDEX) {
        c->next = drop.dead;
        drop.dead = c;
        return;
    }
    pt_call_free(c);
}

/* Whether the walk an undeclare makes from the top of the tree reaches
 * the live call c: a nested call is cut from its position before it is
 * destroyed (pt_par_clear), so what it holds is out of reach meanwhile. */
static int drop_reaches(OperationCall *c)
{
    for (;;) {
        if (c->owner) {
            if (c->owner->call != c)
                return 0;
            c = c->owner->owner;
        } else if (c->block && c->block->owner) {
            if (c->block->owner->block != c->block)
                return 0;
            c = c->block->owner->owner;
        } else {
            return 1;
        }
    }
}

/* The elements of the dropped variable v that still name it go, as its
 * own walk would take them (see clear_refs_call in pt_edit.cpp): those it
 * reaches. */
int pt_drop_clear_elements(VARDESC *v)
{
    DROPSLOT *d = drop.active ? drop_slot(v) : 0;
    if (!d || !d->dropped)
        return 0;
    for (uint32_t i = d->first; i; i = drop.use[i - 1].next) {
        OperationCall *n = drop.use[i - 1].ix;
        if (n->first->next && !n->first->call && n->first->value == v && drop_reaches(n)) {
            n->first->value = 0;
            pt_par_clear(n->owner);
        }
    }
    pt_changed();
    return 1;
}


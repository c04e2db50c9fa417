/*
 * pt_edit.cpp - editing the program tree: statements and nested calls,
 * positions, and what is bound to them (variables, shared constants,
 * blocks).
 *
 * What a position's value is follows from where the slot lives:
 *   - in the results page: a compile-time result, never released here;
 *   - in the variables page: a program variable (type 0 once deleted);
 *   - in the constants page: a constant whose refs counts the positions
 *     bound to it (equal constants are shared), or a block constant bound
 *     together with its block;
 *   - anywhere else: a clipboard copy (malloc'd), a variable reference whose
 *     value points at a malloc'd copy of the name and whose refs counts the
 *     extra positions sharing it, or a private constant copy (VF_CONST).
 * Primitives that change the program mark cur_tree modified and not
 * compiled (pt_changed).  Positions are added through pt_par_insert, which
 * asks the parameter rules unless edit checks are suspended.
 *
 * Clearing a declaration undeclares its variable: every use of it in the
 * whole tree is unbound, and an element of it (an indexing call) goes
 * with what its index holds.  Destroying a region that declares several
 * walks the tree once for them all: the drop, pt_drop.cpp.
 */
#include "pt_drop.h"
#include "pt_rules.h"
#include "qv_errors.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <stdlib.h>
#include <string.h>

/* The operation decides the call's kind and infix byte whenever it is set. */
static void call_set_op(OperationCall *c, OPERDESC *op)
{
    c->desc = op;
    c->infix = (op->flags & OF_INFIX) ? 1 : 0;
    c->kind = (op->flags & OF_CTOR) ? PT_DECL : PT_CALL;
}

/* A new empty position linked before `before`, no rules asked. */
static CallParameter *par_link(CallParameter *before)
{
    CallParameter *p = pt_par_new();
    if (!p)
        return 0;
    OperationCall *c = before->owner;
    CallParameter *prev = pt_par_prev(before);
    p->owner = c;
    p->next = before;
    p->index = before->next ? before->index : c->count;
    if (prev)
        prev->next = p;
    else
        c->first = p;
    for (CallParameter *q = before; q->next; q = q->next)
        ++q->index;
    ++c->count;
    return p;
}

static void par_unlink(CallParameter *p)
{
    OperationCall *c = p->owner;
    CallParameter *prev = pt_par_prev(p);
    if (prev)
        prev->next = p->next;
    else
        c->first = p->next;
    for (CallParameter *q = p->next; q->next; q = q->next)
        --q->index;
    --c->count;
}

/* ---- calls ------------------------------------------------------------------------ */

OperationCall *pt_op_insert(OperationCall *before, OPERDESC *op, int withParams)
{
    OperationCall *c = pt_call_new();
    if (!c)
        return 0;
    call_set_op(c, op);
    c->block = before->block;
    c->next = before;
    c->prev = before->prev;
    if (c->prev)
        c->prev->next = c;
    else
        before->block->first = c;
    before->prev = c;
    if (withParams)
        pt_op_add_params(c, op->minParams);
    pt_changed();
    return c;
}

/* A position where only a name can stand (a variable, an indexing's
 * array) takes no call, as the text compiler refuses "(" there (14). */
OperationCall *pt_par_set_op(CallParameter *p, OPERDESC *op)
{
    if (pt_par_takes_name_only(p)) {
        if_c_error = E_MUSTVAR;
        return 0;
    }
    OperationCall *c = pt_call_new();
    if (!c)
        return 0;
    pt_par_clear(p); /* whatever filled it goes, with its refs */
    pt_checks_suspend();
    pt_op_attach(c, op, p, 1);
    pt_checks_resume();
    pt_changed();
    return c;
}

void pt_op_attach(OperationCall *c, OPERDESC *op, CallParameter *owner, int withParams)
{
    call_set_op(c, op);
    c->owner = owner;
    c->block = 0;
    owner->call = c;
    if (withParams)
        pt_op_add_params(c, op->minParams);
}

/* Another operation with the same positions: a change of the program like
 * any other, so compiled code no longer stands for it.  Refused as the
 * text compiler refuses it: an operation that returns nothing for a call
 * whose value is used (30), one whose value must be used for a statement
 * (29). */
void pt_op_set_desc(OperationCall *c, OPERDESC *op)
{
    int yields = c->owner || c->detached;
    if (yields && !(op->flags & OF_VALUE)) {
        if_c_error = E_NORETURN;
        return;
    }
    if (!yields && (op->flags & (OF_VALUE | OF_IGNORE)) == OF_VALUE) {
        if_c_error = E_MUSTUSE;
        return;
    }
    call_set_op(c, op);
    pt_changed();
}

/* Positions go one by one so that every clear sees a consistent tree; the
 * checks are off, so every position may go. */
void pt_op_destroy(OperationCall *c)
{
    if (pt_op_is_end(c))
        return;
    int dropping = pt_drop_begin(0, 0, c);
    pt_checks_suspend();
    while (c->first->next) {
        CallParameter *p = c->first;
        pt_par_clear(p);
        par_unlink(p);
        pt_par_free(p);
    }
    pt_checks_resume();
    if (c->block && !c->owner) {
        if (c->prev)
            c->prev->next = c->next;
        else
            c->block->first = c->next;
        c->next->prev = c->prev;
        c->prev = c->next = 0;
        c->block = 0;
        pt_changed();
    }
    if (dropping)
        pt_drop_end();
}

void pt_block_destroy(OperationBlock *b)
{
    int dropping = pt_drop_begin(b, 0, 0);
    while (b->first->next) {
        OperationCall *s = b->first;
        pt_op_destroy(s);
        pt_call_free(s);
    }
    if (dropping)
        pt_drop_end();
}

void pt_block_delete_selected(OperationBlock *b)
{
    int dropping = pt_drop_begin(b, 1, 0);
    OperationCall *s = b->first;
    while (s && s->next) { /* the end marker stays */
        OperationCall *next = s->next;
        if (s->selected) {
            pt_op_destroy(s);
            pt_call_free(s);
        }
        s = next;
    }
    if (dropping)
        pt_drop_end();
}

void pt_op_make_indexing(OperationCall *c, VARDESC *array, CallParameter *owner)
{
    c->desc = 0;
    c->kind = PT_INDEX;
    c->infix = 1;
    c->owner = owner;
    c->block = 0;
    owner->call = c;
    if (!array)
        return;
    if (!par_link(&c->endPar) || !par_link(&c->endPar))
        return;
    pt_par_set_value(c->first, array);
    array->flags |= VF_ARRAY;
}

OperationCall *pt_par_index_array(CallParameter *p)
{
    VARDESC *v = p->value;
    if (!v || !(v->flags & VF_ARRAY))
        return 0;
    OperationCall *c = pt_call_new();
    if (!c)
        return 0;
    p->value = 0;
    pt_op_make_indexing(c, v, p);
    pt_changed();
    return c;
}

/* ---- positions --------------------------------------------------------------------- */

CallParameter *pt_par_insert(CallParameter *before)
{
    if (!pt_par_can_insert(before))
        return 0;
    return par_link(before);
}

void pt_op_add_params(OperationCall *c, unsigned n)
{
    while (n-- && pt_par_insert(c->first))
        ;
}

void pt_par_remove(CallParameter *p)
{
    if (!p->next)
        return;
    pt_par_clear(p);
    if (!pt_par_can_delete(p))
        return;
    par_unlink(p);
    pt_changed();
}

/* ---- values ------------------------------------------------------------------------------ */

/* One position less bound to a value: a program constant loses a ref and
 * goes at 0; anything else is only let go. */
static void value_release(VARDESC *v)
{
    if (pt_in_page(const_page, v) && !(v->flags & VF_BLOCK) && v->refs && --v->refs == 0)
        vd_delete(v);
}

/* A clipboard copy: a shared variable reference loses a ref, the last one
 * frees it with its name; a constant copy is deleted and freed. */
static void private_release(VARDESC *v)
{
    if (v->flags & VF_CONST) {
        vd_delete(v);
        free(v);
    } else if (v->refs) {
        --v->refs;
    } else {
        free(v->value.p);
        free(v);
    }
}

/* Whether p declares its variable: a position of a declaration statement,
 * or the array position of an indexing call filling one. */
static int declares(CallParameter *p)
{
    OperationCall *c = p->owner;
    if (c->kind == PT_INDEX) {
        if (p != c->first || !c->owner)
            return 0;
        c = c->owner->owner;
    }
    return pt_op_is_declaration(c);
}

/* A compile-time result slot, which a position never owns. */
static int is_result(VARDESC *v)
{
    return pt_in_page(res_page, v) || ((v->flags & VF_RESULT) && !(v->flags & VF_CONST));
}

/* Whether clearing p undeclares the variable bound to it: a live program
 * variable in a declaring position. */
int pt_par_undeclares(CallParameter *p)
{
    VARDESC *v = p->value;
    return v && !p->call && !p->block && !is_result(v) && pt_in_page(var_page, v) && v->type &&
           declares(p);
}

/* The first statement of the block at the top of p's tree. */
OperationCall *pt_par_tree_first(CallParameter *p)
{
    OperationCall *s = pt_par_statement(p);
    while (s->block && s->block->owner)
        s = pt_par_statement(s->block->owner);
    return s->block ? s->block->first : s;
}

/* A removed declaration: nested blocks of earlier statements may use a
 * variable declared later, so every use in the whole tree is unbound, not
 * only the following statements.  The slot ends deleted (type 0, no name)
 * and free for the next declaration. */
static void undeclare(CallParameter *p, VARDESC *v)
{
    p->value = 0;
    if (!pt_drop_clear_elements(v))
        pt_ops_clear_refs(pt_par_tree_first(p), v);
    if (!(v->flags & VF_EMPTY))
        vd_delete(v);
    v->type = 0;
    v->flags = VF_EMPTY;
    vd_set_name(v, "");
}

void pt_par_clear(CallParameter *p)
{
    if (!p->next || !pt_par_is_bound(p))
        return;
    pt_changed();
    VARDESC *v = p->value;
    p->fixed = 0;
    p->resultLink = 0;
    if (p->call) {
        OperationCall *c = p->call;
        p->value = 0;
        p->call = 0;
        pt_op_destroy(c);
        pt_drop_call_free(c);
        return;
    }
    if (p->block) {
        OperationBlock *b = p->block;
        pt_block_destroy(b);
        pt_block_free(b);
        p->block = 0;
        if (v && pt_in_page(const_page, v))
            v->flags |= VF_EMPTY;
    } else if (is_result(v)) {
        /* a compile-time result: nothing to release */
    } else if (pt_in_page(var_page, v)) {
        if (pt_par_undeclares(p)) {
            undeclare(p, v);
            /* Its initial value goes with it: after no variable a
             * declaration reads a value as a name. */
            CallParameter *n = p->next;
            if (p->owner->kind != PT_INDEX && n->next &&
                (n->call || (n->value && (n->value->flags & VF_CONST))))
                pt_par_clear(n);
        }
    } else if (pt_in_page(const_page, v)) {
        value_release(v);
    } else {
        private_release(v);
    }
    p->value = 0;
}

void pt_par_set_value(CallParameter *p, VARDESC *v)
{
    p->value = v;
    /* A program constant counts the positions bound to it. */
    if (v && pt_in_page(const_page, v) && !(v->flags & VF_BLOCK))
        ++v->refs;
    pt_changed();
}

void pt_par_set_block(CallParameter *p, OperationBlock *b, VARDESC *blockConst)
{
    b->owner = p;
    p->block = b;
    b->folded = (blockConst->flags & VF_FOLDED) ? 1 : 0;
    p->value = blockConst;
    pt_changed();
}

static void clear_refs_call(OperationCall *c, VARDESC *v);

static void clear_refs_statements(OperationCall *s, VARDESC *v)
{
    for (; s; s = s->next) {
        ++pt_visits;
        clear_refs_call(s, v);
    }
}

static void clear_refs_call(OperationCall *c, VARDESC *v)
{
    for (CallParameter *p = c->first; p->next; p = p->next) {
        ++pt_visits;
        OperationCall *n = p->call;
        if (n && n->kind == PT_INDEX && n->first->next && !n->first->call && n->first->value == v) {
            /* An element of the array: the whole indexing goes, as it
             * does when a deleted array is read (pt_par_value); an
             * indexing without its array has no text. */
            n->first->value = 0;
            pt_par_clear(p);
            continue;
        }
        if (p->call)
            clear_refs_call(p->call, v);
        if (p->block) {
            clear_refs_statements(p->block->first, v);
        } else if (p->value == v && !p->call) {
            value_release(v);
            p->value = 0;
        }
    }
}

void pt_ops_clear_refs(OperationCall *from, VARDESC *v)
{
    clear_refs_statements(from, v);
    pt_changed();
}

VARDESC *pt_par_declare_only(CallParameter *p, const char *name, int array)
{
    TYPEDESC *t = pt_op_ctor_type(pt_par_statement(p));
    if (!t) {
        if_c_error = E_WRONGTYPE;
        return 0;
    }
    VARDESC *v = vd_create_var(name, t, array);
    if (!v)
        return 0;
    pt_par_set_value(p, v);
    if (array && p->owner->kind != PT_INDEX)
        pt_par_index_array(p);
    return v;
}

VARDESC *pt_par_declare_var(CallParameter *p, const char *name, int array)
{
    OperationCall *s = pt_par_statement(p);
    VARDESC *v = pt_par_declare_only(p, name, array);
    /* A reused slot may still be bound further on. */
    if (v && s->next)
        pt_ops_clear_refs(s->next, v);
    return v;
}

/* ---- constants ------------------------------------------------------------------------------- */

/* An equal live constant of the type in the constants page, in slot order;
 * a type that cannot compare (block) never shares. */
static VARDESC *const_find_equal(VARDESC *tmp, TYPEDESC *type)
{
    if (!tmp || !type->compare || tmp->type != type)
        return 0;
    for (VARDESC *s = AR_BEGIN(const_page, VARDESC); s < AR_TOP(const_page, VARDESC); ++s)
        if (s->type == type && vd_same_const(s, tmp))
            return s;
    return 0;
}

/* A new constant of the type: for the block type with a new empty block
 * bound to p, else holding tmp's value. */
static VARDESC *const_new(CallParameter *p, VARDESC *tmp, TYPEDESC *type)
{
    if (!type->assign)
        return 0;
    VARDESC *c = vd_create_const(type);
    if (!c)
        return 0;
    if (c->flags & VF_BLOCK) {
        OperationCall *s = pt_par_statement(p);
        OperationBlock *b = pt_block_new(s->block ? s->block->depth + 1 : 1);
        if (!b) {
            c->flags |= VF_EMPTY;
            return 0;
        }
        b->owner = p;
        p->block = b;
        b->folded = 0;
        return c;
    }
    if (!tmp || !convert_or_assign(tmp, c)) {
        vd_delete(c);
        return 0;
    }
    return c;
}

/* A temporary of the type, made by the type's create function. */
static int tmp_create(VARDESC *t, TYPEDESC *type)
{
    memset(t, 0, sizeof *t);
    t->type = type;
    t->flags = VF_EMPTY;
    VARDESC *slot = t;
    return type->create && type->create(0, &slot, 1);
}

static void tmp_release(VARDESC *t)
{
    VARDESC *slot = t;
    if (!(t->flags & VF_EMPTY) && t->type->destroy)
        t->type->destroy(0, &slot, 1);
}

/* The text of the str temporary s read as a literal of the type lit, into
 * the new temporary out, as the text compiler reads a quoted text where it
 * expects lit: a type with named values takes no literal (39), one without
 * a text form none at all (17), and a text the type cannot read fails
 * with the type's error. */
static int literal_reread(VARDESC *s, TYPEDESC *lit, VARDESC *out)
{
    STRDESC *text = vd_str(s);
    if (!text)
        return 0;
    if (lit->namedCount || !lit->fromText) {
        if_c_error = lit->namedCount ? E_BADVALUE : E_WRONGTYPE;
        return 0;
    }
    if (!tmp_create(out, lit))
        return 0;
    STRDESC in = *text;
    in.cursor = in.begin;
    if_c_error = 0;
    if (!lit->fromText(&in, out)) {
        int number = if_c_error ? if_c_error : E_BADTEXT;
        tmp_release(out);
        if_c_error = number;
        return 0;
    }
    return 1;
}

VARDESC *pt_par_bind_const(CallParameter *p, VARDESC *tmp, TYPEDESC *type)
{
    if (pt_par_takes_name_only(p))
        return 0;
    /* A text is written quoted, and where the text compiler expects
     * another type it reads the quoted text as that type: the constant is
     * read so now, and refused when that type cannot read it, so that the
     * program's source reads back as the same program. */
    VARDESC reread;
    int reading = 0;
    if (tmp && type == TY(TY_STR)) {
        TYPEDESC *lit = pt_par_literal_type(p, type);
        if (lit && lit != type) {
            if (!literal_reread(tmp, lit, &reread))
                return 0;
            tmp = &reread;
            type = lit;
            reading = 1;
        }
    }
    /* What the position held goes first, so that its refs stay right. */
    pt_par_clear(p);
    VARDESC *c = const_find_equal(tmp, type);
    if (!c)
        c = const_new(p, tmp, type);
    if (reading)
        tmp_release(&reread);
    if (!c)
        return 0;
    pt_changed();
    p->value = c;
    ++c->refs;
    return c;
}

VARDESC *pt_par_set_default(CallParameter *p, TYPEDESC *type)
{
    VARDESC t;
    if (type == TY(TY_BLOCK) || !tmp_create(&t, type))
        return 0;
    VARDESC *c = pt_par_bind_const(p, &t, type);
    tmp_release(&t);
    return c;
}

VARDESC *pt_par_set_named_const(CallParameter *p, CONSTDESC *nc)
{
    VARDESC t;
    TYPEDESC *type = nc->type;
    if (!tmp_create(&t, type))
        return 0;
    int ok = 1;
    if ((type->scalar & 1) || !type->assign) {
        t.value.w = nc->value;
    } else {
        VARDESC src;
        memset(&src, 0, sizeof src);
        src.value.w = nc->value;
        src.type = type;
        ok = type->assign(&t, &src, 1);
    }
    VARDESC *c = ok ? pt_par_bind_const(p, &t, type) : 0;
    tmp_release(&t);
    return c;
}

VARDESC *pt_par_set_literal(CallParameter *p, const char *text, TYPEDESC *type)
{
    if_c_error = 0;
    VARDESC t;
    if (!tmp_create(&t, type))
        return 0;
    STRDESC in;
    st_ctoif(text, &in);
    int ok;
    if (type == TY(TY_STR)) {
        STRDESC *s = vd_str(&t);
        ok = s != 0;
        if (ok)
            st_dup_compress(&in, s);
    } else {
        ok = type->fromText && type->fromText(&in, &t);
    }
    VARDESC *c = ok ? pt_par_bind_const(p, &t, type) : 0;
    tmp_release(&t);
    return c;
}

int pt_par_add_block(CallParameter *p)
{
    TYPEDESC *block = TY(TY_BLOCK);
    return pt_par_required_type(p) == block && pt_par_bind_const(p, 0, block) != 0;
}

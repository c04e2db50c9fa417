/*
 * tb_hooks.cpp - the tree-building hooks and the program object's
 * actions, which rebuild the program tree at cur_tree's cursor while the
 * code walker (cw_walk.cpp) reports the code.
 *
 * The cursor is the building position: curBlock the block whose
 * statements are being built, curOp the call being filled (a statement,
 * a nested call or an indexing), curPar the position the next value goes
 * to.  An end position as curPar means "append": a value first ensures a
 * position (a new one before the end position), binds there and moves on
 * to the next.  Positions are added with the edit checks suspended, as
 * the code decides how many a call has.
 *
 * A statement's call keeps its record (code) until the tree is compiled:
 * a variable of that record in a declaration statement is declared by it.
 *
 * A hook that cannot do its work sets if_c_error (83 when memory runs
 * out, 65 when the code asks for something the tree cannot hold) and the
 * walker stops; the constructor then drops the partial tree.  Without a
 * program object the hooks do nothing.
 */
#include "tb_hooks.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "vd_values.h"

static void tb_nothing(void) {}
static void tb_nothing_op(OPERDESC *, OPERHEADER *) {}
static void tb_nothing_block(VARDESC *) {}
static void tb_nothing_const(STRDESC *, int, uintptr_t *, OPERHEADER *) {}
static void tb_nothing_word(uintptr_t *, OPERHEADER *) {}

void (*tb_operation)(OPERDESC *op, OPERHEADER *rec) = tb_nothing_op;
void (*tb_new_call)(void) = tb_nothing;
void (*tb_leave_call)(void) = tb_nothing;
void (*tb_indexing)(void) = tb_nothing;
void (*tb_leave_indexing)(void) = tb_nothing;
void (*tb_open_block)(VARDESC *blockConst) = tb_nothing_block;
void (*tb_close_block)(void) = tb_nothing;
void (*tb_constant)(STRDESC *text, int isStr, uintptr_t *word, OPERHEADER *rec) = tb_nothing_const;
void (*tb_variable)(uintptr_t *word, OPERHEADER *rec) = tb_nothing_word;
void (*tb_empty)(uintptr_t *word, OPERHEADER *rec) = tb_nothing_word;
void (*tb_next_statement)(void) = tb_nothing;
void (*tb_block_step)(void) = tb_nothing;
void (*tb_record_step)(void) = tb_nothing;

static void fail(int number)
{
    if (!if_c_error)
        if_c_error = number;
}

/* The cursor, when there is a tree to build. */
static QvTree *tree(void)
{
    QvTree *t = cur_tree;
    return t && t->curOp && t->curPar ? t : 0;
}

/* The cursor position, a new one before it when it is an end position. */
static CallParameter *ensure_position(QvTree *t)
{
    if (t->curPar->next)
        return t->curPar;
    pt_checks_suspend();
    CallParameter *p = pt_par_insert(t->curPar);
    pt_checks_resume();
    if (!p) {
        fail(E_BADRECORD); /* 83 already set when memory ran out */
        return 0;
    }
    t->curPar = p;
    return p;
}

/* Binds a value at the cursor and moves on. */
static void bind(QvTree *t, VARDESC *v)
{
    CallParameter *p = ensure_position(t);
    if (!p)
        return;
    if (v)
        pt_par_set_value(p, v);
    t->curPar = p->next;
}

static void act_operation(OPERDESC *op, OPERHEADER *rec)
{
    QvTree *t = tree();
    if (!t)
        return;
    OperationCall *c;
    if (!rec->result) {
        c = pt_op_insert(t->curOp, op, 0);
        if (!c) {
            fail(E_TREEMEM);
            return;
        }
    } else {
        /* the node tb_new_call made fills the cursor position */
        c = t->curOp;
        CallParameter *p = ensure_position(t);
        if (!p) {
            pt_call_free(c);
            t->curOp = t->curPar->owner;
            return;
        }
        pt_op_attach(c, op, p, 0);
    }
    t->curOp = c;
    c->code = rec; /* its record in the loaded code, until compiled */
    c->infix = info_extra(rec->info) ? 1 : 0;
    c->breakpoint.store((uint8_t)(rec->info >> 8), std::memory_order_relaxed);
    t->curPar = &c->endPar;
}

static void act_new_call(void)
{
    QvTree *t = tree();
    if (!t)
        return;
    OperationCall *c = pt_call_new();
    if (!c) {
        fail(E_TREEMEM);
        return;
    }
    t->curOp = c; /* the cursor position stays where the call goes */
}

/* After a nested call or an indexing: on past the position it fills. */
static void act_leave_call(void)
{
    QvTree *t = tree();
    if (!t)
        return;
    CallParameter *p = t->curOp->owner;
    if (!p) {
        fail(E_BADRECORD);
        return;
    }
    t->curPar = p->next;
    t->curOp = p->owner;
}

/* The position before the cursor holds an array: it becomes an indexing
 * call [array, index] with the cursor on the index. */
static void act_indexing(void)
{
    QvTree *t = tree();
    if (!t)
        return;
    CallParameter *p = pt_par_prev(t->curPar);
    if (!p) {
        fail(E_BADRECORD);
        return;
    }
    OperationCall *ix;
    if (p->value) {
        if (pt_op_is_declaration(t->curOp))
            p->value->flags |= VF_ARRAY;
        ix = pt_par_index_array(p);
        if (!ix || ix->count != 2) {
            fail(E_BADRECORD); /* 83 already set when memory ran out */
            return;
        }
    } else {
        /* An unfinished program: an indexing whose array is not given. */
        ix = pt_call_new();
        if (!ix) {
            fail(E_TREEMEM);
            return;
        }
        pt_op_make_indexing(ix, 0, p);
        pt_checks_suspend();
        int made = pt_par_insert(&ix->endPar) && pt_par_insert(&ix->endPar);
        pt_checks_resume();
        if (!made) {
            fail(E_TREEMEM);
            return;
        }
        pt_changed();
    }
    t->curOp = ix;
    t->curPar = ix->first->next;
}

static void act_open_block(VARDESC *k)
{
    QvTree *t = tree();
    if (!t || !t->curBlock)
        return;
    CallParameter *p = ensure_position(t);
    if (!p)
        return;
    OperationBlock *b = pt_block_new(t->curBlock->depth + 1);
    if (!b) {
        fail(E_TREEMEM);
        return;
    }
    pt_par_set_block(p, b, k);
    t->curBlock = b;
    t->curOp = &b->end;
    t->curPar = &b->end.endPar;
}

static void act_close_block(void)
{
    QvTree *t = tree();
    if (!t || !t->curBlock)
        return;
    CallParameter *p = t->curBlock->owner;
    if (!p) {
        fail(E_BADRECORD);
        return;
    }
    t->curPar = p->next;
    t->curOp = p->owner;
    OperationCall *s = t->curOp->block ? t->curOp : pt_par_statement(p);
    t->curBlock = s ? s->block : 0;
}

static void act_constant(STRDESC *, int, uintptr_t *word, OPERHEADER *)
{
    QvTree *t = tree();
    if (t)
        bind(t, (VARDESC *)*word);
}

/* A variable of the declaration statement's own record is declared: it
 * takes the declared type, the variables and names pages cover its slot,
 * and its name slot is prepared ("var_N" while names are not known). */
static void declare(QvTree *t, VARDESC *v)
{
    size_t i = (size_t)(v - AR_BEGIN(var_page, VARDESC));
    if (v >= AR_LIMIT(var_page, VARDESC)) {
        fail(E_BADRECORD); /* more declarations than variable slots */
        return;
    }
    v->type = t->curOp->desc->retType;
    char *vtop = var_page->begin + (i + 1) * sizeof(VARDESC);
    char *ntop = name_page->begin + (i + 1) * sizeof(VARNAME);
    if (var_page->top < vtop) {
        env_grow(var_page, vtop);
        var_page->top = vtop;
    }
    if (name_page->top < ntop)
        name_page->top = ntop;
    if (name_page->mark < ntop)
        name_page->mark = ntop;
    vd_name(v);
}

static void act_variable(uintptr_t *word, OPERHEADER *rec)
{
    QvTree *t = tree();
    if (!t)
        return;
    VARDESC *v = (VARDESC *)*word;
    OperationCall *c = t->curOp;
    if (rec == c->code && pt_op_is_declaration(c)) {
        declare(t, v);
        if (if_c_error)
            return;
    }
    bind(t, v);
}

static void act_empty(uintptr_t *, OPERHEADER *)
{
    QvTree *t = tree();
    if (t)
        bind(t, 0);
}

static void act_next_statement(void)
{
    QvTree *t = tree();
    if (!t || !t->curOp->next)
        return;
    t->curOp = t->curOp->next;
    t->curPar = &t->curOp->endPar;
}

void tb_install(void)
{
    tb_operation = act_operation;
    tb_new_call = act_new_call;
    tb_leave_call = act_leave_call;
    tb_indexing = act_indexing;
    tb_leave_indexing = act_leave_call;
    tb_open_block = act_open_block;
    tb_close_block = act_close_block;
    tb_constant = act_constant;
    tb_variable = act_variable;
    tb_empty = act_empty;
    tb_next_statement = act_next_statement;
    tb_block_step = tb_nothing;
    tb_record_step = tb_nothing;
}

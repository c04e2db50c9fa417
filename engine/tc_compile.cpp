/*
 * tc_compile.cpp - the tree compiler: the program tree of the current
 * program object into the code page and the results page, record for
 * record in the text compiler's format (see cc_compile.cpp), so that the
 * same interpreter runs both.
 *
 * A compiled block is: a head word (address of the handler word of its
 * exit record), an int_init_temps record (extra = the block's number of
 * temporaries, result = its first temporary), the records of its
 * statements, the int_delete_vars exit record (always written here; its
 * origin is the block's end sentinel, its parameters the variables the
 * block's declarations name), and the end word.  The root block comes
 * first; every block is followed by the blocks bound anywhere in its
 * statements (nested calls included), depth-first in place order - the
 * order in which the text compiler meets their braces.
 *
 * Record origins: a call's record holds its OperationCall, an indexing
 * record its indexing call, an exit record the block's end sentinel;
 * conversion and init records hold 0.  Info word: count (bits 0-7), the
 * call's breakpoint byte (8-15), extra (16-31: the call's infix byte, 1
 * for indexing and conversion records, the temporaries of init and exit
 * records).
 *
 * What a position passes is decided by tc_compile_par before the call's
 * record is written:
 *   - a nested call leaves its result slot in the position's value (and
 *     the call's record precedes the consumer's);
 *   - a value needing another type leaves its converted copy in fixed;
 *   - an array element is delivered at run time: the int_index record's
 *     result word receives the address of the word to fill (through the
 *     position's resultLink), or of the source word of a conversion when
 *     the element needs another type.  An index or an array size that is
 *     itself an element is linked the same way.
 * Values in value and fixed that lie in the results page, and every
 * resultLink, are compile-time state: QvTree::compile clears them before
 * and after compiling.
 *
 * Errors: tc_fail empties both pages and throws the number; only
 * QvTree::compile catches it.  No record of the partial code is used.
 */
#include "tc_compile.h"
#include "pt_rules.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "run.h"
#include "vd_values.h"
#include <vector>

/* Blocks are compiled recursively; their depth is bounded as in the text
 * compiler, so that a hostile tree cannot exhaust the stack. */
#define TC_MAX_NESTING 1024
static int tc_nesting;

/* The most variables one exit record can list (its count is a byte). */
#define TC_MAX_BLOCK_VARS 255u

/* ---- the cursor and the unbound flag of the program object ------------------------- */

static void at_block(OperationBlock *b)
{
    if (cur_tree)
        cur_tree->curBlock = b;
}

static void at_op(OperationCall *c)
{
    if (cur_tree)
        cur_tree->curOp = c;
}

static void at_par(CallParameter *p)
{
    if (cur_tree)
        cur_tree->curPar = p;
}

static void mark_unbound(void)
{
    if (cur_tree)
        cur_tree->unbound = 1;
}

/* ---- emitters ---------------------------------------------------------------------- */

void tc_fail(unsigned number)
{
    tc_nesting = 0;
    env_grow(code_page, code_page->mark); /* the words written stay known */
    code_page->mark = code_page->begin;
    res_page->mark = res_page->top = res_page->begin;
    throw number;
}

/* One word; the write position moves by one CODEWORD, which counts as
 * QV_CODE_UNIT bytes, so the page overflows where the text compiler's
 * does. */
CODEWORD *tc_emit(uintptr_t word)
{
    if (code_page->mark >= code_page->limit)
        tc_fail(E_CODEFULL);
    CODEWORD *at = (CODEWORD *)code_page->mark;
    *at = word;
    code_page->mark += sizeof(CODEWORD);
    return at;
}

CODEWORD *tc_emit_info(unsigned count, unsigned flags, unsigned extra)
{
    return tc_emit(
        (uintptr_t)((count & 0xFFu) | ((flags & 0xFFu) << 8) | ((extra & 0xFFFFu) << 16)));
}

/* Patches the count byte of an info word. */
static void set_count(CODEWORD *info, unsigned count)
{
    *info = (*info & ~(CODEWORD)0xFFu) | (count & 0xFFu);
}

static void set_extra(CODEWORD *info, unsigned extra)
{
    *info = (*info & (CODEWORD)0xFFFFu) | ((CODEWORD)(extra & 0xFFFFu) << 16);
}

VARDESC *tc_new_result(TYPEDESC *type)
{
    if (res_page->top >= res_page->limit)
        tc_fail(E_NESTING);
    VARDESC *r = AR_TOP(res_page, VARDESC);
    env_grow(res_page, res_page->top + sizeof(VARDESC));
    res_page->top += sizeof(VARDESC);
    r->type = type;
    r->flags = (uint8_t)((r->flags & VF_SPARE) | VF_EMPTY | VF_RESULT);
    r->refs = 0;
    r->value.w = 0;
    return r;
}

CODEWORD *tc_emit_conversion(VARDESC *src, VARDESC *dst)
{
    TY_CONVFN fn = converted(src->type, dst->type);
    if (!fn)
        tc_fail(E_WRONGTYPE);
    tc_emit(0);
    tc_emit((uintptr_t)int_convert);
    tc_emit_info(2, 0, 1);
    tc_emit((uintptr_t)dst);
    tc_emit((uintptr_t)fn);
    return tc_emit((uintptr_t)src);
}

/* ---- small queries -------------------------------------------------------------------- */

static int is_indexing(const OperationCall *c) { return c && c->kind == PT_INDEX; }

/* Position i of a call (0 past its last one). */
static CallParameter *nth_par(OperationCall *c, unsigned i)
{
    CallParameter *p = c->first;
    while (p && p->next && i--)
        p = p->next;
    return p && p->next ? p : 0;
}

static int is_result_slot(const VARDESC *v) { return v && pt_in_page(res_page, v); }

/* The word for what an element or an unbound position delivers: 0, and
 * for an element linked through the indexing record's result word. */
static CODEWORD *emit_linked(CODEWORD *resultLink)
{
    CODEWORD *w = tc_emit(0);
    if (resultLink)
        *resultLink = (uintptr_t)w;
    else
        mark_unbound();
    return w;
}

/* The word of a value a record takes: the value, or for none an element
 * linked through the position's resultLink, or unbound. */
static void emit_value_of(CallParameter *p, VARDESC *v)
{
    if (v)
        tc_emit((uintptr_t)v);
    else
        emit_linked(p ? p->resultLink : 0);
}

/* ---- positions ------------------------------------------------------------------------- */

/* An indexing call filling p outside a declaration: its index first, then
 * the int_index record.  Returns p's value: a converted slot when the
 * element needs the position's type, else 0 (the element is linked by the
 * consumer's record). */
static VARDESC *compile_element(CallParameter *p, TYPEDESC *req)
{
    OperationCall *ix = p->call;
    CallParameter *arr = nth_par(ix, 0), *idx = nth_par(ix, 1);
    VARDESC *index = idx ? tc_compile_par(idx) : 0;
    at_op(ix);
    at_par(p);
    CODEWORD *origin = tc_emit((uintptr_t)ix);
    tc_emit((uintptr_t)int_index);
    tc_emit_info(2, 0, 1);
    CODEWORD *result = tc_emit(0);
    VARDESC *array = arr ? arr->value : 0;
    if (array)
        tc_emit((uintptr_t)array);
    else
        emit_linked(0);
    /* An index that is itself an element is delivered into this record's
     * index word by its own int_index record. */
    emit_value_of(idx, index);
    ix->code = (OPERHEADER *)origin;
    p->resultLink = result;
    if (idx && idx->call)
        idx->value = 0;
    if (req && array && array->type && array->type != req) {
        VARDESC *slot = tc_new_result(req);
        p->value = slot;
        CODEWORD *src = tc_emit_conversion(array, slot);
        *src = 0;
        *result = (uintptr_t)src;
        return slot;
    }
    return 0;
}

VARDESC *tc_compile_par(CallParameter *p)
{
    at_par(p);
    p->fixed = 0;
    p->resultLink = 0;
    TYPEDESC *req = pt_par_required_type(p);
    VARDESC *v;
    if (is_indexing(p->call)) {
        /* An indexing whose array was undeclared reads as unbound (the
         * indexing call goes). */
        pt_par_value(p);
    }
    if (is_indexing(p->call)) {
        if (pt_op_is_declaration(p->owner)) {
            /* An array declaration: only the size is compiled here; the
             * declaration's record takes it as its size word. */
            CallParameter *idx = nth_par(p->call, 1);
            if (!idx)
                return 0;
            VARDESC *size = tc_compile_par(idx);
            at_par(p);
            if (idx->call)
                idx->value = 0;
            return size;
        }
        v = compile_element(p, req);
        if (!v)
            return 0;
    } else if (p->call) {
        v = tc_compile_op(p->call);
        at_op(p->owner);
        at_par(p);
        p->value = v;
    } else {
        v = p->value;
    }
    if (!v || !req || !v->type || v->type == req)
        return v;
    /* A whole array cannot be converted element by element here: the
     * conversion would read the array's storage as one value. */
    if ((v->flags & VF_ARRAY) && !p->call)
        tc_fail(E_NOARRAY);
    VARDESC *slot = tc_new_result(req);
    tc_emit_conversion(v, slot);
    if (p->call)
        p->value = slot;
    else
        p->fixed = slot;
    return slot;
}

/* ---- calls ------------------------------------------------------------------------------- */

VARDESC *tc_compile_op(OperationCall *c)
{
    at_op(c);
    int decl = pt_op_is_declaration(c);
    std::vector<VARDESC *> passed;
    passed.reserve(c->count);
    unsigned words = 0;
    for (CallParameter *p = c->first; p && p->next; p = p->next) {
        passed.push_back(tc_compile_par(p));
        words += decl && is_indexing(p->call) ? 3u : 1u;
    }
    at_op(c);
    if (words > 255u) /* the count would spill into the flags byte */
        tc_fail(E_TOOMANYPARAMS);

    CODEWORD *origin = tc_emit((uintptr_t)c);
    tc_emit((uintptr_t)(c->desc ? c->desc->handler : 0));
    tc_emit_info(words, c->breakpoint.load(std::memory_order_relaxed), c->infix);
    CODEWORD *result = tc_emit(0);
    unsigned i = 0;
    for (CallParameter *p = c->first; p && p->next; p = p->next, ++i) {
        at_par(p);
        if (p->fixed) {
            tc_emit((uintptr_t)p->fixed);
        } else if (p->value) {
            tc_emit((uintptr_t)p->value);
        } else if (!p->call && !p->block) {
            emit_linked(0);
        } else if (decl && is_indexing(p->call)) {
            /* -1, the size, the array; a size that is an element is
             * delivered by its int_index record. */
            CallParameter *arr = nth_par(p->call, 0), *idx = nth_par(p->call, 1);
            tc_emit(QV_ALLONES);
            emit_value_of(idx, passed[i]);
            emit_value_of(0, arr ? arr->value : 0);
        } else if (is_indexing(p->call)) {
            emit_linked(p->resultLink);
        } else {
            emit_linked(0);
        }
    }
    c->code = (OPERHEADER *)origin;
    /* The compile-time result of a nested call is not kept in the tree. */
    for (CallParameter *p = c->first; p && p->next; p = p->next)
        if (p->call)
            p->value = 0;

    if (!c->owner || is_indexing(c))
        return 0;
    VARDESC *slot = tc_new_result(pt_op_result_type(c));
    *result = (uintptr_t)slot;
    TYPEDESC *req = pt_par_required_type(c->owner);
    /* A position of a nested type constructor admits several types, so it
     * requires none; a result that has no type of its own takes the
     * constructor's (the text compiler does the same), else it would stay
     * a slot no run can create. */
    if (!slot->type && !req)
        req = pt_op_ctor_type(c->owner->owner);
    if (!slot->type && !req && (c->desc->flags & OF_PARTYPE))
        tc_fail(E_CANTDEFINE); /* as the text compiler: its type is unknown */
    if (!req)
        return slot;
    if (!slot->type) {
        slot->type = req;
        return slot;
    }
    if (slot->type == req)
        return slot;
    VARDESC *conv = tc_new_result(req);
    tc_emit_conversion(slot, conv);
    return conv;
}

/* ---- blocks -------------------------------------------------------------------------------- */

/* The exit record's parameters: every variable the block's declarations
 * name, in statement and position order; returns their number. */
static unsigned emit_declared(OperationBlock *b)
{
    unsigned n = 0;
    for (OperationCall *s = b->first; s && s != &b->end; s = s->next) {
        if (!pt_op_is_declaration(s))
            continue;
        for (CallParameter *p = s->first; p && p->next; p = p->next) {
            CallParameter *arr = is_indexing(p->call) ? nth_par(p->call, 0) : 0;
            VARDESC *v = arr ? arr->value : p->call ? 0 : p->value;
            if (!v || is_result_slot(v) || (v->flags & (VF_CONST | VF_RESULT)))
                continue;
            if (n == TC_MAX_BLOCK_VARS) {
                at_op(s);
                at_par(p);
                tc_fail(E_VARSFULL);
            }
            tc_emit((uintptr_t)v);
            ++n;
        }
    }
    return n;
}

/* The blocks bound in a call's positions and in its nested calls, in
 * place order. */
static void compile_bound_blocks(OperationCall *c)
{
    for (CallParameter *p = c->first; p && p->next; p = p->next) {
        if (p->call)
            compile_bound_blocks(p->call);
        else if (p->block && p->value && (p->value->flags & VF_BLOCK))
            tc_compile_block(p->block);
    }
}

void tc_compile_block(OperationBlock *b)
{
    if (!b->owner)
        tc_nesting = 0; /* the root: a new compile */
    if (tc_nesting >= TC_MAX_NESTING)
        tc_fail(E_NESTING);
    ++tc_nesting;
    at_block(b);
    at_op(0);
    at_par(0);
    res_page->mark = res_page->top;
    VARDESC *scope = AR_MARK(res_page, VARDESC);

    CODEWORD *head = tc_emit(0);
    tc_emit(0);
    tc_emit((uintptr_t)int_init_temps);
    CODEWORD *init_info = tc_emit_info(0, 0, 0);
    tc_emit((uintptr_t)scope);
    for (OperationCall *s = b->first; s && s != &b->end; s = s->next) {
        at_block(b);
        tc_compile_op(s);
    }
    at_block(b);
    at_op(&b->end);
    at_par(0);
    unsigned temps = (unsigned)(AR_TOP(res_page, VARDESC) - scope);
    set_extra(init_info, temps);

    tc_emit((uintptr_t)&b->end);
    CODEWORD *handler = tc_emit((uintptr_t)int_delete_vars);
    CODEWORD *exit_info = tc_emit_info(0, 0, temps);
    tc_emit((uintptr_t)scope);
    set_count(exit_info, emit_declared(b));
    *head = (uintptr_t)handler;
    tc_emit(QV_ALLONES);

    VARDESC *self = b->owner ? b->owner->value : AR_BEGIN(const_page, VARDESC);
    if (self) {
        self->value.p = head;
        self->flags &= (uint8_t)~VF_RESULT;
    }

    for (OperationCall *s = b->first; s && s != &b->end; s = s->next)
        compile_bound_blocks(s);
    --tc_nesting;
}

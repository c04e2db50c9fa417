/*
 * cf_verify.cpp - holds a loaded code page to the rules the compilers
 * apply, so that a code file runs only if a compiler could have written
 * it.
 *
 * It runs once the reader has loaded every page and checked every record's
 * shape, and every slot reference holds its slot's address.  Two passes
 * over the records:
 *
 *   1. Declarations.  A type constructor's record standing alone (no
 *      result) declares the variables it names: plain ones, and after an
 *      array marker (all-ones word) a size and an array.  Each takes the
 *      constructor's type and is left empty, an array with its array flag,
 *      as compiling leaves it.  A slot declared twice is refused, and so
 *      is a variable word naming a slot no declaration names.
 *
 *   2. Rules.  A conversion's function is the one from its source's type
 *      to its result's; an indexing record takes a whole array and a uint
 *      index; a declaration holds variables of its type, initial values of
 *      its type each right after a plain variable, and array triples
 *      (marker, uint size, array); any other record fits some operation
 *      with its handler: the parameter count, every word by what
 *      pd_expect says of its position, and the result slot (the
 *      operation's return type, or the type of the position that settles
 *      it).  The internal block entry and exit records were checked whole
 *      by the reader.
 *
 * What a word delivers (CFWORD) is read from the pages: a slot's type and
 * array flag; for a word an indexing record delivers into, the type of
 * that record's array.  An unbound word (a null word, a result slot
 * without a type, an element of an unbound array) is not held to any type:
 * the reader counts unbound positions, and a program with any is not run.
 */
#include "cf_internal.h"
#include "pd_rules.h"
#include "qv_errors.h"
#include "run.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <stdlib.h>
#include <string.h>

/* What a loaded word delivers. */
typedef struct CFWORD {
    TYPEDESC *type;  /* 0: unknown (unbound) */
    uint8_t kind;    /* RK_* as written */
    uint8_t element; /* an indexing record delivers an element here */
    uint8_t whole;   /* a whole array */
} CFWORD;

static CFWORD word_at(const CFIN *in, const CODEWORD *code, uint32_t w)
{
    CFWORD x;
    memset(&x, 0, sizeof x);
    x.kind = (uint8_t)(in->kind[w] & ~WK_TARGET);
    if (in->kind[w] & WK_TARGET) {
        /* The word holds the address of the indexing record's array word;
         * any other kind there is refused with that record. */
        const CODEWORD *array = (const CODEWORD *)code[w];
        x.element = 1;
        if (in->kind[array - code] == RK_VAR)
            x.type = ((const VARDESC *)*array)->type;
    } else if (x.kind == RK_VAR || x.kind == RK_CONST || x.kind == RK_RES) {
        const VARDESC *v = (const VARDESC *)code[w];
        x.type = v->type;
        x.whole = (v->flags & VF_ARRAY) != 0;
    }
    return x;
}

/* ---- operations by handler --------------------------------------------------------------- */

/* A record names its operation by handler, which several operations may
 * share.  The operations of each handler, in table order: a hashed first
 * one per handler, then a chain through the table.  Without memory for it
 * the table is scanned. */
typedef struct BYHANDLER {
    uint32_t *slot; /* per hash slot: the first operation's position + 1, 0 empty */
    uint32_t *next; /* per operation: the next one with its handler, position + 1 */
    uint32_t mask;
} BYHANDLER;

static uint32_t handler_hash(OP_HANDLER h)
{
    uint64_t x = (uint64_t)(uintptr_t)h * 0x9E3779B97F4A7C15ull;
    return (uint32_t)(x >> 32);
}

static void by_handler_build(BYHANDLER *x)
{
    const OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    uint32_t n = ar_count(&op_table), size = 64;
    while (size < 4 * n)
        size <<= 1;
    x->slot = (uint32_t *)calloc(size + n, sizeof(uint32_t));
    if (!x->slot)
        return;
    x->next = x->slot + size;
    x->mask = size - 1;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t h = handler_hash(ops[i].handler) & x->mask;
        while (x->slot[h] && ops[x->slot[h] - 1].handler != ops[i].handler)
            h = (h + 1) & x->mask;
        uint32_t *at = &x->slot[h];
        while (*at)
            at = &x->next[*at - 1];
        *at = i + 1;
    }
}

/* The first operation with handler h, in table order, then the one after
 * op; 0 at the end. */
static const OPERDESC *by_handler_first(const BYHANDLER *x, OP_HANDLER h)
{
    const OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    if (!x->slot) {
        for (const OPERDESC *op = ops; op < AR_TOP(&op_table, OPERDESC); ++op)
            if (op->handler == h)
                return op;
        return 0;
    }
    for (uint32_t s = handler_hash(h) & x->mask; x->slot[s]; s = (s + 1) & x->mask)
        if (ops[x->slot[s] - 1].handler == h)
            return &ops[x->slot[s] - 1];
    return 0;
}

static const OPERDESC *by_handler_next(const BYHANDLER *x, const OPERDESC *op)
{
    const OPERDESC *ops = AR_BEGIN(&op_table, OPERDESC);
    if (!x->slot) {
        for (const OPERDESC *o = op + 1; o < AR_TOP(&op_table, OPERDESC); ++o)
            if (o->handler == op->handler)
                return o;
        return 0;
    }
    uint32_t k = x->next[op - ops];
    return k ? &ops[k - 1] : 0;
}

/* ---- declarations ------------------------------------------------------------------------ */

/* The type constructor whose handler a record has, when the record stands
 * alone and so declares; else 0. */
static const OPERDESC *declaring_op(const BYHANDLER *x, const CFIN *in, const CODEWORD *code,
                                    uint32_t r)
{
    OP_HANDLER h = (OP_HANDLER)code[r + 1];
    if (in->kind[r + 3] != RK_NULL || int_position(h) >= 0)
        return 0;
    for (const OPERDESC *op = by_handler_first(x, h); op; op = by_handler_next(x, op))
        if (op->flags & OF_CTOR)
            return op;
    return 0;
}

static int declare(VARDESC *v, TYPEDESC *type, int array)
{
    if (v->type || !type)
        return 0; /* declared twice */
    v->type = type;
    v->flags = (uint8_t)(VF_EMPTY | (array ? VF_ARRAY : 0));
    v->value.w = 0;
    v->refs = 0;
    return 1;
}

static int declare_record(const CFIN *in, const CODEWORD *code, uint32_t r, const OPERDESC *op)
{
    uint32_t count = info_count(code[r + 2]);
    const CODEWORD *p = code + r + OH_WORDS;
    const uint8_t *pk = in->kind + r + OH_WORDS;
    for (uint32_t i = 0; i < count; ++i) {
        int array = pk[i] == RK_ALLONES && i + 2 < count;
        if (array)
            i += 2; /* past the size, to the array */
        if (pk[i] == RK_VAR && !declare((VARDESC *)p[i], op->retType, array))
            return 0;
    }
    return 1;
}

/* Pass 1: every variable slot named takes its declared type. */
static int declare_vars(const BYHANDLER *x, const CFIN *in, const CODEWORD *code)
{
    for (uint32_t r = 0; r < in->nwords; ++r) {
        const OPERDESC *op = in->role[r] == WR_ORIGIN ? declaring_op(x, in, code, r) : 0;
        if (op && !declare_record(in, code, r, op))
            return 0;
    }
    for (uint32_t w = 0; w < in->nwords; ++w)
        if ((in->role[w] == WR_RESULT || in->role[w] == WR_PARAM) && in->kind[w] == RK_VAR &&
            !((const VARDESC *)code[w])->type)
            return 0; /* named, never declared */
    return 1;
}

/* ---- words ------------------------------------------------------------------------------- */

/* Whether w may stand where e expects.  lax: position 0 of an operation
 * whose value has no type of its own, where the compiler takes a nested
 * call's value whatever its type.  ctorType: the type of a constructor
 * used as a value, whose parameter may be a value of that type. */
static int word_fits(const PDEXPECT *e, const CFWORD *w, int lax, const TYPEDESC *ctorType)
{
    if (w->kind == RK_ALLONES)
        return 0; /* an array marker stands only in a declaration */
    if (!w->type)
        return 1; /* unbound */
    if (w->kind == RK_VAR || w->element) {
        if (e->nalts && !pd_in_alts(e, w->type))
            return 0;
        if (w->element ? e->arrMode == 2 : w->whole ? e->arrMode == 0 : e->arrMode == 2)
            return 0;
        return !e->single || w->type == e->single;
    }
    if (e->mustVar)
        return 0;
    if (w->kind == RK_CONST) {
        /* A block is written in place only where a block is expected. */
        if (w->type == TY(TY_BLOCK) && e->single != w->type)
            return 0;
        if (e->nalts && !pd_in_alts(e, w->type))
            return 0;
        return !e->single || w->type == e->single;
    }
    /* A result slot: a nested call's value, or a converted word. */
    if (ctorType && w->type == ctorType)
        return 1;
    if (e->nalts && !pd_in_alts(e, w->type))
        return 0;
    return lax || !e->single || w->type == e->single;
}

/* An array size or index: one uint. */
static void expect_uint(PDEXPECT *e)
{
    memset(e, 0, sizeof *e);
    e->single = TY(TY_UINT);
}

/* ---- records ------------------------------------------------------------------------------- */

static int conversion_fits(const CFIN *in, const CODEWORD *code, uint32_t r)
{
    CFWORD to = word_at(in, code, r + 3), from = word_at(in, code, r + 5);
    if (from.whole)
        return 0;
    return !to.type || !from.type || converted(from.type, to.type) == (TY_CONVFN)code[r + 4];
}

static int index_fits(const CFIN *in, const CODEWORD *code, uint32_t r)
{
    CFWORD array = word_at(in, code, r + 4), index = word_at(in, code, r + 5);
    PDEXPECT e;
    expect_uint(&e);
    if (!(array.kind == RK_VAR && array.whole) && !(array.kind == RK_NULL && !array.element))
        return 0;
    return word_fits(&e, &index, 0, 0);
}

static int declaration_fits(const CFIN *in, const CODEWORD *code, uint32_t r, const OPERDESC *op)
{
    TYPEDESC *t = op->retType;
    uint32_t count = info_count(code[r + 2]);
    const uint32_t p = r + OH_WORDS;
    PDEXPECT size;
    expect_uint(&size);
    if (count < op->minParams)
        return 0;
    int canInit = 0; /* right after a plain variable */
    for (uint32_t i = 0; i < count; ++i) {
        CFWORD w = word_at(in, code, p + i);
        if (w.kind == RK_ALLONES) {
            if (i + 2 >= count)
                return 0;
            CFWORD n = word_at(in, code, p + i + 1), a = word_at(in, code, p + i + 2);
            if (!word_fits(&size, &n, 0, 0) || a.kind != RK_VAR || !a.whole || a.type != t)
                return 0;
            i += 2;
            canInit = 0;
        } else if (w.element) {
            return 0;
        } else if (w.kind == RK_VAR) {
            if (w.whole || w.type != t)
                return 0;
            canInit = 1;
        } else if (w.kind == RK_CONST || w.kind == RK_RES) {
            if (!canInit || !t->assign || (w.type && w.type != t))
                return 0;
            canInit = 0;
        } else {
            canInit = 0; /* unbound */
        }
    }
    return 1;
}

/* The result slot of a call of op: the operation's return type, or the
 * type of the position that settles it; without either, the value took
 * the type its context wanted. */
static int result_fits(const CFIN *in, const CODEWORD *code, uint32_t r, const OPERDESC *op)
{
    CFWORD res = word_at(in, code, r + 3);
    uint32_t count = info_count(code[r + 2]);
    if (!res.type)
        return 1; /* unbound */
    if (op->retType)
        return res.type == op->retType;
    for (uint32_t s = 0; s < count; ++s)
        if (pd_settles_type(op, s)) {
            CFWORD w = word_at(in, code, r + OH_WORDS + s);
            return !w.type || res.type == w.type;
        }
    return 1;
}

static int call_fits(const CFIN *in, const CODEWORD *code, uint32_t r, const OPERDESC *op)
{
    uint32_t count = info_count(code[r + 2]);
    int statement = in->kind[r + 3] == RK_NULL;
    PDEXPECT e;
    if (statement && (op->flags & OF_VALUE) && !(op->flags & OF_IGNORE))
        return 0; /* a value that must be used */
    if (count < op->minParams ||
        (count && pd_expect(&e, op, count - 1, statement, 0, CF_PARAMS_MAX)))
        return 0;
    TYPEDESC *first = count ? word_at(in, code, r + OH_WORDS).type : 0;
    int lax = (op->flags & OF_VALUE) && !op->retType;
    const TYPEDESC *ctorType = !statement && (op->flags & OF_CTOR) ? op->retType : 0;
    for (uint32_t i = 0; i < count; ++i) {
        CFWORD w = word_at(in, code, r + OH_WORDS + i);
        pd_expect(&e, op, i, statement, first, CF_PARAMS_MAX);
        if (!word_fits(&e, &w, lax && i == 0, ctorType))
            return 0;
    }
    return statement || result_fits(in, code, r, op);
}

/* Pass 2 for one record: some operation with its handler takes it. */
static int record_fits(const BYHANDLER *x, const CFIN *in, const CODEWORD *code, uint32_t r)
{
    OP_HANDLER h = (OP_HANDLER)code[r + 1];
    if (h == int_convert)
        return conversion_fits(in, code, r);
    if (h == int_index)
        return index_fits(in, code, r);
    if (h == int_init_temps || h == int_delete_vars)
        return 1;
    int statement = in->kind[r + 3] == RK_NULL;
    for (const OPERDESC *op = by_handler_first(x, h); op; op = by_handler_next(x, op)) {
        if (statement && (op->flags & OF_CTOR) ? declaration_fits(in, code, r, op)
                                               : call_fits(in, code, r, op))
            return 1;
    }
    return 0;
}

int cf_verify(CFIN *in, CODEWORD *code)
{
    BYHANDLER x;
    memset(&x, 0, sizeof x);
    by_handler_build(&x);
    int ok = declare_vars(&x, in, code);
    for (uint32_t r = 0; ok && r < in->nwords; ++r)
        if (in->role[r] == WR_ORIGIN && !record_fits(&x, in, code, r))
            ok = 0;
    free(x.slot);
    return ok ? 1 : cf_fail(in, E_BADRECORD);
}

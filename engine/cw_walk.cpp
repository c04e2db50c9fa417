/*
 * cw_walk.cpp - the code walker: reads the loaded code page and reports
 * the program, in program order, through the tree-building hooks
 * (tb_hooks.h).  It knows the record format and nothing of the tree.
 *
 * Code it walks (records as both compilers write them):
 *   block     head word, records, end word (all ones);
 *   record    origin, handler, info (count u8, flags u8, extra u16),
 *             result, count parameter words;
 *   statement a record whose result word is 0, preceded by the records
 *             that produce its nested values: nested calls and conversions
 *             (result = a results-page slot) and indexings (result = the
 *             address of the parameter word that receives the element).
 *
 * A parameter word is, by where it points:
 *   0                     empty position, unless an indexing record of the
 *                         statement delivers into it;
 *   all ones              in a declaration: -1, size, array;
 *   a variables-page slot a variable (declared when the record is the
 *                         declaration statement's own);
 *   a constants-page slot a constant, or with VF_BLOCK a block constant
 *                         whose value is the block's head word;
 *   a results-page slot   the value of an earlier record of the statement
 *                         whose result word is this slot: a nested call, or
 *                         a conversion, which is transparent (its source
 *                         word stands in its place);
 *   a code-page address,  an element: an indexing record of the statement
 *   or anything else      delivers into this word (its result word holds
 *                         the word's address).
 *
 * The code comes from a file, so nothing in it is trusted: every word is
 * classified by the page it points into before it is read through, every
 * record lies inside the written code, a producing record must stand
 * before its consumer in the same statement and is consumed once, every
 * block and every statement is walked once (so no block constant can name
 * its own or an enclosing block, and the work stays in proportion to the
 * code), every variable is declared once, and the nesting of calls and
 * blocks is bounded.  Anything else ends the walk with error 65
 * ("Bad record in program file"), never with a read outside the pages,
 * endless recursion or a hang.  A hook that fails sets if_c_error, which
 * ends the walk too.
 *
 * Operations may share a handler (`&&` and `&`, `||` and `|`, `!` and
 * `~`, the two names of each compound assignment).  A record is given the
 * first operation of the table with its handler whose parameter count,
 * infix use, parameter types and result type fit it; the first with the
 * handler when none fits.
 *
 * A constant's reference count is kept by the hook that binds it
 * (pt_par_set_value counts the positions bound to a program constant), so
 * the walker itself does not count.
 */
#include "cw_walk.h"
#include "env.h"
#include "pd_rules.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"
#include "tb_hooks.h"
#include "ty_builtin.h"
#include <stdlib.h>
#include <string.h>

/* Nesting of blocks, nested calls, conversions and indexings together:
 * the compilers allow 1024 nested blocks and 1024 nested calls. */
#define CW_MAX_DEPTH 4096u
/* Longest parameter list a record can have (the count is a byte). */
#define CW_PARAMS_MAX 255u

/* Per code word: a block head walked, a producing record consumed, a
 * statement record walked. */
enum { CW_HEAD = 0x01, CW_USED = 0x02, CW_STMT = 0x04 };

static struct {
    CODEWORD *begin, *end; /* the written code */
    uint8_t *mark;         /* per code word: CW_HEAD, CW_USED, CW_STMT */
    uint8_t *blockConst;   /* per constants slot: bound as a block */
    uint8_t *declared;     /* per variables slot: declared by a walked record */
    CODEWORD *stmt;        /* first record of the current statement */
    OPERHEADER *declRec;   /* the declaration statement's own record, or 0 */
    unsigned depth;
    int active;
    int failed;
} cw;

static void cw_fail(void)
{
    if (!cw.failed) {
        cw.failed = 1;
        if (!if_c_error)
            if_c_error = E_BADRECORD;
    }
}

/* A hook reported a failure through the error number. */
static int hook_failed(void)
{
    if (if_c_error)
        cw_fail();
    return cw.failed;
}

/* ---- where a word points ------------------------------------------------------------- */

static int in_code(const void *p)
{
    return (const CODEWORD *)p >= cw.begin && (const CODEWORD *)p < cw.end &&
           ((uintptr_t)p - (uintptr_t)cw.begin) % sizeof(CODEWORD) == 0;
}

/* The slot index of w in a page of VARDESCs, below upto; -1 when w is no
 * slot there. */
static long slot_of(const ARRAY *page, uintptr_t w, const char *upto)
{
    if (w < (uintptr_t)page->begin || w >= (uintptr_t)upto)
        return -1;
    uintptr_t off = w - (uintptr_t)page->begin;
    return off % sizeof(VARDESC) ? -1 : (long)(off / sizeof(VARDESC));
}

static long var_slot(uintptr_t w) { return slot_of(var_page, w, var_page->limit); }
static long const_slot(uintptr_t w) { return slot_of(const_page, w, const_page->top); }
static long result_slot(uintptr_t w) { return slot_of(res_page, w, res_page->top); }

static int in_any_page(uintptr_t w)
{
    const ARRAY *pages[] = { var_page, name_page, const_page, res_page, code_page, data_page };
    for (const ARRAY *a : pages)
        if (w >= (uintptr_t)a->begin && w < (uintptr_t)a->limit)
            return 1;
    return 0;
}

static CODEWORD *rec_words(OPERHEADER *rec) { return (CODEWORD *)rec; }

static CODEWORD *rec_next(OPERHEADER *rec)
{
    return rec_words(rec) + OH_WORDS + info_count(rec->info);
}

static uintptr_t *rec_params(OPERHEADER *rec) { return rec_words(rec) + OH_WORDS; }

/* Every record of the block at head lies inside the written code and the
 * block ends there. */
static int block_ok(CODEWORD *head)
{
    CODEWORD *r = head + 1;
    for (;;) {
        if (r >= cw.end)
            return 0;
        if (*r == QV_ALLONES)
            return 1;
        if (cw.end - r < (ptrdiff_t)OH_WORDS)
            return 0;
        CODEWORD *next = rec_next((OPERHEADER *)r);
        if (next >= cw.end)
            return 0; /* no room left for the end word */
        r = next;
    }
}

/* ---- producers ---------------------------------------------------------------------------- */

/* The last record of the current statement before rec whose result word
 * is w and which is (or is not, by index) an indexing record. */
static OPERHEADER *producer(uintptr_t w, OPERHEADER *rec, int index)
{
    OPERHEADER *found = 0;
    if (!cw.stmt)
        return 0;
    for (CODEWORD *r = cw.stmt; r < rec_words(rec); r = rec_next((OPERHEADER *)r)) {
        OPERHEADER *h = (OPERHEADER *)r;
        if ((uintptr_t)h->result == w && (h->handler == int_index) == (index != 0))
            found = h;
    }
    return found;
}

/* A producer is consumed once: a second consumer would duplicate its
 * subtree (and could do so exponentially). */
static int consume(OPERHEADER *p)
{
    uint8_t *m = &cw.mark[rec_words(p) - cw.begin];
    if (*m & CW_USED)
        return 0;
    *m |= CW_USED;
    return 1;
}

/* ---- choosing among operations that share a handler -------------------------------- */

typedef struct CWTYPE {
    TYPEDESC *type; /* 0: unknown (unbound) */
    int variable;   /* a variable of the variables page */
    int whole;      /* a whole array */
    int element;    /* an element delivered by an indexing record */
} CWTYPE;

/* What the word at p of rec delivers, read only from pages it points into. */
static CWTYPE word_type(uintptr_t *p, OPERHEADER *rec)
{
    CWTYPE t;
    memset(&t, 0, sizeof t);
    uintptr_t w = *p;
    OPERHEADER *ix = producer((uintptr_t)p, rec, 1);
    if (ix) {
        t.element = 1;
        long a = var_slot(rec_params(ix)[0]);
        if (a >= 0)
            t.type = AR_AT(var_page, VARDESC, a)->type;
        return t;
    }
    long s;
    if ((s = var_slot(w)) >= 0) {
        VARDESC *v = AR_AT(var_page, VARDESC, s);
        t.type = v->type;
        t.variable = 1;
        t.whole = (v->flags & VF_ARRAY) != 0;
    } else if ((s = const_slot(w)) >= 0) {
        t.type = AR_AT(const_page, VARDESC, s)->type;
    } else if ((s = result_slot(w)) >= 0) {
        t.type = AR_AT(res_page, VARDESC, s)->type;
    }
    return t;
}

static int type_fits(const PDEXPECT *e, const CWTYPE *w, int lax)
{
    if (!w->type)
        return 1;
    if (w->variable || w->element) {
        if (e->nalts && !pd_in_alts(e, w->type))
            return 0;
        if (w->element ? e->arrMode == 2 : w->whole ? e->arrMode == 0 : e->arrMode == 2)
            return 0;
        return !e->single || w->type == e->single;
    }
    if (e->mustVar)
        return 0;
    if (e->nalts && !pd_in_alts(e, w->type))
        return 0;
    return lax || !e->single || w->type == e->single;
}

static int op_fits(const OPERDESC *op, OPERHEADER *rec, int statement)
{
    uint32_t count = info_count(rec->info);
    if (statement ? (op->flags & (OF_VALUE | OF_IGNORE)) == OF_VALUE : !(op->flags & OF_VALUE))
        return 0;
    if (info_extra(rec->info) && !(op->flags & OF_INFIX))
        return 0; /* written in infix form */
    if (statement && (op->flags & OF_CTOR) && op->retType)
        return 1; /* a declaration: its words are checked as it is walked */
    PDEXPECT e;
    if (count < op->minParams || (count && pd_expect(&e, op, count - 1, statement, 0, CW_PARAMS_MAX)))
        return 0;
    uintptr_t *params = rec_params(rec);
    TYPEDESC *first = count ? word_type(&params[0], rec).type : 0;
    int lax = (op->flags & OF_VALUE) && !op->retType;
    for (uint32_t i = 0; i < count; ++i) {
        CWTYPE w = word_type(&params[i], rec);
        pd_expect(&e, op, i, statement, first, CW_PARAMS_MAX);
        if (!type_fits(&e, &w, lax && i == 0))
            return 0;
    }
    if (statement)
        return 1;
    long r = result_slot((uintptr_t)rec->result);
    TYPEDESC *res = r >= 0 ? AR_AT(res_page, VARDESC, r)->type : 0;
    if (!res)
        return 1;
    if (op->retType)
        return res == op->retType;
    for (uint32_t s = 0; s < count; ++s)
        if (pd_settles_type(op, s)) {
            TYPEDESC *t = word_type(&params[s], rec).type;
            return !t || t == res;
        }
    return 1;
}

OPERDESC *cw_find_op(OP_HANDLER handler)
{
    if (!handler)
        return 0;
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
        if (op->handler == handler)
            return op;
    return 0;
}

/* The operation a record calls: the first with its handler that fits it. */
static OPERDESC *pick_op(OPERHEADER *rec, int statement)
{
    OPERDESC *first = cw_find_op(rec->handler), *op;
    if (!first)
        return 0;
    for (op = first + 1; op < AR_TOP(&op_table, OPERDESC) && op->handler != rec->handler; ++op)
        ;
    if (op == AR_TOP(&op_table, OPERDESC))
        return first; /* the only one */
    for (op = first; op < AR_TOP(&op_table, OPERDESC); ++op)
        if (op->handler == rec->handler && op_fits(op, rec, statement))
            return op;
    return first;
}

/* ---- blocks ----------------------------------------------------------------------------- */

static int enter(void)
{
    if (++cw.depth > CW_MAX_DEPTH) {
        cw_fail();
        return 0;
    }
    return 1;
}

/* The records of the block at head, at top level.  A nested block keeps
 * the enclosing statement's state for when it is done. */
static void walk_records(CODEWORD *head)
{
    if (!in_code(head) || (cw.mark[head - cw.begin] & CW_HEAD) || !block_ok(head)) {
        cw_fail();
        return;
    }
    cw.mark[head - cw.begin] |= CW_HEAD;
    CODEWORD *stmt = cw.stmt;
    OPERHEADER *decl = cw.declRec;
    cw.stmt = head + 1;
    cw.declRec = 0;
    for (CODEWORD *r = head + 1; !cw.failed && *r != QV_ALLONES;)
        r = (CODEWORD *)cw_walk_record((OPERHEADER *)r, 0);
    cw.stmt = stmt;
    cw.declRec = decl;
}

/* A block constant: the block it names is rebuilt in place. */
static void walk_block_const(VARDESC *k, long slot)
{
    if (k->type != TY(TY_BLOCK) || cw.blockConst[slot]) {
        cw_fail(); /* bound twice, or the main block */
        return;
    }
    cw.blockConst[slot] = 1;
    if (!enter())
        return;
    tb_block_step();
    tb_record_step();
    tb_open_block(k);
    if (hook_failed())
        return;
    tb_block_step();
    uintptr_t w = k->value.w;
    if (w && w != (uintptr_t)run_empty_block)
        walk_records((CODEWORD *)w); /* the empty block has no records */
    if (cw.failed)
        return;
    tb_record_step();
    tb_close_block();
    hook_failed();
    --cw.depth;
}

/* ---- the walk ------------------------------------------------------------------------------ */

int cw_walk_code(void)
{
    if_c_error = 0;
    memset(&cw, 0, sizeof cw);
    cw.begin = AR_BEGIN(code_page, CODEWORD);
    cw.end = (CODEWORD *)code_page->mark;
    if (cw.end <= cw.begin)
        return 1; /* nothing compiled or loaded: the empty program */
    size_t words = (size_t)(cw.end - cw.begin);
    size_t consts = (size_t)(const_page->limit - const_page->begin) / sizeof(VARDESC);
    size_t vars = (size_t)(var_page->limit - var_page->begin) / sizeof(VARDESC);
    cw.mark = (uint8_t *)calloc(words, 1);
    cw.blockConst = (uint8_t *)calloc(consts ? consts : 1, 1);
    cw.declared = (uint8_t *)calloc(vars ? vars : 1, 1);
    if (!cw.mark || !cw.blockConst || !cw.declared) {
        if_c_error = E_TREEMEM;
        cw.failed = 1;
    } else {
        cw.active = 1;
        if (consts)
            cw.blockConst[0] = 1; /* the main block is never a position's block */
        walk_records(cw.begin);
    }
    free(cw.mark);
    free(cw.blockConst);
    free(cw.declared);
    int ok = !cw.failed;
    memset(&cw, 0, sizeof cw);
    return ok;
}

OPERHEADER *cw_walk_record(OPERHEADER *rec, int nested)
{
    CODEWORD *next = rec_next(rec);
    if (!cw.active || cw.failed)
        return (OPERHEADER *)next;
    OP_HANDLER h = rec->handler;
    uint32_t count = info_count(rec->info);
    uintptr_t *params = rec_params(rec);

    if (h == int_init_temps || h == int_delete_vars || h == int_index) {
        /* Block entry and exit end a statement; an indexing is reached
         * through the word it delivers into. */
        if (nested || (h == int_index && !rec->result))
            cw_fail();
        else if (h != int_index)
            cw.stmt = next;
        return (OPERHEADER *)next;
    }
    if (h == int_convert) {
        /* A conversion is transparent: its source stands in its place. */
        if (!rec->result || count != 2) {
            cw_fail();
        } else if (nested && enter()) {
            cw_walk_param(&params[1], rec);
            --cw.depth;
        }
        return (OPERHEADER *)next;
    }
    if (!nested && rec->result)
        return (OPERHEADER *)next; /* produces a value for a later record */

    OPERDESC *op = pick_op(rec, !nested);
    if (!op) {
        cw_fail(); /* a handler no operation has */
        return (OPERHEADER *)next;
    }
    if (!nested) {
        /* once, even when a block constant names the middle of a block */
        uint8_t *m = &cw.mark[rec_words(rec) - cw.begin];
        if (*m & CW_STMT) {
            cw_fail();
            return (OPERHEADER *)next;
        }
        *m |= CW_STMT;
        tb_record_step();
        cw.declRec = (op->flags & OF_CTOR) && op->retType ? rec : 0;
    } else {
        if (!enter())
            return (OPERHEADER *)next;
        tb_new_call();
        if (hook_failed())
            return (OPERHEADER *)next;
    }
    tb_operation(op, rec);
    for (uint32_t i = 0; i < count && !hook_failed();)
        i += cw_walk_param(&params[i], rec);
    if (cw.failed)
        return (OPERHEADER *)next;
    if (!nested) {
        tb_next_statement();
        tb_block_step();
        cw.declRec = 0;
        cw.stmt = next;
    } else {
        tb_leave_call();
        --cw.depth;
    }
    hook_failed();
    return (OPERHEADER *)next;
}

/* A variable word of rec: declared once when rec is the declaration
 * statement's own record; otherwise a variable its declaration typed. */
static void walk_variable(uintptr_t *p, OPERHEADER *rec)
{
    long s = var_slot(*p);
    if (s < 0) {
        cw_fail();
        return;
    }
    if (rec == cw.declRec) {
        if (cw.declared[s]) {
            cw_fail(); /* a second declaration of one slot */
            return;
        }
        cw.declared[s] = 1;
    } else if (!AR_AT(var_page, VARDESC, s)->type) {
        cw_fail(); /* used, never declared */
        return;
    }
    tb_variable(p, rec);
}

/* A constant other than a block: its text (the type's to-text form, ""
 * without one) goes with it. */
static void walk_constant(uintptr_t *p, OPERHEADER *rec, VARDESC *k)
{
    char buf[257];
    STRDESC text;
    text.kind = ST_BOUND;
    st_bind(buf, &text, sizeof buf);
    buf[0] = 0;
    if (k->type->toText && !k->type->toText(&text, k))
        st_bind(buf, &text, sizeof buf); /* failed: "" */
    *text.end = 0;
    if_c_error = 0; /* a text form that failed is no fault of the code */
    tb_constant(&text, k->type == TY(TY_STR), p, rec);
}

unsigned cw_walk_param(uintptr_t *p, OPERHEADER *rec)
{
    if (!cw.active || cw.failed)
        return 1;
    uintptr_t w = *p;
    long s;

    /* An element delivered here by an indexing record of the statement:
     * the word holds 0 (compiled), the address of that record's array
     * word (loaded) or the element itself (after a run). */
    OPERHEADER *ix = producer((uintptr_t)p, rec, 1);
    if (ix) {
        if (!(w == 0 || w == (uintptr_t)rec_params(ix) || (w != QV_ALLONES && !in_any_page(w))) ||
            !consume(ix))
            cw_fail();
        else
            cw_walk_indexing(ix);
        return 1;
    }
    if (w == 0) {
        tb_empty(p, rec);
        return 1;
    }
    if (w == QV_ALLONES) {
        /* -1, size, array: only in a declaration's own record. */
        if (rec != cw.declRec || p + 2 >= rec_params(rec) + info_count(rec->info) ||
            p[1] == QV_ALLONES) {
            cw_fail();
            return 1;
        }
        walk_variable(p + 2, rec);
        if (hook_failed())
            return 3;
        tb_indexing();
        if (hook_failed())
            return 3;
        cw.declRec = 0; /* the size is a value, not a declaration */
        cw_walk_param(p + 1, rec);
        cw.declRec = rec;
        if (cw.failed)
            return 3;
        tb_leave_indexing();
        hook_failed();
        return 3;
    }
    if ((s = var_slot(w)) >= 0) {
        walk_variable(p, rec);
        return 1;
    }
    if ((s = const_slot(w)) >= 0) {
        VARDESC *k = AR_AT(const_page, VARDESC, s);
        if ((k->flags & VF_EMPTY) || !(k->flags & VF_CONST) || !k->type)
            cw_fail();
        else if ((k->flags & VF_BLOCK) || k->type == TY(TY_BLOCK))
            walk_block_const(k, s);
        else
            walk_constant(p, rec, k);
        return 1;
    }
    if ((s = result_slot(w)) >= 0) {
        /* The value of an earlier record of this statement. */
        OPERHEADER *src = producer(w, rec, 0);
        if (!src || !consume(src))
            cw_fail();
        else
            cw_walk_record(src, 1);
        return 1;
    }
    cw_fail(); /* points nowhere a compiler points */
    return 1;
}

void cw_walk_indexing(OPERHEADER *rec)
{
    if (!cw.active || cw.failed)
        return;
    uintptr_t *params = rec_params(rec);
    if (rec->handler != int_index || info_count(rec->info) != 2 || !enter()) {
        cw_fail();
        return;
    }
    /* The array: a declared array variable, or 0 in an unfinished
     * program whose indexing has no array yet. */
    long a = var_slot(params[0]);
    if (params[0] == 0) {
        tb_empty(&params[0], rec);
    } else if (a >= 0 && AR_AT(var_page, VARDESC, a)->type &&
               (AR_AT(var_page, VARDESC, a)->flags & VF_ARRAY)) {
        tb_variable(&params[0], rec);
    } else {
        cw_fail();
        return;
    }
    if (hook_failed())
        return;
    tb_indexing();
    if (hook_failed())
        return;
    cw_walk_param(&params[1], rec);
    if (cw.failed)
        return;
    tb_leave_indexing();
    hook_failed();
    --cw.depth;
}

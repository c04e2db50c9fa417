/*
 * cc_compile.cpp - the text compiler: blocks, statements, calls and
 * parameters, straight from the scanner into the work pages.
 *
 * A compiled block is: a head word (address of the handler word of its
 * int_delete_vars record, or 0), an int_init_temps record, the records of
 * its statements, the int_delete_vars record when the block declared
 * variables or took result slots, and the end word.  The main block comes
 * first; each nested block follows the block that contains it.
 *
 * Within a call, the records that produce a parameter (nested calls,
 * indexing, conversions) come before the record that uses it.  A parameter
 * filled by an array element is left empty in the call record: the
 * int_index record before it writes the element's address there at run
 * time.
 */
#include "cc.h"
#include "cc_lookup.h"
#include "env.h"
#include "pd_rules.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include "con_print.h"
#include <stdio.h>
#include <string.h>

jmp_buf cc_env;
int cc_depth;
unsigned long cc_ops_compiled;
unsigned long cc_unbound;

/* Nested calls and blocks are compiled recursively: their depth is
 * bounded so that hostile source cannot exhaust the stack. */
#define CC_MAX_NESTING 1024
static int cc_nesting;

#define CC_MAX_PARAMS 32u

/* Per-call state: the parameter words, which of them an int_index record
 * fills, the type each position was compiled to, and the '(' that opens
 * the call (0 for a statement or an index). */
typedef struct CALLSTATE {
    VARDESC *words[CC_MAX_PARAMS];
    uint8_t indexed[CC_MAX_PARAMS];
    TYPEDESC *types[CC_MAX_PARAMS];
    char *open;
} CALLSTATE;

/* What a parameter position expects (the rules live in pd_rules.cpp,
 * shared with the code-file reader). */
typedef PDEXPECT EXPECT;

/* Array sizes and indexes are compiled as parameter 0 of this: one uint. */
static PARDESC pseudo_pars[2];
static OPERDESC pseudo_op = { 0, 0, 0, 1, 0, pseudo_pars, 0, 0, 0 };

static TYPEDESC *cc_compile_call(char **pos, char *open, TYPEDESC *wanted, char *hiddenFrom,
                                 char *hiddenTo);
/* Set by a nested call whose operation has no fixed return type: a type
 * constructor accepts its value whatever slot type it was given. */
static int cc_last_untyped;

/* ---- the error exit --------------------------------------------------------------- */

void cc_error(int code)
{
    if (code == 0)
        code = E_NOMEM; /* an error exit never carries 0 */
    const_discard_above_mark();
    var_page->top = var_page->mark;
    name_page->top = name_page->mark;
    for (VARDESC *r = AR_BEGIN(res_page, VARDESC); r < AR_TOP(res_page, VARDESC); ++r)
        if (!(r->flags & VF_EMPTY))
            vd_delete(r);
    res_page->mark = res_page->top = res_page->begin;
    env_grow(code_page, code_page->mark); /* the words written stay known */
    code_page->mark = code_page->begin;
    longjmp(cc_env, code);
}

/* A call opened with '(' that no ')' closes: reported at the token that
 * ends it, or at its '(' when the end of the text does (the end mark is no
 * place to show). */
static void cc_unclosed(char *open, int atEnd)
{
    if (atEnd && open)
        error_origin = (uintptr_t)open;
    cc_error(E_NOCLOSE);
}

/* ---- emission ------------------------------------------------------------------------ */

static CODEWORD *cc_emit_word(uintptr_t w)
{
    if (code_page->mark >= code_page->limit)
        cc_error(E_CODEFULL);
    CODEWORD *at = (CODEWORD *)code_page->mark;
    *at = w;
    code_page->mark += sizeof(CODEWORD);
    return at;
}

static CODEWORD *cc_reserve(void) { return cc_emit_word(0); }

static CODEWORD *cc_emit_info(unsigned count, unsigned upper)
{
    return cc_emit_word((uintptr_t)(count | (upper << 16)));
}

/* An internal record's head: origin, handler, info, result.  Returns the
 * address of its result word. */
static CODEWORD *cc_emit_internal(OP_HANDLER h, unsigned count, unsigned upper, VARDESC *result)
{
    cc_emit_word(error_origin);
    cc_emit_word((uintptr_t)h);
    cc_emit_info(count, upper);
    return cc_emit_word((uintptr_t)result);
}

static CODEWORD *cc_emit_init_temps(void)
{
    cc_emit_internal(int_init_temps, 0, 0, AR_MARK(res_page, VARDESC));
    return (CODEWORD *)code_page->mark - 2; /* its info word */
}

/* Conversion from src (or, with srcWord, from what an int_index record
 * delivers there) into dst. */
static void cc_emit_conversion(TY_CONVFN fn, VARDESC *src, CODEWORD *srcWord, VARDESC *dst)
{
    cc_emit_internal(int_convert, 2, 0, dst);
    cc_emit_word((uintptr_t)fn);
    CODEWORD *w = cc_emit_word((uintptr_t)src);
    if (srcWord) {
        *w = 0;
        *srcWord = (uintptr_t)w;
    }
}

/* ---- slots ------------------------------------------------------------------------------ */

static VARDESC *cc_new_result(TYPEDESC *type)
{
    if (res_page->top >= res_page->limit)
        cc_error(E_NESTING);
    VARDESC *r = AR_TOP(res_page, VARDESC);
    env_grow(res_page, res_page->top + sizeof(VARDESC));
    res_page->top += sizeof(VARDESC);
    r->type = type;
    r->flags = VF_EMPTY | VF_RESULT;
    r->refs = 0;
    r->value.w = 0;
    return r;
}

static VARDESC *cc_next_const(void)
{
    if (const_page->top >= const_page->limit)
        cc_error(E_CONSTFULL);
    VARDESC *c = AR_TOP(const_page, VARDESC);
    env_grow(const_page, const_page->top + sizeof(VARDESC));
    const_page->top += sizeof(VARDESC);
    c->refs = 0;
    c->value.w = 0;
    return c;
}

static VARDESC *cc_new_block_const(char *position)
{
    VARDESC *c = cc_next_const();
    c->type = TY(TY_BLOCK);
    c->flags = VF_BLOCK | VF_CONST | VF_RESULT;
    c->value.p = position;
    return c;
}

static VARDESC *cc_new_const(TYPEDESC *type)
{
    VARDESC *c = cc_next_const();
    c->type = type;
    c->flags = VF_EMPTY | VF_CONST | VF_RESULT;
    if (!type->create || !type->create(0, &c, 1))
        cc_error(if_c_error);
    c->type = type;
    return c;
}

static VARDESC *cc_new_var(const char *name, TYPEDESC *type)
{
    if (strlen(name) > VARNAME_MAX)
        cc_error(E_BADNAME);
    if (var_page->top >= var_page->limit)
        cc_error(E_VARSFULL);
    VARDESC *v = AR_TOP(var_page, VARDESC);
    VARNAME *n = AR_TOP(name_page, VARNAME);
    env_grow(var_page, var_page->top + sizeof(VARDESC));
    var_page->top += sizeof(VARDESC);
    var_page->mark = var_page->top;
    name_page->top += sizeof(VARNAME);
    name_page->mark = name_page->top;
    v->type = type;
    v->flags = VF_EMPTY;
    v->refs = 0;
    v->value.w = 0;
    strcpy(n->text, name);
    cc_lookup_var_added((unsigned)(n - AR_BEGIN(name_page, VARNAME)));
    return v;
}

/* ---- lookups ------------------------------------------------------------------------------- */

static const char *token_text(void) { return lx_token.begin; }

/* The first variable of that name whose name slot is not hidden. */
static VARDESC *cc_find_var(const char *name, char *hiddenFrom, char *hiddenTo)
{
    return cc_lookup_var(name, hiddenFrom, hiddenTo);
}

static int in_alts(const EXPECT *e, TYPEDESC *t) { return pd_in_alts(e, t); }

/* ---- expected types ----------------------------------------------------------------------- */

/* What position i of the call expects; a position the operation has no
 * room for is a compile error. */
static void expect_for(EXPECT *e, const OPERDESC *op, unsigned i, int statement,
                       const CALLSTATE *cs)
{
    int err = pd_expect(e, op, i, statement, cs->types[0], CC_MAX_PARAMS);
    if (err)
        cc_error(err);
}

/* Where the next token begins: past blanks and comments.  A call's
 * origin is its first token, so reports and traces show that line. */
static char *first_token(char *pos)
{
    lx_skip_blanks(&pos);
    while (*pos == '`') {
        lx_skip_comment(&pos);
        lx_skip_blanks(&pos);
    }
    return pos;
}

/* ---- parameters ------------------------------------------------------------------------------ */

static unsigned cc_compile_param(char **pos, unsigned i, CALLSTATE *cs, OPERDESC *op,
                                 int statement, char *hiddenFrom, char *hiddenTo);

/* Compiles an index or an array size as the pseudo-operation's parameter
 * and requires the closing ']'.  With indexWord, an index that is itself an
 * element is delivered there by its own int_index record. */
static VARDESC *cc_compile_index(char **pos, char *hiddenFrom, char *hiddenTo, int *indexed)
{
    CALLSTATE sub;
    memset(&sub, 0, sizeof sub);
    if (!cc_compile_param(pos, 0, &sub, &pseudo_op, 0, hiddenFrom, hiddenTo))
        cc_error(E_PARCOUNT);
    if (lx_read_token(pos) != TK_RBRACKET)
        cc_error(E_NOINDEXEND);
    *indexed = sub.indexed[0];
    return sub.words[0];
}

/* Emits the int_index record for array[index]; returns the address of its
 * result word, which receives the address of the word to fill. */
static CODEWORD *cc_emit_index(VARDESC *array, VARDESC *index, int indexIsElement, char *origin)
{
    error_origin = (uintptr_t)origin; /* the start of the index expression */
    CODEWORD *result = cc_emit_internal(int_index, 2, 1, 0);
    cc_emit_word((uintptr_t)array);
    CODEWORD *w = cc_emit_word((uintptr_t)index);
    if (indexIsElement) {
        *w = 0;
        *(CODEWORD *)(uintptr_t)index = (uintptr_t)w;
    }
    return result;
}

static unsigned params_end(unsigned i, const OPERDESC *op)
{
    if (i < op->minParams)
        cc_error(E_PARCOUNT);
    return 0;
}

/* A declaration name must name nothing yet. */
static void check_new_name(const char *name, char *hiddenFrom, char *hiddenTo)
{
    if (op_find(name))
        cc_error(E_SAMEOP);
    if (ty_find(name))
        cc_error(E_SAMETYPE);
    if (const_find(name))
        cc_error(E_SAMECONST);
    if (cc_find_var(name, hiddenFrom, hiddenTo))
        cc_error(E_SAMEVAR);
}

/* An equal constant of the same type made earlier replaces the new one
 * (the first such, from the start of the page). */
static VARDESC *share_const(VARDESC *c)
{
    TYPEDESC *t = c->type;
    VARDESC *s = t->compare ? cc_lookup_const(c) : 0;
    if (!s) {
        cc_lookup_const_added(c);
        return c;
    }
    if (!t->destroy(0, &c, 1))
        cc_error(if_c_error);
    const_page->top -= sizeof(VARDESC);
    return s;
}

/* A literal token or a named constant at position i. */
static unsigned cc_const_param(unsigned i, CALLSTATE *cs, OPERDESC *op, const EXPECT *e,
                               CONSTDESC *named)
{
    TYPEDESC *own = named ? named->type : lx_string_token ? TY(TY_STR) : TY(TY_FLOAT);
    int first_free = i == 0 && (op->flags & OF_SAMETYPE) && (!op->params || !op->params[0].type);
    TYPEDESC *t = (named || !e->single || first_free || e->nalts) ? own : e->single;
    if (e->nalts && !in_alts(e, own))
        cc_error(E_WRONGTYPE);
    if (!t || (!t->fromText && !t->namedCount))
        cc_error(E_WRONGTYPE);
    VARDESC *c = cc_new_const(t);
    if (named) {
        VARDESC src;
        memset(&src, 0, sizeof src);
        src.value.w = named->value;
        src.type = t;
        /* A str constant's text is copied, never shared. */
        if ((t->scalar & 1) || !t->assign)
            c->value.w = named->value;
        else if (!t->assign(c, &src, 1))
            cc_error(if_c_error);
    } else {
        if (t->namedCount)
            cc_error(E_BADVALUE);
        if (!t->fromText(&lx_token, c))
            cc_error(if_c_error);
    }
    c = share_const(c);
    VARDESC *word = c;
    if (!(first_free || (i == 0 && (op->flags & OF_SAMETYPE) && !e->single)) && e->single &&
        c->type != e->single) {
        TY_CONVFN fn = converted(c->type, e->single);
        if (!fn)
            cc_error(E_BADVALUE);
        word = cc_new_result(e->single);
        cc_emit_conversion(fn, c, 0, word);
    }
    cs->words[i] = word;
    cs->types[i] = word->type;
    return 1;
}

/* A variable (plain, whole array, or element) at position i. */
static unsigned cc_var_param(char **pos, unsigned i, CALLSTATE *cs, const EXPECT *e, VARDESC *v,
                             int indexed, char *hiddenFrom, char *hiddenTo)
{
    CODEWORD *deliver = 0;
    if (e->nalts && !in_alts(e, v->type))
        cc_error(E_WRONGTYPE);
    if (!(v->flags & VF_ARRAY)) {
        if (indexed)
            cc_error(E_NOTARRAY);
        if (e->arrMode == 2)
            cc_error(E_WHOLEARRAY);
    } else if (indexed) {
        if (e->arrMode == 2)
            cc_error(E_WHOLEARRAY);
        char *index_start = first_token(*pos);
        int elem_index;
        VARDESC *index = cc_compile_index(pos, hiddenFrom, hiddenTo, &elem_index);
        deliver = cc_emit_index(v, index, elem_index, index_start);
        cs->indexed[i] = 1;
    } else if (e->arrMode == 0) {
        cc_error(E_NOARRAY);
    }
    if (!e->single || v->type == e->single) {
        cs->words[i] = deliver ? (VARDESC *)deliver : v;
        cs->types[i] = v->type;
        return 1;
    }
    if ((v->flags & VF_ARRAY) && !indexed)
        cc_error(E_NOARRAY);
    if (e->mustVar)
        cc_error(E_CANTCONVERT);
    TY_CONVFN fn = converted(v->type, e->single);
    if (!fn)
        cc_error(E_WRONGTYPE);
    VARDESC *r = cc_new_result(e->single);
    cc_emit_conversion(fn, v, deliver, r);
    cs->indexed[i] = 0;
    cs->words[i] = r;
    cs->types[i] = r->type;
    return 1;
}

/* A new variable or array in a declaration. */
static unsigned cc_declare(char **pos, unsigned i, CALLSTATE *cs, OPERDESC *op, const char *name,
                           int indexed, char *hiddenFrom, char *hiddenTo)
{
    check_new_name(name, hiddenFrom, hiddenTo);
    TYPEDESC *t = op->retType;
    if (!indexed) {
        cs->words[i] = cc_new_var(name, t);
        cs->types[i] = t;
        return 1;
    }
    if (i + 3 > CC_MAX_PARAMS)
        cc_error(E_TOOMANYPARAMS);
    VARDESC *v = cc_new_var(name, t);
    v->flags |= VF_ARRAY;
    int elem_size;
    VARDESC *size = cc_compile_index(pos, hiddenFrom, hiddenTo, &elem_size);
    cs->words[i] = (VARDESC *)QV_ALLONES;
    cs->words[i + 1] = size;
    cs->indexed[i + 1] = (uint8_t)elem_size;
    cs->words[i + 2] = v;
    cs->types[i] = cs->types[i + 2] = t;
    cs->types[i + 1] = TY(TY_UINT);
    return 3;
}

static unsigned cc_compile_param(char **pos, unsigned i, CALLSTATE *cs, OPERDESC *op,
                                 int statement, char *hiddenFrom, char *hiddenTo)
{
    int decl = statement && (op->flags & OF_CTOR);
    VARDESC *prev = i ? cs->words[i - 1] : 0;
    int can_init = decl && i >= 1 && op->retType && op->retType->assign && prev &&
                   (uintptr_t)prev != QV_ALLONES && !cs->indexed[i - 1] &&
                   !(prev->flags & (VF_CONST | VF_RESULT | VF_ARRAY));
    int kind = lx_read_token(pos);
    EXPECT e;
    memset(&e, 0, sizeof e);
    if (kind == TK_WORD || kind == TK_CONST || kind == TK_LPAREN || kind == TK_LBRACE)
        expect_for(&e, op, i, statement, cs);

    switch (kind) {
    case TK_WORD: {
        char name[257];
        strcpy(name, token_text());
        if (strcmp(name, "...") == 0) {
            ++cc_unbound;
            cs->words[i] = 0;
            cs->types[i] = 0;
            return 1;
        }
        size_t n = strlen(name);
        int indexed = n && name[n - 1] == '[';
        if (indexed)
            name[n - 1] = 0;
        if (decl) {
            CONSTDESC *c = can_init && !indexed ? const_find(name) : 0;
            if (c) {
                if (e.mustVar)
                    cc_error(E_MUSTVAR);
                return cc_const_param(i, cs, op, &e, c);
            }
            return cc_declare(pos, i, cs, op, name, indexed, hiddenFrom, hiddenTo);
        }
        VARDESC *v = cc_find_var(name, hiddenFrom, hiddenTo);
        if (v)
            return cc_var_param(pos, i, cs, &e, v, indexed, hiddenFrom, hiddenTo);
        CONSTDESC *c = indexed ? 0 : const_find(name);
        if (!c)
            cc_error(E_VARNOTFOUND);
        if (e.mustVar)
            cc_error(E_MUSTVAR);
        return cc_const_param(i, cs, op, &e, c);
    }
    case TK_CONST:
        if (e.mustVar || (decl && !can_init))
            cc_error(E_MUSTVAR);
        return cc_const_param(i, cs, op, &e, 0);
    case TK_LPAREN: {
        char *open = (char *)error_origin; /* the '(' just read */
        if (e.mustVar || (decl && !can_init))
            cc_error(E_MUSTVAR);
        VARDESC *word = AR_TOP(res_page, VARDESC);
        TYPEDESC *wanted = e.single;
        if (i == 0 && (op->flags & OF_VALUE) && !op->retType)
            wanted = 0;
        int nested_ctor = !statement && (op->flags & OF_CTOR);
        if (!e.single && nested_ctor)
            wanted = op->retType;
        TYPEDESC *t = cc_compile_call(pos, open, wanted, hiddenFrom, hiddenTo);
        if (e.nalts && !in_alts(&e, t) && !(nested_ctor && (!t || cc_last_untyped)))
            cc_error(E_WRONGTYPE);
        cs->words[i] = word;
        cs->types[i] = word->type;
        return 1;
    }
    case TK_LBRACE: {
        if (e.single != TY(TY_BLOCK))
            cc_error(E_BADPARAM);
        if (e.mustVar || (decl && !can_init))
            cc_error(E_MUSTVAR);
        VARDESC *b = cc_new_block_const(*pos);
        lx_skip_block(pos);
        cs->words[i] = b;
        cs->types[i] = b->type;
        return 1;
    }
    case TK_RPAREN:
        if (statement)
            cc_error(E_MISPLACEDRP);
        return params_end(i, op);
    case TK_SEMI:
    case TK_RBRACE:
    case TK_END:
        if (!statement)
            cc_unclosed(cs->open, kind == TK_END);
        if (kind == TK_RBRACE && cc_depth == 0)
            cc_error(E_NOBEGIN);
        return params_end(i, op);
    case TK_LBRACKET:
        cc_error(E_MISPLACEDLB);
    case TK_RBRACKET:
        cc_error(E_MISPLACEDRB);
    }
    cc_error(E_NOMEM);
}

/* ---- calls ----------------------------------------------------------------------------------- */

/* FIND_END: the text ended before anything was read. */
enum { FIND_PREFIX, FIND_INFIX, FIND_NOTFOUND, FIND_END };

static int cc_find_operation(char **pos, OPERDESC **op, char **start)
{
    *start = *pos;
    *op = 0;
    int kind = lx_read_token(pos), items = 0;
    if (kind == TK_END)
        return FIND_END;
    while (kind != TK_SEMI) {
        if (kind == TK_RBRACE) {
            if (cc_depth == 0)
                cc_error(E_NOBEGIN);
            break;
        }
        if (kind == TK_WORD) {
            OPERDESC *o = op_find(token_text());
            if (items == 0 && o) {
                *op = o;
                return FIND_PREFIX;
            }
            if (items == 1) {
                if (!o)
                    return FIND_NOTFOUND;
                if (!(o->flags & OF_INFIX))
                    cc_error(E_PREFIX);
                *op = o;
                return FIND_INFIX;
            }
            size_t n = strlen(token_text());
            if (n && token_text()[n - 1] == '[') {
                lx_skip_item(pos);
                if (lx_read_token(pos) != TK_RBRACKET)
                    cc_error(E_NOINDEXEND);
            }
        } else if (items == 1) {
            cc_error(E_OPNAME);
        } else if (kind != TK_CONST) {
            *pos = *start;
            lx_skip_item(pos);
        }
        ++items;
        kind = lx_read_token(pos);
        if (kind == TK_END)
            break;
    }
    if (items)
        cc_error(E_OPNAME);
    return FIND_PREFIX;
}

/* Whether position i settles the type of a call whose operation has no
 * return type. */
static int settles_type(const OPERDESC *op, unsigned i) { return pd_settles_type(op, i); }

/* Takes the end flag of the context and clears both. */
static int take_end(int statement)
{
    int end = statement ? lx_statement_end : lx_paren_closed;
    lx_statement_end = 0;
    lx_paren_closed = 0;
    return end;
}

/* A statement (open == 0) or a nested call opened by the '(' at open.  A
 * nested call always takes its result slot or fails: its caller hands that
 * slot on as a parameter. */
static TYPEDESC *cc_compile_call(char **pos, char *open, TYPEDESC *wanted, char *hiddenFrom,
                                 char *hiddenTo)
{
    CALLSTATE cs;
    memset(&cs, 0, sizeof cs);
    cs.open = open;
    int statement = !open;
    char *origin = first_token(*pos), *start;
    if (++cc_nesting > CC_MAX_NESTING)
        cc_error(E_NESTING);
    OPERDESC *op;
    int how = cc_find_operation(pos, &op, &start);
    if (how == FIND_NOTFOUND)
        cc_error(E_UNKNOWNOP);
    if (open && !op) /* "(" then ";", "}" or the end of the text */
        cc_unclosed(open, how == FIND_END);
    if (lx_block_end || take_end(statement) || !op) {
        --cc_nesting;
        return 0;
    }

    VARDESC *value = 0, *opvalue = 0;
    TY_CONVFN conv = 0;
    if (statement) {
        if ((op->flags & OF_VALUE) && !(op->flags & OF_IGNORE))
            cc_error(E_MUSTUSE);
    } else {
        if (!(op->flags & OF_VALUE))
            cc_error(E_NORETURN);
        if (!wanted) {
            if (op->flags & OF_PARTYPE)
                cc_error(E_CANTDEFINE);
            value = cc_new_result(op->retType);
        } else {
            value = cc_new_result(wanted);
            if (op->retType && op->retType != wanted) {
                conv = converted(op->retType, wanted);
                if (!conv)
                    cc_error(E_NOCONV);
                opvalue = cc_new_result(op->retType);
            }
        }
    }

    unsigned n = 0;
    int settled = statement || op->retType, infix = how == FIND_INFIX;
    char *first = start;
    for (;;) {
        /* An infix call's first parameter stands before the name. */
        unsigned k = cc_compile_param(infix && n == 0 ? &first : pos, n, &cs, op, statement,
                                      hiddenFrom, hiddenTo);
        if (!settled && k && cs.words[n] && settles_type(op, n)) {
            TYPEDESC *t = cs.types[n];
            settled = 1;
            if (!wanted) {
                value->type = t;
            } else if (t != wanted) {
                conv = converted(t, wanted);
                if (!conv)
                    cc_error(E_NOCONV);
                opvalue = cc_new_result(t);
            }
        }
        int end = infix && n == 0 ? 0 : take_end(statement);
        n += k;
        if (!k)
            break;
        if (end) {
            params_end(n, op);
            break;
        }
    }

    ++cc_ops_compiled;
    cc_emit_word((uintptr_t)origin);
    cc_emit_word((uintptr_t)op->handler);
    cc_emit_info(n, how == FIND_INFIX ? 2 : 0);
    cc_emit_word((uintptr_t)(opvalue ? opvalue : value));
    for (unsigned i = 0; i < n; ++i) {
        if (cs.indexed[i]) {
            CODEWORD *w = cc_emit_word(0);
            *(CODEWORD *)(uintptr_t)cs.words[i] = (uintptr_t)w;
        } else {
            cc_emit_word((uintptr_t)cs.words[i]);
        }
    }
    if (conv)
        cc_emit_conversion(conv, opvalue, 0, value);
    --cc_nesting;
    if (statement)
        return 0;
    cc_last_untyped = !op->retType;
    return opvalue ? opvalue->type : value->type;
}

/* ---- blocks -------------------------------------------------------------------------------- */

static void cc_compile_block(VARDESC *block, char *hiddenFrom)
{
    var_page->top = var_page->mark;
    name_page->top = name_page->mark;
    char *names_start = name_page->top;
    res_page->mark = res_page->top;
    char *var_mark = var_page->mark;
    char *const_top = const_page->top;

    char *pos = (char *)block->value.p;
    CODEWORD *head = cc_reserve();
    CODEWORD *init_info = cc_emit_init_temps();
    for (;;) {
        cc_compile_call(&pos, 0, 0, hiddenFrom, names_start);
        if (lx_block_end) {
            lx_block_end = 0;
            break;
        }
    }
    unsigned temps = (unsigned)((res_page->top - res_page->mark) / sizeof(VARDESC));
    unsigned vars = (unsigned)((var_page->top - var_mark) / sizeof(VARDESC));
    *init_info = (uintptr_t)(temps << 16);
    *head = 0;
    if (vars || temps) {
        if (vars > 255) /* the count would spill into the flags byte */
            cc_error(E_VARSFULL);
        cc_emit_word(error_origin);
        CODEWORD *handler = cc_emit_word((uintptr_t)int_delete_vars);
        cc_emit_info(vars, temps);
        cc_emit_word((uintptr_t)AR_MARK(res_page, VARDESC));
        for (VARDESC *v = AR_TOP(var_page, VARDESC); v-- > (VARDESC *)var_mark;)
            cc_emit_word((uintptr_t)v);
        var_page->top = var_mark;
        *head = (uintptr_t)handler;
    }
    char *names_end = name_page->top;
    name_page->top = names_start;
    cc_emit_word(QV_ALLONES);
    block->flags &= (uint8_t)~VF_RESULT;
    block->value.p = head;

    for (VARDESC *c = (VARDESC *)const_top; c < AR_TOP(const_page, VARDESC); ++c) {
        if ((c->flags & (VF_BLOCK | VF_RESULT)) == (VF_BLOCK | VF_RESULT)) {
            if (cc_depth >= CC_MAX_NESTING)
                cc_error(E_NESTING);
            ++cc_depth;
            cc_compile_block(c, names_end);
            --cc_depth;
        }
    }
}

int cc_compile(char *source)
{
    cc_ops_compiled = 0;
    cc_unbound = 0;
    cc_depth = 0;
    cc_nesting = 0;
    error_origin = (uintptr_t)source;
    lx_paren_closed = lx_statement_end = lx_block_end = 0;
    lx_token_reset();
    pseudo_pars[0].type = TY(TY_UINT);
    int code = setjmp(cc_env);
    if (code)
        return code;
    const_page->mark = const_page->top;
    cc_lookup_start();
    VARDESC *main_block = cc_new_block_const(source);
    cc_compile_block(main_block, 0);
    env_grow(code_page, code_page->mark);
    return 0;
}

/* ---- the operation list ---------------------------------------------------------------------- */

static void list_type_name(char *out, size_t size, const PARDESC *pd, const char *untyped)
{
    unsigned na = pd ? pd_nalts(pd) : 0;
    if (!pd || (!na && !pd->type)) {
        snprintf(out, size, "%s", untyped);
        return;
    }
    if (!na) {
        snprintf(out, size, "%s", ((TYPEDESC *)pd->type)->name);
        return;
    }
    /* Several admitted types are listed joined by '|'. */
    out[0] = 0;
    for (unsigned k = 0; k < na; ++k) {
        TYPEDESC *t = ((TYPEDESC **)pd->type)[k];
        size_t used = strlen(out);
        snprintf(out + used, size - used, "%s%s", k ? "|" : "", t ? t->name : "?");
    }
}

static void list_param(unsigned k, const char *suffix, const char *type, const PARDESC *pd,
                       int asPrevious)
{
    char line[512];
    const char *var = asPrevious ? " as previous" : (pd && (pd->flags & PF_VARIABLE)) ? " only"
                                                                    : ", constant, operation";
    const char *arr = asPrevious ? " as previous" : (pd && pd_arrmode(pd)) ? " available"
                                                                           : " not available";
    snprintf(line, sizeof line, "param %u%s, type %s, available variable%s, array%s\n", k, suffix,
             type, var, arr);
    con_print(line);
}

static void list_params(const OPERDESC *op)
{
    char type[256];
    unsigned min = op->minParams, max = op->maxParams;
    int var = (op->flags & OF_VARCOUNT) != 0, same = (op->flags & OF_SAMETYPE) != 0;
    if (!var && !same) {
        for (unsigned k = 0; k < min; ++k) {
            list_type_name(type, sizeof type, pd_at(op, k), " different");
            list_param(k, "", type, pd_at(op, k), 0);
        }
    } else if (!var && same) {
        for (unsigned k = 0; k < min; ++k) {
            snprintf(type, sizeof type, "%s", k ? "same as first" : " different");
            list_param(k, (max && k + 1 == min) ? "..N" : "", type, pd_at(op, k), 0);
        }
    } else if (var && !same) {
        for (unsigned k = 0; max && k < max; ++k) {
            list_type_name(type, sizeof type, pd_at(op, k), "any");
            list_param(k, "", type, pd_at(op, k), 0);
        }
    } else {
        unsigned last = max ? max : min + 1;
        for (unsigned k = 0; k < last; ++k) {
            if (k < min) {
                list_type_name(type, sizeof type, pd_at(op, k), "any");
                list_param(k, "", type, pd_at(op, k), 0);
            } else {
                list_param(k, "..N", "as previous", 0, 1);
            }
        }
    }
}

void cc_list_operations(void)
{
    char line[512];
    con_print("Operations list");
    unsigned number = 1;
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC) + 1; op < AR_TOP(&op_table, OPERDESC);
         ++op, ++number) {
        const char *ret = op->retType ? op->retType->name
                          : (op->flags & OF_VALUE) ? " type different" : " nothing";
        unsigned hi = !(op->flags & OF_VARCOUNT) ? op->minParams
                      : op->maxParams ? op->maxParams : 32;
        snprintf(line, sizeof line,
                 "\n%u. %s returns %s%s, infix form %savailable, %sparams number from %u to %u\n",
                 number, op_display_name(op), ret, (op->flags & OF_PARTYPE) ? " dynamic" : "",
                 (op->flags & OF_INFIX) ? "" : "not ",
                 (op->flags & OF_IGNORE) ? "returned value can be ignored, " : "",
                 op->minParams, hi);
        con_print(line);
        list_params(op);
    }
}

/*
 * env.cpp - building and releasing the environment, and name lookups.
 *
 * The operation table holds copies of the groups' records.  The built-in
 * groups are static data that spell types by name; linking resolves those
 * names in the copies only, so the tables can be built, freed and built
 * again any number of times with identical results.
 */
#include "env.h"
#include "qv_errors.h"
#include "st_string.h"
#include "op_groups.h"
#include "ty_builtin.h"
#include "const_table.h"
#include "vd_values.h"
#include "ext_loader.h"
#include "con_print.h"
#include <locale.h>
#include <stdlib.h>
#include <string.h>

static ARRAY type_desc;
ARRAY *type_table = &type_desc;
ARRAY op_table;
ARRAY *var_page, *name_page, *const_page, *res_page, *code_page, *data_page;
STRDESC lx_token;

static char *token_buf;
static int env_ready;
static OPERDESC *op_storage; /* the op_table block: records, descriptors, alternatives */

const OPGROUP_ACCESSOR env_group_accessors[] = {
    op_group_ctor, op_group_logic, op_group_general, op_group_arith,
    op_group_math, op_group_control, op_group_text, 0
};
const unsigned env_group_count = 7;

int env_initialised(void) { return env_ready; }

unsigned op_form(const OPERDESC *op)
{
    return ((op->flags & OF_SAMETYPE) ? 1u : 0u) + ((op->flags & OF_VARCOUNT) ? 2u : 0u) +
           (op->maxParams ? 4u : 0u);
}

unsigned op_ndesc(const OPERDESC *op)
{
    return op_form(op) == 6 ? op->maxParams : op->minParams;
}

/* ---- pages ---------------------------------------------------------------- */

static void page_reset(ARRAY *page, unsigned count)
{
    page->mark = page->top = page->begin;
    page->limit = page->begin + (size_t)count * page->elemSize;
}

static void page_mark_empty(ARRAY *page)
{
    for (VARDESC *v = AR_BEGIN(page, VARDESC); v < AR_LIMIT(page, VARDESC); ++v)
        v->flags |= VF_EMPTY;
}

void env_reset_pages(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
                     unsigned codeBytes)
{
    unsigned words = codeBytes / QV_SPEC_WORD;
    page_reset(var_page, vars);
    page_reset(name_page, vars);
    page_reset(const_page, consts);
    page_reset(res_page, results);
    page_reset(data_page, dataWords);
    /* The code page is in use as a whole: mark is the write position. */
    page_reset(code_page, words);
    code_page->top = code_page->limit;
    memset(code_page->begin, 0, (size_t)words * sizeof(CODEWORD));
}

static void pages_free(void)
{
    ar_free(data_page);
    free(token_buf);
    ar_free(code_page);
    ar_free(res_page);
    ar_free(const_page);
    ar_free(name_page);
    ar_free(var_page);
    data_page = code_page = res_page = const_page = name_page = var_page = 0;
    token_buf = 0;
}

int env_init(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
             unsigned codeBytes)
{
    if (env_ready) {
        env_reset_pages(vars, consts, results, dataWords, codeBytes);
        return 1;
    }
    setlocale(LC_NUMERIC, "C");
    /* Tables are built once and kept until env_free_tables. */
    if (!type_table->begin && !env_build_types())
        return 0;
    if (!op_storage && !env_build_ops())
        return 0;
    var_page = ar_crea(sizeof(VARDESC), vars);
    name_page = ar_crea(sizeof(VARNAME), vars);
    const_page = ar_crea(sizeof(VARDESC), consts);
    res_page = ar_crea(sizeof(VARDESC), results);
    code_page = ar_crea(sizeof(CODEWORD), codeBytes / QV_SPEC_WORD);
    token_buf = (char *)calloc(257, 1);
    data_page = ar_crea(sizeof(CODEWORD), dataWords);
    if (!var_page || !name_page || !const_page || !res_page || !code_page || !token_buf ||
        !data_page) {
        pages_free();
        return 0;
    }
    env_reset_pages(vars, consts, results, dataWords, codeBytes);
    page_mark_empty(var_page);
    page_mark_empty(res_page);
    page_mark_empty(const_page);
    lx_token.begin = lx_token.end = lx_token.cursor = token_buf;
    lx_token.limit = token_buf + 256;
    token_buf[0] = token_buf[256] = 0;
    env_ready = 1;
    return 1;
}

int env_init_default(void)
{
    return env_init(ENV_VAR_SLOTS, ENV_CONST_SLOTS, ENV_RESULT_SLOTS, ENV_DATA_WORDS,
                    ENV_CODE_BYTES);
}

int env_clear_page(ARRAY *page)
{
    int ok = 1;
    for (VARDESC *v = AR_BEGIN(page, VARDESC); v < AR_TOP(page, VARDESC); ++v)
        if (!(v->flags & VF_EMPTY) && !vd_delete(v))
            ok = 0;
    return ok;
}

int env_clear_values(void)
{
    if (!env_ready)
        return 0;
    int a = env_clear_page(var_page);
    int b = env_clear_page(res_page);
    int c = env_clear_page(const_page);
    env_free_op_texts();
    return a && b && c;
}

void env_free_op_texts(void)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op) {
        free(op->alias);
        free(op->help);
        op->alias = op->help = 0;
        if (!op->params)
            continue;
        unsigned n = op_ndesc(op);
        for (unsigned i = 0; i < n; ++i) {
            free(op->params[i].name);
            free(op->params[i].descr);
            op->params[i].name = op->params[i].descr = 0;
        }
    }
}

void env_release(int withTables)
{
    env_clear_values();
    pages_free();
    lx_token.begin = lx_token.end = lx_token.cursor = lx_token.limit = 0;
    if (withTables)
        env_free_tables();
    env_ready = 0;
}

/* ---- tables --------------------------------------------------------------- */

int env_build_types(void)
{
    unsigned next = 0;
    TYPEDESC *ext = ext_load_types(&next);
    if (!ext) {
        con_print("No memory");
        return 0;
    }
    unsigned total = TY_BUILTIN_COUNT + next;
    TYPEDESC *t = (TYPEDESC *)calloc(total, sizeof(TYPEDESC));
    if (!t) {
        con_print("No memory");
        return 0;
    }
    memcpy(t, ty_builtin, TY_BUILTIN_COUNT * sizeof(TYPEDESC));
    if (next)
        memcpy(t + TY_BUILTIN_COUNT, ext, next * sizeof(TYPEDESC));
    ar_init(type_table, t, sizeof(TYPEDESC), total);
    const_load();
    return 1;
}

/* Sizes of the copy of a run of records: descriptors and alternatives. */
static void copy_size(const OPERDESC *ops, unsigned n, size_t *npar, size_t *nalt)
{
    for (unsigned i = 0; i < n; ++i) {
        if (!ops[i].params)
            continue;
        unsigned nd = op_ndesc(&ops[i]);
        *npar += nd + 1;
        for (unsigned k = 0; k < nd; ++k)
            *nalt += pd_nalts(&ops[i].params[k]);
    }
}

/* Copies records into dst, their descriptors and alternatives into the
 * arenas at *par and *alt, which advance. */
static void copy_records(const OPERDESC *ops, unsigned n, OPERDESC *dst, PARDESC **par,
                         void ***alt)
{
    for (unsigned i = 0; i < n; ++i) {
        dst[i] = ops[i];
        if (!ops[i].params)
            continue;
        unsigned nd = op_ndesc(&ops[i]);
        PARDESC *pd = *par;
        memcpy(pd, ops[i].params, nd * sizeof(PARDESC));
        memset(pd + nd, 0, sizeof(PARDESC)); /* a trailing untyped descriptor */
        for (unsigned k = 0; k < nd; ++k) {
            unsigned na = pd_nalts(&pd[k]);
            if (!na)
                continue;
            memcpy(*alt, pd[k].type, na * sizeof(void *));
            pd[k].type = *alt;
            *alt += na;
        }
        dst[i].params = pd;
        *par += nd + 1;
    }
}

static OPERDESC *alloc_copy(unsigned nrec, size_t npar, size_t nalt, PARDESC **par, void ***alt)
{
    size_t bytes = nrec * sizeof(OPERDESC) + npar * sizeof(PARDESC) + nalt * sizeof(void *);
    OPERDESC *block = (OPERDESC *)calloc(1, bytes ? bytes : 1);
    if (block) {
        *par = (PARDESC *)(block + nrec);
        *alt = (void **)(*par + npar);
    }
    return block;
}

OPERDESC *env_copy_group(const OPERGROUP *src)
{
    size_t npar = 0, nalt = 0;
    PARDESC *par;
    void **alt;
    copy_size(src->table, src->count, &npar, &nalt);
    OPERDESC *block = alloc_copy(src->count, npar, nalt, &par, &alt);
    if (block)
        copy_records(src->table, src->count, block, &par, &alt);
    return block;
}

int env_build_ops(void)
{
    unsigned next = 0;
    OPERGROUP *ext = ext_load_ops(&next);
    if (!ext) {
        con_print("No memory");
        return 0;
    }
    OPERGROUP groups[8];
    unsigned nrec = 0;
    size_t npar = 0, nalt = 0;
    for (unsigned g = 0; env_group_accessors[g]; ++g) {
        groups[g] = env_group_accessors[g]();
        nrec += groups[g].count;
        copy_size(groups[g].table, groups[g].count, &npar, &nalt);
    }
    for (unsigned e = 0; e < next; ++e)
        nrec += ext[e].count;

    PARDESC *par;
    void **alt;
    OPERDESC *block = alloc_copy(nrec, npar, nalt, &par, &alt);
    if (!block) {
        con_print("No memory");
        return 0;
    }
    /* Built-in groups: deep copies, linked here.  Extension groups arrive
     * as copies the loader has linked already; their records are copied
     * as they are. */
    OPERDESC *at = block;
    for (unsigned g = 0; g < env_group_count; ++g) {
        copy_records(groups[g].table, groups[g].count, at, &par, &alt);
        OPERGROUP linked = { at, groups[g].count };
        env_link_group(&linked, 1);
        at += groups[g].count;
    }
    for (unsigned e = 0; e < next; ++e) {
        memcpy(at, ext[e].table, ext[e].count * sizeof(OPERDESC));
        at += ext[e].count;
    }
    op_storage = block;
    ar_init(&op_table, block, sizeof(OPERDESC), nrec);

    for (OPERDESC *op = block; op < block + nrec; ++op)
        if (op->flags & OF_CTOR) {
            TYPEDESC *t = ty_find(op->name);
            if (t)
                t->ctorOp = op;
        }
    return 1;
}

/* Replaces a type name by its descriptor; an unknown name leaves 0. */
static int link_name(void **slot)
{
    if (!*slot)
        return 1;
    TYPEDESC *t = ty_find((const char *)*slot);
    if (!t)
        return 0;
    *slot = t;
    return 1;
}

int env_link_group(OPERGROUP *group, int tolerant)
{
    for (unsigned i = 0; i < group->count; ++i) {
        OPERDESC *op = &group->table[i];
        if ((op->flags & OF_CTOR) && !ty_find(op->name))
            return 0;
        if (op->retType && !link_name((void **)&op->retType))
            return 0;
        if (!op->params)
            continue;
        unsigned nd = op_ndesc(op);
        for (unsigned k = 0; k < nd; ++k) {
            PARDESC *pd = &op->params[k];
            unsigned na = pd_nalts(pd);
            if (!na) {
                if (!link_name(&pd->type) && !tolerant)
                    return 0;
                continue;
            }
            void **alts = (void **)pd->type;
            for (unsigned a = 0; a < na; ++a)
                if (!link_name(&alts[a]) && !tolerant)
                    return 0;
        }
    }
    return 1;
}

void env_free_tables(void)
{
    env_free_op_texts();
    free(op_storage);
    op_storage = 0;
    memset(&op_table, 0, sizeof op_table);
    const_free(); /* before the types: a str constant is destroyed by its type */
    free(type_table->begin);
    type_table->begin = type_table->mark = type_table->top = type_table->limit = 0;
}

/* ---- lookups -------------------------------------------------------------- */

TYPEDESC *ty_find(const char *name)
{
    for (TYPEDESC *t = AR_BEGIN(type_table, TYPEDESC); t < AR_TOP(type_table, TYPEDESC); ++t)
        if (t->name && strcmp(t->name, name) == 0)
            return t;
    return 0;
}

CONSTDESC *const_find(const char *name)
{
    if (!const_table)
        return 0;
    for (CONSTDESC *c = AR_BEGIN(const_table, CONSTDESC); c < AR_TOP(const_table, CONSTDESC); ++c)
        if ((c->name && strcmp(c->name, name) == 0) || (c->alias && strcmp(c->alias, name) == 0))
            return c;
    return 0;
}

OPERDESC *op_find(const char *name)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
        if ((op->name && strcmp(op->name, name) == 0) || (op->alias && strcmp(op->alias, name) == 0))
            return op;
    return 0;
}

unsigned nm_find(const char *name, ARRAY *names)
{
    unsigned i = 0;
    for (VARNAME *n = AR_BEGIN(names, VARNAME); n < AR_TOP(names, VARNAME); ++n, ++i)
        if (strcmp(n->text, name) == 0)
            return i;
    return NM_NONE;
}

void lx_token_reset(void)
{
    lx_token.cursor = lx_token.end = lx_token.begin;
    if (lx_token.begin) {
        lx_token.begin[0] = 0;
        *lx_token.limit = 0;
    }
}

/*
 * env.cpp - the work pages, and the copying and linking of operation
 * records.
 *
 * The pages are allocated once by env_init (env_build.cpp) and reset for
 * every program.  The operation table holds copies of the groups' records:
 * the built-in groups are static data that spell types by name; linking
 * resolves those names in the copies only, so the tables can be built,
 * freed and built again any number of times with identical results.
 */
#include "env.h"
#include "qv_assert.h"
#include <stdlib.h>
#include <string.h>

ARRAY *var_page, *name_page, *const_page, *res_page, *code_page, *data_page;

/* ---- pages ---------------------------------------------------------------- */

/* Lazy marking.  A new page is blank: storage fresh from calloc that the
 * process has not touched.  Marking all 32768 slots of a page empty at
 * once would touch every 4 KB of it (a page fault each), so a slot is
 * marked only when the page grows over it.  Each page keeps its high water:
 * every slot below it has been marked or written; every slot at or above it
 * is blank (no value, no type, no refs, flags 0 or VF_EMPTY), exactly as
 * marked as it needs to be.  The names and code pages keep one too: their
 * bytes at and above it are zero. */
enum { HW_VARS, HW_NAMES, HW_CONSTS, HW_RESULTS, HW_CODE, HW_DATA, HW_PAGES };
static char *high_water[HW_PAGES];

/* The position of a page's high water. */
static int page_index(const ARRAY *page)
{
    const ARRAY *pages[HW_PAGES] = { var_page, name_page, const_page, res_page, code_page,
                                     data_page };
    for (int i = 0; i < HW_PAGES; ++i)
        if (pages[i] == page)
            return i;
    QV_ASSERT(!"not a work page");
    return HW_DATA;
}

static int is_slot_page(const ARRAY *page)
{
    return page == var_page || page == const_page || page == res_page;
}

char *env_high(const ARRAY *page)
{
    return high_water[page_index(page)];
}

void env_grow(ARRAY *page, const char *upto)
{
    char **high = &high_water[page_index(page)];
    if (upto > page->limit)
        upto = page->limit;
    if (upto <= *high)
        return;
    if (is_slot_page(page))
        for (VARDESC *v = (VARDESC *)*high; v < (const VARDESC *)upto; ++v)
            v->flags |= VF_EMPTY;
    *high = (char *)upto;
    /* A variable's name lies at the same position in the names page. */
    if (page == var_page)
        env_grow(name_page, name_page->begin + (size_t)(upto - page->begin) / sizeof(VARDESC) *
                                                    sizeof(VARNAME));
}

void env_clear_code(void)
{
    char *end = code_page->mark > high_water[HW_CODE] ? code_page->mark : high_water[HW_CODE];
    memset(code_page->begin, 0, (size_t)(end - code_page->begin));
    high_water[HW_CODE] = code_page->begin;
}

static void page_reset(ARRAY *page, unsigned count)
{
    page->mark = page->top = page->begin;
    page->limit = page->begin + (size_t)count * page->elemSize;
}

/* Resets the pages; clearCode zeroes the code page as far as it was ever
 * written (a new one is zero already: ar_crea's storage comes zeroed and
 * untouched). */
static void reset_pages(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
                        unsigned codeBytes, int clearCode)
{
    unsigned words = codeBytes / QV_CODE_UNIT;
    if (clearCode)
        env_clear_code();
    page_reset(var_page, vars);
    page_reset(name_page, vars);
    page_reset(const_page, consts);
    page_reset(res_page, results);
    page_reset(data_page, dataWords);
    /* The code page is in use as a whole: mark is the write position. */
    page_reset(code_page, words);
    code_page->top = code_page->limit;
}

void env_reset_pages(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
                     unsigned codeBytes)
{
    reset_pages(vars, consts, results, dataWords, codeBytes, 1);
}

void env_free_pages(void)
{
    ar_free(data_page);
    ar_free(code_page);
    ar_free(res_page);
    ar_free(const_page);
    ar_free(name_page);
    ar_free(var_page);
    data_page = code_page = res_page = const_page = name_page = var_page = 0;
    memset(high_water, 0, sizeof high_water);
}

int env_alloc_pages(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
                    unsigned codeBytes)
{
    var_page = ar_crea(sizeof(VARDESC), vars);
    name_page = ar_crea(sizeof(VARNAME), vars);
    const_page = ar_crea(sizeof(VARDESC), consts);
    res_page = ar_crea(sizeof(VARDESC), results);
    code_page = ar_crea(sizeof(CODEWORD), codeBytes / QV_CODE_UNIT);
    data_page = ar_crea(sizeof(CODEWORD), dataWords);
    if (!var_page || !name_page || !const_page || !res_page || !code_page || !data_page) {
        env_free_pages();
        return 0;
    }
    const ARRAY *pages[HW_PAGES] = { var_page, name_page, const_page, res_page, code_page,
                                     data_page };
    for (int i = 0; i < HW_PAGES; ++i)
        high_water[i] = pages[i]->begin; /* blank: nothing marked yet */
    reset_pages(vars, consts, results, dataWords, codeBytes, 0);
    return 1;
}

/* ---- copying and linking operation records ---------------------------------- */

/* Sizes of the copy of a run of records: descriptors and alternatives. */
void env_copy_size(const OPERDESC *ops, unsigned n, size_t *npar, size_t *nalt)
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
void env_copy_records(const OPERDESC *ops, unsigned n, OPERDESC *dst, PARDESC **par,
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

OPERDESC *env_alloc_copy(unsigned nrec, size_t npar, size_t nalt, PARDESC **par, void ***alt)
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
    env_copy_size(src->table, src->count, &npar, &nalt);
    OPERDESC *block = env_alloc_copy(src->count, npar, nalt, &par, &alt);
    if (block)
        env_copy_records(src->table, src->count, block, &par, &alt);
    return block;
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

void env_free_op_texts(void)
{
    op_index_reset(); /* the aliases go */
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


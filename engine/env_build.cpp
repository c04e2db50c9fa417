/*
 * env_build.cpp - building and releasing the environment: the type,
 * operation and constant tables (built-in and from the extension
 * libraries and "littable.set") and the work pages.
 *
 * This file sits above the lookups and the loaders: it calls the
 * extension loader and the constants loader, and nothing below it calls
 * back into it.  The tables are built once and kept until env_free_tables;
 * the pages are allocated by the first env_init and reset by every later
 * one.
 */
#include "env.h"
#include "cc.h"
#include "cc_lookup.h"
#include "con_print.h"
#include "const_table.h"
#include "ext_loader.h"
#include "op_groups.h"
#include "qv_errors.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <locale.h>
#include <stdlib.h>
#include <string.h>

/* Set between a successful env_init and env_release. */
static int env_ready;
/* The op_table block: records, descriptors, alternatives. */
static OPERDESC *op_storage;

const OPGROUP_ACCESSOR env_group_accessors[] = {
    op_group_ctor, op_group_logic, op_group_general, op_group_arith,
    op_group_math, op_group_control, op_group_text, 0
};
const unsigned env_group_count = 7;

int env_initialised(void) { return env_ready; }

int env_init(unsigned vars, unsigned consts, unsigned results, unsigned dataWords,
             unsigned codeBytes)
{
    if (env_ready) {
        env_reset_pages(vars, consts, results, dataWords, codeBytes);
        return 1;
    }
    setlocale(LC_NUMERIC, "C");
    if (!type_table->begin && !env_build_types())
        return 0;
    if (!op_storage && !env_build_ops())
        return 0;
    if (!env_alloc_pages(vars, consts, results, dataWords, codeBytes))
        return 0;
    lx_token_reset();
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

void env_release(int withTables)
{
    env_clear_values();
    env_free_pages();
    cc_lookup_free();
    lx_token_reset();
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
        env_copy_size(groups[g].table, groups[g].count, &npar, &nalt);
    }
    for (unsigned e = 0; e < next; ++e)
        nrec += ext[e].count;

    PARDESC *par;
    void **alt;
    OPERDESC *block = env_alloc_copy(nrec, npar, nalt, &par, &alt);
    if (!block) {
        con_print("No memory");
        return 0;
    }
    /* Built-in groups: deep copies, linked here.  Extension groups arrive
     * as copies the loader has linked already; their records are copied
     * as they are. */
    OPERDESC *at = block;
    for (unsigned g = 0; g < env_group_count; ++g) {
        env_copy_records(groups[g].table, groups[g].count, at, &par, &alt);
        OPERGROUP linked = { at, groups[g].count };
        env_link_group(&linked, 1);
        at += groups[g].count;
    }
    for (unsigned e = 0; e < next; ++e) {
        memcpy(at, ext[e].table, ext[e].count * sizeof(OPERDESC));
        at += ext[e].count;
    }
    op_storage = block;
    op_index_reset();
    ar_init(&op_table, block, sizeof(OPERDESC), nrec);

    for (OPERDESC *op = block; op < block + nrec; ++op)
        if (op->flags & OF_CTOR) {
            TYPEDESC *t = ty_find(op->name);
            if (t)
                t->ctorOp = op;
        }
    return 1;
}

void env_free_tables(void)
{
    env_free_op_texts();
    op_index_reset();
    free(op_storage);
    op_storage = 0;
    memset(&op_table, 0, sizeof op_table);
    const_free(); /* before the types: a str constant is destroyed by its type */
    ty_str_pool_free(); /* after every str value is gone */
    free(type_table->begin);
    type_table->begin = type_table->mark = type_table->top = type_table->limit = 0;
}

/*
 * cf_write.cpp - the code-file writer: the code, constants and results
 * pages as one file, every pointer turned into a relocatable reference
 * (layout in cf_internal.h).
 *
 * Invariants of a written file: every record's handler is named (an
 * operation's name, or an internal operation's position); every word is
 * written as the reference kind of the page it points into; the parameter
 * words indexing records deliver into are written as null words, whatever
 * they hold at the moment, so a program gives the same bytes compiled,
 * loaded or after a run.  A page holding something the format cannot
 * carry is refused.  The code file and its side files are written as new
 * files beside them and moved into place only when all were written, so a
 * save that fails leaves the previous files as they were and no new file
 * behind.
 */
#include "cf_file.h"
#include "cf_internal.h"
#include "cc.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "run.h"
#include "ty_builtin.h"
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int save_names = 0;
int save_strings = 0;

const char cf_marker[16] = "ZaVODOZEDORIR";
const char cf_page_names[3][12] = { "_CODE_PAGE_", "_DATA_PAGE_", "_RETT_PAGE_" };

typedef struct CFOUT {
    FILE *f;
    uint32_t sum;
    int bad;         /* a write failed */
    int refused;     /* the pages hold something the format cannot carry */
    const char *src; /* source text, or 0 */
    const char *srcEnd;
} CFOUT;

static void w_raw(CFOUT *o, const void *p, size_t n)
{
    if (!o->bad && n && fwrite(p, 1, n, o->f) != n)
        o->bad = 1;
}

static void w_raw_u32(CFOUT *o, uint32_t v)
{
    uint8_t b[4] = { (uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24) };
    w_raw(o, b, 4);
}

static void w_u32(CFOUT *o, uint32_t v)
{
    w_raw_u32(o, v);
    o->sum += v;
}

static void w_byte(CFOUT *o, uint8_t b)
{
    w_raw(o, &b, 1);
    o->sum += b;
}

/* A name the reader can read back: at most max characters and no byte
 * 0xFF (whose complement, 0, would end it early). */
static void w_name(CFOUT *o, const char *name, size_t max)
{
    size_t n = strlen(name);
    if (n > max || memchr(name, 0xFF, n)) {
        o->refused = 1;
        return;
    }
    for (size_t i = 0; i < n; ++i)
        w_byte(o, (uint8_t)~(uint8_t)name[i]);
    w_byte(o, 0);
}

static void w_blob(CFOUT *o, const void *bytes, uint32_t n)
{
    w_u32(o, n);
    w_raw(o, bytes, n);
    const int8_t *b = (const int8_t *)bytes;
    for (uint32_t i = 0; i < n; ++i)
        o->sum += (uint32_t)(int32_t)b[i];
}

static void w_header(CFOUT *o, int page, uint32_t count)
{
    w_raw(o, cf_marker, sizeof cf_marker);
    w_raw(o, cf_page_names[page], sizeof cf_page_names[page]);
    w_raw_u32(o, count);
    o->sum = 0;
}

static void w_sum(CFOUT *o) { w_raw_u32(o, o->sum); }

/* Index of w as an element of [begin, end) of elem bytes, or -1. */
static long elem_index(uintptr_t w, const char *begin, const char *end, size_t elem)
{
    uintptr_t b = (uintptr_t)begin, e = (uintptr_t)end;
    if (w < b || w >= e || (w - b) % elem)
        return -1;
    return (long)((w - b) / elem);
}

/* The type names of a conversion function, from the first type whose
 * lists hold it (its conversions out, then its conversions in). */
static int conv_names(uintptr_t w, const char **from, const char **to)
{
    for (TYPEDESC *t = AR_BEGIN(type_table, TYPEDESC); t < AR_TOP(type_table, TYPEDESC); ++t) {
        for (const CONVPAIR *c = t->convFrom; c && c->fn; ++c)
            if ((uintptr_t)c->fn == w && c->name) {
                *from = t->name;
                *to = c->name;
                return 1;
            }
        for (const CONVPAIR *c = t->convTo; c && c->fn; ++c)
            if ((uintptr_t)c->fn == w && c->name) {
                *from = c->name;
                *to = t->name;
                return 1;
            }
    }
    return 0;
}

static void w_ref(CFOUT *o, uintptr_t w)
{
    long i;
    const char *from, *to;
    if (w == QV_ALLONES) {
        w_byte(o, RK_ALLONES);
        w_u32(o, QV_FILE_ALLONES);
    } else if ((i = elem_index(w, var_page->begin, var_page->limit, sizeof(VARDESC))) >= 0) {
        w_byte(o, RK_VAR);
        w_u32(o, (uint32_t)i);
    } else if ((i = elem_index(w, const_page->begin, const_page->limit, sizeof(VARDESC))) >= 0) {
        w_byte(o, RK_CONST);
        w_u32(o, (uint32_t)i);
    } else if ((i = elem_index(w, res_page->begin, res_page->limit, sizeof(VARDESC))) >= 0) {
        w_byte(o, RK_RES);
        w_u32(o, (uint32_t)i);
    } else if ((i = elem_index(w, code_page->begin, code_page->mark, sizeof(CODEWORD))) >= 0) {
        w_byte(o, RK_CODE);
        w_u32(o, (uint32_t)i * QV_CODE_UNIT);
    } else if ((i = elem_index(w, type_table->begin, type_table->top, sizeof(TYPEDESC))) >= 0) {
        w_byte(o, RK_TYPE);
        w_u32(o, (uint32_t)i);
    } else if (conv_names(w, &from, &to)) {
        w_byte(o, RK_CONV);
        w_name(o, from, CF_TYPENAME_MAX);
        w_name(o, to, CF_TYPENAME_MAX);
    } else {
        w_byte(o, RK_NULL);
        w_u32(o, 0);
    }
}

static void w_handler(CFOUT *o, uintptr_t h)
{
    if (h) {
        for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
            if ((uintptr_t)op->handler == h && op->name) {
                w_byte(o, RK_OPNAME);
                w_name(o, op->name, CF_OPNAME_MAX);
                return;
            }
        int pos = int_position((OP_HANDLER)h);
        if (pos >= 0) {
            w_byte(o, RK_INTERNAL);
            w_u32(o, (uint32_t)pos);
            return;
        }
    }
    o->refused = 1; /* a record no reader could rebuild */
}

static void w_origin(CFOUT *o, uintptr_t origin)
{
    uint32_t off = QV_FILE_ALLONES;
    if (origin && o->src && origin >= (uintptr_t)o->src && origin <= (uintptr_t)o->srcEnd &&
        origin - (uintptr_t)o->src < QV_FILE_ALLONES)
        off = (uint32_t)(origin - (uintptr_t)o->src);
    w_byte(o, RK_ORIGIN);
    w_u32(o, off);
}

/* The parameter words that indexing records deliver into (one flag a code
 * word).  What such a word holds is transient - 0 after compiling, the
 * record's parameter address after loading, an element after a run - so it
 * is always written as a null word, and a program gives the same file in
 * every state. */
static uint8_t *w_targets(CODEWORD *begin, CODEWORD *end)
{
    uint8_t *target = (uint8_t *)calloc((size_t)(end - begin) + 1, 1);
    if (!target)
        return 0;
    CODEWORD *w = begin;
    while (w < end) {
        ++w; /* the head word */
        while (w < end && *w != QV_ALLONES) {
            if (end - w < (ptrdiff_t)OH_WORDS || end - w < (ptrdiff_t)(OH_WORDS + info_count(w[2])))
                return target; /* the writer refuses the page */
            long t;
            if ((OP_HANDLER)w[1] == int_index &&
                (t = elem_index(w[3], (const char *)begin, (const char *)end, sizeof(CODEWORD))) >= 0)
                target[t] = 1;
            w += OH_WORDS + info_count(w[2]);
        }
        ++w; /* the end word */
    }
    return target;
}

static void w_code_page(CFOUT *o)
{
    CODEWORD *w = AR_BEGIN(code_page, CODEWORD), *end = AR_MARK(code_page, CODEWORD);
    CODEWORD *begin = w;
    w_header(o, PG_CODE, code_offset(end));
    uint8_t *target = w_targets(begin, end);
    if (!target) {
        if_c_error = E_NOMEM;
        o->refused = 1;
    }
    while (w < end && !o->refused) {
        w_ref(o, *w++); /* the head word */
        for (;;) {
            if (w >= end) {
                o->refused = 1; /* a block without its end word */
                break;
            }
            if (*w == QV_ALLONES) {
                w_byte(o, CF_BLOCK_END);
                ++w;
                break;
            }
            uint32_t count = end - w >= OH_WORDS ? info_count(w[2]) : 0;
            if (end - w < (ptrdiff_t)(OH_WORDS + count)) {
                o->refused = 1;
                break;
            }
            uint8_t info[4];
            uint32_t v = (uint32_t)w[2];
            info[0] = (uint8_t)v;
            info[1] = (uint8_t)(v >> 8);
            info[2] = (uint8_t)(v >> 16);
            info[3] = (uint8_t)(v >> 24);
            w_origin(o, w[0]);
            w_handler(o, w[1]);
            w_blob(o, info, 4);
            for (uint32_t k = 0; k <= count; ++k)
                w_ref(o, target[w + 3 + k - begin] ? 0 : w[3 + k]);
            w += OH_WORDS + count;
        }
    }
    free(target);
    w_sum(o);
}

/* A block value the block type can save: the empty block or an address in
 * the written code. */
static int block_value_ok(const VARDESC *v)
{
    uintptr_t w = v->value.w;
    return !w || w == (uintptr_t)run_empty_block ||
           elem_index(w, code_page->begin, code_page->mark, sizeof(CODEWORD)) >= 0;
}

static int w_data_page(CFOUT *o)
{
    uint32_t n = (uint32_t)(AR_TOP(const_page, VARDESC) - AR_BEGIN(const_page, VARDESC));
    w_header(o, PG_DATA, n);
    for (VARDESC *v = AR_BEGIN(const_page, VARDESC); v < AR_TOP(const_page, VARDESC); ++v) {
        if (v->flags & VF_EMPTY) {
            w_u32(o, QV_FILE_ALLONES);
            continue;
        }
        if (!v->type || !v->type->save || (v->type == TY(TY_BLOCK) && !block_value_ok(v))) {
            o->refused = 1;
            return 0;
        }
        VARDESC out;
        memset(&out, 0, sizeof out);
        if (!v->type->save(&out, v))
            return 0;
        w_u32(o, 0);
        w_name(o, v->type->name, CF_TYPENAME_MAX);
        w_blob(o, out.value.p, (uint32_t)(uintptr_t)out.type);
        if (out.flags & VF_EMPTY)
            free(out.value.p);
    }
    w_sum(o);
    return 1;
}

static void w_res_page(CFOUT *o)
{
    uint32_t n = (uint32_t)(AR_TOP(res_page, VARDESC) - AR_BEGIN(res_page, VARDESC));
    w_header(o, PG_RES, n);
    /* A slot whose type was never settled (a call with unbound operands)
     * is written with an empty name and loads without a type. */
    for (VARDESC *v = AR_BEGIN(res_page, VARDESC); v < AR_TOP(res_page, VARDESC); ++v)
        w_name(o, v->type && v->type->name ? v->type->name : "", CF_TYPENAME_MAX);
    w_sum(o);
}

/* The side files cf_write can write: each goes to a new file beside its
 * own name, and all take their places only when every one was written. */
enum { CF_SIDE_FILES = 2 };

int cf_write(const char *fileName, const char *sourceBase)
{
    CFOUT o;
    memset(&o, 0, sizeof o);
    if_c_error = 0;
    /* Everything goes to new files first: a save that fails leaves the
     * previous code file and side files as they were. */
    char temp[4096];
    if (!fl_temp_beside(fileName, temp, sizeof temp))
        return 0;
    o.f = fl_open(temp, "wb");
    if (!o.f) {
        int err = errno;
        remove(temp);
        errno = err;
        return 0;
    }
    if (sourceBase) {
        o.src = o.srcEnd = sourceBase;
        while (*o.srcEnd != LX_END_MARK)
            ++o.srcEnd;
    }
    w_code_page(&o);
    int saved = !o.refused && w_data_page(&o);
    if (saved && !o.refused)
        w_res_page(&o);
    int ok = saved && !o.refused && !o.bad;
    if (!fl_close_written(o.f))
        ok = 0;
    if (!ok) {
        int err = o.refused ? EINVAL : errno;
        remove(temp);
        errno = err;
        return 0;
    }
    const char *exts[CF_SIDE_FILES] = { ".vn", ".st" };
    int wanted[CF_SIDE_FILES] = { save_names, save_strings };
    int (*writers[CF_SIDE_FILES])(const char *) = { cf_write_varnames, cf_write_strings };
    char side[CF_SIDE_FILES][4096], sideTemp[CF_SIDE_FILES][4096];
    int made[CF_SIDE_FILES] = { 0, 0 };
    for (int k = 0; k < CF_SIDE_FILES && ok; ++k) {
        if (!wanted[k] || !cf_side_name(fileName, exts[k], side[k], sizeof side[k]))
            continue;
        made[k] = fl_temp_beside(side[k], sideTemp[k], sizeof sideTemp[k]);
        ok = made[k] && writers[k](sideTemp[k]);
    }
    if (ok && !fl_replace(temp, fileName)) {
        ok = 0;
    } else if (!ok) {
        int err = errno;
        remove(temp);
        errno = err;
    }
    for (int k = 0; k < CF_SIDE_FILES; ++k) {
        if (!made[k])
            continue;
        if (!ok) {
            int err = errno;
            remove(sideTemp[k]);
            errno = err;
        } else if (!fl_replace(sideTemp[k], side[k])) {
            ok = 0;
        }
    }
    return ok;
}

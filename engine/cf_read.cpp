/*
 * cf_read.cpp - the code-file reader: loads a code file into the code,
 * constants and results pages (layout in cf_internal.h), then hands the
 * loaded code to the verifier (cf_verify.cpp).
 *
 * The file is outside input.  The reader keeps, for every code word it
 * loads, the word's role in its record and the reference kind it was
 * written with.  With them it checks the shape of each record as it reads
 * it (which kinds may stand in an internal record's words), each block
 * after its end byte (the head names a handler word of the block; each
 * indexing record delivers into a parameter word of a later record of the
 * block), then the constants and results pages, then the slot references,
 * whose ranges are known only once those pages are loaded; last the
 * verifier holds every record to the operations' rules.
 *
 * Invariant: whatever the outcome, nothing of an earlier program stays in
 * the pages (values, variable types, names), and nothing of a refused file
 * stays loaded.
 */
#include "cf_file.h"
#include "cf_internal.h"
#include "cc.h"
#include "fl_file.h"
#include "qv_errors.h"
#include "run.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include <stdlib.h>
#include <string.h>

int cf_accept_unbound = 0;

int cf_fail(CFIN *in, int err)
{
    if (!in->err)
        in->err = err;
    return 0;
}

OPERDESC *cf_op_by_name(const char *name)
{
    return op_find_name(name);
}

/* ---- items ------------------------------------------------------------------------------- */

static int r_raw_u32(CFIN *in, uint32_t *v)
{
    if (in->end - in->p < 4)
        return 0;
    *v = (uint32_t)in->p[0] | (uint32_t)in->p[1] << 8 | (uint32_t)in->p[2] << 16 |
         (uint32_t)in->p[3] << 24;
    in->p += 4;
    return 1;
}

static int r_u32(CFIN *in, uint32_t *v)
{
    if (!r_raw_u32(in, v))
        return 0;
    in->sum += *v;
    return 1;
}

static int r_byte(CFIN *in, uint8_t *b)
{
    if (in->p >= in->end)
        return 0;
    *b = *in->p++;
    in->sum += *b;
    return 1;
}

/* A name into buf (max characters and a zero).  0: the file ends first
 * (*tooLong clear) or the name is longer (*tooLong set). */
static int r_name(CFIN *in, char *buf, size_t max, int *tooLong)
{
    size_t n = 0;
    uint8_t b;
    *tooLong = 0;
    for (;;) {
        if (!r_byte(in, &b))
            return 0;
        if (!b)
            break;
        if (n == max) {
            *tooLong = 1;
            return 0;
        }
        buf[n++] = (char)(uint8_t)~b;
    }
    buf[n] = 0;
    return 1;
}

static int r_blob(CFIN *in, uint32_t *len, const uint8_t **bytes)
{
    if (!r_u32(in, len) || (size_t)(in->end - in->p) < *len)
        return 0;
    *bytes = in->p;
    for (uint32_t i = 0; i < *len; ++i)
        in->sum += (uint32_t)(int32_t)(int8_t)in->p[i];
    in->p += *len;
    return 1;
}

/* Marker, page name and count; the checksum starts after the count. */
static int r_header(CFIN *in, int page, uint32_t *count, int err)
{
    if (in->end - in->p < (ptrdiff_t)(sizeof cf_marker + sizeof cf_page_names[page]))
        return cf_fail(in, E_LABEL);
    in->p += sizeof cf_marker;
    if (memcmp(in->p, cf_page_names[page], sizeof cf_page_names[page]) != 0)
        return cf_fail(in, E_LABEL);
    in->p += sizeof cf_page_names[page];
    if (!r_raw_u32(in, count))
        return cf_fail(in, err);
    in->sum = 0;
    return 1;
}

static int r_sum(CFIN *in, int err)
{
    uint32_t sum = in->sum, stored;
    if (!r_raw_u32(in, &stored) || stored != sum)
        return cf_fail(in, err);
    return 1;
}

/* One reference of a head, result or parameter word.  Slot kinds keep
 * their index in *value until the pages they refer to are loaded. */
static int r_ref(CFIN *in, uint8_t *kind, uintptr_t *value)
{
    uint32_t v;
    if (!r_byte(in, kind))
        return cf_fail(in, E_BADRECORD);
    switch (*kind) {
    case RK_VAR:
    case RK_RES:
    case RK_CONST:
    case RK_CODE:
    case RK_ALLONES:
    case RK_NULL:
        if (!r_u32(in, &v))
            return cf_fail(in, E_BADRECORD);
        break;
    case RK_CONV: {
        char from[CF_TYPENAME_MAX + 1], to[CF_TYPENAME_MAX + 1];
        int tooLong;
        if (!r_name(in, from, CF_TYPENAME_MAX, &tooLong) ||
            !r_name(in, to, CF_TYPENAME_MAX, &tooLong))
            return cf_fail(in, E_BADRECORD);
        TY_CONVFN fn = converted(ty_find(from), ty_find(to));
        if (!fn)
            return cf_fail(in, E_BADRECORD);
        *value = (uintptr_t)fn;
        return 1;
    }
    default:
        /* Handlers, origins and type addresses never stand in these words:
         * no compiler writes one there, and a handler would take it for a
         * value slot. */
        return cf_fail(in, E_BADRECORD);
    }
    switch (*kind) {
    case RK_CODE:
        if (v % QV_CODE_UNIT || v / QV_CODE_UNIT >= in->nwords)
            return cf_fail(in, E_BADRECORD);
        *value = v / QV_CODE_UNIT;
        break;
    case RK_ALLONES:
        if (v != QV_FILE_ALLONES)
            return cf_fail(in, E_BADRECORD);
        *value = QV_ALLONES;
        break;
    case RK_NULL:
        if (v != 0)
            return cf_fail(in, E_BADRECORD);
        *value = 0;
        break;
    case RK_VAR:
        if (v >= (uint32_t)((var_page->limit - var_page->begin) / sizeof(VARDESC)))
            return cf_fail(in, E_BADRECORD);
        *value = v;
        break;
    default:
        *value = v;
        break;
    }
    return 1;
}

/* ---- code page ------------------------------------------------------------------------- */

static int is_slot_kind(uint8_t k) { return k == RK_VAR || k == RK_RES || k == RK_CONST; }

/* A record's handler: an internal operation's position, or an
 * operation's name.  *name: the text a record's origin shows without a
 * source. */
static int r_handler(CFIN *in, OP_HANDLER *h, const char **name)
{
    static const char no_name[] = "";
    uint32_t pos;
    uint8_t hk;
    if (!r_byte(in, &hk))
        return 0;
    if (hk == RK_INTERNAL) {
        if (!r_u32(in, &pos) || pos >= INT_OP_COUNT)
            return 0;
        *h = int_table[pos];
        *name = no_name;
        return 1;
    }
    char opname[CF_OPNAME_MAX + 1];
    int tooLong;
    if (hk != RK_OPNAME || !r_name(in, opname, CF_OPNAME_MAX, &tooLong))
        return 0;
    OPERDESC *op = cf_op_by_name(opname);
    if (!op || !op->handler)
        return 0;
    *h = op->handler;
    *name = op->name;
    return 1;
}

/* The kinds the words of a record at word index at may have.  A value is
 * always delivered into a result slot; what an operation's words may hold
 * beyond that is the verifier's business. */
static int record_kinds_ok(const CFIN *in, uint32_t at, OP_HANDLER h, uint32_t info)
{
    uint8_t rk = in->kind[at + 3];
    const uint8_t *pk = in->kind + at + 4;
    uint32_t count = info_count(info), temps = info_extra(info);
    if (h == int_convert)
        return count == 2 && pk[0] == RK_CONV && rk == RK_RES &&
               (is_slot_kind(pk[1]) || pk[1] == RK_NULL || pk[1] == RK_CODE);
    if (h == int_index) {
        if (count != 2 || rk != RK_CODE)
            return 0;
        for (uint32_t k = 0; k < 2; ++k)
            if (!(is_slot_kind(pk[k]) || pk[k] == RK_NULL || pk[k] == RK_CODE))
                return 0;
        return 1;
    }
    if (h == int_init_temps || h == int_delete_vars) {
        if (!(rk == RK_RES || (rk == RK_NULL && temps == 0)) || (h == int_init_temps && count))
            return 0;
        for (uint32_t k = 0; k < count; ++k)
            if (pk[k] != RK_VAR)
                return 0;
        return 1;
    }
    if (!(rk == RK_RES || rk == RK_NULL))
        return 0;
    for (uint32_t k = 0; k < count; ++k)
        if (!(is_slot_kind(pk[k]) || pk[k] == RK_NULL || pk[k] == RK_CODE || pk[k] == RK_ALLONES))
            return 0;
    return 1;
}

/* One record at word index at (its origin word); the kind byte 10 has been
 * read.  Stores the words and their roles. */
static int r_record(CFIN *in, CODEWORD *code, uint32_t at)
{
    uint32_t off, info, len;
    const uint8_t *bytes;
    OP_HANDLER h;
    const char *name;

    if (!r_u32(in, &off) || !r_handler(in, &h, &name) || !r_blob(in, &len, &bytes) || len != 4)
        return cf_fail(in, E_BADRECORD);
    info = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
    if (h == int_convert)
        info &= 0xFFFFu;
    else if (h == int_index)
        info = (info & 0xFFFFu) | (1u << 16);
    uint32_t count = info_count(info);
    if ((uint64_t)at + OH_WORDS + count > in->nwords)
        return cf_fail(in, E_BADRECORD);

    if (off == QV_FILE_ALLONES || !in->src)
        code[at] = (uintptr_t)name;
    else if (off <= in->srcLen)
        code[at] = (uintptr_t)(in->src + off);
    else
        return cf_fail(in, E_BADRECORD); /* not a place in the given source */
    code[at + 1] = (uintptr_t)h;
    code[at + 2] = (uintptr_t)info;
    in->role[at] = WR_ORIGIN;
    in->role[at + 1] = WR_HANDLER;
    in->role[at + 2] = WR_INFO;

    for (uint32_t k = 0; k <= count; ++k) {
        uint32_t w = at + 3 + k;
        uint8_t kind;
        uintptr_t value;
        if (!r_ref(in, &kind, &value))
            return 0;
        code[w] = value;
        in->role[w] = k ? WR_PARAM : WR_RESULT;
        in->kind[w] = kind;
    }
    return record_kinds_ok(in, at, h, info) ? 1 : cf_fail(in, E_BADRECORD);
}

/* Checks a block that ends at word end: its head names a handler word of
 * the block; each indexing record delivers into a parameter word of a
 * later record of the block, which was written empty (or as the address a
 * loaded program held there before its indexing ran) and now receives the
 * address of the record's first parameter word.  Other code addresses in
 * parameter words are refused; other empty parameter words are unbound. */
static int check_block(CFIN *in, CODEWORD *code, uint32_t start, uint32_t end)
{
    if (in->kind[start] == RK_CODE) {
        uint32_t x = (uint32_t)code[start];
        if (x <= start || x >= end || in->role[x] != WR_HANDLER)
            return cf_fail(in, E_BADRECORD);
        code[start] = (uintptr_t)(code + x);
    }
    for (uint32_t r = start + 1; in->role[r] == WR_ORIGIN; r += OH_WORDS + info_count(code[r + 2])) {
        if ((OP_HANDLER)code[r + 1] != int_index)
            continue;
        uint32_t t = (uint32_t)code[r + 3];
        if (t < r + OH_WORDS + 2 || t >= end || in->role[t] != WR_PARAM ||
            !(in->kind[t] == RK_NULL || in->kind[t] == RK_CODE))
            return cf_fail(in, E_BADRECORD);
        in->kind[t] |= WK_TARGET;
        code[t] = (uintptr_t)(code + r + OH_WORDS);
        code[r + 3] = (uintptr_t)(code + t);
    }
    for (uint32_t w = start + 1; w < end; ++w) {
        if (in->role[w] != WR_PARAM)
            continue;
        if (in->kind[w] == RK_CODE)
            return cf_fail(in, E_BADRECORD);
        if (in->kind[w] == RK_NULL)
            ++in->unbound;
    }
    return 1;
}

static int r_code_page(CFIN *in)
{
    uint32_t size;
    if (!r_header(in, PG_CODE, &size, E_BADRECORD))
        return 0;
    if (size % QV_CODE_UNIT)
        return cf_fail(in, E_BADRECORD);
    size_t capacity = (size_t)(code_page->limit - code_page->begin) / sizeof(CODEWORD);
    if (size / QV_CODE_UNIT > capacity)
        return cf_fail(in, E_CODELARGE);
    in->nwords = size / QV_CODE_UNIT;
    env_grow(code_page, code_page->begin + (size_t)in->nwords * sizeof(CODEWORD));
    in->role = (uint8_t *)calloc((size_t)in->nwords + 1, 1);
    in->kind = (uint8_t *)calloc((size_t)in->nwords + 1, 1);
    if (!in->role || !in->kind)
        return cf_fail(in, E_NOMEM);

    CODEWORD *code = AR_BEGIN(code_page, CODEWORD);
    uint32_t at = 0;
    while (at < in->nwords) {
        uint32_t start = at;
        uint8_t kind, b;
        uintptr_t value;
        if (!r_ref(in, &kind, &value))
            return 0;
        if (kind != RK_CODE && kind != RK_NULL)
            return cf_fail(in, E_BADRECORD);
        code[at] = value;
        in->role[at] = WR_HEAD;
        in->kind[at] = kind;
        ++at;
        for (;;) {
            if (at >= in->nwords || !r_byte(in, &b))
                return cf_fail(in, E_BADRECORD);
            if (b == CF_BLOCK_END) {
                code[at] = QV_ALLONES;
                in->role[at++] = WR_END;
                break;
            }
            if (b != RK_ORIGIN || !r_record(in, code, at))
                return cf_fail(in, E_BADRECORD);
            at += OH_WORDS + info_count(code[at + 2]);
        }
        if (!check_block(in, code, start, at))
            return 0;
    }
    return r_sum(in, E_CODESUM);
}

/* ---- constants and results pages ------------------------------------------------------ */

/* Bytes of a block value: the empty block, or the offset of a block head of
 * the loaded code. */
static int block_bytes_ok(CFIN *in, const uint8_t *b, uint32_t len)
{
    uint32_t w[3];
    if (len != 12)
        return 0;
    for (int i = 0; i < 3; ++i)
        w[i] = (uint32_t)b[4 * i] | (uint32_t)b[4 * i + 1] << 8 | (uint32_t)b[4 * i + 2] << 16 |
               (uint32_t)b[4 * i + 3] << 24;
    if (w[0] == 0 && w[1] == QV_FILE_ALLONES)
        return 1;
    return w[0] % QV_CODE_UNIT == 0 && w[0] / QV_CODE_UNIT < in->nwords &&
           in->role[w[0] / QV_CODE_UNIT] == WR_HEAD;
}

static int r_data_slot(CFIN *in, VARDESC *v)
{
    uint32_t tag, len;
    const uint8_t *bytes;
    char name[CF_TYPENAME_MAX + 1];
    int tooLong;

    v->type = 0;
    v->refs = 0;
    v->value.w = 0;
    v->flags = VF_EMPTY | VF_CONST;
    if (!r_u32(in, &tag))
        return cf_fail(in, E_DATASUM);
    if (tag == QV_FILE_ALLONES)
        return 1; /* a free slot */
    if (tag != 0)
        return cf_fail(in, E_DATASUM);
    if (!r_name(in, name, CF_TYPENAME_MAX, &tooLong))
        return cf_fail(in, tooLong ? E_NOTYPEREF : E_DATASUM);
    TYPEDESC *t = ty_find(name);
    if (!t)
        return cf_fail(in, E_NOTYPEREF);
    if (!r_blob(in, &len, &bytes))
        return cf_fail(in, E_DATASUM);
    if ((t == TY(TY_BLOCK) && !block_bytes_ok(in, bytes, len)) || (t == TY(TY_STR) && len < 1) ||
        (!t->load && !(t->scalar & 1)))
        return cf_fail(in, E_DATASUM);

    v->type = t;
    VARDESC src;
    memset(&src, 0, sizeof src);
    src.type = (TYPEDESC *)(uintptr_t)len;
    if_c_error = 0;
    if (t->scalar & 1) {
        uint8_t word[4] = { 0, 0, 0, 0 };
        memcpy(word, bytes, len < 4 ? len : 4);
        vw_set_u(v, (uint32_t)word[0] | (uint32_t)word[1] << 8 | (uint32_t)word[2] << 16 |
                        (uint32_t)word[3] << 24);
        src.value.p = &v->value;
        if (t->load && !t->load(&src, v))
            return cf_fail(in, if_c_error ? if_c_error : E_DATASUM);
    } else {
        uint8_t *buf = (uint8_t *)malloc(len ? len : 1);
        if (!buf)
            return cf_fail(in, E_NOMEM);
        memcpy(buf, bytes, len);
        src.value.p = buf;
        if (!t->load(&src, v)) {
            free(buf);
            return cf_fail(in, if_c_error ? if_c_error : E_DATASUM);
        }
        if (src.flags & VF_EMPTY)
            free(buf);
    }
    if_c_error = 0;
    v->flags |= VF_CONST;
    v->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

static int r_data_page(CFIN *in)
{
    uint32_t n;
    if (!r_header(in, PG_DATA, &n, E_DATASUM))
        return 0;
    if (n > (uint32_t)((const_page->limit - const_page->begin) / sizeof(VARDESC)))
        return cf_fail(in, E_DATAMANY);
    const_page->mark = const_page->top = const_page->begin;
    env_grow(const_page, const_page->begin + (size_t)n * sizeof(VARDESC));
    for (uint32_t i = 0; i < n; ++i) {
        VARDESC *v = AR_TOP(const_page, VARDESC);
        const_page->top += sizeof(VARDESC); /* loaded, so destroyed on failure */
        if (!r_data_slot(in, v))
            return 0;
    }
    in->nconst = n;
    if (!r_sum(in, E_DATASUM))
        return 0;
    /* The interpreter runs the first slot as the main block. */
    VARDESC *main_block = AR_BEGIN(const_page, VARDESC);
    if (!n || main_block->type != TY(TY_BLOCK) || (main_block->flags & VF_EMPTY))
        return cf_fail(in, E_DATASUM);
    return 1;
}

static int r_res_page(CFIN *in)
{
    uint32_t n;
    char name[CF_TYPENAME_MAX + 1];
    int tooLong;
    if (!r_header(in, PG_RES, &n, E_DATASUM))
        return 0;
    if (n > (uint32_t)((res_page->limit - res_page->begin) / sizeof(VARDESC)))
        return cf_fail(in, E_DATAMANY);
    res_page->mark = res_page->top = res_page->begin;
    env_grow(res_page, res_page->begin + (size_t)n * sizeof(VARDESC));
    for (uint32_t i = 0; i < n; ++i) {
        if (!r_name(in, name, CF_TYPENAME_MAX, &tooLong))
            return cf_fail(in, tooLong ? E_NOTYPEREF : E_DATASUM);
        TYPEDESC *t = name[0] ? ty_find(name) : 0;
        if (name[0] && !t)
            return cf_fail(in, E_NOTYPEREF);
        VARDESC *v = AR_TOP(res_page, VARDESC);
        res_page->top += sizeof(VARDESC);
        v->type = t;
        v->refs = 0;
        v->value.w = 0;
        v->flags = VF_EMPTY | VF_RESULT; /* created by the block's entry record */
    }
    in->nres = n;
    return r_sum(in, E_DATASUM);
}

/* ---- slot references ------------------------------------------------------------------ */

/* Turns the slot indexes of the code page into slot addresses, now that
 * the pages they refer to are loaded.  A constant must be a used slot; a
 * result slot without a type stands for a value the program cannot compute
 * yet and counts as unbound. */
static int resolve_slots(CFIN *in, CODEWORD *code)
{
    for (uint32_t r = 0; r < in->nwords; ++r) {
        if (in->role[r] != WR_ORIGIN)
            continue;
        OP_HANDLER h = (OP_HANDLER)code[r + 1];
        uint32_t count = info_count(code[r + 2]);
        int block_range = h == int_init_temps || h == int_delete_vars;
        for (uint32_t w = r + 3; w <= r + 3 + count; ++w) {
            uint8_t kind = in->kind[w];
            uintptr_t i = code[w];
            if (kind == RK_VAR) {
                code[w] = (uintptr_t)AR_AT(var_page, VARDESC, i);
                if (i >= in->nvars)
                    in->nvars = (uint32_t)i + 1;
            } else if (kind == RK_CONST) {
                if (i >= in->nconst || (AR_AT(const_page, VARDESC, i)->flags & VF_EMPTY))
                    return cf_fail(in, E_BADRECORD);
                code[w] = (uintptr_t)AR_AT(const_page, VARDESC, i);
            } else if (kind == RK_RES) {
                if (w == r + 3 && block_range) {
                    /* the block's temporaries: [i, i + count) */
                    if (i + info_extra(code[r + 2]) > in->nres)
                        return cf_fail(in, E_BADRECORD);
                } else {
                    if (i >= in->nres)
                        return cf_fail(in, E_BADRECORD);
                    if (!AR_AT(res_page, VARDESC, i)->type)
                        ++in->unbound;
                }
                code[w] = (uintptr_t)AR_AT(res_page, VARDESC, i);
            }
        }
    }
    /* The verifier declares the variables named: their slots are marked. */
    env_grow(var_page, var_page->begin + (size_t)in->nvars * sizeof(VARDESC));
    return 1;
}

/* ---- loading ----------------------------------------------------------------------------- */

/* Empties the variables and names pages: no value, type or name of an
 * earlier program stays in any slot (those above the high waters are blank
 * already). */
static void cf_wipe_vars(void)
{
    for (VARDESC *v = AR_BEGIN(var_page, VARDESC); v < (VARDESC *)env_high(var_page); ++v) {
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
        v->value.w = 0;
        v->type = 0;
        v->flags = VF_EMPTY;
        v->refs = 0;
    }
    memset(name_page->begin, 0, (size_t)(env_high(name_page) - name_page->begin));
    var_page->mark = var_page->top = var_page->begin;
    name_page->mark = name_page->top = name_page->begin;
}

/* Leaves every page empty: before a file is read, and after a refused one. */
static void cf_unload(void)
{
    for (VARDESC *v = AR_TOP(const_page, VARDESC); v-- > AR_BEGIN(const_page, VARDESC);)
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
    for (VARDESC *v = AR_TOP(res_page, VARDESC); v-- > AR_BEGIN(res_page, VARDESC);)
        if (!(v->flags & VF_EMPTY))
            vd_delete(v);
    const_page->mark = const_page->top = const_page->begin;
    res_page->mark = res_page->top = res_page->begin;
    env_clear_code();
    code_page->mark = code_page->begin;
    code_page->top = code_page->limit;
    cf_wipe_vars();
}

/* The variable slots the loaded program names, as compiling it leaves
 * them: the marks after the last one, the tops at the first. */
static void cf_mark_vars(uint32_t n)
{
    env_grow(var_page, var_page->begin + (size_t)n * sizeof(VARDESC));
    var_page->mark = var_page->begin + (size_t)n * sizeof(VARDESC);
    name_page->mark = name_page->begin + (size_t)n * sizeof(VARNAME);
}

/* The side files beside a loaded code file; 0 only when memory ran out
 * (error 1). */
static int cf_read_side_files(const char *fileName)
{
    char side[4096];
    if (cf_side_name(fileName, ".fn", side, sizeof side))
        cf_read_names(side);
    if (cf_side_name(fileName, ".vn", side, sizeof side))
        cf_read_varnames(side);
    else
        vd_names_known = 0;
    return !(cf_side_name(fileName, ".st", side, sizeof side) && !cf_read_strings(side) &&
             if_c_error);
}

int cf_read(const char *fileName, const char *sourceBase)
{
    size_t size = 0;
    int err = 0;
    uint8_t *file = (uint8_t *)fl_read_all(fileName, CF_FILE_MAX, 0, &size, &err);
    if (!file) {
        if (err)
            if_c_error = err;
        return 0;
    }
    if_c_error = 0;
    /* The program in the pages is replaced: its values go first. */
    cf_unload();

    CFIN in;
    memset(&in, 0, sizeof in);
    in.p = file;
    in.end = file + size;
    if (sourceBase) {
        const char *e = sourceBase;
        while (*e != LX_END_MARK)
            ++e;
        in.src = sourceBase;
        in.srcLen = (size_t)(e - sourceBase);
    }
    CODEWORD *code = AR_BEGIN(code_page, CODEWORD);
    int ok = r_code_page(&in);
    if (ok) {
        /* The block type loads only offsets inside the written code. */
        code_page->mark = (char *)(code + in.nwords);
        ok = r_data_page(&in) && r_res_page(&in) && resolve_slots(&in, code) &&
             cf_verify(&in, code);
    }
    if (ok && in.unbound && !cf_accept_unbound)
        ok = cf_fail(&in, E_BADPARAM);
    free(in.role);
    free(in.kind);
    free(file);
    if (!ok) {
        cf_unload();
        cc_unbound = 0;
        if_c_error = in.err ? in.err : E_BADRECORD;
        return 0;
    }
    code_page->mark = (char *)(code + in.nwords);
    code_page->top = code_page->limit;
    cf_mark_vars(in.nvars);
    cc_unbound = in.unbound;

    return cf_read_side_files(fileName);
}

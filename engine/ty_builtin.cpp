/*
 * ty_builtin.cpp - the built-in types str, block, bool, int, uint and
 * float: slot functions, conversions, text forms, and their constructor
 * operations (the first operation group).
 */
#include "ty_builtin.h"
#include "op_groups.h"
#include "const_table.h"
#include "qv_errors.h"
#include "run.h"
#include "st_string.h"
#include "vd_values.h"
#include <float.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int floatDigits = 2;
unsigned floatStyle = 1;

void flt_set_style(int digits, unsigned style)
{
    floatDigits = digits;
    if (style != 0xFFFFFFFFu)
        floatStyle = style;
}

int ty_is_str(const VARDESC *v) { return v && v->type == TY(TY_STR); }

/* ---- slot functions shared by the scalar types ---------------------------- */

static int sc_create(uintptr_t, VARDESC **slot, uintptr_t)
{
    (*slot)->value.w = 0;
    (*slot)->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

static int sc_assign(VARDESC *dst, VARDESC *src, uintptr_t)
{
    dst->value.w = src->value.w;
    return 1;
}

static int sc_destroy(uintptr_t, VARDESC **slot, uintptr_t)
{
    if ((*slot)->flags & VF_EMPTY) {
        if_c_error = E_DELEMPTY;
        return 0;
    }
    (*slot)->flags |= VF_EMPTY;
    return 1;
}

/* The four bytes of the value word (its low half). */
static int sc_save(VARDESC *out, VARDESC *v)
{
    out->value.p = &v->value;
    out->type = (TYPEDESC *)(uintptr_t)4;
    out->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

static int sc_load(VARDESC *, VARDESC *) { return 1; }

#define SC_CREATE(T)                                                                 \
    static int T##_create(uintptr_t i, VARDESC **slot, uintptr_t m)                  \
    {                                                                                \
        (*slot)->type = TY(TY_##T);                                                  \
        return sc_create(i, slot, m);                                                \
    }
enum { TY_str = TY_STR, TY_bool = TY_BOOL, TY_int = TY_INT, TY_uint = TY_UINT, TY_float = TY_FLOAT };
SC_CREATE(bool)
SC_CREATE(int)
SC_CREATE(uint)
SC_CREATE(float)

/* ---- str ------------------------------------------------------------------- */

/* A str value owns a string of capacity STR_CAPACITY over a zeroed buffer
 * (st_crea).  Destroyed strings go to a pool and the next creates take them
 * back, so a block's str temporaries cost no allocation at its entry and no
 * free at its exit.  A string enters the pool only when it is owned and its
 * limit lies at least STR_CAPACITY past its begin: the byte at the limit
 * belongs to the buffer, so the buffer holds STR_CAPACITY + 1 bytes or
 * more.  Any other (a side file's shorter text in a buffer of its own, a
 * string "clear" left with its limit one byte lower) is freed.  A string
 * leaves the pool as st_crea makes a new one: every byte of the buffer
 * zero, cursor and end at begin, limit at begin + STR_CAPACITY, so no old
 * text ever reaches a new value. */
#define STR_CAPACITY 256u
#define STR_POOL_MAX 128u
static STRDESC *str_pool[STR_POOL_MAX];
static unsigned str_pooled;

static STRDESC *str_take(void)
{
    if (str_pooled)
        return str_pool[--str_pooled];
    return st_crea(STR_CAPACITY);
}

/* Keeps an owned string for the next create, or frees it. */
static void str_give(STRDESC *s)
{
    size_t cap = (size_t)(s->limit - s->begin);
    if (str_pooled == STR_POOL_MAX || cap < STR_CAPACITY) {
        st_kill(s);
        return;
    }
    /* Text may stand anywhere up to the limit: a shorter copy leaves the
     * old text's tail behind its zero. */
    memset(s->begin, 0, cap + 1);
    s->end = s->cursor = s->begin;
    s->limit = s->begin + STR_CAPACITY;
    s->kind = ST_OWNED;
    str_pool[str_pooled++] = s;
}

void ty_str_pool_free(void)
{
    while (str_pooled)
        st_kill(str_pool[--str_pooled]);
}

unsigned ty_str_pool_count(void) { return str_pooled; }

static int str_create(uintptr_t, VARDESC **slot, uintptr_t)
{
    VARDESC *v = *slot;
    if (!(v->flags & VF_EMPTY)) {
        if_c_error = E_BADINIT;
        return 0;
    }
    STRDESC *s = str_take();
    if (!s) {
        if_c_error = E_NOMEM;
        return 0;
    }
    v->value.p = s;
    v->type = TY(TY_STR);
    v->flags &= (uint8_t)~VF_EMPTY;
    /* The error number is left alone: an onerror block creating strings
     * must still see the error it handles. */
    return 1;
}

static int str_reset(uintptr_t, VARDESC **slot, uintptr_t)
{
    STRDESC *s = vd_str(*slot);
    if (!s)
        return 0;
    s->end = s->cursor = s->begin;
    s->begin[0] = 0;
    s->limit = s->begin + 255;
    return 1;
}

static int str_assign(VARDESC *dst, VARDESC *src, uintptr_t)
{
    STRDESC *d = vd_str(dst), *s = vd_str(src);
    if (!d || !s)
        return 0;
    st_dup(d, s);
    return 1;
}

static int str_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    STRDESC *x = vd_str(a), *y = vd_str(b);
    if (!x || !y)
        return 2;
    return st_comp(x, y);
}

/* Gives the text and the descriptor back: a created string owns both (to
 * the pool); a loaded one owns the buffer the code-file reader handed over. */
static int str_destroy(uintptr_t, VARDESC **slot, uintptr_t)
{
    VARDESC *v = *slot;
    if (v->flags & VF_EMPTY) {
        if_c_error = E_DELEMPTY;
        return 0;
    }
    STRDESC *s = (STRDESC *)v->value.p;
    if (s) {
        if ((s->kind & ST_KINDMASK) == ST_OWNED) {
            str_give(s);
        } else {
            free(s->begin);
            free(s);
        }
    }
    v->value.p = 0;
    v->flags |= VF_EMPTY;
    return 1;
}

static int str_totext(STRDESC *out, VARDESC *v)
{
    STRDESC *s = vd_str(v);
    if (!s)
        return 0;
    st_dup_extend(out, s);
    out->cursor = out->begin;
    return 1;
}

static int str_fromtext(STRDESC *in, VARDESC *v)
{
    STRDESC *s = vd_str(v);
    if (!s)
        return 0;
    st_dup(s, in);
    return 1;
}

static int str_save(VARDESC *out, VARDESC *v)
{
    STRDESC *s = vd_str(v);
    if (!s)
        return 0;
    out->value.p = s->begin;
    out->type = (TYPEDESC *)(uintptr_t)(s->end - s->begin + 1);
    out->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

/* The string keeps the reader's buffer: kind 0, capacity its length. */
static int str_load(VARDESC *in, VARDESC *v)
{
    size_t n = (size_t)(uintptr_t)in->type;
    STRDESC *s = (STRDESC *)calloc(1, sizeof(STRDESC));
    if (!s || n == 0) {
        free(s);
        if_c_error = n ? E_NOMEM : E_BADRECORD;
        return 0;
    }
    s->kind = ST_BOUND;
    s->begin = s->cursor = (char *)in->value.p;
    s->limit = s->begin + n;
    s->end = s->limit - 1;
    *s->end = 0;
    v->value.p = s;
    v->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

/* ---- block ----------------------------------------------------------------- */

static uintptr_t empty_block_word(void) { return (uintptr_t)run_empty_block; }

static int block_create(uintptr_t, VARDESC **slot, uintptr_t)
{
    VARDESC *v = *slot;
    v->flags &= (uint8_t)~(VF_EMPTY | VF_FOLDED | VF_BLOCK);
    v->flags |= VF_BLOCK;
    v->type = TY(TY_BLOCK);
    v->value.w = empty_block_word();
    return 1;
}

static int block_reset(uintptr_t, VARDESC **slot, uintptr_t)
{
    (*slot)->value.w = empty_block_word();
    return 1;
}

static int block_destroy(uintptr_t, VARDESC **slot, uintptr_t)
{
    VARDESC *v = *slot;
    if (v->flags & VF_EMPTY) {
        if_c_error = E_DELEMPTY;
        return 0;
    }
    v->flags |= VF_EMPTY;
    v->flags &= (uint8_t)~VF_BLOCK;
    v->value.w = empty_block_word();
    return 1;
}

/* 12 bytes: {0, 0xFFFFFFFF, 0} for the empty block, else {offset in the
 * code page, 0, folded}.  The bytes live in a static buffer until the next
 * save, which the code-file writer uses at once. */
static int block_save(VARDESC *out, VARDESC *v)
{
    static uint32_t words[3];
    if (v->value.w == empty_block_word() || !v->value.w) {
        words[0] = 0;
        words[1] = QV_FILE_ALLONES;
        words[2] = 0;
    } else {
        words[0] = code_offset((const void *)v->value.p);
        words[1] = 0;
        words[2] = (v->flags & VF_FOLDED) ? 1 : 0;
    }
    out->value.p = words;
    out->type = (TYPEDESC *)(uintptr_t)sizeof words;
    out->flags &= (uint8_t)~VF_EMPTY;
    return 1;
}

/* The offset must name a word inside the code page. */
static int block_load(VARDESC *in, VARDESC *v)
{
    uint32_t w[3];
    if ((uintptr_t)in->type < sizeof w) {
        if_c_error = E_BADRECORD;
        return 0;
    }
    memcpy(w, in->value.p, sizeof w);
    in->flags |= VF_EMPTY; /* the reader frees the 12 bytes */
    v->flags &= (uint8_t)~(VF_EMPTY | VF_FOLDED);
    if (w[0] == 0 && w[1] == QV_FILE_ALLONES) {
        v->value.w = empty_block_word();
        v->flags |= VF_BLOCK;
        return 1;
    }
    if (w[0] % QV_CODE_UNIT || (size_t)w[0] / QV_CODE_UNIT >= (size_t)(code_page->mark - code_page->begin) / sizeof(CODEWORD)) {
        v->flags |= VF_EMPTY;
        if_c_error = E_BADRECORD;
        return 0;
    }
    v->value.p = code_at(w[0]);
    v->flags |= VF_BLOCK;
    if (w[2] & 1)
        v->flags |= VF_FOLDED;
    return 1;
}

/* ---- comparisons ------------------------------------------------------------ */

static int bool_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    return vw_u(a) == vw_u(b) ? 0 : 2;
}

static int int_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    int32_t x = vw_i(a), y = vw_i(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

static int uint_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    uint32_t x = vw_u(a), y = vw_u(b);
    return x > y ? 1 : x < y ? -1 : 0;
}

static int float_compare(VARDESC *a, VARDESC *b, uintptr_t)
{
    float x = vw_f(a), y = vw_f(b);
    if (isnan(x) || isnan(y))
        return 2;
    return x > y ? 1 : x < y ? -1 : 0;
}

/* ---- text forms -------------------------------------------------------------- */

/* Named values: the constant whose value matches, among the type's named
 * constants, bounded by the constant table. */
static int named_totext(STRDESC *out, VARDESC *v)
{
    TYPEDESC *t = v->type;
    out->cursor = out->end = out->begin;
    *out->begin = 0;
    unsigned n = const_table ? ar_count(const_table) : 0;
    for (unsigned i = t->namedFirst, k = 0; i < n && k < t->namedCount; ++i, ++k) {
        CONSTDESC *c = AR_AT(const_table, CONSTDESC, i);
        if (c->value == v->value.w) {
            st_c_ins(c->alias ? c->alias : c->name, out);
            return 1;
        }
    }
    if_c_error = E_BADVALUE;
    return 0;
}

static int named_fromtext(STRDESC *in, VARDESC *v)
{
    char buf[257];
    size_t n = (size_t)(in->end - in->begin);
    if (n > 256)
        n = 256;
    memcpy(buf, in->begin, n);
    buf[n] = 0;
    CONSTDESC *c = const_find(buf);
    if (!c || c->type != v->type)
        return 0;
    v->value.w = c->value;
    return 1;
}

static int int_totext(STRDESC *out, VARDESC *v)
{
    char buf[16];
    iitoa(vw_i(v), buf, 10, 0);
    vd_str_set(out, buf, strlen(buf));
    return 1;
}

static int uint_totext(STRDESC *out, VARDESC *v)
{
    char buf[16];
    iuitoa(vw_u(v), buf, 10, 0);
    vd_str_set(out, buf, strlen(buf));
    return 1;
}

static int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

/* Digits after a radix letter at begin[1]: at most maxDigits of them,
 * each below radix; the first character is not examined. */
static int radix_text(const char *b, const char *e, unsigned radix, unsigned maxDigits,
                      uint32_t *out)
{
    unsigned n = (unsigned)(e - b - 2);
    if (n == 0 || n > maxDigits)
        return 0;
    uint32_t v = 0;
    for (const char *p = b + 2; p < e; ++p) {
        int d = digit_value(*p);
        if (d >= (int)radix)
            return 0;
        v = v * radix + (uint32_t)d;
    }
    *out = v;
    return 1;
}

/* Binary (0b...), hexadecimal (0x...) or signed decimal.  Decimal values
 * beyond 32 bits keep their low 32 bits (beyond 64 bits they saturate
 * first, as the C library's conversion does). */
static int integer_fromtext(STRDESC *in, VARDESC *v)
{
    const char *b = in->begin, *e = in->end;
    uint32_t x = 0;
    if (e - b >= 2 && (b[1] == 'b' || b[1] == 'B')) {
        if (!radix_text(b, e, 2, 16, &x))
            goto bad;
    } else if (e - b >= 2 && (b[1] == 'x' || b[1] == 'X')) {
        if (!radix_text(b, e, 16, 8, &x))
            goto bad;
    } else {
        const char *p = b;
        int neg = 0;
        if (p < e && (*p == '+' || *p == '-'))
            neg = *p++ == '-';
        uint64_t acc = 0;
        int over = 0;
        for (; p < e; ++p) {
            if (*p < '0' || *p > '9')
                goto bad;
            if (acc > (UINT64_MAX - 9) / 10)
                over = 1;
            else
                acc = acc * 10 + (uint64_t)(*p - '0');
        }
        if (over || acc > (uint64_t)INT64_MAX)
            acc = neg ? (uint64_t)INT64_MAX + 1 : (uint64_t)INT64_MAX;
        x = (uint32_t)(neg ? (uint64_t)0 - acc : acc);
    }
    vw_set_u(v, x);
    return 1;
bad:
    if_c_error = E_BADTEXT;
    return 0;
}

static int float_check(const char *b, const char *e, const char **stop)
{
    int dot = 0, exp = 0;
    const char *p = b;
    for (; p < e && *p != ' '; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9')
            continue;
        if (c == '+' || c == '-') {
            if (p == b || p[-1] == 'e' || p[-1] == 'E')
                continue;
            return 0;
        }
        if (c == '.') {
            if (dot || exp)
                return 0;
            dot = 1;
            continue;
        }
        if (c == 'e' || c == 'E') {
            if (exp)
                return 0;
            exp = 1;
            continue;
        }
        return 0;
    }
    *stop = p;
    return 1;
}

static float float_clamp(double d)
{
    if (d > 3.40282356e+38)
        return FLT_MAX;
    if (d < -3.40282356e+38)
        return -FLT_MAX;
    return (float)d;
}

static int float_fromtext(STRDESC *in, VARDESC *v)
{
    const char *stop;
    if (!float_check(in->begin, in->end, &stop)) {
        if_c_error = E_BADTEXT;
        return 0;
    }
    char buf[257];
    size_t n = (size_t)(stop - in->begin);
    if (n > 256)
        n = 256;
    memcpy(buf, in->begin, n);
    buf[n] = 0;
    vw_set_f(v, float_clamp(strtod(buf, 0)));
    return 1;
}

/* "%.Nf" or "%.NE"; exponents get three digits ("1.000E+003"). */
static int float_totext(STRDESC *out, VARDESC *v)
{
    float x = vw_f(v);
    if (isinf(x)) {
        x = x > 0 ? FLT_MAX : -FLT_MAX;
        vw_set_f(v, x);
    }
    char fmt[8] = "%.0f";
    fmt[2] = floatDigits >= 9 ? '9' : floatDigits <= 0 ? '7' : (char)('0' + floatDigits);
    fmt[3] = floatStyle ? 'f' : 'E';
    char buf[96];
    snprintf(buf, sizeof buf, fmt, (double)x);
    char *ep = strchr(buf, 'E');
    if (ep && (ep[1] == '+' || ep[1] == '-')) {
        size_t digits = strlen(ep + 2);
        if (digits < 3) {
            memmove(ep + 2 + (3 - digits), ep + 2, digits + 1);
            memset(ep + 2, '0', 3 - digits);
        }
    }
    vd_str_set(out, buf, strlen(buf));
    return 1;
}

/* ---- conversions --------------------------------------------------------------- */

/* Into str: the source type's text form into the destination's string. */
static int conv_to_str(VARDESC *src, VARDESC *dst)
{
    STRDESC *d = vd_str(dst);
    if (!d)
        return 0;
    return src->type->toText(d, src);
}

/* From str: the target type's text form. */
static int conv_from_str(VARDESC *src, VARDESC *dst)
{
    STRDESC *s = vd_str(src);
    if (!s)
        return 0;
    return dst->type->fromText(s, dst);
}

static int conv_copy(VARDESC *src, VARDESC *dst)
{
    dst->value.w = src->value.w;
    return 1;
}

static int conv_nonzero(VARDESC *src, VARDESC *dst)
{
    vw_set_u(dst, vw_u(src) != 0);
    return 1;
}

static int conv_bool_float(VARDESC *src, VARDESC *dst)
{
    vw_set_f(dst, vw_u(src) ? 1.0f : 0.0f);
    return 1;
}

static int conv_int_uint(VARDESC *src, VARDESC *dst)
{
    vw_set_u(dst, vw_i(src) < 0 ? 0 : vw_u(src));
    return 1;
}

static int conv_int_float(VARDESC *src, VARDESC *dst)
{
    vw_set_f(dst, (float)vw_i(src));
    return 1;
}

static int conv_uint_int(VARDESC *src, VARDESC *dst)
{
    vw_set_u(dst, vw_u(src) > 0x7FFFFFFFu ? 0x7FFFFFFFu : vw_u(src));
    return 1;
}

static int conv_uint_float(VARDESC *src, VARDESC *dst)
{
    vw_set_f(dst, (float)vw_u(src));
    return 1;
}

static int conv_float_bool(VARDESC *src, VARDESC *dst)
{
    vw_set_u(dst, vw_f(src) != 0.0f);
    return 1;
}

/* Truncation toward zero; NaN and values outside int give 0x80000000,
 * as the processor's own conversion does. */
static int conv_float_int(VARDESC *src, VARDESC *dst)
{
    float x = vw_f(src);
    int32_t r = (x > -2147483649.0f && x < 2147483648.0f) ? (int32_t)x : INT32_MIN;
    vw_set_i(dst, r);
    return 1;
}

/* Truncation toward zero as a 64-bit integer, low 32 bits kept (negative
 * values wrap); outside the 64-bit range the low bits are 0. */
static int conv_float_uint(VARDESC *src, VARDESC *dst)
{
    float x = vw_f(src);
    int64_t r = (x > -9.2233720368547758e18f && x < 9.2233720368547758e18f) ? (int64_t)x : INT64_MIN;
    vw_set_u(dst, (uint32_t)(uint64_t)r);
    return 1;
}

static const CONVPAIR str_conv[] = {
    { "int", conv_from_str }, { "uint", conv_from_str }, { "float", conv_from_str }, { 0, 0 }
};
static const CONVPAIR bool_conv[] = {
    { "str", conv_to_str }, { "int", conv_copy }, { "uint", conv_copy },
    { "float", conv_bool_float }, { 0, 0 }
};
static const CONVPAIR int_conv[] = {
    { "str", conv_to_str }, { "bool", conv_nonzero }, { "uint", conv_int_uint },
    { "float", conv_int_float }, { 0, 0 }
};
static const CONVPAIR uint_conv[] = {
    { "str", conv_to_str }, { "bool", conv_nonzero }, { "int", conv_uint_int },
    { "float", conv_uint_float }, { 0, 0 }
};
static const CONVPAIR float_conv[] = {
    { "str", conv_to_str }, { "bool", conv_float_bool }, { "int", conv_float_int },
    { "uint", conv_float_uint }, { 0, 0 }
};

const TYPEDESC ty_builtin[TY_BUILTIN_COUNT] = {
    { "str", str_create, str_reset, str_assign, str_compare, str_destroy, str_totext,
      str_fromtext, str_save, str_load, str_conv, 0, 0, 0, 0, 0 },
    { "block", block_create, block_reset, sc_assign, 0, block_destroy, 0, 0, block_save,
      block_load, 0, 0, 0, 0, 0, 0 },
    { "bool", bool_create, bool_create, sc_assign, bool_compare, sc_destroy, named_totext,
      named_fromtext, sc_save, sc_load, bool_conv, 0, 0, 2, 1, 0 },
    { "int", int_create, int_create, sc_assign, int_compare, sc_destroy, int_totext,
      integer_fromtext, sc_save, sc_load, int_conv, 0, 0, 0, 1, 0 },
    { "uint", uint_create, uint_create, sc_assign, uint_compare, sc_destroy, uint_totext,
      integer_fromtext, sc_save, sc_load, uint_conv, 0, 0, 0, 1, 0 },
    { "float", float_create, float_create, sc_assign, float_compare, sc_destroy, float_totext,
      float_fromtext, sc_save, sc_load, float_conv, 0, 0, 0, 1, 0 },
};

/* ---- constructor operations ------------------------------------------------------ */

/* As a statement: declares the listed variables; as a value: converts its
 * parameter into the result. */
static int ctor(TYPEDESC *t, VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (!result)
        return mvarinit(result, params, info_count(info), t);
    return convert_or_assign(params[0], result);
}

static int op_ctor_str(VARDESC *result, VARDESC **params, uintptr_t info)
{
    return ctor(TY(TY_STR), result, params, info);
}

/* The scalar types' constructors: the run loop declares their variables
 * in place (run.h) and knows them by address. */
#define CTOR_HANDLER(T)                                                               \
    int op_ctor_##T(VARDESC *result, VARDESC **params, uintptr_t info)                \
    {                                                                                 \
        return ctor(TY(TY_##T), result, params, info);                                \
    }
CTOR_HANDLER(bool)
CTOR_HANDLER(int)
CTOR_HANDLER(uint)
CTOR_HANDLER(float)

static int op_ctor_block(VARDESC *, VARDESC **params, uintptr_t info)
{
    return mvarinit(0, params, info_count(info), TY(TY_BLOCK));
}

static const char *alt_str[] = { "int", "uint", "float" };
static const char *alt_bool[] = { "int", "uint", "float", "str" };
static const char *alt_int[] = { "uint", "float", "str", "bool" };
static const char *alt_uint[] = { "int", "float", "str", "bool" };
static const char *alt_float[] = { "int", "uint", "str", "bool" };

/* The constructor group, written with OPER and PARAM (op_groups.h); the
 * flags are the OF_* and PF_* names of qv_types.h. */

static PARDESC par_str[]   = { PARAM(alt_str, PF_CTOR | PF_ALTS(3)) };
static PARDESC par_block[] = { PARAM("block", PF_CTOR) };
static PARDESC par_bool[]  = { PARAM(alt_bool, PF_CTOR | PF_ALTS(4)) };
static PARDESC par_int[]   = { PARAM(alt_int, PF_CTOR | PF_ALTS(4)) };
static PARDESC par_uint[]  = { PARAM(alt_uint, PF_CTOR | PF_ALTS(4)) };
static PARDESC par_float[] = { PARAM(alt_float, PF_CTOR | PF_ALTS(4)) };

static OPERDESC ctor_ops[] = {
    /*   name     handler        result   min max params     flags */
    OPER("str",   op_ctor_str,   "str",   1,  0,  par_str,   OF_CTOR | OF_VALUE | OF_VARCOUNT | OF_IGNORE),
    OPER("block", op_ctor_block, "block", 1,  0,  par_block, OF_CTOR | OF_VARCOUNT | OF_IGNORE),
    OPER("bool",  op_ctor_bool,  "bool",  1,  0,  par_bool,  OF_CTOR | OF_VALUE | OF_VARCOUNT | OF_IGNORE),
    OPER("int",   op_ctor_int,   "int",   1,  0,  par_int,   OF_CTOR | OF_VALUE | OF_VARCOUNT | OF_IGNORE),
    OPER("uint",  op_ctor_uint,  "uint",  1,  0,  par_uint,  OF_CTOR | OF_VALUE | OF_VARCOUNT | OF_IGNORE),
    OPER("float", op_ctor_float, "float", 1,  0,  par_float, OF_CTOR | OF_VALUE | OF_VARCOUNT | OF_IGNORE),
};

OPERGROUP op_group_ctor(void)
{
    OPERGROUP g = { ctor_ops, sizeof ctor_ops / sizeof ctor_ops[0] };
    return g;
}

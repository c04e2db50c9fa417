/*
 * op_logic.cpp - the built-in operation groups "logic" (comparisons and
 * boolean operations) and "general" (assignment, array routines, trace,
 * time and the float text format).
 *
 * Handlers keep no object with a destructor in their frames: a run ends
 * through longjmp.
 */
#include "op_groups.h"
#include "qv_errors.h"
#include "env.h"
#include "run.h"
#include "vd_values.h"
#include "ty_builtin.h"
#include "st_string.h"

#include <chrono>
#include <math.h>
#include <thread>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* Seconds since 1970 at the last restart of the timer operation. */
uint32_t timer_start = 0;

/* ---- comparisons ---------------------------------------------------------- */

/* compare(a, b) with the first value's type, or 0 with error 32 when the
 * type cannot compare.  *c receives 0, 1, -1 or 2 (not ordered). */
static inline int cmp_values(VARDESC *a, VARDESC *b, int *c)
{
    TYPEDESC *t = a->type;
    /* int, uint and float compared here as their compare functions do. */
    switch (run_type_off(t)) {
    case RUN_TY_OFF(TY_INT): {
        int32_t x = vw_i(a), y = vw_i(b);
        *c = x > y ? 1 : x < y ? -1 : 0;
        return 1;
    }
    case RUN_TY_OFF(TY_UINT): {
        uint32_t x = vw_u(a), y = vw_u(b);
        *c = x > y ? 1 : x < y ? -1 : 0;
        return 1;
    }
    case RUN_TY_OFF(TY_FLOAT): {
        float x = vw_f(a), y = vw_f(b);
        *c = isnan(x) || isnan(y) ? 2 : x > y ? 1 : x < y ? -1 : 0;
        return 1;
    }
    }
    if (!t || !t->compare) {
        if_c_error = E_BADTYPE;
        return 0;
    }
    *c = t->compare(a, b, 2);
    return 1;
}

static int put_bool(VARDESC *result, int yes)
{
    if (result)
        vw_set_u(result, yes ? 1u : 0u);
    return 1;
}

static int op_gt(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int c;
    if (!cmp_values(params[0], params[1], &c))
        return 0;
    return put_bool(result, c == 1);
}

static int op_lt(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int c;
    if (!cmp_values(params[0], params[1], &c))
        return 0;
    return put_bool(result, c == -1);
}

static int op_eq(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int c;
    if (!cmp_values(params[0], params[1], &c))
        return 0;
    return put_bool(result, c == 0);
}

static int op_ne(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int c;
    if (!cmp_values(params[0], params[1], &c))
        return 0;
    return put_bool(result, c != 0); /* not ordered counts as unequal */
}

static int op_ge(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int c;
    if (!cmp_values(params[0], params[1], &c))
        return 0;
    return put_bool(result, c == 1 || c == 0);
}

static int op_le(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int c;
    if (!cmp_values(params[0], params[1], &c))
        return 0;
    return put_bool(result, c == -1 || c == 0);
}

/* (value, low, high): true when value lies outside low..high. */
static int op_outside(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    int lo, hi;
    if (!cmp_values(params[0], params[1], &lo) || !cmp_values(params[0], params[2], &hi))
        return 0;
    return put_bool(result, lo == -1 || hi == 1);
}

/* ---- boolean operations --------------------------------------------------- */

static int op_not(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    return put_bool(result, vw_u(params[0]) == 0);
}

/* Negates the variable in place; the result is the new value. */
static int op_negate(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    vw_set_u(params[0], vw_u(params[0]) == 0 ? 1u : 0u);
    return put_bool(result, vw_u(params[0]) != 0);
}

static int op_and(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    int all = 1;
    for (uint32_t i = 0; i < n; ++i)
        if (vw_u(params[i]) == 0) {
            all = 0;
            break;
        }
    return put_bool(result, all);
}

static int op_or(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t n = info_count(info);
    int some = 0;
    for (uint32_t i = 0; i < n; ++i)
        if (vw_u(params[i]) != 0) {
            some = 1;
            break;
        }
    return put_bool(result, some);
}

/* (condition, a, b): the result receives a or b. */
static int op_choose(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    if (!result)
        return 1;
    return run_assign(vw_u(params[0]) != 0 ? params[1] : params[2], result);
}

/* ---- assignment and arrays ------------------------------------------------ */

int op_assign(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    TYPEDESC *t = params[0]->type;
    if (run_word_scalar(t)) { /* their assign copies the word */
        params[0]->value.w = params[1]->value.w;
        if (result)
            result->value.w = params[0]->value.w;
        return 1;
    }
    if (!t || !t->assign) {
        if_c_error = E_BADTYPE;
        return 0;
    }
    if (!t->assign(params[0], params[1], 2))
        return 0;
    if (result)
        return t->assign(result, params[0], 2);
    return 1;
}

/* (array, values...): element k receives value k; values beyond the last
 * element fail with error 45 once every element has been assigned. */
static int op_data(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    uint32_t n = info_count(info);
    ARRAY *a = vd_array(params[0]);
    if (!a)
        return 0;
    if (n < 2)
        return 1;
    TYPEDESC *t = params[0]->type;
    if (!t || !t->assign) {
        if_c_error = E_BADTYPE;
        return 0;
    }
    uint32_t count = ar_count(a);
    for (uint32_t i = 1; i < n; ++i) {
        if (i - 1 >= count) {
            if_c_error = E_SUBSCRIPT;
            return 0;
        }
        if (!t->assign(AR_AT(a, VARDESC, i - 1), params[i], 2))
            return 0;
    }
    return 1;
}

static int op_sizeof(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    ARRAY *a = vd_array(params[0]);
    if (!a)
        return 0;
    if (result)
        vw_set_u(result, ar_count(a));
    return 1;
}

static int op_sizeof1(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    ARRAY *a = vd_array(params[0]);
    if (!a)
        return 0;
    if (result)
        vw_set_u(result, ar_count(a) - 1u);
    return 1;
}

/* Resets each variable (every element of an array) to its type's default.
 * A type without reset is skipped and failures of reset are ignored; a
 * variable or array that holds no live value fails with error 60. */
static int op_clear(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    uint32_t n = info_count(info);
    for (uint32_t i = 0; i < n; ++i) {
        VARDESC *v = params[i];
        TYPEDESC *t = v->type;
        if (!t)
            continue;
        if (v->flags & VF_ARRAY) {
            ARRAY *a = vd_array(v);
            if (!a)
                return 0;
            if (!t->reset)
                continue;
            int saved = if_c_error;
            for (VARDESC *e = AR_BEGIN(a, VARDESC); e < AR_TOP(a, VARDESC); ++e) {
                VARDESC *slot = e;
                if (!(e->flags & VF_EMPTY))
                    t->reset(0, &slot, 1);
            }
            if_c_error = saved;
            continue;
        }
        if (!t->reset)
            continue;
        if (!vd_live(v))
            return 0;
        int saved = if_c_error;
        VARDESC *slot = v;
        t->reset(0, &slot, 1);
        if_c_error = saved;
    }
    return 1;
}

/* The element order of sort: -1, 0 or 1; anything but a plain -1 or 1
 * (not ordered, or an odd answer from an extension type) counts as equal.
 * kind TY_INT, TY_UINT or TY_FLOAT compares in place as that type's
 * compare does; any other kind calls cmp. */
#define SORT_INLINE static inline __attribute__((always_inline))

SORT_INLINE int sort_cmp(int kind, TY_COMPAREFN cmp, VARDESC *a, VARDESC *b, int descending)
{
    int c;
    if (kind == TY_INT) {
        int32_t x = vw_i(a), y = vw_i(b);
        c = x > y ? 1 : x < y ? -1 : 0;
    } else if (kind == TY_UINT) {
        uint32_t x = vw_u(a), y = vw_u(b);
        c = x > y ? 1 : x < y ? -1 : 0;
    } else if (kind == TY_FLOAT) {
        float x = vw_f(a), y = vw_f(b);
        c = isnan(x) || isnan(y) ? 2 : x > y ? 1 : x < y ? -1 : 0;
    } else {
        c = cmp(a, b, 2);
    }
    if (c != 1 && c != -1)
        return 0;
    return descending ? -c : c;
}

static void swap_slots(VARDESC *a, VARDESC *b)
{
    VARDESC t;
    memcpy(&t, a, sizeof t);
    memcpy(a, b, sizeof t);
    memcpy(b, &t, sizeof t);
}

/* Moves the element at root down its heap of n elements.  Every step is
 * bounded by the indexes alone, so any answer of the comparator is safe. */
SORT_INLINE void sift_down(VARDESC *e, size_t root, size_t n, int kind, TY_COMPAREFN cmp,
                           int descending)
{
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && sort_cmp(kind, cmp, &e[child], &e[child + 1], descending) < 0)
            ++child;
        if (sort_cmp(kind, cmp, &e[root], &e[child], descending) >= 0)
            return;
        swap_slots(&e[root], &e[child]);
        root = child;
    }
}

/* A heap sort: no allocation, and it ends with a permutation of the
 * elements whatever the comparator answers (values that are not ordered,
 * such as a float NaN, count as equal to everything). */
SORT_INLINE void heap_sort(VARDESC *e, size_t count, int kind, TY_COMPAREFN cmp, int descending)
{
    for (size_t i = count / 2; i-- > 0;)
        sift_down(e, i, count, kind, cmp, descending);
    for (size_t end = count - 1; end > 0; --end) {
        swap_slots(&e[0], &e[end]);
        sift_down(e, 0, end, kind, cmp, descending);
    }
}

/* The heap sort once for each kind, its compare inlined. */
static void heap_sort_int(VARDESC *e, size_t n, int d) { heap_sort(e, n, TY_INT, 0, d); }
static void heap_sort_uint(VARDESC *e, size_t n, int d) { heap_sort(e, n, TY_UINT, 0, d); }
static void heap_sort_float(VARDESC *e, size_t n, int d) { heap_sort(e, n, TY_FLOAT, 0, d); }
static void heap_sort_other(VARDESC *e, size_t n, TY_COMPAREFN cmp, int d)
{
    heap_sort(e, n, -1, cmp, d);
}

/* Sorts n 32-bit keys in four passes of eight bits through tmp (n words);
 * stable, so equal keys keep their order. */
static void radix_sort32(uint32_t *key, uint32_t *tmp, size_t n)
{
    size_t count[4][256];
    memset(count, 0, sizeof count);
    for (size_t i = 0; i < n; ++i)
        for (int p = 0; p < 4; ++p)
            ++count[p][(key[i] >> (8 * p)) & 0xFFu];
    uint32_t *src = key, *dst = tmp;
    for (int p = 0; p < 4; ++p) {
        size_t sum = 0;
        for (int b = 0; b < 256; ++b) {
            size_t c = count[p][b];
            count[p][b] = sum;
            sum += c;
        }
        for (size_t i = 0; i < n; ++i)
            dst[count[p][(src[i] >> (8 * p)) & 0xFFu]++] = src[i];
        uint32_t *t = src;
        src = dst;
        dst = t;
    }
}

/* An int or uint array whose slots differ in nothing but the low half of
 * the value word has exactly one sorted order, so any sorting method ends
 * with the slots the heap sort would leave: the values are sorted as keys
 * and written back.  0 when the slots differ otherwise or there is no
 * memory (the heap sort runs then). */
static int sort_words(VARDESC *e, size_t n, int kind, int descending)
{
    for (size_t i = 1; i < n; ++i)
        if (e[i].type != e[0].type || e[i].flags != e[0].flags || e[i].refs != e[0].refs)
            return 0;
    for (size_t i = 0; i < n; ++i)
        if (e[i].value.w >> 31 >> 1)
            return 0;
    uint32_t *key = (uint32_t *)malloc(2 * n * sizeof(uint32_t));
    if (!key)
        return 0;
    /* int: the sign bit flipped orders the words as unsigned numbers */
    uint32_t bias = kind == TY_INT ? 0x80000000u : 0u;
    for (size_t i = 0; i < n; ++i)
        key[i] = vw_u(&e[i]) ^ bias;
    radix_sort32(key, key + n, n);
    for (size_t i = 0; i < n; ++i)
        vw_set_u(&e[descending ? n - 1 - i : i], key[i] ^ bias);
    free(key);
    return 1;
}

/* Arrays this long go to sort_words when they can. */
#define SORT_WORDS_MIN 64

/* (array [, descending]): sorts the elements in place, swapping whole
 * slots. */
static int op_sort(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    uint32_t n = info_count(info);
    ARRAY *a = vd_array(params[0]);
    if (!a)
        return 0;
    TYPEDESC *t = params[0]->type;
    if (!t || !t->compare) {
        if_c_error = E_BADTYPE;
        return 0;
    }
    int descending = n >= 2 && vw_u(params[1]) != 0;
    VARDESC *e = AR_BEGIN(a, VARDESC);
    size_t count = ar_count(a);
    if (count < 2)
        return 1;
    switch (run_type_off(t)) {
    case RUN_TY_OFF(TY_INT):
        if (count < SORT_WORDS_MIN || !sort_words(e, count, TY_INT, descending))
            heap_sort_int(e, count, descending);
        break;
    case RUN_TY_OFF(TY_UINT):
        if (count < SORT_WORDS_MIN || !sort_words(e, count, TY_UINT, descending))
            heap_sort_uint(e, count, descending);
        break;
    case RUN_TY_OFF(TY_FLOAT):
        heap_sort_float(e, count, descending);
        break;
    default:
        heap_sort_other(e, count, t->compare, descending);
    }
    return 1;
}

/* ---- trace, time, text format --------------------------------------------- */

static int op_trace(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    uint32_t n = info_count(info);
    trace_on = vw_i(params[0]);
    trace_arrays = n > 1 && vw_u(params[1]) != 0;
    trace_pause = n > 2 && vw_u(params[2]) != 0;
    trace_verbose = n > 3 && vw_u(params[3]) != 0;
    return 1;
}

/* (ms): waits on a monotonic clock in short sleeps, reading the parameter
 * again every round; a stop request ends the wait at once and is left set
 * for the run loop. */
static int op_delay(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    (void)info;
    float ms = vw_f(params[0]);
    if (!(ms > 0.0f))
        return 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    for (;;) {
        if (stop_request.load() != 0)
            return 1;
        double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        ms = vw_f(params[0]);
        if (!(elapsed < (double)ms))
            return 1;
        double slice = (double)ms - elapsed;
        if (slice > 10.0)
            slice = 10.0;
        std::this_thread::sleep_for(std::chrono::microseconds((long long)(slice * 1000.0) + 1));
    }
}

/* The local time now; all fields 0 when it cannot be had. */
static void local_now(struct tm *out)
{
    time_t now = time(0);
    if (!localtime_r(&now, out))
        memset(out, 0, sizeof *out);
}

/* Writes a, sep, b, sep, c (widths wa, wb, wc, zero-padded) into the
 * result string from its begin; a separator byte 0 ends the text there. */
static int put_fields(VARDESC *result, int a, int wa, int b, int wb, int c, int wc, char sep)
{
    char text[32], digits[16];
    size_t k = 0;
    const int values[3] = { a, b, c }, widths[3] = { wa, wb, wc };
    for (int f = 0; f < 3; ++f) {
        if (f)
            text[k++] = sep; /* a 0 here ends the text */
        const char *d = iitoa(values[f], digits, 10, widths[f]);
        size_t len = strlen(d);
        memcpy(text + k, d, len);
        k += len;
    }
    text[k] = 0;
    STRDESC *s = vd_str(result);
    if (!s)
        return 0;
    st_clear(s);
    st_c_ins(text, s);
    return 1;
}

static char sep_param(VARDESC **params, uintptr_t info, char dflt)
{
    return info_count(info) > 0 ? (char)(vw_u(params[0]) & 0xFFu) : dflt;
}

/* ([separator]): MM-DD-YYYY in local time. */
static int op_date(VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (!result)
        return 1;
    struct tm tm;
    local_now(&tm);
    return put_fields(result, tm.tm_mon + 1, 2, tm.tm_mday, 2, tm.tm_year + 1900, 4,
                      sep_param(params, info, '-'));
}

/* ([separator]): HH:MM:SS in local time. */
static int op_time(VARDESC *result, VARDESC **params, uintptr_t info)
{
    if (!result)
        return 1;
    struct tm tm;
    local_now(&tm);
    return put_fields(result, tm.tm_hour, 2, tm.tm_min, 2, tm.tm_sec, 2,
                      sep_param(params, info, ':'));
}

/* ([restart]): seconds since the last restart; a parameter of exactly 1
 * restarts the count afterwards. */
static int op_timer(VARDESC *result, VARDESC **params, uintptr_t info)
{
    uint32_t now = (uint32_t)time(0);
    if (result)
        vw_set_u(result, now - timer_start);
    if (info_count(info) > 0 && vw_u(params[0]) == 1u)
        timer_start = now;
    return 1;
}

/* (digits [, fixed]): the float text format; without the second parameter
 * the style stays. */
static int op_floatstyle(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)result;
    unsigned style = info_count(info) > 1 ? vw_u(params[1]) : floatStyle;
    flt_set_style((int)vw_u(params[0]), style);
    return 1;
}

/* ---- the tables ------------------------------------------------------------ */

/* Written with OPER and PARAM (op_groups.h); the flags are the OF_* and
 * PF_* names of qv_types.h. */

static PARDESC pd_bool[]     = { PARAM("bool", 0) };
static PARDESC pd_bool_var[] = { PARAM("bool", PF_VARIABLE) };
static PARDESC pd_any2[]     = { PARAM(0, 0), PARAM(0, 0) };
static PARDESC pd_any3[]     = { PARAM(0, 0), PARAM(0, 0), PARAM(0, 0) };
static PARDESC pd_bool2[]    = { PARAM("bool", 0), PARAM("bool", 0) };
static PARDESC pd_choose[]   = { PARAM("bool", 0), PARAM(0, 0), PARAM(0, 0) };

static OPERDESC logic_ops[] = {
    /*   name  handler     result  min max params       flags */
    OPER("!",  op_not,     "bool", 1,  0,  pd_bool,     OF_VALUE),
    OPER("!!", op_negate,  "bool", 1,  0,  pd_bool_var, OF_VALUE | OF_IGNORE),
    OPER(">",  op_gt,      "bool", 2,  0,  pd_any2,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("<",  op_lt,      "bool", 2,  0,  pd_any2,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("==", op_eq,      "bool", 2,  0,  pd_any2,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("!=", op_ne,      "bool", 2,  0,  pd_any2,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER(">=", op_ge,      "bool", 2,  0,  pd_any2,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("<=", op_le,      "bool", 2,  0,  pd_any2,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("<>", op_outside, "bool", 3,  0,  pd_any3,     OF_VALUE | OF_INFIX | OF_SAMETYPE),
    OPER("&&", op_and,     "bool", 2,  0,  pd_bool2,    OF_VALUE | OF_INFIX | OF_VARCOUNT | OF_SAMETYPE),
    OPER("||", op_or,      "bool", 2,  0,  pd_bool2,    OF_VALUE | OF_INFIX | OF_VARCOUNT | OF_SAMETYPE),
    OPER("?",  op_choose,  0,      3,  3,  pd_choose,   OF_VALUE | OF_INFIX),
};

static PARDESC pd_assign[]     = { PARAM(0, PF_VARIABLE), PARAM(0, 0) };
static PARDESC pd_data[]       = { PARAM(0, PF_VARIABLE | PF_ARRONLY), PARAM(0, 0) };
static PARDESC pd_array[]      = { PARAM(0, PF_VARIABLE | PF_ARRONLY) };
static PARDESC pd_clear[]      = { PARAM(0, PF_VARIABLE | PF_ARRANY) };
static PARDESC pd_trace[]      = { PARAM("bool", 0), PARAM("bool", 0), PARAM("bool", 0),
                                   PARAM("bool", 0) };
static PARDESC pd_float[]      = { PARAM("float", 0) };
static PARDESC pd_uint[]       = { PARAM("uint", 0) };
static PARDESC pd_floatstyle[] = { PARAM("uint", 0), PARAM("bool", 0) };
static PARDESC pd_sort[]       = { PARAM(0, PF_VARIABLE | PF_ARRONLY), PARAM("bool", 0) };

static OPERDESC general_ops[] = {
    /*   name          handler        result  min max params         flags */
    OPER("=",          op_assign,     0,      2,  0,  pd_assign,     OF_VALUE | OF_INFIX | OF_SAMETYPE | OF_IGNORE),
    OPER("data",       op_data,       0,      2,  32, pd_data,       OF_SAMETYPE),
    OPER("sizeof",     op_sizeof,     "uint", 1,  0,  pd_array,      OF_VALUE | OF_SAMETYPE),
    OPER("sizeof-1",   op_sizeof1,    "uint", 1,  0,  pd_array,      OF_VALUE | OF_SAMETYPE),
    OPER("clear",      op_clear,      0,      1,  32, pd_clear,      0),
    OPER("trace",      op_trace,      0,      1,  4,  pd_trace,      OF_VARCOUNT),
    OPER("delay",      op_delay,      0,      1,  0,  pd_float,      0),
    OPER("date",       op_date,       "str",  0,  1,  pd_uint,       OF_VALUE | OF_VARCOUNT),
    OPER("time",       op_time,       "str",  0,  1,  pd_uint,       OF_VALUE | OF_VARCOUNT),
    OPER("timer",      op_timer,      "uint", 0,  1,  pd_bool,       OF_VALUE | OF_VARCOUNT | OF_IGNORE),
    OPER("floatstyle", op_floatstyle, 0,      1,  2,  pd_floatstyle, OF_VARCOUNT),
    OPER("sort",       op_sort,       0,      1,  2,  pd_sort,       OF_VARCOUNT),
};

OPERGROUP op_group_logic(void)
{
    OPERGROUP g = { logic_ops, (uint32_t)(sizeof logic_ops / sizeof logic_ops[0]) };
    return g;
}

OPERGROUP op_group_general(void)
{
    OPERGROUP g = { general_ops, (uint32_t)(sizeof general_ops / sizeof general_ops[0]) };
    return g;
}

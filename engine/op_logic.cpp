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
#include <thread>
#include <string.h>
#include <time.h>

/* Seconds since 1970 at the last restart of the timer operation. */
uint32_t timer_start = 0;

/* ---- comparisons ---------------------------------------------------------- */

/* compare(a, b) with the first value's type, or 0 with error 32 when the
 * type cannot compare.  *c receives 0, 1, -1 or 2 (not ordered). */
static int cmp_values(VARDESC *a, VARDESC *b, int *c)
{
    TYPEDESC *t = a->type;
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
    return convert_or_assign(vw_u(params[0]) != 0 ? params[1] : params[2], result);
}

/* ---- assignment and arrays ------------------------------------------------ */

static int op_assign(VARDESC *result, VARDESC **params, uintptr_t info)
{
    (void)info;
    TYPEDESC *t = params[0]->type;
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
 * (not ordered, or an odd answer from an extension type) counts as equal. */
static int sort_cmp(TY_COMPAREFN cmp, VARDESC *a, VARDESC *b, int descending)
{
    int c = cmp(a, b, 2);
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
static void sift_down(VARDESC *e, size_t root, size_t n, TY_COMPAREFN cmp, int descending)
{
    for (;;) {
        size_t child = 2 * root + 1;
        if (child >= n)
            return;
        if (child + 1 < n && sort_cmp(cmp, &e[child], &e[child + 1], descending) < 0)
            ++child;
        if (sort_cmp(cmp, &e[root], &e[child], descending) >= 0)
            return;
        swap_slots(&e[root], &e[child]);
        root = child;
    }
}

/* (array [, descending]): sorts the elements in place, swapping whole
 * slots.  A heap sort: no allocation, and it ends with a permutation of the
 * elements whatever the comparator answers (values that are not ordered,
 * such as a float NaN, count as equal to everything). */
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
    for (size_t i = count / 2; i-- > 0;)
        sift_down(e, i, count, t->compare, descending);
    for (size_t end = count - 1; end > 0; --end) {
        swap_slots(&e[0], &e[end]);
        sift_down(e, 0, end, t->compare, descending);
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

#define PD(type, flags) { (void *)(type), (flags), 0, 0, 0 }
#define PD_VAR PF_VARIABLE                                   /* 0x01 */
#define PD_VAR_OR_ARRAY (PF_VARIABLE | (1u << PF_ARRSHIFT)) /* 0x05 */
#define PD_WHOLE_ARRAY (PF_VARIABLE | (2u << PF_ARRSHIFT))  /* 0x09 */

static PARDESC pd_bool[] = { PD("bool", 0) };
static PARDESC pd_bool_var[] = { PD("bool", PD_VAR) };
static PARDESC pd_any2[] = { PD(0, 0), PD(0, 0) };
static PARDESC pd_any3[] = { PD(0, 0), PD(0, 0), PD(0, 0) };
static PARDESC pd_bool2[] = { PD("bool", 0), PD("bool", 0) };
static PARDESC pd_choose[] = { PD("bool", 0), PD(0, 0), PD(0, 0) };

static OPERDESC logic_ops[] = {
    { "!", op_not, TYNAME("bool"), 1, 0, pd_bool, 0x02, 0, 0 },
    { "!!", op_negate, TYNAME("bool"), 1, 0, pd_bool_var, 0x82, 0, 0 },
    { ">", op_gt, TYNAME("bool"), 2, 0, pd_any2, 0x16, 0, 0 },
    { "<", op_lt, TYNAME("bool"), 2, 0, pd_any2, 0x16, 0, 0 },
    { "==", op_eq, TYNAME("bool"), 2, 0, pd_any2, 0x16, 0, 0 },
    { "!=", op_ne, TYNAME("bool"), 2, 0, pd_any2, 0x16, 0, 0 },
    { ">=", op_ge, TYNAME("bool"), 2, 0, pd_any2, 0x16, 0, 0 },
    { "<=", op_le, TYNAME("bool"), 2, 0, pd_any2, 0x16, 0, 0 },
    { "<>", op_outside, TYNAME("bool"), 3, 0, pd_any3, 0x16, 0, 0 },
    { "&&", op_and, TYNAME("bool"), 2, 0, pd_bool2, 0x1e, 0, 0 },
    { "||", op_or, TYNAME("bool"), 2, 0, pd_bool2, 0x1e, 0, 0 },
    { "?", op_choose, 0, 3, 3, pd_choose, 0x06, 0, 0 },
};

static PARDESC pd_assign[] = { PD(0, PD_VAR), PD(0, 0) };
static PARDESC pd_data[] = { PD(0, PD_WHOLE_ARRAY), PD(0, 0) };
static PARDESC pd_array[] = { PD(0, PD_WHOLE_ARRAY) };
static PARDESC pd_clear[] = { PD(0, PD_VAR_OR_ARRAY) };
static PARDESC pd_trace[] = { PD("bool", 0), PD("bool", 0), PD("bool", 0), PD("bool", 0) };
static PARDESC pd_float[] = { PD("float", 0) };
static PARDESC pd_uint[] = { PD("uint", 0) };
static PARDESC pd_floatstyle[] = { PD("uint", 0), PD("bool", 0) };
static PARDESC pd_sort[] = { PD(0, PD_WHOLE_ARRAY), PD("bool", 0) };

static OPERDESC general_ops[] = {
    { "=", op_assign, 0, 2, 0, pd_assign, 0x96, 0, 0 },
    { "data", op_data, 0, 2, 32, pd_data, 0x10, 0, 0 },
    { "sizeof", op_sizeof, TYNAME("uint"), 1, 0, pd_array, 0x12, 0, 0 },
    { "sizeof-1", op_sizeof1, TYNAME("uint"), 1, 0, pd_array, 0x12, 0, 0 },
    { "clear", op_clear, 0, 1, 32, pd_clear, 0x00, 0, 0 },
    { "trace", op_trace, 0, 1, 4, pd_trace, 0x08, 0, 0 },
    { "delay", op_delay, 0, 1, 0, pd_float, 0x00, 0, 0 },
    { "date", op_date, TYNAME("str"), 0, 1, pd_uint, 0x0a, 0, 0 },
    { "time", op_time, TYNAME("str"), 0, 1, pd_uint, 0x0a, 0, 0 },
    { "timer", op_timer, TYNAME("uint"), 0, 1, pd_bool, 0x8a, 0, 0 },
    { "floatstyle", op_floatstyle, 0, 1, 2, pd_floatstyle, 0x08, 0, 0 },
    { "sort", op_sort, 0, 1, 2, pd_sort, 0x08, 0, 0 },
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

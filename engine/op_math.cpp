/*
 * op_math.cpp - the mathematics operation group: functions of float
 * values.  Every function is computed in double precision and the result
 * stored as single precision.  Arguments outside a function's domain fail
 * with error 39, zero divisors with error 35.
 *
 * Conversions of a float to int (floor, ceil, the exponent of *2^) check
 * the range before converting: a value that an int cannot hold never
 * reaches a cast.
 */
#include <math.h>

#include "op_groups.h"
#include "qv_errors.h"
#include "ty_builtin.h"

/* The single-precision pi (bits 0x40490FDB) that rad and grad use. */
static const double PI_F = (double)3.1415927f;

static int fail(int number)
{
    if_c_error = number;
    return 0;
}

static double arg(VARDESC **params, unsigned i) { return (double)vw_f(params[i]); }

static int put_f(VARDESC *result, double v)
{
    if (result)
        vw_set_f(result, (float)v);
    return 1;
}

/* A whole float value as int: outside the int range, or not a number,
 * gives 0x80000000. */
static int32_t whole_to_int(double v)
{
    if (!(v >= -2147483648.0 && v < 2147483648.0))
        return INT32_MIN;
    return (int32_t)v;
}

#define MATH1(fn, expr) \
    static int fn(VARDESC *result, VARDESC **params, uintptr_t) \
    { \
        double x = arg(params, 0); \
        return put_f(result, (expr)); \
    }

MATH1(op_sin, sin(x))
MATH1(op_cos, cos(x))
MATH1(op_tan, tan(x))
MATH1(op_arctan, atan(x))
MATH1(op_exp, exp(x))
MATH1(op_square, x * x)
MATH1(op_rad, PI_F * x / 180.0)
MATH1(op_grad, 180.0 * x / PI_F)

static int op_arcsin(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (x < -1.0 || x > 1.0)
        return fail(E_BADVALUE);
    return put_f(result, asin(x));
}

static int op_arccos(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (x < -1.0 || x > 1.0)
        return fail(E_BADVALUE);
    return put_f(result, acos(x));
}

/* 1 / tan(x), with the tangent first rounded to float. */
static int op_cotan(VARDESC *result, VARDESC **params, uintptr_t)
{
    float t = (float)tan(arg(params, 0));
    if (t == 0.0f)
        return fail(E_DIVZERO);
    return put_f(result, 1.0 / (double)t);
}

static int op_arctan2(VARDESC *result, VARDESC **params, uintptr_t)
{
    double y = arg(params, 0), x = arg(params, 1);
    if (x == 0.0)
        return fail(E_DIVZERO);
    return put_f(result, atan2(y, x));
}

/* A negative base needs a whole exponent. */
static int op_pow(VARDESC *result, VARDESC **params, uintptr_t)
{
    double b = arg(params, 0), e = arg(params, 1);
    if (b < 0.0 && floor(e) != e)
        return fail(E_BADVALUE);
    return put_f(result, pow(b, e));
}

static int op_sqrt(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (x < 0.0)
        return fail(E_BADVALUE);
    return put_f(result, sqrt(x));
}

static int op_sqrt2(VARDESC *result, VARDESC **params, uintptr_t)
{
    double a = arg(params, 0), b = arg(params, 1);
    return put_f(result, sqrt(a * a + b * b));
}

static int op_rsqrt(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (!(x > 0.0))
        return fail(E_BADVALUE);
    return put_f(result, 1.0 / sqrt(x));
}

static int op_log(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (!(x > 0.0))
        return fail(E_BADVALUE);
    return put_f(result, log(x));
}

static int op_log10(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (!(x > 0.0))
        return fail(E_BADVALUE);
    return put_f(result, log10(x));
}

static int op_floor(VARDESC *result, VARDESC **params, uintptr_t)
{
    if (result)
        vw_set_i(result, whole_to_int(floor(arg(params, 0))));
    return 1;
}

static int op_ceil(VARDESC *result, VARDESC **params, uintptr_t)
{
    if (result)
        vw_set_i(result, whole_to_int(ceil(arg(params, 0))));
    return 1;
}

/* The mantissa to the result, the exponent into the int variable. */
static int op_frexp(VARDESC *result, VARDESC **params, uintptr_t)
{
    int e = 0;
    double m = frexp(arg(params, 0), &e);
    vw_set_i(params[1], (int32_t)e);
    return put_f(result, m);
}

/* x * 2^n with n truncated toward zero.  An n beyond the int range is
 * clamped to it (the result is then already 0 or infinite); an n that is
 * not a number gives not a number. */
static int op_ldexp(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0), n = arg(params, 1);
    if (isnan(n))
        return put_f(result, NAN);
    int e;
    if (n >= 2147483647.0)
        e = INT32_MAX;
    else if (n <= -2147483648.0)
        e = INT32_MIN;
    else
        e = (int)n;
    return put_f(result, ldexp(x, e));
}

/* The fractional part (sign of x); the whole part into the optional float
 * variable. */
static int op_fraction(VARDESC *result, VARDESC **params, uintptr_t info)
{
    double whole = 0;
    double frac = modf(arg(params, 0), &whole);
    if (info_count(info) > 1)
        vw_set_f(params[1], (float)whole);
    return put_f(result, frac);
}

/* 1.0 above zero, negative zero at zero, -1.0 below zero or not a number. */
static int op_sign(VARDESC *result, VARDESC **params, uintptr_t)
{
    float x = vw_f(params[0]);
    if (!result)
        return 1;
    if (x > 0.0f)
        vw_set_f(result, 1.0f);
    else if (x == 0.0f)
        vw_set_u(result, 0x80000000u);
    else
        vw_set_f(result, -1.0f);
    return 1;
}

/* min and max keep the first value when either is not a number. */
static int op_min(VARDESC *result, VARDESC **params, uintptr_t)
{
    float a = vw_f(params[0]), b = vw_f(params[1]);
    if (result)
        vw_set_f(result, (a <= b || isnan(a) || isnan(b)) ? a : b);
    return 1;
}

static int op_max(VARDESC *result, VARDESC **params, uintptr_t)
{
    float a = vw_f(params[0]), b = vw_f(params[1]);
    if (result)
        vw_set_f(result, (a <= b || isnan(a) || isnan(b)) ? b : a);
    return 1;
}

static int op_limiter(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0), m = arg(params, 1);
    return put_f(result, m / (exp(-x) + 1.0));
}

static int op_recip(VARDESC *result, VARDESC **params, uintptr_t)
{
    double x = arg(params, 0);
    if (x == 0.0)
        return fail(E_DIVZERO);
    return put_f(result, 1.0 / x);
}

static int op_sinusoid(VARDESC *result, VARDESC **params, uintptr_t)
{
    double a = arg(params, 0), w = arg(params, 1), t = arg(params, 2), p = arg(params, 3);
    return put_f(result, a * sin(w * t + p));
}

static int op_cosinusoid(VARDESC *result, VARDESC **params, uintptr_t)
{
    double a = arg(params, 0), w = arg(params, 1), t = arg(params, 2), p = arg(params, 3);
    return put_f(result, a * cos(w * t + p));
}

/* ---- the table ------------------------------------------------------------------ */

#define FLT { (void *)"float", 0, 0, 0, 0 }

static PARDESC p_f4[] = { FLT, FLT, FLT, FLT };
static PARDESC p_frexp[] = { FLT, { (void *)"int", PF_VARIABLE, 0, 0, 0 } };
static PARDESC p_fraction[] = { FLT, { (void *)"float", PF_VARIABLE, 0, 0, 0 } };

#define F TYNAME("float")

static OPERDESC math_ops[] = {
    { "sin", op_sin, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "cos", op_cos, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "arcsin", op_arcsin, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "arccos", op_arccos, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "tan", op_tan, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "cotan", op_cotan, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "arctan", op_arctan, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "arctan2", op_arctan2, F, 2, 0, p_f4, 0x02, 0, 0 },
    { "^^", op_pow, F, 2, 0, p_f4, 0x06, 0, 0 },
    { "sqrt", op_sqrt, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "sqrt2", op_sqrt2, F, 2, 0, p_f4, 0x02, 0, 0 },
    { "_1/sqrt", op_rsqrt, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "e^", op_exp, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "log", op_log, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "log10", op_log10, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "floor", op_floor, TYNAME("int"), 1, 0, p_f4, 0x02, 0, 0 },
    { "ceil", op_ceil, TYNAME("int"), 1, 0, p_f4, 0x02, 0, 0 },
    { "frexp", op_frexp, F, 2, 0, p_frexp, 0x02, 0, 0 },
    { "*2^", op_ldexp, F, 2, 0, p_f4, 0x06, 0, 0 },
    { "fraction", op_fraction, F, 1, 2, p_fraction, 0x0a, 0, 0 },
    { "sign", op_sign, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "min", op_min, F, 2, 0, p_f4, 0x02, 0, 0 },
    { "max", op_max, F, 2, 0, p_f4, 0x02, 0, 0 },
    { "limiter", op_limiter, F, 2, 0, p_f4, 0x02, 0, 0 },
    { "^2", op_square, F, 1, 0, p_f4, 0x06, 0, 0 },
    { "_1/", op_recip, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "rad", op_rad, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "grad", op_grad, F, 1, 0, p_f4, 0x02, 0, 0 },
    { "sinusoid", op_sinusoid, F, 4, 0, p_f4, 0x02, 0, 0 },
    { "cosinusoid", op_cosinusoid, F, 4, 0, p_f4, 0x02, 0, 0 },
};

#undef F
#undef FLT

OPERGROUP op_group_math(void)
{
    OPERGROUP g = { math_ops, (uint32_t)(sizeof math_ops / sizeof math_ops[0]) };
    return g;
}

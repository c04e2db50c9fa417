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
#include "run.h"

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

/* sin is also run in place by decoded loop bodies (run.h). */
int op_sin(VARDESC *result, VARDESC **params, uintptr_t)
{
    return put_f(result, sin(arg(params, 0)));
}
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

/* Written with OPER and PARAM (op_groups.h); the flags are the OF_* and
 * PF_* names of qv_types.h.  Most operations share the four float
 * descriptors and use as many as they take. */

static PARDESC p_f4[]       = { PARAM("float", 0), PARAM("float", 0), PARAM("float", 0),
                                PARAM("float", 0) };
static PARDESC p_frexp[]    = { PARAM("float", 0), PARAM("int", PF_VARIABLE) };
static PARDESC p_fraction[] = { PARAM("float", 0), PARAM("float", PF_VARIABLE) };

static OPERDESC math_ops[] = {
    /*   name          handler        result   min max params      flags */
    OPER("sin",        op_sin,        "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("cos",        op_cos,        "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("arcsin",     op_arcsin,     "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("arccos",     op_arccos,     "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("tan",        op_tan,        "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("cotan",      op_cotan,      "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("arctan",     op_arctan,     "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("arctan2",    op_arctan2,    "float", 2,  0,  p_f4,       OF_VALUE),
    OPER("^^",         op_pow,        "float", 2,  0,  p_f4,       OF_VALUE | OF_INFIX),
    OPER("sqrt",       op_sqrt,       "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("sqrt2",      op_sqrt2,      "float", 2,  0,  p_f4,       OF_VALUE),
    OPER("_1/sqrt",    op_rsqrt,      "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("e^",         op_exp,        "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("log",        op_log,        "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("log10",      op_log10,      "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("floor",      op_floor,      "int",   1,  0,  p_f4,       OF_VALUE),
    OPER("ceil",       op_ceil,       "int",   1,  0,  p_f4,       OF_VALUE),
    OPER("frexp",      op_frexp,      "float", 2,  0,  p_frexp,    OF_VALUE),
    OPER("*2^",        op_ldexp,      "float", 2,  0,  p_f4,       OF_VALUE | OF_INFIX),
    OPER("fraction",   op_fraction,   "float", 1,  2,  p_fraction, OF_VALUE | OF_VARCOUNT),
    OPER("sign",       op_sign,       "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("min",        op_min,        "float", 2,  0,  p_f4,       OF_VALUE),
    OPER("max",        op_max,        "float", 2,  0,  p_f4,       OF_VALUE),
    OPER("limiter",    op_limiter,    "float", 2,  0,  p_f4,       OF_VALUE),
    OPER("^2",         op_square,     "float", 1,  0,  p_f4,       OF_VALUE | OF_INFIX),
    OPER("_1/",        op_recip,      "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("rad",        op_rad,        "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("grad",       op_grad,       "float", 1,  0,  p_f4,       OF_VALUE),
    OPER("sinusoid",   op_sinusoid,   "float", 4,  0,  p_f4,       OF_VALUE),
    OPER("cosinusoid", op_cosinusoid, "float", 4,  0,  p_f4,       OF_VALUE),
};

OPERGROUP op_group_math(void)
{
    OPERGROUP g = { math_ops, (uint32_t)(sizeof math_ops / sizeof math_ops[0]) };
    return g;
}

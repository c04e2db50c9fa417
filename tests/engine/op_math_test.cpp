// The mathematics operation group: results and errors of every operation
// through its handler, exact bits where they matter, float to int, and the
// operations that write a variable.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "num_util.h"
#include "test_util.h"

namespace {

using namespace qvtest;

// A null expect marks a row that must fail, and only then is err compared; in the other rows its 0
// is never read.
struct MathCase {
    const char *op;
    std::vector<const char *> params; // floats
    const char *expect;               // text of the result ("nan": not a number), 0 error
    int err;
};

class OpMath : public EngineTest {};

TEST_F(OpMath, ValuesAndErrors)
{
    // Texts carry two decimals, so a row pins a result only to that rounding. arctan2 takes 1 and
    // -1 to 2.36, three quarters of pi, so the first operand is the ordinate; a zero second
    // operand of either sign is a division error. With nan no ordering holds, and min then gives
    // its first operand while max gives its second. sign turns zeros of both signs into negative
    // zero, and nan into -1.
    const std::vector<MathCase> cases = {
        { "sin", { "0" }, "0.00", 0 },
        { "sin", { "1.5707964" }, "1.00", 0 },
        { "cos", { "0" }, "1.00", 0 },
        { "arcsin", { "-1" }, "-1.57", 0 },
        { "arcsin", { "1.5" }, nullptr, E_BADVALUE },
        { "arcsin", { "-1.01" }, nullptr, E_BADVALUE },
        { "arccos", { "-1" }, "3.14", 0 },
        { "arccos", { "2" }, nullptr, E_BADVALUE },
        { "tan", { "0.7853982" }, "1.00", 0 },
        { "cotan", { "0.7853982" }, "1.00", 0 },
        { "cotan", { "0" }, nullptr, E_DIVZERO },
        { "arctan", { "1" }, "0.79", 0 },
        { "arctan2", { "1", "-1" }, "2.36", 0 },
        { "arctan2", { "-1", "-1" }, "-2.36", 0 },
        { "arctan2", { "1", "0" }, nullptr, E_DIVZERO },
        { "arctan2", { "1", "-0.0" }, nullptr, E_DIVZERO },
        { "^^", { "-8", "0.5" }, nullptr, E_BADVALUE },
        { "^^", { "-8", "3" }, "-512.00", 0 },
        { "^^", { "2", "10" }, "1024.00", 0 },
        { "^^", { "4", "0.5" }, "2.00", 0 },
        { "^^", { "2", "-1" }, "0.50", 0 },
        { "sqrt", { "-1" }, nullptr, E_BADVALUE },
        { "sqrt", { "0" }, "0.00", 0 },
        { "sqrt", { "2" }, "1.41", 0 },
        { "sqrt2", { "3", "4" }, "5.00", 0 },
        { "_1/sqrt", { "4" }, "0.50", 0 },
        { "_1/sqrt", { "0" }, nullptr, E_BADVALUE },
        { "_1/sqrt", { "-1" }, nullptr, E_BADVALUE },
        { "e^", { "1" }, "2.72", 0 },
        { "log", { "0" }, nullptr, E_BADVALUE },
        { "log", { "-1" }, nullptr, E_BADVALUE },
        { "log", { "1" }, "0.00", 0 },
        { "log10", { "1000" }, "3.00", 0 },
        { "log10", { "0" }, nullptr, E_BADVALUE },
        { "log10", { "nan" }, nullptr, E_BADVALUE },
        { "*2^", { "3", "2" }, "12.00", 0 },
        { "*2^", { "3", "2.9" }, "12.00", 0 },  // n truncated toward zero
        { "*2^", { "8", "-1.9" }, "4.00", 0 },
        { "*2^", { "1", "1e10" }, "inf", 0 },   // beyond the int range: no UB
        { "*2^", { "1", "-1e10" }, "0.00", 0 },
        { "*2^", { "1", "nan" }, "nan", 0 },
        { "sign", { "0" }, "-0.00", 0 },
        { "sign", { "-0.0" }, "-0.00", 0 },
        { "sign", { "2" }, "1.00", 0 },
        { "sign", { "-3" }, "-1.00", 0 },
        { "sign", { "nan" }, "-1.00", 0 },
        { "min", { "nan", "1" }, "nan", 0 },
        { "min", { "1", "nan" }, "1.00", 0 },
        { "min", { "2", "1" }, "1.00", 0 },
        { "min", { "1", "2" }, "1.00", 0 },
        { "max", { "1", "nan" }, "nan", 0 },
        { "max", { "nan", "1" }, "1.00", 0 },
        { "max", { "1", "2" }, "2.00", 0 },
        { "max", { "2", "1" }, "2.00", 0 },
        { "limiter", { "0", "10" }, "5.00", 0 },
        { "limiter", { "100", "10" }, "10.00", 0 },
        { "^2", { "-3" }, "9.00", 0 },
        { "_1/", { "4" }, "0.25", 0 },
        { "_1/", { "0" }, nullptr, E_DIVZERO },
        { "_1/", { "-0.0" }, nullptr, E_DIVZERO },
        { "rad", { "180" }, "3.14", 0 },
        { "grad", { "3.1415927" }, "180.00", 0 },
        { "sinusoid", { "2", "1", "0", "1.5707964" }, "2.00", 0 },
        { "cosinusoid", { "2", "1", "0", "0" }, "2.00", 0 },
        { "cosinusoid", { "3", "2", "1.5707964", "0" }, "-3.00", 0 },
    };
    for (const MathCase &c : cases) {
        std::string what = describe(c.op, c.params);
        VARDESC *res = make_value(TY_FLOAT);
        // The slot holds a known pattern before the call, so that a failing row can show that the
        // operation left its result untouched.
        vw_set_u(res, SENTINEL);
        std::vector<VARDESC *> ps;
        for (const char *p : c.params)
            ps.push_back(num(TY_FLOAT, p));
        int rc = call_op(c.op, res, ps);
        if (c.expect) {
            EXPECT_EQ(rc, 1) << what;
            expect_value(res, c.expect, what);
        } else {
            EXPECT_EQ(rc, 0) << what;
            EXPECT_EQ(if_c_error, c.err) << what;
            EXPECT_EQ(res->value.w, (uintptr_t)SENTINEL) << what;
        }
    }
}

TEST_F(OpMath, ExactBits)
{
    VARDESC *res = make_value(TY_FLOAT);
    ASSERT_EQ(call_op("sign", res, { num(TY_FLOAT, "0") }), 1);
    // Negative zero is the sign bit alone. A float comparison could not tell it from positive
    // zero, since the two compare equal, so the word is compared.
    EXPECT_EQ(res->value.w, (uintptr_t)0x80000000u);
    ASSERT_EQ(call_op("rad", res, { num(TY_FLOAT, "180") }), 1);
    EXPECT_EQ(res->value.w, (uintptr_t)0x40490FDBu); // the single-precision pi
    // The squares would overflow a float; the sum is taken in double.
    ASSERT_EQ(call_op("sqrt2", res, { num(TY_FLOAT, "3e30"), num(TY_FLOAT, "4e30") }), 1);
    // 9e60 + 1.6e61 = 2.5e61, whose root 5e30 fits a float again, while either square is far above
    // the float maximum of about 3.4e38.
    EXPECT_FLOAT_EQ(vw_f(res), 5e30f);
}

// floor and ceil give int; values an int cannot hold give 0x80000000.
TEST_F(OpMath, FloorAndCeilToInt)
{
    struct Case {
        const char *op, *x, *expect;
    };
    // The halves show the direction: floor takes -2.5 down to -3, ceil up to -2. The limits are
    // not symmetric: -2147483648 is a valid int, so its row is a true result that happens to equal
    // the out-of-range value, whereas 2147483648 is one more than the largest int.
    const std::vector<Case> cases = {
        { "floor", "2.7", "2" },
        { "floor", "-2.5", "-3" },
        { "ceil", "2.1", "3" },
        { "ceil", "-2.5", "-2" },
        { "floor", "-0.0", "0" },
        { "floor", "2147483520", "2147483520" }, // largest float below 2^31
        { "floor", "-2147483648", "-2147483648" },
        { "floor", "2147483648", "-2147483648" },
        { "floor", "3e9", "-2147483648" },
        { "ceil", "-3e9", "-2147483648" },
        { "ceil", "1e38", "-2147483648" },
        { "floor", "nan", "-2147483648" },
        { "ceil", "inf", "-2147483648" },
        { "floor", "-inf", "-2147483648" },
    };
    for (const Case &c : cases) {
        VARDESC *res = make_value(TY_INT);
        // A value that no int can hold is not an error here: the call must still return 1.
        ASSERT_EQ(call_op(c.op, res, { num(TY_FLOAT, c.x) }), 1) << c.op << " " << c.x;
        EXPECT_EQ(text(res), c.expect) << c.op << " " << c.x;
        // A negative int must be stored zero-extended: -3 is 0xFFFFFFFD in the low half, and a
        // sign-extended store would leave ones in the upper half. The shift needs a uintptr_t
        // wider than 32 bits.
        EXPECT_EQ(res->value.w >> 32, 0u);
    }
}

TEST_F(OpMath, FrexpAndFractionWriteVariables)
{
    struct Case {
        const char *x;
        float mant;
        int32_t exp;
    };
    // x = mant * 2^exp with the size of mant in [0.5, 1): 8 = 0.5 * 2^4, -3 = -0.75 * 2^2 and 0.25
    // = 0.5 * 2^-1. Zero has no such form and gives 0 for both parts.
    const std::vector<Case> fr = { { "8", 0.5f, 4 }, { "-3", -0.75f, 2 }, { "0", 0.0f, 0 },
                                   { "0.25", 0.5f, -1 } };
    for (const Case &c : fr) {
        VARDESC *res = make_value(TY_FLOAT);
        // The exponent variable starts at a value that no row expects, so a missing write shows
        // even in the row whose exponent is 0.
        VARDESC *e = var(TY_INT, "12345");
        ASSERT_EQ(call_op("frexp", res, { num(TY_FLOAT, c.x), e }), 1) << c.x;
        EXPECT_EQ(vw_f(res), c.mant) << c.x;
        EXPECT_EQ(vw_i(e), c.exp) << c.x;
    }

    VARDESC *res = make_value(TY_FLOAT);
    VARDESC *whole = var(TY_FLOAT, "99");
    // The split truncates toward zero and both parts keep the sign: -2.75 is -2 and -0.75.
    // Rounding down would give -3 and 0.25.
    ASSERT_EQ(call_op("fraction", res, { num(TY_FLOAT, "-2.75"), whole }), 1);
    EXPECT_EQ(vw_f(res), -0.75f);
    EXPECT_EQ(vw_f(whole), -2.0f);
    ASSERT_EQ(call_op("fraction", res, { num(TY_FLOAT, "3.5") }), 1);
    EXPECT_EQ(vw_f(res), 0.5f);
    EXPECT_EQ(vw_f(whole), -2.0f); // not given: left alone
}

} // namespace

// The arithmetic operation group: results and errors of every operation
// through its handler, variables changed by the compound forms, norm,
// radix texts and random numbers.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "num_util.h"
#include "test_util.h"

// Checks the arithmetic operations mostly from tables: number texts become typed slots, the slots
// go to an operation's handler, and the outcome is read back as text. A handler returns 1 on
// success; on failure it returns 0 and leaves the reason in if_c_error, a global that has to be
// read before the next call. Result slots in the main tables are filled with SENTINEL beforehand,
// so a failing call that still stores something is noticed. Operations that work in place are
// judged by the variable passed as first parameter, the radix texts by the string descriptor's
// pointers, and the random numbers by their ranges.
int qv_rand(void);
void qv_srand(unsigned seed);

namespace {

using namespace qvtest;

// ---- same-type calls: every parameter and the result of one type ----------

struct ValueCase {
    const char *op;
    int ty;                           // type of the parameters and the result
    std::vector<const char *> params;
    const char *expect;               // text of the result, or 0 for an error
    int err;
};

// Adds nothing to EngineTest; it only gives these tests a suite name of their own.
class OpArith : public EngineTest {};

// The one type in a row is used for the result slot and for each parameter, so a row cannot
// express a mixed-type call. A null expect turns the row into an error case, and only then does
// err matter.
TEST_F(OpArith, ValuesAndErrors)
{
    // The float rows are chosen so that the rounding order shows. Near 1e8 neighbouring floats are
    // 8 apart: 1e8+3+3 summed in double is 100000006, which rounds once to 100000008, while
    // rounding after each step would stay at 100000000. Subtraction is the reverse: 1e8-3 rounds
    // back to 1e8 both times, whereas a single rounding of 99999994 would give 99999992. For
    // shifts, a count of 36 acts as 4, so 256 becomes 16, and -8 >> 1 shifts 0xFFFFFFF8 to
    // 0x7FFFFFFC, which is 2147483644.
    const std::vector<ValueCase> cases = {
        // + and * wrap for int and uint; float sums in double and rounds once
        { "+", TY_INT, { "2147483647", "1" }, "-2147483648", 0 },
        { "+", TY_UINT, { "4294967295", "2" }, "1", 0 },
        { "+", TY_INT, { "1", "2", "3", "-10" }, "-4", 0 },
        { "+", TY_FLOAT, { "1.5", "2.25", "3" }, "6.75", 0 },
        { "+", TY_FLOAT, { "1e8", "3", "3" }, "100000008.00", 0 },
        { "*", TY_INT, { "65536", "65536" }, "0", 0 },
        { "*", TY_INT, { "-3", "4", "5" }, "-60", 0 },
        { "*", TY_UINT, { "4294967295", "4294967295" }, "1", 0 },
        { "*", TY_FLOAT, { "1.5", "2" }, "3.00", 0 },
        // - negates one value (uint gives 0), else subtracts in turn; float
        // rounds to single precision after each step
        { "-", TY_UINT, { "5" }, "0", 0 },
        { "-", TY_INT, { "5" }, "-5", 0 },
        { "-", TY_INT, { "-2147483648" }, "-2147483648", 0 },
        { "-", TY_FLOAT, { "2.5" }, "-2.50", 0 },
        { "-", TY_INT, { "10", "3", "2" }, "5", 0 },
        { "-", TY_INT, { "-2147483648", "1" }, "2147483647", 0 },
        { "-", TY_UINT, { "1", "2" }, "4294967295", 0 },
        { "-", TY_FLOAT, { "1e8", "3", "3" }, "100000000.00", 0 },
        // / truncates toward zero; any zero divisor fails
        { "/", TY_INT, { "7", "2" }, "3", 0 },
        { "/", TY_INT, { "-7", "2" }, "-3", 0 },
        { "/", TY_INT, { "7", "-2" }, "-3", 0 },
        { "/", TY_INT, { "100", "5", "2" }, "10", 0 },
        { "/", TY_INT, { "10", "2", "0" }, nullptr, E_DIVZERO },
        { "/", TY_INT, { "0", "5" }, "0", 0 },
        { "/", TY_INT, { "-2147483648", "-1" }, "-2147483648", 0 },
        { "/", TY_INT, { "-2147483648", "2" }, "-1073741824", 0 },
        { "/", TY_INT, { "5", "-2147483648" }, "0", 0 },
        { "/", TY_INT, { "-2147483648", "-2147483648" }, "1", 0 },
        { "/", TY_UINT, { "4294967295", "2" }, "2147483647", 0 },
        { "/", TY_UINT, { "1", "0" }, nullptr, E_DIVZERO },
        { "/", TY_FLOAT, { "7", "2" }, "3.50", 0 },
        { "/", TY_FLOAT, { "1", "0" }, nullptr, E_DIVZERO },
        { "/", TY_FLOAT, { "1", "-0.0" }, nullptr, E_DIVZERO },
        // % takes the sign of the dividend; int and uint only
        { "%", TY_INT, { "-7", "2" }, "-1", 0 },
        { "%", TY_INT, { "7", "-2" }, "1", 0 },
        { "%", TY_INT, { "-2147483648", "-1" }, "0", 0 },
        { "%", TY_INT, { "-2147483648", "3" }, "-2", 0 },
        { "%", TY_INT, { "5", "0" }, nullptr, E_DIVZERO },
        { "%", TY_UINT, { "4294967295", "10" }, "5", 0 },
        { "%", TY_FLOAT, { "5", "2" }, nullptr, E_BADTYPE },
        // abs
        { "abs", TY_INT, { "-5" }, "5", 0 },
        { "abs", TY_INT, { "-2147483648" }, "-2147483648", 0 },
        { "abs", TY_UINT, { "4294967295" }, "4294967295", 0 },
        { "abs", TY_FLOAT, { "-2.5" }, "2.50", 0 },
        { "abs", TY_BOOL, { "1" }, nullptr, E_BADTYPE },
        // bit operations; shifts take the count modulo 32, >> is logical
        { "~", TY_INT, { "0" }, "-1", 0 },
        { "~", TY_UINT, { "0xFFFF0000" }, "65535", 0 },
        { "~", TY_FLOAT, { "1" }, nullptr, E_BADTYPE },
        { "|", TY_INT, { "12", "3" }, "15", 0 },
        { "&", TY_UINT, { "12", "10" }, "8", 0 },
        { "&~", TY_UINT, { "15", "5" }, "10", 0 },
        { "^", TY_INT, { "12", "10" }, "6", 0 },
        { "^", TY_FLOAT, { "1", "2" }, nullptr, E_BADTYPE },
        { ">>", TY_INT, { "-8", "1" }, "2147483644", 0 },
        { ">>", TY_UINT, { "256", "36" }, "16", 0 },
        { "<<", TY_INT, { "1", "33" }, "2", 0 },
        { "<<", TY_INT, { "1", "31" }, "-2147483648", 0 },
        { "<<", TY_UINT, { "3", "32" }, "3", 0 },
        { "<<", TY_FLOAT, { "1", "1" }, nullptr, E_BADTYPE },
    };
    for (const ValueCase &c : cases) {
        std::string what = describe(c.op, c.params);
        VARDESC *res = make_value(c.ty);
        // Must come before the call: the error branch below relies on this pattern to prove that
        // the slot was left untouched. The row "10 / 2 / 0" needs it most, since a valid
        // intermediate 5 exists before the zero divisor is met.
        vw_set_u(res, SENTINEL);
        std::vector<VARDESC *> ps;
        for (const char *p : c.params)
            ps.push_back(num(c.ty, p));
        int rc = call_op(c.op, res, ps);
        if (c.expect) {
            EXPECT_EQ(rc, 1) << what;
            expect_value(res, c.expect, what);
        } else {
            EXPECT_EQ(rc, 0) << what;
            EXPECT_EQ(if_c_error, c.err) << what;
            // Compares the whole word rather than the 32-bit view, so a stray write to the upper
            // half also counts as a store.
            EXPECT_EQ(res->value.w, (uintptr_t)SENTINEL) << what << ": stored before failing";
        }
    }
}

// ---- compound assignments and ++ / -- -------------------------------------

struct AssignCase {
    const char *op;
    int ty;
    const char *start;
    const char *operand; // 0 for ++ and --
    uint32_t extra;      // the info word's upper half: non-zero = infix form
    // Filled in for error rows too, where it equals the start value because a failed call must not
    // change the variable. The TY_BOOL rows leave it empty, and the test skips the comparison for
    // them.
    const char *after;   // the variable afterwards
    const char *value;   // the call's value, or 0 for an error
    int err;
};

TEST_F(OpArith, CompoundAssignmentsChangeTheVariable)
{
    // In the ++ and -- rows any non-zero extra selects the infix form, which is why one row uses 1
    // instead of 2. For "--" on uint 0 the variable wraps to 4294967295 in both forms, but the
    // infix call yields the old 0. ">>=" on int -1 by 28 shifts in zeros and gives 15, not -1;
    // "<<=" by 32 shifts by 0 and leaves 1.
    const std::vector<AssignCase> cases = {
        { "+=", TY_INT, "2147483647", "1", 2, "-2147483648", "-2147483648", 0 },
        { "=+", TY_FLOAT, "1.5", "1", 2, "2.50", "2.50", 0 },
        { "-=", TY_UINT, "0", "1", 2, "4294967295", "4294967295", 0 },
        { "=-", TY_INT, "5", "7", 2, "-2", "-2", 0 },
        { "*=", TY_INT, "-3", "7", 2, "-21", "-21", 0 },
        { "=*", TY_FLOAT, "1.5", "-2", 2, "-3.00", "-3.00", 0 },
        { "/=", TY_INT, "-7", "2", 2, "-3", "-3", 0 },
        { "=/", TY_INT, "-2147483648", "-1", 2, "-2147483648", "-2147483648", 0 },
        { "/=", TY_FLOAT, "1", "4", 2, "0.25", "0.25", 0 },
        { "/=", TY_INT, "7", "0", 2, "7", nullptr, E_DIVZERO },
        { "=/", TY_FLOAT, "7", "-0.0", 2, "7.00", nullptr, E_DIVZERO },
        { "+=", TY_BOOL, "1", "1", 2, "", nullptr, E_BADTYPE },
        { "|=", TY_INT, "8", "1", 2, "9", "9", 0 },
        { "=|", TY_UINT, "0x80000000", "1", 2, "2147483649", "2147483649", 0 },
        { "&=", TY_UINT, "12", "10", 2, "8", "8", 0 },
        { "=&", TY_INT, "-1", "255", 2, "255", "255", 0 },
        { "=&~", TY_INT, "15", "1", 2, "14", "14", 0 },
        { "<<=", TY_UINT, "1", "32", 2, "1", "1", 0 },
        { "=<<", TY_INT, "1", "4", 2, "16", "16", 0 },
        { ">>=", TY_INT, "-1", "28", 2, "15", "15", 0 },
        { "=>>", TY_UINT, "256", "4", 2, "16", "16", 0 },
        { "|=", TY_FLOAT, "1", "1", 2, "1.00", nullptr, E_BADTYPE },
        { ">>=", TY_FLOAT, "1", "1", 2, "1.00", nullptr, E_BADTYPE },
        // x ++ gives the old value, ++ x the new one; both change x
        { "++", TY_INT, "5", nullptr, 2, "6", "5", 0 },
        { "++", TY_INT, "5", nullptr, 0, "6", "6", 0 },
        { "++", TY_INT, "2147483647", nullptr, 0, "-2147483648", "-2147483648", 0 },
        { "--", TY_UINT, "0", nullptr, 2, "4294967295", "0", 0 },
        { "--", TY_UINT, "0", nullptr, 0, "4294967295", "4294967295", 0 },
        { "--", TY_FLOAT, "0.5", nullptr, 0, "-0.50", "-0.50", 0 },
        { "++", TY_FLOAT, "0.5", nullptr, 1, "1.50", "0.50", 0 },
        { "++", TY_BOOL, "0", nullptr, 0, "", nullptr, E_BADTYPE },
    };
    for (const AssignCase &c : cases) {
        std::string what = std::string(c.op) + " from " + c.start + (c.extra ? " infix" : " prefix");
        // Once with the value used, once as a statement (no result slot).
        for (int used = 1; used >= 0; --used) {
            // Made anew for each pass because the call changes it in place. Reusing it would start
            // the statement pass of the first row at -2147483648 instead of 2147483647.
            VARDESC *v = var(c.ty, c.start);
            std::vector<VARDESC *> ps = { v };
            if (c.operand)
                ps.push_back(num(c.ty, c.operand));
            // Stays null in the statement pass; the handler must then still change the variable
            // and return the same code, only without storing a value.
            VARDESC *res = nullptr;
            if (used) {
                res = make_value(c.ty);
                vw_set_u(res, SENTINEL);
            }
            int rc = call_op(c.op, res, ps, c.extra);
            if (c.value) {
                EXPECT_EQ(rc, 1) << what;
                if (res) {
                    EXPECT_EQ(text(res), c.value) << what;
                }
            } else {
                EXPECT_EQ(rc, 0) << what;
                EXPECT_EQ(if_c_error, c.err) << what;
                if (res) {
                    EXPECT_EQ(res->value.w, (uintptr_t)SENTINEL) << what;
                }
            }
            // Runs after failures as well as successes: "/=" from 7 by 0 must leave 7 behind.
            if (c.ty != TY_BOOL) {
                EXPECT_EQ(text(v), c.after) << what << (used ? "" : " as a statement");
            }
        }
    }
}

// ---- norm -------------------------------------------------------------------

struct NormCase {
    int ty;
    const char *x, *a, *b;
    const char *after; // 0 for an error
    int err;
};

// norm replaces x by x * b / a, multiplying first: 10, 4, 6 gives 60 / 4 = 15, where dividing
// first would give 12. The product is cut to 32 bits before the division, so uint 4294967295 * 2
// becomes 4294967294 and half of that is 2147483647.
TEST_F(OpArith, NormScalesInTheValuesType)
{
    const std::vector<NormCase> cases = {
        { TY_INT, "10", "4", "6", "15", 0 },
        { TY_INT, "-7", "2", "1", "-3", 0 },
        { TY_INT, "65536", "1", "65536", "0", 0 },             // 32-bit product
        { TY_INT, "-2147483648", "-1", "1", "-2147483648", 0 }, // no trap
        { TY_INT, "1", "-1", "-2147483648", "-2147483648", 0 },
        { TY_INT, "5", "0", "1", nullptr, E_DIVZERO },
        { TY_UINT, "4294967295", "2", "2", "2147483647", 0 },
        { TY_UINT, "7", "0", "1", nullptr, E_DIVZERO },
        { TY_FLOAT, "3", "2", "5", "7.50", 0 },
        { TY_FLOAT, "3", "-0.0", "5", nullptr, E_DIVZERO },
        { TY_BOOL, "1", "1", "1", nullptr, E_BADTYPE },
    };
    for (const NormCase &c : cases) {
        std::string what = std::string("norm (") + c.x + ", " + c.a + ", " + c.b + ")";
        VARDESC *x = var(c.ty, c.x);
        // The result slot is null because norm hands its result back through x. The count passed
        // below is 3, so the trailing null is not a parameter.
        VARDESC *ps[4] = { x, num(c.ty, c.a), num(c.ty, c.b), nullptr };
        if_c_error = 99; // success clears the error number
        // Calls the handler found by name directly, with nothing between the preset 99 and the
        // handler, so the 0 expected on success has to come from the handler itself.
        int rc = op_find("norm")->handler(nullptr, ps, 3);
        if (c.after) {
            EXPECT_EQ(rc, 1) << what;
            EXPECT_EQ(if_c_error, 0) << what;
            EXPECT_EQ(text(x), c.after) << what;
        } else {
            EXPECT_EQ(rc, 0) << what;
            EXPECT_EQ(if_c_error, c.err) << what;
            if (c.ty != TY_BOOL) {
                // Sends the start text through num and text again so that both sides have the same
                // format; a float given as "3" prints as "3.00" and would not match the raw text.
                EXPECT_EQ(text(x), text(num(c.ty, c.x))) << what << ": changed";
            }
        }
    }
}

// Given an array, norm scales each element on its own with the same two scalars: 1, 2, 3 with a =
// 2 and b = 10 become 5, 10, 15. The float results are exact in binary, so plain equality is
// enough.
TEST_F(OpArith, NormOnArrays)
{
    VARDESC *arr = make_array(TY_INT, 3);
    for (unsigned i = 0; i < 3; ++i)
        vw_set_i(elem(arr, i), (int32_t)(i + 1));
    ASSERT_EQ(call_op("norm", nullptr, { arr, num(TY_INT, "2"), num(TY_INT, "10") }), 1);
    EXPECT_EQ(vw_i(elem(arr, 0)), 5);
    EXPECT_EQ(vw_i(elem(arr, 1)), 10);
    EXPECT_EQ(vw_i(elem(arr, 2)), 15);

    VARDESC *farr = make_array(TY_FLOAT, 2);
    vw_set_f(elem(farr, 0), 1.0f);
    vw_set_f(elem(farr, 1), -3.0f);
    ASSERT_EQ(call_op("norm", nullptr, { farr, num(TY_FLOAT, "4"), num(TY_FLOAT, "2") }), 1);
    EXPECT_EQ(vw_f(elem(farr, 0)), 0.5f);
    EXPECT_EQ(vw_f(elem(farr, 1)), -1.5f);

    // An array variable that was declared but never made.
    VARDESC *never = vd_create_var(nullptr, TY(TY_INT), 1);
    ASSERT_NE(never, nullptr);
    // Without this flag the call below would take a plain scalar, and E_NOTINIT would say nothing
    // about arrays that have no elements yet.
    ASSERT_TRUE(never->flags & VF_ARRAY);
    EXPECT_EQ(call_op("norm", nullptr, { never, num(TY_INT, "2"), num(TY_INT, "10") }), 0);
    EXPECT_EQ(if_c_error, E_NOTINIT);
}

// ---- radix texts --------------------------------------------------------------

TEST_F(OpArith, RadixTexts)
{
    struct Case {
        const char *op;
        uint32_t value;
        // Signed and 64 bits wide so that -1 can mark a missing parameter while the whole uint
        // range, such as 0xFFFFFFFE, remains usable as a width.
        int64_t width; // -1: no width parameter
        std::string expect;
    };
    // A width pads with zeros or cuts from the left: 255 at width 4 is "00ff", while 0x12345 at
    // width 2 keeps only "45". Width 0 acts like no width at all, and value 0 still prints one
    // digit.
    const std::vector<Case> cases = {
        { "hex", 255, -1, "ff" },
        { "hex", 255, 4, "00ff" },
        { "hex", 255, 0, "ff" },
        { "hex", 0xDEADBEEF, -1, "deadbeef" },
        { "hex", 0x12345, 2, "45" },
        { "hex", 0, -1, "0" },
        { "bin", 5, 2, "01" },
        { "bin", 5, -1, "101" },
        { "bin", 0xFFFFFFFF, -1, std::string(32, '1') },
        { "oct", 8, -1, "10" },
        { "oct", 0xFFFFFFFF, -1, "37777777777" },
        { "oct", 7, 3, "007" },
        { "hex", 1, 300, std::string(255, '0') + "1" }, // at most 256 digits
        { "hex", 1, 0xFFFFFFFE, std::string(255, '0') + "1" }, // capped too
    };
    // One slot serves all rows so that leftovers can show: the 32 ones from bin are followed by
    // the two characters "10" from oct. Since s is fetched only once, the checks also expect
    // handlers to write into this same descriptor.
    VARDESC *res = make_value(TY_STR);
    STRDESC *s = (STRDESC *)res->value.p;
    ASSERT_NE(s, nullptr);
    for (const Case &c : cases) {
        std::vector<VARDESC *> ps = { num(TY_UINT, std::to_string(c.value).c_str()) };
        if (c.width != -1)
            ps.push_back(num(TY_UINT, std::to_string((uint32_t)c.width).c_str()));
        std::string what = std::string(c.op) + " " + std::to_string(c.value);
        ASSERT_EQ(call_op(c.op, res, ps), 1) << what;
        EXPECT_EQ(std::string(s->begin, s->end), c.expect) << what;
        EXPECT_EQ(s->cursor, s->begin) << what;
        // end points just past the last digit and must hold the terminator. The loop below goes on
        // through limit itself, so that last byte has to be zero too, even after a text of 256
        // digits.
        EXPECT_EQ(*s->end, 0) << what;
        // A shorter text after a longer one leaves no old bytes behind.
        for (char *p = s->end; p <= s->limit; ++p)
            ASSERT_EQ(*p, 0) << what << " at " << (p - s->begin);
    }
}

// ---- random numbers -------------------------------------------------------------

TEST_F(OpArith, RandomRanges)
{
    // Worked for seed 1: 1103515245 * 1 + 12345 = 1103527590, and that divided by 65536 and taken
    // modulo 32768 is 16838. Changing the generator's constants breaks this line first.
    qv_srand(1);
    EXPECT_EQ(qv_rand(), 16838); // the classic generator's first value
    // The same seed must restart the same sequence, whatever was drawn in between.
    qv_srand(7);
    int first = qv_rand();
    qv_srand(7);
    EXPECT_EQ(qv_rand(), first);

    VARDESC *res = make_value(TY_UINT);
    VARDESC *n0 = num(TY_UINT, "0"), *n1 = num(TY_UINT, "1"), *n5 = num(TY_UINT, "5");
    VARDESC *n10 = num(TY_UINT, "10"), *n100 = num(TY_UINT, "100");
    VARDESC *nmax = num(TY_UINT, "4294967295");
    std::set<uint32_t> seen;
    // With 2000 draws, an even spread over ten values practically cannot miss one, which the check
    // on seen after the loop depends on.
    for (int i = 0; i < 2000; ++i) {
        // The parameter count picks the range: none gives 0 to 32767, one parameter n gives 0 to
        // n-1, and two parameters a and b give a to a+b-1, so 100 and 5 stay within 100 to 104. A
        // range of 0 yields 0 instead of an error.
        ASSERT_EQ(call_op("random", res, {}), 1);
        ASSERT_LE(vw_u(res), 32767u);
        ASSERT_EQ(call_op("random", res, { n10 }), 1);
        ASSERT_LE(vw_u(res), 9u);
        seen.insert(vw_u(res));
        ASSERT_EQ(call_op("random", res, { n100, n5 }), 1);
        ASSERT_GE(vw_u(res), 100u);
        ASSERT_LE(vw_u(res), 104u);
        ASSERT_EQ(call_op("random", res, { n0 }), 1);
        ASSERT_EQ(vw_u(res), 0u);
        ASSERT_EQ(call_op("random", res, { nmax }), 1);
        // With the largest range any 32-bit result is acceptable, so the only thing left to check
        // is that scaling leaves no bits above the low 32 in the slot.
        ASSERT_EQ(res->value.w >> 32, 0u);
        // a + the scaled number: with b = 1 the scaled part is always 0
        ASSERT_EQ(call_op("random", res, { nmax, n1 }), 1);
        ASSERT_EQ(vw_u(res), 4294967295u);
    }
    // Together with the upper bound of 9 checked in the loop, ten distinct values mean that each
    // of 0 to 9 came up, both ends included.
    EXPECT_EQ(seen.size(), 10u);

    // No particular number is expected after seed without parameters; the test only asks that it
    // succeeds and that later draws still keep to their range.
    EXPECT_EQ(call_op("seed", nullptr, {}), 1);
    ASSERT_EQ(call_op("random", res, { n10 }), 1);
    EXPECT_LE(vw_u(res), 9u);
}

} // namespace

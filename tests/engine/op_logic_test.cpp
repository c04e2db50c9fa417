// The logic and general operation groups: comparisons, boolean operations,
// assignment, array routines, trace flags, delay, date/time/timer, the
// float text format and sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "ar_array.h"
#include "op_groups.h"
#include "test_util.h"


namespace {

using namespace qvtest;

// A value slot of a built-in type from text.  Scalars are set through the
// value word so that NaN and bools need no text form; "nan" is a float NaN,
// TRUE/FALSE are bools.
VARDESC *val(int ty, const char *t)
{
    switch (ty) {
    case TY_STR:
        return make_value(TY_STR, t);
    case TY_BOOL:
        // Any text other than exactly TRUE gives false, so a misspelt bool in a table turns into
        // FALSE without an error.
        return bool_value(strcmp(t, "TRUE") == 0);
    case TY_INT:
        return int_value((int32_t)strtol(t, nullptr, 10));
    case TY_UINT:
        // Parsed as unsigned so that values above the signed range survive: 4000000000 fits in 32
        // unsigned bits but not in an int32_t.
        return uint_value((uint32_t)strtoul(t, nullptr, 10));
    default:
        return float_value(strcmp(t, "nan") == 0 ? NAN : strtof(t, nullptr));
    }
}

VARDESC *boolv(bool b) { return bool_value(b); }
VARDESC *uintv(uint32_t x) { return uint_value(x); }
VARDESC *floatv(float x) { return float_value(x); }

// Takes the length from begin and end, not from a terminator. The slot must hold a STRDESC, since
// the pointer is followed without a check.
std::string strval(VARDESC *v)
{
    STRDESC *s = (STRDESC *)v->value.p;
    return std::string(s->begin, s->end);
}

// A type with no slots at all: it can neither compare, assign nor reset.
TYPEDESC bare_type = { "bare", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0 };

// An array slot of n elements of type t built by hand (element values 0..n-1).
struct HandArray {
    // Owned by this struct and freed in its destructor. The slot below only points at it, so hand
    // out the address of slot while the HandArray is still in scope.
    ARRAY *a;
    VARDESC slot;
    HandArray(TYPEDESC *t, unsigned n)
    {
        a = ar_crea(sizeof(VARDESC), n);
        // Moving top up to limit makes all the elements count as present before they are filled
        // in.
        a->top = a->limit;
        for (unsigned i = 0; i < n; ++i) {
            VARDESC *e = AR_AT(a, VARDESC, i);
            e->type = t;
            e->flags = VF_ELEM;
            // Each element gets its own index as value, so after a sort a lost or doubled element
            // shows up as a gap or a repeat in 0..n-1.
            vw_set_u(e, i);
        }
        // Zeroed first, so that the fields not set below hold 0 and not stack contents.
        memset(&slot, 0, sizeof slot);
        slot.value.p = a;
        slot.type = t;
        slot.flags = VF_ARRAY;
    }
    ~HandArray() { ar_free(a); }
};

// ---- logic -----------------------------------------------------------------

class OpLogic : public EngineTest {};

TEST_F(OpLogic, ComparisonsFollowCompare)
{
    struct Case { const char *op; int ty; const char *a, *b; bool expect; };
    // Each operator is tried on both sides of its boundary and, where it matters, on equal
    // operands. 4000000000 < 2 must be false for TY_UINT; read as a signed 32-bit number it would
    // be -294967296 and the answer would flip.
    const std::vector<Case> cases = {
        { ">", TY_INT, "5", "3", true },       { ">", TY_INT, "3", "5", false },
        { ">", TY_INT, "3", "3", false },      { "<", TY_INT, "-7", "2", true },
        { "<", TY_UINT, "4000000000", "2", false },
        { "==", TY_INT, "4", "4", true },      { "==", TY_INT, "4", "5", false },
        { "!=", TY_INT, "4", "5", true },      { "!=", TY_INT, "4", "4", false },
        { ">=", TY_INT, "4", "4", true },      { ">=", TY_INT, "3", "4", false },
        { "<=", TY_INT, "4", "4", true },      { "<=", TY_INT, "5", "4", false },
        { ">", TY_FLOAT, "2.5", "1.5", true }, { "<=", TY_FLOAT, "1.5", "2.5", true },
        // a NaN is not ordered with anything, itself included
        { "==", TY_FLOAT, "nan", "1", false }, { "==", TY_FLOAT, "nan", "nan", false },
        { ">", TY_FLOAT, "nan", "1", false },  { "<", TY_FLOAT, "1", "nan", false },
        { ">=", TY_FLOAT, "nan", "1", false }, { "<=", TY_FLOAT, "nan", "1", false },
        { "!=", TY_FLOAT, "nan", "1", true },  { "!=", TY_FLOAT, "nan", "nan", true },
        // bools compare only for equality
        { ">", TY_BOOL, "TRUE", "FALSE", false }, { "<", TY_BOOL, "FALSE", "TRUE", false },
        { ">=", TY_BOOL, "TRUE", "FALSE", false },
        { "==", TY_BOOL, "TRUE", "TRUE", true },  { "!=", TY_BOOL, "TRUE", "FALSE", true },
        { "<", TY_STR, "abc", "abd", true },   { "==", TY_STR, "abc", "abc", true },
        { ">", TY_STR, "abc", "ab", true },
    };
    for (const Case &c : cases) {
        VARDESC *r = make_value(TY_BOOL);
        vw_set_u(r, 7); // must be overwritten with exactly 0 or 1
        // call_op returns 1 when the operation succeeded; the outcome of the comparison itself
        // arrives in r, so both have to be checked.
        EXPECT_EQ(call_op(c.op, r, { val(c.ty, c.a), val(c.ty, c.b) }), 1) << c.op;
        EXPECT_EQ(r->value.w, c.expect ? 1u : 0u)
            << c.a << " " << c.op << " " << c.b << " (type " << c.ty << ")";
    }
}

// With three operands <> asks whether the value lies below lo or above hi. The bounds belong to
// the inside, so 1 and 10 give false for 1..10. A NaN is neither below nor above, so it also gives
// false.
TEST_F(OpLogic, OutsideRange)
{
    struct Case { int ty; const char *v, *lo, *hi; bool expect; };
    const std::vector<Case> cases = {
        { TY_INT, "5", "1", "10", false }, { TY_INT, "0", "1", "10", true },
        { TY_INT, "11", "1", "10", true }, { TY_INT, "1", "1", "10", false },
        { TY_INT, "10", "1", "10", false }, { TY_FLOAT, "nan", "1", "10", false },
        { TY_FLOAT, "-0.5", "0", "1", true },
    };
    for (const Case &c : cases) {
        VARDESC *r = make_value(TY_BOOL);
        EXPECT_EQ(call_op("<>", r, { val(c.ty, c.v), val(c.ty, c.lo), val(c.ty, c.hi) }), 1);
        EXPECT_EQ(r->value.w, c.expect ? 1u : 0u) << c.v << " <> " << c.lo << ".." << c.hi;
    }
}

TEST_F(OpLogic, TypeWithoutCompareFails)
{
    // Zeroed slots are enough here, because the operation has to fail on the type alone. Failure
    // means a return of 0 with the reason in if_c_error.
    VARDESC a = {}, b = {};
    a.type = b.type = &bare_type;
    for (const char *op : { ">", "<", "==", "!=", ">=", "<=" }) {
        VARDESC *r = make_value(TY_BOOL);
        EXPECT_EQ(call_op(op, r, { &a, &b }), 0) << op;
        EXPECT_EQ(if_c_error, E_BADTYPE) << op;
    }
    // The range form needs compare as well, so it must fail in the same way as the two-operand
    // operators.
    EXPECT_EQ(call_op("<>", make_value(TY_BOOL), { &a, &b, &b }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
}

TEST_F(OpLogic, NotAndNegateInPlace)
{
    struct Case { uint32_t in; uint32_t out; };
    // The 5 shows that any nonzero word counts as true and becomes 0. Flipping only the lowest bit
    // would give 4 instead.
    const std::vector<Case> cases = { { 0, 1 }, { 1, 0 }, { 5, 0 } };
    for (const Case &c : cases) {
        VARDESC *r = make_value(TY_BOOL);
        VARDESC *p = make_value(TY_BOOL);
        vw_set_u(p, c.in);
        EXPECT_EQ(call_op("!", r, { p }), 1);
        EXPECT_EQ(r->value.w, c.out) << "!" << c.in;
        EXPECT_EQ(vw_u(p), c.in); // ! leaves its operand alone

        // The !! operator writes back to its operand, so it gets a variable, while ! above is
        // content with a plain value.
        VARDESC *v = make_var(TY_BOOL);
        vw_set_u(v, c.in);
        VARDESC *r2 = make_value(TY_BOOL);
        EXPECT_EQ(call_op("!!", r2, { v }), 1);
        EXPECT_EQ(v->value.w, c.out) << "!!" << c.in;
        // The result is the new value of the variable, not the one it had before the negation.
        EXPECT_EQ(r2->value.w, c.out);
        // as a statement (no result) it still negates
        EXPECT_EQ(call_op("!!", nullptr, { v }), 1);
        // This is the second negation of the same variable, so an input of 5 goes 5, 0, 1 and ends
        // as a normalised bool, not as the original 5.
        EXPECT_EQ(v->value.w, c.out ? 0u : 1u);
    }
}

TEST_F(OpLogic, AndOrOverAnyCount)
{
    struct Case { std::vector<bool> in; bool andv, orv; };
    // The mixed rows put the deciding operand at different places: a leading false settles && for
    // three operands, and a true in the last of four settles ||, so no operand may be ignored.
    const std::vector<Case> cases = {
        { { true, true }, true, true },          { { true, false }, false, true },
        { { false, false }, false, false },      { { true, true, true, true }, true, true },
        { { false, true, true }, false, true },  { { false, false, false, true }, false, true },
    };
    for (const Case &c : cases) {
        std::vector<VARDESC *> ps;
        for (bool b : c.in)
            ps.push_back(boolv(b));
        VARDESC *ra = make_value(TY_BOOL), *ro = make_value(TY_BOOL);
        // Both operators get the same operand slots one after the other, so && must leave them
        // unchanged for || to see the same input.
        EXPECT_EQ(call_op("&&", ra, ps), 1);
        EXPECT_EQ(call_op("||", ro, ps), 1);
        EXPECT_EQ(ra->value.w, c.andv ? 1u : 0u) << ps.size();
        EXPECT_EQ(ro->value.w, c.orv ? 1u : 0u) << ps.size();
    }
}

TEST_F(OpLogic, ChooseTakesOneOfTwo)
{
    VARDESC *r = make_value(TY_INT);
    EXPECT_EQ(call_op("?", r, { boolv(true), val(TY_INT, "11"), val(TY_INT, "22") }), 1);
    EXPECT_EQ(vw_i(r), 11);
    // The same result slot is used again, so the 11 from the first call must be replaced.
    EXPECT_EQ(call_op("?", r, { boolv(false), val(TY_INT, "11"), val(TY_INT, "22") }), 1);
    EXPECT_EQ(vw_i(r), 22);

    // Strings are tried apart from numbers because their value is a pointer to a STRDESC, not a
    // plain word.
    VARDESC *s = make_value(TY_STR);
    EXPECT_EQ(call_op("?", s, { boolv(false), val(TY_STR, "yes"), val(TY_STR, "no") }), 1);
    EXPECT_EQ(strval(s), "no");
}

// ---- general -----------------------------------------------------------------

class OpGeneral : public EngineTest {
protected:
    // These globals outlive a single test, so a trace flag or stop request left set would leak
    // into the next one. The timer start and the float style are not covered here; the tests that
    // change them restore them themselves.
    void TearDown() override
    {
        trace_on = trace_arrays = trace_pause = trace_verbose = 0;
        stop_request = 0;
        EngineTest::TearDown();
    }
};

TEST_F(OpGeneral, AssignCopiesAndReturns)
{
    VARDESC *v = make_var(TY_INT, "1");
    VARDESC *r = make_value(TY_INT);
    // The first operand is the target and the second the source. The result slot receives the
    // assigned value too, which is what lets an assignment be used inside an expression.
    EXPECT_EQ(call_op("=", r, { v, val(TY_INT, "-42") }), 1);
    EXPECT_EQ(vw_i(v), -42);
    EXPECT_EQ(vw_i(r), -42);
    // A null result slot stands for use as a statement: the target must still change.
    EXPECT_EQ(call_op("=", nullptr, { v, val(TY_INT, "9") }), 1);
    EXPECT_EQ(vw_i(v), 9);

    VARDESC *s = make_var(TY_STR, "old");
    VARDESC *src = val(TY_STR, "hello");
    EXPECT_EQ(call_op("=", nullptr, { s, src }), 1);
    EXPECT_EQ(strval(s), "hello");
    EXPECT_NE(s->value.p, src->value.p); // a copy, not a shared string

    VARDESC a = {}, b = {};
    a.type = b.type = &bare_type;
    EXPECT_EQ(call_op("=", nullptr, { &a, &b }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
}

TEST_F(OpGeneral, DataFillsElementsInOrder)
{
    VARDESC *arr = make_array(TY_INT, 3);
    // Two values for three elements is allowed: the elements are filled from index 0 and the last
    // one still reads 0.
    EXPECT_EQ(call_op("data", nullptr, { arr, val(TY_INT, "7"), val(TY_INT, "8") }), 1);
    EXPECT_EQ(vw_i(elem(arr, 0)), 7);
    EXPECT_EQ(vw_i(elem(arr, 1)), 8);
    EXPECT_EQ(vw_i(elem(arr, 2)), 0);

    // 5 values for 3 elements: all 3 filled, then error 45
    std::vector<VARDESC *> ps = { arr };
    for (const char *t : { "1", "2", "3", "4", "5" })
        ps.push_back(val(TY_INT, t));
    // The surplus is noticed only after the elements have been written, so a failing call leaves
    // the array changed: 7, 8, 0 has become 1, 2, 3.
    EXPECT_EQ(call_op("data", nullptr, ps), 0);
    EXPECT_EQ(if_c_error, E_SUBSCRIPT);
    EXPECT_EQ(vw_i(elem(arr, 0)), 1);
    EXPECT_EQ(vw_i(elem(arr, 1)), 2);
    EXPECT_EQ(vw_i(elem(arr, 2)), 3);

    VARDESC *sa = make_array(TY_STR, 2);
    EXPECT_EQ(call_op("data", nullptr, { sa, val(TY_STR, "x"), val(TY_STR, "yz") }), 1);
    EXPECT_EQ(strval(elem(sa, 0)), "x");
    EXPECT_EQ(strval(elem(sa, 1)), "yz");

    // Built by hand so that the array itself is valid and the element type, which has no assign,
    // is the sole reason to fail.
    HandArray bare(&bare_type, 2);
    VARDESC one = {};
    one.type = &bare_type;
    EXPECT_EQ(call_op("data", nullptr, { &bare.slot, &one }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
}

TEST_F(OpGeneral, SizeofCountsElements)
{
    struct Case { int ty; unsigned n; };
    const std::vector<Case> cases = { { TY_INT, 1 }, { TY_FLOAT, 7 }, { TY_STR, 3 } };
    for (const Case &c : cases) {
        VARDESC *arr = make_array(c.ty, c.n);
        VARDESC *r = make_value(TY_UINT);
        EXPECT_EQ(call_op("sizeof", r, { arr }), 1);
        EXPECT_EQ(r->value.w, (uintptr_t)c.n);
        // This form gives the highest valid index, so an array of one element yields 0 and one of
        // seven yields 6.
        EXPECT_EQ(call_op("sizeof-1", r, { arr }), 1);
        EXPECT_EQ(r->value.w, (uintptr_t)(c.n - 1));
    }
}

TEST_F(OpGeneral, ClearResetsVariablesAndElements)
{
    VARDESC *i = make_var(TY_INT, "5");
    VARDESC *s = make_var(TY_STR, "text");
    VARDESC *f = make_array(TY_FLOAT, 3);
    // Fills the elements with 1.5, 2.5 and 3.5, none of them 0, so that the reset is visible in
    // each.
    for (unsigned k = 0; k < 3; ++k)
        vw_set_f(elem(f, k), 1.5f + (float)k);
    VARDESC *sa = make_array(TY_STR, 2);
    EXPECT_EQ(call_op("data", nullptr, { sa, val(TY_STR, "a"), val(TY_STR, "b") }), 1);

    EXPECT_EQ(call_op("clear", nullptr, { i, s, f, sa }), 1);
    EXPECT_EQ(i->value.w, 0u);
    // A cleared string stays a usable empty string: strval follows the pointer, so the STRDESC
    // must still be there.
    EXPECT_EQ(strval(s), "");
    for (unsigned k = 0; k < 3; ++k)
        EXPECT_EQ(elem(f, k)->value.w, 0u) << k;
    EXPECT_EQ(strval(elem(sa, 0)), "");
    EXPECT_EQ(strval(elem(sa, 1)), "");

    // a type without reset is skipped
    VARDESC b = {};
    b.type = &bare_type;
    vw_set_u(&b, 3);
    EXPECT_EQ(call_op("clear", nullptr, { &b }), 1);
    EXPECT_EQ(b.value.w, 3u);
}

// Array routines on an array that was never created, and clear on a string
// that holds no string, fail with error 60 instead of touching a null
// pointer.
TEST_F(OpGeneral, UncreatedArraysAndStringsAreError60)
{
    VARDESC *never = vd_create_var(nullptr, TY(TY_INT), 1); // declared, not created
    ASSERT_NE(never, nullptr);
    // The second way to have no array: the flag is set but the pointer is null. Testing the flags
    // alone would not catch this one.
    VARDESC nullArr = {};
    nullArr.type = TY(TY_INT);
    nullArr.flags = VF_ARRAY; // claims to be an array but holds none

    for (VARDESC *arr : { never, &nullArr }) {
        VARDESC *r = make_value(TY_UINT);
        EXPECT_EQ(call_op("sizeof", r, { arr }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
        EXPECT_EQ(call_op("sizeof-1", r, { arr }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
        EXPECT_EQ(call_op("data", nullptr, { arr, val(TY_INT, "1") }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
        EXPECT_EQ(call_op("sort", nullptr, { arr }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
        // Sort is tried with and without the direction operand, since both forms must find the
        // missing array before they touch any element.
        EXPECT_EQ(call_op("sort", nullptr, { arr, boolv(true) }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
        EXPECT_EQ(call_op("clear", nullptr, { arr }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
    }

    VARDESC *deadStr = vd_create_var(nullptr, TY(TY_STR), 0); // never created
    ASSERT_NE(deadStr, nullptr);
    VARDESC nullStr = {};
    nullStr.type = TY(TY_STR); // not marked empty, but no STRDESC
    for (VARDESC *s : { deadStr, &nullStr }) {
        EXPECT_EQ(call_op("clear", nullptr, { s }), 0);
        EXPECT_EQ(if_c_error, E_NOTINIT);
    }
    // a live variable before the dead one has been cleared already
    VARDESC *live = make_var(TY_INT, "4");
    // Clear works through its operands from left to right and does not undo the earlier ones when
    // a later one fails.
    EXPECT_EQ(call_op("clear", nullptr, { live, deadStr }), 0);
    EXPECT_EQ(if_c_error, E_NOTINIT);
    EXPECT_EQ(live->value.w, 0u);
}

TEST_F(OpGeneral, TraceSetsTheFourFlags)
{
    // The operands are given in the order on, arrays, pause, verbose. The first is stored
    // unchanged while the others are reduced to 0 or 1, so { 5, 7 } leaves 5 and 1.
    struct Case { std::vector<uint32_t> in; int on, arrays, pause, verbose; };
    const std::vector<Case> cases = {
        { { 1 }, 1, 0, 0, 0 },
        { { 1, 1, 0, 1 }, 1, 1, 0, 1 },
        { { 0, 1, 1 }, 0, 1, 1, 0 },
        { { 5, 7 }, 5, 1, 0, 0 }, // the first word is taken as it is
        { { 0 }, 0, 0, 0, 0 },    // omitted flags go back to 0
    };
    // Set beforehand so that the first case, which passes a single operand, proves that omitted
    // flags are cleared and not merely left at 0.
    trace_verbose = trace_pause = 1;
    for (const Case &c : cases) {
        std::vector<VARDESC *> ps;
        for (uint32_t x : c.in) {
            VARDESC *v = make_value(TY_BOOL);
            vw_set_u(v, x);
            ps.push_back(v);
        }
        EXPECT_EQ(call_op("trace", nullptr, ps), 1);
        EXPECT_EQ(trace_on, c.on);
        EXPECT_EQ(trace_arrays, c.arrays);
        EXPECT_EQ(trace_pause, c.pause);
        EXPECT_EQ(trace_verbose, c.verbose);
    }
}

// Uses the steady clock, so a change of the system time cannot distort a measurement. The double
// keeps fractions of a millisecond for the comparison with 120.0.
double ms_since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST_F(OpGeneral, DelayWaitsAndReturnsAtOnceForNothing)
{
    // NaN needs a case of its own because it is neither above nor below 0. The limit of 1000 ms is
    // generous so that a busy machine does not fail the test.
    for (float ms : { 0.0f, -5.0f, (float)NAN, -INFINITY }) {
        auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(call_op("delay", nullptr, { floatv(ms) }), 1);
        EXPECT_LT(ms_since(t0), 1000.0) << ms;
    }
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(call_op("delay", nullptr, { floatv(120.0f) }), 1);
    double took = ms_since(t0);
    // The lower bound is exact, because a delay may not end early without a stop request. The
    // upper one only guards against a wait that is far too long.
    EXPECT_GE(took, 120.0);
    EXPECT_LT(took, 5000.0);
}

TEST_F(OpGeneral, DelayEndsEarlyOnStopRequest)
{
    // Must be 0 before the delay starts, or it would end at once and the test would show nothing
    // about a request that arrives while waiting.
    stop_request = 0;
    std::thread stopper([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stop_request = 1;
    });
    auto t0 = std::chrono::steady_clock::now();
    // The return code is kept and checked after the join. The 60 second delay is far above the 5
    // second limit, so the test passes only if the stop request cuts it short.
    int rc = call_op("delay", nullptr, { floatv(60000.0f) });
    double took = ms_since(t0);
    // Joined before stop_request is read, so the other thread has certainly stored its value by
    // then. A std::thread destroyed while still joinable would end the program.
    stopper.join();
    EXPECT_EQ(rc, 1);
    EXPECT_LT(took, 5000.0);
    EXPECT_NE(stop_request.load(), 0); // left for the run loop to act on
    // Delay leaves the request set, so it has to be cleared here or the infinite delay below would
    // return before its own stopper ran.
    stop_request = 0;

    // an infinite delay also ends on a stop request
    std::thread stopper2([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        stop_request = 1;
    });
    t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(call_op("delay", nullptr, { floatv(INFINITY) }), 1);
    EXPECT_LT(ms_since(t0), 5000.0);
    // The join must come before the reset; otherwise a late stopper could set the request again
    // after it was cleared.
    stopper2.join();
    stop_request = 0;
}

// Expected text of date or time for a local time and a separator; a 0
// separator ends the text after the first field.
std::string fields(int a, int wa, int b, int c, int wc, char sep)
{
    char buf[64];
    // The star takes the field width from the arguments: 3, 2, 7, 2024, 4 and '-' give 03-07-2024.
    // With a separator of 0 a '#' stands in, and the text is then cut to the first field, 03.
    snprintf(buf, sizeof buf, "%0*d%c%02d%c%0*d", wa, a, sep ? sep : '#', b, sep ? sep : '#', wc,
             c);
    std::string s = buf;
    if (!sep)
        s = s.substr(0, (size_t)wa);
    return s;
}

std::string expected_at(time_t t, bool date, char sep)
{
    // In struct tm the month counts from 0 and the year from 1900, hence the two corrections:
    // tm_mon 2 and tm_year 124 become 03 and 2024.
    struct tm tm;
    localtime_r(&t, &tm);
    return date ? fields(tm.tm_mon + 1, 2, tm.tm_mday, tm.tm_year + 1900, 4, sep)
                : fields(tm.tm_hour, 2, tm.tm_min, tm.tm_sec, 2, sep);
}

TEST_F(OpGeneral, DateAndTimeFormat)
{
    // The used field is the separator expected in the text. Leaving the operand out gives the
    // default '-' or ':', whereas passing 0 explicitly leaves only the two digits of the first
    // field.
    struct Case { const char *op; bool hasSep; uint32_t sep; char used; size_t len; };
    const std::vector<Case> cases = {
        { "date", false, 0, '-', 10 }, { "date", true, 0x2F, '/', 10 },
        { "date", true, 0x12E, '.', 10 }, // only the low byte counts
        { "time", false, 0, ':', 8 },  { "time", true, 0x2F, '/', 8 },
        { "time", true, 0, 0, 2 },       { "date", true, 0, 0, 2 },
    };
    for (const Case &c : cases) {
        bool date = strcmp(c.op, "date") == 0;
        // Starting from a longer text makes sure that end and the terminator move back to the new,
        // shorter length.
        VARDESC *r = make_value(TY_STR, "a much longer text that must go away completely");
        std::vector<VARDESC *> ps;
        if (c.hasSep)
            ps.push_back(uintv(c.sep));
        // The clock is read on both sides of the call because the second, or even the day, can
        // change in between. The text may match either reading.
        time_t before = time(nullptr);
        EXPECT_EQ(call_op(c.op, r, ps), 1);
        time_t after = time(nullptr);
        STRDESC *s = (STRDESC *)r->value.p;
        std::string got = strval(r);
        EXPECT_EQ(got.size(), c.len) << c.op << " " << got;
        EXPECT_EQ(strlen(s->begin), c.len) << "text ends at end";
        // The cursor must sit at the end of the new text and not where the old, longer one left
        // it.
        EXPECT_EQ(s->cursor, s->end);
        std::string e1 = expected_at(before, date, c.used), e2 = expected_at(after, date, c.used);
        EXPECT_TRUE(got == e1 || got == e2) << c.op << ": " << got << " vs " << e1;
    }
    // as a statement nothing is written anywhere
    EXPECT_EQ(call_op("date", nullptr, {}), 1);
}

TEST_F(OpGeneral, TimerCountsFromRestart)
{
    // The start time is global, so it is saved here and put back as the last step.
    uint32_t saved = timer_start;
    timer_start = 0;
    VARDESC *r = make_value(TY_UINT);
    uint32_t now = (uint32_t)time(nullptr);
    EXPECT_EQ(call_op("timer", r, { boolv(false) }), 1);
    // The clock was read before the call, so the result can only be equal or slightly later. The
    // subtraction is unsigned: a result below now would wrap to a huge number and fail.
    EXPECT_LE((uint32_t)r->value.w - now, 5u); // counts from 1970 before a restart
    EXPECT_EQ(timer_start, 0u);                // FALSE only reads

    timer_start = 1000;
    EXPECT_EQ(call_op("timer", r, { boolv(true) }), 1);
    // Here the clock is read after the call, so the subtraction runs the other way round. With now
    // at 5000 and the old start at 1000, a result of 4000 leaves 0.
    now = (uint32_t)time(nullptr);
    EXPECT_LE(now - 1000 - (uint32_t)r->value.w, 5u); // since the old start
    EXPECT_LE(now - timer_start, 5u);                 // restarted

    // Without an operand the timer is only read. It was restarted just above, so only a few
    // seconds may have passed.
    EXPECT_EQ(call_op("timer", r, {}), 1);
    EXPECT_LE((uint32_t)r->value.w, 5u);

    timer_start = 77;
    VARDESC *two = make_value(TY_BOOL);
    vw_set_u(two, 2); // only exactly 1 restarts
    EXPECT_EQ(call_op("timer", r, { two }), 1);
    EXPECT_EQ(timer_start, 77u);
    EXPECT_EQ(call_op("timer", nullptr, { boolv(true) }), 1); // as a statement
    EXPECT_LE((uint32_t)time(nullptr) - timer_start, 5u);
    timer_start = saved;
}

TEST_F(OpGeneral, FloatstyleSetsDigitsAndMaybeStyle)
{
    int savedDigits = floatDigits;
    unsigned savedStyle = floatStyle;
    // Puts the style into a known state. The value is read back below, so the test does not depend
    // on how the setter stores it.
    flt_set_style(6, 1);
    unsigned fixedStyle = floatStyle;
    // If this were 0, the check that the style is unchanged could not be told apart from one where
    // it had been reset, so the test stops here.
    ASSERT_NE(fixedStyle, 0u);
    EXPECT_EQ(call_op("floatstyle", nullptr, { uintv(3) }), 1);
    EXPECT_EQ(floatDigits, 3);
    EXPECT_EQ(floatStyle, fixedStyle); // unchanged without the second parameter
    EXPECT_EQ(call_op("floatstyle", nullptr, { uintv(4), boolv(false) }), 1);
    EXPECT_EQ(floatDigits, 4);
    EXPECT_EQ(floatStyle, 0u);
    // Now with the style at 0: the form with one operand must not switch it back on either.
    EXPECT_EQ(call_op("floatstyle", nullptr, { uintv(2) }), 1);
    EXPECT_EQ(floatStyle, 0u);
    flt_set_style(savedDigits, savedStyle);
}

std::vector<float> floats_of(VARDESC *arr, unsigned n)
{
    std::vector<float> out;
    for (unsigned k = 0; k < n; ++k)
        out.push_back(vw_f(elem(arr, k)));
    return out;
}

TEST_F(OpGeneral, SortNumbersBothWays)
{
    // Contains negative numbers, a zero and two pairs of equal values. Equal ints cannot be told
    // apart, so reversing the ascending result is a valid descending reference.
    const std::vector<int> in = { 5, -3, 9, 0, 9, 2, -3, 7 };
    for (bool desc : { false, true }) {
        VARDESC *arr = make_array(TY_INT, (unsigned)in.size());
        for (size_t k = 0; k < in.size(); ++k)
            vw_set_i(elem(arr, (unsigned)k), in[k]);
        std::vector<VARDESC *> ps = { arr };
        if (desc)
            ps.push_back(boolv(true));
        EXPECT_EQ(call_op("sort", nullptr, ps), 1);
        std::vector<int> want = in;
        std::sort(want.begin(), want.end());
        if (desc)
            std::reverse(want.begin(), want.end());
        for (size_t k = 0; k < in.size(); ++k) {
            EXPECT_EQ(vw_i(elem(arr, (unsigned)k)), want[k]) << "desc " << desc << " at " << k;
            // Sorting moves values between slots, and the mark that makes each slot an array
            // element must still be there afterwards.
            EXPECT_EQ(elem(arr, (unsigned)k)->flags & VF_ELEM, VF_ELEM);
        }
    }
    // FALSE as the second parameter sorts ascending; a larger array too
    const unsigned n = 2000;
    VARDESC *big = make_array(TY_FLOAT, n);
    // A fixed seed gives the same numbers on each run, so a failure can be repeated. The
    // multiplication wraps at 32 bits by design of unsigned arithmetic.
    uint32_t seed = 12345;
    std::vector<float> want;
    for (unsigned k = 0; k < n; ++k) {
        seed = seed * 1103515245u + 12345u;
        // The shift leaves 24 bits, so the cast to int cannot turn negative. The values run from 0
        // to 124.875 in steps of an eighth, which floats hold exactly, and 2000 draws from 1000
        // possible values guarantee duplicates.
        float x = (float)((int)(seed >> 8) % 1000) / 8.0f;
        vw_set_f(elem(big, k), x);
        want.push_back(x);
    }
    EXPECT_EQ(call_op("sort", nullptr, { big, boolv(false) }), 1);
    std::sort(want.begin(), want.end());
    // An exact comparison of floats is right here because a sort only moves the values and
    // computes nothing.
    EXPECT_EQ(floats_of(big, n), want);
}

TEST_F(OpGeneral, SortStrings)
{
    const std::vector<const char *> in = { "pear", "apple", "fig", "apples", "Zed", "" };
    VARDESC *arr = make_array(TY_STR, (unsigned)in.size());
    std::vector<VARDESC *> ps = { arr };
    for (const char *t : in)
        ps.push_back(val(TY_STR, t));
    // If filling the array failed, the order checked below would mean nothing, so this one is an
    // assertion that ends the test.
    ASSERT_EQ(call_op("data", nullptr, ps), 1);
    EXPECT_EQ(call_op("sort", nullptr, { arr }), 1);
    // The order goes by character code: the empty string comes first, Z (90) before a (97), and
    // apple before the longer apples that it begins.
    const std::vector<std::string> want = { "", "Zed", "apple", "apples", "fig", "pear" };
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(strval(elem(arr, (unsigned)k)), want[k]);
    // The input is now already in ascending order, so the descending sort has to turn the whole
    // array round: index 0 must hold want[5], pear.
    EXPECT_EQ(call_op("sort", nullptr, { arr, boolv(true) }), 1);
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(strval(elem(arr, (unsigned)k)), want[want.size() - 1 - k]);
}

// NaNs and bools are not ordered with other values: the sort must still end
// with the same elements, none lost or duplicated.
TEST_F(OpGeneral, SortUnorderedValuesKeepsEveryElement)
{
    const std::vector<float> in = { 3, NAN, 1, NAN, 2, -1, NAN, 0.5f, 8, NAN };
    for (bool desc : { false, true }) {
        VARDESC *arr = make_array(TY_FLOAT, (unsigned)in.size());
        for (size_t k = 0; k < in.size(); ++k)
            vw_set_f(elem(arr, (unsigned)k), in[k]);
        EXPECT_EQ(call_op("sort", nullptr, { arr, boolv(desc) }), 1);
        std::vector<float> got = floats_of(arr, (unsigned)in.size());
        // NaN is not equal to itself, so vectors holding NaNs would never compare equal. The NaNs
        // are counted, and the other values compared separately.
        auto nans = std::count_if(got.begin(), got.end(), [](float x) { return std::isnan(x); });
        EXPECT_EQ(nans, 4);
        std::vector<float> a, b;
        for (float x : got)
            if (!std::isnan(x))
                a.push_back(x);
        for (float x : in)
            if (!std::isnan(x))
                b.push_back(x);
        // Both sides are sorted before comparing, because the test asks only for the same values
        // and leaves their order in the array open. NaNs had to go first, since std::sort needs a
        // consistent order.
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b);
    }

    VARDESC *bools = make_array(TY_BOOL, 9);
    // True at indices 0, 3 and 6, which gives the three trues counted at the end.
    for (unsigned k = 0; k < 9; ++k)
        vw_set_u(elem(bools, k), k % 3 == 0);
    EXPECT_EQ(call_op("sort", nullptr, { bools }), 1);
    unsigned trues = 0;
    for (unsigned k = 0; k < 9; ++k) {
        // Checked for each element because the sum alone is not enough: a single slot holding 3
        // would also add up to three.
        EXPECT_LE(elem(bools, k)->value.w, 1u);
        trues += (unsigned)elem(bools, k)->value.w;
    }
    EXPECT_EQ(trues, 3u);
}

// A comparator that answers at random (also with values outside -1..2):
// the sort must end, stay inside the array and keep every element.
uint32_t chaos_seed = 1;
// Ignores its operands, so the same pair may get a different answer each time it is asked. The
// sequence still repeats from run to run, as the seed starts at a fixed value.
int chaos_compare(VARDESC *, VARDESC *, uintptr_t)
{
    chaos_seed = chaos_seed * 1664525u + 1013904223u;
    static const int answers[] = { -1, 0, 1, 2, 7, -9 };
    // Uses the upper half of the seed because the low bits of such a generator repeat after a
    // short cycle.
    return answers[(chaos_seed >> 16) % 6];
}

TEST_F(OpGeneral, SortSurvivesInconsistentComparator)
{
    // A local copy, so that bare_type keeps its empty compare slot for the other tests. It is
    // declared before the arrays because their elements point to it.
    TYPEDESC chaos = bare_type;
    chaos.compare = chaos_compare;
    // Covers the empty array and the single element, where there is nothing to compare, up to 500.
    // Odd sizes are sorted descending and even ones ascending.
    for (unsigned n : { 0u, 1u, 2u, 3u, 17u, 500u }) {
        HandArray arr(&chaos, n);
        EXPECT_EQ(call_op("sort", nullptr, { &arr.slot, boolv(n % 2 == 1) }), 1) << n;
        std::vector<uint32_t> got;
        for (unsigned k = 0; k < n; ++k)
            got.push_back(vw_u(AR_AT(arr.a, VARDESC, k)));
        // Once sorted, the values must be exactly 0..n-1 again, which shows that each element is
        // still there once.
        std::sort(got.begin(), got.end());
        for (unsigned k = 0; k < n; ++k)
            EXPECT_EQ(got[k], k) << "n " << n;
    }
    // Three elements, so that a comparison is really needed and the missing compare slot has to be
    // reported.
    HandArray bare(&bare_type, 3);
    EXPECT_EQ(call_op("sort", nullptr, { &bare.slot }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
}

} // namespace

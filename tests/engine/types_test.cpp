// The built-in types: text forms, comparisons, conversions, slot
// functions and code-file bytes.
#include "test_util.h"

#include <cmath>
#include <cstring>

using namespace qvtest;

namespace {

// Drives the built-in types through the function pointers in their type descriptors: text is
// parsed into fresh slots, printed back, compared, converted and turned into code-file records.
// Tables of rows hold the accepted and refused inputs, and refusals are checked by the return
// value together with the error number left in if_c_error. Numeric results are often read as raw
// 32-bit patterns, so a negative int or a float appears as its bits. The print style for floats is
// shared state, which is why the fixture puts it back after each test.
class Types : public EngineTest {
protected:
    void TearDown() override
    {
        // Two digits in style 1 print 1.5 as "1.50", the form the constructor test expects, so no
        // test may leave another setting behind.
        flt_set_style(2, 1);
        EngineTest::TearDown();
    }
    // Parses text as type ty into a fresh slot; returns 1/0 and the error.
    int parse(int ty, const char *t, VARDESC **out = nullptr)
    {
        VARDESC *v = make_value(ty);
        STRDESC in;
        st_ctoif(t, &in);
        // Cleared first, so an error number seen after a refusal was set by this parse and is not
        // left over from an earlier row.
        if_c_error = 0;
        int ok = TY(ty)->fromText(&in, v);
        // The slot is handed back even when parsing failed; callers read its value only after a 1.
        if (out)
            *out = v;
        return ok;
    }
};

TEST_F(Types, IntegerTexts)
{
    struct Row { int ty; const char *in; int ok; uint32_t value; };
    // Binary takes at most 16 digits: sixteen ones give 65535, seventeen are refused. Hex takes
    // eight, so the nine digits of 0x123456789 fail. A prefix without digits is an error, yet an
    // empty text or a lone "-" reads as 0.
    const std::vector<Row> rows = {
        { TY_INT, "0b1111111111111111", 1, 65535 },
        { TY_INT, "0b11111111111111111", 0, 0 },
        { TY_INT, "0B101", 1, 5 },
        { TY_INT, "0b", 0, 0 },
        { TY_INT, "0b102", 0, 0 },
        { TY_INT, "0x7fffffff", 1, 2147483647u },
        { TY_UINT, "0xFFFFFFFF", 1, 0xFFFFFFFFu },
        { TY_INT, "0x123456789", 0, 0 },
        { TY_INT, "0x", 0, 0 },
        { TY_INT, "0xg1", 0, 0 },
        { TY_INT, "12a", 0, 0 },
        { TY_INT, "1.5", 0, 0 },
        { TY_INT, "-", 1, 0 },
        { TY_INT, "", 1, 0 },
        { TY_INT, "+7", 1, 7 },
        { TY_INT, "-2147483648", 1, 0x80000000u },
        { TY_UINT, "4000000000", 1, 4000000000u },
        { TY_INT, "1-2", 0, 0 },
    };
    for (const Row &r : rows) {
        VARDESC *v;
        EXPECT_EQ(parse(r.ty, r.in, &v), r.ok) << r.in;
        // The value column of a refused row is only a filler, so the slot is not compared there.
        if (r.ok) {
            EXPECT_EQ(vw_u(v), r.value) << r.in;
        } else {
            EXPECT_EQ(if_c_error, E_BADTEXT) << r.in;
        }
    }
}

TEST_F(Types, IntegerTextForms)
{
    VARDESC *i = make_value(TY_INT, "-42");
    VARDESC *u = make_value(TY_UINT, "4294967295");
    EXPECT_EQ(text(i), "-42");
    EXPECT_EQ(text(u), "4294967295");
    // The most negative int has no positive counterpart in 32 bits, so a printer that simply
    // negated it would overflow.
    vw_set_i(i, INT32_MIN);
    EXPECT_EQ(text(i), "-2147483648");
    EXPECT_EQ(i->value.w >> 32, 0u); // the upper half stays clear
}

TEST_F(Types, FloatTexts)
{
    struct Row { const char *in; int ok; };
    // Missing digits are tolerated ("1e", "." and "-e5" all pass), but a second point, a second
    // exponent, a fraction in the exponent or a stray sign is refused.
    const std::vector<Row> rows = {
        { "1.5", 1 }, { "-2.25e3", 1 }, { "1e", 1 }, { ".", 1 }, { "-e5", 1 }, { "", 1 },
        { "1e+5", 1 }, { "3 junk", 1 }, { "1.2.3", 0 }, { "1e5e2", 0 }, { "1e2.5", 0 },
        { "1x", 0 }, { "1-2", 0 }, { "1e-+2", 0 },
    };
    for (const Row &r : rows) {
        EXPECT_EQ(parse(TY_FLOAT, r.in), r.ok) << r.in;
        if (!r.ok) {
            EXPECT_EQ(if_c_error, E_BADTEXT) << r.in;
        }
    }
    VARDESC *v;
    ASSERT_EQ(parse(TY_FLOAT, "3 junk", &v), 1); // a blank ends the text
    EXPECT_EQ(vw_f(v), 3.0f);
    ASSERT_EQ(parse(TY_FLOAT, "1e39", &v), 1); // clamped to the largest float
    // These are the bits of the largest finite float; the negative case below differs only in the
    // sign bit, so clamping keeps the sign.
    EXPECT_EQ(vw_u(v), 0x7F7FFFFFu);
    ASSERT_EQ(parse(TY_FLOAT, "-1e300", &v), 1);
    EXPECT_EQ(vw_u(v), 0xFF7FFFFFu);
}

TEST_F(Types, FloatTextForms)
{
    struct Row { float value; int digits; unsigned style; const char *out; };
    // Style 1 prints plain decimals and style 0 an exponent of three digits. A request for 12
    // digits is cut to 9, while 0 or a negative count gives 7. Negative zero keeps its sign.
    const std::vector<Row> rows = {
        { 2.5f, 2, 1, "2.50" },
        { 1000.0f, 3, 0, "1.000E+003" },
        { -0.5f, 1, 0, "-5.0E-001" },
        { 1.0f, 12, 1, "1.000000000" },
        { 1.0f, 0, 1, "1.0000000" },
        { 1.0f, -3, 1, "1.0000000" },
        { 3.0f, 8, 1, "3.00000000" },
        { 0.0f, 2, 1, "0.00" },
        { -0.0f, 2, 1, "-0.00" },
    };
    VARDESC *v = make_value(TY_FLOAT);
    for (const Row &r : rows) {
        flt_set_style(r.digits, r.style);
        vw_set_f(v, r.value);
        EXPECT_EQ(text(v), r.out) << r.value << " " << r.digits;
    }
    flt_set_style(2, 0xFFFFFFFFu); // style unchanged
    EXPECT_EQ(floatStyle, 1u);
    vw_set_f(v, INFINITY); // printed clamped, and stored back clamped
    // Printing changes the slot: the infinity stored above is replaced by the largest float, as
    // the bits checked next show.
    EXPECT_EQ(text(v), "340282346638528859811704183484516925440.00");
    EXPECT_EQ(vw_u(v), 0x7F7FFFFFu);
}

TEST_F(Types, BoolTextsAreTheNamedConstants)
{
    VARDESC *b = make_value(TY_BOOL, "TRUE");
    EXPECT_EQ(vw_u(b), 1u);
    EXPECT_EQ(text(b), "TRUE");
    vw_set_u(b, 0);
    EXPECT_EQ(text(b), "FALSE");
    // The value is stored directly because no text parses to it. Printing looks for a bool
    // constant equal to 7, finds none and returns null instead of a number.
    vw_set_u(b, 7); // no constant with that value
    EXPECT_EQ(vd_to_text(b), nullptr);
    EXPECT_EQ(if_c_error, E_BADVALUE);
    // The name must belong to a constant of type bool, and its case must match.
    EXPECT_EQ(parse(TY_BOOL, "PI"), 0); // a constant of another type
    EXPECT_EQ(parse(TY_BOOL, "true"), 0);
}

TEST_F(Types, Comparisons)
{
    struct Row { int ty; const char *a, *b; int expect; };
    // Bools are only equal or different: TRUE against FALSE gives 2, not 1. Strings compare by
    // their characters, and a string that is the beginning of another comes first, so "abc" is
    // below "abcd".
    const std::vector<Row> rows = {
        { TY_INT, "-1", "1", -1 },   { TY_INT, "5", "5", 0 },    { TY_UINT, "4294967295", "1", 1 },
        { TY_BOOL, "TRUE", "FALSE", 2 }, { TY_BOOL, "TRUE", "TRUE", 0 },
        { TY_FLOAT, "1.5", "2", -1 }, { TY_STR, "abc", "abcd", -1 }, { TY_STR, "b", "a", 1 },
    };
    for (const Row &r : rows) {
        VARDESC *a = make_value(r.ty, r.a), *b = make_value(r.ty, r.b);
        EXPECT_EQ(TY(r.ty)->compare(a, b, 2), r.expect) << r.a << " " << r.b;
    }
    VARDESC *n = make_value(TY_FLOAT), *one = make_value(TY_FLOAT, "1");
    vw_set_f(n, NAN);
    // Not-a-number is neither below, equal to nor above 1, so both argument orders give the
    // unordered result 2.
    EXPECT_EQ(TY(TY_FLOAT)->compare(n, one, 2), 2);
    EXPECT_EQ(TY(TY_FLOAT)->compare(one, n, 2), 2);
    // Blocks have no comparison at all, so a caller must test the pointer before using it.
    EXPECT_EQ(TY(TY_BLOCK)->compare, nullptr);
}

TEST_F(Types, Conversions)
{
    struct Row { int from; const char *in; int to; uint32_t bits; };
    // Between int and uint values are clamped: -5 becomes 0 and 4000000000 becomes 2147483647.
    // From float the fraction is dropped, and uint wraps instead of clamping: -1.5 becomes -1,
    // stored as 0xFFFFFFFF, and 5e9 keeps its low 32 bits, 705032704. As a float, 4294967295
    // rounds up to 2 to the power 32, bits 0x4F800000.
    const std::vector<Row> rows = {
        { TY_INT, "-5", TY_UINT, 0 },
        { TY_UINT, "4000000000", TY_INT, 2147483647 },
        { TY_UINT, "7", TY_INT, 7 },
        { TY_INT, "-7", TY_BOOL, 1 },
        { TY_INT, "0", TY_BOOL, 0 },
        { TY_BOOL, "TRUE", TY_FLOAT, 0x3F800000 },
        { TY_BOOL, "TRUE", TY_INT, 1 },
        { TY_INT, "-3", TY_FLOAT, 0xC0400000 },
        { TY_UINT, "4294967295", TY_FLOAT, 0x4F800000 },
        { TY_FLOAT, "-1.5", TY_UINT, 0xFFFFFFFF },
        { TY_FLOAT, "-1.9", TY_INT, 0xFFFFFFFF },
        { TY_FLOAT, "2.9", TY_INT, 2 },
        { TY_FLOAT, "1e10", TY_INT, 0x80000000 }, // outside int: the processor's value
        { TY_FLOAT, "5e9", TY_UINT, (uint32_t)5000000000ull },
        { TY_FLOAT, "0", TY_BOOL, 0 },
        { TY_STR, "0x10", TY_INT, 16 },
        { TY_STR, "2.5", TY_FLOAT, 0x40200000 },
    };
    for (const Row &r : rows) {
        VARDESC *src = make_value(r.from, r.in), *dst = make_value(r.to);
        ASSERT_EQ(convert_or_assign(src, dst), 1) << r.in;
        EXPECT_EQ(vw_u(dst), r.bits) << r.in << " -> " << r.to;
        EXPECT_EQ(dst->value.w >> 32, 0u);
    }
    VARDESC *n = make_value(TY_FLOAT), *b = make_value(TY_BOOL);
    vw_set_f(n, NAN);
    ASSERT_EQ(convert_or_assign(n, b), 1);
    EXPECT_EQ(vw_u(b), 1u); // not-a-number counts as true

    // The string starts with text in it to show that a conversion replaces the old contents and
    // does not append to them.
    VARDESC *s = make_value(TY_STR, "old text");
    ASSERT_EQ(convert_or_assign(make_value(TY_INT, "-12"), s), 1);
    EXPECT_EQ(text(s), "-12");
    ASSERT_EQ(convert_or_assign(make_value(TY_BOOL, "FALSE"), s), 1);
    EXPECT_EQ(text(s), "FALSE");

    // Two failures are told apart: str to int exists but the text is bad, while str to bool has no
    // conversion function at all.
    EXPECT_EQ(convert_or_assign(make_value(TY_STR, "12a"), make_value(TY_INT)), 0);
    EXPECT_EQ(if_c_error, E_BADTEXT);
    EXPECT_EQ(convert_or_assign(make_value(TY_STR, "1"), make_value(TY_BOOL)), 0);
    EXPECT_EQ(if_c_error, E_CANTCONVERT);
    EXPECT_EQ(convert_or_assign(make_value(TY_BLOCK), make_value(TY_BLOCK)), 1);
    EXPECT_EQ(converted(TY(TY_BLOCK), TY(TY_STR)), nullptr);
    EXPECT_EQ(converted(TY(TY_INT), nullptr), nullptr);
}

TEST_F(Types, ConversionFromAStrThatIsNotLiveFailsCleanly)
{
    VARDESC *s = vd_create_var(nullptr, TY(TY_STR), 0); // declared, never created
    VARDESC *i = make_value(TY_INT);
    // A str needs its descriptor both as source and as destination, so each direction must notice
    // the uncreated slot before using it.
    EXPECT_EQ(convert_or_assign(s, i), 0);
    EXPECT_EQ(if_c_error, E_NOTINIT);
    EXPECT_EQ(convert_or_assign(i, s), 0);
    EXPECT_EQ(if_c_error, E_NOTINIT);
}

TEST_F(Types, StrCapacityAndLifecycle)
{
    VARDESC *s = make_value(TY_STR);
    STRDESC *sd = (STRDESC *)s->value.p;
    EXPECT_EQ(sd->limit - sd->begin, 256);
    std::string longer(300, 'x');
    STRDESC in;
    st_ctoif(longer.c_str(), &in);
    // The 300 characters do not fit; the text is cut at the capacity of 256.
    TY(TY_STR)->fromText(&in, s);
    EXPECT_EQ(sd->end - sd->begin, 256);
    // The slot functions take an array of slot pointers and a count, so a single slot is passed
    // through a one-element array.
    VARDESC *p = s;
    ASSERT_EQ(TY(TY_STR)->reset(0, &p, 1), 1);
    EXPECT_EQ(sd->end, sd->begin);
    TY(TY_STR)->fromText(&in, s);
    // After the reset the same descriptor is still in use but takes one byte less: the text that
    // filled 256 bytes now stops at 255.
    EXPECT_EQ(sd->end - sd->begin, 255);

    // Creating over a live value and destroying twice are errors.
    EXPECT_EQ(TY(TY_STR)->create(0, &p, 1), 0);
    EXPECT_EQ(if_c_error, E_BADINIT);
    // The refused create left the value live, so the first destroy succeeds and only the second
    // finds nothing to destroy.
    ASSERT_EQ(TY(TY_STR)->destroy(0, &p, 1), 1);
    EXPECT_EQ(TY(TY_STR)->destroy(0, &p, 1), 0);
    EXPECT_EQ(if_c_error, E_DELEMPTY);
    VARDESC *i = make_value(TY_INT, "1");
    p = i;
    ASSERT_EQ(TY(TY_INT)->destroy(0, &p, 1), 1);
    EXPECT_EQ(TY(TY_INT)->destroy(0, &p, 1), 0);
    EXPECT_EQ(if_c_error, E_DELEMPTY);
}

TEST_F(Types, CreatingAStrKeepsTheErrorNumber)
{
    // An onerror block reads the error it handles after its temporaries,
    // strings among them, were created.
    if_c_error = E_DIVZERO;
    VARDESC *s = vd_create_const(TY(TY_STR));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(if_c_error, E_DIVZERO);
}

TEST_F(Types, StrTextFormEscapes)
{
    VARDESC *s = make_value(TY_STR, "a\nb{c\"");
    // The newline and the opening brace are escaped, while the double quote is printed as it is.
    EXPECT_EQ(text(s), "a\\nb\\{c\"");
}

TEST_F(Types, SaveAndLoad)
{
    VARDESC out;
    VARDESC *i = make_value(TY_INT, "-2");
    ASSERT_EQ(TY(TY_INT)->save(&out, i), 1);
    // In a saved record the type field carries the number of bytes, not a descriptor: 4 for an
    // int, and 3 for "hi" with its closing zero.
    EXPECT_EQ((uintptr_t)out.type, 4u);
    // -2 is 0xFFFFFFFE, written with the lowest byte first.
    EXPECT_EQ(memcmp(out.value.p, "\xfe\xff\xff\xff", 4), 0);
    EXPECT_FALSE(out.flags & VF_EMPTY);

    VARDESC *s = make_value(TY_STR, "hi");
    ASSERT_EQ(TY(TY_STR)->save(&out, s), 1);
    EXPECT_EQ((uintptr_t)out.type, 3u);
    EXPECT_STREQ((const char *)out.value.p, "hi");

    // A loaded string keeps the reader's buffer; destroying frees it.
    char *bytes = (char *)malloc(3);
    memcpy(bytes, "hi", 3);
    VARDESC in;
    memset(&in, 0, sizeof in);
    in.value.p = bytes;
    in.type = (TYPEDESC *)(uintptr_t)3;
    VARDESC *l = vd_create_var(nullptr, TY(TY_STR), 0);
    ASSERT_EQ(TY(TY_STR)->load(&in, l), 1);
    EXPECT_EQ(text(l), "hi");
    EXPECT_EQ(vd_delete(l), 1);

    // Blocks: the empty block and a folded block survive save and load.
    VARDESC *b = make_value(TY_BLOCK);
    ASSERT_EQ(TY(TY_BLOCK)->save(&out, b), 1);
    // A block is saved as three 32-bit words. The first is the byte offset into the code, the last
    // is 1 for a folded block, and the empty block has offset 0 with all ones in the second.
    uint32_t w[3];
    memcpy(w, out.value.p, 12);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 0xFFFFFFFFu);
    VARDESC loaded;
    memset(&loaded, 0, sizeof loaded);
    in.value.p = w;
    in.type = (TYPEDESC *)(uintptr_t)12;
    in.flags = 0;
    ASSERT_EQ(TY(TY_BLOCK)->load(&in, &loaded), 1);
    // The empty block has no code of its own, so it loads as the address of a shared function.
    EXPECT_EQ(loaded.value.p, (void *)run_empty_block);
    EXPECT_TRUE(in.flags & VF_EMPTY); // the reader frees the bytes

    CodeBuilder cb;
    cb.begin();
    cb.begin();
    // The inner block begins one word after the outer one, so its offset is not zero.
    CODEWORD *second = cb.end();
    b->value.p = second;
    b->flags |= VF_FOLDED;
    ASSERT_EQ(TY(TY_BLOCK)->save(&out, b), 1);
    memcpy(w, out.value.p, 12);
    EXPECT_EQ(w[0], 4u); // one word in, counted as 4 bytes
    EXPECT_EQ(w[2], 1u);
    memset(&loaded, 0, sizeof loaded);
    // The previous load set VF_EMPTY in this record, so the flags are cleared before it is used
    // again.
    in.flags = 0;
    ASSERT_EQ(TY(TY_BLOCK)->load(&in, &loaded), 1);
    EXPECT_EQ(loaded.value.p, second);
    EXPECT_TRUE(loaded.flags & VF_FOLDED);
    EXPECT_TRUE(loaded.flags & VF_BLOCK);

    // An offset outside the written code or between words is refused.
    for (uint32_t bad : { 6u, 4000u }) {
        w[0] = bad;
        w[1] = 0;
        in.flags = 0;
        EXPECT_EQ(TY(TY_BLOCK)->load(&in, &loaded), 0) << bad;
        EXPECT_EQ(if_c_error, E_BADRECORD);
    }
}

TEST_F(Types, ConstructorsDeclareOrConvert)
{
    VARDESC *x = vd_create_var("x", TY(TY_INT), 0);
    VARDESC *init = make_value(TY_INT, "9");
    // Without a result slot the constructor declares: its arguments are a variable and the initial
    // value. With a result slot, as below, it converts its argument into that slot.
    EXPECT_EQ(call_op("int", nullptr, { x, init }), 1);
    EXPECT_EQ(vw_i(x), 9);
    VARDESC *r = make_value(TY_INT);
    EXPECT_EQ(call_op("int", r, { make_value(TY_STR, "0x20") }), 1);
    EXPECT_EQ(vw_i(r), 32);
    VARDESC *s = make_value(TY_STR);
    EXPECT_EQ(call_op("str", s, { make_value(TY_FLOAT, "1.5") }), 1);
    EXPECT_EQ(text(s), "1.50");

    // Each built-in type knows its constructor, the operation of its name.
    for (unsigned i = 0; i < TY_BUILTIN_COUNT; ++i) {
        OPERDESC *op = op_find(TY(i)->name);
        // Must stop the test on failure, since the checks below read through op.
        ASSERT_NE(op, nullptr) << TY(i)->name;
        EXPECT_EQ(TY(i)->ctorOp, op);
        EXPECT_EQ(op->retType, TY(i));
        EXPECT_STREQ(ty_display_name(TY(i)), TY(i)->name);
    }
}

} // namespace

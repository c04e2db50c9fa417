// Variables, constant slots, declarations and values set from texts.
#include "test_util.h"

using namespace qvtest;

namespace {

using Values = EngineTest;

// A name must survive being written out and scanned again, so anything the scanner would split or
// read as a number is refused.
TEST_F(Values, NameChecks)
{
    struct Row { const char *name; int ok; };
    // The empty name passes, and so do bytes outside ASCII. A digit is refused only at the start.
    // The literal holding \x0E is split in two because a following b would be read as another hex
    // digit.
    const std::vector<Row> rows = {
        { "a.b", 0 }, { "x y", 0 }, { "1x", 0 }, { "-x", 0 }, { "+x", 0 }, { "a;b", 0 },
        { "a`", 0 },  { "a\"", 0 }, { "f(x)", 0 }, { "a[1]", 0 }, { "{", 0 }, { "a,b", 0 },
        { "a:b", 0 }, { "_1/PI", 1 }, { "", 1 }, { "x1", 1 }, { "имя", 1 },
        // Control bytes are blanks to the scanner: "int a\tb ;" would read
        // back as two names, "a\t" as "a".
        { "a\tb", 0 }, { "a\x0E" "b", 0 }, { "ab\t", 0 }, { "\ta", 0 }, { "a\nb", 0 },
        { "a\rb", 0 }, { "a\x01", 0 }, { "a\x1F", 0 }, { "a$b", 1 },
    };
    for (const Row &r : rows) {
        // Reset for each row, so that the 0 expected for a good name proves the check leaves the
        // error number alone.
        if_c_error = 0;
        EXPECT_EQ(nm_check(r.name), r.ok) << r.name;
        EXPECT_EQ(if_c_error, r.ok ? 0 : E_BADNAME) << r.name;
    }
}

TEST_F(Values, VariablesAndTheirNames)
{
    VARDESC *a = vd_create_var("alpha", TY(TY_INT), 0);
    ASSERT_NE(a, nullptr);
    // Declaring only reserves the slot; it holds no live value until its type creates one.
    EXPECT_TRUE(a->flags & VF_EMPTY);
    // While this flag is set vd_name returns the stored name; otherwise it builds one from the
    // slot's place in the page, "var_0" for the first.
    vd_names_known = 1;
    EXPECT_STREQ(vd_name(a), "alpha");
    vd_names_known = 0;

    // Taken names: a variable, a type, an operation, a constant.
    for (const char *taken : { "alpha", "float", "int", "PI" }) {
        EXPECT_EQ(vd_create_var(taken, TY(TY_INT), 0), nullptr) << taken;
        EXPECT_EQ(if_c_error, E_SAMENAMETYPE) << taken;
    }
    EXPECT_STREQ(vd_name(a), "var_0"); // names unknown: generated
    EXPECT_EQ(vd_create_var("bad name", TY(TY_INT), 0), nullptr);
    EXPECT_EQ(if_c_error, E_BADNAME);

    // A removed declaration's slot is reused before the page grows.
    VARDESC *b = vd_create_var("beta", TY(TY_INT), 1);
    EXPECT_TRUE(b->flags & VF_ARRAY);
    // A null type marks the slot as free, and the next declaration takes it over, even with
    // another type.
    a->type = nullptr;
    char *top = var_page->top;
    VARDESC *c = vd_create_var("gamma", TY(TY_UINT), 0);
    EXPECT_EQ(c, a);
    EXPECT_EQ(var_page->top, top);
    vd_set_name(c, "a_name_that_is_much_longer_than_thirty_three");
    vd_names_known = 1;
    // Stored names are cut to 33 characters.
    EXPECT_EQ(strlen(vd_name(c)), 33u);
    vd_names_known = 0;
}

TEST_F(Values, PagesFillUp)
{
    // The variable page starts empty here, so its new limit is counted from the beginning. The
    // constant page below is measured from its current top, which leaves room for one more slot
    // whatever it already holds.
    var_page->limit = var_page->begin + 2 * sizeof(VARDESC);
    EXPECT_NE(vd_create_var(nullptr, TY(TY_INT), 0), nullptr);
    EXPECT_NE(vd_create_var(nullptr, TY(TY_INT), 0), nullptr);
    EXPECT_EQ(vd_create_var(nullptr, TY(TY_INT), 0), nullptr);
    EXPECT_EQ(if_c_error, E_VARSFULL);

    const_page->limit = const_page->top + sizeof(VARDESC);
    EXPECT_NE(vd_create_const(TY(TY_INT)), nullptr);
    EXPECT_EQ(vd_create_const(TY(TY_INT)), nullptr);
    EXPECT_EQ(if_c_error, E_CONSTFULL);
}

TEST_F(Values, DeclarationsWithValuesAndArrays)
{
    VARDESC *x = vd_create_var("x", TY(TY_STR), 0);
    VARDESC *y = vd_create_var("y", TY(TY_STR), 0);
    VARDESC *arr = vd_create_var("arr", TY(TY_STR), 1);
    VARDESC *size = make_value(TY_UINT, "3");
    VARDESC *hello = make_value(TY_STR, "hello");
    // A variable may be followed by its initial value, as x is by hello. The all-ones pointer
    // comes ahead of an array's size and slot. No value stands between y and that marker, so y
    // starts as an empty string.
    VARDESC *p[] = { x, hello, y, (VARDESC *)QV_ALLONES, size, arr };
    ASSERT_EQ(mvarinit(nullptr, p, 6, TY(TY_STR)), 1);
    EXPECT_EQ(text(x), "hello");
    EXPECT_EQ(text(y), "");
    ARRAY *a = vd_array(arr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ar_count(a), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        // Exact equality also proves that VF_EMPTY is clear: the elements are live at once.
        EXPECT_EQ(elem(arr, i)->flags, VF_ELEM);
        EXPECT_EQ(text(elem(arr, i)), "");
    }
    // Declaring an array over a live one is an error.
    EXPECT_EQ(mvarinit(nullptr, p + 3, 3, TY(TY_STR)), 0);
    // p + 3 passes just the array's part of the list, and its array is still live from the first
    // call.
    EXPECT_EQ(if_c_error, E_BADINIT);
    // An empty list succeeds and changes nothing.
    EXPECT_EQ(mvarinit(nullptr, p, 0, TY(TY_STR)), 1);
}

TEST_F(Values, ArraySizeLimits)
{
    struct Row { uint32_t size; int ok; };
    // Sizes from 1 up to 0x100000, which is 1048576 elements, are accepted; 0 and one more than
    // the maximum are not.
    for (Row r : { Row{ 0, 0 }, Row{ 0x100001, 0 }, Row{ 0x100000, 1 }, Row{ 1, 1 } }) {
        // Each row needs its own array, since declaring over a live one would fail for a different
        // reason.
        VARDESC *arr = vd_create_var(nullptr, TY(TY_INT), 1);
        VARDESC *size = make_value(TY_UINT);
        vw_set_u(size, r.size);
        VARDESC *p[] = { (VARDESC *)QV_ALLONES, size, arr };
        EXPECT_EQ(mvarinit(nullptr, p, 3, TY(TY_INT)), r.ok) << r.size;
        if (!r.ok) {
            EXPECT_EQ(if_c_error, E_BADVALUE);
        }
        // Deleting succeeds even where the size was refused and no elements were ever made.
        EXPECT_EQ(vd_delete(arr), 1);
    }
}

TEST_F(Values, DeleteReleasesArraysAndSkipsUntypedSlots)
{
    VARDESC *arr = make_array(TY_STR, 4);
    ASSERT_EQ(vd_delete(arr), 1);
    EXPECT_TRUE(arr->flags & VF_EMPTY);
    EXPECT_EQ(vd_array(arr), nullptr);
    EXPECT_EQ(if_c_error, E_NOTINIT);
    // All zero, so its type is null and there is no destroy function to call; the slot is still
    // marked empty.
    VARDESC untyped = {};
    EXPECT_EQ(vd_delete(&untyped), 1);
    EXPECT_TRUE(untyped.flags & VF_EMPTY);
}

TEST_F(Values, SetFromText)
{
    VARDESC *i = make_var(TY_INT, "1");
    EXPECT_EQ(vd_set_from_text("0x10", i), 1);
    EXPECT_EQ(vw_i(i), 16);
    VARDESC *b = make_var(TY_BOOL);
    EXPECT_EQ(vd_set_from_text("TRUE", b), 1);
    EXPECT_EQ(vw_u(b), 1u);
    VARDESC *s = make_var(TY_STR);
    EXPECT_EQ(vd_set_from_text("a\\nb", s), 1); // unescaped
    // Read straight from the buffer, because text() would escape the newline again and hide
    // whether it had been unescaped.
    EXPECT_EQ(std::string(((STRDESC *)s->value.p)->begin), "a\nb");
    // Long outside text is cut to 256 bytes.
    std::string longer(1000, 'z');
    EXPECT_EQ(vd_set_from_text(longer.c_str(), s), 1);
    EXPECT_EQ(((STRDESC *)s->value.p)->end - ((STRDESC *)s->value.p)->begin, 256);
    // A slot without a live value is refused.
    VARDESC *dead = vd_create_var(nullptr, TY(TY_STR), 0);
    EXPECT_EQ(vd_set_from_text("x", dead), 0);
    VARDESC *arr = make_array(TY_INT, 2);
    // An array has no single value to set, so it is refused although its elements are ints.
    EXPECT_EQ(vd_set_from_text("1", arr), 0);
}

TEST_F(Values, SlotsOfAnotherTypeAreNotReadAsStringsOrRunAsBlocks)
{
    // Only a damaged code file can hand an operation such a slot.
    VARDESC *i = make_value(TY_INT, "12345");
    // The type is checked before the value is used; otherwise 12345 would be followed as the
    // address of a string descriptor.
    EXPECT_EQ(vd_str(i), nullptr);
    EXPECT_EQ(if_c_error, E_BADTYPE);
    EXPECT_EQ(call_op("length", make_value(TY_UINT), { i }), 0);
    EXPECT_EQ(call_op("exec", nullptr, { i }), 0);
    EXPECT_EQ(if_c_error, E_BADTYPE);
    EXPECT_NE(vd_str(make_value(TY_STR, "ok")), nullptr);
}

TEST_F(Values, CopyValue)
{
    VARDESC *src = make_value(TY_STR, "copy me");
    // The destination is declared but not created, so the copy has to make it live as well as fill
    // it.
    VARDESC *dst = vd_create_var(nullptr, TY(TY_STR), 0);
    ASSERT_EQ(vd_copy_value(src, dst), 1);
    EXPECT_EQ(text(dst), "copy me");
    // Each slot has its own string descriptor, so changing or destroying one does not touch the
    // other.
    EXPECT_NE(dst->value.p, src->value.p);
    EXPECT_EQ(vd_copy_value(src, make_value(TY_INT)), 0);
}

} // namespace

// Variables, constants, declarations and the constants file.
#include "test_util.h"

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "const_table.h"

using namespace qvtest;

namespace {

using Values = EngineTest;

TEST_F(Values, NameChecks)
{
    struct Row { const char *name; int ok; };
    const std::vector<Row> rows = {
        { "a.b", 0 }, { "x y", 0 }, { "1x", 0 }, { "-x", 0 }, { "+x", 0 }, { "a;b", 0 },
        { "a`", 0 },  { "a\"", 0 }, { "f(x)", 0 }, { "a[1]", 0 }, { "{", 0 }, { "a,b", 0 },
        { "a:b", 0 }, { "_1/PI", 1 }, { "", 1 }, { "x1", 1 }, { "имя", 1 },
    };
    for (const Row &r : rows) {
        if_c_error = 0;
        EXPECT_EQ(nm_check(r.name), r.ok) << r.name;
        EXPECT_EQ(if_c_error, r.ok ? 0 : E_BADNAME) << r.name;
    }
}

TEST_F(Values, VariablesAndTheirNames)
{
    VARDESC *a = vd_create_var("alpha", TY(TY_INT), 0);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->flags & VF_EMPTY);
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
    a->type = nullptr;
    char *top = var_page->top;
    VARDESC *c = vd_create_var("gamma", TY(TY_UINT), 0);
    EXPECT_EQ(c, a);
    EXPECT_EQ(var_page->top, top);
    vd_set_name(c, "a_name_that_is_much_longer_than_thirty_three");
    vd_names_known = 1;
    EXPECT_EQ(strlen(vd_name(c)), 33u);
    vd_names_known = 0;
}

TEST_F(Values, PagesFillUp)
{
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
    VARDESC *p[] = { x, hello, y, (VARDESC *)QV_ALLONES, size, arr };
    ASSERT_EQ(mvarinit(nullptr, p, 6, TY(TY_STR)), 1);
    EXPECT_EQ(text(x), "hello");
    EXPECT_EQ(text(y), "");
    ARRAY *a = vd_array(arr);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(ar_count(a), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(elem(arr, i)->flags, VF_ELEM);
        EXPECT_EQ(text(elem(arr, i)), "");
    }
    // Declaring an array over a live one is an error.
    EXPECT_EQ(mvarinit(nullptr, p + 3, 3, TY(TY_STR)), 0);
    EXPECT_EQ(if_c_error, E_BADINIT);
    EXPECT_EQ(mvarinit(nullptr, p, 0, TY(TY_STR)), 1);
}

TEST_F(Values, ArraySizeLimits)
{
    struct Row { uint32_t size; int ok; };
    for (Row r : { Row{ 0, 0 }, Row{ 0x100001, 0 }, Row{ 0x100000, 1 }, Row{ 1, 1 } }) {
        VARDESC *arr = vd_create_var(nullptr, TY(TY_INT), 1);
        VARDESC *size = make_value(TY_UINT);
        vw_set_u(size, r.size);
        VARDESC *p[] = { (VARDESC *)QV_ALLONES, size, arr };
        EXPECT_EQ(mvarinit(nullptr, p, 3, TY(TY_INT)), r.ok) << r.size;
        if (!r.ok) {
            EXPECT_EQ(if_c_error, E_BADVALUE);
        }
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
    EXPECT_EQ(std::string(((STRDESC *)s->value.p)->begin), "a\nb");
    // Long outside text is cut to 256 bytes.
    std::string longer(1000, 'z');
    EXPECT_EQ(vd_set_from_text(longer.c_str(), s), 1);
    EXPECT_EQ(((STRDESC *)s->value.p)->end - ((STRDESC *)s->value.p)->begin, 256);
    // A slot without a live value is refused.
    VARDESC *dead = vd_create_var(nullptr, TY(TY_STR), 0);
    EXPECT_EQ(vd_set_from_text("x", dead), 0);
    VARDESC *arr = make_array(TY_INT, 2);
    EXPECT_EQ(vd_set_from_text("1", arr), 0);
}

TEST_F(Values, SlotsOfAnotherTypeAreNotReadAsStringsOrRunAsBlocks)
{
    // Only a damaged code file can hand an operation such a slot.
    VARDESC *i = make_value(TY_INT, "12345");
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
    VARDESC *dst = vd_create_var(nullptr, TY(TY_STR), 0);
    ASSERT_EQ(vd_copy_value(src, dst), 1);
    EXPECT_EQ(text(dst), "copy me");
    EXPECT_NE(dst->value.p, src->value.p);
    EXPECT_EQ(vd_copy_value(src, make_value(TY_INT)), 0);
}

TEST_F(Values, DiscardConstantsAboveTheMark)
{
    const_page->mark = const_page->top;
    VARDESC *a = make_value(TY_STR, "a");
    make_value(TY_INT, "1");
    const_discard_above_mark();
    EXPECT_EQ(const_page->top, const_page->mark);
    EXPECT_TRUE(a->flags & VF_EMPTY);
    const_page->mark = const_page->begin;
}

// ---- the constants file -------------------------------------------------------

// Runs in a directory of its own, so that no other test sees the file.
class ConstFile : public ::testing::Test {
protected:
    ScratchCwd cwd_;
    void SetUp() override { cwd_.enter(); }
    void TearDown() override
    {
        env_release(1);
        ext_free_tables();
        cwd_.leave();
    }
    void load(const std::string &content)
    {
        std::ofstream(CONST_FILE, std::ios::binary) << content;
        ASSERT_EQ(env_init_default(), 1);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (CONSTDESC *c = AR_BEGIN(const_table, CONSTDESC); c < AR_TOP(const_table, CONSTDESC); ++c)
            out.push_back(std::string(c->name) + (c->alias ? "/" + std::string(c->alias) : ""));
        return out;
    }
};

TEST_F(ConstFile, MissingFileKeepsTheBuiltInTable)
{
    ASSERT_EQ(env_init_default(), 1);
    EXPECT_TRUE(const_is_builtin());
    EXPECT_EQ(ar_count(const_table), 34u);
}

TEST_F(ConstFile, RecordsCommentsAndRemainders)
{
    load("` a comment\nx\nint\n42\nANSWER\nREPLY\n\n`another\ny\nfloat\n2.5\nHALF\n-\n"
         "z\nint\n1\nONE\n");
    EXPECT_EQ(names(), (std::vector<std::string>{ "ANSWER/REPLY", "HALF" }));
    EXPECT_EQ(const_find("REPLY")->value, 42u);
    EXPECT_EQ(const_find("HALF")->type, ty_find("float"));
    EXPECT_EQ(const_find("PI"), nullptr); // the file replaces the built-in table
}

TEST_F(ConstFile, WindowsLineEndsAndBadRecords)
{
    // An unknown type and a bad value drop their records; the next ones
    // are read correctly.
    load("x\r\nnosuchtype\r\n1\r\nA\r\n-\r\n"
         "x\r\nint\r\n12a\r\nB\r\n-\r\n"
         "x\r\nuint\r\n7\r\nC\r\n-\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{ "C" }));
    EXPECT_EQ(const_find("C")->value, 7u);
}

TEST_F(ConstFile, AllRecordsFailingLeaveAnEmptyTable)
{
    load("x\nnosuchtype\n1\nA\n-\n");
    EXPECT_FALSE(const_is_builtin());
    EXPECT_EQ(ar_count(const_table), 0u);
}

TEST_F(ConstFile, NamedValuesOfAType)
{
    load("+int\nbool\n0\nNO\n-\n+int\nbool\n1\nYES\nOUI\n");
    TYPEDESC *b = ty_find("bool");
    EXPECT_EQ(b->namedFirst, 0u);
    EXPECT_EQ(b->namedCount, 2u);
    VARDESC v = {};
    v.type = b;
    vw_set_u(&v, 1);
    EXPECT_STREQ(vd_to_text(&v), "OUI"); // the alias is the text form
}

TEST_F(ConstFile, StrConstantsAreOwnedAndScalarMismatchDropped)
{
    // A str constant owns its string (freed with the table); a record whose
    // parse type is scalar but whose type is str is dropped.
    load("x\nstr\nhello there\nGREETING\n-\n+int\nstr\n5\nBAD\n-\n");
    EXPECT_EQ(names(), (std::vector<std::string>{ "GREETING" }));
    CONSTDESC *g = const_find("GREETING");
    EXPECT_STREQ(((STRDESC *)g->value)->begin, "hello there");

    // Setting a variable from the constant's name copies the text.
    main_block_init();
    VARDESC *s = make_var(TY_STR);
    ASSERT_EQ(vd_set_from_text("GREETING", s), 1);
    EXPECT_NE(s->value.p, (void *)g->value);
    EXPECT_EQ(text(s), "hello there");
    env_clear_values();
}

} // namespace

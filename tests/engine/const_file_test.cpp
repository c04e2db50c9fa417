// The constants file "littable.set" in the working directory: its records
// replace the built-in table; a file that is missing, not a regular file or
// unreadable keeps the built-in table.  And the constants page above its
// mark.
#include "test_util.h"

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "const_table.h"
#include "ty_table.h"

using namespace qvtest;

namespace {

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

// The built-in table is in force, and a program naming its constants
// compiles and runs.
void expect_builtin_constants()
{
    ASSERT_EQ(env_init_default(), 1);
    EXPECT_TRUE(const_is_builtin());
    EXPECT_EQ(const_find("ONE"), nullptr); // nothing of the file
    message_hook = capture_hook;
    Outcome o = compile_run("bool b TRUE; puts b;");
    message_hook = nullptr;
    EXPECT_EQ(o.compile, 0);
    EXPECT_EQ(o.run, 0);
    EXPECT_EQ(o.out, "TRUE \n");
}

const char *const ONE_RECORD = "x\nint\n1\nONE\n-\n";

TEST_F(ConstFile, DirectoryOfThatNameKeepsTheBuiltInTable)
{
    ASSERT_EQ(mkdir(CONST_FILE, 0755), 0);
    expect_builtin_constants();
}

TEST_F(ConstFile, UnreadableFileKeepsTheBuiltInTable)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a file whatever its mode";
    std::ofstream(CONST_FILE, std::ios::binary) << ONE_RECORD;
    ASSERT_EQ(chmod(CONST_FILE, 0), 0);
    expect_builtin_constants();
}

// ---- the constants page above its mark ------------------------------------------

using ConstPage = EngineTest;

TEST_F(ConstPage, DiscardConstantsAboveTheMark)
{
    const_page->mark = const_page->top;
    VARDESC *a = make_value(TY_STR, "a");
    make_value(TY_INT, "1");
    const_discard_above_mark();
    EXPECT_EQ(const_page->top, const_page->mark);
    EXPECT_TRUE(a->flags & VF_EMPTY);
    const_page->mark = const_page->begin;
}

} // namespace

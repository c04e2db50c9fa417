// The str type's pool of strings: destroyed str values hand their strings
// to the next creates, which must find them exactly as a new string is
// (every byte zero, the full capacity); strings the pool cannot vouch for
// are freed instead.  Programs that make and drop strings in every way
// print what they printed before the pool.
#include "test_util.h"
#include "cf_file.h"

#include <cstring>

using namespace qvtest;

namespace {

class StrPool : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ty_str_pool_free();
    }
    // A str slot of the constants page, created by the type.
    VARDESC *make() { return make_value(TY_STR); }
    static STRDESC *str_of(VARDESC *v) { return (STRDESC *)v->value.p; }
    static void destroy(VARDESC *v)
    {
        ASSERT_EQ(TY(TY_STR)->destroy(0, &v, 1), 1);
    }
    static void set(VARDESC *v, const std::string &t)
    {
        STRDESC in;
        st_ctoif(t.c_str(), &in);
        ASSERT_EQ(TY(TY_STR)->fromText(&in, v), 1);
    }
};

// A string as st_crea makes one: capacity 256, nothing in it, every byte of
// the buffer (the one at the limit too) zero.
::testing::AssertionResult as_new(const STRDESC *s)
{
    if (s->limit - s->begin != 256)
        return ::testing::AssertionFailure() << "capacity " << (s->limit - s->begin);
    if (s->end != s->begin || s->cursor != s->begin)
        return ::testing::AssertionFailure() << "end or cursor not at begin";
    if ((s->kind & ST_KINDMASK) != ST_OWNED)
        return ::testing::AssertionFailure() << "kind " << (int)s->kind;
    for (int i = 0; i <= 256; ++i)
        if (s->begin[i])
            return ::testing::AssertionFailure() << "byte " << i << " is " << (int)s->begin[i];
    return ::testing::AssertionSuccess();
}

TEST_F(StrPool, ADestroyedStringComesBackAsANewOne)
{
    // Texts that leave bytes behind in every way: a full string, one cut by
    // a shorter copy (st_dup leaves the old tail past the new zero), one
    // padded to the limit.
    struct Case {
        const char *what;
        void (*fill)(VARDESC *v);
    };
    const std::vector<Case> cases = {
        { "256 characters", [](VARDESC *v) { set(v, std::string(256, 'a')); } },
        { "more than fits", [](VARDESC *v) { set(v, std::string(400, 'b')); } },
        { "cut by a shorter copy",
          [](VARDESC *v) {
              set(v, "a long text that stays behind");
              STRDESC in;
              st_ctoif("ab", &in);
              st_dup(str_of(v), &in);
          } },
        { "padded to the limit",
          [](VARDESC *v) {
              set(v, "x");
              st_fend(str_of(v));
          } },
        { "empty", [](VARDESC *) {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VARDESC *v = make();
        STRDESC *s = str_of(v);
        c.fill(v);
        unsigned before = ty_str_pool_count();
        destroy(v);
        EXPECT_EQ(ty_str_pool_count(), before + 1);
        EXPECT_EQ(v->value.p, nullptr);
        EXPECT_TRUE(v->flags & VF_EMPTY);
        VARDESC *w = make();
        EXPECT_EQ(str_of(w), s); // the same string, taken from the pool
        EXPECT_TRUE(as_new(str_of(w)));
        EXPECT_EQ(text(w), "");
        // It holds a full 256 characters again.
        set(w, std::string(300, 'z'));
        EXPECT_EQ(text(w), std::string(256, 'z'));
        destroy(w);
    }
}

TEST_F(StrPool, StringsThePoolCannotVouchForAreFreed)
{
    // "clear" moves the limit one byte down; a side file's text replaces
    // the buffer with one of its own length.  Neither is kept.
    VARDESC *cleared = make();
    set(cleared, "text");
    VARDESC *p = cleared;
    ASSERT_EQ(TY(TY_STR)->reset(0, &p, 1), 1);
    ASSERT_EQ(str_of(cleared)->limit - str_of(cleared)->begin, 255);
    unsigned before = ty_str_pool_count();
    destroy(cleared);
    EXPECT_EQ(ty_str_pool_count(), before);

    VARDESC *side = make();
    char *text = (char *)malloc(6);
    memcpy(text, "short", 6);
    free(str_of(side)->begin);
    st_bind_keep(text, str_of(side), 6);
    destroy(side);
    EXPECT_EQ(ty_str_pool_count(), before);

    // A loaded string (the code-file reader's buffer) is not owned.
    VARDESC in, loaded;
    memset(&in, 0, sizeof in);
    memset(&loaded, 0, sizeof loaded);
    char *bytes = (char *)malloc(4);
    memcpy(bytes, "abc", 4);
    in.value.p = bytes;
    in.type = (TYPEDESC *)(uintptr_t)4;
    loaded.type = TY(TY_STR);
    loaded.flags = VF_EMPTY | VF_CONST;
    ASSERT_EQ(TY(TY_STR)->load(&in, &loaded), 1);
    EXPECT_EQ(str_of(&loaded)->kind & ST_KINDMASK, ST_BOUND);
    destroy(&loaded);
    EXPECT_EQ(ty_str_pool_count(), before);
}

TEST_F(StrPool, ThePoolIsBoundedAndFreedWithTheTables)
{
    std::vector<VARDESC *> v;
    for (int i = 0; i < 300; ++i)
        v.push_back(make());
    for (VARDESC *s : v)
        destroy(s);
    unsigned most = ty_str_pool_count();
    EXPECT_GT(most, 0u);
    EXPECT_LT(most, 300u);
    // Creates take from the pool first, then allocate.
    for (unsigned i = 0; i < most + 5; ++i)
        EXPECT_TRUE(as_new(str_of(make())));
    EXPECT_EQ(ty_str_pool_count(), 0u);
    env_clear_values();
    EXPECT_EQ(ty_str_pool_count(), most);
    ty_str_pool_free();
    EXPECT_EQ(ty_str_pool_count(), 0u);
}

// ---- programs ------------------------------------------------------------------

struct Prog {
    const char *what;
    const char *text;
    int run;
    const char *out;
};

// Programs that make and drop str values: temporaries of blocks run many
// times, arrays, values cut short, and runs that end in an error with
// strings alive.
const std::vector<Prog> &programs()
{
    static const std::vector<Prog> p = {
        { "a temporary per round", "int i; str s; uint n 0;"
          " for i 1 300 1 { s = (concat \"item\" (str i)); n += (length s); }; puts n s;",
          0, "1992 item300 \n" },
        { "a longer text cut by a shorter one",
          "str s; int i; for i 1 3 1 { s = (concat \"abcdefghij\" (str i)); s = (str i);"
          " stdout s \",\" (length s) \":\"; }; puts \"\";",
          0, "1,1:2,1:3,1: \n" },
        { "256 characters and beyond",
          "str a; str b; int i; a = \"0123456789abcdef\"; for i 1 5 1 { a = (concat a a); };"
          " b = (concat a \"x\"); puts (length a) (length b) (substr b 250 6);",
          0, "256 256 abcdef \n" },
        { "str arrays made and dropped in a block",
          "int i; block f { str w[20]; int k; for k 0 19 1 { w[k] = (str k); };"
          " stdout w[19] \",\"; }; for i 1 3 1 { exec f; }; puts \"\";",
          0, "19,19,19, \n" },
        { "clear, then a new value",
          "str s \"old text\"; clear s; puts (length s); block f { str t; puts (length t) t; };"
          " exec f;",
          0, "0 \n0  \n" },
        { "an error with strings alive",
          "str s \"abc\"; int i; block f { str t; t = (concat s \"def\"); i = (10 / 0); };"
          " exec f;",
          E_DIVZERO, "" },
    };
    return p;
}

TEST_F(StrPool, ProgramsPrintWhatTheyPrint)
{
    for (const Prog &p : programs()) {
        SCOPED_TRACE(p.what);
        Outcome o = compile_run(p.text);
        ASSERT_EQ(o.compile, 0) << p.text;
        EXPECT_EQ(o.run, p.run);
        EXPECT_EQ(o.out, p.out);
    }
}

TEST_F(StrPool, StringsAfterAnErrorExitAreNew)
{
    // The error exit deletes every value alive; the strings it frees are
    // the first the next program is given.
    Outcome bad = compile_run("str a \"first program\"; str b; b = (concat a \" text\");"
                              " block f { str t \"inner\"; int z 0; z = (1 / z); }; exec f;");
    ASSERT_EQ(bad.compile, 0);
    EXPECT_EQ(bad.run, E_DIVZERO);
    EXPECT_GT(ty_str_pool_count(), 0u);
    Outcome next = compile_run("str a; str b; str c; puts (length a) (length b) (length c)"
                               " (concat a b c \".\");");
    ASSERT_EQ(next.compile, 0);
    EXPECT_EQ(next.run, 0);
    EXPECT_EQ(next.out, "0 0 0 . \n");
}

TEST_F(StrPool, ATracedRunPrintsWhatAPlainRunPrints)
{
    // The traced loop creates and deletes through the handlers: the same
    // values, the same pool.
    const char *text = "int i; str s; for i 1 3 1 { s = (concat \"n\" (str i)); puts s; };";
    Outcome plain = compile_run(text);
    ASSERT_EQ(plain.compile, 0);
    Outcome o = compile_only(text);
    ASSERT_EQ(o.compile, 0);
    captured().clear();
    EXPECT_EQ(run_program(1), 0);
    EXPECT_EQ(captured(), plain.out);
    EXPECT_EQ(plain.out, "n1 \nn2 \nn3 \n");
}

} // namespace

// The compiler's lookups: a variable by name and an earlier equal
// constant.  Each answers as a scan from the start of its page does (the
// scans are spelt out here); the chains only make it faster, and the
// lookups scan where the chains cannot answer (an extension type, a NaN,
// names the chains were not told of).
#include "test_util.h"
#include "cc.h"
#include "cc_lookup.h"

#include <cmath>
#include <cstring>

using namespace qvtest;

namespace {

// ---- variables ------------------------------------------------------------------

VARDESC *scan_var(const char *name, const char *from, const char *to)
{
    unsigned i = 0;
    for (VARNAME *n = AR_BEGIN(name_page, VARNAME); n < AR_TOP(name_page, VARNAME); ++n, ++i)
        if (!(from && (char *)n >= from && (char *)n < to) && strcmp(n->text, name) == 0)
            return AR_AT(var_page, VARDESC, i);
    return nullptr;
}

// Appends a name as the compiler does: at the top, which is the mark.
void append_name(const char *name, bool report = true)
{
    env_grow(var_page, var_page->top + sizeof(VARDESC));
    unsigned pos = (unsigned)((name_page->top - name_page->begin) / sizeof(VARNAME));
    strcpy(AR_AT(name_page, VARNAME, pos)->text, name);
    var_page->top += sizeof(VARDESC);
    var_page->mark = var_page->top;
    name_page->top += sizeof(VARNAME);
    name_page->mark = name_page->top;
    if (report)
        cc_lookup_var_added(pos);
}

char *name_at(unsigned pos) { return (char *)AR_AT(name_page, VARNAME, pos); }

class CcLookup : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cc_lookup_start();
    }
    // Every name of the list and some that are not there, with every hidden
    // range from a set of positions: the lookup and the scan agree.
    void agree(const std::vector<std::string> &names, const std::vector<unsigned> &cuts)
    {
        std::vector<std::string> probes = names;
        probes.push_back("absent");
        probes.push_back("");
        probes.push_back(std::string(40, 'q'));
        for (const std::string &p : probes) {
            EXPECT_EQ(cc_lookup_var(p.c_str(), nullptr, nullptr),
                      scan_var(p.c_str(), nullptr, nullptr))
                << p;
            for (unsigned a : cuts)
                for (unsigned b : cuts) {
                    if (b < a)
                        continue;
                    EXPECT_EQ(cc_lookup_var(p.c_str(), name_at(a), name_at(b)),
                              scan_var(p.c_str(), name_at(a), name_at(b)))
                        << p << " hidden " << a << ".." << b;
                }
        }
    }
};

TEST_F(CcLookup, VariablesAsTheScanFindsThem)
{
    // Names met more than once: the first visible one is the answer.
    const std::vector<std::string> names = { "x", "y", "x", "count", "y", "z", "x", "count" };
    for (const std::string &n : names)
        append_name(n.c_str());
    agree(names, { 0, 1, 2, 3, 5, 7, 8 });
    EXPECT_EQ(cc_lookup_var("x", name_at(0), name_at(1)), AR_AT(var_page, VARDESC, 2));
    EXPECT_EQ(cc_lookup_var("x", name_at(0), name_at(7)), nullptr);
}

TEST_F(CcLookup, NamesPresentAtTheStartAndManyMore)
{
    // Names in the page before the compile starts are indexed by the start;
    // thousands more share the buckets.
    std::vector<std::string> names;
    for (int i = 0; i < 10; ++i) {
        names.push_back("pre" + std::to_string(i % 4));
        append_name(names.back().c_str(), false);
    }
    cc_lookup_start();
    for (int i = 0; i < 6000; ++i) {
        names.push_back("v" + std::to_string(i % 4500));
        append_name(names.back().c_str());
    }
    agree({ "pre0", "pre3", "v0", "v1", "v4499", "v3000", "v4500" }, { 0, 4, 10, 4600, 6010 });
}

TEST_F(CcLookup, NamesTheChainsWereNotToldOfAreScanned)
{
    append_name("a");
    append_name("b");
    append_name("late", false); // written, never reported
    append_name("a", false);
    EXPECT_EQ(cc_lookup_var("late", nullptr, nullptr), AR_AT(var_page, VARDESC, 2));
    agree({ "a", "b", "late" }, { 0, 1, 3 });
}

// ---- constants --------------------------------------------------------------------

VARDESC *scan_const(VARDESC *c)
{
    for (VARDESC *s = AR_BEGIN(const_page, VARDESC); s < c; ++s)
        if (s->type == c->type && !(s->flags & (VF_EMPTY | VF_ARRAY | VF_BLOCK)) &&
            c->type->compare(s, c, 2) == 0)
            return s;
    return nullptr;
}

class CcLookupConst : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        cc_lookup_start();
    }
    // The constants made so far are on the page; each new one is looked
    // up, then reported, as the compiler does.
    VARDESC *add(VARDESC *c)
    {
        VARDESC *found = cc_lookup_const(c);
        EXPECT_EQ(found, scan_const(c));
        cc_lookup_const_added(c);
        return found;
    }
};

TEST_F(CcLookupConst, EqualValuesOfTheSameTypeAsTheScanFindsThem)
{
    cc_lookup_start();
    VARDESC *i5 = int_value(5);
    EXPECT_EQ(add(i5), nullptr);
    EXPECT_EQ(add(uint_value(5)), nullptr); // another type
    EXPECT_EQ(add(int_value(5)), i5);
    EXPECT_EQ(add(int_value(-5)), nullptr);
    VARDESC *neg0 = float_value(-0.0f);
    EXPECT_EQ(add(neg0), nullptr);
    EXPECT_EQ(add(float_value(0.0f)), neg0); // compared as numbers: the first, -0
    VARDESC *nan = float_value(NAN);
    EXPECT_EQ(add(nan), nullptr);
    EXPECT_EQ(add(float_value(NAN)), nullptr); // unordered with everything
    VARDESC *x = make_value(TY_STR, "x");
    EXPECT_EQ(add(x), nullptr);
    EXPECT_EQ(add(make_value(TY_STR, "xy")), nullptr);
    EXPECT_EQ(add(make_value(TY_STR, "x")), x);
    VARDESC *empty = make_value(TY_STR, "");
    EXPECT_EQ(add(empty), nullptr);
    EXPECT_EQ(add(make_value(TY_STR, "")), empty);
    VARDESC *t = bool_value(true);
    EXPECT_EQ(add(t), nullptr);
    EXPECT_EQ(add(bool_value(true)), t);
    EXPECT_EQ(add(bool_value(false)), nullptr);
}

TEST_F(CcLookupConst, SlotsWithoutAValueAreNeverTheAnswer)
{
    VARDESC *gone = int_value(9);
    gone->flags |= VF_EMPTY;
    VARDESC *arr = int_value(9);
    arr->flags |= VF_ARRAY;
    cc_lookup_start();
    VARDESC *nine = int_value(9);
    EXPECT_EQ(add(nine), nullptr);
    EXPECT_EQ(add(int_value(9)), nine);
    // A slot present at the start with a value is found.
    VARDESC *seven = int_value(7);
    cc_lookup_start();
    EXPECT_EQ(add(int_value(7)), seven);
    arr->flags &= (uint8_t)~VF_ARRAY; // its word is no array to free
}

TEST_F(CcLookupConst, ManyConstantsShareTheBuckets)
{
    cc_lookup_start();
    std::vector<VARDESC *> first(3000, nullptr);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 3000; ++i) {
            VARDESC *c = (i % 3 == 0) ? float_value((float)i)
                                      : (i % 3 == 1) ? int_value(i)
                                                     : make_value(TY_STR,
                                                                  std::to_string(i).c_str());
            VARDESC *found = add(c);
            EXPECT_EQ(found, round ? first[i] : nullptr) << i;
            if (!round)
                first[i] = c;
        }
}

// ---- compiles ---------------------------------------------------------------------

TEST_F(CcLookupConst, CompiledProgramsShareTheFirstEqualConstant)
{
    // -0.0 is the first float constant equal to 0.0, so g and h print it.
    const char *text =
        "int a 5; int b 5; uint c 5; float f -0.0; float g 0.0; float h 0.0; str s \"x\";"
        " str t \"x\"; str u \"xy\"; bool p TRUE; bool q TRUE; int d 7; uint e 7; float k 7;"
        " str v \"7\"; str w \"x\"; a = (a + 5); b = (b + 7); f = (f + -0.0);"
        " s = (concat s \"x\" \"xy\" \"7\"); block z { int a2 5; str s2 \"xy\"; float f2 -0.0; };"
        " exec z; puts a b c f g h s t u p q d e k v w;";
    Outcome o = compile_run(text);
    ASSERT_EQ(o.compile, 0);
    EXPECT_EQ(o.run, 0);
    EXPECT_EQ(o.out, "10 12 5 0.00 -0.00 -0.00 xxxy7 x xy TRUE TRUE 7 7 7.00 7 x \n");
    o = compile_only(text);
    ASSERT_EQ(o.compile, 0);
    EXPECT_EQ((const_page->limit - const_page->top) / sizeof(VARDESC), 32756u);
}

class CcLookupDorvane : public DorvaneTables<CcLookupConst> {};

TEST_F(CcLookupDorvane, AnExtensionTypeComparesThroughItsOwnFunction)
{
    TYPEDESC *dt = ty_find("dorvane");
    ASSERT_NE(dt, nullptr);
    cc_lookup_start();
    auto dv = [dt](int x) {
        VARDESC *v = vd_create_const(dt);
        v->type = dt;
        vw_set_i(v, x);
        return v;
    };
    VARDESC *one = dv(1);
    EXPECT_EQ(add(one), nullptr);
    EXPECT_EQ(add(int_value(1)), nullptr);
    EXPECT_EQ(add(dv(-1)), nullptr);
    EXPECT_EQ(add(dv(1)), one);
    Outcome o = compile_run("dorvane a 1 b 1 c -1; int i 1; puts a b c i;");
    ASSERT_EQ(o.compile, 0);
    EXPECT_EQ(o.out, "1 1 -1 1 \n");
}

} // namespace

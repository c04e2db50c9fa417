// Finding a conversion: the first pair of the source type's "from" list
// naming the destination type, else the first of the destination's "to"
// list naming the source; names are compared as texts, wherever they lie.
// An extension type's conversions are its own functions.
#include "test_util.h"

#include <cstring>

using namespace qvtest;

namespace {

// The rule, spelt out as a plain scan.
TY_CONVFN scan(const CONVPAIR *list, const char *name)
{
    for (; list && list->fn; ++list)
        if (list->name && strcmp(list->name, name) == 0)
            return list->fn;
    return nullptr;
}

TY_CONVFN reference(TYPEDESC *from, TYPEDESC *to)
{
    if (!from || !to)
        return nullptr;
    TY_CONVFN fn = scan(from->convFrom, to->name);
    return fn ? fn : scan(to->convTo, from->name);
}

int conv_a(VARDESC *, VARDESC *) { return 1; }
int conv_b(VARDESC *, VARDESC *) { return 1; }
int conv_c(VARDESC *, VARDESC *) { return 1; }

class Convert : public EngineTest {
protected:
    void every_pair_follows_the_rule()
    {
        for (TYPEDESC *a = AR_BEGIN(type_table, TYPEDESC); a < AR_TOP(type_table, TYPEDESC); ++a)
            for (TYPEDESC *b = AR_BEGIN(type_table, TYPEDESC); b < AR_TOP(type_table, TYPEDESC);
                 ++b)
                EXPECT_EQ(converted(a, b), reference(a, b)) << a->name << " -> " << b->name;
    }
};

TEST_F(Convert, EveryBuiltInPairFollowsTheRule)
{
    every_pair_follows_the_rule();
    EXPECT_NE(converted(TY(TY_INT), TY(TY_STR)), nullptr);
    EXPECT_EQ(converted(TY(TY_STR), TY(TY_BOOL)), nullptr);
    EXPECT_EQ(converted(TY(TY_BLOCK), TY(TY_INT)), nullptr);
}

TEST_F(Convert, NamesCompareAsTexts)
{
    // A type whose name is a copy of "int" elsewhere in memory, and one
    // whose name differs from "int" only after its first character.
    std::string int_copy = "int", ink = "ink", in = "in";
    TYPEDESC copy = *TY(TY_INT);
    copy.name = int_copy.c_str();
    TYPEDESC near = *TY(TY_INT);
    near.name = ink.c_str();
    TYPEDESC prefix = *TY(TY_INT);
    prefix.name = in.c_str();
    EXPECT_EQ(converted(TY(TY_BOOL), &copy), converted(TY(TY_BOOL), TY(TY_INT)));
    EXPECT_NE(converted(TY(TY_BOOL), &copy), nullptr);
    EXPECT_EQ(converted(TY(TY_BOOL), &near), nullptr);
    EXPECT_EQ(converted(TY(TY_BOOL), &prefix), nullptr);
    EXPECT_EQ(converted(TY(TY_BOOL), &copy), reference(TY(TY_BOOL), &copy));
}

TEST_F(Convert, FirstPairWinsFromListBeforeToList)
{
    std::string str_name = "str";
    const CONVPAIR from_list[] = { { "float", conv_c }, { str_name.c_str(), conv_a },
                                   { "str", conv_b }, { nullptr, nullptr } };
    const CONVPAIR to_list[] = { { "int", conv_b }, { "mine", conv_c }, { nullptr, nullptr } };
    TYPEDESC mine;
    memset(&mine, 0, sizeof mine);
    mine.name = "mine";
    mine.convFrom = from_list;
    mine.convTo = to_list;
    EXPECT_EQ(converted(&mine, TY(TY_STR)), (TY_CONVFN)conv_a);
    EXPECT_EQ(converted(TY(TY_INT), &mine), (TY_CONVFN)conv_b);
    // No "mine" in the from list: the to list names the source.
    EXPECT_EQ(converted(&mine, &mine), (TY_CONVFN)conv_c);
    EXPECT_EQ(converted(&mine, &mine), reference(&mine, &mine));
    EXPECT_EQ(converted(TY(TY_UINT), &mine), nullptr);
    // A pair without a name is passed over, and a list ends at its first
    // pair without a function.
    const CONVPAIR odd[] = { { nullptr, conv_a }, { "int", conv_b }, { "uint", nullptr },
                             { "uint", conv_c }, { nullptr, nullptr } };
    mine.convFrom = odd;
    mine.convTo = nullptr;
    EXPECT_EQ(converted(&mine, TY(TY_INT)), (TY_CONVFN)conv_b);
    EXPECT_EQ(converted(&mine, TY(TY_UINT)), nullptr);
}

class ConvertDorvane : public DorvaneTables<Convert> {};

TEST_F(ConvertDorvane, AnExtensionTypeConvertsThroughItsOwnFunctions)
{
    TYPEDESC *dt = ty_find("dorvane");
    ASSERT_NE(dt, nullptr);
    every_pair_follows_the_rule();
    // Its lists are its own: none of its conversions is a built-in one.
    for (int b = TY_STR; b <= TY_FLOAT; ++b) {
        TY_CONVFN out = converted(dt, TY(b)), in = converted(TY(b), dt);
        for (int c = TY_STR; c <= TY_FLOAT; ++c)
            for (int d = TY_STR; d <= TY_FLOAT; ++d)
                if (converted(TY(c), TY(d))) {
                    EXPECT_NE(out, converted(TY(c), TY(d)));
                    EXPECT_NE(in, converted(TY(c), TY(d)));
                }
    }
    Outcome o = compile_run("str s \"old\"; int m -5; dorvane a 1; dorvane b; b = (dorvane m);"
                            " s = a; stdout s b;");
    ASSERT_EQ(o.compile, 0);
    EXPECT_EQ(o.run, 0);
    EXPECT_EQ(o.out, "1-1");
}

} // namespace

// The named constants: lookups in the built-in table by name and alias.
#include "test_util.h"

#include "const_table.h"
#include "ty_table.h"

using namespace qvtest;

namespace {

using ConstTable = EngineTest;

TEST_F(ConstTable, LookupByNameAndAlias)
{
    CONSTDESC *pi = const_find("PI");
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->value, 0x40490FDBu);
    EXPECT_EQ(pi->type, ty_find("float"));
    // DEEPRED equals DARKRED but is its own record, after it.
    EXPECT_LT(const_find("DARKRED"), const_find("DEEPRED"));
    EXPECT_EQ(const_find("pi"), nullptr);

    // A second name is found too, once the table is put in force again.
    CONSTDESC *c = const_find("GRAY");
    const char *old = c->alias;
    c->alias = "GREY";
    const_install();
    EXPECT_EQ(const_find("GREY"), c);
    EXPECT_EQ(const_find("GRAY"), c);
    c->alias = old;
    const_install();
    EXPECT_EQ(const_find("GREY"), nullptr);
}

} // namespace

// The operation list as users see it ("qvtsti -ops"), compared whole with
// a golden fixture: every record's name, result, infix form, parameter
// counts and parameter descriptions, in table order.  A change to an
// operation table shows up here as a changed line; the fixture changes
// only with an intended change of the tables.  It holds the built-in
// operations alone (the tests load no extension library), so it is the
// command's listing without the extension operations at its end.
#include "test_util.h"

#include <fstream>
#include <sstream>

using namespace qvtest;

namespace {

using CcList = EngineTest;

// The first line where two texts differ, "" when they are equal.
std::string first_difference(const std::string &got, const std::string &want)
{
    if (got == want)
        return "";
    std::istringstream g(got), w(want);
    for (int line = 1;; ++line) {
        std::string gl, wl;
        bool gm = (bool)std::getline(g, gl), wm = (bool)std::getline(w, wl);
        if (!gm && !wm)
            return "the texts differ in their last line end";
        if (gm != wm || gl != wl)
            return "line " + std::to_string(line) + "\n listed:  " + (gm ? gl : "(end)") +
                   "\n fixture: " + (wm ? wl : "(end)");
    }
}

TEST_F(CcList, BuiltInOperationsAsListed)
{
    std::ifstream in(std::string(QV_FIXTURES) + "/ops_listing.txt", std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream golden;
    golden << in.rdbuf();
    captured().clear();
    cc_list_operations();
    EXPECT_EQ(first_difference(captured(), golden.str()), "");
}

} // namespace

// The program view's work grows with the program, not faster: a rebuild
// asks each item's ancestors to grow around it (Gitem::growSteps, counted
// in the test build) a number of times per item that stays the same for a
// longer program and for a deeper one.  A rebuild used to climb every
// ancestor for every item placed, so the count per item grew with the
// nesting depth.
#include "view_fixture.h"

using namespace idetest;

namespace {

// int i; then at each of `depth` + 1 levels `statements` lines i += 1
// and the if that holds the next level.
Program nestedProgram(int depth, int statements)
{
    return [=](TreeBuilder &b) {
        b.op("int", { D("i") });
        std::function<void(int)> level = [&](int d) {
            for (int k = 0; k < statements; ++k)
                b.op("+=", { V("i"), L("1") });
            if (d > 0)
                b.op("if", { C(">", { V("i"), L("0") }), B([&] { level(d - 1); }) });
        };
        level(depth);
    };
}

struct Shape {
    int depth;
    int statements;
};

} // namespace

class ViewScaleTest : public ViewFixture
{
public:
    // Grow steps per item of one rebuild of the program.
    double stepsPerItem(const Shape &s)
    {
        restart();
        show(nestedProgram(s.depth, s.statements));
        const long before = Gitem::growSteps;
        window->refresh();
        const long steps = Gitem::growSteps - before;
        return double(steps) / items().size();
    }
};

// A program four times as long, or ten times as deep, costs the same per
// item (within a few percent for the program's first and last lines).
TEST_F(ViewScaleTest, RebuildWorkPerItemIsFlatInLengthAndDepth)
{
    const struct {
        const char *what;
        Shape small, large;
    } cases[] = {
        {"longer", {0, 100}, {0, 400}},
        {"longer and nested", {3, 100}, {3, 400}},
        {"deeper", {10, 4}, {100, 4}},
    };
    for (const auto &c : cases) {
        const double small = stepsPerItem(c.small);
        const double large = stepsPerItem(c.large);
        EXPECT_GT(small, 0) << c.what;
        EXPECT_LE(large, small * 1.05) << c.what << ": " << small << " then " << large;
    }
}

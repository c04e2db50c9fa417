// The operation table's lookups: op_find answers names and aliases,
// op_find_name (the code-file reader's) names alone; both give the first
// record in table order, as a scan of the table does, whatever changed in
// the table since they last answered.
#include "test_util.h"

using namespace qvtest;

namespace {

// The scans the indexes stand for.
OPERDESC *scan(const char *name, bool aliases)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op)
        if ((op->name && strcmp(op->name, name) == 0) ||
            (aliases && op->alias && strcmp(op->alias, name) == 0))
            return op;
    return nullptr;
}

class OpTable : public EngineTest {};

TEST_F(OpTable, EveryNameOfTheBuiltInTable)
{
    for (OPERDESC *op = AR_BEGIN(&op_table, OPERDESC); op < AR_TOP(&op_table, OPERDESC); ++op) {
        if (!op->name)
            continue;
        EXPECT_EQ(op_find_name(op->name), scan(op->name, false)) << op->name;
        EXPECT_EQ(op_find(op->name), scan(op->name, true)) << op->name;
    }
    EXPECT_EQ(op_find_name("nosuchop"), nullptr);
    EXPECT_EQ(op_find_name(""), nullptr);
}

TEST_F(OpTable, NamesAloneFirstInTableOrder)
{
    // Records: a name twice, an alias that is another record's name, an
    // alias of its own.
    OPERDESC recs[4];
    memset(recs, 0, sizeof recs);
    recs[0].name = "alpha";
    recs[1].name = "beta";
    recs[1].alias = (char *)"gamma";
    recs[2].name = "gamma";
    recs[3].name = "alpha";
    recs[3].alias = (char *)"delta";
    ARRAY keep = op_table;
    ar_init(&op_table, recs, sizeof(OPERDESC), 4);
    op_index_reset();
    struct Row { const char *name; OPERDESC *byName, *byAny; };
    const std::vector<Row> rows = {
        { "alpha", &recs[0], &recs[0] },
        { "beta", &recs[1], &recs[1] },
        { "gamma", &recs[2], &recs[1] }, // an alias earlier in the table
        { "delta", nullptr, &recs[3] },
        { "epsilon", nullptr, nullptr },
    };
    for (const Row &r : rows) {
        EXPECT_EQ(op_find_name(r.name), r.byName) << r.name;
        EXPECT_EQ(op_find(r.name), r.byAny) << r.name;
    }
    // An alias changed: op_find follows it, op_find_name is unmoved.
    recs[1].alias = (char *)"epsilon";
    op_alias_changed();
    EXPECT_EQ(op_find("gamma"), &recs[2]);
    EXPECT_EQ(op_find("epsilon"), &recs[1]);
    EXPECT_EQ(op_find_name("gamma"), &recs[2]);
    EXPECT_EQ(op_find_name("epsilon"), nullptr);
    recs[1].alias = nullptr;
    recs[3].alias = nullptr;
    op_table = keep;
    op_index_reset();
    EXPECT_EQ(op_find_name("concat"), scan("concat", false));
}

} // namespace

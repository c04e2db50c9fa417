// The program tree tests' fixture: an initialised engine with output
// captured and a program object (an empty program) over it.
#ifndef QV_TREE_TEST_UTIL_H
#define QV_TREE_TEST_UTIL_H

#include "test_util.h"
#include "op_table.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "qv_tree.h"

namespace qvtest {

class TreeTest : public EngineTest {
protected:
    QvTree *tree = nullptr;
    void SetUp() override
    {
        EngineTest::SetUp();
        tree = new QvTree(nullptr, nullptr);
        ASSERT_NE(tree->root, nullptr);
        if_c_error = 0;
    }
    void TearDown() override
    {
        delete tree;
        EngineTest::TearDown();
    }
    // An operation of the table by name (aliases too).
    static OPERDESC *OP(const char *name)
    {
        OPERDESC *op = op_find(name);
        EXPECT_NE(op, nullptr) << name;
        return op;
    }
    // Position i of a call (its end sentinel for i == count).
    static CallParameter *par(OperationCall *c, unsigned i)
    {
        CallParameter *p = c->first;
        while (i-- && p->next)
            p = p->next;
        return p;
    }
};

// What one walk over the whole program steps on (pt_visits), the walk
// that one undeclare makes: the unit in which the tests count the walks
// of a copy, a paste or a drop.
inline unsigned long one_pass(QvTree *t)
{
    VARDESC none{};
    unsigned long before = pt_visits;
    pt_ops_clear_refs(t->root->first, &none);
    return pt_visits - before;
}

} // namespace qvtest

#endif

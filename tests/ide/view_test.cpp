// The program view: programs laid out as items (counts per class, the
// left-right chain, the unbound count), wrapping at the right margin,
// cursor navigation, zoom, and the stop arrow and selection band across
// rebuilds and program changes.
#include <QSettings>
#include <QSignalSpy>

#include "view_fixture.h"

using namespace idetest;

namespace {

void declarations(TreeBuilder &b)
{
    b.op("int", { D("x"), L("5"), A("a", L("10")) });
    b.op("=", { E("a", V("x")), C("+", { V("x"), L("1") }) });
}

void nesting(TreeBuilder &b)
{
    b.op("int", { D("x") });
    b.op("if", { C(">", { V("x"), L("0") }), B([&] {
                     b.op("puts", { S("yes") });
                     b.op("if", { N("TRUE"), B([&] { b.op("puts", { S("") }); }) });
                 }) });
}

void folded(TreeBuilder &b)
{
    b.op("float", { D("f"), L("1.5") });
    OperationCall *s = b.op("if", { N("TRUE"), B([&] {
                                       b.op("puts", { U() });
                                       b.op("puts", { U() });
                                   }) });
    s->first->next->block->folded = 1;
}

void unbound(TreeBuilder &b)
{
    b.op("int", { D("x") });
    b.op("=", { U(), U() });
    b.op("puts", { C("+", { U(), U() }) });
}

void labelled(TreeBuilder &b) { b.op("puts", { S("hi") }); }

// A long statement: puts (+ 1 2 ... 30).
void longLine(TreeBuilder &b)
{
    std::vector<Arg> terms;
    for (int i = 1; i <= 30; ++i)
        terms.push_back(L(std::to_string(i), TY_INT));
    b.op("puts", { C("+", terms) });
}

struct ProgramCase {
    const char *name;
    const char *opNames; // the operation-names file, or none
    Program program;
    QMap<QString, int> counts;
    int unbound;
    QStringList chain;
};

const ProgramCase programCases[] = {
    {"empty program", nullptr, nullptr,
     {{"Giblock", 1}, {"Gempty", 1}, {"Gitem", 1}},
     0,
     {"empty3", "|"}},
    {"declarations and indexing", nullptr, declarations,
     {{"Giblock", 1}, {"Gioperation", 10}, {"Givar", 5}, {"Giconst", 3}, {"Gitext", 8},
      {"Gempty", 3}, {"Gitem", 3}},
     0,
     {"frame", "op:int", "var:x", "const:5", "frame", "var:a", "frame", "const:10", "empty2", "|",
      "frame", "frame", "var:a", "frame", "var:x", "op:=", "frame", "var:x", "op:+", "const:1",
      "empty2", "|", "empty3", "|"}},
    {"nested blocks", nullptr, nesting,
     {{"Giblock", 3}, {"Gioperation", 12}, {"Givar", 2}, {"Giconst", 2}, {"GitextConst", 2},
      {"Gitext", 2}, {"Gempty", 8}, {"Gitem", 8}},
     0,
     {"frame", "op:int", "var:x", "empty2", "|", "frame", "op:if", "frame", "var:x", "op:>",
      "const:0", "frame", "op:puts", "str:yes", "empty2", "|", "frame", "op:if", "const:TRUE",
      "frame", "op:puts", "str: ", "empty2", "|", "empty3", "|", "empty2", "|", "empty3", "|",
      "empty2", "|", "empty3", "|"}},
    // The folded block's two unbound positions are neither shown nor counted.
    {"folded block", nullptr, folded,
     {{"Giblock", 2}, {"Gioperation", 4}, {"Givar", 1}, {"Giconst", 2}, {"Gitext", 1},
      {"Gempty", 3}, {"Gitem", 3}},
     0,
     {"frame", "op:float", "var:f", "const:1.5000000E+000", "empty2", "|", "frame", "op:if",
      "const:TRUE", "empty2", "|", "empty3", "|"}},
    {"unbound positions", nullptr, unbound,
     {{"Giblock", 1}, {"Gioperation", 8}, {"Givar", 1}, {"Gitext", 2}, {"Gempty", 8},
      {"Gitem", 4}},
     4,
     {"frame", "op:int", "var:x", "empty2", "|", "frame", "empty1", "op:=", "empty1", "|",
      "frame", "op:puts", "frame", "empty1", "op:+", "empty1", "empty2", "empty2", "|", "empty3",
      "|"}},
    {"long line", nullptr, longLine,
     {{"Giblock", 1}, {"Gioperation", 4}, {"Giconst", 30}, {"Gitext", 2}, {"Gempty", 3},
      {"Gitem", 2}},
     0,
     {}},
    // Parameter names from the operation-names file, before and after the value.
    {"parameter labels", "puts\n`\nwhat\nprinted\n\n", labelled,
     {{"Giblock", 1}, {"Gioperation", 2}, {"GitextConst", 1}, {"Giautocomment", 2},
      {"Gempty", 2}, {"Gitem", 2}},
     0,
     {"frame", "op:puts", "str:hi", "empty2", "|", "empty3", "|"}},
};

} // namespace

TEST_F(ViewFixture, ProgramsShowTheirItemsChainAndUnboundCount)
{
    for (const ProgramCase &c : programCases) {
        SCOPED_TRACE(c.name);
        QFile::remove(work + "/opnames.fn");
        if (c.opNames)
            writeWorkFile("opnames.fn", c.opNames);
        restart();
        EXPECT_EQ(show(c.program), c.unbound);
        EXPECT_EQ(text(counts()), text(c.counts));
        const QStringList chain = this->chain();
        if (!c.chain.isEmpty()) {
            EXPECT_EQ(text(chain), text(c.chain));
        }
        EXPECT_FALSE(chain.contains("<broken>"));
        // Separators and labels stay out of the chain; every bound item
        // and marker is in it.
        int chainedItems = 0;
        for (Gitem *g : items())
            chainedItems += chained(g);
        EXPECT_EQ(chain.size(), chainedItems);
    }
    // The labels are drawn in italics, left and right of the value.
    Gitem *what = nullptr, *printed = nullptr;
    for (Gitem *g : items())
        if (g->type() == Giautocomment::Type)
            (describe(g) == "note:what" ? what : printed) = g;
    ASSERT_TRUE(what && printed);
    EXPECT_TRUE(what->font.italic());
    EXPECT_LT(what->scenePos().x(), named("str:hi")->scenePos().x());
    EXPECT_GT(printed->scenePos().x(), named("str:hi")->scenePos().x());
}

// An empty program is one frame with an empty statement box, which
// becomes the cursor.
TEST_F(ViewFixture, EmptyProgramPutsTheCursorOnItsStatementBox)
{
    QSignalSpy spy(center->scene, &GraphicsScene::sigSetHasCursorItem);
    show();
    ASSERT_EQ(blocks().size(), 1);
    Gitem *box = named("empty3");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(center->scene->cursorItem, box);
    EXPECT_TRUE(box->isCursor());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Gitem *>(), box);
}

// The constants of the long statement, by line (scene y).
static QMap<int, QList<qreal>> constLines(const QList<Gitem *> &all)
{
    QMap<int, QList<qreal>> lines;
    for (Gitem *g : all)
        if (g->type() == Giconst::Type)
            lines[int(g->scenePos().y())] << g->scenePos().x();
    for (QList<qreal> &xs : lines)
        std::sort(xs.begin(), xs.end());
    return lines;
}

TEST_F(ViewFixture, WrapsAtTheRightMarginAndNotAtZero)
{
    struct Case {
        unsigned margin;
        int minLines, maxLines;
    } cases[] = {{0, 1, 1}, {1000, 1, 1}, {150, 3, 30}};
    show(longLine);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.margin);
        theSettings->RightMargin = c.margin;
        show();
        const QMap<int, QList<qreal>> lines = constLines(items());
        EXPECT_GE(lines.size(), c.minLines);
        EXPECT_LE(lines.size(), c.maxLines);
        if (c.margin == 0)
            continue;
        // Every wrapped line starts at the same x, left of where the line
        // above ended; no wrapped line starts past the margin.
        QList<qreal> starts;
        qreal lastEnd = 0;
        for (auto it = lines.begin(); it != lines.end(); ++it) {
            if (it != lines.begin()) {
                EXPECT_LT(it->first(), lastEnd);
                starts << it->first();
            }
            lastEnd = it->last();
            EXPECT_LT(it->first(), qreal(c.margin));
        }
        for (qreal s : starts)
            EXPECT_EQ(s, starts.first());
    }
}

namespace {

enum Dir { Left, Right, Up, Down };

struct NavCase {
    Program program;
    const char *from;
    int fromEdge; // a block frame's edge before the move, -1 none
    Dir dir;
    const char *to;
    int toEdge; // the frame's edge after the move, -1 none
};

const NavCase navCases[] = {
    // Left and right follow the chain over line ends.
    {nesting, "op:int", -1, Right, "var:x", -1},
    {nesting, "empty2", -1, Right, "frame#1", -1},
    {nesting, "frame#1", -1, Left, "empty2", -1},
    {nesting, "frame", -1, Left, "frame", -1},
    // Right from the program's end reaches the last line-end marker.
    {nesting, "empty3#2", -1, Right, "|#7", -1},
    // The root frame and the root's first statement and end marker
    // answer themselves.
    {nesting, "block#0", 2, Up, "block#0", 2},
    {nesting, "block#0", 4, Down, "block#0", 4},
    {nesting, "block#0", 2, Down, "op:int", -1},
    {nesting, "op:int", -1, Up, "op:int", -1},
    {nesting, "empty3#2", -1, Down, "empty3#2", -1},
    // Into and out of nested blocks, through the top and bottom edges.
    {nesting, "op:if", -1, Down, "block#1", 2},
    {nesting, "const:0", -1, Down, "block#1", 2},
    {nesting, "block#1", 2, Down, "op:puts", -1},
    {nesting, "op:puts", -1, Up, "block#1", 2},
    {nesting, "block#1", 2, Up, "op:>", -1},
    {nesting, "empty2#4", -1, Up, "block#1", 4},
    {nesting, "empty2#3", -1, Up, "block#2", 4},
    {nesting, "block#1", 4, Up, "empty3#1", -1},
    {nesting, "empty3", -1, Down, "block#2", 4},
    {nesting, "block#2", 4, Down, "empty2#3", -1},
    {nesting, "empty3#1", -1, Down, "block#1", 4},
    {nesting, "block#1", 4, Down, "empty2#4", -1},
    // Line to line: the item nearest below or above the centre.
    {nesting, "op:int", -1, Down, "op:if", -1},
    {nesting, "frame#1", -1, Up, "op:int", -1},
    {nesting, "empty3#2", -1, Up, "empty2#4", -1},
    // A folded block is never entered.
    {folded, "const:TRUE", -1, Down, "block#1", 2},
    {folded, "block#1", 2, Down, "empty2#1", -1},
    {folded, "empty2#1", -1, Up, "block#1", 4},
    {folded, "block#1", 4, Up, "const:TRUE", -1},
};

} // namespace

TEST_F(ViewFixture, CursorNavigationTable)
{
    const Program *shown = nullptr;
    for (const NavCase &c : navCases) {
        static const char *dirs[] = {"left", "right", "up", "down"};
        SCOPED_TRACE(std::string(c.from) + " " + dirs[c.dir]);
        if (shown != &c.program) {
            restart();
            show(c.program);
            shown = &c.program;
        }
        Gitem *from = named(c.from), *to = named(c.to);
        ASSERT_TRUE(from && to);
        if (c.fromEdge >= 0)
            static_cast<Giblock *>(from)->edge = c.fromEdge;
        Gitem *got = c.dir == Left    ? from->leftItem()
                     : c.dir == Right ? from->rightItem()
                     : c.dir == Up    ? from->upItem()
                                      : from->downItem();
        EXPECT_EQ(describe(got).toStdString(), describe(to).toStdString());
        EXPECT_EQ(got, to);
        if (c.toEdge >= 0 && got->type() == Giblock::Type) {
            EXPECT_EQ(static_cast<Giblock *>(got)->edge, c.toEdge);
        }
    }
}

// A click on the root frame puts the cursor at its top edge; moving up
// from there stays on it (the root has no position holding it).
TEST_F(ViewFixture, UpFromTheClickedRootFrameStaysOnIt)
{
    show(nesting);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    Giblock *root = blocks().first();
    // A point of the root frame that no other item covers: its left margin.
    const QPointF at = root->mapToScene(QPointF(3, 20));
    QTest::mouseClick(center->view->viewport(), Qt::LeftButton, {},
                      center->view->mapFromScene(at));
    ASSERT_EQ(center->scene->cursorItem, root);
    EXPECT_EQ(root->edge, 2);
    EXPECT_EQ(root->upItem(), root);
    EXPECT_EQ(root->downItem(), named("op:int"));
}

TEST_F(ViewFixture, ZoomMultipliesResetsAndSurvivesARestart)
{
    center->scaleUp();
    center->scaleUp();
    center->scaleDown();
    center->scaleDown();
    const double f = 1.1 * 1.1 * 0.9 * 0.9;
    EXPECT_NEAR(center->view->transform().m11(), f, 1e-9);
    EXPECT_NEAR(center->view->transform().m22(), f, 1e-9);
    {
        QSettings file(settingsFile(), QSettings::IniFormat);
        const QTransform saved =
            file.value("ViewSettings/ProgramText/DistanciesAndSizes/scaleFactor").value<QTransform>();
        EXPECT_NEAR(saved.m11(), f, 1e-9);
    }
    restart();
    EXPECT_NEAR(center->view->transform().m11(), f, 1e-9);

    center->scaleReset();
    EXPECT_TRUE(center->view->transform().isIdentity());
    restart();
    EXPECT_TRUE(center->view->transform().isIdentity());
    EXPECT_TRUE(theSettings->scaleFactor.isIdentity());
}

// The arrow comes back at its call after every rebuild; a deleted call and
// a replaced program take it away without being read again.
TEST_F(ViewFixture, StopArrowAcrossRebuildsDeletionAndANewProgram)
{
    OperationCall *second = nullptr;
    show([&](TreeBuilder &b) {
        b.op("int", { D("x") });
        second = b.op("puts", { V("x") });
        b.op("puts", { S("end") });
    });
    center->removeArrow(true); // no arrow: nothing happens
    EXPECT_EQ(center->arrow, nullptr);

    center->showArrow(second);
    ASSERT_NE(center->arrow, nullptr);
    Gitem *item = Gitem::of(second->item);
    const qreal y = center->arrow->scenePos().y();
    EXPECT_EQ(center->arrow->scenePos().x(), 5);
    EXPECT_EQ(y, item->scenePos().y() - item->boundingRect().height() / 2);
    center->showArrow(second); // a second show keeps one arrow
    int arrows = 0;
    for (QGraphicsItem *i : center->scene->items())
        arrows += i->type() == ArrowItem::Type;
    EXPECT_EQ(arrows, 1);

    show();
    show();
    ASSERT_NE(center->arrow, nullptr);
    EXPECT_EQ(center->arrowOp, second);
    EXPECT_EQ(center->arrow->scenePos().y(), y);

    // The statement is deleted (its item still names it) and the view
    // rebuilt: the arrow and its call are forgotten.
    pt_op_destroy(second);
    pt_call_free(second);
    show();
    EXPECT_EQ(center->arrow, nullptr);
    EXPECT_EQ(center->arrowOp, nullptr);

    // A new program drops the arrow's call with the old program.
    center->showArrow(cur_tree->root->first);
    ASSERT_NE(center->arrow, nullptr);
    watcher.answers = {QMessageBox::No}; // the changed program goes
    action("action_create")->trigger();
    EXPECT_EQ(center->arrow, nullptr);
    EXPECT_EQ(center->arrowOp, nullptr);
    show();
    EXPECT_EQ(center->arrow, nullptr);
}

// The band goes with every clear of the scene and is made again; removing
// it after a clear deletes nothing twice.
TEST_F(ViewFixture, SelectionBandAcrossRebuilds)
{
    OperationCall *first = nullptr, *second = nullptr, *third = nullptr;
    show([&](TreeBuilder &b) {
        b.op("int", { D("x") });
        first = b.op("puts", { V("x") });
        second = b.op("puts", { S("a") });
        third = b.op("puts", { S("b") });
    });
    cur_tree->curOp = first;
    cur_tree->curPar = nullptr;
    cur_tree->curBlock = nullptr;
    // Two statements below the cursor: the second and the third.
    ASSERT_EQ(cur_tree->select_down(), second);
    ASSERT_EQ(cur_tree->select_down(), third);
    const qreal sceneWidth = center->scene->sceneRect().width();
    center->createSelection();
    ASSERT_NE(center->selection, nullptr);
    Selection *band = center->selection;
    EXPECT_DOUBLE_EQ(band->opacity(), 0.1);
    // From the first selected statement's line to the cursor statement's.
    Gitem *top = Gitem::of(second->item), *bottom = Gitem::of(third->item);
    EXPECT_EQ(band->rect.top(), top->scenePos().y() - 12);
    EXPECT_EQ(band->rect.bottom(),
              bottom->scenePos().y() + bottom->boundingRect().height() - 6);
    EXPECT_EQ(band->rect.left(), 0);
    EXPECT_EQ(band->rect.right(), sceneWidth);
    center->createSelection(); // one band at a time
    EXPECT_EQ(center->selection, band);

    show(); // the scene is cleared: the band went with it
    EXPECT_EQ(center->selection, nullptr);
    center->removeSelection();
    center->createSelection();
    ASSERT_NE(center->selection, nullptr);
    EXPECT_EQ(center->selection->rect.top(), Gitem::of(second->item)->scenePos().y() - 12);
    center->removeSelection();
    EXPECT_EQ(center->selection, nullptr);
    center->createSelection();
    watcher.answers = {QMessageBox::No}; // the changed program goes
    action("action_create")->trigger(); // a new program clears it too
    EXPECT_EQ(center->selection, nullptr);
    center->removeSelection();
}

// Node links are renewed by every rebuild: nodes hidden by folding lose
// theirs, and a cursor whose statement was deleted (its item's link not
// cleared) is dropped without reading the freed node.
TEST_F(ViewFixture, NodeLinksNeverOutliveTheirLayout)
{
    OperationCall *inner = nullptr, *last = nullptr;
    OperationBlock *blk = nullptr;
    show([&](TreeBuilder &b) {
        OperationCall *s = b.op("if", { N("TRUE"), B([&] { inner = b.op("puts", { S("in") }); }) });
        blk = s->first->next->block;
        last = b.op("puts", { S("out") });
    });
    ASSERT_NE(inner->item, nullptr);
    blk->folded = 1;
    show();
    EXPECT_EQ(inner->item, nullptr);
    EXPECT_EQ(inner->first->item, nullptr);
    blk->folded = 0;
    show();
    EXPECT_NE(inner->item, nullptr);

    Gitem *item = Gitem::of(last->item);
    center->scene->setCursorItem(item);
    QSignalSpy spy(center->scene, &GraphicsScene::sigSetHasCursorItem);
    pt_op_destroy(last);
    pt_call_free(last);
    show();
    EXPECT_EQ(center->scene->cursorItem, nullptr);
    EXPECT_EQ(spy.count(), 0);
}

// The cursor comes back on its node after a rebuild, or on the block's end
// when its position now holds a block.
TEST_F(ViewFixture, RebuildRestoresTheCursor)
{
    OperationCall *s = nullptr;
    show([&](TreeBuilder &b) {
        b.op("int", { D("x") });
        s = b.op("if", { N("TRUE"), U() });
    });
    Gitem *value = Gitem::of(s->first->item);
    center->scene->setCursorItem(value);
    show();
    EXPECT_EQ(describe(center->scene->cursorItem), "const:TRUE");
    EXPECT_EQ(center->scene->cursorItem, Gitem::of(s->first->item));

    CallParameter *p = s->first->next;
    center->scene->setCursorItem(Gitem::of(p->item));
    ASSERT_TRUE(pt_par_add_block(p));
    show();
    ASSERT_NE(p->block->item, nullptr);
    EXPECT_EQ(center->scene->cursorItem, Gitem::of(p->block->end.item));
}

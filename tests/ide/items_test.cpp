// The program view's items: geometry and colours as made, the chain's
// left and right moves over line ends, what a press does (cursor, block
// edge, context kind), hover, and the colours the user sees drawn for the
// cursor, placeholders, blocks, breakpoints and untyped positions.
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QSignalSpy>

#include "view_fixture.h"

using namespace idetest;

namespace {

// int x; if (> x 0) { puts ... }
void sample(TreeBuilder &b)
{
    b.op("int", { D("x") });
    b.op("if", { C(">", { V("x"), L("0") }), B([&] { b.op("puts", { U() }); }) });
}

std::string rgb(const QColor &c)
{
    return c.isValid() ? QString("%1,%2,%3").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString()
                       : std::string("invalid");
}

} // namespace

TEST_F(ViewFixture, ItemGeometryEdgeCases)
{
    // An empty text is 30 wide and 4 high, plus the height of its children.
    Gitext empty(nullptr, nullptr);
    empty.setText(QString());
    EXPECT_EQ(empty.width(), 30);
    EXPECT_EQ(empty.boundingRect(), QRectF(0, -2, 30, 4));
    Gitext holder(nullptr, nullptr);
    Gempty *child = new Gempty(nullptr, nullptr, 1);
    child->setParentItem(&holder);
    holder.setText(QString());
    EXPECT_EQ(holder.boundingRect().height(), 14);

    // A string constant is 5 wider than its bounding rectangle.
    GitextConst str(nullptr, nullptr);
    str.setText(QStringLiteral("hello"));
    EXPECT_EQ(str.width(), int(str.boundingRect().width()) + 5);
    EXPECT_EQ(int(str.boundingRect().width()), QFontMetrics(str.font).boundingRect("hello").width());

    // A separator's rectangle never follows a later setWidth; neither does
    // a new text's.
    Gitext sep(nullptr, nullptr);
    sep.setText(QStringLiteral("("));
    const QRectF r = sep.boundingRect();
    sep.setWidth(100);
    EXPECT_EQ(sep.width(), 100);
    EXPECT_EQ(sep.boundingRect(), r);
    Gitext fresh(nullptr, nullptr);
    EXPECT_EQ(fresh.width(), 20);
    EXPECT_EQ(fresh.boundingRect(), QRectF(0, -10, 20, 20));
    fresh.setWidth(60);
    EXPECT_EQ(fresh.boundingRect(), QRectF(0, -10, 20, 20));

    // The line-end marker: invisible, empty, width 0, no hover.
    Gitem marker;
    EXPECT_TRUE(marker.boundingRect().isEmpty());
    EXPECT_FALSE(marker.isVisible());
    EXPECT_TRUE(marker.decoration);
    EXPECT_FALSE(marker.isBound());
    EXPECT_EQ(marker.width(), 0);
    EXPECT_FALSE(marker.acceptHoverEvents());

    // An operation's rectangle is its frame: the text's, then the view's.
    Gioperation op(nullptr, nullptr);
    EXPECT_TRUE(op.nameEmpty);
    op.setText(QStringLiteral("puts"));
    EXPECT_FALSE(op.nameEmpty);
    EXPECT_EQ(op.boundingRect(), QRectF(QFontMetrics(op.font).boundingRect("puts")));
    EXPECT_EQ(op.width(), 20);

    struct EmptyCase {
        int kind;
        QRectF rect;
    } kinds[] = {{1, {0, -5, 10, 10}}, {2, {0, -5, 5, 10}}, {3, {0, -3, 15, 4}}};
    for (const EmptyCase &k : kinds) {
        Gempty e(nullptr, nullptr, k.kind);
        EXPECT_EQ(e.boundingRect(), k.rect) << k.kind;
    }

    // Block frames: 500 x 200, folded 30 x 5; setWidth sets the frame.
    OperationBlock *open = pt_block_new(1), *shut = pt_block_new(1);
    shut->folded = 1;
    {
        Giblock a(open), b(shut);
        EXPECT_EQ(open->item, &a);
        EXPECT_EQ(a.boundingRect(), QRectF(0, 0, 500, 200));
        EXPECT_EQ(b.boundingRect(), QRectF(0, 0, 30, 5));
        EXPECT_EQ(b.frameHeight(), 5);
        a.setWidth(77);
        EXPECT_EQ(a.frameWidth(), 77);
        EXPECT_EQ(a.width(), 30);
    }
    pt_block_free(open);
    pt_block_free(shut);
}

TEST_F(ViewFixture, ColoursAsMadeComeFromTheSettings)
{
    OperationCall *call = pt_call_new();
    {
        Gitext text(nullptr, nullptr);
        Givar var(nullptr, nullptr);
        GitextConst str(nullptr, nullptr);
        Giautocomment note(nullptr, nullptr);
        Gioperation op(call, nullptr);
        Gempty unbound(nullptr, nullptr, 1), missing(nullptr, nullptr, 2);
        OperationBlock *blk = pt_block_new(1);
        Giblock frame(blk);
        struct Case {
            const char *what;
            QColor got;
            QColor want;
        } cases[] = {
            {"text", text.textColor, QColor(0, 0, 0)},
            {"text background", text.backgroundColor, QColor(232, 232, 238)},
            {"text frame", text.frameColor, QColor(0, 0, 0)},
            {"variable", var.textColor, QColor(0, 0, 0)},
            {"string", str.textColor, QColor(0, 160, 0)},
            {"comment", note.textColor, QColor(0, 0, 0)},
            {"operation", op.textColor, QColor(127, 0, 0)},
            {"operation frame", op.normalFrameColor, QColor(0, 0, 0)},
            {"operation cursor frame", op.cursorFrameColor, QColor(0, 0, 0)},
            {"cursor fill", var.cursorBackgroundColor, QColor(255, 255, 28)},
            {"cursor frame", var.cursorFrameColor, QColor(255, 255, 28).darker(30)},
            {"normal fill", var.normalBackgroundColor, QColor(232, 232, 238)},
            {"normal frame", var.normalFrameColor, QColor()},
            {"breakpoint", var.breakpointBackgroundColor, QColor(255, 127, 127)},
            {"breakpoint cursor", var.breakpointCursorBackgroundColor, QColor(255, 128, 0)},
            {"placeholder", unbound.backgroundColor, QColor(212, 212, 212)},
            {"placeholder normal", unbound.normalBackgroundColor, QColor(212, 212, 212)},
            {"unbound value outline", unbound.pen.color(), QColor(0, 0, 0)},
            {"missing position outline", missing.pen.color(), QColor(212, 212, 212).darker(140)},
            {"block border", frame.borderColor, QColor(160, 160, 164)},
            {"block fill", frame.fillColor, QColor(232, 232, 238)},
            {"block cursor frame", frame.cursorFrameColor, QColor(255, 255, 28)},
        };
        for (const Case &c : cases)
            EXPECT_EQ(rgb(c.got), rgb(c.want)) << c.what;
        EXPECT_EQ(var.text, "text");
        EXPECT_EQ(text.font.family(), "arial");
        EXPECT_EQ(text.font.pointSize(), 10);
        EXPECT_TRUE(note.font.italic());
        EXPECT_EQ(call->item, &op);
        blk->item = nullptr;
        pt_block_free(blk);
    }
    pt_call_free(call);
}

// Left and right skip line-end markers; where only markers follow, the
// last one reached is the answer.
TEST_F(ViewFixture, LeftAndRightSkipLineEndMarkers)
{
    Gempty a(nullptr, nullptr, 1), b(nullptr, nullptr, 1);
    Gitem m0, m1, m2, m3;
    auto link = [](std::initializer_list<Gitem *> items) {
        Gitem *prev = nullptr;
        for (Gitem *g : items) {
            g->left = prev;
            if (prev)
                prev->right = g;
            prev = g;
        }
    };
    link({&m0, &m1, &a, &m2, &b, &m3});
    EXPECT_EQ(a.rightItem(), &b);
    EXPECT_EQ(b.leftItem(), &a);
    EXPECT_EQ(a.leftItem(), &m0);
    EXPECT_EQ(b.rightItem(), &m3);
    Gempty alone(nullptr, nullptr, 1);
    EXPECT_EQ(alone.leftItem(), &alone);
    EXPECT_EQ(alone.rightItem(), &alone);
}

// What a press does: the cursor moves to the item (a block frame with its
// top edge), the window hears of it, and a right press asks for the
// context menu of the item's kind.  A bracket is no cursor place: the
// press reaches the call's frame below it.
TEST_F(ViewFixture, PressesMoveTheCursor)
{
    show(sample);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    struct Case {
        const char *item;
        Qt::MouseButton button;
        int kind;
    } cases[] = {
        {"empty3", Qt::RightButton, 0}, {"op:int", Qt::LeftButton, 1},
        {"var:x", Qt::RightButton, 2},  {"const:0", Qt::LeftButton, 3},
        {"block#1", Qt::RightButton, 4}, {"empty2", Qt::LeftButton, 5},
        {"empty1", Qt::RightButton, 6}, {"(", Qt::LeftButton, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.item);
        Gitem *item = named(c.item);
        if (!item) // brackets are not in the chain
            for (Gitem *g : items())
                if (describe(g) == c.item)
                    item = g;
        ASSERT_NE(item, nullptr);
        // Blocks are pressed in their left margin, other items in their middle.
        const QPointF at = item->type() == Giblock::Type
                               ? QPointF(3, static_cast<Giblock *>(item)->frameHeight() / 2)
                               : item->boundingRect().center();
        Gitem *expected = item->isBound() ? item : Gitem::fromGraphicsItem(item->parentItem());
        QSignalSpy spy(center->scene, &GraphicsScene::sigSetHasCursorItem);
        QTest::mouseClick(center->view->viewport(), c.button, {},
                          center->view->mapFromScene(item->mapToScene(at)));
        ASSERT_EQ(center->scene->cursorItem, expected) << describe(center->scene->cursorItem).toStdString();
        EXPECT_TRUE(expected->isCursor());
        EXPECT_EQ(spy.count(), 1);
        EXPECT_EQ(expected->contextKind(), c.kind);
        if (item->type() == Giblock::Type) {
            EXPECT_EQ(static_cast<Giblock *>(item)->edge, 2);
        }
    }
}

// Hover lightens a text and a placeholder; over a nested call it darkens
// the call and lightens the call around it; leaving undoes it (nearly:
// lighter and darker are no exact inverses).
TEST_F(ViewFixture, HoverShadesItemsAndTheirEnclosingCall)
{
    show(sample);
    Gitem *var = named("var:x"), *box = named("empty1");
    Gioperation *nested = static_cast<Gioperation *>(named("frame#2"));
    Gioperation *outer = nested->parentOperation();
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer, named("frame#1"));
    Giblock *inner = static_cast<Giblock *>(blocks()[1]);
    Giblock *root = inner->parentBlock();
    ASSERT_EQ(root, blocks()[0]);

    auto hover = [&](QGraphicsItem *item, bool enter) {
        QGraphicsSceneHoverEvent e(enter ? QEvent::GraphicsSceneHoverEnter
                                         : QEvent::GraphicsSceneHoverLeave);
        center->scene->sendEvent(item, &e);
    };
    const QColor varBg = var->backgroundColor, boxBg = box->backgroundColor;
    const QColor nestedBg = nested->backgroundColor, outerBg = outer->backgroundColor;
    const QColor innerFill = inner->fillColor, rootFill = root->fillColor;

    hover(var, true);
    EXPECT_TRUE(var->hovered);
    EXPECT_EQ(rgb(var->backgroundColor), rgb(varBg.lighter(130)));
    hover(var, false);
    EXPECT_FALSE(var->hovered);
    EXPECT_EQ(rgb(var->backgroundColor), rgb(varBg.lighter(130).darker(130)));

    hover(box, true);
    EXPECT_EQ(rgb(box->backgroundColor), rgb(boxBg.lighter(120)));
    hover(box, false);
    EXPECT_EQ(rgb(box->backgroundColor), rgb(boxBg.lighter(120).darker(120)));

    hover(nested, true);
    EXPECT_TRUE(nested->hovered);
    EXPECT_EQ(rgb(nested->backgroundColor), rgb(nestedBg.darker(130)));
    EXPECT_EQ(rgb(outer->backgroundColor), rgb(outerBg.lighter(110)));
    hover(nested, false);
    EXPECT_FALSE(nested->hovered);
    EXPECT_EQ(rgb(nested->backgroundColor), rgb(nestedBg.darker(130).lighter(130)));
    EXPECT_EQ(rgb(outer->backgroundColor), rgb(outerBg.lighter(110).darker(110)));

    hover(inner, true);
    EXPECT_EQ(rgb(inner->fillColor), rgb(innerFill.lighter(110)));
    EXPECT_EQ(rgb(root->fillColor), rgb(rootFill.darker(110)));
    hover(inner, false);
    EXPECT_EQ(rgb(inner->fillColor), rgb(innerFill.lighter(110).darker(110)));
    EXPECT_EQ(rgb(root->fillColor), rgb(rootFill.darker(110).lighter(110)));
}

// The colours drawn: the cursor's fill, placeholders, block frames, a
// breakpoint; a position that can take no type yet keeps its colour under
// the cursor.
TEST_F(ViewFixture, DrawnColoursOfCursorPlaceholdersBlocksAndBreakpoints)
{
    OperationCall *marked = nullptr;
    show([&](TreeBuilder &b) {
        b.op("int", { D("x") });
        marked = b.op("puts", { C("+", { U(), U() }) });
        marked->breakpoint = 1;
        b.op("puts", { V("x") });
    });
    Gitem *var = named("var:x#1");
    center->scene->setCursorItem(var);
    QImage img = render();
    const QRectF vr = var->boundingRect();
    EXPECT_EQ(rgb(pixel(img, var, QPointF(vr.center().x(), vr.top() + 1.5))), "255,255,28");
    Gitem *end = named("empty3");
    EXPECT_EQ(rgb(pixel(img, end, end->boundingRect().center())), "212,212,212");
    Giblock *root = blocks().first();
    EXPECT_EQ(rgb(pixel(img, root, QPointF(3, 20))), "232,232,238");
    // The breakpoint's statement name is drawn on the breakpoint colour.
    Gioperation *puts = static_cast<Gioperation *>(named("op:puts"));
    EXPECT_EQ(rgb(puts->backgroundColor), "255,127,127");
    EXPECT_EQ(rgb(pixel(img, puts, QPointF(puts->frameRect.center().x(), puts->frameRect.top() + 1.5))),
              "255,127,127");

    // "+" with nothing bound: its first position takes a type, the second
    // none yet, so only the first turns to the cursor colour.
    Gitem *first = named("empty1"), *second = named("empty1#1");
    center->scene->setCursorItem(first);
    img = render();
    EXPECT_EQ(rgb(pixel(img, first, first->boundingRect().center())), "255,255,28");
    center->scene->setCursorItem(second);
    img = render();
    EXPECT_EQ(rgb(pixel(img, first, first->boundingRect().center())), "212,212,212");
    EXPECT_EQ(rgb(pixel(img, second, second->boundingRect().center())), "212,212,212");
    EXPECT_TRUE(second->isCursor());
}

// The program view's work grows with the program, not faster: a rebuild
// asks each item's ancestors to grow around it (Gitem::growSteps, counted
// in the test build) a number of times per item that stays the same for a
// longer program and for a deeper one.  A rebuild used to climb every
// ancestor for every item placed, so the count per item grew with the
// nesting depth.
#include <QScreen>
#include <QScrollBar>

#include "pt_tree.h"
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

// Painting.  The view paints the items of the exposed area only: a repaint
// of a small area, a Shift+Down press and a move of the stop arrow (each
// with the repaints it causes) ask the same items for their rectangles
// (Gitem::rectQueries, counted in the test build) for a program four times
// as long.  Qt's own painter visits every item under the root frame at
// every repaint, and a new overlay made the scene measure every item.
class ViewPaintTest : public ViewFixture
{
public:
    // The window shown with the program laid out and painted.
    void showWindow(const Program &program)
    {
        restart();
        show(program);
        window->resize(900, 700);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        settle();
        center->view->setFocus(Qt::OtherFocusReason);
    }
    // Lets the queued scene changes and repaints happen.
    static void settle()
    {
        for (int k = 0; k < 4; ++k)
            QCoreApplication::processEvents();
    }
    // The n-th statement of the program.
    OperationCall *statement(int n) const
    {
        OperationCall *c = cur_tree->root->first;
        while (n-- > 0 && c->next)
            c = c->next;
        return c;
    }
    void press(Qt::Key key, Qt::KeyboardModifiers mods)
    {
        QWidget *w = QApplication::focusWidget();
        QTest::keyClick(w ? w : center->view, key, mods);
        settle();
    }
    // Rectangle queries of one action, the repaints it causes included.
    long queries(const std::function<void()> &action)
    {
        const long before = Gitem::rectQueries;
        action();
        settle();
        return Gitem::rectQueries - before;
    }
};

TEST_F(ViewPaintTest, PaintingWorkDoesNotGrowWithTheProgram)
{
    const struct {
        const char *what;
        std::function<void(ViewPaintTest &)> prepare, action;
    } cases[] = {
        {"a repaint of 10x10 pixels", [](ViewPaintTest &) {},
         [](ViewPaintTest &t) { t.center->view->viewport()->repaint(QRect(40, 40, 10, 10)); }},
        {"a Shift+Down press",
         [](ViewPaintTest &t) { t.window->setCursorAndShow(Gitem::of(t.statement(5)->item)); },
         [](ViewPaintTest &t) { t.press(Qt::Key_Down, Qt::ShiftModifier); }},
        {"a step of the stop arrow",
         [](ViewPaintTest &t) { t.center->showArrow(t.statement(5)); },
         [](ViewPaintTest &t) { t.center->showArrow(t.statement(6)); }},
        // (a scroll makes Qt replay the pointer's last move over the scene)
        {"a cursor move that scrolls, the pointer over the view",
         [](ViewPaintTest &t) {
             t.window->setCursorAndShow(Gitem::of(t.statement(5)->item));
             QTest::mouseMove(t.center->view->viewport(), QPoint(60, 60));
         },
         [](ViewPaintTest &t) { t.window->setCursorAndShow(Gitem::of(t.statement(200)->item)); }},
    };
    for (const auto &c : cases) {
        long count[2] = {0, 0};
        const int statements[2] = {250, 1000};
        for (int k = 0; k < 2; ++k) {
            showWindow(nestedProgram(0, statements[k]));
            ASSERT_FALSE(HasFatalFailure());
            c.prepare(*this);
            settle();
            count[k] = queries([&] { c.action(*this); });
        }
        EXPECT_GT(count[0], 0) << c.what;
        EXPECT_EQ(count[1], count[0]) << c.what;
    }
}

// The view paints the same pixels as Qt's painter, which paints when the
// view caches its background: the whole view and parts of it, with the
// cursor, a breakpoint, a folded and an open block, the stop arrow and the
// selection band, scrolled and zoomed.  Repaints of the changed areas
// leave nothing stale on the screen.
TEST_F(ViewPaintTest, TheViewPaintsWhatQtPaints)
{
    OperationCall *stop = nullptr;
    showWindow([&](TreeBuilder &b) {
        b.op("int", { D("x") });
        b.op("puts", { S("text") })->breakpoint = 1;
        OperationCall *fold = b.op("if", { N("TRUE"), B([&] { b.op("puts", { S("in") }); }) });
        fold->first->next->block->folded = 1;
        b.op("if", { C(">", { V("x"), L("0") }), B([&] {
                         stop = b.op("+=", { V("x"), L("1") });
                         b.op("puts", { V("x") });
                     }) });
        for (int k = 0; k < 40; ++k)
            b.op("+=", { V("x"), L("2") });
    });
    ASSERT_FALSE(HasFatalFailure());
    QGraphicsView *view = center->view;
    QWidget *vp = view->viewport();

    // What the window shows after repaints of the changed areas only (the
    // cursor moving, the arrow coming and going) is what a repaint of the
    // whole view paints.
    auto shownIsFresh = [&](const char *what) {
        settle();
        const QPoint at = vp->mapTo(window.get(), QPoint(0, 0));
        const QImage shown =
            window->screen()
                ->grabWindow(window->winId(), at.x(), at.y(), vp->width(), vp->height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        const QImage fresh = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(shown == fresh) << what;
    };
    window->setCursorAndShow(Gitem::of(statement(1)->item));
    shownIsFresh("cursor on the breakpoint");
    press(Qt::Key_Down, Qt::NoModifier);
    press(Qt::Key_Down, Qt::NoModifier);
    shownIsFresh("cursor moved down");
    center->showArrow(statement(4));
    shownIsFresh("arrow shown");
    center->showArrow(stop);
    shownIsFresh("arrow moved");
    center->removeArrow(true);
    shownIsFresh("arrow gone");

    window->setCursorAndShow(Gitem::of(statement(5)->item));
    press(Qt::Key_Down, Qt::ShiftModifier);
    press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_NE(center->selection, nullptr);
    center->showArrow(stop);
    ASSERT_NE(center->arrow, nullptr);
    settle();

    auto compare = [&](const char *what) {
        const QRect parts[] = {vp->rect(), QRect(0, 0, 10, 10), QRect(13, 7, 211, 97),
                               QRect(90, 150, 300, 60)};
        for (const QRect &r : parts) {
            view->setCacheMode(QGraphicsView::CacheNone);
            const QImage mine = vp->grab(r).toImage();
            view->setCacheMode(QGraphicsView::CacheBackground);
            const QImage qt = vp->grab(r).toImage();
            view->setCacheMode(QGraphicsView::CacheNone);
            EXPECT_FALSE(mine.isNull()) << what;
            EXPECT_TRUE(mine == qt) << what << " at " << r.x() << "," << r.y() << " "
                                    << r.width() << "x" << r.height();
        }
    };
    compare("top");
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum() / 2);
    settle();
    compare("scrolled");
    center->scaleUp();
    settle();
    compare("zoomed");
    center->scaleReset();
}

// The scene's rectangle grows with the programs laid out, as Qt's growing
// rectangle did, but a selection band no longer widens it at each press.
TEST_F(ViewPaintTest, TheSceneRectangleFollowsLayoutsOnly)
{
    showWindow(nestedProgram(0, 30));
    ASSERT_FALSE(HasFatalFailure());
    const QRectF laidOut = center->scene->sceneRect();
    EXPECT_EQ(laidOut, center->scene->itemsBoundingRect());
    window->setCursorAndShow(Gitem::of(statement(3)->item));
    for (int k = 0; k < 3; ++k)
        press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_NE(center->selection, nullptr);
    EXPECT_EQ(center->scene->sceneRect(), laidOut);
    // A shorter program keeps the rectangle the longer one needed.
    for (int k = 0; k < 20; ++k) {
        OperationCall *gone = statement(10);
        pt_op_destroy(gone);
        pt_call_free(gone);
    }
    show();
    settle();
    EXPECT_LT(center->scene->itemsBoundingRect().height(), laidOut.height());
    EXPECT_EQ(center->scene->sceneRect(), laidOut);
}

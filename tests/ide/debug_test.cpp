// The debugger in the IDE window, driven with keys and clicks as a user
// would: breakpoints, run, step, step in block, step out of block, trace,
// run to here, stop, folding around the stop position, watches and value
// edits during a pause, and every way a run ends (its own end, a stop, a
// run-time error, a compile error, a refused start).  Also the window's
// exit, close and destruction while a program runs.  The programs are the
// small sources under fixtures/debug/.  Waits run the event loop
// (QTest::qWaitFor); nothing here blocks the GUI thread.
#include <QCoreApplication>
#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>

#include <functional>
#include <vector>

#include "center.h"
#include "extlineedit.h"
#include "extlistwidget.h"
#include "con_print.h"
#include "debugger.h"
#include "debugthread.h"
#include "gitem.h"
#include "ide_fixture.h"
#include "pt_tree.h"
#include "qv_errors.h"
#include "qv_tree.h"
#include "run.h"

namespace {

const int WAIT_MS = 10000;

// Every call of a block in tree order: a statement, then what its
// positions hold (nested calls and bound blocks).
void collectCalls(OperationBlock *b, std::vector<OperationCall *> &out);

void collectCalls(OperationCall *c, std::vector<OperationCall *> &out)
{
    out.push_back(c);
    for (CallParameter *p = c->first; p && p->next; p = p->next) {
        if (p->call)
            collectCalls(p->call, out);
        if (p->block)
            collectCalls(p->block, out);
    }
}

void collectCalls(OperationBlock *b, std::vector<OperationCall *> &out)
{
    for (OperationCall *c = b->first; c && c->next; c = c->next)
        collectCalls(c, out);
}

QString nameOf(OperationCall *c)
{
    return c ? QString::fromLatin1(pt_op_display_name(c)) : QStringLiteral("-");
}

class DebugTest : public idetest::IdeFixture
{
public:
    // fixtures/debug/<name>, copied into the working directory, opened in
    // a shown and active window with the focus in the program view.
    void open(const char *name)
    {
        if (!window) {
            startWindow();
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        }
        const QString path =
            writeWorkFile(name, readFile(QStringLiteral(QV_IDE_FIXTURES "/debug/") + name));
        window->debugProgram(path);
        ASSERT_TRUE(cur_tree && cur_tree->root);
        ASSERT_EQ(window->fileName, path);
        window->center->view->setFocus();
    }

    QWidget *focus() const
    {
        QWidget *w = QApplication::focusWidget();
        return w ? w : window.get();
    }

    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(focus(), k, mods);
        QCoreApplication::processEvents();
    }

    // The nth call of that display name in tree order.
    OperationCall *call(const char *name, int nth = 0) const
    {
        std::vector<OperationCall *> all;
        collectCalls(cur_tree->root, all);
        for (OperationCall *c : all)
            if (nameOf(c) == QLatin1String(name) && nth-- == 0)
                return c;
        return nullptr;
    }

    // The block bound in the call's first position that holds one.
    static OperationBlock *blockOf(OperationCall *c)
    {
        for (CallParameter *p = c ? c->first : nullptr; p && p->next; p = p->next)
            if (p->block)
                return p->block;
        return nullptr;
    }

    Gitem *cursor() const { return window->center->scene->cursorItem; }

    // A click on a point of the view where the item is the topmost bound
    // item (children such as a call's values lie over its frame).
    void click(Gitem *item, Qt::MouseButton button = Qt::LeftButton)
    {
        ASSERT_NE(item, nullptr);
        QGraphicsView *view = window->center->view;
        view->ensureVisible(item, 50, 50);
        const QRectF r = item->sceneBoundingRect();
        for (int i = 1; i < 16; ++i) {
            for (int j = 1; j < 4; ++j) {
                const QPoint at = view->mapFromScene(
                    QPointF(r.left() + r.width() * i / 16, r.top() + r.height() * j / 4));
                for (QGraphicsItem *g : view->items(at)) {
                    Gitem *hit = Gitem::fromGraphicsItem(g);
                    if (!hit || !hit->isBound())
                        continue;
                    if (hit == item) {
                        QTest::mouseClick(view->viewport(), button, {}, at);
                        QCoreApplication::processEvents();
                        return;
                    }
                    break;
                }
            }
        }
        FAIL() << "no point of the item can be clicked";
    }

    void clickCall(OperationCall *c) { click(c ? Gitem::of(c->item) : nullptr); }

    // A right click on the item, then the menu's entry of that text.
    void contextCommand(Gitem *item, const char *entry)
    {
        click(item, Qt::RightButton);
        ASSERT_TRUE(window->contextMenu->isVisible());
        QAction *chosen = nullptr;
        for (QAction *a : window->contextMenu->actions())
            if (a->text() == QString::fromUtf8(entry))
                chosen = a;
        window->contextMenu->hide();
        ASSERT_NE(chosen, nullptr) << entry;
        chosen->trigger();
        window->center->view->setFocus();
    }

    // Folds or unfolds the block with the window's command, the cursor on
    // its frame.
    void toggleFold(OperationBlock *b)
    {
        ASSERT_NE(b, nullptr);
        window->setCursorAndShow(Gitem::of(b->item));
        ASSERT_EQ(cursor(), Gitem::of(b->item));
        action("action_hideunhide")->trigger();
    }

    // Types text into the table's editor of a cell, as a user editing it.
    void editCell(QTableWidget *table, int row, int col, const QString &text)
    {
        QTableWidgetItem *item = table->item(row, col);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->flags() & Qt::ItemIsEditable);
        table->editItem(item);
        QLineEdit *editor = table->viewport()->findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The views show the value again from a queued call: deliver it.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        window->center->view->setFocus();
    }

    ::testing::AssertionResult pausedAt(OperationCall *c)
    {
        if (QTest::qWaitFor([&] { return window->debugger->pausedCall == c; }, WAIT_MS))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "paused at " << nameOf(window->debugger->pausedCall).toStdString()
               << ", not at " << nameOf(c).toStdString();
    }

    // A run in progress: sum.qv paused at its breakpoint on "+=", or
    // print.qv printing without pause.
    void runPausedOrPrinting(const char *fixture)
    {
        if (QString(fixture) == "sum.qv") {
            clickCall(call("+="));
            key(Qt::Key_F9);
            key(Qt::Key_F5);
            ASSERT_TRUE(pausedAt(call("+=")));
        } else {
            key(Qt::Key_F5);
            ASSERT_TRUE(consoleHas("x"));
        }
    }

    bool idle() { return QTest::qWaitFor([&] { return !window->debugger->running; }, WAIT_MS); }

    bool consoleHas(const QString &text)
    {
        return QTest::qWaitFor([&] { return consoleText().contains(text); }, WAIT_MS);
    }

    QString watched(int row) const
    {
        QTableWidgetItem *item = window->dock1->table->item(row, 2);
        return item ? item->text() : QStringLiteral("<none>");
    }

    bool runActionsOn() const { return action("action_start_debug")->isEnabled(); }
    bool stepActionsOn() const { return action("action_step_into")->isEnabled(); }

    static QString stopLine(const char *name)
    {
        return QString::fromUtf8("Остановка перед операцией ") + name + "\n";
    }

    static QRegularExpression endLine()
    {
        return QRegularExpression(QString::fromUtf8(
            "Программа завершена в \\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d\\d\\n"));
    }
};

// The journey: breakpoint, run to it, watch and change a value, clear the
// breakpoint, step, step in block, step out of block, run to the end.
TEST_F(DebugTest, JourneyThroughTheSumLoop)
{
    open("sum.qv");
    OperationCall *add = call("+=");
    OperationCall *puts = call("puts");
    ASSERT_NE(add, nullptr);
    ASSERT_NE(puts, nullptr);

    clickCall(add);
    key(Qt::Key_F9);
    EXPECT_TRUE(add->breakpoint.load());
    EXPECT_FALSE(stepActionsOn());

    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(add));
    EXPECT_EQ(window->center->arrowOp, add);
    EXPECT_NE(window->center->arrow, nullptr);
    EXPECT_EQ(cursor(), Gitem::of(add->item));
    EXPECT_TRUE(consoleHas(stopLine("+=")));
    EXPECT_TRUE(stepActionsOn());
    EXPECT_TRUE(action("action_stop")->isEnabled());
    EXPECT_FALSE(menu("menu_file")->isEnabled());
    // The parameters of the paused record, values editable.
    QTableWidget *params = window->dock4->table;
    ASSERT_EQ(params->rowCount(), 2);
    EXPECT_EQ(params->item(0, 0)->text(), QString("sum"));
    EXPECT_EQ(params->item(0, 2)->text(), QString("0"));
    EXPECT_EQ(params->item(1, 2)->text(), QString("1"));
    EXPECT_TRUE(params->item(0, 2)->flags() & Qt::ItemIsEditable);

    // "Просмотр" on sum, then 100 typed into its value.
    contextCommand(Gitem::of(add->first->item), "Просмотр");
    QTableWidget *watches = window->dock1->table;
    ASSERT_EQ(watches->rowCount(), 1);
    EXPECT_EQ(watches->item(0, 0)->text(), QString("sum"));
    EXPECT_EQ(watched(0), QString("0"));
    editCell(watches, 0, 2, "100");
    EXPECT_EQ(watched(0), QString("100"));

    clickCall(add);
    key(Qt::Key_F9);
    EXPECT_FALSE(add->breakpoint.load());

    key(Qt::Key_F7);
    ASSERT_TRUE(pausedAt(add));
    EXPECT_EQ(watched(0), QString("101"));
    key(Qt::Key_F6);
    ASSERT_TRUE(pausedAt(add));
    EXPECT_EQ(watched(0), QString("103"));
    key(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_TRUE(pausedAt(puts));
    EXPECT_EQ(watched(0), QString("106"));

    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(consoleHas("Sum: 106 "));
    EXPECT_TRUE(consoleText().contains(endLine())) << consoleText().toStdString();
    EXPECT_FALSE(consoleText().contains(QString::fromUtf8("Ошибка")));
    EXPECT_TRUE(runActionsOn());
    EXPECT_FALSE(stepActionsOn());
    EXPECT_FALSE(action("action_stop")->isEnabled());
    EXPECT_TRUE(menu("menu_file")->isEnabled());
    EXPECT_EQ(window->center->arrow, nullptr);
    EXPECT_EQ(window->debugger->pausedCall, nullptr);
    EXPECT_EQ(if_c_error, 0);
}

// The ends of a run and the starts that are refused: what the message
// dock says, where the cursor stands, what is unfolded.
struct EndCase {
    const char *name;
    const char *fixture;
    std::function<void(DebugTest &)> act;     // after opening: up to the end
    std::vector<const char *> shown;          // texts the dock shows
    std::vector<const char *> notShown;       // texts it must not show
    std::function<Gitem *(DebugTest &)> at;   // the cursor at the end, or none
    bool endLine;                             // "Программа завершена в "
};

TEST_F(DebugTest, EndsOfARun)
{
    const char *zero = errmess[E_DIVZERO];
    const std::vector<EndCase> cases = {
        {"stop while paused", "sum.qv",
         [](DebugTest &t) {
             OperationCall *add = t.call("+=");
             t.clickCall(add);
             t.key(Qt::Key_F9);
             t.key(Qt::Key_F5);
             ASSERT_TRUE(t.pausedAt(add));
             t.window->dock5->console->clear();
             t.key(Qt::Key_F8);
         },
         {}, {"Sum:", "Ошибка"}, nullptr, true},
        {"stop while looping", "loop.qv",
         [](DebugTest &t) {
             t.key(Qt::Key_F5);
             ASSERT_TRUE(t.window->debugger->running);
             QTest::qWait(100);
             ASSERT_TRUE(t.window->debugger->running);
             t.key(Qt::Key_F8);
         },
         {}, {"Ошибка"}, nullptr, true},
        {"run-time error in a folded block", "divfold.qv",
         [](DebugTest &t) {
             t.toggleFold(t.blockOf(t.call("if")));
             ASSERT_TRUE(t.blockOf(t.call("if"))->folded);
             t.key(Qt::Key_F5);
         },
         {"Ошибка ("}, {"never"},
         [](DebugTest &t) {
             EXPECT_FALSE(t.blockOf(t.call("if"))->folded);
             return Gitem::of(t.call("/")->item);
         },
         true},
        {"compile error", "compile.qv",
         [](DebugTest &t) {
             // An edit the compiler refuses: the string array in the
             // integer assignment.
             OperationCall *assign = t.call("=");
             CallParameter *value = assign->first->next;
             VARDESC *array = pt_find_var(value, "a", 1);
             ASSERT_NE(array, nullptr);
             pt_par_set_value(value, array);
             t.window->refresh();
             t.key(Qt::Key_F5);
         },
         {"Ошибка ("}, {"Программа завершена", "s "},
         [](DebugTest &t) { return Gitem::of(t.call("=")->first->next->item); }, false},
        {"unbound position in a folded block", "sum.qv",
         [](DebugTest &t) {
             OperationCall *add = t.call("+=");
             t.window->clearParameterAt(add->first->next);
             t.window->refresh();
             t.toggleFold(t.blockOf(t.call("for")));
             ASSERT_EQ(t.window->unboundCount, 0); // the view counts no folded position
             t.key(Qt::Key_F5);
         },
         {"Запуск невозможен. Есть не привязанные параметры, в количестве: 1"},
         {"Программа завершена"},
         [](DebugTest &t) {
             EXPECT_FALSE(t.blockOf(t.call("for"))->folded);
             return Gitem::of(t.call("+=")->first->next->item);
         },
         false},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.name);
        endWindow();
        open(c.fixture);
        window->dock5->console->clear();
        c.act(*this);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(idle());
        QCoreApplication::processEvents();
        const QString text = consoleText();
        for (const char *s : c.shown) {
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << " in " << text.toStdString();
        }
        if (QString(c.name) == "run-time error in a folded block") {
            EXPECT_TRUE(text.contains(QString::fromLatin1(zero))) << text.toStdString();
        }
        for (const char *s : c.notShown) {
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << s << " in " << text.toStdString();
        }
        EXPECT_EQ(text.contains(endLine()), c.endLine) << text.toStdString();
        if (QString(c.name).startsWith("stop")) {
            EXPECT_EQ(text.count('\n'), 1) << text.toStdString(); // only the end line
        }
        if (c.at) {
            Gitem *expected = c.at(*this);
            EXPECT_NE(expected, nullptr);
            EXPECT_EQ(cursor(), expected);
        }
        EXPECT_EQ(if_c_error, 0);
        EXPECT_TRUE(menu("menu_file")->isEnabled());
        EXPECT_EQ(stop_request.load(), 0);
    }
}

// Trace mode pauses before every operation and moves the cursor there,
// except inside folded blocks, which it passes without moving it.
TEST_F(DebugTest, TracePassesFoldedBlocksWithoutMovingTheCursor)
{
    open("sum.qv");
    toggleFold(blockOf(call("for")));
    struct Seen {
        QString op;
        Gitem *cursorAt;
    };
    std::vector<Seen> seen;
    // Told after slDebugPause, while the worker still waits.
    QObject::connect(window->debugger->thread, &DebugThread::sigPauseExecution, window.get(),
                     [&](OPERHEADER *h) {
                         seen.push_back({nameOf(reinterpret_cast<OperationCall *>(h->origin)),
                                         cursor()});
                     },
                     Qt::BlockingQueuedConnection);
    key(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(window->debugger->traceDelay, 100);
    ASSERT_TRUE(idle());
    QStringList order;
    for (const Seen &s : seen)
        order << s.op;
    EXPECT_EQ(order.join(' '), QString("int for += += += puts"));
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].cursorAt, Gitem::of(call("int")->item));
    EXPECT_EQ(seen[1].cursorAt, Gitem::of(call("for")->item));
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(seen[i].cursorAt, Gitem::of(call("for")->item)) << i;
    EXPECT_EQ(seen[5].cursorAt, Gitem::of(call("puts")->item));
    EXPECT_TRUE(blockOf(call("for"))->folded);
    EXPECT_EQ(window->debugger->traceDelay, 0);
    EXPECT_TRUE(consoleHas("Sum: 6 "));
    EXPECT_FALSE(consoleText().contains(QString::fromUtf8("Остановка")));
}

// Run to here, a breakpoint set during the pause, the fold refusal (84)
// for the block holding the paused operation, the root block that cannot
// fold.
TEST_F(DebugTest, RunToHereBreakpointInPauseAndFolding)
{
    open("sum.qv");
    OperationCall *loop = call("for");
    OperationCall *add = call("+=");
    contextCommand(Gitem::of(loop->item), "Выполнить до этой операции");
    ASSERT_TRUE(pausedAt(loop));
    EXPECT_TRUE(consoleHas(stopLine("for")));

    clickCall(add);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(add));

    // Engine text printed on this thread during the run is shown at once:
    // the output hook does not wait for this thread's own event loop.
    debugMessageCallback("printed here\n");
    EXPECT_TRUE(consoleText().contains("printed here\n"));

    // The block around the pause does not fold.
    window->dock5->console->clear();
    toggleFold(blockOf(loop));
    EXPECT_FALSE(blockOf(loop)->folded);
    EXPECT_TRUE(consoleHas("Невозможно скрыть блок, в нем временная остановка при отладке"));
    EXPECT_EQ(cursor(), Gitem::of(add->item));
    EXPECT_EQ(if_c_error, 0);

    // Nor does the root block: nothing happens.
    window->dock5->console->clear();
    toggleFold(cur_tree->root);
    EXPECT_FALSE(cur_tree->root->folded);
    EXPECT_TRUE(consoleText().isEmpty()) << consoleText().toStdString();

    // Run to the end from the pause (the breakpoint stops twice more).
    contextCommand(Gitem::of(call("puts")->item), "Выполнить до этой операции");
    ASSERT_TRUE(pausedAt(add));
    // The pause consumed that target: set again, without the breakpoint.
    clickCall(add);
    key(Qt::Key_F9);
    contextCommand(Gitem::of(call("puts")->item), "Выполнить до этой операции");
    ASSERT_TRUE(pausedAt(call("puts")));
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(consoleHas("Sum: 6 "));
    // Idle, the root block refuses to fold all the same.
    toggleFold(cur_tree->root);
    EXPECT_FALSE(cur_tree->root->folded);
}

// Step out of a block whose holding statement is the last of its block:
// the pause comes at the next statement reached after the block (here the
// loop's next round), not at the program's end.
TEST_F(DebugTest, StepOutOfABlockHeldByALastStatement)
{
    open("stepout.qv");
    OperationCall *first = call("+=");
    OperationCall *test = call("if");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(test, nullptr);
    clickCall(first);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(first));
    clickCall(first);
    key(Qt::Key_F9);
    contextCommand(Gitem::of(first->first->item), "Просмотр"); // n in "n += 1"
    key(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_TRUE(pausedAt(test));
    EXPECT_EQ(watched(0), QString("3"));
    // The loop is not the last statement: out of its body to "puts".
    key(Qt::Key_F6, Qt::ControlModifier);
    ASSERT_TRUE(pausedAt(call("puts")));
    EXPECT_EQ(watched(0), QString("6"));
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(consoleHas("n 6 "));
    // No target is left behind: the next run ends without a pause.
    window->dock5->console->clear();
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(consoleText().contains(QString::fromUtf8("Остановка"))) << consoleText().toStdString();
}

// Value edits during a pause: a refused one leaves the run's error number
// (the run then ends normally), an element row of Dock4 writes the element.
TEST_F(DebugTest, EditsDuringAPause)
{
    open("sum.qv");
    OperationCall *add = call("+=");
    clickCall(add);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(add));
    contextCommand(Gitem::of(add->first->item), "Просмотр");
    editCell(window->dock1->table, 0, 2, "abc");
    EXPECT_EQ(watched(0), QString("0"));
    EXPECT_EQ(if_c_error, 0);
    editCell(window->dock4->table, 1, 2, "x1");
    EXPECT_EQ(if_c_error, 0);
    clickCall(add);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(consoleHas("Sum: 6 "));
    EXPECT_FALSE(consoleText().contains(QString::fromUtf8("Ошибка"))) << consoleText().toStdString();

    // The element a[1] as "+"'s first parameter: 10 typed there.
    open("array.qv");
    OperationCall *plus = call("+");
    ASSERT_NE(plus, nullptr);
    clickCall(plus);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(plus));
    QTableWidget *params = window->dock4->table;
    ASSERT_EQ(params->rowCount(), 2);
    EXPECT_EQ(params->item(0, 2)->text(), QString("5"));
    editCell(params, 0, 2, "10");
    EXPECT_EQ(window->dock4->table->item(0, 2)->text(), QString("10"));
    clickCall(plus);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(consoleHas("s 11 "));
}

// State left by one start never reaches the next: a refused trace start
// leaves trace mode off; a trace timer that fires after a stop does not
// make the next run pause.
TEST_F(DebugTest, NothingLeftOverForTheNextStart)
{
    open("sum.qv");
    OperationCall *add = call("+=");
    CallParameter *i = add->first->next;
    VARDESC *var = pt_par_value(i);
    window->clearParameterAt(i);
    window->refresh();
    // Folded, the view counts it not, and the commands are on.
    toggleFold(blockOf(call("for")));
    ASSERT_TRUE(action("action_start")->isEnabled());
    window->center->view->setFocus();
    key(Qt::Key_F5, Qt::ControlModifier);
    EXPECT_FALSE(window->debugger->running);
    EXPECT_EQ(window->debugger->traceDelay, 0);
    EXPECT_EQ(window->debugger->stopTarget.load(), nullptr);
    EXPECT_TRUE(consoleText().contains(QString::fromUtf8("Запуск невозможен")));
    // Bound again, trace works.
    pt_par_set_value(i, var);
    window->refresh();
    window->dock5->console->clear();
    key(Qt::Key_F5, Qt::ControlModifier);
    ASSERT_TRUE(pausedAt(call("int")));
    EXPECT_EQ(window->debugger->traceDelay, 100);
    // Stopped in a pause with its timer still to fire.
    key(Qt::Key_F8);
    ASSERT_TRUE(idle());
    QTest::qWait(300);
    window->dock5->console->clear();
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_EQ(window->debugger->pausedCall, nullptr);
    EXPECT_TRUE(consoleHas("Sum: 6 "));
    EXPECT_FALSE(consoleText().contains(QString::fromUtf8("Остановка"))) << consoleText().toStdString();
}

// slExit during a run stops it and returns; the program is released, the
// window closed and pluginDead() sent only after the end was handled, once
// per call.  Paused, and while the program prints without pause.
TEST_F(DebugTest, ExitDuringARunWaitsForItsEnd)
{
    for (const char *fixture : {"sum.qv", "print.qv"}) {
        SCOPED_TRACE(fixture);
        endWindow();
        open(fixture);
        ASSERT_NO_FATAL_FAILURE(runPausedOrPrinting(fixture));
        QSignalSpy dead(window.get(), &MainWindow::pluginDead);
        bool releasedAfterEnd = false;
        QObject::connect(window.get(), &MainWindow::pluginDead, window.get(), [&] {
            releasedAfterEnd = !window->debugger->running &&
                               window->debugger->thread->isFinished() && !cur_tree;
        });
        window->slExit();
        EXPECT_EQ(dead.count(), 0);
        EXPECT_NE(cur_tree, nullptr);
        window->slExit(); // the host's stop after the command
        ASSERT_TRUE(dead.wait(WAIT_MS) || dead.count() > 0);
        QTest::qWait(50);
        EXPECT_EQ(dead.count(), 2);
        EXPECT_TRUE(releasedAfterEnd);
        EXPECT_FALSE(window->isVisible());
        window->slExit();
        EXPECT_EQ(dead.count(), 3);
    }
}

// Closing the window during a run stops the run as "Завершить" does
// before the window hides (a hidden window would leave it going with no
// way to stop it); then, as at any close, the layout is written and the
// changed program is offered for saving, and it stays loaded when that
// is cancelled.  The window's end during a run (paused, or printing)
// stops it without a deadlock, and the next window runs from a clean
// engine.
TEST_F(DebugTest, CloseAndDestructionDuringARun)
{
    open("loop.qv");
    QvTree *program = cur_tree;
    cur_tree->modified = 1;
    key(Qt::Key_F5);
    ASSERT_TRUE(window->debugger->running);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->debugger->running);
    EXPECT_FALSE(window->debugger->thread->isRunning());
    EXPECT_TRUE(consoleText().contains(QString::fromUtf8("Программа завершена в")));
    EXPECT_EQ(watcher.fileDialogs.size(), 1);
    EXPECT_TRUE(watcher.questions.isEmpty());
    EXPECT_TRUE(QFile::exists(layoutFile()));
    EXPECT_EQ(cur_tree, program);
    EXPECT_TRUE(cur_tree->modified);
    // An exit during a run started again still waits for its end.
    cur_tree->modified = 0;
    action("action_start_debug")->trigger();
    ASSERT_TRUE(window->debugger->running);
    window->slExit();
    ASSERT_TRUE(idle());

    for (const char *fixture : {"sum.qv", "print.qv"}) {
        SCOPED_TRACE(fixture);
        endWindow();
        open(fixture);
        ASSERT_NO_FATAL_FAILURE(runPausedOrPrinting(fixture));
        endWindow();
        EXPECT_EQ(stop_request.load(), 0);
    }
    open("sum.qv");
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(consoleHas("Sum: 6 "));
}

// Edits tried while a run is in progress, paused (sum.qv at its breakpoint
// on "+=") and running freely (print.qv printing in a loop), by every route
// a user has: the choice list (double click, Space), Return in an input
// opened before the start, typed keys, the entries of a context menu
// opened before the start, the save commands.  None of them reaches the
// program: the tree and its source stay, the save buttons stay off, the
// pause keeps its arrow.
struct RunEditCase {
    const char *name;
    std::function<void(DebugTest &)> before; // before the start, or null
    std::function<void(DebugTest &)> during;
};

TEST_F(DebugTest, NoEditReachesTheProgramDuringARun)
{
    std::vector<QPointer<QAction>> menuEntries;
    const std::vector<RunEditCase> cases = {
        {"double click in the list", nullptr,
         [](DebugTest &t) {
             QListWidget *list = t.window->dock2->list;
             ASSERT_GT(list->count(), 0);
             const QRect r = list->visualItemRect(list->item(0));
             QSignalSpy clicked(list, &QListWidget::itemDoubleClicked);
             // The first click of a double click, then the second.
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
             EXPECT_EQ(clicked.count(), 1);
         }},
        {"Space in the list", nullptr,
         [](DebugTest &t) {
             QListWidget *list = t.window->dock2->list;
             ASSERT_GT(list->count(), 0);
             list->setFocus();
             list->setCurrentRow(0);
             QTest::keyClick(list, Qt::Key_Space);
         }},
        {"Return in an input opened before the start",
         [](DebugTest &t) {
             t.window->center->view->setFocus();
             t.key(Qt::Key_I);
             ASSERT_TRUE(t.window->dock2->input->isEnabled());
         },
         [](DebugTest &t) {
             if (!t.window->dock2->input->isEnabled())
                 return; // a pause moved the cursor, which ended the input
             t.window->dock2->input->setFocus();
             QTest::keyClick(t.window->dock2->input, Qt::Key_Return);
             EXPECT_EQ(t.window->dock2->input->text(), QString("i"));
         }},
        {"typed keys", nullptr,
         [](DebugTest &t) {
             t.window->center->view->setFocus();
             for (auto k : {Qt::Key_I, Qt::Key_Insert, Qt::Key_Delete})
                 t.key(k);
             t.key(Qt::Key_Return, Qt::ControlModifier);
             t.key(Qt::Key_Insert, Qt::ShiftModifier);
             t.key(Qt::Key_Delete, Qt::ShiftModifier);
         }},
        {"context menu entries",
         [&menuEntries](DebugTest &t) {
             t.click(t.cursor(), Qt::RightButton);
             ASSERT_TRUE(t.window->contextMenu->isVisible());
             menuEntries.clear();
             for (QAction *a : t.window->contextMenu->actions())
                 menuEntries.push_back(a);
             t.window->contextMenu->hide();
             t.window->center->view->setFocus();
         },
         [&menuEntries](DebugTest &t) {
             // Copy first, so that the paste has something to paste.
             for (const char *entry : {"Копировать", "Вставить", "Вырезать", "Удалить"}) {
                 bool found = false;
                 for (const QPointer<QAction> &a : menuEntries) {
                     if (a && a->text() == QString::fromUtf8(entry)) {
                         a->trigger();
                         found = true;
                     }
                 }
                 EXPECT_TRUE(found) << entry;
             }
             t.window->center->view->setFocus();
         }},
        {"the save commands", nullptr,
         [](DebugTest &t) {
             t.watcher.fileAnswers = {t.work + "/saved.qv"};
             for (const char *name : {"action_save", "action_saveAs", "action_save_2",
                                      "action_save_as_2"})
                 t.action(name)->trigger();
             t.watcher.fileAnswers.clear();
         }},
    };
    for (const char *fixture : {"sum.qv", "print.qv"}) {
        for (const RunEditCase &c : cases) {
            SCOPED_TRACE(std::string(fixture) + ": " + c.name);
            endWindow();
            QFile::remove(work + "/saved.qv");
            open(fixture);
            const QString before = work + "/before.qv";
            cur_tree->save_source(QFile::encodeName(before).constData());
            auto statements = [] {
                int n = 0;
                for (OperationCall *s = cur_tree->root->first; s && s->next; s = s->next)
                    ++n;
                return n;
            };
            const int count = statements();
            const bool paused = QString(fixture) == "sum.qv";
            if (paused) {
                clickCall(call("+="));
                key(Qt::Key_F9);
            }
            if (c.before)
                c.before(*this);
            if (HasFatalFailure())
                return;
            key(Qt::Key_F5);
            if (paused)
                ASSERT_TRUE(pausedAt(call("+=")));
            else
                ASSERT_TRUE(consoleHas("x"));
            watcher.fileDialogs.clear();

            c.during(*this);
            if (HasFatalFailure())
                return;
            QCoreApplication::processEvents();
            ASSERT_TRUE(window->debugger->running);
            EXPECT_EQ(statements(), count);
            EXPECT_EQ(cur_tree->modified, 0);
            EXPECT_FALSE(action("action_save_2")->isEnabled());
            EXPECT_FALSE(action("action_save_as_2")->isEnabled());
            EXPECT_TRUE(watcher.fileDialogs.isEmpty());
            EXPECT_FALSE(QFile::exists(work + "/saved.qv"));
            if (paused) {
                EXPECT_EQ(window->debugger->pausedCall, call("+="));
                EXPECT_NE(window->center->arrow, nullptr);
                EXPECT_EQ(window->center->arrowOp, window->debugger->pausedCall);
            }

            action("action_stop")->trigger();
            ASSERT_TRUE(idle());
            const QString after = work + "/after.qv";
            cur_tree->save_source(QFile::encodeName(after).constData());
            EXPECT_EQ(readFile(after), readFile(before));
        }
    }
}

// After a run the call-parameter dock shows the tree's rows again (none
// editable, no record), not the values of the last pause.
TEST_F(DebugTest, AfterARunTheParameterDockShowsTheTree)
{
    open("sum.qv");
    OperationCall *add = call("+=");
    clickCall(add);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(add));
    QTableWidget *params = window->dock4->table;
    ASSERT_EQ(params->rowCount(), 2);
    EXPECT_NE(window->dock4->header, nullptr);
    EXPECT_TRUE(params->item(0, 2)->flags() & Qt::ItemIsEditable);
    clickCall(add);
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    ASSERT_EQ(params->rowCount(), 2);
    EXPECT_EQ(window->dock4->header, nullptr);
    EXPECT_EQ(params->item(0, 0)->text(), QString("sum"));
    for (int row = 0; row < 2; ++row)
        EXPECT_FALSE(params->item(row, 2)->flags() & Qt::ItemIsEditable) << row;
}

// The dock's own lines never run on from engine text that ends without a
// line end (opening a source leaves "Compiling... Saving... Code saved."):
// the pause line, the end line and the error lines each begin a line.
TEST_F(DebugTest, TheDocksOwnLinesBeginALine)
{
    open("quiet.qv");
    EXPECT_TRUE(consoleText().endsWith("Code saved.")) << consoleText().toStdString();
    clickCall(call("="));
    key(Qt::Key_F9);
    key(Qt::Key_F5);
    ASSERT_TRUE(pausedAt(call("=")));
    EXPECT_TRUE(consoleText().endsWith("Code saved.\n" + stopLine("=")))
        << consoleText().toStdString();
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    const QStringList lines = consoleText().split('\n');
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QString::fromUtf8("Программа завершена в ")))
        << consoleText().toStdString();

    for (auto print : std::vector<std::function<void()>>{
             [this] { window->dock5->printTimed("timed"); },
             [this] { window->dock5->printError(); }}) {
        window->dock5->console->clear();
        con_print("no line end");
        print();
        EXPECT_TRUE(consoleText().startsWith(QString::fromUtf8("no line end\nОшибка (")))
            << consoleText().toStdString();
    }
}

} // namespace

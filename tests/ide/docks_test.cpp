// The value docks and the operation information, as the user sees them:
// the watch view (Dock1), the call-parameter dock (Dock4) and the
// operation dock (Dock3) after cursor moves, with the program idle,
// paused or running freely.
//
// No debugger thread runs here.  A pause is what the window sees of one:
// `running` set and `pausedCall` the call the program stopped at, after
// the program was compiled and the records before the stop were run by
// hand on this thread (as the worker would have run them).
#include <QHeaderView>
#include <QListWidget>
#include <QSignalSpy>
#include <QTableWidget>

#include <vector>

#include "ar_array.h"
#include "debugger.h"
#include "env.h"
#include "pt_rules.h"
#include "run.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include "view_fixture.h"

using namespace idetest;

namespace {

// A table as rows of cell texts ("|" between the cells).
QStringList rowsOf(const QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << (t->item(r, c) ? t->item(r, c)->text() : QStringLiteral("<none>"));
        out << cells.join('|');
    }
    return out;
}

QString headerOf(const QTableWidget *t, int column = 0)
{
    QTableWidgetItem *h = t->horizontalHeaderItem(column);
    return h ? h->text() : QString();
}

QStringList rowLabelsOf(const QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r)
        out << (t->verticalHeaderItem(r) ? t->verticalHeaderItem(r)->text() : QString());
    return out;
}

bool editable(const QTableWidget *t, int row, int col)
{
    return t->item(row, col) && (t->item(row, col)->flags() & Qt::ItemIsEditable);
}

// The row Dock4 shows selected as the cursor's: every cell of that row
// selected and nothing else; -1 when nothing is selected, -2 for any other
// selection.
int markedRow(const QTableWidget *t)
{
    const QList<QTableWidgetItem *> items = t->selectedItems();
    if (items.isEmpty())
        return -1;
    const int row = items.first()->row();
    if (items.size() != t->columnCount())
        return -2;
    for (const QTableWidgetItem *i : items)
        if (i->row() != row)
            return -2;
    return row;
}

// Everything the watch view shows: each row's cells (text and flags) and
// height, then each array table's label, whether its rows are numbered,
// and its rows (label, text, flags).
QStringList viewOf(const Dock1 *d)
{
    auto cellOf = [](const QTableWidgetItem *i) {
        return i ? i->text() + "/" + QString::number(int(i->flags())) : QStringLiteral("<none>");
    };
    QStringList out;
    const QTableWidget *t = d->table;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            cells << cellOf(t->item(r, c));
        out << cells.join('|') + " h" + QString::number(t->rowHeight(r));
    }
    for (const QTableWidget *a : d->arrayTables) {
        out << "table " + headerOf(a) + (a->verticalHeader()->isHidden() ? "" : " numbered");
        const QStringList labels = rowLabelsOf(a);
        for (int r = 0; r < a->rowCount(); ++r)
            out << labels[r] + ": " + cellOf(a->item(r, 0));
    }
    return out;
}

// What a watch view filled from nothing with the same watches shows.
QStringList freshViewOf(const Dock1 *d)
{
    Dock1 fresh(nullptr);
    for (VARDESC *v : d->variables)
        fresh.addArrayTable(v);
    for (VARDESC *a : d->arrays)
        fresh.addArrayTable(a);
    fresh.updateValues();
    return viewOf(&fresh);
}

// The work done on a table while it lives, read from its model's signals:
// rows inserted, rows removed and the cells set ("row,col").
class TableWork
{
public:
    explicit TableWork(QTableWidget *t)
        : inserted(t->model(), &QAbstractItemModel::rowsInserted),
          removed(t->model(), &QAbstractItemModel::rowsRemoved),
          changed(t->model(), &QAbstractItemModel::dataChanged)
    {
    }
    int rowsInserted() const { return rows(inserted); }
    int rowsRemoved() const { return rows(removed); }
    QStringList cellsSet() const
    {
        QStringList out;
        for (const QList<QVariant> &args : changed) {
            const QModelIndex tl = args[0].toModelIndex(), br = args[1].toModelIndex();
            for (int r = tl.row(); r <= br.row(); ++r)
                for (int c = tl.column(); c <= br.column(); ++c)
                    out << QString::number(r) + "," + QString::number(c);
        }
        return out;
    }

private:
    static int rows(const QSignalSpy &spy)
    {
        int n = 0;
        for (const QList<QVariant> &args : spy)
            n += args[2].toInt() - args[1].toInt() + 1;
        return n;
    }
    QSignalSpy inserted, removed, changed;
};

class DocksFixture : public ViewFixture
{
public:
    void TearDown() override
    {
        // Values made by records run here are released as a run's end does.
        if (ranRecords)
            run_delete_all();
        if (window) {
            window->debugger->running = false;
            window->debugger->pausedCall = nullptr;
        }
        ViewFixture::TearDown();
    }

    Dock1 *d1() const { return window->dock1; }
    Dock4 *d4() const { return window->dock4; }
    QStringList dock3Lines() const
    {
        QStringList out;
        for (int i = 0; i < window->dock3->list->count(); ++i)
            out << window->dock3->list->item(i)->text();
        return out;
    }

    void compile()
    {
        ASSERT_TRUE(cur_tree->compile()) << "error " << if_c_error;
    }

    // Runs a call's compiled record on this thread, as the worker would.
    void runRecord(OperationCall *c)
    {
        ASSERT_NE(c, nullptr);
        OPERHEADER *r = c->code;
        ASSERT_NE(r, nullptr);
        ranRecords = true;
        ASSERT_TRUE(r->handler(r->result, r->params, r->info)) << "error " << if_c_error;
    }

    // The n-th statement of the root block.
    OperationCall *statement(int n) const
    {
        OperationCall *c = cur_tree->root->first;
        while (n-- > 0 && c)
            c = c->next;
        return c;
    }

    static CallParameter *position(OperationCall *c, unsigned index)
    {
        for (CallParameter *p = c->first; p; p = p->next)
            if (p->index == index)
                return p;
        return nullptr;
    }

    // The window as a pause at c shows it.
    void pauseAt(OperationCall *c)
    {
        window->debugger->running = true;
        window->debugger->pausedCall = c;
    }

    void moveTo(const char *label)
    {
        Gitem *g = named(label);
        ASSERT_NE(g, nullptr) << label << " in " << text(chain());
        // Off and on again: a move onto the same item is no move.
        center->scene->setCursorItem(nullptr);
        window->setCursorAndShow(g);
    }

    bool ranRecords = false;
};

// int x 5 a[3]; int e b[2]; clear a;
void watchSample(TreeBuilder &b)
{
    b.op("int", { D("x"), L("5"), A("a", L("3")) });
    b.op("int", { D("e"), A("b", L("2")) });
    b.op("clear", { V("a") });
}

} // namespace

// Both value docks as made: titles, columns, widths, headers, selection.
TEST_F(DocksFixture, ValueDocksAsMade)
{
    struct Case {
        QDockWidget *dock;
        QTableWidget *table;
        QWidget *container;
        const char *name, *title;
        bool rowNumbers;
    };
    const Case cases[] = {
        {d1(), d1()->table, d1()->container, "Dock1", "Просмотр переменных", false},
        {d4(), d4()->table, d4()->container, "Dock4", "Параметры при вызове", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.dock->objectName(), c.name);
        EXPECT_EQ(c.dock->windowTitle(), QString::fromUtf8(c.title));
        QTableWidget *t = c.table;
        ASSERT_EQ(c.dock->widget(), c.container);
        EXPECT_EQ(t->parentWidget(), c.dock->widget());
        EXPECT_EQ(t->rowCount(), 0);
        ASSERT_EQ(t->columnCount(), 3);
        EXPECT_EQ(headerOf(t, 0) + "," + headerOf(t, 1) + "," + headerOf(t, 2),
                  QString::fromUtf8("Имя,Тип,Значение"));
        EXPECT_EQ(t->columnWidth(0), 50);
        EXPECT_EQ(t->columnWidth(1), 50);
        EXPECT_EQ(t->columnWidth(2), 200);
        EXPECT_EQ(t->selectionBehavior(), QAbstractItemView::SelectItems);
        EXPECT_TRUE(t->showGrid());
        EXPECT_EQ(t->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
        EXPECT_EQ(t->verticalHeader()->isHidden(), !c.rowNumbers);
    }
    EXPECT_EQ(d4()->header, nullptr);
}

// The watch view after a cursor move: a live variable, an empty one (greyed,
// its value empty and read-only), a live array with its element rows and an
// empty array with the "[ ]" label; filling sends no edit.
TEST_F(DocksFixture, WatchViewShowsVariablesAndArrays)
{
    show(watchSample);
    compile();
    runRecord(statement(0)); // x and a are live, e and b still empty
    ASSERT_FALSE(HasFatalFailure());
    VARDESC *x = statement(0)->first->value;
    VARDESC *a = position(statement(0), 2)->call->first->value;
    VARDESC *e = statement(1)->first->value;
    VARDESC *bb = position(statement(1), 1)->call->first->value;
    ASSERT_TRUE(x && e && a && bb);
    for (VARDESC *v : {x, e, a, bb})
        d1()->addArrayTable(v);
    AR_AT(static_cast<ARRAY *>(a->value.p), VARDESC, 1)->value.w = 7;

    QSignalSpy edits(d1(), &Dock1::sigNewCellValue);
    moveTo("op:clear");
    EXPECT_EQ(rowsOf(d1()->table), QStringList({"x|int|5", "e|int|"})) << text(rowsOf(d1()->table));
    EXPECT_EQ(d1()->table->item(0, 0)->flags(), Qt::ItemIsEnabled);
    EXPECT_EQ(d1()->table->item(0, 2)->flags(), Qt::ItemIsEnabled | Qt::ItemIsEditable);
    for (int col = 0; col < 3; ++col)
        EXPECT_EQ(d1()->table->item(1, col)->flags(), Qt::NoItemFlags) << col;
    EXPECT_EQ(d1()->table->rowHeight(0), 22);

    ASSERT_EQ(d1()->arrayTables.size(), 2);
    QTableWidget *at = d1()->arrayTables[0], *bt = d1()->arrayTables[1];
    EXPECT_EQ(at->parentWidget(), d1()->container);
    EXPECT_EQ(at->columnCount(), 1);
    EXPECT_EQ(at->columnWidth(0), 300);
    EXPECT_EQ(headerOf(at), "int a[3]");
    EXPECT_EQ(rowsOf(at), QStringList({"0", "7", "0"}));
    EXPECT_EQ(rowLabelsOf(at), QStringList({"0", "1", "2"}));
    EXPECT_TRUE(editable(at, 1, 0));
    EXPECT_FALSE(at->verticalHeader()->isHidden());
    EXPECT_EQ(headerOf(bt), "b[ ]");
    EXPECT_EQ(bt->rowCount(), 0);
    EXPECT_EQ(edits.count(), 0) << "filling sent an edit";

    // The user's edits go out with the value they belong to.
    d1()->table->item(0, 2)->setText("9");
    at->item(2, 0)->setText("4");
    ASSERT_EQ(edits.count(), 2);
    EXPECT_EQ(edits[0][0].toString(), "9");
    EXPECT_EQ(edits[0][1].value<VARDESC *>(), x);
    EXPECT_EQ(edits[1][0].toString(), "4");
    EXPECT_EQ(edits[1][1].value<VARDESC *>(), AR_AT(static_cast<ARRAY *>(a->value.p), VARDESC, 2));
}

// Watch toggles (remove, else add): a value not watched is not removed; a
// second toggle restores the view; deleting the declaration of a watched
// variable drops it at the next refill; deleting a watched array's position
// takes its table away.
TEST_F(DocksFixture, WatchTogglesAndDeletes)
{
    show(watchSample);
    VARDESC *x = statement(0)->first->value;
    VARDESC *e = statement(1)->first->value;
    VARDESC *a = statement(2)->first->value;
    ASSERT_TRUE(x && e && a);
    auto toggle = [&](VARDESC *v) {
        if (!d1()->removeArrayTable(v))
            d1()->addArrayTable(v);
        d1()->updateValues();
    };
    toggle(x);
    toggle(e);
    toggle(a);
    const QStringList before = rowsOf(d1()->table);
    EXPECT_EQ(before, QStringList({"x|int|", "e|int|"}));

    // A constant is never watched: nothing to remove, nothing changes.
    EXPECT_FALSE(d1()->removeArrayTable(position(statement(0), 1)->value));
    EXPECT_EQ(rowsOf(d1()->table), before);
    EXPECT_EQ(d1()->arrayTables.size(), 1);

    toggle(x);
    EXPECT_EQ(rowsOf(d1()->table), QStringList({"e|int|"}));
    toggle(x);
    EXPECT_EQ(rowsOf(d1()->table), QStringList({"e|int|", "x|int|"}));
    toggle(a);
    EXPECT_TRUE(d1()->arrayTables.isEmpty());
    EXPECT_EQ(d1()->findChildren<QTableWidget *>().size(), 1);
    toggle(a);
    ASSERT_EQ(d1()->arrayTables.size(), 1);
    EXPECT_EQ(headerOf(d1()->arrayTables[0]), "a[ ]");

    // Delete e's declaration (the cursor on it, the delete command).
    moveTo("var:e");
    action("action_delete")->trigger();
    EXPECT_EQ(e->type, nullptr);
    moveTo("op:clear");
    EXPECT_EQ(rowsOf(d1()->table), QStringList({"x|int|"}));
    EXPECT_EQ(d1()->variables, QList<VARDESC *>({x}));

    // Delete the whole array at "clear a": its table leaves the view.
    moveTo("var:a#1");
    ASSERT_EQ(center->scene->cursorItem->parameter->value, a);
    action("action_delete")->trigger();
    EXPECT_TRUE(d1()->arrays.isEmpty());
    EXPECT_TRUE(d1()->arrayTables.isEmpty());
    EXPECT_EQ(d1()->findChildren<QTableWidget *>().size(), 1);
}

// The watch view keeps its rows: "Просмотр" adds one row and sets no cell
// of another, a cursor move with no value changed sets no cell, a changed
// value sets its own cell, and a watch removed or whose declaration went
// takes only its own row.  After each step the view is what a fill from
// nothing shows.
TEST_F(DocksFixture, WatchViewRefreshTouchesOnlyWhatChanged)
{
    const int n = 12;
    // int v0 ... v11 a[3]; int gone; clear a;
    show([](TreeBuilder &b) {
        std::vector<Arg> decl;
        for (int k = 0; k < n; ++k)
            decl.push_back(D("v" + std::to_string(k)));
        decl.push_back(A("a", L("3")));
        b.op("int", decl);
        b.op("int", {D("gone")});
        b.op("clear", {V("a")});
    });
    compile();
    runRecord(statement(0));
    runRecord(statement(1));
    ASSERT_FALSE(HasFatalFailure());
    // "Просмотр" at a label: the rows it inserted and removed.
    auto watch = [&](const char *at) {
        moveTo(at);
        TableWork work(d1()->table);
        EXPECT_TRUE(QMetaObject::invokeMethod(window.get(), "slWatch"));
        return std::make_pair(work.rowsInserted(), work.rowsRemoved());
    };

    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        moveTo(QStringLiteral("var:v%1").arg(k).toUtf8().constData());
        TableWork work(d1()->table);
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "slWatch"));
        EXPECT_EQ(work.rowsInserted(), 1);
        EXPECT_EQ(work.rowsRemoved(), 0);
        for (const QString &c : work.cellsSet())
            EXPECT_TRUE(c.startsWith(QString::number(k) + ",")) << c.toStdString();
        EXPECT_EQ(viewOf(d1()), freshViewOf(d1()));
    }
    EXPECT_EQ(watch("var:gone"), std::make_pair(1, 0));
    EXPECT_EQ(watch("var:a"), std::make_pair(0, 0)); // a table of its own
    ASSERT_EQ(d1()->arrayTables.size(), 1);
    QTableWidget *at = d1()->arrayTables[0];
    EXPECT_EQ(rowsOf(d1()->table).value(5), "v5|int|0");
    EXPECT_EQ(rowsOf(at), QStringList({"0", "0", "0"}));

    {
        SCOPED_TRACE("a move, no value changed");
        TableWork vars(d1()->table), elements(at);
        moveTo("op:clear");
        EXPECT_EQ(vars.rowsInserted() + vars.rowsRemoved(), 0);
        EXPECT_EQ(vars.cellsSet(), QStringList());
        EXPECT_EQ(elements.rowsInserted() + elements.rowsRemoved(), 0);
        EXPECT_EQ(elements.cellsSet(), QStringList());
    }
    {
        SCOPED_TRACE("a move after v5 and a[1] changed");
        vw_set_i(position(statement(0), 5)->value, 42);
        AR_AT(static_cast<ARRAY *>(d1()->arrays[0]->value.p), VARDESC, 1)->value.w = 7;
        TableWork vars(d1()->table), elements(at);
        moveTo("op:int");
        EXPECT_EQ(vars.cellsSet(), QStringList({"5,2"}));
        EXPECT_EQ(elements.cellsSet(), QStringList({"1,0"}));
        EXPECT_EQ(vars.rowsInserted() + vars.rowsRemoved() + elements.rowsInserted() +
                      elements.rowsRemoved(),
                  0);
        EXPECT_EQ(rowsOf(d1()->table).value(5), "v5|int|42");
        EXPECT_EQ(rowsOf(at), QStringList({"0", "7", "0"}));
        EXPECT_EQ(viewOf(d1()), freshViewOf(d1()));
    }
    {
        SCOPED_TRACE("v3 unwatched");
        EXPECT_EQ(watch("var:v3"), std::make_pair(0, 1));
        EXPECT_FALSE(rowsOf(d1()->table).join(' ').contains("v3|"));
        EXPECT_EQ(viewOf(d1()), freshViewOf(d1()));
    }
    {
        SCOPED_TRACE("gone's declaration deleted");
        moveTo("var:gone");
        TableWork vars(d1()->table);
        action("action_delete")->trigger();
        moveTo("op:clear");
        EXPECT_EQ(vars.rowsRemoved(), 1);
        EXPECT_EQ(vars.rowsInserted(), 0);
        EXPECT_EQ(vars.cellsSet(), QStringList());
        EXPECT_EQ(d1()->table->rowCount(), n - 1);
        EXPECT_EQ(viewOf(d1()), freshViewOf(d1()));
    }
    {
        SCOPED_TRACE("a released (its block left)");
        ASSERT_TRUE(vd_delete(d1()->arrays[0]));
        moveTo("op:int");
        EXPECT_EQ(at->rowCount(), 0);
        EXPECT_EQ(headerOf(at), "a[ ]");
        EXPECT_EQ(viewOf(d1()), freshViewOf(d1()));
    }
}

// "Просмотр" (the slot, whoever calls it) watches program variables only:
// with the cursor on a string literal, a number or a named constant it adds
// nothing, since a row names its value by the variables page and such a
// slot is in no variables page; on a variable it adds the variable's row.
TEST_F(DocksFixture, WatchTakesProgramVariablesOnly)
{
    show([](TreeBuilder &b) {
        b.op("int", {D("x"), L("5")});
        b.op("puts", {S("Hi")});
        b.op("bool", {D("f"), N("TRUE")});
    });
    const struct {
        const char *at;
        QStringList rows; // the watch view afterwards
    } cases[] = {
        {"str:Hi", {}},
        {"const:5", {}},
        {"const:TRUE", {}},
        {"var:x", {"x|int|"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at);
        moveTo(c.at);
        ASSERT_TRUE(center->scene->cursorItem && center->scene->cursorItem->parameter);
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "slWatch"));
        moveTo("op:puts");
        EXPECT_EQ(rowsOf(d1()->table), c.rows) << text(rowsOf(d1()->table));
        EXPECT_EQ(d1()->variables.size(), c.rows.size());
        EXPECT_TRUE(d1()->arrays.isEmpty());
    }
}

// A new, opened or loaded program empties the watch view: its watches
// pointed into the released program (the sanitizers report any later read
// of them).
TEST_F(DocksFixture, NewOrOpenedProgramForgetsWatches)
{
    const QString other = writeWorkFile("other.qv", "int y;\nputs \"o\";\n");
    struct Case {
        const char *name;
        std::function<void()> replace;
    };
    const std::vector<Case> cases = {
        {"open", [&] { window->debugProgram(other); }},
        {"new", [&] { action("action_create")->trigger(); }},
        {"load", [&] {
             QString name = other;
             EXPECT_TRUE(window->loadProgram(name)) << consoleText().toStdString();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        cur_tree->modified = 0;
        action("action_create")->trigger();
        show(watchSample);
        cur_tree->modified = 0;
        for (OperationCall *s : {statement(0), statement(1)})
            for (CallParameter *p = s->first; p->next; p = p->next)
                if (p->value && !(p->value->flags & VF_CONST))
                    d1()->addArrayTable(p->value);
        d1()->addArrayTable(statement(2)->first->value);
        d1()->updateValues();
        ASSERT_EQ(d1()->table->rowCount(), 2);
        ASSERT_EQ(d1()->arrayTables.size(), 1);

        c.replace();
        EXPECT_TRUE(d1()->variables.isEmpty());
        EXPECT_TRUE(d1()->arrays.isEmpty());
        EXPECT_EQ(d1()->table->rowCount(), 0);
        EXPECT_EQ(d1()->findChildren<QTableWidget *>().size(), 1) << "an array table is left";
        // A cursor move refreshes the (empty) view.
        if (Gitem *g = Gitem::of(cur_tree->root->first->item)) {
            center->scene->setCursorItem(nullptr);
            window->setCursorAndShow(g);
        }
        EXPECT_EQ(d1()->table->rowCount(), 0);
    }
}

// Dock3's description for a statement, a nested call, an indexing call and a
// block's end marker.
TEST_F(DocksFixture, OperationDescription)
{
    // int x a[3]; = a[x] (+ x 1); if (> x 0) { puts "y"; };
    show([](TreeBuilder &b) {
        b.op("int", { D("x"), A("a", L("3")) });
        b.op("=", { E("a", V("x")), C("+", { V("x"), L("1") }) });
        b.op("if", { C(">", { V("x"), L("0") }), B([&] { b.op("puts", { S("y") }); }) });
    });
    OperationCall *assign = statement(1);
    OperationCall *plus = position(assign, 1)->call;
    OperationCall *index = assign->first->call;
    OperationBlock *body = position(statement(2), 1)->block;
    ASSERT_TRUE(plus && index && body);
    auto describe = [](OperationCall *c, QStringList head) {
        const char *help = pt_op_help(c);
        return head << QString::fromUtf8("Параметров: %1").arg(c->count)
                    << QString::fromUtf8("Максимум параметров: %1").arg(pt_op_max_params(c))
                    << QString() // the infix line, filled in by the case
                    << (*help ? QString::fromUtf8("Назначение: ") + qvcodec::toText(help)
                              : QString());
    };
    struct Case {
        const char *name;
        OperationCall *call;
        QStringList lines;
        const char *infix; // the fifth line, or null
    };
    const std::vector<Case> cases = {
        {"statement", assign,
         describe(assign, {"Название: =", "Не возвращает значение"}), "Инфиксная форма используется"},
        {"nested call", plus,
         describe(plus, {"Название: +", "Возвращает значение, тип возврата: int"}),
         "Инфиксная форма используется"},
        {"statement written without infix", statement(2),
         describe(statement(2), {"Название: if", "Не возвращает значение"}),
         "Инфиксная форма не допустима"},
        {"indexing", index, {"Индексация массива"}, nullptr},
        {"end marker", &body->end, {"Фантом"}, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QStringList want = c.lines;
        if (c.infix)
            want[4] = QString::fromUtf8(c.infix);
        window->showOperationInfo(c.call, nullptr);
        EXPECT_EQ(dock3Lines(), want) << text(dock3Lines());
    }
    // An end marker lists no parameters; an indexing call still does.
    window->showOperationInfo(&body->end, nullptr);
    EXPECT_EQ(d4()->table->rowCount(), 0);
    window->showOperationInfo(index, nullptr);
    EXPECT_EQ(rowsOf(d4()->table), QStringList({"a|int|", "x|int|"}));
    // Through the cursor: the indexing at the cursor.
    moveTo("var:a#1");
    EXPECT_FALSE(dock3Lines().isEmpty());
}

// Dock4 from the tree (no pause): names, types and the cursor's row, all
// read-only, no record.
TEST_F(DocksFixture, ParameterRowsFromTheTree)
{
    // int x 5 a[3]; = a[x] (+ x ...);
    show([](TreeBuilder &b) {
        b.op("int", { D("x"), L("5"), A("a", L("3")) });
        b.op("=", { E("a", V("x")), C("+", { V("x"), U() }) });
    });
    OperationCall *decl = statement(0), *assign = statement(1);
    OperationCall *plus = position(assign, 1)->call;
    struct Case {
        const char *name;
        OperationCall *call;
        CallParameter *at;
        QStringList rows;
        int selected; // -1: none
    };
    const std::vector<Case> cases = {
        {"declaration", decl, position(decl, 1), {"x|int|", ".константа.|int|5", "a[]|int|"}, 1},
        {"statement", assign, nullptr, {"a[]|int|", ".возврат.|int|"}, -1},
        {"unbound takes the required type", plus, position(plus, 1), {"x|int|", "|int|"}, 1},
        {"a position of another call selects nothing", plus, assign->first, {"x|int|", "|int|"}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window->showOperationInfo(c.call, c.at);
        EXPECT_EQ(rowsOf(d4()->table), c.rows) << text(rowsOf(d4()->table));
        EXPECT_EQ(d4()->header, nullptr);
        for (int r = 0; r < d4()->table->rowCount(); ++r)
            for (int col = 0; col < 3; ++col)
                EXPECT_FALSE(editable(d4()->table, r, col)) << r << " " << col;
        EXPECT_EQ(markedRow(d4()->table), c.selected);
    }
}

// A paused record: values, editable cells, the marker pair of an array
// declaration skipped, the cursor's row selected, and an edit of a row after
// the marker pair sent for the slot that row shows.
TEST_F(DocksFixture, ParameterRowsWhilePaused)
{
    // int x 5 a[3] y z; = a[1] x; puts z;
    show([](TreeBuilder &b) {
        b.op("int", { D("x"), L("5"), A("a", L("3")), D("y"), D("z") });
        b.op("=", { E("a", L("1")), V("x") });
        b.op("puts", { V("z") });
    });
    compile();
    OperationCall *decl = statement(0), *assign = statement(1);
    OPERHEADER *r = decl->code;
    ASSERT_NE(r, nullptr);
    // The declaration's words: x, 5, the marker pair, a, y, z.
    ASSERT_EQ(info_count(r->info), 7u);
    ASSERT_EQ(uintptr_t(r->params[2]), QV_ALLONES);
    const int wantSlots[] = {0, 1, 4, 5, 6, -1};
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(paramSlotOfRow(r, row), wantSlots[row]) << row;
    EXPECT_EQ(paramSlotOfRow(r, -1), -1);
    EXPECT_EQ(paramSlotOfRow(nullptr, 0), -1);

    // Paused before the declaration: nothing is live, nothing editable.
    pauseAt(decl);
    window->showOperationInfo(decl, position(decl, 3));
    EXPECT_EQ(rowsOf(d4()->table),
              QStringList({"x|int|", ".константа.|int|5", "a|int|", "y|int|",
                           "z|int|"}))
        << text(rowsOf(d4()->table));
    EXPECT_EQ(d4()->header, r);
    for (int row = 0; row < 5; ++row)
        EXPECT_FALSE(editable(d4()->table, row, 2)) << row;

    // Paused at the assignment: the declaration ran, its element was
    // indexed.  The cursor on z (position 4, slot 6) selects z's row.
    runRecord(decl);
    runRecord(assign->first->call);
    ASSERT_FALSE(HasFatalFailure());
    pauseAt(assign);
    window->showOperationInfo(decl, position(decl, 4));
    EXPECT_EQ(rowsOf(d4()->table),
              QStringList({"x|int|5", ".константа.|int|5", "a[3]|int|", "y|int|0",
                           "z|int|0"}))
        << text(rowsOf(d4()->table));
    const bool editableRows[] = {true, false, false, true, true};
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(editable(d4()->table, row, 2), editableRows[row]) << row;
    EXPECT_EQ(markedRow(d4()->table), 4);

    QSignalSpy edits(d4(), &Dock4::sigNewCellValue);
    d4()->table->item(3, 2)->setText("8");
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits[0][0].toString(), "8");
    EXPECT_EQ(edits[0][1].toInt(), 3);
    EXPECT_EQ(edits[0][2].value<OPERHEADER *>(), r);
    const int slot = paramSlotOfRow(r, edits[0][1].toInt());
    EXPECT_EQ(r->params[slot], position(decl, 3)->value) << "the edit reaches y's slot";

    // The assignment's element row.
    window->showOperationInfo(assign, assign->first);
    EXPECT_EQ(rowsOf(d4()->table), QStringList({".элемент.|int|0", "x|int|5"}))
        << text(rowsOf(d4()->table));
    EXPECT_TRUE(editable(d4()->table, 0, 2));
    EXPECT_EQ(markedRow(d4()->table), 0);

    // The array deleted (its block left): the element word left behind in
    // the record is not read; the row is empty and read-only.
    VARDESC *a = position(decl, 2)->call->first->value;
    ASSERT_TRUE(vd_delete(a));
    window->showOperationInfo(assign, nullptr);
    EXPECT_EQ(rowsOf(d4()->table), QStringList({"||", "x|int|5"})) << text(rowsOf(d4()->table));
    EXPECT_FALSE(editable(d4()->table, 0, 2));
}

// While a program runs unpaused its worker writes the values: a cursor move
// neither refreshes the watch view nor lists parameters; the description is
// still shown.  Paused again, both are read.
TEST_F(DocksFixture, FreeRunReadsNoValues)
{
    show(watchSample);
    compile();
    runRecord(statement(0));
    ASSERT_FALSE(HasFatalFailure());
    VARDESC *x = statement(0)->first->value;
    d1()->addArrayTable(x);
    moveTo("op:clear");
    ASSERT_EQ(rowsOf(d1()->table), QStringList({"x|int|5"}));

    vw_set_i(x, 6);
    window->debugger->running = true;
    window->debugger->pausedCall = nullptr;
    moveTo("op:int");
    EXPECT_EQ(rowsOf(d1()->table), QStringList({"x|int|5"})) << "the watch view was refreshed";
    EXPECT_EQ(d4()->table->rowCount(), 0);
    EXPECT_EQ(dock3Lines().value(0), QString::fromUtf8("Название: int")) << text(dock3Lines());

    pauseAt(statement(2));
    moveTo("op:clear");
    EXPECT_EQ(rowsOf(d1()->table), QStringList({"x|int|6"}));
    EXPECT_EQ(rowsOf(d4()->table), QStringList({"a[3]|int|"})) << text(rowsOf(d4()->table));
}

// The row-to-slot walk on hand-built records: marker pairs anywhere, one at
// the very end, none at all, no parameters.
TEST(ParamSlotOfRow, SkipsEveryMarkerPair)
{
    const uintptr_t M = QV_ALLONES, V = 0x1000; // a marker, any other word
    struct Case {
        const char *name;
        std::vector<uintptr_t> words;
        std::vector<int> rowSlots; // slot of row 0, 1, ...; then no more rows
    };
    const std::vector<Case> cases = {
        {"no marker", {V, V, V}, {0, 1, 2}},
        {"marker first", {M, V, V, V}, {2, 3}},
        {"two pairs", {V, M, V, V, M, V, V, V}, {0, 3, 6, 7}},
        {"pair at the end", {V, M, V}, {0}},
        {"no parameters", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uintptr_t> rec(OH_WORDS + c.words.size() + 1, 0);
        auto *r = reinterpret_cast<OPERHEADER *>(rec.data());
        r->info = c.words.size();
        std::copy(c.words.begin(), c.words.end(), rec.begin() + OH_WORDS);
        for (size_t row = 0; row < c.rowSlots.size(); ++row)
            EXPECT_EQ(paramSlotOfRow(r, int(row)), c.rowSlots[row]) << row;
        EXPECT_EQ(paramSlotOfRow(r, int(c.rowSlots.size())), -1);
        EXPECT_EQ(paramSlotOfRow(r, -1), -1);
    }
}

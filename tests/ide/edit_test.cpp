// The editing commands of the program view, driven as a user does: keys
// sent to the focus widget (the view) at named cursor places, the context
// menu per item kind, and what the user then sees: the program's source,
// the cursor item, the message dock.
#include <QApplication>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <vector>

#include "extlineedit.h"
#include "extlistwidget.h"
#include "debugger.h"
#include "op_table.h"
#include "view_fixture.h"

using namespace idetest;

namespace {

// One key press, optionally after moving the cursor to a named item.
struct Stroke {
    const char *at; // a named item (view_fixture's naming, or "index"), or null: stay
    Qt::Key key;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

class EditFixture : public ViewFixture
{
public:
    void SetUp() override
    {
        ViewFixture::SetUp();
        if (HasFatalFailure())
            return;
        showActive();
    }

    // The window shown and active: its shortcuts (Del, Home, End) work.
    void showActive()
    {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // The program as source text.
    QString source()
    {
        const QString path = work + "/probe.qv";
        QFile::remove(path);
        cur_tree->save_source(QFile::encodeName(path).constData());
        return QString::fromLatin1(readFile(path));
    }

    // A named item, or the head of the first indexing call ("index").
    Gitem *place(const QString &label) const
    {
        if (label == "index") {
            for (Gitem *g = chainStart(); g; g = g->right)
                if (g->operation && g->operation->kind == PT_INDEX)
                    return g;
            return nullptr;
        }
        return named(label);
    }

    Gitem *cursor() const { return center->scene->cursorItem; }
    QString cursorText() const { return cursor() ? describe(cursor()) : QString("none"); }

    // Puts the cursor on an item and gives the view the keyboard.
    void moveTo(const char *label)
    {
        Gitem *g = place(label);
        ASSERT_NE(g, nullptr) << label << " in " << text(chain());
        window->setCursorAndShow(g);
        center->view->setFocus(Qt::OtherFocusReason);
    }

    void press(const Stroke &s)
    {
        if (s.at)
            moveTo(s.at);
        if (::testing::Test::HasFatalFailure())
            return;
        QWidget *w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        QTest::keyClick(w, s.key, s.mods);
    }

    void pressAll(const std::vector<Stroke> &strokes)
    {
        for (const Stroke &s : strokes) {
            press(s);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
};

// int x 5 a[10]; = a[x] (+ x 1); puts "s"; if (> x 0) { puts "y"; };
void sample(TreeBuilder &b)
{
    b.op("int", { D("x"), L("5"), A("a", L("10")) });
    b.op("=", { E("a", V("x")), C("+", { V("x"), L("1") }) });
    b.op("puts", { S("s") });
    b.op("if", { C(">", { V("x"), L("0") }), B([&] { b.op("puts", { S("y") }); }) });
}

} // namespace

// A table of keys at named places: the source and the cursor after them.
struct KeyCase {
    const char *name;
    Program program;
    std::vector<Stroke> strokes;
    const char *source;  // the whole program's source afterwards
    const char *cursor;  // the cursor item afterwards (a label), or null
};

const char *const sampleSource = "    int x 5 a[ 10 ] ;\n"
                                 "    a[ x ] = ( x + 1 ) ;\n"
                                 "    puts \"s\" ;\n"
                                 "    if ( x > 0 ) \n"
                                 "    {\n"
                                 "        puts \"y\" ;\n"
                                 "    } ;\n";

void threePuts(TreeBuilder &b)
{
    for (const char *t : {"a", "b", "c"})
        b.op("puts", { S(t) });
}
void sums(TreeBuilder &b) { b.op("puts", { C("+", { L("1", TY_INT), L("2", TY_INT), U() }) }); }
void strings(TreeBuilder &b) { b.op("puts", { S("a"), S("b") }); }
void assignment(TreeBuilder &b)
{
    b.op("int", { D("x") });
    b.op("=", { V("x"), L("1") });
    b.op("=", { U(), U() });
}

const KeyCase keyCases[] = {
    {"Backspace moves left and never deletes", sample, {{"const:5", Qt::Key_Backspace}},
     sampleSource, "var:x"},
    {"keypad arrows move like the others", sample,
     {{"const:5", Qt::Key_Left, Qt::KeypadModifier}, {nullptr, Qt::Key_Left, Qt::KeypadModifier},
      {nullptr, Qt::Key_Right, Qt::KeypadModifier}},
     sampleSource, "var:x"},
    {"Delete on a statement", sample, {{"op:puts", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "op:if"},
    {"Delete on a statement holding a block", sample, {{"op:if", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n"
     "    puts \"s\" ;\n",
     "empty3"},
    {"Delete on a nested call empties its position", sample, {{"op:+", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ... ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "empty1"},
    {"Delete on a declared variable takes its initial value", sample, {{"var:x", Qt::Key_Delete}},
     "    int ... ... a[ 10 ] ;\n"
     "    a[ ... ] = ( ... + ( int \"1\" ) ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( ... > ( int \"0\" ) ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "empty1"},
    {"Delete on an initial value keeps the next declaration", sample, {{"const:5", Qt::Key_Delete}},
     "    int x ... a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "empty1"},
    {"a control character typed on a statement starts nothing", strings,
     {{"op:puts", Qt::Key_A, Qt::ControlModifier}}, "    puts \"a\" \"b\" ;\n", "op:puts"},
    {"Delete on a block frame empties its position", sample, {{"block#1", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) ... ;\n",
     "empty1"},
    {"Delete on the root frame does nothing", sample, {{"block#0", Qt::Key_Delete}}, sampleSource,
     "block#0"},
    {"Delete on a constant clears only it", sample, {{"const:1", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + ... ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "empty1"},
    {"Delete on an indexing's index keeps the indexing", sample, {{"var:x#1", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ ... ] = ( x + 1 ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "empty1"},
    {"Delete on an indexing's array takes the whole indexing", sample, {{"var:a#1", Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    ... = ( x + 1 ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "empty1"},
    {"Delete on a removable unbound position", sums, {{"empty1", Qt::Key_Delete}},
     "    puts ( ( int \"1\" ) + 2 ) ;\n", nullptr},
    {"Delete on an unbound position the operation needs", assignment,
     {{"empty1", Qt::Key_Delete}},
     "    int x ;\n    x = 1 ;\n    ... = ... ;\n", "empty1"},
    {"Delete on an end position", strings, {{"empty2", Qt::Key_Delete}},
     "    puts \"a\" \"b\" ;\n", "empty2"},
    {"Delete on the end box", strings, {{"empty3", Qt::Key_Delete}},
     "    puts \"a\" \"b\" ;\n", "empty3"},
    {"Insert adds an empty parameter before the cursor", strings, {{"str:b", Qt::Key_Insert}},
     "    puts \"a\" ... \"b\" ;\n", "empty1"},
    {"Ctrl+Space toggles the infix form", sample, {{"op:+", Qt::Key_Space, Qt::ControlModifier}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( + x 1 ) ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     nullptr},
    {"Ctrl+Space on an operation without infix form", sample,
     {{"op:puts", Qt::Key_Space, Qt::ControlModifier}}, sampleSource, "op:puts"},
    {"Ctrl+Space on an indexing call does nothing", sample,
     {{"index", Qt::Key_Space, Qt::ControlModifier}}, sampleSource, nullptr},
    {"Ctrl+Return on an indexing call does nothing", sample,
     {{"index", Qt::Key_Return, Qt::ControlModifier}}, sampleSource, nullptr},
    {"Home goes to the first statement", sample, {{"str:y", Qt::Key_Home}}, sampleSource,
     "op:int"},
    {"End goes down to the last statement of the run", threePuts, {{"op:puts", Qt::Key_End}},
     "    puts \"a\" ;\n    puts \"b\" ;\n    puts \"c\" ;\n", "op:puts#2"},
    // The window's actions take Home and End before the view's filter:
    // the selection goes all the same, and Delete removes only the
    // statement the cursor stands on.
    {"Home after Shift+Down unselects: Delete removes the first statement", threePuts,
     {{"op:puts#1", Qt::Key_Down, Qt::ShiftModifier}, {nullptr, Qt::Key_Home},
      {nullptr, Qt::Key_Delete}},
     "    puts \"b\" ;\n    puts \"c\" ;\n", "op:puts"},
    {"End after Shift+Down unselects: Delete removes the last statement", threePuts,
     {{"op:puts", Qt::Key_Down, Qt::ShiftModifier}, {nullptr, Qt::Key_End},
      {nullptr, Qt::Key_Delete}},
     "    puts \"a\" ;\n    puts \"b\" ;\n", nullptr},
    {"Return on a block's end box goes to its block", sample, {{"empty3", Qt::Key_Return}},
     sampleSource, "block#1"},
    {"Space moves right", sample, {{"var:x", Qt::Key_Space}}, sampleSource, "const:5"},
    {"Return goes to the next statement", sample, {{"const:5", Qt::Key_Return}}, sampleSource,
     "op:="},
    {"a typed key on a nested call's head with no room does nothing", sample,
     {{"op:+", Qt::Key_5}}, sampleSource, "op:+"},
    {"cut and paste a statement at the end", sample,
     {{"op:puts", Qt::Key_Delete, Qt::ShiftModifier},
      {"empty3#1", Qt::Key_Insert, Qt::ShiftModifier}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n"
     "    puts \"s\" ;\n",
     nullptr},
    {"paste onto a bound parameter inserts before it", strings,
     {{"str:a", Qt::Key_Insert, Qt::ControlModifier}, {"str:b", Qt::Key_Insert, Qt::ShiftModifier}},
     "    puts \"a\" \"a\" \"b\" ;\n", nullptr},
    {"Shift+Down twice and Delete removes a run spanning a block", sample,
     {{"op:=", Qt::Key_Down, Qt::ShiftModifier}, {nullptr, Qt::Key_Down, Qt::ShiftModifier},
      {nullptr, Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n",
     "empty3"},
    {"Shift+Up and Delete removes the statement above", sample,
     {{"op:if", Qt::Key_Up, Qt::ShiftModifier}, {nullptr, Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    a[ x ] = ( x + 1 ) ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     "op:if"},
    {"Shift+Down then Shift+Up selects nothing more", sample,
     {{"op:=", Qt::Key_Down, Qt::ShiftModifier}, {nullptr, Qt::Key_Up, Qt::ShiftModifier},
      {nullptr, Qt::Key_Delete}},
     "    int x 5 a[ 10 ] ;\n"
     "    puts \"s\" ;\n"
     "    if ( x > 0 ) \n"
     "    {\n"
     "        puts \"y\" ;\n"
     "    } ;\n",
     nullptr},
};

TEST_F(EditFixture, KeysAtNamedPlaces)
{
    for (const KeyCase &c : keyCases) {
        SCOPED_TRACE(c.name);
        restart();
        showActive();
        show(c.program);
        pressAll(c.strokes);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(source().toStdString(), c.source);
        if (c.cursor) {
            // The very item the label names (labels count equal items).
            EXPECT_EQ(cursorText().toStdString(), describe(place(c.cursor)).toStdString());
            EXPECT_EQ(cursor(), place(c.cursor)) << c.cursor;
        }
        EXPECT_EQ(cur_tree->selection_length(), 0);
    }
}

// int x; = ... ...; if TRUE { puts ...; } with the block folded.
void unboundProgram(TreeBuilder &b)
{
    b.op("int", { D("x") });
    b.op("=", { U(), U() });
    OperationCall *s = b.op("if", { N("TRUE"), B([&] { b.op("puts", { U() }); }) });
    s->first->next->block->folded = 1;
    s->first->next->value->flags |= VF_FOLDED;
}

const QString noMore = QString::fromUtf8("Далее нет не привязанных параметров\n");

// Alt+Down and Alt+Up walk the unbound positions; one in a folded block
// unfolds it; past the last one the console says so and the cursor stays.
TEST_F(EditFixture, FindUnboundBothWaysUnfoldsAndStops)
{
    show(unboundProgram);
    OperationBlock *inner = cur_tree->root->first->next->next->first->next->block;
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(inner->folded);
    ASSERT_EQ(window->unboundCount, 2); // the folded one is not counted

    press({"op:int", Qt::Key_Down, Qt::AltModifier});
    EXPECT_EQ(cursor(), named("empty1"));
    press({nullptr, Qt::Key_Down, Qt::AltModifier});
    EXPECT_EQ(cursor(), named("empty1#1"));
    press({nullptr, Qt::Key_Down, Qt::AltModifier});
    EXPECT_FALSE(inner->folded);
    EXPECT_FALSE(inner->owner->value->flags & VF_FOLDED);
    ASSERT_NE(cursor(), nullptr);
    EXPECT_EQ(cursor()->parameter, inner->first->first);
    EXPECT_EQ(window->unboundCount, 3);
    EXPECT_FALSE(consoleText().contains(noMore));

    Gitem *last = cursor();
    press({nullptr, Qt::Key_Down, Qt::AltModifier});
    EXPECT_EQ(cursor(), last);
    EXPECT_TRUE(consoleText().endsWith(noMore)) << consoleText().toStdString();

    press({nullptr, Qt::Key_Up, Qt::AltModifier});
    EXPECT_EQ(cursor(), named("empty1#1"));
    press({nullptr, Qt::Key_Up, Qt::AltModifier});
    EXPECT_EQ(cursor(), named("empty1"));

    // slFirstUnbound: from the top.
    window->setCursorAndShow(named("empty3"));
    QMetaObject::invokeMethod(window.get(), "slFirstUnbound");
    EXPECT_EQ(cursor(), named("empty1"));
}

// "First unbound" from the top finds the program's very first position,
// also inside a call nested there; the search alone starts after the
// position it is given and passed both.
TEST_F(EditFixture, FirstUnboundCountsTheProgramsFirstPosition)
{
    const struct {
        const char *what;
        void (*program)(TreeBuilder &);
        CallParameter *(*expected)(OperationBlock *root);
    } cases[] = {
        {"first position", [](TreeBuilder &b) { b.op("=", {U(), U()}); },
         [](OperationBlock *root) { return root->first->first; }},
        {"inside the call nested there",
         [](TreeBuilder &b) { b.op("if", {C("<", {U(), L("1")}), B([] {})}); },
         [](OperationBlock *root) { return root->first->first->call->first; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        watcher.answers = {QMessageBox::No}; // the previous case's program goes
        ASSERT_TRUE(QMetaObject::invokeMethod(window.get(), "slCreateFile"));
        ASSERT_GE(show(c.program), 1);
        CallParameter *expected = c.expected(cur_tree->root);
        QMetaObject::invokeMethod(window.get(), "slCursorMoveEnd");
        QMetaObject::invokeMethod(window.get(), "slFirstUnbound");
        ASSERT_NE(cursor(), nullptr);
        EXPECT_EQ(cursor()->parameter, expected);
        EXPECT_FALSE(consoleText().contains(noMore));
    }
}

TEST_F(EditFixture, FindUnboundWithNothingUnboundOnlyPrints)
{
    show(sample);
    press({"var:x", Qt::Key_Down, Qt::AltModifier});
    EXPECT_EQ(cursor(), named("var:x"));
    EXPECT_EQ(consoleText(), noMore);
    press({nullptr, Qt::Key_Up, Qt::AltModifier});
    EXPECT_EQ(consoleText(), noMore + noMore);
}

// A paste where no parameter can be inserted: the engine refuses it, its
// error is printed and the program stays.
TEST_F(EditFixture, RefusedPastePrintsTheError)
{
    show(assignment);
    const QString before = source();
    press({"const:1", Qt::Key_Insert, Qt::ControlModifier});
    EXPECT_EQ(consoleText(), QString());
    press({"var:x#1", Qt::Key_Insert, Qt::ShiftModifier});
    EXPECT_EQ(source(), before);
    EXPECT_TRUE(consoleText().startsWith(QString::fromUtf8("Ошибка ("))) << consoleText().toStdString();
    EXPECT_EQ(if_c_error, 0);
}

// Shift+Up/Down while a program runs change neither selection nor cursor.
TEST_F(EditFixture, SelectionKeysAreSwallowedWhileRunning)
{
    show(sample);
    moveTo("op:puts");
    window->debugger->running = true;
    press({nullptr, Qt::Key_Down, Qt::ShiftModifier});
    press({nullptr, Qt::Key_Up, Qt::ShiftModifier});
    press({nullptr, Qt::Key_Down, Qt::AltModifier});
    window->debugger->running = false;
    EXPECT_EQ(cur_tree->selection_length(), 0);
    EXPECT_EQ(cursor(), named("op:puts"));
    EXPECT_EQ(consoleText(), QString());
}

// A selection grown down over a statement holding a block, then deleted:
// exactly the marked statements go, the nested block's statements with
// them, and no item of a freed statement stays under the cursor.
TEST_F(EditFixture, DeletingASelectionRemovesExactlyTheMarkedStatements)
{
    show([](TreeBuilder &b) {
        b.op("puts", { S("a") });
        b.op("if", { N("TRUE"), B([&] {
                         b.op("puts", { S("in1") });
                         b.op("if", { N("TRUE"), B([&] { b.op("puts", { S("deep") }); }) });
                     }) });
        b.op("puts", { S("b") });
        b.op("puts", { S("c") });
    });
    press({"op:puts", Qt::Key_Down, Qt::ShiftModifier});
    press({nullptr, Qt::Key_Down, Qt::ShiftModifier});
    EXPECT_EQ(cur_tree->selection_length(), 2);
    EXPECT_NE(center->selection, nullptr);
    QWidget *w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, Qt::Key_Delete);
    EXPECT_EQ(source().toStdString(), "    puts \"a\" ;\n    puts \"c\" ;\n");
    EXPECT_EQ(cur_tree->selection_length(), 0);
    EXPECT_EQ(center->selection, nullptr);
    EXPECT_EQ(cursor(), named("op:puts#1"));
    for (OperationCall *s = cur_tree->root->first; s->next; s = s->next)
        EXPECT_FALSE(s->selected);
}

// Ctrl+Return on a value starts its edit; an operation put there then
// replaces the value (the constant is let go, not kept beside the call).
TEST_F(EditFixture, OperationAfterCtrlReturnReplacesTheValue)
{
    show(sample);
    press({"const:1", Qt::Key_Return, Qt::ControlModifier});
    ASSERT_NE(cursor(), nullptr);
    CallParameter *p = cursor()->parameter;
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(cursor()->editing);
    EXPECT_EQ(window->dock2->mode, 3); // "+" takes strings too
    EXPECT_EQ(window->dock2->input->text(), QString("1"));
    VARDESC *one = p->value;
    ASSERT_NE(one, nullptr);
    ASSERT_EQ(one->refs, 1u);
    window->insertOperationIntoParameter(op_find("-"));
    ASSERT_NE(p->call, nullptr);
    EXPECT_EQ(p->value, nullptr);
    EXPECT_EQ(one->refs, 0u);
    EXPECT_EQ(source().toStdString(),
              "    int x 5 a[ 10 ] ;\n"
              "    a[ x ] = ( x + ( ... - ) ) ;\n"
              "    puts \"s\" ;\n"
              "    if ( x > 0 ) \n"
              "    {\n"
              "        puts \"y\" ;\n"
              "    } ;\n");
    EXPECT_EQ(cursor(), Gitem::of(p->call->first->item));

    // An indexing's index: only the index is replaced.
    press({"var:x#1", Qt::Key_Return, Qt::ControlModifier});
    EXPECT_EQ(window->dock2->mode, 1);
    EXPECT_EQ(window->dock2->input->text(), QString("x"));
    window->insertOperationIntoParameter(op_find("+"));
    EXPECT_TRUE(source().contains("a[ ( ... + ... ) ] = ")) << source().toStdString();
}

// Typed keys start the matching input: a digit on a statement a statement
// operation before it (the arrow marks it), "(" on an empty position a
// nested operation, a digit on a nested call's head with no room nothing.
TEST_F(EditFixture, TypedKeysStartTheMatchingInput)
{
    show(assignment);
    press({"op:=#1", Qt::Key_7});
    EXPECT_EQ(window->dock2->mode, 0);
    EXPECT_EQ(window->dock2->input->text(), QString("7"));
    EXPECT_EQ(center->arrowOp, cur_tree->root->first->next->next);

    window->dock2->clear();
    window->clearEditMark();
    press({"empty1", Qt::Key_ParenLeft});
    EXPECT_EQ(window->dock2->mode, 4);
    EXPECT_EQ(window->dock2->input->text(), QString());
    EXPECT_TRUE(named("empty1")->editing);

    window->dock2->clear();
    restart();
    showActive();
    show(sample);
    const QString before = source();
    press({"op:+", Qt::Key_5});
    EXPECT_EQ(source(), before);
    EXPECT_FALSE(window->dock2->input->isEnabled() && !window->dock2->input->text().isEmpty());
    for (Gitem *g : items())
        EXPECT_FALSE(g->editing) << describe(g).toStdString();
}

// The context menu per item kind, while editing and while running; the
// entries call their commands.
struct MenuCase {
    const char *at;
    bool running;
    const char *entries; // the action texts, "-" for a separator, joined by "|"
};

const MenuCase menuCases[] = {
    {"empty3", false, "Вставить"},
    {"empty3", true, ""},
    {"op:puts", false,
     "Копировать|Вставить|Вырезать|Удалить|-|Точка останова|Выполнить до этой операции"},
    {"op:puts", true, "Точка останова|Выполнить до этой операции"},
    {"var:x", false,
     "Вставить пустой параметр|Переименовать|-|Копировать|Вставить|Вырезать|Удалить|-|Просмотр"},
    {"var:x#1", false, "-|Копировать|Вставить|Вырезать|Удалить|-|Просмотр"},
    {"var:x#1", true, "Просмотр"},
    {"str:s", false,
     "Вставить пустой параметр|Редактировать|-|Копировать|Вставить|Вырезать|Удалить"},
    {"block#1", false, "Копировать|Вставить|Вырезать|Удалить|-|Свернуть блок"},
    {"block#1", true, "Свернуть блок"},
    {"block#0", false, "Копировать|Вставить|Вырезать|Удалить|-"},
    {"empty2#2", false, "Вставить пустой параметр|-|Вставить"},
    {"empty1", false, "Вставить пустой параметр|-|Вставить|Удалить"},
};

TEST_F(EditFixture, ContextMenuPerKind)
{
    show([](TreeBuilder &b) {
        sample(b);
        b.op("puts", { S("t"), U() });
    });
    for (const MenuCase &c : menuCases) {
        SCOPED_TRACE(std::string(c.at) + (c.running ? " running" : ""));
        Gitem *g = place(c.at);
        ASSERT_NE(g, nullptr);
        window->setCursorAndShow(g);
        window->debugger->running = c.running;
        window->showContextMenu(g->contextKind());
        window->debugger->running = false;
        QStringList got;
        for (QAction *a : window->contextMenu->actions())
            got << (a->isSeparator() ? QString("-") : a->text());
        EXPECT_TRUE(window->contextMenu->isVisible());
        window->contextMenu->hide();
        EXPECT_EQ(got.join("|").toStdString(), c.entries);
    }
    // Out of range: nothing changes.
    window->showContextMenu(7);
    EXPECT_FALSE(window->contextMenu->isVisible());
}

// A right click on a statement opens its menu; "Удалить" deletes it.
TEST_F(EditFixture, ContextMenuEntryRunsItsCommand)
{
    show(sample);
    Gitem *puts = named("op:puts");
    ASSERT_NE(puts, nullptr);
    const QPoint at = center->view->mapFromScene(puts->mapToScene(puts->boundingRect().center()));
    QTest::mouseClick(center->view->viewport(), Qt::RightButton, {}, at);
    ASSERT_EQ(cursor(), puts);
    ASSERT_TRUE(window->contextMenu->isVisible());
    QAction *del = nullptr;
    for (QAction *a : window->contextMenu->actions())
        if (a->text() == QString::fromUtf8("Удалить"))
            del = a;
    ASSERT_NE(del, nullptr);
    // Answered from the event loop, as a click on the entry would be.
    QTimer::singleShot(0, window->contextMenu, [this, del] {
        window->contextMenu->hide();
        del->trigger();
    });
    QTRY_VERIFY(!source().contains("puts \"s\""));
    EXPECT_FALSE(window->contextMenu->isVisible());
}

// Keypad arrows (the keypad bit set) move exactly as the main arrows do.
TEST_F(EditFixture, KeypadArrowsMoveLikeTheOthers)
{
    show(sample);
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down}) {
        for (const char *from : {"const:5", "op:puts", "str:y"}) {
            SCOPED_TRACE(std::string(from) + " key " + std::to_string(int(key)));
            press({from, key});
            Gitem *plain = cursor();
            press({from, key, Qt::KeypadModifier});
            EXPECT_EQ(cursor(), plain);
            EXPECT_NE(cursor(), nullptr);
        }
    }
    // Somewhere each of them moves.
    press({"op:puts", Qt::Key_Down, Qt::KeypadModifier});
    EXPECT_NE(cursor(), named("op:puts"));
    press({"op:puts", Qt::Key_Up, Qt::KeypadModifier});
    EXPECT_NE(cursor(), named("op:puts"));
    press({"str:s", Qt::Key_Left, Qt::KeypadModifier});
    EXPECT_EQ(cursor(), named("op:puts"));
    EXPECT_EQ(source().toStdString(), sampleSource);
}

// A literal at the cursor replaces a constant or a variable; a refused one
// leaves the old value bound as it was (a variable stays the variable).
TEST_F(EditFixture, LiteralsReplaceValuesAndRefusalsRestoreThem)
{
    show([](TreeBuilder &b) {
        b.op("int", { D("x"), L("5") });
        b.op("=", { V("x"), V("x") });
        b.op("=", { V("x"), L("3") });
    });
    moveTo("var:x#2");
    EXPECT_FALSE(window->setCursorLiteral("abc", TY(TY_INT)));
    EXPECT_EQ(source().toStdString(), "    int x 5 ;\n    x = x ;\n    x = 3 ;\n");
    EXPECT_EQ(consoleText(), QString());

    moveTo("const:3");
    EXPECT_FALSE(window->setCursorLiteral("abc", TY(TY_INT)));
    EXPECT_EQ(source().toStdString(), "    int x 5 ;\n    x = x ;\n    x = 3 ;\n");

    moveTo("var:x#2");
    EXPECT_TRUE(window->setCursorLiteral("12", TY(TY_INT)));
    moveTo("const:3");
    EXPECT_TRUE(window->setCursorLiteral(QString(), TY(TY_INT)));
    EXPECT_EQ(source().toStdString(), "    int x 5 ;\n    x = 12 ;\n    x = 0 ;\n");
}

// A refused literal at a declared variable (where an initial value may
// stand) leaves the variable declared and bound; accepted, the literal
// takes its place as the initial value.
TEST_F(EditFixture, RefusedLiteralKeepsADeclaredVariable)
{
    show([](TreeBuilder &b) {
        b.op("int", { D("x"), D("y") });
        b.op("=", { V("y"), V("x") });
    });
    moveTo("var:y");
    EXPECT_FALSE(window->setCursorLiteral("abc", TY(TY_INT)));
    EXPECT_EQ(source().toStdString(), "    int x y ;\n    y = x ;\n");
    moveTo("var:y");
    EXPECT_TRUE(window->setCursorLiteral("7", TY(TY_INT)));
    EXPECT_EQ(source().toStdString(), "    int x 7 ;\n    ... = x ;\n");
}

// A literal typed over an element's array (Ctrl+Return on it, a number,
// Return) is refused and the element stays: the array alone used to be
// cleared, leaving "... [ x ]", which reads back with an error.
TEST_F(EditFixture, LiteralOverAnElementsArrayIsRefused)
{
    show(sample);
    moveTo("var:a#1");
    int mode = 1;
    EXPECT_FALSE(window->applyInput("31", false, mode));
    EXPECT_EQ(source().toStdString(), sampleSource);
}


// The choice dock: filtering the list while the user types, the string
// rules, the dock's keys and tool tips, and what accepted input does to the
// program (operations, variables, arrays, literals, strings, declarations,
// renaming).  The window is shown and the keys go to the focus widget, as
// a user's would.
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "extlineedit.h"
#include "extlistwidget.h"
#include "dock2.h"
#include "op_table.h"
#include "pt_rules.h"
#include "qv_errors.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include "choice_fixture.h"

using namespace idetest;

namespace {

// A test builds a program with show(), puts the cursor on an item with at(), types keys, and then
// checks three places: the dock's input and list, the parameter that was to be filled, and the
// chain of items in the view. Tests of the dock alone skip the program and begin with startWith().
class ChoiceTest : public ChoiceFixture
{
public:
    // The cursor on an item of the view, the view focused.
    void at(const QString &label)
    {
        // A label that occurs more than once is told apart by a suffix: "empty1" is the first such
        // item and "empty1#1" the second. A declared variable is "var:f" at its declaration, so
        // its first use further down is "var:f#1".
        Gitem *g = named(label);
        // A failed ASSERT leaves only this helper. The test body goes on with the cursor where it
        // was, so the first failure reported is the one to read.
        ASSERT_NE(g, nullptr) << label.toStdString() << " in " << text(chain());
        center->scene->setCursorItem(g);
        // type() and key() send to the focus widget, so without this the next key could still go
        // to the dock.
        center->view->setFocus(Qt::OtherFocusReason);
    }

    // An input under way with entries, as the window starts one.
    void startWith(const QStringList &entries, int mode, const QString &typed = QString())
    {
        // clear() drops what the previous case left, which lets table tests call this in a loop.
        // focusInput() has to come before type(), because the keys go to whatever has the focus.
        dock->clear();
        dock->fillList(entries);
        dock->focusInput(QString(), mode);
        type(typed);
    }

    std::string chainText() const { return text(chain()); }

};

// int x ; int a[10] ; str s ; float f ; then the statements under test.
void variables(TreeBuilder &b)
{
    // The order of these four statements matters. Tests reach x as the first parameter of the
    // first statement and s as that of the third, and compare those descriptors by pointer.
    // Statements under test are added after them.
    b.op("int", { D("x") });
    b.op("int", { A("a", L("10")) });
    b.op("str", { D("s") });
    b.op("float", { D("f") });
}

// ---- the dock on its own ------------------------------------------------------------

TEST_F(ChoiceTest, DockWidgets)
{
    EXPECT_EQ(dock->objectName(), "Dock2");
    EXPECT_EQ(dock->windowTitle(), "Выбор");
    EXPECT_EQ(dock->input->maxLength(), 256);
    // A disabled input means that no input is under way. The tests below rely on it: isEnabled()
    // is false once a text was accepted or abandoned, and still true after a refusal.
    EXPECT_FALSE(dock->input->isEnabled());
    EXPECT_EQ(dock->list->resizeMode(), QListView::Adjust);
    EXPECT_EQ(dock->newStringEntry, "\"новая константная строка\"");
    // The order counts as well as the set: StringRules takes the double quote by its place as the
    // second entry.
    EXPECT_EQ(specialCharacterChoices().join(""), "`\"\\;()/{}0nrtvbf");
}

TEST_F(ChoiceTest, FilterIsACaseSensitivePrefixTest)
{
    // "Abe" differs from "abc int" in case, and "b" occurs inside both "ab" entries, so a filter
    // that ignored case or searched within the text would show too much.
    const QStringList all = { "abc int", "abd int", "Abe", "b" };
    startWith(all, 2);
    EXPECT_EQ(listed(), all) << "an empty text shows every entry";
    EXPECT_TRUE(dock->input->hasFocus());
    // The steps add up, as the input is not reset between them. The text goes a, ab, abc, ab,
    // empty, A, Ax, and each list is what that whole text leaves.
    struct Step { const char *keys; QStringList shown; } steps[] = {
        { "a", { "abc int", "abd int" } },
        { "b", { "abc int", "abd int" } },
        { "c", { "abc int" } },
        { "\b", { "abc int", "abd int" } },
        { "\b\b", all },
        { "A", { "Abe" } },
        { "x", {} },
    };
    for (const Step &s : steps) {
        // A '\b' in the table stands for one press of Backspace, so "\b\b" takes "ab" back to the
        // empty text.
        for (const char *k = s.keys; *k; ++k)
            if (*k == '\b')
                key(Qt::Key_Backspace);
            else
                type(QString(QChar(*k)));
        EXPECT_EQ(listed(), s.shown) << s.keys << " -> input " << dock->input->text().toStdString();
    }
    // The text is "Ax" here and nothing is listed, yet all four entries must still be held, or
    // erasing could not bring them back.
    EXPECT_EQ(dock->choices.size(), all.size()) << "choices keep the whole list";
}

TEST_F(ChoiceTest, DelimitersAreErasedAndDotKeptAboveModeZero)
{
    // The same "x." gives "x" in mode 0 and stays "x." in modes 1, 4 and 5, while mode 2 keeps the
    // point of "1.5". Mode 3 is absent because strings escape characters instead of erasing them;
    // StringRules covers it.
    struct Case { int mode; const char *keys; const char *input; } cases[] = {
        { 0, "x;", "x" }, { 0, "x.", "x" }, { 0, "x,", "x" },
        { 1, "x.", "x." }, { 2, "1.5", "1.5" }, { 4, "x.", "x." }, { 5, "x.", "x." },
        { 2, "x:", "x" }, { 2, "x(", "x" }, { 2, "x)", "x" }, { 2, "x]", "x" },
        { 2, "x{", "x" }, { 2, "x}", "x" }, { 2, "x`", "x" }, { 2, "x\"", "x" },
        { 5, "x;", "x" },
    };
    for (const Case &c : cases) {
        startWith({ "x int", "xy int" }, c.mode, c.keys);
        EXPECT_EQ(dock->input->text(), c.input) << "mode " << c.mode << " keys " << c.keys;
        // The list is checked only where the delimiter was erased. "x." and "1.5" are prefixes of
        // neither entry, whereas "x" must still show both.
        if (QString(c.input) == "x") {
            EXPECT_EQ(listed(), QStringList({ "x int", "xy int" })) << c.keys;
        }
    }
}

TEST_F(ChoiceTest, StringRules)
{
    // In a string "(", ";" and "/" get a backslash put before them, while a comma, a colon and a
    // blank stay as typed. A lone backslash at the end switches the list to the special
    // characters, and the next character completes the pair and brings the placeholder back. A "("
    // typed after a backslash is not escaped a second time.
    struct Case { const char *keys; const char *input; QStringList shown; } cases[] = {
        { "a(b", "a\\(b", { "\"новая константная строка\"" } },
        { "a;b,c:d e", "a\\;b,c:d e", { "\"новая константная строка\"" } },
        { "x\\", "x\\", specialCharacterChoices() },
        { "x\\n", "x\\n", { "\"новая константная строка\"" } },
        { "x\\(", "x\\(", { "\"новая константная строка\"" } },
        { "/", "\\/", { "\"новая константная строка\"" } },
    };
    for (const Case &c : cases) {
        startWith({ dock->newStringEntry }, 3, c.keys);
        EXPECT_EQ(dock->input->text(), c.input) << c.keys;
        // The placeholder stays listed although no typed text is a prefix of it, so the prefix
        // filter does not apply in mode 3.
        EXPECT_EQ(listed(), c.shown) << c.keys;
        EXPECT_TRUE(dock->input->isEnabled()) << c.keys << ": a blank never accepts in a string";
    }

    // Backspace after an escape pair removes the pair; Escape after a lone
    // backslash removes only the backslash and the input goes on.
    startWith({ dock->newStringEntry }, 3, "ab(");
    // The input holds ab\( at this point, four characters, and one Backspace must leave two.
    key(Qt::Key_Backspace);
    EXPECT_EQ(dock->input->text(), "ab");
    type("\\");
    key(Qt::Key_Escape);
    EXPECT_EQ(dock->input->text(), "ab");
    EXPECT_EQ(listed(), QStringList({ dock->newStringEntry }));
    EXPECT_TRUE(dock->input->isEnabled());
    EXPECT_TRUE(dock->input->hasFocus());

    // A special character chosen from the list after a backslash.
    type("\\");
    // The first Down moves the focus into the list at row 0, the second goes to row 1, the double
    // quote. Return then goes to the list, which completes the pair in the input and gives the
    // focus back instead of ending the input.
    key(Qt::Key_Down);
    EXPECT_TRUE(dock->list->hasFocus());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(dock->input->text(), "ab\\\"");
    EXPECT_TRUE(dock->input->hasFocus());

    // Escape otherwise abandons the input.
    key(Qt::Key_Escape);
    EXPECT_FALSE(dock->input->isEnabled());
    EXPECT_TRUE(dock->input->text().isEmpty());
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(ChoiceTest, ListKeys)
{
    startWith({ "abc int", "abd int" }, 2, "a");
    key(Qt::Key_Down);
    EXPECT_TRUE(dock->list->hasFocus());
    EXPECT_EQ(dock->list->currentRow(), 0);
    key(Qt::Key_Down);
    EXPECT_EQ(dock->list->currentRow(), 1);
    // The first Up goes from row 1 to row 0, and only the second leaves the list.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_TRUE(dock->input->hasFocus()) << "Up from the first row";
    key(Qt::Key_Escape);

    // Space in the list accepts its current entry and moves on.
    show([](TreeBuilder &b) {
        variables(b);
        b.op("=", { V("x"), U() });
        b.op("puts", { U() });
    });
    at("empty1");
    // The parameter is taken before typing because Space moves the cursor on; cursorItem would
    // then be another item.
    CallParameter *p = center->scene->cursorItem->parameter;
    type("s");
    key(Qt::Key_Down);
    ASSERT_TRUE(dock->list->hasFocus());
    ASSERT_EQ(dock->list->currentItem()->text(), "s str");
    key(Qt::Key_Space);
    EXPECT_FALSE(dock->input->isEnabled());
    // A use of a variable holds the same descriptor as its declaration, so pointers are compared.
    // The path goes past int x and int a to the first parameter of str s.
    EXPECT_EQ(p->value, cur_tree->root->first->next->next->first->value) << chainText();
    EXPECT_NE(center->scene->cursorItem, Gitem::of(p->item)) << "Space moves on";
}

// ---- tool tips -------------------------------------------------------------------------

TEST_F(ChoiceTest, ToolTips)
{
    // Tips are compared as whole texts, so line breaks, the tab and the two blanks before
    // "различный" all count.
    struct Case { const char *entry; const char *tip; } cases[] = {
        { "=",
          "Имя: =\nВозвращает значение типа, определяемого контекстом,\n\tно можно использовать, "
          "как невозвращающую\nИнфиксная форма допустима\n\nПараметров минимум 2, максимум 2"
          "\nПараметр 0: тип  различный; допустима только переменная; массив не допустим"
          "\nПараметр 1: тип такой же, как первый; допустима константа, операция, переменная; "
          "массив не допустим" },
        { "sin",
          "Имя: sin\nВозвращает значение типа float\nИнфиксная форма не допустима\n\n"
          "Параметров минимум 1, максимум 1"
          "\nПараметр 0: тип float; допустима константа, операция, переменная; массив не допустим" },
    };
    for (const Case &c : cases) {
        OPERDESC *op = ExtListWidget::operationFor(c.entry);
        ASSERT_NE(op, nullptr) << c.entry;
        EXPECT_EQ(ExtListWidget::toolTip(op), QString(c.tip)) << c.entry;
    }
    // An entry for a variable is no operation and yields null, so a caller has to test the result
    // before asking for a tip.
    EXPECT_EQ(ExtListWidget::operationFor("x int"), nullptr);

    // Shown over the entry as the mouse rests on it.
    startWith({ "x int", "sin" }, 2);
    QListWidgetItem *sin = dock->list->item(1);
    // The rectangle is in viewport coordinates, so the event is sent to the viewport and its
    // global position is mapped from the same point.
    const QPoint pos = dock->list->visualItemRect(sin).center();
    QHelpEvent help(QEvent::ToolTip, pos, dock->list->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(dock->list->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QString(cases[1].tip));
    // The tip is one for the whole application and would otherwise stay up into the next test.
    QToolTip::hideText();
}

// ---- accepted input -----------------------------------------------------------------------

TEST_F(ChoiceTest, StatementOperationByBlankAndReturn)
{
    show();
    at("empty3");
    // The first key reaches the view, not the dock. The focus check that follows shows that this
    // key started an input and moved the focus there.
    type("pu");
    EXPECT_TRUE(dock->input->hasFocus());
    EXPECT_TRUE(listed().contains("puts")) << text(listed());
    for (const QString &e : listed())
        EXPECT_TRUE(e.startsWith("pu")) << e.toStdString();
    type("ts ");
    EXPECT_FALSE(dock->input->isEnabled());
    // The operation took the place of the empty statement, with its own parameters empty, and a
    // new empty statement follows it. That one is "empty3" now, which is why the label can be used
    // again below.
    EXPECT_EQ(chainText(), text({ "frame", "op:puts", "empty1", "empty2", "|", "empty3", "|" }));
    EXPECT_EQ(center->scene->cursorItem, named("empty1")) << "Space moves on to the first parameter";

    // Return keeps the cursor on the empty statement and refills the list.
    at("empty3");
    type("if");
    key(Qt::Key_Return);
    EXPECT_EQ(center->scene->cursorItem, named("empty3"));
    EXPECT_TRUE(listed().contains("puts"));
}

TEST_F(ChoiceTest, BlankAcceptsTheFirstEntryOrTheText)
{
    show([](TreeBuilder &b) {
        variables(b);
        b.op("=", { V("x"), U() });
    });
    at("empty1");
    type("f");
    ASSERT_FALSE(listed().isEmpty());
    EXPECT_EQ(listed().first(), "f float") << text(listed());
    type(" ");
    EXPECT_FALSE(dock->input->isEnabled());
    // "var:f" is the declaration, so the second item of that name can only be the parameter just
    // filled.
    EXPECT_NE(named("var:f#1"), nullptr) << chainText();

    // Nothing listed: the typed text is accepted.
    fresh();
    show([](TreeBuilder &b) {
        b.op("int", { D("x") });
        b.op("=", { V("x"), U() });
    });
    at("empty1");
    type("7 ");
    EXPECT_NE(named("const:7"), nullptr) << chainText();
}

TEST_F(ChoiceTest, ArraysWithAndWithoutIndex)
{
    show([](TreeBuilder &b) {
        variables(b);
        // The first parameter of "=" takes a variable but no whole array, while that of "data"
        // wants the array itself. The same keys must therefore end differently in the two
        // statements.
        b.op("=", { U(), L("1", TY_INT) });
        b.op("data", { U(), L("1", TY_INT) });
    });
    // "a[" at a position without whole arrays: a indexed, cursor on the index.
    at("empty1");
    type("a[");
    EXPECT_FALSE(dock->input->isEnabled());
    Gitem *cur = center->scene->cursorItem;
    ASSERT_NE(cur, nullptr);
    ASSERT_NE(cur->parameter, nullptr);
    // The cursor must be on a parameter of the new index node, no longer on one of the "="
    // statement.
    EXPECT_EQ(cur->parameter->owner->kind, uint32_t(PT_INDEX)) << chainText();
    EXPECT_EQ(cur->parameter->index, 1u);

    // "a[" where only a whole array goes: refused, "a" shown again.
    at("empty1#1");
    // The first half has changed the chain, so this makes sure that the label still means the
    // parameter of "data".
    ASSERT_EQ(center->scene->cursorItem->parameter->owner->desc, op_find("data"));
    type("a[");
    EXPECT_TRUE(dock->input->isEnabled());
    EXPECT_EQ(dock->input->text(), "a");
    EXPECT_TRUE(center->scene->cursorItem->parameter->value == nullptr);
}

TEST_F(ChoiceTest, UnquotedNumbersByPositionType)
{
    // The position decides the type of "12": int where x is the target, float where a string is
    // wanted or where "==" has both sides empty and so gives no hint.
    struct Case { const char *name; Program program; int type; } cases[] = {
        { "str", [](TreeBuilder &b) { b.op("puts", { U() }); }, TY_FLOAT },
        { "int", [](TreeBuilder &b) { variables(b); b.op("=", { V("x"), U() }); }, TY_INT },
        { "any", [](TreeBuilder &b) { b.op("==", { U(), U() }); }, TY_FLOAT },
    };
    for (const Case &c : cases) {
        fresh();
        show(c.program);
        at("empty1");
        Gitem *target = center->scene->cursorItem;
        // Each pass has a new window and program, so the parameter is fetched again after show()
        // and before the blank moves the cursor.
        CallParameter *p = target->parameter;
        type("12 ");
        EXPECT_FALSE(dock->input->isEnabled()) << c.name << " " << consoleText().toStdString();
        ASSERT_NE(p->value, nullptr) << c.name << " " << chainText();
        EXPECT_EQ(p->value->type, TY(c.type)) << c.name;
    }
}

TEST_F(ChoiceTest, StringsWhereverStrIsAccepted)
{
    struct Case { const char *name; Program program; } cases[] = {
        { "puts", [](TreeBuilder &b) { b.op("puts", { U() }); } },
        { "== s", [](TreeBuilder &b) { variables(b); b.op("if", { C("==", { U(), V("s") }), U() }); } },
        { "call", [](TreeBuilder &b) { b.op("call", { B([] {}), U() }); } },
    };
    for (const Case &c : cases) {
        fresh();
        show(c.program);
        at("empty1");
        CallParameter *p = center->scene->cursorItem->parameter;
        // The first quote starts a string and the last one accepts it, with no blank or Return
        // needed. The blank within is kept and ";" gets its backslash, so the value is a b\;c
        // without the quotes.
        type("\"a b;c\"");
        EXPECT_FALSE(dock->input->isEnabled()) << c.name << " " << consoleText().toStdString();
        ASSERT_NE(p->value, nullptr) << c.name << " " << chainText();
        EXPECT_EQ(p->value->type, TY(TY_STR)) << c.name;
        EXPECT_STREQ(vd_to_text(p->value), "a b\\;c") << c.name;
        EXPECT_NE(named("str:a b\\;c"), nullptr) << c.name << " " << chainText();
    }
}

TEST_F(ChoiceTest, BlockPositions)
{
    // The condition is already filled, so "empty1" is the block position of "if".
    show([](TreeBuilder &b) { b.op("if", { N("TRUE"), U() }); });
    // A literal at a block position is refused with a message.
    at("empty1");
    type("5 ");
    EXPECT_TRUE(dock->input->isEnabled());
    EXPECT_TRUE(consoleText().contains("Невозможно вставить параметр данного типа в этом месте."))
        << consoleText().toStdString();
    // A refused input stays open, so it has to be abandoned before the next one can start from the
    // view.
    key(Qt::Key_Escape);
    // "{" offers the new block first.
    at("empty1");
    type("{");
    ASSERT_FALSE(listed().isEmpty());
    EXPECT_EQ(listed().first(), "{новый блок}");
    type(" ");
    // The path is the "if" statement, its condition, then the parameter after it, which must now
    // hold a block.
    EXPECT_NE(cur_tree->root->first->first->next->block, nullptr) << chainText();
}

TEST_F(ChoiceTest, UnknownNameIsError16)
{
    show([](TreeBuilder &b) { variables(b); b.op("=", { V("x"), U() }); });
    at("empty1");
    // No entry matches, so the blank falls back to the typed text, as it does for "7" in
    // BlankAcceptsTheFirstEntryOrTheText. A name that is not known cannot become a value, and the
    // text stays for correction without its blank.
    type("nosuch ");
    EXPECT_TRUE(dock->input->isEnabled());
    EXPECT_EQ(dock->input->text(), "nosuch");
    EXPECT_TRUE(consoleText().contains(errmess[16])) << consoleText().toStdString();
}

TEST_F(ChoiceTest, ReturnAcceptance)
{
    // Three parameters are left empty. Each accepted input fills one, so "empty1" means the next
    // statement's parameter every time it is looked up.
    show([](TreeBuilder &b) {
        variables(b);
        b.op("puts", { U() });
        b.op("=", { V("x"), U() });
        b.op("=", { V("x"), U() });
    });
    // In a string the placeholder entry is never taken: Return accepts the
    // typed text.
    at("empty1");
    CallParameter *p = center->scene->cursorItem->parameter;
    // The closing quote is left out on purpose: with it the string would be accepted before Return
    // is pressed.
    type("\"ab");
    EXPECT_EQ(listed(), QStringList({ dock->newStringEntry }));
    key(Qt::Key_Return);
    EXPECT_FALSE(dock->input->isEnabled());
    ASSERT_NE(p->value, nullptr) << chainText();
    EXPECT_STREQ(vd_to_text(p->value), "ab");

    // Elsewhere Return takes the first entry shown; from the list, the
    // current one.
    at("empty1");
    p = center->scene->cursorItem->parameter;
    type("x");
    key(Qt::Key_Return);
    EXPECT_EQ(p->value, cur_tree->root->first->first->value) << chainText();
    at("empty1");
    p = center->scene->cursorItem->parameter;
    // Typing a letter and erasing it starts an input with an empty text, which shows the whole
    // list.
    type("f");
    key(Qt::Key_Backspace);
    QStringList entries = listed();
    const int fAt = entries.indexOf("x int");
    // The row must not be 0, or taking the current entry could not be told from taking the first
    // one.
    ASSERT_GE(fAt, 1) << text(entries);
    // This Down only enters the list at row 0, so fAt more are needed: for row 3 that makes four
    // presses.
    key(Qt::Key_Down);
    for (int i = 0; i < fAt; ++i)
        key(Qt::Key_Down);
    EXPECT_EQ(dock->list->currentItem()->text(), "x int");
    key(Qt::Key_Return);
    EXPECT_FALSE(dock->input->isEnabled());
    EXPECT_EQ(p->value, cur_tree->root->first->first->value) << chainText();
}

TEST_F(ChoiceTest, DeclarationsAndReplacement)
{
    show();
    at("empty3");
    type("int ");
    ASSERT_EQ(center->scene->cursorItem, named("empty1"));
    EXPECT_TRUE(listed().isEmpty()) << "the name position offers nothing";
    // A number is no name, so it is refused here with the same message as a literal at a block
    // position.
    type("5 ");
    EXPECT_TRUE(consoleText().contains("Невозможно вставить параметр данного типа в этом месте."))
        << consoleText().toStdString();
    key(Qt::Key_Escape);
    at("empty1");
    type("b ");
    EXPECT_FALSE(dock->input->isEnabled());
    EXPECT_NE(named("var:b"), nullptr) << chainText();

    // A new array: the cursor lands on its size.
    at("empty3");
    type("int ");
    type("c[");
    Gitem *cur = center->scene->cursorItem;
    ASSERT_NE(cur, nullptr);
    ASSERT_NE(cur->parameter, nullptr) << chainText();
    // The size of a declared array sits in an index node, just like the index of an array in use.
    EXPECT_EQ(cur->parameter->owner->kind, uint32_t(PT_INDEX)) << chainText();
    EXPECT_NE(named("var:c"), nullptr) << chainText();

    // Ctrl+Return on a call offers its replacements (mode 5).
    fresh();
    show([](TreeBuilder &b) { b.op("puts", { C("+", { L("1", TY_INT), L("2", TY_INT) }) }); });
    at("op:+");
    key(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dock->mode, 5);
    // The present operation heads its own list of replacements, so Return without typing would
    // take "+" again.
    EXPECT_EQ(listed().first(), "+") << text(listed());
    type("*");
    key(Qt::Key_Return);
    EXPECT_NE(named("op:*"), nullptr) << chainText();
    EXPECT_EQ(named("op:+"), nullptr) << chainText();
}

TEST_F(ChoiceTest, TypeNotYetKnown)
{
    // The second parameter of "=" takes its type from the first. While that one is empty there is
    // no rule to check a value against, which the ASSERT below confirms before anything is typed.
    show([](TreeBuilder &b) { b.op("=", { U(), U() }); });
    at("empty1#1");
    CallParameter *p = center->scene->cursorItem->parameter;
    ASSERT_EQ(pt_par_type_rule(p), int(PT_RULE_NONE));
    type("5 ");
    EXPECT_TRUE(dock->input->isEnabled());
    EXPECT_EQ(dock->input->text(), "5");
    EXPECT_TRUE(consoleText().contains("Тип параметра еще не определен, привязка невозможна."))
        << consoleText().toStdString();
    EXPECT_EQ(p->value, nullptr);
}

// ---- mends ---------------------------------------------------------------------------------

// "5[" at an int position is refused once and shown again as "5".
TEST_F(ChoiceTest, RefusedTextEndingWithBracketIsNotAcceptedAgain)
{
    show([](TreeBuilder &b) { b.op("data", { U(), L("1", TY_INT) }); });
    at("empty1");
    type("5[");
    EXPECT_TRUE(dock->input->isEnabled());
    // The bracket must be gone from the text shown again, since a text ending with it would ask
    // for acceptance once more.
    EXPECT_EQ(dock->input->text(), "5");
    EXPECT_EQ(center->scene->cursorItem->parameter->value, nullptr);
}

// A nested operation typed with its ")" names the bare operation.
TEST_F(ChoiceTest, NestedOperationMatchesWithoutClosingBracket)
{
    show([](TreeBuilder &b) { variables(b); b.op("=", { V("f"), U() }); });
    at("empty1");
    CallParameter *p = center->scene->cursorItem->parameter;
    type("(");
    EXPECT_EQ(dock->mode, 4);
    EXPECT_TRUE(listed().contains("sin"));
    // The list holds the bare "sin", so the bracket has to accept the input without being part of
    // the name looked up.
    type("sin)");
    EXPECT_FALSE(dock->input->isEnabled()) << consoleText().toStdString();
    // A nested operation is bound as the parameter's call, not as its value.
    ASSERT_NE(p->call, nullptr) << chainText();
    EXPECT_EQ(p->call->desc, op_find("sin"));
}

// Renaming a declared variable checks the name like a declaration.
TEST_F(ChoiceTest, RenamingDeclaredVariable)
{
    show([](TreeBuilder &b) {
        variables(b);
        b.op("=", { V("x"), L("1", TY_INT) });
    });
    // The descriptor stays the same through all renamings, so the loop reads the present name from
    // it to find the item.
    VARDESC *x = cur_tree->root->first->first->value;
    ASSERT_NE(x, nullptr);
    // The names of another variable, an operation and a type are refused and leave "x". The cases
    // build on each other: the fourth makes the name "y", and the last enters "y" again, which
    // must not clash with itself.
    struct Case { const char *name; bool ok; const char *after; } cases[] = {
        { "f", false, "x" }, { "sin", false, "x" }, { "int", false, "x" }, { "y", true, "y" },
        { "y", true, "y" },
    };
    for (const Case &c : cases) {
        at("var:" + QString::fromLatin1(vd_name(x)));
        key(Qt::Key_Return, Qt::ControlModifier);
        ASSERT_EQ(dock->mode, 1);
        dock->input->selectAll();
        key(Qt::Key_Delete);
        type(c.name);
        // The console keeps earlier messages, so only the text added after this point is searched;
        // otherwise the first refusal would satisfy the later cases too.
        const QString before = consoleText();
        key(Qt::Key_Return);
        EXPECT_EQ(QString::fromLatin1(vd_name(x)), c.after) << c.name;
        EXPECT_EQ(!dock->input->isEnabled(), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_TRUE(consoleText().mid(before.size()).contains(errmess[E_SAMENAMETYPE]))
                << c.name << consoleText().toStdString();
            key(Qt::Key_Escape);
        }
    }
    // The use in the last statement shares the descriptor with the declaration, so it must show
    // the new name as well.
    EXPECT_NE(named("var:y#1"), nullptr) << chainText();
}

// After Ctrl+Return on a constant, "a[" replaces it: the constant is
// released first (no call and value together).
TEST_F(ChoiceTest, EditedValueIsReleasedBeforeRebinding)
{
    show([](TreeBuilder &b) {
        variables(b);
        b.op("=", { V("f"), C("sin", { L("77", TY_FLOAT) }) });
    });
    at("const:7.7000000E+001");
    CallParameter *p = center->scene->cursorItem->parameter;
    ASSERT_EQ(p->owner->desc, op_find("sin"));
    VARDESC *k = p->value;
    ASSERT_NE(k, nullptr);
    // The count is taken while the parameter still holds the constant; the check at the end
    // expects exactly one reference fewer.
    const uint32_t refs = k->refs;
    // The value's input as Ctrl+Return starts it at a position without
    // strings (mode 2), the text then typed over.
    window->fillChoiceList(0);
    dock->focusInput("77", 2);
    dock->input->selectAll();
    key(Qt::Key_Delete);
    type("a[");
    EXPECT_FALSE(dock->input->isEnabled()) << consoleText().toStdString() << " input "
                                           << dock->input->text().toStdString() << " mode "
                                           << dock->mode << " list " << text(listed());
    // "sin" takes no whole array, so "a[" binds an indexed element, which is a call of kind
    // PT_INDEX. A parameter holds a call or a value, so the constant has to be gone by then.
    ASSERT_NE(p->call, nullptr) << chainText();
    EXPECT_EQ(p->call->kind, uint32_t(PT_INDEX));
    EXPECT_EQ(p->value, nullptr) << "call and value together";
    EXPECT_EQ(k->refs, refs - 1);
}

} // namespace

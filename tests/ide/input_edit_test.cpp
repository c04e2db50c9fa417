// Editing a value through the choice dock as a user does: Ctrl+Return on
// a value, the input's text replaced or kept, Return; and what the list's
// entries do once an input has ended.  Asserted on the program's source,
// the input and the message dock.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QGraphicsView>
#include <QTest>

#include "extlineedit.h"
#include "extlistwidget.h"
#include "pt_rules.h"
#include "dock2.h"
#include "qv_errors.h"
#include "ty_builtin.h"
#include "vd_values.h"
#include "choice_fixture.h"

using namespace idetest;

namespace {

class InputEditTest : public ChoiceFixture
{
public:
    // The cursor on an item, the view focused.
    void at(Gitem *g)
    {
        ASSERT_NE(g, nullptr) << text(chain());
        center->scene->setCursorItem(g);
        center->view->setFocus(Qt::OtherFocusReason);
    }
    void at(const QString &label) { at(named(label)); }
    // The cursor on position i of statement n of the program.
    void atPosition(int n, int i)
    {
        OperationCall *s = cur_tree->root->first;
        while (n-- && s->next)
            s = s->next;
        at(Gitem::of(TreeBuilder::nth(s, unsigned(i))->item));
    }

    // Ctrl+Return on the cursor's value, its text replaced by keys (null:
    // kept; a text with a control byte is pasted, as no key types it),
    // then Return.
    void editValue(const char *keys)
    {
        key(Qt::Key_Return, Qt::ControlModifier);
        if (keys && dock->input->hasFocus()) {
            key(Qt::Key_A, Qt::ControlModifier);
            const QString text = QString::fromLatin1(keys);
            const auto control = [](QChar c) { return c < QLatin1Char(' '); };
            if (std::any_of(text.begin(), text.end(), control)) {
                QGuiApplication::clipboard()->setText(text);
                key(Qt::Key_V, Qt::ControlModifier);
            } else {
                type(text);
            }
        }
        key(Qt::Key_Return);
    }

    QString source()
    {
        const QString path = work + "/probe.qv";
        QFile::remove(path);
        cur_tree->save_source(QFile::encodeName(path).constData());
        return QString::fromLatin1(readFile(path));
    }

    // A double click on the list's entry of that text.
    void doubleClick(const QString &entry)
    {
        const QList<QListWidgetItem *> found = dock->list->findItems(entry, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << entry.toStdString() << " in " << text(listed());
        const QPoint pos = dock->list->visualItemRect(found.first()).center();
        // What a user's double click sends: press, release, double click,
        // release.
        QWidget *to = dock->list->viewport();
        QTest::mousePress(to, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(to, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(to, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(to, Qt::LeftButton, Qt::NoModifier, pos);
    }

    // A str value's text, decoded.
    static QString strText(VARDESC *v)
    {
        STRDESC *s = v && v->type == TY(TY_STR) ? vd_str(v) : nullptr;
        return s ? QString::fromLatin1(s->begin, int(s->end - s->begin)) : QString();
    }
};

// A valid name typed over a value of a declaration: the declared variable
// takes it when the engine's name check allows, a name already taken is
// refused (error 7), a name the scanner would not read back as one word
// is no name.  An initial value is no variable: a str one takes the
// text as the string; a bool one refuses it as no variable (error 16); an
// int or float one refuses it as a text that reads as no number (error 5),
// as the text compiler would.
TEST_F(InputEditTest, RenamingAtADeclaration)
{
    const QString taken = QString::fromLatin1(errmess[E_SAMENAMETYPE]);
    const QString notFound = QString::fromLatin1(errmess[E_VARNOTFOUND]);
    const QString badText = QString::fromLatin1(errmess[E_BADTEXT]);
    const QString misplaced =
        QString::fromUtf8("Невозможно вставить параметр данного типа в этом месте.");
    struct Case {
        const char *what;
        int statement, position; // the edited value
        const char *keys;
        const char *from, *to;   // the source's change; null: unchanged
        QString message;         // in the message dock; empty: none
    } cases[] = {
        {"the declared variable", 1, 0, "zz", " a TRUE", " zz TRUE", ""},
        {"a bool initial value", 1, 1, "zz", nullptr, nullptr, notFound},
        {"an int initial value", 2, 1, "zz", nullptr, nullptr, badText},
        {"a float initial value", 3, 1, "zz", nullptr, nullptr, badText},
        {"a str initial value", 4, 1, "zz", " \"abc\" ", " \"zz\" ", ""},
        {"a type's name", 1, 0, "int", nullptr, nullptr, taken},
        {"an operation's name", 1, 0, "sin", nullptr, nullptr, taken},
        {"a constant's name", 1, 0, "PI", nullptr, nullptr, taken},
        {"another variable's name", 1, 0, "x", nullptr, nullptr, taken},
        {"a pasted name with a tab", 1, 0, "a\tb", nullptr, nullptr, misplaced},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        show([](TreeBuilder &b) {
            b.op("int", {D("x")});
            b.op("bool", {D("a"), N("TRUE")});
            b.op("int", {D("i"), L("5")});
            b.op("float", {D("f"), L("1.5")});
            b.op("str", {D("s"), S("abc")});
        });
        const QString before = source();
        atPosition(c.statement, c.position);
        const bool changes = c.from != nullptr;
        const QString &message = c.message;
        editValue(c.keys);
        QString expected = before;
        if (changes) {
            ASSERT_EQ(before.count(c.from), 1) << before.toStdString();
            expected.replace(c.from, c.to);
        }
        EXPECT_EQ(source().toStdString(), expected.toStdString());
        const QString messages = consoleText();
        if (message.isEmpty()) {
            EXPECT_FALSE(messages.contains("Ошибка")) << messages.toStdString();
            EXPECT_FALSE(dock->input->isEnabled());
        } else {
            EXPECT_TRUE(messages.contains(message)) << messages.toStdString();
            EXPECT_EQ(dock->input->text().toStdString(), c.keys) << "shown again";
        }
    }
}

// Strings edited in the input keep every character; a value whose text is
// longer than the input holds is not opened for editing; a number stays a
// number of its type.
TEST_F(InputEditTest, StringAndNumberEdits)
{
    const QString semis150 = QString("\\;").repeated(150);
    const QString semis128 = QString("\\;").repeated(128);
    struct Case {
        const char *what;
        QString literal;        // the string puts shows; empty: the for loop
        const char *keys;       // typed over the text; null: kept
        const char *from, *to;  // the source's change; null: unchanged
        bool refused;           // "too long" in the message dock
        int type;               // the edited value's type after
    } cases[] = {
        {"150 escapes (300 characters), kept", semis150, nullptr, nullptr, nullptr, true, TY_STR},
        {"128 escapes (256 characters), kept", semis128, nullptr, nullptr, nullptr, false, TY_STR},
        {"a string ending with a quote, kept", "ab\\\"", nullptr, nullptr, nullptr, false, TY_STR},
        {"a string with a quote inside, kept", "a\\\"b", nullptr, nullptr, nullptr, false, TY_STR},
        {"a number at a number's position", QString(), "20", " 10 ", " 20 ", false, TY_INT},
        {"a negative number there", QString(), "-7", " 10 ", " -7 ", false, TY_INT},
        {"a text at a number's position, refused", QString(), "ab", nullptr, nullptr, false, TY_INT},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        const std::string literal = c.literal.toStdString();
        show([&](TreeBuilder &b) {
            b.op("int", {D("i")});
            if (literal.empty())
                b.op("for", {V("i"), L("1"), L("10"), L("1"), B([] {})});
            else
                b.op("puts", {S(literal)});
        });
        const QString before = source();
        atPosition(1, literal.empty() ? 2 : 0);
        editValue(c.keys);
        QString expected = before;
        if (c.from) {
            ASSERT_EQ(before.count(c.from), 1) << before.toStdString();
            expected.replace(c.from, c.to);
        }
        EXPECT_EQ(source().toStdString(), expected.toStdString());
        EXPECT_EQ(consoleText().contains("слишком длинное"), c.refused)
            << consoleText().toStdString();
        // A typed text the position refuses (a text that reads as no
        // number where a number stands, as the text compiler refuses it)
        // is reported and stays in the input.
        const bool refusedText = c.keys && !c.from;
        EXPECT_EQ(consoleText().contains(QString::fromLatin1(errmess[E_BADTEXT])), refusedText)
            << consoleText().toStdString();
        EXPECT_EQ(dock->input->isEnabled(), refusedText);
        VARDESC *v = TreeBuilder::nth(cur_tree->root->first->next, literal.empty() ? 2 : 0)->value;
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type, TY(c.type));
        if (c.refused) {
            EXPECT_EQ(strText(v), QString(150, QLatin1Char(';')));
        }
    }
}

// In a string input the list inserts characters and never completes the
// string: Return applies the typed text (a trailing backslash is dropped),
// and the placeholder entry becomes nothing of the text.
TEST_F(InputEditTest, StringInputReturnAndPlaceholder)
{
    enum Route { RETURN, PLACEHOLDER_RETURN, PLACEHOLDER_DOUBLE_CLICK, SPECIAL_THEN_RETURN };
    struct Case { const char *what; const char *keys; Route route; const char *value; } cases[] = {
        {"a trailing backslash, Return", "abc\\", RETURN, "abc"},
        {"the placeholder by Return in the list", "ab", PLACEHOLDER_RETURN, "ab"},
        {"the placeholder by a double click", "ab", PLACEHOLDER_DOUBLE_CLICK, "ab"},
        {"a special character chosen, Return", "ab\\", SPECIAL_THEN_RETURN, "ab("},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        show([](TreeBuilder &b) { b.op("puts", {U()}); });
        at("empty1");
        CallParameter *p = center->scene->cursorItem->parameter;
        type("\"");
        ASSERT_EQ(dock->mode, 3);
        type(QString::fromLatin1(c.keys));
        switch (c.route) {
        case RETURN:
            break;
        case PLACEHOLDER_RETURN:
            key(Qt::Key_Down);
            ASSERT_TRUE(dock->list->hasFocus());
            ASSERT_EQ(dock->list->currentItem()->text(), dock->newStringEntry);
            key(Qt::Key_Return);
            break;
        case PLACEHOLDER_DOUBLE_CLICK:
            doubleClick(dock->newStringEntry);
            break;
        case SPECIAL_THEN_RETURN:
            doubleClick("(");
            break;
        }
        EXPECT_TRUE(dock->input->isEnabled()) << "the list never ends a string";
        EXPECT_FALSE(dock->input->text().contains(dock->newStringEntry));
        dock->input->setFocus(Qt::OtherFocusReason);
        key(Qt::Key_Return);
        EXPECT_FALSE(dock->input->isEnabled()) << consoleText().toStdString();
        ASSERT_NE(p->value, nullptr) << text(chain());
        EXPECT_EQ(p->value->type, TY(TY_STR));
        EXPECT_EQ(strText(p->value).toStdString(), c.value);
    }
}

// Once an input has ended, the list's entries act by what the list shows:
// at a statement its entries insert a statement, whatever the ended input
// was (a string, a replacement, a nested operation, a value, a name).
TEST_F(InputEditTest, ListEntriesAfterEachKindOfFinishedInput)
{
    struct Case { const char *what; const char *at; QStringList keys; int mode; } cases[] = {
        {"a string", "empty1", {"\"ab\""}, 3},
        {"a replacement", "op:+", {"^", "*", "\r"}, 5},
        {"a nested operation", "empty1#1", {"(", "sin)"}, 4},
        {"a value", "empty1#1", {"12 "}, 2},
        {"a declared name", "empty1#2", {"b "}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        show([](TreeBuilder &b) {
            b.op("float", {D("f")});
            b.op("puts", {U()});
            b.op("=", {V("f"), U()});
            b.op("puts", {C("+", {L("1"), L("2")})});
            b.op("int", {U()});
        });
        at(c.at);
        int started = -1; // the input's mode after its first key
        for (const QString &k : c.keys) {
            if (k == "^") {
                key(Qt::Key_Return, Qt::ControlModifier);
            } else if (k == "\r") {
                key(Qt::Key_Return);
            } else {
                type(k.left(1));
                if (started < 0)
                    started = dock->mode;
                type(k.mid(1));
            }
            if (started < 0)
                started = dock->mode;
        }
        EXPECT_EQ(started, c.mode);
        ASSERT_FALSE(dock->input->isEnabled()) << "the input ended: " << consoleText().toStdString();
        const QString afterInput = source();

        // An empty statement: "if" inserts an if statement.
        at("empty3");
        doubleClick("if");
        EXPECT_FALSE(dock->input->isEnabled()) << dock->input->text().toStdString();
        EXPECT_EQ(source().count("if "), afterInput.count("if ") + 1) << source().toStdString();

        // A statement: "stdout" inserts a statement before it, the
        // statement stays.
        const QString beforeStdout = source();
        at("op:puts");
        doubleClick("stdout");
        const QString after = source();
        EXPECT_EQ(after.count("stdout "), beforeStdout.count("stdout ") + 1) << after.toStdString();
        EXPECT_EQ(after.count("puts "), beforeStdout.count("puts ")) << after.toStdString();
    }
}

} // namespace

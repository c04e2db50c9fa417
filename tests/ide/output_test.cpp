// A run's output in the IDE window with the console segment loaded in this
// process as the host loads it (a copy of consolette.so, its relay row
// connected to the window's, qv_console.so in qvext/ with the lookup the
// IDE's plug-in hands its extensions): a program that prints without end
// is stopped with F8 and its last lines are all in the console; engine
// text and console calls arrive in program order; a pause shows every
// line printed before it.  The console and the dock keep their most
// recent lines only.
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include "console_fixture.h"
#include "gitem.h"
#include "pt_tree.h"
#include "vd_values.h"

namespace {

const int WAIT_MS = idetest::ConsoleFixture::WAIT_MS;

class OutputTest : public idetest::ConsoleFixture
{
public:
    // The numbers of the console's lines "line N", in order.
    QList<qint64> numberedLines() const
    {
        QList<qint64> out;
        static const QRegularExpression line(QStringLiteral("^line (\\d+) ?$"));
        for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next()) {
            const QRegularExpressionMatch m = line.match(b.text());
            if (m.hasMatch())
                out << m.captured(1).toLongLong();
        }
        return out;
    }
};

} // namespace

// Without end, with puts and with outwin: F8 ends the run although the
// printer runs far ahead of the window, and the console then holds the
// lines printed up to the stop, each once, none missing, the last the
// run's last (i is its number, or one more when the stop came between
// "i ++" and the print).
TEST_F(OutputTest, AnEndlessPrinterStopsWithItsLastLinesShown)
{
    const struct {
        const char *name;
        const char *source;
    } printers[] = {
        {"puts", "int i;\nloop { i ++; puts \"line\" i; };\n"},
        {"outwin", "int i;\nloop { i ++; outwin \"line\" (str i); };\n"},
    };
    for (const auto &p : printers) {
        SCOPED_TRACE(p.name);
        console->clear();
        open(p.source);
        key(Qt::Key_F5);
        ASSERT_TRUE(QTest::qWaitFor([&] { return numberedLines().size() > 3000; }, WAIT_MS));
        key(Qt::Key_F8);
        ASSERT_TRUE(idle()) << "F8 did not end the run";
        const QList<qint64> lines = numberedLines();
        ASSERT_GT(lines.size(), 3000);
        for (qsizetype k = 1; k < lines.size(); ++k)
            ASSERT_EQ(lines.at(k), lines.at(k - 1) + 1) << "at console line " << k;
        // The counter, as the engine gives its value (the declaration's
        // variable).
        OperationCall *declaration = cur_tree->root->first;
        ASSERT_TRUE(declaration && declaration->first && declaration->first->value);
        const qint64 i = QByteArray(vd_to_text(declaration->first->value)).toLongLong();
        EXPECT_TRUE(lines.last() == i || lines.last() == i - 1)
            << "last line " << lines.last() << ", i " << i;
    }
}

// Engine text, console text, colours and clears in program order: a
// clear removes what came before it, never what came after; and a pause
// (a breakpoint on the last statement) shows every line printed before it.
TEST_F(OutputTest, TextsColoursClearsAndPausesKeepProgramOrder)
{
    open("puts \"gone\";\noutwin \"gone too\";\nclearwin;\nputs \"a\";\noutwin \"b\";\n"
         "color 16711680;\noutwin \"c\";\nputs \"d\";\nint i;\n"
         "for i 1 5000 1 { puts \"line\" i; };\nputs \"end\";\n");
    // The breakpoint on the last statement.
    OperationCall *last = cur_tree->root->first;
    while (last->next && !pt_op_is_end(last->next))
        last = last->next;
    window->setCursorAndShow(Gitem::of(last->item));
    action("action_set_breakpoint")->trigger();
    key(Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->debugger->pausedCall != nullptr; }, WAIT_MS));
    // Everything before the pause is shown with it, nothing after.
    const QString text = console->toPlainText();
    EXPECT_TRUE(text.startsWith("a \nb \nc \nd \n")) << text.left(60).toStdString();
    EXPECT_TRUE(text.endsWith("line 5000 \n")) << text.right(60).toStdString();
    EXPECT_FALSE(text.contains("gone"));
    EXPECT_FALSE(text.contains("end"));
    EXPECT_EQ(numberedLines().size(), 5000);
    // "c " and what follows it in red, "b " before it not.
    auto colourOfLine = [&](int n) {
        const QTextBlock block = console->document()->findBlockByNumber(n);
        return block.isValid() && !block.begin().atEnd()
                   ? block.begin().fragment().charFormat().foreground().color()
                   : QColor();
    };
    EXPECT_NE(colourOfLine(1), QColor(Qt::red));
    EXPECT_EQ(colourOfLine(2), QColor(Qt::red));
    key(Qt::Key_F5);
    ASSERT_TRUE(idle());
    EXPECT_TRUE(console->toPlainText().endsWith("line 5000 \nend \n"));
}

// The console and the dock drop their oldest lines once they hold more
// than they keep, with the next turn, down to what they keep; the newest
// line stays and no undo history holds the dropped ones.
TEST_F(OutputTest, WindowsKeepTheirMostRecentLines)
{
    const int over = qvoutput::KeptLines + qvoutput::TrimLines + 5;
    QString lines;
    for (int k = 1; k <= over; ++k)
        lines += QStringLiteral("line %1\n").arg(k);
    for (QTextEdit *edit : {console, window->dock5->console}) {
        SCOPED_TRACE(edit == console ? "console" : "dock");
        edit->clear();
        if (edit == console)
            window->slMessage(lines); // relayed to the console
        else
            window->dock5->appendText(lines);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return edit->document()->blockCount() <= qvoutput::KeptLines; }, WAIT_MS));
        EXPECT_EQ(edit->document()->blockCount(), qvoutput::KeptLines);
        EXPECT_TRUE(edit->toPlainText().endsWith(QStringLiteral("line %1\n").arg(over)));
        EXPECT_FALSE(edit->document()->isUndoAvailable());
        // A clear keeps the rule.
        edit->clear();
        EXPECT_FALSE(edit->document()->isUndoRedoEnabled());
    }
}

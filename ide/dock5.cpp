/*
 * dock5.cpp - Dock5, "Вывод сообщений и статистика", the IDE's message
 * console: a statistics line with a clear button above a read-only text
 * console, in which every message of the IDE and of the engine that is not
 * relayed to the host ends up.  It keeps the most recent lines only
 * (qvoutput::KeptLines).
 *
 * Every dock has an object name, which the layout file needs to put it
 * back where the user left it.
 */
#include "dock5.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "con_print.h"
#include "outputqueue.h"
#include "qv_errors.h"

/* The IDE's own error texts, numbered on from the engine's table. */
enum { IDE_ERR_FIRST = 82, IDE_ERR_LAST = 84 };
static const char *const ideErrorTexts[IDE_ERR_LAST - IDE_ERR_FIRST + 1] = {
    QT_TRANSLATE_NOOP("Dock5", "Невозможно скопировать"),
    QT_TRANSLATE_NOOP("Dock5", "Ошибка памяти, невозможно создать объект"),
    QT_TRANSLATE_NOOP("Dock5", "Невозможно скрыть блок, в нем временная остановка при отладке"),
};

Dock5::Dock5(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("Dock5"));
    setWindowTitle(tr("Вывод сообщений и статистика"));
    setFocusPolicy(Qt::StrongFocus);

    container = new QWidget(this);

    auto *frame = new QFrame(container);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setMidLineWidth(1);
    auto *grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);

    clearButton = new QPushButton(tr("&Очистить"), frame);
    clearButton->setMinimumSize(70, 25);
    clearButton->setMaximumSize(120, 25);
    connect(clearButton, &QPushButton::clicked, this, &Dock5::clearOutput);
    grid->addWidget(clearButton, 0, 0, Qt::AlignLeft);

    statistics = new QLabel(frame);
    statistics->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    statistics->setText(QString());
    statistics->setAlignment(Qt::AlignLeft);
    grid->addWidget(statistics, 0, 1);

    console = new QTextEdit(container);
    console->setReadOnly(true);
    console->setAcceptRichText(true);
    console->setLineWrapMode(QTextEdit::NoWrap);
    /* Output is not edited: an undo history would keep every line ever
     * shown (and every line dropped, keepRecentLines). */
    console->document()->setUndoRedoEnabled(false);
    const QFont font(QStringLiteral("Courier"), 8);
    console->setCurrentFont(font);
    console->setFont(font);

    auto *box = new QVBoxLayout(container);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(frame);
    box->addWidget(console);
    setWidget(container);
}

/* Appends at the end whatever the user selected, and repaints at once:
 * messages printed during a long compile show while it goes on. */
void Dock5::appendText(const QString &text)
{
    if (!console)
        return;
    QTextCursor cursor = console->textCursor();
    cursor.movePosition(QTextCursor::End);
    console->setTextCursor(cursor);
    console->insertPlainText(text);
    /* A program printing without end must not exhaust memory. */
    qvoutput::keepRecentLines(console->document());
    cursor = console->textCursor();
    cursor.movePosition(QTextCursor::End);
    console->setTextCursor(cursor);
    console->repaint();
}

/* The dock's own messages each begin a line of their own: engine text
 * that ends without a line end ("Code saved.") gets one first.  The
 * engine's texts themselves are shown as they come. */
void Dock5::appendLine(const QString &text)
{
    if (!console)
        return;
    QTextCursor end(console->document());
    end.movePosition(QTextCursor::End);
    appendText(end.atBlockStart() ? text : QStringLiteral("\n") + text);
}

void Dock5::setStatistics(const QString &text)
{
    statistics->setText(text);
}

void Dock5::clearOutput()
{
    console->clear();
}

static QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yy hh:mm:ss"));
}

void Dock5::printTimed(const QString &message)
{
    appendLine(tr("Ошибка (") + now() + QStringLiteral("): ") + message + QStringLiteral("\n"));
}

/* Engine numbers with a text go out through the engine's output hook (the
 * console outside runs, the relay during a debugged run); the IDE's own
 * numbers are shown here.  A number with no text (81, above 84, negative)
 * adds nothing between the stamp and the line end: the engine's table ends
 * at 80, and reading past it would print whatever memory follows. */
void Dock5::printError()
{
    appendLine(tr("Ошибка (") + now() + QStringLiteral("): "));
    const int code = if_c_error;
    if (code >= 0 && code <= QV_ERR_LAST) {
        con_print(errmess[code]);
        con_print("\n");
    } else if (code >= IDE_ERR_FIRST && code <= IDE_ERR_LAST) {
        appendText(tr(ideErrorTexts[code - IDE_ERR_FIRST]));
    }
    appendText(QStringLiteral("\n"));
}

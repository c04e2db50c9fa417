/*
 * docks.cpp - the IDE window's five docks.
 *
 * Dock5 ("Вывод сообщений и статистика") is the IDE's message console: a
 * statistics line with a clear button above a read-only text console, in
 * which every message of the IDE and of the engine that is not relayed to
 * the host ends up.  Dock3 lists the operation at the cursor.  Dock2 is
 * the choice list with the typed input (see its own section).  Dock1 and
 * Dock4, the value tables, are in docks_values.cpp.
 *
 * Every dock has an object name, which the layout file needs to put it
 * back where the user left it.
 */
#include "dock2.h"

#include <QDateTime>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include "center.h"
#include "extlistwidget.h"
#include "con_print.h"
#include "gitem.h"
#include "mainwindow.h"
#include "qv_errors.h"

/* ---- Dock3: the operation at the cursor ----------------------------------------------- */

Dock3::Dock3(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("Dock3"));
    setWindowTitle(tr("Операция"));
    container = new QWidget(this);
    list = new QListWidget(container);
    list->setWordWrap(true);
    auto *box = new QVBoxLayout(container);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(list);
    setWidget(container);
}

void Dock3::addLines(const QStringList &lines)
{
    list->addItems(lines);
}

void Dock3::clear()
{
    list->clear();
}

/* ---- Dock5: messages and statistics ---------------------------------------------------- */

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

/* ---- Dock2: the choice list and typed input -------------------------------------- */

/*
 * The user types into `input`; every edit refilters `list` from `choices`
 * (slResetList) or, on a closing character, a blank or Return, hands the
 * text to the main window (acceptInput -> MainWindow::applyInput).  The
 * dock's own edits of the input (erasing a delimiter, escaping a special
 * character, inserting a chosen entry) are made with the input's signals
 * blocked: Qt emits textEdited for insert() and backspace() too, and the
 * list is refiltered once per key.
 */

/* Characters that end a name: typed into a name they are erased. */
static bool isDelimiter(QChar ch)
{
    return QStringLiteral("`\";()[]{}, .:").contains(ch);
}

/* Characters a string holds only escaped. */
static bool isSpecial(QChar ch)
{
    return QStringLiteral("`\"\\;()/{}").contains(ch);
}

QStringList specialCharacterChoices()
{
    QStringList out;
    for (QChar ch : QStringLiteral("`\"\\;()/{}0nrtvbf"))
        out << QString(ch);
    return out;
}

Dock2::Dock2(MainWindow *parent)
    : QDockWidget(parent), statementList(true), mode(0), window(parent)
{
    setObjectName(tr("Dock2"));
    setWindowTitle(tr("Выбор"));
    newStringEntry = tr("\"новая константная строка\"");

    container = new QWidget(this);
    list = new ExtListWidget(container);
    list->setResizeMode(QListView::Adjust);
    input = new ExtLineEdit(container);
    input->setEnabled(false);
    auto *box = new QVBoxLayout(container);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(input);
    box->addWidget(list);
    setWidget(container);

    connect(input, &QLineEdit::textEdited, this, &Dock2::slResetList);
    connect(list, &QListWidget::itemDoubleClicked, this, &Dock2::slSelectedGitem);
    connect(input, &ExtLineEdit::focusIn, this, &Dock2::slFocusIn);
    connect(input, &ExtLineEdit::focusOut, this, &Dock2::slFocusOut);
}

void Dock2::editQuietly(const std::function<void()> &edit)
{
    const bool old = input->blockSignals(true);
    edit();
    input->blockSignals(old);
}

void Dock2::showEntries(const QStringList &entries)
{
    list->clear();
    list->addItems(entries);
}

/* No input under way: the list's entries act by what it shows (mode 0),
 * not by the mode of an input that has ended. */
void Dock2::clear()
{
    editQuietly([this] { input->clear(); });
    input->setEnabled(false);
    mode = 0;
    choices.clear();
    list->clear();
}

void Dock2::fillList(QStringList entries)
{
    for (int i = 0; i < entries.size(); ++i)
        choices.insert(i, entries.at(i));
    list->addItems(entries);
}

void Dock2::focusInput(const QString &text, const int &aMode)
{
    mode = aMode;
    input->setEnabled(true);
    input->setFocus(Qt::OtherFocusReason);
    editQuietly([&] { input->setText(text); });
    slResetList(text);
}

void Dock2::setInputText(const QString &text)
{
    input->setEnabled(true);
    editQuietly([&] { input->setText(text); });
}

/* The input is over: the edited position's item loses its editing flag,
 * the insertion mark goes (during a run the arrow is the pause's, and it
 * stays), the program view takes the focus. */
void Dock2::endInput()
{
    Center *center = window ? window->center : nullptr;
    if (!center)
        return;
    Gitem *cur = center->scene->cursorItem;
    if (cur && cur->parameter && cur->parameter->item) {
        Gitem *item = static_cast<Gitem *>(cur->parameter->item);
        item->editing = false;
        item->update();
    }
    if (!window->runInProgress())
        center->removeArrow(true);
    center->view->setFocus(Qt::OtherFocusReason);
}

void Dock2::slResetList(QString)
{
    const QString text = input->text();
    const int pos = input->cursorPosition();
    const bool hasChar = !text.isEmpty();
    const QChar ch = hasChar ? text.at(pos > 0 ? pos - 1 : 0) : QChar();

    if (mode == 3) {
        /* A string: only the string rules apply (a blank, ";" "," ":" are
         * text here, and the placeholder entry is never taken for it). */
        if (!hasChar)
            return;
        if (pos > 1) {
            int slashes = 0;
            for (int i = pos - 2; i >= 0 && text.at(i) == QLatin1Char('\\'); --i)
                ++slashes;
            if (slashes % 2) {
                /* ch is escaped; it stays as typed (an escape letter, a
                 * special character, or any other character left to the
                 * engine's decoding). */
                showEntries({newStringEntry});
                return;
            }
        }
        if (text.endsWith(QLatin1Char('"')) && pos == text.size()) {
            const QString body = text.left(text.size() - 1);
            if (acceptInput(body, true))
                editQuietly([this] { input->clear(); });
            return;
        }
        if (ch == QLatin1Char('\\')) {
            showEntries(specialCharacterChoices());
            return;
        }
        if (isSpecial(ch) && pos > 0) {
            editQuietly([&] {
                input->setText(text.left(pos - 1) + QLatin1Char('\\') + text.mid(pos - 1));
                input->setCursorPosition(pos + 1);
            });
        }
        return;
    }

    if (!accepting && mode == 4 && text.endsWith(QLatin1Char(')'))) {
        acceptInput(text, true);
        return;
    }
    if (!accepting && text.endsWith(QLatin1Char('['))) {
        acceptInput(text, true);
        return;
    }

    if (!hasChar || ch != QLatin1Char(' ')) {
        QString shown = text;
        if (hasChar && isDelimiter(ch) && !(ch == QLatin1Char('.') && mode > 0)) {
            editQuietly([this] { input->backspace(); });
            shown = input->text();
        }
        /* A case-sensitive prefix test; an empty text shows every entry. */
        QStringList match;
        for (auto it = choices.cbegin(); it != choices.cend(); ++it)
            if (it.value().startsWith(shown))
                match << it.value();
        showEntries(match);
        return;
    }

    /* A blank: the first entry shown, else the text typed. */
    if (accepting)
        return;
    if (list->count() > 0) {
        acceptInput(list->item(0)->text(), true);
        return;
    }
    QString rest = text;
    rest.remove(pos > 0 ? pos - 1 : 0, 1);
    editQuietly([&] { input->setText(rest); });
    acceptInput(rest, true);
}

/* Refused while a run is in progress: the input and the list stay as
 * they are, and the text can be accepted once the run has ended. */
bool Dock2::acceptInput(const QString &text, bool jump)
{
    if (text.isNull() || accepting || (window && window->runInProgress()))
        return false;
    if (text.isEmpty() && mode != 3)
        return false;
    accepting = true;
    int m = mode;
    const bool done = window->applyInput(text, jump, m);
    mode = m;
    if (done) {
        editQuietly([this] { input->clear(); });
        input->setEnabled(false);
        mode = 0;
        endInput();
    } else {
        /* Shown again for more typing, never with a closing character
         * (it would be accepted again at once), and a list entry such as
         * "x int" cut back to the bare name. */
        QString again = text;
        if (again.endsWith(QLatin1Char('[')) || again.endsWith(QLatin1Char(')'))) {
            again.chop(1);
        } else {
            const int bracket = again.indexOf(QLatin1Char('['));
            const int blank = again.indexOf(QLatin1Char(' '));
            if (mode == 3) {
                if (bracket >= 1)
                    again.truncate(bracket);
            } else if (blank >= 1) {
                again.truncate(blank);
            } else if (bracket >= 1) {
                again.truncate(bracket);
            }
        }
        focusInput(again, mode);
    }
    accepting = false;
    return done;
}

/* In a string the list offers characters to insert; the placeholder
 * entry inserts nothing. */
void Dock2::slSelectedGitem(QListWidgetItem *aItem)
{
    if (!aItem)
        return;
    if (mode == 3) {
        const QString entry = aItem->text();
        if (entry != newStringEntry)
            editQuietly([&] { input->insert(entry); });
        showEntries({newStringEntry});
        input->setFocus(Qt::OtherFocusReason);
        return;
    }
    acceptInput(aItem->text(), true);
}

void Dock2::slFocusIn()
{
    if (window)
        window->slSetFileUIEnabled(false);
}

void Dock2::slFocusOut() {}

void Dock2::keyPressEvent(QKeyEvent *event)
{
    const bool listFocused = list->hasFocus();
    const bool inputFocused = input->hasFocus();
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (listFocused && list->count() > 0) {
            QListWidgetItem *cur = list->currentItem();
            if (!cur)
                break;
            if (mode == 3) {
                slSelectedGitem(cur);
            } else {
                acceptInput(cur->text(), false);
            }
        } else if (inputFocused) {
            /* A string's list completes nothing: the typed text is it. */
            if (mode != 3 && list->count() > 0)
                acceptInput(list->item(0)->text(), false);
            else
                acceptInput(input->text(), false);
        }
        event->accept();
        return;
    case Qt::Key_Up:
        if (listFocused && list->currentRow() <= 0)
            input->setFocus(Qt::OtherFocusReason);
        event->accept();
        return;
    case Qt::Key_Down:
        if (inputFocused && list->count() > 0) {
            list->setFocus(Qt::OtherFocusReason);
            list->setCurrentRow(0);
        }
        event->accept();
        return;
    case Qt::Key_Escape:
        if (input->text().endsWith(QLatin1Char('\\'))) {
            editQuietly([this] { input->backspace(); });
            showEntries({newStringEntry});
            input->setFocus(Qt::OtherFocusReason);
        } else {
            clear();
            endInput();
        }
        event->accept();
        return;
    case Qt::Key_Space:
        if (list->count() == 0)
            break;
        if (mode == 3) {
            /* A string's list inserts; the typed text stays. */
            if (listFocused && list->currentItem())
                slSelectedGitem(list->currentItem());
            event->accept();
            return;
        }
        {
            QListWidgetItem *entry = listFocused ? list->currentItem()
                                     : inputFocused ? list->item(0) : nullptr;
            if (entry)
                acceptInput(entry->text(), true);
            editQuietly([this] { input->clear(); });
        }
        event->accept();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

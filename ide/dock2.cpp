/*
 * dock2.cpp - Dock2, "Выбор": the choice list with the typed input.
 *
 * The user types into `input`; every edit refilters `list` from `choices`
 * (slResetList) or, on a closing character, a blank or Return, hands the
 * text to the main window (acceptInput -> MainWindow::applyInput).  The
 * dock's own edits of the input (erasing a delimiter, escaping a special
 * character, inserting a chosen entry) are made with the input's signals
 * blocked: Qt emits textEdited for insert() and backspace() too, and the
 * list is refiltered once per key.
 *
 * Every dock has an object name, which the layout file needs to put it
 * back where the user left it.
 */
#include "dock2.h"

#include <QGraphicsView>
#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include "center.h"
#include "extlineedit.h"
#include "extlistwidget.h"
#include "gitem.h"
#include "mainwindow.h"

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

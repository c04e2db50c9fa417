/*
 * extlineedit.cpp - ExtLineEdit, the choice dock's input line.
 *
 * It leaves the dock's keys (Return, Escape, Up and Down) to the dock: it
 * ignores those events, so they travel up to Dock2::keyPressEvent.
 */
#include "extlineedit.h"

#include <QKeyEvent>

ExtLineEdit::ExtLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(256);
    setCursor(Qt::IBeamCursor);
}

void ExtLineEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    emit focusIn();
}

void ExtLineEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    emit focusOut();
}

/* Backspace right after an escape pair removes the pair (without a
 * textEdited: the list keeps what it shows); any other Backspace edits
 * once and reports the edit once. */
void ExtLineEdit::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->ignore();
        return;
    case Qt::Key_Backspace: {
        const QString t = text();
        const int pos = cursorPosition();
        const bool pair = pos >= 2 && t.at(pos - 2) == QLatin1Char('\\') &&
                          (pos < 3 || t.at(pos - 3) != QLatin1Char('\\'));
        blockSignals(true);
        if (pair) {
            setText(t.left(pos - 2) + t.mid(pos));
            setCursorPosition(pos - 2);
        } else {
            backspace();
        }
        blockSignals(false);
        if (!pair && t != text())
            emit textEdited(text());
        event->accept();
        return;
    }
    default:
        QLineEdit::keyPressEvent(event);
    }
}

/*
 * mainwindow_edit.h - small helpers the window's editing commands
 * (mainwindow_edit.cpp) and key handling (mainwindow_keys.cpp) share.
 * Private to those two files.
 */
#ifndef QV_IDE_MAINWINDOW_EDIT_H
#define QV_IDE_MAINWINDOW_EDIT_H

#include <QKeyEvent>

#include "center.h"
#include "dock5.h"
#include "mainwindow.h"
#include "pt_tree.h"
#include "qv_errors.h"

/* The modifiers a key rule compares: the keypad bit only says where the
 * key sits on the keyboard, so keypad arrows work like the others. */
inline Qt::KeyboardModifiers ruleModifiers(const QKeyEvent *event)
{
    return event->modifiers() & ~Qt::KeypadModifier;
}

/* The statement after the one containing p, or 0. */
inline OperationCall *nextStatement(CallParameter *p)
{
    OperationCall *s = pt_par_statement(p);
    return s ? s->next : nullptr;
}

/* The engine's pending refusal in the message dock, then forgotten. */
inline void printPendingError(MainWindow *w)
{
    if (if_c_error) {
        if (w->dock5)
            w->dock5->printError();
        if_c_error = 0;
    }
}

/* A value's whole text by its type's to-text, or a null array when it has
 * none: vd_to_text's shared buffer cuts at 256 characters, and a str's
 * escaped text runs up to three characters a byte. */
QByteArray wholeValueText(VARDESC *v);

inline Gitem *cursorItemOf(const MainWindow *w)
{
    return w->center && w->center->scene ? w->center->scene->cursorItem : nullptr;
}

#endif

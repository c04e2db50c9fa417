/* placeholder until written */
/*
 * mainwindow_edit.cpp - the cursor services and the editing commands of
 * the program view: cursor moves, selection, delete, cut, paste, the key
 * filter and key handling, the context menu.
 */
#include "mainwindow.h"

#include <QMenu>

/* ---- cursor, keys and context menu of the program view ------------------------------ */

/* Placeholder: the view's keys pass through unfiltered. */
bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    return QMainWindow::eventFilter(watched, event);
}

/* Placeholder: no editing keys yet. */
void MainWindow::keyPressEvent(QKeyEvent *event)
{
    QMainWindow::keyPressEvent(event);
}

void MainWindow::slSetHasCursorItem(Gitem *) {} /* placeholder */
void MainWindow::slCursorMoveLeft() {}          /* placeholder */
void MainWindow::slCursorMoveRight() {}         /* placeholder */
void MainWindow::slCursorMoveUp() {}            /* placeholder */
void MainWindow::slCursorMoveDown() {}          /* placeholder */
void MainWindow::slCursorMoveHome() {}          /* placeholder */
void MainWindow::slCursorMoveEnd() {}           /* placeholder */
void MainWindow::slFirstUnbound() {}            /* placeholder */
void MainWindow::slFindUnbound(bool) {}         /* placeholder */
void MainWindow::showContextMenu(int) {}        /* placeholder */
void MainWindow::addContextAction(const char *, const char *) {} /* placeholder */

/* ---- editing and the clipboard ------------------------------------------------------ */

void MainWindow::slAddOperation() {} /* placeholder */
void MainWindow::slAddParameter() {} /* placeholder */
void MainWindow::slSelect(bool) {}   /* placeholder */
void MainWindow::slUnSelect() {}     /* placeholder */
void MainWindow::slDelete() {}       /* placeholder */
void MainWindow::slCopy() {}         /* placeholder */
void MainWindow::slPaste() {}        /* placeholder */
void MainWindow::slCut() {}          /* placeholder */

CONSTDESC **MainWindow::listNamedConstantsForCursor(int *) { return nullptr; } /* placeholder */
VARDESC **MainWindow::listVariablesForCursor(int *) { return nullptr; }          /* placeholder */
OPERDESC **MainWindow::listValueOperationsForCursor(int *) { return nullptr; }   /* placeholder */
OPERDESC **MainWindow::listStatementOperationsForCursor(int *) { return nullptr; } /* placeholder */
CallParameter *MainWindow::insertableParameterCell() { return nullptr; }         /* placeholder */
void MainWindow::moveCursorToNextOperation() {}                                  /* placeholder */
void MainWindow::clearParameterAt(CallParameter *) {}                            /* placeholder */
void MainWindow::insertEmptyParameter() {}                                       /* placeholder */
void MainWindow::insertOperationIntoParameter(OPERDESC *) {}                     /* placeholder */
bool MainWindow::setCursorLiteral(const QString &, TYPEDESC *) { return false; } /* placeholder */
void MainWindow::clearEditMark() {}                                              /* placeholder */
void MainWindow::setCursorAndShow(Gitem *) {}                                    /* placeholder */
bool MainWindow::cursorHasValue() { return false; }                              /* placeholder */
bool MainWindow::canDeleteAtCursor() { return false; }                           /* placeholder */

/*
 * mainwindow_later.cpp - PLACEHOLDERS.  The window's commands that the
 * next stages of the IDE build write: the recent-programs submenu,
 * the debugger, the editor settings dialog, the watch and call-parameter
 * edits and the operation information.  Every function here is connected
 * or called where it belongs, and does nothing until its stage replaces
 * it; none may remain once the debugger is in.
 */
#include "mainwindow.h"

#include <QMenu>

/* ---- saving and recent programs ----------------------------------------------------- */

void MainWindow::slOpenRecent() {}    /* placeholder */
void MainWindow::addLastFileToMRU() {} /* placeholder: the list is not kept yet */
void MainWindow::updateRecentFiles(QString) {} /* placeholder */
/* Placeholder: no submenu is made, so "Предыдущие программы" stays off. */
QMenu *MainWindow::addRecentFileAction(QString)
{
    return nullptr;
}

/* ---- the debugger ------------------------------------------------------------------- */

void MainWindow::slStart() {}                    /* placeholder */
void MainWindow::slStop() {}                     /* placeholder: nothing runs yet */
void MainWindow::slStartDebug() {}               /* placeholder */
void MainWindow::slStep() {}                     /* placeholder */
void MainWindow::slStepInto() {}                 /* placeholder */
void MainWindow::slStepOver() {}                 /* placeholder */
void MainWindow::slStepOut() {}                  /* placeholder */
void MainWindow::slRunHere() {}                  /* placeholder */
void MainWindow::slWatch() {}                    /* placeholder */
void MainWindow::slDebugFinished() {}            /* placeholder */
void MainWindow::slDebugPause(OPERHEADER *) {}   /* placeholder */
void MainWindow::slBreakpoint() {}               /* placeholder */
void MainWindow::slHideBlock() {}                /* placeholder */
void MainWindow::slChangeParam(QString, int, OPERHEADER *) {} /* placeholder */
void MainWindow::slChangeVar(QString, VARDESC *) {}           /* placeholder */

/* ---- docks and the settings dialog -------------------------------------------------- */

void MainWindow::showOperationInfo(OperationCall *, CallParameter *) {} /* placeholder */
void MainWindow::slShowSettings() {} /* placeholder: the editor settings dialog */

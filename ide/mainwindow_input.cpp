/* placeholder until written */
/*
 * mainwindow_input.cpp - the choice list's side of the main window:
 * filling the list for the cursor and applying accepted input.
 */
#include "mainwindow.h"

void MainWindow::fillChoiceList(const int &) {}                             /* placeholder */
bool MainWindow::applyInput(const QString &, bool, int &) { return false; } /* placeholder */

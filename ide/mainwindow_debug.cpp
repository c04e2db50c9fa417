/* mainwindow_debug.cpp - placeholder until written. */
#include "mainwindow.h"

void MainWindow::slStart() {}
void MainWindow::slStop() {}
void MainWindow::slStartDebug() {}
void MainWindow::slStep() {}
void MainWindow::slStepInto() {}
void MainWindow::slStepOver() {}
void MainWindow::slStepOut() {}
void MainWindow::slRunHere() {}
void MainWindow::slWatch() {}
void MainWindow::slDebugFinished() {}
void MainWindow::slDebugPause(OPERHEADER *) {}
void MainWindow::slBreakpoint() {}
void MainWindow::slHideBlock() {}
void MainWindow::slChangeParam(QString, int, OPERHEADER *) {}
void MainWindow::slChangeVar(QString, VARDESC *) {}
void MainWindow::startProgram() {}
bool MainWindow::resume(bool) { return false; }
void MainWindow::gotoStopPosition() {}
bool MainWindow::isInFoldedBlock(OperationCall *) { return false; }
bool MainWindow::unfoldBlocksAboveNode(OperationCall *) { return false; }
bool MainWindow::unfoldBlocksAboveCell(CallParameter *) { return false; }

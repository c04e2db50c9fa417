/* mainwindow_info.cpp - placeholder until written. */
#include "mainwindow.h"

void MainWindow::showOperationInfo(OperationCall *, CallParameter *) {}

/* mainwindow_recent.cpp - placeholder until written. */
#include "mainwindow.h"

#include <QMenu>

void MainWindow::slOpenRecent() {}
void MainWindow::addLastFileToMRU() {}
void MainWindow::updateRecentFiles(QString) {}
QMenu *MainWindow::addRecentFileAction(QString) { return nullptr; }
void MainWindow::slShowSettings() {}

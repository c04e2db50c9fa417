/*
 * mainwindow_recent.cpp - the recent-programs submenu of "Предыдущие
 * программы" with the settings' MRUlist, and the settings dialog's command.
 *
 * The submenu lists the previous programs, most recent first; MRUlist is
 * always written as the submenu's texts from top to bottom.  A program
 * enters the list when it is replaced by another (open, new) or at exit; a
 * name already listed moves to the top (only its first entry goes).  The
 * submenu keeps at most MRU_max_length - 1 entries (9 with the default
 * 10); 0 means no limit.
 */
#include "mainwindow.h"

#include <QAction>
#include <QMenu>

#include "setingsdlg.h"
#include "settings.h"
#include "ui_mainwindow.h"

/* The submenu is made with its first entry; the window owns it. */
QMenu *MainWindow::addRecentFileAction(QString name)
{
    QMenu *menu = ui->action_recently->menu();
    if (!recentMenuMade) {
        ui->action_recently->setEnabled(true);
        menu = new QMenu(this);
        ui->action_recently->setMenu(menu);
        recentMenuMade = true;
    }

    auto *entry = new QAction(name, menu);
    // Entries leave with deleteLater: the one being removed may be the
    // entry whose triggered() is opening a program right now.
    const auto dropEntry = [menu](QAction *a) {
        menu->removeAction(a);
        a->deleteLater();
    };
    const QList<QAction *> listed = menu->actions();
    for (QAction *a : listed) {
        if (a->text() == name) {
            dropEntry(a);
            break;
        }
    }
    menu->insertAction(menu->actions().value(0, nullptr), entry);
    connect(entry, &QAction::triggered, this, &MainWindow::slOpenRecent);

    const unsigned int limit = theSettings ? theSettings->MRU_max_length : 0;
    while (limit != 0 && unsigned(menu->actions().size()) >= limit)
        dropEntry(menu->actions().constLast());
    menu->update();
    return menu;
}

void MainWindow::updateRecentFiles(QString name)
{
    QMenu *menu = addRecentFileAction(name);
    if (!theSettings)
        return;
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts.append(a->text());
    theSettings->MRUlist = texts;
    theSettings->readWrite(true);
}

void MainWindow::addLastFileToMRU()
{
    if (!fileName.isEmpty())
        updateRecentFiles(fileName);
}

void MainWindow::slOpenRecent()
{
    if (auto *entry = qobject_cast<QAction *>(sender())) {
        QString name = entry->text();
        slOpenFile(&name);
    }
}

/* A new dialog each time; it shows itself and deletes itself when closed. */
void MainWindow::slShowSettings()
{
    if (theSettings)
        new setingsdlg;
}

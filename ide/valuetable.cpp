/*
 * valuetable.cpp - the tables of the two value docks (Dock1, Dock4): set-up
 * and cells.
 */
#include "valuetable.h"

#include <QDockWidget>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace valuetable {

void setUpTable(QTableWidget *t)
{
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setShowGrid(true);
    // Column 0 must already exist here, since the header looks the section up by index;
    // makeValueTable therefore creates its three columns before calling this.
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
}

QTableWidget *makeValueTable(QDockWidget *dock, QWidget *container, const QStringList &labels,
                             QVBoxLayout **layoutOut)
{
    auto *table = new QTableWidget(0, 3, container);
    setUpTable(table);
    table->setHorizontalHeaderLabels(labels);
    table->setColumnWidth(0, 50);
    table->setColumnWidth(1, 50);
    table->setColumnWidth(2, 200);
    auto *box = new QVBoxLayout(container);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(table);
    // Done after the layout is in place, as QDockWidget requires; the dock then owns the
    // container, and with it the table and layout.
    dock->setWidget(container);
    if (layoutOut)
        *layoutOut = box;
    return table;
}

QTableWidgetItem *cell(const QString &text, Qt::ItemFlags flags)
{
    auto *item = new QTableWidgetItem(text);
    // Replaces the item's default flags, so a cell is editable only if the caller passes
    // Qt::ItemIsEditable.
    item->setFlags(flags);
    return item;
}

} // namespace valuetable

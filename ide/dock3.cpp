/*
 * dock3.cpp - Dock3, "Операция": the lines that describe the operation at
 * the cursor, as the main window fills them.
 *
 * Every dock has an object name, which the layout file needs to put it
 * back where the user left it.
 */
#include "dock3.h"

#include <QListWidget>
#include <QVBoxLayout>

Dock3::Dock3(QWidget *parent) : QDockWidget(parent)
{
    setObjectName(QStringLiteral("Dock3"));
    setWindowTitle(tr("Операция"));
    container = new QWidget(this);
    list = new QListWidget(container);
    list->setWordWrap(true);
    auto *box = new QVBoxLayout(container);
    box->setSpacing(1);
    box->setContentsMargins(1, 1, 1, 1);
    box->addWidget(list);
    setWidget(container);
}

void Dock3::addLines(const QStringList &lines)
{
    list->addItems(lines);
}

void Dock3::clear()
{
    list->clear();
}

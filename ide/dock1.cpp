/*
 * dock1.cpp - Dock1, "Просмотр переменных", the watch view: one
 * three-column table of the watched simple variables (name, type, value)
 * and one one-column table per watched array.  Its lists point into the
 * variables page of the current program and own nothing; updateValues
 * rebuilds every row from them, and clearWatches forgets them before that
 * page is released (a new, opened or loaded program, the exit), so no
 * list ever points into a released page.
 *
 * Invariants:
 *   - the lists hold program variables only (the engine's pt_slot_page
 *     says so): a row is named by vd_name, which reads the variables
 *     page's names and means nothing for a constant, a literal or a
 *     result;
 *   - rows are filled with the tables' signals blocked, so cellChanged
 *     reaches the main window only for the user's own edits;
 *   - row i of the table shows variables[i]; array table i belongs to
 *     arrays[i].
 *
 * Engine texts (names, type names, values) are single-byte texts and go
 * through qvcodec; only the dock's own literals go through tr().
 */
#include "dock1.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ar_array.h"
#include "pt_tree.h"
#include "textcodec.h"
#include "ty_table.h"
#include "valuetable.h"
#include "vd_values.h"

using namespace valuetable;

namespace {

QString engineText(const char *bytes)
{
    return qvcodec::toText(bytes);
}

/* The ARRAY of a live array slot, else null. */
ARRAY *liveArray(const VARDESC *v)
{
    if (!v || !v->type || (v->flags & VF_EMPTY) || !(v->flags & VF_ARRAY))
        return nullptr;
    return static_cast<ARRAY *>(v->value.p);
}

} // namespace

Dock1::Dock1(QWidget *parent) : QDockWidget(parent)
{
    container = new QWidget(this);
    setObjectName(QStringLiteral("Dock1"));
    setWindowTitle(tr("Просмотр переменных"));
    table = makeValueTable(this, container, {tr("Имя"), tr("Тип"), tr("Значение")}, &layout);
    table->verticalHeader()->hide();
    connect(table, &QTableWidget::cellChanged, this, &Dock1::slCellChanged);
}

/* Only a program variable is watched, and only one whose type has a text
 * form: anything else could not be named or shown. */
void Dock1::addArrayTable(VARDESC *v)
{
    if (pt_slot_page(v) != PT_SLOT_VAR || !v->type || !v->type->toText)
        return;
    if (!(v->flags & VF_ARRAY)) {
        variables.append(v);
        return;
    }
    auto *t = new QTableWidget(0, 1, container);
    setUpTable(t);
    t->setColumnWidth(0, 300);
    arrayTables.append(t);
    layout->addWidget(t);
    connect(t, &QTableWidget::cellChanged, this, &Dock1::slArrayCellChanged);
    arrays.append(v);
}

bool Dock1::removeArrayTable(VARDESC *v)
{
    bool removed = variables.removeAll(v) > 0;
    if (!removed) {
        const int i = arrays.indexOf(v);
        if (i < 0)
            return false;
        QTableWidget *t = arrayTables.takeAt(i);
        layout->removeWidget(t);
        delete t;
        layout->update();
        arrays.removeAt(i);
        removed = true;
    }
    repaint();
    return removed;
}

void Dock1::resetVariables()
{
    table->setRowCount(0);
    for (int i = 0; i < arrayTables.size(); ++i) {
        QTableWidget *t = arrayTables[i];
        t->setRowCount(0);
        t->setHorizontalHeaderLabels({engineText(vd_name(arrays[i])) + QStringLiteral("[ ]")});
    }
}

void Dock1::clearWatches()
{
    variables.clear();
    arrays.clear();
    for (QTableWidget *t : std::as_const(arrayTables)) {
        layout->removeWidget(t);
        delete t;
    }
    arrayTables.clear();
    table->setRowCount(0);
}

void Dock1::updateValues()
{
    resetVariables();

    /* A variable whose declaration was removed (type 0) is dropped; the
     * same index is then looked at again. */
    for (int i = 0; i < variables.size();) {
        VARDESC *v = variables[i];
        if (!v->type) {
            removeArrayTable(v);
            continue;
        }
        const bool empty = v->flags & VF_EMPTY;
        const Qt::ItemFlags shown = empty ? Qt::NoItemFlags : Qt::ItemIsEnabled;
        const QSignalBlocker quiet(table);
        table->insertRow(i);
        table->setRowHeight(i, kRowHeight);
        table->setItem(i, 0, cell(engineText(vd_name(v)), shown));
        table->setItem(i, 1, cell(engineText(ty_display_name(v->type)), shown));
        table->setItem(i, 2, empty ? cell(QString(), Qt::NoItemFlags)
                                   : cell(engineText(vd_to_text(v)),
                                          Qt::ItemIsEnabled | Qt::ItemIsEditable));
        ++i;
    }

    for (int j = 0; j < arrays.size();) {
        VARDESC *a = arrays[j];
        if (!a->type) {
            removeArrayTable(a);
            continue;
        }
        /* An empty array keeps resetVariables' label and no rows. */
        if (ARRAY *elements = liveArray(a)) {
            QTableWidget *t = arrayTables[j];
            const unsigned n = ar_count(elements);
            t->setHorizontalHeaderLabels({engineText(ty_display_name(a->type)) +
                                          QStringLiteral(" ") + engineText(vd_name(a)) +
                                          tr("[%1]").arg(n)});
            const QSignalBlocker quiet(t);
            t->setRowCount(int(n));
            QStringList labels;
            labels.reserve(int(n));
            for (unsigned k = 0; k < n; ++k) {
                t->setItem(int(k), 0,
                           new QTableWidgetItem(engineText(vd_to_text(AR_AT(elements, VARDESC, k)))));
                labels << tr("%1").arg(k);
            }
            t->setVerticalHeaderLabels(labels);
            t->verticalHeader()->show();
        }
        ++j;
    }
}

void Dock1::slCellChanged(int row, int col)
{
    QTableWidgetItem *item = table->item(row, col);
    if (!item || row < 0 || row >= variables.size())
        return;
    emit sigNewCellValue(item->text(), variables[row]);
}

void Dock1::slArrayCellChanged(int row, int col)
{
    auto *t = qobject_cast<QTableWidget *>(sender());
    if (!t)
        return;
    for (int i = 0; i < arrayTables.size(); ++i) {
        if (arrayTables[i] != t)
            continue;
        ARRAY *elements = liveArray(arrays[i]);
        QTableWidgetItem *item = t->item(row, col);
        if (!elements || !item || row < 0 || unsigned(row) >= ar_count(elements))
            continue;
        emit sigNewCellValue(item->text(), AR_AT(elements, VARDESC, row));
    }
}

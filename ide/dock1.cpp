/*
 * docks_values.cpp - the two value docks of the IDE window.
 *
 * Dock1 ("Просмотр переменных") is the watch view: one three-column table
 * of the watched simple variables (name, type, value) and one one-column
 * table per watched array.  Its lists point into the variables page of the
 * current program and own nothing; updateValues rebuilds every row from
 * them, and clearWatches forgets them before that page is released (a new
 * or opened program), so no list ever points into a released page.
 *
 * Dock4 ("Параметры при вызове") shows the parameters of the call at the
 * cursor, as MainWindow::showOperationInfo fills it: from the tree (header
 * 0, read-only rows) or from a paused program's compiled record (header =
 * that record, editable value cells).
 *
 * Invariants:
 *   - rows are filled with the tables' signals blocked, so cellChanged
 *     reaches the main window only for the user's own edits;
 *   - row i of Dock1's table shows variables[i]; array table i belongs to
 *     arrays[i];
 *   - Dock4's row r shows the record's slot paramSlotOfRow(record, r):
 *     rows skip each marker pair of the record, so an edit is sent with
 *     its row and the receiver maps it back through the same walk.
 *
 * Engine texts (names, type names, values) are single-byte texts and go
 * through qvcodec; only the dock's own literals go through tr().
 */
#include "dock2.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ar_array.h"
#include "textcodec.h"
#include "ty_table.h"
#include "vd_values.h"

namespace {

const int kRowHeight = 22;

/* Item selection (single cells), grid, the first column resizable by the
 * user; the column widths are set by the caller. */
void setUpTable(QTableWidget *t)
{
    t->setSelectionBehavior(QAbstractItemView::SelectItems);
    t->setShowGrid(true);
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
}

/* The three-column table of both docks (labels in the dock's own
 * translation context), in a layout of spacing 1 and
 * margin 1 on the container, which becomes the dock's widget. */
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
    dock->setWidget(container);
    if (layoutOut)
        *layoutOut = box;
    return table;
}

QTableWidgetItem *cell(const QString &text, Qt::ItemFlags flags)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(flags);
    return item;
}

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

/* ---- Dock1: the watch view ------------------------------------------------------------ */

Dock1::Dock1(QWidget *parent) : QDockWidget(parent)
{
    container = new QWidget(this);
    setObjectName(QStringLiteral("Dock1"));
    setWindowTitle(tr("Просмотр переменных"));
    table = makeValueTable(this, container, {tr("Имя"), tr("Тип"), tr("Значение")}, &layout);
    table->verticalHeader()->hide();
    connect(table, &QTableWidget::cellChanged, this, &Dock1::slCellChanged);
}

/* A value whose type has no text form cannot be shown and is not watched. */
void Dock1::addArrayTable(VARDESC *v)
{
    if (!v || !v->type || !v->type->toText)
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

/* ---- Dock4: the parameters of the call at the cursor ------------------------------------ */

Dock4::Dock4(QWidget *parent) : QDockWidget(parent), header(nullptr)
{
    container = new QWidget(this);
    setObjectName(QStringLiteral("Dock4"));
    setWindowTitle(tr("Параметры при вызове"));
    table = makeValueTable(this, container, {tr("Имя"), tr("Тип"), tr("Значение")}, nullptr);
    connect(table, &QTableWidget::cellChanged, this, &Dock4::slCellChanged);
}

void Dock4::addParameterRow(const QStringList &cells, bool editable, OPERHEADER *record)
{
    const int row = table->rowCount();
    const QSignalBlocker quiet(table);
    table->insertRow(row);
    table->setRowHeight(row, kRowHeight);
    const int columns = table->columnCount();
    for (int c = 0; c < columns; ++c) {
        const bool last = c == columns - 1;
        /* Selectable, so that the cursor's row shows selected; editable
         * only where a paused value may be changed. */
        const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable |
                                    (last && editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
        table->setItem(row, c, cell(c < cells.size() ? cells[c] : QString(), flags));
    }
    header = record;
}

void Dock4::clearRows()
{
    table->setRowCount(0);
}

void Dock4::selectLastRow()
{
    const int last = table->rowCount() - 1;
    if (last >= 0)
        table->setCurrentCell(last, 0,
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void Dock4::slCellChanged(int row, int col)
{
    QTableWidgetItem *item = table->item(row, col);
    if (item)
        emit sigNewCellValue(item->text(), row, header);
}

/* The record's parameter words follow its header; an all-ones word and the
 * word after it (an array declaration's marker and size) make no row, so
 * row r is the r-th word that is neither. */
int paramSlotOfRow(OPERHEADER *record, int row)
{
    if (!record || row < 0)
        return -1;
    const uint32_t count = info_count(record->info);
    const uintptr_t *words = reinterpret_cast<const uintptr_t *>(record->params);
    int r = 0;
    for (uint32_t k = 0; k < count;) {
        if (words[k] == QV_ALLONES) {
            k += 2;
            continue;
        }
        if (r == row)
            return int(k);
        ++r;
        ++k;
    }
    return -1;
}

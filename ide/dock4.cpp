/*
 * dock4.cpp - Dock4, "Параметры при вызове": the parameters of the call at
 * the cursor, as MainWindow::showOperationInfo fills it: from the tree
 * (header 0, read-only rows) or from a paused program's compiled record
 * (header = that record, editable value cells).
 *
 * Rows are filled with the table's signals blocked, so cellChanged reaches
 * the main window only for the user's own edits.  Row r shows the record's
 * slot paramSlotOfRow(record, r): rows skip each marker pair of the
 * record, so an edit is sent with its row and the receiver maps it back
 * through the same walk.
 */
#include "dock4.h"

#include <QTableWidget>

#include "valuetable.h"

using namespace valuetable;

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

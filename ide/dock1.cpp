/*
 * dock1.cpp - Dock1, "Просмотр переменных", the watch view: one
 * three-column table of the watched simple variables (name, type, value)
 * and one one-column table per watched array.  Its lists point into the
 * variables page of the current program and own nothing; clearWatches
 * forgets them before that page is released (a new, opened or loaded
 * program, the exit), so no list ever points into a released page.
 *
 * Refresh.  updateValues runs at every cursor move, pause and watch
 * toggle, so it keeps the rows it made: a watch added since the last
 * refresh gets one row at the end, a watch removed loses its row, and of
 * the rows kept only the cells whose value changed are set.  Each cell
 * keeps the engine bytes it shows (EngineCell), so finding that a value
 * is the same is a comparison of bytes, without the codec.  The tables
 * then show what a fill from nothing would show; no row is rebuilt.
 *
 * Invariants:
 *   - the lists hold program variables only (the engine's pt_slot_page
 *     says so): a row is named by vd_name, which reads the variables
 *     page's names and means nothing for a constant, a literal or a
 *     result;
 *   - rows are filled with the tables' signals blocked, so cellChanged
 *     reaches the main window only for the user's own edits;
 *   - row i of the table shows shown[i], which is variables as the last
 *     updateValues found it (watch toggles between two refreshes only
 *     change the list: variables grows at its end and loses entries
 *     anywhere); array table i belongs to arrays[i].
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

/* A cell showing engine bytes.  It keeps the bytes its text was made
 * from, so that a refresh runs the codec (the costly part of a cell) and
 * sets the text only for bytes that changed.  After the user typed into
 * the cell its text is no longer that of its bytes: the next refresh sets
 * it again (an edit the engine refused shows the old value). */
class EngineCell : public QTableWidgetItem
{
public:
    enum { Type = QTableWidgetItem::UserType };
    EngineCell() : QTableWidgetItem(Type) {}

    QByteArray bytes;
    bool typed = false;
};

EngineCell *engineCell(QTableWidgetItem *item)
{
    return item && item->type() == EngineCell::Type ? static_cast<EngineCell *>(item) : nullptr;
}

/* The flags of an array's element cells: a new item's own (editable). */
Qt::ItemFlags elementFlags()
{
    static const Qt::ItemFlags flags = QTableWidgetItem().flags();
    return flags;
}

/* Shows bytes in a cell, making the cell when there is none.  Only what
 * differs is set, so a refresh that finds the same value touches no cell
 * (flags set anew would repaint it even when they are the same). */
void showBytes(QTableWidget *t, int row, int col, const char *bytes, Qt::ItemFlags flags)
{
    EngineCell *c = engineCell(t->item(row, col));
    if (!c) {
        c = new EngineCell;
        c->setFlags(flags);
        c->bytes = bytes;
        c->setText(engineText(bytes));
        t->setItem(row, col, c);
        return;
    }
    if (c->typed || c->bytes != bytes) {
        c->bytes = bytes;
        c->typed = false;
        c->setText(engineText(bytes));
    }
    if (c->flags() != flags)
        c->setFlags(flags);
}

void setHeaderLabel(QTableWidget *t, const QString &label)
{
    QTableWidgetItem *h = t->horizontalHeaderItem(0);
    if (!h || h->text() != label)
        t->setHorizontalHeaderLabels({label});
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
    shown.clear();
    for (int i = 0; i < arrayTables.size(); ++i) {
        QTableWidget *t = arrayTables[i];
        t->setRowCount(0);
        t->setHorizontalHeaderLabels({engineText(vd_name(arrays[i])) + QStringLiteral("[ ]")});
    }
}

void Dock1::clearWatches()
{
    variables.clear();
    shown.clear();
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
    updateVariableRows();

    /* An array whose declaration was removed (type 0) loses its table; the
     * same index is then looked at again. */
    for (int j = 0; j < arrays.size();) {
        VARDESC *a = arrays[j];
        if (!a->type) {
            removeArrayTable(a);
            continue;
        }
        updateArrayTable(arrayTables[j], a);
        ++j;
    }
}

void Dock1::updateVariableRows()
{
    /* A variable whose declaration was removed (type 0) is dropped; the
     * same index is then looked at again. */
    for (int i = 0; i < variables.size();) {
        if (!variables[i]->type) {
            removeArrayTable(variables[i]);
            continue;
        }
        ++i;
    }

    const QSignalBlocker quiet(table);
    /* The rows of watches still in the list are kept: a row whose
     * variable is not the one at its place in the list shows a removed
     * watch (variables only grows at its end). */
    int kept = 0;
    while (kept < variables.size() && kept < shown.size()) {
        if (shown[kept] != variables[kept]) {
            table->removeRow(kept);
            shown.removeAt(kept);
            continue;
        }
        updateVariableRow(kept, variables[kept]);
        ++kept;
    }
    /* Rows past the list go; the watches added since get theirs. */
    table->setRowCount(int(variables.size()));
    for (int i = kept; i < variables.size(); ++i) {
        table->setRowHeight(i, kRowHeight);
        updateVariableRow(i, variables[i]);
    }
    shown = variables;
}

/* An empty variable shows its name and type greyed (no flags) and an
 * empty, read-only value. */
void Dock1::updateVariableRow(int row, VARDESC *v)
{
    const bool empty = v->flags & VF_EMPTY;
    const Qt::ItemFlags named = empty ? Qt::NoItemFlags : Qt::ItemIsEnabled;
    showBytes(table, row, 0, vd_name(v), named);
    showBytes(table, row, 1, ty_display_name(v->type), named);
    if (empty)
        showBytes(table, row, 2, "", Qt::NoItemFlags);
    else
        showBytes(table, row, 2, vd_to_text(v), Qt::ItemIsEnabled | Qt::ItemIsEditable);
}

/* A live array: its type, name and count in the label and one row an
 * element, labelled by its index; the rows it had are kept.  An empty
 * array: no rows and resetVariables' "[ ]" label. */
void Dock1::updateArrayTable(QTableWidget *t, VARDESC *a)
{
    const QSignalBlocker quiet(t);
    ARRAY *elements = liveArray(a);
    if (!elements) {
        t->setRowCount(0);
        setHeaderLabel(t, engineText(vd_name(a)) + QStringLiteral("[ ]"));
        return;
    }
    const unsigned n = ar_count(elements);
    setHeaderLabel(t, engineText(ty_display_name(a->type)) + QStringLiteral(" ") +
                          engineText(vd_name(a)) + tr("[%1]").arg(n));
    const int had = t->rowCount();
    t->setRowCount(int(n));
    for (unsigned k = 0; k < n; ++k) {
        const int row = int(k);
        showBytes(t, row, 0, vd_to_text(AR_AT(elements, VARDESC, k)), elementFlags());
        if (row >= had)
            t->setVerticalHeaderItem(row, new QTableWidgetItem(tr("%1").arg(k)));
    }
    t->verticalHeader()->show();
}

void Dock1::slCellChanged(int row, int col)
{
    QTableWidgetItem *item = table->item(row, col);
    if (EngineCell *c = engineCell(item))
        c->typed = true;
    if (!item || row < 0 || row >= shown.size())
        return;
    emit sigNewCellValue(item->text(), shown[row]);
}

void Dock1::slArrayCellChanged(int row, int col)
{
    auto *t = qobject_cast<QTableWidget *>(sender());
    if (!t)
        return;
    if (EngineCell *c = engineCell(t->item(row, col)))
        c->typed = true;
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

/*
 * valuetable.h - the tables of the two value docks, Dock1 ("Просмотр
 * переменных") and Dock4 ("Параметры при вызове"): their row height, their
 * common set-up and their cells.  Helpers of those two docks, no class.
 */
#ifndef QV_IDE_VALUETABLE_H
#define QV_IDE_VALUETABLE_H

#include <QStringList>

class QDockWidget;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class QWidget;

namespace valuetable {

inline constexpr int kRowHeight = 22;

/* Item selection (single cells), grid, the first column resizable by the
 * user; the column widths are set by the caller. */
void setUpTable(QTableWidget *t);

/* The three-column table of both docks (labels in the dock's own
 * translation context), in a layout of spacing 1 and
 * margin 1 on the container, which becomes the dock's widget. */
QTableWidget *makeValueTable(QDockWidget *dock, QWidget *container, const QStringList &labels,
                             QVBoxLayout **layoutOut);

/* A new cell of the given text and flags. */
QTableWidgetItem *cell(const QString &text, Qt::ItemFlags flags);

} // namespace valuetable

#endif

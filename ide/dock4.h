/*
 * dock4.h - Dock4, the IDE window's dock "Параметры при вызове": the
 * parameters of the call at the cursor, and which slot of a paused record
 * each of its rows shows.
 */
#ifndef QV_IDE_DOCK4_H
#define QV_IDE_DOCK4_H

#include <QDockWidget>

#include "ide_metatypes.h"

class QTableWidget;

/* "Параметры при вызове": the parameters of the call at the cursor, from
 * the tree (header 0, read-only) or from the paused program's record. */
class Dock4 : public QDockWidget
{
    Q_OBJECT

public:
    QTableWidget *table;
    QWidget *container;
    OPERHEADER *header;

    explicit Dock4(QWidget *parent);
    void addParameterRow(const QStringList &cells, bool editable, OPERHEADER *record);
    void clearRows();
    void selectLastRow();

signals:
    /* num: the row edited (paramSlotOfRow maps it to its slot). */
    void sigNewCellValue(QString value, int num, OPERHEADER *header);

private slots:
    void slCellChanged(int row, int col);
};

/* The parameter slot that row `row` of Dock4 shows for a paused record:
 * rows skip each marker pair (an all-ones word and the word after it), so
 * after such a pair a row's number is no longer its slot's.  -1 when the
 * record has no such row. */
int paramSlotOfRow(OPERHEADER *record, int row);

#endif

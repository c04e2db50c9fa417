/*
 * dock1.h - Dock1, the IDE window's dock "Просмотр переменных": the watched
 * variables and arrays of the current program and their values.
 */
#ifndef QV_IDE_DOCK1_H
#define QV_IDE_DOCK1_H

#include <QDockWidget>
#include <QList>

#include "ide_metatypes.h"

class QTableWidget;
class QVBoxLayout;

/* "Просмотр переменных": the watched variables and arrays.  The lists
 * point into the variables page of the current program and own nothing;
 * clearWatches forgets them all before that page is released (a new,
 * opened or loaded program, the exit).  updateValues keeps the rows it
 * made and changes only what differs from the values. */
class Dock1 : public QDockWidget
{
    Q_OBJECT

public:
    QTableWidget *table;
    QWidget *container;
    QList<VARDESC *> variables;
    QList<QTableWidget *> arrayTables;
    QList<VARDESC *> arrays;
    QVBoxLayout *layout;

    explicit Dock1(QWidget *parent);
    /* Watches v; anything but a program variable with a text form is
     * refused. */
    void addArrayTable(VARDESC *v);
    bool removeArrayTable(VARDESC *v);
    /* No rows in any table; the array tables show their "[ ]" labels. */
    void resetVariables();
    /* Brings the rows up to the watch lists and the values: a watch
     * added since gets its row, one removed (or whose declaration went)
     * loses it, and only the cells whose text or flags differ from the
     * value are set. */
    void updateValues();
    /* Stops watching everything: no rows, no array tables. */
    void clearWatches();

signals:
    void sigNewCellValue(QString value, VARDESC *var);

private slots:
    void slCellChanged(int row, int col);
    void slArrayCellChanged(int row, int col);

private:
    void updateVariableRows();
    void updateVariableRow(int row, VARDESC *v);
    void updateArrayTable(QTableWidget *t, VARDESC *a);

    /* The variable each row of table shows: variables as the last
     * updateValues found it. */
    QList<VARDESC *> shown;
};

#endif

/*
 * dock3.h - Dock3, the IDE window's dock "Операция": the description of
 * the operation at the cursor.
 */
#ifndef QV_IDE_DOCK3_H
#define QV_IDE_DOCK3_H

#include <QDockWidget>
#include <QStringList>

class QListWidget;

/* "Операция": the description of the operation at the cursor. */
class Dock3 : public QDockWidget
{
    Q_OBJECT

public:
    QListWidget *list;
    QWidget *container;

    explicit Dock3(QWidget *parent);
    void addLines(const QStringList &lines);
    void clear();
};

#endif

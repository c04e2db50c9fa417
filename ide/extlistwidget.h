/*
 * extlistwidget.h - ExtListWidget, the list of the choice dock (Dock2,
 * "Выбор"): the names that fit the cursor.  It accepts its current entry
 * with Space (as a double click) and shows, as a tool tip, what an
 * operation entry is: its names, result, infix form and parameters.
 */
#ifndef QV_IDE_EXTLISTWIDGET_H
#define QV_IDE_EXTLISTWIDGET_H

#include <QListWidget>

#include "ide_metatypes.h"

class QHelpEvent;

class ExtListWidget : public QListWidget
{
    Q_OBJECT

public:
    explicit ExtListWidget(QWidget *parent = nullptr);

    /* The operation an entry names (its name or alias), searched from the
     * table's second operation on; 0 when none. */
    static OPERDESC *operationFor(const QString &entry);
    /* The tool tip text of an operation. */
    static QString toolTip(const OPERDESC *op);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    /* Shows the tool tip of the entry at the event's position; false when
     * there is no entry there. */
    bool showEntryToolTip(QHelpEvent *event);
};

#endif

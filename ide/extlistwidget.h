/*
 * choicelist.h - the two widgets of the choice dock (Dock2): the input
 * line the user types into and the list of names that fit the cursor.
 *
 * ExtLineEdit takes at most 256 characters and reports focus changes;
 * Backspace after an escape pair ("\n", "\(") removes the whole pair.
 * ExtListWidget accepts its current entry with Space (as a double click)
 * and shows, as a tool tip, what an operation entry is: its names, result,
 * infix form and parameters.
 */
#ifndef QV_IDE_CHOICELIST_H
#define QV_IDE_CHOICELIST_H

#include <QLineEdit>
#include <QListWidget>

#include "ide_metatypes.h"

class QHelpEvent;

class ExtLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ExtLineEdit(QWidget *parent = nullptr);

signals:
    void focusIn();
    void focusOut();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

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

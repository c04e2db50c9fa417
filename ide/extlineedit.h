/*
 * extlineedit.h - ExtLineEdit, the input line of the choice dock (Dock2,
 * "Выбор") that the user types into.  It takes at most 256 characters and
 * reports focus changes; Backspace after an escape pair ("\n", "\(")
 * removes the whole pair.
 */
#ifndef QV_IDE_EXTLINEEDIT_H
#define QV_IDE_EXTLINEEDIT_H

#include <QLineEdit>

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

#endif

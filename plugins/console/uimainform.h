/*
 * uimainform.h - the console window.
 *
 * A main window from the Designer form uimainform.ui (object name
 * "MainWindow", 1034 x 707, title "Console"): a horizontal splitter as the
 * central widget with the text area textEdit and a panel of two line edits
 * that nothing uses yet, an empty menu bar and an empty status bar.
 *
 * The window cannot be closed: every close request, from the window frame
 * or from code, is refused and nothing is emitted.  It lives until the
 * application ends (Consolette deletes it).
 */
#ifndef QV_CONSOLE_UIMAINFORM_H
#define QV_CONSOLE_UIMAINFORM_H

#include <QMainWindow>

QT_BEGIN_NAMESPACE
class QCloseEvent;
class QTextEdit;
QT_END_NAMESPACE

namespace Ui {
class UIMainForm;
}

class UIMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit UIMainForm(QWidget *parent = nullptr);
    ~UIMainForm() override;

    /* The text area the program's text goes to. */
    QTextEdit *textEdit() const;

signals:
    /* A request to stop the console; nothing emits it at present. */
    void toclose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    Ui::UIMainForm *ui;
};

#endif

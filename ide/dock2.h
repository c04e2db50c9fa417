/*
 * dock2.h - Dock2, the IDE window's dock "Выбор": the choice list and the
 * typed input, which hands what the user chose or typed to the main
 * window.
 */
#ifndef QV_IDE_DOCK2_H
#define QV_IDE_DOCK2_H

#include <QDockWidget>
#include <QMap>
#include <QStringList>

#include <functional>

#include "ide_metatypes.h"

class ExtLineEdit;
class ExtListWidget;
class MainWindow;
class QKeyEvent;
class QListWidgetItem;

/* "Выбор": the choice list and typed input.  The input line is enabled
 * only while an input is under way; choices keeps the unfiltered list
 * (key = position) for the filter.  Modes: 0 general, 1 a declaration's
 * parameter or a variable's new name, 2 a value typed at a parameter, 3 a
 * string literal, 4 a nested operation, 5 a replacement operation. */
class Dock2 : public QDockWidget
{
    Q_OBJECT

public:
    QString newStringEntry;
    ExtListWidget *list;
    ExtLineEdit *input;
    QWidget *container;
    QMap<int, QString> choices;
    bool statementList;
    int mode;
    MainWindow *window;

    explicit Dock2(MainWindow *parent);

    void keyPressEvent(QKeyEvent *event) override;
    void clear();
    void fillList(QStringList entries);
    void focusInput(const QString &text, const int &mode);
    void setInputText(const QString &text);
    /* Hands the text to MainWindow::applyInput; true when the input is
     * finished, else the text is shown again, cut back for more typing. */
    bool acceptInput(const QString &text, bool jump);

private slots:
    void slResetList(QString aText);
    void slSelectedGitem(QListWidgetItem *aItem);
    void slFocusIn();
    void slFocusOut();

private:
    /* Set while applyInput runs and while a refused text is shown again:
     * a text shown from there is never accepted again at once. */
    bool accepting = false;
    void showEntries(const QStringList &entries);
    void editQuietly(const std::function<void()> &edit);
    void endInput();
};

/* The 16 one-character entries offered after a backslash in a string: the
 * 9 special characters, then the escape letters. */
QStringList specialCharacterChoices();

#endif

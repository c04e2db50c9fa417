/*
 * docks.h - the IDE window's five docks: Dock5 (messages and statistics),
 * Dock2 (the choice list with typed input), Dock3 (the operation at the
 * cursor), Dock1 (watched values) and Dock4 (call parameters); Dock1 and
 * Dock4 live in docks_values.cpp.
 */
#ifndef QV_IDE_DOCKS_H
#define QV_IDE_DOCKS_H

#include <QDockWidget>
#include <QList>
#include <QMap>
#include <QStringList>

#include <functional>

#include "ide_metatypes.h"

class ExtLineEdit;
class ExtListWidget;
class MainWindow;
class QKeyEvent;
class QLabel;
class QListWidgetItem;
class QListWidget;
class QPushButton;
class QTableWidget;
class QTextEdit;
class QVBoxLayout;

/* "Просмотр переменных": the watched variables and arrays.  The lists
 * point into the variables page of the current program and own nothing;
 * clearWatches forgets them all before that page is released (a new or
 * opened program). */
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
    void addArrayTable(VARDESC *v);
    bool removeArrayTable(VARDESC *v);
    void resetVariables();
    void updateValues();
    /* Stops watching everything: no rows, no array tables. */
    void clearWatches();

signals:
    void sigNewCellValue(QString value, VARDESC *var);

private slots:
    void slCellChanged(int row, int col);
    void slArrayCellChanged(int row, int col);
};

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

/* "Вывод сообщений и статистика": the IDE's message console. */
class Dock5 : public QDockWidget
{
    Q_OBJECT

public:
    QWidget *container;
    QTextEdit *console;
    QPushButton *clearButton;
    QLabel *statistics;

    explicit Dock5(QWidget *parent);
    void appendText(const QString &text);
    /* appendText, starting on a new line when the console's last line is
     * not ended: the dock's own messages never run on from engine text. */
    void appendLine(const QString &text);
    void setStatistics(const QString &text);
    /* "Ошибка (<now>): " + message + "\n". */
    void printTimed(const QString &message);
    /* The current engine error (if_c_error) with a time stamp. */
    void printError();

private slots:
    void clearOutput();
};

#endif

/*
 * docks.h - the IDE window's five docks.  Dock5 (messages and statistics)
 * is complete; the others carry what the window calls on them today and
 * are completed by the next stages of the IDE build (watch view, choice
 * list, operation information, call parameters).
 */
#ifndef QV_IDE_DOCKS_H
#define QV_IDE_DOCKS_H

#include <QDockWidget>
#include <QStringList>

#include "ide_metatypes.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

/* "Просмотр переменных": the watched variables and arrays. */
class Dock1 : public QDockWidget
{
    Q_OBJECT

public:
    explicit Dock1(QWidget *parent);
    void resetVariables();

signals:
    void sigNewCellValue(QString value, VARDESC *var);
};

/* "Выбор": the choice list and typed input. */
class Dock2 : public QDockWidget
{
    Q_OBJECT

public:
    explicit Dock2(QWidget *parent);
};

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

/* "Параметры при вызове": the parameters of the call at the cursor. */
class Dock4 : public QDockWidget
{
    Q_OBJECT

public:
    explicit Dock4(QWidget *parent);
    void clearRows();

signals:
    void sigNewCellValue(QString value, int num, OPERHEADER *header);
};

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
    void setStatistics(const QString &text);
    /* "Ошибка (<now>): " + message + "\n". */
    void printTimed(const QString &message);
    /* The current engine error (if_c_error) with a time stamp. */
    void printError();

private slots:
    void clearOutput();
};

#endif

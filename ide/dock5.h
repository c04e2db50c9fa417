/*
 * dock5.h - Dock5, the IDE window's dock "Вывод сообщений и статистика":
 * the IDE's message console with its statistics line.
 */
#ifndef QV_IDE_DOCK5_H
#define QV_IDE_DOCK5_H

#include <QDockWidget>

class QLabel;
class QPushButton;
class QTextEdit;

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

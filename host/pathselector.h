/*
 * pathselector.h - the settings dialog's editor of a directory path.
 *
 * A line edit holding the path, with a "..." button on its left that opens
 * a directory chooser on the path.  The chooser does not block: a directory
 * chosen in it replaces the line edit's text, which (through the line
 * edit's textChanged) counts as an edit like typing does.
 */
#ifndef QV_HOST_PATHSELECTOR_H
#define QV_HOST_PATHSELECTOR_H

#include <QWidget>

QT_BEGIN_NAMESPACE
class QLineEdit;
namespace Ui {
class PathSelector;
}
QT_END_NAMESPACE

class PathSelector : public QWidget
{
    Q_OBJECT

public:
    explicit PathSelector(QWidget *parent = nullptr);
    ~PathSelector() override;

    /* The line edit holding the path; the settings dialog reads and writes
     * its text and listens to its textChanged. */
    QLineEdit *lineEdit() const;

private slots:
    /* Opens the directory chooser, parented to this widget's parent. */
    void on_pushButton_clicked();

private:
    Ui::PathSelector *ui;
};

#endif

/*
 * ioselector.h - the interface selector: the user picks one input or
 * output of a segment, then ticks the compatible interfaces of the other
 * segments to connect; OK connects the ticked pairs not yet connected and
 * disconnects the unticked ones.
 */
#ifndef QV_HOST_IOSELECTOR_H
#define QV_HOST_IOSELECTOR_H

#include <QDialog>
#include <QList>

#include "segment.h"

QT_BEGIN_NAMESPACE
class QListWidget;
class QListWidgetItem;
namespace Ui {
class Dialog;
}
QT_END_NAMESPACE

class MainWindow;

class IOselector : public QDialog
{
    Q_OBJECT

public:
    IOselector(SEGINTERFACES *segment, MainWindow *owner);
    ~IOselector() override;

    QListWidget *listWidget;
    QList<int> candidateRows;        // second phase: each entry's row in its segment
    Ui::Dialog *ui;
    QList<SEGINTERFACES *> candidateSegments; // second phase: each entry's segment
    SEGINTERFACES *segment;          // the segment whose interfaces are connected
    MainWindow *owner;
    int rowIndex = -1;               // the row of segment the user picked

public slots:
    void reject() override;
    void accept() override;

private slots:
    void itemClicked(QListWidgetItem *item);

private:
    QList<int> listedRows; // first phase: each entry's row in segment
};

#endif

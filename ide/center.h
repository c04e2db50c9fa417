/*
 * center.h - Center, the program view: the current program laid out as
 * graphics items (gitem.h) in a GraphicsScene (graphicsscene.h) shown by
 * a QGraphicsView.  The view never edits the tree: after every edit the
 * main window refreshes, which throws every item away and lays the whole
 * program out again (rebuild).
 * It keeps the cursor item, the selection band, the debugger's stop arrow
 * and the zoom.
 */
#ifndef QV_IDE_CENTER_H
#define QV_IDE_CENTER_H

#include <QWidget>

#include "graphicsscene.h"
#include "ide_metatypes.h"

class QGraphicsView;
class MainWindow;
class QvTree;
class Giblock;
class Gioperation;
class ArrowItem;
class Selection;

class Center : public QWidget
{
    Q_OBJECT

public:
    GraphicsScene *scene;
    QGraphicsView *view;
    MainWindow *window;
    QvTree *tree;
    int indentStep;
    double x, y;
    int lineHeight;
    Giblock *layoutBlock;
    Gioperation *layoutOp;
    Gitem *lastChained;
    ArrowItem *arrow;
    OperationCall *arrowOp;
    Selection *selection;

    explicit Center(MainWindow *parent);
    ~Center() override;

    void setLeftIndent(int step);
    void clearScene();
    /* Lays the program out again; returns its number of unbound
     * parameters. */
    int rebuild(QvTree *tree);
    void scaleUp();
    void scaleDown();
    void scaleReset();
    void showArrow(OperationCall *call);
    void removeArrow(bool forget);
    void createSelection();
    void removeSelection();
    /* Scrolls the view so that item shows with margins of 50 (ensureVisible),
     * without Qt's replay of the last mouse event over the scene that a
     * scroll makes: that replay looks for the items under the pointer, a
     * walk over every item of the program, since they all hang under the
     * root block's frame.  The hover follows the pointer's next move. */
    void showItem(QGraphicsItem *item);

public slots:
    void slSetFileUIEnabled();

protected:
    void focusInEvent(QFocusEvent *event) override;
};

#endif

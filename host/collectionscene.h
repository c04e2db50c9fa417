/*
 * collectionscene.h - the palette: one column of the segment items that
 * are not on the canvas.
 */
#ifndef QV_HOST_COLLECTIONSCENE_H
#define QV_HOST_COLLECTIONSCENE_H

#include "dragdropscene.h"

class CollectionScene : public DragDropScene
{
    Q_OBJECT

public:
    using DragDropScene::DragDropScene;

    /* Lays the column out: x 50, from y 20, 20 between items, in the
     * order of items(). */
    void arrangeItems();
    /* Takes item off the palette and closes the column up. */
    void takeItem(ConnectableItem *item);

public slots:
    void itemWasSend(QGraphicsItem *item) override;

protected:
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
};

#endif

/*
 * collectionscene.cpp - the palette's column and the drops onto it.
 *
 * The column is laid out in the order of items() (descending stacking
 * order: among items of equal z the one added last comes first), from
 * y 20 with 20 between items; each next y is truncated to a whole number.
 */
#include "collectionscene.h"

#include <QGraphicsSceneDragDropEvent>

#include "connectableitem.h"
#include "connectionlist.h"
#include "mainwindow.h"

void CollectionScene::arrangeItems()
{
    int y = 20;
    const QList<QGraphicsItem *> column = items();
    for (QGraphicsItem *item : column) {
        item->setPos(50, y);
        y = int(y + item->boundingRect().height() + 20.0);
    }
    update();
}

void CollectionScene::takeItem(ConnectableItem *item)
{
    if (item->scene() == this)
        removeItem(item);
    arrangeItems();
}

void CollectionScene::itemWasSend(QGraphicsItem *)
{
    // The canvas took an item: close the gap it left.
    arrangeItems();
}

void CollectionScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    if (!acceptDrop(event, false))
        return;
    // Back on the palette, the segment keeps no connections.
    if (owner && owner->connections)
        owner->connections->disconnectSegment(lastItem->segment);
    arrangeItems();
}

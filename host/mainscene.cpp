/*
 * mainscene.cpp - the canvas: drops of items, connection lines, and taking
 * items and lines away.
 *
 * Lines stay at z 0 and every item with a line is lifted to z 1, so items
 * are drawn over lines.  Lines belong to the canvas and are deleted when
 * they are taken away; items belong to the host and are only removed.
 */
#include "mainscene.h"

#include <QGraphicsSceneDragDropEvent>

#include "connectableitem.h"
#include "connectionline.h"
#include "connectionlist.h"
#include "mainwindow.h"

void MainScene::addConnectionLine(ConnectableItem *from, ConnectableItem *to)
{
    // Only between two items of the canvas: items of the palette have no
    // place here, even when both are there.
    if (!from || !to || from->scene() != this || to->scene() != this)
        return;
    auto *line = new ConnectionLine(from, to);
    addItem(line);
    line->addArrowHead();
    from->setZValue(1.0);
    to->setZValue(1.0);
    modified = true;
}

/* The items of one type in a scene, in the order of items(). */
template <class T>
static QList<T *> itemsOfType(const QGraphicsScene *scene)
{
    QList<T *> found;
    const QList<QGraphicsItem *> all = scene->items();
    for (QGraphicsItem *item : all)
        if (auto *t = qgraphicsitem_cast<T *>(item))
            found.append(t);
    return found;
}

QList<ConnectableItem *> MainScene::connectableItems() const
{
    return itemsOfType<ConnectableItem>(this);
}

QList<ConnectionLine *> MainScene::connectionLines() const
{
    return itemsOfType<ConnectionLine>(this);
}

void MainScene::connectRemoveLines(ConnectableItem *item)
{
    connect(item, &ConnectableItem::removeLines, this, &MainScene::removeConnections,
            Qt::UniqueConnection);
}

void MainScene::removeItemWithConnections(ConnectableItem *item)
{
    if (item->scene() == this)
        removeItem(item);
    // Off the canvas, the item's drags no longer concern it.
    disconnect(item, &ConnectableItem::removeLines, this, &MainScene::removeConnections);
    removeConnections(item);
    if (owner && owner->connections)
        owner->connections->disconnectSegment(item->segment);
}

void MainScene::itemWasSend(QGraphicsItem *)
{
}

void MainScene::removeConnections(ConnectableItem *item)
{
    bool removed = false;
    const QList<ConnectionLine *> lines = connectionLines();
    for (ConnectionLine *line : lines) {
        if (line->from != item && line->to != item)
            continue;
        removeItem(line);
        delete line; // its arrow head goes with it
        removed = true;
    }
    if (removed)
        modified = true;
}

void MainScene::removeAllConnectableItems()
{
    const QList<ConnectableItem *> placed = connectableItems();
    for (ConnectableItem *item : placed) {
        if (owner)
            owner->returnToPalette(item);
        else
            removeItemWithConnections(item);
    }
}

void MainScene::dropEvent(QGraphicsSceneDragDropEvent *event)
{
    // A scheme file reads a coordinate of 0 as a missing one: an item left
    // on the x = 0 or y = 0 line would make its scheme impossible to open
    // again, so a drop there lands one unit further in.
    QPointF at = event->scenePos();
    if (at.x() == 0)
        at.setX(1);
    if (at.y() == 0)
        at.setY(1);
    event->setScenePos(at);
    if (!acceptDrop(event, true))
        return;
    connectRemoveLines(lastItem);
    modified = true;
    emit needRedrawConnections();
}

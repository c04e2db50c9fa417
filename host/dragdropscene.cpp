/*
 * dragdropscene.cpp - drops of segment items and placing them.
 *
 * An item drag carries the raw address of a ConnectableItem.  Such a
 * payload means something only inside the process that started the drag,
 * and only while it names an item the host made, so a drag is taken only
 * when it has a source widget (drags from other programs have none), its
 * payload is exactly one pointer, and that pointer equals the palette item
 * of one of theSegments.  The value is compared before anything is read
 * through it; every other drag is refused and its drop does nothing.
 */
#include "dragdropscene.h"

#include <QByteArray>
#include <QGraphicsSceneDragDropEvent>
#include <QMetaObject>
#include <QMimeData>
#include <QWidget>

#include <cstring>

#include "connectableitem.h"
#include "segments.h"

DragDropScene::DragDropScene(MainWindow *owner, int x, int y, int width, int height)
    : QGraphicsScene(x, y, width, height), owner(owner)
{
}

void DragDropScene::placeItem(ConnectableItem *item, const QPointF &pos, bool placed)
{
    lastItem = item;
    item->setPos(pos);
    // addItem takes the item out of the other scene; an item already here
    // keeps its place in the stacking order.
    if (item->scene() != this)
        addItem(item);
    update();
    emit itemAccepted(item);

    SEGINTERFACES *segment = item->segment;
    const char *method = placed ? segment->placedMethod : segment->removedMethod;
    if (!method || !segment->object)
        return;
    // A name the object does not have only makes Qt print a warning.
    QMetaObject::invokeMethod(segment->object, method, Qt::AutoConnection);
}

ConnectableItem *DragDropScene::itemFromMimeData(const QMimeData *data, const QObject *source)
{
    if (!data || !source)
        return nullptr;
    const QString format = QStringLiteral(ITEM_POINTER_MIME);
    if (!data->hasFormat(format))
        return nullptr;
    const QByteArray bytes = data->data(format);
    ConnectableItem *named = nullptr;
    if (bytes.size() != qsizetype(sizeof named))
        return nullptr;
    std::memcpy(&named, bytes.constData(), sizeof named);
    if (!named || !theSegments)
        return nullptr;
    for (const SEGINTERFACES *s : *theSegments)
        if (s && s->item == named)
            return named;
    return nullptr;
}

bool DragDropScene::acceptDrop(QGraphicsSceneDragDropEvent *event, bool placed)
{
    ConnectableItem *item = itemFromMimeData(event->mimeData(), event->source());
    if (!item) {
        event->ignore();
        return false;
    }
    event->acceptProposedAction();
    placeItem(item, event->scenePos(), placed);
    return true;
}

void DragDropScene::itemWasSend(QGraphicsItem *)
{
}

void DragDropScene::dragEnterEvent(QGraphicsSceneDragDropEvent *event)
{
    // Scene events arrive accepted: a refusal must say so.
    if (itemFromMimeData(event->mimeData(), event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void DragDropScene::dragMoveEvent(QGraphicsSceneDragDropEvent *event)
{
    DragDropScene::dragEnterEvent(event);
}

void DragDropScene::dropEvent(QGraphicsSceneDragDropEvent *)
{
}

/*
 * connectableitem.cpp - a segment's item: geometry, painting, and the drag
 * that carries it between the palette and the canvas.
 *
 * The item never moves under the mouse by itself: a move far enough from
 * where the left button went down starts a drag, and the scene that takes
 * the drop puts the item in place (DragDropScene::placeItem).  Lines drawn
 * for the item's connections are taken away when the drag starts; the
 * canvas draws them again after a drop on it.  An item that ends its drag
 * on the canvas is hooked to the canvas's removeConnections again, dropped
 * or not.
 */
#include "connectableitem.h"

#include <QApplication>
#include <QByteArray>
#include <QDrag>
#include <QFile>
#include <QFontMetrics>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLineF>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QWidget>

#include "mainscene.h"
#include "textcodec.h"

ConnectableItem::ConnectableItem(SEGINTERFACES *segment)
    : segment(segment), rect(0, 0, 0, 0)
{
    if (segment->icon)
        pixmap = QPixmap(QFile::decodeName(segment->icon));
    // The record's name is Windows-1251 text; the number is appended apart
    // so that a "%" in the name is never taken for a placeholder.
    caption = qvcodec::recordText(segment->name) +
              QStringLiteral(".%1").arg(segment->instance);
    // Movable, selectable, ignores the parent's opacity, does not pass its
    // own to children (0xC3).
    setFlags(ItemIsMovable | ItemIsSelectable | ItemIgnoresParentOpacity |
             ItemDoesntPropagateOpacityToChildren);
    setOpacity(1.0);
    recalcGeometry();
    hovered = false;
    setAcceptHoverEvents(true);
}

QRectF ConnectableItem::boundingRect() const
{
    return rect;
}

void ConnectableItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    painter->drawPixmap(0, 0, pixmap);
    painter->drawText(QPointF(0, pixmap.height() + 10), caption);
    if (hovered) {
        painter->save();
        painter->setPen(Qt::gray);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(rect);
        painter->restore();
    }
}

void ConnectableItem::recalcGeometry()
{
    const QFontMetrics metrics(QApplication::font());
    const QRect text = metrics.boundingRect(caption);
    const int tw = text.right() - text.left() + 1;
    const int th = text.bottom() - text.top() + 1;
    prepareGeometryChange();
    rect = QRectF(0, 0, qMax(tw, pixmap.width()), pixmap.height() + 10 + th);
}

void ConnectableItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // Only a left-button drag moves an item; the base class's handling,
    // which would move it under the mouse, is never called.
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QLineF moved(event->screenPos(), event->buttonDownScreenPos(Qt::LeftButton));
    if (moved.length() < QApplication::startDragDistance())
        return;

    // Qt deletes the drag when it ends.
    auto *drag = new QDrag(event->widget());
    drag->setMimeData(itemMimeData(this));
    drag->setPixmap(pixmap);

    emit removeLines(this);
    if (QGraphicsScene *s = scene()) {
        // Every connection of the item's signals to the scene's
        // removeConnections slot goes, however it was made: by name ...
        const int slot = s->metaObject()->indexOfSlot("removeConnections(ConnectableItem*)");
        if (slot >= 0)
            QObject::disconnect(this, QMetaMethod(), s, s->metaObject()->method(slot));
        // ... or by member pointer, which the by-name form does not match.
        if (auto *canvas = qobject_cast<MainScene *>(s))
            QObject::disconnect(this, &ConnectableItem::removeLines, canvas,
                                &MainScene::removeConnections);
    }
    drag->exec(Qt::MoveAction);

    // Whatever became of the drag (a drop, or an end outside both scenes),
    // an item on the canvas must take its lines away at its next drag
    // again: else a drag onto the palette would cut its connections and
    // leave their lines behind.
    if (auto *canvas = qobject_cast<MainScene *>(scene()))
        canvas->connectRemoveLines(this);
}

void ConnectableItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    // The double click opens a modal dialog, which takes the button's
    // release: the item would stay the scene's mouse grabber, and the next
    // click anywhere on the canvas would come to it.
    ungrabMouse();
    emit itemDobleClicked(segment);
}

void ConnectableItem::hoverEnterEvent(QGraphicsSceneHoverEvent *)
{
    hovered = true;
    update();
}

void ConnectableItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    hovered = false;
    update();
}

QMimeData *itemMimeData(ConnectableItem *item)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral(ITEM_POINTER_MIME),
                  QByteArray(reinterpret_cast<const char *>(&item), sizeof item));
    return data;
}

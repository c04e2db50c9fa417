/*
 * connectableitem.h - a segment's item on the palette or the canvas.
 *
 * Every segment whose record names an icon has one item for the host's
 * whole run.  It shows the icon with the caption (display name + ".N",
 * N the instance number) under it, lives in one of the two scenes at a
 * time and moves between them, and about the canvas, only by drag and
 * drop: the drag carries the item's address under "application/itempointer".
 */
#ifndef QV_HOST_CONNECTABLEITEM_H
#define QV_HOST_CONNECTABLEITEM_H

#include <QGraphicsItem>
#include <QObject>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "segment.h"

class QMimeData;

class ConnectableItem : public QObject, public QGraphicsItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    enum { Type = UserType + 1 };

    explicit ConnectableItem(SEGINTERFACES *segment);

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override { return Type; }

    /* Width: the caption's or the pixmap's, whichever is larger; height:
     * pixmap + 10 + caption. */
    void recalcGeometry();

    SEGINTERFACES *segment; // not owned
    QRectF rect;
    QPixmap pixmap;
    QString caption;
    bool hovered = false;

signals:
    void removeLines(ConnectableItem *item);
    void itemDobleClicked(SEGINTERFACES *segment);

protected:
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};

/* The drag payload's mime type. */
#define ITEM_POINTER_MIME "application/itempointer"

/* The payload naming item: its address, pointer-sized, host byte order. */
QMimeData *itemMimeData(ConnectableItem *item);

#endif

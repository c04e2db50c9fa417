/*
 * connectionline.h - one connection drawn on the canvas: a red line from
 * the centre of the sending segment's item to the receiving one's, with an
 * arrow head at its middle pointing at the receiver.
 */
#ifndef QV_HOST_CONNECTIONLINE_H
#define QV_HOST_CONNECTIONLINE_H

#include <QGraphicsLineItem>

class ConnectableItem;

class ConnectionLine : public QGraphicsLineItem
{
public:
    enum { Type = UserType + 2 };

    ConnectionLine(ConnectableItem *from, ConnectableItem *to);

    int type() const override { return Type; }

    /* Adds the two strokes of the head as children of the line; call once
     * the line is in its scene. */
    void addArrowHead();

    ConnectableItem *from; // the sending side; not owned
    ConnectableItem *to;   // the receiving side; not owned
};

#endif

/*
 * gioperation.h - Gioperation, the program view's item of an operation
 * call: the operation's name and the frame that encloses the call's items
 * (an empty name: a pure frame).  Hovering a nested call darkens it and
 * lightens the call around it.
 */
#ifndef QV_IDE_GIOPERATION_H
#define QV_IDE_GIOPERATION_H

#include <QRectF>

#include "gitext.h"

/* An operation name and the frame of its call (empty text: a pure
 * frame). */
class Gioperation : public Gitext
{
public:
    enum { Type = UserType + 3 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QRectF frameRect;
    bool nameEmpty;

    Gioperation(OperationCall *op, CallParameter *par);
    void setText(const QString &text) override;
    /* The frame in item coordinates; the view moves and widens it. */
    void setFrameRect(const QRectF &rect);
    /* The parent item when it is an operation item, else 0. */
    Gioperation *parentOperation() const;
    void lighten(int factor);
    void darken(int factor);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};

#endif

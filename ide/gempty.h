/*
 * gempty.h - Gempty, the program view's empty placeholder: an unbound
 * value, a missing parameter position or an empty statement position (a
 * block's end).
 */
#ifndef QV_IDE_GEMPTY_H
#define QV_IDE_GEMPTY_H

#include <QPen>

#include "gitem.h"

/* An empty placeholder: 1 an unbound value, 2 a missing parameter
 * position, 3 an empty statement position (a block's end). */
class Gempty : public Gitem
{
public:
    enum { Type = UserType + 8 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    int kind;
    QPen pen;

    Gempty(OperationCall *op, CallParameter *par, int kind);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
};

#endif

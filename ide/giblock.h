/*
 * giblock.h - Giblock, the program view's frame of a block: the view sizes
 * it around the block's statements (a folded block a small bar); the
 * cursor stands at its top or bottom edge.
 */
#ifndef QV_IDE_GIBLOCK_H
#define QV_IDE_GIBLOCK_H

#include <QColor>

#include "gitem.h"

/* The frame of a block.  edge: 0 none, 2 the cursor stands at the top of
 * the frame, 4 at its bottom. */
class Giblock : public Gitem
{
public:
    enum { Type = UserType + 9 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

    QColor borderColor;
    QColor fillColor;
    /* frameHeight and frameWidth of the item model (accessors below). */
    int blockFrameHeight;
    int blockFrameWidth;
    int edge;
    bool folded;
    /* The view is laying out the block's statements (set from opening
     * the frame until it is closed, gitem.h). */
    bool filling;

    explicit Giblock(OperationBlock *block);
    /* Stores the frame width; the item's width field stays. */
    void setWidth(int w) override;
    void setFrameHeight(int h);
    int frameHeight() const { return blockFrameHeight; }
    int frameWidth() const { return blockFrameWidth; }
    /* The frame's right edge at x (item x, truncated). */
    void setRightEdge(int x);
    Giblock *parentBlock() const;
    void lighten();
    void darken();

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
};

/* A block frame, or 0. */
inline Giblock *asBlock(Gitem *item)
{
    return item && item->type() == Giblock::Type ? static_cast<Giblock *>(item) : nullptr;
}

#endif

/*
 * gitem.h - Gitem, the base of the program view's items, and on its own
 * the invisible line-end marker.  Every visible piece of the program tree
 * is one item of this family: a text and its value kinds (gitext.h), an
 * operation name with the frame of its call (gioperation.h), an empty
 * placeholder (gempty.h), the frame of a block (giblock.h).  The view's
 * two overlays, the debugger's stop arrow (arrowitem.h) and the selection
 * band (selection.h), are items of their own, outside the family.  The
 * cursor navigation of Gitem is gitem_nav.cpp.
 *
 * Layout and invariants:
 *   - Items are made by the view (center.cpp) at every rebuild and owned by
 *     its scene; they never change the program tree, they only hold links
 *     to its nodes.  A bound item (operation, parameter or block set) sets
 *     the node's `item` back-link when it is made; the view clears every
 *     back-link of the tree before it lays the tree out again, so a node's
 *     link is either 0 or an item of the current layout.
 *   - The view chains the bound items and the line-end markers left to
 *     right (left, right) in layout order; cursor movement follows the
 *     chain (leftItem, rightItem) and the tree (upItem, downItem).
 *   - Colours come from the settings (theSettings) when an item is made;
 *     the cursor state swaps them (setCursor), hovering lightens/darkens
 *     them with Qt's colour functions.
 *   - The bounding rectangle of the text kinds is computed once (rectDirty
 *     is set only by the constructor; setText writes it directly), so a
 *     later setWidth does not move it.
 *   - sceneOrigin is the item's scene position, kept by itemChange as the
 *     item is moved or given a parent.  It answers scenePos() without a
 *     walk up the parents; it stays right because the layout moves an item
 *     only before it appends children to it.
 *   - Growing to enclose the last child (updateWidth) climbs the
 *     ancestors, but not past a block frame whose last child is a block
 *     frame still being filled (Giblock::filling): such a frame grows with
 *     that child's width, which only grows, so it grows once, to the same
 *     width, when the child is closed and climbs again (center.cpp).
 *
 * GUI thread only.
 */
#ifndef QV_IDE_GITEM_H
#define QV_IDE_GITEM_H

#include "ide_metatypes.h"

#include <QColor>
#include <QFont>
#include <QGraphicsItem>
#include <QRectF>

/* Base of all program items; on its own the invisible line-end marker. */
class Gitem : public QGraphicsItem
{
public:
    enum { Type = UserType + 1 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    QPainterPath shape() const override;

    QFont font;
    /* The item's width ("width" in the item model; the accessor is
     * width()): 30 bound, 0 marker, 20 a new text item. */
    int itemWidth;
    QColor textColor;
    QColor backgroundColor;
    QColor frameColor;
    QColor cursorFrameColor;
    QColor normalFrameColor;
    QColor cursorBackgroundColor;
    QColor normalBackgroundColor;
    QColor breakpointBackgroundColor;
    QColor breakpointCursorBackgroundColor;
    QColor editBackgroundColor;
    OperationCall *operation;
    CallParameter *parameter;
    OperationBlock *block;
    Gitem *lastChild;
    Gitem *left;
    Gitem *right;
    bool editing;
    bool decoration;
    mutable QRectF cachedRect;
    mutable bool rectDirty;
    bool hovered;
    /* The scene position, kept by itemChange (see the head). */
    QPointF sceneOrigin;

    /* The line-end marker: invisible, width 0, not bound. */
    Gitem();
    /* A bound item: links the nodes given and sets their back-links. */
    Gitem(OperationCall *op, CallParameter *par, OperationBlock *block);

    virtual void setWidth(int w);
    virtual int width() const;
    /* Grows to enclose the last child, then asks the parent to do so. */
    virtual void updateWidth();
#ifdef QV_ASSERTS
    /* Test builds: how many items updateWidth has asked to grow, to show
     * that a layout's work per item does not grow with the program. */
    static long growSteps;
    /* Test builds: how often an item of the family (but the operation and
     * placeholder kinds) was asked for its rectangle, to show that a
     * repaint asks only the items of the exposed area. */
    static long rectQueries;
#endif
    virtual void appendChild(Gitem *child);
    /* The cursor and editing fill of values. */
    virtual void paintBackground(QPainter *painter);

    bool isBound() const { return operation || parameter || block; }
    /* Bound, in the program view's scene, and its cursor item. */
    bool isCursor() const;
    /* The colour state of the cursor; called by the scene only. */
    void setCursor(bool on);
    Gitem *leftItem();
    Gitem *rightItem();
    Gitem *upItem();
    Gitem *downItem();
    /* The context-menu kind of a right press on this item: 0 a block's end
     * position, 1 an operation, 2 a bound variable, 3 a constant, 4 a block
     * frame, 5 the end of a parameter list, 6 a position without a value;
     * -1 for an unbound item. */
    int contextKind() const;

    /* An item of this family, or 0. */
    static Gitem *fromGraphicsItem(QGraphicsItem *item);
    /* The item a node's back-link names, or 0. */
    static Gitem *of(void *link) { return static_cast<Gitem *>(link); }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};

/* Whether an item is a block frame (bound to a block alone). */
inline bool isFrame(const Gitem *item)
{
    return item->block && !item->operation && !item->parameter;
}

#endif

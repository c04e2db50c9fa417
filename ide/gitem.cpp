/*
 * gitem.cpp - Gitem, the base of the program view's items: construction
 * and colours, geometry, the cursor colour state, the context-menu kind
 * and the press that makes an item the cursor (the cursor navigation is
 * gitem_nav.cpp).
 */
#include "ide_metatypes.h"

#include "gitem.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include "giblock.h"
#include "graphicsscene.h"
#include "mainwindow.h"
#include "pt_rules.h"
#include "pt_tree.h"
#include "settings.h"

namespace {

/* The program view's scene holding an item, or 0 (another scene, or
 * none). */
GraphicsScene *programScene(const QGraphicsItem *item)
{
    QGraphicsScene *s = item->scene();
    if (!s || s->metaObject() != &GraphicsScene::staticMetaObject)
        return nullptr;
    return static_cast<GraphicsScene *>(s);
}

} // namespace

Gitem::Gitem()
    : itemWidth(0), operation(nullptr), parameter(nullptr), block(nullptr), lastChild(nullptr),
      left(nullptr), right(nullptr), editing(false), decoration(true), rectDirty(true),
      hovered(false)
{
    setFlag(ItemSendsGeometryChanges);
    setVisible(false);
    setAcceptHoverEvents(false);
}

Gitem::Gitem(OperationCall *op, CallParameter *par, OperationBlock *blk)
    : itemWidth(30), operation(op), parameter(par), block(blk), lastChild(nullptr),
      left(nullptr), right(nullptr), editing(false), decoration(false), rectDirty(true),
      hovered(false)
{
    setFlag(ItemSendsGeometryChanges);
    if (op)
        op->item = this;
    if (par)
        par->item = this;
    if (blk)
        blk->item = this;
    setAcceptHoverEvents(true);
    frameColor = normalFrameColor;
    cursorFrameColor = theSettings->cursorColor.darker(30);
    cursorBackgroundColor = theSettings->cursorColor;
    normalBackgroundColor = theSettings->emptyBackgroundColor;
    breakpointBackgroundColor = theSettings->breakpointColor;
    breakpointCursorBackgroundColor = theSettings->breakpointCursorColor;
}

QRectF Gitem::boundingRect() const
{
#ifdef QV_ASSERTS
    ++rectQueries;
#endif
    if (rectDirty) {
        cachedRect = decoration ? QRectF() : QRectF(0, -10, itemWidth, 20);
        rectDirty = false;
    }
    return cachedRect;
}

QPainterPath Gitem::shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

void Gitem::paint(QPainter *, const QStyleOptionGraphicsItem *, QWidget *) {}

/* Growing asks again with the same width at every child placed: only a
 * change is announced (each announcement walks up the parents). */
void Gitem::setWidth(int w)
{
    if (w == itemWidth)
        return;
    prepareGeometryChange();
    itemWidth = w;
}

int Gitem::width() const { return itemWidth; }

#ifdef QV_ASSERTS
long Gitem::growSteps = 0;
long Gitem::rectQueries = 0;
#endif

/* Every ancestor is asked in turn, up to a block frame whose last child is
 * a block frame still being filled (see the head of gitem.h). */
void Gitem::updateWidth()
{
    for (Gitem *item = this; item && item->lastChild; item = fromGraphicsItem(item->parentItem())) {
        Giblock *inner = asBlock(item->lastChild);
        if (item != this && inner && inner->filling)
            break;
#ifdef QV_ASSERTS
        ++growSteps;
#endif
        qreal needed = item->lastChild->boundingRect().width() + item->lastChild->sceneOrigin.x() + 5;
        if (needed > item->boundingRect().width())
            item->setWidth(int(needed));
    }
}

/* The scene position follows every move and every new parent. */
QVariant Gitem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemPositionHasChanged || change == ItemParentHasChanged) {
        Gitem *parent = fromGraphicsItem(parentItem());
        sceneOrigin = parent ? parent->sceneOrigin + pos() : pos();
    }
    return QGraphicsItem::itemChange(change, value);
}

void Gitem::appendChild(Gitem *child)
{
    child->setParentItem(this);
    child->setZValue(zValue() + 1);
    lastChild = child;
    updateWidth();
}

void Gitem::paintBackground(QPainter *painter)
{
    QPen pen(frameColor);
    if (editing) {
        painter->setPen(pen);
        painter->setBrush(editBackgroundColor);
        painter->drawRect(boundingRect());
    } else if (isCursor()) {
        bool bp = operation && !pt_op_is_end(operation) && operation->breakpoint;
        painter->setPen(pen);
        painter->setBrush(bp ? breakpointCursorBackgroundColor : cursorBackgroundColor);
        painter->drawRect(boundingRect());
    }
}

bool Gitem::isCursor() const
{
    GraphicsScene *s = programScene(this);
    return isBound() && s && s->cursorItem == this;
}

void Gitem::setCursor(bool on)
{
    if (!isBound())
        return;
    /* A position that can take no type yet keeps its colours. */
    if (parameter && pt_par_type_rule(parameter) == PT_RULE_NONE)
        return;
    bool bp = operation && operation->breakpoint;
    if (on) {
        backgroundColor = bp ? breakpointCursorBackgroundColor : cursorBackgroundColor;
        frameColor = cursorFrameColor;
    } else {
        backgroundColor = bp ? breakpointBackgroundColor : normalBackgroundColor;
        frameColor = normalFrameColor;
    }
    if (GraphicsScene *s = programScene(this))
        s->updateItem(this);
    else
        update();
}

int Gitem::contextKind() const
{
    if (isFrame(this))
        return 4;
    if (operation)
        return pt_op_is_end(operation) ? 0 : 1;
    if (parameter) {
        if (!parameter->next)
            return 5;
        if (!parameter->value)
            return 6;
        /* The engine's rule for a program variable, as the watch view's. */
        return pt_slot_page(parameter->value) == PT_SLOT_VAR ? 2 : 3;
    }
    return -1;
}

Gitem *Gitem::fromGraphicsItem(QGraphicsItem *item)
{
    if (!item || item->type() < Gitem::Type || item->type() > Giblock::Type)
        return nullptr;
    return static_cast<Gitem *>(item);
}

/* A press on a bound item makes it the cursor (a block frame's cursor
 * stands at its top); a right press then asks for the context menu.  An
 * unbound text (a bracket, a sign, a parameter comment) is no cursor
 * place: the press goes on to the item below it, the frame of its call. */
void Gitem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (!isBound()) {
        event->ignore();
        return;
    }
    Qt::MouseButton button = event->button();
    if (button != Qt::LeftButton && button != Qt::RightButton)
        return;
    GraphicsScene *s = programScene(this);
    if (s)
        s->setCursorItem(this);
    if (Giblock *b = asBlock(this))
        b->edge = 2;
    /* Last: the menu's command may rebuild the view and delete this item. */
    if (button == Qt::RightButton && s && s->owner)
        s->owner->showContextMenu(contextKind());
}

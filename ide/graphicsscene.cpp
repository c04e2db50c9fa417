/*
 * graphicsscene.cpp - GraphicsScene, the program view's scene: the cursor
 * item and the focus signals.
 */
#include "ide_metatypes.h"

#include "graphicsscene.h"

#include "gitem.h"

/* No spatial index: every program item hangs under the root block's frame,
 * and the scene finds items for a paint or a press by walking down from the
 * top-level items, so an index of rectangles would narrow nothing.  It
 * would cost a rebuild of its tree after every layout and whenever the
 * scene's rectangle grows (each new selection band widens it). */
GraphicsScene::GraphicsScene(MainWindow *o) : owner(o), cursorItem(nullptr)
{
    setItemIndexMethod(NoIndex);
}

void GraphicsScene::setCursorItem(Gitem *item)
{
    if (item == cursorItem)
        return;
    if (cursorItem)
        cursorItem->setCursor(false);
    cursorItem = item;
    if (item) {
        item->setCursor(true);
        setFocusItem(item, Qt::OtherFocusReason);
    }
    emit sigSetHasCursorItem(item);
}

bool GraphicsScene::isCursorItem(Gitem *item) const { return item && item == cursorItem; }

void GraphicsScene::clearAll()
{
    cursorItem = nullptr;
    clear();
}

void GraphicsScene::focusInEvent(QFocusEvent *) { emit sigFocusIn(); }

void GraphicsScene::focusOutEvent(QFocusEvent *) { emit sigFocusOut(); }

/*
 * graphicsscene.cpp - GraphicsScene, the program view's scene: the cursor
 * item and the focus signals.
 */
#include "ide_metatypes.h"

#include "graphicsscene.h"

#include "gitem.h"

GraphicsScene::GraphicsScene(MainWindow *o) : owner(o), cursorItem(nullptr) {}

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

/*
 * graphicsscene.h - GraphicsScene, the scene of the program view (Center):
 * it holds the laid-out items and the cursor item, colours the cursor item
 * as such and reports cursor and focus changes to the main window.
 */
#ifndef QV_IDE_GRAPHICSSCENE_H
#define QV_IDE_GRAPHICSSCENE_H

#include <QGraphicsScene>

#include "ide_metatypes.h"

class MainWindow;

class GraphicsScene : public QGraphicsScene
{
    Q_OBJECT

public:
    MainWindow *owner;
    Gitem *cursorItem;

    explicit GraphicsScene(MainWindow *owner);
    void setCursorItem(Gitem *item);
    bool isCursorItem(Gitem *item) const;
    /* Forgets the cursor without telling anybody and deletes every item. */
    void clearAll();

signals:
    void sigSetHasCursorItem(Gitem *item);
    void sigFocusIn();
    void sigFocusOut();

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
};

#endif

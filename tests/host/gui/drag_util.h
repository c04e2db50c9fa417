// Synthetic drags for the scenes: the events a view sends to its scene
// while a drag passes over it, carrying a payload of the caller's choice.
#ifndef QV_TEST_DRAG_UTIL_H
#define QV_TEST_DRAG_UTIL_H

#include <QApplication>
#include <QByteArray>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QWidget>

#include <memory>

#include "connectableitem.h"

namespace dragtest {

// Sends one drag event of the given type to scene, as a view does with a
// drag over it; true when the scene accepted it.
inline bool sendDrag(QGraphicsScene *scene, QEvent::Type type, QMimeData *data, const QPointF &pos,
              QWidget *source)
{
    QGraphicsSceneDragDropEvent event(type);
    event.setMimeData(data);
    event.setScenePos(pos);
    event.setSource(source);
    event.setProposedAction(Qt::MoveAction);
    event.setPossibleActions(Qt::MoveAction);
    QApplication::sendEvent(scene, &event);
    return event.isAccepted();
}

// A drag with the given payload under the item pointer type.
inline std::unique_ptr<QMimeData> payload(const QByteArray &bytes,
                                   const QString &format = QStringLiteral(ITEM_POINTER_MIME))
{
    auto data = std::make_unique<QMimeData>();
    data->setData(format, bytes);
    return data;
}

inline QByteArray pointerBytes(const void *p)
{
    return QByteArray(reinterpret_cast<const char *>(&p), sizeof p);
}

// Drops item on scene at pos (enter, move, drop) as a drag of source.
inline bool dropItem(QGraphicsScene *scene, ConnectableItem *item, const QPointF &pos, QWidget *source)
{
    const auto data = payload(pointerBytes(item));
    bool accepted = true;
    for (QEvent::Type type : {QEvent::GraphicsSceneDragEnter, QEvent::GraphicsSceneDragMove,
                              QEvent::GraphicsSceneDrop})
        accepted = sendDrag(scene, type, data.get(), pos, source) && accepted;
    return accepted;
}

} // namespace dragtest

#endif

/*
 * Finds the items under a scene point, through the transform of the view that received the event
 * when there is one.
 */
#include "CmnGraphicsScene.h"

#include <QGraphicsView>

void CCmnGraphicsScene::ItemsAt(QList<QGraphicsItem*>& result, const QPointF& scenePoint, QWidget* widget) const
{
    // An event's widget is the viewport, whose parent is the view.
    const auto* view = widget ? qobject_cast<const QGraphicsView*>(widget->parentWidget()) : nullptr;
    if (view)
        result = items(QRectF(scenePoint, QSizeF(1, 1)), Qt::IntersectsItemShape, Qt::DescendingOrder,
                       view->viewportTransform());
    else
        result = items(scenePoint, Qt::IntersectsItemShape, Qt::DescendingOrder, QTransform());
}

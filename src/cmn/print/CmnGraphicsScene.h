#pragma once

#include <QGraphicsScene>
#include <QList>

class QGraphicsItem;
class QWidget;

// The framework's scene: what a scene widget's client draws into.
class CCmnGraphicsScene : public QGraphicsScene
{
    Q_OBJECT
public:
    using QGraphicsScene::QGraphicsScene;

    // The items whose shapes lie under the scene point, topmost first. The widget is the one that received
    // the event (a view's viewport): items that ignore transformations are hit where that view shows them.
    void ItemsAt(QList<QGraphicsItem*>& result, const QPointF& scenePoint, QWidget* widget) const;
};

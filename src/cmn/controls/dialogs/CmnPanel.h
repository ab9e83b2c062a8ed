#pragma once

#include "CmnLockSignalsMixin.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

#include <QObject>

class QBoxLayout;

// A reusable group of controls that a dialog or wizard page hosts: it builds into the host's layout and
// takes part in the host's data exchange.
class CCmnPanel : public QObject, public CCmnLockSignalsMixin, public CCmnTabOrDialogOrPanelOrPageMixin
{
    Q_OBJECT
public:
    CCmnPanel(QBoxLayout* layout, QObject* parent = nullptr) : QObject(parent), layout(layout) {}

    QBoxLayout* Layout() const { return layout; }

private:
    QBoxLayout* layout;
};

#include "CmnTab.h"

#include "CmnAccelerators.h"

#include <QBoxLayout>

CCmnTab::CCmnTab(QWidget* parent, Qt::Orientation orientation)
    : CCmnWidget(parent),
      mainLayout(orientation == Qt::Vertical ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                             : static_cast<QBoxLayout*>(new QHBoxLayout))
{
}

CCmnTab::~CCmnTab()
{
    // Until FinishLayout installs it, the main layout has no owner.
    if (layout() != mainLayout)
        delete mainLayout;
}

void CCmnTab::FinishLayout(bool addStretch)
{
    if (addStretch)
        mainLayout->addStretch(1);
    setLayout(mainLayout);
    if (assignAccelerators)
        AssignWidgetAccelerators(this);
}

bool CCmnTab::event(QEvent* event)
{
    return CmnHandleWhatsThisClicked(event) || CCmnWidget::event(event);
}

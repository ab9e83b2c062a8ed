/*
 * The main layout exists from construction, so that BuildTab can fill it, but becomes the widget's
 * own only in FinishLayout. SetAssignAccelerators therefore has an effect only before that call.
 */
#include "CmnTab.h"

#include "CmnAccelerators.h"
#include "CmnLabel.h"
#include "CmnWidgetUtils.h"

#include <QBoxLayout>
#include <QGridLayout>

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
    // Installing the layout makes the controls in it children of the tab; the tab order and
    // accelerator steps work on the tab and come after it.
    setLayout(mainLayout);
    CmnOrderTabChain(this);
    if (assignAccelerators)
        AssignWidgetAccelerators(this);
}

void CCmnTab::AddLabelledControl(QGridLayout* grid, int row, int column, const QString& label, QWidget* control,
                                 const QString& name)
{
    auto* text = new CCmnLabel(label, this);
    text->setBuddy(control);
    control->setObjectName(name);
    ApplyWhatsThis(control, name);
    grid->addWidget(text, row, column);
    grid->addWidget(control, row, column + 1);
}

bool CCmnTab::event(QEvent* event)
{
    // A handled What's-This click ends here; other events go on to the base class.
    return CmnHandleWhatsThisClicked(event) || CCmnWidget::event(event);
}

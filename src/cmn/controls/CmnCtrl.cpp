/*
 * Ties a control object to a layout: SetContainer collects the layout's widgets and takes the
 * first for the focus, null when there are none.
 */
#include "CmnCtrl.h"

#include "CmnWidgetUtils.h"

CCmnCtrl::CCmnCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix)
    : QObject(parent), owner(owner), whatsThisPrefix(whatsThisPrefix)
{
}

void CCmnCtrl::SetContainer(QLayout* layout)
{
    container = layout;
    widgets = CmnLayoutWidgets(layout);
    focusWidget = widgets.isEmpty() ? nullptr : widgets.first();
}

/*
 * Records a composite control's layout and hands What's-This texts on to the owning page.
 */
#include "CmnCtrl.h"

#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnWidgetUtils.h"

CCmnCtrl::CCmnCtrl(QObject* parent, CCmnTabOrDialogOrPanelOrPageMixin* owner, const QString& whatsThisPrefix)
    : QObject(parent), owner(owner), whatsThisPrefix(whatsThisPrefix)
{
}

void CCmnCtrl::SetContainer(QLayout* layout)
{
    container = layout;
    // The list is a snapshot: widgets added to the layout later appear in it only after another
    // SetContainer call.
    widgets = CmnLayoutWidgets(layout);
    focusWidget = widgets.isEmpty() ? nullptr : widgets.first();
}

void CCmnCtrl::ApplyWhatsThis(QWidget* child, const QString& name)
{
    if (!owner || (whatsThisPrefix.isEmpty() && name.isEmpty()))
        return;
    owner->ApplyWhatsThis(child, whatsThisPrefix + name);
}

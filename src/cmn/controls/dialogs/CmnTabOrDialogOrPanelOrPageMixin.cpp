/*
 * Gives pages their help, What's-This texts, load state and first focus. Texts come from one table
 * keyed by help page and control name: a page looks up single controls through ApplyWhatsThis,
 * while CmnApplyWhatsThisTexts walks a whole window by object names. Clicked links in those texts
 * come back through CmnHandleWhatsThisClicked and open a help page.
 */
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

#include "CmnAppSettings.h"
#include "CmnDataExchange.h"

#include <QWhatsThis>
#include <QWhatsThisClickedEvent>

void CCmnTabOrDialogOrPanelOrPageMixin::ShowHelp(QWidget*)
{
    if (!helpPageName.isEmpty())
        CmnShowHelpPage(helpPageName);
}

void CmnShowHelpOf(CCmnTabOrDialogOrPanelOrPageMixin* page, QWidget* parent)
{
    if (page && page->HasHelp())
        page->ShowHelp(parent);
    else
        CmnShowHelpPage(CmnHelpContentsPage());
}

CCmnTabOrDialogOrPanelOrPageMixin* CmnPageOfWidget(QWidget* widget)
{
    // The mixin is a base beside QWidget, hence the dynamic_cast. The window itself is still
    // tested before the walk stops, so it never crosses into a parent window.
    for (; widget; widget = widget->parentWidget()) {
        if (auto* page = dynamic_cast<CCmnTabOrDialogOrPanelOrPageMixin*>(widget))
            return page;
        if (widget->isWindow())
            break;
    }
    return nullptr;
}

bool CCmnTabOrDialogOrPanelOrPageMixin::FinishExchange(const CCmnDataExchange& dx)
{
    // Only a load sets the flag; the constant true lets an ExchangeData end by returning this
    // call.
    if (!dx.save)
        dataLoaded = true;
    return true;
}

void CCmnTabOrDialogOrPanelOrPageMixin::FocusInitialWidgetOnce()
{
    if (focusGiven)
        return;
    // Set even when there is no widget to focus, so one named later gets no focus from here.
    focusGiven = true;
    if (initialFocusWidget)
        initialFocusWidget->setFocus(Qt::OtherFocusReason);
}

void CCmnTabOrDialogOrPanelOrPageMixin::ApplyWhatsThis(QWidget* control, const QString& name)
{
    // The help page name must be set before controls are added, or they get no text.
    if (!control || helpPageName.isEmpty() || name.isEmpty())
        return;
    const auto& definitions = CmnWhatsThisDefinitions();
    // Page "CCmnSystemSettingsTab.html" and name "DateFormat" look up
    // "CCmnSystemSettingsTab.html:DateFormat".
    const auto found = definitions.constFind(helpPageName + QLatin1Char(':') + name);
    if (found != definitions.constEnd())
        FormatWhatsThisHtml(this, control, found.value());
}

void FormatWhatsThisHtml(CCmnTabOrDialogOrPanelOrPageMixin* page, QWidget* widget, const QString& text)
{
    widget->setWhatsThis(CmnWhatsThisHtml(text));
    if (page)
        page->hasWhatsThisTexts = true;
}

void CmnApplyWhatsThisTexts(QWidget* window, const QString& helpPage)
{
    const auto& definitions = CmnWhatsThisDefinitions();
    if (!window || definitions.isEmpty())
        return;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // findChildren leaves out the window itself, which may have a text too.
    widgets.prepend(window);
    const QString prefix = helpPage + QLatin1Char(':');
    for (QWidget* widget : qAsConst(widgets)) {
        const QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        auto found = definitions.constFind(prefix + name);
        // Views named after their settings ("mainpane_individual_inspector_details") share the text of their
        // last part ("details") in every tab.
        const int part = name.lastIndexOf(QLatin1Char('_'));
        if (found == definitions.constEnd() && part >= 0)
            found = definitions.constFind(prefix + name.mid(part + 1));
        if (found != definitions.constEnd())
            FormatWhatsThisHtml(nullptr, widget, found.value());
    }
}

bool CmnHandleWhatsThisClicked(QEvent* event)
{
    if (event->type() != QEvent::WhatsThisClicked)
        return false;
    // The popup is closed first; a click outside a link has an empty href and does no more than
    // that.
    QWhatsThis::hideText();
    const QString link = static_cast<QWhatsThisClickedEvent*>(event)->href();
    if (!link.isEmpty())
        CmnShowHelpPage(link);
    return true;
}

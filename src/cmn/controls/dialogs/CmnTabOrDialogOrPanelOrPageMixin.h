#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class CCmnDataExchange;
class QEvent;

// The contract shared by every tab, dialog, panel and wizard page: a help page, a control that takes the
// first focus, and ExchangeData, which fills the controls from the data (load) or reads them back and
// validates them (save) in one function for both directions.
class CCmnTabOrDialogOrPanelOrPageMixin
{
public:
    virtual ~CCmnTabOrDialogOrPanelOrPageMixin() = default;

    virtual bool HasWhatsThisTexts() const { return hasWhatsThisTexts; }

    // A page's ExchangeData calls one exchange function per field, returns false at the first failure and
    // ends with FinishExchange.
    virtual bool ExchangeData(CCmnDataExchange& dx) { return FinishExchange(dx); }
    virtual bool HasHelp() const { return !helpPageName.isEmpty(); }
    virtual void ShowHelp(QWidget* parent);
    virtual void SetInitialFocus() { FocusInitialWidgetOnce(); }

    // Last step of every ExchangeData: a load marks the data as loaded. Always true.
    bool FinishExchange(const CCmnDataExchange& dx);
    // Gives the initial focus widget the focus on the first call only.
    void FocusInitialWidgetOnce();
    // Sets the What's-This text of the control from the definition keyed by help page name, ":" and name.
    void ApplyWhatsThis(QWidget* control, const QString& name);

    const QString& HelpPageName() const { return helpPageName; }
    void SetHelpPageName(const QString& name) { helpPageName = name; }
    QWidget* InitialFocusWidget() const { return initialFocusWidget; }
    void SetInitialFocusWidget(QWidget* widget) { initialFocusWidget = widget; }
    bool IsDataLoaded() const { return dataLoaded; }

protected:
    QString helpPageName; // by convention the class name + ".html"
    QPointer<QWidget> initialFocusWidget;
    bool focusGiven = false;
    bool dataLoaded = false;
    bool hasWhatsThisTexts = false;

private:
    friend void FormatWhatsThisHtml(CCmnTabOrDialogOrPanelOrPageMixin* page, QWidget* widget, const QString& text);
};

// Sets the widget's What's-This text as the program's HTML page and marks the page as having such texts.
void FormatWhatsThisHtml(CCmnTabOrDialogOrPanelOrPageMixin* page, QWidget* widget, const QString& text);

// Gives the window and every widget in it whose object name has a definition under the help page ("Page.html:"
// and the name, or the name's part after its last "_") that What's-This text; Qt's own parts (names starting
// "qt_") are left alone.
void CmnApplyWhatsThisTexts(QWidget* window, const QString& helpPage);

// What a window's Help button and help key (F1) show: the page's help, or the help contents where there is no
// page or it has no help, so that the key shows something in every window.
void CmnShowHelpOf(CCmnTabOrDialogOrPanelOrPageMixin* page, QWidget* parent);

// The page the widget belongs to: the nearest of the widget and its parents, within its window, that is a page;
// null when there is none.
CCmnTabOrDialogOrPanelOrPageMixin* CmnPageOfWidget(QWidget* widget);

// A What's-This-clicked event hides the text and opens the clicked help link; true when the event was one.
bool CmnHandleWhatsThisClicked(QEvent* event);

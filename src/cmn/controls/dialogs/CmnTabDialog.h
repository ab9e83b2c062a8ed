#pragma once

#include "CmnDialog.h"

#include <QList>
#include <QPointer>

class CCmnDialogButtonBox;
class CCmnTab;
class CCmnTabWidget;
class QBoxLayout;

// A dialog of CCmnTab pages (the settings dialogs). Exec builds every tab and loads them all; Ok saves
// them in order and stays open on the first tab that fails, with that tab current.
class CCmnTabDialog : public CCmnDialog
{
    Q_OBJECT
public:
    explicit CCmnTabDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void AddTab(CCmnTab* tab, const QString& label);
    void SetCurrentTab(QWidget* tab);
    // The tab made current by Exec, by widget or, when none is set, by index.
    void SetInitialTab(QWidget* tab) { initialTab = tab; }
    void SetInitialTabIndex(int index) { initialTabIndex = index; }

    const QList<CCmnTab*>& Tabs() const { return tabs; }
    CCmnTabWidget* TabWidget() const { return tabWidget; }
    CCmnDialogButtonBox* ButtonBox() const { return buttonBox; }

    // Runs every tab's ExchangeData in order; false at the first that fails.
    bool ExchangeAllTabs(bool save);
    // Builds the tabs and the buttons; done once, by the first Exec.
    void BuildDialog();
    // The Help button is enabled only while the current tab has a help page.
    void UpdateHelpButton();
    int Exec();
    void accept() override;

protected:
    virtual void OnTabActivated(CCmnTab* tab);
    virtual void AddWidgetsBeforeButtons(QBoxLayout*) {}
    virtual void AddWidgetsAfterButtons(QBoxLayout*) {}

protected slots:
    void Slot_HelpRequested() override;
    void Slot_currentChanged_TabWidget(int index);

private:
    CCmnTab* CurrentTab() const;

    CCmnTabWidget* tabWidget;
    CCmnDialogButtonBox* buttonBox = nullptr;
    QList<CCmnTab*> tabs;
    QPointer<QWidget> initialTab;
    int initialTabIndex = -1;
};

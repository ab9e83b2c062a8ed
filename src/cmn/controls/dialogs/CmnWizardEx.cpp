/*
 * Runs a wizard whose tracked pages load their controls on entry and can take back their edits.
 * Turning to a tracked page goes through initializePage, which has the page back up its data the
 * first time, loads its controls and tells it that it is shown. After acceptance, Exec compares
 * the pages entered with the path that was kept and undoes the rest. trackedIds holds the pages
 * treated this way, initialisedIds those that have a backup.
 */
#include "CmnWizardEx.h"

#include "CmnAccelerators.h"
#include "CmnAppInfo.h"
#include "CmnDataExchange.h"
#include "CmnDialog.h"
#include "CmnHelpKeys.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnTextFiles.h"
#include "CmnWizardPageEx.h"

#include <QAbstractButton>

namespace {

// Help stands apart at the left.
QList<QWizard::WizardButton> ButtonsOnScreen()
{
    return {QWizard::HelpButton,   QWizard::Stretch,      QWizard::BackButton,  QWizard::NextButton,
            QWizard::CommitButton, QWizard::FinishButton, QWizard::CancelButton};
}

} // namespace

CCmnWizardEx::CCmnWizardEx(QWidget* parent, Qt::WindowFlags flags) : QWizard(parent, flags)
{
    setOption(QWizard::HaveHelpButton, true);
    setButtonLayout(ButtonsOnScreen());
    connect(this, &QWizard::helpRequested, this, &CCmnWizardEx::Slot_helpRequested_this);
    CmnInstallHelpKeys(this, [this] { Slot_helpRequested_this(); });
}

int CCmnWizardEx::AddTrackedPage(CCmnWizardPageEx* page)
{
    const int id = addPage(page);
    trackedIds.append(id);
    return id;
}

CCmnWizardPageEx* CCmnWizardEx::TrackedPage(int id) const
{
    // Also null for currentId() while no page is shown (-1), and help then falls back to the
    // contents.
    return trackedIds.contains(id) ? qobject_cast<CCmnWizardPageEx*>(page(id)) : nullptr;
}

void CCmnWizardEx::initializePage(int id)
{
    CCmnWizardPageEx* tracked = TrackedPage(id);
    if (!tracked) {
        QWizard::initializePage(id);
        return;
    }
    // The backup comes before the first load and is not repeated: after Back and Next, a second
    // one would hold data already edited.
    if (!initialisedIds.contains(id)) {
        tracked->SaveOriginalData();
        initialisedIds.append(id);
        AssignWidgetAccelerators(tracked);
    }
    // The Tab key goes from the page to the buttons as they stand; the wizard puts its buttons back in its own order
    // as it turns the pages.
    QWidget* previous = nullptr;
    for (QWizard::WizardButton which : ButtonsOnScreen()) {
        // The stretch is a gap without a button, so the chain goes from Help straight to Back.
        if (which == Stretch)
            continue;
        if (previous)
            setTabOrder(previous, button(which));
        previous = button(which);
    }
    CCmnDataExchange dx(false, this, tracked);
    tracked->ExchangeData(dx);
    tracked->OnPageShown();
}

int CCmnWizardEx::Exec()
{
    const int result = CmnExecModal(this);
    if (result == QDialog::Accepted) {
        // Going back takes a page off the visited path: with pages 0, 1 and 2 entered, then Back
        // and on to 3, only page 2 is restored.
        for (int id : qAsConst(initialisedIds)) {
            CCmnWizardPageEx* tracked = TrackedPage(id);
            if (tracked && !hasVisitedPage(id))
                tracked->RestoreOriginalData();
        }
    }
    return result;
}

QString CCmnWizardEx::SettingValue(const QString& key) const
{
    // With the colon in the prefix, key "Size" finds "Size:12" and gives "12" but does not match
    // "SizeMax:20".
    const QString prefix = key + QLatin1Char(':');
    for (const QString& line : settingsLines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    return QString();
}

void CCmnWizardEx::LoadSettingsFile(const QString& dataFilePath)
{
    const QString suffix = QLatin1Char('-') + CmnGetAppInfo()->shortCodeLower;
    settingsLines = CmnJoinContinuationLines(
        CmnRemoveCommentLines(CmnReadCompanionTextFileLines(dataFilePath, QStringLiteral("txt"), suffix)));
    ApplySettings();
}

bool CCmnWizardEx::event(QEvent* event)
{
    return CmnHandleWhatsThisClicked(event) || QWizard::event(event);
}

void CCmnWizardEx::Slot_helpRequested_this()
{
    CmnShowHelpOf(TrackedPage(currentId()), this);
}

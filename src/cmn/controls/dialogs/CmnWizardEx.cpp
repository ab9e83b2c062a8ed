#include "CmnWizardEx.h"

#include "CmnAccelerators.h"
#include "CmnAppInfo.h"
#include "CmnDataExchange.h"
#include "CmnDialog.h"
#include "CmnHelpKeys.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnTextFiles.h"
#include "CmnWizardPageEx.h"

CCmnWizardEx::CCmnWizardEx(QWidget* parent, Qt::WindowFlags flags) : QWizard(parent, flags)
{
    setOption(QWizard::HaveHelpButton, true);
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
    return trackedIds.contains(id) ? qobject_cast<CCmnWizardPageEx*>(page(id)) : nullptr;
}

void CCmnWizardEx::initializePage(int id)
{
    CCmnWizardPageEx* tracked = TrackedPage(id);
    if (!tracked) {
        QWizard::initializePage(id);
        return;
    }
    if (!initialisedIds.contains(id)) {
        tracked->SaveOriginalData();
        initialisedIds.append(id);
        AssignWidgetAccelerators(tracked);
    }
    CCmnDataExchange dx(false, this, tracked);
    tracked->ExchangeData(dx);
    tracked->OnPageShown();
}

int CCmnWizardEx::Exec()
{
    const int result = CmnExecModal(this);
    if (result == QDialog::Accepted) {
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

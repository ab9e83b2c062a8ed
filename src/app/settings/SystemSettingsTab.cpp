/*
 * Builds the thread and cache rows below the framework's and moves their values between the
 * controls and the settings record. Thread counts are matched to combo items by index alone, so
 * BuildTab and ExchangeData need the same answer from ProcessorCount. Loading and saving share one
 * path, told apart by dx.save.
 */
#include "SystemSettingsTab.h"

#include "SystemSettings.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnWidgetFactories.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QThread>

CSystemSettingsTab::CSystemSettingsTab(SystemSettings* systemSettings, CmnAppSettings* appSettings, QWidget* parent)
    : CCmnSystemSettingsTab(appSettings, parent), systemSettings(systemSettings)
{
    helpPageName = QStringLiteral("CSystemSettingsTab.html");
}

int CSystemSettingsTab::ProcessorCount() const
{
    // At least 1, so the combo has a numbered item even where the machine's count cannot be
    // determined.
    return qMax(1, processorCount > 0 ? processorCount : QThread::idealThreadCount());
}

void CSystemSettingsTab::BuildTab()
{
    auto* grid = new QGridLayout;
    int row = 0;
    AddSystemSettingsRows(grid, row);

    workerThreadsCombo = new CCmnComboBox(this);
    workerThreadsCombo->setObjectName(QStringLiteral("WorkerThreads"));
    workerThreadsCombo->setMaxVisibleItems(30);
    const int processors = ProcessorCount();
    // Count n must land at index n - 1 and "Auto" right after the last: with 8 processors, 1 to 8
    // take indexes 0 to 7 and "Auto" takes 8.
    for (int count = 1; count <= processors; ++count)
        workerThreadsCombo->addItem(QString::number(count), count);
    workerThreadsCombo->addItem(tr("Auto"), 0);
    ApplyWhatsThis(workerThreadsCombo, workerThreadsCombo->objectName());
    auto* threadsLabel = new CCmnLabel(tr("#Worker threads:"), this);
    threadsLabel->setBuddy(workerThreadsCombo);
    grid->addWidget(threadsLabel, row, 0);
    grid->addLayout(CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins, {workerThreadsCombo}), row, 1);
    ++row;

    resultsCacheSizeBox = CreateCmnSpinBox(0, ResultsCacheSizeMax);
    resultsCacheSizeBox->setObjectName(QStringLiteral("ResultsCacheSize"));
    ApplyWhatsThis(resultsCacheSizeBox, resultsCacheSizeBox->objectName());
    auto* cacheLabel = new CCmnLabel(tr("Results cache size:"), this);
    cacheLabel->setBuddy(resultsCacheSizeBox);
    grid->addWidget(cacheLabel, row, 0);
    grid->addLayout(CmnBuildBoxLayout(CmnBoxTrailingStretch | CmnBoxNoMargins,
                                      {resultsCacheSizeBox, new CCmnLabel(tr("(Mb; use 0 for default)"), this)}),
                    row, 1);

    MainLayout()->addLayout(grid);
    FinishLayout(true);
}

bool CSystemSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    if (!CCmnSystemSettingsTab::ExchangeData(dx))
        return false;
    // The combo's index is the count less one; the last item, "Auto", stands for 0 and for any count the machine
    // does not offer.
    const int processors = ProcessorCount();
    int index = 0;
    if (!dx.save) {
        const int count = systemSettings->workerThreadCount;
        // With 8 processors a stored 3 selects index 2, while 0 or 12 selects index 8.
        index = count < 1 || count > processors ? processors : count - 1;
    }
    if (!CmnExchangeComboIndex(dx, workerThreadsCombo, &index, 0))
        return false;
    if (dx.save) {
        const int count = index + 1;
        // Index 2 stores 3; index 8 gives 9, past the 8 processors, and stores 0. A stored 12,
        // shown as "Auto", is thus saved as 0.
        systemSettings->workerThreadCount = count < 1 || count > processors ? 0 : count;
    }
    // FinishExchange runs only after the cache size was exchanged; on a save the thread count is
    // already stored, even if this step fails.
    return CmnExchangeSpinBox(dx, resultsCacheSizeBox, &systemSettings->resultsCacheSize) && FinishExchange(dx);
}

#include "CmnSystemSettingsTab.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnDataExchange.h"
#include "CmnDate.h"
#include "CmnDateCombos.h"
#include "CmnDatePatterns.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"
#include "CmnLengthUnits.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"

#include <QBoxLayout>
#include <QGridLayout>

namespace {

// A row of the grid: a label with the control as buddy, the control carrying the What's-This name.
void AddLabelledRow(CCmnSystemSettingsTab* tab, QGridLayout* grid, int row, const QString& text, QWidget* control,
                    const QString& name)
{
    auto* label = new CCmnLabel(text);
    label->setBuddy(control);
    control->setObjectName(name);
    tab->ApplyWhatsThis(control, name);
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
}

} // namespace

CCmnSystemSettingsTab::CCmnSystemSettingsTab(CmnAppSettings* settings, QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), settings(settings)
{
    helpPageName = QStringLiteral("CCmnSystemSettingsTab.html");
}

void CCmnSystemSettingsTab::AddSystemSettingsRows(QGridLayout* grid, int& row)
{
    dateFormatCombo = CreateCmnDateFormatCombo(CmnDatePatterns(), true, false, CCmnDate::CurrentDate(), this);
    AddLabelledRow(this, grid, row, tr("Date format:"), dateFormatCombo, QStringLiteral("DateFormat"));

    measurementUnitsCombo = CreateCmnLengthUnitCombo({}, 0, this);
    AddLabelledRow(this, grid, row + 1, tr("Measurement units:"), measurementUnitsCombo,
                   QStringLiteral("MeasurementUnit"));

    resetButton = new CCmnPushButton(tr("Reset \"Don't Ask Again\" Prompts"), this);
    resetButton->setObjectName(QStringLiteral("ResetMessagePrompts"));
    ApplyWhatsThis(resetButton, QStringLiteral("ResetMessagePrompts"));
    connect(resetButton, &QPushButton::clicked, this, &CCmnSystemSettingsTab::Slot_clicked_ResetMessagePrompts);
    grid->addWidget(resetButton, row + 2, 1);

    row += 3;
}

void CCmnSystemSettingsTab::BuildTab()
{
    auto* grid = new QGridLayout;
    int row = 0;
    AddSystemSettingsRows(grid, row);
    MainLayout()->addLayout(grid);
    FinishLayout(true);
}

bool CCmnSystemSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    // A stored pattern the combo does not offer leaves it without a selection; saving that keeps the
    // stored pattern rather than an empty one.
    if (!dx.save || dateFormatCombo->currentIndex() >= 0) {
        if (!CmnExchangeComboText(dx, dateFormatCombo, &settings->inputDatePattern, CmnDxItemData))
            return false;
    }
    if (!CmnExchangeComboItemData(dx, measurementUnitsCombo, &settings->measurementUnits))
        return false;
    return FinishExchange(dx);
}

void CCmnSystemSettingsTab::Slot_clicked_ResetMessagePrompts(bool)
{
    // The tab says the answers are reset now, so they are: in the record edited and in the process-wide
    // record, which the message boxes read and which Cancel would otherwise leave as it was.
    settings->dontAskAgainResults.clear();
    if (CmnAppSettings* global = CmnGetAppSettings())
        global->dontAskAgainResults.clear();
    ShowMessageDontAskAgain(false, this, CmnGetAppInfo()->applicationName,
                            tr("The \"Don't Ask Again\" preferences will now be reset to their defaults."), nullptr);
}

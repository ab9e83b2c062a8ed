/*
 * Edits a copy of the print margins through two check boxes and four length fields. ExchangeData
 * moves the values between the controls and the copy, which the caller reads back after
 * acceptance. Each change of a check box recomputes which controls are enabled, following the
 * precedence of full page over default margins over lengths.
 */
#include "CmnPrintMarginsDialog.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnExchangeFields.h"
#include "CmnLabel.h"

#include <QGridLayout>

CCmnPrintMarginsDialog::CCmnPrintMarginsDialog(const CmnPrintMargins& margins, QWidget* parent)
    : CCmnDialogEx(parent), margins(margins)
{
    setWindowTitle(tr("Margins"));
    helpPageName = QStringLiteral("CCmnPrintMarginsDialog.html");

    auto* grid = new QGridLayout;
    useDefaultCheckBox = new CCmnCheckBox(tr("Use printer default margins"), this);
    ApplyWhatsThis(useDefaultCheckBox, QStringLiteral("UsePrinterDefaults"));
    grid->addWidget(useDefaultCheckBox, 0, 0, 1, 2);
    fullPageCheckBox = new CCmnCheckBox(tr("Full page"), this);
    ApplyWhatsThis(fullPageCheckBox, QStringLiteral("UseFullPage"));
    grid->addWidget(fullPageCheckBox, 1, 0, 1, 2);
    const QString texts[4] = {tr("Left:"), tr("Right:"), tr("Top:"), tr("Bottom:")};
    // The index order is left, right, top, bottom, and the rows start at 2, below the check boxes:
    // top is index 2 in grid row 4.
    for (int i = 0; i < 4; ++i) {
        LengthRow& row = lengths[i];
        row.widget = new CCmnDoubleSpinBox(this);
        ApplyWhatsThis(row.widget, QStringLiteral("LeftRightTopBottom"));
        row.label = new CCmnLabel(texts[i], this);
        row.label->setBuddy(row.widget);
        grid->addWidget(row.label, i + 2, 0);
        grid->addWidget(row.widget, i + 2, 1);
    }
    connect(useDefaultCheckBox, &QCheckBox::stateChanged, this,
            &CCmnPrintMarginsDialog::Slot_stateChanged_CheckBox_UseDefault);
    connect(fullPageCheckBox, &QCheckBox::stateChanged, this,
            &CCmnPrintMarginsDialog::Slot_stateChanged_CheckBox_UseFullPage);
    MainLayout()->addLayout(grid);
    // The signals report changes only, so the initial state has to be applied here.
    UpdateEnabling();
}

CCmnPrintMarginsDialog::~CCmnPrintMarginsDialog() = default;

bool CCmnPrintMarginsDialog::ExchangeData(CCmnDataExchange& dx)
{
    // The exchange runs left, top, right, bottom, hence the indices 0, 2, 1, 3. The first field
    // that fails ends it, and the later fields are not exchanged.
    if (!CmnExchangeCheckBox(dx, useDefaultCheckBox, &margins.useDefaultMargins)
        || !CmnExchangeCheckBox(dx, fullPageCheckBox, &margins.fullPage)
        || !CmnExchangeMetricWidget(lengths[0].widget, dx, &margins.left)
        || !CmnExchangeMetricWidget(lengths[2].widget, dx, &margins.top)
        || !CmnExchangeMetricWidget(lengths[1].widget, dx, &margins.right)
        || !CmnExchangeMetricWidget(lengths[3].widget, dx, &margins.bottom))
        return false;
    return FinishExchange(dx);
}

void CCmnPrintMarginsDialog::Slot_stateChanged_CheckBox_UseDefault(int)
{
    UpdateEnabling();
}

void CCmnPrintMarginsDialog::Slot_stateChanged_CheckBox_UseFullPage(int)
{
    UpdateEnabling();
}

// Full page disables the default box without unchecking it, so that choice is back when full page
// is cleared.
void CCmnPrintMarginsDialog::UpdateEnabling()
{
    const bool fullPage = fullPageCheckBox->isChecked();
    useDefaultCheckBox->setEnabled(!fullPage);
    const bool lengthsEnabled = !fullPage && !useDefaultCheckBox->isChecked();
    for (const LengthRow& row : lengths) {
        row.label->setEnabled(lengthsEnabled);
        row.widget->setEnabled(lengthsEnabled);
    }
}

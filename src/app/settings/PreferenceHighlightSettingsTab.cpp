/*
 * Shows one row per highlight entry and edits the caller's array through the controls. The row
 * index ties everything together: it selects the entry's key and label, the grid row, the control
 * and the array element, so BuildTab must have filled the controls before ExchangeData walks them.
 */
#include "PreferenceHighlightSettingsTab.h"

#include "PreferenceSettings.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnHighlightCtrl.h"
#include "CmnLabel.h"

#include <QBoxLayout>
#include <QGridLayout>

// Stops the build if an entry is added or removed without adjusting kRows, which sizes both arrays
// and bounds both loops.
static_assert(CPreferenceHighlightSettingsTab::kRows == HighlightEntryCount, "one row per highlight entry");

CPreferenceHighlightSettingsTab::CPreferenceHighlightSettingsTab(std::array<CCmnHighlight, kRows>* highlights,
                                                                 QWidget* parent)
    : CCmnTab(parent, Qt::Vertical), highlights(highlights)
{
    helpPageName = QStringLiteral("CPreferenceHighlightSettingsTab.html");
}

void CPreferenceHighlightSettingsTab::BuildTab()
{
    auto* grid = new QGridLayout;
    for (int i = 0; i < kRows; ++i) {
        const QString key = HighlightEntryKey(i);
        // The control's What's-This text is keyed by the entry's key alone.
        auto* ctrl = new CCmnHighlightCtrl(this, this, key, QString(), tr("Sample"), CCmnHighlightCtrl::PixmapFirst,
                                           true);
        ctrl->setObjectName(key);
        ctrl->ComboBox()->setObjectName(key);
        auto* label = new CCmnLabel(HighlightEntryLabel(i), this);
        label->setBuddy(ctrl->ComboBox());
        grid->addWidget(label, i, 0);
        grid->addLayout(ctrl->Container(), i, 1);
        ctrls[size_t(i)] = ctrl;
    }
    // The rows use columns 0 and 1; the empty column 2 takes the spare width and keeps them to the
    // left.
    grid->setColumnStretch(2, 1);
    MainLayout()->addLayout(grid);
    FinishLayout(true);
}

bool CPreferenceHighlightSettingsTab::ExchangeData(CCmnDataExchange& dx)
{
    for (int i = 0; i < kRows; ++i) {
        // The first failing row ends the exchange, leaving later rows untouched.
        if (!CmnExchangeHighlightCtrl(dx, ctrls[size_t(i)], &(*highlights)[size_t(i)]))
            return false;
    }
    return FinishExchange(dx);
}

/*
 * Lets the user tick the columns to export, and offers the same panel in a dialog and on a wizard
 * page. The panel works on an ExportColumnSelection owned by the caller: ExchangeData copies it to
 * the check boxes or back, with a column known by its row in the list. The wizard page also keeps
 * a copy of the selection, so that changes already written can be undone.
 */
#include "ExportColsPanel.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnWizardEx.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QScreen>
#include <QStyle>

namespace {

const QString kHelpPage = QStringLiteral("CExportColsPanel.html");

} // namespace

// The selection is kept as a pointer and must outlive the panel. The boxes start unticked; the
// stored selection shows only after ExchangeData has loaded it.
CExportColsPanel::CExportColsPanel(ExportColumnSelection* selection, const QStringList& headings, QBoxLayout* layout,
                                   QWidget* host)
    : CCmnPanel(layout), selection(selection)
{
    SetHelpPageName(kHelpPage);
    auto* grid = new QGridLayout;
    auto* label = new CCmnLabel(tr("Available columns:"), host);
    grid->addWidget(label, 0, 0);
    columnList = new CCmnListWidget(host);
    columnList->setObjectName(QStringLiteral("ColumnList"));
    label->setBuddy(columnList);
    for (const QString& heading : headings) {
        // Constructing the item with the list appends it, so row n stands for headings[n];
        // ExchangeData relies on that order.
        auto* item = new QListWidgetItem(heading, columnList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // An item shows a check box only once it has a check state, so the flag alone would not
        // do.
        item->setCheckState(Qt::Unchecked);
    }
    grid->addWidget(columnList, 1, 0);
    auto* buttons = new QHBoxLayout;
    setAllButton = new CCmnPushButton(tr("Set All"), host);
    setAllButton->setObjectName(QStringLiteral("SetAll"));
    clearAllButton = new CCmnPushButton(tr("Clear All"), host);
    clearAllButton->setObjectName(QStringLiteral("ClearAll"));
    buttons->addWidget(setAllButton);
    buttons->addWidget(clearAllButton);
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0);
    layout->addLayout(grid);
    connect(setAllButton, &QPushButton::clicked, this, &CExportColsPanel::Slot_clicked_SetAll);
    connect(clearAllButton, &QPushButton::clicked, this, &CExportColsPanel::Slot_clicked_ClearAll);
    // The object names serve as the help keys, so they must be set before this loop.
    for (QWidget* control : {static_cast<QWidget*>(columnList), static_cast<QWidget*>(setAllButton),
                             static_cast<QWidget*>(clearAllButton)})
        ApplyWhatsThis(control, control->objectName());
    SetInitialFocusWidget(columnList);
}

// Saving rebuilds the list in ascending row order: ticks on rows 0 and 2 give {0, 2}. Loading
// ignores stored numbers beyond the last row, and the next save drops them.
bool CExportColsPanel::ExchangeData(CCmnDataExchange& dx)
{
    if (dx.save) {
        selection->selectedColumns.clear();
        for (int row = 0; row < columnList->count(); ++row) {
            if (columnList->item(row)->checkState() == Qt::Checked)
                selection->selectedColumns.append(row);
        }
    } else {
        for (int row = 0; row < columnList->count(); ++row)
            columnList->item(row)->setCheckState(selection->selectedColumns.contains(row) ? Qt::Checked
                                                                                           : Qt::Unchecked);
    }
    return FinishExchange(dx);
}

void CExportColsPanel::Slot_clicked_SetAll(bool)
{
    CheckAll(Qt::Checked);
}

void CExportColsPanel::Slot_clicked_ClearAll(bool)
{
    CheckAll(Qt::Unchecked);
}

void CExportColsPanel::CheckAll(Qt::CheckState state)
{
    for (int row = 0; row < columnList->count(); ++row)
        columnList->item(row)->setCheckState(state);
}

CExportColsDialog::CExportColsDialog(ExportColumnSelection* selection, const QStringList& headings, QWidget* parent)
    : CCmnPanelDialog(parent)
{
    SetPanel(QSharedPointer<CCmnPanel>(new CExportColsPanel(selection, headings, MainLayout(), this)));
}

CExportColsPanel* CExportColsDialog::ColsPanel() const
{
    // The cast holds because the constructor installs a panel of this very type.
    return static_cast<CExportColsPanel*>(Panel().data());
}

// Recomputes the minimum width on each title change, so a title set after construction still fits.
void CExportColsDialog::changeEvent(QEvent* event)
{
    CCmnPanelDialog::changeEvent(event);
    if (event->type() != QEvent::WindowTitleChange)
        return;
    // Besides the text, the title bar holds the window's icon and its buttons, each about as wide as the bar is
    // high.
    const int bar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    // A title 200 pixels wide with a bar 30 high asks for 200 + 5 * 30 = 350 pixels.
    const int needed =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(windowTitle()) + 5 * bar;
    const QScreen* shown = screen();
    // Capped at the screen's usable width, so that a very long title cannot force the dialog past
    // it.
    setMinimumWidth(shown ? qMin(needed, shown->availableGeometry().width()) : needed);
}

CExportColsPage::CExportColsPage(ExportColumnSelection* selection, const QStringList& headings, CCmnWizardEx* wizard)
    : CCmnWizardPanelPage(wizard), selection(selection)
{
    setTitle(tr("Columns"));
    SetHelpPageName(kHelpPage);
    panel.reset(new CExportColsPanel(selection, headings, MainLayout(), this));
    FinishLayout();
}

void CExportColsPage::SaveOriginalData()
{
    backup = *selection;
}

// Writes back into the caller's object; the check boxes follow only when ExchangeData next loads.
void CExportColsPage::RestoreOriginalData()
{
    *selection = backup;
}

CExportColsPanel* CExportColsPage::ColsPanel() const
{
    return static_cast<CExportColsPanel*>(panel.data());
}

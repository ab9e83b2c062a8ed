#include "RecordsInspectorDetailsPane.h"

#include "RecordTableExport.h"

#include "OurDelegate.h"
#include "RecordSetPropertyModel.h"
#include "RecordTableViews.h"
#include "ViewPropertyCodes.h"

#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "DocumentSettings.h"
#include "PreferenceSettings.h"
#include "RecordSet.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

CRecordsInspectorDetailsPane::CRecordsInspectorDetailsPane(const QString& settingsPrefix, ERecordType recordType,
                                                           const QSharedPointer<CRecordSet>& recordSet,
                                                           const DocumentGeneralSettings& settings, bool details,
                                                           QWidget* parent)
    : CRecordsInspectorPane(settingsPrefix, recordType, recordSet, settings, parent)
    , details(details)
{
    CCmnSignalsLock lock(this);
    model = new CRecordSetPropertyModel(settingsPrefix + QStringLiteral("_model"), this);
    view = new CRecordPropertyModelTableView(settingsPrefix, this);
    view->setObjectName(settingsPrefix);
    view->setModel(model);
    connect(model, SIGNAL(SignalLayoutChangeComplete()), this, SLOT(Slot_LayoutChangeComplete_Model()));
    connect(view->horizontalHeader(), SIGNAL(sectionResized(int, int, int)), this,
            SLOT(Slot_sectionResized_View_HorizontalHeader(int, int, int)));
    model->SetRecordSet(recordSet);
    view->SetRecordSet(recordSet);

    exportButton = new CCmnPushButton(tr("Export Details"), this);
    exportButton->setEnabled(false);
    connect(exportButton, &QAbstractButton::clicked, this, &CRecordsInspectorDetailsPane::Slot_clicked_Export);
    CCmnPushButton* printButton =
        printButtons.Create(this, this, SLOT(Slot_triggered_Print()), SLOT(Slot_triggered_PrintPreview()));
    printButtons.SetTexts(tr("Details"));
    printButtons.SetEnabled(false);
    exportButton->setObjectName(settingsPrefix + QStringLiteral("_ExportDetails"));
    printButton->setObjectName(settingsPrefix + QStringLiteral("_PrintDetails"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton);
    buttons->addWidget(printButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    layout->addLayout(buttons);

    if (QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings()) {
        // A block that does not load (another magic or version, or damaged) leaves the default widths.
        if (!LoadViewShortHash(&columnWidths, hidden->value(WidthsKey()).toByteArray()))
            columnWidths.clear();
    }
    RestoreWidths();
}

CRecordsInspectorDetailsPane::~CRecordsInspectorDetailsPane()
{
    if (QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings())
        hidden->insert(WidthsKey(), SaveViewShortHash(columnWidths));
    // The hints and queued work go while their receivers still stand; the record set may outlive the pane.
    view->SetRecordSet(QSharedPointer<CRecordSet>());
    model->SetRecordSet(QSharedPointer<CRecordSet>());
}

QString CRecordsInspectorDetailsPane::WidthsKey() const
{
    return settingsPrefix + QStringLiteral("_settings");
}

void CRecordsInspectorDetailsPane::SetSourceRecords(const QString&, const QVector<qint32>& records, qint32 marker)
{
    markerRecord = marker;
    // The same records again (the inspector passes them on at every selection change) change nothing: a million
    // of them would be laid out anew for nothing.
    if (records == sourceRecords && model->RecordType() == recordType)
        return;
    sourceRecords = records;
    UpdateDetails();
}

void CRecordsInspectorDetailsPane::UpdateDetails()
{
    if (!recordSet)
        return;
    // No records, no rows: an empty source shows an empty table.
    QVector<quint32> identity, stored, computed;
    if (!sourceRecords.isEmpty())
        CollectViewPropertyCodes(*recordSet, documentGeneral, recordType, ViewContextDetails, identity, stored,
                                 computed);
    model->SetRecords(recordType, sourceRecords, identity + stored + computed);
    const bool rows = model->rowCount() > 0;
    exportButton->setEnabled(rows);
    printButtons.SetEnabled(rows);
}

void CRecordsInspectorDetailsPane::Slot_clicked_Export(bool)
{
    ExportModelTable(model, window(), tr("Export Details"), false, nullptr);
}

void CRecordsInspectorDetailsPane::Slot_triggered_Print()
{
    PrintModelTableAfterQuestion(model, window(), tr("Print Details"), false, tr("Details"));
}

void CRecordsInspectorDetailsPane::Slot_triggered_PrintPreview()
{
    PrintModelTableAfterQuestion(model, window(), tr("Print Details"), true, tr("Details"));
}

void CRecordsInspectorDetailsPane::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    view->setFont(settings.preferences.ScreenFont());
    model->ApplyPreferences(settings, view->font());
    view->Delegate()->ApplyPreferences(settings.preferences);
    RestoreWidths();
    view->viewport()->update();
}

void CRecordsInspectorDetailsPane::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    CRecordsInspectorPane::ApplyDocumentSettings(settings);
    UpdateDetails();
    RestoreWidths();
    view->viewport()->update();
}

void CRecordsInspectorDetailsPane::RestoreWidths()
{
    // Widths set here are not the user's: only the user's are kept.
    CCmnSignalsLock lock(this);
    CRecordModelTableView::RestoreColumnWidthsByIndex(view, columnWidths);
    // "Field" fits its labels unless the user gave it a width: the rows are properties, a few dozen at most, and
    // the default width cut labels such as "#Offspring Female, Females".
    if (!columnWidths.contains(0) && view->model()->columnCount() > 0)
        view->resizeColumnToContents(0);
}

void CRecordsInspectorDetailsPane::Slot_LayoutChangeComplete_Model()
{
    RestoreWidths();
}

void CRecordsInspectorDetailsPane::Slot_sectionResized_View_HorizontalHeader(int nViewCol, int, int nNewSize)
{
    if (!SignalsLocked() && nViewCol >= 0)
        columnWidths.insert(nViewCol, qint16(qBound(0, nNewSize, 32767)));
}

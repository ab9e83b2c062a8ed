#pragma once

#include "RecordsInspectorPane.h"

#include "CmnPrintButtonSet.h"

#include <QHash>

class CCmnPushButton;
class CRecordPropertyModelTableView;
class CRecordSetPropertyModel;

// The properties of the source records side by side: a row per property, a column per record in the order
// given ("Record Details", or "Detailed Stats" of statistics records). It requests no analysis itself: the
// property model asks for computed values as they are painted, for the columns in view only, so that the source
// "All Records" of a million animals opens and scrolls at once. Column widths by column number live among the
// hidden preferences under the prefix followed by "_settings".
class CRecordsInspectorDetailsPane : public CRecordsInspectorPane
{
    Q_OBJECT
public:
    CRecordsInspectorDetailsPane(const QString& settingsPrefix, ERecordType recordType,
                                 const QSharedPointer<CRecordSet>& recordSet, const DocumentGeneralSettings& settings,
                                 bool details, QWidget* parent = nullptr);
    // Stores the widths; the model and view withdraw from the record set before they go.
    ~CRecordsInspectorDetailsPane() override;

    void SetSourceRecords(const QString& caption, const QVector<qint32>& records, qint32 marker) override;
    void ApplyPreferences(const PreferenceAndHighlightSettings& settings) override;
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings) override;

    // Whether the pane shows records' details (true) or a statistics record's (false).
    bool IsRecordDetails() const { return details; }
    const QVector<qint32>& SourceRecords() const { return sourceRecords; }
    qint32 MarkerRecord() const { return markerRecord; }
    const QHash<qint32, qint16>& ColumnWidths() const { return columnWidths; }
    CRecordPropertyModelTableView* View() const { return view; }
    CRecordSetPropertyModel* Model() const { return model; }
    CCmnPushButton* ExportButton() const { return exportButton; }
    const CmnPrintButtonSet& PrintButtons() const { return printButtons; }

public slots:
    void Slot_clicked_Export(bool);
    void Slot_triggered_Print();
    void Slot_triggered_PrintPreview();

private slots:
    void Slot_LayoutChangeComplete_Model();
    void Slot_sectionResized_View_HorizontalHeader(int nViewCol, int nOldSize, int nNewSize);

private:
    // The model's rows and columns from the source records and the document's details codes.
    void UpdateDetails();
    void RestoreWidths();
    QString WidthsKey() const;

    bool details = true;
    CRecordPropertyModelTableView* view = nullptr;
    CRecordSetPropertyModel* model = nullptr;
    QVector<qint32> sourceRecords;
    qint32 markerRecord = 0;
    QHash<qint32, qint16> columnWidths;
    CCmnPushButton* exportButton = nullptr;
    CmnPrintButtonSet printButtons;
};

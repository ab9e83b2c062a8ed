#pragma once

#include "CmnBitArray.h"
#include "CmnControls.h"
#include "CmnMaskComboGroup.h"
#include "PreferenceSettings.h"
#include "RecordTypes.h"

#include <QHash>
#include <QItemSelection>
#include <QSharedPointer>
#include <QVector>

#include <memory>

class CCmnLabel;
class CCmnLineEdit;
class CCmnPushButton;
class CRecordSet;
class QAction;
class QBoxLayout;
class QTimer;
class CRecordSetSummaryModel;
class CRecordSummaryModelTableView;
struct DocumentGeneralSettings;
struct DocumentSettings;

// The record listing of one record type: the table of its records with a filter bar ("Restrict To" or
// "Include" and one combo per filter group), "Tagged only", a find bar, tags and a marker. It keeps the
// current record, the marker, the tagged listed records and the listed order, and signals each change.
// The tagged and ordered lists are recomputed only when tags, filter or order changed, so that moving the
// selection through a million tagged records stays cheap.
class CRecordSetTableWidget : public CCmnWidget
{
    Q_OBJECT
public:
    // Options: tagging (tags, marker, "Tagged only", "Tag All Matches"), filter bar, find bar.
    enum EOption : quint32 { OptionTagging = 0x1, OptionFilterBar = 0x2, OptionFindBar = 0x4 };

    // The widgets go at the head of the filter bar.
    CRecordSetTableWidget(ERecordType recordType, const QString& settingsPrefix, quint32 options,
                          const QVector<QWidget*>& widgets, QWidget* parent = nullptr);
    ~CRecordSetTableWidget() override;

    // The filter groups of a record type, with the "Choose..." first texts or the "Any ..." ones.
    static CmnMaskComboChoiceGroups BuildFilterChoiceGroups(ERecordType recordType, bool chooseTexts);

    // Installs a record set (null: none) with the stored view state of the document settings. The columns take the
    // widths the user gave them in this document (its file; empty: an untitled one, whose widths last while it is
    // listed), the others fit the rows.
    void SetRecordSet(const QSharedPointer<CRecordSet>& recordSet, const DocumentSettings& settings,
                      const QString& documentFile = QString());
    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    // The document was saved to another file: the widths the user gave the columns go with it.
    void SetDocumentFile(const QString& documentFile);
    // The screen font and number formats; the columns the user did not size fit the new texts.
    void ApplyPreferences(const PreferenceAndHighlightSettings& settings);
    // New column lists from the document's settings, keeping the rows' records and the column widths.
    void ApplyDocumentSettings(const DocumentGeneralSettings& general);
    // Writes the sort state, filter word and (with tagging) tag state into the settings.
    void StoreViewSettings(DocumentSettings* settings) const;

    void TagSelection(bool tag, bool range);
    void SetMarker(bool set);
    void TagAllListed(bool tag);
    void TagRecords(const QVector<qint32>& numbers, bool tag);
    void TagAllFound();
    void FindNext();
    void FindPrevious();
    void FocusFindBox();
    // Selects row 0 when there is no current record and the listing is not empty, then refreshes (forced).
    void ActivateListing();
    // Forgets the listing and empties the model, keeping the record set (statistics rebuild).
    void DetachListing();
    void ReattachListing();
    // Recomputes the current record, marker and tag lists and signals what changed. After a change of rows it
    // first selects the record the user chose again, when it is listed, and brings its row into view if it moved.
    void RefreshState(bool force);

    int SelectedRow() const;
    quint32 Options() const { return options; }
    bool AllowsTagging() const { return options & OptionTagging; }
    bool AllowsFind() const { return options & OptionFindBar; }
    // A record set, the find bar, find text and at least two listed records.
    bool HasFindText() const;
    ERecordType RecordType() const { return recordType; }
    qint32 CurrentRecord() const { return currentRecord; }
    qint32 MarkerRecord() const { return markerRecord; }
    const CCmnBitArray& TaggedSet() const { return taggedSet; }
    const QVector<qint32>& OrderedTaggedRecords() const { return orderedTagged; }
    const QVector<qint32>& OrderedRecords() const { return ordered; }
    const QString& FindText() const { return findText; }
    const QString& SettingsPrefix() const { return settingsPrefix; }
    CRecordSetSummaryModel* Model() const { return model; }
    CRecordSummaryModelTableView* View() const { return view; }
    CCmnCheckBox* TaggedOnlyCheckBox() const { return taggedOnlyBox; }
    CCmnComboBox* FilterModeCombo() const;
    const QVector<CCmnComboBox*>& FilterCombos() const { return filterGroup.Combos(); }
    CCmnLineEdit* FindEdit() const { return findEdit; }
    CCmnPushButton* FindNextButton() const { return findNextButton; }
    CCmnPushButton* FindPreviousButton() const { return findPreviousButton; }
    CCmnPushButton* TagAllMatchesButton() const { return tagAllMatchesButton; }
    CCmnPushButton* ExportButton() const { return exportButton; }
    CCmnPushButton* PrintButton() const { return printButton; }
    // Whether a find or "Tag All Matches" is still looking at rows.
    bool IsFinding() const { return findScan != nullptr; }
    // The rows of the tagged records that are listed, ascending.
    QVector<int> TaggedRowsInOrder() const;

signals:
    void SignalSelectionChanged();
    void SignalMarkerChanged();
    void SignalTaggedIDsChanged();
    void SignalOrderedTaggedIDsChanged();
    void SignalOrderedIDsChanged();
    void SignalFindStateChanged();

protected:
    // The audible refusal of a find or tag request and of a find without a match.
    virtual void Beep();

private slots:
    void Slot_sectionResized_View_HorizontalHeader(int nViewCol, int nOldSize, int nNewSize);
    void Slot_layoutChanged_Model();
    void Slot_RowsReady_Model();
    void Slot_LayoutChangeComplete_Model();
    void Slot_selectionChanged_View(const QItemSelection& selected, const QItemSelection& deselected);
    void Slot_stateChanged_CheckBox_TaggedOnly(int nState);
    void Slot_activated_ComboSelectorGroup_FilterRelaxedOrRestrictive(int nIndex);
    void Slot_activated_ComboSelectorGroup_Filter(int nIndex);
    void Slot_textChanged_Find(const QString& text);
    void Slot_returnPressed_Find();
    void Slot_clicked_FindNext(bool checked);
    void Slot_clicked_FindPrev(bool checked);
    void Slot_clicked_FindTagAll(bool checked);

public slots:
    void Slot_triggered_Export();
    void Slot_triggered_ExportTagged();
    void Slot_triggered_Print();
    void Slot_triggered_PrintTagged();
    void Slot_triggered_PrintPreview();
    void Slot_triggered_PrintPreviewTagged();

private:
    void BuildLayout(const QVector<QWidget*>& widgets);
    void BuildExportAndPrintRow(QBoxLayout* layout);
    void UpdateExportAndPrint();
    // Whether to go on while the engine still computes (asked only then).
    bool ContinueDespiteCalculations();
    // The tagged rows, or a warning and false when none is listed.
    bool TaggedRowsOrWarn(QVector<int>* rows);
    void PrintListing(bool tagged, bool preview);
    void EnableControls(bool enabled);
    void UpdateFindButtons();
    void ForgetOrders();
    // Reorders the rows after a change of filter, tags or "Tagged only" and refreshes when the outermost
    // rebuild ends.
    void RebuildListing(bool listingChanged);
    void ReorderModel();
    // Selects the record the user chose when the rows changed under it, and shows its row if it moved.
    void KeepChosenRecord();
    void ForgetChosenRecord();
    // Selects a row and, unless it is wholly in view, scrolls it to the middle of the view, keeping the columns
    // where they are.
    void ShowRow(int row);
    void FindStep(int direction);
    // Goes on with the find under way for a slice; again after events until it ends.
    void ContinueFind();
    bool FindChecks() const;
    quint32 FindColumnCode() const;
    // Stores the widths the user gave the columns under the document's file.
    void WriteColumnWidths() const;
    // Takes the widths the user gave the columns of the document: kept when the same record set is listed again,
    // else those stored for its file.
    void ReadColumnWidths(const QString& documentFile, bool sameRecordSet);
    // Sizes the columns for new rows: those the user never sized fit them.
    void RefitColumns();
    // Gives each column the width the user gave it, else the one fitted to its rows, else fits it now.
    void SizeColumns();
    // Fits a column to its contents, and notes the width.
    void FitColumn(int column);

    QSharedPointer<CRecordSet> recordSet;
    QString settingsPrefix;
    quint32 options = 0;
    CRecordSetSummaryModel* model = nullptr;
    CRecordSummaryModelTableView* view = nullptr;
    // The widths the user gave columns by dragging (or double-clicking) their edges, by property code, and the file
    // of the document they were given in. Another document's columns fit its own rows.
    QHash<int, qint16> userWidths;
    QString userWidthsDocument;
    // The widths of the columns fitted to their rows, by property code.
    QHash<int, qint16> fittedWidths;
    // Set while the listing sizes its columns itself: the resizes are not the user's.
    bool sizingColumns = false;
    ERecordType recordType = RecordTypeNone;
    CCmnCheckBox* taggedOnlyBox = nullptr;
    qint32 currentRecord = 0;
    // The record the user chose last (0: none) and its row then (-1: not listed). A filter, "Tagged only" or tags
    // may take it out of the listing for a while: it is selected again when it comes back, unless the user chose
    // another meanwhile. Rows built after events keep the old ones meanwhile, and it is followed when they come.
    qint32 chosenRecord = 0;
    int chosenRow = -1;
    // The listing was activated, or its columns fitted, while its rows were building: the first row is
    // selected, or the columns fitted again, when they are ready.
    bool selectFirstWhenBuilt = false;
    bool fitColumnsWhenBuilt = false;
    qint32 markerRecord = 0;
    int rebuildNesting = 0;
    // Set when tags, filter or order changed: the tag and order lists need recomputing.
    bool listingStale = true;
    CCmnBitArray taggedSet;
    QVector<qint32> orderedTagged;
    QVector<qint32> ordered;
    CCmnMaskComboGroup filterModeGroup;
    CmnMaskComboChoiceGroups filterModeChoices;
    CmnMaskComboChoiceGroups chooseChoices;
    CmnMaskComboChoiceGroups anyChoices;
    CCmnMaskComboGroup filterGroup;
    CCmnLabel* findLabel = nullptr;
    CCmnLineEdit* findEdit = nullptr;
    CCmnPushButton* tagAllMatchesButton = nullptr;
    CCmnPushButton* findNextButton = nullptr;
    CCmnPushButton* findPreviousButton = nullptr;
    CCmnPushButton* exportButton = nullptr;
    CCmnPushButton* printButton = nullptr;
    QAction* exportListedAction = nullptr;
    QAction* exportTaggedAction = nullptr;
    QAction* printListedAction = nullptr;
    QAction* previewListedAction = nullptr;
    QAction* printTaggedAction = nullptr;
    QAction* previewTaggedAction = nullptr;
    QString findText;
    // A find (or "Tag All Matches") under way: a million records are looked at in slices between events.
    struct CFindScan;
    std::unique_ptr<CFindScan> findScan;
    QTimer* findTimer = nullptr;
    PreferenceAndHighlightSettings preferences;
};

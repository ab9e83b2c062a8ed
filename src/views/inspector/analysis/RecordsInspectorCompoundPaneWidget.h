#pragma once

#include "RecordsInspectorTaskEnabledDisplayPaneWidget.h"

#include "DocumentSettings.h"

#include "CmnPrintButtonSet.h"

#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QVector>

class CCmnCheckBox;
class CCmnComboBox;
class CCmnPushButton;
class CCmnStackedWidget;
class CRecordGroupSummaryModel;
class CRecordPropertyModelTableView;
class CRecordSetExtendedWorkResults_CoefficientMatrixBase;
class CRecordSetExtendedWorkResults_RecordGroup;
class CRecordSetMatrixTableModel;
class CRecordSetMatrixTableView;
class CRecordSetPropertyModel;
class CRecordSummaryModelTableView;
class QHBoxLayout;
class QItemSelection;
struct CMatrixSortKey;

// The frame of the inspector's analyses that show tables: a coefficient matrix (ordered, transposed, colour coded,
// rows and columns marked by their headers), a results list of records, or both under a "View:" combo, and beside
// them the properties of the record(s) behind the current cell or row. The subclass names its items, puts its own
// controls into the controls row, calls BuildCompoundLayout and fills the list (ClearPlot) from its results.
//
// A matrix may have millions of cells: nothing here works per cell, and columns are fitted to their contents only
// in small matrices.
class CRecordsInspectorCompoundPaneWidget : public CRecordsInspectorTaskEnabledDisplayPaneWidget
{
    Q_OBJECT
public:
    // The parts the widget has, fixed at construction.
    enum EOptionFlag : int {
        // The matrix, "Color coded" and "Export Matrix".
        OptionMatrix = 0x1,
        // "Order <columns>:" and "Order <rows>:".
        OptionOrderCombos = 0x2,
        // "Ancestors: " and the request's "ANCESTORGENERATIONS".
        OptionAncestryGenerations = 0x4,
        // The results list, "Export Results" and its print buttons.
        OptionResultsList = 0x8,
        // The details of the current cell's or row's records, "Export Details" and its print buttons.
        OptionDetails = 0x10,
        // A check box that transposes the matrix while unchecked.
        OptionTransposeCheckBox = 0x20,
        // "<columns> in:" "Rows"/"Columns" in place of the check box.
        OptionTransposeCombo = 0x40
    };

    // A way to order an axis of the matrix: kind 0 with value -1 keeps the results' order; a value of 0 or more
    // orders by the values against that results row or column; a negative value with a kind orders by the
    // property of that code.
    struct SortChoice
    {
        int kind = 0;
        int value = -1;
        QString name;
    };

    // Columns of the matrix view are fitted to their contents only below this many cells.
    static constexpr qint64 MaxFittedCells = 100000;

    CRecordsInspectorCompoundPaneWidget(int optionFlags, const QString& name, ERecordType recordType,
                                        const QSharedPointer<CRecordSet>& recordSet,
                                        const DocumentGeneralSettings& settings, QWidget* parent = nullptr,
                                        int frameFlags = 0);
    // Writes the column widths of the list and of the details.
    ~CRecordsInspectorCompoundPaneWidget() override;

    void ApplyPreferences(const PreferenceAndHighlightSettings& settings) override;
    void ApplyDocumentSettings(const DocumentGeneralSettings& settings) override;
    void Repaint() override;
    QString StatusText(bool* error) const override;

    int OptionFlags() const { return optionFlags; }
    const DocumentGeneralSettings& DocumentSettings() const { return documentSettings; }

    // The parts; null when the options leave them out.
    CRecordSetMatrixTableModel* MatrixModel() const { return matrixModel; }
    CRecordSetMatrixTableView* MatrixView() const { return matrixView; }
    CRecordGroupSummaryModel* ListModel() const { return listModel; }
    CRecordSummaryModelTableView* ListView() const { return listView; }
    CRecordSetPropertyModel* DetailsModel() const { return detailsModel; }
    CRecordPropertyModelTableView* DetailsView() const { return detailsView; }
    CCmnStackedWidget* Stack() const { return stack; }
    CCmnComboBox* ViewCombo() const { return viewCombo; }
    CCmnComboBox* AncestryCombo() const { return ancestryCombo; }
    CCmnComboBox* OrderCombo(bool rows) const { return rows ? rowOrderCombo : columnOrderCombo; }
    CCmnCheckBox* TransposeCheckBox() const { return transposeCheckBox; }
    CCmnComboBox* TransposeCombo() const { return transposeCombo; }
    CCmnCheckBox* ColorCodedCheckBox() const { return colorCodedCheckBox; }
    CCmnPushButton* ExportMatrixButton() const { return exportMatrixButton; }
    CCmnPushButton* ExportResultsButton() const { return exportResultsButton; }
    CCmnPushButton* ExportDetailsButton() const { return exportDetailsButton; }
    const QVector<SortChoice>& SortChoices(bool rows) const { return rows ? rowChoices : columnChoices; }
    // Column widths of the list by property code and of the details by column index.
    const QHash<int, qint16>& ListWidths() const { return listWidths; }
    const QHash<int, qint16>& DetailsWidths() const { return detailsWidths; }

    // The keys of the stored widths of the list and of the details.
    static QString ListWidthsKey(const QString& name);
    static QString DetailsWidthsKey(const QString& name);

public slots:
    void Slot_clicked_ExportMatrixModel(bool);
    void Slot_clicked_ExportGroupSummaryModel(bool);
    void Slot_clicked_ExportPropertyModel(bool);
    void Slot_triggered_PrintGroupSummaryModel();
    void Slot_triggered_PrintPreviewGroupSummaryModel();
    void Slot_triggered_PrintPropertyModel();
    void Slot_triggered_PrintPreviewPropertyModel();
    void Slot_activated_ComboBox_StackSelect(int index);
    void Slot_activated_ComboBox_AncestryGenerations(int index);
    void Slot_stateChanged_CheckBox_MatrixModelColorCoding(int state);
    void Slot_stateChanged_CheckBox_MatrixModelTranspose(int state);
    void Slot_activated_ComboBox_MatrixModelTranspose(int index);
    void Slot_activated_ComboBox_MatrixModelSortRole(int index);
    void Slot_HeaderSectionClicked_MatrixView(Qt::Orientation orientation, int section);
    void Slot_selectionChanged_MatrixView(const QItemSelection& selected, const QItemSelection& deselected);
    void Slot_selectionChanged_GroupSummaryView(const QItemSelection& selected, const QItemSelection& deselected);
    void Slot_layoutChanged_MatrixModel();
    void Slot_layoutChanged_GroupSummaryModel();
    void Slot_LayoutChangeComplete_GroupSummaryModel();
    void Slot_LayoutChangeComplete_PropertyModel();
    void Slot_ResultsChanged_GroupSummaryModel();
    void Slot_RowsReady_GroupSummaryModel();
    void Slot_sectionResized_GroupSummaryView_HorizontalHeader(int logicalIndex, int oldSize, int newSize);
    void Slot_sectionResized_PropertyView_HorizontalHeader(int logicalIndex, int oldSize, int newSize);

protected:
    // The words of the matrix's row and column items ("Row", "Rows", "Column", "Columns" until set); before
    // BuildCompoundLayout.
    void SetItemWords(const QString& rowSingular, const QString& rowPlural, const QString& columnSingular,
                      const QString& columnPlural);
    // Captions of the details' two records: the column's (record 1) and the row's (record 2).
    void SetRecordCaptions(const QString& columnCaption, const QString& rowCaption);
    const QString& RowWord(bool plural) const { return plural ? rowPlural : rowSingular; }
    const QString& ColumnWord(bool plural) const { return plural ? columnPlural : columnSingular; }
    const QString& RecordCaption(int record) const { return record == 1 ? columnCaption : rowCaption; }
    // Whether the matrix (true, the default) or the list shows first; before BuildCompoundLayout.
    void SetStartOnMatrix(bool onMatrix) { startOnMatrix = onMatrix; }
    // The range of colour coding and the offset added to diagonal values (0, 1 and 0 until set).
    void SetColourRange(double minimum, double maximum, double diagonalOffset);

    // Builds the parts, lays out the frame around the subclass's controls row and sets the controls up.
    void BuildCompoundLayout(QHBoxLayout* controlsRow);

    void Refresh() override;
    void ClearResults() override;
    void ShowResults() override;
    QMap<QString, QVariant> TaskParameters() const override;
    // Hands the results' matrix to the matrix model and refreshes the order combos.
    virtual void BuildPlot();
    // Fills the list from the results (SetListResults); nothing here.
    virtual void ClearPlot() {}
    // The matrix of the results; by default the results of the first request when they are one.
    virtual QSharedPointer<const CRecordSetExtendedWorkResults_CoefficientMatrixBase> MatrixResults() const;
    // The orderings the results offer for the rows (else the columns), between "Default" and the properties: by
    // default the values against each named (non-record) entry of the other side.
    virtual QVector<SortChoice> ResultsSortChoices(bool rows) const;
    // The records whose details a row of the list shows: by default the row's record.
    virtual QVector<qint32> ListRowRecords(int row) const;

    // Shows a record group in the list (null: none) and announces it as new results.
    void SetListResults(const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& results);
    // Fits the matrix view's columns to their contents when the matrix is small enough; true when fitted.
    bool FitMatrixColumns();

private:
    void BuildMatrixPart(QWidget* page);
    void BuildListPart(QWidget* page);
    QWidget* BuildDetailsPart();
    void SetUpControls();
    void ReadViewState();
    void WriteViewState() const;
    void FillOrderCombos();
    void FillOrderCombo(CCmnComboBox* combo, QVector<SortChoice>& choices, bool rows);
    CMatrixSortKey SortKeyOf(bool rows) const;
    void ApplyColourCoding();
    void ApplyTransposition(bool transposed);
    bool ShowsPage(int page) const;
    void ShowMatrixCellDetails();
    void ShowListRowDetails();
    void ShowDetails(ERecordType type, const QVector<qint32>& records);
    // "Export Details" and its print buttons.
    void EnableDetailsExport(bool enabled);
    // "Export Matrix" whenever the matrix has cells, "Export Results" and its print buttons whenever the list has
    // rows: on with new results, off again once they are cleared (a source with no record).
    void EnableResultsExport();
    // Chooses the list's first row, or none when there is no row, without treating it as the user's choice.
    void ChooseFirstListRow();
    QVector<quint32> DetailsCodes(ERecordType type) const;
    void SetListColumnCodes();

    int optionFlags;
    DocumentGeneralSettings documentSettings;
    QString rowSingular;
    QString rowPlural;
    QString columnSingular;
    QString columnPlural;
    QString columnCaption;
    QString rowCaption;
    bool startOnMatrix = true;
    double colourMinimum = 0.0;
    double colourMaximum = 1.0;
    double diagonalOffset = 0.0;
    QVector<SortChoice> columnChoices;
    QVector<SortChoice> rowChoices;
    qint32 selectedListRecord = 0;
    // What the details show, so that a selection of the same records rebuilds nothing.
    ERecordType shownType = RecordTypeNone;
    QVector<qint32> shownRecords;
    QHash<int, qint16> listWidths;
    QHash<int, qint16> detailsWidths;

    CRecordSetMatrixTableModel* matrixModel = nullptr;
    CRecordSetMatrixTableView* matrixView = nullptr;
    CRecordGroupSummaryModel* listModel = nullptr;
    CRecordSummaryModelTableView* listView = nullptr;
    CRecordSetPropertyModel* detailsModel = nullptr;
    CRecordPropertyModelTableView* detailsView = nullptr;
    CCmnStackedWidget* stack = nullptr;
    CCmnComboBox* viewCombo = nullptr;
    CCmnComboBox* ancestryCombo = nullptr;
    CCmnComboBox* columnOrderCombo = nullptr;
    CCmnComboBox* rowOrderCombo = nullptr;
    CCmnCheckBox* transposeCheckBox = nullptr;
    CCmnComboBox* transposeCombo = nullptr;
    CCmnCheckBox* colorCodedCheckBox = nullptr;
    CCmnPushButton* exportMatrixButton = nullptr;
    CCmnPushButton* exportResultsButton = nullptr;
    CCmnPushButton* exportDetailsButton = nullptr;
    CmnPrintButtonSet resultsPrint;
    CmnPrintButtonSet detailsPrint;
};

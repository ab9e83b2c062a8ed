/*
 * Shows the results of an analysis as a matrix, a list of records, or both on two pages, with an
 * optional table of details for the chosen cell or row. The option flags decide which parts
 * BuildCompoundLayout creates, so the methods shared by all kinds of pane test the pointers of the
 * parts. ShowResults clears the models, and BuildPlot puts the matrix of Results(0) in. Selections
 * and layout changes lead through ShowMatrixCellDetails or ShowListRowDetails to ShowDetails,
 * which skips records it already shows. Column widths are read at construction and written at
 * destruction.
 */
#include "RecordsInspectorCompoundPaneWidget.h"

#include "RecordTableExport.h"

#include "RequestParameterCombos.h"

#include "MatrixTableModel.h"
#include "MatrixTableView.h"
#include "OurDelegate.h"
#include "RecordGroupSummaryModel.h"
#include "RecordSetPropertyModel.h"
#include "RecordTableViews.h"
#include "ViewPropertyCodes.h"

#include "CoefficientMatrixResults.h"

#include "PropertyCodeNames.h"
#include "PropertyCodes.h"
#include "RecordSet.h"

#include "CmnControls.h"
#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace {

// Pages of the stack and items of the "View:" combo.
constexpr int kMatrixPage = 0;
// The numbers are stack indexes and combo indexes at once, so BuildCompoundLayout has to add the
// pages, and SetUpControls the items "Matrix" and "List", in this order.
constexpr int kListPage = 1;
// Items of the "<columns> in:" combo.
constexpr int kInRows = 0;
constexpr int kInColumns = 1;
// The hue of colour-coded cells.
constexpr int kColourHue = 240;
// The ancestry combo's default depth.
constexpr int kDefaultAncestorGenerations = 6;

// Properties of the main listing that order an axis: below the first group step every code does; above it, codes
// whose bits 2 or 3 name a qualifier (a statistic, a side of a relation) are no property of their own.
bool OrdersAxis(quint32 code)
{
    // 0xC covers bits 2 and 3: from the step upwards a code ending in hex 1 or 3 passes, while one
    // ending in 4, 8 or E is left out.
    return code < PropertyCodeGroupStep || (code & 0xC) == 0;
}

} // namespace

// No view exists after construction: the words and the colour range are to be set first, and then
// BuildCompoundLayout is called, which reads them. The default words give labels such as "Order
// columns:".
CRecordsInspectorCompoundPaneWidget::CRecordsInspectorCompoundPaneWidget(
    int optionFlags, const QString& name, ERecordType recordType, const QSharedPointer<CRecordSet>& recordSet,
    const DocumentGeneralSettings& settings, QWidget* parent, int frameFlags)
    : CRecordsInspectorTaskEnabledDisplayPaneWidget(1, name, recordType, recordSet, parent, frameFlags)
    , optionFlags(optionFlags)
    , documentSettings(settings)
    , rowSingular(tr("Row"))
    , rowPlural(tr("Rows"))
    , columnSingular(tr("Column"))
    , columnPlural(tr("Columns"))
    , columnCaption(tr("Column"))
    , rowCaption(tr("Row"))
{
    ReadViewState();
}

CRecordsInspectorCompoundPaneWidget::~CRecordsInspectorCompoundPaneWidget()
{
    WriteViewState();
    const CCmnSignalsLock lock(this);
    // Hints and queued work of the views and the details go first, so that no completion is queued for what is
    // going; then nothing more reaches this half-destroyed widget.
    for (QObject* sender : std::initializer_list<QObject*>{matrixModel, matrixView, listModel, detailsModel}) {
        if (sender)
            sender->disconnect(this);
    }
    // The selection model and the headers are senders in their own right, so cutting the views'
    // own signals above does not cover them.
    if (matrixView)
        matrixView->selectionModel()->disconnect(this);
    if (listView) {
        listView->selectionModel()->disconnect(this);
        listView->horizontalHeader()->disconnect(this);
        // The record set is let go after the connections are cut, so that whatever the view
        // signals about it finds no slot here.
        listView->SetRecordSet(QSharedPointer<CRecordSet>());
    }
    if (detailsView) {
        detailsView->horizontalHeader()->disconnect(this);
        detailsView->SetRecordSet(QSharedPointer<CRecordSet>());
        detailsModel->SetRecordSet(QSharedPointer<CRecordSet>());
    }
}

// Both keys start with the pane's name: panes of the same name share their widths, and a changed
// name or suffix no longer finds the widths stored before.
QString CRecordsInspectorCompoundPaneWidget::ListWidthsKey(const QString& name)
{
    return name + QStringLiteral("_groupsummaryview_settings");
}

QString CRecordsInspectorCompoundPaneWidget::DetailsWidthsKey(const QString& name)
{
    return name + QStringLiteral("_propertyview_settings");
}

void CRecordsInspectorCompoundPaneWidget::ReadViewState()
{
    const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (!hidden)
        return;
    // A block of another kind or version leaves the widths empty.
    CColumnWidths codeWidths;
    // The list's widths belong to property codes and survive a change of column order, while the
    // details' widths belong to column positions; the two blocks therefore have formats of their
    // own.
    if (RestoreListingViewState(&codeWidths, hidden->value(ListWidthsKey(Name())).toByteArray())) {
        for (auto it = codeWidths.cbegin(); it != codeWidths.cend(); ++it)
            listWidths.insert(int(it.key()), it.value());
    }
    CViewShortHash columnWidths;
    if (LoadViewShortHash(&columnWidths, hidden->value(DetailsWidthsKey(Name())).toByteArray()))
        detailsWidths = columnWidths;
}

void CRecordsInspectorCompoundPaneWidget::WriteViewState() const
{
    QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (!hidden)
        return;
    // A pane without a list or without details leaves the stored entry of that part as it is,
    // instead of replacing it with an empty one.
    if (optionFlags & OptionResultsList) {
        CColumnWidths codeWidths;
        for (auto it = listWidths.cbegin(); it != listWidths.cend(); ++it)
            codeWidths.insert(quint32(it.key()), it.value());
        hidden->insert(ListWidthsKey(Name()), WriteColumnWidths(codeWidths));
    }
    if (optionFlags & OptionDetails)
        hidden->insert(DetailsWidthsKey(Name()), SaveViewShortHash(detailsWidths));
}

// Has to be called before BuildCompoundLayout: the labels and check box texts take the words once,
// when BuildMatrixPart creates them.
void CRecordsInspectorCompoundPaneWidget::SetItemWords(const QString& newRowSingular, const QString& newRowPlural,
                                                       const QString& newColumnSingular,
                                                       const QString& newColumnPlural)
{
    rowSingular = newRowSingular;
    rowPlural = newRowPlural;
    columnSingular = newColumnSingular;
    columnPlural = newColumnPlural;
}

void CRecordsInspectorCompoundPaneWidget::SetRecordCaptions(const QString& newColumnCaption,
                                                            const QString& newRowCaption)
{
    columnCaption = newColumnCaption;
    rowCaption = newRowCaption;
}

// Stores the range without touching the model. It takes effect with the next SetColourCoding call,
// made by ShowResults and ApplyColourCoding.
void CRecordsInspectorCompoundPaneWidget::SetColourRange(double minimum, double maximum, double offset)
{
    colourMinimum = minimum;
    colourMaximum = maximum;
    diagonalOffset = offset;
}

// Creates the parts the option flags ask for, hands them to SetFrameLayout and fills the controls.
// It is to run once, after the words are set: another call would make new widgets and overwrite
// the pointers to the old ones.
void CRecordsInspectorCompoundPaneWidget::BuildCompoundLayout(QHBoxLayout* controlsRow)
{
    const CCmnSignalsLock lock(this);
    // The stack and the "View:" combo are made when there are two pages to switch between. With
    // one part there is no stack, and ShowsPage goes by which view exists.
    const bool both = (optionFlags & OptionMatrix) && (optionFlags & OptionResultsList);
    QWidget* content = nullptr;
    if (both) {
        stack = new CCmnStackedWidget(this);
        auto* matrixPage = new QWidget(stack);
        auto* listPage = new QWidget(stack);
        BuildMatrixPart(matrixPage);
        BuildListPart(listPage);
        stack->addWidget(matrixPage);
        stack->addWidget(listPage);
        viewCombo = new CCmnComboBox(this);
        viewCombo->setObjectName(Name() + QStringLiteral("_ResultsView"));
        connect(viewCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_StackSelect);
        controlsRow->addWidget(new CCmnLabel(tr("View:"), this));
        controlsRow->addWidget(viewCombo);
        content = stack;
    } else {
        content = new QWidget(this);
        if (optionFlags & OptionMatrix)
            BuildMatrixPart(content);
        else if (optionFlags & OptionResultsList)
            BuildListPart(content);
    }
    if (optionFlags & OptionAncestryGenerations) {
        ancestryCombo = new CCmnComboBox(this);
        ancestryCombo->setObjectName(Name() + QStringLiteral("_Ancestors"));
        connect(ancestryCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_AncestryGenerations);
        controlsRow->addWidget(new CCmnLabel(tr("Ancestors: "), this));
        controlsRow->addWidget(ancestryCombo);
    }
    QWidget* details = (optionFlags & OptionDetails) ? BuildDetailsPart() : nullptr;
    SetFrameLayout(controlsRow, content, details);
    // Comes last, since it fills and enables the controls made above and clears the models behind
    // them.
    SetUpControls();
}

void CRecordsInspectorCompoundPaneWidget::BuildMatrixPart(QWidget* page)
{
    matrixModel = new CRecordSetMatrixTableModel(this);
    matrixView = new CRecordSetMatrixTableView(page);
    matrixView->setObjectName(Name() + QStringLiteral("_matrixview"));
    matrixView->setModel(matrixModel);
    connect(matrixModel, &QAbstractItemModel::layoutChanged, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_layoutChanged_MatrixModel);
    connect(matrixView, &CRecordSetMatrixTableView::SignalHeaderSectionClicked, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_HeaderSectionClicked_MatrixView);
    // setModel gives the view a new selection model, so this connection comes after it; another
    // setModel later would leave the slot connected to the old one.
    connect(matrixView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_selectionChanged_MatrixView);

    auto* options = new QHBoxLayout;
    if (optionFlags & OptionOrderCombos) {
        columnOrderCombo = new CCmnComboBox(page);
        rowOrderCombo = new CCmnComboBox(page);
        columnOrderCombo->setObjectName(Name() + QStringLiteral("_OrderColumns"));
        rowOrderCombo->setObjectName(Name() + QStringLiteral("_OrderRows"));
        for (CCmnComboBox* combo : {columnOrderCombo, rowOrderCombo}) {
            const QString& plural = combo == rowOrderCombo ? rowPlural : columnPlural;
            options->addWidget(new CCmnLabel(tr("Order %1:").arg(plural.toLower()), page));
            options->addWidget(combo);
            connect(combo, QOverload<int>::of(&QComboBox::activated), this,
                    &CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_MatrixModelSortRole);
        }
    }
    // The check box wins when both transposition flags are set, so at most one of the two controls
    // exists.
    if (optionFlags & OptionTransposeCheckBox) {
        transposeCheckBox = new CCmnCheckBox(columnPlural == QLatin1String("Columns")
                                                 ? tr("Transpose")
                                                 : tr("%1 in columns").arg(columnPlural),
                                             page);
        transposeCheckBox->setObjectName(Name() + QStringLiteral("_Transpose"));
        connect(transposeCheckBox, &QCheckBox::stateChanged, this,
                &CRecordsInspectorCompoundPaneWidget::Slot_stateChanged_CheckBox_MatrixModelTranspose);
        options->addWidget(transposeCheckBox);
    } else if (optionFlags & OptionTransposeCombo) {
        transposeCombo = new CCmnComboBox(page);
        transposeCombo->setObjectName(Name() + QStringLiteral("_ColumnsIn"));
        connect(transposeCombo, QOverload<int>::of(&QComboBox::activated), this,
                &CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_MatrixModelTranspose);
        options->addWidget(new CCmnLabel(tr("%1 in:").arg(columnPlural), page));
        options->addWidget(transposeCombo);
    }
    // Made for each matrix without an option flag of its own, so code that finds matrixModel set
    // may use this box without another test.
    colorCodedCheckBox = new CCmnCheckBox(tr("Color coded"), page);
    colorCodedCheckBox->setObjectName(Name() + QStringLiteral("_ColorCoded"));
    connect(colorCodedCheckBox, &QCheckBox::stateChanged, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_stateChanged_CheckBox_MatrixModelColorCoding);
    options->addWidget(colorCodedCheckBox);
    options->addStretch(1);

    // Enabled while a matrix with cells is shown (EnableResultsExport).
    exportMatrixButton = new CCmnPushButton(tr("Export Matrix"), page);
    exportMatrixButton->setObjectName(Name() + QStringLiteral("_ExportMatrix"));
    exportMatrixButton->setEnabled(false);
    connect(exportMatrixButton, &QPushButton::clicked, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_clicked_ExportMatrixModel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportMatrixButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(matrixView, 1);
    layout->addLayout(options);
    layout->addLayout(buttons);
}

void CRecordsInspectorCompoundPaneWidget::BuildListPart(QWidget* page)
{
    listModel = new CRecordGroupSummaryModel(this);
    listModel->SetRecordSet(RecordSet());
    listView = new CRecordSummaryModelTableView(Name() + QStringLiteral("_groupsummaryview"), page);
    listView->setObjectName(Name() + QStringLiteral("_groupsummaryview"));
    listView->setModel(listModel);
    listView->setSortingEnabled(true);
    // Enabling sorting sorts by the header's initial indicator, descending: the results start in their order.
    listModel->SetSortKey(ResultNumberCode, Qt::AscendingOrder);
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    listView->SetRecordSet(RecordSet());
    connect(listModel, &QAbstractItemModel::layoutChanged, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_layoutChanged_GroupSummaryModel);
    connect(listModel, &COurModel::SignalLayoutChangeComplete, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_LayoutChangeComplete_GroupSummaryModel);
    connect(listModel, &CRecordGroupSummaryModel::SignalResultsChanged, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_ResultsChanged_GroupSummaryModel);
    connect(listModel, &CRecordSummaryModel::SignalRowsReady, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_RowsReady_GroupSummaryModel);
    connect(listView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_sectionResized_GroupSummaryView_HorizontalHeader);
    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_selectionChanged_GroupSummaryView);

    exportResultsButton = new CCmnPushButton(tr("Export Results"), page);
    exportResultsButton->setEnabled(false);
    connect(exportResultsButton, &QPushButton::clicked, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_clicked_ExportGroupSummaryModel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportResultsButton);
    // The SLOT() names are matched as text at run time: renaming one of these slots without
    // changing the text here still compiles, but the connection fails.
    buttons->addWidget(resultsPrint.Create(page, this, SLOT(Slot_triggered_PrintGroupSummaryModel()),
                                           SLOT(Slot_triggered_PrintPreviewGroupSummaryModel())));
    resultsPrint.SetTexts(tr("Results"));
    exportResultsButton->setObjectName(Name() + QStringLiteral("_ExportResults"));
    resultsPrint.button->setObjectName(Name() + QStringLiteral("_PrintResults"));
    resultsPrint.SetEnabled(false);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(listView, 1);
    layout->addLayout(buttons);
}

QWidget* CRecordsInspectorCompoundPaneWidget::BuildDetailsPart()
{
    auto* page = new QWidget(this);
    detailsModel = new CRecordSetPropertyModel(Name() + QStringLiteral("_propertymodel"), this);
    detailsModel->SetRecordSet(RecordSet());
    detailsView = new CRecordPropertyModelTableView(Name() + QStringLiteral("_propertyview"), page);
    detailsView->setObjectName(Name() + QStringLiteral("_propertyview"));
    detailsView->setModel(detailsModel);
    detailsView->SetRecordSet(RecordSet());
    connect(detailsModel, &COurModel::SignalLayoutChangeComplete, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_LayoutChangeComplete_PropertyModel);
    connect(detailsView->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_sectionResized_PropertyView_HorizontalHeader);

    exportDetailsButton = new CCmnPushButton(tr("Export Details"), page);
    // Export and printing stay off until ShowDetails has put records with rows into the model.
    exportDetailsButton->setEnabled(false);
    connect(exportDetailsButton, &QPushButton::clicked, this,
            &CRecordsInspectorCompoundPaneWidget::Slot_clicked_ExportPropertyModel);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportDetailsButton);
    buttons->addWidget(detailsPrint.Create(page, this, SLOT(Slot_triggered_PrintPropertyModel()),
                                           SLOT(Slot_triggered_PrintPreviewPropertyModel())));
    detailsPrint.SetTexts(tr("Details"));
    exportDetailsButton->setObjectName(Name() + QStringLiteral("_ExportDetails"));
    detailsPrint.button->setObjectName(Name() + QStringLiteral("_PrintDetails"));
    detailsPrint.SetEnabled(false);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(detailsView, 1);
    layout->addLayout(buttons);
    return page;
}

void CRecordsInspectorCompoundPaneWidget::SetUpControls()
{
    // setChecked emits stateChanged; the lock keeps the slots from taking these settings for the
    // user's choices.
    const CCmnSignalsLock lock(this);
    for (CCmnComboBox* combo : {viewCombo, ancestryCombo, columnOrderCombo, rowOrderCombo, transposeCombo}) {
        if (combo)
            combo->clear();
    }
    for (CCmnCheckBox* box : {transposeCheckBox, colorCodedCheckBox}) {
        if (box)
            box->setChecked(false);
    }
    ClearResults();
    Repaint();
    const bool enabled = bool(RecordSet());
    if (enabled) {
        if (ancestryCombo)
            FillGenerationsCombo(ancestryCombo, true, kDefaultAncestorGenerations);
        if (colorCodedCheckBox) {
            colorCodedCheckBox->setChecked(true);
            // The slot of the check box is locked out here, so the colour coding is passed to the
            // model by hand.
            ApplyColourCoding();
        }
        FillOrderCombos();
        // Checked stands for the results' own orientation, as does "Columns" in the combo below,
        // and neither setting reaches SetTranspose from here.
        if (transposeCheckBox)
            transposeCheckBox->setChecked(true);
        if (transposeCombo) {
            transposeCombo->addItem(tr("Rows"));
            transposeCombo->addItem(tr("Columns"));
            transposeCombo->setCurrentIndex(kInColumns);
        }
        if (viewCombo) {
            viewCombo->addItem(tr("Matrix"));
            viewCombo->addItem(tr("List"));
            viewCombo->setCurrentIndex(startOnMatrix ? kMatrixPage : kListPage);
            // setCurrentIndex on the combo does not emit activated, so the stack is set to the
            // same page here.
            stack->setCurrentIndex(viewCombo->currentIndex());
        }
        SetListColumnCodes();
    }
    for (QWidget* control : std::initializer_list<QWidget*>{viewCombo, ancestryCombo, columnOrderCombo,
                                                            rowOrderCombo, transposeCheckBox, transposeCombo,
                                                            colorCodedCheckBox}) {
        if (control)
            control->setEnabled(enabled);
    }
}

// The codes depend on the document settings, so ApplyDocumentSettings calls this again. The three
// kinds are handed over apart, unlike in DetailsCodes, which joins them into one list.
void CRecordsInspectorCompoundPaneWidget::SetListColumnCodes()
{
    if (!listModel || !RecordSet())
        return;
    QVector<quint32> identity, stored, computed;
    CollectViewPropertyCodes(*RecordSet(), documentSettings, RecordType(), ViewContextMainList, identity, stored,
                             computed);
    listModel->SetColumnCodeLists(identity, stored, computed);
}

QVector<quint32> CRecordsInspectorCompoundPaneWidget::DetailsCodes(ERecordType type) const
{
    QVector<quint32> identity, stored, computed;
    CollectViewPropertyCodes(*RecordSet(), documentSettings, type, ViewContextAllDetails, identity, stored,
                             computed);
    return identity + stored + computed;
}

// --- Order combos ------------------------------------------------------------------------------------------------

QVector<CRecordsInspectorCompoundPaneWidget::SortChoice>
CRecordsInspectorCompoundPaneWidget::ResultsSortChoices(bool rows) const
{
    QVector<SortChoice> choices;
    const auto matrix = MatrixResults();
    if (!matrix)
        return choices;
    // Rows are ordered by their values in a column, columns by theirs in a row: the other side's named entries.
    const qint32 count = rows ? matrix->ColumnCount() : matrix->RowCount();
    // A span is the number of cells one entry takes; qMax keeps a span of 0 from collapsing all
    // positions to 0. With a columnSpan of 2, the entry at index 3 gives a choice with the value
    // 6, its first cell.
    const qint32 span = qMax(1, rows ? matrix->columnSpan : matrix->rowSpan);
    const QMap<qint32, QString>& labels = rows ? matrix->columnLabels : matrix->rowLabels;
    for (qint32 entry = 0; entry < count && !labels.isEmpty(); ++entry) {
        const qint32 id = rows ? matrix->ColumnId(entry) : matrix->RowId(entry);
        const auto label = labels.constFind(id);
        // Entries with a positive id are records and are left out; an id of 0 or below with a
        // label is a named entry. For column ids 12, 15 and -1 with a label for -1 and a span of
        // 1, the only choice has the value 2.
        if (id <= 0 && label != labels.constEnd())
            choices.append({0, entry * span, *label});
    }
    return choices;
}

void CRecordsInspectorCompoundPaneWidget::FillOrderCombos()
{
    if (!(optionFlags & OptionOrderCombos) || !RecordSet())
        return;
    const CCmnSignalsLock lock(this);
    FillOrderCombo(columnOrderCombo, columnChoices, false);
    FillOrderCombo(rowOrderCombo, rowChoices, true);
}

// Rebuilds the choices in step with the combo's items, so that an item's index is also the index
// of its SortChoice. The kind holds a property code, or 0 for the default and the named entries;
// the value holds a cell position, or -1 where none applies.
void CRecordsInspectorCompoundPaneWidget::FillOrderCombo(CCmnComboBox* combo, QVector<SortChoice>& choices,
                                                         bool rows)
{
    // Remembered by its kind and value, because an index may mean something else once the choices
    // are rebuilt.
    const SortChoice current = choices.value(combo->currentIndex());
    choices.clear();
    choices.append({0, -1, tr("Default")});
    choices += ResultsSortChoices(rows);
    // The matrices' entries are individuals.
    QVector<quint32> identity, stored, computed;
    CollectViewPropertyCodes(*RecordSet(), documentSettings, RecordTypeIndividual, ViewContextMainList, identity,
                             stored, computed);
    for (quint32 code : identity + stored + computed) {
        if (OrdersAxis(code))
            choices.append({int(code), -1, ReplaceCaretWithSpace(RecordSet()->GetPropertyHeading(code))});
    }
    combo->clear();
    int currentIndex = 0;
    for (int i = 0; i < choices.size(); ++i) {
        combo->addItem(choices[i].name, i);
        // The first match is kept. A choice of kind 0 and value 6 that the new results no longer
        // offer matches nothing, and index 0, "Default", stays.
        if (currentIndex == 0 && choices[i].kind == current.kind && choices[i].value == current.value)
            currentIndex = i;
    }
    combo->setCurrentIndex(currentIndex);
}

CMatrixSortKey CRecordsInspectorCompoundPaneWidget::SortKeyOf(bool rows) const
{
    const CCmnComboBox* combo = OrderCombo(rows);
    const SortChoice choice = combo ? SortChoices(rows).value(combo->currentIndex()) : SortChoice();
    return CMatrixSortKey{choice.kind, choice.value};
}

// --- Virtual operations -------------------------------------------------------------------------------------------

void CRecordsInspectorCompoundPaneWidget::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    for (COurTableView* view : std::initializer_list<COurTableView*>{matrixView, listView, detailsView}) {
        if (!view)
            continue;
        view->setFont(settings.preferences.ScreenFont());
        // The model gets the font read back from the view, so setFont has to come first.
        static_cast<COurModel*>(view->model())->ApplyPreferences(settings, view->font());
        // The cast holds for the list and the details view, the two other members of the loop; the
        // matrix view has a Delegate() of its own.
        COurDelegate* delegate = view == matrixView ? matrixView->Delegate()
                                                    : static_cast<CRecordModelTableView*>(view)->Delegate();
        delegate->ApplyPreferences(settings.preferences);
        view->viewport()->update();
    }
    FitMatrixColumns();
    CRecordsInspectorTaskEnabledDisplayPaneWidget::ApplyPreferences(settings);
}

void CRecordsInspectorCompoundPaneWidget::ApplyDocumentSettings(const DocumentGeneralSettings& settings)
{
    documentSettings = settings;
    if (!RecordSet())
        return;
    FillOrderCombos();
    SetListColumnCodes();
    if (detailsModel) {
        // The details' columns are rebuilt with the records they show.
        const QVector<qint32> records = shownRecords;
        // Without this, ShowDetails would find the same type and records and return before it
        // rebuilt the columns. If no records were shown, the lists still match and nothing is
        // rebuilt.
        shownRecords.clear();
        ShowDetails(shownType, records);
    }
    Refresh();
}

void CRecordsInspectorCompoundPaneWidget::Refresh()
{
    // The request comes first, so that the status line tells of the state it leaves, "Working..."
    // while Results(0) is still null.
    RequestResults();
    UpdateStatusLine();
}

void CRecordsInspectorCompoundPaneWidget::ClearResults()
{
    if (matrixModel)
        matrixModel->SetResults(RecordSet(), nullptr);
    if (listModel)
        SetListResults(nullptr);
    EnableResultsExport();
    UpdateStatusLine();
}

void CRecordsInspectorCompoundPaneWidget::SetListResults(
    const QSharedPointer<CRecordSetExtendedWorkResults_RecordGroup>& results)
{
    listModel->SetResults(results);
    listModel->Reorder();
    listModel->InvalidateRows();
    listModel->Refresh();
    // Emitted last, since Slot_ResultsChanged_GroupSummaryModel reads row 0 to choose the first
    // record, and that row has to come from the new results in their new order.
    emit listModel->SignalResultsChanged();
}

void CRecordsInspectorCompoundPaneWidget::ShowResults()
{
    if (!Results(0)) {
        ClearResults();
        return;
    }
    if (matrixModel) {
        // The old results leave the model before the colours and the order change, so these
        // settings are not worked out for a matrix about to be replaced; BuildPlot then puts the
        // new one in.
        matrixModel->SetResults(RecordSet(), nullptr);
        matrixModel->SetColourCoding(colorCodedCheckBox->isChecked() ? kColourHue : -1, colourMinimum,
                                     colourMaximum, diagonalOffset);
        if (optionFlags & OptionOrderCombos)
            matrixModel->SortByRole(SortKeyOf(true), SortKeyOf(false));
        BuildPlot();
        FitMatrixColumns();
    }
    if (listModel) {
        SetListResults(nullptr);
        ClearPlot();
    }
    EnableResultsExport();
    UpdateStatusLine();
}

// Reads the models' present row and column counts, so it has to run after a change to them. The
// list's rows can follow their results later, which is why Slot_RowsReady_GroupSummaryModel calls
// it as well.
void CRecordsInspectorCompoundPaneWidget::EnableResultsExport()
{
    if (matrixModel)
        exportMatrixButton->setEnabled(matrixModel->rowCount() > 0 && matrixModel->columnCount() > 0);
    if (listModel) {
        const bool rows = listModel->rowCount() > 0 && listModel->columnCount() > 0;
        exportResultsButton->setEnabled(rows);
        resultsPrint.SetEnabled(rows);
    }
}

void CRecordsInspectorCompoundPaneWidget::Repaint()
{
    if (matrixView)
        matrixView->viewport()->update();
    if (listView)
        listView->viewport()->update();
    CRecordsInspectorTaskEnabledDisplayPaneWidget::Repaint();
}

// The checks run from the most basic cause to the latest: an error of the base class, no source,
// no results yet, then a message or a lack of memory in the results. Waiting is not an error, so
// *error keeps there what the base class left. The pointer is read without a test and must not be
// null.
QString CRecordsInspectorCompoundPaneWidget::StatusText(bool* error) const
{
    const QString base = CRecordsInspectorTaskEnabledDisplayPaneWidget::StatusText(error);
    if (*error)
        return base;
    if (SourceRecords().isEmpty()) {
        *error = true;
        return tr("No source record(s) selected/tagged");
    }
    const CRecordSetExtendedWorkResultsPtr& results = Results(0);
    if (!results)
        return tr("Working...");
    if (!results->message.isEmpty()) {
        *error = true;
        return results->message;
    }
    if (results->insufficientMemory) {
        *error = true;
        return tr("Insufficient memory (try altering buffer/matrix settings in Preferences)");
    }
    return QString();
}

QMap<QString, QVariant> CRecordsInspectorCompoundPaneWidget::TaskParameters() const
{
    QMap<QString, QVariant> parameters;
    // The combo's data are counts, with 0 for "None" and -1 for "All"; the starting choice sends
    // 6. Without the combo the entry is missing altogether rather than 0.
    if (ancestryCombo)
        parameters.insert(QStringLiteral("ANCESTORGENERATIONS"), ancestryCombo->currentData().toInt());
    return parameters;
}

QSharedPointer<const CRecordSetExtendedWorkResults_CoefficientMatrixBase>
CRecordsInspectorCompoundPaneWidget::MatrixResults() const
{
    // Null both while there are no results and when they are of another kind than a matrix, so the
    // pointer has to be tested before it is used.
    return Results(0).dynamicCast<const CRecordSetExtendedWorkResults_CoefficientMatrixBase>();
}

void CRecordsInspectorCompoundPaneWidget::BuildPlot()
{
    matrixModel->SetResults(RecordSet(), MatrixResults());
    // With the list page shown, the details belong to a list row and stay; otherwise they describe
    // a cell of the old matrix and are cleared.
    if (!ShowsPage(kListPage))
        ShowDetails(RecordTypeNone, {});
    if (optionFlags & OptionOrderCombos) {
        // The named entries come from the results, so the choices have to be rebuilt before the
        // model is sorted by them.
        FillOrderCombos();
        // A choice that the new results no longer offer falls back to "Default".
        matrixModel->SortByRole(SortKeyOf(true), SortKeyOf(false));
    }
}

bool CRecordsInspectorCompoundPaneWidget::FitMatrixColumns()
{
    if (!matrixView)
        return false;
    // Multiplied as qint64, because 50000 rows by 50000 columns make 2500000000 cells, more than a
    // 32-bit int can hold.
    const qint64 cells = qint64(matrixModel->rowCount()) * matrixModel->columnCount();
    // Fitting measures the contents of cells, which costs too much for a large matrix; a count
    // equal to MaxFittedCells is already left alone.
    if (cells == 0 || cells >= MaxFittedCells)
        return false;
    matrixView->resizeColumnsToContents();
    return true;
}

QVector<qint32> CRecordsInspectorCompoundPaneWidget::ListRowRecords(int row) const
{
    const qint32 record = listModel->RecordNumberAt(row);
    return record > 0 ? QVector<qint32>{record} : QVector<qint32>();
}

// --- Details ------------------------------------------------------------------------------------------------------

bool CRecordsInspectorCompoundPaneWidget::ShowsPage(int page) const
{
    // For a pane with the list alone, matrixView is null: kMatrixPage gives false and kListPage
    // true.
    if (!stack)
        return page == kMatrixPage ? bool(matrixView) : bool(listView);
    return stack->currentIndex() == page;
}

void CRecordsInspectorCompoundPaneWidget::ShowDetails(ERecordType type, const QVector<qint32>& records)
{
    // A sort or another layout change can lead here with the records already shown; returning
    // early spares the rebuild of the model. The order of the records counts in the comparison.
    if (!detailsModel || !RecordSet() || (type == shownType && records == shownRecords))
        return;
    shownType = type;
    shownRecords = records;
    detailsModel->SetRecords(type, records, records.isEmpty() ? QVector<quint32>() : DetailsCodes(type));
    // Restored after SetRecords, because the widths go to columns by position and those columns
    // have to exist first.
    CRecordModelTableView::RestoreColumnWidthsByIndex(detailsView, detailsWidths);
    EnableDetailsExport(!records.isEmpty() && detailsModel->rowCount() > 0);
}

void CRecordsInspectorCompoundPaneWidget::EnableDetailsExport(bool enabled)
{
    exportDetailsButton->setEnabled(enabled);
    detailsPrint.SetEnabled(enabled);
}

void CRecordsInspectorCompoundPaneWidget::Slot_clicked_ExportMatrixModel(bool)
{
    ExportModelTable(matrixModel, window(), tr("Export Matrix"), true, nullptr);
}

void CRecordsInspectorCompoundPaneWidget::Slot_clicked_ExportGroupSummaryModel(bool)
{
    ExportModelTableWithColumns(listModel, window(), tr("Export Results"), nullptr,
                                Name() + QStringLiteral("_exportcols"));
}

void CRecordsInspectorCompoundPaneWidget::Slot_clicked_ExportPropertyModel(bool)
{
    ExportModelTable(detailsModel, window(), tr("Export Details"), false, nullptr);
}

void CRecordsInspectorCompoundPaneWidget::Slot_triggered_PrintGroupSummaryModel()
{
    // The print slots differ from their preview twins in a single argument, false here and true
    // there; other changes belong in both.
    PrintModelTableWithColumns(listModel, window(), tr("Print Results"), nullptr, false, tr("Results"),
                               Name() + QStringLiteral("_printcols"));
}

void CRecordsInspectorCompoundPaneWidget::Slot_triggered_PrintPreviewGroupSummaryModel()
{
    PrintModelTableWithColumns(listModel, window(), tr("Print Results"), nullptr, true, tr("Results"),
                               Name() + QStringLiteral("_printcols"));
}

void CRecordsInspectorCompoundPaneWidget::Slot_triggered_PrintPropertyModel()
{
    PrintModelTableAfterQuestion(detailsModel, window(), tr("Print Details"), false, tr("Details"));
}

void CRecordsInspectorCompoundPaneWidget::Slot_triggered_PrintPreviewPropertyModel()
{
    PrintModelTableAfterQuestion(detailsModel, window(), tr("Print Details"), true, tr("Details"));
}

void CRecordsInspectorCompoundPaneWidget::ShowMatrixCellDetails()
{
    if (!matrixView || !ShowsPage(kMatrixPage))
        return;
    const QModelIndex current = matrixView->selectionModel()->currentIndex();
    qint32 row = -1;
    qint32 column = -1;
    const auto matrix = matrixModel->Results();
    // MatrixCell turns the position in the view, which sorting and transposition change, into the
    // row and column of the results.
    if (!current.isValid() || !matrix || !matrixModel->MatrixCell(current.row(), current.column(), &row, &column)) {
        ShowDetails(RecordTypeNone, {});
        return;
    }
    // The inverse of entry * span in ResultsSortChoices: with a rowSpan of 2, result row 5 belongs
    // to entry 5 / 2 = 2. The qMax keeps a span of 0 from dividing by zero.
    const qint32 rowRecord = matrix->RowId(row / qMax(1, matrix->rowSpan));
    const qint32 columnRecord = matrix->ColumnId(column / qMax(1, matrix->columnSpan));
    // Named entries stand for no record.
    QVector<qint32> records;
    // The column's record comes first in the list. A cell of a record with itself adds the record
    // twice, which still counts as two below.
    for (qint32 record : {columnRecord, rowRecord}) {
        if (record > 0)
            records.append(record);
    }
    ShowDetails(records.isEmpty() ? RecordTypeNone : RecordTypeIndividual, records);
    // The details of a cell are for export only with both of its records.
    if (records.size() < 2)
        EnableDetailsExport(false);
}

void CRecordsInspectorCompoundPaneWidget::ShowListRowDetails()
{
    if (!listView || !ShowsPage(kListPage))
        return;
    // The row is looked up afresh from the record, since sorting moves rows; a record that is no
    // longer listed gives no row and clears the details.
    const int row = selectedListRecord > 0 ? listModel->RowOfRecord(selectedListRecord) : -1;
    const QVector<qint32> records = row >= 0 ? ListRowRecords(row) : QVector<qint32>();
    // A list of rows without a record type (pairs of mates) names individuals.
    const ERecordType type = IsValidRecordType(listModel->RecordType()) ? listModel->RecordType()
                                                                        : RecordTypeIndividual;
    ShowDetails(records.isEmpty() ? RecordTypeNone : type, records);
}

// --- Slots --------------------------------------------------------------------------------------------------------

void CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_StackSelect(int index)
{
    if (SignalsLocked() || !stack)
        return;
    // The page has to change before the details are asked for: both methods below return at once
    // unless their own page is shown.
    if (stack->currentIndex() != index)
        stack->setCurrentIndex(index);
    if (index == kMatrixPage)
        ShowMatrixCellDetails();
    else
        ShowListRowDetails();
}

void CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_AncestryGenerations(int)
{
    if (SignalsLocked())
        return;
    Refresh();
}

// A hue of -1 switches the colours off; the range and the diagonal offset are passed all the same.
void CRecordsInspectorCompoundPaneWidget::ApplyColourCoding()
{
    matrixModel->SetColourCoding(colorCodedCheckBox->isChecked() ? kColourHue : -1, colourMinimum, colourMaximum,
                                 diagonalOffset);
}

void CRecordsInspectorCompoundPaneWidget::Slot_stateChanged_CheckBox_MatrixModelColorCoding(int)
{
    if (SignalsLocked() || !matrixModel)
        return;
    const CCmnSignalsLock lock(this);
    // Announced also when nothing changed: the views repaint every cell after a layout change.
    emit matrixModel->layoutAboutToBeChanged();
    ApplyColourCoding();
    emit matrixModel->layoutChanged();
    emit matrixModel->SignalLayoutChangeComplete();
}

void CRecordsInspectorCompoundPaneWidget::ApplyTransposition(bool transposed)
{
    matrixModel->SetTranspose(transposed);
    FitMatrixColumns();
}

void CRecordsInspectorCompoundPaneWidget::Slot_stateChanged_CheckBox_MatrixModelTranspose(int state)
{
    if (SignalsLocked() || !matrixModel)
        return;
    // Checked shows the results' own orientation, the column items in columns.
    ApplyTransposition(state == Qt::Unchecked);
}

void CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_MatrixModelTranspose(int index)
{
    if (SignalsLocked() || !matrixModel)
        return;
    // "Rows" at index 0 asks for the column items in rows, the transposed view; "Columns" at index
    // 1 asks for the results' own orientation. An unchecked check box means the same as "Rows".
    ApplyTransposition(index == kInRows);
}

void CRecordsInspectorCompoundPaneWidget::Slot_activated_ComboBox_MatrixModelSortRole(int)
{
    if (SignalsLocked() || !matrixModel)
        return;
    // Through the model, which orders named entries, that stand for no record, as unset values.
    matrixModel->SortByRole(SortKeyOf(true), SortKeyOf(false));
    FitMatrixColumns();
    // The selected cell may have moved out of sight with the new order, so it is scrolled back
    // into view.
    const QModelIndex current = matrixView->selectionModel()->currentIndex();
    if (current.isValid())
        matrixView->scrollTo(current);
}

// Toggles the mark on a row or column of the results. Untransposed, a horizontal header gives true
// != false and marks a column; transposed, it gives true != true and marks a row, while the
// vertical header then marks a column.
void CRecordsInspectorCompoundPaneWidget::Slot_HeaderSectionClicked_MatrixView(Qt::Orientation orientation,
                                                                                int section)
{
    if (!matrixModel)
        return;
    // The results' columns are the horizontal sections unless transposed.
    if ((orientation == Qt::Horizontal) != matrixModel->IsTransposed())
        matrixModel->ToggleMarkedColumn(section);
    else
        matrixModel->ToggleMarkedRow(section);
}

void CRecordsInspectorCompoundPaneWidget::Slot_selectionChanged_MatrixView(const QItemSelection&,
                                                                            const QItemSelection&)
{
    if (SignalsLocked())
        return;
    ShowMatrixCellDetails();
}

void CRecordsInspectorCompoundPaneWidget::Slot_selectionChanged_GroupSummaryView(const QItemSelection&,
                                                                                  const QItemSelection&)
{
    if (SignalsLocked() || !listModel->RecordSet())
        return;
    const QModelIndex current = listView->selectionModel()->currentIndex();
    // Kept as a record and not as a row, so that the choice outlives a sort; 0 stands for no
    // choice.
    selectedListRecord = current.isValid() ? listModel->RecordNumberAt(current.row()) : 0;
    ShowListRowDetails();
}

void CRecordsInspectorCompoundPaneWidget::Slot_layoutChanged_MatrixModel()
{
    ShowMatrixCellDetails();
}

void CRecordsInspectorCompoundPaneWidget::Slot_layoutChanged_GroupSummaryModel()
{
    ShowListRowDetails();
}

void CRecordsInspectorCompoundPaneWidget::Slot_LayoutChangeComplete_GroupSummaryModel()
{
    if (listModel->RecordSet())
        CRecordModelTableView::RestoreColumnWidths(listView, listWidths);
}

void CRecordsInspectorCompoundPaneWidget::Slot_LayoutChangeComplete_PropertyModel()
{
    // By position here: a width kept for index 3 goes to whichever property stands there now.
    if (detailsModel->RecordSet())
        CRecordModelTableView::RestoreColumnWidthsByIndex(detailsView, detailsWidths);
}

void CRecordsInspectorCompoundPaneWidget::Slot_ResultsChanged_GroupSummaryModel()
{
    // Widths first, then the first row, then its details: ChooseFirstListRow selects under a lock,
    // so the selection slot does not show them.
    CRecordModelTableView::RestoreColumnWidths(listView, listWidths);
    ChooseFirstListRow();
    ShowListRowDetails();
}

// The rows of many results are built after the results came (those of all records, say), apart from the events
// that brought them: the first is chosen and the results can be exported and printed only now.
void CRecordsInspectorCompoundPaneWidget::Slot_RowsReady_GroupSummaryModel()
{
    if (!listModel->RecordSet())
        return;
    // A record chosen in the meantime is kept; 0 means that nothing has been chosen yet.
    if (selectedListRecord == 0) {
        ChooseFirstListRow();
        ShowListRowDetails();
    }
    EnableResultsExport();
}

void CRecordsInspectorCompoundPaneWidget::ChooseFirstListRow()
{
    selectedListRecord = listModel->RecordCount() > 0 ? listModel->RecordNumberAt(0) : 0;
    if (selectedListRecord != 0) {
        // The lock keeps Slot_selectionChanged_GroupSummaryView from showing the details; the
        // slots that call this method do so themselves.
        const CCmnSignalsLock lock(this);
        listView->selectRow(0);
    }
}

void CRecordsInspectorCompoundPaneWidget::Slot_sectionResized_GroupSummaryView_HorizontalHeader(int logicalIndex,
                                                                                                 int, int newSize)
{
    const quint32 code = listModel->ColumnPropertyCode(logicalIndex);
    // A column without a property has the code 0 and no key to keep a width under. Widths are
    // stored as qint16, so they are held between 0 and 32767: a section of 40000 is kept as 32767.
    if (code != 0)
        listWidths.insert(int(code), qint16(qBound(0, newSize, 0x7FFF)));
}

void CRecordsInspectorCompoundPaneWidget::Slot_sectionResized_PropertyView_HorizontalHeader(int logicalIndex, int,
                                                                                             int newSize)
{
    // Stored by position, within the same bounds as the list's widths.
    detailsWidths.insert(logicalIndex, qint16(qBound(0, newSize, 0x7FFF)));
}

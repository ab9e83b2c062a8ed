/*
 * Shows the records of one type as a sortable, filterable table, with optional tagging, a text
 * search, export and print. User actions change the sort key, filter word, tags or marker in the
 * model, and the model reorders its rows. RefreshState then reads the result back into members and
 * emits a signal for each part that differs. A stale flag, a nesting counter and the signals lock
 * hold that refresh back until a compound change is complete, so listeners see finished states.
 * Finds run in short slices driven by a timer, over a copy of the row order.
 */
#include "RecordSetTableWidget.h"

#include "RecordFilter.h"
#include "RecordTableExport.h"
#include "RecordSetSummaryModel.h"
#include "RecordTableViews.h"
#include "ViewPropertyCodes.h"

#include "CmnAppInfo.h"
#include "CmnBusyCursor.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "DocumentSettings.h"
#include "OurDelegate.h"
#include "Record.h"
#include "RecordSet.h"
#include "RecordSetWorkQueue.h"
#include "Terminology.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// Filter-bar widgets per row: a new row starts at the fourth.
constexpr int kFilterWidgetsPerRow = 3;
// Fitting a column measures about a screenful of rows: the rows in view and, in a listing not shown yet, the
// first rows. Qt's default of a thousand rows takes a second over the four listings of a new document.
constexpr int kColumnFitRows = 32;
// Rows spread over the whole listing that a column's fit measures too: the first rows alone are not like the rest
// (a simulated herd's founders have no parents, so the parents' columns fitted their empty cells).
constexpr int kColumnFitSpreadRows = 16;

// Builds the choices for one parent, sire or dam, from the same eight values moved left by the
// shift. The values 0 to 7 fill three bits, so the two parents' conditions can stand side by side
// in one filter word. With a shift of 4, for example, the living parent's 3 becomes 48. Any shift
// other than 0 takes the dam's object name.
CmnMaskComboChoiceGroup ParentFilterGroup(const QString& parentWord, quint32 shift, const QString& firstText)
{
    CmnMaskComboChoiceGroup group;
    group.mask = quint32(RecordFilterSireMask) << shift;
    group.name = shift == 0 ? QStringLiteral("FilterSire") : QStringLiteral("FilterDam");
    group.choices = {
        {firstText, 0},
        {QObject::tr("Records Where %1 Is Present").arg(parentWord), 1u << shift},
        {QObject::tr("Records Where %1 Is Missing").arg(parentWord), 2u << shift},
        {QObject::tr("Records Where %1 Is Living").arg(parentWord), 3u << shift},
        {QObject::tr("Records Where %1 Is Dead").arg(parentWord), 4u << shift},
        {QObject::tr("Records With Founder %1").arg(parentWord), 5u << shift},
        {QObject::tr("Records With Non-Founder %1").arg(parentWord), 6u << shift},
        {QObject::tr("Records With Living Founder %1").arg(parentWord), 7u << shift},
    };
    return group;
}

// The longest slice of a find on the GUI thread, and the rows looked at between two looks at the clock.
constexpr qint64 kFindSliceMs = 12;
// The clock is read once in this many rows, so a slice can overrun its limit by the time 256 rows
// take to match.
constexpr int kFindRowsPerClockCheck = 256;

} // namespace

// What a running find must remember between two slices. It holds its own copies of the row order,
// text and column, so typing or sorting meanwhile doesn't alter a find under way. Resetting the
// pointer to it cancels the find.
struct CRecordSetTableWidget::CFindScan
{
    // 1 or -1 for a find, 0 for "Tag All Matches".
    int direction = 0;
    // The listed record numbers in row order when the find began; rows are stepped through here,
    // not in the model.
    QVector<qint32> numbers;
    QString text;
    // The property code of the column to search, or 0 when the find isn't bound to the sort
    // column.
    quint32 code = 0;
    // The row last looked at, and how many rows have been.
    int row = 0;
    int visited = 0;
    // Filled only with direction 0: the matches are gathered first and tagged together at the end.
    QVector<qint32> found;
    CCmnBusyCursorGuard busy;
};

// The filter combos must exist before BuildLayout, which places them in the bar. The controls stay
// disabled until SetRecordSet provides records.
CRecordSetTableWidget::CRecordSetTableWidget(ERecordType newRecordType, const QString& prefix, quint32 newOptions,
                                             const QVector<QWidget*>& widgets, QWidget* parent)
    : CCmnWidget(parent)
    , settingsPrefix(prefix)
    , options(newOptions)
    , recordType(newRecordType)
{
    // Two sets of the same groups, differing only in the text of their zero entry: "Choose..."
    // serves the mode that includes records, "Any ..." the mode that restricts to them. Since
    // masks and values agree, a filter value can pass from one set to the other.
    chooseChoices = BuildFilterChoiceGroups(recordType, true);
    anyChoices = BuildFilterChoiceGroups(recordType, false);
    if (options & OptionFilterBar) {
        CmnMaskComboChoiceGroup mode;
        mode.mask = RecordFilterInclude;
        mode.name = QStringLiteral("FilterMode");
        mode.choices = {{tr("Restrict To"), 0}, {tr("Include"), RecordFilterInclude}};
        filterModeChoices = {mode};
        filterModeGroup.CreateCombos(filterModeChoices, nullptr);
        filterModeGroup.SetChoices(filterModeChoices);
        filterModeGroup.ConnectActivated(this, SLOT(Slot_activated_ComboSelectorGroup_FilterRelaxedOrRestrictive(int)));
        filterGroup.CreateCombos(anyChoices, nullptr);
        filterGroup.SetChoices(anyChoices);
        filterGroup.ConnectActivated(this, SLOT(Slot_activated_ComboSelectorGroup_Filter(int)));
    }
    BuildLayout(widgets);
    EnableControls(false);
    // Started with a delay of 0 by ContinueFind after each slice, so that waiting events are
    // handled before the next one.
    findTimer = new QTimer(this);
    findTimer->setSingleShot(true);
    connect(findTimer, &QTimer::timeout, this, &CRecordSetTableWidget::ContinueFind);
}

CRecordSetTableWidget::~CRecordSetTableWidget()
{
    if (recordSet)
        WriteColumnWidths();
    // The view withdraws its work before the record set may go.
    view->SetRecordSet(QSharedPointer<CRecordSet>());
}

// Gives one group per combo of the filter bar. The first choice of each group has value 0 and sets
// no condition; the others set bits inside the group's mask. A record type without a case gets no
// groups, and so no condition combos.
CmnMaskComboChoiceGroups CRecordSetTableWidget::BuildFilterChoiceGroups(ERecordType type, bool chooseTexts)
{
    const QString choose = tr("Choose...");
    auto first = [&](const QString& anyText) { return chooseTexts ? choose : anyText; };
    CmnMaskComboChoiceGroups groups;
    switch (type) {
    case RecordTypeIndividual: {
        CmnMaskComboChoiceGroup sex;
        sex.mask = RecordFilterSexMask;
        sex.name = QStringLiteral("FilterSex");
        sex.choices = {{first(tr("Any Sex")), 0},
                       {TermWord(TermMale, TermWordPlural), RecordFilterMale},
                       {TermWord(TermFemale, TermWordPlural), RecordFilterFemale},
                       {tr("Unknown Sex"), RecordFilterUnknownSex}};
        CmnMaskComboChoiceGroup founder;
        founder.mask = RecordFilterFounderMask;
        founder.name = QStringLiteral("FilterFounders");
        founder.choices = {{first(tr("Founders + Non-Founders")), 0},
                           {tr("Founders"), RecordFilterFounders},
                           {tr("Non-Founders"), RecordFilterNonFounders}};
        CmnMaskComboChoiceGroup life;
        life.mask = RecordFilterLifeMask;
        life.name = QStringLiteral("FilterLiving");
        life.choices = {{first(tr("Living + Dead")), 0}, {tr("Living"), RecordFilterLiving}, {tr("Dead"), RecordFilterDead}};
        const QString animals = TermWord(TermAnimal, TermWordPlural);
        const QString offspring = TermWord(TermOffspring, TermWordPlural);
        CmnMaskComboChoiceGroup children;
        children.mask = RecordFilterOffspringMask;
        children.name = QStringLiteral("FilterOffspring");
        children.choices = {{first(tr("%1 With/Without %2").arg(animals, offspring)), 0},
                            {tr("%1 With %2").arg(animals, offspring), RecordFilterWithOffspring},
                            {tr("%1 Without %2").arg(animals, offspring), RecordFilterWithoutOffspring}};
        groups = {sex, founder, life, children};
        break;
    }
    case RecordTypeFamily:
    case RecordTypeLitter: {
        const QString sire = TermWord(TermSire);
        const QString dam = TermWord(TermDam);
        groups = {ParentFilterGroup(sire, 0, first(tr("Any %1").arg(sire))),
                  ParentFilterGroup(dam, RecordFilterDamShift, first(tr("Any %1").arg(dam)))};
        if (type == RecordTypeLitter) {
            CmnMaskComboChoiceGroup date;
            date.mask = RecordFilterLitterDateMask;
            date.name = QStringLiteral("FilterLitterDate");
            date.choices = {{first(tr("Any DOB")), 0},
                            {tr("Records Where DOB Is Known"), RecordFilterLitterDateKnown},
                            {tr("Records Where DOB Is Missing"), RecordFilterLitterDateMissing}};
            groups.append(date);
        }
        break;
    }
    default: break;
    }
    return groups;
}

// Creates the table, the filter bar, the find bar and the export row, from top to bottom, and
// connects the model and view to the slots that keep this widget's state.
void CRecordSetTableWidget::BuildLayout(const QVector<QWidget*>& widgets)
{
    model = new CRecordSetSummaryModel(this);
    view = new CRecordSummaryModelTableView(settingsPrefix, this);
    view->setObjectName(QStringLiteral("Listing"));
    view->setModel(model);
    view->setSortingEnabled(true);
    view->horizontalHeader()->setResizeContentsPrecision(kColumnFitRows);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CRecordSetTableWidget::Slot_layoutChanged_Model);
    connect(model, &COurModel::SignalLayoutChangeComplete, this,
            &CRecordSetTableWidget::Slot_LayoutChangeComplete_Model);
    // A reset (new record set, detached listing) changes the listing as a layout change does.
    connect(model, &QAbstractItemModel::modelReset, this, &CRecordSetTableWidget::Slot_layoutChanged_Model);
    connect(model, &CRecordSummaryModel::SignalRowsReady, this, &CRecordSetTableWidget::Slot_RowsReady_Model);
    // A long list reaches an empty listing in inserted ranges: its state is taken once, when all are in.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { listingStale = true; });
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this,
            &CRecordSetTableWidget::Slot_sectionResized_View_HorizontalHeader);
    // This must follow setModel: a Qt view gets a new selection model with each model, and a
    // connection to the earlier one would hear nothing.
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRecordSetTableWidget::Slot_selectionChanged_View);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The caller's widgets come first, then the mode combo, then the condition combos; this order
    // decides which row each lands in.
    QVector<QWidget*> barWidgets = widgets;
    for (CCmnComboBox* combo : filterModeGroup.Combos())
        barWidgets.append(combo);
    for (CCmnComboBox* combo : filterGroup.Combos())
        barWidgets.append(combo);
    if (options & OptionTagging) {
        taggedOnlyBox = new CCmnCheckBox(tr("Tagged only"), this);
        taggedOnlyBox->setObjectName(QStringLiteral("TaggedOnly"));
        connect(taggedOnlyBox, &QCheckBox::stateChanged, this,
                &CRecordSetTableWidget::Slot_stateChanged_CheckBox_TaggedOnly);
    }
    QHBoxLayout* row = nullptr;
    for (int i = 0; i < barWidgets.size(); ++i) {
        // With five bar widgets, indexes 0 and 3 start rows, giving rows of three and two. The
        // stretch closes the earlier row so that its widgets stay at the left.
        if (i % kFilterWidgetsPerRow == 0) {
            if (row)
                row->addStretch(1);
            row = new QHBoxLayout;
            layout->addLayout(row);
        }
        row->addWidget(barWidgets.at(i));
    }
    // The box isn't counted among the bar widgets: it joins the last row even when that already
    // holds three, and gets a row of its own when there is no bar.
    if (taggedOnlyBox) {
        if (!row) {
            row = new QHBoxLayout;
            layout->addLayout(row);
        }
        row->addWidget(taggedOnlyBox);
    }
    if (row)
        row->addStretch(1);
    layout->addWidget(view, 1);

    if (options & OptionFindBar) {
        findLabel = new CCmnLabel(tr("Find:"), this);
        findEdit = new CCmnLineEdit(this);
        findEdit->setObjectName(QStringLiteral("Find"));
        findLabel->setBuddy(findEdit);
        auto* findRow = new QHBoxLayout;
        findRow->addWidget(findLabel);
        findRow->addWidget(findEdit, 1);
        layout->addLayout(findRow);
        findNextButton = new CCmnPushButton(style()->standardIcon(QStyle::SP_ArrowDown), tr("Next"), this);
        findPreviousButton =
            new CCmnPushButton(style()->standardIcon(QStyle::SP_ArrowUp), tr("Previous"), this);
        tagAllMatchesButton = new CCmnPushButton(tr("Tag All Matches"), this);
        findNextButton->setObjectName(QStringLiteral("FindNext"));
        findPreviousButton->setObjectName(QStringLiteral("FindPrevious"));
        tagAllMatchesButton->setObjectName(QStringLiteral("TagAllMatches"));
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(findNextButton);
        buttonRow->addWidget(findPreviousButton);
        // Without tagging the button is still created but hidden, so UpdateFindButtons can set its
        // state without asking whether it exists.
        if (options & OptionTagging)
            buttonRow->addWidget(tagAllMatchesButton);
        else
            tagAllMatchesButton->hide();
        buttonRow->addStretch(1);
        layout->addLayout(buttonRow);
        connect(findEdit, &QLineEdit::textChanged, this, &CRecordSetTableWidget::Slot_textChanged_Find);
        connect(findEdit, &QLineEdit::returnPressed, this, &CRecordSetTableWidget::Slot_returnPressed_Find);
        connect(findNextButton, &QPushButton::clicked, this, &CRecordSetTableWidget::Slot_clicked_FindNext);
        connect(findPreviousButton, &QPushButton::clicked, this, &CRecordSetTableWidget::Slot_clicked_FindPrev);
        connect(tagAllMatchesButton, &QPushButton::clicked, this, &CRecordSetTableWidget::Slot_clicked_FindTagAll);
    }
    BuildExportAndPrintRow(layout);
}

void CRecordSetTableWidget::BuildExportAndPrintRow(QBoxLayout* layout)
{
    // Adds a menu entry and connects it to a slot without arguments. The returned action is kept
    // so that UpdateExportAndPrint can enable listed and tagged entries separately.
    const auto action = [this](QMenu* menu, const QString& text, const QString& tip,
                               void (CRecordSetTableWidget::*slot)()) {
        QAction* added = menu->addAction(text);
        added->setStatusTip(tip);
        connect(added, &QAction::triggered, this, slot);
        return added;
    };
    exportButton = new CCmnPushButton(tr("Export"), this);
    exportButton->setObjectName(QStringLiteral("Export"));
    auto* exportMenu = new QMenu(exportButton);
    exportListedAction = action(exportMenu, tr("Export Listed Records..."),
                                tr("Export the listed records in many formats"),
                                &CRecordSetTableWidget::Slot_triggered_Export);
    exportTaggedAction = action(exportMenu, tr("Export Tagged Records..."),
                                tr("Export the tagged records in many formats"),
                                &CRecordSetTableWidget::Slot_triggered_ExportTagged);
    exportButton->setMenu(exportMenu);
    printButton = new CCmnPushButton(tr("Print"), this);
    printButton->setObjectName(QStringLiteral("Print"));
    auto* printMenu = new QMenu(printButton);
    printListedAction = action(printMenu, tr("Print Listed Records..."), tr("Print the listed records"),
                               &CRecordSetTableWidget::Slot_triggered_Print);
    previewListedAction = action(printMenu, tr("Print Preview Listed Records..."),
                                 tr("Print preview the listed records"),
                                 &CRecordSetTableWidget::Slot_triggered_PrintPreview);
    printMenu->addSeparator();
    printTaggedAction = action(printMenu, tr("Print Tagged Records..."), tr("Print the tagged records"),
                               &CRecordSetTableWidget::Slot_triggered_PrintTagged);
    previewTaggedAction = action(printMenu, tr("Print Preview Tagged Records..."),
                                 tr("Print preview the tagged records"),
                                 &CRecordSetTableWidget::Slot_triggered_PrintPreviewTagged);
    printButton->setMenu(printMenu);
    auto* row = new QHBoxLayout;
    row->addWidget(exportButton);
    row->addWidget(printButton);
    row->addStretch(1);
    layout->addLayout(row);
    UpdateExportAndPrint();
}

// Works from the lists RefreshState last took, not from the model, so it must run again after they
// change. The buttons follow the listed records alone; the tagged entries also need a tagged
// record among those listed.
void CRecordSetTableWidget::UpdateExportAndPrint()
{
    if (!exportButton)
        return;
    const bool listed = recordSet && !ordered.isEmpty();
    const bool tagged = listed && AllowsTagging() && !orderedTagged.isEmpty();
    exportButton->setEnabled(listed);
    printButton->setEnabled(listed);
    for (QAction* a : {exportListedAction, printListedAction, previewListedAction})
        a->setEnabled(listed);
    for (QAction* a : {exportTaggedAction, printTaggedAction, previewTaggedAction})
        a->setEnabled(tagged);
}

// Turns the tagged records into row numbers, which export and print expect. With records 7, 3 and
// 9 listed and 3 and 9 tagged, the result is rows 1 and 2. Tagged records that the filter hides
// have no row and are left out.
QVector<int> CRecordSetTableWidget::TaggedRowsInOrder() const
{
    QVector<int> rows;
    if (!AllowsTagging() || orderedTagged.isEmpty())
        return rows;
    // The listed records are in row order: the tagged ones among them give their rows ascending.
    rows.reserve(orderedTagged.size());
    for (int row = 0; row < ordered.size(); ++row) {
        if (taggedSet.TestBit(ordered.at(row)))
            rows.append(row);
    }
    return rows;
}

// Asks before output is made while values are still being worked out. With no record set, no work
// queue or no outstanding work it returns true without a question.
bool CRecordSetTableWidget::ContinueDespiteCalculations()
{
    const CRecordSetWorkQueue* queue = recordSet ? WorkQueueOf(*recordSet) : nullptr;
    if (!queue || queue->OutstandingWorkUnits() <= 0)
        return true;
    return CmnAskYesNo(true, this, CmnGetAppInfo()->applicationName,
                       tr("<p>There are calculations still being performed.</p><p>Do you want to continue?</p>"),
                       nullptr)
           == QMessageBox::Yes;
}

// Fills the caller's list and reports whether there is anything to output; an empty list shows a
// message and gives false, on which the callers stop.
bool CRecordSetTableWidget::TaggedRowsOrWarn(QVector<int>* rows)
{
    *rows = TaggedRowsInOrder();
    if (!rows->isEmpty())
        return true;
    ShowMessageDontAskAgain(true, this, CmnGetAppInfo()->applicationName, tr("No tagged records found"), nullptr);
    return false;
}

void CRecordSetTableWidget::Slot_triggered_Export()
{
    if (!recordSet || !ContinueDespiteCalculations())
        return;
    // The null row list stands for the whole listing; the tagged variant passes its rows instead.
    // Both use the same settings key, made from this listing's prefix.
    ExportModelTableWithColumns(model, window(), tr("Export Listed Records"), nullptr,
                                settingsPrefix + QStringLiteral("_exportcols"));
}

void CRecordSetTableWidget::Slot_triggered_ExportTagged()
{
    QVector<int> rows;
    // The order matters to the user: the tagged rows are gathered, and their absence reported,
    // only after the question about running calculations was answered with yes.
    if (!recordSet || !ContinueDespiteCalculations() || !TaggedRowsOrWarn(&rows))
        return;
    ExportModelTableWithColumns(model, window(), tr("Export Tagged Records"), &rows,
                                settingsPrefix + QStringLiteral("_exportcols"));
}

// The common path of the four print entries. The rows are collected only for tagged output, and a
// null list otherwise prints every listed row.
void CRecordSetTableWidget::PrintListing(bool tagged, bool preview)
{
    QVector<int> rows;
    if (!recordSet || !ContinueDespiteCalculations() || (tagged && !TaggedRowsOrWarn(&rows)))
        return;
    PrintModelTableWithColumns(model, window(), tagged ? tr("Print Tagged Records") : tr("Print Listed Records"),
                               tagged ? &rows : nullptr, preview,
                               tagged ? tr("Tagged Records") : tr("Records"),
                               settingsPrefix + QStringLiteral("_printcols"));
}

void CRecordSetTableWidget::Slot_triggered_Print()
{
    PrintListing(false, false);
}

void CRecordSetTableWidget::Slot_triggered_PrintTagged()
{
    PrintListing(true, false);
}

void CRecordSetTableWidget::Slot_triggered_PrintPreview()
{
    PrintListing(false, true);
}

void CRecordSetTableWidget::Slot_triggered_PrintPreviewTagged()
{
    PrintListing(true, true);
}

CCmnComboBox* CRecordSetTableWidget::FilterModeCombo() const
{
    return filterModeGroup.Combos().isEmpty() ? nullptr : filterModeGroup.Combos().first();
}

// Sets the controls a record set is needed for. The find buttons aren't simply switched, because
// they also depend on the text and on the number of rows.
void CRecordSetTableWidget::EnableControls(bool enabled)
{
    if (taggedOnlyBox)
        taggedOnlyBox->setEnabled(enabled);
    filterModeGroup.SetEnabled(enabled);
    filterGroup.SetEnabled(enabled);
    if (findEdit) {
        findLabel->setEnabled(enabled);
        findEdit->setEnabled(enabled);
    }
    UpdateFindButtons();
}

// Works in two stages under the signals lock: first everything of the previous record set is
// dropped, then the new one is set up from the document's settings. One forced refresh after the
// lock tells the listeners. A null record set ends after the first stage and leaves an empty,
// disabled widget.
void CRecordSetTableWidget::SetRecordSet(const QSharedPointer<CRecordSet>& newRecordSet,
                                         const DocumentSettings& settings, const QString& documentFile)
{
    const bool sameRecordSet = newRecordSet && newRecordSet == recordSet;
    {
        // Forget the previous record set's state.
        const CCmnSignalsLock lock(this);
        // A timer shot may still be due for this find; ContinueFind returns at once when it finds
        // no scan.
        findScan.reset();
        ForgetOrders();
        taggedSet.Clear();
        currentRecord = 0;
        ForgetChosenRecord();
        markerRecord = 0;
        selectFirstWhenBuilt = false;
        fitColumnsWhenBuilt = false;
        // The widths must be written before ReadColumnWidths replaces the document name further
        // down, or they would be stored under the new document.
        if (recordSet)
            WriteColumnWidths();
        view->SetRecordSet(QSharedPointer<CRecordSet>());
        model->SetRecordSet(QSharedPointer<CRecordSet>(), RecordTypeNone);
        if (findEdit)
            findEdit->clear();
        // Cleared ahead of EnableControls, which looks at this text for the find buttons while the
        // old record set is still held.
        findText.clear();
        EnableControls(false);
        recordSet.reset();
    }
    recordSet = newRecordSet;
    listingStale = true;
    if (!recordSet) {
        RefreshState(true);
        return;
    }
    {
        const CCmnSignalsLock lock(this);
        const int type = recordType;
        // A listing without a filter bar takes no condition from the settings, since the user
        // would have no control to see or lift it. The same holds for the tagged-only setting
        // without tagging.
        const quint32 filterWord = (options & OptionFilterBar) ? settings.filter[type] : 0;
        const bool taggedOnly = (options & OptionTagging) && settings.tagFilter[type];
        if (taggedOnlyBox)
            taggedOnlyBox->setChecked(taggedOnly);
        if (options & OptionFilterBar) {
            filterModeGroup.SetValue(filterModeChoices, filterWord);
            const CmnMaskComboChoiceGroups& texts = (filterWord & RecordFilterInclude) ? chooseChoices : anyChoices;
            filterGroup.SetChoices(texts);
            filterGroup.SetValue(texts, filterWord);
        }
        EnableControls(true);
        view->SetRecordSet(recordSet);
        QVector<quint32> identity, stored, computed;
        CollectViewPropertyCodes(*recordSet, settings.general, recordType, ViewContextMainList, identity, stored,
                                 computed);
        // Columns, sort key and filters are given to the model before the records, so that the
        // listing is built with them from the start.
        model->SetColumnPropertyCodes(recordSet->ApplicableCodes(recordType, identity + stored + computed, nullptr));
        const Qt::SortOrder order = settings.orderingOption[type] ? Qt::DescendingOrder : Qt::AscendingOrder;
        model->SetSortKey(settings.orderingCode[type], order);
        model->SetFilterWord(filterWord);
        model->SetTaggedOnly(taggedOnly);
        model->SetRecordSet(recordSet, recordType);
        if (options & OptionTagging) {
            QVector<qint32> storedTags;
            const CCmnBitArray& tags = settings.tags[type];
            // The walk starts at bit 1 because record numbers do; 0 means no record throughout
            // this class. With bits 2 and 5 set, the list becomes 2, 5, and the loop ends when no
            // further bit is found.
            for (int bit = tags.FindNextSetBit(1); bit > 0; bit = tags.FindNextSetBit(bit + 1))
                storedTags.append(bit);
            model->SetTaggedList(storedTags, true);
        }
        // The user's widths must be in place before the fit, which measures only columns that have
        // none.
        ReadColumnWidths(documentFile, sameRecordSet);
        RefitColumns();
    }
    // Comes after the lock has gone. Being forced, it emits the signals even where the new state
    // happens to equal the old one.
    RefreshState(true);
}

// Changes only the name under which the widths will be stored, for instance once an untitled
// document has a file. The widths in memory stay as they are, and nothing is read or written here.
void CRecordSetTableWidget::SetDocumentFile(const QString& documentFile)
{
    userWidthsDocument = documentFile;
}

void CRecordSetTableWidget::ApplyPreferences(const PreferenceAndHighlightSettings& settings)
{
    // Every new document applies them again: its columns are fitted already.
    const bool changed = !(settings == preferences) || view->font() != settings.preferences.ScreenFont();
    preferences = settings;
    // The font goes to the view first, because the model is then given the font the view reports
    // back.
    view->setFont(settings.preferences.ScreenFont());
    model->ApplyPreferences(settings, view->font());
    view->Delegate()->ApplyPreferences(settings.preferences);
    // The font and the decimals change the cells' texts: the columns the user did not size fit them again.
    if (changed && recordSet)
        RefitColumns();
    view->viewport()->update();
}

// Shows the columns that the changed settings call for while keeping the records, tags and filter.
// Column widths already fitted are kept too, so SizeColumns measures only columns it has not met
// before.
void CRecordSetTableWidget::ApplyDocumentSettings(const DocumentGeneralSettings& general)
{
    if (!recordSet)
        return;
    QVector<quint32> identity, stored, computed;
    CollectViewPropertyCodes(*recordSet, general, recordType, ViewContextMainList, identity, stored, computed);
    // While the counter is raised, Slot_layoutChanged_Model only marks the listing stale.
    // Otherwise it would refresh in the middle of the column change.
    model->RaiseLayoutChangeCounter();
    emit model->layoutAboutToBeChanged();
    model->SetColumnPropertyCodes(recordSet->ApplicableCodes(recordType, identity + stored + computed, nullptr));
    emit model->layoutChanged();
    emit model->SignalLayoutChangeComplete();
    model->LowerLayoutChangeCounter();
    ReorderModel();
    SizeColumns();
    view->viewport()->update();
}

// The reverse of SetRecordSet: puts the sort, filter and tags back into the document's settings.
// The order is stored as 1 for descending and 0 for ascending. Without tagging the tag settings
// are left untouched, and without a record set all of them are.
void CRecordSetTableWidget::StoreViewSettings(DocumentSettings* settings) const
{
    if (!recordSet)
        return;
    const int type = recordType;
    settings->orderingCode[type] = model->SortPropertyCode();
    settings->orderingOption[type] = model->SortOrder() == Qt::DescendingOrder ? 1 : 0;
    settings->filter[type] = model->FilterWord();
    if (options & OptionTagging) {
        settings->tagFilter[type] = model->TaggedOnly();
        settings->tags[type] = model->Tags();
    }
}

void CRecordSetTableWidget::WriteColumnWidths() const
{
    // An untitled document's widths go with it; a document the user sized nothing in adds no section.
    CmnFileSpecificHiddenMap* files = CmnGetFileSpecificHiddenSettings();
    if (!files || settingsPrefix.isEmpty() || userWidthsDocument.isEmpty() || userWidths.isEmpty())
        return;
    CColumnWidths widths;
    // The map in memory has signed keys and the stored one unsigned property codes;
    // ReadColumnWidths converts them back.
    for (auto it = userWidths.cbegin(); it != userWidths.cend(); ++it)
        widths.insert(quint32(it.key()), it.value());
    // The leading colons call the free function that encodes the widths; without them the name
    // would mean this method.
    SetCmnFileSpecificHiddenValue(files, userWidthsDocument, settingsPrefix + QStringLiteral("_settings"),
                                  ::WriteColumnWidths(widths));
}

// When the same record set is set again, the widths in memory are newer than the stored ones and
// stay. Otherwise they are replaced by those stored for the document, or by none if there are none
// to restore, and the columns are then fitted.
void CRecordSetTableWidget::ReadColumnWidths(const QString& documentFile, bool sameRecordSet)
{
    userWidthsDocument = documentFile;
    if (!sameRecordSet) {
        userWidths.clear();
        CColumnWidths widths;
        const CmnFileSpecificHiddenMap* files = CmnGetFileSpecificHiddenSettings();
        if (files && !settingsPrefix.isEmpty() && !documentFile.isEmpty()
            && RestoreListingViewState(
                &widths,
                GetCmnFileSpecificHiddenValue(files, documentFile, settingsPrefix + QStringLiteral("_settings"))
                    .toByteArray())) {
            for (auto it = widths.cbegin(); it != widths.cend(); ++it)
                userWidths.insert(int(it.key()), it.value());
        }
    }
}

// Forgets the measured widths, but not the user's, and measures again. Called when the cells'
// content or font has changed.
void CRecordSetTableWidget::RefitColumns()
{
    fittedWidths.clear();
    SizeColumns();
    // Rows still building fit the columns again once they are there.
    fitColumnsWhenBuilt = model->IsBuildingRows();
}

// Gives each column its known width and measures those without one. Widths are kept by property
// code, not by position, so they survive columns being added, removed or moved.
void CRecordSetTableWidget::SizeColumns()
{
    // The resizes made here reach Slot_sectionResized_View_HorizontalHeader as well; the flag
    // keeps them from being recorded as the user's own.
    const QScopedValueRollback<bool> sizing(sizingColumns, true);
    QHash<int, qint16> widths = fittedWidths;
    // The user's width wins: a column fitted to 80 that the user dragged to 120 gets 120.
    for (auto it = userWidths.cbegin(); it != userWidths.cend(); ++it)
        widths.insert(it.key(), it.value());
    CRecordModelTableView::RestoreColumnWidths(view, widths);
    for (int column = 0; column < model->ColumnCount(); ++column) {
        const quint32 code = model->ColumnPropertyCode(column);
        if (code != 0 && !widths.contains(int(code)))
            FitColumn(column);
    }
}

void CRecordSetTableWidget::FitColumn(int column)
{
    // Needed here too, as Slot_RowsReady_Model calls this method directly. The rollback restores
    // the former value, so a call from SizeColumns leaves the flag set for the remaining columns.
    const QScopedValueRollback<bool> sizing(sizingColumns, true);
    // The header and the rows in view (or the first rows); then those rows and rows spread over the whole listing
    // in the bold face of a tagged row, which cut dates fitted to the plain face.
    view->resizeColumnToContents(column);
    int width = view->columnWidth(column);
    const qint64 rows = model->rowCount();
    const int grid = view->showGrid() ? 1 : 0;
    const auto measure = [&](qint64 row) {
        width = qMax(width, view->BoldSizeHintForIndex(model->index(int(row), column)) + grid);
    };
    // rowAt gives -1 when no row lies at the top of the view; the measuring then starts at row 0.
    const qint64 first = qMax(0, view->rowAt(0));
    for (qint64 row = first; row < rows && row < first + kColumnFitRows; ++row)
        measure(row);
    // Takes the middle of each of 16 equal parts. With 1600 rows that is 50, 150 and so on up to
    // 1550. The product is computed in 64 bits, since 31 times a very large row count would not
    // fit an int. Listings of up to 32 rows skip this.
    for (qint64 k = 0; rows > kColumnFitRows && k < kColumnFitSpreadRows; ++k)
        measure((2 * k + 1) * rows / (2 * kColumnFitSpreadRows));
    view->setColumnWidth(column, width);
    // Remembered so that later calls of SizeColumns restore the width without measuring; it is
    // capped at 32767, the most the 16-bit value holds.
    fittedWidths.insert(int(model->ColumnPropertyCode(column)), qint16(qBound(0, width, 32767)));
}

void CRecordSetTableWidget::ReorderModel()
{
    model->Reorder();
    model->InvalidateRows();
    model->Refresh();
}

// Called after tags have changed. The rows are reordered only if the change can alter which
// records are listed, as it does while only tagged ones are shown; otherwise taking the state anew
// is enough.
void CRecordSetTableWidget::RebuildListing(bool listingChanged)
{
    // While this counter is above 0, the model's and view's slots don't refresh. The outermost
    // call brings it back to 0 and refreshes once for the whole change.
    ++rebuildNesting;
    listingStale = true;
    if (listingChanged)
        ReorderModel();
    if (--rebuildNesting == 0)
        RefreshState(false);
}

// Tags or untags the current record, or with a range every row from the marker to the current
// record, both included.
void CRecordSetTableWidget::TagSelection(bool tag, bool range)
{
    if (!AllowsTagging() || !recordSet)
        return;
    bool changed = false;
    if (!range) {
        if (currentRecord > 0)
            changed = model->SetTagged(currentRecord, tag);
    } else {
        const int markerRow = markerRecord > 0 ? model->RowOfRecord(markerRecord) : -1;
        const int currentRow = currentRecord > 0 ? model->RowOfRecord(currentRecord) : -1;
        // The range needs both ends in the listing; if the filter hides either, nothing is tagged.
        if (markerRow < 0 || currentRow < 0)
            return;
        // The marker may lie below or above the current row. With the marker at row 8 and the
        // current record at row 5, rows 5 to 8 are taken, which is four records.
        const int first = qMin(markerRow, currentRow);
        const int last = qMax(markerRow, currentRow);
        QVector<qint32> numbers;
        numbers.reserve(last - first + 1);
        for (int row = first; row <= last; ++row)
            numbers.append(model->RecordNumberAt(row));
        changed = model->SetTaggedList(numbers, tag);
    }
    if (changed)
        RebuildListing(model->TaggedOnly());
}

// Puts the marker on the current record or takes it away; both need a current record. A call that
// would change nothing returns early, and RefreshState is what announces a change.
void CRecordSetTableWidget::SetMarker(bool set)
{
    if (!AllowsTagging() || !recordSet || currentRecord == 0)
        return;
    if (set) {
        if (model->Marker() == currentRecord)
            return;
        model->SetMarker(currentRecord);
    } else {
        if (model->Marker() == 0)
            return;
        model->SetMarker(0);
    }
    if (rebuildNesting == 0)
        RefreshState(false);
}

void CRecordSetTableWidget::TagAllListed(bool tag)
{
    if (!AllowsTagging() || !recordSet)
        return;
    // These are the numbers the model lists now, so records the filter hides keep their tags as
    // they were.
    if (model->SetTaggedList(model->RecordNumbers(), tag))
        RebuildListing(model->TaggedOnly());
}

void CRecordSetTableWidget::TagRecords(const QVector<qint32>& numbers, bool tag)
{
    if (!AllowsTagging() || !recordSet)
        return;
    if (model->SetTaggedList(numbers, tag))
        RebuildListing(model->TaggedOnly());
}

// Whole rows are selected, so the view reports an index for each cell; the smallest row among them
// is the answer, and -1 means no selection.
int CRecordSetTableWidget::SelectedRow() const
{
    const QModelIndexList rows = view->selectionModel()->selectedIndexes();
    int row = -1;
    for (const QModelIndex& index : rows) {
        if (row < 0 || index.row() < row)
            row = index.row();
    }
    return row;
}

void CRecordSetTableWidget::ActivateListing()
{
    // Selecting the row normally runs RefreshState through the selection slot, so currentRecord
    // may already be set when the next statement looks at it.
    if (currentRecord == 0 && model->RecordCount() > 0)
        view->selectRow(0);
    // A long listing's rows may still be building: the first is selected once they are there.
    selectFirstWhenBuilt = currentRecord == 0 && model->IsBuildingRows();
    // Forced, so that listeners receive the full state even if nothing has changed since the last
    // refresh.
    RefreshState(true);
}

// Finishes what had to wait for the rows, in this order: the listing's state, the column fit, then
// the first selection. Each waiting flag is cleared as it is read, so its work is done once.
void CRecordSetTableWidget::Slot_RowsReady_Model()
{
    if (listingStale)
        Slot_layoutChanged_Model();
    if (std::exchange(fitColumnsWhenBuilt, false)) {
        // Unless the user sized them meanwhile.
        for (int column = 0; column < model->ColumnCount(); ++column) {
            const quint32 code = model->ColumnPropertyCode(column);
            if (code != 0 && !userWidths.contains(int(code)))
                FitColumn(column);
        }
    }
    // The current record is looked at again because the user may have selected another row while
    // the rest were building.
    if (std::exchange(selectFirstWhenBuilt, false) && currentRecord == 0 && model->RecordCount() > 0)
        view->selectRow(0);
}

// Empties the table but keeps the record set, the user's widths and the find text, so that
// ReattachListing can fill it again. No refresh happens under the lock; the stale flag makes the
// next one take the listing anew.
void CRecordSetTableWidget::DetachListing()
{
    const CCmnSignalsLock lock(this);
    findScan.reset();
    currentRecord = 0;
    // The statistics records are made anew: a number may stand for another period.
    ForgetChosenRecord();
    markerRecord = 0;
    selectFirstWhenBuilt = false;
    fitColumnsWhenBuilt = false;
    taggedSet.Clear();
    ForgetOrders();
    listingStale = true;
    model->SetRecordSet(QSharedPointer<CRecordSet>(), RecordTypeNone);
    view->SetRecordSet(QSharedPointer<CRecordSet>());
}

void CRecordSetTableWidget::ForgetOrders()
{
    // Let go of, not cleared: they share their data with the model's lists, and clearing a shared list copies it
    // first (a million rows).
    orderedTagged = QVector<qint32>();
    ordered = QVector<qint32>();
}

void CRecordSetTableWidget::ReattachListing()
{
    {
        const CCmnSignalsLock lock(this);
        view->SetRecordSet(recordSet);
        model->SetRecordSet(recordSet, recordType);
        listingStale = true;
    }
    // The rows are new.
    RefitColumns();
}

void CRecordSetTableWidget::ForgetChosenRecord()
{
    chosenRecord = 0;
    chosenRow = -1;
}

// Keeps the selection on the record the user chose when sorting or filtering moves it. If record
// 12 was at row 3 and is now at row 40, row 40 is selected and shown.
void CRecordSetTableWidget::KeepChosenRecord()
{
    // Rows still building: the old ones are shown meanwhile, and the record is followed when the new ones come.
    if (chosenRecord <= 0 || !recordSet || model->IsBuildingRows())
        return;
    const int row = model->RowOfRecord(chosenRecord);
    // A record that isn't listed is left alone but not forgotten, so it is selected again when a
    // later filter lists it. Nothing is done either if the row is the same and still selected.
    if (row < 0 || (row == chosenRow && SelectedRow() == row))
        return;
    // Not a choice of the user's: RefreshState goes on to take the selection.
    const CCmnSignalsLock lock(this);
    ShowRow(row);
}

// Selects a row and centres it, but only if it wasn't fully visible already, so that the table
// doesn't jump for a row the user can see.
void CRecordSetTableWidget::ShowRow(int row)
{
    // Asked first: a new current index scrolls its row just into view at an edge.
    const int top = view->rowViewportPosition(row);
    const bool inView = top >= 0 && top + view->rowHeight(row) <= view->viewport()->height();
    if (SelectedRow() != row)
        view->selectRow(row);
    if (inView)
        return;
    // The view lays new rows out after events: the scroll bars reach them only then.
    view->doItemsLayout();
    QScrollBar* horizontal = view->horizontalScrollBar();
    // scrollTo may also move sideways to reach the current cell, so the horizontal position is
    // noted and put back afterwards.
    const int columnsAt = horizontal->value();
    view->scrollTo(model->index(row, qMax(0, view->currentIndex().column())), QAbstractItemView::PositionAtCenter);
    horizontal->setValue(columnsAt);
}

// The one place where the selection, marker and listing are read from the view and model into
// members and compared with the last known state. The lists are rebuilt only when stale or forced,
// as that walks every listed row; a mere selection change skips it.
void CRecordSetTableWidget::RefreshState(bool force)
{
    // Must come before the selection is read: it may move the selection to the chosen record's new
    // row, and that row is what counts below.
    if (listingStale || force)
        KeepChosenRecord();
    const int selectedRow = SelectedRow();
    const qint32 newCurrent = selectedRow >= 0 ? model->RecordNumberAt(selectedRow) : 0;
    if (newCurrent > 0) {
        chosenRecord = newCurrent;
        chosenRow = selectedRow;
    } else if (chosenRecord > 0 && model->RowOfRecord(chosenRecord) >= 0) {
        // The user took the selection off it.
        ForgetChosenRecord();
    } else {
        // The chosen record isn't listed at present, or there is none. With -1 as its row,
        // KeepChosenRecord sees a difference as soon as the record returns.
        chosenRow = -1;
    }
    qint32 newMarker = 0;
    // A marker on a record that isn't listed counts as none here, though the model keeps it, so it
    // reappears with its record.
    if (AllowsTagging() && model->Marker() > 0 && model->RowOfRecord(model->Marker()) >= 0)
        newMarker = model->Marker();
    bool taggedChanged = false;
    bool orderedTaggedChanged = false;
    bool orderedChanged = false;
    if (listingStale || force) {
        listingStale = false;
        QVector<qint32> newOrdered = recordSet ? model->RecordNumbers() : QVector<qint32>();
        QVector<qint32> newOrderedTagged;
        // Holds only those tagged records that are listed; the model's own tags also cover hidden
        // ones.
        CCmnBitArray newTagged;
        if (AllowsTagging() && model->Tags().SetCount() > 0) {
            // The rows are already in order: walking them gives the tagged records by row without a sort.
            const CCmnBitArray& tags = model->Tags();
            for (qint32 number : qAsConst(newOrdered)) {
                if (tags.TestBit(number)) {
                    newOrderedTagged.append(number);
                    newTagged.SetBit(number, true);
                }
            }
        }
        taggedChanged = force || newTagged != taggedSet;
        // Sorting can change this list while the set stays equal: records 3 and 9 may become 9 and
        // 3. That is why the two have separate signals.
        orderedTaggedChanged = force || newOrderedTagged != orderedTagged;
        orderedChanged = force || newOrdered != ordered;
        taggedSet = std::move(newTagged);
        orderedTagged = std::move(newOrderedTagged);
        ordered = std::move(newOrdered);
        // Both updates read the lists just stored, so they can't run earlier.
        UpdateFindButtons();
        UpdateExportAndPrint();
    }
    const bool selectionChanged = force || newCurrent != currentRecord;
    const bool markerChanged = force || newMarker != markerRecord;
    // All members are stored before the first signal goes out. A listener that asks this widget
    // for its state, or causes another refresh, then finds the new values rather than a mixture.
    currentRecord = newCurrent;
    markerRecord = newMarker;
    if (selectionChanged)
        emit SignalSelectionChanged();
    if (AllowsTagging()) {
        if (taggedChanged)
            emit SignalTaggedIDsChanged();
        if (orderedTaggedChanged)
            emit SignalOrderedTaggedIDsChanged();
        if (markerChanged)
            emit SignalMarkerChanged();
    }
    if (orderedChanged)
        emit SignalOrderedIDsChanged();
}

// Records a width only when the user drags a column edge; widths set by SizeColumns and FitColumn
// are kept out by the flag. Once recorded, the column is no longer fitted automatically.
void CRecordSetTableWidget::Slot_sectionResized_View_HorizontalHeader(int nViewCol, int, int nNewSize)
{
    const quint32 code = model->ColumnPropertyCode(nViewCol);
    if (code != 0 && !sizingColumns)
        userWidths.insert(int(code), qint16(qBound(0, nNewSize, 32767)));
}

// The stale mark is set in any case, but the refresh waits while a layout change, a rebuild or a
// lock is in progress. Whichever refresh comes next then takes the listing.
void CRecordSetTableWidget::Slot_layoutChanged_Model()
{
    listingStale = true;
    if (recordSet && model->LayoutChangeCounter() == 0 && rebuildNesting == 0 && !SignalsLocked())
        RefreshState(false);
}

void CRecordSetTableWidget::Slot_LayoutChangeComplete_Model()
{
    if (recordSet)
        SizeColumns();
}

void CRecordSetTableWidget::Slot_selectionChanged_View(const QItemSelection&, const QItemSelection&)
{
    // The model is asked for its record set, not this widget: after DetachListing the widget still
    // holds one, but there are no rows to read a selection from.
    if (!SignalsLocked() && model->RecordSet() && rebuildNesting == 0)
        RefreshState(false);
}

// Holds the refresh back while the model reorders, then refreshes once. The reorder is skipped if
// the model already has this setting, and the focus goes to the table in either case.
void CRecordSetTableWidget::Slot_stateChanged_CheckBox_TaggedOnly(int nState)
{
    if (!AllowsTagging() || SignalsLocked() || !recordSet)
        return;
    ++rebuildNesting;
    const bool on = nState != 0;
    if (on != model->TaggedOnly()) {
        model->SetTaggedOnly(on);
        listingStale = true;
        ReorderModel();
    }
    view->setFocus();
    if (--rebuildNesting == 0)
        RefreshState(false);
}

// The mode changes how the combos' zero entries read, so their texts are exchanged here before the
// new filter is applied.
void CRecordSetTableWidget::Slot_activated_ComboSelectorGroup_FilterRelaxedOrRestrictive(int nIndex)
{
    if (!(options & OptionFilterBar) || SignalsLocked() || !recordSet)
        return;
    // Read before the choices are replaced, so that the conditions can be set again in the new
    // texts.
    const quint32 conditions = filterGroup.Value();
    {
        const CCmnSignalsLock lock(this);
        const CmnMaskComboChoiceGroups& texts =
            (filterModeGroup.Value() & RecordFilterInclude) ? chooseChoices : anyChoices;
        filterGroup.SetChoices(texts);
        filterGroup.SetValue(texts, conditions);
    }
    // Called once the lock is released, because that slot returns at once while signals are
    // locked.
    Slot_activated_ComboSelectorGroup_Filter(nIndex);
}

void CRecordSetTableWidget::Slot_activated_ComboSelectorGroup_Filter(int)
{
    if (!(options & OptionFilterBar) || SignalsLocked() || !recordSet)
        return;
    ++rebuildNesting;
    // The mode and the conditions are parts of one filter word. Choosing the entry that is already
    // active gives the same word, and the rows are then not reordered.
    const quint32 word = filterModeGroup.Value() | filterGroup.Value();
    if (word != model->FilterWord()) {
        model->SetFilterWord(word);
        listingStale = true;
        ReorderModel();
    }
    view->setFocus();
    if (--rebuildNesting == 0)
        RefreshState(false);
}

void CRecordSetTableWidget::UpdateFindButtons()
{
    if (!findEdit)
        return;
    findNextButton->setEnabled(HasFindText());
    findPreviousButton->setEnabled(HasFindText());
    // Tagging works with a single listed record, whereas the next and previous buttons need two,
    // since such a find leaves the selected row out.
    tagAllMatchesButton->setEnabled(AllowsTagging() && recordSet && !findText.isEmpty());
}

// Judges by the list taken at the last refresh, which suits the buttons' state; FindChecks asks
// the model for its present count before a find really starts.
bool CRecordSetTableWidget::HasFindText() const
{
    return recordSet && AllowsFind() && !findText.isEmpty() && ordered.size() >= 2;
}

void CRecordSetTableWidget::Slot_textChanged_Find(const QString& text)
{
    // Text made of blanks alone counts as no text and disables the buttons. A find already running
    // goes on with the text it started with.
    findText = text.trimmed();
    UpdateFindButtons();
    emit SignalFindStateChanged();
}

void CRecordSetTableWidget::Slot_returnPressed_Find()
{
    FindNext();
}

void CRecordSetTableWidget::Slot_clicked_FindNext(bool)
{
    FindNext();
}

void CRecordSetTableWidget::Slot_clicked_FindPrev(bool)
{
    FindPrevious();
}

void CRecordSetTableWidget::Slot_clicked_FindTagAll(bool)
{
    TagAllFound();
}

bool CRecordSetTableWidget::FindChecks() const
{
    return recordSet && AllowsFind() && !findText.isEmpty() && model->RecordCount() >= 2;
}

void CRecordSetTableWidget::FindNext()
{
    if (!FindChecks()) {
        Beep();
        return;
    }
    FindStep(1);
}

void CRecordSetTableWidget::FindPrevious()
{
    if (!FindChecks()) {
        Beep();
        return;
    }
    FindStep(-1);
}

// Gives the code of the column carrying the sort indicator if the preferences limit finds to it,
// and 0 otherwise.
quint32 CRecordSetTableWidget::FindColumnCode() const
{
    if (!preferences.preferences.findInSortColumn)
        return 0;
    return model->ColumnPropertyCode(view->horizontalHeader()->sortIndicatorSection());
}

// Starts a find from the selected row and runs its first slice at once, so a near match is shown
// without waiting for the timer.
void CRecordSetTableWidget::FindStep(int direction)
{
    // The record found is selected in the view, which may not have every row yet.
    model->ShowAllRows();
    // Checked again because showing all rows may have changed the count since FindChecks.
    if (model->RecordCount() < 2)
        return;
    // Replaces any find still running, so pressing a button again starts over from the present
    // selection.
    findScan = std::make_unique<CFindScan>();
    findScan->direction = direction;
    findScan->numbers = model->RecordNumbers();
    findScan->text = findText;
    findScan->code = FindColumnCode();
    // Without a selection this is -1: a step forward gives row 0, and a step back gives -2, which
    // wraps to the last row.
    findScan->row = SelectedRow();
    ContinueFind();
}

// Runs the same scan with direction 0, gathering every match in the listing. One listed record is
// enough, and the selection plays no part.
void CRecordSetTableWidget::TagAllFound()
{
    if (!AllowsTagging() || !recordSet || !AllowsFind() || findText.isEmpty()) {
        Beep();
        return;
    }
    findScan = std::make_unique<CFindScan>();
    findScan->numbers = model->RecordNumbers();
    findScan->text = findText;
    findScan->code = FindColumnCode();
    // The first step leads from here to row 0, so the rows are visited from the top.
    findScan->row = -1;
    ContinueFind();
}

// Looks at rows until a match, the end or the time limit. At the limit it leaves the scan in place
// and lets the timer call it again; otherwise it takes the scan away and reports the outcome by
// showing the row, tagging or beeping.
void CRecordSetTableWidget::ContinueFind()
{
    if (!findScan || !recordSet)
        return;
    CFindScan& scan = *findScan;
    const int count = scan.numbers.size();
    // A find visits every row but the selected one; "Tag All Matches" every row.
    const int toVisit = scan.direction != 0 ? count - 1 : count;
    const int step = scan.direction != 0 ? scan.direction : 1;
    QElapsedTimer clock;
    clock.start();
    // MatchesText takes the record set's mutex itself where it reads computed values.
    while (scan.visited < toVisit) {
        // A slice is left only at a multiple of 256 and the next begins there with a fresh clock,
        // so it normally gets through at least another 256 rows. The first test of a find meets a
        // clock that has just started.
        if (scan.visited % kFindRowsPerClockCheck == 0 && clock.elapsed() >= kFindSliceMs) {
            findTimer->start(0);
            return;
        }
        ++scan.visited;
        // The listing is treated as a ring. With five rows and row 3 selected, a find forward
        // looks at rows 4, 0, 1 and 2; one backward at 2, 1, 0 and 4.
        scan.row += step;
        if (scan.row >= count)
            scan.row = 0;
        else if (scan.row < 0)
            scan.row = count - 1;
        const qint32 number = scan.numbers.at(scan.row);
        if (!recordSet->Record(recordType, number)->MatchesText(*recordSet, scan.text, scan.code))
            continue;
        if (scan.direction == 0) {
            scan.found.append(number);
            continue;
        }
        // The listing may have changed while the find went on: the record's row now.
        const std::unique_ptr<CFindScan> done = std::move(findScan);
        const int row = model->RowOfRecord(number);
        // The matching record is no longer listed, for example because the filter changed between
        // slices, so there is no row to show.
        if (row < 0) {
            Beep();
            return;
        }
        ShowRow(row);
        return;
    }
    // The scan is taken out of the member before tagging, which emits signals whose listeners
    // might start another find. The local pointer keeps the matches, and the busy cursor guard,
    // alive until the end.
    const std::unique_ptr<CFindScan> done = std::move(findScan);
    // A find that gets here has met no match in the rows it visited.
    if (done->direction != 0)
        Beep();
    else
        TagRecords(done->found, true);
}

void CRecordSetTableWidget::FocusFindBox()
{
    if (findEdit)
        findEdit->setFocus();
}

void CRecordSetTableWidget::Beep()
{
    QApplication::beep();
}

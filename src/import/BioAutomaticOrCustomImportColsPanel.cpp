/*
 * Shows import columns as the columns of a table, their field, type and label on top and the
 * file's own header and sample rows beneath. Loading deduces the columns from the file, then fills
 * the table from the custom or the automatic spec; saving reads the table back into the custom
 * spec, or just checks the automatic one. Field and type cells keep their codes in the user role
 * and are edited through combos that the delegate has the panel create. Refills and column
 * commands hold a signals lock, so that the item slot does not answer the panel's own writes.
 */
#include "BioAutomaticOrCustomImportColsPanel.h"

#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnDate.h"
#include "CmnDateCombos.h"
#include "CmnDatePatterns.h"
#include "CmnExchangeFields.h"
#include "CmnKeyEventEater.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnPushButton.h"
#include "CmnWidgetUtils.h"
#include "ImportColumnDeduction.h"
#include "ImportColumns.h"
#include "ImportColumnValidation.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QPalette>
#include <QPointer>
#include <QScrollBar>

namespace {

const QString kNotApplicable = QStringLiteral("N/A");

// Each item carries its value as data, because a value without a text is left out and an item's
// index therefore need not match its value.
CCmnComboBox* CreateValueCombo(const QList<int>& values, QString (*text)(int), QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    for (int value : values) {
        const QString itemText = text(value);
        if (!itemText.isEmpty())
            combo->addItem(itemText, value);
    }
    // The popup's height is kept between 1 and 20 items: 30 items scroll within 20, and an empty
    // combo still asks for 1.
    combo->setMaxVisibleItems(std::min(20, std::max(1, combo->count())));
    return combo;
}

// Both ends are included, so Range(1, 3) gives 1, 2, 3; a last below the first gives an empty
// list.
QList<int> Range(int first, int last)
{
    QList<int> values;
    for (int value = first; value <= last; ++value)
        values.append(value);
    return values;
}

// Clearing just the editable flag leaves the cell selectable, so a click on it still selects its
// column.
QTableWidgetItem* ReadOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

CCmnLabel* BuddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new CCmnLabel(text);
    label->setBuddy(buddy);
    return label;
}

} // namespace

// With no list given, the combo offers the kinds from 1 to kImportColumnKindCount that have a
// text.
CCmnComboBox* CreateImportColumnKindCombo(const QList<int>* kinds, QWidget* parent)
{
    return CreateValueCombo(kinds ? *kinds : Range(1, kImportColumnKindCount), ImportColumnKindText, parent);
}

// With no list given, the types run from text to number by value, so a type whose value lies
// outside these two would not be offered.
CCmnComboBox* CreateImportColumnTypeCombo(const QList<int>* types, QWidget* parent)
{
    return CreateValueCombo(types ? *types : Range(eImportColumnText, eImportColumnNumber), ImportColumnTypeText,
                            parent);
}

CBioAutomaticOrCustomImportColsPanelItemDelegate::CBioAutomaticOrCustomImportColsPanelItemDelegate(
    CBioAutomaticOrCustomImportColsPanel* panel, QObject* parent)
    : CCmnStyledItemDelegate(parent), panel(panel)
{
}

QWidget* CBioAutomaticOrCustomImportColsPanelItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                                        const QModelIndex& index) const
{
    return panel->CreateColumnEditor(parent, index);
}

void CBioAutomaticOrCustomImportColsPanelItemDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    panel->SetColumnEditorData(editor, index);
}

void CBioAutomaticOrCustomImportColsPanelItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                                                    const QModelIndex& index) const
{
    panel->SetColumnModelData(editor, model, index);
}

// The editor is found through sender(), so this works only as a slot connected to the editor's own
// signal; called directly it finds no sender and does nothing. The view answers commitData by
// calling setModelData.
void CBioAutomaticOrCustomImportColsPanelItemDelegate::SlotEmitCommitData()
{
    if (auto* editor = qobject_cast<QWidget*>(sender()))
        emit commitData(editor);
}

void CBioAutomaticOrCustomImportColsPanelItemDelegate::SlotEmitCommitDataAndCloseEditor()
{
    if (auto* editor = qobject_cast<QWidget*>(sender())) {
        // The commit comes before the close, since closing lets the view dispose of the editor
        // whose text is still to be read.
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// The choice and both lists are kept as pointers and read again on later loads, so they must
// outlive the panel.
CBioAutomaticOrCustomImportColsPanel::CBioAutomaticOrCustomImportColsPanel(
    const QString& description, const QString& helpPage, ImportColumnChoice* choice, const QStringList* headerFields,
    const QList<QStringList>* sampleRows, QBoxLayout* layout, QWidget* page)
    : CCmnAutomaticOrCustomPanel(0, &choice->automatic, layout, page),
      choice(choice),
      headerFields(headerFields),
      sampleRows(sampleRows),
      page(page)
{
    this->description = description;
    SetHelpPageName(helpPage);

    table = new CCmnTableWidget(FirstInputRow, 0);
    table->setObjectName(QStringLiteral("TableWidget"));
    delegate = new CBioAutomaticOrCustomImportColsPanelItemDelegate(this, table);
    table->setItemDelegate(delegate);
    // Selecting whole columns, one at a time, is what lets SelectedColumn take the column of any
    // selected cell as the answer.
    table->setSelectionBehavior(QAbstractItemView::SelectColumns);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->verticalHeader()->setSectionsMovable(false);
    table->horizontalHeader()->setDefaultSectionSize(std::max(table->horizontalHeader()->defaultSectionSize(),
                                                              CmnWidthInChars(table, 14)));
    // The wizard opens at its pages' size: tall enough for the column headings, the field, type and label rows,
    // the file's header line and every sample row, so that the columns are seen against what they read. The
    // headings count as a row: without columns yet the header has no height of its own to ask.
    table->setMinimumHeight((1 + FirstInputRow + 1 + MaxDataRows) * table->verticalHeader()->defaultSectionSize()
                            + table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth());

    addButton = new CCmnPushButton(QStringLiteral("Add Column"));
    addButton->setObjectName(QStringLiteral("AddCol"));
    deleteButton = new CCmnPushButton(QStringLiteral("Delete Column"));
    deleteButton->setObjectName(QStringLiteral("DeleteCol"));
    leftButton = new CCmnPushButton(QStringLiteral("Move Column Left"));
    leftButton->setObjectName(QStringLiteral("LeftCol"));
    rightButton = new CCmnPushButton(QStringLiteral("Move Column Right"));
    rightButton->setObjectName(QStringLiteral("RightCol"));
    caseSensitiveCheck = new CCmnCheckBox(QStringLiteral("Case Sensitive IDs"));
    caseSensitiveCheck->setObjectName(QStringLiteral("CaseSensitiveIDs"));
    nullIdEdit = new CCmnLineEdit;
    nullIdEdit->setObjectName(QStringLiteral("NullID"));
    maleEdit = new CCmnLineEdit;
    maleEdit->setObjectName(QStringLiteral("MaleWords"));
    CmnSetMinimumWidthInChars(maleEdit, 12);
    femaleEdit = new CCmnLineEdit;
    femaleEdit->setObjectName(QStringLiteral("FemaleWords"));
    CmnSetMinimumWidthInChars(femaleEdit, 12);
    dateFormatCombo = CreateCmnDateFormatCombo(CmnDateDisplayPatterns(), true, false, CCmnDate::CurrentDate(), nullptr);
    dateFormatCombo->setObjectName(QStringLiteral("DateFormat"));
    // Outside the custom controls, so that it reads as clearly before "Customize" is checked as after.
    dateWarning = new CCmnLabel;
    dateWarning->setObjectName(QStringLiteral("DateWarning"));
    dateWarning->setWordWrap(true);
    dateWarning->setTextFormat(Qt::PlainText);
    QPalette warningPalette = dateWarning->palette();
    warningPalette.setColor(QPalette::WindowText, Qt::darkRed);
    dateWarning->setPalette(warningPalette);
    dateWarning->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(table, 0, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    for (QWidget* widget : {addButton, deleteButton, leftButton, rightButton})
        buttons->addWidget(widget);
    buttons->addStretch(1);
    buttons->addWidget(caseSensitiveCheck);
    buttons->addWidget(BuddyLabel(QStringLiteral("Null ID:"), nullIdEdit));
    buttons->addWidget(nullIdEdit);
    grid->addLayout(buttons, 1, 0, 1, 2);
    auto* options = new QHBoxLayout;
    options->addWidget(BuddyLabel(QStringLiteral("Male sex:"), maleEdit));
    options->addWidget(maleEdit);
    options->addWidget(BuddyLabel(QStringLiteral("Female sex:"), femaleEdit));
    options->addWidget(femaleEdit);
    options->addWidget(BuddyLabel(QStringLiteral("Date format:"), dateFormatCombo));
    options->addWidget(dateFormatCombo);
    options->addStretch(1);
    grid->addLayout(options, 2, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(3, 0);

    // The object names are passed on here, so each control must have been named before this loop.
    for (QWidget* control : {static_cast<QWidget*>(table), static_cast<QWidget*>(addButton),
                             static_cast<QWidget*>(deleteButton), static_cast<QWidget*>(leftButton),
                             static_cast<QWidget*>(rightButton), static_cast<QWidget*>(caseSensitiveCheck),
                             static_cast<QWidget*>(nullIdEdit), static_cast<QWidget*>(maleEdit),
                             static_cast<QWidget*>(femaleEdit), static_cast<QWidget*>(dateFormatCombo)})
        ApplyWhatsThis(control, control->objectName());

    returnEater = new CCmnKeyEventEater(page, Qt::Key_Return);
    page->installEventFilter(returnEater);

    connect(table, &QTableWidget::itemChanged, this, &CBioAutomaticOrCustomImportColsPanel::Slot_itemChanged);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CBioAutomaticOrCustomImportColsPanel::Slot_selectionChanged);
    connect(addButton, &QPushButton::clicked, this, &CBioAutomaticOrCustomImportColsPanel::Slot_clicked_AddColumn);
    connect(deleteButton, &QPushButton::clicked, this, &CBioAutomaticOrCustomImportColsPanel::Slot_clicked_DeleteColumn);
    connect(leftButton, &QPushButton::clicked, this, &CBioAutomaticOrCustomImportColsPanel::Slot_clicked_LeftColumn);
    connect(rightButton, &QPushButton::clicked, this, &CBioAutomaticOrCustomImportColsPanel::Slot_clicked_RightColumn);
    connect(dateFormatCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CBioAutomaticOrCustomImportColsPanel::UpdateDateWarning);
    BuildPanel(grid);
    Layout()->addWidget(dateWarning);
}

QWidget* CBioAutomaticOrCustomImportColsPanel::MessageParent() const
{
    return page->window();
}

// On loading, the stored choice decides which spec is shown; on saving, the check box as it stands
// does. The deduction has to come first on loading, because the table is filled from what it
// produces. A failed exchange returns before the base class does its part.
bool CBioAutomaticOrCustomImportColsPanel::ExchangeData(CCmnDataExchange& dx)
{
    if (!dx.save) {
        DeduceColumns();
        if (!ExchangeColumns(dx, !choice->automatic))
            return false;
    } else if (!ExchangeColumns(dx, IsCustomChecked())) {
        return false;
    }
    return CCmnAutomaticOrCustomPanel::ExchangeData(dx);
}

// The date format of the previous automatic spec is an input to the deduction, so the result is
// built in a separate spec and replaces the old one only afterwards.
void CBioAutomaticOrCustomImportColsPanel::DeduceColumns()
{
    ImportColumnSpec spec;
    DeduceImportColumns(spec, *headerFields, *sampleRows, choice->automaticSpec.dateFormat);
    choice->automaticSpec = spec;
    if (choice->customFollowsDeduced)
        choice->customSpec = spec;
}

bool CBioAutomaticOrCustomImportColsPanel::ExchangeColumns(const CCmnDataExchange& dx, bool useCustom)
{
    if (dx.save && !useCustom) {
        // The deduced spec stays as it is, but it must be one the import can use: a file whose headings
        // were not recognised would otherwise fail only after the wizard has closed.
        QString message;
        if (!ValidateImportColumns(choice->automaticSpec.columns, message)) {
            return dx.Fail(message, QString(), QString(),
                           QStringLiteral("Check <b>Customize</b> to set the columns yourself."), table);
        }
        return true;
    }
    ImportColumnSpec& target = useCustom ? choice->customSpec : choice->automaticSpec;
    if (dx.save) {
        // The list is rebuilt from the table from left to right, so the order of the table's
        // columns becomes the order of the spec's.
        target.columns.clear();
        target.columns.reserve(table->columnCount());
        for (int c = 0; c < table->columnCount(); ++c)
            target.columns.append(ColumnFromTable(c));
    } else {
        // Without the lock each field cell set below would reach Slot_itemChanged, which would
        // rebuild the type and label cells of a column still being filled.
        CCmnSignalsLock lock(this);
        // Going through zero columns drops the cells and open editors of the spec shown before.
        // The new count must be set before SetRowHeaders, which fills the input cells column by
        // column.
        table->setColumnCount(0);
        table->setColumnCount(target.columns.size());
        SetRowHeaders();
        for (int c = 0; c < target.columns.size(); ++c)
            SetTableColumn(c, target.columns.at(c));
        SetColumnHeaders();
        if (!target.columns.isEmpty())
            SelectColumn(0);
    }
    // The options are read before the columns are checked, so that a warning loses no edit.
    if (!CmnExchangeCheckBox(dx, caseSensitiveCheck, &target.caseSensitiveIds)
        || !CmnExchangeFileNameEdit(dx, nullIdEdit, &target.nullId, CmnDxTrim)
        || !CmnExchangeFileNameEdit(dx, maleEdit, &target.maleWords, CmnDxTrim)
        || !CmnExchangeFileNameEdit(dx, femaleEdit, &target.femaleWords, CmnDxTrim))
        return false;
    // A format that the combo does not offer is added as an item of its own, since the exchange
    // below works by item data and would find nothing to select.
    if (!dx.save && !target.dateFormat.isEmpty() && dateFormatCombo->findData(target.dateFormat) < 0)
        dateFormatCombo->addItem(target.dateFormat, target.dateFormat);
    if (!CmnExchangeComboText(dx, dateFormatCombo, &target.dateFormat, CmnDxItemData))
        return false;
    if (!dx.save)
        UpdateDateWarning();
    if (dx.save) {
        QString message;
        if (!ValidateImportColumns(target.columns, message))
            return dx.Fail(message, QString(), QString(), QString(), table);
    }
    return true;
}

// When Customize is unchecked the table still shows the custom columns, so they are stored before
// the automatic ones replace them. They are stored ahead of their validation, so even columns that
// do not pass it are there when the box is checked again.
void CBioAutomaticOrCustomImportColsPanel::OnCustomChanged(bool customChecked)
{
    if (!customChecked) {
        CCmnDataExchange save(true);
        save.messageParent = MessageParent();
        ExchangeColumns(save, true);
    }
    CCmnDataExchange load(false);
    load.messageParent = MessageParent();
    ExchangeColumns(load, customChecked);
    if (customChecked)
        UpdateColumnButtons();
}

// The buttons are set after the base class has run, so that their state follows the selection
// whatever it did to them.
void CBioAutomaticOrCustomImportColsPanel::EnableCustomControls(bool enable)
{
    CCmnAutomaticOrCustomPanel::EnableCustomControls(enable);
    if (enable)
        UpdateColumnButtons();
}

// With three columns and the first selected, left is disabled and right enabled; with the last
// selected, 2 < 2 fails and right is disabled. With no selection the index is -1 and only adding
// is possible.
void CBioAutomaticOrCustomImportColsPanel::UpdateColumnButtons()
{
    const int selected = SelectedColumn();
    const int count = table->columnCount();
    addButton->setEnabled(true);
    deleteButton->setEnabled(count > 0 && selected >= 0);
    leftButton->setEnabled(selected >= 1);
    rightButton->setEnabled(selected >= 0 && selected < count - 1);
}

// Returns -1 when nothing is selected, which the column commands test for or turn into a default.
int CBioAutomaticOrCustomImportColsPanel::SelectedColumn() const
{
    const QModelIndexList selected = table->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().column();
}

void CBioAutomaticOrCustomImportColsPanel::SelectColumn(int c)
{
    table->clearSelection();
    table->selectColumn(c);
    // NoUpdate moves the current cell without touching the selection just made, so a key press
    // starts editing at the field row of that column.
    table->setCurrentCell(FieldRow, c, QItemSelectionModel::NoUpdate);
}

// Field and type come from the codes in the user role, not from the texts shown. A cell that has
// no item yet leaves the member as ImportColumn initialises it.
ImportColumn CBioAutomaticOrCustomImportColsPanel::ColumnFromTable(int c) const
{
    ImportColumn column;
    if (QTableWidgetItem* item = table->item(FieldRow, c))
        column.kind = item->data(Qt::UserRole).toInt();
    if (QTableWidgetItem* item = table->item(TypeRow, c))
        column.type = item->data(Qt::UserRole).toInt();
    if (QTableWidgetItem* item = table->item(LabelRow, c))
        column.label = item->text();
    return column;
}

// Fills the three definition cells of a column that already exists in the table. The field item
// goes in first, because a persistent editor can only be opened on an item the table holds, and
// the type editor reads the field's code from the table.
void CBioAutomaticOrCustomImportColsPanel::SetTableColumn(int c, const ImportColumn& column)
{
    auto* kindItem = new QTableWidgetItem(ImportColumnKindText(column.kind));
    kindItem->setData(Qt::UserRole, column.kind);
    table->setItem(FieldRow, c, kindItem);
    // Columns past the limit get no standing combo, which spares a wide file many widgets; their
    // cells still open one through the table's edit triggers.
    if (c < MaxOpenEditorColumns)
        table->openPersistentEditor(kindItem);
    SetTypeAndLabelCells(c, column);
}

// Replaces the type and label cells to suit the column's kind: a user field gets a label that can
// be edited, any other kind a read-only one. Callers hold the signals lock, as setting the type
// item would otherwise come back through Slot_itemChanged.
void CBioAutomaticOrCustomImportColsPanel::SetTypeAndLabelCells(int c, const ImportColumn& column)
{
    auto* typeItem = new QTableWidgetItem(ImportColumnTypeText(column.type));
    typeItem->setData(Qt::UserRole, column.type);
    const bool userField = column.kind == eImportColumnUserField;
    QTableWidgetItem* labelItem = userField ? new QTableWidgetItem(column.label) : ReadOnlyItem(kNotApplicable);
    // The old editor lists the types of the former kind. It is closed while its item still exists,
    // since setItem deletes that item; the editor opened below is created with the new kind's
    // types.
    if (QTableWidgetItem* old = table->item(TypeRow, c))
        table->closePersistentEditor(old);
    table->setItem(TypeRow, c, typeItem);
    // With fewer than two types there is nothing to choose, so the cell is made read-only and gets
    // no combo.
    if (AllowedImportColumnTypes(column.kind).size() < 2)
        typeItem->setFlags(typeItem->flags() & ~Qt::ItemIsEditable);
    else if (c < MaxOpenEditorColumns)
        table->openPersistentEditor(typeItem);
    table->setItem(LabelRow, c, labelItem);
}

void CBioAutomaticOrCustomImportColsPanel::SetColumnHeaders()
{
    QStringList labels;
    labels.reserve(table->columnCount());
    for (int c = 0; c < table->columnCount(); ++c)
        labels.append(QStringLiteral("Col %1").arg(c + 1));
    table->setHorizontalHeaderLabels(labels);
}

// Sets the row count and fills the input rows as well as naming them. Input cells go by position
// in the file: whatever definition stands in table column c, field c of each line is shown beneath
// it. That is why they are filled again after a column is added, deleted or moved.
void CBioAutomaticOrCustomImportColsPanel::SetRowHeaders()
{
    const bool hasHeader = !headerFields->isEmpty();
    const int dataRows = std::min<int>(sampleRows->size(), MaxDataRows);
    // With a header line and two sample rows the table has FirstInputRow + 3 rows; sample rows
    // past MaxDataRows are not shown.
    table->setRowCount(FirstInputRow + (hasHeader ? 1 : 0) + dataRows);
    QStringList labels{QStringLiteral("Field"), QStringLiteral("Type"), QStringLiteral("Label")};
    QList<const QStringList*> inputs;
    if (hasHeader) {
        labels << QStringLiteral("Input Header");
        inputs << headerFields;
    }
    for (int i = 0; i < dataRows; ++i) {
        labels << QStringLiteral("Input Data");
        // These pointers lead into the caller's lists and are used only until this method returns.
        inputs << &sampleRows->at(i);
    }
    table->setVerticalHeaderLabels(labels);
    const QBrush blue(Qt::blue, Qt::SolidPattern);
    for (int r = 0; r < inputs.size(); ++r) {
        const QStringList& fields = *inputs.at(r);
        for (int c = 0; c < table->columnCount(); ++c) {
            // A line with fewer fields than there are columns gets empty cells: two fields under
            // four columns leave the last two blank. Fields past the last column are not shown.
            QTableWidgetItem* item = ReadOnlyItem(c < fields.size() ? fields.at(c) : QString());
            item->setForeground(blue);
            table->setItem(FirstInputRow + r, c, item);
        }
    }
}

// Inserting or removing a column shifts those to its right, which can carry one across
// MaxOpenEditorColumns. A column pushed past the limit has its combos closed, and one drawn back
// within it has them opened.
void CBioAutomaticOrCustomImportColsPanel::UpdateOpenEditors()
{
    for (int c = 0; c < table->columnCount(); ++c) {
        const bool open = c < MaxOpenEditorColumns;
        for (int row : {int(FieldRow), int(TypeRow)}) {
            QTableWidgetItem* item = table->item(row, c);
            if (!item)
                continue;
            // A type cell made read-only, having no choice to offer, stays without a combo even
            // within the limit. Editors already in the wanted state are left alone.
            const bool wanted = open && (item->flags() & Qt::ItemIsEditable);
            if (wanted != table->isPersistentEditorOpen(item))
                wanted ? table->openPersistentEditor(item) : table->closePersistentEditor(item);
        }
    }
}

// The common end of the column commands, run while they hold the signals lock. Slot_itemChanged
// returns early under that lock, so the date warning has to be refreshed here.
void CBioAutomaticOrCustomImportColsPanel::EndColumnCommand()
{
    UpdateOpenEditors();
    UpdateColumnButtons();
    SetColumnHeaders();
    SetRowHeaders();
    UpdateDateWarning();
}

// Works from the table and the combo rather than from a stored spec, so edits not yet saved count.
// All the sample rows are passed, including those past the MaxDataRows shown.
void CBioAutomaticOrCustomImportColsPanel::UpdateDateWarning()
{
    QVector<ImportColumn> columns;
    columns.reserve(table->columnCount());
    for (int c = 0; c < table->columnCount(); ++c)
        columns.append(ColumnFromTable(c));
    const QStringList warnings =
        ImportDateColumnWarnings(columns, dateFormatCombo->currentData().toString(), *sampleRows);
    dateWarning->setText(warnings.join(QLatin1Char('\n')));
    dateWarning->setVisible(!warnings.isEmpty());
}

// Gives the field and type rows a combo and any other editable cell a line edit. The type combo is
// limited to the types its column's field allows at the time, so it has to be created anew when
// the field changes.
QWidget* CBioAutomaticOrCustomImportColsPanel::CreateColumnEditor(QWidget* parent, const QModelIndex& index)
{
    if (index.row() == FieldRow || index.row() == TypeRow) {
        CCmnComboBox* combo;
        if (index.row() == FieldRow) {
            combo = CreateImportColumnKindCombo(nullptr, parent);
        } else {
            const QList<int> types = AllowedImportColumnTypes(ColumnFromTable(index.column()).kind);
            combo = CreateImportColumnTypeCombo(&types, parent);
        }
        // The activated signal comes from a choice made by the user, not from setCurrentIndex, so
        // filling the combo commits nothing. The combo is not closed after a commit, as it may be
        // a standing one.
        connect(combo, QOverload<int>::of(&QComboBox::activated), delegate,
                &CBioAutomaticOrCustomImportColsPanelItemDelegate::SlotEmitCommitData);
        return combo;
    }
    auto* edit = new CCmnLineEdit(parent);
    // editingFinished comes on Return and on loss of focus, so leaving the cell by clicking
    // elsewhere keeps the text too.
    connect(edit, &QLineEdit::editingFinished, delegate,
            &CBioAutomaticOrCustomImportColsPanelItemDelegate::SlotEmitCommitDataAndCloseEditor);
    // Return ends the edit without pressing the wizard's default button.
    returnEater->SetEnabled(true);
    // The edit may be destroyed after the eater when the whole page goes, so the lambda holds a
    // guarded pointer and tests it. Tying the switch-off to destruction keeps Return from the
    // wizard for as long as the edit exists.
    QPointer<CCmnKeyEventEater> eater = returnEater;
    connect(edit, &QObject::destroyed, [eater] {
        if (eater)
            eater->SetEnabled(false);
    });
    return edit;
}

void CBioAutomaticOrCustomImportColsPanel::SetColumnEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        CCmnSignalsLock lock(static_cast<CCmnComboBox*>(combo));
        // A code the combo does not offer gives index -1 and shows no choice; SetColumnModelData
        // then writes nothing, so the cell keeps its code.
        combo->setCurrentIndex(combo->findData(index.data(Qt::UserRole)));
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(index.data(Qt::DisplayRole).toString());
    }
}

void CBioAutomaticOrCustomImportColsPanel::SetColumnModelData(QWidget* editor, QAbstractItemModel* model,
                                                              const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->currentIndex() < 0)
            return;
        const int value = combo->currentData().toInt();
        const QString text = index.row() == FieldRow ? ImportColumnKindText(value) : ImportColumnTypeText(value);
        // Each write that changes the item raises itemChanged, and its slot reads the code, so the
        // code goes in before the text.
        model->setData(index, value, Qt::UserRole);
        model->setData(index, text, Qt::DisplayRole);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, edit->text(), Qt::EditRole);
    }
}

// Answers edits of the field and type rows; label and input cells are passed over, having no
// bearing on the other cells or the date warning. A new field keeps the column's type if it is
// allowed there and otherwise takes the first allowed one: a number column given a field that
// allows just text becomes text.
void CBioAutomaticOrCustomImportColsPanel::Slot_itemChanged(QTableWidgetItem* item)
{
    if (SignalsLocked() || !item || item->row() > TypeRow)
        return;
    if (item->row() == FieldRow) {
        // Replacing the type item raises itemChanged again, which the lock keeps from re-entering
        // this slot. It ends with the block, before the warning is worked out.
        CCmnSignalsLock lock(this);
        const int c = item->column();
        ImportColumn column = ColumnFromTable(c);
        const QList<int> allowed = AllowedImportColumnTypes(column.kind);
        if (!allowed.isEmpty() && !allowed.contains(column.type))
            column.type = allowed.first();
        SetTypeAndLabelCells(c, column);
    }
    UpdateDateWarning();
}

void CBioAutomaticOrCustomImportColsPanel::Slot_selectionChanged(const QItemSelection&, const QItemSelection&)
{
    // While the automatic columns are shown, selecting one must not enable the buttons that change
    // columns.
    if (IsCustomChecked())
        UpdateColumnButtons();
}

// The new column goes to the right of the selected one, or to the end when none is selected: with
// index 1 selected it takes index 2, and the former column 2 becomes 3.
void CBioAutomaticOrCustomImportColsPanel::Slot_clicked_AddColumn()
{
    CCmnSignalsLock lock(this);
    const int selected = SelectedColumn();
    const int c = selected >= 0 ? selected + 1 : table->columnCount();
    table->insertColumn(c);
    ImportColumn column;
    column.kind = eImportColumnUserField;
    column.type = eImportColumnText;
    column.label = QStringLiteral("New Column");
    SetTableColumn(c, column);
    SelectColumn(c);
    EndColumnCommand();
}

void CBioAutomaticOrCustomImportColsPanel::Slot_clicked_DeleteColumn()
{
    const int selected = SelectedColumn();
    if (selected < 0)
        return;
    CCmnSignalsLock lock(this);
    table->removeColumn(selected);
    // The selection stays at the same index, now the right neighbour, or steps back from the end:
    // deleting index 3 of four columns selects 2. Deleting the sole column gives -1 and selects
    // nothing.
    const int next = std::min(selected, table->columnCount() - 1);
    if (next >= 0)
        SelectColumn(next);
    EndColumnCommand();
}

void CBioAutomaticOrCustomImportColsPanel::Slot_clicked_LeftColumn()
{
    const int selected = SelectedColumn();
    if (selected < 1)
        return;
    CCmnSignalsLock lock(this);
    // The definition is read before the column is removed, because its items are deleted with it.
    // The input cells need no such copy, as EndColumnCommand fills them from the file.
    const ImportColumn column = ColumnFromTable(selected);
    table->removeColumn(selected);
    table->insertColumn(selected - 1);
    SetTableColumn(selected - 1, column);
    SelectColumn(selected - 1);
    EndColumnCommand();
}

// Removing the column first moves its right neighbour into its place, so inserting at selected + 1
// lands just past that neighbour: from A, B, C with A selected, removal leaves B, C and insertion
// at 1 gives B, A, C. The last column has no neighbour to pass and is left where it is.
void CBioAutomaticOrCustomImportColsPanel::Slot_clicked_RightColumn()
{
    const int selected = SelectedColumn();
    if (selected < 0 || selected >= table->columnCount() - 1)
        return;
    CCmnSignalsLock lock(this);
    const ImportColumn column = ColumnFromTable(selected);
    table->removeColumn(selected);
    table->insertColumn(selected + 1);
    SetTableColumn(selected + 1, column);
    SelectColumn(selected + 1);
    EndColumnCommand();
}

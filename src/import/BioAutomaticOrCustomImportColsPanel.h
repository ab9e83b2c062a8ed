#pragma once

#include "CmnAutomaticOrCustomPanel.h"
#include "CmnStyledItemDelegate.h"

#include <QList>
#include <QStringList>

class CBioAutomaticOrCustomImportColsPanel;
class CCmnCheckBox;
class CCmnComboBox;
class CCmnKeyEventEater;
class CCmnLabel;
class CCmnLineEdit;
class CCmnPushButton;
class CCmnTableWidget;
class ImportColumnSpec;
class QItemSelection;
class QTableWidgetItem;
struct ImportColumn;
struct ImportColumnChoice;

// Combos of column kinds and data types (all of them when no list is given); the item data is the value.
CCmnComboBox* CreateImportColumnKindCombo(const QList<int>* kinds, QWidget* parent);
CCmnComboBox* CreateImportColumnTypeCombo(const QList<int>* types, QWidget* parent);

// The cell editors of the Columns table, made by the panel.
class CBioAutomaticOrCustomImportColsPanelItemDelegate : public CCmnStyledItemDelegate
{
    Q_OBJECT
public:
    CBioAutomaticOrCustomImportColsPanelItemDelegate(CBioAutomaticOrCustomImportColsPanel* panel, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

public slots:
    void SlotEmitCommitData();
    void SlotEmitCommitDataAndCloseEditor();

private:
    CBioAutomaticOrCustomImportColsPanel* panel;
};

// The Columns page's controls: one table column per input column with its kind, data type and label
// above the header and the first data rows of the file, the column commands and the reading options.
// "Customize" switches from the deduced specification to the user's own.
class CBioAutomaticOrCustomImportColsPanel : public CCmnAutomaticOrCustomPanel
{
    Q_OBJECT
public:
    // Table rows.
    enum { FieldRow = 0, TypeRow = 1, LabelRow = 2, FirstInputRow = 3 };
    static constexpr int MaxDataRows = 4;
    // Columns whose kind and type combos stay open; beyond them the same editors open on demand, so that
    // a file of thousands of columns does not build thousands of widgets.
    static constexpr int MaxOpenEditorColumns = 100;

    CBioAutomaticOrCustomImportColsPanel(const QString& description, const QString& helpPage,
                                         ImportColumnChoice* choice, const QStringList* headerFields,
                                         const QList<QStringList>* sampleRows, QBoxLayout* layout, QWidget* page);

    bool ExchangeData(CCmnDataExchange& dx) override;
    void EnableCustomControls(bool enable) override;

    QWidget* CreateColumnEditor(QWidget* parent, const QModelIndex& index);
    void SetColumnEditorData(QWidget* editor, const QModelIndex& index) const;
    void SetColumnModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const;

    CCmnTableWidget* Table() const { return table; }
    // The warning under the table about date columns whose sampled values the date format does not read; hidden
    // while there is none.
    CCmnLabel* DateWarning() const { return dateWarning; }

protected:
    void OnCustomChanged(bool customChecked) override;

private slots:
    void Slot_itemChanged(QTableWidgetItem* item);
    void Slot_selectionChanged(const QItemSelection&, const QItemSelection&);
    void Slot_clicked_AddColumn();
    void Slot_clicked_DeleteColumn();
    void Slot_clicked_LeftColumn();
    void Slot_clicked_RightColumn();

private:
    void DeduceColumns();
    bool ExchangeColumns(const CCmnDataExchange& dx, bool useCustom);
    void UpdateColumnButtons();
    int SelectedColumn() const;
    void SelectColumn(int c);
    ImportColumn ColumnFromTable(int c) const;
    void SetTableColumn(int c, const ImportColumn& column);
    void SetTypeAndLabelCells(int c, const ImportColumn& column);
    void SetColumnHeaders();
    void SetRowHeaders();
    // Keeps the kind and type combos open in the first MaxOpenEditorColumns columns only.
    void UpdateOpenEditors();
    void EndColumnCommand();
    void UpdateDateWarning();
    QWidget* MessageParent() const;

    ImportColumnChoice* choice;
    const QStringList* headerFields;
    const QList<QStringList>* sampleRows;
    QWidget* page;
    CCmnTableWidget* table;
    CBioAutomaticOrCustomImportColsPanelItemDelegate* delegate;
    CCmnPushButton* addButton;
    CCmnPushButton* deleteButton;
    CCmnPushButton* leftButton;
    CCmnPushButton* rightButton;
    CCmnCheckBox* caseSensitiveCheck;
    CCmnLineEdit* nullIdEdit;
    CCmnLineEdit* maleEdit;
    CCmnLineEdit* femaleEdit;
    CCmnComboBox* dateFormatCombo;
    CCmnLabel* dateWarning;
    CCmnKeyEventEater* returnEater;
};

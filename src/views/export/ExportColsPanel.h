#pragma once

#include "CmnPanel.h"
#include "CmnPanelDialog.h"
#include "CmnWizardPanelPage.h"
#include "ExportColumnSelection.h"

#include <QStringList>

class CCmnListWidget;
class CCmnPushButton;
class CCmnWizardEx;
class QWidget;

// The columns of a table to export or print: one check box per column, "Set All" and "Clear All". Edits the
// caller's selection through the exchange; the buttons change only the check boxes.
class CExportColsPanel : public CCmnPanel
{
    Q_OBJECT
public:
    // The headings name the available columns of the selection, one each, in column order.
    CExportColsPanel(ExportColumnSelection* selection, const QStringList& headings, QBoxLayout* layout,
                     QWidget* host);

    bool ExchangeData(CCmnDataExchange& dx) override;

    CCmnListWidget* ColumnList() const { return columnList; }

public slots:
    void Slot_clicked_SetAll(bool checked);
    void Slot_clicked_ClearAll(bool checked);

private:
    void CheckAll(Qt::CheckState state);

    ExportColumnSelection* selection;
    CCmnListWidget* columnList;
    CCmnPushButton* setAllButton;
    CCmnPushButton* clearAllButton;
};

// The column choice as a dialog, before an export to HTML, PDF, PostScript, Open Document text or XML and
// before every print and preview.
class CExportColsDialog : public CCmnPanelDialog
{
    Q_OBJECT
public:
    CExportColsDialog(ExportColumnSelection* selection, const QStringList& headings, QWidget* parent = nullptr);

    CExportColsPanel* ColsPanel() const;

protected:
    // The title names the export and its kind of file: the dialog is made wide enough to show it whole.
    void changeEvent(QEvent* event) override;
};

// The column choice as the last page ("Columns") of the CSV export wizard.
class CExportColsPage : public CCmnWizardPanelPage
{
    Q_OBJECT
public:
    CExportColsPage(ExportColumnSelection* selection, const QStringList& headings, CCmnWizardEx* wizard);

    void SaveOriginalData() override;
    void RestoreOriginalData() override;

    CExportColsPanel* ColsPanel() const;

private:
    ExportColumnSelection* selection;
    ExportColumnSelection backup;
};

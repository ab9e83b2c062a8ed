#pragma once

#include "CmnWizardPanelPage.h"
#include "ImportColumns.h"

#include <QList>
#include <QStringList>

class CBioAutomaticOrCustomImportColsPanel;

// The "Columns" page of the CSV import wizard: after the encoding and formatting pages it deduces the
// columns from the header fields and sample rows as those pages left them, and edits the caller's
// automatic/custom column choice.
class CBioAutomaticOrCustomImportColsPage : public CCmnWizardPanelPage
{
    Q_OBJECT
public:
    // The lists belong to the CSV import wizard (its header labels and data rows) and are read on every entry.
    CBioAutomaticOrCustomImportColsPage(ImportColumnChoice* choice, const QStringList* headerFields,
                                        const QList<QStringList>* sampleRows, QWidget* wizard);

    void SaveOriginalData() override;
    void RestoreOriginalData() override;

    CBioAutomaticOrCustomImportColsPanel* Panel() const;

private:
    ImportColumnChoice* choice;
    ImportColumnChoice backup;
};

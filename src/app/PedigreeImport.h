#pragma once

#include "ImportColumns.h"

#include <QString>
#include <QStringList>

#include <memory>

class CCmnDate;
class CCmnImportCSVWizard;
class CCmnProgressDialog;
class CRecordSet;
class QWidget;

// The import of a delimited pedigree text file: the CSV import wizard with its Columns page, a column
// specification stored for the file or given by its companion settings file ("columns", "dateadjust",
// "showwizard" and the wizard's own keys), and the companion KV weightings file.
class CPedigreeImport
{
public:
    // rememberColumns: custom columns are stored under the file's path (not for inbuilt samples).
    CPedigreeImport(const QString& path, bool rememberColumns, QWidget* parent);
    ~CPedigreeImport();

    // Reads the file's sample and companion settings and runs the wizard unless the companion file says
    // "showwizard:0". False when the file cannot be read (*error says why) or the user did not accept the
    // wizard (*error empty).
    bool Prepare(QString* error);
    // Reads the file into the record set; warning lines, those about the companion settings first, are
    // appended to messages. The builder's result: empty, "Cancelled" or the error.
    QString Run(CRecordSet& recordSet, CCmnProgressDialog* progress, QString& notice, QStringList& messages);
    // The companion KV weightings lines joined by line feeds; empty when there are none. A companion file that
    // is there but is refused (ReadKVWeightingsFileLines) is left out with a warning line appended to messages.
    QString KVWeightsText(QStringList& messages) const;

    bool WizardShown() const { return wizardShown; }
    qint32 DayShift() const { return dayShift; }
    const ImportColumnChoice& ColumnChoice() const { return choice; }
    CCmnImportCSVWizard* Wizard() const { return wizard.get(); }

    // The days from a companion "dateadjust" date (yyyy/mm/dd) to today, by which every date of the import
    // moves; negative for a date after today. An empty value is no shift; so is one that is not a date,
    // which also gives a warning line.
    static qint32 DayShiftOf(const QString& value, const CCmnDate& today, QString* warning);

private:
    QString path;
    bool rememberColumns;
    std::unique_ptr<CCmnImportCSVWizard> wizard;
    ImportColumnChoice choice;
    qint32 dayShift = 0;
    bool wizardShown = false;
    QStringList settingMessages;
};

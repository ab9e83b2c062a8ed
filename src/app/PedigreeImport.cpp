/*
 * Imports a delimited pedigree file in two steps that share the column choice, the wizard and the
 * day shift. Prepare reads a sample, settles the columns from stored text, companion settings, the
 * wizard or deduction, and works out the shift. Run then opens the file and passes all of this to
 * the record builder, so it relies on Prepare having succeeded. KVWeightsText stands apart and
 * needs only the path.
 */
#include "PedigreeImport.h"

#include "BioAutomaticOrCustomImportColsPage.h"
#include "ImportColumnDeduction.h"
#include "ImportRecordBuilder.h"
#include "KVWeightTable.h"

#include "CmnDate.h"
#include "CmnFileOpener.h"
#include "CmnImportCSVWizard.h"
#include "CmnSettingsGroup.h"
#include "CmnTextFiles.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>

namespace {

// Names the columns both in the store kept by file path and in the companion settings, so a change
// here loses sight of texts already written under it.
const QString kColumnsKey = QStringLiteral("columns");
const QString kDateAdjustPattern = QStringLiteral("yyyy/mm/dd");
// The wizard's option words: plain encoding page; comment and strip-spaces rows with radio buttons.
constexpr quint32 kEncodingPageFlags = 0;
constexpr quint32 kFormatPageFlags = 28;

// A column specification text that reads becomes the custom columns, which no deduction replaces.
void TakeCustomColumns(ImportColumnChoice& choice, const QString& text)
{
    // Reading into a local specification keeps a text that fails halfway from touching the present
    // choice.
    ImportColumnSpec spec;
    spec.Reset();
    if (text.isEmpty() || !ReadImportColumnSpec(spec, text))
        return;
    choice.customSpec = spec;
    choice.automatic = false;
    // Also keeps Prepare from copying the deduced columns over these.
    choice.customFollowsDeduced = false;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("CPedigreeImport", text);
}

} // namespace

CPedigreeImport::CPedigreeImport(const QString& path, bool rememberColumns, QWidget* parent)
    : path(path), rememberColumns(rememberColumns),
      wizard(new CCmnImportCSVWizard(path, kEncodingPageFlags, kFormatPageFlags, parent))
{
    // The page gets pointers to this object's choice and to the wizard's sample, so they work on
    // the same data with nothing to copy back. It is added in the constructor body, when choice
    // already exists.
    wizard->AddTrackedPage(
        new CBioAutomaticOrCustomImportColsPage(&choice, &wizard->headerLabels, &wizard->dataRows, wizard.get()));
}

// Defined here because the unique pointer needs the complete wizard class to delete it, and the
// header only declares that class.
CPedigreeImport::~CPedigreeImport() = default;

// With today at 2024/03/10, "2024/03/01" gives 9 and "2024/03/20" gives -10. The warning is
// written only for a bad date, so the caller passes an empty string and tests it afterwards.
qint32 CPedigreeImport::DayShiftOf(const QString& value, const CCmnDate& today, QString* warning)
{
    if (value.trimmed().isEmpty())
        return 0;
    const CCmnDate date = CCmnDate::Parse(value.trimmed(), kDateAdjustPattern, 1);
    // An empty date would give a shift of one day back (DaysUntil answers -1).
    if (!date.IsValid()) {
        *warning = Tr("The companion setting \"dateadjust:%1\" is not a date of the pattern %2; dates are not "
                      "adjusted.")
                       .arg(value, kDateAdjustPattern);
        return 0;
    }
    return date.DaysUntil(today);
}

bool CPedigreeImport::Prepare(QString* error)
{
    error->clear();
    if (choice.customFollowsDeduced) {
        TakeCustomColumns(choice, GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), path, kColumnsKey)
                                      .toString());
    }
    *error = wizard->ReadSample();
    if (!error->isEmpty())
        return false;
    // Must come before the SettingValue calls and the showWizard test below, which read what the
    // companion file says.
    wizard->LoadSettingsFile(path);
    // The companion file's columns win over those stored for the file.
    TakeCustomColumns(choice, wizard->SettingValue(kColumnsKey));
    QString warning;
    // A warning waits in settingMessages until Run, since Prepare has no message list to add it
    // to.
    dayShift = DayShiftOf(wizard->SettingValue(QStringLiteral("dateadjust")), CCmnDate::CurrentDate(), &warning);
    if (!warning.isEmpty())
        settingMessages.append(warning);

    wizardShown = wizard->showWizard;
    if (wizardShown) {
        // Leaving here skips the storing step below, so a cancelled wizard keeps the stored
        // columns as they were.
        if (wizard->ExecWithStoredSettings() != QDialog::Accepted)
            return false;
    } else {
        // What the pages would have deduced on the way.
        wizard->RunDeductions();
        DeduceImportColumns(choice.automaticSpec, wizard->headerLabels, wizard->dataRows,
                            choice.automaticSpec.dateFormat);
        // Columns taken from a stored or companion text have cleared this flag and survive;
        // otherwise the custom columns start as a copy of the deduced ones.
        if (choice.customFollowsDeduced)
            choice.customSpec = choice.automaticSpec;
    }
    // Automatic columns are not stored, so they are deduced afresh at the next import. The text
    // written here is what TakeCustomColumns reads back then.
    if (!choice.automatic && rememberColumns && CmnGetFileSpecificHiddenSettings()) {
        SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), path, kColumnsKey,
                                      WriteImportColumnSpec(choice.customSpec));
    }
    return true;
}

QString CPedigreeImport::Run(CRecordSet& recordSet, CCmnProgressDialog* progress, QString& notice,
                             QStringList& messages)
{
    messages.append(settingMessages);
    QFile file(path);
    QString error;
    if (!CmnOpenFileForReading(file, &error))
        return error;
    const ImportColumnSpec& columns = choice.automatic ? choice.automaticSpec : choice.customSpec;
    return CreateRecordSetFromImportTable(recordSet, progress, notice, messages, wizard->encodingChoice.Value(),
                                          wizard->formatChoice.Value(), columns, &file, dayShift);
}

QString CPedigreeImport::KVWeightsText(QStringList& messages) const
{
    const QString companion = CmnCompanionFilePath(path, QStringLiteral("txt"), QStringLiteral("-kvweights"));
    // Having no companion file is the normal case and gives no message.
    if (!QFileInfo::exists(companion))
        return QString();
    bool ok = false;
    QString error;
    const QStringList lines = ReadKVWeightingsFileLines(companion, &ok, &error);
    if (!ok)
        messages.append(error);
    return lines.join(QLatin1Char('\n'));
}

/*
 * Runs the save dialog and keeps its memory in the hidden preference settings, one folder and one
 * filter per kind. CmnAskSaveFileName first settles the starting filter, then fits the proposed
 * name to that filter's suffix and to a folder, and only then builds the dialog from the results.
 * After acceptance it writes folder and filter back for the next call. Without preferences, or
 * with an empty kind, the dialog works the same but nothing is read or stored.
 */
#include "CmnSaveFileDialog.h"

#include "CmnDialog.h"
#include "CmnSettingsGroup.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QString FolderKey(const QString& kind)
{
    // The kind becomes part of the stored key: "Chart" is kept under "SaveFolder_Chart". A changed
    // prefix or kind name loses what was remembered.
    return QStringLiteral("SaveFolder_") + kind;
}

QString FilterKey(const QString& kind)
{
    return QStringLiteral("SaveFilter_") + kind;
}

// The remembered value of the kind; empty when none (or no preferences).
QString Remembered(const QString& key)
{
    const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    return hidden ? hidden->value(key).toString() : QString();
}

// The filter that names the file's suffix: a name typed with a suffix under another filter ("herd.odt" under
// "Text files (*.txt)") was saved as the type its suffix names. Else the chosen filter.
QString FilterOfName(const QStringList& filters, const QString& chosenFilter, const QString& fileName)
{
    // Lower case on both sides makes "HERD.PDF" match "*.pdf". A name without a suffix says
    // nothing about its type, so the chosen filter stands.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix.isEmpty() || CmnFileFilterSuffixes(chosenFilter).contains(suffix))
        return chosenFilter;
    for (const QString& filter : filters) {
        if (CmnFileFilterSuffixes(filter).contains(suffix))
            return filter;
    }
    return chosenFilter;
}

} // namespace

QString CmnRememberedSaveFolder(const QString& kind)
{
    const QString folder = kind.isEmpty() ? QString() : Remembered(FolderKey(kind));
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

void CmnRememberSaveFolder(const QString& kind, const QString& fileName)
{
    QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (!kind.isEmpty() && hidden)
        hidden->insert(FolderKey(kind), QFileInfo(fileName).absolutePath());
}

QStringList CmnFileFilterSuffixes(const QString& filter)
{
    // Takes the letters and digits right after "*.", so "*.*" yields no suffix and "*.tar.gz"
    // yields "tar".
    static const QRegularExpression wildcard(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    QStringList suffixes;
    for (auto it = wildcard.globalMatch(filter); it.hasNext();)
        suffixes << it.next().captured(1).toLower();
    return suffixes;
}

QString CmnFileFilterSuffix(const QString& filter)
{
    // For an empty list value(0) gives an empty string instead of failing.
    return CmnFileFilterSuffixes(filter).value(0);
}

bool CmnAskSaveFileName(QWidget* parent, const CmnSaveFileQuestion& question, QString* fileName,
                        QString* selectedFilter)
{
    const bool remembers = !question.kind.isEmpty();
    const QString folder = CmnRememberedSaveFolder(question.kind);
    QString filter = remembers ? Remembered(FilterKey(question.kind)) : QString();
    // A filter of an older version, or a file edited by hand, is no choice of this dialog.
    if (!question.filters.contains(filter))
        filter = question.filters.value(0);
    const QString suffix = CmnFileFilterSuffix(filter);

    QString proposed = question.proposedName;
    // With a first filter of "*.pdf", "herd.txt" loses its last four characters, dot included, and
    // becomes "herd.pdf"; "herd" just gains ".pdf". A filter without a suffix leaves the name
    // alone.
    if (!proposed.isEmpty() && !suffix.isEmpty()) {
        const QString oldSuffix = QFileInfo(proposed).suffix();
        if (!oldSuffix.isEmpty())
            proposed.chop(oldSuffix.size() + 1);
        proposed += QLatin1Char('.') + suffix;
    }
    const QFileInfo proposedInfo(proposed);
    const bool ownFolder = question.proposedFolderFirst && proposedInfo.isAbsolute() && proposedInfo.dir().exists();
    // Only the file name of the proposal moves to the remembered folder; its own path is dropped.
    // With no proposal the dialog gets the bare folder to open in.
    if (!ownFolder && !folder.isEmpty())
        proposed = proposed.isEmpty() ? folder : QDir(folder).filePath(proposedInfo.fileName());

    QFileDialog dialog(parent, question.caption, proposed);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(question.filters);
    dialog.selectNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (question.dontConfirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The default suffix set above belongs to the starting filter. Without this update, a name
    // typed bare after switching from PDF to text would still get "pdf".
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(CmnFileFilterSuffix(chosen)); });
    // Cancelling leaves both output strings and the remembered values untouched.
    if (CmnExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *fileName = dialog.selectedFiles().first();
    const QString chosenFilter = dialog.selectedNameFilter();
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    CmnRememberSaveFolder(question.kind, *fileName);
    QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    // The remembered filter can differ from the one handed to the caller, which is the filter
    // selected in the dialog.
    if (remembers && hidden)
        hidden->insert(FilterKey(question.kind), FilterOfName(question.filters, chosenFilter, *fileName));
    return true;
}

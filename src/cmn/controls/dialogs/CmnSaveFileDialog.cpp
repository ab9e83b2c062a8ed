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

} // namespace

QString CmnFileFilterSuffix(const QString& filter)
{
    static const QRegularExpression wildcard(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = wildcard.match(filter);
    return match.hasMatch() ? match.captured(1).toLower() : QString();
}

bool CmnAskSaveFileName(QWidget* parent, const CmnSaveFileQuestion& question, QString* fileName,
                        QString* selectedFilter)
{
    const bool remembers = !question.kind.isEmpty();
    const QString folder = remembers ? Remembered(FolderKey(question.kind)) : QString();
    QString filter = remembers ? Remembered(FilterKey(question.kind)) : QString();
    // A filter of an older version, or a file edited by hand, is no choice of this dialog.
    if (!question.filters.contains(filter))
        filter = question.filters.value(0);
    const QString suffix = CmnFileFilterSuffix(filter);

    QString proposed = question.proposedName;
    if (!proposed.isEmpty() && !suffix.isEmpty()) {
        const QFileInfo info(proposed);
        proposed = QDir(info.path()).filePath(info.completeBaseName() + QLatin1Char('.') + suffix);
    }
    if (!folder.isEmpty() && QDir(folder).exists())
        proposed = proposed.isEmpty() ? folder : QDir(folder).filePath(QFileInfo(proposed).fileName());

    QFileDialog dialog(parent, question.caption, proposed);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(question.filters);
    dialog.selectNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (question.dontConfirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& chosen) { dialog.setDefaultSuffix(CmnFileFilterSuffix(chosen)); });
    if (CmnExecModal(&dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    *fileName = dialog.selectedFiles().first();
    const QString chosenFilter = dialog.selectedNameFilter();
    if (selectedFilter)
        *selectedFilter = chosenFilter;
    QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (remembers && hidden) {
        hidden->insert(FolderKey(question.kind), QFileInfo(*fileName).absolutePath());
        hidden->insert(FilterKey(question.kind), chosenFilter);
    }
    return true;
}

#include "ImportRecordBuilder.h"

#include "ImportAncestralOrder.h"
#include "ImportBuild.h"
#include "ImportIdentifiers.h"
#include "ImportLineTable.h"
#include "ImportValueRules.h"

#include "DocumentFile.h"
#include "InbreedingAheadWorker.h"
#include "RecordSet.h"
#include "Terminology.h"

#include "CmnSystemMemory.h"
#include "CmnTextLineReader.h"
#include "CmnTextUtils.h"

#include <QIODevice>

#include <new>

const char* const kImportCancelled = "Cancelled";

namespace {
// Well under the 100 ms after which a window feels frozen when the phases run on the dialog's thread.
constexpr qint64 kPollIntervalMs = 40;
} // namespace

CImportBuild::CImportBuild(CRecordSet& recordSet, CCmnProgressDialog* dialog, CDocumentProgress* progress,
                           QStringList& messageLines, const ImportColumnSpec& spec, const CmnCsvFormat& format,
                           qint32 dayShift)
    : recordSet(recordSet), dialog(dialog), progress(progress), messages(messageLines), spec(spec), format(format),
      dayShift(dayShift), animalWord(TermWord(TermAnimal, TermWordLower))
{
    clock.start();
}

bool CImportBuild::Begin(const QString& stepText, int maximum)
{
    if (progress) {
        if (!stepText.isEmpty())
            progress->SetStepText(stepText);
        progress->BeginProgress(maximum);
    }
    return PollNow(0);
}

bool CImportBuild::PollNow(int value)
{
    if (progress && !stopped) {
        progress->SetProgressValue(value);
        stopped = progress->WasCanceled();
    }
    // Showing the value may process events, which take time of their own: the next stretch starts after them.
    nextPollMs = clock.elapsed() + kPollIntervalMs;
    return !stopped;
}

void CImportBuild::CountUnknownParent(QStringView word, qint64 count)
{
    QString scratch;
    const QStringView compared = spec.caseSensitiveIds ? word : ImportUpperCase(word, scratch);
    for (auto& counted : unknownParentWords) {
        if (QStringView(counted.first) == compared) {
            counted.second += count;
            return;
        }
    }
    unknownParentWords.emplace_back(compared.toString(), count);
}

void CImportBuild::ReportUnknownParents()
{
    for (const auto& counted : unknownParentWords) {
        messages.AddSummary(QStringLiteral("%1 written as \"%2\" left unknown")
                                .arg(CmnCountText(counted.second, QStringLiteral("parent"), QStringLiteral("parents")),
                                     ImportElidedText(counted.first)));
    }
    unknownParentWords.clear();
}

QString ImportIdentifierText(const CRecordSet& recordSet, qint32 individual)
{
    return recordSet.HasIntegerIds() ? QString::number(recordSet.IntIds().at(individual))
                                     : recordSet.TextIds().at(individual);
}

namespace {

// Touches no widget but through the progress, so that it may run on a thread of its own.
QString RunImport(CImportBuild& build, const CmnTextEncoding& encoding, QIODevice* device)
{
    build.recordSet.ClearRecordSet();
    if (!device)
        return QStringLiteral("No file to import");
    CmnTextLineReader reader;
    QString result = reader.Open(encoding, device);
    if (!result.isEmpty())
        return result;
    result = CheckImportColumns(build);
    if (!result.isEmpty())
        return result;
    PrepareImportIdentifiers(build);
    result = ScanImportFile(build, encoding, reader, *device);
    if (!result.isEmpty())
        return result;
    result = CreateImportRecords(build);
    if (!result.isEmpty())
        return result;
    result = PutImportInAncestralOrder(build);
    if (!result.isEmpty())
        return result;
    // Worked out beside the derived records, which leave the individuals' numbers and parents as they are.
    CInbreedingAheadWorker inbreeding(build.recordSet);
    result = BuildImportDerivedRecords(build);
    if (!result.isEmpty())
        return result;
    const auto sameNumber = [](qint32 i) { return qint64(i); };
    return inbreeding.Finish(build.recordSet, build.progress, sameNumber) ? QString()
                                                                          : QString::fromLatin1(kImportCancelled);
}

} // namespace

QString CreateRecordSetFromImportTableWithProgress(CRecordSet& recordSet, CDocumentProgress* progress,
                                                   QString& notice, QStringList& messages,
                                                   const CmnTextEncoding& encoding, const CmnCsvFormat& format,
                                                   const ImportColumnSpec& columns, QIODevice* device,
                                                   qint32 dayShift)
{
    Q_UNUSED(notice);
    const QString outOfMemory = QStringLiteral("Out of memory");
    try {
        // Asked here, on the dialog's thread: the progress gives no dialog to the import's own thread.
        CCmnProgressDialog* dialog = progress ? progress->ProgressDialog() : nullptr;
        CImportBuild build(recordSet, dialog, progress, messages, columns, format, dayShift);
        QString result;
        try {
            const auto run = [&] {
                const QString imported = RunImport(build, encoding, device);
                // What the import freed goes back to the system here, beside the window's thread: left in the
                // heap's free lists, it would be given back by the configuration pass's first trim.
                CmnReleaseFreeMemory();
                return imported;
            };
            result = progress ? progress->Run(run) : run();
        } catch (const std::bad_alloc&) {
            result = outOfMemory;
        }
        // The kinds of warning lines cut short say how many more there were, whatever the way out.
        build.messages.CloseAll();
        return result;
    } catch (const std::bad_alloc&) {
        return outOfMemory;
    }
}

QString CreateRecordSetFromImportTable(CRecordSet& recordSet, CCmnProgressDialog* progress, QString& notice,
                                       QStringList& messages, const CmnTextEncoding& encoding,
                                       const CmnCsvFormat& format, const ImportColumnSpec& columns,
                                       QIODevice* device, qint32 dayShift)
{
    // At a million lines the phases take seconds: a thread of their own spends them while the dialog goes on
    // repainting and seeing its cancel button.
    if (!progress) {
        return CreateRecordSetFromImportTableWithProgress(recordSet, nullptr, notice, messages, encoding, format,
                                                          columns, device, dayShift);
    }
    CDocumentProgressDialog reports(progress);
    return CreateRecordSetFromImportTableWithProgress(recordSet, &reports, notice, messages, encoding, format,
                                                      columns, device, dayShift);
}

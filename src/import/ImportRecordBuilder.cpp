#include "ImportRecordBuilder.h"

#include "ImportAncestralOrder.h"
#include "ImportBuild.h"
#include "ImportIdentifiers.h"
#include "ImportLineTable.h"

#include "RecordSet.h"
#include "Terminology.h"

#include "CmnTextLineReader.h"

#include <QIODevice>

#include <new>

const char* const kImportCancelled = "Cancelled";

CImportBuild::CImportBuild(CRecordSet& recordSet, CCmnProgressDialog* progress, QStringList& messageLines,
                           const ImportColumnSpec& spec, const CmnCsvFormat& format, qint32 dayShift)
    : recordSet(recordSet), progress(progress), messages(messageLines), spec(spec), format(format),
      dayShift(dayShift), pacer(progress), animalWord(TermWord(TermAnimal, TermWordLower))
{
}

QString ImportIdentifierText(const CRecordSet& recordSet, qint32 individual)
{
    return recordSet.HasIntegerIds() ? QString::number(recordSet.IntIds().at(individual))
                                     : recordSet.TextIds().at(individual);
}

namespace {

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
    result = ScanImportFile(build, reader, *device);
    if (!result.isEmpty())
        return result;
    result = CreateImportRecords(build);
    if (!result.isEmpty())
        return result;
    result = PutImportInAncestralOrder(build);
    if (!result.isEmpty())
        return result;
    return BuildImportDerivedRecords(build);
}

} // namespace

QString CreateRecordSetFromImportTable(CRecordSet& recordSet, CCmnProgressDialog* progress, QString& notice,
                                       QStringList& messages, const CmnTextEncoding& encoding,
                                       const CmnCsvFormat& format, const ImportColumnSpec& columns,
                                       QIODevice* device, qint32 dayShift)
{
    Q_UNUSED(notice);
    const QString outOfMemory = QStringLiteral("Out of memory");
    try {
        CImportBuild build(recordSet, progress, messages, columns, format, dayShift);
        QString result;
        try {
            result = RunImport(build, encoding, device);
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

#include "ImportLineTable.h"

#include "ImportBuild.h"
#include "ImportColumnValidation.h"
#include "ImportIdentifiers.h"
#include "ImportRecordFields.h"
#include "ImportValueRules.h"

#include "PropertyCodes.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"

#include "CmnSystemMemory.h"
#include "CmnTextLineReader.h"
#include "CmnTextUtils.h"

#include <QIODevice>

#include <climits>

namespace {

// At most this many user fields, whose codes lie a group step apart from FirstUserFieldCode to LastUserFieldCode.
constexpr int MaxUserFields = int((LastUserFieldCode - FirstUserFieldCode + 1) / PropertyCodeGroupStep);
// The scan stops before the system has less memory left than this for the phases after it.
constexpr quint64 MemoryReserveBytes = 128ull << 20;
// Lines between two looks at the free memory.
constexpr qint32 MemoryCheckLines = 65536;
// Lines between two looks at the clock for the progress: a look costs as much as splitting a short line.
constexpr qint32 ProgressPollLines = 64;
// Lines read before the rest of the file is estimated from them.
constexpr qint32 EstimateLines = 4096;

// Room for the lines and identifiers that the rest of the file likely holds, judged from the share of the file
// read so far, so that the stored lines and the identifier table are not moved again and again as they grow.
// Only what memory holds with room to spare: an estimate is no reason to fail.
void ReserveForFile(CImportBuild& build, qint64 size, qint64 read)
{
    if (read <= 0 || size <= read)
        return;
    const double scale = double(size) / double(read);
    const double lines = double(build.lines.size()) * scale * 1.05;
    const double keys = double(build.textKeys.Count()) * scale;
    if (lines > INT_MAX / 2 || keys > INT_MAX / 4)
        return;
    // The stored lines and, per key, its text's place in the list and up to three places in the table.
    const quint64 bytes = quint64(lines) * sizeof(CImportLine) + quint64(keys) * 56;
    if (CmnMemoryAvailable(true) < MemoryReserveBytes + 2 * bytes)
        return;
    build.lines.reserve(size_t(lines));
    CmnAdviseHugePages(build.lines.data(), quint64(build.lines.capacity()) * sizeof(CImportLine));
    if (!build.places.integerIds)
        build.textKeys.Reserve(int(keys));
}

bool IsTextOrInteger(int type)
{
    return type == eImportColumnText || type == eImportColumnInteger;
}

ERecordPropertyType UserFieldValueType(int type)
{
    switch (type) {
    case eImportColumnDate: return PropertyTypeDate;
    case eImportColumnInteger: return PropertyTypeInt32;
    case eImportColumnNumber: return PropertyTypeFloat;
    default: return PropertyTypeString;
    }
}

class CColumnChecks
{
public:
    explicit CColumnChecks(CImportBuild& build) : build(build), columns(build.spec.columns)
    {
        for (int column = 0; column < columns.size(); ++column) {
            const int kind = columns.at(column).kind;
            if (kind >= eImportColumnAnimalId && kind <= kImportColumnKindCount && place[kind] < 0)
                place[kind] = column;
        }
    }

    QString Run();

private:
    bool Has(int kind) const { return place[kind] >= 0; }
    int TypeOf(int kind) const { return columns.at(place[kind]).type; }
    void AddUserFields();

    CImportBuild& build;
    const QVector<ImportColumn>& columns;
    int place[kImportColumnKindCount + 1] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

QString CColumnChecks::Run()
{
    if (!Has(eImportColumnAnimalId))
        return QStringLiteral("No ID column");
    if (!Has(eImportColumnSireId))
        return QStringLiteral("No sire ID column");
    if (!Has(eImportColumnDamId))
        return QStringLiteral("No dam ID column");
    // A kind given twice could only be read from one of its columns.
    const QString repeated = RepeatedImportColumnMessage(columns);
    if (!repeated.isEmpty())
        return repeated;
    if (!IsTextOrInteger(TypeOf(eImportColumnAnimalId)))
        return QStringLiteral("ID column data type must be string or integer");
    if (TypeOf(eImportColumnSireId) != TypeOf(eImportColumnAnimalId)
        || TypeOf(eImportColumnDamId) != TypeOf(eImportColumnAnimalId))
        return QStringLiteral("ID columns must be of same data type");
    CImportColumnPlaces& places = build.places;
    CRecordSet& recordSet = build.recordSet;
    places.animalId = place[eImportColumnAnimalId];
    places.sireId = place[eImportColumnSireId];
    places.damId = place[eImportColumnDamId];
    places.integerIds = TypeOf(eImportColumnAnimalId) == eImportColumnInteger;
    recordSet.SetIntegerIds(places.integerIds);
    recordSet.IntIds() = QVector<qint64>();
    recordSet.TextIds() = QStringList();

    if (Has(eImportColumnName)) {
        if (TypeOf(eImportColumnName) != eImportColumnText)
            return QStringLiteral("Name column must be string type");
        places.name = place[eImportColumnName];
        recordSet.SetIdDisplayTexts(QStringList());
    }
    if (Has(eImportColumnSex)) {
        if (!IsTextOrInteger(TypeOf(eImportColumnSex)))
            return QStringLiteral("Sex column must be string or integer type");
        places.sex = place[eImportColumnSex];
        places.integerSex = TypeOf(eImportColumnSex) == eImportColumnInteger;
    }
    if (Has(eImportColumnDateOfBirth) && TypeOf(eImportColumnDateOfBirth) != eImportColumnDate)
        return QStringLiteral("Date of birth column must be date type");
    places.dateOfBirth = place[eImportColumnDateOfBirth];
    recordSet.SetHasLitters(Has(eImportColumnDateOfBirth));
    if (Has(eImportColumnDateOfDeath) && TypeOf(eImportColumnDateOfDeath) != eImportColumnDate)
        return QStringLiteral("Date of death column must be date type");
    places.dateOfDeath = place[eImportColumnDateOfDeath];
    recordSet.SetHasDatesOfDeath(Has(eImportColumnDateOfDeath));
    // An "Alive?" column wins: a "Dead?" column beside it is neither checked nor read.
    if (Has(eImportColumnAlive)) {
        if (!IsTextOrInteger(TypeOf(eImportColumnAlive)))
            return QStringLiteral("'Alive' column must be string or integer type");
        places.status = place[eImportColumnAlive];
        places.statusIsAlive = true;
    } else if (Has(eImportColumnDead)) {
        if (!IsTextOrInteger(TypeOf(eImportColumnDead)))
            return QStringLiteral("'Dead' column must be string or integer type");
        places.status = place[eImportColumnDead];
    }
    if (places.status >= 0)
        places.integerStatus = columns.at(places.status).type == eImportColumnInteger;
    places.columnCount = columns.size();
    AddUserFields();
    return QString();
}

// The individual property table: the user fields, then the computed properties that every import has.
void CColumnChecks::AddUserFields()
{
    CRecordSet& recordSet = build.recordSet;
    CRecordPropertyTable& table = recordSet.PropertyTable(RecordTypeIndividual);
    table.Clear();
    int ignored = 0;
    int firstIgnored = -1;
    for (int column = 0; column < columns.size(); ++column) {
        const ImportColumn& spec = columns.at(column);
        if (spec.kind != eImportColumnUserField)
            continue;
        const int count = build.places.userFields.size();
        if (count == MaxUserFields) {
            if (ignored++ == 0)
                firstIgnored = column;
            continue;
        }
        const quint32 code = FirstUserFieldCode + quint32(count) * PropertyCodeGroupStep;
        const int index = AddPropertyDefinition(table, code, UserFieldValueType(spec.type), spec.label, 0,
                                                PropertyOptionZeroIsUnset);
        build.places.userFields.append(qMakePair(column, index));
    }
    QVector<quint32> computed = {InbreedingCode, AncestralInbreedingCode};
    if (recordSet.HasLitters())
        computed.append(AgeIfLivingCode);
    for (quint32 code : computed)
        AddPropertyDefinition(table, code, recordSet.PropertyValueTypeOfCode(code), QString(),
                              recordSet.PropertyDisplayFormatOfCode(code), recordSet.PropertyOptionsOfCode(code),
                              recordSet.PropertyValueNamesOfCode(code));
    ComputePropertyLayout(table);
    if (ignored > 0)
        build.messages.AddSummary(
            QStringLiteral("Only %1 user fields can be imported: %2 from column %3 (%4) on ignored")
                .arg(QString::number(MaxUserFields),
                     CmnCountText(ignored, QStringLiteral("user field"), QStringLiteral("user fields")),
                     QString::number(firstIgnored + 1), columns.at(firstIgnored).label));
}

// Lines with another number of fields than there are columns: an unquoted separator inside a field shifts
// every later field of its line, which only such a count shows.
struct CFieldCountProblems
{
    CImportValueProblems longer;
    CImportValueProblems shorter;

    void Report(CImportMessages& messages, int columnCount) const
    {
        const QString columns = CmnCountText(columnCount, QStringLiteral("column"), QStringLiteral("columns"));
        if (longer.Count() > 0)
            messages.AddSummary(QStringLiteral("%1 more fields than the %2, the extra fields ignored: %3")
                                    .arg(longer.CountText(QStringLiteral("line has"), QStringLiteral("lines have")),
                                         columns, longer.LinesText()));
        if (shorter.Count() > 0)
            messages.AddSummary(QStringLiteral("%1 fewer fields than the %2, the missing fields left empty: %3")
                                    .arg(shorter.CountText(QStringLiteral("line has"), QStringLiteral("lines have")),
                                         columns, shorter.LinesText()));
    }
};

// The keys of a line's identifier fields, in two steps: Read before the line's other fields, so that the table
// places of text identifiers come from memory while the other fields are read; Resolve after them. Litter mates
// follow one another and name the same parents: the last field of each parent column is remembered with its key.
class CIdentifierFields
{
public:
    explicit CIdentifierFields(CImportBuild& build) : build(build)
    {
        columns[0].place = build.places.animalId;
        columns[1].place = build.places.sireId;
        columns[2].place = build.places.damId;
        columns[1].remembered = columns[2].remembered = true;
    }

    bool Read(const CmnCsvFields& fields, qint32 lineNumber, QString& error)
    {
        for (CColumn& column : columns) {
            const QStringView field = fields.value(column.place);
            column.repeated = column.remembered && !field.isEmpty() && field == QStringView(column.lastField);
            if (column.repeated)
                continue;
            if (!ReadImportIdentifier(build, field, column.remembered, lineNumber, column.scratch, column.read,
                                      error))
                return false;
            if (column.remembered)
                ImportAssignText(column.lastField, field);
        }
        return true;
    }

    void Resolve(CImportLine& line)
    {
        qint64* const keys[] = {&line.id, &line.sire, &line.dam};
        for (int index = 0; index < 3; ++index) {
            CColumn& column = columns[index];
            if (!column.repeated)
                column.lastKey = ImportIdentifierKey(build, column.read);
            *keys[index] = column.lastKey;
            // A repeated field keeps what it was read as.
            if (column.remembered && column.read.unknownWord)
                build.CountUnknownParent(QStringView(column.lastField).trimmed());
        }
    }

private:
    struct CColumn
    {
        int place = -1;
        bool remembered = false;
        bool repeated = false;
        QString lastField;
        qint64 lastKey = 0;
        QString scratch;
        CImportIdField read;
    };

    CImportBuild& build;
    CColumn columns[3];
};

} // namespace

QString CheckImportColumns(CImportBuild& build)
{
    return CColumnChecks(build).Run();
}

QString ScanImportFile(CImportBuild& build, CmnTextLineReader& reader, QIODevice& device)
{
    // The bar counts bytes, scaled down for a file beyond what its int range holds.
    const qint64 size = qMax<qint64>(device.size(), 0);
    int shift = 0;
    while ((size >> shift) > INT_MAX)
        ++shift;
    if (!build.Begin(QStringLiteral("Scanning file..."), int(size >> shift)))
        return QString::fromLatin1(kImportCancelled);

    const CImportColumnPlaces& places = build.places;
    CImportFieldReader fieldReader(build);
    CFieldCountProblems fieldCounts;
    CIdentifierFields identifiers(build);
    bool headerToSkip = build.format.headerLine;
    qint32 lineNumber = 0;
    QString error;
    // Reused from line to line: a line costs no allocation of its own.
    QString text;
    CmnCsvFields fields;
    while (reader.HasMoreData()) {
        reader.ReadLine(text);
        if (reader.HasError())
            break;
        if (lineNumber == INT_MAX)
            return QStringLiteral("The file has more than %1 lines").arg(INT_MAX);
        ++lineNumber;
        if (lineNumber % MemoryCheckLines == 0 && CmnMemoryAvailable(true) < MemoryReserveBytes)
            return QStringLiteral("Out of memory");
        if (lineNumber % ProgressPollLines == 0 && !build.Poll(int(device.pos() >> shift)))
            return QString::fromLatin1(kImportCancelled);
        if (lineNumber == EstimateLines)
            ReserveForFile(build, size, device.pos());
        build.format.SplitLine(text, fields);
        if (CmnCsvFormat::IsEmptyRow(fields))
            continue;
        if (headerToSkip) {
            headerToSkip = false;
            continue;
        }
        if (fields.size() > places.columnCount)
            fieldCounts.longer.Add(lineNumber);
        else if (fields.size() < places.columnCount)
            fieldCounts.shorter.Add(lineNumber);

        if (!identifiers.Read(fields, lineNumber, error))
            return error;
        CImportLine line;
        line.lineNumber = lineNumber;
        line.individual.reset(new CRecordIndividual);
        fieldReader.Read(fields, lineNumber, *line.individual, line.name);
        identifiers.Resolve(line);
        build.lines.push_back(std::move(line));
    }
    // A read error or an overlong line ends the import: the data after it would be lost unseen.
    if (reader.HasError())
        return reader.ErrorText();
    build.linesRead = lineNumber;
    fieldCounts.Report(build.messages, places.columnCount);
    fieldReader.Report(build.messages);
    return build.End(int(size >> shift)) ? QString() : QString::fromLatin1(kImportCancelled);
}

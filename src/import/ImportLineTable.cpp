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
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"
#include "CmnTextUtils.h"
#include "CmnThreadStart.h"

#include <QFileDevice>
#include <QTextCodec>
#include <QTextDecoder>

#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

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

// The identifier fields of a line on their way to keys. An integer's key is known as the line is read; a text's
// key, its index among the texts in the order they were first met, only once the lines before it have theirs.
struct CPendingId
{
    qint32 start = -1; // where the text as compared (or, for a word for an unknown parent, the word) begins
    qint32 length = 0;
    quint32 hash = 0;
    bool unknownWord = false;
};
using CPendingIds = std::array<CPendingId, 3>;

// Lines converted but for the keys of text identifiers: the lines, their pending identifiers and the texts
// these point into.
struct CConvertedLines
{
    std::vector<CImportLine> lines;
    std::vector<CPendingIds> ids;
    QString texts;
};

// Converts the fields of data lines, and counts their problems by line number: on any thread, one converter to
// each run of lines.
class CLineConverter
{
public:
    explicit CLineConverter(CImportBuild& build) : build(build), fieldReader(build)
    {
        places[0] = build.places.animalId;
        places[1] = build.places.sireId;
        places[2] = build.places.damId;
    }

    // Appends the line to out; false with the error when an identifier cannot be read.
    bool Convert(const CmnCsvFields& fields, qint32 lineNumber, CConvertedLines& out, QString& error)
    {
        const int columnCount = build.places.columnCount;
        if (fields.size() > columnCount)
            fieldCounts.longer.Add(lineNumber);
        else if (fields.size() < columnCount)
            fieldCounts.shorter.Add(lineNumber);
        CImportLine line;
        CPendingIds pending;
        qint64* const keys[] = {&line.id, &line.sire, &line.dam};
        for (int index = 0; index < 3; ++index) {
            const QStringView field = fields.value(places[index]);
            const bool parent = index > 0;
            if (!ReadImportIdentifier(build, field, parent, lineNumber, scratch, read, error)) {
                failedField = field.toString();
                failedParent = parent;
                return false;
            }
            *keys[index] = read.key;
            CPendingId& id = pending[size_t(index)];
            // Only the words in parent fields are counted.
            const QStringView text = !read.text.isEmpty() ? read.text
                                     : parent && read.unknownWord ? field.trimmed()
                                                                  : QStringView();
            if (!read.text.isEmpty() || (parent && read.unknownWord)) {
                id = CPendingId{int(out.texts.size()), int(text.size()), read.hash, read.unknownWord};
                out.texts.append(text.data(), int(text.size()));
            }
        }
        line.lineNumber = lineNumber;
        line.individual.reset(NextIndividual());
        fieldReader.Read(fields, lineNumber, *line.individual, line.name);
        out.lines.push_back(std::move(line));
        out.ids.push_back(pending);
        return true;
    }

    // The identifier field that Convert could not read last, and whether it is a parent's.
    void FailedField(QString& field, bool& parent) const
    {
        field = failedField;
        parent = failedParent;
    }

    // Adds the problems of a converter of later lines, numbered from offset + 1 on.
    void Append(const CLineConverter& other, qint32 offset)
    {
        fieldCounts.longer.Append(other.fieldCounts.longer, offset);
        fieldCounts.shorter.Append(other.fieldCounts.shorter, offset);
        fieldReader.Append(other.fieldReader, offset);
    }

    void Report()
    {
        fieldCounts.Report(build.messages, build.places.columnCount);
        fieldReader.Report(build.messages);
    }

private:
    // Individuals are made a batch at a time (see CRecordIndividual::CreateMany).
    static constexpr int Batch = 256;
    struct CBatch
    {
        CRecordIndividual* individuals[Batch];
        int count = 0;
        int taken = 0;
        ~CBatch()
        {
            for (int index = taken; index < count; ++index)
                delete individuals[index];
        }
    };

    CRecordIndividual* NextIndividual()
    {
        if (made.taken == made.count) {
            made.count = made.taken = 0;
            CRecordIndividual::CreateMany(made.individuals, Batch, &build.recordSet.IndividualPropertyTable());
            made.count = Batch;
        }
        return made.individuals[made.taken++];
    }

    CImportBuild& build;
    CImportFieldReader fieldReader;
    CFieldCountProblems fieldCounts;
    CBatch made;
    int places[3];
    QString scratch;
    CImportIdField read;
    QString failedField;
    bool failedParent = false;
};

// Gives the converted lines their keys and line numbers in the order of the file, and stores them. Litter
// mates follow one another and name the same parents: the last text of each column is remembered with its key.
class CLineStore
{
public:
    explicit CLineStore(CImportBuild& build) : build(build) {}

    void Store(CConvertedLines& converted, qint32 lineOffset)
    {
        // A parent is any earlier animal, its place in the table anywhere in memory: the places of the lines a
        // little ahead are fetched while the keys of this one are found.
        constexpr size_t Ahead = 8;
        const size_t count = converted.lines.size();
        for (size_t index = 0; index < count; ++index) {
            if (index + Ahead < count) {
                for (const CPendingId& id : converted.ids[index + Ahead]) {
                    if (id.start >= 0 && !id.unknownWord)
                        build.textKeys.Prefetch(id.hash);
                }
            }
            CImportLine& line = converted.lines[index];
            qint64* const keys[] = {&line.id, &line.sire, &line.dam};
            for (int column = 0; column < 3; ++column) {
                const CPendingId& id = converted.ids[index][size_t(column)];
                if (id.start < 0)
                    continue;
                const QStringView text(converted.texts.constData() + id.start, id.length);
                if (id.unknownWord) {
                    build.CountUnknownParent(text);
                    continue;
                }
                Last& last = lasts[column];
                if (text != QStringView(last.text)) {
                    ImportAssignText(last.text, text);
                    last.key = build.textKeys.KeyOf(text, id.hash);
                }
                *keys[column] = last.key;
            }
            line.lineNumber += lineOffset;
            build.lines.push_back(std::move(line));
        }
        // Emptied with its storage kept: the scan of the reader stores one line at a time.
        converted.lines.clear();
        converted.ids.clear();
        converted.texts.resize(0);
    }

private:
    struct Last
    {
        QString text;
        qint64 key = 0;
    };
    CImportBuild& build;
    Last lasts[3];
};

// Checks made every so many lines of a scan: memory, the progress and the estimate of the rest of the file.
class CScanChecks
{
public:
    CScanChecks(CImportBuild& build, qint64 size) : build(build), size(size)
    {
        // The bar counts bytes, scaled down for a file beyond what its int range holds.
        while ((size >> shift) > INT_MAX)
            ++shift;
    }

    bool Begin() { return build.Begin(QStringLiteral("Scanning file..."), int(size >> shift)); }
    bool End() { return build.End(int(size >> shift)); }
    // At position bytes: false once the user cancelled.
    bool Poll(qint64 position) { return build.Poll(int(position >> shift)); }
    // After lineNumber lines and position bytes: an empty text, "Cancelled" or "Out of memory".
    QString At(qint32 lineNumber, qint64 position, bool memory, bool progress)
    {
        if (memory && CmnMemoryAvailable(true) < MemoryReserveBytes)
            return QStringLiteral("Out of memory");
        if (progress && !Poll(position))
            return QString::fromLatin1(kImportCancelled);
        if (!estimated && lineNumber >= EstimateLines) {
            estimated = true;
            ReserveForFile(build, size, position);
        }
        return QString();
    }

private:
    CImportBuild& build;
    const qint64 size;
    int shift = 0;
    bool estimated = false;
};

QString TooManyLinesText()
{
    return QStringLiteral("The file has more than %1 lines").arg(INT_MAX);
}

// The scan of a file read line by line through the reader, in any encoding.
QString ScanSequentially(CImportBuild& build, CmnTextLineReader& reader, QIODevice& device)
{
    CScanChecks checks(build, qMax<qint64>(device.size(), 0));
    if (!checks.Begin())
        return QString::fromLatin1(kImportCancelled);
    CLineConverter converter(build);
    CLineStore store(build);
    CConvertedLines converted;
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
            return TooManyLinesText();
        ++lineNumber;
        error = checks.At(lineNumber, device.pos(), lineNumber % MemoryCheckLines == 0,
                          lineNumber % ProgressPollLines == 0);
        if (!error.isEmpty())
            return error;
        build.format.SplitLine(text, fields);
        if (CmnCsvFormat::IsEmptyRow(fields))
            continue;
        if (headerToSkip) {
            headerToSkip = false;
            continue;
        }
        if (!converter.Convert(fields, lineNumber, converted, error))
            return error;
        store.Store(converted, 0);
    }
    // A read error or an overlong line ends the import: the data after it would be lost unseen.
    if (reader.HasError())
        return reader.ErrorText();
    build.linesRead = lineNumber;
    converter.Report();
    return checks.End() ? QString() : QString::fromLatin1(kImportCancelled);
}

// The parallel scan: a file in an encoding in which the byte of its line end is that character wherever it
// stands, and which decodes a run of whole lines the same whatever came before, is cut into blocks of whole
// lines, converted side by side; the blocks' lines are given their keys and stored in the order of the file.
// A line is what the reader makes of it (see CmnTextLineReader::ReadLine): a quote never joins two lines.

// Bytes of a block; the block ends at the first line end from there.
constexpr qint64 UsualBlockBytes = 512 * 1024;
qint64 blockBytes = UsualBlockBytes;
// A line longer than this where a block would be cut sends the file to the reader, which takes any line and
// says which is too long: a block decodes to text of at most a few MB.
constexpr qint64 MaxCutLineBytes = 1024 * 1024;
// The threads that convert blocks, the scan's own included.
constexpr int MaxScanThreads = 8;

// The codecs whose line ends and lines decode the same in blocks as in one piece: UTF-8 and the single-byte
// Latin ones.
bool DecodesInBlocks(const QTextCodec* codec)
{
    const int mib = codec ? codec->mibEnum() : 0;
    return mib == 106 || mib == 4 || mib == 111 || (mib >= 2250 && mib <= 2258);
}

struct CScanBlock
{
    qint64 begin = 0;
    qint64 end = 0;
    std::atomic<bool> done{false};
    // What converting it gave: the lines it holds (empty ones and comments included), its data lines and their
    // problems by line number within the block.
    qint32 lineCount = 0;
    CConvertedLines converted;
    std::unique_ptr<CLineConverter> converter;
    // With a header line, the first line of the block with data: the header when no block before has data.
    QString firstRow;
    qint32 firstRowLine = 0;
    // A field that is no integer identifier ends the conversion at its line; the error is written once the
    // line's number in the file is known.
    qint32 errorLine = 0;
    QString errorField;
    bool errorParent = false;
    bool outOfMemory = false;
};

class CParallelScan
{
public:
    CParallelScan(CImportBuild& build, const uchar* data, qint64 size, qint64 start, QTextCodec* codec, int lineEndMode)
        : build(build), data(data), size(size), start(start), codec(codec), lineEndMode(lineEndMode),
          lineEnd(lineEndMode == 0 ? '\r' : '\n')
    {
    }
    ~CParallelScan() { StopThreads(); }

    // Cuts the data into blocks; false when a line too long for a block crosses a cut, or there is one block.
    bool Cut();
    QString Run();

private:
    void Work();
    // Claims the next block not yet claimed and converts it; false when none is left.
    bool ConvertNext();
    void Convert(CScanBlock& block, bool first);
    void ConvertLines(CScanBlock& block, QStringView text);
    QString Store(CScanBlock& block);
    void StopThreads();

    CImportBuild& build;
    const uchar* const data;
    const qint64 size;
    const qint64 start;
    QTextCodec* const codec;
    const int lineEndMode;
    const char lineEnd;
    std::vector<std::unique_ptr<CScanBlock>> blocks;
    std::atomic<int> nextBlock{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable blockDone;
    std::vector<std::thread> threads;

    // The store's side, in the order of the file.
    std::unique_ptr<CLineConverter> converter;
    std::unique_ptr<CLineStore> store;
    bool headerToSkip = false;
    qint32 linesBefore = 0;
};

bool CParallelScan::Cut()
{
    qint64 begin = start;
    while (begin < size) {
        qint64 end = begin + blockBytes;
        if (end < size) {
            // From the byte before, so that a block that ends in a line end is cut there.
            const qint64 searched = qMin(size - (end - 1), MaxCutLineBytes);
            const void* found = std::memchr(data + end - 1, lineEnd, size_t(searched));
            if (!found && end - 1 + searched < size)
                return false;
            end = found ? static_cast<const uchar*>(found) - data + 1 : size;
        } else {
            end = size;
        }
        auto block = std::make_unique<CScanBlock>();
        block->begin = begin;
        block->end = end;
        blocks.push_back(std::move(block));
        begin = end;
    }
    return blocks.size() > 1;
}

void CParallelScan::ConvertLines(CScanBlock& block, QStringView text)
{
    const QChar end = QLatin1Char(lineEnd);
    bool firstRowToKeep = build.format.headerLine;
    CLineConverter& converter = *block.converter;
    CmnCsvFields fields;
    QString withoutCR;
    QString error;
    qsizetype position = 0;
    while (position < text.size()) {
        if ((block.lineCount & (ProgressPollLines - 1)) == 0 && stop.load(std::memory_order_relaxed))
            return;
        const qsizetype found = text.indexOf(end, position);
        QStringView line = text.mid(position, (found < 0 ? text.size() : found) - position);
        position = found < 0 ? text.size() : found + 1;
        ++block.lineCount;
        // A CR before the LF belongs to the line end; a CR LF file drops every other CR too, an LF file keeps it.
        if (lineEndMode != 0 && found >= 0 && line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (lineEndMode == 2 && line.contains(QLatin1Char('\r'))) {
            withoutCR = line.toString();
            withoutCR.remove(QLatin1Char('\r'));
            line = withoutCR;
        }
        build.format.SplitLine(line, fields);
        if (CmnCsvFormat::IsEmptyRow(fields))
            continue;
        if (firstRowToKeep) {
            firstRowToKeep = false;
            block.firstRow = line.toString();
            block.firstRowLine = block.lineCount;
            continue;
        }
        if (!converter.Convert(fields, block.lineCount, block.converted, error)) {
            block.errorLine = block.lineCount;
            converter.FailedField(block.errorField, block.errorParent);
            return;
        }
    }
}

void CParallelScan::Convert(CScanBlock& block, bool first)
{
    try {
        // Only the file's start may hold a byte order mark: elsewhere it is a character of a line.
        const std::unique_ptr<QTextDecoder> decoder(
            codec->makeDecoder(first ? QTextCodec::DefaultConversion : QTextCodec::IgnoreHeader));
        const QString text = decoder->toUnicode(reinterpret_cast<const char*>(data + block.begin),
                                                int(block.end - block.begin));
        block.converter = std::make_unique<CLineConverter>(build);
        ConvertLines(block, text);
    } catch (const std::bad_alloc&) {
        block.outOfMemory = true;
    }
    {
        const std::lock_guard<std::mutex> lock(mutex);
        block.done = true;
    }
    blockDone.notify_all();
}

bool CParallelScan::ConvertNext()
{
    const int index = nextBlock.fetch_add(1);
    if (index >= int(blocks.size()) || stop)
        return false;
    Convert(*blocks[size_t(index)], index == 0);
    return true;
}

void CParallelScan::Work()
{
    while (ConvertNext()) {
    }
}

void CParallelScan::StopThreads()
{
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
}

QString CParallelScan::Store(CScanBlock& block)
{
    if (block.outOfMemory)
        return QStringLiteral("Out of memory");
    if (qint64(linesBefore) + block.lineCount > INT_MAX)
        return TooManyLinesText();
    if (block.firstRowLine > 0) {
        if (headerToSkip) {
            headerToSkip = false;
        } else {
            CmnCsvFields fields;
            build.format.SplitLine(block.firstRow, fields);
            CConvertedLines converted;
            QString error;
            if (!converter->Convert(fields, linesBefore + block.firstRowLine, converted, error))
                return error;
            store->Store(converted, 0);
        }
    }
    if (block.errorLine > 0) {
        QString scratch, error;
        CImportIdField read;
        ReadImportIdentifier(build, block.errorField, block.errorParent, linesBefore + block.errorLine, scratch, read,
                             error);
        return error;
    }
    converter->Append(*block.converter, linesBefore);
    store->Store(block.converted, linesBefore);
    linesBefore += block.lineCount;
    block.converter.reset();
    return QString();
}

QString CParallelScan::Run()
{
    CScanChecks checks(build, size);
    qint64 stored = 0;
    if (!checks.Begin())
        return QString::fromLatin1(kImportCancelled);
    converter = std::make_unique<CLineConverter>(build);
    store = std::make_unique<CLineStore>(build);
    headerToSkip = build.format.headerLine;
    // The window's thread, which goes on painting the progress, counts as one of the worker-thread limit.
    const int wanted = qBound(1, CmnWorkerThreadLimit() - 1, MaxScanThreads) - 1;
    for (int count = 0; count < qMin(wanted, int(blocks.size()) - 1); ++count) {
        if (!CmnStartThread(threads, [this] { Work(); }))
            break;
    }
    // This thread stores the blocks in order, and converts blocks itself while the next to store is not done.
    for (size_t index = 0; index < blocks.size();) {
        CScanBlock& block = *blocks[index];
        if (block.done) {
            QString result = Store(block);
            if (result.isEmpty())
                result = checks.At(linesBefore, block.end, true, true);
            if (!result.isEmpty())
                return result;
            stored = block.end;
            blocks[index++].reset();
            continue;
        }
        if (ConvertNext())
            continue;
        std::unique_lock<std::mutex> lock(mutex);
        blockDone.wait_for(lock, std::chrono::milliseconds(20), [&block] { return block.done.load(); });
        lock.unlock();
        if (!checks.Poll(stored))
            return QString::fromLatin1(kImportCancelled);
    }
    StopThreads();
    build.linesRead = linesBefore;
    converter->Report();
    return checks.End() ? QString() : QString::fromLatin1(kImportCancelled);
}

} // namespace

void SetImportScanBlockBytesForTest(qint64 bytes)
{
    blockBytes = bytes > 0 ? bytes : UsualBlockBytes;
}

QString CheckImportColumns(CImportBuild& build)
{
    return CColumnChecks(build).Run();
}

QString ScanImportFile(CImportBuild& build, const CmnTextEncoding& encoding, CmnTextLineReader& reader,
                       QIODevice& device)
{
    // The file's bytes, when it is a file in an encoding that decodes in blocks and its copy leaves most of the
    // free memory. Copied rather than mapped: a file that another program shortens meanwhile then reads short
    // and takes the line-by-line scan, where a mapping would end the program.
    auto* file = qobject_cast<QFileDevice*>(&device);
    const qint64 size = file && DecodesInBlocks(reader.Codec()) ? file->size() : 0;
    std::unique_ptr<uchar[]> copy;
    if (size > 0 && quint64(size) < CmnMemoryAvailable() / 4) {
        const qint64 position = file->pos();
        copy.reset(new (std::nothrow) uchar[size_t(size)]);
        if (copy && (!file->seek(0) || file->read(reinterpret_cast<char*>(copy.get()), size) != size))
            copy.reset();
        if (!file->seek(position))
            return QStringLiteral("Cannot read file '%1': %2").arg(file->fileName(), file->errorString());
    }
    const uchar* data = copy.get();
    if (!data)
        return ScanSequentially(build, reader, device);
    const QByteArray mark = encoding.byteOrderMark ? CmnByteOrderMark(encoding.codec) : QByteArray();
    const qint64 start =
        !mark.isEmpty() && mark.size() <= size && std::memcmp(data, mark.constData(), size_t(mark.size())) == 0
            ? mark.size()
            : 0;
    bool cut = false;
    QString result;
    {
        // Its threads end before the bytes go.
        CParallelScan scan(build, data, size, start, reader.Codec(), CmnLineEndingFromText(encoding.lineEnd));
        cut = scan.Cut();
        if (cut)
            result = scan.Run();
    }
    copy.reset();
    return cut ? result : ScanSequentially(build, reader, device);
}

#include "DocumentFile.h"

#include "DocumentFieldReader.h"
#include "DocumentReadLimits.h"
#include "DocumentTextLists.h"
#include "ParentsFirstOrder.h"
#include "Record.h"
#include "RecordMemoryBlocks.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordStream.h"

#include "CmnAppInfo.h"
#include "CmnCheckedSave.h"
#include "CmnFileErrors.h"
#include "CmnFileOpener.h"
#include "CmnIOCompressor.h"
#include "CmnParallelDeflater.h"
#include "CmnProgressDialog.h"
#include "CmnReadAheadDevice.h"
#include "CmnSystemMemory.h"
#include "CmnThreadStart.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QThread>
#include <QSaveFile>
#include <QTimer>
#include <QEventLoop>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

namespace {

constexpr quint32 kMagic = 0x87064039;
constexpr quint32 kFormatVersion = 0;
constexpr quint32 kEndMarker = 0x5329FDE5;
constexpr quint8 kIndexEntryTag = 0x80;
constexpr quint8 kSectionTag = 0x81;
constexpr int kProgressInterval = 200;
// Bounds of what a document may declare, far above any real pedigree's tables.
constexpr quint32 kMaxDefinitions = 10000;
constexpr quint32 kMaxBufferSize = 128 * 1024;
// Level 4 deflates a million animals' document to about 6% more bytes than level 6, in a third of the time.
constexpr int kCompressionLevel = 4;
constexpr int kCompressorBufferSize = 65500;
constexpr int kProgressShowMs = 50;
// Steps reported between two showings, as a rule.
constexpr size_t kReservedSteps = 16;
// The fewest bytes a record, an index entry, a list or hash entry takes in the stream, and what the
// entries take in memory besides what is charged for their texts: a list's slot or a hash node, with
// room for the container's growth.
constexpr quint64 kMinRecordStreamBytes = 24;
constexpr quint64 kIndexEntryStreamBytes = 13;
constexpr quint64 kListEntryMemory = 16;
constexpr quint64 kHashEntryStreamBytes = 8;
constexpr quint64 kHashEntryMemory = 64;
constexpr quint64 kDefinitionMemory = 128;
// A loaded document takes about 25 bytes of memory per byte of its file (a million animals: 16 MB of file,
// 400 MB loaded), while a few megabytes of zlib stream can declare gigabytes. A load may allocate 40 times
// its file's size, and never less than 160 MB, so that small and sparse documents always open and a
// hostile one of a few megabytes cannot take more.
constexpr quint64 kLoadMemoryPerFileByte = 40;
// From this many records on, a document's consistency checks run side by side, the records' links in pieces
// of so many.
constexpr int kConsistencyThreadRecords = 32768;
constexpr qint32 kConsistencyPieceRecords = 262144;
// From this size on a document is inflated on a thread of its own while its records are read.
constexpr qint64 kReadAheadFileBytes = 64 * 1024;
constexpr quint64 kMinLoadMemory = quint64(160) << 20;
// From this many texts on a list's texts are made on a thread of their own, in stored forms waiting to be made
// that take at most so many bytes: the identifiers of several million animals.
constexpr quint32 kTextsWorthAThread = 65536;
constexpr quint64 kMaxStagedTextBytes = quint64(128) << 20;

QString CorruptedText() { return QStringLiteral("File is corrupted"); }
QString InvalidFormatText()
{
    const CmnAppInfo* info = CmnGetAppInfo();
    return QStringLiteral("Invalid file format - file does not appear to be a %1 data file")
        .arg(info ? info->applicationName : QString());
}
QString WriteErrorText() { return QStringLiteral("Write error"); }
QString CancelledText() { return QStringLiteral("Cancelled"); }
QString OutOfMemoryText() { return QStringLiteral("Out of memory"); }

// The two header bytes of a zlib stream: deflate method and a check value divisible by 31.
bool HasZlibHeader(const QByteArray& head)
{
    return head.size() == 2 && (quint8(head.at(0)) & 0x0F) == 8
        && ((quint8(head.at(0)) << 8) | quint8(head.at(1))) % 31 == 0;
}

bool StreamOk(const QDataStream& stream) { return stream.status() == QDataStream::Ok; }

// Keys in order, so that equal hashes give equal bytes.
template <typename Value>
void WriteSortedHash(QDataStream& stream, const QHash<QString, Value>& hash)
{
    QStringList keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    stream << quint32(keys.size());
    for (const QString& key : keys)
        stream << key << hash.value(key);
}

// Reads (key, value) pairs one at a time; a later duplicate key replaces the earlier value.
template <typename Value>
bool ReadHash(QDataStream& stream, QHash<QString, Value>& hash, CDocumentReadLimits& limits)
{
    quint32 count = 0;
    if (!limits.ReadCount(stream, count, kHashEntryStreamBytes, kHashEntryMemory))
        return false;
    for (quint32 i = 0; i < count && StreamOk(stream); ++i) {
        QString key;
        Value value;
        if (limits.Read(stream, key) && limits.Read(stream, value))
            hash.insert(key, value);
    }
    return StreamOk(stream);
}

template <typename List>
void WriteCountedList(QDataStream& stream, const List& list)
{
    stream << quint32(list.size());
    for (const auto& entry : list)
        stream << entry;
}

// The entries of a list whose count was read.
template <typename List>
bool ReadListEntries(QDataStream& stream, List& list, quint32 count, CDocumentReadLimits& limits)
{
    list.clear();
    list.reserve(int(count));
    for (quint32 i = 0; i < count && StreamOk(stream); ++i) {
        typename List::value_type entry{};
        if (limits.Read(stream, entry))
            list.append(entry);
    }
    return StreamOk(stream);
}

template <typename List>
bool ReadCountedList(QDataStream& stream, List& list, CDocumentReadLimits& limits)
{
    quint32 count = 0;
    list.clear();
    return limits.ReadCount(stream, count, sizeof(quint32), kListEntryMemory)
        && ReadListEntries(stream, list, count, limits);
}

// A counted list of texts: a long one made by the text lists, a short one here at once.
bool ReadTextList(QDataStream& stream, QStringList& list, CDocumentTextLists& texts, CDocumentReadLimits& limits,
                  quint32& count)
{
    list.clear();
    if (!limits.ReadCount(stream, count, sizeof(quint32), kListEntryMemory))
        return false;
    return count < kTextsWorthAThread ? ReadListEntries(stream, list, count, limits)
                                      : texts.Read(stream, list, count, limits);
}

void WritePropertyTable(QDataStream& stream, const CRecordPropertyTable& table)
{
    stream << kSectionTag << quint8(0) << quint32(table.Count());
    for (const CRecordPropertyDefinition& definition : table.Definitions()) {
        stream << definition.code << quint8(definition.valueType) << definition.heading << definition.displayFormat
               << definition.options;
        WriteSortedHash(stream, definition.valueNames);
    }
    stream << table.IsLaidOut();
}

bool ReadPropertyTable(QDataStream& stream, CRecordPropertyTable& table, CDocumentReadLimits& limits)
{
    table.Clear();
    quint8 tag = 0;
    quint8 version = 0;
    quint32 count = 0;
    stream >> tag >> version >> count;
    if (!StreamOk(stream) || tag != kSectionTag || version != 0 || count > kMaxDefinitions
        || !limits.Charge(stream, count * kDefinitionMemory))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 code = 0;
        quint8 valueType = 0;
        QString heading;
        quint8 displayFormat = 0;
        qint32 options = 0;
        CRecordPropertyValueNames valueNames;
        stream >> code >> valueType;
        if (!limits.Read(stream, heading))
            return false;
        stream >> displayFormat >> options;
        if (!StreamOk(stream) || valueType > PropertyTypeNone || !ReadHash(stream, valueNames, limits))
            return false;
        AddPropertyDefinition(table, code, ERecordPropertyType(valueType), heading, displayFormat, options,
                              valueNames);
    }
    bool laidOut = false;
    stream >> laidOut;
    // Records are bound to the layout, so a table with definitions is always laid out.
    if (laidOut || table.Count() > 0)
        ComputePropertyLayout(table);
    return StreamOk(stream) && table.BufferSize() <= kMaxBufferSize;
}

void WriteIndexes(QDataStream& stream, const CRecordSet& recordSet)
{
    stream << quint32(recordSet.FamilyIndex().size());
    for (const CFamilyIndexEntry& entry : recordSet.FamilyIndex())
        stream << kIndexEntryTag << entry.sire << entry.dam << entry.family;
    stream << quint32(recordSet.LitterIndex().size());
    for (const CLitterIndexEntry& entry : recordSet.LitterIndex())
        stream << kIndexEntryTag << entry.sire << entry.dam << entry.dateOfBirth << entry.litter;
}

bool ReadIndexEntryTag(CDocumentFieldReader& reader)
{
    quint8 tag = 0;
    reader >> tag;
    if (reader.Ok() && tag != kIndexEntryTag)
        reader.stream.setStatus(QDataStream::ReadCorruptData);
    return reader.Ok();
}

// The entries' numbers through the field reader: a million families' entries one field call at a time took a
// tenth of a second.
bool ReadIndexes(QDataStream& stream, CRecordSet& recordSet, CDocumentReadLimits& limits)
{
    CDocumentFieldReader reader(stream);
    QVector<CFamilyIndexEntry>& families = recordSet.FamilyIndex();
    quint32 count = 0;
    if (!limits.ReadCount(stream, count, kIndexEntryStreamBytes, sizeof(CFamilyIndexEntry)))
        return false;
    families.reserve(int(count));
    for (quint32 i = 0; i < count && ReadIndexEntryTag(reader); ++i) {
        CFamilyIndexEntry entry;
        reader >> entry.sire >> entry.dam >> entry.family;
        families.append(entry);
    }
    QVector<CLitterIndexEntry>& litters = recordSet.LitterIndex();
    if (!limits.ReadCount(stream, count, kIndexEntryStreamBytes, sizeof(CLitterIndexEntry)))
        return false;
    litters.reserve(int(count));
    for (quint32 i = 0; i < count && ReadIndexEntryTag(reader); ++i) {
        CLitterIndexEntry entry;
        reader >> entry.sire >> entry.dam;
        if (reader.Ok())
            reader.ReadDate(entry.dateOfBirth);
        reader >> entry.litter;
        litters.append(entry);
    }
    return StreamOk(stream);
}

// Calls the progress every 200 records; true when the user cancelled.
bool ProgressCancelled(CDocumentProgress* progress, int number, int value)
{
    if (!progress || number % kProgressInterval != 0)
        return false;
    progress->SetProgressValue(value);
    return progress->WasCanceled();
}

quint64 ObjectBytes(ERecordType type)
{
    constexpr quint64 objectSizes[RecordTypeCount] = {sizeof(CRecordFamily), sizeof(CRecordIndividual),
                                                      sizeof(CRecordLitter), sizeof(CRecordStats)};
    return objectSizes[type];
}

// What one record of a kind takes: the object and its values, each with what the allocator adds, its slot in
// the record vector and in the tables built once the records are read.
quint64 RecordBytes(ERecordType type, const CRecordPropertyTable& table)
{
    constexpr quint64 kAllocationOverhead = 32;
    constexpr quint64 kSlotsAndTables = 32;
    return ObjectBytes(type) + table.MemoryEstimate() + 2 * kAllocationOverhead + kSlotsAndTables;
}

// What one record of a kind takes of the memory blocks: its object and its value buffer, where each fits a piece.
quint64 RecordCarvedBytes(ERecordType type, const CRecordPropertyTable& table)
{
    return CRecordMemoryBlocks::CarvedBytes(ObjectBytes(type)) + CRecordMemoryBlocks::CarvedBytes(table.BufferSize());
}

// The records of a section made ahead of their reading: the individuals a batch at a time (see
// CRecordIndividual::CreateMany), which took the blocks' lock twice a record when made one by one; the records of
// the other kinds, far fewer, one at a time. Those made and not taken are freed with it.
class CRecordsAhead
{
public:
    CRecordsAhead(ERecordType type, const CRecordPropertyTable& table) : type(type), table(table) {}
    ~CRecordsAhead()
    {
        for (int i = taken; i < made; ++i)
            delete batch[i];
    }
    CRecordsAhead(const CRecordsAhead&) = delete;
    CRecordsAhead& operator=(const CRecordsAhead&) = delete;

    // The next record, with its values bound to the table; when none is left, up to wanted (at least one) are made.
    // Throws std::bad_alloc when memory is short.
    std::unique_ptr<CRecord> Take(qint32 wanted)
    {
        if (taken == made && type == RecordTypeIndividual) {
            taken = made = 0;
            const int count = int(qBound(qint32(1), wanted, qint32(kBatch)));
            CRecordIndividual::CreateMany(batch, count, &table);
            made = count;
        }
        if (taken < made)
            return std::unique_ptr<CRecord>(batch[taken++]);
        std::unique_ptr<CRecord> record(CreateRecordOfType(type));
        if (!record)
            throw std::bad_alloc();
        record->PropertyValues().Allocate(&table);
        return record;
    }

private:
    static constexpr int kBatch = 256;
    const ERecordType type;
    const CRecordPropertyTable& table;
    CRecordIndividual* batch[kBatch];
    int made = 0;
    int taken = 0;
};

// Reads one record section into the record set; an empty text on success. A few megabytes of zlib stream
// can declare records that need far more memory than the machine has, which Linux would grant and then
// end the program for: the records read are charged to the memory left.
QString ReadSection(QDataStream& stream, CRecordSet& recordSet, ERecordType type, CDocumentProgress* progress,
                    CDocumentReadLimits& limits)
{
    CRecordPropertyTable& table = recordSet.PropertyTable(type);
    if (!ReadPropertyTable(stream, table, limits))
        return CorruptedText();
    const quint64 recordBytes = RecordBytes(type, table);
    qint32 count = -1;
    stream >> count;
    if (!StreamOk(stream) || count < 0 || !limits.Declare(stream, quint64(count) * kMinRecordStreamBytes, 0))
        return CorruptedText();
    recordSet.FreeRecords(type);
    // Room for the records that the memory left could hold, whose slots their charges include: growing the
    // vector of a million records copied it a dozen times, its fresh pages faulted in each time.
    recordSet.ReserveRecords(type, int(qMin(quint64(count), limits.MemoryLeft() / recordBytes)));
    if (progress)
        progress->BeginProgress(count);
    // The records' objects and values are carved from blocks made ahead, for what the memory left could hold.
    const CRecordMemoryBlocks::CAhead ahead(qMin(quint64(count), limits.MemoryLeft() / recordBytes)
                                            * RecordCarvedBytes(type, table));
    CRecordListsRead lists(recordSet.ListStore(), type);
    CRecordsAhead madeAhead(type, table);
    for (qint32 number = 1; number <= count; ++number) {
        if (!limits.Charge(stream, recordBytes))
            return OutOfMemoryText();
        // Made ahead only as far as the records the memory left could hold (charged as each is read) and the
        // section declares.
        std::unique_ptr<CRecord> record =
            madeAhead.Take(qint32(qMin(quint64(count - number), limits.MemoryLeft() / recordBytes)) + 1);
        const bool ok = ReadRecord(stream, *record, table, limits, lists) && record->RecordNumber() == number;
        // Appended also when it failed, so that the record set frees it; ownership passes only once the
        // vector holds the record (growing the vector may throw).
        recordSet.AppendRecord(record.get());
        record.release();
        if (!ok)
            return CorruptedText();
        if (ProgressCancelled(progress, number, number))
            return CancelledText();
    }
    return QString();
}

bool IndividualsValid(const CRecordSet& recordSet)
{
    const int individuals = recordSet.IndividualCount();
    // A record set that never held individuals has no leading empty entry either.
    const auto listFits = [individuals](int size) {
        return size == individuals + 1 || (individuals == 0 && size == 0);
    };
    if (!listFits(recordSet.HasIntegerIds() ? recordSet.IntIds().size() : recordSet.TextIds().size())
        || (recordSet.HasIdDisplayTexts() && !listFits(recordSet.IdDisplayTexts()->size())))
        return false;
    for (qint32 number = 1; number <= individuals; ++number) {
        const CRecordIndividual* individual = recordSet.IndividualRecord(number);
        // The analyses visit parents before their offspring.
        if (individual->SireNumber() >= number || individual->DamNumber() >= number)
            return false;
    }
    return true;
}

template <typename Entry, typename Less, typename Matches>
bool IndexValid(const QVector<Entry>& index, qint32 Entry::*number, int recordCount, int individuals, Less less,
                Matches matches)
{
    for (int i = 0; i < index.size(); ++i) {
        const Entry& entry = index.at(i);
        if (entry.*number < 1 || entry.*number > recordCount || entry.sire > quint32(individuals)
            || entry.dam > quint32(individuals) || !matches(entry) || (i > 0 && less(entry, index.at(i - 1))))
            return false;
    }
    return true;
}

bool SameParents(const CRecordWithParents& a, const CRecordWithParents& b)
{
    return a.SireNumber() == b.SireNumber() && a.DamNumber() == b.DamNumber();
}

// An individual's family and litter, and a litter's family, have the individual's or litter's parents.
// Runs after the link checks, so every number lies in range.
bool GroupsShareParents(const CRecordSet& recordSet)
{
    for (qint32 number = 1; number <= recordSet.IndividualCount(); ++number) {
        const CRecordIndividual* individual = recordSet.IndividualRecord(number);
        if ((individual->FamilyNumber() > 0
             && !SameParents(*individual, *recordSet.FamilyRecord(individual->FamilyNumber())))
            || (individual->LitterNumber() > 0
                && !SameParents(*individual, *recordSet.LitterRecord(individual->LitterNumber()))))
            return false;
    }
    for (qint32 number = 1; number <= recordSet.LitterCount(); ++number) {
        const CRecordLitter* litter = recordSet.LitterRecord(number);
        if (litter->FamilyNumber() > 0 && !SameParents(*litter, *recordSet.FamilyRecord(litter->FamilyNumber())))
            return false;
    }
    return true;
}

// One pass over everything the file numbered: identifiers, parents before offspring, record links and
// the sorted indexes that the lookups search.
bool RecordSetConsistent(const CRecordSet& recordSet)
{
    int records = 0;
    for (int type = 0; type < RecordTypeCount; ++type)
        records += recordSet.RecordCount(ERecordType(type));
    const bool sideBySide = records >= kConsistencyThreadRecords;
    // First what makes every number a record holds lie in range, the individuals' links in a few pieces.
    std::vector<std::function<bool()>> checks{[&recordSet] { return IndividualsValid(recordSet); }};
    for (int type = 0; type < RecordTypeCount; ++type) {
        const ERecordType kind = ERecordType(type);
        const qint32 count = recordSet.RecordCount(kind);
        for (qint32 first = 1; first <= count; first += kConsistencyPieceRecords) {
            const qint32 last = qMin(count, first + kConsistencyPieceRecords - 1);
            checks.push_back([&recordSet, kind, first, last] {
                const CRecordPropertyTable& table = recordSet.PropertyTable(kind);
                for (qint32 number = first; number <= last; ++number) {
                    if (!CheckRecordLinks(*recordSet.Record(kind, number), recordSet, number, table))
                        return false;
                }
                return true;
            });
        }
    }
    if (!AllChecksHold(checks, sideBySide))
        return false;
    const int individuals = recordSet.IndividualCount();
    const auto familyLess = [](const CFamilyIndexEntry& a, const CFamilyIndexEntry& b) {
        return a.sire != b.sire ? a.sire < b.sire : a.dam < b.dam;
    };
    const auto familyMatches = [&recordSet](const CFamilyIndexEntry& entry) {
        const CRecordFamily* family = recordSet.FamilyRecord(entry.family);
        return quint32(family->SireNumber()) == entry.sire && quint32(family->DamNumber()) == entry.dam;
    };
    const auto litterLess = [](const CLitterIndexEntry& a, const CLitterIndexEntry& b) {
        if (a.sire != b.sire)
            return a.sire < b.sire;
        return a.dam != b.dam ? a.dam < b.dam : a.dateOfBirth < b.dateOfBirth;
    };
    const auto litterMatches = [&recordSet](const CLitterIndexEntry& entry) {
        const CRecordLitter* litter = recordSet.LitterRecord(entry.litter);
        return quint32(litter->SireNumber()) == entry.sire && quint32(litter->DamNumber()) == entry.dam;
    };
    // Then what relies on the numbers being in range.
    return AllChecksHold({[&] { return OffspringListsMatchParents(recordSet, sideBySide); },
                          [&] { return GroupsShareParents(recordSet); },
                          [&] {
                              return IndexValid(recordSet.FamilyIndex(), &CFamilyIndexEntry::family,
                                                recordSet.FamilyCount(), individuals, familyLess, familyMatches);
                          },
                          [&] {
                              return IndexValid(recordSet.LitterIndex(), &CLitterIndexEntry::litter,
                                                recordSet.LitterCount(), individuals, litterLess, litterMatches);
                          }},
                         sideBySide);
}

QString ReadDocument(QDataStream& stream, CRecordSet& recordSet, CDocumentProgress* progress,
                     CViewSettingsHash* viewSettings, CDocumentReadLimits& limits)
{
    stream.setVersion(QDataStream::Qt_5_15);
    quint32 magic = 0;
    stream >> magic;
    if (!StreamOk(stream) || magic != kMagic)
        return InvalidFormatText();
    quint32 version = 0;
    stream >> version;
    if (!StreamOk(stream))
        return CorruptedText();
    if (version != kFormatVersion)
        return QStringLiteral("Unsupported file version");
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);

    bool integerIds = false;
    bool hasDisplayTexts = false;
    qint64 headerValue = 0;
    QString headerText;
    stream >> integerIds >> hasDisplayTexts >> headerValue;
    limits.Read(stream, headerText);
    recordSet.SetIntegerIds(integerIds);
    recordSet.SetHeaderValue(headerValue);
    recordSet.SetHeaderText(headerText);
    // The texts are made on a thread of their own while the records are read, in pieces that take at most an
    // eighth of the memory left.
    CDocumentTextLists texts(qMin(kMaxStagedTextBytes, limits.MemoryLeft() / 8));
    quint32 idCount = 0;
    if (hasDisplayTexts && StreamOk(stream)) {
        recordSet.SetIdDisplayTexts(QStringList());
        ReadTextList(stream, *recordSet.IdDisplayTexts(), texts, limits, idCount);
    }
    if (StreamOk(stream)) {
        integerIds ? ReadCountedList(stream, recordSet.IntIds(), limits)
                   : ReadTextList(stream, recordSet.TextIds(), texts, limits, idCount);
    }
    bool hasLitters = false;
    bool hasDatesOfDeath = false;
    if (StreamOk(stream) && ReadIndexes(stream, recordSet, limits))
        stream >> hasLitters >> hasDatesOfDeath;
    if (!StreamOk(stream))
        return CorruptedText();
    recordSet.SetHasLitters(hasLitters);
    recordSet.SetHasDatesOfDeath(hasDatesOfDeath);

    // No record-number list can be longer than the records it may name.
    limits.maxListLength = qMax(integerIds ? quint32(recordSet.IntIds().size()) : idCount,
                                quint32(qMax(recordSet.FamilyIndex().size(), recordSet.LitterIndex().size())));
    if (progress)
        progress->SetStepText(QStringLiteral("Loading records..."));
    for (int type = 0; type < RecordTypeCount; ++type) {
        const QString result = ReadSection(stream, recordSet, ERecordType(type), progress, limits);
        if (!result.isEmpty())
            return result;
    }

    CViewSettingsHash scratch;
    quint32 endMarker = 0;
    if (ReadHash(stream, viewSettings ? *viewSettings : scratch, limits))
        stream >> endMarker;
    texts.Finish();
    if (!StreamOk(stream) || endMarker != kEndMarker || !RecordSetConsistent(recordSet))
        return CorruptedText();
    recordSet.BuildParentsTable();
    return recordSet.FinalizeRecordSet(progress ? progress->ProgressDialog() : nullptr);
}

// A data stream that collects its bytes in memory and hands them to the device in large pieces. A
// compressing device runs the deflater once per write, which must not happen once per field; and while
// one piece is being compressed on a writer thread the next one is filled, so that a save takes little
// longer than the compression alone. Only the writer thread touches the device until the writer is
// destroyed.
class CChunkedWriter
{
public:
    explicit CChunkedWriter(QIODevice* device) : device(device), buffer(&chunk)
    {
        chunk.reserve(kChunkBytes + kChunkBytes / 4);
        pending.reserve(kChunkBytes + kChunkBytes / 4);
        buffer.open(QIODevice::WriteOnly);
        stream.setDevice(&buffer);
    }

    ~CChunkedWriter()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

    QDataStream& Stream() { return stream; }

    // Hands the collected bytes on once there are enough of them, or always at the end, where it also
    // waits until the device has them. False once the device has failed.
    bool Flush(bool atEnd)
    {
        if (failed || (!atEnd && chunk.size() < kChunkBytes))
            return !failed;
        // A document that fits one piece needs no thread; without one, each piece is written here.
        if (!thread.joinable() && (atEnd || threadRefused || !CmnStartThread(thread, [this] { Run(); }))) {
            threadRefused = true;
            if (!chunk.isEmpty() && device->write(chunk) != chunk.size())
                failed = true;
            chunk.resize(0);
            buffer.seek(0);
            return !failed;
        }
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return pending.isEmpty(); });
        pending.swap(chunk);
        chunk.resize(0);
        buffer.seek(0);
        changed.notify_all();
        if (atEnd)
            changed.wait(lock, [this] { return pending.isEmpty(); });
        return !failed;
    }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stop || !pending.isEmpty(); });
            if (pending.isEmpty())
                return;
            // The filling side waits for an empty piece, so the piece is this thread's while it writes.
            lock.unlock();
            const bool written = failed || device->write(pending) == pending.size();
            lock.lock();
            if (!written)
                failed = true;
            pending.resize(0);
            changed.notify_all();
        }
    }

    static constexpr int kChunkBytes = 1 << 20;
    QIODevice* device;
    QByteArray chunk;
    QBuffer buffer;
    QDataStream stream;
    std::thread thread;
    std::mutex mutex;
    std::condition_variable changed;
    QByteArray pending; // the piece handed to the writer thread; empty when it is idle
    bool stop = false;
    bool threadRefused = false;
    std::atomic<bool> failed{false};
};

// The records of one kind written a block at a time, the blocks on several threads at once and handed on in
// order, so that the bytes are those of the records written one after another: a million animals take seconds
// to write value by value on one thread. A kind of one block is written on the calling thread alone.
class CRecordBlocks
{
public:
    CRecordBlocks(const CRecordSet& recordSet, ERecordType kind)
        : recordSet(recordSet), kind(kind), count(recordSet.RecordCount(kind)),
          blockCount((count + kBlockRecords - 1) / kBlockRecords)
    {
        const int threadCount = qMin(qMin(CmnWorkerThreadLimit(), kMaxThreads), blockCount);
        writers.reserve(std::size_t(threadCount));
        for (int i = 0; i < threadCount; ++i)
            writers.push_back(std::make_unique<Writer>());
        if (threadCount < 2)
            return;
        ring.resize(std::size_t(kSlotsPerThread * threadCount));
        // Fewer threads; with none the calling thread writes every block.
        while (int(threads.size()) < threadCount) {
            Writer* writer = writers[threads.size()].get();
            if (!CmnStartThread(threads, [this, writer] { Run(*writer); }))
                break;
        }
    }

    ~CRecordBlocks()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
        for (std::thread& thread : threads)
            thread.join();
    }

    // The next block's bytes and the number of its last record; false after the last block. Throws
    // std::bad_alloc when memory ran out while writing the block.
    bool Next(QByteArray& bytes, qint32& last)
    {
        if (nextOut >= blockCount)
            return false;
        const int index = nextOut;
        last = qMin(count, (index + 1) * kBlockRecords);
        if (threads.empty()) {
            bytes = Write(index, *writers.front());
            ++nextOut;
            return true;
        }
        Slot& slot = ring[std::size_t(index) % ring.size()];
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&slot, index] { return slot.index == index; });
        if (slot.failed)
            throw std::bad_alloc();
        bytes.swap(slot.bytes);
        slot.bytes.clear();
        slot.index = -1;
        ++nextOut;
        changed.notify_all();
        return true;
    }

private:
    struct Slot
    {
        int index = -1; // the block it holds, -1 while free
        QByteArray bytes;
        bool failed = false;
    };

    // The stream a thread writes its blocks with, made before the thread starts: a thread's first Qt object makes
    // Qt's data of the thread, and Qt does not survive failing to allocate those, so a writer thread makes none and
    // only grows the block's bytes, which fails as a plain std::bad_alloc.
    struct Writer
    {
        QByteArray bytes;
        QBuffer buffer;
        QDataStream stream;

        Writer() : buffer(&bytes)
        {
            buffer.open(QIODevice::WriteOnly);
            stream.setDevice(&buffer);
            stream.setVersion(QDataStream::Qt_4_6);
            stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
        }
    };

    QByteArray Write(int index, Writer& writer) const
    {
        writer.bytes.clear();
        writer.buffer.seek(0);
        writer.stream.resetStatus();
        const CRecordPropertyTable& table = recordSet.PropertyTable(kind);
        const qint32 last = qMin(count, (index + 1) * kBlockRecords);
        for (qint32 number = index * kBlockRecords + 1; number <= last; ++number)
            WriteRecord(writer.stream, *recordSet.Record(kind, number), table);
        QByteArray bytes;
        bytes.swap(writer.bytes);
        return bytes;
    }

    void Run(Writer& writer)
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            // A block is taken only once its slot has been handed on.
            changed.wait(lock, [this] {
                return stop || (nextIn < blockCount && nextIn < nextOut + int(ring.size()));
            });
            if (stop)
                return;
            const int index = nextIn++;
            lock.unlock();
            QByteArray bytes;
            bool failed = false;
            try {
                bytes = Write(index, writer);
            } catch (const std::bad_alloc&) {
                failed = true;
            }
            lock.lock();
            Slot& slot = ring[std::size_t(index) % ring.size()];
            slot.bytes.swap(bytes);
            slot.failed = failed;
            slot.index = index;
            changed.notify_all();
        }
    }

    static constexpr int kBlockRecords = 4096;
    static constexpr int kMaxThreads = 8;
    static constexpr int kSlotsPerThread = 2;
    const CRecordSet& recordSet;
    const ERecordType kind;
    const qint32 count;
    const int blockCount;
    std::vector<Slot> ring;
    // One for each thread, or one for the calling thread where it writes every block.
    std::vector<std::unique_ptr<Writer>> writers;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable changed;
    // Under the mutex while threads run.
    int nextIn = 0;
    int nextOut = 0;
    bool stop = false;
};

QString WriteDocument(CChunkedWriter& writer, const CRecordSet& recordSet, CDocumentProgress* progress,
                      const CViewSettingsHash& viewSettings)
{
    QDataStream& stream = writer.Stream();
    stream.setVersion(QDataStream::Qt_5_15);
    stream << kMagic << kFormatVersion;
    stream.setVersion(QDataStream::Qt_4_6);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
    stream << recordSet.HasIntegerIds() << recordSet.HasIdDisplayTexts() << recordSet.HeaderValue()
           << recordSet.HeaderText();
    if (recordSet.HasIdDisplayTexts())
        WriteCountedList(stream, *recordSet.IdDisplayTexts());
    if (recordSet.HasIntegerIds())
        WriteCountedList(stream, recordSet.IntIds());
    else
        WriteCountedList(stream, recordSet.TextIds());
    WriteIndexes(stream, recordSet);
    stream << recordSet.HasLitters() << recordSet.HasDatesOfDeath();

    for (int type = 0; type < RecordTypeCount; ++type) {
        const ERecordType kind = ERecordType(type);
        const CRecordPropertyTable& table = recordSet.PropertyTable(kind);
        if (progress)
            progress->SetStepText(QStringLiteral("Saving records..."));
        WritePropertyTable(stream, table);
        const qint32 count = recordSet.RecordCount(kind);
        stream << count;
        if (progress)
            progress->BeginProgress(count);
        CRecordBlocks blocks(recordSet, kind);
        QByteArray bytes;
        qint32 last = 0;
        qint32 number = 1;
        while (blocks.Next(bytes, last)) {
            stream.writeRawData(bytes.constData(), bytes.size());
            if (!writer.Flush(false))
                return WriteErrorText();
            for (; number <= last; ++number) {
                if (ProgressCancelled(progress, number, number - 1))
                    return CancelledText();
            }
        }
        if (progress)
            progress->SetProgressValue(count);
    }
    WriteSortedHash(stream, viewSettings);
    stream << kEndMarker;
    return writer.Flush(true) && StreamOk(stream) ? QString() : WriteErrorText();
}

} // namespace

CDocumentProgressDialog::CDocumentProgressDialog(CCmnProgressDialog* dialog) : dialog(dialog)
{
    // Room made on the dialog's thread, so that reports seldom allocate and showing them frees nothing of theirs.
    reported.reserve(kReservedSteps);
    showing.reserve(kReservedSteps);
}

bool CDocumentProgressDialog::OnDialogThread() const
{
    return QThread::currentThread() == dialog->thread();
}

void CDocumentProgressDialog::Report(Step step)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The steps shown are dropped here, on the thread that made their texts.
        reported.erase(reported.begin(), reported.begin() + std::ptrdiff_t(shownCount));
        shownCount = 0;
        // Only the latest of several values in a row is worth showing.
        if (step.kind == EStep::Value && !reported.empty() && reported.back().kind == EStep::Value)
            reported.back() = std::move(step);
        else
            reported.push_back(std::move(step));
    }
    if (OnDialogThread()) {
        ShowReported();
        QCoreApplication::processEvents();
    }
}

void CDocumentProgressDialog::ShowReported()
{
    // Copies of the steps, texts and all: memory of the working thread freed here would wait for that thread's
    // heap, which it holds while it asks the system for memory, on a busy machine for a tenth of a second.
    // Taken out of the member while shown: a modal dialog processes events on every value, and the timer may show
    // again in them (after Run's loop, too).
    std::vector<Step> steps;
    steps.swap(showing);
    steps.clear();
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = shownCount; i < reported.size(); ++i) {
            const Step& step = reported.at(i);
            steps.push_back({step.kind, QString(step.text.constData(), step.text.size()), step.value});
        }
        shownCount = reported.size();
    }
    for (const Step& step : steps) {
        switch (step.kind) {
        case EStep::Text: dialog->SetStepText(step.text); break;
        case EStep::Begin: dialog->BeginProgress(step.value); break;
        case EStep::Value: dialog->SetProgressValue(step.value); break;
        }
    }
    steps.clear();
    showing.swap(steps);
    if (dialog->WasCanceled())
        canceled = true;
}

void CDocumentProgressDialog::SetStepText(const QString& text)
{
    Report({EStep::Text, text, 0});
}

void CDocumentProgressDialog::BeginProgress(int maximum)
{
    Report({EStep::Begin, QString(), maximum});
}

void CDocumentProgressDialog::SetProgressValue(int value)
{
    Report({EStep::Value, QString(), value});
}

bool CDocumentProgressDialog::WasCanceled() const
{
    return OnDialogThread() ? dialog->WasCanceled() : canceled.load();
}

CCmnProgressDialog* CDocumentProgressDialog::ProgressDialog() const
{
    return OnDialogThread() ? dialog : nullptr;
}

QString CDocumentProgressDialog::Run(const std::function<QString()>& work)
{
    if (!OnDialogThread())
        return work();
    QString result;
    QEventLoop loop;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &loop, [this] { ShowReported(); });
    std::thread thread;
    const bool started = CmnStartThread(thread, [&] {
        try {
            result = work();
        } catch (const std::bad_alloc&) {
            result = OutOfMemoryText();
        }
        // The loop outlives the thread, which is joined below.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    // Without a thread the work runs here, its progress shown as it reports.
    if (!started)
        return work();
    timer.start(kProgressShowMs);
    loop.exec();
    thread.join();
    ShowReported();
    return result;
}

namespace {

// Why the loader would refuse the record set, or an empty text.
QString SaveRefusal(const CRecordSet& recordSet)
{
    const QString order = IndividualBeforeParentText(recordSet);
    if (!order.isEmpty())
        return QStringLiteral("The document was not saved: %1.").arg(order);
    bool tablesFit = true;
    for (int type = 0; type < RecordTypeCount; ++type) {
        const CRecordPropertyTable& table = recordSet.PropertyTable(ERecordType(type));
        tablesFit = tablesFit && quint32(table.Count()) <= kMaxDefinitions && table.BufferSize() <= kMaxBufferSize;
    }
    if (!tablesFit || !RecordSetConsistent(recordSet))
        return QStringLiteral("The document was not saved: its records do not agree with one another.");
    return QString();
}

enum class ERefusalCheck
{
    None,
    // Before anything is written.
    First,
    // On a thread of its own while the document is written, for a writer that can still discard it all; a
    // small record set is checked first, where it takes no time.
    Alongside
};

constexpr int kCheckAlongsideRecords = 1 << 16;

// Writes the record set with its work threads stopped; the refusal, when there is one, is the result.
QString WriteChecked(const CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                     const CViewSettingsHash& viewSettings, ERefusalCheck check)
{
    QString refusal;
    const auto checkRefusal = [&refusal, &recordSet] {
        try {
            refusal = SaveRefusal(recordSet);
        } catch (const std::bad_alloc&) {
            refusal = OutOfMemoryText();
        }
    };
    std::thread checker;
    int records = 0;
    for (int type = 0; type < RecordTypeCount; ++type)
        records += recordSet.RecordCount(ERecordType(type));
    if (check == ERefusalCheck::Alongside && records < kCheckAlongsideRecords)
        check = ERefusalCheck::First;
    if (check == ERefusalCheck::Alongside && !CmnStartThread(checker, checkRefusal))
        check = ERefusalCheck::First;
    if (check == ERefusalCheck::First) {
        checkRefusal();
        if (!refusal.isEmpty())
            return refusal;
    }
    QString result;
    try {
        CChunkedWriter writer(device);
        result = WriteDocument(writer, recordSet, progress, viewSettings);
    } catch (const std::bad_alloc&) {
        result = OutOfMemoryText();
    }
    if (checker.joinable())
        checker.join();
    return refusal.isEmpty() ? result : refusal;
}

// Runs the work with the record set's work threads stopped; they start again whatever happened to the file,
// since the record set is unchanged.
template <typename Work>
QString WithThreadsStopped(CRecordSet& recordSet, CDocumentProgress* progress, Work work)
{
    StopWorkThreadsUnderProgress(recordSet, progress);
    const QString result = work();
    recordSet.StartWorkThreads(false, false, nullptr);
    return result;
}

QString SaveChecked(CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                    const CViewSettingsHash& viewSettings, bool checked)
{
    return WithThreadsStopped(recordSet, progress, [&] {
        return WriteChecked(recordSet, progress, device, viewSettings,
                            checked ? ERefusalCheck::First : ERefusalCheck::None);
    });
}

} // namespace

void StopWorkThreadsUnderProgress(CRecordSet& recordSet, CDocumentProgress* progress)
{
    const auto stop = [&recordSet] {
        recordSet.StopWorkThreads();
        return QString();
    };
    if (progress)
        progress->Run(stop);
    else
        stop();
}

QString SaveRecordSet(CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                      const CViewSettingsHash& viewSettings)
{
    return SaveChecked(recordSet, progress, device, viewSettings, true);
}

QString SaveRecordSetUnchecked(CRecordSet& recordSet, QIODevice* device, const CViewSettingsHash& viewSettings)
{
    return SaveChecked(recordSet, nullptr, device, viewSettings, false);
}

QString LoadRecordSet(CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                      CViewSettingsHash* viewSettings, quint64 memoryLimit)
{
    try {
        recordSet.ClearRecordSet();
        QDataStream stream(device);
        CDocumentReadLimits limits(device, memoryLimit ? memoryLimit : CmnMemoryAvailable(true));
        const QString result = ReadDocument(stream, recordSet, progress, viewSettings, limits);
        // A charge beyond the memory stops the stream, which then reads as corrupted.
        return !result.isEmpty() && limits.OutOfMemory() ? OutOfMemoryText() : result;
    } catch (const std::bad_alloc&) {
        return OutOfMemoryText();
    }
}

namespace {

// The file's error when it has one, else the compressor's: the text of the device that failed first.
QString SaveFailure(const QString& path, bool existed, QSaveFile& file, const CCmnParallelDeflater& compressor)
{
    if (file.error() == QFileDevice::NoError && compressor.OutOfMemory())
        return OutOfMemoryText();
    return CmnSaveFailureText(path, existed, file, compressor.HasError() ? compressor.errorString() : QString());
}

QString SaveFile(const CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                 const CViewSettingsHash& viewSettings)
{
    QSaveFile file(path);
    bool existed = false;
    const QString refused = CmnOpenSaveFile(file, path, &existed);
    if (!refused.isEmpty())
        return refused;
    CCmnParallelDeflater compressor(&file, kCompressionLevel);
    if (!compressor.open(QIODevice::WriteOnly))
        return compressor.OutOfMemory() ? OutOfMemoryText() : compressor.errorString();
    // A refused document is discarded with the save file.
    QString result = WriteChecked(recordSet, progress, &compressor, viewSettings, ERefusalCheck::Alongside);
    compressor.close();
    // A cancel, a refusal or memory running out is said as it is; only a failed write needs its cause.
    if (!result.isEmpty() && result != WriteErrorText()) {
        file.cancelWriting();
        return result;
    }
    // The final flush writes the rest of the zlib stream: a failure there is a failed save.
    if (!result.isEmpty() || compressor.HasError()) {
        // Described while the cut file still takes its room on the disk.
        result = SaveFailure(path, existed, file, compressor);
        file.cancelWriting();
        return result;
    }
    return CmnCommitSaveFile(file, path, existed);
}

QString LoadFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                 CViewSettingsHash* viewSettings)
{
    QFile file(path);
    QString openError;
    if (!CmnOpenFileForReading(file, &openError))
        return openError;
    const bool zlibHeader = HasZlibHeader(file.peek(2));
    const quint64 memoryLimit =
        qMin(CmnMemoryAvailable(true), qMax(kMinLoadMemory, kLoadMemoryPerFileByte * quint64(file.size())));
    CCmnIOCompressor compressor(&file, kCompressionLevel, kCompressorBufferSize);
    if (!compressor.open(QIODevice::ReadOnly))
        return compressor.OutOfMemory() ? OutOfMemoryText() : compressor.errorString();
    // Inflating a large document takes about as long as reading its records from what it gives: it runs
    // ahead on a thread.
    CCmnReadAheadDevice readAhead(&compressor, compressor.ReadableBytesBound());
    QIODevice* device = &compressor;
    // Without the memory or the thread for it, the records are read straight from the inflater.
    if (file.size() >= kReadAheadFileBytes && readAhead.open(QIODevice::ReadOnly))
        device = &readAhead;
    const QString result = LoadRecordSet(recordSet, progress, device, viewSettings, memoryLimit);
    // Reading on checks the zlib trailer: a damaged or cut stream tail is a damaged document.
    char extra = 0;
    const bool trailing = result.isEmpty() && device->read(&extra, 1) != 0;
    // The compressor is the read-ahead thread's until it stops.
    readAhead.close();
    if (compressor.OutOfMemory())
        return OutOfMemoryText();
    // A zlib stream that breaks before the magic arrives is a damaged document, not another kind of file.
    if (!result.isEmpty())
        return compressor.HasError() && zlibHeader && result == InvalidFormatText() ? CorruptedText() : result;
    if (trailing || compressor.HasError())
        return CorruptedText();
    return QString();
}

} // namespace

QString SaveDocumentFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                         const CViewSettingsHash& viewSettings)
{
    const auto save = [&]() -> QString {
        try {
            return SaveFile(recordSet, progress, path, viewSettings);
        } catch (const std::bad_alloc&) {
            return OutOfMemoryText();
        }
    };
    return WithThreadsStopped(recordSet, progress, [&] { return progress ? progress->Run(save) : save(); });
}

QString LoadDocumentFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                         CViewSettingsHash* viewSettings)
{
    const auto load = [&]() -> QString {
        QString result;
        try {
            result = LoadFile(recordSet, progress, path, viewSettings);
        } catch (const std::bad_alloc&) {
            result = OutOfMemoryText();
        }
        // What the reading freed goes back to the system here, beside the window's thread: left in the heap's
        // free lists, it would be given back by the configuration pass's first trim, on the window's thread.
        CmnReleaseFreeMemory();
        return result;
    };
    return progress ? progress->Run(load) : load();
}

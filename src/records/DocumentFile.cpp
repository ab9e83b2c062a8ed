#include "DocumentFile.h"

#include "ParentsFirstOrder.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordSet.h"
#include "RecordStream.h"

#include "CmnAppInfo.h"
#include "CmnIOCompressor.h"
#include "CmnProgressDialog.h"
#include "CmnSystemMemory.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
// Counts read from a file never reserve more than this; the containers grow as entries arrive.
constexpr int kMaxReserve = 1 << 16;
constexpr int kCompressionLevel = 6;
constexpr int kCompressorBufferSize = 65500;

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
bool ReadHash(QDataStream& stream, QHash<QString, Value>& hash)
{
    quint32 count = 0;
    stream >> count;
    for (quint32 i = 0; i < count && StreamOk(stream); ++i) {
        QString key;
        Value value;
        stream >> key >> value;
        if (StreamOk(stream))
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

template <typename List>
bool ReadCountedList(QDataStream& stream, List& list)
{
    quint32 count = 0;
    stream >> count;
    list.clear();
    list.reserve(int(qMin<quint32>(count, kMaxReserve)));
    for (quint32 i = 0; i < count && StreamOk(stream); ++i) {
        typename List::value_type entry{};
        stream >> entry;
        list.append(entry);
    }
    return StreamOk(stream);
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

bool ReadPropertyTable(QDataStream& stream, CRecordPropertyTable& table)
{
    table.Clear();
    quint8 tag = 0;
    quint8 version = 0;
    quint32 count = 0;
    stream >> tag >> version >> count;
    if (!StreamOk(stream) || tag != kSectionTag || version != 0 || count > kMaxDefinitions)
        return false;
    for (quint32 i = 0; i < count; ++i) {
        quint32 code = 0;
        quint8 valueType = 0;
        QString heading;
        quint8 displayFormat = 0;
        qint32 options = 0;
        CRecordPropertyValueNames valueNames;
        stream >> code >> valueType >> heading >> displayFormat >> options;
        if (!StreamOk(stream) || valueType > PropertyTypeNone || !ReadHash(stream, valueNames))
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

bool ReadIndexEntryTag(QDataStream& stream)
{
    quint8 tag = 0;
    stream >> tag;
    if (StreamOk(stream) && tag != kIndexEntryTag)
        stream.setStatus(QDataStream::ReadCorruptData);
    return StreamOk(stream);
}

bool ReadIndexes(QDataStream& stream, CRecordSet& recordSet)
{
    QVector<CFamilyIndexEntry>& families = recordSet.FamilyIndex();
    quint32 count = 0;
    stream >> count;
    families.reserve(int(qMin<quint32>(count, kMaxReserve)));
    for (quint32 i = 0; i < count && ReadIndexEntryTag(stream); ++i) {
        CFamilyIndexEntry entry;
        stream >> entry.sire >> entry.dam >> entry.family;
        families.append(entry);
    }
    QVector<CLitterIndexEntry>& litters = recordSet.LitterIndex();
    count = 0;
    if (StreamOk(stream))
        stream >> count;
    litters.reserve(int(qMin<quint32>(count, kMaxReserve)));
    for (quint32 i = 0; i < count && ReadIndexEntryTag(stream); ++i) {
        CLitterIndexEntry entry;
        stream >> entry.sire >> entry.dam;
        if (StreamOk(stream) && !entry.dateOfBirth.ReadFromStream(stream)) {
            stream.resetStatus();
            stream.setStatus(QDataStream::ReadCorruptData);
        }
        stream >> entry.litter;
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

// What one record of a kind takes: the object and its values, each with what the allocator adds.
quint64 RecordBytes(ERecordType type, const CRecordPropertyTable& table)
{
    constexpr quint64 kAllocationOverhead = 32;
    constexpr quint64 objectSizes[RecordTypeCount] = {sizeof(CRecordFamily), sizeof(CRecordIndividual),
                                                      sizeof(CRecordLitter), sizeof(CRecordStats)};
    return objectSizes[type] + table.MemoryEstimate() + 2 * kAllocationOverhead;
}

// Reads one record section into the record set; an empty text on success. A few megabytes of zlib stream
// can declare records that need far more memory than the machine has, which Linux would grant and then
// end the program for: the records read are charged to the memory left.
QString ReadSection(QDataStream& stream, CRecordSet& recordSet, ERecordType type, CDocumentProgress* progress,
                    quint32 maxListLength, quint64& memoryLeft)
{
    CRecordPropertyTable& table = recordSet.PropertyTable(type);
    if (!ReadPropertyTable(stream, table))
        return CorruptedText();
    const quint64 recordBytes = RecordBytes(type, table);
    qint32 count = -1;
    stream >> count;
    if (!StreamOk(stream) || count < 0)
        return CorruptedText();
    recordSet.FreeRecords(type);
    recordSet.ReserveRecords(type, qMin(count, kMaxReserve));
    if (progress)
        progress->BeginProgress(count);
    for (qint32 number = 1; number <= count; ++number) {
        if (recordBytes > memoryLeft)
            return OutOfMemoryText();
        memoryLeft -= recordBytes;
        std::unique_ptr<CRecord> record(CreateRecordOfType(type));
        if (!record)
            throw std::bad_alloc();
        record->PropertyValues().Allocate(&table);
        const bool ok = ReadRecord(stream, *record, table, maxListLength) && record->RecordNumber() == number;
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
    if (!IndividualsValid(recordSet))
        return false;
    for (int type = 0; type < RecordTypeCount; ++type) {
        const ERecordType kind = ERecordType(type);
        const CRecordPropertyTable& table = recordSet.PropertyTable(kind);
        for (qint32 number = 1; number <= recordSet.RecordCount(kind); ++number) {
            if (!CheckRecordLinks(*recordSet.Record(kind, number), recordSet, number, table))
                return false;
        }
    }
    if (!GroupsShareParents(recordSet))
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
    return IndexValid(recordSet.FamilyIndex(), &CFamilyIndexEntry::family, recordSet.FamilyCount(), individuals,
                      familyLess, familyMatches)
        && IndexValid(recordSet.LitterIndex(), &CLitterIndexEntry::litter, recordSet.LitterCount(), individuals,
                      litterLess, litterMatches);
}

QString ReadDocument(QDataStream& stream, CRecordSet& recordSet, CDocumentProgress* progress,
                     CViewSettingsHash* viewSettings, quint64 memoryLeft)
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
    stream >> integerIds >> hasDisplayTexts >> headerValue >> headerText;
    recordSet.SetIntegerIds(integerIds);
    recordSet.SetHeaderValue(headerValue);
    recordSet.SetHeaderText(headerText);
    if (hasDisplayTexts && StreamOk(stream)) {
        QStringList texts;
        ReadCountedList(stream, texts);
        recordSet.SetIdDisplayTexts(texts);
    }
    if (StreamOk(stream))
        integerIds ? ReadCountedList(stream, recordSet.IntIds()) : ReadCountedList(stream, recordSet.TextIds());
    bool hasLitters = false;
    bool hasDatesOfDeath = false;
    if (StreamOk(stream) && ReadIndexes(stream, recordSet))
        stream >> hasLitters >> hasDatesOfDeath;
    if (!StreamOk(stream))
        return CorruptedText();
    recordSet.SetHasLitters(hasLitters);
    recordSet.SetHasDatesOfDeath(hasDatesOfDeath);

    // No record-number list can be longer than the records it may name.
    const quint32 maxListLength = quint32(qMax(integerIds ? recordSet.IntIds().size() : recordSet.TextIds().size(),
                                               qMax(recordSet.FamilyIndex().size(), recordSet.LitterIndex().size())));
    if (progress)
        progress->SetStepText(QStringLiteral("Loading records..."));
    for (int type = 0; type < RecordTypeCount; ++type) {
        const QString result = ReadSection(stream, recordSet, ERecordType(type), progress, maxListLength, memoryLeft);
        if (!result.isEmpty())
            return result;
    }

    CViewSettingsHash scratch;
    quint32 endMarker = 0;
    if (ReadHash(stream, viewSettings ? *viewSettings : scratch))
        stream >> endMarker;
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
        // A document that fits one piece needs no thread.
        if (atEnd && !thread.joinable()) {
            if (!chunk.isEmpty() && device->write(chunk) != chunk.size())
                failed = true;
            return !failed;
        }
        if (!thread.joinable())
            thread = std::thread([this] { Run(); });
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
    std::atomic<bool> failed{false};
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
        for (qint32 number = 1; number <= count; ++number) {
            WriteRecord(stream, *recordSet.Record(kind, number), table);
            if (!writer.Flush(false))
                return WriteErrorText();
            if (ProgressCancelled(progress, number, number - 1))
                return CancelledText();
        }
        if (progress)
            progress->SetProgressValue(count);
    }
    WriteSortedHash(stream, viewSettings);
    stream << kEndMarker;
    return writer.Flush(true) && StreamOk(stream) ? QString() : WriteErrorText();
}

} // namespace

void CDocumentProgressDialog::SetStepText(const QString& text)
{
    dialog->SetStepText(text);
    QCoreApplication::processEvents();
}

void CDocumentProgressDialog::BeginProgress(int maximum)
{
    dialog->BeginProgress(maximum);
    QCoreApplication::processEvents();
}

void CDocumentProgressDialog::SetProgressValue(int value)
{
    dialog->SetProgressValue(value);
    QCoreApplication::processEvents();
}

bool CDocumentProgressDialog::WasCanceled() const
{
    return dialog->WasCanceled();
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

QString SaveChecked(CRecordSet& recordSet, CDocumentProgress* progress, QIODevice* device,
                    const CViewSettingsHash& viewSettings, bool checked)
{
    recordSet.StopWorkThreads();
    QString result;
    try {
        if (checked)
            result = SaveRefusal(recordSet);
        if (result.isEmpty()) {
            CChunkedWriter writer(device);
            result = WriteDocument(writer, recordSet, progress, viewSettings);
        }
    } catch (const std::bad_alloc&) {
        result = OutOfMemoryText();
    }
    // The record set is unchanged whatever happened to the file.
    recordSet.StartWorkThreads(false, false, nullptr);
    return result;
}

} // namespace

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
        return ReadDocument(stream, recordSet, progress, viewSettings,
                            memoryLimit ? memoryLimit : CmnMemoryAvailable(true));
    } catch (const std::bad_alloc&) {
        return OutOfMemoryText();
    }
}

QString SaveDocumentFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                         const CViewSettingsHash& viewSettings)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    CCmnIOCompressor compressor(&file, kCompressionLevel, kCompressorBufferSize);
    if (!compressor.open(QIODevice::WriteOnly))
        return compressor.errorString();
    QString result = SaveRecordSet(recordSet, progress, &compressor, viewSettings);
    compressor.close();
    // The final flush writes the rest of the zlib stream: a failure there is a failed save.
    if (result.isEmpty() && compressor.HasError())
        result = QStringLiteral("Write error: %1").arg(compressor.errorString());
    // Qt 5's commit ignores a failure of the file's own last flush and would put a cut document in
    // place: flush first, and give up the save when that fails.
    if (result.isEmpty() && !file.flush())
        result = QStringLiteral("Write error: %1").arg(file.errorString());
    if (!result.isEmpty()) {
        file.cancelWriting();
        return result;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

QString LoadDocumentFile(CRecordSet& recordSet, CDocumentProgress* progress, const QString& path,
                         CViewSettingsHash* viewSettings)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    const bool zlibHeader = HasZlibHeader(file.peek(2));
    CCmnIOCompressor compressor(&file, kCompressionLevel, kCompressorBufferSize);
    if (!compressor.open(QIODevice::ReadOnly))
        return compressor.errorString();
    const QString result = LoadRecordSet(recordSet, progress, &compressor, viewSettings);
    // A zlib stream that breaks before the magic arrives is a damaged document, not another kind of file.
    if (!result.isEmpty())
        return compressor.HasError() && zlibHeader && result == InvalidFormatText() ? CorruptedText() : result;
    // Reading on checks the zlib trailer: a damaged or cut stream tail is a damaged document.
    char extra = 0;
    if (compressor.read(&extra, 1) != 0 || compressor.HasError())
        return CorruptedText();
    return QString();
}

// Saves and loads documents of N individuals shaped like an imported herdbook (BenchHerdbook.h). Prints the save
// time, the save time over zlib's own deflate of the same content at the same level, the load time, the peak
// resident memory while loading over the loaded record set's, and the file size per individual. Saving and
// loading run in separate processes so that the loaded record set is measured alone. Then loads hostile
// documents of at most 4 MB that declare gigabytes, each in a process of its own, and prints the largest peak
// resident memory of those loads.

#include "BenchHerdbook.h"
#include "DocumentFile.h"
#include "RecordStream.h"

#include "CmnIOCompressor.h"

#include <QBuffer>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

qint64 StatusKilobytes(const char* field)
{
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file)
        return 0;
    char line[256];
    qint64 value = 0;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0) {
            value = std::atoll(line + length);
            break;
        }
    }
    std::fclose(file);
    return value * 1024;
}

void ResetPeakResident()
{
    FILE* file = std::fopen("/proc/self/clear_refs", "w");
    if (file) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

// Seconds that zlib needs to deflate the bytes on one thread at the level documents are saved with.
double DeflateSeconds(const QByteArray& content)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit(&z, 4);
    QByteArray out(int(deflateBound(&z, uLong(content.size()))), '\0');
    QElapsedTimer timer;
    timer.start();
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
    z.avail_in = uInt(content.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    const double seconds = timer.nsecsElapsed() / 1e9;
    deflateEnd(&z);
    return seconds;
}

// The parents' offspring lists, which a saved document holds and its loader checks.
void FillOffspringLists(CRecordSet& set)
{
    const int count = set.IndividualCount();
    // Counted first, then laid in one array: each parent's four lists one behind the other.
    std::vector<qint32> counts(size_t(count + 1) * 4, 0);
    const auto forEachParent = [&set](qint32 number, auto visit) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        const qint32 sire = individual->SireNumber();
        const qint32 dam = individual->DamNumber();
        for (qint32 parent : {sire, dam == sire ? 0 : dam}) {
            if (parent != 0)
                visit(parent, EOffspringList(individual->Sex()));
        }
    };
    for (qint32 number = 1; number <= count; ++number) {
        forEachParent(number, [&counts](qint32 parent, EOffspringList sexList) {
            ++counts[size_t(parent) * 4 + OffspringAll];
            ++counts[size_t(parent) * 4 + sexList];
        });
    }
    std::vector<qint64> next(counts.size(), 0);
    qint64 total = 0;
    for (size_t list = 0; list < counts.size(); ++list) {
        next[list] = total;
        total += counts[list];
    }
    qint32* laid = set.ListStore().Allocate(RecordTypeIndividual, total);
    for (qint32 number = 1; number <= count; ++number) {
        forEachParent(number, [&](qint32 parent, EOffspringList sexList) {
            laid[next[size_t(parent) * 4 + OffspringAll]++] = number;
            laid[next[size_t(parent) * 4 + sexList]++] = number;
        });
    }
    for (qint32 parent = 1; parent <= count; ++parent) {
        const qint32* parentCounts = counts.data() + size_t(parent) * 4;
        const qint64 first = next[size_t(parent) * 4] - parentCounts[0];
        set.IndividualRecord(parent)->SetOffspringLists(laid ? laid + first : nullptr, parentCounts);
    }
}

int Save(int count, const char* label, const QString& path)
{
    CRecordSet set;
    BuildHerdbook(set, count);
    FillOffspringLists(set);
    const CViewSettingsHash viewSettings = SaveDocumentViewSettings(DocumentSettings());
    QElapsedTimer timer;
    timer.start();
    const QString result = SaveDocumentFile(set, nullptr, path, viewSettings);
    const double saveSeconds = timer.nsecsElapsed() / 1e9;
    if (!result.isEmpty()) {
        std::fprintf(stderr, "save failed: %s\n", qPrintable(result));
        return 1;
    }
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    SaveRecordSet(set, nullptr, &content, viewSettings);
    std::printf("document_save_%s_seconds=%.3f\n", label, saveSeconds);
    std::printf("document_save_vs_deflate_ratio=%.2f\n", saveSeconds / DeflateSeconds(content.data()));
    std::printf("document_bytes_per_individual=%.1f\n", double(QFileInfo(path).size()) / count);
    return 0;
}

int Load(const char* label, const QString& path)
{
    ResetPeakResident();
    const qint64 before = StatusKilobytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    auto* set = new CRecordSet; // left to the process's end: freeing would only add time
    const QString result = LoadDocumentFile(*set, nullptr, path, nullptr);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result.isEmpty()) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(result));
        return 1;
    }
    const qint64 after = StatusKilobytes("VmRSS:");
    const qint64 peak = StatusKilobytes("VmHWM:");
    std::printf("document_load_%s_seconds=%.3f\n", label, seconds);
    std::printf("document_load_peak_ratio=%.2f\n", double(peak - before) / double(after - before));
    return 0;
}

// Writes a document by hand through the compressing device at zlib's best ratio, so that it may declare what no
// record set in memory could hold: a header text, the identifiers, no families or litters, an individual
// section of the given definitions whose records the record function writes, and view-settings blocks.
struct CHostileDocument
{
    quint32 headerBytes = 0;
    int identifiers = 0;
    QVector<QPair<ERecordPropertyType, quint32>> definitions; // value type and heading length in bytes
    qint32 declaredRecords = 0;
    qint32 writtenRecords = 0;
    std::function<void(QDataStream&, qint32)> writeRecord;
    QVector<quint32> blockBytes;
};

void WriteZeros(QIODevice& device, quint64 count)
{
    static const QByteArray zeros(1 << 20, '\0');
    for (quint64 done = 0; done < count; done += quint64(zeros.size()))
        device.write(zeros.constData(), qint64(qMin<quint64>(quint64(zeros.size()), count - done)));
}

void WriteEmptySection(QDataStream& out)
{
    out << quint8(0x81) << quint8(0) << quint32(0) << true << qint32(0);
}

bool WriteHostileDocument(const QString& path, const CHostileDocument& document)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    CCmnIOCompressor compressor(&file, 9, 65500);
    compressor.open(QIODevice::WriteOnly);
    QDataStream out(&compressor);
    out << quint32(0x87064039) << quint32(0);
    out.setVersion(QDataStream::Qt_4_6);
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    out << false << false << qint64(0) << document.headerBytes;
    WriteZeros(compressor, document.headerBytes);
    out << quint32(document.identifiers);
    for (int i = 0; i < document.identifiers; ++i)
        out << QString();
    out << quint32(0) << quint32(0) << false << false;
    WriteEmptySection(out);
    out << quint8(0x81) << quint8(0) << quint32(document.definitions.size());
    for (int i = 0; i < document.definitions.size(); ++i) {
        out << FirstUserFieldCode + quint32(i) * PropertyCodeGroupStep << quint8(document.definitions.at(i).first)
            << document.definitions.at(i).second;
        WriteZeros(compressor, document.definitions.at(i).second);
        out << quint8(0) << qint32(0) << quint32(0);
    }
    out << true << document.declaredRecords;
    for (qint32 number = 1; number <= document.writtenRecords; ++number)
        document.writeRecord(out, number);
    if (document.writtenRecords == document.declaredRecords) {
        WriteEmptySection(out);
        WriteEmptySection(out);
        out << quint32(document.blockBytes.size());
        for (int i = 0; i < document.blockBytes.size(); ++i) {
            out << QStringLiteral("BLOCK%1").arg(i) << document.blockBytes.at(i);
            WriteZeros(compressor, document.blockBytes.at(i));
        }
        out << quint32(0x5329FDE5);
    }
    compressor.close();
    return out.status() == QDataStream::Ok && !compressor.HasError() && file.size() <= 4 * 1024 * 1024;
}

// An individual of the table's kind whose values are all absent, written under each record number.
std::function<void(QDataStream&, qint32)> RecordWriter(CRecordPropertyTable* table,
                                                       std::function<void(CRecordIndividual&)> fill)
{
    auto individual = std::make_shared<CRecordIndividual>();
    ComputePropertyLayout(*table);
    individual->PropertyValues().Allocate(table);
    if (fill)
        fill(*individual);
    return [individual, table](QDataStream& out, qint32 number) {
        individual->SetRecordNumber(number);
        WriteRecord(out, *individual, *table);
    };
}

// The hostile documents: each declares gigabytes in a file of at most 4 MB, held in the stream as zeros.
QVector<QPair<const char*, CHostileDocument>> HostileDocuments(QVector<std::shared_ptr<CRecordPropertyTable>>& tables)
{
    QVector<QPair<const char*, CHostileDocument>> documents;
    CHostileDocument header;
    header.headerBytes = 1u << 30;
    documents.append({"a 1 GB header text", header});
    CHostileDocument smallerHeader;
    smallerHeader.headerBytes = 150u << 20;
    documents.append({"a 150 MB header text", smallerHeader});

    CHostileDocument blocks;
    blocks.blockBytes = {150u << 20, 150u << 20, 150u << 20};
    documents.append({"three 150 MB view-settings blocks", blocks});

    CHostileDocument wide;
    auto wideTable = std::make_shared<CRecordPropertyTable>();
    for (int i = 0; i < 10000; ++i)
        AddPropertyDefinition(*wideTable, FirstUserFieldCode + quint32(i) * PropertyCodeGroupStep, PropertyTypeDouble,
                              QString(), 0, 0);
    tables.append(wideTable);
    wide.identifiers = 40001;
    for (int i = 0; i < 10000; ++i)
        wide.definitions.append({PropertyTypeDouble, 0});
    wide.declaredRecords = wide.writtenRecords = 40000;
    wide.writeRecord = RecordWriter(wideTable.get(), nullptr);
    documents.append({"40,000 individuals of 10,000 doubles", wide});

    CHostileDocument headings;
    for (int i = 0; i < 1000; ++i)
        headings.definitions.append({PropertyTypeDouble, 1u << 20});
    documents.append({"1,000 definitions with 1 MB headings", headings});

    CHostileDocument texts;
    auto textTable = std::make_shared<CRecordPropertyTable>();
    AddPropertyDefinition(*textTable, FirstUserFieldCode, PropertyTypeString, QString(), 0, 0);
    tables.append(textTable);
    texts.identifiers = 1001;
    texts.definitions.append({PropertyTypeString, 0});
    texts.declaredRecords = texts.writtenRecords = 1000;
    texts.writeRecord = RecordWriter(textTable.get(), [](CRecordIndividual& individual) {
        SetPropertyString(individual.PropertyValues(), 0, QString(1 << 19, QChar(0)));
    });
    documents.append({"1,000 individuals with a 1 MB text", texts});

    CHostileDocument offspring;
    auto plainTable = std::make_shared<CRecordPropertyTable>();
    tables.append(plainTable);
    offspring.identifiers = 40001;
    offspring.declaredRecords = 40000;
    // The load stops long before: the rest of the file would only repeat these.
    offspring.writtenRecords = 1500;
    // Every record written points at the same four lists of 1, which live as long as the writer: the fill runs
    // once, and what it alone held was gone by the time the records were written.
    static std::vector<qint32> ones(4 * 40000, 1);
    offspring.writeRecord = RecordWriter(plainTable.get(), [](CRecordIndividual& individual) {
        const qint32 counts[4] = {40000, 40000, 40000, 40000};
        individual.SetOffspringLists(ones.data(), counts);
    });
    documents.append({"40,000 individuals with four lists of 40,000 offspring", offspring});
    return documents;
}

// Peak resident bytes of the whole process over the load.
int LoadHostile(const char* name, const QString& path)
{
    ResetPeakResident();
    auto* set = new CRecordSet;
    const QString result = LoadDocumentFile(*set, nullptr, path, nullptr);
    const qint64 peak = StatusKilobytes("VmHWM:");
    std::fprintf(stderr, "hostile document, %s (%lld bytes): %s, peak %lld MB\n", name,
                 qint64(QFileInfo(path).size()), result.isEmpty() ? "loaded" : qPrintable(result), peak >> 20);
    std::printf("hostile_peak %lld\n", peak);
    return 0;
}

template <typename Run>
bool InChild(Run run)
{
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        const int code = run();
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

// Loads each hostile document in a child of its own and prints the largest peak.
bool MeasureHostileDocuments(const QTemporaryDir& dir)
{
    QVector<std::shared_ptr<CRecordPropertyTable>> tables;
    const auto documents = HostileDocuments(tables);
    qint64 largest = 0;
    for (int i = 0; i < documents.size(); ++i) {
        const QString path = dir.filePath(QStringLiteral("hostile%1.brw").arg(i));
        if (!WriteHostileDocument(path, documents.at(i).second))
            return false;
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0)
            return false;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            dup2(pipeEnds[1], STDOUT_FILENO);
            const int code = LoadHostile(documents.at(i).first, path);
            std::fflush(stdout);
            _exit(code);
        }
        close(pipeEnds[1]);
        char text[128] = {};
        const ssize_t length = read(pipeEnds[0], text, sizeof text - 1);
        close(pipeEnds[0]);
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) < 0 || length <= 0)
            return false;
        largest = qMax(largest, QByteArray(text).split(' ').value(1).trimmed().toLongLong());
        QFile::remove(path);
    }
    std::printf("hostile_load_peak_bytes=%lld\n", largest);
    return true;
}

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 10000 : 1000000;
    const char* label = quick ? "1e4" : "1e6";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herdbook.brw"));
    if (!dir.isValid() || !InChild([&] { return Save(count, label, path); })
        || !InChild([&] { return Load(label, path); }) || !MeasureHostileDocuments(dir)) {
        std::fprintf(stderr, "the document benchmark failed\n");
        return 1;
    }
    return 0;
}

// Saves and loads documents of N individuals shaped like an imported herdbook (BenchHerdbook.h). Prints the save
// time, the save time over zlib's own deflate of the same content at the same level, the load time, the peak
// resident memory while loading over the loaded record set's, and the file size per individual. Saving and
// loading run in separate processes so that the loaded record set is measured alone.

#include "BenchHerdbook.h"
#include "DocumentFile.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>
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

// Seconds that zlib needs to deflate the bytes at level 6 in one stream.
double DeflateSeconds(const QByteArray& content)
{
    z_stream z;
    std::memset(&z, 0, sizeof z);
    deflateInit(&z, 6);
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

int Save(int count, const char* label, const QString& path)
{
    CRecordSet set;
    BuildHerdbook(set, count);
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

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 10000 : 1000000;
    const char* label = quick ? "1e4" : "1e6";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herdbook.brw"));
    if (!dir.isValid() || !InChild([&] { return Save(count, label, path); })
        || !InChild([&] { return Load(label, path); })) {
        std::fprintf(stderr, "the document benchmark failed\n");
        return 1;
    }
    return 0;
}

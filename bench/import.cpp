// Imports a pedigree file of 1,000,000 rows and seven columns (identifier, sire, dam, sex, date of birth, name,
// weight; litters of one to nine, "NA" for an unknown parent, 5% of the parents without a row of their own, 1%
// of the rows after their offspring) into a complete record set, once with integer and once with text identifiers, and prints
// the seconds of each import, of the file scan alone, the extra seconds of 1,000 self-parenting cycles broken
// with Yes to All, and the peak resident memory of an import. Each import runs in its own process, so that
// its peak memory is its own. The cycles cost what the phase that breaks them ("Renumbering...") takes more
// on the file with cycles than on the same file without: the best of three runs of that phase on each file,
// so that the difference of two whole imports, each noisy by far more than the cycles cost, does not hide it.
// The integer file is imported again beside a copy whose dates of birth are written year first (2001-02-10),
// each with the date format the import wizard deduces from its first lines, the best of three alternating
// runs each: the seconds of both, and the dates of birth each read, which must be those of every row.
// With --quick the file has 100,000 rows.

#include "ImportAncestralOrder.h"
#include "ImportBuild.h"
#include "ImportColumnDeduction.h"
#include "ImportColumns.h"
#include "ImportIdentifiers.h"
#include "ImportLineTable.h"
#include "ImportRecordBuilder.h"

#include "RecordSet.h"
#include "Terminology.h"

#include "CmnAppSettings.h"
#include "CmnCsvFormat.h"
#include "CmnImportCSVWizard.h"
#include "CmnMessageBox.h"
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

qint64 PeakResidentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

// The rows of a herdbook: after a hundredth of founders ("NA" parents), litters of one to nine animals, each
// litter born on one day to a sire and a dam among the animals before it. cycles > 0 makes that many
// animals their own ancestors: half their own sire, half pairs that are each other's sire. The dates of birth are
// written dd/mm/yyyy, or yyyy-mm-dd with isoDates.
void WriteHerdbook(const QString& path, int count, bool textIds, int cycles, bool isoDates = false)
{
    QRandomGenerator random(2026);
    const int founders = count / 100;
    auto id = [textIds](qint64 number) {
        return textIds ? QStringLiteral("HB%1").arg(number, 8, 10, QLatin1Char('0')) : QString::number(number);
    };
    QVector<int> males, females;
    QStringList sires{QString()}, dams{QString()}, births{QString()};
    // One parent in twenty has no row: an identifier beyond the herdbook's, shared by a few litters.
    auto withoutRow = [&](int number) { return random.bounded(20) == 0 ? count + 1 + number % (count / 40 + 1) : number; };
    for (int i = 1; i <= count;) {
        const bool founder = i <= founders;
        const int size = founder ? 1 : 1 + int(random.bounded(9));
        const QString sire = founder ? QStringLiteral("NA") : id(withoutRow(males.at(random.bounded(males.size()))));
        const QString dam = founder ? QStringLiteral("NA") : id(withoutRow(females.at(random.bounded(females.size()))));
        const int day = 1 + int(random.bounded(28));
        const int month = 1 + int(random.bounded(12));
        const int year = int(1950 + qint64(i) * 60 / count);
        const QString born = isoDates ? QString::asprintf("%04d-%02d-%02d", year, month, day)
                                      : QString::asprintf("%02d/%02d/%04d", day, month, year);
        for (int k = 0; k < size && i <= count; ++k, ++i) {
            sires.append(sire);
            dams.append(dam);
            births.append(born);
            (i % 2 ? males : females).append(i);
        }
    }
    for (int k = 0; k < cycles; ++k) {
        const int i = founders + 1 + int(qint64(k) * (count - founders - 2) / cycles);
        sires[i] = id(k % 2 ? i : i + 1);
        if (k % 2 == 0)
            sires[i + 1] = id(i);
    }
    QStringList rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i)
        rows.append(QStringLiteral("%1,%2,%3,%4,%5,Animal %6,%7.%8")
                        .arg(id(i), sires.at(i), dams.at(i), i % 2 ? QStringLiteral("M") : QStringLiteral("F"),
                             births.at(i))
                        .arg(i)
                        .arg(20 + i % 30)
                        .arg(i % 10));
    // One row in a hundred comes after rows of its offspring.
    for (int i = 0; i + 500 < count; i += 100)
        rows.swapItemsAt(i, i + 500);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "ID,Sire,Dam,Sex,Born,Name,Weight\n";
    for (const QString& row : rows)
        out << row << '\n';
}

CmnCsvFormat CommaFormat()
{
    CmnCsvFormat format;
    format.SetCommaSeparated(true);
    format.headerLine = true;
    return format;
}

// The import's columns; the date format is the one the wizard deduces from the file's first lines when a file is
// given, else that of the dd/mm/yyyy dates.
ImportColumnSpec HerdbookSpec(bool textIds, const QString& deduceFrom = QString())
{
    ImportColumnSpec spec;
    const int idType = textIds ? eImportColumnText : eImportColumnInteger;
    spec.columns = {{eImportColumnAnimalId, idType, "ID"},    {eImportColumnSireId, idType, "Sire"},
                    {eImportColumnDamId, idType, "Dam"},      {eImportColumnSex, eImportColumnText, "Sex"},
                    {eImportColumnDateOfBirth, eImportColumnDate, "Born"}, {eImportColumnName, eImportColumnText, "Name"},
                    {eImportColumnUserField, eImportColumnNumber, "Weight"}};
    spec.nullId = QStringLiteral("NA");
    spec.maleWords = QStringLiteral("M");
    spec.femaleWords = QStringLiteral("F");
    spec.dateFormat = QStringLiteral("dd/mm/yyyy");
    if (!deduceFrom.isEmpty()) {
        QFile file(deduceFrom);
        QStringList lines;
        if (file.open(QIODevice::ReadOnly)) {
            for (int i = 0; i <= CCmnImportCSVWizard::SampleLines && !file.atEnd(); ++i)
                lines.append(QString::fromUtf8(file.readLine()).trimmed());
        }
        const CmnCsvFormat format = CommaFormat();
        ImportColumnSpec deduced;
        DeduceImportColumns(deduced, format.HeaderLabels(lines), format.SplitDataRows(lines),
                            QStringLiteral("[[dd/]mm/]yyyy"));
        spec.dateFormat = deduced.dateFormat;
    }
    return spec;
}

CmnTextEncoding Utf8()
{
    CmnTextEncoding encoding;
    encoding.codec = QStringLiteral("UTF-8");
    encoding.lineEnd = QStringLiteral("LF");
    return encoding;
}

// What a measuring process times: a whole import, its scan, or its phase that breaks the cycles; or a whole import
// with the date format deduced from the file.
enum ETimed { WholeImport, ScanPhase, RenumberingPhase, WholeImportOfDates };

// The individuals with a row of their own in the file, and those of them with a date of birth.
void CountDatesOfBirth(const CRecordSet& set, qint64& rows, qint64& dated)
{
    rows = dated = 0;
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        if (individual->Flags() & IndividualAutoAdded)
            continue;
        ++rows;
        if (individual->DateOfBirth().IsValid())
            ++dated;
    }
}

// The seconds of an import or of one of its phases, and the dates of birth it read after a whole import; -1
// seconds on failure, or when a row lost its date of birth.
double TimeImport(const QString& path, bool textIds, ETimed timed, qint64& dated)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    CRecordSet set;
    QStringList messages;
    QElapsedTimer timer;
    QString result;
    if (timed == WholeImport || timed == WholeImportOfDates) {
        const ImportColumnSpec spec = HerdbookSpec(textIds, timed == WholeImportOfDates ? path : QString());
        timer.start();
        QString notice;
        result = CreateRecordSetFromImportTable(set, nullptr, notice, messages, Utf8(), CommaFormat(), spec, &file, 0);
    } else {
        // The phases of an import one by one, as the import runs them.
        CImportBuild build(set, nullptr, nullptr, messages, HerdbookSpec(textIds), CommaFormat(), 0);
        CmnTextLineReader reader;
        if (timed == ScanPhase)
            timer.start();
        result = reader.Open(Utf8(), &file);
        if (result.isEmpty())
            result = CheckImportColumns(build);
        PrepareImportIdentifiers(build);
        if (result.isEmpty())
            result = ScanImportFile(build, Utf8(), reader, file);
        if (timed == RenumberingPhase) {
            if (result.isEmpty())
                result = CreateImportRecords(build);
            timer.start();
            if (result.isEmpty())
                result = PutImportInAncestralOrder(build);
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!result.isEmpty()) {
        std::fprintf(stderr, "import failed: %s\n", qPrintable(result));
        return -1;
    }
    qint64 rows = 0;
    CountDatesOfBirth(set, rows, dated);
    if (timed == WholeImportOfDates && dated != rows) {
        std::fprintf(stderr, "%s: %lld of %lld dates of birth read:\n%s\n", qPrintable(path),
                     static_cast<long long>(dated), static_cast<long long>(rows), qPrintable(messages.join('\n')));
        return -1;
    }
    return seconds;
}

// Runs one measurement in a child process; the child writes its seconds, peak memory and dates of birth read into
// the pipe.
bool Measure(int argc, char** argv, const QString& path, bool textIds, ETimed timed, double& seconds, qint64& peak,
             qint64* dated = nullptr)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        QApplication application(argc, argv);
        SetStartupEditableTermWords();
        CmnCreateAppSettings();
        CreateGlobalTerminology();
        // The cycles are broken with Yes to All at the first question.
        CmnSetMessageBoxResponder([](CCmnMessageBoxEx* box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == CCmnMessageBox::standardButtonText(QMessageBox::YesToAll))
                    button->click();
            }
        });
        qint64 datesRead = 0;
        const double measured = TimeImport(path, textIds, timed, datesRead);
        const qint64 resident = PeakResidentBytes();
        const bool written = write(fds[1], &measured, sizeof measured) == sizeof measured
                             && write(fds[1], &resident, sizeof resident) == sizeof resident
                             && write(fds[1], &datesRead, sizeof datesRead) == sizeof datesRead;
        _exit(written ? 0 : 1);
    }
    close(fds[1]);
    qint64 datesRead = 0;
    const bool read = ::read(fds[0], &seconds, sizeof seconds) == sizeof seconds
                      && ::read(fds[0], &peak, sizeof peak) == sizeof peak
                      && ::read(fds[0], &datesRead, sizeof datesRead) == sizeof datesRead;
    if (dated)
        *dated = datesRead;
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return read && seconds >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 100000 : 1000000;
    const char* label = quick ? "1e5" : "1e6";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    const QString intPath = dir.filePath(QStringLiteral("int.csv"));
    const QString textPath = dir.filePath(QStringLiteral("text.csv"));
    const QString cyclesPath = dir.filePath(QStringLiteral("cycles.csv"));
    const QString isoPath = dir.filePath(QStringLiteral("iso.csv"));
    // The files are written by a process of their own, so that each measuring process starts from a small heap
    // as the program does, instead of copying the pages of the writer's freed rows as it reuses them.
    const pid_t writer = fork();
    if (writer == 0) {
        WriteHerdbook(intPath, count, false, 0);
        WriteHerdbook(textPath, count, true, 0);
        WriteHerdbook(cyclesPath, count, false, 1000);
        WriteHerdbook(isoPath, count, false, 0, true);
        _exit(0);
    }
    int written = -1;
    if (writer < 0 || waitpid(writer, &written, 0) != writer || written != 0)
        return 1;

    double intSeconds = 0, textSeconds = 0, scanSeconds = 0;
    qint64 intPeak = 0, textPeak = 0, unused = 0;
    if (!Measure(argc, argv, intPath, false, WholeImport, intSeconds, intPeak)
        || !Measure(argc, argv, textPath, true, WholeImport, textSeconds, textPeak)
        || !Measure(argc, argv, textPath, true, ScanPhase, scanSeconds, unused))
        return 1;
    // The runs alternate between the two files, so that a busy spell of the machine weighs on both alike.
    double withoutCycles = 1e9, withCycles = 1e9;
    for (int run = 0; run < 3; ++run) {
        double seconds = 0;
        if (!Measure(argc, argv, intPath, false, RenumberingPhase, seconds, unused))
            return 1;
        withoutCycles = qMin(withoutCycles, seconds);
        if (!Measure(argc, argv, cyclesPath, false, RenumberingPhase, seconds, unused))
            return 1;
        withCycles = qMin(withCycles, seconds);
    }
    // The two writings of the dates alternate too; each must give every row its date of birth.
    double isoSeconds = 1e9, dmySeconds = 1e9;
    qint64 isoDated = 0, dmyDated = 0;
    for (int run = 0; run < 3; ++run) {
        double seconds = 0;
        if (!Measure(argc, argv, isoPath, false, WholeImportOfDates, seconds, unused, &isoDated))
            return 1;
        isoSeconds = qMin(isoSeconds, seconds);
        if (!Measure(argc, argv, intPath, false, WholeImportOfDates, seconds, unused, &dmyDated))
            return 1;
        dmySeconds = qMin(dmySeconds, seconds);
    }
    std::printf("import_int_%s_seconds=%.3f\n", label, intSeconds);
    std::printf("import_text_%s_seconds=%.3f\n", label, textSeconds);
    std::printf("import_scan_%s_seconds=%.3f\n", label, scanSeconds);
    std::printf("import_cycles_extra_seconds=%.3f\n", withCycles - withoutCycles);
    std::printf("import_peak_rss_bytes=%lld\n", static_cast<long long>(qMax(intPeak, textPeak)));
    std::printf("import_iso_dates_%s_seconds=%.3f\n", label, isoSeconds);
    std::printf("import_dmy_dates_%s_seconds=%.3f\n", label, dmySeconds);
    std::printf("import_iso_dates_read=%lld\n", static_cast<long long>(isoDated));
    std::printf("import_dmy_dates_read=%lld\n", static_cast<long long>(dmyDated));
    return 0;
}

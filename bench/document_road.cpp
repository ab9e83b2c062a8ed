// The document road at a million animals through the main window, offscreen and without dialogs: opening a
// document and importing a 7-column CSV with a companion "showwizard:0", each until the animals are listed in
// the installed record set with its work threads started (the first of which queues the missing work of so many
// records meanwhile), and saving the document with its view state; with
// the longest pause of the GUI thread during each (the largest gap between the ticks of a 5 ms timer; where each
// long pause was on stderr, and the machine's own longest stall meanwhile in machine_max_stall_ms); then
// closing the document, with the longest pause while its records are freed. The files are made by the
// generator brindlow-simulate. --quick uses 20,000 animals. The memory of the whole process per animal is
// measured in a process of its own that only imports the CSV and lists it (--import-memory FILE), so that
// nothing of the other steps counts: for that CSV and for the same pedigree as breeders export it, with text
// identifiers and only the sex and year of birth (process_bytes_per_animal_..._text_ids).

#include "BenchEventWait.h"
#include "BenchProgramStartup.h"
#include "BenchGuiPauseMeter.h"
#include "BenchProcessMemory.h"
#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "RunMain.h"
#include "SimulationGenerator.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"

#include "CmnAppInfo.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"
#include "RecordSet.h"
#include "RecordSetWorkEngine.h"
#include "RecordSetWorkQueue.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QWeakPointer>

#include <cstdio>
#include <cstring>

namespace {

bool Generate(const QString& path, int count)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = RunSimulationGenerator({QStringLiteral("populationSize=%1").arg(count), path}, out, err);
    if (code != 0)
        std::fprintf(stderr, "generator: %s\n", qPrintable(errText));
    return code == 0;
}

// The generator's six columns and a herd code.
bool AddHerdColumn(const QString& from, const QString& to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    text.reserve(int(qMin<qint64>(in.size() * 2, 1 << 30)));
    qint64 line = 0;
    while (!in.atEnd()) {
        QByteArray row = in.readLine();
        while (row.endsWith('\n') || row.endsWith('\r'))
            row.chop(1);
        text += row + (line++ == 0 ? QByteArray(",herd") : ",H" + QByteArray::number(line % 50)) + '\n';
    }
    return out.write(text) == text.size();
}

// The generated file as breeders export theirs: text identifiers, most a country code and ten digits
// ("DE0948712345"), every fifth a kennel name ("Moorfield Brindle 5"), for the animal and its parents, the sex
// and the year of birth. The same number makes the same identifier, and no two numbers the same one.
QByteArray TextId(const QByteArray& number)
{
    static const char* const countries[] = {"DE", "NL", "FR", "GB"};
    static const char* const kennels[] = {"Moorfield", "Ashgrove", "Hollin", "Brackenridge"};
    static const char* const words[] = {"Brindle", "Fawn", "Sable", "Heather"};
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    if (!ok)
        return QByteArray();
    if (n % 5 == 0)
        return QByteArray(kennels[(n / 5) % 4]) + ' ' + words[(n / 20) % 4] + ' ' + QByteArray::number(n);
    // An odd multiplier prime to ten scatters the digits and keeps distinct numbers (below 10^10) distinct.
    const qint64 scattered = (n * 7919) % 10000000000LL;
    return QByteArray(countries[n % 4]) + QByteArray::number(scattered).rightJustified(10, '0');
}

bool WriteTextIdColumns(const QString& from, const QString& to)
{
    QFile in(from), out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray text;
    text.reserve(int(qMin<qint64>(in.size() * 3, 1 << 30)));
    bool header = true;
    while (!in.atEnd()) {
        QByteArray row = in.readLine();
        while (row.endsWith('\n') || row.endsWith('\r'))
            row.chop(1);
        const QList<QByteArray> fields = row.split(',');
        if (header) {
            text += "id,sire,dam,sex,birth\n";
            header = false;
        } else if (fields.size() >= 5) {
            text += TextId(fields[0]) + ',' + TextId(fields[1]) + ',' + TextId(fields[2]) + ',' + fields[3] + ','
                + fields[4] + '\n';
        }
    }
    return out.write(text) == text.size();
}

// Runs the step and waits until the animals are listed; the seconds, or -1 when it failed, and the step's
// longest GUI pause.
template <typename Step>
double Measure(CMainWindow& window, CGuiPauseMeter& meter, qint64* maxGap, qint64* machineStall, Step step)
{
    QElapsedTimer timer;
    meter.Start();
    timer.start();
    const bool done = step();
    CRecordSetTableWidget* listing = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    while (done && listing->Model()->IsBuildingRows())
        BenchWaitForEvents(5);
    QCoreApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    *maxGap = meter.Stop();
    *machineStall = qMax(*machineStall, meter.MachineMaxStallMs());
    if (!done || !window.RecordSet() || listing->OrderedRecords().size() != window.RecordSet()->IndividualCount())
        return -1;
    return seconds;
}

// The child process of the memory figure: imports the file, lists it, waits until the missing work is queued
// and prints the peak resident bytes per animal as its only output line.
int ImportMemory(int argc, char** argv, const QString& csv)
{
    QTemporaryDir settingsDir;
    StartBenchProgram(settingsDir.path());
    int status = 0;
    {
        QApplication app(argc, argv);
        CmnSetMessageBoxResponder([&status](CCmnMessageBoxEx* box) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            status = 1;
            box->close();
        });
        CMainWindow window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        CGuiPauseMeter meter;
        qint64 gap = 0;
        qint64 stall = 0;
        const double import = Measure(window, meter, &gap, &stall, [&] { return window.OpenDocument(csv, 0); });
        // The missing work is queued by a work thread after the listing; its total is taken once it is.
        const CRecordSetWorkQueue* queue = window.RecordSet() ? WorkQueueOf(*window.RecordSet()) : nullptr;
        QElapsedTimer queueing;
        queueing.start();
        while (queue && queue->TotalWorkUnits() == 0 && queueing.elapsed() < 60000)
            BenchWaitForEvents(5);
        const int animals = window.RecordSet() ? window.RecordSet()->IndividualCount() : 0;
        if (import < 0 || animals == 0)
            status = 1;
        else
            std::printf("%.0f\n", double(BenchPeakResidentBytes()) / animals);
        std::fflush(stdout);
        CmnSetMessageBoxResponder(nullptr);
    }
    DeleteProcessRecords();
    return status;
}

// The memory figure from a child process importing the file; -1 when it failed.
double ProcessBytesPerAnimal(const QString& csv)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--import-memory"), csv});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double bytes = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? bytes : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--import-memory") == 0)
        return ImportMemory(argc, argv, QString::fromLocal8Bit(argv[2]));
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int count = quick ? 20000 : 1000000;
    const char* label = quick ? "2e4" : "1e6";

    QTemporaryDir settingsDir;
    QTemporaryDir dir;
    StartBenchProgram(settingsDir.path());
    int status = 0;
    {
        QApplication app(argc, argv);
        CmnSetMessageBoxResponder([&status](CCmnMessageBoxEx* box) {
            // Saving while the background work runs goes ahead without waiting, as it would for a user in a hurry.
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QLatin1String("Proceed Without Waiting")) {
                    button->click();
                    return;
                }
            }
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            status = 1;
            box->close();
        });
        const QString document = dir.filePath(QStringLiteral("herd.brw"));
        const QString generated = dir.filePath(QStringLiteral("generated.csv"));
        const QString csv = dir.filePath(QStringLiteral("herd.csv"));
        const QString textIdCsv = dir.filePath(QStringLiteral("club.csv"));
        auto writeCompanion = [&dir](const QString& name) {
            QFile companion(dir.filePath(name));
            return companion.open(QIODevice::WriteOnly) && companion.write("showwizard:0\n") == 13;
        };
        if (!Generate(document, count) || !Generate(generated, count) || !AddHerdColumn(generated, csv)
            || !WriteTextIdColumns(generated, textIdCsv) || !writeCompanion(QStringLiteral("herd-pop.txt"))
            || !writeCompanion(QStringLiteral("club-pop.txt"))) {
            std::fprintf(stderr, "the files could not be made\n");
            return 1;
        }

        CMainWindow window;
        window.resize(1200, 800);
        window.show();
        QCoreApplication::processEvents();
        CGuiPauseMeter meter;
        qint64 gaps[3] = {};
        qint64 machineStall = 0;

        const double open = Measure(window, meter, &gaps[0], &machineStall, [&] { return window.OpenDocument(document, 0); });
        std::printf("open_document_%s_seconds=%.3f\n", label, open);
        // Each step replaces the document without the close question.
        auto settle = [&window] {
            window.RecordSet()->SetModified(false);
            if (CRecordSetWorkEngine* engine = window.RecordSet()->WorkEngine())
                engine->ClearComputedResults();
        };
        settle();
        const double import = Measure(window, meter, &gaps[1], &machineStall, [&] { return window.OpenDocument(csv, 0); });
        std::printf("import_csv_%s_seconds=%.3f\n", label, import);
        std::printf("imported_animals=%d\n", window.RecordSet() ? window.RecordSet()->IndividualCount() : 0);
        const QString saved = dir.filePath(QStringLiteral("saved.brw"));
        const double save = Measure(window, meter, &gaps[2], &machineStall, [&] { return window.SaveDocument(saved); });
        std::printf("save_document_%s_seconds=%.3f\n", label, save);
        std::printf("open_document_max_event_gap_ms=%lld\n", static_cast<long long>(gaps[0]));
        std::printf("import_csv_max_event_gap_ms=%lld\n", static_cast<long long>(gaps[1]));
        std::printf("save_document_max_event_gap_ms=%lld\n", static_cast<long long>(gaps[2]));
        std::printf("document_road_max_event_gap_ms=%lld\n",
                    static_cast<long long>(qMax(gaps[0], qMax(gaps[1], gaps[2]))));
        std::printf("machine_max_stall_ms=%lld\n", static_cast<long long>(machineStall));
        if (open < 0 || import < 0 || save < 0)
            status = 1;

        // Closing returns at once and the records are freed meanwhile: the longest pause is taken over the close
        // and until two seconds after the record set was let go of (freeing it took about a second).
        settle();
        const QWeakPointer<CRecordSet> closed = window.RecordSet();
        QElapsedTimer timer;
        meter.Start();
        timer.start();
        window.CloseDocument();
        const double close = timer.nsecsElapsed() / 1e9;
        while (!closed.isNull() && timer.elapsed() < 60000)
            BenchWaitForEvents(5);
        const qint64 letGo = timer.elapsed();
        while (timer.elapsed() < letGo + 2000)
            BenchWaitForEvents(5);
        const qint64 closeGap = meter.Stop();
        std::printf("close_document_%s_seconds=%.3f\n", label, close);
        std::printf("close_document_max_event_gap_ms=%lld\n", static_cast<long long>(closeGap));
        if (window.RecordSet() || !closed.isNull())
            status = 1;
        const double bytesPerAnimal = ProcessBytesPerAnimal(csv);
        std::printf("process_bytes_per_animal_%s=%.0f\n", label, bytesPerAnimal);
        const double textIdBytesPerAnimal = ProcessBytesPerAnimal(textIdCsv);
        std::printf("process_bytes_per_animal_%s_text_ids=%.0f\n", label, textIdBytesPerAnimal);
        if (bytesPerAnimal < 0 || textIdBytesPerAnimal < 0)
            status = 1;
        CmnSetMessageBoxResponder(nullptr);
    }
    DeleteProcessRecords();
    return status;
}

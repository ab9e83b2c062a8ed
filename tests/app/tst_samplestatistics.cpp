/*
 * Checks the inbreeding figures the program shows, and the birth dates in its built-in samples,
 * against values worked out here. Sample files go through ReadSample to TabularInbreeding, and the
 * mean of the result is compared with the last statistics record of a window that opened the same
 * sample. A simulated herd is compared with its own listing column instead. Both window tests let
 * the work queue run empty before they read a figure, and settings, process records and the
 * message box responder are set up anew for each test.
 */
#include "AppTestMessageBoxes.h"
#include "AppTestSetup.h"

#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "RunMain.h"

#include "CmnInbuiltSampleSelectDialog.h"
#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordSetWorkQueue.h"

#include "CmnAppInfo.h"
#include "CmnSetup.h"
#include "CmnTextFiles.h"
#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include <QDate>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

const QString kSampleFolder = QStringLiteral(":/inbuiltsample/");

struct SampleAnimal
{
    QString name;
    int sire = -1; // row in the sample, -1 unknown
    int dam = -1;
    QDate born;
};

// The animals of a sample's data file ("Name,Sire,Dam,Sex,Born"), parents before their offspring.
QVector<SampleAnimal> ReadSample(const QString& dataFile)
{
    QVector<SampleAnimal> animals;
    // Maps a name to its row in animals. A repeated name would take over the entry of the earlier
    // one.
    QHash<QString, int> rows;
    const QStringList lines = CmnReadTextFileLines(kSampleFolder + dataFile);
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split(QLatin1Char(','));
        // A line with fewer than five fields takes no row, so the numbers in rows stay equal to
        // the indexes in animals.
        if (fields.size() < 5)
            continue;
        SampleAnimal animal;
        animal.name = fields.at(0);
        // A name not read so far gives -1, so a parent listed after its offspring would count as
        // unknown. Known parents therefore have lower rows than their offspring, which
        // TabularInbreeding relies on.
        animal.sire = rows.value(fields.at(1), -1);
        animal.dam = rows.value(fields.at(2), -1);
        animal.born = QDate::fromString(fields.at(4), QStringLiteral("yyyy/MM/dd"));
        // The size before the append is the row this animal is about to get; the other way round
        // each row would be one too high.
        rows.insert(animal.name, animals.size());
        animals.append(animal);
    }
    return animals;
}

// Every animal's inbreeding coefficient by the tabular method: the additive relationship of each pair, row by row
// in parents-first order; F is half the relationship of the parents.
std::vector<double> TabularInbreeding(const QVector<SampleAnimal>& animals)
{
    const int n = animals.size();
    std::vector<std::vector<double>> a(size_t(n), std::vector<double>(size_t(n), 0.0));
    // An unknown parent reads as relationship 0, which makes founders unrelated to the rest and
    // gives them F = 0.
    const auto at = [&](int i, int j) { return i < 0 || j < 0 ? 0.0 : a[size_t(i)][size_t(j)]; };
    std::vector<double> f(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const int s = animals.at(i).sire;
        const int d = animals.at(i).dam;
        // Both parents' rows are below i, so every value read here is already filled in. With
        // unrelated, non-inbred parents, two full siblings get 0.5 * (0.5 + 0.5) = 0.5, and an
        // offspring of the two gets F = 0.5 * 0.5 = 0.25.
        for (int j = 0; j < i; ++j)
            a[size_t(i)][size_t(j)] = a[size_t(j)][size_t(i)] = 0.5 * (at(j, s) + at(j, d));
        f[size_t(i)] = 0.5 * at(s, d);
        // The diagonal is read through at(j, s) when j is itself the parent, so it has to be set
        // before any offspring's row.
        a[size_t(i)][size_t(i)] = 1.0 + f[size_t(i)];
    }
    return f;
}

// Keeps the event loop running until no work is outstanding, and returns false after two minutes.
// The window must already hold a record set.
bool WaitForWork(CMainWindow& window)
{
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    return QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 120000);
}

// The F column of the animals' listing: F over all generations, or over those the document settings limit it to.
quint32 ListedInbreedingCode(const CMainWindow& window)
{
    const CRecordSetSummaryModel* model = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget()->Model();
    // The first code wins if both have a column; 0 means that neither is listed.
    for (quint32 code : {InbreedingCode, PedigreeInbreedingCode}) {
        if (model->ColumnOfProperty(code) >= 0)
            return code;
    }
    return 0;
}

// The mean F of the statistics record of all records.
double StatsMeanInbreeding(const CRecordSet& set, quint32 code, bool* present)
{
    const int mean = set.StatsPropertyTable().IndexOfCode(code + StatisticPartMean);
    const CRecordPropertyValues& whole = set.StatsRecord(set.StatsCount())->PropertyValues();
    *present = mean >= 0 && GetPropertyState(whole, mean) == PropertyStatePresent;
    // A missing mean also returns 0, which could be a real mean, so callers check present first.
    return *present ? GetPropertyAsDouble(whole, mean) : 0.0;
}

} // namespace

class TestSampleStatistics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void sampleParentsAreOldEnough();
    void smallKennelMeanInbreeding();
    void simulatedMeanInbreedingIsTheListingsMean();

private:
    QTemporaryDir settingsDir;
    // Members rather than locals of init, because the responder gets the addresses of both and is
    // used after init has returned.
    QStringList questions;
    int answer = QMessageBox::No;
};

void TestSampleStatistics::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    SetUpProgramForTest(settingsDir.path());
}

void TestSampleStatistics::init()
{
    QSettings().clear();
    questions.clear();
    CreateProcessRecords();
    AnswerMessageBoxes(&questions, &answer);
}

void TestSampleStatistics::cleanup()
{
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

// No dam gives birth and no sire sires before it is about ten months old.
void TestSampleStatistics::sampleParentsAreOldEnough()
{
    CmnInbuiltSampleConfig config;
    const QVector<CmnInbuiltSample> samples = CCmnInbuiltSampleSelectDialog::ReadFolder(kSampleFolder, &config);
    QCOMPARE(samples.size(), 3);
    for (const CmnInbuiltSample& sample : samples) {
        const QVector<SampleAnimal> animals = ReadSample(sample.dataFileName);
        // Without this a file that yields no animals would pass, as the loop below would have
        // nothing to check.
        QVERIFY2(animals.size() > 20, qPrintable(sample.name));
        for (const SampleAnimal& animal : animals) {
            QVERIFY2(animal.born.isValid(), qPrintable(animal.name));
            for (int parent : {animal.sire, animal.dam}) {
                if (parent < 0)
                    continue;
                const SampleAnimal& older = animals.at(parent);
                // A parent born 2001/01/01 may have offspring from 2001/10/28 on. A parent younger
                // than its offspring gives a negative number and fails too.
                QVERIFY2(older.born.daysTo(animal.born) >= 300,
                         qPrintable(QStringLiteral("%1: %2 born %3, its parent %4 born %5")
                                        .arg(sample.name, animal.name, animal.born.toString(Qt::ISODate), older.name,
                                             older.born.toString(Qt::ISODate))));
            }
        }
    }
}

// "Stats", "All Records": the mean F over the kennel's 31 dogs, the non-inbred ones included.
void TestSampleStatistics::smallKennelMeanInbreeding()
{
    const QVector<SampleAnimal> animals = ReadSample(QStringLiteral("smallkennel.csv"));
    QCOMPARE(animals.size(), 31);
    const std::vector<double> f = TabularInbreeding(animals);
    double sum = 0.0;
    int inbred = 0;
    for (double value : f) {
        sum += value;
        inbred += value > 0.0 ? 1 : 0;
    }
    const double byHand = sum / animals.size();
    // Both kinds must occur, or a mean over the inbred dogs alone could not be told from the mean
    // over all.
    QVERIFY(inbred > 0 && inbred < animals.size());
    // Pins the sample and the calculation above before the window is involved: a sum of about 4.25
    // over 31 dogs.
    QCOMPARE(QString::number(100.0 * byHand, 'f', 1), QStringLiteral("13.7"));

    CMainWindow window;
    QVERIFY(window.OpenDocument(kSampleFolder + QStringLiteral("smallkennel.csv"), CMainWindow::kOpenSample));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join(QLatin1Char('\n'))));
    window.TabWidget()->setCurrentWidget(window.ListingPaneOfType(RecordTypeStats));
    QVERIFY(WaitForWork(window));
    const quint32 code = ListedInbreedingCode(window);
    QVERIFY(code != 0);
    bool present = false;
    const double shown = StatsMeanInbreeding(*window.RecordSet(), code, &present);
    QVERIFY(present);
    // The statistics hold F in percent.
    QVERIFY2(std::fabs(shown - 100.0 * byHand) < 1e-3,
             qPrintable(QStringLiteral("%1 against %2").arg(shown).arg(100.0 * byHand)));
}

// A simulated herd: the statistics' mean F is the mean of the F column of the animals' listing.
void TestSampleStatistics::simulatedMeanInbreedingIsTheListingsMean()
{
    CMainWindow window;
    SimulationSettings settings;
    settings.populationSize = 1500;
    QVERIFY(window.SimulatePedigree(settings));
    QVERIFY(WaitForWork(window));

    CRecordSetSummaryModel* model = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget()->Model();
    const quint32 code = ListedInbreedingCode(window);
    const int column = model->ColumnOfProperty(code);
    QVERIFY(column >= 0);
    // One row for each individual, so the mean of the column covers the same animals as the
    // statistics record.
    QCOMPARE(model->rowCount(), window.RecordSet()->IndividualCount());
    double sum = 0.0;
    int zeros = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        bool ok = false;
        // The edit role is converted to a number; a cell that holds none fails the test instead of
        // counting as 0.
        const double value = model->index(row, column).data(Qt::EditRole).toDouble(&ok);
        QVERIFY2(ok, qPrintable(model->index(row, column).data(Qt::EditRole).toString()));
        sum += value;
        zeros += value == 0.0 ? 1 : 0;
    }
    QVERIFY(zeros > 0 && zeros < model->rowCount());
    const double listed = sum / model->rowCount();
    bool present = false;
    const double shown = StatsMeanInbreeding(*window.RecordSet(), code, &present);
    QVERIFY(present);
    // The statistics hold F in percent, the listing as a fraction.
    QVERIFY2(std::fabs(shown - 100.0 * listed) <= 1e-3,
             qPrintable(QStringLiteral("%1 against %2").arg(shown).arg(100.0 * listed)));
}

QTEST_MAIN(TestSampleStatistics)
#include "tst_samplestatistics.moc"

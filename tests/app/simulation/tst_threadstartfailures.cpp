/*
 * Injects thread start failures into loading a document, simulating a population and computing
 * inbreeding, and compares each outcome with a reference from a run without failures. initTestCase
 * must come first: it builds and saves the large pedigree, simulates the small one and counts the
 * starts of both operations. The data functions turn those counts into rows of startsBefore and
 * count, and each test sets the failure from its row, runs the operation once, switches the
 * failure off and then compares. cleanup switches it off again after each test.
 */
#include "PedigreeDigest.h"
#include "ThreadStartRows.h"

#include "DocumentFile.h"
#include "Inbreeding.h"
#include "Record.h"
#include "RecordSet.h"
#include "WorkProgressPacer.h"

#include "CmnThreadStart.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

// Whatever thread the system cannot start, opening a document, simulating and working out the inbreeding give
// what they give with every thread: the work of a thread that did not start is done by those that did, or by
// the caller. The failure is injected at each start of the operation in turn, then at every start. (Saving:
// tst_savethreadstarts.)
class TestThreadStartFailures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void opensWhateverThreadsStart_data();
    void opensWhateverThreadsStart();
    void simulatesWhateverThreadsStart_data();
    void simulatesWhateverThreadsStart();
    void inbreedingWhateverHelpersStart_data();
    void inbreedingWhateverHelpersStart();

private:
    QTemporaryDir dir;
    // Serves both as the source of the saved file and as the reference that each loaded copy is
    // compared with.
    CRecordSet large;
    QString largePath;
    // The inbreeding of the small simulation, worked out ahead.
    QVector<double> smallF;
    // The starts of each operation when none fails.
    int openStarts = 0;
    int simulateStarts = 0;
};

namespace {

constexpr int kSmallSize = 2000;
// Used for the rows and for the call itself, so the rows cover the start of each helper asked for.
constexpr int kInbreedingHelpers = 3;

std::vector<CParentsEntry> ParentsOf(const CRecordSet& set)
{
    // Individuals count from 1, so the array has one entry more than there are individuals and the
    // loop leaves entry 0 as constructed.
    std::vector<CParentsEntry> parents(size_t(set.IndividualCount()) + 1);
    for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
        const CRecordIndividual* individual = set.IndividualRecord(i);
        parents[size_t(i)] = CParentsEntry{individual->SireNumber(), individual->DamNumber()};
    }
    return parents;
}

bool SameValues(const double* a, const double* b, size_t count)
{
    // Compares bits, not numbers: a difference in the last digit from adding in another order
    // fails, and so does 0.0 against -0.0.
    return std::memcmp(a, b, count * sizeof(double)) == 0;
}

} // namespace

void TestThreadStartFailures::initTestCase()
{
    QVERIFY(dir.isValid());
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(BuildThreadedPedigree(large), QString());
    largePath = dir.filePath(QStringLiteral("large.brw"));
    QCOMPARE(SaveDocumentFile(large, nullptr, largePath, CViewSettingsHash()), QString());
    CRecordSet loaded;
    // Called again right before the load so that openStarts holds the starts of the load alone,
    // not those of building and saving.
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(LoadDocumentFile(loaded, nullptr, largePath, nullptr), QString());
    openStarts = CmnThreadStartsForTest();
    // With a single start there would be no row in which one thread fails while another runs.
    QVERIFY2(openStarts > 1, qPrintable(QString::number(openStarts)));

    CRecordSet small;
    QString error, warning;
    QStringList messages;
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(GenerateSimulatedPopulation(small, error, nullptr, warning, messages, DefaultsRecipe(kSmallSize)),
             QString());
    simulateStarts = CmnThreadStartsForTest();
    QVERIFY(simulateStarts > 0);
    QCOMPARE(PedigreeDigest(small), kDefaults2000Digest);
    smallF = small.InbreedingAhead().F;
    // One value per individual and the spare entry 0: 2001 for a population of 2000.
    QCOMPARE(smallF.size(), kSmallSize + 1);
}

void TestThreadStartFailures::cleanup()
{
    CmnSetThreadStartFailureForTest(-1);
}

void TestThreadStartFailures::opensWhateverThreadsStart_data()
{
    AddThreadStartFailureRows(openStarts);
}

void TestThreadStartFailures::opensWhateverThreadsStart()
{
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    CRecordSet loaded;
    CmnSetThreadStartFailureForTest(startsBefore, count);
    const QString result = LoadDocumentFile(loaded, nullptr, largePath, nullptr);
    // Switched off before the comparisons, because QCOMPARE leaves the function on a mismatch and
    // the digests should be worked out without injected failures.
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(result, QString());
    QCOMPARE(loaded.IndividualCount(), large.IndividualCount());
    QCOMPARE(loaded.FamilyCount(), large.FamilyCount());
    QCOMPARE(loaded.LitterCount(), large.LitterCount());
    QCOMPARE(PedigreeDigest(loaded), PedigreeDigest(large));
}

void TestThreadStartFailures::simulatesWhateverThreadsStart_data()
{
    AddThreadStartFailureRows(simulateStarts);
}

// The same pedigree, and the same inbreeding worked out ahead; none when its own thread did not start (the
// configuration pass then works it out).
void TestThreadStartFailures::simulatesWhateverThreadsStart()
{
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    CRecordSet simulated;
    QString error, warning;
    QStringList messages;
    CmnSetThreadStartFailureForTest(startsBefore, count);
    const QString result =
        GenerateSimulatedPopulation(simulated, error, nullptr, warning, messages, DefaultsRecipe(kSmallSize));
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(result, QString());
    QCOMPARE(PedigreeDigest(simulated), kDefaults2000Digest);
    const QVector<double>& F = simulated.InbreedingAhead().F;
    // The thread that works out the inbreeding is the first one started, so it is lost just in the
    // rows that fail from start 0. With startsBefore 1 it runs, and all 2001 values must be there.
    if (startsBefore == 0) {
        QVERIFY(F.isEmpty());
    } else {
        QCOMPARE(F.size(), smallF.size());
        QVERIFY(SameValues(F.constData(), smallF.constData(), size_t(F.size())));
    }
}

void TestThreadStartFailures::inbreedingWhateverHelpersStart_data()
{
    AddThreadStartFailureRows(kInbreedingHelpers);
}

void TestThreadStartFailures::inbreedingWhateverHelpersStart()
{
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    const std::vector<CParentsEntry> parents = ParentsOf(large);
    const qint32 n = large.IndividualCount();
    CWorkProgressPacer pacer(nullptr);
    std::vector<double> single(parents.size());
    // The reference run names no helper count and takes place before the failure is set.
    QVERIFY(ComputeAllInbreeding(parents.data(), n, single.data(), pacer, nullptr));
    std::vector<double> F(parents.size());
    // Begins as Stopped so that Done can only have come from the call.
    EInbreedingOutcome outcome = EInbreedingOutcome::Stopped;
    CmnSetThreadStartFailureForTest(startsBefore, count);
    const bool done =
        ComputeAllInbreeding(parents.data(), n, F.data(), pacer, nullptr, &outcome, nullptr, kInbreedingHelpers);
    // Read before the next call that sets the failure, since initTestCase uses that call to begin
    // a new count.
    const int starts = CmnThreadStartsForTest();
    CmnSetThreadStartFailureForTest(-1);
    QVERIFY(done);
    QCOMPARE(int(outcome), int(EInbreedingOutcome::Done));
    // Shows that the failing start was reached: with startsBefore 2 at least three starts must
    // have been tried. Failed tries count too, or the row where each start fails would report 0.
    QVERIFY2(starts > startsBefore, qPrintable(QString::number(starts)));
    QVERIFY(SameValues(F.data(), single.data(), F.size()));
}

QTEST_MAIN(TestThreadStartFailures)
#include "tst_threadstartfailures.moc"

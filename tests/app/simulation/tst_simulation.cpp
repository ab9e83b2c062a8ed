#include "PedigreeDigest.h"
#include "SimulationEngine.h"
#include "SimulationRandom.h"
#include "SimulationRecipes.h"
#include "TabularInbreeding.h"

#include "Inbreeding.h"
#include "Record.h"
#include "RecordSet.h"
#include "SimulationSettings.h"
#include "Terminology.h"

#include "CmnProgressDialog.h"
#include "DocumentFile.h"

#include <QProgressBar>
#include <QSet>
#include <QtTest>

#include <array>
#include <functional>
#include <limits>

Q_DECLARE_METATYPE(SimulationSettings)

namespace {

int YearOf(const CCmnDate& date) { return date.Year(eCmnCalendarGregorian); }

QString Simulate(CRecordSet& set, const SimulationSettings& settings, CDocumentProgress* progress = nullptr)
{
    QString error;
    QString warning;
    QStringList messages;
    GenerateSimulatedPopulation(set, error, progress, warning, messages, settings);
    return error;
}

// Progress seen in place, on the calling thread: records the step texts and the values shown, and cancels
// once cancelAt says so.
class CRecordedProgress : public CDocumentProgress
{
public:
    void SetStepText(const QString& text) override { steps.append(text); }
    void BeginProgress(int) override {}
    void SetProgressValue(int value) override
    {
        values.append(value);
        if (cancelAt && cancelAt(value))
            canceled = true;
    }
    bool WasCanceled() const override { return canceled; }

    std::function<bool(int)> cancelAt;
    QStringList steps;
    QList<int> values;
    bool canceled = false;
};

// The kinds of close mating, in the order of the simulation dialog's permissions.
enum ECloseKind { ParentOffspring, GrandparentOffspring, FullSibs, HalfSibs, AuntUncle, FirstCousins, KindCount };
using CKindCounts = std::array<int, KindCount>;

// Counts the matings within the population (both parents known) of each close kind, from the parents and
// grandparents that the pedigree records, whatever their sides.
CKindCounts CountCloseMatings(const CRecordSet& set)
{
    const auto parentsOf = [&set](qint32 number) {
        QSet<qint32> parents;
        if (number == 0)
            return parents;
        const CRecordIndividual* individual = set.IndividualRecord(number);
        if (individual->SireNumber())
            parents.insert(individual->SireNumber());
        if (individual->DamNumber())
            parents.insert(individual->DamNumber());
        return parents;
    };
    const auto grandparentsOf = [&parentsOf](qint32 number) {
        QSet<qint32> grandparents;
        for (qint32 parent : parentsOf(number))
            grandparents.unite(parentsOf(parent));
        return grandparents;
    };
    CKindCounts counts{};
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        const qint32 sire = individual->SireNumber();
        const qint32 dam = individual->DamNumber();
        if (!sire || !dam)
            continue;
        const QSet<qint32> sireParents = parentsOf(sire);
        const QSet<qint32> damParents = parentsOf(dam);
        const QSet<qint32> sireGrandparents = grandparentsOf(sire);
        const QSet<qint32> damGrandparents = grandparentsOf(dam);
        const bool sibs = sireParents.intersects(damParents);
        const bool fullSibs = set.IndividualRecord(sire)->SireNumber() && set.IndividualRecord(sire)->DamNumber()
            && set.IndividualRecord(sire)->SireNumber() == set.IndividualRecord(dam)->SireNumber()
            && set.IndividualRecord(sire)->DamNumber() == set.IndividualRecord(dam)->DamNumber();
        counts[ParentOffspring] += damParents.contains(sire) || sireParents.contains(dam);
        counts[GrandparentOffspring] += damGrandparents.contains(sire) || sireGrandparents.contains(dam);
        counts[FullSibs] += fullSibs;
        counts[HalfSibs] += sibs && !fullSibs;
        counts[AuntUncle] += sireParents.intersects(damGrandparents) || damParents.intersects(sireGrandparents);
        counts[FirstCousins] += !sibs && sireGrandparents.intersects(damGrandparents);
    }
    return counts;
}

void SetAllowed(SimulationSettings& settings, bool allowed)
{
    settings.allowParentOffspring = allowed;
    settings.allowGrandparentOffspring = allowed;
    settings.allowFullSibs = allowed;
    settings.allowHalfSibs = allowed;
    settings.allowAuntUncleNieceNephew = allowed;
    settings.allowFirstCousins = allowed;
}

} // namespace

class TestSimulation : public QObject
{
    Q_OBJECT

private slots:
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }
    void randomSequence();
    void runs_data();
    void runs();
    void namesAndIdentifiers();
    void progressSteps();
    void cancelAsTheSimulationEnds();
    void cancelInTheDialog();
    void closeMatings_data();
    void closeMatings();
    void sexRatioOfTheLiving();
    void deadAreMarkedDead();
    void inbreedingMatchesTabularMethod_data();
    void inbreedingMatchesTabularMethod();
};

void TestSimulation::randomSequence()
{
    SimulationRandom random;
    const quint32 expected[] = {3479894432u, 2974207127u, 776437183u, 2934095329u, 1601765081u};
    for (quint32 value : expected)
        QCOMPARE(random.NextUint(), value);
    SimulationRandom fresh;
    QCOMPARE(fresh.NextUniform(), 0.8102260603056168);
}

void TestSimulation::runs_data()
{
    QTest::addColumn<SimulationSettings>("settings");
    QTest::addColumn<bool>("cancelAtFirstCheck");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("firstBirthYear");
    // Individuals born in the first simulated year with both parents known; -1 unchecked.
    QTest::addColumn<int>("matedInFirstYear");
    // The pedigree must equal the one of these settings (populationSize 0: unchecked).
    QTest::addColumn<SimulationSettings>("sameAs");
    // 0: unchecked.
    QTest::addColumn<quint64>("digest");

    SimulationSettings none;
    none.populationSize = 0;

    SimulationSettings founders = DefaultsRecipe(20);
    QTest::newRow("founders only") << founders << false << QString() << 20 << 1950 << -1 << none << quint64(0);

    QTest::newRow("defaults at 2000") << DefaultsRecipe(2000) << false << QString() << 2000 << 1950 << 0 << none
                                      << kDefaults2000Digest;

    QTest::newRow("wide and shallow") << WideRecipe(5000) << false << QString() << 5000 << 1950 << 0 << none
                                      << quint64(0);
    // Breeding from the age of 1: the founders mate in the first simulated year, giving all of its
    // trunc(155 x 0.10) = 15 births (too few for an outcross or an immigrant).
    QTest::newRow("very deep") << DeepRecipe(5000) << false << QString() << 5000 << 1950 << 15 << none
                               << quint64(0);

    // Three founders: births and deaths both truncate to 0 every year, so nothing can ever change.
    SimulationSettings minimal = DefaultsRecipe(1000);
    minimal.foundingSires = 1;
    minimal.foundingSuperSires = 1;
    minimal.foundingDams = 1;
    QTest::newRow("one of each founder") << minimal << false << QString() << 3 << 1950 << 0 << none << quint64(0);

    // The sire is too young in the first simulated year, the dams too old from the second on, and the one
    // birth a year gives no outcross or immigrant: nothing can change once the sire has come of age.
    SimulationSettings barren = DefaultsRecipe(1000);
    barren.foundingSires = 1;
    barren.foundingSuperSires = 0;
    barren.foundingDams = 9;
    barren.minAgeOfDam = 1;
    barren.maxAgeOfDam = 1;
    QTest::newRow("nobody can breed again") << barren << false << QString() << 10 << 1950 << 0 << none
                                            << quint64(0);

    SimulationSettings clamped = DefaultsRecipe(2000);
    clamped.startingYear = 0;
    clamped.superSireFactor = 0.5;
    SimulationSettings clampedAs = clamped;
    clampedAs.startingYear = 1;
    clampedAs.superSireFactor = 1.0;
    QTest::newRow("year 0 and factor 0.5") << clamped << false << QString() << 2000 << 1 << 0 << clampedAs
                                           << quint64(0);

    // Refused before anything is made, rather than granted by the system and then killed for.
    SimulationSettings huge = DefaultsRecipe(1000);
    huge.foundingSires = std::numeric_limits<qint32>::max();
    huge.foundingDams = std::numeric_limits<qint32>::max();
    QTest::newRow("founders beyond memory") << huge << false << QStringLiteral("Out of memory") << 0 << 0 << -1
                                            << none << quint64(0);

    // The first check comes after the 19th founder.
    QTest::newRow("cancel at first check") << DefaultsRecipe(2000) << true << QStringLiteral("Cancelled") << 19
                                           << 1950 << -1 << none << quint64(0);
    // Three founders make no check among the founders and no step: the yearly check is the first.
    QTest::newRow("cancel in a year without steps") << minimal << true << QStringLiteral("Cancelled") << 3 << 1950
                                                    << -1 << none << quint64(0);
}

void TestSimulation::runs()
{
    QFETCH(SimulationSettings, settings);
    QFETCH(bool, cancelAtFirstCheck);
    QFETCH(QString, error);
    QFETCH(int, count);
    QFETCH(int, firstBirthYear);
    QFETCH(int, matedInFirstYear);
    QFETCH(SimulationSettings, sameAs);
    QFETCH(quint64, digest);

    CRecordedProgress progress;
    int firstCheck = -1;
    progress.cancelAt = [&firstCheck](int value) {
        if (value > 0 && firstCheck < 0)
            firstCheck = value;
        return firstCheck >= 0;
    };
    CRecordSet set;
    QCOMPARE(Simulate(set, settings, cancelAtFirstCheck ? &progress : nullptr), error);
    QCOMPARE(set.IndividualCount(), count);
    if (cancelAtFirstCheck)
        QCOMPARE(firstCheck, count);
    if (count > 0)
        QCOMPARE(YearOf(set.IndividualRecord(1)->DateOfBirth()), firstBirthYear);
    if (matedInFirstYear >= 0) {
        int mated = 0;
        for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
            const CRecordIndividual* individual = set.IndividualRecord(number);
            mated += YearOf(individual->DateOfBirth()) == firstBirthYear + 1 && individual->SireNumber()
                && individual->DamNumber();
        }
        QCOMPARE(mated, matedInFirstYear);
    }
    if (error.isEmpty()) {
        // The derived records ran and finalised the record set, founders alone included.
        QCOMPARE(set.RecordNumbers(RecordTypeIndividual).size(), count);
        // Reproducible: a second run gives the same pedigree, names and dates.
        CRecordSet again;
        QCOMPARE(Simulate(again, settings), QString());
        QCOMPARE(PedigreeDigest(again), PedigreeDigest(set));
    }
    if (sameAs.populationSize > 0) {
        CRecordSet other;
        QCOMPARE(Simulate(other, sameAs), QString());
        QCOMPARE(PedigreeDigest(set), PedigreeDigest(other));
    }
    if (digest != 0)
        QCOMPARE(PedigreeDigest(set), digest);
}

void TestSimulation::namesAndIdentifiers()
{
    CRecordSet set;
    QCOMPARE(Simulate(set, DefaultsRecipe(2000)), QString());
    QVERIFY(set.HasIntegerIds());
    QVERIFY(set.HasIdDisplayTexts());
    QVERIFY(set.HasLitters());
    // Founders first, in order of creation: the ten sires (super sires first), then the ten dams.
    QCOMPARE(set.IndividualIdText(1), QStringLiteral("Founding Sire 1/10"));
    QCOMPARE(set.IndividualIdText(10), QStringLiteral("Founding Sire 10/10"));
    QCOMPARE(set.IndividualIdText(11), QStringLiteral("Founding Dam 1/10"));
    QCOMPARE(set.IndividualIdText(20), QStringLiteral("Founding Dam 10/10"));
    QCOMPARE(set.IndividualRecord(1)->Sex(), 1);
    QCOMPARE(set.IndividualRecord(20)->Sex(), 2);
    const QStringList& names = *set.IdDisplayTexts();
    for (const char* name : {"Animal 1", "Outcross 1", "Immigrant 1"})
        QVERIFY2(names.contains(QLatin1String(name)), name);

    // The integer identifier is the record number at creation: distinct, 1 to the count, and the founders,
    // made first, keep theirs.
    QSet<qint64> ids;
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const qint64 id = set.IndividualIntId(number);
        QVERIFY(id >= 1 && id <= set.IndividualCount());
        ids.insert(id);
        // Parents were made before their offspring.
        const CRecordIndividual* individual = set.IndividualRecord(number);
        if (individual->SireNumber())
            QVERIFY(set.IndividualIntId(individual->SireNumber()) < id);
        if (individual->DamNumber())
            QVERIFY(set.IndividualIntId(individual->DamNumber()) < id);
        QCOMPARE(individual->DateOfBirth().HasMonth(), false);
    }
    QCOMPARE(ids.size(), set.IndividualCount());
    for (qint32 number = 1; number <= 20; ++number)
        QCOMPARE(set.IndividualIntId(number), qint64(number));
}

// Through the dialog, on a thread of its own: the steps are shown in order.
void TestSimulation::progressSteps()
{
    CCmnProgressDialog dialog;
    dialog.InitModal(QStringLiteral("Simulating"));
    auto* bar = dialog.findChild<QProgressBar*>();
    QVERIFY(bar);
    QStringList steps;
    connect(bar, &QProgressBar::valueChanged, &dialog, [&dialog, &steps]() {
        if (steps.isEmpty() || steps.last() != dialog.labelText())
            steps.append(dialog.labelText());
    });
    CRecordSet set;
    CDocumentProgressDialog reports(&dialog);
    QCOMPARE(Simulate(set, DefaultsRecipe(500), &reports), QString());
    QVERIFY(steps.size() > 3);
    QCOMPARE(steps.mid(0, 3), QStringList({QStringLiteral("Creating founding sires..."),
                                           QStringLiteral("Creating founding dams..."),
                                           QStringLiteral("Creating main population...")}));
    QVERIFY2(steps.contains(QStringLiteral("Using date of death to update living flags...")),
             qPrintable(steps.join(QLatin1Char('|'))));
    // The same pedigree as without a dialog.
    CRecordSet alone;
    QCOMPARE(Simulate(alone, DefaultsRecipe(500)), QString());
    QCOMPARE(PedigreeDigest(set), PedigreeDigest(alone));
    QCOMPARE(set.FamilyCount(), alone.FamilyCount());
    QCOMPARE(set.LitterCount(), alone.LitterCount());
}

// Cancel seen as the last individual is made: the derived records are not built.
void TestSimulation::cancelAsTheSimulationEnds()
{
    const int count = 500;
    CRecordedProgress progress;
    progress.cancelAt = [count](int value) { return value == count; };
    CRecordSet set;
    QCOMPARE(Simulate(set, DefaultsRecipe(count), &progress), QStringLiteral("Cancelled"));
    QCOMPARE(set.IndividualCount(), count);
    QVERIFY(set.RecordNumbers(RecordTypeIndividual).isEmpty());
    QVERIFY(set.InbreedingAhead().F.isEmpty());
}

// Cancel pressed in the dialog while the simulation runs on its thread: it stops at its next check, long
// before the population is complete.
void TestSimulation::cancelInTheDialog()
{
    CCmnProgressDialog dialog;
    dialog.InitModal(QStringLiteral("Simulating"));
    auto* bar = dialog.findChild<QProgressBar*>();
    QVERIFY(bar);
    connect(bar, &QProgressBar::valueChanged, &dialog, [&dialog](int value) {
        if (value > 0)
            dialog.cancel();
    });
    const int count = 2000000;
    CRecordSet set;
    CDocumentProgressDialog reports(&dialog);
    QCOMPARE(Simulate(set, DefaultsRecipe(count), &reports), QStringLiteral("Cancelled"));
    QVERIFY(set.IndividualCount() > 0 && set.IndividualCount() < count);
    QVERIFY(set.RecordNumbers(RecordTypeIndividual).isEmpty());
}

void TestSimulation::closeMatings_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("all forbidden") << false;
    QTest::newRow("all allowed") << true;
}

// Twenty founders, two of them super sires: once allowed, every kind of close mating is drawn.
void TestSimulation::closeMatings()
{
    QFETCH(bool, allowed);
    SimulationSettings settings = DefaultsRecipe(3000);
    SetAllowed(settings, allowed);
    CRecordSet set;
    QCOMPARE(Simulate(set, settings), QString());
    QCOMPARE(set.IndividualCount(), 3000);
    const CKindCounts counts = CountCloseMatings(set);
    for (int kind = 0; kind < KindCount; ++kind) {
        const QByteArray message = QByteArray("kind ") + QByteArray::number(kind) + " count "
            + QByteArray::number(counts[size_t(kind)]);
        QVERIFY2(allowed ? counts[size_t(kind)] > 0 : counts[size_t(kind)] == 0, message.constData());
    }
}

// Deaths pick sires or dams in proportion to their numbers, so that both sexes die at the rate asked.
void TestSimulation::sexRatioOfTheLiving()
{
    // Founders 20 % male as well, and enough of them that chance does not sway the shares; close matings
    // allowed, so that the herd keeps growing.
    SimulationSettings settings = DefaultsRecipe(20000);
    settings.sexRatio = 0.2;
    settings.foundingSires = 40;
    settings.foundingSuperSires = 10;
    settings.foundingDams = 200;
    SetAllowed(settings, true);
    CRecordSet set;
    QCOMPARE(Simulate(set, settings), QString());
    for (int year = 1950; year <= 2010; ++year) {
        int living = 0;
        int males = 0;
        for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
            const CRecordIndividual* individual = set.IndividualRecord(number);
            const int death = YearOf(individual->DateOfDeath());
            if (YearOf(individual->DateOfBirth()) <= year && (death == 0 || death > year)) {
                ++living;
                males += individual->Sex() == 1;
            }
        }
        QVERIFY(living > 0);
        const double share = double(males) / living;
        QVERIFY2(qAbs(share - 0.2) <= 0.05, qPrintable(QStringLiteral("%1: %2").arg(year).arg(share)));
    }
}

void TestSimulation::deadAreMarkedDead()
{
    CRecordSet set;
    QCOMPARE(Simulate(set, DefaultsRecipe(2000)), QString());
    QVERIFY(set.HasDatesOfDeath());
    int dead = 0;
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        QCOMPARE(individual->IsDead(), individual->DateOfDeath().IsValid());
        if (individual->IsDead()) {
            ++dead;
            QVERIFY(YearOf(individual->DateOfDeath()) > YearOf(individual->DateOfBirth()));
            QCOMPARE(individual->DateOfDeath().HasMonth(), false);
        }
    }
    QVERIFY(dead > 0);
}


void TestSimulation::inbreedingMatchesTabularMethod_data()
{
    QTest::addColumn<SimulationSettings>("settings");
    SimulationSettings closeMatings = DefaultsRecipe(2000);
    SetAllowed(closeMatings, true);
    QTest::newRow("defaults") << DefaultsRecipe(2000);
    QTest::newRow("close matings allowed") << closeMatings;
    QTest::newRow("deep") << DeepRecipe(2000);
}

// Simulated pedigrees have very many sires with few offspring each, overlapping generations and founders
// first: the shape the inbreeding computation works through sire by sire.
void TestSimulation::inbreedingMatchesTabularMethod()
{
    QFETCH(SimulationSettings, settings);
    CRecordSet set;
    QCOMPARE(Simulate(set, settings), QString());
    const int n = set.IndividualCount();
    const CParentsEntry* parents = set.ParentsTable().constData();
    const std::vector<double> tabular = TabularInbreeding(parents, n);
    std::vector<double> F(size_t(n) + 1);
    QVERIFY(ComputeAllInbreeding(parents, n, F.data(), nullptr, nullptr, nullptr, nullptr));
    QSet<qint32> sires;
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) {
        QVERIFY2(std::fabs(F[size_t(i)] - tabular[size_t(i)]) <= 1e-12,
                 qPrintable(QStringLiteral("F(%1) = %2, tabular %3").arg(i).arg(F[size_t(i)]).arg(tabular[size_t(i)])));
        largest = qMax(largest, F[size_t(i)]);
        sires.insert(parents[i].sire);
    }
    QVERIFY(largest > 0.1); // inbred enough to mean something
    QVERIFY2(sires.size() > n / 50, qPrintable(QString::number(sires.size())));
    // The inbreeding worked out beside the derived records, left for the installation: the same, bit for bit,
    // for the same parents.
    const CInbreedingAhead& ahead = set.InbreedingAhead();
    QCOMPARE(ahead.parents.size(), n + 1);
    QCOMPARE(ahead.F.size(), n + 1);
    for (int i = 0; i <= n; ++i) {
        QCOMPARE(ahead.parents.at(i).sire, parents[i].sire);
        QCOMPARE(ahead.parents.at(i).dam, parents[i].dam);
        QVERIFY(ahead.F.at(i) == F[size_t(i)]);
    }
}

QTEST_MAIN(TestSimulation)
#include "tst_simulation.moc"

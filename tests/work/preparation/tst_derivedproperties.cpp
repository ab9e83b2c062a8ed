/*
 * Checks the values worked out for individuals, families and litters on small hand-made pedigrees
 * and larger random ones: ages, generation numbers, sibling counts, inbreeding and ancestral
 * inbreeding. A test builds a CRecordSet from pedigree rows, adds the property codes it needs to a
 * kind's table, runs the computation with a pacer, and reads the results back through each code's
 * index in that table. Expected values are worked by hand, taken from helpers that list siblings,
 * or taken from a run on one thread. Runs that are stopped or short of memory must leave
 * uncomputed values in the error state, not awaiting. Codes must be added before a computation
 * runs, and inbreeding must come before the ancestral inbreeding that draws on it.
 */
#include "DerivedProperties.h"
#include "CmnProgressDialog.h"
#include "CmnThreadStart.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "Siblings.h"
#include "Terminology.h"
#include "WorkBufferArena.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"

#include "CmnDateSpan.h"

#include <QtTest>

#include <vector>

namespace {

// sweepsInChunksAgreeWithOneThread sorts these codes into a first and a second sweep and counts
// the second one, so a code added here needs a place there too.
const QVector<quint32> kIndividualCodes{0x470000, 0x480000, 0x490000, 0x4A0000, 0x4B0000, 0x4C0000, 0x4D0000,
                                        0x4E0000, 0x4F0000, 0x500000, 0x510000, 0x700, 0x701, 0x702, 0x703,
                                        0x704, 0x705};

// Founders 1 (male, 2000), 2 (female, 2001, died 2010), 8 (no birth date, a date of death); 3 and 4 full sibs
// of 1 x 2 born 2005 and 2003, 4 given as dead; 5 of 1 alone born the same day as its sire; 6 of 3 x 4;
// 7 of 1 x 2 recorded as born before its parents.
QVector<CTestIndividual> AgeFixture()
{
    // An individual's number is its position in the list, counted from 1, and a parent of 0 is
    // unknown. So 3 has only a date of death, 4 and 5 are the full sibs of 2005 and 2003, 6 has
    // sire 1 and no dam, 7 is from 4 x 5, and 8 is the offspring dated 1999. The data rows and the
    // generation checks refer to these numbers.
    return {
        {0, 0, IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()},
        {0, 0, IndividualFemaleGiven, Day(1, 1, 2001), Day(1, 1, 2010)},
        {0, 0, 0, CCmnDate(), Day(1, 6, 2012)},
        {1, 2, IndividualMaleGiven, Day(1, 1, 2005), CCmnDate()},
        {1, 2, IndividualFemaleGiven | IndividualDeadGiven, Day(1, 1, 2003), CCmnDate()},
        {1, 0, 0, Day(1, 1, 2000), CCmnDate()},
        {4, 5, 0, Day(1, 1, 2010), CCmnDate()},
        {1, 2, 0, Day(1, 1, 1999), CCmnDate()},
    };
}

// 1, 2 founders; 3, 4 their offspring; 5, 6 offspring of 3 x 4; 7 of 5 x 6.
QVector<CTestIndividual> InbredFixture()
{
    // No dates are needed, since inbreeding follows from the parents alone. The mating of full
    // sibs 3 x 4 makes 5 and 6 inbred, and mating those two gives 7 inbred parents, which
    // ancestral inbreeding needs to rise above zero.
    return {
        {0, 0, IndividualMaleGiven, CCmnDate(), CCmnDate()},
        {0, 0, IndividualFemaleGiven, CCmnDate(), CCmnDate()},
        {1, 2, IndividualMaleGiven, CCmnDate(), CCmnDate()},
        {1, 2, IndividualFemaleGiven, CCmnDate(), CCmnDate()},
        {3, 4, IndividualMaleGiven, CCmnDate(), CCmnDate()},
        {3, 4, IndividualFemaleGiven, CCmnDate(), CCmnDate()},
        {5, 6, 0, CCmnDate(), CCmnDate()},
    };
}

// Gives a reference, not a copy, so the set must outlive its use. Record numbers start at 1.
const CRecordPropertyValues& Values(const CRecordSet& set, ERecordType type, int number)
{
    return set.Record(type, number)->PropertyValues();
}

// Each kind has its own table, and a code such as 0x470000 can be held by several kinds, so an
// index found for one kind must not be used on another kind's values.
int IndexOf(const CRecordSet& set, ERecordType type, quint32 code)
{
    return set.PropertyTable(type).IndexOfCode(code);
}

// Any state but present gives "none", so an expected "none" does not tell an unset value from one
// in error or still awaiting. The state is tested first so that an age is read only where there is
// one.
QString AgeText(const CRecordSet& set, int individual, quint32 code)
{
    const CRecordPropertyValues& values = Values(set, RecordTypeIndividual, individual);
    const int index = IndexOf(set, RecordTypeIndividual, code);
    if (GetPropertyState(values, index) != PropertyStatePresent)
        return QStringLiteral("none");
    const CCmnDateSpan age = GetPropertyAge(values, index);
    return QStringLiteral("%1y%2m%3d").arg(age.Years()).arg(age.Months()).arg(age.Days());
}

// Stops at the first computation that returns false, leaving the later codes untouched. The family
// table must hold 0x470000 as well, unless the run is known to stop before it gets there.
bool RunAll(CRecordSet& set, CWorkProgressPacer& pacer)
{
    return ComputeDerivedProperty(set, RecordTypeIndividual, 0x470000, pacer)
        && ComputeDerivedProperty(set, RecordTypeIndividual, 0x480000, pacer)
        && ComputeDerivedProperty(set, RecordTypeFamily, 0x470000, pacer) && ComputeDerivedProperty(set, RecordTypeIndividual, 0x4A0000, pacer)
        && ComputeDerivedProperty(set, RecordTypeIndividual, 0x4B0000, pacer) && ComputeDerivedProperty(set, RecordTypeIndividual, 0x4C0000, pacer)
        && ComputeDerivedProperty(set, RecordTypeIndividual, 0x4D0000, pacer) && ComputeDerivedProperty(set, RecordTypeIndividual, 0x490000, pacer)
        && ComputeDerivedProperty(set, RecordTypeIndividual, 0x4E0000, pacer) && ComputeDerivedProperty(set, RecordTypeIndividual, 0x4F0000, pacer);
}

// Every value of a kind's records as text (state=value, the value when present), record by record.
QVector<QStringList> KindValues(const CRecordSet& set, ERecordType type)
{
    // Record i lands at position i - 1 of the result. A value that is not present has nothing
    // after the equals sign, so its whole text is the state number and the sign, which lets the
    // chunk test find awaiting and error values by comparing whole strings.
    const CRecordPropertyTable& table = set.PropertyTable(type);
    QVector<QStringList> records;
    for (int i = 1; i <= set.RecordCount(type); ++i) {
        const CRecordPropertyValues& values = Values(set, type, i);
        QStringList texts;
        for (int index = 0; index < table.Count(); ++index) {
            const ERecordPropertyState state = GetPropertyState(values, index);
            texts.append(QString::number(int(state)) + QLatin1Char('=')
                         + (state == PropertyStatePresent ? PropertyValueAsVariant(values, index, 3, QString()).toString()
                                                          : QString()));
        }
        records.append(texts);
    }
    return records;
}

} // namespace

// QtTest pairs a slot with its data by name: the one ending in _data supplies the rows the other
// is run with, so both names must change together.
class TestDerivedProperties : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init and cleanup around every data row, so each row has a fresh terminology.
    // The record sets are locals of the tests and are gone before cleanup takes it away.
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }
    void agesAndGenerations_data();
    void agesAndGenerations();
    void siblingCountsMatchHelpers();
    void inbreedingAndAncestralInbreeding_data();
    void inbreedingAndAncestralInbreeding();
    void stoppedPassLeavesErrors();
    void inbreedingAheadTakenForTheSameParents_data();
    void inbreedingAheadTakenForTheSameParents();
    void sweepsInChunksAgreeWithOneThread_data();
    void sweepsInChunksAgreeWithOneThread();
};

void TestDerivedProperties::agesAndGenerations_data()
{
    QTest::addColumn<int>("individual");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<QString>("expected");

    // 2 was born on 1 January 2001 and died on 1 January 2010, hence nine full years.
    QTest::newRow("age at death") << 2 << 0x4A0000u << "9y0m0d";
    QTest::newRow("death without birth") << 3 << 0x4A0000u << "none";
    // 2 is dead by its date of death, 5 only by its flag with no date. Either sign must be enough
    // to withhold the age of a living individual.
    QTest::newRow("dead by date has no age if living") << 2 << 0x4B0000u << "none";
    QTest::newRow("dead by flag has no age if living") << 5 << 0x4B0000u << "none";
    // 1 was born in 2000 and has offspring of 2005, 2003, 2000 (the same day) and 1999. Only the
    // first two are later than its own birth, so the first offspring is 5 at three years and the
    // last is 4 at five years.
    QTest::newRow("first offspring skips earlier-born children") << 1 << 0x4C0000u << "3y0m0d";
    QTest::newRow("last offspring") << 1 << 0x4D0000u << "5y0m0d";
    QTest::newRow("no later-born offspring") << 8 << 0x4C0000u << "none";
    // A parent born on the same day gives no age at all, rather than an age of zero days.
    QTest::newRow("sire born the same day") << 6 << 0x4E0000u << "none";
    QTest::newRow("sire age") << 4 << 0x4E0000u << "5y0m0d";
    QTest::newRow("dam age") << 4 << 0x4F0000u << "4y0m0d";
    // The mean of the two parents' ages: 4 was born when its sire was 60 months old and its dam
    // 48, which gives 54 months, or 4 years and 6 months.
    QTest::newRow("generational age") << 4 << 0x490000u << "4y6m0d";
    QTest::newRow("generational age needs both parents") << 6 << 0x490000u << "none";
}

// Each row builds the pedigree and computes the codes afresh, then checks its one age. The
// generation numbers below do not depend on the row and are checked again each time.
void TestDerivedProperties::agesAndGenerations()
{
    QFETCH(int, individual);
    QFETCH(quint32, code);
    QFETCH(QString, expected);
    CRecordSet set;
    const QString error = BuildTestPedigree(set, AgeFixture());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, kIndividualCodes));
    QVERIFY(AddTestCodes(set, RecordTypeFamily, {0x470000}));
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(RunAll(set, pacer));
    QCOMPARE(AgeText(set, individual, code), expected);

    // Generation numbers: founders 1, one known founder parent 2 and 1.5, two generations down 3.
    const int maxIndex = IndexOf(set, RecordTypeIndividual, 0x470000);
    const int avgIndex = IndexOf(set, RecordTypeIndividual, 0x480000);
    // The averages fit one plus half the sum of the parents' numbers, an unknown parent counting
    // as 0. For 6 that is 1 + (1 + 0) / 2 = 1.5, and for 7, from 4 and 5, it is 1 + (2 + 2) / 2 =
    // 3.
    const QVector<QPair<int, float>> generations{{1, 1.0f}, {6, 1.5f}, {4, 2.0f}, {7, 3.0f}};
    for (const auto& entry : generations) {
        QCOMPARE(GetPropertyFloat(Values(set, RecordTypeIndividual, entry.first), avgIndex), entry.second);
        // Rounding the average up gives the whole generation number for these four, such as 1.5 to
        // 2 for individual 6. It is a shortcut for this fixture and need not hold where the
        // parents' own numbers lie further apart.
        QCOMPARE(GetPropertyInt32(Values(set, RecordTypeIndividual, entry.first), maxIndex), int(std::ceil(entry.second)));
    }
    const qint32 family = set.FindFamilyOfParents(1, 2);
    QCOMPARE(GetPropertyInt32(Values(set, RecordTypeFamily, family), IndexOf(set, RecordTypeFamily, 0x470000)), 2);
    QVERIFY(GetPropertyState(Values(set, RecordTypeIndividual, 1), IndexOf(set, RecordTypeIndividual, 0x4B0000))
            == PropertyStatePresent);
}

// Compares each of the six counts with the length of the list that a separate lookup gives for the
// same individual, over six random pedigrees of 190 to 390 individuals.
void TestDerivedProperties::siblingCountsMatchHelpers()
{
    for (quint32 seed = 1; seed <= 6; ++seed) {
        CRecordSet set;
        const QString error = BuildTestPedigree(set, RandomTestPedigree(seed, 150 + int(seed) * 40));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(AddTestCodes(set, RecordTypeIndividual, kIndividualCodes));
        CWorkProgressPacer pacer(nullptr);
        for (quint32 code = 0x700; code <= 0x705; ++code)
            QVERIFY(ComputeDerivedProperty(set, RecordTypeIndividual, code, pacer));
        int nonZero = 0;
        for (int i = 1; i <= set.IndividualCount(); ++i) {
            auto count = [&](quint32 code) {
                return GetPropertyInt32(Values(set, RecordTypeIndividual, i), IndexOf(set, RecordTypeIndividual, code));
            };
            // Names the seed and the individual in a failure, so that the pedigree can be built
            // again.
            const QString where = QStringLiteral("seed %1, individual %2").arg(seed).arg(i);
            QVERIFY2(count(0x700) == set.CollectOffspringOfParents(i).size(), qPrintable(where));
            QVERIFY2(count(0x701) == FullSiblingsOf(set, i).size(), qPrintable(where));
            QVERIFY2(count(0x702) == set.LitterMatesOf(i).size(), qPrintable(where));
            QVERIFY2(count(0x703) == HalfSiblingsOf(set, i).size(), qPrintable(where));
            QVERIFY2(count(0x704) == set.PaternalSiblingsOf(i).size(), qPrintable(where));
            QVERIFY2(count(0x705) == MaternalSiblingsOf(set, i).size(), qPrintable(where));
            nonZero += count(0x703) > 0;
        }
        // At least one individual must have half sibs, or the comparison above could pass with
        // nothing but zeros.
        QVERIFY(nonZero > 0);
    }
}

void TestDerivedProperties::inbreedingAndAncestralInbreeding_data()
{
    QTest::addColumn<int>("bufferBytes"); // -1: from the heap

    QTest::newRow("heap") << -1;
    QTest::newRow("work buffer") << 4096;
    QTest::newRow("work buffer too small") << 16;
}

void TestDerivedProperties::inbreedingAndAncestralInbreeding()
{
    QFETCH(int, bufferBytes);
    CRecordSet set;
    const QString error = BuildTestPedigree(set, InbredFixture());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, {0x500000, 0x510000}));
    QVERIFY(AddTestCodes(set, RecordTypeFamily, {0x500000, 0x510000}));
    // A size of -1 becomes an empty buffer here. The arena made on it is then not used, as a null
    // arena is passed below to ask for the heap.
    std::vector<char> buffer(size_t(qMax(bufferBytes, 0)));
    WorkBufferArena arena(buffer.data(), buffer.size());
    CWorkProgressPacer pacer(nullptr);
    const EDerivedInbreedingOutcome outcome =
        ComputeInbreedingToMaximumDepth(set, pacer, bufferBytes >= 0 ? &arena : nullptr);
    // Must follow the inbreeding, whose values for the parents it needs. It is expected to return
    // true even after the inbreeding ran out of memory: the pass itself was not stopped, and the
    // values it could not give are in error.
    QVERIFY(ComputeDerivedProperty(set, RecordTypeIndividual, 0x510000, pacer));

    // The limit of 100 only separates the rows of 16 and 4096 bytes. A row with a size in between,
    // or with 0, needs this condition thought through again.
    const bool fails = bufferBytes > 0 && bufferBytes < 100;
    QCOMPARE(int(outcome), int(fails ? EDerivedInbreedingOutcome::OutOfMemory : EDerivedInbreedingOutcome::Done));
    const int fIndex = IndexOf(set, RecordTypeIndividual, 0x500000);
    const int aIndex = IndexOf(set, RecordTypeIndividual, 0x510000);
    const CRecordPropertyValues& last = Values(set, RecordTypeIndividual, 7);
    const CRecordPropertyValues& lastFamily = Values(set, RecordTypeFamily, set.IndividualRecord(7)->FamilyNumber());
    if (fails) {
        // Nothing computed: every value says so, none waits for a computation that will not come. A founder's
        // ancestral inbreeding needs no inbreeding of parents.
        for (int i = 1; i <= 7; ++i) {
            QCOMPARE(GetPropertyState(Values(set, RecordTypeIndividual, i), fIndex), PropertyStateError);
            const ERecordPropertyState state = GetPropertyState(Values(set, RecordTypeIndividual, i), aIndex);
            QVERIFY(i <= 2 ? state == PropertyStatePresent : state == PropertyStateError);
        }
        QCOMPARE(GetPropertyState(lastFamily, IndexOf(set, RecordTypeFamily, 0x500000)), PropertyStateError);
        return;
    }
    // The inbreeding of 7 is the kinship of its parents 5 and 6, the mean of four kinships among 3
    // and 4: 3 with itself 0.5, 4 with itself 0.5, and 3 with 4 twice at 0.25, so 1.5 / 4 = 0.375.
    QCOMPARE(GetPropertyFloat(last, fIndex), 0.375f);
    // Both parents of 7 have inbreeding 0.25 and no ancestral inbreeding of their own, so each
    // contributes 0.25 and so does their mean.
    QCOMPARE(GetPropertyFloat(last, aIndex), 0.25f);
    QCOMPARE(GetPropertyFloat(lastFamily, IndexOf(set, RecordTypeFamily, 0x500000)), 0.375f);
    QCOMPARE(GetPropertyFloat(lastFamily, IndexOf(set, RecordTypeFamily, 0x510000)), 0.25f);
    QCOMPARE(GetPropertyFloat(Values(set, RecordTypeIndividual, 5), fIndex), 0.25f);
    // 5 is inbred itself, but its parents 3 and 4 are not, so its ancestral inbreeding is zero.
    // QCOMPARE's tolerance for floats is relative, so an expected zero has to be met exactly.
    QCOMPARE(GetPropertyFloat(Values(set, RecordTypeIndividual, 5), aIndex), 0.0f);
    QCOMPARE(GetPropertyFloat(Values(set, RecordTypeIndividual, 1), aIndex), 0.0f);
}

void TestDerivedProperties::stoppedPassLeavesErrors()
{
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, RandomTestPedigree(3, 600)).isEmpty());
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, kIndividualCodes));
    const int index = IndexOf(set, RecordTypeIndividual, 0x4E0000);
    // Set to awaiting beforehand, so that a stopped pass which merely left the values alone would
    // be noticed.
    for (int i = 1; i <= set.IndividualCount(); ++i)
        SetPropertyState(set.IndividualRecord(i)->PropertyValues(), index, PropertyStateAwaiting);
    // Already set before the pass starts. The pacer keeps its address, so it is declared first and
    // outlives the pacer.
    const std::atomic<bool> abandon{true};
    CWorkProgressPacer pacer(nullptr, &abandon);
    QVERIFY(!ComputeDerivedProperty(set, RecordTypeIndividual, 0x4E0000, pacer));
    // Stops at its first code, 0x470000, so the family code it would reach later need not be in
    // the table here. For the same reason only 0x470000 and the code computed directly above are
    // checked for errors.
    QVERIFY(!RunAll(set, pacer));
    for (int i = 1; i <= set.IndividualCount(); ++i) {
        for (quint32 code : {0x470000u, 0x4E0000u})
            QCOMPARE(GetPropertyState(Values(set, RecordTypeIndividual, i), IndexOf(set, RecordTypeIndividual, code)),
                     PropertyStateError);
    }
}

void TestDerivedProperties::inbreedingAheadTakenForTheSameParents_data()
{
    // How the parents left with the inbreeding differ from the pedigree's: -1 not at all, else the individual
    // whose dam they change; a shorter list; none left at all.
    QTest::addColumn<int>("changedDam");
    QTest::addColumn<bool>("shorter");
    QTest::addColumn<bool>("left");
    QTest::addColumn<bool>("taken");
    // Only parents that match the pedigree's for every individual let the values left be taken. In
    // the second row 7 has dam 4 instead of 6; in the third the lists end at individual 6.
    QTest::newRow("same parents") << -1 << false << true << true;
    QTest::newRow("another dam") << 7 << false << true << false;
    QTest::newRow("fewer individuals") << -1 << true << true << false;
    QTest::newRow("none left") << -1 << false << false << false;
}

// Plants inbreeding values that the pedigree cannot give, then tells from the result for 7 whether
// they were taken or computed anew: 0.5 if taken, 0.375 if computed.
void TestDerivedProperties::inbreedingAheadTakenForTheSameParents()
{
    QFETCH(int, changedDam);
    QFETCH(bool, shorter);
    QFETCH(bool, left);
    QFETCH(bool, taken);
    CRecordSet set;
    const QString error = BuildTestPedigree(set, InbredFixture());
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(AddTestCodes(set, RecordTypeIndividual, {0x500000}));
    if (left) {
        // Values no computation gives, to tell them apart from computed ones.
        CInbreedingAhead& ahead = set.InbreedingAhead();
        // Eight entries for seven individuals: the lists are indexed by individual number, and
        // entry 0 belongs to none of them.
        ahead.parents = QVector<CParentsEntry>(8);
        ahead.F = QVector<double>(8, 0.5);
        ahead.F[0] = -1.0;
        for (qint32 i = 1; i <= 7; ++i)
            ahead.parents[i] = CParentsEntry{set.IndividualRecord(i)->SireNumber(), set.IndividualRecord(i)->DamNumber()};
        if (changedDam > 0)
            ahead.parents[changedDam].dam = 4;
        // Both lists lose their last entry together, so they still agree with each other and only
        // their length differs from the pedigree's.
        if (shorter) {
            ahead.parents.removeLast();
            ahead.F.removeLast();
        }
    }
    CWorkProgressPacer pacer(nullptr);
    QCOMPARE(int(ComputeInbreedingToMaximumDepth(set, pacer, nullptr)), int(EDerivedInbreedingOutcome::Done));
    const int fIndex = IndexOf(set, RecordTypeIndividual, 0x500000);
    QCOMPARE(GetPropertyFloat(Values(set, RecordTypeIndividual, 7), fIndex), taken ? 0.5f : 0.375f);
    // The set also keeps the inbreeding as doubles by individual number. A missing entry would
    // read as 0 through value() and so fail the comparison.
    QCOMPARE(set.FullDepthInbreeding().value(7), taken ? 0.5 : 0.375);
    // Taken or not, it is used once and freed.
    QVERIFY(set.InbreedingAhead().parents.isEmpty());
    QVERIFY(set.InbreedingAhead().F.isEmpty());
}

void TestDerivedProperties::sweepsInChunksAgreeWithOneThread_data()
{
    // From which helper on the starts fail (-1: none; 0: all, one thread), and whether the pass is stopped as the
    // second sweep over the individuals begins.
    QTest::addColumn<int>("failFrom");
    QTest::addColumn<bool>("stopped");
    // There is no row for one thread without a stop, because that run is what the others are
    // compared with.
    QTest::newRow("second helper not started") << 1 << false;
    QTest::newRow("every helper started") << -1 << false;
    QTest::newRow("stopped on one thread") << 0 << true;
    QTest::newRow("stopped, several threads") << -1 << true;
}

void TestDerivedProperties::sweepsInChunksAgreeWithOneThread()
{
    // Individuals and litters of several chunks take their values on several threads: the values one thread
    // gives, record for record, on a pedigree with inbreeding, unknown parents, litters and unknown births; a stop
    // leaves each value computed as on one thread or in error, none awaiting.
    QFETCH(int, failFrom);
    QFETCH(bool, stopped);
    // Has to stay above 16385, the highest individual looked up at the end, so that the
    // individuals span more than one chunk.
    constexpr int Individuals = 20000;
    static const QVector<CTestIndividual> pedigree = RandomTestPedigree(29, Individuals);
    const QVector<quint32> litterCodes{0x400000, 0x470000, 0x480000, 0x490000, 0x4E0000, 0x4F0000};
    // Every code of the individuals but their inbreeding, which is computed on one thread (and slowly here).
    QVector<quint32> individualCodes = kIndividualCodes;
    // Leaves 15 codes: 0x470000, 0x480000, 0x4A0000 and 0x4B0000 in the first sweep and the other
    // 11 in the second.
    individualCodes.removeAll(0x500000);
    individualCodes.removeAll(0x510000);
    QVector<CDerivedPropertyRow> rows;
    for (quint32 code : individualCodes)
        rows.append(CDerivedPropertyRow{RecordTypeIndividual, code});
    for (quint32 code : litterCodes)
        rows.append(CDerivedPropertyRow{RecordTypeLitter, code});
    // Builds a set, computes the rows with helper starts failing from the given one on, and
    // reports the starts asked for. QVERIFY leaves a function by a plain return, so this lambda
    // reports a failed build, or a stop that does not match the one asked for, by returning false.
    const auto compute = [&](CRecordSet& set, int fail, bool stop, int* starts) {
        if (!BuildTestPedigree(set, pedigree).isEmpty() || !AddTestCodes(set, RecordTypeIndividual, individualCodes)
            || !AddTestCodes(set, RecordTypeLitter, litterCodes))
            return false;
        for (const CDerivedPropertyRow& row : rows) {
            const int index = IndexOf(set, row.type, row.code);
            for (int i = 1; i <= set.RecordCount(row.type); ++i)
                SetPropertyState(set.Record(row.type, i)->PropertyValues(), index, PropertyStateAwaiting);
        }
        // Stopped by the first events processed once the sweep has begun: at its first poll after that.
        std::atomic<bool> abandon{false};
        // Declared after the flag and therefore destroyed before it. A timer shot still pending
        // then is dropped with the dialog, its context object, and cannot write to a flag that is
        // gone.
        CCmnProgressDialog dialog;
        CWorkProgressPacer pacer(&dialog, &abandon);
        // With no interval, events are processed at every poll, so the stop asked for by the timer
        // takes effect early in the sweep.
        pacer.SetPollIntervalMs(0);
        // Stays in force after the pass, so it has to be put back to -1 below; no return may come
        // in between.
        CmnSetThreadStartFailureForTest(fail, -1);
        const CDerivedPropertiesResult result = ComputeDerivedProperties(set, rows, pacer, nullptr, [&](int row) {
            // The litters' codes do not include 0x4C0000, so this matches the individuals' row
            // alone. The timer only queues the stop, which therefore takes effect inside the sweep
            // and not before it begins.
            if (stop && rows.at(row).code == 0x4C0000)
                QTimer::singleShot(0, &dialog, [&abandon] { abandon = true; });
        });
        *starts = CmnThreadStartsForTest();
        CmnSetThreadStartFailureForTest(-1);
        return result.stopped == stop;
    };
    int starts = 0;
    // What one thread gives, worked out once.
    static QVector<QStringList> individuals;
    static QVector<QStringList> litters;
    // Filled by whichever row runs first and kept as text, which remains valid after its record
    // set and terminology are gone. If that run fails, the lists are still empty and the next row
    // tries again.
    if (individuals.isEmpty()) {
        CRecordSet expected;
        QVERIFY(compute(expected, 0, false, &starts));
        // Starts that fail are counted too, so this shows that the work was large enough for
        // helpers to be asked for, even though one thread did it.
        QVERIFY(starts >= 1);
        QCOMPARE(expected.IndividualCount(), Individuals);
        QVERIFY(expected.LitterCount() > 500);
        individuals = KindValues(expected, RecordTypeIndividual);
        litters = KindValues(expected, RecordTypeLitter);
        // Every value computed: none left awaiting.
        const QString awaiting = QStringLiteral("%1=").arg(int(PropertyStateAwaiting));
        for (const QVector<QStringList>* kind : {&individuals, &litters}) {
            // Matches whole entries only, so a present value whose text happens to include the
            // same characters is not taken for one awaiting.
            for (const QStringList& texts : *kind)
                QVERIFY(!texts.contains(awaiting));
        }
    }
    CRecordSet actual;
    QVERIFY(compute(actual, failFrom, stopped, &starts));
    QVERIFY(starts >= 1);
    if (!stopped) {
        QCOMPARE(KindValues(actual, RecordTypeIndividual), individuals);
        QCOMPARE(KindValues(actual, RecordTypeLitter), litters);
    } else {
        // The second sweep's codes: as on one thread or in error (on one thread from the first individual on);
        // the first sweep's codes as on one thread.
        const QVector<QStringList> actualValues = KindValues(actual, RecordTypeIndividual);
        const CRecordPropertyTable& table = actual.IndividualPropertyTable();
        int errors = 0;
        for (int i = 0; i < actualValues.size(); ++i) {
            const QStringList& got = actualValues.at(i);
            const QStringList& want = individuals.at(i);
            QCOMPARE(got.size(), table.Count());
            for (int index = 0; index < table.Count(); ++index) {
                const quint32 code = table.DefinitionAt(index).code;
                // Must list the individuals' codes of the second sweep, 11 in all, in step with
                // the count checked below.
                const bool second = code == 0x4C0000 || code == 0x4D0000 || code == 0x490000 || code == 0x4E0000
                    || code == 0x4F0000 || (code >= 0x700 && code <= 0x705);
                const bool error = got.at(index) == QStringLiteral("%1=").arg(int(PropertyStateError));
                // A value may differ from the one-thread result only by being in error, and only
                // in the second sweep. A wrong value, or one still awaiting, fails for either
                // sweep.
                if (got.at(index) != want.at(index) && !(second && error))
                    QFAIL(qPrintable(QStringLiteral("individual %1, code %2: %3, not %4")
                                         .arg(i + 1).arg(code, 0, 16).arg(got.at(index), want.at(index))));
                errors += second && error;
            }
        }
        // On one thread the stop comes before any individual is done, so all 11 codes are in error
        // for all 20000 individuals, 220000 in total. With helpers the number depends on how far
        // each thread got, so it is not checked.
        QVERIFY(failFrom != 0 || errors == 11 * actualValues.size());
    }
    // Individuals on either side of the chunks' bounds against the helpers that list their siblings.
    for (int i : {16383, 16384, 16385}) {
        const CRecordPropertyValues& values = Values(actual, RecordTypeIndividual, i);
        // After a stop these individuals may hold errors, which leaves no count to compare.
        if (GetPropertyState(values, IndexOf(actual, RecordTypeIndividual, 0x701)) != PropertyStatePresent)
            continue;
        QCOMPARE(GetPropertyInt32(values, IndexOf(actual, RecordTypeIndividual, 0x701)), FullSiblingsOf(actual, i).size());
        QCOMPARE(GetPropertyInt32(values, IndexOf(actual, RecordTypeIndividual, 0x703)), HalfSiblingsOf(actual, i).size());
    }
}

// Sets up the application object that the dialog and the timer events rely on. The moc output has
// to be included after the class, because the class with Q_OBJECT is declared in a source file and
// not in a header.
QTEST_MAIN(TestDerivedProperties)
#include "tst_derivedproperties.moc"

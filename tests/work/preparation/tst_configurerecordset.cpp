/*
 * Runs ConfigureRecordSet over hand-made and random pedigrees and checks the values, states,
 * columns, messages and work requests it leaves behind. A test builds a record set, adjusts a copy
 * of FullOptions, runs the pass and reads the records back through State, Float and Int.
 * StrandedValues looks for values left waiting, while CompareWithDefinitions sets the stored
 * values against those CDefinedValues works out anew from the parents. CLayoutCheckState and
 * CLayoutRequester play the analysis and its requester, to see when requests made during a pass
 * are run.
 */
#include "ConfigureRecordSet.h"
#include "DocumentSettings.h"
#include "Inbreeding.h"
#include "PropertyCodes.h"
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "RecordPropertyValues.h"
#include "RecordRelayout.h"
#include "Siblings.h"
#include "StatsRecords.h"
#include "WorkProgressPacer.h"
#include "Terminology.h"
#include "WorkBufferArena.h"
#include "WorkTestPedigree.h"

#include "CmnTextUtils.h"

#include "CmnBitArray.h"
#include "CmnDateSpan.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace {

// 0x520000 is listed so that its column gets enabled, although the pass only leaves it awaiting.
// StrandedValues and CompareWithDefinitions therefore both make an exception for it.
const QVector<quint32> kDerivedCodes{0x400000, 0x410000, 0x420000, 0x430000, 0x450000, 0x460000, 0x470000,
                                     0x480000, 0x490000, 0x4A0000, 0x4B0000, 0x4C0000, 0x4D0000, 0x4E0000,
                                     0x4F0000, 0x500000, 0x510000, 0x520000, 0x700, 0x701, 0x702, 0x703,
                                     0x704, 0x705};

// Pairs each kind from 0 up to and including RecordTypeLitter with each code, without asking
// whether the kind has such a column. Whoever reads the values back has to ask the table, as
// CompareWithDefinitions does with HasCode.
CRecordCodePairs AllDerivedPairs()
{
    CRecordCodePairs pairs;
    for (int type = 0; type <= RecordTypeLitter; ++type) {
        for (quint32 code : kDerivedCodes)
            pairs.append(CRecordCodePair(type, code));
    }
    return pairs;
}

// The starting point of the tests' passes. A test of a partial pass takes a copy and sets full to
// false. With showMessages off the messages still come back in the result, where the tests read
// them.
CConfigureRecordSetOptions FullOptions()
{
    CConfigureRecordSetOptions options;
    options.enabled = AllDerivedPairs();
    options.full = true;
    options.showMessages = false;
    return options;
}

// Values that wait for a computation no work item will do: there must never be any after a pass.
QStringList StrandedValues(const CRecordSet& set)
{
    // Record numbers start at 1 and table indexes at 0, hence the different bounds of the two
    // inner loops.
    QStringList stranded;
    for (int type = 0; type < RecordTypeCount; ++type) {
        const CRecordPropertyTable& table = set.PropertyTable(ERecordType(type));
        for (int i = 1; i <= set.RecordCount(ERecordType(type)); ++i) {
            const CRecordPropertyValues& values = set.Record(ERecordType(type), i)->PropertyValues();
            // The addresses are compared, not the contents: a record has to refer to the set's own
            // table of its kind. With a different table the indexes used below could mean other
            // properties.
            if (values.Table() != &table)
                stranded.append(QStringLiteral("type %1 record %2 has another layout").arg(type).arg(i));
            for (int index = 0; index < table.Count(); ++index) {
                const quint32 code = table.DefinitionAt(index).code;
                const quint32 group = PropertyGroupOfCode(ERecordType(type), code);
                // A statistics group carries the code of its column in the lower bits, as in
                // PropertyGroupStatistics | 0x500000. The mask keeps the top seven bits, so the
                // statistics of any column match.
                const bool byWorkItem = group == PropertyGroupPedigreeAnalysis || (group & 0xFE000000) == PropertyGroupStatistics;
                if (!byWorkItem && GetPropertyState(values, index) == PropertyStateAwaiting)
                    stranded.append(QStringLiteral("type %1 record %2 code %3").arg(type).arg(i).arg(code, 0, 16));
            }
        }
    }
    return stranded;
}

// Goes by code through the table of the kind each time, so it stays right after a pass has added
// or removed columns and moved the indexes.
ERecordPropertyState State(const CRecordSet& set, ERecordType type, int number, quint32 code)
{
    return GetPropertyState(set.Record(type, number)->PropertyValues(), set.PropertyTable(type).IndexOfCode(code));
}

float Float(const CRecordSet& set, int individual, quint32 code)
{
    return GetPropertyFloat(set.IndividualRecord(individual)->PropertyValues(),
                            set.IndividualPropertyTable().IndexOfCode(code));
}

qint32 Int(const CRecordSet& set, int individual, quint32 code)
{
    return GetPropertyInt32(set.IndividualRecord(individual)->PropertyValues(),
                            set.IndividualPropertyTable().IndexOfCode(code));
}


// The derived values of a parents-first record set by their definitions, one list per (kind, code) with
// entry r the value of record r as its getter reads it (ints and floats as doubles, ages as span words).
class CDefinedValues
{
public:
    // Fills the arrays in one sweep over ascending numbers. Entry i is made from the entries of
    // its parents, so parents must have lower numbers than their offspring. The lists and dates
    // are read later, in Value, so an object describes the set only as long as the set is left
    // unchanged.
    explicit CDefinedValues(const CRecordSet& set) : set(set), n(set.IndividualCount())
    {
        std::vector<CParentsEntry> parents(size_t(n) + 1);
        for (int i = 1; i <= n; ++i)
            parents[size_t(i)] = {Individual(i)->SireNumber(), Individual(i)->DamNumber()};
        // One entry more than there are individuals: entry 0 stands for an unknown parent and
        // holds 0 in each array, which spares most formulas a special case.
        F.assign(size_t(n) + 1, 0.0);
        ComputeAllInbreeding(parents.data(), n, F.data(), nullptr, nullptr, nullptr, nullptr);
        // Whatever the computation leaves in entry 0, it has to read as 0 here: Value looks it up
        // when a pair has no offspring.
        F[0] = 0.0;
        A.assign(size_t(n) + 1, 0.0);
        genMax.assign(size_t(n) + 1, 0);
        genAvg.assign(size_t(n) + 1, 0.0f);
        for (int i = 1; i <= n; ++i) {
            const qint32 s = Individual(i)->SireNumber();
            const qint32 d = Individual(i)->DamNumber();
            // The coefficient is rounded to float before it is used, because the comparison with
            // the stored value is exact and a double carried through would differ in the last
            // bits. An unknown parent gives 0. A parent with coefficient 0.25 and an ancestral
            // value of 0 gives (1 - 0) * 0.25 + 0 = 0.25, of which the offspring gets half.
            const auto term = [&](qint32 p) { return p ? (1.0 - A[size_t(p)]) * double(float(F[size_t(p)])) + A[size_t(p)] : 0.0; };
            A[size_t(i)] = 0.5 * (term(s) + term(d));
            // A founder gets max(0, 0) + 1 = 1, its offspring with another founder 2.
            genMax[size_t(i)] = qMax(genMax[size_t(s)], genMax[size_t(d)]) + 1;
            // With one founder parent known and the other unknown this is (1 + 0) * 0.5 + 1 = 1.5.
            // It is rounded to float at each generation, not just at the end, so that the rounding
            // matches that of stored floats.
            genAvg[size_t(i)] = float((genAvg[size_t(s)] + genAvg[size_t(d)]) * 0.5 + 1.0);
        }
    }

    // Gives the value by definition for an individual, a family or a litter. The kinds share the
    // formulas because each record has a sire and a dam: what a family gets from its pair is what
    // an offspring of that pair gets. The code must be one the kind has a column for, since some
    // cases cast the record to a single kind.
    double Value(ERecordType type, int r, quint32 code) const
    {
        const auto* record = static_cast<const CRecordWithParents*>(set.Record(type, r));
        const qint32 s = record->SireNumber();
        const qint32 d = record->DamNumber();
        const bool individual = type == RecordTypeIndividual;
        // A family has no date of its own, so its date stays invalid and the age functions return
        // an empty span for it.
        const CCmnDate date = individual ? Individual(r)->DateOfBirth()
                            : type == RecordTypeLitter ? static_cast<const CRecordLitter*>(record)->DateOfBirth()
                                                       : CCmnDate();
        // A family exists only for a pair with both parents known; 0 means none, and
        // FamilyChildren counts 0 for it.
        const qint32 family = s && d ? set.FindFamilyOfParents(s, d) : 0;
        switch (code) {
        // The larger parent number is nonzero as soon as one parent is known, and any known
        // individual has at least 1 in genMax. So the test tells founders, with value 1, from the
        // rest. For parents at 2 and 2 the value is 3.
        case 0x470000: return genMax[size_t(qMax(s, d))] > 0 ? qMax(genMax[size_t(s)], genMax[size_t(d)]) + 1 : 1;
        case 0x480000: return float((genAvg[size_t(s)] + genAvg[size_t(d)]) * 0.5 + 1.0);
        case 0x4A0000: return Age(CCmnDate::PeriodBetween(date, Individual(r)->DateOfDeath()));
        case 0x4B0000:
            // An individual counted as dead has no age if living, which is an empty span and not
            // an age of 0.
            return Age(Individual(r)->IsDead() ? CCmnDateSpan() : CCmnDate::PeriodBetween(date, CCmnDate::CurrentDate()));
        // Both codes go through the same list and differ in which birth they keep: 0x4C0000 the
        // earliest, 0x4D0000 the latest. Children without a valid date, or not born after the
        // record's own date, are passed over. If none is left the age is empty.
        case 0x4C0000: case 0x4D0000: {
            CCmnDate kept;
            for (qint32 child : record->OffspringList(OffspringAll)) {
                const CCmnDate birth = Individual(child)->DateOfBirth();
                if (date.IsValid() && birth.IsValid() && Earlier(date, birth)
                    && (!kept.IsValid() || (code == 0x4C0000 ? Earlier(birth, kept) : Earlier(kept, birth))))
                    kept = birth;
            }
            return Age(kept.IsValid() ? CCmnDate::PeriodBetween(date, kept) : CCmnDateSpan());
        }
        // The midpoint of the two parents' ages at the birth, asked for only if both parents are
        // known.
        case 0x490000:
            return Age(s && d ? CCmnDateSpan::Midpoint(ParentAge(s, date), ParentAge(d, date)) : CCmnDateSpan());
        case 0x4E0000: return Age(ParentAge(s, date));
        case 0x4F0000: return Age(ParentAge(d, date));
        // The four codes lie 0x10000 apart, so the difference shifted by 16 is the number of the
        // offspring list: 0x420000 gives list 2.
        case 0x400000: case 0x410000: case 0x420000: case 0x430000:
            return record->OffspringList(EOffspringList((code - 0x400000) >> 16)).size();
        case 0x450000: return individual ? Individual(r)->FamilyList().size() : 0;
        case 0x460000:
            // For anything but an individual the record is cast to a family, so this must not be
            // asked of a litter.
            return individual ? Individual(r)->LitterList().size() : static_cast<const CRecordFamily*>(record)->LitterList().size();
        // Common children are in both parents' counts and are taken off once, then the individual
        // itself. For individual 3 of SmallFixture that is 2 + 2 - 2 - 1 = 1, its full sister 4.
        case 0x700:
            return s || d ? Children(s) + Children(d) - (s && d ? FamilyChildren(family) : 0) - 1 : 0;
        // The maximum keeps the value at 0 when the pair has no offspring, where the count minus
        // one would be -1.
        case 0x701: return s && d ? qMax(FamilyChildren(family) - 1, 0) : 0;
        // Littermates share both parents and the date of birth, so without all three there is no
        // litter to look up and the value is 0. The individual itself is taken off the litter's
        // count.
        case 0x702: {
            const qint32 litter = s && d && date.IsValid() ? set.FindLitterOfParents(s, d, date) : 0;
            return litter ? set.LitterRecord(litter)->OffspringList(OffspringAll).size() - 1 : 0;
        }
        case 0x703: return HalfSiblingsOf(set, r).size();
        case 0x704: return s ? Children(s) - 1 : 0;
        case 0x705: return d ? Children(d) - 1 : 0;
        case 0x500000:
        case 0x510000: {
            // A family's and a litter's values are those of the offspring of their pair.
            const auto& values = code == 0x500000 ? F : A;
            // The arrays hold doubles, the record a float; without the rounding an exact
            // comparison would fail for values a float can't hold.
            if (individual)
                return float(values[size_t(r)]);
            // Full siblings have the same parents and thus the same values, so the first offspring
            // speaks for the pair. An empty list gives member 0, whose entry is 0.
            const qint32 member = set.FamilyRecord(type == RecordTypeFamily ? r : set.FindFamilyOfParents(s, d))
                                      ->OffspringList(OffspringAll).value(0);
            return float(values[size_t(member)]);
        }
        // Of kDerivedCodes only 0x520000 ends here, and CompareWithDefinitions leaves it out.
        default: return -1.0;
        }
    }

private:
    const CRecordIndividual* Individual(int i) const { return set.IndividualRecord(i); }
    // Orders dates by their first day and, where that is the same, by their last. It is strict:
    // two equal dates are not earlier either way, so a birth on the same date gives no age.
    static bool Earlier(const CCmnDate& a, const CCmnDate& b)
    {
        return a.FirstDay() < b.FirstDay() || (a.FirstDay() == b.FirstDay() && a.LastDay() < b.LastDay());
    }
    // Ages are compared as the raw word of the span, which makes an empty span comparable like any
    // other value. StoredValue has to return the same word.
    static double Age(CCmnDateSpan span) { return span.Word(); }
    // The parent's age at the given date, or an empty span if the parent, its birth or the date is
    // unknown or the parent was not born before the date.
    CCmnDateSpan ParentAge(qint32 parent, const CCmnDate& date) const
    {
        if (!parent || !date.IsValid())
            return CCmnDateSpan();
        const CCmnDate birth = Individual(parent)->DateOfBirth();
        return birth.IsValid() && Earlier(birth, date) ? CCmnDate::PeriodBetween(birth, date) : CCmnDateSpan();
    }
    // Unknown parents count no children, and number 0 is never looked up as a record.
    int Children(qint32 parent) const { return parent ? Individual(parent)->OffspringList(OffspringAll).size() : 0; }
    int FamilyChildren(qint32 family) const
    {
        return family ? set.FamilyRecord(family)->OffspringList(OffspringAll).size() : 0;
    }

    // Held by reference, so the record set must outlive this object.
    const CRecordSet& set;
    const int n;
    std::vector<double> F;
    std::vector<double> A;
    std::vector<qint32> genMax;
    std::vector<float> genAvg;
};

// The value of a record's property as its getter reads it, in the units of CDefinedValues; NaN in error.
double StoredValue(const CRecordSet& set, ERecordType type, int r, quint32 code)
{
    const CRecordPropertyValues& values = set.Record(type, r)->PropertyValues();
    const int index = set.PropertyTable(type).IndexOfCode(code);
    const ERecordPropertyState state = GetPropertyState(values, index);
    if (state != PropertyStatePresent && state != PropertyStateNone)
        return std::numeric_limits<double>::quiet_NaN();
    switch (set.PropertyTable(type).DefinitionAt(index).valueType) {
    case PropertyTypeFloat: return GetPropertyFloat(values, index);
    case PropertyTypeAge: return GetPropertyAge(values, index).Word();
    default: return GetPropertyInt32(values, index);
    }
}

// Every derived value of the kinds that the pass computes, against its definition; the first mismatch.
QString CompareWithDefinitions(const CRecordSet& set)
{
    const CDefinedValues defined(set);
    // Counted so that the comparison can't succeed by having found nearly nothing to compare, for
    // instance because columns were missing.
    int compared = 0;
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
        for (quint32 code : kDerivedCodes) {
            // Not each kind has a column for each code, and the index of a missing one must not be
            // used.
            if (code == 0x520000 || !set.PropertyTable(type).HasCode(code))
                continue;
            // Listing half siblings costs the square of the offspring counts: a sample of them.
            const int step = code == 0x703 ? 97 : 1;
            // With step 97 the records are 1, 98, 195 and so on, which makes 207 of 20,000
            // individuals.
            for (int r = 1; r <= set.RecordCount(type); r += step) {
                const double stored = StoredValue(set, type, r, code);
                const double expected = defined.Value(type, r, code);
                ++compared;
                // Written as a negated equality because NaN equals nothing: a value in error or
                // still waiting counts as a mismatch whatever is expected.
                if (!(stored == expected))
                    return QStringLiteral("kind %1 record %2 code %3: %4, by definition %5")
                        .arg(type).arg(r).arg(code, 0, 16).arg(stored).arg(expected);
            }
        }
    }
    return compared > 100000 ? QString() : QStringLiteral("only %1 values").arg(compared);
}

// The position in TextIds is the record number. An identifier that is not there gives -1, so
// callers must ask for one that exists. Numbers change when the records are reordered and have to
// be looked up again.
qint32 NumberOfId(const CRecordSet& set, const QString& id)
{
    return set.TextIds().indexOf(id);
}

// Founders 1 and 2, their offspring 3 and 4 (one litter), 5 of 3 x 4.
QVector<CTestIndividual> SmallFixture()
{
    // Parents are given by their place in this list, counted from 1, with 0 for unknown. Because 3
    // and 4 are full siblings, 5 has an inbreeding coefficient of 0.25, and its highest generation
    // number is 3. Several tests rely on these figures.
    return {{0, 0, IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()},
            {0, 0, IndividualFemaleGiven, Day(1, 1, 2000), CCmnDate()},
            {1, 2, IndividualMaleGiven, Day(1, 1, 2003), CCmnDate()},
            {1, 2, IndividualFemaleGiven, Day(1, 1, 2003), CCmnDate()},
            {3, 4, 0, Day(1, 1, 2006), CCmnDate()}};
}

// Stands in for an analysis of individuals: it checks that every record it reads has its kind's layout.
class CLayoutCheckStep : public CRecordSetWorkItemStep
{
public:
    explicit CLayoutCheckStep(qint32 newIndividual)
        : individual(newIndividual)
    {
    }

    // Only notes whether the record's values point to the set's present table; an individual still
    // in the layout from before the change would have another one. The verdict waits in the step
    // until DeliverResults.
    void Work(CRecordSet* recordSet, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64,
              quint64*) override
    {
        consistent = recordSet->IndividualRecord(individual)->PropertyValues().Table()
                     == &recordSet->IndividualPropertyTable();
    }

    // Puts the verdict into the item's state, from where a later RequestWork for the same request
    // returns it.
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType, qint32, ETask, const CRecordSetWorkRequestPtr&,
                        qint64, void*, qint64, quint64*) override
    {
        auto* results = new CRecordSetExtendedWorkResults_Bool;
        results->value = consistent;
        state->results = CRecordSetExtendedWorkResultsPtr(results);
    }

    qint32 individual;
    bool consistent = false;
};

// Makes one step for each record of the request, so a request for two records counts as two units
// of work in the queue.
class CLayoutCheckState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;

    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr& request, int,
                                       int subStep) override
    {
        // The sub-step is the index into the requested records: for {3, 5}, sub-step 0 checks
        // individual 3 and sub-step 1 individual 5.
        return new CLayoutCheckStep(request->recordIds.value(subStep));
    }
};

// Has the signature the registry of work item states expects, so that the queue creates the
// checking state in place of a descendants analysis.
CRecordSetWorkItemState* CreateLayoutCheckState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                                const CRecordSetWorkRequestPtr&)
{
    return new CLayoutCheckState(recordSet);
}

} // namespace

// Stands in for a pane that asks for an analysis and is told when it is ready.
class CLayoutRequester : public QObject
{
    Q_OBJECT

public:
    QVector<quint32> completed;

    // Makes a new hint on each call, with this object as the receiver. The slot is given by name,
    // so it must stay declared as a slot and keep that name.
    CRecordSetWorkPriorityHintPtr Hint()
    {
        auto* hint = new CRecordSetWorkPriorityHint;
        hint->SetReceiver(this, "Slot_WorkCompleted");
        hint->SetRecordType(RecordTypeIndividual);
        hint->SetIdPairs({{0, 0}});
        hint->SetTask(TaskDescendants);
        return CRecordSetWorkPriorityHintPtr(hint);
    }

public slots:
    // Keeps the discriminators in order of arrival: one notification for the test's request gives
    // {7}, a repeated one would give {7, 7}.
    void Slot_WorkCompleted(ERecordType, int, ETask, quint32 discriminator) { completed.append(discriminator); }
};

class TestConfigureRecordSet : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and for each data row, so
    // each run starts with a new global terminology.
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }
    void fullPass();
    void partialPassRecomputesOnlyItsGroups();
    void livingStatus_data();
    void livingStatus();
    void workBuffer_data();
    void workBuffer();
    void cancelAtEachStep();
    void inbreedingOutOfMemory();
    void statisticsColumnsFollowTheSettings_data();
    void statisticsColumnsFollowTheSettings();
    void statisticsOfAnEarlierVersionTakeZeroAsAValue();
    void requestsInThePassAreQueuedAfterIt_data();
    void requestsInThePassAreQueuedAfterIt();
    void parentListedAfterOffspring();
    void shuffledPedigreePutParentsFirst();
    void passMatchesTheDefinitions();
};

// Checks a full pass against figures worked out by hand for SmallFixture, then that a second,
// partial pass which disables columns keeps the other values.
void TestConfigureRecordSet::fullPass()
{
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    CWorkProgressPacer pacer(nullptr);
    // The statistics records are made before the pass, when the table has no count columns yet, to
    // see that the pass fills the counts of records already there.
    QVERIFY(BuildStatsRecords(set, 3, CCmnBitArray(), false, pacer));
    DocumentGeneralSettings general;
    const CConfigureRecordSetResult result = ConfigureRecordSet(set, general, FullOptions());
    QVERIFY(!result.cancelled);
    QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
    const QStringList stranded = StrandedValues(set);
    QVERIFY2(stranded.isEmpty(), qPrintable(stranded.join(QLatin1Char('\n'))));
    QCOMPARE(Float(set, 5, 0x500000), 0.25f);
    QCOMPARE(Int(set, 5, 0x470000), 3);
    // Individuals 3 and 4 share both parents and the date of birth, so each is the other's only
    // full sibling and only littermate.
    QCOMPARE(Int(set, 3, 0x701), 1);
    QCOMPARE(Int(set, 3, 0x702), 1);
    QCOMPARE(Int(set, 1, 0x400000), 2);
    // Pedigree analysis is the work engine's: it waits for it.
    QCOMPARE(State(set, RecordTypeIndividual, 5, 0x520000), PropertyStateAwaiting);
    QVERIFY(set.StatsPropertyTable().HasCode(0x10000));
    // Statistics records made before their count columns existed get their counts with the columns.
    QCOMPARE(set.StatsCount(), 4); // 2000, 2003, 2006 and the whole population
    QCOMPARE(GetPropertyInt32(set.StatsRecord(4)->PropertyValues(), set.StatsPropertyTable().IndexOfCode(0x10000)), 5);

    // A litter carries the coefficient of its pair's offspring, so the litter of 5 shows the same
    // 0.25 as 5 itself.
    QVERIFY(set.LitterPropertyTable().HasCode(0x500000));
    QCOMPARE(GetPropertyFloat(set.LitterRecord(set.IndividualRecord(5)->LitterNumber())->PropertyValues(),
                              set.LitterPropertyTable().IndexOfCode(0x500000)), 0.25f);

    // Disabling a column removes it, except the ones that stay whatever the columns say.
    CConfigureRecordSetOptions options = FullOptions();
    options.full = false;
    // An empty list of enabled columns doesn't take columns away: 0x701 is still there with its
    // value after the pass. Only those in the disabled list can go.
    options.enabled.clear();
    // 0x703 has to disappear, while 0x500000 is one of the columns that stay, and it must keep its
    // value too.
    options.disabled = {{RecordTypeIndividual, 0x703}, {RecordTypeIndividual, 0x500000}, {RecordTypeIndividual, 40}};
    QVERIFY(!ConfigureRecordSet(set, general, options).cancelled);
    QVERIFY(!set.IndividualPropertyTable().HasCode(0x703));
    QVERIFY(set.IndividualPropertyTable().HasCode(0x500000));
    QCOMPARE(Float(set, 5, 0x500000), 0.25f);
    QCOMPARE(Int(set, 3, 0x701), 1);
}

// Plants values that a computation would not give, then runs partial passes: a planted value that
// survives was not recomputed, one that is replaced was.
void TestConfigureRecordSet::partialPassRecomputesOnlyItsGroups()
{
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    DocumentGeneralSettings general;
    general.AssumeDeadAtAge = 0;
    QVERIFY(!ConfigureRecordSet(set, general, FullOptions()).cancelled);
    // Values as a stored document would bring them back; the pass must keep what it is not asked to redo.
    CRecordPropertyValues& values = set.IndividualRecord(5)->PropertyValues();
    // By its definition the value is 3, so 77 shows afterwards whether the pass left the property
    // alone.
    SetPropertyInt32(values, set.IndividualPropertyTable().IndexOfCode(0x470000), 77);
    SetPropertyState(values, set.IndividualPropertyTable().IndexOfCode(0x4B0000), PropertyStateNone);
    // The deduced death contradicts the state wanted below: the pass has to take the assumption
    // back before it computes the age if living, which a dead individual doesn't have.
    set.IndividualRecord(5)->SetFlags(set.IndividualRecord(5)->Flags() | IndividualDeadDeduced);

    CConfigureRecordSetOptions options = FullOptions();
    options.full = false;
    // Neither group is that of the highest generation, so the 77 has to stay.
    options.groups = {{RecordTypeIndividual, 0x04000000}, {RecordTypeIndividual, PropertyGroupAgeIfLiving}};
    QVERIFY(!ConfigureRecordSet(set, general, options).cancelled);
    QCOMPARE(Int(set, 5, 0x470000), 77);
    QVERIFY(!set.IndividualRecord(5)->IsDead());
    QCOMPARE(State(set, RecordTypeIndividual, 5, 0x4B0000), PropertyStatePresent);
    QVERIFY(StrandedValues(set).isEmpty());

    // A recomputed generation group takes the families and litters along.
    options.groups = {{RecordTypeIndividual, PropertyGroupGenerationMax}};
    QVERIFY(!ConfigureRecordSet(set, general, options).cancelled);
    // Now that its own group is asked for, 77 gives way to the computed 3.
    QCOMPARE(Int(set, 5, 0x470000), 3);
}

// In "young" and "old" the setting for unknown cases says the opposite of what the age does, so
// the rows show that a known age decides first. A recorded status outweighs both and gets no
// assumption flag; an assumption from before is made anew.
void TestConfigureRecordSet::livingStatus_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<int>("bornYearsAgo"); // -1: no date of birth
    QTest::addColumn<bool>("litters");
    QTest::addColumn<bool>("deadIfUnknown");
    QTest::addColumn<bool>("dead");
    QTest::addColumn<quint32>("assumed");

    const quint32 deadAssumed = IndividualDeadDeduced;
    const quint32 aliveAssumed = IndividualAliveDeduced;
    QTest::newRow("young") << 0u << 3 << true << true << false << aliveAssumed;
    QTest::newRow("old") << 0u << 30 << true << false << true << deadAssumed;
    QTest::newRow("recorded alive stays") << quint32(IndividualAliveGiven) << 30 << true << true << false << 0u;
    QTest::newRow("recorded dead stays") << quint32(IndividualDeadGiven) << 3 << true << false << true << 0u;
    QTest::newRow("no date, assumed dead") << 0u << -1 << true << true << true << deadAssumed;
    QTest::newRow("no date, assumed alive") << 0u << -1 << true << false << false << aliveAssumed;
    QTest::newRow("ages unused without litters") << 0u << 30 << false << false << false << aliveAssumed;
    QTest::newRow("old assumption replaced") << quint32(IndividualDeadDeduced) << 3 << true << false << false << aliveAssumed;
}

void TestConfigureRecordSet::livingStatus()
{
    QFETCH(quint32, flags);
    QFETCH(int, bornYearsAgo);
    QFETCH(bool, litters);
    QFETCH(bool, deadIfUnknown);
    QFETCH(bool, dead);
    QFETCH(quint32, assumed);
    // Dates of birth are set relative to the present year, so that the rows keep their meaning as
    // time passes.
    const int year = QDate::currentDate().year();
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, {{0, 0, flags, bornYearsAgo < 0 ? CCmnDate() : Day(1, 1, year - bornYearsAgo), CCmnDate()}})
                .isEmpty());
    // The flags are set once more after the building, so that the pass starts from exactly those
    // of the row.
    set.IndividualRecord(1)->SetFlags(flags);
    set.SetHasLitters(litters);
    DocumentGeneralSettings general;
    // The ages of the rows, 3 and 30 years, lie well to either side of the limit, so the day of
    // the year on which the test runs doesn't matter.
    general.AssumeDeadAtAge = 10;
    general.AssumeDeadAtAgeUnit = 2;
    general.AssumeDeadIfOtherwiseUnknown = deadIfUnknown;
    QVERIFY(!ConfigureRecordSet(set, general, FullOptions()).cancelled);
    QCOMPARE(set.IndividualRecord(1)->IsDead(), dead);
    // Both assumption bits are compared together: an assumed status must have exactly its own bit,
    // a recorded one neither.
    QCOMPARE(set.IndividualRecord(1)->Flags() & (IndividualDeadDeduced | IndividualAliveDeduced), assumed);
}

void TestConfigureRecordSet::workBuffer_data()
{
    QTest::addColumn<qint64>("available"); // memory available, in parts of the request
    QTest::addColumn<qint64>("obtained");  // size obtained, in parts of the request: 0 none

    // Half of the memory available may go to the buffer.
    QTest::newRow("granted") << qint64(4) << qint64(1);
    // A quarter of the 2 MiB requested is available, that is 512 KiB. Half of it may be used,
    // which is 256 KiB or an eighth of the request.
    QTest::newRow("capped by the memory available") << qint64(-4) << qint64(-8);
    QTest::newRow("nothing available") << qint64(0) << qint64(0);
}

void TestConfigureRecordSet::workBuffer()
{
    QFETCH(qint64, available);
    QFETCH(qint64, obtained);
    // A part p > 0 is p times the request, p < 0 the request divided by -p.
    const qint64 requested = qint64(2) << 20;
    // For example, part(4) is 8 MiB, part(-8) is 256 KiB and part(0) is 0. Zero needs its own
    // branch, as it would otherwise be a divisor.
    auto part = [requested](qint64 p) { return p > 0 ? requested * p : p < 0 ? requested / -p : 0; };
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    DocumentGeneralSettings general;
    general.LargeBufferSize = 2;
    CRecordSetWorkBuffer buffer;
    CConfigureRecordSetOptions options = FullOptions();
    options.workBuffer = &buffer;
    options.memoryAvailable = part(available);
    const CConfigureRecordSetResult result = ConfigureRecordSet(set, general, options);
    QCOMPARE(qint64(buffer.Size()), part(obtained));
    // The set's compute settings must name the size obtained, not the size requested, since the
    // two differ when memory is short.
    QCOMPARE(set.ComputeSettings().workBufferSize, buffer.Size());
    QStringList expected;
    if (obtained == 0)
        expected << QStringLiteral("Unable to allocate work buffer of %1; some operations will be unavailable")
                        .arg(CmnFormatMegabytes(requested));
    else if (obtained != 1)
        expected << QStringLiteral("Unable to allocate work buffer of %1; using %2")
                        .arg(CmnFormatMegabytes(requested), CmnFormatMegabytes(buffer.Size()));
    QCOMPARE(result.messages, expected);
    if (obtained == 1) {
        // The same size again: the buffer stays, without a message.
        const void* data = buffer.Data();
        // The data pointer is compared as well as the messages, because a buffer freed and
        // allocated again would also give no message.
        QVERIFY(ConfigureRecordSet(set, general, options).messages.isEmpty());
        QCOMPARE(buffer.Data(), data);
    }
}

// Cancels a pass at each of its steps in turn. Wherever it stops, no value may be left waiting for
// a computation that nobody will do.
void TestConfigureRecordSet::cancelAtEachStep()
{
    QVector<int> steps;
    {
        // A first, undisturbed pass over the same pedigree lists the step numbers, so the test
        // follows the pass when steps are added or removed.
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(5, 300)).isEmpty());
        CConfigureRecordSetOptions options = FullOptions();
        options.onStep = [&steps](int step) { steps.append(step); };
        QVERIFY(!ConfigureRecordSet(set, DocumentGeneralSettings(), options).cancelled);
    }
    // Makes sure the hook was called, since with an empty list the loop below would check nothing.
    QVERIFY(steps.size() > 30);
    for (int cancelStep : steps) {
        // A new set for each step: a cancelled pass has already changed the records, and the next
        // cancellation would no longer start from the same state.
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(5, 300)).isEmpty());
        std::atomic<bool> abandon{false};
        CConfigureRecordSetOptions options = FullOptions();
        options.abandon = &abandon;
        // The flag is raised from within the pass as the step is announced. The pass must notice
        // it even at the last step, as each result is expected to be cancelled.
        options.onStep = [&abandon, cancelStep](int step) {
            if (step == cancelStep)
                abandon = true;
        };
        const CConfigureRecordSetResult result = ConfigureRecordSet(set, DocumentGeneralSettings(), options);
        QVERIFY2(result.cancelled, qPrintable(QString::number(cancelStep)));
        const QStringList stranded = StrandedValues(set);
        QVERIFY2(stranded.isEmpty(), qPrintable(QStringLiteral("step %1: %2").arg(cancelStep).arg(stranded.value(0))));
    }
}

void TestConfigureRecordSet::inbreedingOutOfMemory()
{
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    char buffer[64];
    // An arena of 64 bytes can't hold the work arrays for the coefficients, so the computation
    // fails for lack of memory while the rest of the pass goes on.
    WorkBufferArena arena(buffer, sizeof buffer);
    CConfigureRecordSetOptions options = FullOptions();
    options.inbreedingArena = &arena;
    const CConfigureRecordSetResult result = ConfigureRecordSet(set, DocumentGeneralSettings(), options);
    QVERIFY(!result.cancelled);
    // One message for the whole failure, not one for each individual.
    QVERIFY2(result.messages.size() == 1, qPrintable(result.messages.join(QLatin1Char('\n'))));
    // The founders' 0 needs no work array; every other coefficient is unknown, not 0.
    for (int i = 3; i <= 5; ++i)
        QCOMPARE(State(set, RecordTypeIndividual, i, 0x500000), PropertyStateError);
    // The ancestral value is made from the coefficients of the parents 3 and 4, which are in
    // error, so the error has to pass on. The same goes for the family, which takes the value of
    // its offspring.
    QCOMPARE(State(set, RecordTypeIndividual, 5, 0x510000), PropertyStateError);
    QCOMPARE(State(set, RecordTypeFamily, set.IndividualRecord(5)->FamilyNumber(), 0x500000), PropertyStateError);
    QVERIFY(StrandedValues(set).isEmpty());
}

// Each row gives the settings and the column codes expected for two columns, in table order. The
// offspring list repeats the parts of the inbreeding list four times, with the code one higher
// each time: by default 9 codes become 36, for median and variance 3 become 12.
void TestConfigureRecordSet::statisticsColumnsFollowTheSettings_data()
{
    QTest::addColumn<bool>("range");
    QTest::addColumn<bool>("mean");
    QTest::addColumn<bool>("standardDeviation");
    QTest::addColumn<bool>("median");
    QTest::addColumn<bool>("variance");
    QTest::addColumn<bool>("mode");
    QTest::addColumn<QVector<quint32>>("inbreedingCodes");
    QTest::addColumn<QVector<quint32>>("offspringCodes");

    QTest::newRow("defaults") << true << true << true << false << false << false
                              << QVector<quint32>{0x500100, 0x500104, 0x500108, 0x500200, 0x500204, 0x500208,
                                                  0x500300, 0x500600, 0x50000C}
                              << QVector<quint32>{0x400100, 0x400104, 0x400108, 0x400200, 0x400204, 0x400208,
                                                  0x400300, 0x400600, 0x40000C, 0x400101, 0x400105, 0x400109,
                                                  0x400201, 0x400205, 0x400209, 0x400301, 0x400601, 0x40000D,
                                                  0x400102, 0x400106, 0x40010A, 0x400202, 0x400206, 0x40020A,
                                                  0x400302, 0x400602, 0x40000E, 0x400103, 0x400107, 0x40010B,
                                                  0x400203, 0x400207, 0x40020B, 0x400303, 0x400603, 0x40000F};
    QTest::newRow("median and variance") << false << false << false << true << true << false
                                         << QVector<quint32>{0x500700, 0x500400, 0x50000C}
                                         << QVector<quint32>{0x400700, 0x400400, 0x40000C, 0x400701, 0x400401,
                                                             0x40000D, 0x400702, 0x400402, 0x40000E, 0x400703,
                                                             0x400403, 0x40000F};
    // Inbreeding has no mode: nothing of it is left to show.
    QTest::newRow("mode only") << false << false << false << false << false << true << QVector<quint32>{}
                               << QVector<quint32>{0x400500, 0x40000C, 0x400501, 0x40000D, 0x400502, 0x40000E,
                                                   0x400503, 0x40000F};
}

void TestConfigureRecordSet::statisticsColumnsFollowTheSettings()
{
    QFETCH(bool, range);
    QFETCH(bool, mean);
    QFETCH(bool, standardDeviation);
    QFETCH(bool, median);
    QFETCH(bool, variance);
    QFETCH(bool, mode);
    QFETCH(QVector<quint32>, inbreedingCodes);
    QFETCH(QVector<quint32>, offspringCodes);

    CRecordSet set;
    InstallWorkQueue(set);
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    DocumentGeneralSettings general;
    general.MinMax = range;
    general.Mean = mean;
    general.StandardDeviation = standardDeviation;
    general.Median = median;
    general.Variance = variance;
    general.Mode = mode;
    const CConfigureRecordSetResult result = ConfigureRecordSet(set, general, FullOptions());
    QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
    // The vectors are compared as they come, so the order of the columns counts as well as which
    // ones there are.
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeStats, PropertyGroupStatistics | 0x500000), inbreedingCodes);
    QCOMPARE(set.PropertyCodesOfGroup(RecordTypeStats, PropertyGroupStatistics | 0x400000), offspringCodes);
    // The statistics table holds exactly the counts and the statistics of the individuals' columns.
    QVector<quint32> expected{0x10000, 0x10001, 0x10002, 0x10003};
    for (quint32 code : set.IndividualPropertyTable().Codes()) {
        // Individuals' codes outside this range, such as 0x700, are left out, as no statistics are
        // expected for them.
        if (code >= 0x400000 && code <= 0x1FFFFFF)
            expected += set.PropertyCodesOfGroup(RecordTypeStats, PropertyGroupStatistics | (code & PropertyCodeGroupMask));
    }
    QVector<quint32> held = set.StatsPropertyTable().Codes();
    std::sort(expected.begin(), expected.end());
    // Columns whose codes fall in the same group would add that group's statistics more than once.
    // Removing repeats needs the list sorted first.
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::sort(held.begin(), held.end());
    // Equality of the sorted lists finds a missing column as well as one too many.
    QCOMPARE(held, expected);
    for (quint32 code : inbreedingCodes + offspringCodes)
        QVERIFY(set.StatsPropertyTable().HasCode(code));
}

// A document saved by an earlier version holds the statistics of counts and the statistics records' counts defined
// with zero as no value: a standard deviation of equal counts and a period without animals of unknown sex read as
// blanks. Opened, its statistics are defined anew and hold 0 as a figure.
void TestConfigureRecordSet::statisticsOfAnEarlierVersionTakeZeroAsAValue()
{
    CRecordSet set;
    InstallWorkQueue(set);
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    DocumentGeneralSettings general;
    QVERIFY(!ConfigureRecordSet(set, general, FullOptions()).cancelled);
    // The standard deviation of one of the count columns, used both to build the old layout and to
    // check the new one.
    constexpr quint32 deviation = FamilyCountCode | StatisticPartStandardDeviation | 2;
    CRecordPropertyTable earlier;
    for (const CRecordPropertyDefinition& definition : set.StatsPropertyTable().Definitions()) {
        // Only these definitions get the old option; the others are copied unchanged, so the
        // layouts differ in nothing else.
        const bool counts = definition.code == deviation || (definition.code & PropertyCodeGroupMask) == StatsCountCode;
        AddPropertyDefinition(earlier, definition.code, definition.valueType, definition.heading,
                              definition.displayFormat,
                              counts ? PropertyOptionZeroIsUnset | PropertyOptionComputed : definition.options);
    }
    // The layout can be computed only after the last definition has been added, and RelayRecords
    // below needs it finished.
    ComputePropertyLayout(earlier);
    QString error;
    QVERIFY2(RelayRecords(set, RecordTypeStats, earlier, {}, &error), qPrintable(error));
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(BuildStatsRecords(set, 3, CCmnBitArray(), false, pacer));

    CConfigureRecordSetOptions options = FullOptions();
    // A partial pass without groups, as nothing asks for the statistics to be redone: the old
    // definitions alone must be enough to have them replaced.
    options.full = false;
    QVERIFY(!ConfigureRecordSet(set, general, options).cancelled);
    for (const CRecordPropertyDefinition& definition : set.StatsPropertyTable().Definitions()) {
        QVERIFY2(!(definition.options & PropertyOptionZeroIsUnset),
                 qPrintable(QStringLiteral("%1 takes 0 for no value").arg(definition.code, 0, 16)));
    }
    // The records are made again so that their counts are written under the new definitions.
    QVERIFY(BuildStatsRecords(set, 3, CCmnBitArray(), false, pacer));
    // The period of 2000 holds a male and a female.
    CRecordPropertyValues& period = set.StatsRecord(1)->PropertyValues();
    const int unknown = set.StatsPropertyTable().IndexOfCode(StatsUnknownSexCountCode);
    QCOMPARE(GetPropertyState(period, unknown), PropertyStatePresent);
    QCOMPARE(GetPropertyInt32(period, unknown), 0);
    // Under the old definition a 0 written here would read back as no value; now it has to be a
    // value that is present.
    SetPropertyDoubleByCode(period, deviation, 0.0);
    QCOMPARE(GetPropertyState(period, set.StatsPropertyTable().IndexOfCode(deviation)), PropertyStatePresent);
}

// A request for two records makes two units of work. Removing only the hint leaves the work to be
// done but nobody to tell; removing the request or all the requester's work leaves nothing.
void TestConfigureRecordSet::requestsInThePassAreQueuedAfterIt_data()
{
    QTest::addColumn<QString>("inThePass");
    QTest::addColumn<qint64>("unitsAfter");
    QTest::addColumn<bool>("notified");
    QTest::newRow("request") << "" << qint64(2) << true;
    QTest::newRow("request, then its hint removed") << "unhint" << qint64(2) << false;
    QTest::newRow("request, then the request removed") << "remove" << qint64(0) << false;
    QTest::newRow("request, then the requester's work removed") << "removeall" << qint64(0) << false;
}

void TestConfigureRecordSet::requestsInThePassAreQueuedAfterIt()
{
    QFETCH(QString, inThePass);
    QFETCH(qint64, unitsAfter);
    QFETCH(bool, notified);

    // From here on the queue builds the layout check for this task, so running the queued work
    // tests the order of events and not an analysis.
    RegisterWorkItemStateCreator(TaskDescendants, &CreateLayoutCheckState);
    CRecordSet set;
    CRecordSetWorkQueue& queue = InstallWorkQueue(set);
    QVERIFY(BuildTestPedigree(set, SmallFixture()).isEmpty());
    const quint8 tag = quint8(set.RegisterRequesterTag(QStringLiteral("pane")));
    auto* newRequest = new CRecordSetWorkRequest;
    newRequest->recordIds = {3, 5};
    newRequest->discriminator = 7;
    const CRecordSetWorkRequestPtr request(newRequest);
    CLayoutRequester requester;
    CConfigureRecordSetOptions options = FullOptions();
    // The individuals' layout changes in step 5; the request comes from the step before the change and has
    // to wait until every record has its new layout.
    qint64 unitsInThePass = -1;
    options.onStep = [&](int step) {
        if (step != 5)
            return;
        // Must return no results, since nothing has been computed yet. The outstanding units read
        // right after it must be 0: the request is held back until the pass is over.
        QVERIFY(!queue.RequestWork(tag, RecordTypeIndividual, TaskDescendants, request, 0, requester.Hint()));
        unitsInThePass = queue.OutstandingWorkUnits();
        if (inThePass == QLatin1String("unhint"))
            queue.SetWorkPriorityHint(tag, {});
        else if (inThePass == QLatin1String("remove"))
            QVERIFY(queue.RemoveRequestedWork(tag, RecordTypeIndividual, TaskDescendants, request));
        else if (inThePass == QLatin1String("removeall"))
            queue.RemoveAllWorkItems(tag);
    };
    const CConfigureRecordSetResult result = ConfigureRecordSet(set, DocumentGeneralSettings(), options);
    QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
    QCOMPARE(unitsInThePass, qint64(0));
    QCOMPARE(queue.OutstandingWorkUnits(), unitsAfter);

    // Each outstanding unit is run by this one call, and the return value is the number run.
    QCOMPARE(queue.RunQueuedWork(), int(unitsAfter));
    // The notification reaches the requester through the event loop, so the events must be
    // processed before its list is compared.
    QCoreApplication::processEvents();
    QCOMPARE(requester.completed, notified ? QVector<quint32>{7} : QVector<quint32>());
    if (unitsAfter == 0)
        return;
    // Asked again after the work is done, the same request now returns the results at once. Their
    // value tells whether the step found the record in the set's present layout.
    const auto results = queue.RequestWork(tag, RecordTypeIndividual, TaskDescendants, request, 0, requester.Hint());
    QVERIFY(results);
    QVERIFY(static_cast<const CRecordSetExtendedWorkResults_Bool&>(*results).value);
    // Takes back the hint that names the requester before the requester goes out of scope.
    queue.SetWorkPriorityHint(tag, {});
}


// X (I1) is the offspring of P (I7), a son of the full siblings I4 and I5, and of I6, their full sister;
// listed first, X comes before both of its parents.
void TestConfigureRecordSet::parentListedAfterOffspring()
{
    // No individual has a date, so the order can only come from the parent links.
    const CCmnDate none;
    const QVector<CTestIndividual> pedigree{
        {7, 6, IndividualFemaleGiven, none, none}, {0, 0, IndividualMaleGiven, none, none},
        {0, 0, IndividualFemaleGiven, none, none}, {2, 3, IndividualMaleGiven, none, none},
        {2, 3, IndividualFemaleGiven, none, none}, {2, 3, IndividualFemaleGiven, none, none},
        {4, 5, IndividualMaleGiven, none, none}};
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, pedigree).isEmpty());
    QVERIFY(!set.ParentsBeforeOffspring());
    DocumentGeneralSettings general;
    CConfigureRecordSetResult result = ConfigureRecordSet(set, general, FullOptions());
    QCOMPARE(result.messages, QStringList{QStringLiteral("'I1' is listed before its parent 'I7': the values that "
                                                         "depend on ancestry could not be computed.")});
    // No value that depends on the order is stored as if the later parents were unknown.
    qint32 x = NumberOfId(set, QStringLiteral("I1"));
    // The highest and average generation and both inbreeding values depend on the order. They must
    // be in error for each record of the three kinds, founders included, and not just for X.
    for (quint32 code : {0x470000u, 0x480000u, 0x500000u, 0x510000u}) {
        for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter}) {
            for (int n = 1; n <= set.RecordCount(type); ++n)
                QCOMPARE(State(set, type, n, code), PropertyStateError);
        }
    }
    // Counting offspring doesn't depend on the order and is still done: X is the one child of I7.
    QCOMPARE(Int(set, NumberOfId(set, QStringLiteral("I7")), 0x400000), 1);
    QVERIFY(StrandedValues(set).isEmpty());

    // An empty string means success. The records are renumbered, which is why X is looked up again
    // after the pass.
    QCOMPARE(set.PutParentsFirst(), QString());
    result = ConfigureRecordSet(set, general, FullOptions());
    QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
    x = NumberOfId(set, QStringLiteral("I1"));
    // The other six individuals are all ancestors of X, so any order with parents first puts it
    // last.
    QCOMPARE(x, 7);
    // The parents I4 and I5 of P are each related to I6 by 0.25 as full siblings, and X gets the
    // mean, 0.25.
    QCOMPARE(Float(set, x, 0x500000), 0.25f);
    // P has a coefficient of 0.25 and no inbred ancestors, I6 has neither, so the value is half of
    // 0.25 + 0.
    QCOMPARE(Float(set, x, 0x510000), 0.125f);
    // I4, I5 and I6 are at 2 and P at 3, so the highest is 3 + 1 = 4 and the average (3 + 2) * 0.5
    // + 1 = 3.5.
    QCOMPARE(Int(set, x, 0x470000), 4);
    QCOMPARE(Float(set, x, 0x480000), 3.5f);
    const CRecord* family = set.FamilyRecord(set.IndividualRecord(x)->FamilyNumber());
    QCOMPARE(GetPropertyFloat(family->PropertyValues(), set.FamilyPropertyTable().IndexOfCode(0x500000)), 0.25f);
}

// The same random pedigree listed in a shuffled order and then put parents-first has the same values by
// identifier as in its own order.
void TestConfigureRecordSet::shuffledPedigreePutParentsFirst()
{
    const QVector<CTestIndividual> pedigree = RandomTestPedigree(31, 10000);
    CRecordSet ordered;
    QVERIFY(BuildTestPedigree(ordered, pedigree).isEmpty());
    DocumentGeneralSettings general;
    QVERIFY(ConfigureRecordSet(ordered, general, FullOptions()).messages.isEmpty());

    // Position k of the shuffled list holds individual order[k]; parents follow their new positions.
    QVector<int> order(pedigree.size());
    std::iota(order.begin(), order.end(), 0);
    // The generator has a fixed seed, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(5));
    QVector<int> positionOf(pedigree.size());
    // The inverse of order: it tells where an individual of the original list has gone, which is
    // what the parent references need.
    for (int k = 0; k < order.size(); ++k)
        positionOf[order.at(k)] = k;
    QVector<CTestIndividual> shuffled;
    for (int k = 0; k < order.size(); ++k) {
        CTestIndividual individual = pedigree.at(order.at(k));
        // Parent numbers count from 1 and positions from 0, hence the two shifts by one; 0 stays
        // unknown. If order is {2, 0, 1}, the original first individual is at position 1, so a
        // sire 1 becomes 2.
        individual.sire = individual.sire ? positionOf.at(individual.sire - 1) + 1 : 0;
        individual.dam = individual.dam ? positionOf.at(individual.dam - 1) + 1 : 0;
        shuffled.append(individual);
    }
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, shuffled).isEmpty());
    // Identifiers follow the positions of the shuffled list: I(k + 1) is individual order[k] + 1.
    QVERIFY(!set.ParentsBeforeOffspring());
    QCOMPARE(set.PutParentsFirst(), QString());
    QVERIFY(set.ParentsBeforeOffspring());
    QVERIFY(ConfigureRecordSet(set, general, FullOptions()).messages.isEmpty());
    QCOMPARE(set.FamilyCount(), ordered.FamilyCount());
    QCOMPARE(set.LitterCount(), ordered.LitterCount());
    int inbred = 0;
    for (int k = 0; k < order.size(); ++k) {
        // Record numbers differ between the two sets, so the same animal is found in each by its
        // identifier.
        const qint32 here = NumberOfId(set, QStringLiteral("I%1").arg(k + 1));
        const qint32 there = NumberOfId(ordered, QStringLiteral("I%1").arg(order.at(k) + 1));
        // Another order of the individuals may add up the same terms in another sequence, so the
        // floats may differ in the last bits. The counts and generation numbers below must agree
        // exactly.
        for (quint32 code : {0x500000u, 0x510000u, 0x480000u})
            QVERIFY(qAbs(Float(set, here, code) - Float(ordered, there, code)) <= 1e-6f);
        for (quint32 code : {0x470000u, 0x700u, 0x701u, 0x702u, 0x703u, 0x400000u})
            QCOMPARE(Int(set, here, code), Int(ordered, there, code));
        inbred += Float(set, here, 0x500000) > 0.0f;
    }
    // Makes sure the comparison covered many coefficients other than 0.
    QVERIFY(inbred > 1000);
}

// Every value of a full pass over a random pedigree of 20,000 animals, then of a partial pass that
// recomputes the generation numbers and of one that drops the cache, equals its definition.
void TestConfigureRecordSet::passMatchesTheDefinitions()
{
    CRecordSet set;
    QVERIFY(BuildTestPedigree(set, RandomTestPedigree(77, 20000)).isEmpty());
    // Every seventh individual gets a date of death, with years from 1991 to 2030, so that the
    // ages at death are compared and both dead and living occur. The dates must be in place before
    // the pass that derives the ages.
    for (int i = 1; i <= set.IndividualCount(); i += 7)
        set.IndividualRecord(i)->SetDateOfDeath(Day(1, 2, 2030 - i % 40));
    DocumentGeneralSettings general;
    CConfigureRecordSetResult result = ConfigureRecordSet(set, general, FullOptions());
    QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
    QString mismatch = CompareWithDefinitions(set);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    CConfigureRecordSetOptions partial = FullOptions();
    partial.full = false;
    // The values are right already, so the partial pass has to arrive at the same ones, and those
    // of the groups not named must come through unharmed.
    partial.groups = {{RecordTypeIndividual, PropertyGroupGenerationMax}, {RecordTypeIndividual, PropertyGroupAgeIfLiving}};
    result = ConfigureRecordSet(set, general, partial);
    QVERIFY2(result.messages.isEmpty(), qPrintable(result.messages.join(QLatin1Char('\n'))));
    mismatch = CompareWithDefinitions(set);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));

    // Here a group is named for the families alone, and the cache is dropped, so the pass can't
    // lean on what the earlier passes kept.
    partial.groups = {{RecordTypeFamily, PropertyGroupGenerationAvg}};
    partial.dropCache = true;
    QVERIFY(ConfigureRecordSet(set, general, partial).messages.isEmpty());
    mismatch = CompareWithDefinitions(set);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    QVERIFY(StrandedValues(set).isEmpty());
}

// Provides a QCoreApplication without a user interface, whose event processing the requests test
// needs for its notifications.
QTEST_GUILESS_MAIN(TestConfigureRecordSet)
#include "tst_configurerecordset.moc"

// The statistics of a property over records: the computation by value type with its tolerances, sample and
// population variance, ages in 360-day years and sex groups; the statistics-record task writing values and
// states into the record; the identical values and the role statistics rows.

#include "ConfigureRecordSet.h"
#include "DocumentSettings.h"
#include "RecordAnalyses.h"
#include "RecordRelayout.h"
#include "RecordSetWorkQueue.h"
#include "RecordSetWorkRequest.h"
#include "RoleStatistics.h"
#include "StatisticCodes.h"
#include "StatsRecordData.h"
#include "StatsRecords.h"
#include "SystemSettings.h"
#include "Terminology.h"
#include "WorkProgressPacer.h"
#include "WorkTestPedigree.h"
#include "WorkTestRequests.h"

#include "CmnBitArray.h"
#include "PropertyCodes.h"

#include <QtTest>

#include <cmath>

namespace {

// The code of the user property that every test computes statistics of. Its low 24 bits are zero,
// so a part and a sex group can be added without a carry: Field + 0x104 + 2 is 0x1000106.
constexpr quint32 Field = 0x1000000;

// The order is the order of the texts in the expected results of compute_data, with the number of
// values last; a part moved or added here shifts the texts of each row there.
const QVector<quint32> AllParts{0x100, 0x104, 0x108, 0x200, 0x204, 0x208, 0x300,
                                0x400, 0x500, 0x600, 0x700, 0x800, 0x900, 0x00C};

// Founders of the given sex flags with a user field of a type holding the values (an invalid variant: absent).
bool PrepareField(CRecordSet& set, ERecordPropertyType type, const QVariantList& values,
                  const QVector<quint32>& flags = {})
{
    // Record numbers start at 1, so values.at(k) belongs to record k + 1, and the expected record
    // numbers in the tests count the same way.
    QVector<CTestIndividual> individuals;
    // An animal beyond the end of flags becomes a male, so a call without flags gives a group of
    // males only.
    for (int k = 0; k < values.size(); ++k)
        individuals.append({0, 0, k < flags.size() ? flags.at(k) : IndividualMaleGiven, Day(1, 1, 2000), {}});
    // The builder answers with a text; an empty one means the pedigree was built.
    if (!BuildTestPedigree(set, individuals).isEmpty())
        return false;
    // Tests that later take WorkQueueOf(set) depend on the queue put in here.
    InstallWorkQueue(set);
    // The new column is added to a local table and laid out before RelayRecords moves the
    // individuals to it.
    CRecordPropertyTable table = set.IndividualPropertyTable();
    AddPropertyDefinition(table, Field, type, QStringLiteral("Field"), 0, 0);
    ComputePropertyLayout(table);
    QString error;
    if (!RelayRecords(set, RecordTypeIndividual, table, {}, &error))
        return false;
    // Looked up in the set's own table after the relay, as the setters below need the index in the
    // layout that the records now have.
    const int index = set.IndividualPropertyTable().IndexOfCode(Field);
    for (int k = 0; k < values.size(); ++k) {
        const QVariant& v = values.at(k);
        CRecordPropertyValues& record = set.IndividualRecord(k + 1)->PropertyValues();
        // Nothing is written, so the record keeps the state the relay gave the new column. This is
        // how a test makes an absent value, as distinct from a written 0.
        if (!v.isValid())
            continue;
        // The setter must match the type the column was defined with. An unsupported type fails
        // only when there is a valid value to write; an empty list passes with any type.
        switch (type) {
        case PropertyTypeString: SetPropertyString(record, index, v.toString()); break;
        case PropertyTypeBit: SetPropertyBool(record, index, v.toBool()); break;
        case PropertyTypeInt32: SetPropertyInt32(record, index, v.toInt()); break;
        case PropertyTypeInt64: SetPropertyInt64(record, index, v.toLongLong()); break;
        case PropertyTypeFloat: SetPropertyFloat(record, index, v.toFloat()); break;
        case PropertyTypeDouble: SetPropertyDouble(record, index, v.toDouble()); break;
        // Ages are given in days of a 360-day year: 360 is one year, 540 is one year and six
        // months.
        case PropertyTypeAge: SetPropertyAge(record, index, CCmnDateSpan::FromTotalDays(v.toInt())); break;
        default: return false;
        }
    }
    return true;
}

// Gives the statistics records' table the codes of the task and builds the records by year, the last for all
// animals.
bool BuildStatsRecordsOfTask(CRecordSet& set, quint32 task)
{
    // A reference to the set's own table: the columns are added in place, and they must be laid
    // out before BuildStatsRecords makes the records that use them.
    CRecordPropertyTable& statsTable = set.PropertyTable(RecordTypeStats);
    // The codes are asked for at this moment, so a test that changes the statistics settings has
    // to do so before it calls this helper.
    for (quint32 code : set.PropertyCodesOfGroup(RecordTypeStats, task))
        AddPropertyDefinition(statsTable, code, set.PropertyValueTypeOfCode(code), QString(), 0, 0);
    ComputePropertyLayout(statsTable);
    CWorkProgressPacer pacer(nullptr);
    return BuildStatsRecords(set, 3, CCmnBitArray(), false, pacer);
}

// Writes an age in its calendar parts, so a mean of 540 days reads 1y6m0d and a wrong length of
// year or month shows in the text.
QString AgeText(CCmnDateSpan age)
{
    return QStringLiteral("%1y%2m%3d").arg(age.Years()).arg(age.Months()).arg(age.Days());
}

// Each result in code order: "-" absent, "E" error, else its value.
QString SlotTexts(const QVector<StatResultSlot>& resultSlots, const StatTypedValues& values)
{
    QStringList texts;
    for (const StatResultSlot& slot : resultSlots) {
        // The state is tested before the index is used, because only a present result is read from
        // the typed lists.
        if (slot.state == PropertyStateError) {
            texts << QStringLiteral("E");
            continue;
        }
        if (slot.state != PropertyStatePresent) {
            texts << QStringLiteral("-");
            continue;
        }
        // The index counts within the list of the slot's own type, not among all slots, so it has
        // a meaning only together with slot.type.
        const size_t i = size_t(slot.index);
        switch (slot.type) {
        case PropertyTypeString: texts << values.strings.at(i); break;
        case PropertyTypeBit: texts << QString::number(values.bits.at(i)); break;
        case PropertyTypeInt8: texts << QString::number(values.int8.at(i)); break;
        case PropertyTypeInt16: texts << QString::number(values.int16.at(i)); break;
        case PropertyTypeInt32: texts << QString::number(values.int32.at(i)); break;
        case PropertyTypeInt64: texts << QString::number(values.int64.at(i)); break;
        // Floats are written with 7 digits and doubles with 12, near what each type can hold, so
        // that rounding in the last bits does not fail a comparison.
        case PropertyTypeFloat: texts << QString::number(values.floats.at(i), 'g', 7); break;
        case PropertyTypeDouble: texts << QString::number(values.doubles.at(i), 'g', 12); break;
        case PropertyTypeAge: texts << AgeText(values.ages.at(i)); break;
        // No expected text contains a question mark, so a result of a type not handled here fails
        // the comparison instead of passing unseen.
        default: texts << QStringLiteral("?"); break;
        }
    }
    return texts.join(QLatin1Char(' '));
}

// The statistics of the field over all founders for the parts of the given sex group.
QString Compute(const CRecordSet& set, ERecordPropertyType type, const QVector<quint32>& codes, bool sample)
{
    // The step is filled by hand and run on this thread, with no queue and no statistics record,
    // so the arithmetic is tested apart from the delivery of results.
    CRecordSetWorkItemStep_BaseStat step;
    CRecordPropertyTable table;
    for (quint32 code : codes) {
        // Parts with bit 4 or 8 set are record numbers and counts and are int32 whatever the
        // field's type: 0x104 & 12 is 4. For the others, such as 0x300, the type follows from the
        // field's. The group, 0 to 3, lies below the mask and does not matter.
        const ERecordPropertyType codeType = (code & 12) ? PropertyTypeInt32 : StatisticValueType(type, code);
        // A code without a value type gets no column but stays in resultCodes, which is how the
        // test of strings can ask for the same list of parts.
        if (codeType != PropertyTypeNone)
            AddPropertyDefinition(table, code, codeType, QString(), 0, 0);
    }
    ComputePropertyLayout(table);
    step.resultTable = &table;
    step.resultCodes = codes;
    step.sampleStatistics = sample;
    // The members are record numbers, from 1 up to and including the count.
    for (qint32 r = 1; r <= set.IndividualCount(); ++r)
        step.members.append(r);
    // The order is fixed: values are gathered, slots are prepared for the result codes, and then
    // the results are computed into them. The first call that fails ends the chain, and the text
    // returned then matches no expected result.
    if (!GatherStatValues(step, set, nullptr, nullptr, nullptr, Field) || !PrepareStatResultSlots(step) ||
        !ComputeStatsByValueType(step, nullptr, nullptr))
        return QStringLiteral("stopped");
    return SlotTexts(step.resultSlots, step.resultValues);
}

// The group is added to each part: 0 for all animals, 1 for males, 2 for females, 3 for unknown
// sex. Codes(2, {0x300}) gives the mean of the females, Field + 0x302.
QVector<quint32> Codes(quint32 group, const QVector<quint32>& parts = AllParts)
{
    QVector<quint32> codes;
    for (quint32 part : parts)
        codes.append(Field + part + group);
    return codes;
}

// The returned pointer owns the new request. The discriminator carries the code of the property to
// evaluate; the tests pass Field.
CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, quint32 discriminator)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->discriminator = discriminator;
    return CRecordSetWorkRequestPtr(request);
}

// The row's values of the codes: "-" absent, "E" error, else the value as text.
QString RowTexts(const CRecordSetExtendedWorkResults_Row& row, const QVector<quint32>& codes)
{
    QStringList texts;
    for (quint32 code : codes) {
        const int index = row.table.IndexOfCode(code);
        // A missing column is told apart from a column without a value, which gives "-" below.
        if (index < 0) {
            texts << QStringLiteral("?");
            continue;
        }
        const ERecordPropertyState state = GetPropertyState(row.values, index);
        if (state == PropertyStateError)
            texts << QStringLiteral("E");
        else if (state != PropertyStatePresent)
            texts << QStringLiteral("-");
        else if (PropertyValueTypeAt(row.table, index) == PropertyTypeString)
            texts << GetPropertyString(row.values, index);
        else
            texts << QString::number(GetPropertyAsDouble(row.values, index), 'g', 12);
    }
    return texts.join(QLatin1Char(' '));
}

} // namespace

// The tests work at three levels. Those using Compute call the arithmetic directly, the
// statistics-record tests go through work states and the queue into a record, and the
// identical-values and role tests send a request and read the row it returns.
class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test, whereas init and cleanup run around each test function and
    // each data row, so every row starts with a new terminology.
    void initTestCase() { RegisterRecordAnalyses(); }
    void init() { CreateGlobalTerminology(); }
    void cleanup() { DestroyGlobalTerminology(); }

    // Parts: minimum, its record, count; maximum, its record, count; mean, median, mode, standard deviation,
    // variance, coefficient of variation, total, number of values.
    void compute_data()
    {
        // The type travels as an int, so each row casts it when writing and the test casts it
        // back. The C++ type streamed in a row must be the one declared for the column, or QFETCH
        // fails.
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("results");
        // Zeros are values: no offspring, an F of 0.
        QTest::newRow("0, 0, 5 sample: zeros count")
            << int(PropertyTypeInt32) << QVariantList{0, 0, 5} << true
            << "0 1 2 5 3 1 1.66666666667 0 0 2.88675134595 8.33333333333 1.73205080757 5 3";
        // The squared deviations from 5/3 add up to 16.667. Divided by 3 they give the variance
        // 5.556 of this row, divided by 2 the 8.333 of the sample row above.
        QTest::newRow("0, 0, 5 population: zeros count")
            << int(PropertyTypeInt32) << QVariantList{0, 0, 5} << false
            << "0 1 2 5 3 1 1.66666666667 0 0 2.35702260396 5.55555555556 1.41421356237 5 3";
        // The squared deviations are 4 + 0 + 0 + 4 = 8, so the variance is 8 / 4 = 2 and the
        // coefficient of variation is 1.41421 / 4 = 0.35355.
        QTest::newRow("2, 4, 4, 6 population") << int(PropertyTypeInt32) << QVariantList{2, 4, 4, 6} << false
                                               << "2 1 1 6 4 1 4 4 4 1.41421356237 2 0.353553390593 16 4";
        // The same sum of 8 is divided by 4 - 1, giving 2.66667; only the three measures of spread
        // differ from the row above.
        QTest::newRow("2, 4, 4, 6 sample") << int(PropertyTypeInt32) << QVariantList{2, 4, 4, 6} << true
                                           << "2 1 1 6 4 1 4 4 4 1.63299316186 2.66666666667 0.408248290464 16 4";
        // The single value stands in record 2, so 2 must be reported as the record: record numbers
        // are not positions among the present values. The variance of one value is 0, not absent,
        // in a population.
        QTest::newRow("absent values are no values") << int(PropertyTypeInt32) << QVariantList{QVariant(), 7} << false
                                                     << "7 2 1 7 2 1 7 7 7 0 0 0 7 1";
        // Both 1 and 3 occur twice, and 1 is expected. The minimum's record is 2, the first of the
        // two records holding a 1.
        QTest::newRow("the mode is the smallest of the most frequent")
            << int(PropertyTypeInt32) << QVariantList{3, 1, 3, 1, 2} << false
            << "1 2 2 3 1 2 2 2 1 0.894427191 0.8 0.4472135955 10 5";
        // Dividing the deviation 3 by a mean of 0 has no result, so that part is absent while
        // total and mean are present zeros. With every value occurring once, the mode is the
        // smallest, -3.
        QTest::newRow("no coefficient of variation at mean 0")
            << int(PropertyTypeInt32) << QVariantList{-3, 3} << false << "-3 1 1 3 2 1 0 0 -3 3 9 - 0 2";
        // Three values near 4.6e18 add up to about 1.38e19, above the int64 limit of 9.22e18, so
        // the total is absent but the count stays 3. Doubles of this size are 1024 apart, yet the
        // variance must still come from the difference of 2: (0 + 0 + 4 - 4/3) / 3 = 0.8889.
        QTest::newRow("int64 near 2^62: no total past the range")
            << int(PropertyTypeInt64) << QVariantList{Q_INT64_C(4611686018427387904), Q_INT64_C(4611686018427387904),
                                                      Q_INT64_C(4611686018427387906)}
            << false
            << "4611686018427387904 1 2 4611686018427387906 3 1 4.61168601843e+18 4.61168601843e+18 "
               "4611686018427387904 0.942809041582 0.888888888889 2.04439122224e-19 - 3";
        // The total, 2^62 - 1, is expected to the last digit, which a sum kept in a double could
        // not give.
        QTest::newRow("int64 total within the range")
            << int(PropertyTypeInt64) << QVariantList{Q_INT64_C(4611686018427387904), Q_INT64_C(-1)} << false
            << "-1 2 1 4611686018427387904 1 1 2.30584300921e+18 2.30584300921e+18 -1 2.30584300921e+18 "
               "5.31691198314e+36 1 4611686018427387903 2";
        // 1.0 and 1.000001 count as one maximum occurring twice, and the first of them gives the
        // value and the record. The tolerance does not turn 0.000001 into a missing value: three
        // values are counted. There is no mode for this type.
        QTest::newRow("float within 1e-5 is equal, a small value counts")
            << int(PropertyTypeFloat) << QVariantList{1.0, 1.000001, 0.000001} << false
            << "1e-06 3 1 1 1 2 0.6666673 1 - 0.4714043 0.222222 0.707105720528 2.00000195367 3";
        // 2^-44 is about 5.7e-14, well inside the tolerance, so the maximum occurs twice. 1e-13 is
        // also closer to 0 than the tolerance and must still count as the minimum.
        QTest::newRow("double within 1e-12 is equal, a small value counts")
            << int(PropertyTypeDouble) << QVariantList{0.5, 0.5 + std::ldexp(1.0, -44), 1e-13} << false
            << "1e-13 3 1 0.5 1 2 0.333333333333 0.5 - 0.235702260395 0.0555555555555 0.707106781186 1 3";
        // An age of 0 days is no value, unlike an integer 0, so two ages are counted. The
        // deviation is half a year, and its square, 0.25, is written as an age of three months.
        // Ages have no mode and no total.
        QTest::newRow("ages 1 and 2 years: mean 1 year 6 months")
            << int(PropertyTypeAge) << QVariantList{360, 720, 0} << false
            << "1y0m0d 1 1 2y0m0d 2 1 1y6m0d 1y6m0d - 0y6m0d 0y3m0d 0.333333333333 - 2";
        // Without values the number of values is a present 0, and all other parts are absent.
        QTest::newRow("empty list") << int(PropertyTypeInt32) << QVariantList{} << false
                                    << "- - - - - - - - - - - - - 0";
        // Here even the number of values is absent, which sets this case apart from an empty list.
        QTest::newRow("strings compute nothing") << int(PropertyTypeString) << QVariantList{"a", "b"} << false
                                                 << "- - - - - - - - - - - - - -";
    }
    void compute()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        QFETCH(bool, sample);
        QFETCH(QString, results);
        CRecordSet set;
        QVERIFY(PrepareField(set, ERecordPropertyType(type), values));
        QCOMPARE(Compute(set, ERecordPropertyType(type), Codes(0), sample), results);
    }

    // A male-only code counts males; unknown sex enters group 3 only.
    void sexGroups()
    {
        CRecordSet set;
        const quint32 M = IndividualMaleGiven, F = IndividualFemaleGiven;
        // The last animal's sex is only deduced, and it must count as a female just like one whose
        // sex was given.
        QVERIFY(PrepareField(set, PropertyTypeInt32, {1, 2, 3, 5, 8}, {M, F, 0, M, IndividualFemaleDeduced}));
        const QVector<quint32> parts{0x300, 0x00C};
        // The texts come as mean and count, group by group: all 19 / 5 = 3.8, males (1 + 5) / 2 =
        // 3, females (2 + 8) / 2 = 5, and the one of unknown sex 3.
        const QVector<quint32> codes = Codes(0, parts) + Codes(1, parts) + Codes(2, parts) + Codes(3, parts);
        QCOMPARE(Compute(set, PropertyTypeInt32, codes, false), QStringLiteral("3.8 5 3 2 5 2 3 1"));
        // Asking for the females alone must give the same numbers, so a group does not depend on
        // the codes for all animals being requested too.
        QCOMPARE(Compute(set, PropertyTypeInt32, Codes(2, parts), false), QStringLiteral("5 2"));
    }

    // The statistics-record task writes values and states into the whole-population record and caches nothing.
    void statsRecordData()
    {
        CRecordSet set;
        const quint32 M = IndividualMaleGiven, F = IndividualFemaleGiven;
        // The animal of unknown sex has no value.
        QVERIFY(PrepareField(set, PropertyTypeInt32, {2, 4, 4, 6, QVariant()}, {M, F, M, F, 0}));
        // Set before the codes are asked for, so the list checked below and the columns of the
        // record come from the same setting.
        set.ComputeSettings().enabledStatistics = StatisticAll;
        // One number names both the kind of work and the property it is for.
        const quint32 task = TaskStatsRecordData | Field;
        const QVector<quint32> codes = set.PropertyCodesOfGroup(RecordTypeStats, task);
        QVERIFY(codes.contains(Field + 0x300 + 1));
        QVERIFY(BuildStatsRecordsOfTask(set, task));
        const CRecordPropertyTable& statsTable = set.StatsPropertyTable();
        const qint32 whole = set.StatsCount();
        const CRecordPropertyValues& values = set.StatsRecord(whole)->PropertyValues();
        // Reads the record anew at each call, so the same helper shows the state before and after
        // the work.
        const auto state = [&](quint32 code) { return GetPropertyState(values, statsTable.IndexOfCode(code)); };
        // Checked before any work runs; otherwise the values below could have been there from the
        // start.
        QCOMPARE(state(Field + 0x300), PropertyStateAwaiting);

        // Per-record property work, queued for what awaits computation.
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        // Work has to be queued before RunQueuedWork has anything to do. The run takes place in
        // this call, so the results can be read right after it.
        queue.QueueMissingPropertyWork(nullptr);
        queue.RunQueuedWork();
        const auto value = [&](quint32 code) { return GetPropertyAsDouble(values, statsTable.IndexOfCode(code)); };
        QCOMPARE(value(Field + 0x300), 4.0);
        QCOMPARE(value(Field + 0x400), 4.0);
        QCOMPARE(value(Field + 0x500), 4.0);
        // The squared deviations add up to 8 over four values, so 2 is the population variance;
        // this test leaves the choice between sample and population at its default.
        QCOMPARE(value(Field + 0x700), 2.0);
        QCOMPARE(value(Field + 0x104), 1.0);
        QCOMPARE(value(Field + 0x00C), 4.0);
        QCOMPARE(value(Field + 0x300 + 1), 3.0);
        QCOMPARE(value(Field + 0x300 + 2), 5.0);
        // The only animal of unknown sex has no value, so its group reports a count of 0 that is
        // present, not a missing count.
        QCOMPARE(value(Field + 0x00C + 3), 0.0);
        QCOMPARE(state(Field + 0x00C + 3), PropertyStatePresent);
        // The unknown-sex group has no values: its statistics are absent, not awaiting.
        QCOMPARE(state(Field + 0x300 + 3), PropertyStateNone);
        // Goes over the whole list of the task, so a code that the checks above do not name cannot
        // stay unanswered.
        for (quint32 code : codes)
            QVERIFY(state(code) != PropertyStateAwaiting);
    }

    // More members than one hold of the value lock reads: every slice is gathered, in order, with its groups. The
    // step made under the engine lock reads no value: a million members' values held the views' reads.
    void statsRecordDataInSlices()
    {
        // A prime number, so any slice size from 2 up to less than this leaves a shorter last
        // slice, which must be gathered too.
        constexpr int Count = 10007;
        QVariantList values;
        QVector<quint32> flags;
        // The sexes repeat in threes, so animal k belongs to group 1 + k % 3.
        const quint32 sexes[3] = {IndividualMaleGiven, IndividualFemaleGiven, 0};
        // Index 0 collects all animals and 1 to 3 the sex groups, so the index is also the group
        // number added to a code.
        qint64 totals[4] = {}, numbers[4] = {};
        for (int k = 0; k < Count; ++k) {
            flags.append(sexes[k % 3]);
            // One animal in seven has no value; the largest value is the second last animal's.
            const bool present = k % 7 != 3;
            // The other values stay below 97, so 5000 is the one maximum. Animal 10005 has a
            // value, as 10005 % 7 is 2.
            const int value = k == Count - 2 ? 5000 : k % 97;
            values.append(present ? QVariant(value) : QVariant());
            // Each animal is entered twice, under all animals and under its own sex.
            for (int group : {0, 1 + k % 3}) {
                totals[group] += present ? value : 0;
                numbers[group] += present ? 1 : 0;
            }
        }
        CRecordSet set;
        QVERIFY(PrepareField(set, PropertyTypeInt32, values, flags));
        set.ComputeSettings().enabledStatistics = StatisticAll;
        const quint32 task = TaskStatsRecordData | Field;
        QVERIFY(BuildStatsRecordsOfTask(set, task));
        const CRecordPropertyTable& statsTable = set.StatsPropertyTable();
        const qint32 whole = set.StatsCount();

        const CRecordSetWorkRequestPtr request(new CRecordSetWorkRequest);
        // This state and its step are made by hand only to be looked at. The step is never run;
        // the results checked later come from the queue.
        std::unique_ptr<CRecordSetWorkItemState> state(
            CreateWorkItemState(&set, ETask(task), RecordTypeStats, whole, request));
        QVERIFY(state);
        std::unique_ptr<CRecordSetWorkItemStep> made(
            state->CreateStep(ETask(task), RecordTypeStats, whole, request, 0, 0));
        // The cast gives access to the step's members and gathered values, and a step of another
        // kind fails the check below.
        const auto* step = dynamic_cast<CRecordSetWorkItemStep_BaseStat*>(made.get());
        QVERIFY(step);
        // The list of members is complete at this point although no value has been read.
        QCOMPARE(step->members.size(), Count);
        QVERIFY2(step->gatheredPresent.empty() && step->gathered.int32.empty(), "values read when the step was made");

        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        queue.QueueMissingPropertyWork(nullptr);
        queue.RunQueuedWork();
        const CRecordPropertyValues& results = set.StatsRecord(whole)->PropertyValues();
        // The expected numbers are all 0 or more, so -1 for a result that is not present cannot
        // pass as one of them.
        const auto value = [&](quint32 code) {
            const int index = statsTable.IndexOfCode(code);
            return GetPropertyState(results, index) == PropertyStatePresent ? GetPropertyAsDouble(results, index)
                                                                            : -1.0;
        };
        for (quint32 group : {0u, 1u, 2u, 3u}) {
            QCOMPARE(value(Field + StatisticPartSampleCount + group), double(numbers[group]));
            QCOMPARE(value(Field + StatisticPartMean + group), double(totals[group]) / double(numbers[group]));
            // Each group holds a zero: animal 0 is a male, 97 a female and 194 of unknown sex, and
            // all three have values.
            QCOMPARE(value(Field + StatisticPartMinimum + group), 0.0);
        }
        QCOMPARE(value(Field + StatisticPartMaximum), 5000.0);
        // The maximum belongs to record 10006, near the end, so a last slice lost or stored out of
        // order would change this number.
        QCOMPARE(value(Field + StatisticPartMaximumRecord), double(Count - 1));
        // 10005 is divisible by 3, so the animal with the maximum is a male and the code is that
        // of group 1.
        QCOMPARE(value(Field + StatisticPartMaximum + 1 + (Count - 2) % 3), 5000.0);
    }

    // The mean F of all animals counts those that are not inbred: a zero F is a value. On the work threads, the
    // statistics gather the animals' F while other steps write other values and this thread reads values as the
    // views do (for the thread sanitizer), over more animals than one hold of the engine lock reads.
    void meanInbreedingCountsTheNonInbred_data()
    {
        QTest::addColumn<int>("animals");
        QTest::addColumn<bool>("onThreads");
        QTest::newRow("300 animals on this thread") << 300 << false;
        QTest::newRow("9000 animals on the work threads") << 9000 << true;
    }
    void meanInbreedingCountsTheNonInbred()
    {
        QFETCH(int, animals);
        QFETCH(bool, onThreads);
        CRecordSet set;
        QVERIFY(BuildTestPedigree(set, RandomTestPedigree(11, animals)).isEmpty());
        InstallWorkQueue(set);
        CConfigureRecordSetOptions options;
        options.full = true;
        options.showMessages = false;
        // Only the inbreeding coefficient is enabled for the individuals, so it is the property
        // the statistics are checked on.
        options.enabled = {CRecordCodePair(RecordTypeIndividual, InbreedingCode)};
        QVERIFY(!ConfigureRecordSet(set, DocumentGeneralSettings(), options).cancelled);
        set.ComputeSettings().enabledStatistics = StatisticAll;
        CWorkProgressPacer pacer(nullptr);
        QVERIFY(BuildStatsRecords(set, 3, CCmnBitArray(), false, pacer));
        CRecordSetWorkQueue& queue = *WorkQueueOf(set);
        const int f = set.IndividualPropertyTable().IndexOfCode(InbreedingCode);
        if (onThreads) {
            // The settings exist before the threads start and are removed only after they have
            // stopped.
            SystemSettings::CreateInstance();
            SystemSettings::SetInstance(4, 0);
            set.StartWorkThreads(false, true, nullptr);
            // Values only ever turn present while the work runs.
            int seen = 0;
            bool fell = false;
            // One pass looks at every seventh record and compares the number of present values
            // with the pass before. It returns true once no work is outstanding, which ends the
            // polling.
            const auto readValuesUntilDone = [&] {
                int present = 0;
                for (qint32 r = 1; r <= set.IndividualCount(); r += 7) {
                    // The lock is taken for one record at a time, so the work threads can get in
                    // between two reads.
                    const QMutexLocker lock(&set.EngineMutex());
                    present += GetPropertyState(set.IndividualRecord(r)->PropertyValues(), f) == PropertyStatePresent;
                }
                fell = fell || present < seen;
                seen = present;
                return queue.OutstandingWorkUnits() == 0;
            };
            QTRY_VERIFY_WITH_TIMEOUT(readValuesUntilDone(), 30000);
            // The threads are stopped before the checks below, which read the records without a
            // lock.
            set.StopWorkThreads();
            QVERIFY(!fell);
            SystemSettings::DestroyInstance();
        } else {
            queue.QueueMissingPropertyWork(nullptr);
            queue.RunQueuedWork();
        }

        QVERIFY(f >= 0);
        // The expected mean is built from the individuals' own values, independently of the
        // statistics code.
        double sum = 0.0;
        int n = 0, zeros = 0;
        for (qint32 r = 1; r <= set.IndividualCount(); ++r) {
            const CRecordPropertyValues& values = set.IndividualRecord(r)->PropertyValues();
            if (GetPropertyState(values, f) != PropertyStatePresent)
                continue;
            const double value = GetPropertyAsDouble(values, f);
            sum += value;
            ++n;
            zeros += value == 0.0 ? 1 : 0;
        }
        // The test can tell right from wrong only if zero and non-zero values both occur. With F
        // of 0, 0 and 0.3 the mean is 0.1, but 0.3 if zeros were skipped.
        QVERIFY2(zeros > 0 && zeros < n, qPrintable(QStringLiteral("%1 of %2").arg(zeros).arg(n)));
        const CRecordPropertyTable& statsTable = set.StatsPropertyTable();
        const int mean = statsTable.IndexOfCode(InbreedingCode + StatisticPartMean);
        QVERIFY(mean >= 0);
        const CRecordPropertyValues& whole = set.StatsRecord(set.StatsCount())->PropertyValues();
        QCOMPARE(GetPropertyState(whole, mean), PropertyStatePresent);
        const double expected = sum / n;
        // The allowed difference is 1e-4 for an expected mean up to 1 and grows in proportion
        // above that.
        QVERIFY2(std::fabs(GetPropertyAsDouble(whole, mean) - expected) <= 1e-4 * std::max(1.0, expected),
                 qPrintable(QStringLiteral("%1 against %2").arg(GetPropertyAsDouble(whole, mean)).arg(expected)));
    }

    // When nothing was delivered (memory ran out in the step), the awaited codes become errors.
    void nothingDeliveredIsAnError()
    {
        CRecordSet set;
        QVERIFY(PrepareField(set, PropertyTypeInt32, {2, 4}));
        const quint32 task = TaskStatsRecordData | Field;
        const QVector<quint32> codes = set.PropertyCodesOfGroup(RecordTypeStats, task);
        // With an empty list the loop at the end would check nothing and the test would pass.
        QVERIFY(!codes.isEmpty());
        QVERIFY(BuildStatsRecordsOfTask(set, task));
        const CRecordPropertyTable& statsTable = set.StatsPropertyTable();
        const qint32 whole = set.StatsCount();
        const CRecordSetWorkRequestPtr request(new CRecordSetWorkRequest);
        std::unique_ptr<CRecordSetWorkItemState> state(
            CreateWorkItemState(&set, ETask(task), RecordTypeStats, whole, request));
        QVERIFY(state);
        // Called directly, with null pointers in place of results, to act out a step that
        // delivered nothing.
        state->ResultsReady(RecordTypeStats, whole, ETask(task), request, 0, nullptr, 0, nullptr);
        const CRecordPropertyValues& values = set.StatsRecord(whole)->PropertyValues();
        // An error is a final state: a code left awaiting would look like work still to come.
        for (quint32 code : codes)
            QCOMPARE(GetPropertyState(values, statsTable.IndexOfCode(code)), PropertyStateError);
        // The state must not keep results when none were delivered.
        QVERIFY(!state->results);
    }

    // The shared value and the number of records with a value, for all records.
    void identicalValues_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("results");
        // The texts are the shared value and the count. Differing values give an error state, not
        // an absent one, and the count is still reported.
        QTest::newRow("5, 0, 5: a zero is a value") << int(PropertyTypeInt32) << QVariantList{5, 0, 5} << "E 3";
        // The absent record is passed over: it neither breaks the agreement nor enters the count.
        QTest::newRow("5, absent, 5") << int(PropertyTypeInt32) << QVariantList{5, QVariant(), 5} << "5 2";
        QTest::newRow("5 and 6 differ") << int(PropertyTypeInt32) << QVariantList{5, 6} << "E 2";
        // An empty string is no value, so nothing is shared and the count is 0, whereas a 0 in a
        // number field counts.
        QTest::newRow("empty strings") << int(PropertyTypeString) << QVariantList{"", ""} << "- 0";
        QTest::newRow("strings") << int(PropertyTypeString) << QVariantList{"a", "", "a"} << "a 2";
        // A bit never set counts as false, so the third record disagrees with the two true ones
        // and the count is 3.
        QTest::newRow("bits all count") << int(PropertyTypeBit) << QVariantList{true, true, QVariant()} << "E 3";
        // The unset bit agrees with the written false, so both records count.
        QTest::newRow("bits agree") << int(PropertyTypeBit) << QVariantList{false, QVariant()} << "0 2";
        QTest::newRow("0.3 and 0.3 + 1e-13 are one value") << int(PropertyTypeDouble) << QVariantList{0.3, 0.3 + 1e-13}
                                                           << "0.3 2";
        QTest::newRow("0 and 1e-13 are one value") << int(PropertyTypeDouble) << QVariantList{0.0, 1e-13} << "0 2";
        QTest::newRow("absent doubles do not count") << int(PropertyTypeDouble) << QVariantList{QVariant(), QVariant()}
                                                     << "- 0";
        // The text is read as a number, and 360 days come out as 1, the age in years.
        QTest::newRow("ages") << int(PropertyTypeAge) << QVariantList{360, QVariant(), 360} << "1 2";
        QTest::newRow("no records") << int(PropertyTypeInt32) << QVariantList{} << "- 0";
    }
    void identicalValues()
    {
        QFETCH(int, type);
        QFETCH(QVariantList, values);
        QFETCH(QString, results);
        CRecordSet set;
        QVERIFY(PrepareField(set, ERecordPropertyType(type), values));
        // The ids are the record numbers of all founders; for the row without records the request
        // is empty.
        QVector<qint32> ids;
        for (qint32 r = 1; r <= values.size(); ++r)
            ids.append(r);
        // The request returns a general result; the cast gives null when it is not a single row,
        // and the check below then ends the test.
        const auto row = RunWorkRequest(set, RecordTypeIndividual, TaskMultiRecRoleValuesIdentical, Request(ids, Field))
                             .dynamicCast<CRecordSetExtendedWorkResults_Row>();
        QVERIFY(row);
        const QString text = RowTexts(*row, {Field, Field + 0x00C});
        QCOMPARE(text, results);
        // The shared value's column is the property's own, so that views find it by the property's code.
        QCOMPARE(PropertyValueTypeAt(row->table, row->table.IndexOfCode(Field)), ERecordPropertyType(type));
    }

    void identicalValuesBySex()
    {
        CRecordSet set;
        const quint32 M = IndividualMaleGiven, F = IndividualFemaleGiven;
        QVERIFY(PrepareField(set, PropertyTypeInt32, {5, 6, 5, 7}, {M, F, M, 0}));
        const auto row = RunWorkRequest(set, RecordTypeIndividual, TaskMultiRecRoleValuesIdentical, Request({1, 2, 3, 4}, Field))
                             .dynamicCast<CRecordSetExtendedWorkResults_Row>();
        QVERIFY(row);
        // Value and count alternate, for all animals and then by sex. The four values differ as a
        // whole, but the two males share 5, and the groups with one animal trivially share their
        // own value.
        QCOMPARE(RowTexts(*row, {Field, Field + 0xC, Field + 1, Field + 0xD, Field + 2, Field + 0xE, Field + 3,
                                 Field + 0xF}),
                 QStringLiteral("E 4 5 2 6 1 7 1"));
    }

    void roleStatistics()
    {
        CRecordSet set;
        const quint32 M = IndividualMaleGiven, F = IndividualFemaleGiven;
        QVERIFY(PrepareField(set, PropertyTypeInt32, {2, 4, 4, 6}, {M, F, M, F}));
        const auto row = RunWorkRequest(set, RecordTypeIndividual, TaskMultiRecRoleStats, Request({1, 2, 3, 4}, Field))
                             .dynamicCast<CRecordSetExtendedWorkResults_Row>();
        QVERIFY(row);
        // Range with records and counts, mean, standard deviation (the document's defaults), the sample count.
        QCOMPARE(RowTexts(*row, {Field + 0x100, Field + 0x104, Field + 0x108, Field + 0x200, Field + 0x300,
                                 Field + 0x600, Field + 0xC, Field + 0x301, Field + 0x302, Field + 0xF}),
                 QStringLiteral("2 1 1 6 4 1.41421356237 4 3 5 0"));
        // With the settings untouched the median has no column at all, which is more than a column
        // without a value.
        QCOMPARE(row->table.IndexOfCode(Field + 0x400), -1);
    }

    void roleStatisticsOfNoRecords()
    {
        CRecordSet set;
        QVERIFY(PrepareField(set, PropertyTypeInt32, {2, 4}));
        // Turned off before the request is made, so the columns are made under this setting.
        set.ComputeSettings().offspringGenderSpecificMetrics = false;
        const auto row = RunWorkRequest(set, RecordTypeIndividual, TaskMultiRecRoleStats, Request({}, Field))
                             .dynamicCast<CRecordSetExtendedWorkResults_Row>();
        QVERIFY(row);
        // At least one column besides the number of values is needed, or the branch for absent
        // statistics would never be checked.
        QVERIFY(row->table.Count() > 1);
        for (int k = 0; k < row->table.Count(); ++k) {
            const quint32 code = row->table.DefinitionAt(k).code;
            // The mask drops the two group bits and the property's part of the code, so 0x100000C
            // and 0x100000F both count as the number of values.
            if ((code & 0xFFC) == StatisticPartSampleCount) {
                QCOMPARE(GetPropertyState(row->values, k), PropertyStatePresent);
                QCOMPARE(GetPropertyInt32(row->values, k), 0);
            } else {
                QCOMPARE(GetPropertyState(row->values, k), PropertyStateNone);
            }
        }
    }
};

// A core application without a window system is enough for these tests. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"

/*
 * Pins down when two work requests count as the same, which work a priority hint accepts, and how
 * a task code maps to its analysis, its number of work units and its use of the work buffer. Three
 * of the tests take their rows from the matching _data slot, with requests built by the small
 * helpers at the top; the hint's task list has a plain test of its own. Each test builds its own
 * objects, so none depends on another having run.
 */
#include "RecordSetWorkItemState.h"
#include "RecordSetWorkPriorityHint.h"
#include "RecordSetWorkRequest.h"

#include <QtTest>

// QTest keeps column values by meta-type, so the request pointer has to be declared before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(CRecordSetWorkRequestPtr)

namespace {

// The defaults leave a request that differs from another only in its ids, so a row names just the
// field it is about.
CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, quint32 discriminator = 0,
                                 const QMap<QString, QVariant>& parameters = {}, qint32 options = 0)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->discriminator = discriminator;
    request->parameters = parameters;
    request->options = options;
    return CRecordSetWorkRequestPtr(request);
}

// Counts from 1, so no id is zero and Changed can alter any position by flipping its sign.
QVector<qint32> Sequence(int count)
{
    QVector<qint32> ids(count);
    for (int i = 0; i < count; ++i)
        ids[i] = i + 1;
    return ids;
}

// Works on its own copy, so the caller's list stays intact for the other rows. With
// Sequence(1001), position 517 holds 518 and becomes -518.
QVector<qint32> Changed(QVector<qint32> ids, int position)
{
    ids[position] = -ids[position];
    return ids;
}

} // namespace

class TestWorkRequest : public QObject
{
    Q_OBJECT

private slots:
    void requestEquality_data();
    void requestEquality();
    void setTasksDropsZeroesAndSorts();
    void hintMatching_data();
    void hintMatching();
    void taskCodes_data();
    void taskCodes();
};

void TestWorkRequest::requestEquality_data()
{
    QTest::addColumn<CRecordSetWorkRequestPtr>("a");
    QTest::addColumn<CRecordSetWorkRequestPtr>("b");
    QTest::addColumn<bool>("equal");

    // Long enough that a difference can sit far into the list; the rows below put it at 517, at
    // 600 and at 1000, the last valid index.
    const QVector<qint32> many = Sequence(1001);
    QTest::newRow("both null") << CRecordSetWorkRequestPtr() << CRecordSetWorkRequestPtr() << true;
    QTest::newRow("null and empty") << CRecordSetWorkRequestPtr() << Request({}) << false;
    QTest::newRow("empty and null") << Request({}) << CRecordSetWorkRequestPtr() << false;
    QTest::newRow("same ids") << Request({4, 9, 2}) << Request({4, 9, 2}) << true;
    // The same ids in another order make a different request: ids compare as a sequence, not as a
    // set.
    QTest::newRow("order of ids") << Request({4, 9, 2}) << Request({9, 4, 2}) << false;
    QTest::newRow("discriminator") << Request({4}, 1) << Request({4}, 2) << false;
    QTest::newRow("options") << Request({4}, 0, {}, 1) << Request({4}, 0, {}, 0) << false;
    QTest::newRow("parameter value") << Request({4}, 0, {{"GENERATIONS", 5}}) << Request({4}, 0, {{"GENERATIONS", 6}})
                                     << false;
    // Same value under another key, so comparing the values alone would wrongly call these two
    // equal.
    QTest::newRow("parameter keys") << Request({4}, 0, {{"GENERATIONS", 5}}) << Request({4}, 0, {{"SEXSELECT", 5}})
                                    << false;
    QTest::newRow("same parameters") << Request({4}, 0, {{"GENERATIONS", 5}}) << Request({4}, 0, {{"GENERATIONS", 5}})
                                     << true;
    QTest::newRow("1001 same") << Request(many) << Request(many) << true;
    QTest::newRow("1001 differ at 517") << Request(many) << Request(Changed(many, 517)) << false;
    QTest::newRow("1001 differ at 600") << Request(many) << Request(Changed(many, 600)) << false;
    QTest::newRow("1001 differ at last") << Request(many) << Request(Changed(many, 1000)) << false;
}

void TestWorkRequest::requestEquality()
{
    QFETCH(CRecordSetWorkRequestPtr, a);
    QFETCH(CRecordSetWorkRequestPtr, b);
    QFETCH(bool, equal);
    QCOMPARE(SameWorkRequest(a, b), equal);
    // Equality must not depend on which side is null or which side holds the changed field.
    QCOMPARE(SameWorkRequest(b, a), equal);
    // The operator needs two real requests, so rows with a null pointer stop at the pointer
    // comparison above.
    if (a && b)
        QCOMPARE(*a != *b, !equal);
}

void TestWorkRequest::setTasksDropsZeroesAndSorts()
{
    CRecordSetWorkPriorityHint hint;
    const ETask tasks[] = {TaskNone, TaskFounderMetricsSummary, TaskNone, TaskRelationshipMatrices};
    hint.SetTasks(tasks, 4);
    // Both TaskNone entries are gone and the remaining two come back in the reverse of the order
    // they were given.
    QCOMPARE(hint.Tasks(), (QVector<ETask>{TaskRelationshipMatrices, TaskFounderMetricsSummary}));
    // A count of 0 replaces the earlier list with an empty one instead of adding nothing to it.
    hint.SetTasks(tasks, 0);
    QVERIFY(hint.Tasks().isEmpty());
}

void TestWorkRequest::hintMatching_data()
{
    QTest::addColumn<QVector<quint32>>("discriminators");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("number");
    QTest::addColumn<quint32>("task");
    QTest::addColumn<CRecordSetWorkRequestPtr>("request");
    QTest::addColumn<bool>("matches");

    const QVector<quint32> none;
    const QVector<quint32> some{7, 3};
    // Held as quint32 because a row's value must have exactly the type of its column; the test
    // casts it back to ETask.
    const quint32 task = TaskDescendants;
    QTest::newRow("any discriminator, no request") << none << 1 << 12 << task << CRecordSetWorkRequestPtr() << true;
    QTest::newRow("any discriminator, request") << none << 1 << 12 << task << Request({12}, 9) << true;
    QTest::newRow("listed discriminator") << some << 1 << 12 << task << Request({12}, 7) << true;
    QTest::newRow("other discriminator") << some << 1 << 12 << task << Request({12}, 9) << false;
    // A list of discriminators can only be met by a request that carries one, so a null request
    // fails here although it passes when the list is empty.
    QTest::newRow("discriminators, no request") << some << 1 << 12 << task << CRecordSetWorkRequestPtr() << false;
    QTest::newRow("other record") << none << 1 << 13 << task << CRecordSetWorkRequestPtr() << false;
    QTest::newRow("other type") << none << 0 << 12 << task << CRecordSetWorkRequestPtr() << false;
    QTest::newRow("other task") << none << 1 << 12 << quint32(TaskFamilies) << CRecordSetWorkRequestPtr() << false;
    // 2 and 40 are the smallest and largest record numbers in the hint's pairs, so these two rows
    // cover both ends of the lookup.
    QTest::newRow("first pair") << none << 1 << 2 << task << CRecordSetWorkRequestPtr() << true;
    QTest::newRow("last pair") << none << 1 << 40 << task << CRecordSetWorkRequestPtr() << true;
}

void TestWorkRequest::hintMatching()
{
    QFETCH(QVector<quint32>, discriminators);
    QFETCH(int, type);
    QFETCH(int, number);
    QFETCH(quint32, task);
    QFETCH(CRecordSetWorkRequestPtr, request);
    QFETCH(bool, matches);

    CRecordSetWorkPriorityHint hint;
    hint.SetRecordType(RecordTypeIndividual);
    // Given out of order on purpose of the lookup: a record must be found wherever its pair
    // stands, and 13, which lies between 12 and 25, must not be.
    hint.SetIdPairs({{40, 1}, {12, 5}, {2, 0}, {25, 3}});
    // TaskDescendants is the second entry, so matching has to look past the first; TaskFamilies is
    // in neither place.
    const ETask tasks[] = {TaskLitters, TaskDescendants};
    hint.SetTasks(tasks, 2);
    hint.SetDiscriminators(discriminators);
    QCOMPARE(hint.Matches(ERecordType(type), number, ETask(task), request), matches);
    // Without a receiver nobody is told.
    QVERIFY(!hint.NotifyWorkCompleted(ERecordType(type), number, ETask(task), request));
}

void TestWorkRequest::taskCodes_data()
{
    QTest::addColumn<quint32>("task");
    QTest::addColumn<quint32>("analysis");
    QTest::addColumn<int>("units");
    QTest::addColumn<bool>("buffer");

    // The last code of its range still maps to the range's first task, while the next row, one
    // higher, maps to TaskNone with no units.
    QTest::newRow("ancestors end") << 0x12000000u << quint32(TaskAncestorsFirst) << 3 << true;
    QTest::newRow("past ancestors") << 0x12000001u << quint32(TaskNone) << 0 << false;
    QTest::newRow("matrices parameter") << 0x54000001u << quint32(TaskNone) << 0 << false;
    QTest::newRow("matrices") << 0x54000000u << quint32(TaskRelationshipMatrices) << 1 << true;
    // This row and the next carry different low bits, yet both must come back as the plain
    // TaskStatsRecordData.
    QTest::newRow("stats data field") << 0x4C000005u << quint32(TaskStatsRecordData) << 1 << false;
    QTest::newRow("stats data high") << 0x4D010000u << quint32(TaskStatsRecordData) << 1 << false;
    QTest::newRow("relations") << 0x20000003u << quint32(TaskGeneralRelationsFirst) << 3 << false;
    QTest::newRow("generation group") << 0x42000000u << quint32(TaskNone) << 0 << false;
    QTest::newRow("wait for data") << 0x53000000u << quint32(TaskWaitForData) << 1 << false;
}

void TestWorkRequest::taskCodes()
{
    QFETCH(quint32, task);
    QFETCH(quint32, analysis);
    QFETCH(int, units);
    QFETCH(bool, buffer);
    QCOMPARE(quint32(TaskAnalysis(ETask(task))), analysis);
    // The request has three ids, so 3 units means one for each id, 1 means a single unit for the
    // whole request, and 0 goes with codes that map to TaskNone.
    QCOMPARE(WorkUnitsForTask(ETask(task), RecordTypeIndividual, 0, Request({1, 2, 3})), units);
    QCOMPARE(TaskUsesWorkBuffer(ETask(task)), buffer);
}

// Runs under QCoreApplication, without a GUI. The .moc include after it is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestWorkRequest)
#include "tst_workrequest.moc"

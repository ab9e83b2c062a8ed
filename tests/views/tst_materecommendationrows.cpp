/*
 * Turns a small hand-made set of mate recommendations into rows and checks the columns, cells and
 * order a summary model shows for them. Before each test a new model gets the view pedigree first
 * and the rows second, with a model tester attached from the start. Most checks go through two
 * helpers that read displayed text, so the order of the rows is judged by the ranks on show.
 * Stored values and their states are read from the model's results where display rounding or an
 * empty text would say too little. The last test replaces the rows with those of other results,
 * and then with nothing.
 */
#include "MateRecommendationRows.h"
#include "RecordGroupSummaryModel.h"

#include "ViewTestFixture.h"

#include "MateRecommendations.h"
#include "PropertyCodeNames.h"
#include "RecordFilter.h"
#include "RecordPresentation.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetExtendedWorkResults.h"
#include "Terminology.h"

#include <QAbstractItemModelTester>
#include <QtTest>

#include <cmath>

namespace {

// Four pairs of the view pedigree's males 5 and 8 with its females 6 and 7, in rank order by the offspring's
// inbreeding; one offspring and one parental criterion, and one value of each parent.
struct StandIn
{
    StandIn() : results(CoefficientDouble, false)
    {
        results.valueCode = OffspringInbreedingCode;
        // Each entry is the score, the male, the female and the pair index. The last picks the
        // pair's place in the value lists below: the third entry has index 2, so its offspring
        // value is 0.4 and its parental value 0.5. The scores rise with the rank, so sorting them
        // descending must give the ranks backwards.
        results.ranking = {{0.125f, 5, 6, 0}, {0.25f, 8, 6, 1}, {0.375f, 5, 7, 2}, {0.5f, 8, 7, 3}};
        results.rankingCount = 4;
        MateExtraValues offspring;
        offspring.values = {0.3, 0.1, 0.4, 0.2};
        offspring.code = OffspringGDDeltaCode;
        offspring.displayFormat = 2;
        // Set for this criterion and not for the parental one; its column is expected before the
        // sire, the parental one after the dam.
        offspring.offspring = 1;
        MateExtraValues parental;
        parental.values = {0.7, std::nan(""), 0.5, 0.6};
        parental.code = CompositeParentalMKCode;
        parental.displayFormat = 2;
        results.extraValues = {offspring, parental};
        // Slot 1 is the only one given codes, and it goes with the second number of each parent's
        // values below. Slot 0 stays without a code, and no column is expected for it.
        results.sireInformationCodes[1] = SireMarkedKinshipCode;
        results.damInformationCodes[1] = DamMarkedKinshipCode;
        results.informationFormats[1] = 2;
        // By ascending record number.
        results.maleInformation = {{{0, 0.25}, 5}, {{0, 0.75}, 8}};
        // Female 7 has no entry, so the pairs ranked 3 and 4 have no dam's value.
        results.femaleInformation = {{{0, 0.5}, 6}};
    }
    CRecordSetExtendedWorkResults_MateRecommendations results;
};

} // namespace

class TestMateRecommendationRows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void columnsAndRows();
    void sortsByTheirValues_data();
    void sortsByTheirValues();
    void emptyAndNoResults();

private:
    QString Text(int row, quint32 code) const
    {
        return model->data(model->index(row, model->ColumnOfProperty(code)), Qt::DisplayRole).toString();
    }
    QVector<int> Ranks() const
    {
        // The ranks in the order of the rows: after a sort they tell which pair went where.
        QVector<int> ranks;
        for (int row = 0; row < model->rowCount(); ++row)
            ranks.append(Text(row, ResultNumberCode).toInt());
        return ranks;
    }

    QSharedPointer<CRecordSet> set;
    CRecordGroupSummaryModel* model = nullptr;
    QAbstractItemModelTester* tester = nullptr;
};

void TestMateRecommendationRows::init()
{
    QString error;
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    model = new CRecordGroupSummaryModel;
    // Watches the model through the later changes of results and sorts, and reports a broken model
    // rule as a failure of the running test.
    tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->SetRecordSet(set);
    // Gone when init returns, while the tests go on reading the model: the rows must not depend on
    // these results staying alive.
    StandIn standIn;
    model->SetResults(MateRecommendationRows(standIn.results));
}

void TestMateRecommendationRows::cleanup()
{
    // The tester goes before the model it watches.
    delete tester;
    delete model;
    set.reset();
}

void TestMateRecommendationRows::columnsAndRows()
{
    // Rank, score, offspring criterion, sire, dam, parental criterion, the sire's value, the dam's.
    QCOMPARE(model->ColumnPropertyCodes(),
             (QVector<quint32>{ResultNumberCode, OffspringInbreedingCode, OffspringGDDeltaCode, MateSireCode,
                               MateDamCode, CompositeParentalMKCode, SireMarkedKinshipCode, DamMarkedKinshipCode}));
    // A row is a pair, not a record of one type.
    QCOMPARE(model->RecordType(), RecordTypeNone);
    QCOMPARE(model->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Rank"));
    QCOMPARE(model->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), TermWord(TermSire));
    QCOMPARE(model->headerData(4, Qt::Horizontal, Qt::DisplayRole).toString(), TermWord(TermDam));
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(Ranks(), (QVector<int>{1, 2, 3, 4}));
    // The parents by name; the pair's criteria by its pair index, the parents' values by their records.
    QCOMPARE(Text(1, MateSireCode), RecordDisplayText(*set, RecordTypeIndividual, 8));
    QCOMPARE(Text(1, MateDamCode), RecordDisplayText(*set, RecordTypeIndividual, 6));
    const CRecordPropertyRows& rows = *model->Results()->typedGroup->rows;
    const CRecordPropertyTable& columns = *model->Results()->typedGroup->columns;
    QCOMPARE(GetPropertyFloat(rows.at(2), columns.IndexOfCode(OffspringGDDeltaCode)), 0.4f);
    // Row 1 is the pair of male 8 and female 6, so its parents' values are 0.75 and 0.5.
    QCOMPARE(GetPropertyFloat(rows.at(1), columns.IndexOfCode(SireMarkedKinshipCode)), 0.75f);
    QCOMPARE(GetPropertyFloat(rows.at(1), columns.IndexOfCode(DamMarkedKinshipCode)), 0.5f);
    // NaN and a parent without values leave the cells empty.
    QCOMPARE(GetPropertyState(rows.at(1), columns.IndexOfCode(CompositeParentalMKCode)), PropertyStateNone);
    QCOMPARE(GetPropertyState(rows.at(3), columns.IndexOfCode(DamMarkedKinshipCode)), PropertyStateNone);
    QVERIFY(Text(3, DamMarkedKinshipCode).isEmpty());
    // A filter word is for records: the pairs stay.
    model->SetFilterWord(RecordFilterMale);
    model->Reorder();
    model->InvalidateRows();
    model->Refresh();
    QCOMPARE(model->rowCount(), 4);
}

void TestMateRecommendationRows::sortsByTheirValues_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("order");
    QTest::addColumn<QVector<int>>("ranks");
    QTest::newRow("score descending") << OffspringInbreedingCode << int(Qt::DescendingOrder)
                                      << QVector<int>{4, 3, 2, 1};
    QTest::newRow("rank descending") << ResultNumberCode << int(Qt::DescendingOrder) << QVector<int>{4, 3, 2, 1};
    // Ranks 1 to 4 have 0.3, 0.1, 0.4 and 0.2, so ascending order starts with rank 2.
    QTest::newRow("offspring criterion") << OffspringGDDeltaCode << int(Qt::AscendingOrder)
                                         << QVector<int>{2, 4, 1, 3};
    // The pair without a value last.
    QTest::newRow("parental criterion") << CompositeParentalMKCode << int(Qt::AscendingOrder)
                                        << QVector<int>{3, 4, 1, 2};
    // Male 5 is in ranks 1 and 3, male 8 in ranks 2 and 4; pairs of the same sire keep their rank
    // order.
    QTest::newRow("sire") << MateSireCode << int(Qt::AscendingOrder) << QVector<int>{1, 3, 2, 4};
}

void TestMateRecommendationRows::sortsByTheirValues()
{
    QFETCH(quint32, code);
    QFETCH(int, order);
    QFETCH(QVector<int>, ranks);
    model->sort(model->ColumnOfProperty(code), Qt::SortOrder(order));
    QCOMPARE(Ranks(), ranks);
    // Back to the ranking.
    model->sort(0, Qt::AscendingOrder);
    QCOMPARE(Ranks(), (QVector<int>{1, 2, 3, 4}));
}

void TestMateRecommendationRows::emptyAndNoResults()
{
    // Results without any ranking still give rows with columns, unlike the empty argument at the
    // end, which leaves the model with none.
    CRecordSetExtendedWorkResults_MateRecommendations none(CoefficientDouble, false);
    model->SetResults(MateRecommendationRows(none));
    QCOMPARE(model->rowCount(), 0);
    // Rank, sire and dam only.
    QCOMPARE(model->columnCount(), 3);
    // A ranking count beyond the entries lists only the entries.
    StandIn standIn;
    standIn.results.rankingCount = 1000;
    model->SetResults(MateRecommendationRows(standIn.results));
    QCOMPARE(model->rowCount(), 4);
    model->SetResults({});
    QCOMPARE(model->rowCount(), 0);
    QCOMPARE(model->columnCount(), 0);
}

QTEST_MAIN(TestMateRecommendationRows)
#include "tst_materecommendationrows.moc"

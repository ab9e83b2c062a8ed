/*
 * Checks relationship matrices computed over a seven-record pedigree against values worked out by
 * hand. One record set is built once and shared by the tests; each run wraps chosen records and
 * generation limits in a request, lets a work step compute in a scratch buffer of a given size,
 * and reads the result object back. The data-driven test covers the matrix types and record
 * choices, and the rest cover too small a buffer, a table kept outside the buffer, and a stop
 * requested beforehand. The data representation is a setting of the shared set, so it carries over
 * from one test to the next unless set again.
 */
#include "CoefficientMatrixResults.h"
#include "RecordSetWorkRequest.h"
#include "RelationshipMatrices.h"
#include "WorkTestPedigree.h"

#include <QtTest>

#include <cmath>
#include <vector>

namespace {

// 1, 2, 3 founders; 4, 5 full sibs of 1 x 2; 6 from 4 x 3; 7 from 6 x 5.
QVector<CTestIndividual> Family()
{
    const CCmnDate born = Day(1, 1, 2000);
    // Parents are given as one-based positions in this same list, with 0 for unknown, so inserting
    // an individual shifts the numbers that later entries and the expected matrices use.
    return {{0, 0, IndividualMaleGiven, born, {}},   {0, 0, IndividualFemaleGiven, born, {}},
            {0, 0, IndividualFemaleGiven, born, {}}, {1, 2, IndividualMaleGiven, born, {}},
            {1, 2, IndividualFemaleGiven, born, {}}, {4, 3, IndividualMaleGiven, born, {}},
            {6, 5, IndividualMaleGiven, born, {}}};
}

// A generation count of 0 adds no relatives and -1 sets no limit: from record 7, -1 ancestors
// reaches all seven records. With include false, the ancestors still take part in the computation
// but get no rows.
CRecordSetWorkRequestPtr Request(const QVector<qint32>& ids, int ancestors, int descendants, int type, bool include)
{
    auto* request = new CRecordSetWorkRequest;
    request->recordIds = ids;
    request->parameters.insert(QStringLiteral("ANCESTORGENERATIONS"), ancestors);
    request->parameters.insert(QStringLiteral("DESCENDANTGENERATIONS"), descendants);
    request->parameters.insert(QStringLiteral("RELATIONSHIPMATRIXTYPE"), type);
    request->parameters.insert(QStringLiteral("INCLUDEANCESTORS"), include);
    return CRecordSetWorkRequestPtr(request);
}

} // namespace

class tst_RelationshipMatrices : public QObject
{
    Q_OBJECT

    CRecordSet set;

    QSharedPointer<CRecordSetExtendedWorkResults_RelationshipMatrices> Run(const CRecordSetWorkRequestPtr& request,
                                                                           quint64 bufferBytes = 1 << 20)
    {
        // The size is rounded down to whole doubles, so 160 bytes give 20. The buffer dies on
        // return while the result lives on, so cells read later must not lie in it.
        std::vector<double> buffer(size_t(bufferBytes / 8));
        CRecordSetWorkItemStep_RelationshipMatrices step(request);
        quint64 peak = 0;
        step.Work(&set, nullptr, nullptr, buffer.data(), qint64(buffer.size() * 8), &peak);
        // The cast gives null when the step left no result of this type, so callers check the
        // pointer first.
        return step.results.dynamicCast<CRecordSetExtendedWorkResults_RelationshipMatrices>();
    }

private slots:
    void initTestCase() { QVERIFY(BuildTestPedigree(set, Family()).isEmpty()); }

    void matrices_data()
    {
        // Names and types here must match the QFETCH lines in matrices(), which is why the first
        // value of a row is written 1u or 0u.
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<QVector<qint32>>("chosen");
        QTest::addColumn<int>("ancestors");
        QTest::addColumn<int>("descendants");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("include");
        QTest::addColumn<int>("N");
        QTest::addColumn<QVector<qint32>>("records");
        QTest::addColumn<int>("span");
        // Row-major lower triangle of the model's cells, -1 for an empty cell.
        QTest::addColumn<QVector<double>>("cells");
        QTest::newRow("one alone") << 1u << QVector<qint32>{7} << 0 << 0 << 1 << true << 1 << QVector<qint32>{7} << 1
                                   << QVector<double>{1.0};
        // N counts the collected records, parents included, so it is 4 although two rows remain.
        // The ids go in as 5, 4 and come back ascending.
        QTest::newRow("full sibs, parents left out") << 0u << QVector<qint32>{5, 4} << 1 << 0 << 1 << false << 4
                                                     << QVector<qint32>{4, 5} << 1 << QVector<double>{1.0, 0.5, 1.0};
        QTest::newRow("full sibs with parents")
            << 0u << QVector<qint32>{5, 4} << 1 << 0 << 1 << true << 4 << QVector<qint32>{1, 2, 4, 5} << 1
            << QVector<double>{1.0, -1, 1.0, 0.5, 0.5, 1.0, 0.5, 0.5, 0.5, 1.0};
        // Parents 6 and 5 are related by 0.5 * (0.5 + 0) = 0.25 through 4 and 3, so the diagonal
        // of 7 is 1 + 0.25 / 2 = 1.125.
        QTest::newRow("inbred, all ancestors, integer") << 2u << QVector<qint32>{7} << -1 << 0 << 1 << false << 7
                                                        << QVector<qint32>{7} << 1 << QVector<double>{1.125};
        // Full sibs of unrelated founders: 0.25 * (1 * 1 + 0 * 0) = 0.25.
        QTest::newRow("dominance of full sibs") << 1u << QVector<qint32>{4, 5} << 1 << 0 << 2 << false << 4
                                                << QVector<qint32>{4, 5} << 1 << QVector<double>{1.0, 0.25, 1.0};
        // A span of 2 gives each record two rows, one per parent, so three records make 6 rows and
        // 21 cells. The first row of 4 has 0.5 with both rows of sire 1, the second with both rows
        // of dam 2.
        QTest::newRow("genomic with parents")
            << 0u << QVector<qint32>{4} << 1 << 0 << 3 << true << 3 << QVector<qint32>{1, 2, 4} << 2
            << QVector<double>{1, -1, 1, -1, -1, 1, -1, -1, -1, 1, 0.5, 0.5, -1, -1, 1, -1, -1, 0.5, 0.5, -1, 1};
        // Parents 4 and 5 are not collected and count as unknown, so 7 with 6 is 0.5 here, not the
        // 0.625 of the full pedigree, and 7 is not inbred.
        QTest::newRow("descendants of a founder")
            << 0u << QVector<qint32>{3} << 0 << -1 << 1 << true << 3 << QVector<qint32>{3, 6, 7} << 1
            << QVector<double>{1.0, 0.5, 1.0, 0.25, 0.5, 1.0};
    }
    void matrices()
    {
        QFETCH(quint32, kind);
        QFETCH(QVector<qint32>, chosen);
        QFETCH(int, ancestors);
        QFETCH(int, descendants);
        QFETCH(int, type);
        QFETCH(bool, include);
        QFETCH(int, N);
        QFETCH(QVector<qint32>, records);
        QFETCH(int, span);
        QFETCH(QVector<double>, cells);
        set.ComputeSettings().matrixDataRepresentation = kind;
        const auto result = Run(Request(chosen, ancestors, descendants, type, include));
        QVERIFY(result);
        QVERIFY(!result->insufficientMemory);
        QCOMPARE(result->N, N);
        QCOMPARE(result->records.records, records);
        QCOMPARE(result->rowSpan, span);
        QCOMPARE(result->columnSpan, span);
        QCOMPARE(result->valueFormat, 3);
        QCOMPARE(result->displayFlags, 3);
        // The collection and the computation used the buffer, within its size.
        QVERIFY(result->workBufferUsed > 0);
        QVERIFY(result->workBufferUsed <= 1 << 20);
        for (int k = 0; k < records.size(); ++k)
            QCOMPARE(result->RowIndexOfId(records.at(k)), k);
        int at = 0;
        const int size = records.size() * span;
        for (int r = 0; r < size; ++r) {
            for (int c = 0; c <= r; ++c, ++at) {
                const double expected = cells.at(at);
                const QString where = QStringLiteral("cell %1, %2").arg(r).arg(c);
                // An unrelated pair must be an empty cell, not a stored zero. Has takes one-based
                // row and column, while Value takes zero-based column and row.
                QVERIFY2(result->values.Has(r + 1, c + 1) == (expected >= 0), qPrintable(where));
                if (expected >= 0)
                    QVERIFY2(std::fabs(result->Value(c, r) - expected) < 1e-6, qPrintable(where));
            }
        }
        // Catches expected cells left over, which the loops would never reach.
        QCOMPARE(at, cells.size());
    }

    void bufferTooSmall_data()
    {
        QTest::addColumn<quint64>("bytes");
        QTest::newRow("for the collection") << quint64(16);
        QTest::newRow("for the matrix") << quint64(160);
    }
    void bufferTooSmall()
    {
        QFETCH(quint64, bytes);
        set.ComputeSettings().matrixDataRepresentation = 0;
        const auto result = Run(Request({7}, -1, 0, 1, true), bytes);
        QVERIFY(result);
        // Running out of memory still yields a result, flagged and without rows, instead of a null
        // pointer.
        QVERIFY(result->insufficientMemory);
        QCOMPARE(result->RowCount(), 0);
        QVERIFY(!InsufficientMemoryText().isEmpty());
    }

    // A whole table is computed in the result's own memory: the buffer holds the collection and the scratch
    // columns alone, not the table (7 doubles' triangle).
    void wholeTableOutsideTheBuffer()
    {
        set.ComputeSettings().matrixDataRepresentation = 0;
        const quint64 bytes = 2200;
        // Guards the choice of 2200: the last two terms make 2076 and fit, while the triangle's 28
        // doubles (224 bytes) bring the sum to 2300. Should the sum ever fit, the test would prove
        // nothing.
        QVERIFY(TriangularBlockBytes(0, 7) + 32 * 8 * 8 + 7 * 4 > bytes);
        const auto result = Run(Request({7}, -1, 0, 1, true), bytes);
        QVERIFY(result);
        QVERIFY(!result->insufficientMemory);
        QCOMPARE(result->N, 7);
        QVERIFY(result->values.Active().ownsBuffer);
        QVERIFY(result->workBufferUsed > 0);
        QVERIFY(quint64(result->workBufferUsed) < TriangularBlockBytes(0, 7));
        QCOMPARE(result->Value(6, 6), 1.125);
        // Parents of 7 are 6 and 5, so 7 with 6 is 0.5 * (1 + 0.25) = 0.625. The column exceeds
        // the row here, so this also reads a cell from above the diagonal.
        QCOMPARE(result->Value(6, 5), 0.625);
    }

    void cancelledMarksNothing()
    {
        std::vector<double> buffer(1 << 16);
        CRecordSetWorkItemStep_RelationshipMatrices step(Request({7}, -1, 0, 1, true));
        // Set before Work starts, so the step meets the stop request from the outset.
        std::atomic<bool> stop{true};
        quint64 peak = 0;
        step.Work(&set, nullptr, &stop, buffer.data(), qint64(buffer.size() * 8), &peak);
        const auto result = step.results.dynamicCast<CRecordSetExtendedWorkResults_RelationshipMatrices>();
        // Either no result or an empty one will do, but a stop must not be reported as a lack of
        // memory.
        QVERIFY(!result || (!result->insufficientMemory && result->RowCount() == 0));
    }
};

QTEST_GUILESS_MAIN(tst_RelationshipMatrices)
#include "tst_relationshipmatrices.moc"

/*
 * Imports one generated pedigree again and again, with thread starts made to fail at chosen
 * places, and compares each result with that of an undisturbed import. initTestCase has to run
 * first: it fills the herd, the expected rows and inbreeding values, and the number of thread
 * starts for each way of importing. The data function turns those numbers into test rows. The test
 * itself arms the failure, imports through the same Import helper and disarms it before checking.
 */
#include "ImportColumns.h"
#include "ImportRecordBuilder.h"

#include "DocumentFile.h"
#include "Record.h"
#include "RecordSet.h"

#include "CmnCsvFormat.h"
#include "CmnProgressDialog.h"
#include "CmnTextEncoding.h"
#include "CmnThreadStart.h"

#include <QBuffer>
#include <QtTest>

#include <cstring>

// Whatever thread of an import the system cannot start (the import's own thread beside the progress dialog, the
// inbreeding worked out ahead and its helpers), the same pedigree is imported; the inbreeding ahead is the same,
// or left to the configuration pass when its thread did not start. The failure is injected at each start.
class TestImportThreadStarts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void importsWhateverThreadsStart_data();
    void importsWhateverThreadsStart();

private:
    QString Import(CRecordSet& set, bool withProgress);

    QByteArray herd;
    QStringList expectedRows;
    QVector<double> expectedF;
    // Indexed by withProgress: [0] for an import without the progress dialog, [1] for one with it.
    int starts[2] = {};
};

namespace {

constexpr int kAnimals = 3000;

// "id,sire,dam": the first 40 animals founders, every other animal's parents among the 200 before it.
QByteArray Herd()
{
    QByteArray bytes("id,sire,dam\n");
    for (int i = 1; i <= kAnimals; ++i) {
        bytes += "A" + QByteArray::number(i) + ',';
        if (i > 40) {
            // For i = 3000 the two products leave remainders 0 and 29, so the sire is A2999 and
            // the dam A2970; qMax keeps the early animals from reaching below A1.
            const int sire = qMax(1, i - 1 - (i * 7919) % 200);
            const int dam = qMax(1, i - 1 - (i * 104729) % 199);
            bytes += "A" + QByteArray::number(sire) + ",A" + QByteArray::number(dam);
        } else {
            bytes += ',';
        }
        bytes += '\n';
    }
    return bytes;
}

QStringList Rows(const CRecordSet& set)
{
    QStringList rows;
    const auto id = [&set](qint32 number) { return number ? set.TextIds().at(number) : QStringLiteral("-"); };
    for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
        const CRecordIndividual* individual = set.IndividualRecord(i);
        rows.append(id(i) + QLatin1Char(' ') + id(individual->SireNumber()) + QLatin1Char(' ')
                    + id(individual->DamNumber()));
    }
    return rows;
}

} // namespace

QString TestImportThreadStarts::Import(CRecordSet& set, bool withProgress)
{
    ImportColumnSpec columns;
    CmnCsvFormat csv;
    CmnTextEncoding encoding;
    const QString spec = QStringLiteral(
        "0;1:1,1,ID;2:2,1,Sire;3:3,1,Dam;cs:0;nullid:;male:M,MALE;female:F,FEMALE;dateformat:[[dd/]mm/]yyyy");
    if (!ReadImportColumnSpec(columns, spec) || !csv.FromText(QStringLiteral("\",0,comma,#,1,1"))
        || !encoding.FromText(QStringLiteral("UTF-8,LF,1")))
        return QStringLiteral("bad test input");
    // A new buffer for each call starts reading at the first byte of the shared herd.
    QBuffer buffer(&herd);
    buffer.open(QIODevice::ReadOnly);
    QString notice;
    QStringList messages;
    if (!withProgress)
        return CreateRecordSetFromImportTableWithProgress(set, nullptr, notice, messages, encoding, csv, columns,
                                                          &buffer, 0);
    CCmnProgressDialog dialog;
    dialog.InitModal(QStringLiteral("Importing"));
    CDocumentProgressDialog progress(&dialog);
    return CreateRecordSetFromImportTableWithProgress(set, &progress, notice, messages, encoding, csv, columns,
                                                      &buffer, 0);
}

void TestImportThreadStarts::initTestCase()
{
    herd = Herd();
    for (bool withProgress : {false, true}) {
        CRecordSet set;
        CmnSetThreadStartFailureForTest(-1);
        QCOMPARE(Import(set, withProgress), QString());
        starts[withProgress] = CmnThreadStartsForTest();
        QCOMPARE(set.IndividualCount(), kAnimals);
        // Both ways write the same members, so the values kept are those of the import with the
        // dialog.
        expectedRows = Rows(set);
        expectedF = set.InbreedingAhead().F;
    }
    // Index 0 belongs to no animal, hence one value more than there are animals.
    QCOMPARE(expectedF.size(), kAnimals + 1);
    QVERIFY(starts[false] > 0);
    QVERIFY(starts[true] > starts[false]);
}

void TestImportThreadStarts::cleanup()
{
    CmnSetThreadStartFailureForTest(-1);
}

void TestImportThreadStarts::importsWhateverThreadsStart_data()
{
    QTest::addColumn<bool>("withProgress");
    QTest::addColumn<int>("startsBefore");
    QTest::addColumn<int>("count");
    for (bool withProgress : {false, true}) {
        const char* const way = withProgress ? "progress" : "alone";
        // With three starts counted, this gives rows 0, 1 and 2, each failing just that one start.
        for (int start = 0; start < starts[withProgress]; ++start)
            QTest::addRow("%s, start %d", way, start) << withProgress << start << 1;
        QTest::addRow("%s, every start", way) << withProgress << 0 << -1;
    }
}

void TestImportThreadStarts::importsWhateverThreadsStart()
{
    QFETCH(bool, withProgress);
    QFETCH(int, startsBefore);
    QFETCH(int, count);
    CRecordSet set;
    CmnSetThreadStartFailureForTest(startsBefore, count);
    const QString result = Import(set, withProgress);
    // Disarmed before the checks, since a failing QCOMPARE returns at once.
    CmnSetThreadStartFailureForTest(-1);
    QCOMPARE(result, QString());
    QCOMPARE(Rows(set), expectedRows);
    const QVector<double>& F = set.InbreedingAhead().F;
    // An empty vector passes, but a partly filled one fails on its size.
    if (!F.isEmpty()) {
        QCOMPARE(F.size(), expectedF.size());
        // Comparing bytes catches even a difference in the last bit or in the sign of a zero.
        QVERIFY(std::memcmp(F.constData(), expectedF.constData(), size_t(F.size()) * sizeof(double)) == 0);
    }
}

QTEST_MAIN(TestImportThreadStarts)
#include "tst_importthreadstarts.moc"

// The counts an animal's listing shows of its matings and kin (families and litters it is a parent of,
// offspring, siblings) on every road a pedigree takes into the main window: simulated there, written by the
// generator as a document or as a pedigree file, and saved from the window and opened again. Each count is
// checked against one made here from the parents alone, and the families' and litters' against their records.

#include "DocumentRoadTestFixture.h"

#include "MainWindowPanes.h"
#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "SimulationGenerator.h"
#include "SimulationSettings.h"

#include <QHash>
#include <QTextStream>

#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

constexpr int kPopulation = 1000;

// The generator's arguments for the window's simulation settings below.
const QStringList kGeneratorArguments = {QStringLiteral("populationSize=%1").arg(kPopulation)};

SimulationSettings WindowSimulation()
{
    SimulationSettings settings;
    settings.populationSize = kPopulation;
    return settings;
}

// Writes the generator's pedigree as the suffix says: a document or a pedigree file.
bool Generate(const QString& path)
{
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = RunSimulationGenerator(kGeneratorArguments + QStringList{path}, out, err);
    if (code != 0)
        qWarning("generator: %s", qPrintable(errText));
    return code == 0;
}

// The counts checked, by code; CCounts holds them in this order.
const quint32 kCountCodes[] = {FamilyCountCode,          LitterCountCode,          OffspringCountCode,
                               FullSiblingCountCode,     LitterSiblingCountCode,   HalfSiblingCountCode,
                               PaternalSiblingCountCode, MaternalSiblingCountCode, SiblingCountCode};
constexpr int kCountKinds = int(sizeof kCountCodes / sizeof kCountCodes[0]);

struct CCounts
{
    int values[kCountKinds] = {};
};

using CPair = QPair<qint32, qint32>;
using CLitterKey = std::tuple<qint32, qint32, qint64, qint64>;

// Every individual's counts, from the individuals' parents and dates of birth alone.
QVector<CCounts> CountsFromParents(const CRecordSet& set)
{
    const int n = set.IndividualCount();
    QVector<int> offspring(n + 1, 0);
    QHash<CPair, int> pairChildren;
    std::map<CLitterKey, int> litterChildren;
    std::vector<std::set<CPair>> families(size_t(n) + 1);
    std::vector<std::set<CLitterKey>> litters(size_t(n) + 1);
    for (qint32 i = 1; i <= n; ++i) {
        const CRecordIndividual* individual = set.IndividualRecord(i);
        const qint32 sire = individual->SireNumber();
        const qint32 dam = individual->DamNumber();
        if (sire == 0 && dam == 0)
            continue;
        const CCmnDate& birth = individual->DateOfBirth();
        const CLitterKey litter(sire, dam, birth.FirstDay(), birth.LastDay());
        ++pairChildren[CPair(sire, dam)];
        ++litterChildren[litter];
        for (qint32 parent : {sire, dam}) {
            if (parent <= 0)
                continue;
            ++offspring[parent];
            families[size_t(parent)].insert(CPair(sire, dam));
            litters[size_t(parent)].insert(litter);
        }
    }
    QVector<CCounts> counts(n + 1);
    for (qint32 i = 1; i <= n; ++i) {
        const CRecordIndividual* individual = set.IndividualRecord(i);
        const qint32 sire = individual->SireNumber();
        const qint32 dam = individual->DamNumber();
        int* c = counts[i].values;
        c[0] = int(families[size_t(i)].size());
        c[1] = int(litters[size_t(i)].size());
        c[2] = offspring[i];
        // Full, litter and half siblings need both parents; paternal and maternal ones the one parent.
        const int ofSire = sire > 0 ? offspring[sire] : 0;
        const int ofDam = dam > 0 ? offspring[dam] : 0;
        const int full = sire > 0 && dam > 0 ? pairChildren.value(CPair(sire, dam)) : 0;
        if (full > 0) {
            const CCmnDate& birth = individual->DateOfBirth();
            c[3] = full - 1;
            c[4] = birth.IsValid() ? litterChildren[CLitterKey(sire, dam, birth.FirstDay(), birth.LastDay())] - 1 : 0;
            c[5] = ofSire + ofDam - 2 * full;
        }
        c[6] = qMax(ofSire - 1, 0);
        c[7] = qMax(ofDam - 1, 0);
        c[8] = sire > 0 || dam > 0 ? ofSire + ofDam - full - 1 : 0;
    }
    return counts;
}

// The families and litters in which each individual is sire or dam, from their records.
QVector<QPair<int, int>> MatingsFromRecords(const CRecordSet& set)
{
    QVector<QPair<int, int>> matings(set.IndividualCount() + 1);
    for (qint32 f = 1; f <= set.FamilyCount(); ++f) {
        for (qint32 parent : {set.FamilyRecord(f)->SireNumber(), set.FamilyRecord(f)->DamNumber()}) {
            if (parent > 0)
                ++matings[parent].first;
        }
    }
    for (qint32 l = 1; l <= set.LitterCount(); ++l) {
        for (qint32 parent : {set.LitterRecord(l)->SireNumber(), set.LitterRecord(l)->DamNumber()}) {
            if (parent > 0)
                ++matings[parent].second;
        }
    }
    return matings;
}

// A count as the listing reads it: a value, 0 for none (a zero count is stored as none), -1 for any other state.
int StoredCount(const CRecordSet& set, qint32 number, int index)
{
    const CRecordPropertyValues& values = set.IndividualRecord(number)->PropertyValues();
    switch (GetPropertyState(values, index)) {
    case PropertyStatePresent: return GetPropertyInt32(values, index);
    case PropertyStateNone: return 0;
    default: return -1;
    }
}

} // namespace

class TestParentCounts : public CDocumentRoadTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void countsMatchTheParents_data();
    void countsMatchTheParents();
};

void TestParentCounts::countsMatchTheParents_data()
{
    QTest::addColumn<QString>("road");
    QTest::newRow("simulated in the window") << "window";
    QTest::newRow("generated document") << "document";
    QTest::newRow("generated pedigree file") << "csv";
    QTest::newRow("saved from the window") << "saved";
}

void TestParentCounts::countsMatchTheParents()
{
    QFETCH(QString, road);
    CMainWindow window;
    if (road == QLatin1String("window")) {
        QVERIFY(window.SimulatePedigree(WindowSimulation()));
    } else if (road == QLatin1String("saved")) {
        const QString path = dir.filePath(QStringLiteral("saved.brw"));
        {
            CMainWindow writer;
            QVERIFY(writer.SimulatePedigree(WindowSimulation()));
            // Asked whether to wait for the background work: the counts are stored already.
            answerText = QStringLiteral("Proceed Without Waiting");
            QVERIFY2(writer.SaveDocument(path), qPrintable(questions.join('\n')));
        }
        QVERIFY(window.OpenDocument(path, 0));
    } else {
        const QString path = dir.filePath(QStringLiteral("herd.") + (road == QLatin1String("csv") ? "csv" : "brw"));
        QVERIFY(Generate(path));
        if (road == QLatin1String("csv"))
            WriteFile(dir.filePath(QStringLiteral("herd-pop.txt")), "showwizard:0\n");
        QVERIFY(window.OpenDocument(path, 0));
    }
    QVERIFY(window.RecordSet());
    const CRecordSet& set = *window.RecordSet();
    QCOMPARE(set.IndividualCount(), kPopulation);

    const QVector<CCounts> expected = CountsFromParents(set);
    const QVector<QPair<int, int>> matings = MatingsFromRecords(set);
    const CRecordPropertyTable& table = set.IndividualPropertyTable();
    int indexes[kCountKinds];
    for (int k = 0; k < kCountKinds; ++k) {
        indexes[k] = table.IndexOfCode(kCountCodes[k]);
        QVERIFY2(indexes[k] >= 0, qPrintable(QString::number(kCountCodes[k], 16)));
    }
    // A pedigree that tells the counts apart: animals of several families, and of more litters than families.
    int manyFamilies = 0;
    int moreLitters = 0;
    for (qint32 i = 1; i <= set.IndividualCount(); ++i) {
        const int* c = expected.at(i).values;
        manyFamilies += c[0] > 1;
        moreLitters += c[1] > c[0];
        QCOMPARE(matings.at(i).first, c[0]);
        QCOMPARE(matings.at(i).second, c[1]);
        for (int k = 0; k < kCountKinds; ++k) {
            const int stored = StoredCount(set, i, indexes[k]);
            if (stored != c[k])
                QFAIL(qPrintable(QStringLiteral("%1: code %2 is %3, not %4")
                                     .arg(set.IndividualRecord(i)->IdText(set), QString::number(kCountCodes[k], 16))
                                     .arg(stored)
                                     .arg(c[k])));
        }
    }
    QVERIFY(manyFamilies > 0);
    QVERIFY(moreLitters > 0);

    // What the listing shows of them: the number, nothing for none.
    CRecordSetSummaryModel* model = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget()->Model();
    QVERIFY(QTest::qWaitFor([model] { return !model->IsBuildingRows(); }, 10000));
    QCOMPARE(model->rowCount(QModelIndex()), kPopulation);
    for (int k : {0, 1}) {
        const int column = model->ColumnOfProperty(kCountCodes[k]);
        QVERIFY(column >= 0);
        for (int row = 0; row < model->rowCount(QModelIndex()); ++row) {
            const int count = expected.at(model->RecordNumberAt(row)).values[k];
            const QString shown = model->data(model->index(row, column), Qt::DisplayRole).toString();
            QCOMPARE(shown, count ? QString::number(count) : QString());
        }
    }
}

QTEST_MAIN(TestParentCounts)
#include "tst_parentcounts.moc"

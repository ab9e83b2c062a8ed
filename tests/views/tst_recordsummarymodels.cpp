/*
 * Builds a small record set before each test and checks that the summary model and the row builder
 * list, filter, sort, select and repaint its records correctly. Builder tests fill a rows spec,
 * call Run until it returns true and then take the rows; model tests change a filter, sort, tag or
 * marker and read the row numbers, the selection or the signals back. Expected orders come either
 * from written-out lists or from the records' own comparison functions, applied to neighbouring
 * rows. Tests of background work lower the foreground row limit and spin the event loop until the
 * ready signal arrives.
 */
#include "RecordFilter.h"
#include "RecordRowsBuilder.h"
#include "RecordSetSummaryModel.h"

#include "ViewTestFixture.h"

#include "PropertyCodes.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "CmnDateSpan.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSemaphore>
#include <QtTest>

#include <thread>

namespace {

// Holds a mutex on a thread of its own from construction to destruction, as a work thread writing computed values
// holds the value lock.
class CLockHeldElsewhere
{
public:
    // Returns only once the other thread owns the mutex: the thread locks it, releases `held`,
    // then blocks on `done`. Without the wait on `held`, a test could run its build before the
    // mutex was taken and prove nothing.
    explicit CLockHeldElsewhere(QMutex& mutex)
        : thread([this, &mutex] {
            const QMutexLocker locker(&mutex);
            held.release();
            done.acquire();
        })
    {
        held.acquire();
    }
    ~CLockHeldElsewhere()
    {
        // Releasing `done` lets the lambda end, which unlocks the mutex; the join then makes sure
        // it is free, and the semaphores are no longer in use, when the destructor returns.
        done.release();
        thread.join();
    }

private:
    // Members are initialised in declaration order, so both semaphores have to stand before
    // `thread`, whose lambda uses them as soon as it starts.
    QSemaphore held;
    QSemaphore done;
    std::thread thread;
};

} // namespace

// QtTest runs the private slots as tests, with init() and cleanup() around each one and around
// each row of a _data table, so no test sees the tags, filter or sort left by another. Rows() and
// Relist() are plain methods and are not run as tests.
class TestRecordSummaryModels : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void emptyModel();
    void filterWords_data();
    void filterWords();
    void familyFilter();
    void builderOrdersLikeTheRecords_data();
    void builderOrdersLikeTheRecords();
    void longNamesSortLikeTheRecords();
    void filterAndRecordKeysTakeNoValueLock_data();
    void filterAndRecordKeysTakeNoValueLock();
    void resultColumnsSortLikeTheirValues_data();
    void resultColumnsSortLikeTheirValues();
    void recordValuesSortLikeTheirValues_data();
    void recordValuesSortLikeTheirValues();
    void selectionFollowsSortAndFilter();
    void sameSortChangesNothing();
    void taggedOnlyChangesRows();
    void tagsRepaintTheirRows();
    void markerRepaintsBothRows();
    void preferencesRepaintOnlyWhenChanged();
    void largeSortRunsInTheBackground();
    void emptyListingTakesLongRowsInRanges();
    void everyRecordIsListedInPieces();
    void rowsStillArrivingAreNotRepainted();

private:
    QVector<qint32> Rows() const { return model->RecordNumbers(); }
    // Used after a change of filter or tags, before the rows are compared, so that the open model
    // and its selection take over the new listing. A model with no selection to follow can do with
    // InvalidateRows() alone, as familyFilter() does before reading the record numbers.
    void Relist() { model->Reorder(); model->InvalidateRows(); model->Refresh(); }

    // The fixture's reference to the shared records; models and builders are handed the same
    // pointer, so a test that alters the set, as longNamesSortLikeTheRecords() does, alters it for
    // them too.
    QSharedPointer<CRecordSet> set;
    // Owned by the fixture: created in init() and deleted in cleanup(), with the tester that
    // watches it.
    CRecordSetSummaryModel* model = nullptr;
    QAbstractItemModelTester* tester = nullptr;
};

void TestRecordSummaryModels::init()
{
    // QSignalSpy stores signal arguments as QVariants, so the argument types of layoutChanged and
    // headerDataChanged have to be known to the meta-type system before a spy is made.
    qRegisterMetaType<Qt::Orientation>();
    qRegisterMetaType<QList<QPersistentModelIndex>>();
    qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    QString error;
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    model = new CRecordSetSummaryModel;
    // Attached before the record set and the columns are given, so those changes are checked too.
    // A broken rule of the item model interface fails the running test.
    tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model->SetRecordSet(set, RecordTypeIndividual);
    // The record number is given twice on purpose; emptyModel() expects four columns from these
    // five codes. Tests sort by the resulting column: 0 is the record number, 1 the name, 2 the
    // sex and 3 the date of birth.
    model->SetColumnPropertyCodes({PropertyCodeRecordNumber, PropertyCodeRecordName, PropertyCodeSex,
                                   PropertyCodeDateOfBirth, PropertyCodeRecordNumber});
}

void TestRecordSummaryModels::cleanup()
{
    // The tester is connected to the model, so it goes first.
    delete tester;
    delete model;
    set.reset();
}

void TestRecordSummaryModels::emptyModel()
{
    // A model that was never given a record set or columns has to answer these calls without
    // either.
    CRecordSetSummaryModel empty;
    QAbstractItemModelTester emptyTester(&empty, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(empty.rowCount(), 0);
    QCOMPARE(empty.columnCount(), 0);
    QCOMPARE(empty.flags(empty.index(0, 0)), Qt::NoItemFlags);
    QVERIFY(!empty.data(empty.index(0, 0), Qt::DisplayRole).isValid());
    // Duplicate columns are dropped, the first kept.
    QCOMPARE(model->columnCount(), 4);
    QCOMPARE(model->rowCount(), 12);
    QCOMPARE(model->flags(model->index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// The two lowest bits form one value, not two flags: 1 is male, 2 female and 3 unknown sex, so 3
// lists record 11 and not both sexes.
void TestRecordSummaryModels::filterWords_data()
{
    QTest::addColumn<quint32>("word");
    QTest::addColumn<QVector<qint32>>("listed");
    QTest::newRow("every record") << 0u << QVector<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("males") << 1u << QVector<qint32>{1, 3, 5, 8, 9};
    QTest::newRow("females") << 2u << QVector<qint32>{2, 4, 6, 7, 10, 12};
    QTest::newRow("unknown sex") << 3u << QVector<qint32>{11};
    QTest::newRow("founders") << 8u << QVector<qint32>{1, 2, 3, 4};
    QTest::newRow("non-founders") << 16u << QVector<qint32>{5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("with offspring") << 32u << QVector<qint32>{1, 2, 3, 4, 5, 6, 7, 8};
    QTest::newRow("without offspring") << 64u << QVector<qint32>{9, 10, 11, 12};
    QTest::newRow("living") << 128u << QVector<qint32>{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QTest::newRow("dead") << 256u << QVector<qint32>{1};
    // Without the top bit the conditions are intersected: males {1, 3, 5, 8, 9} and founders {1,
    // 2, 3, 4} share 1 and 3.
    QTest::newRow("restrict to male founders") << (1u | 8u) << QVector<qint32>{1, 3};
    QTest::newRow("restrict to living females without offspring") << (2u | 64u | 128u) << QVector<qint32>{10, 12};
    // With the top bit they are united: the same two groups now give {1, 2, 3, 4, 5, 8, 9}.
    QTest::newRow("include males or founders") << (0x80000000u | 1u | 8u) << QVector<qint32>{1, 2, 3, 4, 5, 8, 9};
    QTest::newRow("include unknown sex or dead") << (0x80000000u | 3u | 256u) << QVector<qint32>{1, 11};
    // A union of no conditions is empty, whereas word 0, a restriction by no condition, lists
    // every record.
    QTest::newRow("include with nothing chosen") << 0x80000000u << QVector<qint32>{};
}

void TestRecordSummaryModels::filterWords()
{
    QFETCH(quint32, word);
    QFETCH(QVector<qint32>, listed);
    model->SetFilterWord(word);
    Relist();
    QCOMPARE(Rows(), listed);
    QCOMPARE(model->rowCount(), listed.size());
}

// Works out the expected families from the sires' records, then compares the filter's answer with
// them. An unshifted parent condition concerns the sire; shifted left by four bits it concerns the
// dam.
void TestRecordSummaryModels::familyFilter()
{
    CRecordSetSummaryModel families;
    QAbstractItemModelTester familiesTester(&families, QAbstractItemModelTester::FailureReportingMode::QtTest);
    families.SetRecordSet(set, RecordTypeFamily);
    QVector<qint32> sireMissing, sireDead;
    for (qint32 family = 1; family <= set->FamilyCount(); ++family) {
        // Number 0 stands for no sire and has to be tested first, since there is no individual to
        // look up for it.
        const qint32 sire = set->FamilyRecord(family)->SireNumber();
        if (sire == 0)
            sireMissing << family;
        else if (set->IndividualRecord(sire)->IsDead())
            sireDead << family;
    }
    // Guards against a comparison of two empty lists, which would pass without testing the
    // condition.
    QVERIFY(!sireDead.isEmpty());
    families.SetFilterWord(RecordFilterParentMissing);
    families.InvalidateRows();
    QCOMPARE(families.RecordNumbers(), sireMissing);
    families.SetFilterWord(RecordFilterInclude | RecordFilterParentDead);
    families.InvalidateRows();
    QCOMPARE(families.RecordNumbers(), sireDead);
    // Restrict To a living founder sire and a dam of living founder: the families of 3 x 4.
    families.SetFilterWord(RecordFilterParentLivingFounder | (RecordFilterParentLivingFounder << 4));
    // No sort was asked for, so the lists compare in ascending family number, the order in which
    // the loop above collected them.
    families.InvalidateRows();
    QCOMPARE(families.RecordNumbers(), QVector<qint32>{set->FindFamilyOfParents(3, 4)});
}

void TestRecordSummaryModels::builderOrdersLikeTheRecords_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("descending");
    // Gives 30 rows: in each direction nine codes for individuals, three for families and three
    // for litters.
    for (bool descending : {false, true}) {
        const char* order = descending ? " descending" : "";
        for (quint32 code : {32u, 33u, 35u, 36u, 37u, 38u, 39u, 40u, 41u}) {
            QTest::addRow("individuals %u%s", code, order) << int(RecordTypeIndividual) << code << descending;
        }
        for (quint32 code : {32u, 35u, 36u})
            QTest::addRow("families %u%s", code, order) << int(RecordTypeFamily) << code << descending;
        for (quint32 code : {32u, 35u, 42u})
            QTest::addRow("litters %u%s", code, order) << int(RecordTypeLitter) << code << descending;
    }
}

// The prepared keys and the slice-by-slice merge both give the order of CRecord::CompareProperty, with equal
// records in record-number order, however short the slices.
void TestRecordSummaryModels::builderOrdersLikeTheRecords()
{
    QFETCH(int, type);
    QFETCH(quint32, code);
    QFETCH(bool, descending);
    const ERecordType kind = ERecordType(type);
    CRecordRowsSpec spec;
    spec.type = kind;
    spec.sortCode = code;
    spec.descending = descending;
    CRecordRowsBuilder builder(set, spec);
    int slices = 0;
    // A budget of 0 ends each slice as early as the builder allows, so the work is cut at as many
    // points as possible. Run returns true when the rows are complete; the cap on slices turns a
    // build that makes no progress into a failure instead of a hang.
    while (!builder.Run(0))
        QVERIFY(++slices < 100000);
    const QVector<qint32> rows = builder.TakeRows();
    QCOMPARE(rows.size(), set->RecordCount(kind));
    for (int i = 1; i < rows.size(); ++i) {
        const CRecord* before = set->Record(kind, rows.at(i - 1));
        const CRecord* after = set->Record(kind, rows.at(i));
        // The comparison asks whether the later row belongs strictly before the earlier one, which
        // must be false. Equal neighbours pass here and are checked next.
        QVERIFY2(!after->CompareProperty(*before, *set, descending, code, -1, 0),
                 qPrintable(QStringLiteral("%1 before %2").arg(rows.at(i - 1)).arg(rows.at(i))));
        // When neither row belongs before the other they are equal, and the lower record number
        // must come first in both directions: a descending sort does not turn ties round.
        if (!before->CompareProperty(*after, *set, descending, code, -1, 0))
            QVERIFY(rows.at(i - 1) < rows.at(i));
    }
}

// Names that share a long prefix and differ only far into the text, by case or by accents.
void TestRecordSummaryModels::longNamesSortLikeTheRecords()
{
    // Names are indexed by record number. Numbers start at 1, so entry 0 is an empty filler and
    // the other twelve belong to records 1 to 12.
    const QStringList names{QString(), "Brindlow Kennels Champion Ödin", "brindlow kennels champion odin II",
                            "Brindlow Kennels Champion Anya", "Brindlow Kennels Champion", "BRINDLOW KENNELS CHAMPION ZED",
                            "Brindlow Kennels Champion Odin", "Brindlow Kennels", "Brindlow Kennels Champion Éclair",
                            "Brindlow Kennels Champion Odin I", "Brindlow Kennels Champion anya", "Brindlow",
                            "Brindlow Kennels Champion Zed"};
    set->SetIdDisplayTexts(names);
    for (bool descending : {false, true}) {
        CRecordRowsSpec spec;
        spec.type = RecordTypeIndividual;
        spec.sortCode = PropertyCodeRecordName;
        spec.descending = descending;
        CRecordRowsBuilder builder(set, spec);
        // A budget of -1 sets no time limit, so one call has to finish the build.
        QVERIFY(builder.Run(-1));
        const QVector<qint32> rows = builder.TakeRows();
        QCOMPARE(rows.size(), 12);
        for (int i = 1; i < rows.size(); ++i) {
            const CRecord* before = set->Record(RecordTypeIndividual, rows.at(i - 1));
            const CRecord* after = set->Record(RecordTypeIndividual, rows.at(i));
            // The expected order is CompareIds on the full names, so a sort key that covers only
            // the start of a name has to fall back on the rest: "Brindlow Kennels Champion Odin"
            // and "Brindlow Kennels Champion Odin I" differ only after 30 characters.
            QVERIFY2(!after->CompareIds(*before, *set, descending),
                     qPrintable(names.at(rows.at(i - 1)) + " before " + names.at(rows.at(i))));
            if (!before->CompareIds(*after, *set, descending))
                QVERIFY(rows.at(i - 1) < rows.at(i));
        }
    }
}

void TestRecordSummaryModels::filterAndRecordKeysTakeNoValueLock_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("descending");
    // Code 0 asks for no sort column, so these rows exercise the filter alone; the rows with a
    // code also prepare sort keys under the held lock.
    QTest::newRow("males") << int(RecordTypeIndividual) << quint32(RecordFilterMale) << 0u << false;
    QTest::newRow("unknown sex") << int(RecordTypeIndividual) << quint32(RecordFilterUnknownSex) << 0u << false;
    QTest::newRow("females by name") << int(RecordTypeIndividual) << quint32(RecordFilterFemale)
                                     << quint32(PropertyCodeRecordName) << false;
    QTest::newRow("include dead or unknown sex by date of birth")
        << int(RecordTypeIndividual) << quint32(RecordFilterInclude | RecordFilterDead | RecordFilterUnknownSex)
        << quint32(PropertyCodeDateOfBirth) << true;
    QTest::newRow("non-founders with offspring by sex")
        << int(RecordTypeIndividual) << quint32(RecordFilterNonFounders | RecordFilterWithOffspring)
        << quint32(PropertyCodeSex) << false;
    QTest::newRow("families of a known sire by dam") << int(RecordTypeFamily) << quint32(RecordFilterParentKnown)
                                                     << quint32(PropertyCodeDam) << true;
    QTest::newRow("litters of a living dam") << int(RecordTypeLitter)
                                             << quint32(RecordFilterParentLiving << RecordFilterDamShift) << 0u
                                             << false;
}

// Busy work threads may leave the value lock free seldom: the filter and the keys of the records' own fields
// do without it, slice after slice, and list what a build at once lists.
void TestRecordSummaryModels::filterAndRecordKeysTakeNoValueLock()
{
    QFETCH(int, type);
    QFETCH(quint32, word);
    QFETCH(quint32, code);
    QFETCH(bool, descending);
    CRecordRowsSpec spec;
    spec.type = ERecordType(type);
    spec.filterWord = word;
    spec.sortCode = code;
    spec.descending = descending;
    QVector<qint32> rows;
    {
        // Declared before the builder, so the builder is destroyed while the lock is still held
        // elsewhere. The lock is given back at the end of this block, also when a failed check
        // returns early.
        const CLockHeldElsewhere held(set->EngineMutex());
        CRecordRowsBuilder builder(set, spec);
        // Each slice must return although the mutex cannot be had. A builder that reports waiting
        // fails the test at once, where otherwise the loop would spin for ever, as the lock is
        // freed only after it.
        while (!builder.Run(0))
            QVERIFY2(!builder.WaitsForValueLock(), "the build waits for the value lock");
        rows = builder.TakeRows();
    }
    // The reference build runs with the lock free again and in a single call, so the comparison
    // covers both the held lock and the slicing.
    CRecordRowsBuilder locked(set, spec);
    QVERIFY(locked.Run(-1));
    const QVector<qint32> expected = locked.TakeRows();
    // An empty result would make the two builds agree without having sorted or filtered anything
    // worth comparing.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(rows, expected);
}

void TestRecordSummaryModels::resultColumnsSortLikeTheirValues_data()
{
    QTest::addColumn<int>("valueType");
    QTest::addColumn<int>("options");
    QTest::newRow("relationships") << int(PropertyTypeInt64) << int(PropertyOptionRelationship);
    QTest::newRow("doubles, zero unset") << int(PropertyTypeDouble) << int(PropertyOptionZeroIsUnset);
    QTest::newRow("texts") << int(PropertyTypeString) << 0;
    QTest::newRow("ages") << int(PropertyTypeAge) << 0;
}

// Prepared keys of result columns order the rows as the values compare, absent values included.
void TestRecordSummaryModels::resultColumnsSortLikeTheirValues()
{
    QFETCH(int, valueType);
    QFETCH(int, options);
    // Sets up a result group by hand: the record numbers, a table with the single column 0x10000,
    // and one row of values per record. The definition and the layout have to be in place before
    // the rows allocate their storage from the table.
    auto results = QSharedPointer<CTypedRecordGroup>::create();
    results->recordType = RecordTypeIndividual;
    results->group.RecordNumbers() = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    BuildRecordGroup(results->group);
    results->columns = QSharedPointer<CRecordPropertyTable>::create();
    AddPropertyDefinition(*results->columns, 0x10000, ERecordPropertyType(valueType), "Value", 0, options);
    ComputePropertyLayout(*results->columns);
    results->rows = QSharedPointer<CRecordPropertyRows>::create(12);
    // Ten value sets for twelve records; the loop leaves records 11 and 12 without a value, which
    // also keeps the index inside both lists.
    const qint64 relationships[][4] = {{1, 1, 1, 1}, {2, 1, 2, 6}, {2, 2, 0, 0}, {3, 2, 1, 0}, {1, 2, 2, 2},
                                       {2, 1, 2, 1}, {1, 1, 2, 2}, {2, 2, 0, 4}, {6, 1, 0, 5}, {1, 1, 1, 0}};
    // Mixes case, an accent, an empty text and a prefix pair ("alpha", "alphabet"), where a key
    // made from raw characters could order differently from the text comparison.
    const QStringList texts{"Zeta", "alpha", "Älpha", "", "beta", "Alpha", "zeta", "b", "Beta", "alphabet"};
    for (int i = 0; i < 12; ++i) {
        CRecordPropertyValues& row = results->rows->at(size_t(i));
        row.Allocate(results->columns.data());
        if (i >= 10)
            continue; // no value
        switch (valueType) {
        case PropertyTypeInt64: {
            const qint64* r = relationships[i];
            // Packs four fields into one integer, the first in the highest bits. {2, 1, 2, 6}
            // becomes 2 << 35 | 256 | 128 | 6 = 68719477126. The last field stays below 64 and the
            // third below 4, so no field runs into its neighbour.
            SetPropertyInt64(row, 0, r[0] << 35 | r[1] << 8 | r[2] << 6 | r[3]);
            break;
        }
        // Gives -0.25, -0.125, 0 and 0.125 in turn. The exact zeros at i = 2 and i = 6 meet the
        // zero-is-unset option, so unset values have to be placed among negative and positive
        // ones.
        case PropertyTypeDouble: SetPropertyDouble(row, 0, (i % 4) * 0.125 - 0.25); break;
        case PropertyTypeString: SetPropertyString(row, 0, texts.at(i)); break;
        // A default span at i = 3 and i = 7 stands beside the real ages and beside the rows with
        // no value at all.
        default: SetPropertyAge(row, 0, i % 4 == 3 ? CCmnDateSpan() : CCmnDateSpan::FromFields(i % 3, i % 5, 0)); break;
        }
    }
    for (bool descending : {false, true}) {
        CRecordRowsSpec spec;
        spec.type = RecordTypeIndividual;
        // The rows come from the result group's list and the sort values from `results`, not from
        // the records' own properties.
        spec.allRecords = false;
        spec.candidates = results->group.RecordNumbers();
        spec.sortCode = 0x10000;
        spec.descending = descending;
        spec.results = results;
        CRecordRowsBuilder builder(set, spec);
        QVERIFY(builder.Run(-1));
        const QVector<qint32> rows = builder.TakeRows();
        QCOMPARE(rows.size(), 12);
        for (int i = 1; i < rows.size(); ++i) {
            // Record n has its values at index n - 1, because the group lists 1 to 12 in order.
            const CRecordPropertyValues& before = results->rows->at(size_t(rows.at(i - 1) - 1));
            const CRecordPropertyValues& after = results->rows->at(size_t(rows.at(i) - 1));
            QVERIFY2(!CompareRecordProperty(after, 0, options, before, descending),
                     qPrintable(QStringLiteral("%1 before %2").arg(rows.at(i - 1)).arg(rows.at(i))));
        }
    }
}

void TestRecordSummaryModels::recordValuesSortLikeTheirValues_data()
{
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<bool>("shuffled");
    QTest::addColumn<bool>("background");
    // Gives six rows per code: four built at once, for both directions with and without shuffled
    // candidates, and two that go through the sort thread.
    for (quint32 code : {InbreedingCode, OffspringCountCode, AgeAtDeathCode}) {
        for (bool descending : {false, true}) {
            for (bool shuffled : {false, true}) {
                QTest::addRow("%x%s%s, at once", code, descending ? " descending" : "",
                              shuffled ? ", shuffled candidates" : "")
                    << code << descending << shuffled << false;
            }
        }
        QTest::addRow("%x, on the sort thread", code) << code << false << false << true;
        QTest::addRow("%x descending, shuffled candidates, on the sort thread", code) << code << true << true << true;
    }
}

// The values of hundreds of records, of several magnitudes, with ties and absent ones, as the work threads leave
// them: the rows order them as the values compare, equal ones by record number, whether every record is a
// candidate or the candidates come in another order, and the sort thread indexes the rows it sorted.
void TestRecordSummaryModels::recordValuesSortLikeTheirValues()
{
    QFETCH(quint32, code);
    QFETCH(bool, descending);
    QFETCH(bool, shuffled);
    QFETCH(bool, background);
    constexpr int kCount = 500;
    QSharedPointer<CRecordSet> herd(new CRecordSet);
    // BuildTestPedigree returns an error text, so an empty string means success.
    QCOMPARE(BuildTestPedigree(*herd, RandomTestPedigree(11, kCount)), QString());
    // Gives the individuals a property for this code; without it the lookup below would find no
    // column and there would be nowhere to store the values.
    QVERIFY(AddTestCodes(*herd, RecordTypeIndividual, {code}));
    const CRecordPropertyTable& table = herd->IndividualPropertyTable();
    const int index = table.IndexOfCode(code);
    QVERIFY(index >= 0);
    const qint32 options = table.DefinitionAt(index).options;
    for (qint32 number = 1; number <= kCount; ++number) {
        // Leaves 71 of the 500 records without a value.
        if (number % 7 == 0)
            continue; // no value
        CRecordPropertyValues& values = herd->IndividualRecord(number)->PropertyValues();
        // Spreads the numbers over 0 to 96, so values repeat: records 1 and 195 both get 62 and,
        // being odd, the same offspring count of 62000.
        const int tie = (number * 7919) % 97;
        if (code == InbreedingCode)
            SetPropertyFloatByCode(values, code, (number % 3 == 0 ? 1e-4f : 0.5f) * tie / 97);
        else if (code == OffspringCountCode)
            SetPropertyInt32ByCode(values, code, tie * (number % 2 ? 1000 : 1));
        else
            SetPropertyAgeByCode(values, code, CCmnDateSpan::FromFields(tie % 20, tie % 12, tie % 5));
    }
    CRecordRowsSpec spec;
    spec.type = RecordTypeIndividual;
    spec.sortCode = code;
    spec.descending = descending;
    // The candidates run 500, 498, ..., 2 and then 1, 3, ..., 499: each record once, but out of
    // number order, so ties cannot come out right merely by keeping the order of arrival.
    if (shuffled) {
        spec.allRecords = false;
        for (qint32 number = kCount; number >= 1; number -= 2)
            spec.candidates << number;
        for (qint32 number = 1; number <= kCount; number += 2)
            spec.candidates << number;
    }
    // A limit of 10 is far below the 500 rows and sends the sort to its thread; a limit equal to
    // the row count keeps it in the calling one.
    spec.foregroundRows = background ? 10 : kCount;
    CRecordRowsBuilder builder(herd, spec);
    // The sort thread is done soon; until then each run returns at once.
    while (!builder.Run(background ? 0 : -1))
        std::this_thread::yield();
    CRecordGroup indexed;
    QVector<qint32> rows;
    // Succeeds when the builder has an index ready with the rows. After a background sort it has
    // to; after a sort at once either way of taking the rows is accepted. The index must map each
    // record number back to its row.
    if (builder.TakeIndexedRows(&indexed)) {
        rows = indexed.RecordNumbers();
        for (int row = 0; row < rows.size(); ++row)
            QCOMPARE(indexed.IndexOfId(rows.at(row)), row);
    } else {
        QVERIFY2(!background, "the sort thread left the rows without their index");
        rows = builder.TakeRows();
    }
    QCOMPARE(rows.size(), kCount);
    for (int i = 1; i < rows.size(); ++i) {
        const CRecordPropertyValues& before = herd->IndividualRecord(rows.at(i - 1))->PropertyValues();
        const CRecordPropertyValues& after = herd->IndividualRecord(rows.at(i))->PropertyValues();
        QVERIFY2(!CompareRecordProperty(after, index, options, before, descending),
                 qPrintable(QStringLiteral("%1 before %2").arg(rows.at(i - 1)).arg(rows.at(i))));
        // Holds for the records without a value too: they compare equal among themselves and so
        // have to follow in record-number order.
        if (!CompareRecordProperty(before, index, options, after, descending))
            QVERIFY2(rows.at(i - 1) < rows.at(i), qPrintable(QStringLiteral("equal %1 before %2")
                                                                   .arg(rows.at(i - 1)).arg(rows.at(i))));
    }
}

void TestRecordSummaryModels::selectionFollowsSortAndFilter()
{
    // Record 9 is selected first and followed through a sort, two filters and a reversal. The
    // selection model keeps persistent indexes, so it follows only if the model moves those along
    // with the rows.
    QItemSelectionModel selection(model);
    selection.setCurrentIndex(model->index(model->RowOfRecord(9), 1),
                              QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // By identifier, descending: I9, I8, ..., I12, I11, I10, I1.
    model->sort(1, Qt::DescendingOrder);
    // Identifiers compare as text, so I12, I11 and I10 fall between I2 and I1, and the selected
    // record 9 comes to the top.
    QCOMPARE(Rows(), (QVector<qint32>{9, 8, 7, 6, 5, 4, 3, 2, 12, 11, 10, 1}));
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(selection.selectedRows().first().row(), 0);
    QCOMPARE(selection.currentIndex().column(), 1);
    // A filter that keeps the record keeps its selection at its new row.
    model->SetFilterWord(RecordFilterMale);
    Relist();
    // The filter keeps the descending identifier order, so record 9 is still first among the
    // males.
    QCOMPARE(Rows(), (QVector<qint32>{9, 8, 5, 3, 1}));
    QCOMPARE(selection.selectedRows().first().row(), 0);
    model->sort(1, Qt::AscendingOrder);
    QCOMPARE(selection.selectedRows().first().row(), model->RowOfRecord(9));
    // Ascending, the males read 1, 3, 5, 8, 9, which puts record 9 at row 4.
    QCOMPARE(model->RowOfRecord(9), 4);
    // One that removes it loses it.
    model->SetFilterWord(RecordFilterFemale);
    Relist();
    QVERIFY(selection.selectedRows().isEmpty());
    QVERIFY(!selection.currentIndex().isValid());
}

void TestRecordSummaryModels::sameSortChangesNothing()
{
    // Counts the layout changes: a sort that matches the current column and direction must not
    // announce one. The model starts out in ascending record number, so the first call below is
    // already such a repeat.
    QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
    model->sort(0, Qt::AscendingOrder);
    QCOMPARE(layouts.count(), 0);
    model->sort(3, Qt::AscendingOrder);
    QCOMPARE(layouts.count(), 1);
    model->sort(3, Qt::AscendingOrder);
    QCOMPARE(layouts.count(), 1);
    // Date of birth ascending: 12 has none and comes last.
    QCOMPARE(Rows().last(), 12);
    QCOMPARE(Rows().first(), 1);
}

void TestRecordSummaryModels::taggedOnlyChangesRows()
{
    // With nothing tagged yet, listing only tagged records leaves no rows.
    model->SetTaggedOnly(true);
    Relist();
    QCOMPARE(model->rowCount(), 0);
    // The return values tell whether a tag changed: the repeated 7 does no harm, and tagging 3
    // again reports no change.
    QVERIFY(model->SetTaggedList({7, 3, 7}, true));
    QVERIFY(!model->SetTagged(3, true));
    Relist();
    QCOMPARE(Rows(), (QVector<qint32>{3, 7}));
    QVERIFY(model->SetTagged(3, false));
    Relist();
    QCOMPARE(Rows(), QVector<qint32>{7});
    // The set has twelve records, so 99 cannot be tagged and the call reports no change.
    QVERIFY(!model->SetTagged(99, true));
}

void TestRecordSummaryModels::tagsRepaintTheirRows()
{
    QSignalSpy data(model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    QVERIFY(model->SetTaggedList({4, 9}, true));
    // Records 4 and 9 sit at rows 3 and 8, and one signal covers the whole span between them, over
    // all columns.
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.first().at(0).toModelIndex().row(), 3);
    QCOMPARE(data.first().at(1).toModelIndex().row(), 8);
    QCOMPARE(data.first().at(1).toModelIndex().column(), model->columnCount() - 1);
    QCOMPARE(headers.count(), 1);
    // Tagged males and females get their own highlights.
    QCOMPARE(model->data(model->index(8, 1), CCmnHighlight::kHighlightRole),
             [&] {
                 QVariant expected;
                 model->Settings().Highlight(HighlightTaggedMale).ApplyToItemData(expected,
                                                                                  CCmnHighlight::kHighlightRole,
                                                                                  model->Font());
                 return expected;
             }());
}

void TestRecordSummaryModels::markerRepaintsBothRows()
{
    // Set before the spies exist, so that they count only the move from 3 to 5.
    model->SetMarker(3);
    QSignalSpy data(model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    model->SetMarker(5);
    QCOMPARE(model->Marker(), 5);
    QCOMPARE(data.count(), 2);
    QCOMPARE(headers.count(), 2);
    QSet<int> rows;
    // The old and the new row are signalled one by one, each over its full width; a single range
    // would also repaint the unmarked row between them. Records 3 and 5 are rows 2 and 4.
    for (const QList<QVariant>& call : data) {
        QCOMPARE(call.at(0).toModelIndex().row(), call.at(1).toModelIndex().row());
        QCOMPARE(call.at(0).toModelIndex().column(), 0);
        QCOMPARE(call.at(1).toModelIndex().column(), model->columnCount() - 1);
        rows.insert(call.at(0).toModelIndex().row());
    }
    QCOMPARE(rows, (QSet<int>{2, 4}));
    data.clear();
    model->SetMarker(5);
    QCOMPARE(data.count(), 0);
}

// Every new document applies the preferences again: the same ones repaint nothing, changed ones every cell and
// both headers.
void TestRecordSummaryModels::preferencesRepaintOnlyWhenChanged()
{
    // A copy of the settings and font in use, so applying them again is no change.
    const PreferenceAndHighlightSettings settings = model->Settings();
    QFont font = model->Font();
    QSignalSpy data(model, &QAbstractItemModel::dataChanged);
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    model->ApplyPreferences(settings, font);
    QCOMPARE(data.count(), 0);
    QCOMPARE(headers.count(), 0);

    font.setBold(!font.bold());
    model->ApplyPreferences(settings, font);
    QCOMPARE(model->Font(), font);
    QCOMPARE(data.count(), 1);
    QCOMPARE(data.first().at(0).toModelIndex(), model->index(0, 0));
    // One signal from the first cell to the last covers the whole table.
    QCOMPARE(data.first().at(1).toModelIndex(), model->index(model->rowCount() - 1, model->columnCount() - 1));
    QCOMPARE(headers.count(), 2);
    model->ApplyPreferences(settings, font);
    QCOMPARE(data.count(), 1);
}

// Past the foreground limit the rows are sorted in the background; the old rows stay until the new ones are
// swapped in, and a newer sort supersedes one still running.
void TestRecordSummaryModels::largeSortRunsInTheBackground()
{
    // Twelve rows are over this limit of four, so the sorts below leave the calling thread.
    model->SetForegroundRows(4);
    QItemSelectionModel selection(model);
    selection.select(model->index(10, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QSignalSpy ready(model, &CRecordSetSummaryModel::SignalRowsReady);
    model->sort(1, Qt::AscendingOrder);
    model->sort(3, Qt::DescendingOrder);
    QVERIFY(model->IsBuildingRows());
    // Nothing has been swapped in yet: row 10 still holds record 11, as in record-number order.
    QCOMPARE(model->RecordNumberAt(10), 11);
    QVERIFY(ready.wait(20000));
    // Two sorts were asked for but only the second reports its rows.
    QCOMPARE(ready.count(), 1);
    // Date of birth descending; 5 and 6 share theirs, as do 7 and 8, 9 and 10; 12 has none and stays last.
    QCOMPARE(Rows(), (QVector<qint32>{11, 9, 10, 7, 8, 5, 6, 4, 3, 2, 1, 12}));
    QCOMPARE(model->RecordNumberAt(selection.selectedRows().first().row()), 11);
    // So is a filter with a sort whose order only the records can tell (families by name).
    CRecordSetSummaryModel families;
    QAbstractItemModelTester familiesTester(&families, QAbstractItemModelTester::FailureReportingMode::QtTest);
    families.SetRecordSet(set, RecordTypeFamily);
    families.SetColumnPropertyCodes({PropertyCodeRecordNumber, PropertyCodeRecordName});
    families.SetForegroundRows(2);
    families.SetFilterWord(RecordFilterParentKnown);
    families.sort(1, Qt::AscendingOrder);
    families.sort(1, Qt::DescendingOrder);
    // Made after both sorts, which works because the ready signal is delivered from the event loop
    // that wait() spins.
    QSignalSpy familiesReady(&families, &CRecordSetSummaryModel::SignalRowsReady);
    QVERIFY(familiesReady.wait(20000));
    const QVector<qint32> rows = families.RecordNumbers();
    QVERIFY(!rows.isEmpty());
    for (int i = 1; i < rows.size(); ++i)
        QVERIFY(!set->FamilyRecord(rows.at(i))->CompareIds(*set->FamilyRecord(rows.at(i - 1)), *set, true));
    // A reset while a build runs cancels it; the rows asked for after it are built anew.
    model->sort(1, Qt::DescendingOrder);
    QVERIFY(model->IsBuildingRows());
    // Forgets the earlier signal, so the count of one below belongs to the build that follows the
    // reset.
    ready.clear();
    model->SetRecordSet(set, RecordTypeIndividual);
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.count(), 1);
    // The sort chosen before the reset still applies: descending by identifier.
    QCOMPARE(Rows(), (QVector<qint32>{9, 8, 7, 6, 5, 4, 3, 2, 12, 11, 10, 1}));
}

// A background build reaching a listing without rows is inserted in ranges of four times the foreground rows,
// range after range for a few milliseconds at a time, and is ready after the last; a sort meanwhile stops the
// insertion and relists every row, keeping the selection on its record.
void TestRecordSummaryModels::emptyListingTakesLongRowsInRanges()
{
    // One row at a time.
    model->SetForegroundRows(0);
    // Takes a property code where sort() takes a column. It is set before the record set is given,
    // so the first listing is already built in this order.
    model->SetSortKey(PropertyCodeDateOfBirth, Qt::DescendingOrder);
    model->SetRecordSet(set, RecordTypeIndividual);
    QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy ready(model, &CRecordSetSummaryModel::SignalRowsReady);
    // What the model reports from inside a rowsInserted signal; the values are kept there because
    // they have changed by the time the test checks them.
    struct CRange
    {
        int first, last, rowCount;
        bool building;
        int readyCount;
    };
    QVector<CRange> ranges;
    // Kept so that it can be cut before the second part, which fills the same `ranges` from
    // another handler.
    const QMetaObject::Connection connection = connect(
        model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
            ranges.append({first, last, model->rowCount(), model->IsBuildingRows(), ready.count()});
        });
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(model->IsBuildingRows());
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.count(), 1);
    QVERIFY(!model->IsBuildingRows());
    // The rows arrive by insertion alone; a layout change would mean that they were swapped in as
    // a whole.
    QCOMPARE(layouts.count(), 0);
    QCOMPARE(ranges.size(), 12);
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(ranges.at(i).first, i);
        QCOMPARE(ranges.at(i).last, i);
        QCOMPARE(ranges.at(i).rowCount, i + 1);
        // The model counts as building up to the last row but no longer when that row is
        // announced, and the ready signal follows later still, so its count is 0 throughout.
        QCOMPARE(ranges.at(i).building, i < 11);
        QCOMPARE(ranges.at(i).readyCount, 0);
    }
    QCOMPARE(model->rowCount(), 12);
    QCOMPARE(Rows(), (QVector<qint32>{11, 9, 10, 7, 8, 5, 6, 4, 3, 2, 1, 12}));
    QCOMPARE(model->headerData(11, Qt::Vertical, Qt::DisplayRole).toString(), QStringLiteral("12"));
    disconnect(connection);

    // Sorted when the first two ranges are in: every row is there after the sort's layout change, no range
    // follows, and the sorted rows replace them when built.
    model->SetRecordSet(set, RecordTypeIndividual);
    QItemSelectionModel selection(model);
    ranges.clear();
    ready.clear();
    connect(model, &QAbstractItemModel::rowsInserted, this, [&](const QModelIndex&, int first, int last) {
        ranges.append({first, last, model->rowCount(), model->IsBuildingRows(), ready.count()});
        // Acts once, on the second range, from inside the model's own signal: the model has to
        // accept a sort while it is inserting. A failed check in here leaves only the handler but
        // still marks the test as failed.
        if (ranges.size() != 2)
            return;
        // The first two rows by descending birth date are records 11 and 9.
        QCOMPARE(model->RecordNumberAt(1), 9);
        selection.select(model->index(1, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        model->sort(0, Qt::DescendingOrder);
        // The sort adds the ten missing rows before it returns, and the selection stays on record
        // 9 wherever that now stands.
        QCOMPARE(model->rowCount(), 12);
        QCOMPARE(model->RecordNumberAt(selection.selectedRows().first().row()), 9);
    });
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
    // No further insertion after the sort: the rest came with the layout change.
    QCOMPARE(ranges.size(), 2);
    QVERIFY(!model->IsBuildingRows());
    QCOMPARE(Rows(), (QVector<qint32>{12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(model->RecordNumberAt(selection.selectedRows().first().row()), 9);
}

// Every record in record order is listed piece by piece when the slice's time is up, resuming where it stopped,
// and reversed when descending; over a few pieces' worth of records.
void TestRecordSummaryModels::everyRecordIsListedInPieces()
{
    // Large enough that a build with no time budget has to stop and resume; the test asks for at
    // least three slices.
    const int count = 140000;
    QSharedPointer<CRecordSet> large(new CRecordSet);
    const QString error = BuildTestPedigree(*large, QVector<CTestIndividual>(count, {0, 0, IndividualMaleGiven,
                                                                                     Day(1, 1, 2000), CCmnDate()}));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (bool descending : {false, true}) {
        CRecordRowsSpec spec;
        spec.type = RecordTypeIndividual;
        spec.sortCode = PropertyCodeRecordNumber;
        spec.descending = descending;
        CRecordRowsBuilder builder(large, spec);
        // Starts at 1 because the last call, the one that returns true, does not pass through the
        // loop body.
        int slices = 1;
        while (!builder.Run(0))
            ++slices;
        QVERIFY2(slices >= 3, qPrintable(QString::number(slices)));
        const QVector<qint32> rows = builder.TakeRows();
        QCOMPARE(rows.size(), count);
        for (int i = 0; i < count; ++i) {
            // Ascending, row 0 holds 1 and row 139999 holds 140000; descending, it is the other
            // way round. A piece skipped or listed twice at a resume shifts the rows and shows up
            // here.
            if (rows.at(i) != (descending ? count - i : i + 1))
                QFAIL(qPrintable(QStringLiteral("row %1 holds %2").arg(i).arg(rows.at(i))));
        }
    }
}

// While a long list is still inserted in ranges, tagging or marking a record whose row has not come yet signals no
// row the views do not have; its row shows the tag and the marker when it comes.
void TestRecordSummaryModels::rowsStillArrivingAreNotRepainted()
{
    model->SetForegroundRows(0);
    model->SetSortKey(PropertyCodeDateOfBirth, Qt::DescendingOrder);
    model->SetRecordSet(set, RecordTypeIndividual);
    QSignalSpy ready(model, &CRecordSetSummaryModel::SignalRowsReady);
    // Collects signals that name rows beyond the current row count. They are judged when they
    // arrive, as the same rows would be valid a moment later.
    QStringList beyond;
    connect(model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& first, const QModelIndex& last) {
        if (!first.isValid() || !last.isValid() || last.row() >= model->rowCount())
            beyond << QStringLiteral("data %1-%2 of %3").arg(first.row()).arg(last.row()).arg(model->rowCount());
    });
    connect(model, &QAbstractItemModel::headerDataChanged, this, [&](Qt::Orientation orientation, int, int last) {
        // Only the vertical heading is numbered by rows; a horizontal one counts columns and is
        // left out.
        if (orientation == Qt::Vertical && last >= model->rowCount())
            beyond << QStringLiteral("heading %1 of %2").arg(last).arg(model->rowCount());
    });
    int ranges = 0;
    connect(model, &QAbstractItemModel::rowsInserted, this, [&] {
        if (++ranges != 2)
            return;
        // Rows 0 and 1 are in; the last (record 12) is not.
        model->SetTaggedList({9, 12}, true);
        model->SetMarker(12);
        // A record whose row has not been inserted yet has no row number, although it belongs to
        // the listing.
        QCOMPARE(model->RowOfRecord(12), -1);
    });
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
    QVERIFY2(beyond.isEmpty(), qPrintable(beyond.join(QStringLiteral("; "))));
    // Record 12 has no birth date and so arrives last, at row 11, with the tag and the marker set
    // before it came.
    QCOMPARE(model->RowOfRecord(12), 11);
    QVERIFY(model->Tags().TestBit(12));
    QCOMPARE(model->Marker(), 12);
}

// Supplies main() with an application object, which the waits for background signals need for
// their event loop. The moc output is included below because the Q_OBJECT class is declared in
// this source file and not in a header.
QTEST_MAIN(TestRecordSummaryModels)
#include "tst_recordsummarymodels.moc"

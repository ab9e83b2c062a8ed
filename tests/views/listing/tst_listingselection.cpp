// The record the user selected in a listing through the changes of its rows: a click on a heading, "Tagged only",
// the filters, a find and new columns. Whenever it is listed it stays selected, with its row in view; a change that
// hides it takes the selection away, and the selection comes back with it. Rows built after events, as a long
// listing's are, keep the old selection until they are in place.

#include "ListingTestActions.h"

#include "../ViewTestFixture.h"

#include "CmnLineEdit.h"
#include "CmnPushButton.h"
#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordFilter.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include <QAbstractItemModelTester>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

constexpr int kHerd = 200;
// Far below the rows in view of a new listing.
constexpr int kSelectedRow = 160;

// The herd of the tests: its animals, families and litters have F values that a sort scatters over the listing.
QSharedPointer<CRecordSet> InbredHerd()
{
    QSharedPointer<CRecordSet> herd(new CRecordSet);
    if (!BuildTestPedigree(*herd, RandomTestPedigree(7, kHerd)).isEmpty())
        return {};
    InstallWorkQueue(*herd);
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter}) {
        if (!AddTestCodes(*herd, type, {InbreedingCode}))
            return {};
        const int count = herd->RecordCount(type);
        for (qint32 number = 1; number <= count; ++number) {
            SetPropertyFloatByCode(herd->Record(type, number)->PropertyValues(), InbreedingCode,
                                   float((number * 37) % count) / count);
        }
    }
    return herd;
}

enum class EChange {
    SortByF,
    SortByFDescending,
    SortByFThenSire,
    TaggedOnlyListsIt,
    TaggedOnlyOnAndOff,
    FilterListsIt,
    FilterHidesAndBringsBack,
    NewColumns,
    TagInTaggedOnly,
};

} // namespace

Q_DECLARE_METATYPE(EChange)

class TestListingSelection : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void selectionFollowsItsRecord_data();
    void selectionFollowsItsRecord();
    void findShowsTheRecordFound();
    void userDeselectionIsKept();

private:
    // A listing of a kind of the herd, shown, with its rows in place; with afterEvents they are built after events.
    void List(ERecordType type, bool afterEvents);
    void ClickHeading(quint32 code);
    void ClickTaggedOnly();
    void ChooseFilter(int group, int choice);
    // Waits until the listing's rows are in place.
    bool Settled();

    QSharedPointer<CRecordSet> herd;
    CRecordSetTableWidget* listing = nullptr;
    QAbstractItemModelTester* tester = nullptr;
};

void TestListingSelection::initTestCase()
{
    CreateGlobalTerminology();
    herd = InbredHerd();
    QVERIFY(herd);
    QVERIFY(herd->RecordCount(RecordTypeFamily) > 30);
    QVERIFY(herd->RecordCount(RecordTypeLitter) > 30);
}

void TestListingSelection::init()
{
    listing = nullptr;
    tester = nullptr;
}

void TestListingSelection::cleanup()
{
    delete tester;
    delete listing;
    tester = nullptr;
    listing = nullptr;
}

void TestListingSelection::List(ERecordType type, bool afterEvents)
{
    listing = new CRecordSetTableWidget(type, QString(),
                                        CRecordSetTableWidget::OptionTagging | CRecordSetTableWidget::OptionFilterBar
                                            | CRecordSetTableWidget::OptionFindBar,
                                        {});
    tester = new QAbstractItemModelTester(listing->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (afterEvents)
        listing->Model()->SetForegroundRows(10);
    listing->resize(900, 400);
    listing->show();
    DocumentSettings settings;
    settings.orderingCode[type] = PropertyCodeRecordNumber;
    // The F of all generations, the column the herd has.
    settings.general.InbreedingGens = -1;
    listing->SetRecordSet(herd, settings);
    QVERIFY(QTest::qWaitForWindowExposed(listing));
    QVERIFY(Settled());
    QCOMPARE(listing->Model()->rowCount(), herd->RecordCount(type));
}

bool TestListingSelection::Settled()
{
    return QTest::qWaitFor([this] { return !listing->Model()->IsBuildingRows(); }, 20000);
}

void TestListingSelection::ClickHeading(quint32 code)
{
    QVERIFY2(ClickListingHeading(*listing, code), qPrintable(QStringLiteral("no column of code %1").arg(code)));
}

void TestListingSelection::ClickTaggedOnly()
{
    QTest::mouseClick(listing->TaggedOnlyCheckBox(), Qt::LeftButton);
}

void TestListingSelection::ChooseFilter(int group, int choice)
{
    CCmnComboBox* combo = listing->FilterCombos().at(group);
    combo->setCurrentIndex(choice);
    emit combo->activated(choice);
}

void TestListingSelection::selectionFollowsItsRecord_data()
{
    QTest::addColumn<ERecordType>("type");
    QTest::addColumn<EChange>("change");
    QTest::addColumn<bool>("afterEvents");
    const QVector<QPair<const char*, EChange>> changes{
        {"click on F", EChange::SortByF},
        {"two clicks on F", EChange::SortByFDescending},
        {"click on F, then on Sire", EChange::SortByFThenSire},
        {"Tagged only, the record tagged", EChange::TaggedOnlyListsIt},
        {"Tagged only on and off", EChange::TaggedOnlyOnAndOff},
        {"filter that lists it", EChange::FilterListsIt},
        {"filter that hides it, then none", EChange::FilterHidesAndBringsBack},
        {"new columns after a sort", EChange::NewColumns},
        {"tags in Tagged only", EChange::TagInTaggedOnly},
    };
    for (bool afterEvents : {false, true}) {
        const char* built = afterEvents ? "rows built after events" : "rows built at once";
        for (const auto& change : changes) {
            QTest::addRow("animals, %s, %s", change.first, built) << RecordTypeIndividual << change.second
                                                                  << afterEvents;
        }
        for (ERecordType type : {RecordTypeFamily, RecordTypeLitter}) {
            const char* kind = type == RecordTypeFamily ? "families" : "litters";
            QTest::addRow("%s, click on F, %s", kind, built) << type << EChange::SortByF << afterEvents;
            QTest::addRow("%s, Tagged only on and off, %s", kind, built)
                << type << EChange::TaggedOnlyOnAndOff << afterEvents;
        }
    }
}

void TestListingSelection::selectionFollowsItsRecord()
{
    QFETCH(ERecordType, type);
    QFETCH(EChange, change);
    QFETCH(bool, afterEvents);
    List(type, afterEvents);
    CRecordSetSummaryModel* model = listing->Model();
    // A female far down: a filter of males hides her.
    int row = kSelectedRow;
    while (type == RecordTypeIndividual
           && !(herd->IndividualRecord(model->RecordNumberAt(row))->Flags() & IndividualFemaleGiven))
        ++row;
    if (type != RecordTypeIndividual)
        row = model->rowCount() - 20;
    const qint32 selected = ClickListingRow(*listing, row);
    QString shown = ListingSelectionLack(*listing, selected);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    // Scrolled back to the top, as after reading the first rows.
    listing->View()->scrollToTop();
    QSignalSpy selectionSpy(listing, &CRecordSetTableWidget::SignalSelectionChanged);

    // Rows built after events are in place with the selection on its record, in view, when they come; until then
    // the old rows keep it.
    int rowsReady = 0;
    QStringList whenReady;
    connect(model, &CRecordSummaryModel::SignalRowsReady, this, [&] {
        ++rowsReady;
        if (model->RowOfRecord(selected) >= 0)
            whenReady << ListingSelectionLack(*listing, selected);
    });
    const auto changeRows = [&](const std::function<void()>& act) {
        const int readyBefore = rowsReady;
        act();
        if (afterEvents && model->IsBuildingRows()) {
            QVERIFY2(listing->CurrentRecord() == selected || listing->CurrentRecord() == 0,
                     qPrintable(QStringLiteral("record %1 current while the rows build").arg(listing->CurrentRecord())));
        }
        QVERIFY(Settled());
        QVERIFY(!afterEvents || rowsReady > readyBefore || !model->IsBuildingRows());
    };

    int expectedSelectionSignals = 0;
    switch (change) {
    case EChange::SortByF:
        changeRows([&] { ClickHeading(InbreedingCode); });
        QCOMPARE(model->SortPropertyCode(), InbreedingCode);
        break;
    case EChange::SortByFDescending:
        changeRows([&] { ClickHeading(InbreedingCode); });
        changeRows([&] { ClickHeading(InbreedingCode); });
        QCOMPARE(model->SortOrder(), Qt::DescendingOrder);
        break;
    case EChange::SortByFThenSire:
        changeRows([&] { ClickHeading(InbreedingCode); });
        listing->View()->scrollToTop();
        changeRows([&] { ClickHeading(PropertyCodeSire); });
        QCOMPARE(model->SortPropertyCode(), quint32(PropertyCodeSire));
        break;
    case EChange::TaggedOnlyListsIt:
        listing->TagRecords({model->RecordNumberAt(0), selected, model->RecordNumberAt(kHerd - 1)}, true);
        changeRows([&] { ClickTaggedOnly(); });
        QCOMPARE(model->rowCount(), 3);
        break;
    case EChange::TaggedOnlyOnAndOff:
        listing->TagRecords({model->RecordNumberAt(0), model->RecordNumberAt(1)}, true);
        changeRows([&] { ClickTaggedOnly(); });
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(listing->CurrentRecord(), 0);
        QVERIFY(!listing->View()->selectionModel()->hasSelection());
        changeRows([&] { ClickTaggedOnly(); });
        QVERIFY(!listing->TaggedOnlyCheckBox()->isChecked());
        expectedSelectionSignals = 2;
        break;
    case EChange::FilterListsIt:
        changeRows([&] { ChooseFilter(0, 2); });
        QCOMPARE(model->FilterWord(), quint32(RecordFilterFemale));
        QVERIFY(model->rowCount() < kHerd);
        break;
    case EChange::FilterHidesAndBringsBack:
        changeRows([&] { ChooseFilter(0, 1); });
        QCOMPARE(listing->CurrentRecord(), 0);
        changeRows([&] { ChooseFilter(0, 0); });
        QCOMPARE(model->rowCount(), kHerd);
        expectedSelectionSignals = 2;
        break;
    case EChange::NewColumns: {
        changeRows([&] { ClickHeading(InbreedingCode); });
        DocumentGeneralSettings fewer;
        fewer.InbreedingGens = -1;
        fewer.PedigreeMetrics = false;
        changeRows([&] { listing->ApplyDocumentSettings(fewer); });
        break;
    }
    case EChange::TagInTaggedOnly: {
        listing->TagRecords({selected}, true);
        changeRows([&] { ClickTaggedOnly(); });
        // Tags of records listed before it.
        QVector<qint32> before;
        for (qint32 number = 1; number < selected; ++number)
            before << number;
        changeRows([&] { listing->TagRecords(before, true); });
        QCOMPARE(model->rowCount(), selected);
        break;
    }
    }
    shown = ListingSelectionLack(*listing, selected);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    for (const QString& ready : qAsConst(whenReady))
        QVERIFY2(ready.isEmpty(), qPrintable(QStringLiteral("when the rows came: ") + ready));
    QVERIFY(!afterEvents || rowsReady > 0);
    // The listing's pane and inspector are told only when the record went and came back.
    QCOMPARE(selectionSpy.count(), expectedSelectionSignals);
}

// A find selects the record found far down and brings its row into view, without moving the columns.
void TestListingSelection::findShowsTheRecordFound()
{
    List(RecordTypeIndividual, false);
    ClickListingRow(*listing, 0);
    ClickHeading(InbreedingCode);
    QVERIFY(Settled());
    const int columnsAt = listing->View()->horizontalScrollBar()->value();
    const qint32 wanted = listing->Model()->RecordNumberAt(kSelectedRow);
    QTest::keyClicks(listing->FindEdit(), herd->TextIds().at(wanted));
    QTest::keyClick(listing->FindEdit(), Qt::Key_Return);
    const QString shown = ListingSelectionLack(*listing, wanted);
    QVERIFY2(shown.isEmpty(), qPrintable(shown));
    QCOMPARE(listing->View()->horizontalScrollBar()->value(), columnsAt);
}

// A record the user took the selection off is not selected again when the rows change.
void TestListingSelection::userDeselectionIsKept()
{
    List(RecordTypeIndividual, false);
    const qint32 selected = ClickListingRow(*listing, kSelectedRow);
    ClickListingRow(*listing, kSelectedRow, Qt::ControlModifier);
    QCOMPARE(listing->CurrentRecord(), 0);
    ClickHeading(InbreedingCode);
    QVERIFY(Settled());
    QCOMPARE(listing->CurrentRecord(), 0);
    QVERIFY2(!listing->View()->selectionModel()->hasSelection(),
             qPrintable(QStringLiteral("record %1 selected again").arg(selected)));
}

QTEST_MAIN(TestListingSelection)
#include "tst_listingselection.moc"

/*
 * Drives the inspector panes that list the litters, families or individuals belonging to some
 * source records, and checks captions, columns, buttons, selection and stored view state. Most
 * tests follow one path: SetSourceRecords puts a request in the record set's work queue, RunWork
 * carries it out and lets the event loop deliver the results, and the pane is then compared with
 * what the record set holds. Nothing here runs the queue on its own, so a check placed before
 * RunWork sees the waiting state and one placed after it sees the results. The record set,
 * terminology and hidden preferences are made anew around each test function and data row, so a
 * test may change them freely.
 */
#include "RecordsInspectorAssociatedRecordsPane.h"

#include "ViewTestFixture.h"
#include "inspector/ChooseComboItem.h"
#include "../work/WorkTestRequests.h"

#include "RecordAssociatedRecordsSummaryModel.h"
#include "RecordSetExtendedWorkResultsPropertyModel.h"
#include "RecordTableViews.h"

#include "RecordAnalyses.h"
#include "RelatedRecords.h"
#include "StatsRecords.h"
#include "WorkProgressPacer.h"

#include "CmnHeaderView.h"
#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "PropertyCodeNames.h"
#include "Record.h"
#include "RecordPresentation.h"
#include "RecordSet.h"
#include "Terminology.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

using Codes = QVector<quint32>;

namespace {

// Takes the list by value, so the caller's copy keeps its order. Used where two lists must hold
// the same records though the pane and the engine may order them differently.
QVector<qint32> Sorted(QVector<qint32> numbers)
{
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Start of the keys under which a pane keeps its view state in the hidden preferences. The panes
// here share it, which lets a second pane in viewStateRoundTrip find what the first one stored.
const QString kPrefix = QStringLiteral("test_pane");

} // namespace

// QtTest calls initTestCase once, and init and cleanup around every test function and every data
// row. A slot whose name ends in _data supplies the rows for the slot of the same name without
// that ending.
class TestAssociatedRecordsPanes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void littersOfSeveralAnimals();
    void emptyResultCannotBeTagged();
    void familiesOfAnIndividual();
    void sameSourceIssuesNoNewRequest();
    void sameRequestKeepsQueuedWork();
    void destroyedPaneLeavesNoHintOrWork();
    void viewStateRoundTrip_data();
    void viewStateRoundTrip();
    void filterColumns_data();
    void filterColumns();
    void individualsOfStatisticsRecord();
    void resultsListedAfterTheirRowsAreBuilt();
    void detailsHeadingWholeWhenThereIsRoom_data();
    void detailsHeadingWholeWhenThereIsRoom();

private:
    // Valid only while set holds a record set, that is between init and cleanup: both pointers are
    // dereferenced without a check.
    CRecordSetWorkQueue& Queue() { return *WorkQueueOf(*set); }
    // The litters the engine finds for the animals, asked apart from any pane.
    QVector<qint32> LittersOf(const QVector<qint32>& animals)
    {
        // Goes to the engine through RunWorkRequest, so the answer does not depend on the pane
        // under test. The request is handed over to a shared pointer. Results that are missing or
        // of another kind give an empty list, so a caller should check the size before it
        // compares.
        CRecordSetWorkRequest* request = new CRecordSetWorkRequest;
        request->recordIds = animals;
        const auto results = RunWorkRequest(*set, RecordTypeIndividual, TaskLitters, CRecordSetWorkRequestPtr(request))
                                 .dynamicCast<CRecordSetExtendedWorkResults_RecordGroup>();
        return results ? Sorted(results->typedGroup->group.RecordNumbers()) : QVector<qint32>();
    }
    void RunWork()
    {
        // Results reach models and panes through the event loop, so running the queue alone is not
        // enough. The second pass gives events posted in answer to the first ones their turn
        // before the test looks at the pane.
        Queue().RunQueuedWork();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Held by the tests and handed to each pane. As init replaces it, statistics records or
    // changed role masks left in it by one test do not reach the next.
    QSharedPointer<CRecordSet> set;
};

void TestAssociatedRecordsPanes::initTestCase()
{
    // Done once for the whole run, ahead of the first request, since cleanup does not undo these
    // registrations.
    RegisterWorkMetaTypes();
    RegisterRecordAnalyses();
}

void TestAssociatedRecordsPanes::init()
{
    // Terminology and hidden preferences are set up before the record set and before a pane is
    // built. If the record set cannot be made, the failed check here keeps QtTest from running the
    // test function.
    CreateGlobalTerminology();
    CmnCreatePreferenceHiddenSettings();
    QString error;
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestAssociatedRecordsPanes::cleanup()
{
    // Takes things down in the reverse order of init. The panes are gone by now, being locals of
    // the test functions or deleted there, so the settings they store on destruction still had a
    // place to go.
    set.reset();
    CmnDeletePreferenceHiddenSettings();
    DestroyGlobalTerminology();
}

// Five source animals: the caption counts them and, once the litters are in, the litters found.
void TestAssociatedRecordsPanes::littersOfSeveralAnimals()
{
    const QVector<qint32> animals{1, 3, 5, 7, 8};
    CRecordsInspectorIndividualLittersPane pane(kPrefix, RecordTypeIndividual, set, DocumentGeneralSettings());
    // Follows the model's signals from here on and fails the test when rows, indexes or resets
    // contradict each other, without further calls in the test.
    QAbstractItemModelTester tester(pane.SummaryModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&pane, &CRecordsInspectorPane::SignalResultsChanged);
    // Without a source there is nothing to name, so the caption is empty. The litters pane also
    // has no sex filter, unlike the pane of individuals tested further down.
    QVERIFY(pane.CaptionLabel()->text().isEmpty());
    QVERIFY(!pane.SexFilterCombo());
    pane.SetSourceRecords(QStringLiteral("Tagged Record(s)"), animals, 0);
    QCOMPARE(pane.CaptionLabel()->text(), QStringLiteral("Litters of 5 animals..."));
    // While the request waits, the caption ends in dots, tagging is off and the record type is
    // none, so nobody can take the pending state for a finished one.
    QVERIFY(!pane.TagResultsButton()->isEnabled());
    QCOMPARE(pane.ResultsRecordType(), RecordTypeNone);
    RunWork();
    const QVector<qint32> expected = LittersOf(animals);
    // Guards the comparisons that follow: two empty lists would be equal and prove nothing, and
    // choosing the second row later needs at least two litters.
    QVERIFY(expected.size() >= 4);
    QCOMPARE(pane.CaptionLabel()->text(), QStringLiteral("Litters of 5 animals: %1 found").arg(expected.size()));
    QCOMPARE(Sorted(pane.ResultRecordIDs()), expected);
    QCOMPARE(pane.ResultsRecordType(), RecordTypeLitter);
    QVERIFY(pane.TagResultsButton()->isEnabled());
    QVERIFY(changed.count() >= 2);
    // Several sources add "Seen", and the litters their offspring counts (set F2: no litter count).
    QCOMPARE(pane.SummaryModel()->ColumnPropertyCodes().first(), ResultNumberCode);
    Codes identity, stored, computed;
    pane.BuildResultColumns(1, pane.TaskParameters(), RecordTypeLitter, identity, stored, computed);
    QVERIFY(stored.contains(ResultTimesSeenCode));
    // Takes the tail from the offspring count on, so the comparison also fails if some column
    // follows the four expected ones. A missing offspring count gives index -1, and then the whole
    // list is compared and differs.
    QCOMPARE(stored.mid(stored.indexOf(OffspringCountCode)),
             (Codes{OffspringCountCode, MaleOffspringCountCode, FemaleOffspringCountCode,
                    UnknownSexOffspringCountCode}));
    // The results come in their own order, result #1 first, and the first is chosen and its details shown.
    QCOMPARE(pane.SummaryModel()->SortPropertyCode(), ResultNumberCode);
    QCOMPARE(pane.SummaryModel()->SortOrder(), Qt::AscendingOrder);
    QCOMPARE(pane.SummaryModel()->data(pane.SummaryModel()->index(0, 0), Qt::DisplayRole).toInt(), 1);
    // The selection is held as a record number, not as a row, hence the way through
    // RecordNumberAt.
    QCOMPARE(pane.SelectedResult(), pane.SummaryModel()->RecordNumberAt(0));
    QCOMPARE(pane.DetailsCaptionLabel()->text(), QStringLiteral("Result #1:"));
    // Choosing another result row shows it.
    QSignalSpy selection(&pane, &CRecordsInspectorAssociatedRecordsPane::SignalResultSelectionChanged);
    // The spy was attached after the pane had chosen the first result by itself, so the one signal
    // counted below belongs to this row change.
    pane.SummaryView()->selectRow(1);
    QCOMPARE(pane.SelectedResult(), pane.SummaryModel()->RecordNumberAt(1));
    QCOMPARE(selection.count(), 1);
    // Results and the chosen result's details can be exported and printed.
    QVERIFY(pane.ExportResultsButton()->isEnabled());
    QVERIFY(pane.ExportDetailsButton()->isEnabled());
    QVERIFY(pane.ResultsPrintButtons().button->isEnabled());
    QVERIFY(pane.DetailsPrintButtons().button->isEnabled());
    QCOMPARE(pane.ResultsPrintButtons().button->text(), QStringLiteral("Print Results"));
    QCOMPARE(pane.DetailsPrintButtons().button->text(), QStringLiteral("Print Details"));
    // "Tag Results" hands the results on.
    QSignalSpy tag(&pane, &CRecordsInspectorPane::SignalTagResults);
    // A real click rather than a direct call: it also covers the link from button to signal, and a
    // disabled button would swallow it and leave the count at 0.
    QTest::mouseClick(pane.TagResultsButton(), Qt::LeftButton);
    QCOMPARE(tag.count(), 1);
}

void TestAssociatedRecordsPanes::emptyResultCannotBeTagged()
{
    CRecordsInspectorIndividualLittersPane pane(kPrefix, RecordTypeIndividual, set, DocumentGeneralSettings());
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {12}, 0);
    RunWork();
    // The request was answered with no litters, so the caption gives a count of 0 instead of the
    // dots of a waiting request. The record type stays none in both states; only the caption tells
    // them apart.
    QCOMPARE(pane.CaptionLabel()->text(), QStringLiteral("Litters of I12: 0 found"));
    QVERIFY(!pane.TagResultsButton()->isEnabled());
    QVERIFY(pane.ResultRecordIDs().isEmpty());
    QCOMPARE(pane.ResultsRecordType(), RecordTypeNone);
    QVERIFY(pane.DetailsCaptionLabel()->text().isEmpty());
    // Nothing chosen, nothing detailed: no rows of empty fields.
    QCOMPARE(pane.DetailsModel()->rowCount(), 0);
    // An empty source asks nothing and shows no caption.
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {}, 0);
    QVERIFY(pane.CaptionLabel()->text().isEmpty());
    // With an empty list of sources no work may be left in the queue, neither from the earlier
    // request nor from this one.
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
}

void TestAssociatedRecordsPanes::familiesOfAnIndividual()
{
    CRecordsInspectorIndividualFamiliesPane pane(kPrefix, RecordTypeIndividual, set, DocumentGeneralSettings());
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {7}, 0);
    RunWork();
    // I7 is the dam of 5 x 7 and of 0 x 7.
    QVERIFY(pane.CaptionLabel()->text().startsWith(RecordTypeName(RecordTypeFamily, true) + " of I7: "));
    QCOMPARE(pane.ResultsRecordType(), RecordTypeFamily);
    QVERIFY(!pane.ResultRecordIDs().isEmpty());
    // The details show the chosen family's own properties, its parents among them, under "Result#".
    const CRecordSetExtendedWorkResultsPropertyModel* details = pane.DetailsModel();
    QVERIFY(details->rowCount() > 3);
    // Column 0 holds the field labels, so the first row's code is read from column 1, the first
    // column of values.
    QCOMPARE(details->CellCode(0, 1), ResultNumberCode);
    QVERIFY(!details->IndexesOfCode(PropertyCodeSire).isEmpty());
    // value(0) gives an invalid index when no cell shows the dam, where first() on an empty list
    // would break the run instead of failing the comparison.
    const QModelIndex dam = details->IndexesOfCode(PropertyCodeDam).value(0);
    QCOMPARE(details->data(dam, Qt::DisplayRole).toString(), QStringLiteral("I7"));
    // Set F1: the offspring counts and, with litters, the litter count.
    Codes identity, stored, computed;
    pane.BuildResultColumns(1, pane.TaskParameters(), RecordTypeFamily, identity, stored, computed);
    // One source record can find a family only once, so the column that counts sightings is left
    // out. The litters of five animals above do have it.
    QVERIFY(!stored.contains(ResultTimesSeenCode));
    // Here the litter count closes the list, which the litters' own columns lack. As the tail is
    // compared to its end, an extra column would fail too.
    QCOMPARE(stored.mid(stored.indexOf(OffspringCountCode)),
             (Codes{OffspringCountCode, MaleOffspringCountCode, FemaleOffspringCountCode,
                    UnknownSexOffspringCountCode, LitterCountCode}));
}

// The same source again with the same filters keeps the results: no new request, no reset.
void TestAssociatedRecordsPanes::sameSourceIssuesNoNewRequest()
{
    CRecordsInspectorIndividualLittersPane pane(kPrefix, RecordTypeIndividual, set, DocumentGeneralSettings());
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {7}, 0);
    RunWork();
    const QString caption = pane.CaptionLabel()->text();
    // Makes sure the first results have arrived. Repeating the source while the request still
    // waited would test something else, which sameRequestKeepsQueuedWork covers.
    QVERIFY(caption.endsWith(QStringLiteral(" found")));
    // Kept to compare identity later on: the pane must go on with the very same results object,
    // not with an equal one fetched again.
    const auto results = pane.SummaryModel()->Results();
    QVERIFY(results);
    QSignalSpy resets(pane.SummaryModel(), &QAbstractItemModel::modelReset);
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {7}, 0);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(pane.SummaryModel()->Results(), results);
    QCOMPARE(pane.CaptionLabel()->text(), caption);
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    // New document settings rebuild the columns over the same results.
    DocumentGeneralSettings settings;
    // Switching off the counts by sex should take away the male count and leave the total, which
    // the columns asked for below confirm.
    settings.OffspringGenderSpecificMetrics = false;
    pane.ApplyDocumentSettings(settings);
    QCOMPARE(pane.SummaryModel()->Results(), results);
    QCOMPARE(pane.CaptionLabel()->text(), caption);
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    Codes identity, stored, computed;
    pane.BuildResultColumns(1, pane.TaskParameters(), RecordTypeLitter, identity, stored, computed);
    QVERIFY(stored.contains(OffspringCountCode));
    QVERIFY(!stored.contains(MaleOffspringCountCode));
    // The change of settings may have reset the model as well, so counting starts again from 0 and
    // the next check sees only the change of source.
    resets.clear();
    // Another source drops them and asks again.
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {3}, 0);
    QCOMPARE(resets.count(), 1);
    // No work has been run since the source changed, so having no results yet is as good as having
    // new ones. Only the old object would be wrong.
    QVERIFY(!pane.SummaryModel()->Results() || pane.SummaryModel()->Results() != results);
}

// The model itself: asking the same while it is queued leaves the queued work alone.
void TestAssociatedRecordsPanes::sameRequestKeepsQueuedWork()
{
    // Used without a pane, so that the counts of resets and work units come from the model's own
    // handling of requests. It is given its record set before the first request.
    CRecordAssociatedRecordsSummaryModel model(QStringLiteral("model"));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.SetRecordSet(set);
    CRecordSetWorkRequest request;
    request.recordIds = {5, 7};
    model.SetRequest(TaskLitters, RecordTypeIndividual, request);
    QVERIFY(model.AwaitsResults());
    const qint64 queued = Queue().OutstandingWorkUnits();
    // Without work in the queue the later comparison with this number would be 0 against 0 and
    // show nothing.
    QVERIFY(queued > 0);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.SetRequest(TaskLitters, RecordTypeIndividual, request);
    QCOMPARE(resets.count(), 0);
    // An equal number means the repeated request was neither queued a second time nor dropped.
    QCOMPARE(Queue().OutstandingWorkUnits(), queued);
    // Another task is another request: the first one's work goes.
    model.SetRequest(TaskFamilies, RecordTypeIndividual, request);
    // Counted before RunWork, so that only the replacement of the request is seen and not what
    // arriving results do to the model. The family type checked at the end shows that the second
    // request is the one answered.
    QCOMPARE(resets.count(), 1);
    RunWork();
    QVERIFY(!model.AwaitsResults());
    QCOMPARE(model.RecordType(), RecordTypeFamily);
}

// A pane deleted while its request is queued leaves neither a hint naming its model or views nor work of its
// tag; the work run afterwards calls nobody.
void TestAssociatedRecordsPanes::destroyedPaneLeavesNoHintOrWork()
{
    // Made with new so that it can be deleted in the middle of the test, while the record set and
    // its queue live on.
    auto* pane = new CRecordsInspectorIndividualLittersPane(kPrefix, RecordTypeIndividual, set,
                                                            DocumentGeneralSettings());
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane));
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {1, 3, 5}, 0);
    QCoreApplication::processEvents();
    // The tags are copied out now, because the model and the two views they come from go away with
    // the pane.
    const QVector<quint8> tags{quint8(pane->SummaryModel()->RequesterTag()),
                               quint8(pane->SummaryView()->RequesterTag()),
                               quint8(pane->DetailsView()->RequesterTag())};
    // The state before deletion has to contain a hint and queued work. Otherwise the checks after
    // it would hold for a pane that never asked for anything.
    QVERIFY(Queue().WorkPriorityHint(tags.first()));
    QVERIFY(Queue().OutstandingWorkUnits() > 0);
    delete pane;
    for (quint8 tag : tags)
        QVERIFY(!Queue().WorkPriorityHint(tag));
    QCOMPARE(Queue().OutstandingWorkUnits(), 0);
    // A receiver left behind in the queue would be called here, after its destruction. Running the
    // queue and then the event loop covers both a direct call and a posted event.
    Queue().RunQueuedWork();
    QCoreApplication::processEvents();
}

void TestAssociatedRecordsPanes::viewStateRoundTrip_data()
{
    // The two numbers replace the first byte of the summary block and the second byte of the
    // details block. The intact row writes back 146 and 0, the bytes already there, so both widths
    // return. Each of the other rows spoils one block and expects the other to be read all the
    // same.
    QTest::addColumn<int>("summaryMagic");
    QTest::addColumn<int>("detailsVersion");
    QTest::addColumn<bool>("summaryKept");
    QTest::addColumn<bool>("detailsKept");
    QTest::newRow("intact") << 146 << 0 << true << true;
    QTest::newRow("summary block of another kind") << 147 << 0 << false << true;
    QTest::newRow("details block of another version") << 146 << 1 << true << false;
}

// Column widths and the splitter go to the hidden preferences under the prefix and come back; a block of
// another kind or version gives the defaults.
void TestAssociatedRecordsPanes::viewStateRoundTrip()
{
    QFETCH(int, summaryMagic);
    QFETCH(int, detailsVersion);
    QFETCH(bool, summaryKept);
    QFETCH(bool, detailsKept);

    // Widths that differ from the defaults, as checked below. If they were equal, a restored width
    // could not be told from a default one.
    const int summaryWidth = 177;
    const int detailsWidth = 133;
    int summaryDefault = 0;
    int detailsDefault = 0;
    {
        // The inner scope ends the first pane's life before the hidden preferences are read, as
        // the pane has to be gone for its view state to be stored for certain.
        CRecordsInspectorIndividualLittersPane pane(kPrefix, RecordTypeIndividual, set, DocumentGeneralSettings());
        pane.SetSourceRecords(QString(), {7}, 0);
        RunWork();
        // The columns exist only once results are in, and a section can be resized only when it
        // exists.
        QVERIFY(pane.SummaryModel()->RecordCount() > 0);
        QVERIFY(pane.DetailsModel()->columnCount() > 1);
        summaryDefault = pane.SummaryView()->columnWidth(1);
        detailsDefault = pane.DetailsView()->columnWidth(0);
        QVERIFY(summaryDefault != summaryWidth && detailsDefault != detailsWidth);
        pane.SummaryView()->horizontalHeader()->resizeSection(1, summaryWidth);
        pane.DetailsView()->horizontalHeader()->resizeSection(0, detailsWidth);
    }
    // A reference to the live settings, so the blocks inserted below are what the second pane
    // finds.
    QHash<QString, QVariant>& hidden = *CmnGetPreferenceHiddenSettings();
    QByteArray summaryBlock = hidden.value(kPrefix + "_summaryview_settings").toByteArray();
    QByteArray detailsBlock = hidden.value(kPrefix + "_propertyview_settings").toByteArray();
    // The sizes are checked before the bytes at 0 and 1 are read and overwritten, since an access
    // beyond the end is not allowed.
    QVERIFY(summaryBlock.size() > 2 && detailsBlock.size() > 2);
    QCOMPARE(quint8(summaryBlock.at(0)), quint8(146));
    QCOMPARE(quint8(detailsBlock.at(0)), quint8(147));
    QCOMPARE(int(summaryBlock.at(1)), 0);
    QCOMPARE(int(detailsBlock.at(1)), 0);
    QVERIFY(!hidden.value(kPrefix + "_splitterstate").toByteArray().isEmpty());
    summaryBlock[0] = char(summaryMagic);
    detailsBlock[1] = char(detailsVersion);
    hidden.insert(kPrefix + "_summaryview_settings", summaryBlock);
    hidden.insert(kPrefix + "_propertyview_settings", detailsBlock);

    // Same prefix and same source as the first pane, so the columns are the same and a difference
    // in width can only come from the stored blocks.
    CRecordsInspectorIndividualLittersPane pane(kPrefix, RecordTypeIndividual, set, DocumentGeneralSettings());
    pane.SetSourceRecords(QString(), {7}, 0);
    RunWork();
    // Each view is judged alone: with the summary's first byte set to 147 its column falls back to
    // the default, while the details column still comes back at 133.
    QCOMPARE(pane.SummaryView()->columnWidth(1), summaryKept ? summaryWidth : summaryDefault);
    QCOMPARE(pane.DetailsView()->columnWidth(0), detailsKept ? detailsWidth : detailsDefault);
}

void TestAssociatedRecordsPanes::filterColumns_data()
{
    // A filter value of 0 leaves both kinds in; 1 and 2 pick one. The mask says whether the living
    // status is among the listed columns: at 0 the living filter does not touch the columns.
    QTest::addColumn<int>("sex");
    QTest::addColumn<int>("living");
    QTest::addColumn<int>("parental");
    QTest::addColumn<int>("sources");
    QTest::addColumn<quint32>("mask");
    QTest::addColumn<Codes>("identity");
    QTest::addColumn<Codes>("stored");
    QTest::addColumn<Codes>("computed");

    // Worked example for living or dead with sex 1: 37 leaves the first and third list, 41 leaves
    // the second and third, and 39 is appended to the second, giving {33}, {39, 39} and {}. The
    // doubled 39 shows that appending does not look for a code already there.
    const quint32 living = DocumentRoleLivingStatus;
    // The lists start as {33, 37}, {39, 41}, {41, 37}.
    QTest::newRow("any sex adds sex") << 0 << 1 << 0 << 1 << 0u << Codes{33, 37} << Codes{39, 41, 37} << Codes{41, 37};
    QTest::newRow("a sex removes sex") << 2 << 1 << 0 << 1 << 0u << Codes{33} << Codes{39, 41} << Codes{41};
    QTest::newRow("living or dead adds living, drops death")
        << 1 << 0 << 0 << 1 << living << Codes{33} << Codes{39, 39} << Codes{};
    QTest::newRow("living drops both") << 1 << 1 << 0 << 1 << living << Codes{33} << Codes{} << Codes{};
    QTest::newRow("dead adds death, drops living")
        << 1 << 2 << 0 << 1 << living << Codes{33} << Codes{41, 41} << Codes{41};
    QTest::newRow("dead without the living column") << 1 << 2 << 0 << 1 << 0u << Codes{33} << Codes{39, 41}
                                                    << Codes{41};
    QTest::newRow("two sources add seen")
        << 1 << 0 << 0 << 2 << 0u << Codes{33} << Codes{39, 41, ResultTimesSeenCode} << Codes{41};
    QTest::newRow("parents add the offspring counts")
        << 1 << 0 << 1 << 1 << 0u << Codes{33}
        << Codes{39, 41, OffspringCountCode, MaleOffspringCountCode, FemaleOffspringCountCode,
                 UnknownSexOffspringCountCode, LitterCountCode}
        << Codes{41};
}

void TestAssociatedRecordsPanes::filterColumns()
{
    QFETCH(int, sex);
    QFETCH(int, living);
    QFETCH(int, parental);
    QFETCH(int, sources);
    QFETCH(quint32, mask);
    QFETCH(Codes, identity);
    QFETCH(Codes, stored);
    QFETCH(Codes, computed);

    // The function under test is static and changes the three lists in place, so no pane or record
    // set is needed. 37 and 41 each stand in two lists, which shows that a removal reaches more
    // than the first list it meets.
    RecordSelection filters;
    filters.sex = sex;
    filters.living = living;
    filters.parentalStatus = parental;
    Codes a{33, 37}, b{39, 41}, c{41, 37};
    CRecordsInspectorAssociatedRecordsPane::AppendFilterColumns(filters, sources, mask, DocumentGeneralSettings(),
                                                                true, a, b, c);
    QCOMPARE(a, identity);
    QCOMPARE(b, stored);
    QCOMPARE(c, computed);
}

// The individuals of a statistics record, by sex, living and parental status; the caption is the record's
// name.
void TestAssociatedRecordsPanes::individualsOfStatisticsRecord()
{
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(BuildStatsRecords(*set, 3, CCmnBitArray(), false, pacer));
    // The count doubles as the number of the last statistics record, which is the source used
    // below and is expected to cover 13 individuals.
    const qint32 all = set->StatsCount();
    QVERIFY(all > 1);
    CRecordsInspectorIndividualsPane pane(kPrefix, RecordTypeStats, set, DocumentGeneralSettings());
    QVERIFY(pane.SexFilterCombo() && pane.LivingFilterCombo() && pane.ParentalStatusFilterCombo());
    QCOMPARE(pane.SexFilterCombo()->currentText(), QStringLiteral("Any Sex"));
    QCOMPARE(pane.LivingFilterCombo()->currentText(), QStringLiteral("Living + Dead"));
    QCOMPARE(pane.ParentalStatusFilterCombo()->currentText(),
             QStringLiteral("With/Without %1").arg(TermWord(TermOffspring, TermWordPlural)));
    QVERIFY(pane.LivingFilterCombo()->isEnabled());
    const QString name = RecordDisplayText(*set, RecordTypeStats, all);
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {all}, 0);
    RunWork();
    QCOMPARE(pane.CaptionLabel()->text(), name + QStringLiteral(": 13 found"));
    QCOMPARE(pane.ResultsRecordType(), RecordTypeIndividual);
    // With any sex listed the rows can differ in sex, so the column is shown. It goes once the
    // filter fixes the sex.
    QVERIFY(pane.SummaryModel()->ColumnPropertyCodes().contains(PropertyCodeSex));

    QVERIFY(ChooseComboItem(pane.SexFilterCombo(), 2));
    // Choosing a filter item counts as a new request, so the caption returns to its dots before
    // any work is run.
    QCOMPARE(pane.CaptionLabel()->text(), name + QStringLiteral("..."));
    RunWork();
    const QVector<qint32> females = pane.ResultRecordIDs();
    // More than none and fewer than the 13 found before: the filter must have left someone out, or
    // the loop over the results would say little.
    QVERIFY(!females.isEmpty() && females.size() < 13);
    for (qint32 number : females)
        QCOMPARE(set->IndividualRecord(number)->Sex(), 2);
    QCOMPARE(pane.CaptionLabel()->text(), name + QStringLiteral(": %1 found").arg(females.size()));
    QVERIFY(!pane.SummaryModel()->ColumnPropertyCodes().contains(PropertyCodeSex));

    QVERIFY(ChooseComboItem(pane.LivingFilterCombo(), 2));
    RunWork();
    // The filters work together: no female of this record is listed as dead, so nothing remains.
    // The columns are therefore asked from BuildResultColumns, which names them without needing
    // rows.
    QCOMPARE(pane.ResultRecordIDs(), QVector<qint32>{});
    Codes identity, stored, computed;
    pane.BuildResultColumns(1, pane.TaskParameters(), RecordTypeIndividual, identity, stored, computed);
    QVERIFY(stored.contains(PropertyCodeDateOfDeath));
    QVERIFY(!stored.contains(PropertyCodeLiving) && !computed.contains(PropertyCodeLiving));

    // Without the living column in the relation lists the living filter stays at its first item, disabled.
    set->ComputeSettings().roleMasks[1] &= ~quint32(DocumentRoleLivingStatus);
    // The mask was changed in the record set behind the pane's back, and applying the settings
    // makes the pane look at it again. The living choice drops from 2 to 0, while the sex choice
    // stays at 2.
    pane.ApplyDocumentSettings(DocumentGeneralSettings());
    QVERIFY(!pane.LivingFilterCombo()->isEnabled());
    QCOMPARE(pane.LivingFilterCombo()->currentIndex(), 0);
    QCOMPARE(pane.TaskParameters().value("LIVINGSELECT").toInt(), 0);
    QCOMPARE(pane.TaskParameters().value("SEXSELECT").toInt(), 2);
}

// Results of more rows than the model lists at once have their rows built after the results came: the caption
// waits for them, then counts them, and the first result is chosen, its details shown and the results can be
// tagged (they stayed at "0 found", nothing chosen and the buttons off).
void TestAssociatedRecordsPanes::resultsListedAfterTheirRowsAreBuilt()
{
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(BuildStatsRecords(*set, 3, CCmnBitArray(), false, pacer));
    const qint32 all = set->StatsCount();
    CRecordsInspectorIndividualsPane pane(kPrefix, RecordTypeStats, set, DocumentGeneralSettings());
    QAbstractItemModelTester tester(pane.SummaryModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Set before the source, so that of the 13 results only the first 2 rows are built at once and
    // the others come later.
    pane.SummaryModel()->SetForegroundRows(2);
    const QString name = RecordDisplayText(*set, RecordTypeStats, all);
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {all}, 0);
    RunWork();
    // The remaining rows arrive from the event loop at no fixed moment, so the caption is polled
    // until it matches or the time runs out. Once it does, the plain comparisons below need no
    // waiting.
    QTRY_COMPARE(pane.CaptionLabel()->text(), name + QStringLiteral(": 13 found"));
    QCOMPARE(pane.ResultRecordIDs().size(), 13);
    QVERIFY(pane.TagResultsButton()->isEnabled());
    QCOMPARE(pane.SelectedResult(), pane.SummaryModel()->RecordNumberAt(0));
    QCOMPARE(pane.DetailsCaptionLabel()->text(), QStringLiteral("Result #1:"));
}

void TestAssociatedRecordsPanes::detailsHeadingWholeWhenThereIsRoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("elided");
    QTest::newRow("room") << 900 << false;
    QTest::newRow("narrow") << 160 << true;
}

// The details of a family's litter are headed by the litter's name: whole, within the view, where the pane has
// room for it, else elided, the whole name in its tool tip.
void TestAssociatedRecordsPanes::detailsHeadingWholeWhenThereIsRoom()
{
    QFETCH(int, width);
    QFETCH(bool, elided);
    CRecordsInspectorFamilyLittersPane pane(kPrefix, RecordTypeFamily, set, DocumentGeneralSettings());
    // The size is set before showing, so the columns are laid out for the width under test from
    // the start.
    pane.resize(width, 500);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {1}, 0);
    RunWork();
    QVERIFY(pane.SelectedResult() != 0);
    const QString name = RecordDisplayText(*set, RecordTypeLitter, pane.SelectedResult());
    QHeaderView* header = pane.DetailsView()->horizontalHeader();
    // The details hold one column of values for the chosen result, and it is the last one, after
    // the field labels.
    const int section = header->count() - 1;
    QCOMPARE(header->model()->headerData(section, Qt::Horizontal).toString(), name);
    const int needed = header->fontMetrics().horizontalAdvance(name);
    // Precondition of both rows: a name that fits the default width would never be elided, and the
    // narrow case could not show anything.
    QVERIFY2(needed > header->defaultSectionSize(), qPrintable(name + QStringLiteral(" fits a column of any width")));
    const int right = header->sectionViewportPosition(section) + header->sectionSize(section);
    // Only the roomy case must end within the view; a narrow pane may need scrolling.
    QVERIFY2(elided || right <= header->viewport()->width(),
             qPrintable(QStringLiteral("the heading ends at %1, beyond the view's %2").arg(right).arg(
                 header->viewport()->width())));
    // The section must be wider than the bare text, as the header adds margins. For a heading of
    // 300, a section of 310 counts as whole and one of 300 as elided.
    QVERIFY2((header->sectionSize(section) > needed) == !elided,
             qPrintable(QStringLiteral("a column of %1 for a heading of %2").arg(header->sectionSize(section)).arg(
                 needed)));

    // What the header shows when the pointer rests on the heading.
    QToolTip::hideText();
    // The middle of the heading in viewport coordinates, which already take scrolling into
    // account.
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
    // Sent directly, so the tool tip is decided before the call returns and no hovering time has
    // to pass.
    QApplication::sendEvent(header->viewport(), &help);
    // Works in both directions: an elided heading must show the full name, and a whole one must
    // not repeat it in a tip.
    QCOMPARE(QToolTip::isVisible() && QToolTip::text() == name, elided);
    QToolTip::hideText();
}

// Supplies main with an application object for the widgets. The moc file is included below because
// the test class is declared in this source file.
QTEST_MAIN(TestAssociatedRecordsPanes)
#include "tst_associatedrecordspanes.moc"

#include "RecordsInspectorDetailsPane.h"

#include "RecordSetPropertyModel.h"
#include "RecordTableExportHooks.h"
#include "RecordTableViews.h"
#include "RecordsInspectorRoleGraphPaneWidget.h"

#include "ViewTestFixture.h"
#include "charts/ChartTestRecordSet.h"

#include "RecordSetWorkItemState.h"
#include "RecordSetWorkQueue.h"

#include "CmnExportErrorReporter.h"
#include "CmnMessageBox.h"
#include "CmnPrintButtonSet.h"
#include "CmnPushButton.h"
#include "CmnSettingsGroup.h"
#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "RecordPresentation.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"

#include "FileSizeLimit.h"
#include "ZipEntry.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QScopeGuard>
#include <QScrollBar>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// A computed column of the details, filled by the pedigree analysis.
constexpr quint32 kComputedCode = 0x540000;
// Serves as the view's object name and, with "_settings" added, as the key of the stored column
// widths.
constexpr char kPrefix[] = "mainpane_individuals_inspector_details";

// Stand-in pedigree analysis: marks the computed column present in its record.
class CComputedStep : public CRecordSetWorkItemStep
{
public:
    // There is nothing to compute, so the whole effect of a step lies in DeliverResults.
    void Work(CRecordSet*, const std::atomic<bool>*, const std::atomic<bool>*, void*, qint64, quint64*) override {}
    void DeliverResults(CRecordSetWorkItemState* state, ERecordType type, qint32 number, ETask,
                        const CRecordSetWorkRequestPtr&, qint64, void*, qint64, quint64*) override
    {
        // Changes the state only and stores no value. That is enough for the pending work of this
        // record to count as done.
        SetPropertyStatesOfCodes(state->recordSet->Record(type, number)->PropertyValues(), {kComputedCode},
                                 PropertyStatePresent);
    }
};

// Gives out the same kind of step whatever the task, record or request, since the tests care about
// the work being asked for and finished, not about its outcome.
class CComputedState : public CRecordSetWorkItemState
{
public:
    using CRecordSetWorkItemState::CRecordSetWorkItemState;
    CRecordSetWorkItemStep* CreateStep(ETask, ERecordType, qint32, const CRecordSetWorkRequestPtr&, int, int) override
    {
        return new CComputedStep;
    }
};

// Has the signature that RegisterWorkItemStateCreator expects. initTestCase ties it to the
// pedigree analysis task.
CRecordSetWorkItemState* CreateComputedState(CRecordSet* recordSet, ETask, ERecordType, qint32,
                                             const CRecordSetWorkRequestPtr&)
{
    return new CComputedState(recordSet);
}

QString HeaderText(const QAbstractItemModel& model, int section)
{
    return model.headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
}

// The record numbers of the columns in view, in column order.
QVector<qint32> VisibleRecords(const CRecordsInspectorDetailsPane& pane)
{
    // Column 0 holds the field labels, so column c shows source record c - 1 and the range starts
    // at 1 at the earliest. With sources 9, 2, 13, 5 and columns 0 to 2 in view the result is 9,
    // 2. columnAt gives -1 where no column lies, so a table narrower than its viewport yields an
    // empty list; callers need enough columns to fill it.
    const QTableView& view = *pane.View();
    const int first = qMax(1, view.columnAt(0));
    const int last = view.columnAt(view.viewport()->width() - 1);
    QVector<qint32> numbers;
    for (int column = first; column <= last; ++column)
        numbers.append(pane.SourceRecords().at(column - 1));
    return numbers;
}

// Scrolls the rows so that the computed column's row, the one that asks for work, is in view.
void ScrollToComputedRow(CRecordsInspectorDetailsPane& pane)
{
    // The row number serves as the scroll bar value, which fits a table that scrolls by whole
    // rows. Qt limits the value to the bar's maximum, so a row near the end is still brought into
    // view. If no row has the code, the position stays as it was.
    const CRecordSetPropertyModel& model = *pane.Model();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.CellCode(row, 1) == kComputedCode)
            pane.View()->verticalScrollBar()->setValue(row);
    }
    // The view takes note of its new rows while events are handled, so a hint is looked at only
    // after these passes.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestDetailsPane : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void emptySourceGivesEmptyTable();
    void taggedRecordsGetAColumnEachInOrder();
    void sameRecordsAgainChangeNothing();
    void documentSettingsChooseTheRows();
    void detailedStatsLabelEveryRow();
    void alikeSymbolsAreToldApartByTheirWords();
    void widthsRoundTrip();
    void storedWidthsBlock_data();
    void storedWidthsBlock();
    void largeSourceHintsOnlyTheColumnsInView();
    void destroyedPaneLeavesNoHint();
    void exportAsOdt_data();
    void exportAsOdt();

private:
    // Returns an owning pointer so that a test can end the pane's life at a chosen moment with
    // reset(). The final true asks for the details of records; the statistics test passes false.
    std::unique_ptr<CRecordsInspectorDetailsPane> MakePane(const QSharedPointer<CRecordSet>& recordSet) const
    {
        return std::make_unique<CRecordsInspectorDetailsPane>(QLatin1String(kPrefix), RecordTypeIndividual,
                                                              recordSet, DocumentGeneralSettings(), true);
    }
    void Show(CRecordsInspectorDetailsPane& pane)
    {
        // Small on purpose: with many records only some columns fit, which the test of hints for
        // the visible columns relies on.
        pane.resize(500, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        Settle();
    }
    // Lets posted events, and those posted in answer to them, be handled before a test reads the
    // view or the queue.
    void Settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Made anew by init for every test function and data row. The large herd and the statistics
    // use sets of their own.
    QSharedPointer<CRecordSet> set;
};

void TestDetailsPane::initTestCase()
{
    RegisterWorkMetaTypes();
    RegisterWorkItemStateCreator(TaskPedigreeAnalysis, &CreateComputedState);
}

void TestDetailsPane::init()
{
    // The preferences come first, as panes read their stored widths from them.
    CmnCreatePreferenceHiddenSettings();
    QString error;
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // The column has to exist before it can be marked as pending. The pending mark is what gives
    // the view something to ask for.
    QVERIFY(AddTestCodes(*set, RecordTypeIndividual, {kComputedCode}));
    set->MarkPropertiesPending(RecordTypeIndividual, {kComputedCode});
}

void TestDetailsPane::cleanup()
{
    // Panes are locals of the test functions and gone by now, so the widths they store at their
    // end were written before the preferences are deleted.
    set.reset();
    CmnDeletePreferenceHiddenSettings();
}

void TestDetailsPane::emptySourceGivesEmptyTable()
{
    auto pane = MakePane(set);
    QAbstractItemModelTester tester(pane->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Starts with a filled table, so that the empty source has rows to remove and not merely a
    // table that was never filled.
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {5}, 0);
    QVERIFY(pane->Model()->rowCount() > 0);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {}, 0);
    QCOMPARE(pane->Model()->rowCount(), 0);
    QCOMPARE(pane->ExportButton()->text(), QStringLiteral("Export Details"));
    QVERIFY(!pane->ExportButton()->isEnabled());
    QCOMPARE(pane->PrintButtons().button->text(), QStringLiteral("Print Details"));
    // The button and the two actions are separate objects and are each checked, since one could
    // stay enabled while the others are off.
    QVERIFY(!pane->PrintButtons().button->isEnabled());
    QVERIFY(!pane->PrintButtons().printAction->isEnabled());
    QVERIFY(!pane->PrintButtons().previewAction->isEnabled());
}

void TestDetailsPane::taggedRecordsGetAColumnEachInOrder()
{
    auto pane = MakePane(set);
    QVERIFY(pane->IsRecordDetails());
    QCOMPARE(pane->View()->objectName(), QLatin1String(kPrefix));
    QAbstractItemModelTester tester(pane->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Show(*pane);
    // The numbers are out of order so that sorted columns would show up in the headings. The last
    // argument is the marker record and adds no column of its own.
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2, 13, 5}, 2);
    QCOMPARE(pane->MarkerRecord(), 2);
    const CRecordSetPropertyModel& model = *pane->Model();
    // One column of field labels and four of records.
    QCOMPARE(model.columnCount(), 5);
    const QStringList headings{HeaderText(model, 0), HeaderText(model, 1), HeaderText(model, 2),
                               HeaderText(model, 3), HeaderText(model, 4)};
    QCOMPARE(headings, (QStringList{"Field", "I9", "I2", "I13", "I5"}));
    QCOMPARE(model.headerData(3, Qt::Horizontal, RecordPlainTextRole).toString(), QStringLiteral("I13"));
    // The name may stand in the first or the second row. If it is in neither, the comparison that
    // follows fails.
    const int nameRow = model.CellCode(0, 1) == PropertyCodeRecordName ? 0 : 1;
    QCOMPARE(model.CellCode(nameRow, 1), PropertyCodeRecordName);
    for (int column = 1; column <= 4; ++column)
        QCOMPARE(model.data(model.index(nameRow, column), Qt::DisplayRole).toString(), headings.at(column));
    // Records shown can be exported and printed; none cannot.
    QVERIFY(pane->ExportButton()->isEnabled());
    QVERIFY(pane->PrintButtons().button->isEnabled());
    // One record: its column is headed by its name.
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {7}, 0);
    // The reference taken earlier is still in use: the pane keeps its model object and changes the
    // contents when the source changes.
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(HeaderText(model, 1), QStringLiteral("I7"));
}

void TestDetailsPane::sameRecordsAgainChangeNothing()
{
    auto pane = MakePane(set);
    Show(*pane);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2}, 0);
    ScrollToComputedRow(*pane);
    const CRecordSetPropertyModel& model = *pane->Model();
    const CRecordSetWorkPriorityHintPtr hint = pane->View()->CurrentHint();
    QVERIFY(hint);
    // The hint lists its records by rising number, 2 before 9, although the columns stand in the
    // order 9, 2.
    QCOMPARE(hint->IdPairs(), (QVector<CWorkIdPair>{{2, 0}, {9, 0}}));
    QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // A newly built list with the same numbers, so sameness has to be found by content. The marker
    // differs on purpose: it must be taken over without a signal from the model.
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), QVector<qint32>{9, 2}, 2);
    // repaint() draws at once, so a hint that painting would renew has its chance before the
    // comparison below.
    pane->View()->viewport()->repaint();
    QCOMPARE(layouts.count() + changes.count() + resets.count(), 0);
    QCOMPARE(pane->View()->CurrentHint(), hint);
    QCOMPARE(pane->MarkerRecord(), 2);
    // Other records do change it.
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {2, 9}, 2);
    // The same two records in another order count as a change, since the order decides the
    // columns. It is announced as one change of layout.
    QCOMPARE(layouts.count(), 1);
    QCOMPARE(HeaderText(model, 1), QStringLiteral("I2"));
}

void TestDetailsPane::documentSettingsChooseTheRows()
{
    auto pane = MakePane(set);
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {9}, 0);
    const CRecordSetPropertyModel& model = *pane->Model();
    // Finds the row by its code in column 1, the only column of values with one record, and gives
    // -1 if the details do not list it.
    auto rowOfCode = [&model](quint32 code) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.CellCode(row, 1) == code)
                return row;
        }
        return -1;
    };
    // The row must be there under the default settings, or its absence after the change would
    // prove nothing.
    QVERIFY(rowOfCode(kComputedCode) >= 0);
    DocumentGeneralSettings settings;
    settings.PedigreeMetrics = false;
    pane->ApplyDocumentSettings(settings);
    QCOMPARE(pane->DocumentGeneral(), settings);
    QCOMPARE(rowOfCode(kComputedCode), -1);
    // A property outside the pedigree metrics stays, so the setting removes chosen rows rather
    // than emptying the table.
    QVERIFY(rowOfCode(PropertyCodeSex) >= 0);
}

// "Detailed Stats" of a period: a row per property and sex, a column per statistic. Each row is labelled, and by
// the name the Date Plot gives the row's statistics without the statistic. The animals hold the inbreeding over
// all generations beside the one the document lists, as a document's animals do; both are headed "F".
void TestDetailsPane::detailedStatsLabelEveryRow()
{
    const auto stats = ChartTestRecordSet({1, 2, 3, 4, 5}, {1.5, 2.5, 3.5, 4.5, 5.5});
    // The codes are added before the statistics are built, so that the statistics table gets its
    // parts for them as well. The check two lines on confirms this for one of them.
    QVERIFY(AddTestCodes(*stats, RecordTypeIndividual, {InbreedingCode, PedigreeInbreedingCode}));
    QVERIFY(AddStatistics(*stats));
    QVERIFY(stats->StatsPropertyTable().HasCode(InbreedingCode | StatisticPartMean));
    CRecordsInspectorDetailsPane pane(QStringLiteral("mainpane_stats_inspector_details"), RecordTypeStats, stats,
                                      DocumentGeneralSettings(), false);
    QVERIFY(!pane.IsRecordDetails());
    const CRecordSetPropertyModel& model = *pane.Model();
    QAbstractItemModelTester tester(pane.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Show(pane);
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {2}, 0);
    QCOMPARE(HeaderText(model, 0), QStringLiteral("Field"));
    // The column of means is found by its heading, not by a fixed place. The search starts after
    // the field labels, and -1 would mean that there is none.
    int mean = -1;
    for (int column = 1; column < model.columnCount(); ++column) {
        if (HeaderText(model, column) == QStringLiteral("Mean"))
            mean = column;
    }
    QVERIFY2(mean > 0, "a column of means");
    QStringList labels;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString label = model.data(model.index(row, 0), Qt::DisplayRole).toString();
        // The message names the label above the empty one. For the first row value(-1) gives an
        // empty string instead of an access out of range.
        QVERIFY2(!label.trimmed().isEmpty(),
                 qPrintable(QStringLiteral("row %1 after \"%2\" has no label").arg(row).arg(labels.value(row - 1))));
        QVERIFY2(!labels.contains(label), qPrintable(QStringLiteral("\"%1\" labels two rows").arg(label)));
        labels.append(label);
    }
    // Goes from a code to the row of its first cell and then to the label gathered above. A code
    // that the details do not show gives an empty string, which fails a comparison with a label.
    const auto labelOf = [&](quint32 code) {
        const QVector<QModelIndex> cells = model.IndexesOfCode(code);
        return cells.isEmpty() ? QString() : labels.at(cells.first().row());
    };
    QCOMPARE(labelOf(StatsUnknownSexCountCode), QStringLiteral("#Unk"));
    QCOMPARE(labelOf(ScoreCode | StatisticPartMean), QStringLiteral("Score"));
    // The codes are put together from property, statistic and sex: 1 gives the males, 2 the
    // females, and none of them the row for all animals.
    QCOMPARE(labelOf(ScoreCode | StatisticPartMean | 1), QStringLiteral("Score, Males"));
    QCOMPARE(labelOf(WeightCode | StatisticPartMaximum | 2), QStringLiteral("Body Weight, Females"));
    QVERIFY(!labelOf(PedigreeInbreedingCode | StatisticPartMean).isEmpty());
    // The statistics table does hold this mean, as checked at the start, so its absence here is
    // the choice of the details and not a lack of data.
    QVERIFY2(model.IndexesOfCode(InbreedingCode | StatisticPartMean).isEmpty(), "an inbreeding the stats do not list");
    // The Date Plot names each mean by its property, ", Mean" and its sex.
    CRecordsInspectorRoleGraphPaneWidget plot(QStringLiteral("mainpane_stats_inspector_graphs"), RecordTypeStats,
                                              stats, DocumentGeneralSettings());
    int means = 0;
    // Only cells in the column of means are compared. Taking ", Mean" out of a choice leaves the
    // row's label: "Score, Mean, Males" becomes "Score, Males".
    for (const auto& choice : plot.PropertyChoices()) {
        for (const QModelIndex& cell : model.IndexesOfCode(choice.first)) {
            if (cell.column() != mean)
                continue;
            QCOMPARE(labels.at(cell.row()), QString(choice.second).remove(QStringLiteral(", Mean")));
            ++means;
        }
    }
    // Score and weight, each of all animals and of either sex and the unknown sex, and the inbreeding listed.
    QCOMPARE(means, 9);
}

// Both generation numbers are "GN" as symbols: an animal's details head them by their words, and the other rows by
// their symbols still.
void TestDetailsPane::alikeSymbolsAreToldApartByTheirWords()
{
    QVERIFY(AddTestCodes(*set, RecordTypeIndividual, {GenerationAvgCode, GenerationMaxCode}));
    DocumentGeneralSettings settings;
    // With this setting on, the details list both generation numbers, which the test needs to have
    // two alike symbols side by side.
    settings.GenerationNumbersAvgParents = true;
    CRecordsInspectorDetailsPane pane(QLatin1String(kPrefix), RecordTypeIndividual, set, settings, true);
    pane.SetSourceRecords(QStringLiteral("Selected Record"), {9}, 0);
    const CRecordSetPropertyModel& model = *pane.Model();
    QStringList labels;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString label = model.data(model.index(row, 0), Qt::DisplayRole).toString();
        // A repeated label fails here, before the exact words are compared, and the message says
        // which one was doubled.
        QVERIFY2(!labels.contains(label), qPrintable(QStringLiteral("\"%1\" labels two rows").arg(label)));
        labels << label;
    }
    const auto labelOf = [&](quint32 code) {
        const QVector<QModelIndex> cells = model.IndexesOfCode(code);
        return cells.isEmpty() ? QString() : labels.at(cells.first().row());
    };
    QCOMPARE(labelOf(GenerationAvgCode), QStringLiteral("Gen.# (1 + Par. Avg)"));
    QCOMPARE(labelOf(GenerationMaxCode), QStringLiteral("Gen.# (1 + Par. Max)"));
    // A symbol that no other row shares is kept, so the words replace only the symbols that clash.
    QCOMPARE(labelOf(kComputedCode), QStringLiteral("#G Seen"));
}

// Widths the user set survive closing the pane (and the program) through the hidden preferences, and a change
// of the source records.
void TestDetailsPane::widthsRoundTrip()
{
    auto pane = MakePane(set);
    Show(*pane);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2, 5}, 0);
    // Read before any section is resized. It serves as the yardstick for a column the user has not
    // touched.
    const int defaultWidth = pane->View()->columnWidth(3);
    QHeaderView* header = pane->View()->horizontalHeader();
    header->resizeSection(2, 151);
    header->resizeSection(0, 88);
    // Only the two resized columns are held, by column number and not by record. The columns left
    // alone do not appear.
    QCOMPARE(pane->ColumnWidths(), (QHash<qint32, qint16>{{2, 151}, {0, 88}}));
    // Four other records instead of three: column 2 keeps its 151 although it now shows another
    // animal, because the width belongs to the place.
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {6, 7, 8, 1}, 0);
    QCOMPARE(pane->View()->columnWidth(2), 151);
    QCOMPARE(pane->View()->columnWidth(3), defaultWidth);
    // The block is looked for only after the pane is gone, as its end is the last moment at which
    // it can store the widths.
    pane.reset();
    const QByteArray block = CmnGetPreferenceHiddenSettings()->value(QLatin1String(kPrefix) + "_settings").toByteArray();
    QVERIFY(block.size() >= 2);
    QCOMPARE(quint8(block.at(0)), quint8(147));
    QCOMPARE(quint8(block.at(1)), quint8(0));

    pane = MakePane(set);
    Show(*pane);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2, 5}, 0);
    QCOMPARE(pane->View()->columnWidth(0), 88);
    QCOMPARE(pane->View()->columnWidth(2), 151);
    QCOMPARE(pane->View()->columnWidth(3), defaultWidth);
    // The user can still resize every column.
    QCOMPARE(pane->View()->horizontalHeader()->sectionResizeMode(3), QHeaderView::Interactive);
}

void TestDetailsPane::storedWidthsBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<int>("width");
    // A valid block made by the same helper format the pane reads, with widths for columns 1 and
    // 7. The test pane has only columns 0 to 2, so the entry for 7 also shows that a width without
    // a column does no harm.
    const QByteArray good = SaveViewShortHash({{1, 133}, {7, 99}});
    QByteArray wrongMagic = good;
    wrongMagic[0] = char(146);
    QByteArray wrongVersion = good;
    wrongVersion[1] = char(1);
    QByteArray countTooLarge = good;
    // The byte after magic and version belongs to the count, so this block announces more entries
    // than it holds and must be refused as a whole.
    countTooLarge[2] = char(0x7F);
    QTest::newRow("stored") << good << 133;
    // A width of -1 stands for a refused block: the column then has its default width.
    QTest::newRow("wrong magic") << wrongMagic << -1;
    QTest::newRow("wrong version") << wrongVersion << -1;
    QTest::newRow("count beyond the block") << countTooLarge << -1;
    QTest::newRow("cut short") << good.left(3) << -1;
    QTest::newRow("not a byte array") << QByteArray() << -1;
}

void TestDetailsPane::storedWidthsBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(int, width);
    // A pane opened without a stored block shows the default width. It has to be gone before the
    // block under test is inserted, since a pane may store widths of its own at its end and would
    // overwrite it.
    auto probe = MakePane(set);
    probe->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2}, 0);
    const int defaultWidth = probe->View()->columnWidth(1);
    // If the default were 133 too, an accepted block would look the same as a refused one.
    QVERIFY(defaultWidth != 133);
    probe.reset();
    CmnGetPreferenceHiddenSettings()->insert(QLatin1String(kPrefix) + "_settings", block);
    auto pane = MakePane(set);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2}, 0);
    QCOMPARE(pane->View()->columnWidth(1), width < 0 ? defaultWidth : width);
    // A refused block must leave no entry at all, so that a half-read one does not pass because
    // column 1 happens to look right.
    QCOMPARE(pane->ColumnWidths().isEmpty(), width < 0);
}

// "All Records" of a large herd: a column per record, headed by name, and a hint of the records in view only,
// at the start and scrolled to the middle.
void TestDetailsPane::largeSourceHintsOnlyTheColumnsInView()
{
    constexpr int kCount = 100000;
    // A record set of its own, which needs its work queue installed here and the computed column
    // added again.
    QSharedPointer<CRecordSet> large(new CRecordSet);
    QString error = BuildTestPedigree(*large, RandomTestPedigree(17, kCount));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    InstallWorkQueue(*large);
    QVERIFY(AddTestCodes(*large, RecordTypeIndividual, {kComputedCode}));
    QVector<qint32> all(kCount);
    std::iota(all.begin(), all.end(), 1);
    // The falling order puts record 100000 in column 1, and in general record 100000 - c + 1 in
    // column c. Column 50000 therefore shows record 50001, as the headings below expect.
    std::reverse(all.begin(), all.end());

    auto pane = MakePane(large);
    Show(*pane);
    pane->SetSourceRecords(QStringLiteral("All Records"), all, 0);
    ScrollToComputedRow(*pane);
    const CRecordSetPropertyModel& model = *pane->Model();
    QCOMPARE(model.columnCount(), kCount + 1);
    auto name = [&large](qint32 number) { return large->Record(RecordTypeIndividual, number)->IdText(*large); };
    QCOMPARE(HeaderText(model, 1), name(kCount));
    QCOMPARE(HeaderText(model, kCount / 2), name(kCount - kCount / 2 + 1));
    // Makes the heading checks meaningful: with equal names a table in rising order would pass as
    // well.
    QVERIFY(name(kCount) != name(1));
    CRecordPropertyModelTableView& view = *pane->View();
    // The first round looks at the left end and the second at the middle, where the scrolling at
    // the end of the first round has taken the view.
    for (int step = 0; step < 2; ++step) {
        const CRecordSetWorkPriorityHintPtr hint = view.CurrentHint();
        QVERIFY(hint);
        // Counts the field column too while it is in view. The upper bound of 20 shows that the
        // hint is weighed against a handful of columns and not against the whole herd.
        const int visibleColumns = view.columnAt(view.viewport()->width() - 1) - view.columnAt(0) + 1;
        QVERIFY(visibleColumns > 1 && visibleColumns < 20);
        QVERIFY(hint->IdPairs().size() <= visibleColumns + 1);
        QVector<qint32> hinted;
        for (const CWorkIdPair& pair : hint->IdPairs())
            hinted.append(pair.first);
        QVector<qint32> inView = VisibleRecords(*pane);
        // The columns run by falling record number and the hint by rising number, so both are
        // brought into the same order before they are compared.
        std::sort(inView.begin(), inView.end());
        QCOMPARE(hinted, inView);
        // A completion names the cells in view only.
        const QVector<QModelIndex> cells =
            model.IndexesOfCode(kComputedCode, view.columnAt(0), view.columnAt(view.viewport()->width() - 1));
        // With the search limited to the columns in view there is one cell for each record shown,
        // not one for each of the 100000.
        QCOMPARE(cells.size(), inView.size());
        view.horizontalScrollBar()->setValue(view.horizontalScrollBar()->maximum() / 2);
        Settle();
    }
    // Confirms that the scrolling really moved the view. Otherwise both rounds would have checked
    // the same columns.
    QVERIFY(view.columnAt(0) > kCount / 4);
    // Back to a single record.
    pane->SetSourceRecords(QStringLiteral("Selected Record"), {3}, 0);
    ScrollToComputedRow(*pane);
    QCOMPARE(model.columnCount(), 2);
    // The hint follows the new source and holds nothing of the large one.
    QCOMPARE(view.CurrentHint()->IdPairs(), (QVector<CWorkIdPair>{{3, 0}}));
}

// A pane destroyed while the work its view asked for is queued has taken its hint along: the engine holds it no
// more, and the finished work calls nobody.
void TestDetailsPane::destroyedPaneLeavesNoHint()
{
    auto pane = MakePane(set);
    Show(*pane);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2}, 0);
    ScrollToComputedRow(*pane);
    // A weak pointer, so the test itself does not keep the hint alive. It turns null only when
    // both the pane and the engine have let go.
    QWeakPointer<const CRecordSetWorkPriorityHint> hint = pane->View()->CurrentHint();
    QVERIFY(hint);
    QCOMPARE(hint.toStrongRef()->Receiver(), pane->View());
    CRecordSetWorkQueue& queue = *WorkQueueOf(*set);
    // Queues the pending work of the record set itself, apart from the view's wish, so that there
    // is work left to run once the pane is gone.
    queue.QueueMissingPropertyWork(nullptr);
    QVERIFY(queue.OutstandingWorkUnits() > 0);
    pane.reset();
    QVERIFY(hint.isNull());
    // The work outlives the pane and is carried out in full. A hint still pointing to the
    // destroyed view would be used here or while the events are handled.
    QVERIFY(queue.RunQueuedWork() > 0);
    Settle();
    QCOMPARE(queue.OutstandingWorkUnits(), qint64(0));
}


void TestDetailsPane::exportAsOdt_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::newRow("written") << false;
    QTest::newRow("full disk") << true;
}

// "Export Details" as Open Document text replaces the file with the details, or, when it cannot be written, leaves
// the old file and says why.
void TestDetailsPane::exportAsOdt()
{
    QFETCH(bool, fullDisk);
    auto pane = MakePane(set);
    Show(*pane);
    pane->SetSourceRecords(QStringLiteral("Tagged Records"), {9, 2}, 0);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("details.odt"));
    QFile old(path);
    // An earlier file stands at the chosen path, so the test can tell replacing it from leaving it
    // alone. It is closed before the export so that its text is on disk.
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("the user's file") > 0);
    old.close();
    QStringList notices;
    // The three hooks are global and refer to locals of this function. The guard removes them on
    // every way out, including the early return of a failed check, so that later tests do not call
    // into dead variables.
    const auto restore = qScopeGuard([] {
        SetExportFileNameAsker(nullptr);
        CmnSetMessageBoxResponder(nullptr);
        CmnSetExportErrorReporter(nullptr);
    });
    // Answers the question for a file name, so that no file dialog waits for a user.
    SetExportFileNameAsker([&path](QWidget*, const QString&, const QString&) { return path; });
    // A box with a Yes button is taken as a question and agreed to. Any other box counts as a
    // message: its text is noted and it is closed, so the run does not hang.
    CmnSetMessageBoxResponder([&notices](CCmnMessageBoxEx* box) {
        if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            yes->click();
        } else {
            notices.append(box->text());
            box->close();
        }
    });
    CmnSetExportErrorReporter([&notices](QWidget*, const QString& error) { notices.append(error); });
    {
        // Lives only in this block, so the limit is lifted before the file is read back and the
        // results are checked.
        std::unique_ptr<FileSizeLimit> limit;
        if (fullDisk)
            limit = std::make_unique<FileSizeLimit>(8);
        QTest::mouseClick(pane->ExportButton(), Qt::LeftButton);
    }
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    if (fullDisk) {
        // Exactly one message: a failure must be reported, and not twice by way of both the
        // message box and the error reporter.
        QCOMPARE(notices.size(), 1);
        // Only the start is compared, since the reason after the colon is not fixed by the test.
        QVERIFY2(notices[0].startsWith(QStringLiteral("Failed to write ODF file '%1': ").arg(path)),
                 qPrintable(notices[0]));
        QCOMPARE(bytes, QByteArray("the user's file"));
    } else {
        QVERIFY2(notices.isEmpty(), qPrintable(notices.join('\n')));
        // An Open Document file is a ZIP archive with its text in content.xml, so that entry is
        // unpacked before the headings are searched for.
        const QByteArray content = ZipEntry(bytes, "content.xml");
        QVERIFY2(content.contains("table:table"), "the file holds no document with a table");
        for (const char* heading : {"Field", "I9", "I2"})
            QVERIFY2(content.contains(heading), heading);
    }
    // Hidden files are listed as well, so a temporary file left behind by either outcome would
    // fail here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"details.odt"});
}

// Supplies main with an application object for the widgets. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file.
QTEST_MAIN(TestDetailsPane)
#include "tst_detailspane.moc"

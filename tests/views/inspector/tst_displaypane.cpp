/*
 * Checks which records a display pane passes on to the widget it hosts. A recording widget logs
 * what it holds at each refresh, and the tests compare that log with what the pane's flags and the
 * source call for. MakePane builds a new widget and pane over one shared record set, so each data
 * row starts with an empty log. The set and its statistics records are built once in initTestCase,
 * which Qt Test runs before the other tests.
 */
#include "RecordsInspectorDisplayPane.h"
#include "RecordsInspectorDisplayPaneWidget.h"

#include "ViewTestFixture.h"

#include "StatsRecords.h"
#include "WorkProgressPacer.h"

#include "CmnBitArray.h"
#include "CmnControls.h"
#include "Record.h"
#include "RecordSet.h"
#include "TerminologyCombos.h"

#include <QtTest>

namespace {

// Notes what the host feeds it.
class CStandInDisplayWidget : public CRecordsInspectorDisplayPaneWidget
{
public:
    using CRecordsInspectorDisplayPaneWidget::CRecordsInspectorDisplayPaneWidget;

    struct Feed
    {
        QString caption;
        QVector<qint32> records;
        int sourceType = 0;
        qint32 current = 0;
        qint32 marked = 0;
    };
    // In order of arrival, so last() is the state the widget is left in after a call to the host.
    QVector<Feed> feeds;

protected:
    void Refresh() override
    {
        feeds.append({Caption(), SourceRecords(), SourceRecordType(), CurrentRecord(), MarkedRecord()});
    }
    // Leaves the log alone, so its length counts refreshes and nothing else.
    void ClearResults() override {}
};

} // namespace

class TestDisplayPane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void feedsTheWidget_data();
    void feedsTheWidget();
    void offersTheSourcesOfItsFlags_data();
    void offersTheSourcesOfItsFlags();
    void feedsTheIndividualsOfTheChosenSex();

private:
    CRecordsInspectorDisplayPane* MakePane(ERecordType type, quint32 flags, CCmnComboBox* sexCombo = nullptr);

    QSharedPointer<CRecordSet> set;
    // Set by MakePane together with the pane, so it refers to the widget of the latest pane only.
    CStandInDisplayWidget* widget = nullptr;
    // Declared after the set, so it is destroyed first.
    std::unique_ptr<CRecordsInspectorDisplayPane> pane;
};

void TestDisplayPane::initTestCase()
{
    QString error;
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CWorkProgressPacer pacer(nullptr);
    // The test of the chosen sex reads statistics records from the set, so they must be built
    // before it runs.
    QVERIFY(BuildStatsRecords(*set, 1, CCmnBitArray(), false, pacer));
}

CRecordsInspectorDisplayPane* TestDisplayPane::MakePane(ERecordType type, quint32 flags, CCmnComboBox* sexCombo)
{
    widget = new CStandInDisplayWidget(QStringLiteral("standin"), type, set);
    pane.reset(new CRecordsInspectorDisplayPane(QStringLiteral("pane"), type, set, DocumentGeneralSettings(), flags,
                                                widget, sexCombo));
    return pane.get();
}

void TestDisplayPane::feedsTheWidget_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QVector<qint32>>("source");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QVector<int>>("sizes");
    QTest::addColumn<qint32>("current");

    const QVector<qint32> one{9};
    const QVector<qint32> two{9, 10};
    // A single selected record brings two feeds of all 13 animals, and the last one carries 9 as
    // the current record. With two records there is one feed, and the current record stays 0.
    QTest::newRow("all records, one selected: every record and the selected one as current")
        << 0x1u << one << QStringList{"All Records", "All Records"} << QVector<int>{13, 13} << 9;
    QTest::newRow("all records, two tagged: every record, no current")
        << 0x1u << two << QStringList{"All Records"} << QVector<int>{13} << 0;
    QTest::newRow("the source unchanged") << 0x2u << two << QStringList{"Tagged Record(s)"} << QVector<int>{2} << 0;
    // Both bits set: the two feeds of all records come first, then the source itself with its one
    // record.
    QTest::newRow("both") << 0x3u << one << QStringList{"All Records", "All Records", "Tagged Record(s)"}
                          << QVector<int>{13, 13, 1} << 9;
}

void TestDisplayPane::feedsTheWidget()
{
    QFETCH(quint32, flags);
    QFETCH(QVector<qint32>, source);
    QFETCH(QStringList, captions);
    QFETCH(QVector<int>, sizes);
    QFETCH(qint32, current);

    MakePane(RecordTypeIndividual, flags)->SetSourceRecords(QStringLiteral("Tagged Record(s)"), source, 3);
    // QCOMPARE leaves the function when it fails, so a wrong number of feeds stops here and the
    // indexing below stays in range.
    QCOMPARE(widget->feeds.size(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(widget->feeds[i].caption, captions[i]);
        QCOMPARE(widget->feeds[i].records.size(), sizes[i]);
    }
    QCOMPARE(widget->feeds.last().current, current);
    // The listing's marker goes along with the animals, for the ancestor the mate recommendations report on.
    for (const auto& feed : qAsConst(widget->feeds))
        QCOMPARE(feed.marked, 3);
    // The source is fed after all records, so with both flags set the last feed is still the
    // source, unchanged.
    if (flags & CRecordsInspectorDisplayPane::FeedSource) {
        QCOMPARE(widget->feeds.last().records, source);
        QCOMPARE(widget->feeds.last().sourceType, int(RecordTypeIndividual));
    }
}

void TestDisplayPane::offersTheSourcesOfItsFlags_data()
{
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<bool>("all");

    // The rows differ by single bits: 0x12 adds 0x10 to 0x2 and gains all records, and 0x1A adds
    // 0x8 to that and gains the selected record. All three rows share 0x2 and take multiple
    // records.
    QTest::newRow("influential ancestors: tagged records only") << 0x2u << false << false;
    QTest::newRow("relationship matrices") << 0x1Au << true << true;
    QTest::newRow("mate recommendations") << 0x12u << false << true;
}

void TestDisplayPane::offersTheSourcesOfItsFlags()
{
    QFETCH(quint32, flags);
    QFETCH(bool, selected);
    QFETCH(bool, all);

    CRecordsInspectorDisplayPane* host = MakePane(RecordTypeIndividual, flags);
    QCOMPARE(host->SupportsSelectedRecordSource(), selected);
    QCOMPARE(host->SupportsMultipleRecordSources(), true);
    QCOMPARE(host->SupportsAllRecordsSource(), all);
}

// A statistics record as source is turned into the individuals it covers. The caption is then the
// record's own text, not the one passed in, and the sex combo narrows the list.
void TestDisplayPane::feedsTheIndividualsOfTheChosenSex()
{
    auto* sexCombo = CreateTermFilterCombo({}, 0, nullptr);
    CRecordsInspectorDisplayPane* host = MakePane(RecordTypeStats, 0x1C, sexCombo);
    const qint32 whole = set->StatsCount();
    const CRecordStats* stats = set->StatsRecord(whole);

    host->SetSourceRecords(QStringLiteral("Selected Record"), {whole}, 0);
    QCOMPARE(widget->feeds.last().caption, stats->IdText(*set));
    QCOMPARE(widget->feeds.last().records.size(), 13);

    sexCombo->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt keeps for choices by the user,
    // so the signal is sent by hand.
    emit sexCombo->activated(2);
    QCOMPARE(widget->feeds.last().records, stats->MemberList(OffspringFemale));
    for (qint32 number : widget->feeds.last().records)
        QCOMPARE(set->IndividualRecord(number)->Sex(), 2);

    // Two statistics records: an empty source with an empty caption.
    host->SetSourceRecords(QStringLiteral("Tagged Record(s)"), {1, whole}, 0);
    QVERIFY(widget->feeds.last().caption.isEmpty());
    QVERIFY(widget->feeds.last().records.isEmpty());
}

QTEST_MAIN(TestDisplayPane)
#include "tst_displaypane.moc"

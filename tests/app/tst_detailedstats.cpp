// "Detailed Stats" of a statistics record as the user opens it: the Stats tab, the first period selected, the
// inspector's "Detailed Stats". Over a group of known values every row is labelled once, every figure is what the
// values give (0 a figure, a blank only where there is none), the listing shows the same figures, and the "Field"
// column shows its labels whole.

#include "MainWindowTestFixture.h"

#include "MainWindowPanes.h"
#include "RecordSetPropertyModel.h"
#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"
#include "RecordsInspectorDetailsPane.h"
#include "RecordsInspectorWidget.h"

#include "CmnControls.h"
#include "PropertyCodeNames.h"

#include <QFile>
#include <QHeaderView>

namespace {

// Six founders of 2000, two sires and four dams, each sire mated to two dams; an offspring of 2005 of each mating,
// sons and daughters by turns. The founders' F is 0, each sire has two families, litters and offspring, each dam
// one: the counts are equal within each sex.
const char kHerd[] = "id,sire,dam,sex,birth\n"
                     "S1,,,M,2000\n"
                     "D1,,,F,2000\n"
                     "S2,,,M,2000\n"
                     "D2,,,F,2000\n"
                     "D3,,,F,2000\n"
                     "D4,,,F,2000\n"
                     "O1,S1,D1,M,2005\n"
                     "O2,S1,D2,F,2005\n"
                     "O3,S2,D3,M,2005\n"
                     "O4,S2,D4,F,2005\n";

bool WaitForWork(CMainWindow& window)
{
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    return QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 120000);
}

QString Text(const QAbstractItemModel& model, int row, int column)
{
    return model.index(row, column).data(Qt::DisplayRole).toString();
}

} // namespace

class TestDetailedStats : public CMainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void foundersOfKnownValues_data();
    void foundersOfKnownValues();

private:
    // Opens the herd, the Stats tab with its first period selected and "Detailed Stats" beside it.
    CRecordsInspectorDetailsPane* OpenDetailedStats(CMainWindow& window, const DocumentGeneralSettings& general);

    QTemporaryDir folder;
};

CRecordsInspectorDetailsPane* TestDetailedStats::OpenDetailedStats(CMainWindow& window,
                                                                   const DocumentGeneralSettings& general)
{
    // The companion settings import it as the wizard would by its deductions.
    const QString path = folder.filePath(QStringLiteral("herd.csv"));
    for (const auto& written : {qMakePair(path, QByteArray(kHerd)),
                                qMakePair(folder.filePath(QStringLiteral("herd-pop.txt")), QByteArray("showwizard:0\n"))}) {
        QFile file(written.first);
        if (!file.open(QIODevice::WriteOnly) || file.write(written.second) != written.second.size())
            return nullptr;
    }
    if (!window.OpenDocument(path, CMainWindow::kOpenSample) || !questions.isEmpty())
        return nullptr;
    DocumentSettings settings = window.CurrentDocumentSettings();
    settings.general = general;
    window.ApplyEditedDocumentSettings(settings);
    CMainWindowRecordListingPane* stats = window.ListingPaneOfType(RecordTypeStats);
    window.TabWidget()->setCurrentWidget(stats);
    if (!WaitForWork(window))
        return nullptr;
    CRecordSummaryModelTableView* listing = stats->TableWidget()->View();
    listing->selectRow(0);
    CCmnComboBox* panes = stats->Inspector()->PaneCombo();
    const int detailed = panes->findText(QStringLiteral("Detailed Stats"));
    if (detailed < 0)
        return nullptr;
    panes->setCurrentIndex(detailed);
    emit panes->activated(detailed);
    auto* pane = qobject_cast<CRecordsInspectorDetailsPane*>(stats->Inspector()->CurrentPane());
    if (!pane || !WaitForWork(window))
        return nullptr;
    QCoreApplication::processEvents();
    return pane;
}

void TestDetailedStats::foundersOfKnownValues_data()
{
    QTest::addColumn<bool>("bothGenerationNumbers");
    QTest::addColumn<QStringList>("rows");

    // Label, then the period's own value, minimum, maximum, mean and standard deviation as the cells hold them
    // (the view formats them); "-" a blank.
    const QStringList counts{
        "Rec#|1|-|-|-|-",
        "Period|2000|-|-|-|-",
        "Count|6|-|-|-|-",
        "#M|2|-|-|-|-",
        "#F|4|-|-|-|-",
        "#Unk|0|-|-|-|-",
    };
    // The founders' ancestors seen and generations are 0, which an animal's own count shows as none: those rows
    // have no figure.
    const QStringList pedigree{
        "F|-|0|0|0|0",
        "#G Seen|-|-|-|-|-",
        "#G Full|-|-|-|-|-",
        "#A Seen|-|-|-|-|-",
        "#A Unique|-|-|-|-|-",
        "Comp.|-|0|0|0|0",
    };
    // Sires 2, 2 and dams 1, 1, 1, 1: mean 4/3, standard deviation sqrt(2)/3 over all six.
    const auto bySex = [](const QString& label) {
        return QStringList{label + "|-|1|2|1.3333333333333333|0.4714045207910317", label + ", Males|-|2|2|2|0",
                           label + ", Females|-|1|1|1|0", label + ", Unk|-|-|-|-|-"};
    };
    // One son or daughter each of each sire, one of every other dam.
    const auto ofOneSex = [](const QString& label) {
        return QStringList{label + "|-|1|1|1|0", label + ", Males|-|1|1|1|0", label + ", Females|-|1|1|1|0",
                           label + ", Unk|-|-|-|-|-"};
    };
    const QStringList offspring = bySex("#Offspring") + ofOneSex("#Offspring Male") + ofOneSex("#Offspring Female")
        + QStringList{"#Offspring Unk|-|-|-|-|-", "#Offspring Unk, Males|-|-|-|-|-",
                      "#Offspring Unk, Females|-|-|-|-|-", "#Offspring Unk, Unk|-|-|-|-|-"}
        + bySex("#Families") + bySex("#Litters");

    QTest::newRow("defaults") << false << counts + QStringList{"GN|-|1|1|1|0"} + pedigree + offspring;
    // Both generation numbers are "GN" as symbols: their rows are told apart by their words.
    QTest::newRow("both generation numbers")
        << true
        << counts + QStringList{"Gen.# (1 + Par. Avg)|-|1|1|1|0", "Gen.# (1 + Par. Max)|-|1|1|1|0"}
               + pedigree + offspring;
}

void TestDetailedStats::foundersOfKnownValues()
{
    QFETCH(bool, bothGenerationNumbers);
    QFETCH(QStringList, rows);
    QVERIFY(folder.isValid());

    CMainWindow window;
    window.resize(1400, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    DocumentGeneralSettings general;
    general.GenerationNumbersAvgParents = bothGenerationNumbers;
    CRecordsInspectorDetailsPane* pane = OpenDetailedStats(window, general);
    QVERIFY2(pane, qPrintable(questions.join(QLatin1Char('\n'))));
    const CRecordSetPropertyModel& model = *pane->Model();
    QCOMPARE(model.Records(), QVector<qint32>{1});

    const QStringList headings{"Field", "2000", "Min", "Max", "Mean", "Std. Dev."};
    QStringList shownHeadings;
    for (int column = 0; column < model.columnCount(); ++column)
        shownHeadings << model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    QCOMPARE(shownHeadings, headings);
    QStringList shown;
    QStringList labels;
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString text = Text(model, row, column);
            cells << (text.isEmpty() ? QStringLiteral("-") : text);
        }
        QVERIFY2(!labels.contains(cells.first()), qPrintable(QStringLiteral("two rows are \"%1\"").arg(cells.first())));
        labels << cells.first();
        shown << cells.join(QLatin1Char('|'));
    }
    QCOMPARE(shown, rows);

    // The listing shows the period's figures as the details do.
    const CRecordSetSummaryModel& listing = *window.ListingPaneOfType(RecordTypeStats)->TableWidget()->Model();
    QCOMPARE(listing.RecordNumberAt(0), 1);
    int compared = 0;
    for (int column = 0; column < listing.columnCount(); ++column) {
        const QVector<QModelIndex> cells = model.IndexesOfCode(listing.ColumnPropertyCode(column));
        if (cells.isEmpty())
            continue;
        QCOMPARE(Text(listing, 0, column), Text(model, cells.first().row(), cells.first().column()));
        ++compared;
    }
    QVERIFY2(compared > 20, qPrintable(QString::number(compared)));

    // "Field" is as wide as its longest label.
    const QTableView& view = *pane->View();
    int widest = 0;
    for (int row = 0; row < model.rowCount(); ++row)
        widest = qMax(widest, view.fontMetrics().horizontalAdvance(labels.at(row)));
    QVERIFY2(view.columnWidth(0) > widest,
             qPrintable(QStringLiteral("%1 pixels for labels of %2").arg(view.columnWidth(0)).arg(widest)));
}

QTEST_MAIN(TestDetailedStats)
#include "tst_detailedstats.moc"

// The main window's listings: the record menu, the filters, headings and tabs through the widgets, the side pane
// and its splitter, the columns' widths from one document to the next, and tagging.

#include "MainWindowTestFixture.h"

#include "../views/listing/ListingTestActions.h"

#include "MainWindowPanes.h"
#include "PreferencesDialog.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableViews.h"
#include "RecordsInspectorAssociatedRecordsPane.h"
#include "RecordsInspectorWidget.h"

#include "CmnControls.h"
#include "CmnFontText.h"
#include "CmnLabel.h"
#include "CmnPushButton.h"
#include "CmnTextUtils.h"
#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "Record.h"
#include "RecordFilter.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <limits>

class TestMainWindowListings : public CMainWindowTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void recordMenuEnabling_data();
    void recordMenuEnabling();
    void listingActionsThroughTheWidgets();
    void selectionFollowsItsRecord();
    void sidePaneTogglesTheInspector();
    void tagResultsTagsThemInTheirListing();
    void tagRecordsDropsNumbersOutsideTheListing();
    void paneChangesKeepTheSplitter();
    void columnsFitEachDocumentOpened();
    void sortAndWidthsFollowTheSettings();
};

void TestMainWindowListings::recordMenuEnabling_data()
{
    QTest::addColumn<bool>("document");
    QTest::addColumn<bool>("current");
    QTest::addColumn<bool>("marker");
    QTest::addColumn<bool>("tags");
    QTest::addColumn<bool>("statsTab");
    // Tag, untag, tag all, untag all, tag to marker, untag to marker, set marker, remove marker, find, next.
    QTest::addColumn<QString>("enabled");
    QTest::newRow("no document") << false << false << false << false << false << "0000000000";
    QTest::newRow("listing without current record") << true << false << false << false << false << "0010000010";
    QTest::newRow("current record") << true << true << false << false << false << "1110001010";
    QTest::newRow("current record and marker") << true << true << true << false << false << "1110111110";
    QTest::newRow("tags") << true << true << false << true << false << "1111001010";
    QTest::newRow("statistics tab") << true << true << true << true << true << "0000000000";
}

void TestMainWindowListings::recordMenuEnabling()
{
    QFETCH(bool, document);
    QFETCH(bool, current);
    QFETCH(bool, marker);
    QFETCH(bool, tags);
    QFETCH(bool, statsTab);
    QFETCH(QString, enabled);
    CMainWindow window;
    if (document) {
        QVERIFY(window.SimulatePedigree(SmallSimulation()));
        CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
        animals->View()->selectRow(3);
        if (marker)
            window.RecordAction(CMainWindow::ActionSetMarker)->trigger();
        if (tags)
            window.RecordAction(CMainWindow::ActionTagSelection)->trigger();
        if (!current)
            animals->View()->clearSelection();
        if (statsTab)
            window.TabWidget()->setCurrentIndex(3);
    }
    QString actual;
    for (int i = 0; i < CMainWindow::ActionCount; ++i)
        actual += window.RecordAction(CMainWindow::ERecordAction(i))->isEnabled() ? '1' : '0';
    QCOMPARE(actual, enabled);
    // Every listing has its inspector beside it once a document is open.
    QCOMPARE(window.SidePaneAction()->isEnabled(), document);
    const QList<QAction*> menu = window.RecordMenu()->actions();
    QCOMPARE(menu.size(), 13);
    QCOMPARE(menu.at(0)->text().remove(QLatin1Char('&')), QStringLiteral("Find"));
    QCOMPARE(menu.at(6)->text().remove(QLatin1Char('&')), QStringLiteral("Set Marker"));
    QCOMPARE(menu.last()->text().remove(QLatin1Char('&')), QStringLiteral("Untag All Listed Records"));
    QCOMPARE(window.RecordAction(CMainWindow::ActionTagToMarker)->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+T")));
    QCOMPARE(window.RecordAction(CMainWindow::ActionSetMarker)->shortcut(), QKeySequence(QStringLiteral("Ctrl+M")));
}

// The filter combos, "Tagged only", a click on a heading and a click on a tab, through the widgets, with every
// listing built in slices and in the background as a million animals' are: the rows are the right ones once they
// are in place.
void TestMainWindowListings::listingActionsThroughTheWidgets()
{
    CMainWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats})
        window.ListingPaneOfType(type)->TableWidget()->Model()->SetForegroundRows(10);
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    const QSharedPointer<CRecordSet> set = window.RecordSet();
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    CRecordSetSummaryModel* model = animals->Model();
    const auto settled = [&] {
        return QTest::qWaitFor([&] {
            for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
                if (window.ListingPaneOfType(type)->TableWidget()->Model()->IsBuildingRows())
                    return false;
            }
            return true;
        }, 60000);
    };
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords().size(), kAnimals);
    const auto listedMales = [&] {
        QVector<qint32> males;
        for (qint32 number = 1; number <= set->IndividualCount(); ++number) {
            if (RecordPassesFilter(RecordFilterMale, *set, RecordTypeIndividual, number))
                males.append(number);
        }
        return males;
    };

    // "Males": the first choice after "Any Sex".
    CCmnComboBox* sex = animals->FilterCombos().at(0);
    QTest::keyClick(sex, Qt::Key_Down);
    QCOMPARE(sex->currentText(), QStringLiteral("Males"));
    QVERIFY(settled());
    const QVector<qint32> males = listedMales();
    QVERIFY(!males.isEmpty() && males.size() < kAnimals);
    QCOMPARE(animals->OrderedRecords(), males);
    QCOMPARE(model->rowCount(), males.size());
    QCOMPARE(window.ListingPaneOfType(RecordTypeIndividual)->OrderedIDs(), males);

    // A click on the name's heading sorts the males by name.
    const int nameColumn = model->ColumnOfProperty(PropertyCodeRecordName);
    QVERIFY(nameColumn >= 0);
    QHeaderView* header = animals->View()->horizontalHeader();
    animals->View()->horizontalScrollBar()->setValue(header->sectionPosition(nameColumn));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(nameColumn) + header->sectionSize(nameColumn) / 2,
                             header->height() / 2));
    QVERIFY(settled());
    QCOMPARE(model->SortPropertyCode(), quint32(PropertyCodeRecordName));
    QCOMPARE(animals->OrderedRecords().size(), males.size());
    QVector<qint32> sorted = animals->OrderedRecords();
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(sorted, males);
    // In the order of a listing built at once.
    CRecordSetSummaryModel reference;
    reference.SetForegroundRows(kAnimals);
    reference.SetColumnPropertyCodes(model->ColumnPropertyCodes());
    reference.SetSortKey(PropertyCodeRecordName, model->SortOrder());
    reference.SetFilterWord(model->FilterWord());
    reference.SetRecordSet(set, RecordTypeIndividual);
    QCOMPARE(animals->OrderedRecords(), reference.RecordNumbers());

    // Tag the first two listed, then "Tagged only" lists them alone, in the listing's order.
    const QVector<qint32> two{animals->OrderedRecords().at(0), animals->OrderedRecords().at(1)};
    animals->TagRecords(two, true);
    QTest::mouseClick(animals->TaggedOnlyCheckBox(), Qt::LeftButton);
    QVERIFY(animals->TaggedOnlyCheckBox()->isChecked());
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords(), two);
    QTest::mouseClick(animals->TaggedOnlyCheckBox(), Qt::LeftButton);
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords().size(), males.size());

    // Back to "Any Sex": every animal again.
    QTest::keyClick(sex, Qt::Key_Home);
    QVERIFY(settled());
    QCOMPARE(animals->OrderedRecords().size(), kAnimals);

    // A click on each tab brings its listing, whole, to the front.
    QTabBar* tabs = window.TabWidget()->tabBar();
    for (int tab : {1, 2, 3, 0}) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        QCOMPARE(window.TabWidget()->currentIndex(), tab);
        QVERIFY(settled());
        auto* pane = qobject_cast<CMainWindowRecordListingPane*>(window.TabWidget()->currentWidget());
        QVERIFY(pane);
        QCOMPARE(pane->OrderedIDs().size(), set->RecordCount(pane->RecordType()));
        window.UpdateStatusBar();
        QVERIFY2(window.statusBar()->currentMessage().startsWith(CmnFormatIntGrouped(pane->OrderedIDs().size())),
                 qPrintable(window.statusBar()->currentMessage()));
    }
}

// In each listing an animal, family, litter or period far down is selected; a click on a heading sorts the listing,
// and in the listings with tags "Tagged only" hides the record and brings it back: whenever it is listed it is
// selected, its row in view, and the inspector beside the listing inspects it.
void TestMainWindowListings::selectionFollowsItsRecord()
{
    CMainWindow window;
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // With their F worked out, which the sort orders them by.
    QVERIFY(SimulateAndSettle(window));
    QTabBar* tabs = window.TabWidget()->tabBar();
    for (ERecordType type : {RecordTypeIndividual, RecordTypeFamily, RecordTypeLitter, RecordTypeStats}) {
        CMainWindowRecordListingPane* pane = window.ListingPaneOfType(type);
        const QByteArray name = RecordTypeName(type, true).toUtf8();
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier,
                          tabs->tabRect(window.TabWidget()->indexOf(pane)).center());
        QCOMPARE(window.TabWidget()->currentWidget(), pane);
        CRecordSetTableWidget* listing = pane->TableWidget();
        QVERIFY(QTest::qWaitFor([&] { return !listing->Model()->IsBuildingRows(); }, 20000));
        const int rows = listing->Model()->rowCount();
        QVERIFY2(rows > 4, name);
        const qint32 selected = ClickListingRow(*listing, rows - 3);
        const auto inspected = [&] {
            auto* inspectorPane = qobject_cast<CRecordsInspectorAssociatedRecordsPane*>(pane->Inspector()->CurrentPane());
            return inspectorPane ? inspectorPane->SourceRecords() : QVector<qint32>{-1};
        };
        // What the user misses of the record: empty when it is selected in view and inspected.
        const auto lack = [&](const char* when) {
            QString missed = ListingSelectionLack(*listing, selected);
            if (missed.isEmpty() && inspected() != QVector<qint32>{selected})
                missed = QStringLiteral("the inspector inspects %1 records, not %2").arg(inspected().size()).arg(selected);
            return missed.isEmpty() ? missed : QStringLiteral("%1, %2: %3").arg(QString::fromUtf8(name), when, missed);
        };
        QVERIFY2(lack("selected").isEmpty(), qPrintable(lack("selected")));
        // Scrolled back to the top, as after reading the first rows.
        listing->View()->scrollToTop();

        // F, or in the statistics the record numbers descending.
        quint32 heading = PropertyCodeRecordNumber;
        for (quint32 code : {InbreedingCode, PedigreeInbreedingCode}) {
            if (type != RecordTypeStats && listing->Model()->ColumnOfProperty(code) >= 0)
                heading = code;
        }
        QVERIFY2(ClickListingHeading(*listing, heading), name);
        QVERIFY(QTest::qWaitFor([&] { return !listing->Model()->IsBuildingRows(); }, 20000));
        QVERIFY2(listing->Model()->SortPropertyCode() == heading, name);
        QVERIFY2(lack("sorted").isEmpty(), qPrintable(lack("sorted")));
        if (!listing->AllowsTagging())
            continue;

        pane->TagRecords({listing->Model()->RecordNumberAt(0)}, true);
        QTest::mouseClick(listing->TaggedOnlyCheckBox(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !listing->Model()->IsBuildingRows(); }, 20000));
        QVERIFY2(listing->CurrentRecord() == 0, name);
        QVERIFY2(inspected().isEmpty(), name);
        QTest::mouseClick(listing->TaggedOnlyCheckBox(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return !listing->Model()->IsBuildingRows(); }, 20000));
        QVERIFY2(lack("after Tagged only").isEmpty(), qPrintable(lack("after Tagged only")));
    }
}

void TestMainWindowListings::sidePaneTogglesTheInspector()
{
    CMainWindow window;
    window.show();
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    window.TabWidget()->setCurrentWidget(animals);
    QVERIFY(window.SidePaneAction()->isEnabled());
    QVERIFY(window.SidePaneAction()->isChecked());
    QVERIFY(animals->Inspector()->isVisible());
    QVERIFY(!animals->Inspector()->PaneCombo()->currentText().isEmpty());

    window.SidePaneAction()->trigger();
    QVERIFY(!animals->Inspector()->isVisible());
    QVERIFY(!window.SidePaneAction()->isChecked());
    // Each listing has its own side pane: the families' is still shown.
    window.TabWidget()->setCurrentWidget(window.ListingPaneOfType(RecordTypeFamily));
    QVERIFY(window.SidePaneAction()->isChecked());
    window.TabWidget()->setCurrentWidget(animals);
    QVERIFY(!window.SidePaneAction()->isChecked());

    window.SidePaneAction()->trigger();
    QVERIFY(animals->Inspector()->isVisible());
    QVERIFY(window.SidePaneAction()->isChecked());
}

void TestMainWindowListings::tagResultsTagsThemInTheirListing()
{
    CMainWindow window;
    window.show();
    QVERIFY(SimulateAndSettle(window));
    const CRecordSet& set = *window.RecordSet();
    qint32 parent = 0;
    qint32 childless = 0;
    for (qint32 number = 1; number <= set.IndividualCount() && (!parent || !childless); ++number) {
        const bool families = !set.IndividualRecord(number)->FamilyList().isEmpty();
        (families ? parent : childless) = number;
    }
    QVERIFY(parent && childless);

    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    window.TabWidget()->setCurrentWidget(animals);
    CRecordsInspectorWidget* inspector = animals->Inspector();
    const int familiesPane = inspector->PaneKeys().indexOf(QStringLiteral("individualfamilies"));
    QVERIFY(familiesPane >= 0);
    inspector->PaneCombo()->setCurrentIndex(familiesPane);
    emit inspector->PaneCombo()->activated(familiesPane);
    auto* pane = qobject_cast<CRecordsInspectorAssociatedRecordsPane*>(inspector->CurrentPane());
    QVERIFY(pane);
    CRecordSetTableWidget* listing = animals->TableWidget();

    // No results: the button is disabled and the command tags nothing.
    listing->View()->selectRow(listing->Model()->RowOfRecord(childless));
    QTRY_VERIFY(pane->CaptionLabel()->text().endsWith(QStringLiteral(": 0 found")));
    QVERIFY(!pane->TagResultsButton()->isEnabled());
    emit pane->SignalTagResults();
    QCOMPARE(window.TabWidget()->currentWidget(), animals);

    listing->View()->selectRow(listing->Model()->RowOfRecord(parent));
    QTRY_VERIFY(pane->TagResultsButton()->isEnabled());
    QVector<qint32> expected = set.IndividualRecord(parent)->FamilyList().ToVector();
    QVector<qint32> results = inspector->CurrentResultsIds();
    std::sort(expected.begin(), expected.end());
    std::sort(results.begin(), results.end());
    QCOMPARE(results, expected);
    QCOMPARE(inspector->CurrentResultsRecordType(), RecordTypeFamily);

    QTest::mouseClick(pane->TagResultsButton(), Qt::LeftButton);
    CMainWindowRecordListingPane* families = window.ListingPaneOfType(RecordTypeFamily);
    QCOMPARE(window.TabWidget()->currentWidget(), families);
    QCOMPARE(families->TaggedSet().SetCount(), expected.size());
    for (qint32 family : expected)
        QVERIFY(families->TaggedSet().TestBit(family));
}

void TestMainWindowListings::tagRecordsDropsNumbersOutsideTheListing()
{
    CMainWindow window;
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    const qint32 count = window.RecordSet()->IndividualCount();
    animals->TagRecords({0, -7, count + 1, std::numeric_limits<qint32>::max(), 1, count}, true);
    QCOMPARE(animals->TaggedSet().SetCount(), 2);
    QCOMPARE(animals->TaggedIDs().size(), 2);
}

// Choosing the inspector's panes one after another with the keyboard, as the user does, leaves the splitter
// between the listing and the inspector where the user put it. A pane too wide for the inspector widens it while
// it is shown (the window is wide enough for that); the panes after it have the inspector as it was.
void TestMainWindowListings::paneChangesKeepTheSplitter()
{
    CMainWindow window;
    window.setWindowState(Qt::WindowNoState);
    window.resize(1800, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    CMainWindowRecordListingPane* animals = window.ListingPaneOfType(RecordTypeIndividual);
    window.TabWidget()->setCurrentWidget(animals);
    CRecordsInspectorWidget* inspector = animals->Inspector();
    QSplitter* splitter = animals->Splitter();
    const int listingWidth = 1000;
    splitter->setSizes({listingWidth, splitter->width() - splitter->handleWidth() - listingWidth});
    QCoreApplication::sendPostedEvents();
    const QList<int> placed = splitter->sizes();
    QCOMPARE(placed.at(0), listingWidth);
    QComboBox* combo = inspector->PaneCombo();
    QVERIFY(combo->count() >= 12);
    combo->setFocus();
    int checked = 0;
    for (int change = 1; change <= 12; ++change) {
        QTest::keyClick(combo, combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Home);
        QCOMPARE(inspector->CurrentPane(), inspector->Panes().at(combo->currentIndex()));
        // The new pane's layout settles.
        QCoreApplication::sendPostedEvents();
        if (inspector->CurrentPane()->minimumSizeHint().width() > placed.at(1))
            continue;
        ++checked;
        const QList<int> sizes = splitter->sizes();
        QVERIFY2(qAbs(sizes.at(0) - placed.at(0)) <= 1 && qAbs(sizes.at(1) - placed.at(1)) <= 1,
                 qPrintable(QStringLiteral("change %1, to \"%2\": %3 | %4, placed %5 | %6")
                                .arg(change)
                                .arg(combo->currentText())
                                .arg(sizes.at(0))
                                .arg(sizes.at(1))
                                .arg(placed.at(0))
                                .arg(placed.at(1))));
    }
    // Most panes fit.
    QVERIFY2(checked >= 8, qPrintable(QString::number(checked)));
}

// After a simulated pedigree the sample's identifiers, names, parents and dates are not cut short; a column the
// user sized in a document, saved to a file, has that width again when the file is opened after another document.
void TestMainWindowListings::columnsFitEachDocumentOpened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    CMainWindow window;
    window.setWindowState(Qt::WindowNoState);
    window.resize(1400, 800);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    // What a cell or heading in view of the listing's identifier, name, parent or date columns lacks.
    const auto cutShort = [&]() -> QString {
        const QHeaderView* header = animals->View()->horizontalHeader();
        const int firstRow = qMax(0, animals->View()->rowAt(0));
        const int lastRow = animals->View()->rowAt(animals->View()->viewport()->height() - 1);
        for (quint32 code : {PropertyCodeRecordName, PropertyCodeSire, PropertyCodeDam, PropertyCodeDateOfBirth}) {
            const int column = animals->Model()->ColumnOfProperty(code);
            if (column < 0)
                return QStringLiteral("no column of code %1").arg(code);
            const int width = animals->View()->columnWidth(column);
            if (width < header->sectionSizeHint(column))
                return QStringLiteral("heading of column %1: %2 < %3")
                    .arg(column)
                    .arg(width)
                    .arg(header->sectionSizeHint(column));
            for (int row = firstRow; row <= (lastRow < 0 ? animals->Model()->rowCount() - 1 : lastRow); ++row) {
                const QModelIndex index = animals->Model()->index(row, column);
                if (width < animals->View()->sizeHintForIndex(index).width())
                    return QStringLiteral("\"%1\": %2 < %3").arg(index.data().toString()).arg(width)
                        .arg(animals->View()->sizeHintForIndex(index).width());
            }
        }
        return QString();
    };
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QVERIFY(window.OpenDocument(QStringLiteral(":/inbuiltsample/smallkennel.csv"), CMainWindow::kOpenSample));
    QTRY_VERIFY_WITH_TIMEOUT(!animals->Model()->IsBuildingRows(), 20000);
    QString lack = cutShort();
    QVERIFY2(lack.isEmpty(), qPrintable(lack));

    const int nameColumn = animals->Model()->ColumnOfProperty(PropertyCodeRecordName);
    const int userWidth = 57;
    animals->View()->horizontalHeader()->resizeSection(nameColumn, userWidth);
    const QString file = dir.filePath(QStringLiteral("kennel.brw"));
    // Saved once its work is done, so that nothing asks whether to wait for it.
    CRecordSetWorkQueue* queue = WorkQueueOf(*window.RecordSet());
    QVERIFY(QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 120000));
    QVERIFY2(window.SaveToFile(file, 0), qPrintable(questions.join(QLatin1Char('\n'))));
    QVERIFY(window.SimulatePedigree(SmallSimulation()));
    QTRY_VERIFY_WITH_TIMEOUT(!animals->Model()->IsBuildingRows(), 20000);
    lack = cutShort();
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
    QVERIFY(window.OpenDocument(file, 0));
    QCOMPARE(animals->View()->columnWidth(animals->Model()->ColumnOfProperty(PropertyCodeRecordName)), userWidth);
    QCOMPARE(window.DocumentPath(), QFileInfo(file).absoluteFilePath());
}

// Sorted by F, ticking "Display living status" in Document Settings adds a column before F: the arrow stays on F and
// the rows in F order. A larger screen font and three decimals for percentages in Preferences then leave no heading
// or cell of the animals cut short, and the column the user dragged keeps its width.
void TestMainWindowListings::sortAndWidthsFollowTheSettings()
{
    CMainWindow window;
    window.setWindowState(Qt::WindowNoState);
    window.resize(1200, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(SimulateAndSettle(window));
    CRecordSetTableWidget* animals = window.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    CRecordSetSummaryModel* model = animals->Model();
    QTRY_VERIFY_WITH_TIMEOUT(!model->IsBuildingRows(), 20000);
    const quint32 f = PedigreeInbreedingCode;
    QVERIFY(ClickListingHeading(*animals, f));
    if (model->SortOrder() != Qt::DescendingOrder)
        QVERIFY(ClickListingHeading(*animals, f));
    QTRY_VERIFY_WITH_TIMEOUT(!model->IsBuildingRows(), 20000);
    QCOMPARE(model->SortPropertyCode(), f);
    QVERIFY(DragListingHeadingEdge(*animals, PropertyCodeRecordName, 30));
    const int dragged = animals->View()->columnWidth(model->ColumnOfProperty(PropertyCodeRecordName));

    DocumentSettings edited = window.CurrentDocumentSettings();
    QVERIFY(!(edited.mainListRoles & DocumentRoleLivingStatus));
    edited.mainListRoles |= DocumentRoleLivingStatus;
    QVERIFY(window.ApplyEditedDocumentSettings(edited));
    QTRY_VERIFY_WITH_TIMEOUT(!model->IsBuildingRows(), 20000);
    const int living = model->ColumnOfProperty(PropertyCodeLiving);
    QVERIFY(living >= 0 && living < model->ColumnOfProperty(f));
    const QHeaderView* header = animals->View()->horizontalHeader();
    const int arrow = header->sortIndicatorSection();
    QVERIFY2(model->ColumnPropertyCode(arrow) == f,
             qPrintable(QStringLiteral("the arrow is on \"%1\"")
                            .arg(model->headerData(arrow, Qt::Horizontal, Qt::DisplayRole).toString())));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    CRecordSetSummaryModel reference;
    reference.SetForegroundRows(kAnimals);
    reference.SetColumnPropertyCodes(model->ColumnPropertyCodes());
    reference.SetSortKey(f, Qt::DescendingOrder);
    reference.SetRecordSet(window.RecordSet(), RecordTypeIndividual);
    QCOMPARE(animals->OrderedRecords(), reference.RecordNumbers());

    CmnFontSpec font;
    font.family = QFontInfo(animals->View()->font()).family();
    font.size = QFontInfo(animals->View()->font()).pointSize() + 4;
    CPreferencesDialog::SetRunHook([&font](CPreferencesDialog& dialog) {
        dialog.preferences.preferences.screenFont = CmnFontText(font);
        dialog.preferences.preferences.percentageDecimals = 3;
        return int(QDialog::Accepted);
    });
    window.PreferencesAction()->trigger();
    CPreferencesDialog::SetRunHook(nullptr);
    QCOMPARE(window.Preferences().preferences.percentageDecimals, 3);
    QCOMPARE(QFontInfo(animals->View()->font()).pointSize(), font.size);
    const QString lack = ListingTextCutShort(*animals, PropertyCodeRecordName);
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
    QCOMPARE(animals->View()->columnWidth(model->ColumnOfProperty(PropertyCodeRecordName)), dragged);
}

QTEST_MAIN(TestMainWindowListings)
#include "tst_mainwindowlistings.moc"

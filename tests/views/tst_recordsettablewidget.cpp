/*
 * Drives a record listing widget through its own combos, buttons, table and menus, and checks what
 * it lists, selects, tags, stores and exports. The fixture builds a fresh record set and widget
 * before each test and each data row, so counters and tags start from zero. The tests of column
 * widths make listings of their own on larger herds, and use the hidden settings to see which
 * widths outlast a document or a widget. Where rows arrive through events, a test waits for a
 * signal or polls before it compares. Hooks stand in for message boxes and dialogs, so the
 * commands run without a user.
 */
#include "listing/ListingTestActions.h"

#include "RecordSetSummaryModel.h"
#include "RecordSetTableWidget.h"
#include "RecordTableExportHooks.h"
#include "RecordTableViews.h"

#include "ViewTestFixture.h"

#include "CmnFontText.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnSettingsGroup.h"
#include "CmnPushButton.h"
#include "CmnTextUtils.h"
#include "DocumentSettings.h"
#include "PropertyCodes.h"
#include "RecordFilter.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "Terminology.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// Counts the refusals instead of sounding them.
class CBeepCountingTableWidget : public CRecordSetTableWidget
{
public:
    using CRecordSetTableWidget::CRecordSetTableWidget;
    // Starts at zero with each widget and is not reset in between, so a test that compares it
    // counts every refusal since the widget was made.
    int beeps = 0;

protected:
    // Replaces the base class's virtual, so a refusal raises the counter and the base version does
    // not run.
    void Beep() override { ++beeps; }
};

// Switches on tagging, the filter bar and the find bar together, as the tests reach for the
// controls of all three on the same widget.
constexpr quint32 kAllOptions = CRecordSetTableWidget::OptionTagging | CRecordSetTableWidget::OptionFilterBar
                                | CRecordSetTableWidget::OptionFindBar;

// A sire and a dam and their forty offspring, born over two years, identified by the stem and their number.
QSharedPointer<CRecordSet> NamedHerd(const QString& stem)
{
    // The first two entries become records 1 and 2, the numbers by which the offspring name their
    // parents. The founders themselves have 0 for both parents.
    QVector<CTestIndividual> individuals{{0, 0, IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()},
                                         {0, 0, IndividualFemaleGiven, Day(2, 1, 2000), CCmnDate()}};
    // The day runs from 1 to 28, so it exists in each month whatever i gives. For i = 27 the
    // result is a female born on day 28 of month 4 in 2004.
    for (int i = 0; i < 40; ++i) {
        individuals.append({1, 2, i % 2 ? IndividualFemaleGiven : IndividualMaleGiven,
                            Day(1 + i % 28, 1 + i % 12, 2003 + i % 2), CCmnDate()});
    }
    // The herd is filled, given its work queue and named before it is returned. A pedigree that
    // could not be built, told by a non-empty error text, comes back as a null pointer.
    QSharedPointer<CRecordSet> herd(new CRecordSet);
    if (!BuildTestPedigree(*herd, individuals).isEmpty())
        return {};
    InstallWorkQueue(*herd);
    // Entry 0 belongs to no individual, as record numbers begin at 1. With the stem "K" the 42
    // animals become K1 to K42.
    for (int i = 1; i < herd->TextIds().size(); ++i)
        herd->TextIds()[i] = stem + QString::number(i);
    return herd;
}

// The columns of identifiers, names, parents and dates.
const QVector<quint32> kFittedCodes{PropertyCodeRecordName, PropertyCodeSire, PropertyCodeDam,
                                    PropertyCodeDateOfBirth};

// A shown listing of the individuals by record number.
class CShownListing : public CBeepCountingTableWidget
{
public:
    // The prefix is passed on to the widget. Two listings made with the same prefix share the
    // widths the user set, which the test of user widths relies on, while a listing meant for
    // comparison gets a prefix of its own.
    explicit CShownListing(const QString& prefix)
        : CBeepCountingTableWidget(RecordTypeIndividual, prefix, kAllOptions, {})
    {
        settings.orderingCode[RecordTypeIndividual] = PropertyCodeRecordNumber;
        resize(800, 500);
        show();
    }
    // As the main window does: the old document goes first.
    void Install(const QSharedPointer<CRecordSet>& herd, const QString& documentFile)
    {
        // A null record set takes the old document away before the new one comes, so the widget
        // goes through an empty state between two documents.
        SetRecordSet(QSharedPointer<CRecordSet>(), settings);
        SetRecordSet(herd, settings, documentFile);
    }
    // Expects the property to have a column. ColumnOfProperty gives a negative number for one that
    // is not shown, which is why the tests check it first where a column might be missing.
    int Width(quint32 code) const { return View()->columnWidth(Model()->ColumnOfProperty(code)); }

    // Public so that a test can change the options before Install, which hands them to the widget
    // on both of its calls.
    DocumentSettings settings;
};

} // namespace

// The twelve animals I1 to I12 listed by record number: row r holds I(r + 1).
class TestRecordSetTableWidget : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, then init and cleanup around each test function and, where
    // a function has a _data companion, around each of its rows.
    void initTestCase();
    void init();
    void cleanup();
    void filterBarAndFindBar();
    void filterWords_data();
    void filterWords();
    void find_data();
    void find();
    void findNeedsTwoListedRecords();
    void tagAllMatches();
    void rangeTagNeedsMarkerAndCurrentListed_data();
    void rangeTagNeedsMarkerAndCurrentListed();
    void taggedOnlyWithoutTagsEmptiesListing();
    void selectionKeepsTaggedListsWhenNothingElseChanged();
    void storedViewStateRoundTrip();
    void noRecordSetRefusesEverything();
    void longListingSelectsItsFirstRowWhenBuilt();
    void findReachesRowsStillArriving();
    void parentColumnsFitRowsBeyondTheFirst();
    void columnsFitTheBoldFaceOfTaggedRows();
    void columnsFitEachDocument_data();
    void columnsFitEachDocument();
    void userWidthStaysWithItsDocument();
    void columnsFitNewPreferences_data();
    void columnsFitNewPreferences();
    void exportAndPrintMenus();
    void taggedRowsFollowTheListing();
    void taggedCommandsWithoutTagsWarn();
    void exportTaggedWritesThemInListingOrder();

private:
    // Takes a row of the listing as it stands, not a record number. A filter or another order
    // changes which record that row holds.
    void Select(int row);

    QSharedPointer<CRecordSet> set;
    // Owned by the fixture through a raw pointer, made in init without a parent and deleted in
    // cleanup.
    CBeepCountingTableWidget* widget = nullptr;
    // Watches the model of the widget throughout a test and turns a broken model rule into a test
    // failure, even where the test itself checks nothing of the kind.
    QAbstractItemModelTester* tester = nullptr;
};

// The terminology is global and made once for the whole run. The filter bar test takes the words
// for animals and offspring from it.
void TestRecordSetTableWidget::initTestCase()
{
    CreateGlobalTerminology();
}

// The tester is attached before the record set is installed, so it also sees the model being
// filled. Ordering by record number gives the fixed link between row and record on which the
// expected numbers rest.
void TestRecordSetTableWidget::init()
{
    QString error;
    set = ViewTestRecordSet(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    widget = new CBeepCountingTableWidget(RecordTypeIndividual, QString(), kAllOptions, {});
    tester = new QAbstractItemModelTester(widget->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    DocumentSettings settings;
    settings.orderingCode[RecordTypeIndividual] = PropertyCodeRecordNumber;
    widget->SetRecordSet(set, settings);
    widget->resize(800, 500);
    widget->show();
    // Compared without running the event loop: a listing this short has its rows as soon as the
    // record set is installed.
    QCOMPARE(widget->OrderedRecords().size(), 12);
}

void TestRecordSetTableWidget::cleanup()
{
    // The tester goes first because it observes a model that belongs to the widget.
    delete tester;
    delete widget;
    widget = nullptr;
    set.reset();
    // Also after a test that failed before it deleted them.
    CmnDeleteFileSpecificHiddenSettings();
    CmnDeletePreferenceHiddenSettings();
}

// A negative row stands for nothing selected, so that data rows can use -1 as a starting point.
// Clearing the selection in Qt leaves the view's current index alone.
void TestRecordSetTableWidget::Select(int row)
{
    if (row < 0)
        widget->View()->clearSelection();
    else
        widget->View()->selectRow(row);
}

void TestRecordSetTableWidget::filterBarAndFindBar()
{
    QCOMPARE(widget->FilterModeCombo()->itemText(0), QStringLiteral("Restrict To"));
    QCOMPARE(widget->FilterModeCombo()->itemText(1), QStringLiteral("Include"));
    QStringList firstTexts;
    // Collecting the first entry of each combo and comparing the whole list also fixes how many
    // combos there are and in which order, which the tests that address them by index depend on.
    for (CCmnComboBox* combo : widget->FilterCombos())
        firstTexts.append(combo->itemText(0));
    QCOMPARE(firstTexts, QStringList({QStringLiteral("Any Sex"), QStringLiteral("Founders + Non-Founders"),
                                      QStringLiteral("Living + Dead"),
                                      QStringLiteral("%1 With/Without %2")
                                          .arg(TermWord(TermAnimal, TermWordPlural),
                                               TermWord(TermOffspring, TermWordPlural))}));
    QCOMPARE(widget->TaggedOnlyCheckBox()->text(), QStringLiteral("Tagged only"));
    QCOMPARE(widget->FindNextButton()->text(), QStringLiteral("Next"));
    QCOMPARE(widget->FindPreviousButton()->text(), QStringLiteral("Previous"));
    QCOMPARE(widget->TagAllMatchesButton()->text(), QStringLiteral("Tag All Matches"));
    // "Include" offers "Choose..." first; the chosen conditions stay.
    widget->FilterCombos().at(0)->setCurrentIndex(1);
    // Setting the index from code does not make a combo emit activated, which Qt keeps for a
    // choice by the user. The test emits it by hand after each change, and so do the other tests
    // that use the filters.
    emit widget->FilterCombos().at(0)->activated(1);
    widget->FilterModeCombo()->setCurrentIndex(1);
    emit widget->FilterModeCombo()->activated(1);
    QCOMPARE(widget->FilterCombos().at(1)->itemText(0), QStringLiteral("Choose..."));
    QCOMPARE(widget->FilterCombos().at(0)->currentIndex(), 1);
    // The filter word carries the mode and the condition together: the Include flag was added when
    // the mode changed, and the Male bit was kept.
    QCOMPARE(widget->Model()->FilterWord(), quint32(RecordFilterInclude | RecordFilterMale));
}

// Mode 0 restricts and mode 1 includes; choices holds one index for each of the four combos, with
// 0 for the neutral first entry. Restricting demands all conditions at once, so male, founder and
// living leave one animal. Including adds up the groups, so with nothing chosen the listing is
// empty.
void TestRecordSetTableWidget::filterWords_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVector<int>>("choices");
    QTest::addColumn<int>("listed");
    QTest::newRow("restrict, every combo on Any") << 0 << QVector<int>{0, 0, 0, 0} << 12;
    QTest::newRow("include, every combo on Choose") << 1 << QVector<int>{0, 0, 0, 0} << 0;
    QTest::newRow("restrict to founders") << 0 << QVector<int>{0, 1, 0, 0} << 4;
    QTest::newRow("restrict to living male founders") << 0 << QVector<int>{1, 1, 1, 0} << 1;
    QTest::newRow("include dead or unknown sex") << 1 << QVector<int>{3, 0, 2, 0} << 2;
}

void TestRecordSetTableWidget::filterWords()
{
    QFETCH(int, mode);
    QFETCH(QVector<int>, choices);
    QFETCH(int, listed);
    // Made before the mode is changed, so that it also counts a change of the listing caused by
    // the mode alone.
    QSignalSpy orderedSpy(widget, &CRecordSetTableWidget::SignalOrderedIDsChanged);
    widget->FilterModeCombo()->setCurrentIndex(mode);
    emit widget->FilterModeCombo()->activated(mode);
    for (int i = 0; i < choices.size(); ++i) {
        widget->FilterCombos().at(i)->setCurrentIndex(choices.at(i));
        emit widget->FilterCombos().at(i)->activated(choices.at(i));
    }
    // The widget's ordered list and the model's own count must agree after the last choice.
    QCOMPARE(widget->OrderedRecords().size(), listed);
    QCOMPARE(widget->Model()->RecordCount(), listed);
    // The signal is expected exactly when the listing ends shorter than the twelve it began with.
    // A new data row that ends with twelve must therefore not pass through a shorter listing on
    // its way.
    QCOMPARE(orderedSpy.isEmpty(), listed == 12);
}

// A startRow of -1 means no selection, and direction is 1 for next and -1 for previous. The text
// "I1" matches I1, I10, I11 and I12 in either case, that is rows 0, 9, 10 and 11: next from row 0
// goes to row 9, and previous from row 0 wraps to row 11.
void TestRecordSetTableWidget::find_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("startRow");
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("expectedRow");
    QTest::addColumn<int>("beeps");
    QTest::newRow("next from the last row wraps to row 0") << "I1" << 11 << 1 << 0 << 0;
    QTest::newRow("previous from row 0 wraps to the last row") << "i1" << 0 << -1 << 11 << 0;
    QTest::newRow("next moves on") << "I1" << 0 << 1 << 9 << 0;
    // The text fits only the row already selected. The search goes round without testing it, so
    // the selection stays and a refusal is counted.
    QTest::newRow("the starting row itself is not tested") << "I5" << 4 << 1 << 4 << 1;
    // I12 stands on the last row, 11, which a search forward without a starting row does not
    // reach. Nothing becomes selected and one beep follows.
    QTest::newRow("nothing selected: next stops before the last row") << "I12" << -1 << 1 << -1 << 1;
    QTest::newRow("nothing selected: previous starts at the last row") << "I1" << -1 << -1 << 11 << 0;
    // The blank at the end is trimmed before the search, so this looks for "I1" and meets I12
    // first, on row 11.
    QTest::newRow("nothing selected: previous stops at row 1") << "I1 " << -1 << -1 << 11 << 0;
    QTest::newRow("no match beeps") << "X" << 3 << 1 << 3 << 1;
}

// The text is typed key by key, so the buttons are enabled by the widget's own handling of the
// input, and the search is then started by a real click.
void TestRecordSetTableWidget::find()
{
    QFETCH(QString, text);
    QFETCH(int, startRow);
    QFETCH(int, direction);
    QFETCH(int, expectedRow);
    QFETCH(int, beeps);
    Select(startRow);
    QTest::keyClicks(widget->FindEdit(), text);
    QCOMPARE(widget->FindText(), text.trimmed());
    QVERIFY(widget->FindNextButton()->isEnabled());
    QVERIFY(widget->HasFindText());
    if (direction > 0)
        QTest::mouseClick(widget->FindNextButton(), Qt::LeftButton);
    else
        QTest::mouseClick(widget->FindPreviousButton(), Qt::LeftButton);
    QCOMPARE(widget->SelectedRow(), expectedRow);
    QCOMPARE(widget->beeps, beeps);
    // Where a row is selected, the current record must be the one on it, row 9 giving I10. With -1
    // expected there is no record to compare.
    if (expectedRow >= 0)
        QCOMPARE(widget->CurrentRecord(), expectedRow + 1);
}

void TestRecordSetTableWidget::findNeedsTwoListedRecords()
{
    // Only I3 is a living male founder.
    for (int group : {0, 1, 2}) {
        // Index 1 in the first three combos means male, founder and living, as in the data of the
        // filter test.
        widget->FilterCombos().at(group)->setCurrentIndex(1);
        emit widget->FilterCombos().at(group)->activated(1);
    }
    QCOMPARE(widget->OrderedRecords(), QVector<qint32>{3});
    QTest::keyClicks(widget->FindEdit(), QStringLiteral("I"));
    QVERIFY(!widget->FindNextButton()->isEnabled());
    QVERIFY(!widget->FindPreviousButton()->isEnabled());
    // Tagging has no need of a second record to move to, so its button stays enabled although both
    // find buttons are disabled.
    QVERIFY(widget->TagAllMatchesButton()->isEnabled());
    // The Return key and the direct call get past the disabled buttons. Each is refused with one
    // beep, which gives the two counted below.
    QTest::keyClick(widget->FindEdit(), Qt::Key_Return);
    widget->FindPrevious();
    QCOMPARE(widget->beeps, 2);
}

void TestRecordSetTableWidget::tagAllMatches()
{
    QSignalSpy taggedSpy(widget, &CRecordSetTableWidget::SignalTaggedIDsChanged);
    // Called before any text is typed: the command refuses with a beep. The spy is already
    // listening, so the single signal expected at the end also shows that the refusal announced no
    // change.
    widget->TagAllFound();
    QCOMPARE(widget->beeps, 1);
    QTest::keyClicks(widget->FindEdit(), QStringLiteral("i1"));
    QTest::mouseClick(widget->TagAllMatchesButton(), Qt::LeftButton);
    // Four records were tagged in one go, yet the tagged signal comes once for the whole command
    // and not once for each record.
    QCOMPARE(widget->OrderedTaggedRecords(), QVector<qint32>({1, 10, 11, 12}));
    QCOMPARE(taggedSpy.count(), 1);
}

// Rows count from 0 and the expected tags are record numbers. A marker on row 2 and a current row
// 5 tag I3 to I6; a marker on row 7 with the current row 6 above it tags I7 and I8, so the range
// runs either way and includes both ends. A markerRow of -1 sets none.
void TestRecordSetTableWidget::rangeTagNeedsMarkerAndCurrentListed_data()
{
    QTest::addColumn<int>("markerRow");
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<bool>("hideFemales");
    QTest::addColumn<QVector<qint32>>("tagged");
    QTest::newRow("marker above") << 2 << 5 << false << QVector<qint32>{3, 4, 5, 6};
    QTest::newRow("marker below") << 7 << 6 << false << QVector<qint32>{7, 8};
    QTest::newRow("marker not listed") << 1 << 4 << true << QVector<qint32>{};
    QTest::newRow("no marker") << -1 << 4 << false << QVector<qint32>{};
}

void TestRecordSetTableWidget::rangeTagNeedsMarkerAndCurrentListed()
{
    QFETCH(int, markerRow);
    QFETCH(int, currentRow);
    QFETCH(bool, hideFemales);
    QFETCH(QVector<qint32>, tagged);
    if (markerRow >= 0) {
        Select(markerRow);
        QSignalSpy markerSpy(widget, &CRecordSetTableWidget::SignalMarkerChanged);
        // The marker is set on the selected record, so the row has to be selected first.
        widget->SetMarker(true);
        QCOMPARE(markerSpy.count(), 1);
        QCOMPARE(widget->MarkerRecord(), markerRow + 1);
    }
    if (hideFemales) {
        // I2, the marker, is female.
        widget->FilterCombos().at(0)->setCurrentIndex(1);
        emit widget->FilterCombos().at(0)->activated(1);
        // The widget reports no marker while the marked record is not listed, but the model still
        // remembers record 2. The range command has to go by what is listed, or it would tag from
        // a row the user cannot see.
        QCOMPARE(widget->MarkerRecord(), 0);
        QCOMPARE(widget->Model()->Marker(), 2);
        // The data gives rows of the full listing, where row 4 is I5. The filter has moved the
        // rows, so the animal's present row is looked up before it is selected.
        currentRow = widget->Model()->RowOfRecord(currentRow + 1);
    }
    Select(currentRow);
    // With true as the second argument the command covers the range between marker and current row
    // instead of the selected row alone. The same call with false first removes exactly what was
    // tagged.
    widget->TagSelection(true, true);
    QCOMPARE(widget->OrderedTaggedRecords(), tagged);
    if (!tagged.isEmpty()) {
        widget->TagSelection(false, true);
        QVERIFY(widget->OrderedTaggedRecords().isEmpty());
    }
}

void TestRecordSetTableWidget::taggedOnlyWithoutTagsEmptiesListing()
{
    Select(3);
    widget->SetMarker(true);
    QCOMPARE(widget->CurrentRecord(), 4);
    // The spies are made after the selection and the marker are in place, so they count only what
    // the check box causes.
    QSignalSpy selectionSpy(widget, &CRecordSetTableWidget::SignalSelectionChanged);
    QSignalSpy markerSpy(widget, &CRecordSetTableWidget::SignalMarkerChanged);
    QSignalSpy orderedSpy(widget, &CRecordSetTableWidget::SignalOrderedIDsChanged);
    widget->TaggedOnlyCheckBox()->setChecked(true);
    QVERIFY(widget->OrderedRecords().isEmpty());
    QCOMPARE(widget->CurrentRecord(), 0);
    QCOMPARE(widget->MarkerRecord(), 0);
    // One click on the check box changes three things, and each is announced once: the current
    // record is lost, the marker is no longer listed and the listing is empty.
    QCOMPARE(selectionSpy.count(), 1);
    QCOMPARE(markerSpy.count(), 1);
    QCOMPARE(orderedSpy.count(), 1);
    // Tags change the listed rows in that mode.
    widget->TagRecords({5, 2}, true);
    QCOMPARE(widget->OrderedRecords(), QVector<qint32>({2, 5}));
    QCOMPARE(widget->OrderedTaggedRecords(), QVector<qint32>({2, 5}));
}

// With all twelve tagged, moving through the rows must leave both lists alone. Rebuilding them on
// each key press would cost time in a long listing.
void TestRecordSetTableWidget::selectionKeepsTaggedListsWhenNothingElseChanged()
{
    widget->TagAllListed(true);
    QCOMPARE(widget->OrderedTaggedRecords().size(), 12);
    QCOMPARE(widget->TaggedSet().SetCount(), 12);
    // The addresses of the list data are kept to recognise the lists again. constData does not
    // make a shared list copy itself, so an unchanged address means the same buffer is still in
    // use.
    const qint32* tagList = widget->OrderedTaggedRecords().constData();
    const qint32* orderList = widget->OrderedRecords().constData();
    QSignalSpy selectionSpy(widget, &CRecordSetTableWidget::SignalSelectionChanged);
    QSignalSpy taggedSpy(widget, &CRecordSetTableWidget::SignalOrderedTaggedIDsChanged);
    QSignalSpy orderedSpy(widget, &CRecordSetTableWidget::SignalOrderedIDsChanged);
    // Selecting row 0 gives the first selection signal and the three Down keys give three more,
    // ending on row 3, which is I4.
    Select(0);
    widget->View()->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(widget->View(), Qt::Key_Down);
    QCOMPARE(widget->CurrentRecord(), 4);
    QCOMPARE(selectionSpy.count(), 4);
    QCOMPARE(taggedSpy.count(), 0);
    QCOMPARE(orderedSpy.count(), 0);
    // The lists were kept, not copied again.
    QCOMPARE(widget->OrderedTaggedRecords().constData(), tagList);
    QCOMPARE(widget->OrderedRecords().constData(), orderList);
    // Removing the tags does change the tagged list, which shows that the spy silent until now was
    // listening.
    widget->TagAllListed(false);
    QVERIFY(widget->OrderedTaggedRecords().isEmpty());
    QCOMPARE(taggedSpy.count(), 1);
}

// Tags, filter and order are written to document settings and then read by a second widget on the
// same record set. The founders are four of the twelve, so the filter for non-founders leaves
// eight.
void TestRecordSetTableWidget::storedViewStateRoundTrip()
{
    widget->TagRecords({3, 7}, true);
    widget->FilterCombos().at(1)->setCurrentIndex(2);
    emit widget->FilterCombos().at(1)->activated(2);
    // Sorting through the view, as a click on the heading would, reaches the settings as ordering
    // option 1.
    widget->View()->sortByColumn(widget->Model()->ColumnOfProperty(PropertyCodeRecordNumber), Qt::DescendingOrder);
    DocumentSettings stored;
    widget->StoreViewSettings(&stored);
    QCOMPARE(stored.filter[RecordTypeIndividual], quint32(RecordFilterNonFounders));
    QCOMPARE(stored.orderingOption[RecordTypeIndividual], quint8(1));
    QCOMPARE(stored.tags[RecordTypeIndividual].SetCount(), 2);

    CBeepCountingTableWidget other(RecordTypeIndividual, QString(), kAllOptions, {});
    other.SetRecordSet(set, stored);
    QCOMPARE(other.OrderedRecords().size(), 8);
    QCOMPARE(other.OrderedRecords().first(), 12);
    // Both tags were carried over, but I3 is a founder and so not listed. The ordered list
    // therefore holds I7 alone, while the model's tags still count two.
    QCOMPARE(other.OrderedTaggedRecords(), QVector<qint32>({7}));
    QCOMPARE(other.Model()->Tags().SetCount(), 2);
    QCOMPARE(other.FilterCombos().at(1)->currentIndex(), 2);
}

void TestRecordSetTableWidget::noRecordSetRefusesEverything()
{
    DocumentSettings settings;
    // A null record set is how a document is closed. The widget must go on answering calls in that
    // state.
    widget->SetRecordSet(QSharedPointer<CRecordSet>(), settings);
    QVERIFY(widget->OrderedRecords().isEmpty());
    QVERIFY(!widget->FindEdit()->isEnabled());
    QVERIFY(!widget->TaggedOnlyCheckBox()->isEnabled());
    // Find and Tag All Found each refuse with one beep.
    widget->FindNext();
    widget->TagAllFound();
    QCOMPARE(widget->beeps, 2);
    // These two come after the beeps were compared, so the test holds them only to leaving no tags
    // behind.
    widget->TagAllListed(true);
    widget->SetMarker(true);
    QCOMPARE(widget->Model()->Tags().SetCount(), 0);
}

void TestRecordSetTableWidget::longListingSelectsItsFirstRowWhenBuilt()
{
    // Past four times the foreground rows even a listing in record order builds its rows after events; activated
    // meanwhile, it selects its first row once they are there, as a short one does at once, and its columns the
    // user never sized fit the rows then.
    CmnCreatePreferenceHiddenSettings();
    CBeepCountingTableWidget other(RecordTypeIndividual, QStringLiteral("longListing"), kAllOptions, {});
    QAbstractItemModelTester otherTester(other.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // With zero foreground rows, four times that number is still zero, so even twelve rows count
    // as a long listing. It has to be set before the record set is installed, since the rows are
    // begun then.
    other.Model()->SetForegroundRows(0);
    DocumentSettings settings;
    settings.orderingCode[RecordTypeIndividual] = PropertyCodeRecordNumber;
    other.SetRecordSet(set, settings);
    // Activated while no row exists yet. The current record stays 0 until the rows arrive, and the
    // request must not be forgotten meanwhile.
    other.ActivateListing();
    QVERIFY(other.Model()->IsBuildingRows());
    QCOMPARE(other.Model()->rowCount(), 0);
    QCOMPARE(other.CurrentRecord(), 0);
    // Made after the rows were begun, but still in time: they come through events, and no events
    // run before the wait.
    QSignalSpy ready(other.Model(), &CRecordSetSummaryModel::SignalRowsReady);
    QVERIFY(ready.wait(20000));
    QCOMPARE(other.Model()->rowCount(), 12);
    QCOMPARE(other.OrderedRecords().size(), 12);
    QCOMPARE(other.Model()->RowOfRecord(12), 11);
    QCOMPARE(other.CurrentRecord(), 1);
    const int births = other.Model()->ColumnOfProperty(PropertyCodeDateOfBirth);
    QVERIFY(births >= 0);
    // The column was never sized by the user, so it was fitted when the rows came. At the moment
    // of activation there was nothing to measure.
    QVERIFY(other.View()->columnWidth(births) >= other.View()->sizeHintForColumn(births));
    // Activated again with a record current, it keeps it.
    other.View()->selectRow(4);
    other.ActivateListing();
    QCOMPARE(other.CurrentRecord(), 5);
    CmnDeletePreferenceHiddenSettings();
}

// A long listing still taking its rows in ranges finds a record whose row has not come yet: the find selects it,
// as the user asked, rather than doing nothing.
void TestRecordSetTableWidget::findReachesRowsStillArriving()
{
    CBeepCountingTableWidget other(RecordTypeIndividual, QString(), kAllOptions, {});
    QAbstractItemModelTester otherTester(other.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Again makes the twelve rows arrive through events, here in more than one range, as the count
    // of ranges at the end confirms.
    other.Model()->SetForegroundRows(0);
    DocumentSettings settings;
    settings.orderingCode[RecordTypeIndividual] = PropertyCodeRecordNumber;
    QSignalSpy ready(other.Model(), &CRecordSetSummaryModel::SignalRowsReady);
    int ranges = 0;
    connect(other.Model(), &QAbstractItemModel::rowsInserted, this, [&] {
        // Acts once, on the second range, while the listing is partly filled. Acting again on a
        // later range would type the text into the edit a second time.
        if (++ranges != 2)
            return;
        // Gives the search a starting row that is already there, so that it goes on from I1. The
        // text "I12" fits only the last animal.
        other.View()->selectRow(0);
        QTest::keyClicks(other.FindEdit(), QStringLiteral("I12"));
        QTest::mouseClick(other.FindNextButton(), Qt::LeftButton);
    });
    other.SetRecordSet(set, settings);
    // Runs the event loop until the rows are complete, which is also when the lambda above gets
    // its calls.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 1, 20000);
    // Without a second range the find would not have run, and the comparisons below would test
    // nothing.
    QCOMPARE(ranges >= 2, true);
    QCOMPARE(other.beeps, 0);
    QCOMPARE(other.SelectedRow(), 11);
    QCOMPARE(other.CurrentRecord(), 12);
}

// A herd listed founders first: the parents' columns, empty in the first rows, fit the parents' names of the
// rows further down as well, which would otherwise be cut short.
void TestRecordSetTableWidget::parentColumnsFitRowsBeyondTheFirst()
{
    CmnCreatePreferenceHiddenSettings();
    QVector<CTestIndividual> individuals;
    // Records 1 to 100 are founders and 101 to 120 are offspring of 1 and 2, so the first hundred
    // rows have nothing in the parents' columns.
    for (int i = 0; i < 100; ++i)
        individuals.append({0, 0, i % 2 ? IndividualFemaleGiven : IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()});
    for (int i = 0; i < 20; ++i)
        individuals.append({1, 2, IndividualMaleGiven, Day(1, 1, 2003), CCmnDate()});
    QSharedPointer<CRecordSet> herd(new CRecordSet);
    QCOMPARE(BuildTestPedigree(*herd, individuals), QString());
    InstallWorkQueue(*herd);
    // Only the two parents get long names. They reach the columns under test only through the rows
    // of the offspring.
    herd->TextIds()[1] = QStringLiteral("Sire Of Every Later Animal In This Herd");
    herd->TextIds()[2] = QStringLiteral("Dam Of Every Later Animal In This Herd");
    CBeepCountingTableWidget listing(RecordTypeIndividual, QStringLiteral("parentsListing"), kAllOptions, {});
    listing.resize(800, 500);
    listing.show();
    DocumentSettings settings;
    settings.orderingCode[RecordTypeIndividual] = PropertyCodeRecordNumber;
    listing.SetRecordSet(herd, settings);
    QCOMPARE(listing.OrderedRecords().size(), 120);
    for (quint32 code : {quint32(PropertyCodeSire), quint32(PropertyCodeDam)}) {
        const int column = listing.Model()->ColumnOfProperty(code);
        QVERIFY(column >= 0);
        // Row 110 holds record 111, one of the offspring, far below the rows in view.
        const QModelIndex later = listing.Model()->index(110, column);
        QVERIFY(later.data().toString().endsWith(QStringLiteral("Of Every Later Animal In This Herd")));
        QVERIFY2(listing.View()->columnWidth(column) > listing.View()->sizeHintForIndex(later).width(),
                 qPrintable(QStringLiteral("%1 <= %2").arg(listing.View()->columnWidth(column))
                                .arg(listing.View()->sizeHintForIndex(later).width())));
    }
    CmnDeletePreferenceHiddenSettings();
}

// Fifteen-digit identifiers, in the names' and the parents' columns, fit drawn in bold as a tagged row draws
// them, in the rows in view and in rows further down.
void TestRecordSetTableWidget::columnsFitTheBoldFaceOfTaggedRows()
{
    CmnCreatePreferenceHiddenSettings();
    QVector<CTestIndividual> individuals;
    for (int i = 0; i < 2; ++i)
        individuals.append({0, 0, i % 2 ? IndividualFemaleGiven : IndividualMaleGiven, Day(1, 1, 2000), CCmnDate()});
    // With two founders, the offspring are records 3 to 202, so both rows measured below have
    // parents to show.
    for (int i = 0; i < 200; ++i)
        individuals.append({1, 2, IndividualMaleGiven, Day(1, 1, 2003), CCmnDate()});
    QSharedPointer<CRecordSet> herd(new CRecordSet);
    QCOMPARE(BuildTestPedigree(*herd, individuals), QString());
    InstallWorkQueue(*herd);
    // The sum needs 64 bits. Adding 1 to 202 keeps all identifiers at fifteen digits, so no single
    // one is longer and sets the width for the rest.
    for (int i = 1; i < herd->TextIds().size(); ++i)
        herd->TextIds()[i] = QString::number(888888888888800LL + i);
    CBeepCountingTableWidget listing(RecordTypeIndividual, QStringLiteral("boldListing"), kAllOptions, {});
    listing.resize(800, 500);
    listing.show();
    DocumentSettings settings;
    settings.orderingCode[RecordTypeIndividual] = PropertyCodeRecordNumber;
    listing.SetRecordSet(herd, settings);
    for (quint32 code : {quint32(PropertyCodeRecordName), quint32(PropertyCodeSire), quint32(PropertyCodeDam)}) {
        const int column = listing.Model()->ColumnOfProperty(code);
        QVERIFY(column >= 0);
        // Row 3 is near the top and row 150 far below the view. They hold records 4 and 151, both
        // offspring.
        for (int row : {3, 150}) {
            const QModelIndex index = listing.Model()->index(row, column);
            QCOMPARE(index.data().toString().size(), 15);
            const int bold = listing.View()->BoldSizeHintForIndex(index);
            // Makes sure that bold text really is wider in the font in use. If it were not, the
            // check of the width after it would prove nothing about the bold face.
            QVERIFY(bold > listing.View()->sizeHintForIndex(index).width());
            QVERIFY2(listing.View()->columnWidth(column) >= bold,
                     qPrintable(QStringLiteral("row %1: %2 < %3").arg(row).arg(listing.View()->columnWidth(column))
                                    .arg(bold)));
        }
    }
    CmnDeletePreferenceHiddenSettings();
}

// Both directions are needed: widths kept from a long first document would leave the second too
// wide, and widths kept from a short one would cut it off.
void TestRecordSetTableWidget::columnsFitEachDocument_data()
{
    QTest::addColumn<QString>("firstStem");
    QTest::addColumn<QString>("secondStem");
    QTest::newRow("long then short") << QStringLiteral("Longhaven Meadowsweet Champion ") << QStringLiteral("K");
    QTest::newRow("short then long") << QStringLiteral("K") << QStringLiteral("Longhaven Meadowsweet Champion ");
}

// A listing that showed another document first fits its columns to the new document's rows and headings, as a
// listing that never showed another does: neither cut short nor left wide. The second document is untitled or
// on file.
void TestRecordSetTableWidget::columnsFitEachDocument()
{
    QFETCH(QString, firstStem);
    QFETCH(QString, secondStem);
    CmnCreatePreferenceHiddenSettings();
    CmnCreateFileSpecificHiddenSettings();
    for (const QString& secondFile : {QString(), QStringLiteral("/kennels/second.brw")}) {
        CShownListing listing(QStringLiteral("documentsListing"));
        listing.Install(NamedHerd(firstStem), QStringLiteral("/kennels/first.brw"));
        // Kept in a variable because the same herd goes into both listings, so any difference in
        // width comes from the history of the listing and not from the data.
        const QSharedPointer<CRecordSet> second = NamedHerd(secondStem);
        listing.Install(second, secondFile);
        // The other prefix keeps this listing apart from widths stored for the first one.
        CShownListing fresh(QStringLiteral("freshListing"));
        fresh.Install(second, secondFile);
        const QHeaderView* header = listing.View()->horizontalHeader();
        for (quint32 code : kFittedCodes) {
            const int column = listing.Model()->ColumnOfProperty(code);
            QVERIFY(column >= 0);
            const int width = listing.View()->columnWidth(column);
            const QString what = listing.Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            QVERIFY2(width >= header->sectionSizeHint(column),
                     qPrintable(QStringLiteral("%1 heading: %2 < %3").arg(what).arg(width)
                                    .arg(header->sectionSizeHint(column))));
            // Row 0 is a founder without parents, row 2 the first of the offspring and row 41 the
            // last of the 42 animals.
            for (int row : {0, 2, 41}) {
                const QModelIndex index = listing.Model()->index(row, column);
                QVERIFY2(width >= listing.View()->sizeHintForIndex(index).width(),
                         qPrintable(QStringLiteral("%1 \"%2\": %3 < %4").arg(what, index.data().toString())
                                        .arg(width).arg(listing.View()->sizeHintForIndex(index).width())));
            }
            // The checks above only find columns that are too narrow. Equality with the fresh
            // listing also finds those left too wide.
            QVERIFY2(width == fresh.Width(code),
                     qPrintable(QStringLiteral("%1: %2, fresh %3").arg(what).arg(width).arg(fresh.Width(code))));
        }
    }
}

// A column the user sized keeps its width while its document is listed again and when the document is opened
// again, also by a listing made later, as at the program's next start; other documents' columns fit their rows.
void TestRecordSetTableWidget::userWidthStaysWithItsDocument()
{
    CmnCreatePreferenceHiddenSettings();
    CmnCreateFileSpecificHiddenSettings();
    const QString file = QStringLiteral("/kennels/sized.brw");
    const QString stem = QStringLiteral("Longhaven Meadowsweet Champion ");
    const QSharedPointer<CRecordSet> herd = NamedHerd(stem);
    const int userWidth = 57;
    {
        CShownListing listing(QStringLiteral("sizedListing"));
        listing.Install(herd, file);
        const int nameColumn = listing.Model()->ColumnOfProperty(PropertyCodeRecordName);
        const int fitted = listing.Width(PropertyCodeRecordName);
        const int sireFitted = listing.Width(PropertyCodeSire);
        // The user's width must be far from a fitted one, or a column fitted again by mistake
        // could pass for one that was kept.
        QVERIFY(fitted > 2 * userWidth);
        // As a drag of the heading's edge does.
        listing.View()->horizontalHeader()->resizeSection(nameColumn, userWidth);
        // Without the pedigree metrics' five columns.
        DocumentGeneralSettings fewerColumns = listing.settings.general;
        fewerColumns.PedigreeMetrics = false;
        // The steps run in this order on the same listing, each starting from what the last one
        // left. The columns taken away are put back before the sorting, so nameColumn, looked up
        // at the start, is again the right column.
        const QVector<QPair<const char*, std::function<void()>>> relistings{
            {"new document settings", [&] { listing.ApplyDocumentSettings(listing.settings.general); }},
            {"fewer columns", [&] { listing.ApplyDocumentSettings(fewerColumns); }},
            {"more columns", [&] { listing.ApplyDocumentSettings(listing.settings.general); }},
            {"sorted", [&] { listing.View()->sortByColumn(nameColumn, Qt::DescendingOrder); }},
            {"listing rebuilt",
             [&] {
                 listing.DetachListing();
                 listing.ReattachListing();
             }},
            {"installed again", [&] { listing.SetRecordSet(herd, listing.settings, file); }},
            {"opened again", [&] { listing.Install(NamedHerd(stem), file); }},
        };
        // After each step the sized column must still have the user's width and the sire's column
        // its fitted one, so keeping the one does not freeze the other. The name of the step
        // appears in the failure.
        for (const auto& relisting : relistings) {
            relisting.second();
            QVERIFY2(listing.Width(PropertyCodeRecordName) == userWidth,
                     qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(relisting.first))
                                    .arg(listing.Width(PropertyCodeRecordName))));
            QVERIFY2(listing.Width(PropertyCodeSire) == sireFitted, relisting.first);
        }
        // Another file and then an untitled document go through the same widget and get fitted
        // widths. Coming back to the first file brings the user's width again, so the width
        // belongs to the document and not to the column alone.
        listing.Install(NamedHerd(stem), QStringLiteral("/kennels/other.brw"));
        QCOMPARE(listing.Width(PropertyCodeRecordName), fitted);
        listing.Install(NamedHerd(stem), QString());
        QCOMPARE(listing.Width(PropertyCodeRecordName), fitted);
        listing.Install(NamedHerd(stem), file);
        QCOMPARE(listing.Width(PropertyCodeRecordName), userWidth);
    }
    // The first listing has been destroyed at the end of its block. This one shares only the
    // prefix, the file name and the stored settings with it, so the width can only come from
    // there.
    CShownListing later(QStringLiteral("sizedListing"));
    later.Install(NamedHerd(stem), file);
    QCOMPARE(later.Width(PropertyCodeRecordName), userWidth);
}

// pointsLarger is added to the font size in use, so 0 keeps the font and tests the decimals alone,
// and -2 checks that columns also become narrower.
void TestRecordSetTableWidget::columnsFitNewPreferences_data()
{
    QTest::addColumn<int>("pointsLarger");
    QTest::addColumn<int>("decimals");
    QTest::newRow("larger font, more decimals") << 6 << 3;
    QTest::newRow("same font, more decimals") << 0 << 4;
    QTest::newRow("smaller font, no decimals") << -2 << 0;
}

// New preferences (screen font, decimals of percentages) change what the cells show: the columns the user did not
// size fit their headings and cells again at once, none left cut short nor wider than a fresh listing makes them;
// the column the user dragged keeps its width.
void TestRecordSetTableWidget::columnsFitNewPreferences()
{
    QFETCH(int, pointsLarger);
    QFETCH(int, decimals);
    CmnCreatePreferenceHiddenSettings();
    CmnCreateFileSpecificHiddenSettings();
    const QSharedPointer<CRecordSet> herd = NamedHerd(QStringLiteral("Kennel "));
    QVERIFY(herd);
    QVERIFY(AddTestCodes(*herd, RecordTypeIndividual, {InbreedingCode}));
    for (qint32 number = 1; number <= herd->RecordCount(RecordTypeIndividual); ++number) {
        // Records divisible by 3 get a third, which has no exact end and so fills as many decimals
        // as the preferences ask for; the others get a quarter. Of the 42 animals, 14 get the
        // third.
        SetPropertyFloatByCode(herd->Record(RecordTypeIndividual, number)->PropertyValues(), InbreedingCode,
                               number % 3 ? 0.25f : 1.0f / 3);
    }
    const QString file = QStringLiteral("/kennels/preferences.brw");
    // Used for both listings, so that they differ only in when the preferences come. The option is
    // set before Install because the settings are handed over there.
    const auto install = [&](CShownListing& listing) {
        listing.settings.general.InbreedingGens = -1;
        listing.Install(herd, file);
    };
    CShownListing listing(QStringLiteral("preferencesListing"));
    install(listing);
    // Declared after the listing and therefore destroyed before it, while the model it watches
    // still exists.
    QAbstractItemModelTester modelTester(listing.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QVERIFY(listing.Model()->ColumnOfProperty(InbreedingCode) >= 0);
    // The helper gives an empty text when nothing is cut short, and otherwise a description that
    // goes into the failure. Checking before the preferences change shows that the listing started
    // out fitted.
    QString lack = ListingTextCutShort(listing);
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
    QVERIFY(DragListingHeadingEdge(listing, PropertyCodeDam, 40));
    // The width is read back after the drag, so the later comparison does not depend on how the
    // drag turned out in pixels.
    const int dragged = listing.Width(PropertyCodeDam);

    PreferenceAndHighlightSettings preferences;
    CmnFontSpec font;
    // QFontInfo tells the font really used, which can differ from the one requested. Keeping its
    // family means that only the size changes.
    font.family = QFontInfo(listing.View()->font()).family();
    font.size = QFontInfo(listing.View()->font()).pointSize() + pointsLarger;
    preferences.preferences.screenFont = CmnFontText(font);
    preferences.preferences.percentageDecimals = decimals;
    listing.ApplyPreferences(preferences);
    QCOMPARE(QFontInfo(listing.View()->font()).pointSize(), font.size);
    // Row 0 is record 1, which is not divisible by 3 and so holds 0.25. The text is taken from the
    // delegate, as the number of decimals has to show in what is drawn.
    const QModelIndex f = listing.Model()->index(0, listing.Model()->ColumnOfProperty(InbreedingCode));
    const QString shown = listing.View()->Delegate()->TextForIndex(QStyleOptionViewItem(), f);
    QVERIFY2(shown == CmnFormatPercent(0.25, decimals), qPrintable(shown));
    // The dam's column is left out, as a width chosen by the user may cut its text short.
    lack = ListingTextCutShort(listing, PropertyCodeDam);
    QVERIFY2(lack.isEmpty(), qPrintable(lack));
    QCOMPARE(listing.Width(PropertyCodeDam), dragged);

    // Fitted as a listing made with these preferences fits them, the dragged column aside.
    CShownListing fresh(QStringLiteral("freshPreferencesListing"));
    // Here the preferences come before the document, the other way round from the first listing.
    // Both orders must end in the same widths.
    fresh.ApplyPreferences(preferences);
    install(fresh);
    // Goes through all columns of the model and not only the few fitted codes, as a change of font
    // affects each heading and cell.
    for (int column = 0; column < listing.Model()->columnCount(); ++column) {
        const quint32 code = listing.Model()->ColumnPropertyCode(column);
        if (code == PropertyCodeDam)
            continue;
        QVERIFY2(listing.Width(code) == fresh.Width(code),
                 qPrintable(QStringLiteral("%1: %2, fresh %3")
                                .arg(listing.Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString())
                                .arg(listing.Width(code))
                                .arg(fresh.Width(code))));
    }
}

void TestRecordSetTableWidget::exportAndPrintMenus()
{
    QCOMPARE(widget->ExportButton()->text(), QStringLiteral("Export"));
    QCOMPARE(widget->PrintButton()->text(), QStringLiteral("Print"));
    // Separators are written as "-", so the comparison also fixes where the menus are divided.
    const auto texts = [](const QPushButton* button) {
        QStringList result;
        for (const QAction* action : button->menu()->actions())
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    };
    QCOMPARE(texts(widget->ExportButton()),
             (QStringList{"Export Listed Records...", "Export Tagged Records..."}));
    QCOMPARE(texts(widget->PrintButton()),
             (QStringList{"Print Listed Records...", "Print Preview Listed Records...", "-",
                          "Print Tagged Records...", "Print Preview Tagged Records..."}));
    QCOMPARE(widget->ExportButton()->menu()->actions().at(0)->statusTip(),
             QStringLiteral("Export the listed records in many formats"));
    // Leaves separators out, so the print menu with its five entries gives four values: two for
    // the listed records and two for the tagged ones.
    const auto enabled = [](const QPushButton* button) {
        QVector<bool> result;
        for (const QAction* action : button->menu()->actions()) {
            if (!action->isSeparator())
                result << action->isEnabled();
        }
        return result;
    };
    // Listed records, none tagged.
    QVERIFY(widget->ExportButton()->isEnabled());
    QCOMPARE(enabled(widget->ExportButton()), (QVector<bool>{true, false}));
    QCOMPARE(enabled(widget->PrintButton()), (QVector<bool>{true, true, false, false}));
    // A single tagged record is enough to enable the tagged commands, and the menus follow at once
    // without being opened.
    widget->TagRecords({3}, true);
    QCOMPARE(enabled(widget->ExportButton()), (QVector<bool>{true, true}));
    QCOMPARE(enabled(widget->PrintButton()), (QVector<bool>{true, true, true, true}));
    // Without a document there is nothing to export or print.
    DocumentSettings settings;
    widget->SetRecordSet(QSharedPointer<CRecordSet>(), settings);
    QVERIFY(!widget->ExportButton()->isEnabled());
    QVERIFY(!widget->PrintButton()->isEnabled());
}

void TestRecordSetTableWidget::taggedRowsFollowTheListing()
{
    QVERIFY(widget->TaggedRowsInOrder().isEmpty());
    // Given out of order on purpose: the rows come back sorted by their place in the listing, not
    // in the order of tagging.
    widget->TagRecords({9, 2, 5}, true);
    // Row r holds I(r + 1).
    QCOMPARE(widget->TaggedRowsInOrder(), (QVector<int>{1, 4, 8}));
    const int column = widget->Model()->ColumnOfProperty(PropertyCodeRecordNumber);
    QVERIFY(column >= 0);
    widget->View()->sortByColumn(column, Qt::DescendingOrder);
    // Waits until the new order is in place. Record n then stands on row 12 - n, so I9, I5 and I2
    // are on rows 3, 7 and 10.
    QTRY_COMPARE(widget->OrderedRecords().first(), 12);
    // Still ascending rows, now of the reversed listing.
    QCOMPARE(widget->TaggedRowsInOrder(), (QVector<int>{3, 7, 10}));
}

void TestRecordSetTableWidget::taggedCommandsWithoutTagsWarn()
{
    QStringList messages;
    // Notes the text of each box and closes it, so that the command which opened it can go on
    // without a user.
    CmnSetMessageBoxResponder([&messages](CCmnMessageBoxEx* box) {
        messages << box->text();
        box->close();
    });
    // The slots are called directly, because the menu entries that lead to them are disabled while
    // nothing is tagged.
    widget->Slot_triggered_ExportTagged();
    widget->Slot_triggered_PrintTagged();
    widget->Slot_triggered_PrintPreviewTagged();
    // Removed before the comparison, which returns on failure. The responder refers to a local
    // list that is gone after the function ends.
    CmnSetMessageBoxResponder(nullptr);
    QCOMPARE(messages, (QStringList{"No tagged records found", "No tagged records found", "No tagged records found"}));
}


void TestRecordSetTableWidget::exportTaggedWritesThemInListingOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tagged.csv"));
    // Answers with the path in the temporary directory in place of asking for a file name.
    SetExportFileNameAsker([&path](QWidget*, const QString&, const QString&) { return path; });
    // Reports the dialog as accepted without running it, so the export goes ahead with the options
    // the dialog starts with.
    SetRecordTableDialogRunner([](QDialog*) { return int(QDialog::Accepted); });
    widget->TagRecords({9, 2, 5}, true);
    const int column = widget->Model()->ColumnOfProperty(PropertyCodeRecordNumber);
    widget->View()->sortByColumn(column, Qt::DescendingOrder);
    // The export must not begin until the descending order is in place, as the order of its lines
    // is what is tested.
    QTRY_COMPARE(widget->OrderedRecords().first(), 12);
    widget->Slot_triggered_ExportTagged();
    // Both hooks are taken away before the file is examined, since a failed check returns at once
    // and the asker refers to a local path.
    SetRecordTableDialogRunner(nullptr);
    SetExportFileNameAsker(nullptr);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty parts are skipped, so a line break at the end of the file does not count as a fifth
    // line.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The heading row, then the tagged animals as listed: I9, I5, I2.
    QCOMPARE(lines.size(), 4);
    QVERIFY2(lines.at(1).contains(QLatin1String("I9")), qPrintable(lines.at(1)));
    QVERIFY2(lines.at(2).contains(QLatin1String("I5")), qPrintable(lines.at(2)));
    QVERIFY2(lines.at(3).contains(QLatin1String("I2")), qPrintable(lines.at(3)));
}

// Supplies main with the application object that widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestRecordSetTableWidget)
#include "tst_recordsettablewidget.moc"

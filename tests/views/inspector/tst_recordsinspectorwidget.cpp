/*
 * Tests how an inspector widget offers panes for a record type, hands the chosen pane its source
 * records and holds them back while locked. One record set with statistics records is built once
 * and shared, while a fresh inspector is made for each test row and dropped after it. Helpers pick
 * a pane or a source through the inspector's combos as a user would, and the tests then read the
 * pane or the controls back. An inspector has to be made before the helpers are called, since they
 * use the member directly.
 */
#include "RecordSetPropertyModel.h"
#include "RecordsInspectorDetailsPane.h"
#include "RecordsInspectorWidget.h"

#include "ViewTestFixture.h"

#include "StatsRecords.h"
#include "WorkProgressPacer.h"

#include "CmnBitArray.h"
#include "CmnLabel.h"
#include "RecordSet.h"

#include <QtTest>

namespace {

// A null combo gives an empty list, as the loop condition tests the pointer before it asks for the
// count.
QStringList ComboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; combo && i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// The names of a pane's named controls, sorted.
QStringList ControlNames(const QWidget* pane)
{
    QStringList names;
    // The search goes through all levels below the pane. Names starting with "qt_" belong to Qt's
    // own inner widgets, so they are left out, and sorting makes the result independent of the
    // order in which the controls were created.
    for (const QWidget* widget : pane->findChildren<QWidget*>()) {
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
            names.append(widget->objectName());
    }
    names.sort();
    return names;
}

} // namespace

class TestRecordsInspectorWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void panesOfEachRecordType_data();
    void panesOfEachRecordType();
    void sourceControls_data();
    void sourceControls();
    void sourceKindsHandTheirRecords_data();
    void sourceKindsHandTheirRecords();
    void lockKeepsThePaneSourceUntilUnlocked();
    void markerReachesThePaneWhateverTheKind();
    void taggedRecordsIgnoredWithoutTaggedSource();
    void singleRecordPaneReleasesTheLock();
    void clearingLeavesNoPanes();
    void panesAreBuiltWhenFirstShown();
    void lateBuiltPaneTakesTheLatestSettings();
    void newDocumentBuildsTheSameControlsAgain();

private:
    // Replaces the inspector member and returns a plain pointer to it. The member keeps ownership,
    // so the pointer is valid until cleanup or the next call.
    CRecordsInspectorWidget* MakeInspector(quint32 mode, ERecordType type);
    // Makes the pane with the key current, as the user would choose it.
    void ChoosePane(const QString& key);
    void ChooseSource(CRecordsInspectorWidget::ESourceKind kind);
    // Null when the record type has no details pane and also while that pane has not been built
    // yet.
    CRecordsInspectorDetailsPane* DetailsPane() const;

    QSharedPointer<CRecordSet> set;
    // Declared after the set so that it is destroyed before it, as members go in reverse order.
    std::unique_ptr<CRecordsInspectorWidget> inspector;
};

void TestRecordsInspectorWidget::initTestCase()
{
    // QSignalSpy stores signal arguments as QVariant, so the pointer type has to be registered
    // before the spy in panesAreBuiltWhenFirstShown can record it.
    qRegisterMetaType<CRecordsInspectorPane*>();
    QString error;
    // All tests share this set, so a test must not change it in a way that another one would
    // notice. If a check in initTestCase fails, Qt Test runs none of the test functions.
    set = ViewTestRecordSet(&error, true);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    CWorkProgressPacer pacer(nullptr);
    QVERIFY(BuildStatsRecords(*set, 1, CCmnBitArray(), false, pacer));
}

void TestRecordsInspectorWidget::cleanup()
{
    // Runs after each data row, also when a check has ended the test early, so no inspector is
    // carried over into the next row.
    inspector.reset();
}

CRecordsInspectorWidget* TestRecordsInspectorWidget::MakeInspector(quint32 mode, ERecordType type)
{
    inspector.reset(new CRecordsInspectorWidget(QStringLiteral("test_inspector"), mode));
    inspector->SetRecordSet(type, set, DocumentGeneralSettings());
    // Shown because the tests check isVisible on panes, which is true for a child only when its
    // window is shown too.
    inspector->show();
    return inspector.get();
}

void TestRecordsInspectorWidget::ChoosePane(const QString& key)
{
    // One index serves the keys, the combo rows and the list of panes, so the three must stay in
    // the same order.
    const int index = inspector->PaneKeys().indexOf(key);
    QVERIFY2(index >= 0, qPrintable(key));
    inspector->PaneCombo()->setCurrentIndex(index);
    // Setting the index from code does not make Qt send activated, which stands for a choice by
    // the user, so the helper sends it itself.
    emit inspector->PaneCombo()->activated(index);
    QCOMPARE(inspector->CurrentPane(), inspector->Panes().at(index));
}

void TestRecordsInspectorWidget::ChooseSource(CRecordsInspectorWidget::ESourceKind kind)
{
    QComboBox* combo = inspector->SourceCombo();
    // The rows on offer depend on the pane and the mode, so the source is found by its item data
    // and not by position. For example, "All Records" is row 2 for the relations pane but row 1
    // for mate recommendations.
    const int index = combo->findData(quint32(kind));
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

CRecordsInspectorDetailsPane* TestRecordsInspectorWidget::DetailsPane() const
{
    // An unknown key gives index -1, for which value() returns a null pointer, and the cast passes
    // null on. A caller can therefore test the result to learn whether the pane exists.
    return qobject_cast<CRecordsInspectorDetailsPane*>(
        inspector->Panes().value(inspector->PaneKeys().indexOf(QStringLiteral("details"))));
}

void TestRecordsInspectorWidget::panesOfEachRecordType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("titles");

    // The litter panes are expected only when the set has litters, and they come right after the
    // families or relations entry, ahead of the panes added in the rows below.
    const bool litters = set->HasLitters();
    QStringList individualKeys{"relations", "individualfamilies"};
    QStringList individualTitles{"Relations", "Families"};
    QStringList familyKeys{"relations"};
    QStringList familyTitles{"Relations"};
    if (litters) {
        individualKeys << "individuallitters";
        individualTitles << "Litters";
        familyKeys << "familylitters";
        familyTitles << "Litters";
    }
    // The stream operator appends to the local list and returns it, so the row gets the shared
    // beginning plus the rest. Keys and titles are matched by position, so a new pane needs an
    // entry at the same place in both.
    QTest::newRow("animals")
        << int(RecordTypeIndividual)
        << (individualKeys << "details" << "corrcharts" << "freqcharts" << "relationshipmatrices" << "foundermetrics"
                           << "foundercontributiondetail"
                           << "foundergenomeuniquenessdetail" << "influentialancestors" << "unknownfounders"
                           << "genediversitymetricspane" << "_materecommendations" << "pedigree")
        << (individualTitles << "Record Details" << "Correlation Chart" << "Frequency Chart" << "Relationship Matrices"
                             << "Founder Metrics - Summary"
                             << "Founder Metrics - Contribution Detail" << "Founder Metrics - Genome Uniqueness Detail"
                             << "Influential Ancestors" << "Unknown Founders" << "Gene Diversity Metrics"
                             << "Mate Recommendations" << "Pedigree");
    QTest::newRow("families") << int(RecordTypeFamily)
                              << (familyKeys << "details" << "corrcharts" << "freqcharts" << "pedigree")
                              << (familyTitles << "Record Details" << "Correlation Chart" << "Frequency Chart"
                                               << "Pedigree");
    // The first pane has the same key as for the other types but another title, so titles cannot
    // be derived from keys alone.
    QTest::newRow("statistics") << int(RecordTypeStats)
                                << QStringList{"relations", "details", "graphs", "corrcharts", "freqcharts"}
                                << QStringList{"Animals Within Period", "Detailed Stats", "Date Plot",
                                               "Correlation Chart", "Frequency Chart"};
}

void TestRecordsInspectorWidget::panesOfEachRecordType()
{
    QFETCH(int, type);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, titles);

    // A statistics listing is made with mode 0, which gives it no source controls.
    MakeInspector(type == RecordTypeStats ? 0u : quint32(CRecordsInspectorWidget::ModeTaggedSource), ERecordType(type));
    QCOMPARE(inspector->PaneKeys(), keys);
    QCOMPARE(ComboTexts(inspector->PaneCombo()), titles);
    QVERIFY(inspector->PaneCombo()->isEnabled());
    // Has to be checked before the loop, which moves the combo away from its first row.
    QCOMPARE(inspector->PaneCombo()->currentIndex(), 0);
    // Each pane as it is chosen, built with the inspector's settings prefix.
    for (const QString& key : keys) {
        ChoosePane(key);
        QVERIFY(inspector->CurrentPane()->SettingsPrefix().startsWith(QStringLiteral("test_inspector_")));
        QVERIFY(inspector->CurrentPane()->isVisible());
    }
    // Panes not yet chosen are null entries in the list, so finding none after the loop shows that
    // each one was built.
    QVERIFY(!inspector->Panes().contains(nullptr));
}

void TestRecordsInspectorWidget::sourceControls_data()
{
    QTest::addColumn<quint32>("mode");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QStringList>("sources");
    QTest::addColumn<bool>("comboEnabled");

    // The first column is the mode: 1 offers the tagged records as a source, 2 has source controls
    // without them, and 0 makes no source controls at all.
    QTest::newRow("tagging listing, relations")
        << 1u << int(RecordTypeIndividual) << "relations"
        << QStringList{"Selected Record", "Tagged Records", "All Records"} << true;
    QTest::newRow("several records but no tagging")
        << 2u << int(RecordTypeIndividual) << "relations" << QStringList{"Selected Record", "All Records"} << true;
    // With one possible source there is nothing to choose, so the combo still shows it but is
    // disabled.
    QTest::newRow("influential ancestors: the tagged records only")
        << 1u << int(RecordTypeIndividual) << "influentialancestors" << QStringList{"Tagged Records"} << false;
    QTest::newRow("mate recommendations: tagged or all")
        << 1u << int(RecordTypeIndividual) << "_materecommendations" << QStringList{"Tagged Records", "All Records"}
        << true;
    QTest::newRow("relationship matrices")
        << 1u << int(RecordTypeIndividual) << "relationshipmatrices"
        << QStringList{"Selected Record", "Tagged Records", "All Records"} << true;
    QTest::newRow("pedigree: the selected record only")
        << 1u << int(RecordTypeIndividual) << "pedigree" << QStringList{"Selected Record"} << false;
    // In the rows with mode 0 the test returns before it compares the sources or the enabled
    // state, so those two columns have no effect there.
    QTest::newRow("no source controls") << 0u << int(RecordTypeIndividual) << "relations" << QStringList() << false;
    QTest::newRow("statistics listing") << 0u << int(RecordTypeStats) << "details" << QStringList() << false;
}

void TestRecordsInspectorWidget::sourceControls()
{
    QFETCH(quint32, mode);
    QFETCH(int, type);
    QFETCH(QString, pane);
    QFETCH(QStringList, sources);
    QFETCH(bool, comboEnabled);

    MakeInspector(mode, ERecordType(type));
    ChoosePane(pane);
    // The combo, the lock and the label exist together or not at all, and the mode alone decides
    // it.
    QCOMPARE(inspector->SourceCombo() != nullptr, mode != 0);
    QCOMPARE(inspector->LockCheckBox() != nullptr, mode != 0);
    QCOMPARE(inspector->OfLabel() != nullptr, mode != 0);
    if (!inspector->SourceCombo()) {
        // Without a combo the inspector still has a source kind, the selected record.
        QCOMPARE(inspector->CurrentSourceKind(), CRecordsInspectorWidget::SourceSelectedRecord);
        return;
    }
    QCOMPARE(inspector->OfLabel()->text(), QStringLiteral(" of "));
    QCOMPARE(ComboTexts(inspector->SourceCombo()), sources);
    QCOMPARE(inspector->SourceCombo()->isEnabled(), comboEnabled);
    // Locking makes sense only where the source could change kind, so it needs two entries or
    // more: mate recommendations with two can be locked, the pedigree with one cannot.
    QCOMPARE(inspector->LockCheckBox()->isEnabled(), sources.size() >= 2);
    QCOMPARE(inspector->LockCheckBox()->text(), QStringLiteral("Lock"));
}

void TestRecordsInspectorWidget::sourceKindsHandTheirRecords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint32>("selected");
    QTest::addColumn<QVector<qint32>>("expected");

    // The kind is the number behind the source enum: 0 for the selected record, 1 for the tagged
    // ones, 2 for all listed ones.
    QTest::newRow("selected record") << 0 << 4 << QVector<qint32>{4};
    // A selected record of 0 means none, and the pane must then get an empty list and not a list
    // holding 0.
    QTest::newRow("no selected record: an empty source") << 0 << 0 << QVector<qint32>();
    // The ids are deliberately not in numeric order, so a pane that received them sorted would
    // fail.
    QTest::newRow("tagged records, in listing order") << 1 << 4 << QVector<qint32>{9, 2, 13};
    QTest::newRow("all listed records") << 2 << 4 << QVector<qint32>{13, 12, 11, 1};
}

void TestRecordsInspectorWidget::sourceKindsHandTheirRecords()
{
    QFETCH(int, kind);
    QFETCH(qint32, selected);
    QFETCH(QVector<qint32>, expected);

    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    ChoosePane(QStringLiteral("details"));
    // All three sources are filled before one is chosen, and with different ids, so the result
    // shows that the kind alone picks the list and that records set earlier are kept for a later
    // choice.
    inspector->SetTaggedRecords({9, 2, 13});
    inspector->SetListedRecords({13, 12, 11, 1});
    inspector->SetSelectedRecord(selected);
    ChooseSource(CRecordsInspectorWidget::ESourceKind(kind));
    QCOMPARE(DetailsPane()->SourceRecords(), expected);
}

void TestRecordsInspectorWidget::lockKeepsThePaneSourceUntilUnlocked()
{
    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    ChoosePane(QStringLiteral("details"));
    inspector->SetSelectedRecord(3);
    // A real click is used so that the check box's own signals drive the lock.
    QTest::mouseClick(inspector->LockCheckBox(), Qt::LeftButton);
    QVERIFY(inspector->IsLocked());
    QVERIFY(!inspector->SourceCombo()->isEnabled());

    inspector->SetSelectedRecord(5);
    inspector->SetMarkerRecord(6);
    // While locked, the pane keeps record 3 and has no marker, shown as 0, although the inspector
    // has been given 5 and 6.
    QCOMPARE(DetailsPane()->SourceRecords(), QVector<qint32>{3});
    QCOMPARE(DetailsPane()->MarkerRecord(), 0);

    QTest::mouseClick(inspector->LockCheckBox(), Qt::LeftButton);
    QVERIFY(!inspector->IsLocked());
    QVERIFY(inspector->SourceCombo()->isEnabled());
    // The changes made during the lock were held back and not lost: unlocking hands over the
    // latest selection and marker without another call.
    QCOMPARE(DetailsPane()->SourceRecords(), QVector<qint32>{5});
    QCOMPARE(DetailsPane()->MarkerRecord(), 6);
}

void TestRecordsInspectorWidget::markerReachesThePaneWhateverTheKind()
{
    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    ChoosePane(QStringLiteral("details"));
    for (auto kind : {CRecordsInspectorWidget::SourceTaggedRecords, CRecordsInspectorWidget::SourceAllRecords}) {
        ChooseSource(kind);
        // The marker differs for each kind, 7 for the tagged records and 8 for all records, so a
        // value left from the previous round cannot pass the check.
        inspector->SetMarkerRecord(int(kind) + 6);
        QCOMPARE(DetailsPane()->MarkerRecord(), int(kind) + 6);
    }
}

void TestRecordsInspectorWidget::taggedRecordsIgnoredWithoutTaggedSource()
{
    MakeInspector(CRecordsInspectorWidget::ModeSourceControls, RecordTypeIndividual);
    ChoosePane(QStringLiteral("details"));
    inspector->SetTaggedRecords({1, 2});
    ChooseSource(CRecordsInspectorWidget::SourceAllRecords);
    // Set after the source was chosen, so this also covers a new listing reaching the current pane
    // at once.
    inspector->SetListedRecords({7});
    QCOMPARE(DetailsPane()->SourceRecords(), QVector<qint32>{7});
    // findData returns -1 when no row has the value, so the tagged source is not on offer in this
    // mode.
    QCOMPARE(inspector->SourceCombo()->findData(quint32(CRecordsInspectorWidget::SourceTaggedRecords)), -1);
}

void TestRecordsInspectorWidget::singleRecordPaneReleasesTheLock()
{
    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    ChoosePane(QStringLiteral("details"));
    ChooseSource(CRecordsInspectorWidget::SourceAllRecords);
    QTest::mouseClick(inspector->LockCheckBox(), Qt::LeftButton);
    QVERIFY(inspector->IsLocked());

    // The pedigree takes one source kind only, so the lock on "All Records" cannot stay. It is
    // released and its box unchecked, and both controls are disabled.
    ChoosePane(QStringLiteral("pedigree"));
    QCOMPARE(ComboTexts(inspector->SourceCombo()), QStringList{"Selected Record"});
    QVERIFY(!inspector->IsLocked());
    QVERIFY(!inspector->LockCheckBox()->isChecked());
    QVERIFY(!inspector->LockCheckBox()->isEnabled());
    QVERIFY(!inspector->SourceCombo()->isEnabled());

    // Back on a pane of several records, the kind chosen before is gone: the selected record again.
    ChoosePane(QStringLiteral("details"));
    QCOMPARE(inspector->CurrentSourceKind(), CRecordsInspectorWidget::SourceSelectedRecord);
    QVERIFY(inspector->SourceCombo()->isEnabled());
}

void TestRecordsInspectorWidget::clearingLeavesNoPanes()
{
    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    inspector->SetSelectedRecord(2);
    // A null set clears the inspector: panes, results and combo rows go, while the source controls
    // stay in place but disabled.
    inspector->SetRecordSet(RecordTypeIndividual, QSharedPointer<CRecordSet>(), DocumentGeneralSettings());
    QVERIFY(inspector->Panes().isEmpty());
    QVERIFY(!inspector->CurrentPane());
    QCOMPARE(inspector->CurrentResultsRecordType(), RecordTypeNone);
    QVERIFY(inspector->CurrentResultsIds().isEmpty());
    QCOMPARE(inspector->PaneCombo()->count(), 0);
    QVERIFY(!inspector->PaneCombo()->isEnabled());
    QVERIFY(!inspector->SourceCombo()->isEnabled());
    QVERIFY(!inspector->LockCheckBox()->isEnabled());
    QVERIFY(!inspector->OfLabel()->isEnabled());
}


void TestRecordsInspectorWidget::panesAreBuiltWhenFirstShown()
{
    // Made by hand and not by MakeInspector, because the spy must be connected before SetRecordSet
    // builds the first pane.
    inspector.reset(new CRecordsInspectorWidget(QStringLiteral("test_inspector"),
                                                CRecordsInspectorWidget::ModeTaggedSource));
    QSignalSpy built(inspector.get(), &CRecordsInspectorWidget::SignalPaneBuilt);
    inspector->SetRecordSet(RecordTypeIndividual, set, DocumentGeneralSettings());
    inspector->show();
    // Only the first pane is there; the combo lists them all.
    QCOMPARE(built.count(), 1);
    QCOMPARE(built.at(0).at(0).value<CRecordsInspectorPane*>(), inspector->CurrentPane());
    QCOMPARE(inspector->Panes().size(), inspector->PaneCombo()->count());
    // The list has one entry for each combo row from the start, null until that pane is built, so
    // all but one are null here.
    QCOMPARE(inspector->Panes().count(nullptr), inspector->Panes().size() - 1);

    inspector->SetSelectedRecord(4);
    ChoosePane(QStringLiteral("details"));
    QCOMPARE(built.count(), 2);
    QCOMPARE(built.at(1).at(0).value<CRecordsInspectorPane*>(), inspector->CurrentPane());
    // The new pane has the source at once; the first one, shown again, is the same pane.
    QCOMPARE(DetailsPane()->SourceRecords(), QVector<qint32>{4});
    CRecordsInspectorPane* first = inspector->Panes().at(0);
    // Home moves the combo to its first row through Qt's key handling, which covers a choice by
    // keyboard as well.
    QTest::keyClick(inspector->PaneCombo(), Qt::Key_Home);
    QCOMPARE(inspector->CurrentPane(), first);
    QVERIFY(first->isVisible());
    QVERIFY(!DetailsPane()->isVisible());
    // Still two builds: going back to a pane shows the existing one again.
    QCOMPARE(built.count(), 2);
}

void TestRecordsInspectorWidget::lateBuiltPaneTakesTheLatestSettings()
{
    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    PreferenceAndHighlightSettings preferences;
    preferences.preferences.percentageDecimals = 4;
    // Flipping a flag makes these settings differ from the defaults whatever those are, so a pane
    // that was built with defaults would fail below.
    preferences.preferences.preciseRelationDescriptions = !preferences.preferences.preciseRelationDescriptions;
    inspector->ApplyPreferences(preferences);
    DocumentGeneralSettings general;
    general.InbreedingGens = 5;
    general.Median = !general.Median;
    inspector->ApplyDocumentSettings(general);
    // Makes sure the pane does not exist yet. Otherwise the test would cover the update of an
    // existing pane and not the settings given to a new one.
    QVERIFY(!DetailsPane());

    ChoosePane(QStringLiteral("details"));
    QVERIFY(DetailsPane());
    QVERIFY(DetailsPane()->Model()->Settings() == preferences);
    QVERIFY(DetailsPane()->DocumentGeneral() == general);
}

// A pane built for a new document has the controls that the same pane had for the one before.
void TestRecordsInspectorWidget::newDocumentBuildsTheSameControlsAgain()
{
    MakeInspector(CRecordsInspectorWidget::ModeTaggedSource, RecordTypeIndividual);
    QMap<QString, QStringList> names;
    for (const QString& key : inspector->PaneKeys()) {
        ChoosePane(key);
        names.insert(key, ControlNames(inspector->CurrentPane()));
        // An empty list would make the later comparison pass without proving anything.
        QVERIFY2(!names.value(key).isEmpty(), qPrintable(key));
    }
    // Giving even the same set again starts afresh: the old panes are gone, the first one is built
    // and current, and the others are null until chosen.
    inspector->SetRecordSet(RecordTypeIndividual, set, DocumentGeneralSettings());
    QCOMPARE(inspector->Panes().count(nullptr), inspector->Panes().size() - 1);
    QCOMPARE(inspector->PaneCombo()->currentIndex(), 0);
    QCOMPARE(ControlNames(inspector->CurrentPane()), names.value(inspector->PaneKeys().at(0)));
    for (const QString& key : inspector->PaneKeys()) {
        ChoosePane(key);
        QCOMPARE(ControlNames(inspector->CurrentPane()), names.value(key));
    }
}

// The moc file has to be included here because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestRecordsInspectorWidget)
#include "tst_recordsinspectorwidget.moc"

/*
 * Tests the document settings dialog from its controls to the open document. Most tests put values
 * in `dialog.current`, load them into the tabs with BuildAndLoad, change controls found by object
 * name and read the result back with ExchangeAllTabs(true), without running the dialog. Others go
 * through a main window, where the edit is either made in the running dialog or replaced by a
 * function, to see how the document, its tabs and its defaults respond. The recompute rules are
 * also called directly with pairs of settings. Each test starts from cleared settings and a
 * responder that notes message boxes in `messages` and answers them with `answer`.
 */
#include "../AppTestMessageBoxes.h"
#include "../AppTestSetup.h"
#include "../../cmn/app/CmnModalAnswerer.h"

#include "DocumentGeneralSettingsTabs.h"
#include "DocumentIndividualRoleSettingsTab.h"
#include "DocumentMatingValuesSettingsTabs.h"
#include "DocumentSettingsDialog.h"
#include "DocumentSettingsRecompute.h"
#include "MainWindow.h"
#include "MainWindowPanes.h"
#include "RunMain.h"

#include "CmnAppInfo.h"
#include "CmnRunApplication.h"
#include "CmnControls.h"
#include "CmnMessageBox.h"
#include "CmnSetup.h"
#include "RecordSet.h"
#include "WorkTasks.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

constexpr int kAnimals = 200;

// The dialog built and loaded as Exec would, without running it.
void BuildAndLoad(CDocumentSettingsDialog& dialog)
{
    // The controls must exist before they are filled. The argument gives the direction: false
    // copies `dialog.current` into the controls, true copies the controls back, so a test sets its
    // starting values before calling this.
    dialog.BuildDialog();
    QVERIFY(dialog.ExchangeAllTabs(false));
}

// Finds a control by type and object name together, since one name can serve two controls:
// "AssumeDeadAtAge" is both a spin box and a combo box. The result is null when the tab has no
// such control.
template <typename T>
T* Control(QWidget* tab, const char* name)
{
    return tab->findChild<T*>(QLatin1String(name));
}

// The main window with the dialog replaced by an edit of the settings.
class CEditingMainWindow : public CMainWindow
{
public:
    // Changes the settings in place; returning true stands for OK and false for Cancel. While it
    // is empty, the real dialog runs.
    std::function<bool(DocumentSettings*)> edit;
    // Counts the calls, accepted or cancelled, so a test can tell "nothing changed" from "the
    // editor was not reached".
    int edits = 0;

protected:
    bool EditDocumentSettings(DocumentSettings* current, const DocumentSettings& defaults) override
    {
        ++edits;
        return edit ? edit(current) : CMainWindow::EditDocumentSettings(current, defaults);
    }
};

// Counts the "Adjusting" progress dialogs made while it lives.
class CAdjustingWatcher : public QObject
{
public:
    // A filter on the application object sees the events of other objects too, so the dialog need
    // not be known beforehand. The application must exist by then.
    CAdjustingWatcher() { qApp->installEventFilter(this); }
    ~CAdjustingWatcher() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    // Recognises a dialog by the moment it is given its title. Qt sends this event after storing
    // the new title, so windowTitle() already returns it here. Returning false lets the event go
    // on to its receiver.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::WindowTitleChange) {
            auto* widget = qobject_cast<QWidget*>(object);
            if (widget && widget->windowTitle() == QLatin1String("Adjusting"))
                ++count;
        }
        return false;
    }
};

// True only when the file opened and took all the bytes. It is opened without text translation, so
// "\r\n" in a test row reaches the file unchanged; closing happens when `file` goes out of scope.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// The test slots run in the order declared, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without it.
class TestDocumentSettingsDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void inbreedingGenerationsRoundTrip_data();
    void inbreedingGenerationsRoundTrip();
    void generalSpinBoxes();
    void computeFlagsRoundTrip();
    void matingLimitsArePercent();
    void hiddenChoicesKeepTheirBits_data();
    void hiddenChoicesKeepTheirBits();
    void tabSpecificChoices();
    void enableStatsGreysOutTheOthers();
    void everyControlHasItsWhatsThis();
    void recomputeForGeneralSettings_data();
    void recomputeForGeneralSettings();
    void recomputeForMatingValues();
    void kvWeightsFileLoad_data();
    void kvWeightsFileLoad();
    void useDefaultsClosesAcceptedWithTheDefaults();
    void noDocumentEditsTheDefaults();
    void acceptingWithoutChangeDoesNoWork();
    void kvTextChangeMarksTheDocument();
    void disabledCurrentTabGivesWayToTheFirstEnabled_data();
    void disabledCurrentTabGivesWayToTheFirstEnabled();

private:
    // A member, so that the folder outlives all the tests and goes with the test object.
    QTemporaryDir settingsDir;
    // The responder installed in init holds pointers to this list and to `answer`, so a test may
    // change `answer` at any time and the next box follows it.
    QStringList messages;
    int answer = QMessageBox::No;
};

void TestDocumentSettingsDialog::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    // Redirects QSettings to the test's folder; it has to come before the first QSettings is made,
    // as init clears whatever store is in force.
    SetUpProgramForTest(settingsDir.path());
    // Loaded once, before any dialog is built; everyControlHasItsWhatsThis expects the texts on
    // the controls.
    CmnLoadWhatsThisDefinitions(QStringLiteral(":/WhatsThisDefs.txt"));
}

void TestDocumentSettingsDialog::init()
{
    // Without this, settings stored by one test would be the starting point of the next.
    QSettings().clear();
    messages.clear();
    answer = QMessageBox::No;
    CreateProcessRecords();
    AnswerMessageBoxes(&messages, &answer);
}

void TestDocumentSettingsDialog::cleanup()
{
    // Takes the responder away before the next init installs its own, so no box is answered
    // between tests.
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

// `stored` is loaded and must read as `shown`; `typed` is then entered, where -1 means the box is
// left alone; `saved` is what must come back.
void TestDocumentSettingsDialog::inbreedingGenerationsRoundTrip_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("saved");
    QTest::newRow("all") << -1 << "All" << -1 << -1;
    // Any negative depth stands for all generations and is normalised on the way back: -7 is shown
    // as "All" and saved as -1 though nobody touched the box.
    QTest::newRow("other negative") << -7 << "All" << -1 << -1;
    // Inside the box "All" is the value 0, which is saved as -1, not as 0.
    QTest::newRow("all chosen") << 16 << "16" << 0 << -1;
    QTest::newRow("a depth") << -1 << "All" << 5 << 5;
}

void TestDocumentSettingsDialog::inbreedingGenerationsRoundTrip()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, typed);
    QFETCH(int, saved);
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    dialog.current.general.InbreedingGens = stored;
    BuildAndLoad(dialog);
    auto* box = Control<QSpinBox>(dialog.GeneralTab(), "InbreedingGens");
    QVERIFY(box);
    QCOMPARE(box->text(), shown);
    // Zero is a real entry here, so only negative values skip the typing.
    if (typed >= 0)
        box->setValue(typed);
    QVERIFY(dialog.ExchangeAllTabs(true));
    QCOMPARE(dialog.current.general.InbreedingGens, saved);
}

void TestDocumentSettingsDialog::generalSpinBoxes()
{
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    dialog.current.general.LargeBufferSize = 0;
    dialog.current.general.AssumeDeadAtAge = 18;
    // Unit 1 must appear as "Months". The entry whose data is 0 is picked further down, so the
    // saved unit changes while the age of 18 stays.
    dialog.current.general.AssumeDeadAtAgeUnit = 1;
    dialog.current.general.MatrixDataRepresentation = 2;
    BuildAndLoad(dialog);
    QWidget* tab = dialog.GeneralTab();
    auto* geneDrop = Control<QSpinBox>(tab, "GeneDropAnalysis");
    QCOMPARE(geneDrop->singleStep(), 1000);
    // Nothing was set for this field, so 5000 is its default; one step of 1000 then gives 6000.
    QCOMPARE(geneDrop->value(), 5000);
    geneDrop->stepBy(1);
    QCOMPARE(geneDrop->value(), 6000);
    geneDrop->setValue(1);
    // The box holds values to its minimum: 1 becomes 1000, and that is also the value saved below.
    QCOMPARE(geneDrop->value(), 1000);
    QCOMPARE(Control<QSpinBox>(tab, "LargeBufferSize")->value(), 0);
    QCOMPARE(Control<QSpinBox>(tab, "AssumeDeadAtAge")->value(), 18);
    auto* unit = Control<QComboBox>(tab, "AssumeDeadAtAge");
    QCOMPARE(unit->currentText(), QStringLiteral("Months"));
    QCOMPARE(Control<QComboBox>(tab, "MatrixDataRepresentation")->currentText(), QStringLiteral("Integer"));
    // Picks the entry by its stored data rather than by position, so the order of the list does
    // not matter.
    unit->setCurrentIndex(unit->findData(0));
    Control<QCheckBox>(tab, "EnableLitterRecords")->setChecked(false);
    QVERIFY(dialog.ExchangeAllTabs(true));
    const DocumentGeneralSettings& saved = dialog.current.general;
    QCOMPARE(saved.GeneDropAnalysis, 1000);
    QCOMPARE(saved.LargeBufferSize, 0);
    QCOMPARE(saved.AssumeDeadAtAge, quint16(18));
    QCOMPARE(saved.AssumeDeadAtAgeUnit, quint8(0));
    QCOMPARE(saved.MatrixDataRepresentation, 2u);
    QVERIFY(!saved.EnableLitterRecords);
    // Clearing the litter box must leave its neighbour flag as it was.
    QVERIFY(saved.EnableFamilyRecords);
}

void TestDocumentSettingsDialog::computeFlagsRoundTrip()
{
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    BuildAndLoad(dialog);
    QWidget* tab = dialog.ComputeTab();
    const QList<QCheckBox*> boxes = tab->findChildren<QCheckBox*>();
    // Only eight flags are compared below, so this count is what notices a box added to or missing
    // from the tab.
    QCOMPARE(boxes.size(), 14);
    // Every box inverted reaches every flag inverted.
    for (QCheckBox* box : boxes)
        box->setChecked(!box->isChecked());
    QVERIFY(dialog.ExchangeAllTabs(true));
    // Serves as the starting point of the comparison because this dialog's settings were not
    // changed before loading.
    const DocumentGeneralSettings defaults;
    const DocumentGeneralSettings& g = dialog.current.general;
    QCOMPARE(g.PedigreeMetrics, !defaults.PedigreeMetrics);
    QCOMPARE(g.AncestralInbreeding, !defaults.AncestralInbreeding);
    QCOMPARE(g.GenerationNumbersAvgParents, !defaults.GenerationNumbersAvgParents);
    QCOMPARE(g.GenerationNumbersMaxParents, !defaults.GenerationNumbersMaxParents);
    QCOMPARE(g.UseSampleMean, !defaults.UseSampleMean);
    QCOMPARE(g.CoefficientOfVariability, !defaults.CoefficientOfVariability);
    QCOMPARE(g.Median, !defaults.Median);
    QCOMPARE(g.Mean, !defaults.Mean);
    // The ampersand marks the keyboard shortcut and is removed, so that the wording is compared
    // without regard to which letter has it.
    QCOMPARE(Control<QCheckBox>(tab, "Median")->text().remove(QLatin1Char('&')), QStringLiteral("Compute medians"));
}

void TestDocumentSettingsDialog::matingLimitsArePercent()
{
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    BuildAndLoad(dialog);
    QWidget* tab = dialog.MatingValuesTab();
    // Both limit boxes have the same object name and are told apart by position: the first is
    // saved to offspringInbreedingLimit, the second to puLimit.
    const QList<QDoubleSpinBox*> limits = tab->findChildren<QDoubleSpinBox*>(QStringLiteral("CompositeLimits"));
    QCOMPARE(limits.size(), 2);
    QCOMPARE(limits.at(0)->value(), 10.0);
    QVERIFY(limits.at(0)->text().contains(QStringLiteral("10.0")));
    QVERIFY(limits.at(0)->text().contains(QLatin1Char('%')));
    // Below the minimum of one percent, so the box takes 1.0, which is saved as the fraction 0.01.
    // In the same way 25.0 is saved as 0.25.
    limits.at(0)->setValue(0.0);
    QCOMPARE(limits.at(0)->value(), 1.0);
    limits.at(1)->setValue(25.0);
    const QList<QDoubleSpinBox*> weights = tab->findChildren<QDoubleSpinBox*>(QStringLiteral("CompositeWeights"));
    QCOMPARE(weights.size(), 8);
    // The first weight box is the offspring GD delta weight.
    QCOMPARE(weights.at(0)->value(), 7.0);
    weights.at(0)->setValue(2.5);
    QVERIFY(dialog.ExchangeAllTabs(true));
    QCOMPARE(dialog.current.matingValues.offspringInbreedingLimit, 0.01);
    QCOMPARE(dialog.current.matingValues.puLimit, 0.25);
    QCOMPARE(dialog.current.matingValues.offspringGDDeltaWeight, 2.5);
    // A weight whose box was not touched comes back with its default.
    QCOMPARE(dialog.current.matingValues.parentalGUWeight, 4.0);
}

void TestDocumentSettingsDialog::hiddenChoicesKeepTheirBits_data()
{
    // The two extremes catch both errors: with all bits set, a hidden bit that got cleared would
    // show; with none set, a hidden bit that got set would.
    QTest::addColumn<quint32>("mask");
    QTest::newRow("all set") << 0xFFFFFFFFu;
    QTest::newRow("none set") << 0u;
}

void TestDocumentSettingsDialog::hiddenChoicesKeepTheirBits()
{
    QFETCH(quint32, mask);
    // A record set without external identifiers, dates, deaths or user fields.
    const auto bare = QSharedPointer<CRecordSet>::create();
    // An empty record set offers none of the data-dependent choices. With no record set at all the
    // result is 62, that is 2 + 4 + 8 + 16 + 32, five flags set.
    QCOMPARE(CDocumentSettingsDialog::RecordFlags(bare.data()), 0u);
    QCOMPARE(CDocumentSettingsDialog::RecordFlags(nullptr), 62u);
    CDocumentSettingsDialog dialog(bare, nullptr);
    dialog.current.mainListRoles = mask;
    BuildAndLoad(dialog);
    CDocumentIndividualRoleSettingsTab* tab = dialog.RoleTab(0);
    // Enable and Blood are missing for a different reason from the rest: they belong to the stats
    // and relation tabs, whatever the document holds.
    for (quint32 hidden : {DocumentRoleExternalID, DocumentRoleLitterCount, DocumentRoleDateOfBirth,
                           DocumentRoleAgeIfLiving, DocumentRoleDateOfDeath, DocumentRoleAgeAtDeath,
                           DocumentRoleGenerationalAges, DocumentRoleUserFields, DocumentRoleEnable, DocumentRoleBlood})
        QVERIFY2(!tab->CheckBoxOfBit(hidden), qPrintable(QString::number(hidden, 16)));
    // Looks for the widget itself, so a box that exists but is not registered under its bit would
    // be found too.
    QVERIFY(!Control<QCheckBox>(tab, "ExternalID"));
    QCheckBox* sibs = tab->CheckBoxOfBit(DocumentRoleSibCounts);
    QVERIFY(sibs);
    QCOMPARE(sibs->isChecked(), mask != 0);
    // Flips one visible choice, so the saved mask must differ from the loaded one in exactly that
    // bit: from 0 it becomes DocumentRoleSibCounts alone, from all ones everything but that bit.
    sibs->setChecked(mask == 0);
    QVERIFY(dialog.ExchangeAllTabs(true));
    QCOMPARE(dialog.current.mainListRoles, mask ^ DocumentRoleSibCounts);
}

void TestDocumentSettingsDialog::tabSpecificChoices()
{
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    BuildAndLoad(dialog);
    QStringList labels;
    for (int i = 0; i < dialog.TabWidget()->count(); ++i)
        labels << dialog.TabWidget()->tabText(i);
    QCOMPARE(labels, QStringList({"General", "Compute", "Main Columns", "Relation Columns", "Stats Columns",
                                  "Mating Values", "KV Weights", "ToolTips"}));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Document Settings"));
    // RoleTab counts the role tabs only: 0 is main, 1 relation and 2 stats, which stand at
    // positions 2, 3 and 4 of the tab widget. Each comparison checks both that the choice is on
    // its own tab and that it is absent from the other three.
    for (int i = 0; i < 4; ++i) {
        CDocumentIndividualRoleSettingsTab* tab = dialog.RoleTab(i);
        QCOMPARE(tab->CheckBoxOfBit(DocumentRoleEnable) != nullptr, i == 2);
        QCOMPARE(tab->CheckBoxOfBit(DocumentRoleKinshipCoefficient) != nullptr, i == 1);
        QCOMPARE(tab->CheckBoxOfBit(DocumentRoleOccurrences) != nullptr, i == 1);
        // Without a document every choice of the document's data is offered.
        QVERIFY(tab->CheckBoxOfBit(DocumentRoleExternalID));
        QVERIFY(tab->CheckBoxOfBit(DocumentRoleUserFields));
        QVERIFY(tab->CheckBoxOfBit(DocumentRoleAgeAtDeath));
    }
    QCOMPARE(dialog.RoleTab(2)->CheckBoxOfBit(DocumentRoleEnable)->text().remove(QLatin1Char('&')),
             QStringLiteral("Enable stats tab"));
}

void TestDocumentSettingsDialog::enableStatsGreysOutTheOthers()
{
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    dialog.current.statsRoles = DocumentRoleEnable | DocumentRoleMinMaxTimes;
    BuildAndLoad(dialog);
    CDocumentIndividualRoleSettingsTab* tab = dialog.RoleTab(2);
    QCheckBox* enable = tab->CheckBoxOfBit(DocumentRoleEnable);
    QCheckBox* times = tab->CheckBoxOfBit(DocumentRoleMinMaxTimes);
    QVERIFY(times->isEnabled());
    // A real click, so the box's own signals are exercised. It lands near the left edge, on the
    // indicator, because a check box ignores clicks beyond its indicator and label.
    QTest::mouseClick(enable, Qt::LeftButton, {}, QPoint(4, enable->height() / 2));
    QVERIFY(!enable->isChecked());
    // The enabling box itself must stay usable, or the tab could not be switched on again.
    for (QCheckBox* box : tab->findChildren<QCheckBox*>())
        QCOMPARE(box->isEnabled(), box == enable);
    // Greying out must not clear the choices: only the Enable bit leaves the saved mask, so
    // switching the tab on again brings back the same columns.
    QVERIFY(times->isChecked());
    QVERIFY(dialog.ExchangeAllTabs(true));
    QCOMPARE(dialog.current.statsRoles, quint32(DocumentRoleMinMaxTimes));
    // Loaded cleared, the others come up greyed out.
    CDocumentSettingsDialog second(nullptr, nullptr);
    second.current.statsRoles = DocumentRoleMinMaxTimes;
    BuildAndLoad(second);
    QVERIFY(!second.RoleTab(2)->CheckBoxOfBit(DocumentRoleMinMaxTimes)->isEnabled());
    // The main tab has no enabling box, so the same choice stays available there.
    QVERIFY(second.RoleTab(0)->CheckBoxOfBit(DocumentRoleMinMaxTimes)->isEnabled());
}

void TestDocumentSettingsDialog::everyControlHasItsWhatsThis()
{
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    BuildAndLoad(dialog);
    for (CCmnTab* tab : dialog.Tabs()) {
        QVERIFY(tab->HasHelp());
        // The two parts are joined without adding a separator, so the directory macro or the page
        // name must supply it.
        QVERIFY2(QFile::exists(QStringLiteral(BRINDLOW_HELP_SOURCE_DIR) + tab->HelpPageName()),
                 qPrintable(tab->HelpPageName()));
        int named = 0;
        for (QWidget* control : tab->findChildren<QWidget*>()) {
            // Unnamed widgets are layout helpers or labels here, and names beginning with "qt_"
            // belong to the inner parts of Qt's own widgets, such as the line edit of a spin box;
            // neither is asked for a text.
            if (control->objectName().isEmpty() || control->objectName().startsWith(QLatin1String("qt_")))
                continue;
            ++named;
            QVERIFY2(!control->whatsThis().isEmpty(),
                     qPrintable(tab->HelpPageName() + QLatin1Char(':') + control->objectName()));
        }
        // Without this a tab with no named controls would pass, as the loop would have checked
        // nothing.
        QVERIFY(named > 0);
    }
    // The relation tab's own choices have theirs too.
    QVERIFY(!dialog.RoleTab(1)->CheckBoxOfBit(DocumentRoleBlood)->whatsThis().isEmpty());
}

void TestDocumentSettingsDialog::recomputeForGeneralSettings_data()
{
    // `field` names the single setting to change and `pairs` is the expected length of the list;
    // the two flags are the function's other outputs.
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("pairs");
    QTest::addColumn<bool>("recomputeAll");
    QTest::addColumn<bool>("dropCache");
    QTest::newRow("nothing") << "" << 0 << false << false;
    // 19 is one pair that stands alone plus six codes for each of three record types: 1 + 6 * 3.
    QTest::newRow("inbreeding generations") << "InbreedingGens" << 19 << false << false;
    QTest::newRow("assume dead at age") << "AssumeDeadAtAge" << 0 << true << false;
    QTest::newRow("its unit") << "AssumeDeadAtAgeUnit" << 0 << true << false;
    QTest::newRow("dead if unknown") << "AssumeDeadIfOtherwiseUnknown" << 0 << true << false;
    QTest::newRow("large buffer") << "LargeBufferSize" << 0 << false << true;
    QTest::newRow("gene drop") << "GeneDropAnalysis" << 7 << false << false;
    QTest::newRow("uniqueness") << "GenomeUniquenessThreshold" << 7 << false << false;
    QTest::newRow("matrix") << "MatrixDataRepresentation" << 0 << false << true;
    // A change of a statistics choice asks for everything to be recomputed through the flag, so
    // the list stays empty.
    for (const char* stat : {"UseSampleMean", "MinMax", "Median", "Mean", "Mode", "StandardDeviation", "Variance",
                             "CoefficientOfVariability"})
        QTest::newRow(stat) << stat << 0 << true << false;
    // Changing one of these is expected to ask for nothing here: no pairs and neither flag.
    for (const char* flag : {"PedigreeMetrics", "AncestralInbreeding", "EnableFamilyRecords", "EnableLitterRecords"})
        QTest::newRow(flag) << flag << 0 << false << false;
}

void TestDocumentSettingsDialog::recomputeForGeneralSettings()
{
    QFETCH(QString, field);
    QFETCH(int, pairs);
    QFETCH(bool, recomputeAll);
    QFETCH(bool, dropCache);
    const DocumentGeneralSettings current;
    DocumentGeneralSettings edited;
    // Each function changes one field of `edited` to a value other than its default. They capture
    // it by reference, and only the one named by the row is called.
    const QHash<QString, std::function<void()>> changes = {
        {"InbreedingGens", [&] { edited.InbreedingGens = -1; }},
        {"AssumeDeadAtAge", [&] { edited.AssumeDeadAtAge = 12; }},
        {"AssumeDeadAtAgeUnit", [&] { edited.AssumeDeadAtAgeUnit = 1; }},
        {"AssumeDeadIfOtherwiseUnknown", [&] { edited.AssumeDeadIfOtherwiseUnknown = true; }},
        {"LargeBufferSize", [&] { edited.LargeBufferSize = 0; }},
        {"GeneDropAnalysis", [&] { edited.GeneDropAnalysis = 6000; }},
        {"GenomeUniquenessThreshold", [&] { edited.GenomeUniquenessThreshold = 3; }},
        {"MatrixDataRepresentation", [&] { edited.MatrixDataRepresentation = 0; }},
        {"UseSampleMean", [&] { edited.UseSampleMean = true; }},
        {"MinMax", [&] { edited.MinMax = false; }},
        {"Median", [&] { edited.Median = true; }},
        {"Mean", [&] { edited.Mean = false; }},
        {"Mode", [&] { edited.Mode = true; }},
        {"StandardDeviation", [&] { edited.StandardDeviation = false; }},
        {"Variance", [&] { edited.Variance = true; }},
        {"CoefficientOfVariability", [&] { edited.CoefficientOfVariability = true; }},
        {"PedigreeMetrics", [&] { edited.PedigreeMetrics = false; }},
        {"AncestralInbreeding", [&] { edited.AncestralInbreeding = true; }},
        {"EnableFamilyRecords", [&] { edited.EnableFamilyRecords = false; }},
        {"EnableLitterRecords", [&] { edited.EnableLitterRecords = false; }},
    };
    if (!field.isEmpty()) {
        // Catches a row whose name has no entry in the table.
        QVERIFY(changes.contains(field));
        changes.value(field)();
        // Guards the row itself: should a default ever become equal to the value set above, the
        // row would compare two equal settings and test nothing.
        QVERIFY(edited != current);
    }
    bool all = false;
    bool drop = false;
    // The edited settings come first and the current ones second, both here and for the mating
    // values.
    const CRecordCodePairs list = ListRecomputeForGeneralSettings(edited, current, &all, &drop);
    QCOMPARE(list.size(), pairs);
    QCOMPARE(all, recomputeAll);
    QCOMPARE(drop, dropCache);
    if (field == QLatin1String("InbreedingGens")) {
        QCOMPARE(list.first(), CRecordCodePair(0, 0x06000000u));
        const quint32 codes[] = {0x08000000, 0x0A000000, 0x0C000000, 0x0E000000, 0x10000000, 0x12000000};
        // The order matters as well as the content: after the single first pair the list goes code
        // by code, with types 0 to 2 within each. The last one, i = 5 and type = 2, is at 1 + 15 +
        // 2 = 18, the end of the 19.
        for (int i = 0; i < 6; ++i) {
            for (qint32 type = 0; type < 3; ++type)
                QCOMPARE(list.at(1 + 3 * i + type), CRecordCodePair(type, codes[i]));
        }
    } else if (pairs == 7) {
        // These seven are listed for record type 1 alone, in this order, whichever of the two
        // settings changed.
        const quint32 codes[] = {0x56000000, 0x58000000, 0x5A000000, 0x5C000000, 0x5E000000, 0x60000000, 0x62000000};
        for (int i = 0; i < 7; ++i)
            QCOMPARE(list.at(i), CRecordCodePair(1, codes[i]));
    }
    // The flags are only ever set: set before, they stay.
    bool setAll = true;
    // The starting value true matters most in rows that ask for nothing, where a function that
    // assigned false would lose what an earlier call had found.
    bool setDrop = true;
    ListRecomputeForGeneralSettings(edited, current, &setAll, &setDrop);
    QVERIFY(setAll && setDrop);
}

void TestDocumentSettingsDialog::recomputeForMatingValues()
{
    MatingValueSettings current;
    MatingValueSettings edited = current;
    edited.kvWeightsText = QStringLiteral("M,1,1\nF,1,1");
    bool drop = false;
    // New weights name no record codes to recompute; dropping the cached data is the whole
    // response.
    QVERIFY(ListRecomputeForMatingValues(edited, current, &drop).isEmpty());
    QVERIFY(drop);
}

void TestDocumentSettingsDialog::kvWeightsFileLoad_data()
{
    // `shown` is the text in the box after loading, and an empty `message` means that no message
    // box may appear.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("message");
    QTest::newRow("female rows only") << QByteArray("F,1,0.5\nF,3,1.0\n") << "F,1,0.5\nF,3,1.0"
                                      << "No male weightings found";
    QTest::newRow("male rows only") << QByteArray("M,2,1.0\n") << "M,2,1.0" << "No female weightings found";
    QTest::newRow("no rows") << QByteArray("sex,age,weight\n") << "sex,age,weight" << "No weightings found";
    // The Windows line ends of the file turn into plain newlines in the text box.
    QTest::newRow("both sexes") << QByteArray("M,2,1.0\r\nF,2,0.8\r\n") << "M,2,1.0\nF,2,0.8" << "";
    // An empty file is passed over in silence, and the text already there stays.
    QTest::newRow("empty file") << QByteArray() << "kept" << "";
    // A bad weight brings a warning, not a refusal: the text is still put in the box for the user
    // to correct.
    QTest::newRow("negative weight") << QByteArray("M,2,1.0\nF,2,-1\n") << "M,2,1.0\nF,2,-1"
                                     << "Line 2: the weight -1 is negative";
    // Each weight fits a double, whose largest value is about 1.8e308, but their sum of 2e308 does
    // not. The running sum takes in both sexes, so the second line is the one reported.
    QTest::newRow("weights beyond the largest number")
        << QByteArray("M,2,1e308\nF,2,1e308\n") << "M,2,1e308\nF,2,1e308"
        << "Line 2: the weights up to here add up beyond the largest number";
    QTest::newRow("all weights zero") << QByteArray("M,2,0\nF,2,0\n") << "M,2,0\nF,2,0"
                                      << "Every KV weight is zero: weights are relative, so at least one must be more";
    // Too long a file is refused, unlike one with bad weights, and the box keeps its text. The
    // path is not known until the test makes its folder, so %1 stands for it.
    QTest::newRow("millions of lines") << QByteArray("M,1,1\n").repeated(1500000) << "kept"
                                       << "File %1 has more than 10000 lines: is this the right file?";
}

void TestDocumentSettingsDialog::kvWeightsFileLoad()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, shown);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("weights.txt"));
    QVERIFY(WriteFile(path, content));
    CDocumentSettingsDialog dialog(nullptr, nullptr);
    // A recognisable text, so that a load that leaves the box alone can be told from one that
    // empties it.
    dialog.current.matingValues.kvWeightsText = QStringLiteral("kept");
    BuildAndLoad(dialog);
    dialog.KVWeightsTab()->LoadKVWeightsFile(path);
    auto* edit = Control<QTextEdit>(dialog.KVWeightsTab(), "KVWeightings");
    QCOMPARE(edit->toPlainText(), shown);
    // A message about the file itself names it.
    if (message.contains(QLatin1String("%1")))
        message = message.arg(path);
    QCOMPARE(messages, message.isEmpty() ? QStringList() : QStringList(message));
    // The loaded text reaches the settings when the dialog is accepted, whatever the warning.
    QVERIFY(dialog.ExchangeAllTabs(true));
    QCOMPARE(dialog.current.matingValues.kvWeightsText, shown);
    // A file that cannot be read says why and leaves the box alone.
    messages.clear();
    dialog.KVWeightsTab()->LoadKVWeightsFile(dir.filePath(QStringLiteral("missing.txt")));
    QCOMPARE(edit->toPlainText(), shown);
    // Only the number of messages is checked for a file that cannot be read, not the wording.
    QCOMPARE(messages.size(), 1);
}

void TestDocumentSettingsDialog::useDefaultsClosesAcceptedWithTheDefaults()
{
    CMainWindow window;
    SimulationSettings simulation;
    simulation.populationSize = kAnimals;
    // The button under test is offered only when a document is open, which
    // noDocumentEditsTheDefaults checks from the other side.
    QVERIFY(window.SimulatePedigree(simulation));
    CDocumentSettingsDialog dialog(window.RecordSet(), &window);
    dialog.current.general.InbreedingGens = 3;
    dialog.current.mainListRoles = 0x10;
    dialog.current.matingValues.kvWeightsText = QStringLiteral("M,1,1");
    dialog.current.statsRecordsDateGrouping = 1;
    // Differs from the built-in default, so the comparison below shows that the reset copies
    // `dialog.defaults` and not freshly constructed settings.
    dialog.defaults.general.GeneDropAnalysis = 9000;
    // Confirms the question the button asks; with the usual No the reset would not be agreed to.
    answer = QMessageBox::Yes;
    bool hadButton = false;
    // Exec blocks until the dialog closes, so the click is queued beforehand and runs inside the
    // dialog's own event loop.
    QTimer::singleShot(0, &dialog, [&] {
        for (QAbstractButton* button : dialog.ButtonBox()->buttons()) {
            if (button->text() == QLatin1String("Use Defaults")) {
                hadButton = true;
                button->click();
            }
        }
        // Without the button nothing else would close the dialog and Exec would not return.
        if (!hadButton)
            dialog.reject();
    });
    // The button ends the dialog by itself; no OK is pressed.
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QVERIFY(hadButton);
    QVERIFY(dialog.IsResetDone());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(QStringLiteral("set all document settings to their defaults")));
    QCOMPARE(dialog.current.general, dialog.defaults.general);
    QCOMPARE(dialog.current.mainListRoles, dialog.defaults.mainListRoles);
    QCOMPARE(dialog.current.matingValues, dialog.defaults.matingValues);
    // The view state is not the dialog's.
    QCOMPARE(dialog.current.statsRecordsDateGrouping, quint8(1));
}

void TestDocumentSettingsDialog::noDocumentEditsTheDefaults()
{
    CMainWindow window;
    QStringList buttons;
    // The real dialog: no "Use Defaults"; all generations chosen, then OK.
    const CmnModalAnswerer::Answer answer = [&](QWidget* modal) {
        // Any other modal window, such as the information box, is simply closed so that the action
        // can go on to the dialog.
        auto* dialog = qobject_cast<CDocumentSettingsDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        for (QAbstractButton* button : dialog->ButtonBox()->buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        // Zero is the box's "All", hence the -1 expected in the defaults below.
        Control<QSpinBox>(dialog->GeneralTab(), "InbreedingGens")->setValue(0);
        dialog->ButtonBox()->button(QDialogButtonBox::Ok)->click();
    };
    {
        // The information before it may be answered by the responder first, or seen here. The answerer goes
        // before the simulation below: it would reject that one's progress dialog, which is a cancel.
        CmnModalAnswerer answerer({answer, answer});
        // Returns only after the dialog has closed, so the results can be checked straight away.
        window.DocumentSettingsAction()->trigger();
        QVERIFY(answerer.seen.contains(QStringLiteral("CDocumentSettingsDialog")));
    }
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first(), QStringLiteral("There is no pedigree document open. Changing the document settings "
                                              "will alter the <b>default</b> settings when you import or simulate "
                                              "a new pedigree."));
    QVERIFY(!buttons.contains(QStringLiteral("Use Defaults")));
    QVERIFY(buttons.contains(QStringLiteral("OK")));
    // With no document open the accepted values go to the window's defaults.
    QCOMPARE(window.DefaultDocumentSettings().general.InbreedingGens, -1);
    // A new document starts from them.
    SimulationSettings simulation;
    simulation.populationSize = kAnimals;
    QVERIFY(window.SimulatePedigree(simulation));
    QCOMPARE(window.CurrentDocumentSettings().general.InbreedingGens, -1);
}

void TestDocumentSettingsDialog::acceptingWithoutChangeDoesNoWork()
{
    CEditingMainWindow window;
    SimulationSettings simulation;
    simulation.populationSize = kAnimals;
    QVERIFY(window.SimulatePedigree(simulation));
    // A freshly simulated document counts as unmodified; the later checks of the mark depend on
    // this.
    QVERIFY(!window.RecordSet()->IsModified());
    window.edit = [](DocumentSettings*) { return true; };
    CAdjustingWatcher watcher;
    window.DocumentSettingsAction()->trigger();
    // Shows that the action did reach the editor, so the zero below means that no work followed,
    // not that nothing ran.
    QCOMPARE(window.edits, 1);
    QCOMPARE(watcher.count, 0);
    QVERIFY(!window.RecordSet()->IsModified());
    // Cancelled, nothing either.
    window.edit = [](DocumentSettings* s) {
        // Changed before the cancel on purpose: the window must discard what was written through
        // the pointer, and the depth stays at 16.
        s->general.InbreedingGens = 2;
        return false;
    };
    window.DocumentSettingsAction()->trigger();
    QCOMPARE(watcher.count, 0);
    QCOMPARE(window.CurrentDocumentSettings().general.InbreedingGens, 16);
    // A column mask change alone adjusts and marks the document.
    window.edit = [](DocumentSettings* s) {
        s->mainListRoles ^= DocumentRoleSibCounts;
        return true;
    };
    window.DocumentSettingsAction()->trigger();
    // The count runs over the whole test and was still 0, so this one dialog belongs to the mask
    // change.
    QCOMPARE(watcher.count, 1);
    QVERIFY(window.RecordSet()->IsModified());
    QCOMPARE(window.CurrentDocumentSettings().mainListRoles,
             window.DefaultDocumentSettings().mainListRoles ^ DocumentRoleSibCounts);
}

void TestDocumentSettingsDialog::kvTextChangeMarksTheDocument()
{
    CEditingMainWindow window;
    SimulationSettings simulation;
    simulation.populationSize = kAnimals;
    QVERIFY(window.SimulatePedigree(simulation));
    const QString text = QStringLiteral("M,1,1.0\nF,1,1.0");
    window.edit = [&](DocumentSettings* s) {
        s->matingValues.kvWeightsText = text;
        return true;
    };
    window.DocumentSettingsAction()->trigger();
    QVERIFY(window.RecordSet()->IsModified());
    QCOMPARE(window.CurrentDocumentSettings().matingValues.kvWeightsText, text);
    // The text has to arrive in two places: the settings the window reports and those the record
    // set computes with.
    QCOMPARE(window.RecordSet()->ComputeSettings().matingValues.kvWeightsText, text);
    // The defaults are not the open document's.
    QVERIFY(window.DefaultDocumentSettings().matingValues.kvWeightsText.isEmpty());
}

void TestDocumentSettingsDialog::disabledCurrentTabGivesWayToTheFirstEnabled_data()
{
    // `current` is the tab in front before the edit, the two flags are the settings given, and
    // `expected` is the tab in front afterwards.
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("families");
    QTest::addColumn<bool>("litters");
    QTest::addColumn<int>("expected");
    // The tab bar alone would bring the next tab, Stats, to the front.
    QTest::newRow("litters off on litters") << int(RecordTypeLitter) << true << false << int(RecordTypeIndividual);
    // ... or the disabled Litters tab.
    QTest::newRow("both off on families") << int(RecordTypeFamily) << false << false << int(RecordTypeIndividual);
    // Disabling some other tab must not move the user away from one that is still enabled, as the
    // next row checks too.
    QTest::newRow("litters off on stats") << int(RecordTypeStats) << true << false << int(RecordTypeStats);
    QTest::newRow("families off on litters") << int(RecordTypeLitter) << false << true << int(RecordTypeLitter);
}

void TestDocumentSettingsDialog::disabledCurrentTabGivesWayToTheFirstEnabled()
{
    QFETCH(int, current);
    QFETCH(bool, families);
    QFETCH(bool, litters);
    QFETCH(int, expected);
    CEditingMainWindow window;
    SimulationSettings simulation;
    simulation.populationSize = kAnimals;
    QVERIFY(window.SimulatePedigree(simulation));
    QTabWidget* tabs = window.TabWidget();
    // All tabs start enabled, so a disabled one later on is the result of the edit.
    for (int i = 0; i < tabs->count(); ++i)
        QVERIFY(tabs->isTabEnabled(i));
    // Tabs are addressed by their pane rather than by index, so the test does not depend on their
    // order.
    tabs->setCurrentWidget(window.ListingPaneOfType(ERecordType(current)));
    window.edit = [&](DocumentSettings* s) {
        s->general.EnableFamilyRecords = families;
        s->general.EnableLitterRecords = litters;
        return true;
    };
    window.DocumentSettingsAction()->trigger();
    QCOMPARE(tabs->isTabEnabled(tabs->indexOf(window.ListingPaneOfType(RecordTypeFamily))), families);
    QCOMPARE(tabs->isTabEnabled(tabs->indexOf(window.ListingPaneOfType(RecordTypeLitter))), litters);
    QCOMPARE(tabs->currentWidget(), window.ListingPaneOfType(ERecordType(expected)));
    QVERIFY(tabs->isTabEnabled(tabs->currentIndex()));
    // Enabled again, the tabs come back and the current one stays.
    window.edit = [](DocumentSettings* s) {
        s->general.EnableFamilyRecords = true;
        s->general.EnableLitterRecords = true;
        return true;
    };
    window.DocumentSettingsAction()->trigger();
    for (int i = 0; i < tabs->count(); ++i)
        QVERIFY(tabs->isTabEnabled(i));
    // Enabling a tab again does not bring it back to the front: where Litters gave way to
    // Individuals, Individuals stays.
    QCOMPARE(tabs->currentWidget(), window.ListingPaneOfType(ERecordType(expected)));
}

// Supplies main() with the application object that the widgets need. The generated file below must
// be included because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestDocumentSettingsDialog)
#include "tst_documentsettingsdialog.moc"

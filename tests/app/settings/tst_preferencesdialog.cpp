/*
 * Checks that the preferences dialog and its tabs carry settings faithfully between their records
 * and their controls. The tab tests build one tab on a local record, load it with Exchange(tab,
 * false), work the widgets and save with Exchange(tab, true), then compare the record. The tests
 * of the whole dialog run it modally, and a callback set up beforehand works it from inside the
 * modal loop. Message boxes are answered by a responder that init() installs and cleanup()
 * removes, with their texts collected in messages, so a test can also prove that nothing was
 * asked. Settings go to a temporary directory chosen before the first test.
 */
#include "../AppTestMessageBoxes.h"
#include "../AppTestSetup.h"
#include "../../cmn/app/CmnModalAnswerer.h"

#include "BioTerminologySettingsTab.h"
#include "PreferenceGeneralSettingsTab.h"
#include "PreferenceHighlightSettingsTab.h"
#include "PreferencesDialog.h"
#include "RunMain.h"
#include "SystemSettingsTab.h"

#include "CmnAppInfo.h"
#include "CmnColorButton.h"
#include "CmnControls.h"
#include "CmnDataExchange.h"
#include "CmnFontCtrl.h"
#include "CmnHighlightCtrl.h"
#include "CmnLabel.h"
#include "CmnLineEdit.h"
#include "CmnMessageBox.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"
#include "CmnTextFiles.h"
#include "TerminologyCombos.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Loads the tab's controls from its record, or saves them back; whether the exchange succeeded.
bool Exchange(CCmnTab& tab, bool save)
{
    // The flag sets the direction. A save takes whatever the controls hold at that moment, so the
    // tests load the tab once before they save from it.
    CCmnDataExchange dx(save);
    return tab.ExchangeData(dx);
}

// Lists the item texts in the combo's own order, so a comparison checks the order and the number
// of items as well as the words.
QStringList ComboTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts.append(combo->itemText(i));
    return texts;
}

// A family whose styles include condensed faces of normal weight, which a search by weight and slant alone
// takes for the regular face.
const QString kFamily = QStringLiteral("DejaVu Sans");

// What a font looks like: its face, weight, slant, size, and its width against the database's own face.
QString FaceOf(const QFont& font)
{
    // QFontInfo tells what the font system really matched, where QFont would only repeat what was
    // requested. A request that silently falls back to another face therefore shows up in the
    // text.
    const QFontInfo info(font);
    const QString sample = QStringLiteral("Pedigree 0123456789");
    // The reference is the unmodified face of the same family, style and size. If the font under
    // test has a stretch applied to it, its sample text comes out at another width than this one,
    // although family, style and weight may all agree.
    const QFont face = QFontDatabase().font(info.family(), info.styleName(), info.pointSize());
    const bool ownWidth = QFontMetricsF(font).horizontalAdvance(sample) == QFontMetricsF(face).horizontalAdvance(sample);
    // Each later arg() fills the lowest marker still left, so the italic and stretched parts must
    // be passed even when they are empty. Leaving one out would shift the texts that follow into
    // the wrong places.
    return QStringLiteral("%1 %2, weight %3%4, %5 pt%6")
        .arg(info.family(), info.styleName())
        .arg(info.weight())
        .arg(info.italic() ? QStringLiteral(", italic") : QString())
        .arg(info.pointSize())
        .arg(ownWidth ? QString() : QStringLiteral(", stretched"));
}

// The face the database has under the style name, at the size.
QString DatabaseFace(const QString& style, int size)
{
    // Goes through FaceOf() as well, so that both sides of a comparison are described in the same
    // way and no test has to spell out weights.
    return FaceOf(QFontDatabase().font(kFamily, style, size));
}

// Takes the font by value: the caller's font stays as it was and can still be compared after its
// bold form has been made.
QFont Bold(QFont font)
{
    font.setBold(true);
    return font;
}

// Puts the preferences through the settings file and back.
PreferenceAndHighlightSettings ThroughSettingsFile(PreferenceAndHighlightSettings settings)
{
    // The settings come in by value because the exchange takes a pointer it can write through. The
    // same function serves both directions, and the group's flag decides which one it is.
    const CCmnSettingsGroup save(true);
    ExchangePreferenceSettings(&settings, save.Child(PreferenceSettingsGroupName()), PreferenceAndHighlightSettings());
    // Writes pending changes out before the second group is opened for loading, so that the values
    // read back are those that went through the storage.
    save.Settings()->sync();
    PreferenceAndHighlightSettings loaded;
    ExchangePreferenceSettings(&loaded, CCmnSettingsGroup(false).Child(PreferenceSettingsGroupName()),
                               PreferenceAndHighlightSettings());
    return loaded;
}

// Keeps the application font for the test's span.
struct ApplicationFontScope
{
    // The member saved is initialised before this body runs, so it holds the font from before the
    // change even though it is declared last. Reading the font inside the body after setFont()
    // would keep the new one and restore nothing.
    explicit ApplicationFontScope(const QFont& font) { QApplication::setFont(font); }
    ~ApplicationFontScope() { QApplication::setFont(saved); }
    const QFont saved = QApplication::font();
};

// Makes a highlight whose parts all follow from the two arguments, so that neighbouring rows
// differ in several fields at once. Odd hatch styles are bold: style 1 gives bold, style 2 does
// not.
CCmnHighlight Highlight(int hatchStyle, QColor colour)
{
    CCmnHighlight highlight;
    highlight.bold = hatchStyle % 2 == 1;
    highlight.textColour = colour;
    highlight.hatchStyle = hatchStyle;
    highlight.hatchColour = colour.darker();
    return highlight;
}

} // namespace

// Lets the record travel in a QVariant, which addColumn and QFETCH in generalRoundTrip() need. The
// macro specialises a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(PreferenceSettings)

class TestPreferencesDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void tabsInOrder();
    // Qt Test calls a slot ending in _data first to fill a table, then runs the slot of the same
    // name once for each row of it.
    void generalRoundTrip_data();
    void generalRoundTrip();
    void coefficientsAreStoredByIndex();
    void fontsKeepTheirFaces_data();
    void fontsKeepTheirFaces();
    void highlightRows();
    void workerThreads_data();
    void workerThreads();
    void choosingAutoStoresZero();
    void resultsCacheSize_data();
    void resultsCacheSize();
    void resetAllClosesAcceptedWithDefaults();
    void cancelKeepsTheCopies();
    void terminologyGroups();
    void dogsToCustomKeepsTheWords();
    void speciesPresetMarksStale();
    void blankWordFails();
    void restartWarningOnlyOnChange_data();
    void restartWarningOnlyOnChange();
    void whatsThisAndHelpPages();

private:
    QTemporaryDir settingsDir;
    QStringList messages;
    // The responder gets the address of this member, not its value, so a test can assign another
    // answer after init() and have it used for the boxes that follow.
    int answer = QMessageBox::Ok;
};

// Runs once before the first test, and a failed check here keeps the tests from running at all.
// The What's This definitions are read from the resources at this point so that they are in place
// before a test builds its tabs; whatsThisAndHelpPages() relies on them.
void TestPreferencesDialog::initTestCase()
{
    QVERIFY(settingsDir.isValid());
    SetUpProgramForTest(settingsDir.path());
    bool ok = false;
    QString error;
    const QStringList lines = CmnReadTextFileLines(QStringLiteral(":/WhatsThisDefs.txt"), &ok, &error);
    QVERIFY2(ok, qPrintable(error));
    CmnWhatsThisDefinitions() = CmnParseWhatsThisDefinitions(lines);
}

// Qt Test calls this before every test and again before every data row, so messages and the answer
// left by one row can't reach the next.
void TestPreferencesDialog::init()
{
    messages.clear();
    answer = QMessageBox::Ok;
    CreateProcessRecords();
    AnswerMessageBoxes(&messages, &answer);
}

// Runs after failed tests too. The responder goes first because it works on members of this
// object, then the records made in init() are deleted.
void TestPreferencesDialog::cleanup()
{
    CmnSetMessageBoxResponder(nullptr);
    DeleteProcessRecords();
}

// Builds the dialog without showing it. Button texts are compared without the ampersand that marks
// the keyboard shortcut, and the failure message lists the buttons found.
void TestPreferencesDialog::tabsInOrder()
{
    CPreferencesDialog dialog;
    dialog.BuildDialog();
    QStringList labels;
    for (int i = 0; i < dialog.TabWidget()->count(); ++i)
        labels.append(dialog.TabWidget()->tabText(i));
    QCOMPARE(labels, (QStringList{"General", "Highlighting", "Terminology", "System"}));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Preferences"));
    QStringList buttons;
    for (QAbstractButton* button : dialog.ButtonBox()->buttons())
        buttons.append(button->text().remove(QLatin1Char('&')));
    QVERIFY2(buttons.contains(QStringLiteral("Reset All")), qPrintable(buttons.join(QLatin1Char(','))));
}

// Together the rows cover the three coefficient formats: 1 in the defaults, 2 in the second row
// and 0 in the last. The font texts stay empty in each row, which generalRoundTrip() allows for
// when it works out what to expect.
void TestPreferencesDialog::generalRoundTrip_data()
{
    QTest::addColumn<PreferenceSettings>("settings");
    QTest::newRow("defaults") << PreferenceSettings();
    PreferenceSettings changed;
    changed.ageDisplay = 0;
    changed.percentageDecimals = 8;
    changed.floatingPointDecimals = 0;
    changed.preciseRelationDescriptions = true;
    changed.tooltipsEnabled = false;
    changed.graphColour1 = QColor(Qt::red);
    changed.graphColour2 = QColor(Qt::yellow);
    changed.coefficientDisplayFormat = 2;
    changed.findInSortColumn = false;
    changed.symbolicLabels = false;
    changed.conciseLabels = false;
    changed.recordNamesInHorizontalHeader = true;
    QTest::newRow("every field changed") << changed;
    PreferenceSettings numbers;
    numbers.ageDisplay = 1;
    numbers.coefficientDisplayFormat = 0;
    QTest::newRow("numbers, year and month") << numbers;
}

// The tab keeps working on edited, the record whose address it was given. Assigning to that
// variable therefore changes what the tab loads from and saves to, without building it again.
void TestPreferencesDialog::generalRoundTrip()
{
    QFETCH(PreferenceSettings, settings);
    PreferenceSettings edited = settings;
    CPreferenceGeneralSettingsTab tab(&edited);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(tab.AgeDisplayComboBox()->currentData().toInt(), settings.ageDisplay);
    QCOMPARE(tab.PercentagePrecisionSpinBox()->value(), settings.percentageDecimals);
    QCOMPARE(tab.NumericPrecisionSpinBox()->value(), settings.floatingPointDecimals);
    QCOMPARE(tab.GraphColorButton(0)->Color(), settings.graphColour1);
    // Empty font texts show the default font; they are saved as the controls read them.
    edited = PreferenceSettings();
    // The record was put back to its defaults just before this save, so the equality below can
    // only come from the controls. Without that reset a save that skipped a field would pass
    // unnoticed, since the field would still hold its old value.
    QVERIFY(Exchange(tab, true));
    PreferenceSettings expected = settings;
    expected.screenFont = tab.ScreenFontCtrl()->FontText();
    expected.printerFont = tab.PrinterFontCtrl()->FontText();
    QVERIFY(!expected.screenFont.isEmpty());
    QVERIFY(edited == expected);
    // The saved font texts load and save unchanged.
    QVERIFY(Exchange(tab, false));
    QVERIFY(Exchange(tab, true));
    QVERIFY(edited == expected);
}

void TestPreferencesDialog::fontsKeepTheirFaces_data()
{
    QTest::addColumn<QString>("text");  // the stored font text of both fonts
    QTest::addColumn<QString>("style"); // the face it stands for
    QTest::addColumn<QString>("boldStyle");
    QTest::addColumn<int>("rounds");  // how often the dialog is opened and accepted
    QTest::addColumn<int>("newSize"); // typed into both size combos each time; 0 for no change
    // An empty text falls back to the application font, which the test sets to this family at 9
    // points. That is why these rows expect Book, and why the size starts at 9 for them as it does
    // for the stored texts.
    QTest::newRow("no text, OK") << QString() << "Book" << "Bold" << 1 << 0;
    QTest::newRow("no text, twice") << QString() << "Book" << "Bold" << 2 << 0;
    QTest::newRow("no text, size") << QString() << "Book" << "Bold" << 1 << 12;
    QTest::newRow("Book, size twice") << kFamily + ";9;Book" << "Book" << "Bold" << 2 << 12;
    QTest::newRow("Condensed, OK") << kFamily + ";9;Condensed" << "Condensed" << "Condensed Bold" << 1 << 0;
    QTest::newRow("Condensed, size twice") << kFamily + ";9;Condensed" << "Condensed" << "Condensed Bold" << 2 << 10;
    QTest::newRow("Oblique, size") << kFamily + ";9;Oblique" << "Oblique" << "Bold Oblique" << 1 << 12;
    QTest::newRow("Bold, twice") << kFamily + ";9;Bold" << "Bold" << "Bold" << 2 << 0;
    QTest::newRow("ExtraLight, size") << kFamily + ";9;ExtraLight" << "ExtraLight" << "Bold" << 1 << 10;
}

// Opening the dialog and clicking OK, with or without a new size, keeps both fonts' faces through the settings
// file, and a bold font made from them (listing headers, chart titles) is the family's bold face of their width.
void TestPreferencesDialog::fontsKeepTheirFaces()
{
    // Each round opens a new dialog on the settings that the previous round left in the settings
    // file, so a face lost while loading, saving or storing shows up at the latest in the next
    // round.
    QFETCH(QString, text);
    QFETCH(QString, style);
    QFETCH(QString, boldStyle);
    QFETCH(int, rounds);
    QFETCH(int, newSize);
    // Condensed is required even for rows that don't name it. Those rows are meaningful only if
    // the family has a condensed face that could be mistaken for the regular one, so without it
    // the row is skipped.
    const QStringList styles = QFontDatabase().styles(kFamily);
    for (const QString& needed : {style, boldStyle, QStringLiteral("Condensed")})
        if (!styles.contains(needed))
            QSKIP("The test needs the DejaVu Sans fonts with their condensed faces");
    const ApplicationFontScope applicationFont(QFont(kFamily, 9));
    PreferenceAndHighlightSettings settings;
    settings.preferences.screenFont = text;
    settings.preferences.printerFont = text;
    int size = 9;
    for (int round = 1; round <= rounds; ++round) {
        CPreferencesDialog dialog;
        dialog.preferences = settings;
        QStringList shown;
        // Run() blocks until the dialog closes, so the steps are handed over beforehand and
        // carried out while it is open. The lambda writes to shown and reads the controls through
        // references to this round's locals.
        CmnModalAnswerer answerer({[&](QWidget*) {
            for (CCmnFontCtrl* font : {dialog.GeneralTab()->ScreenFontCtrl(), dialog.GeneralTab()->PrinterFontCtrl()}) {
                shown.append(font->FamilyComboBox()->currentText() + QLatin1Char(' ') + font->StyleComboBox()->currentText()
                             + QLatin1Char(' ') + font->SizeComboBox()->currentText());
                if (newSize > 0) {
                    QLineEdit* edit = font->SizeComboBox()->lineEdit();
                    QVERIFY2(edit, "The size combo of a scalable font takes typed sizes");
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::number(newSize));
                    QTest::keyClick(edit, Qt::Key_Enter);
                }
            }
            dialog.ButtonBox()->button(QDialogButtonBox::Ok)->click();
        }});
        QCOMPARE(dialog.Run(), int(QDialog::Accepted));
        // The controls are read before anything is typed, so the size expected here is the one
        // from before this round. For "Condensed, size twice" round 1 shows 9 and types 10, and
        // round 2 shows 10.
        const QString expectedShown = kFamily + QLatin1Char(' ') + style + QLatin1Char(' ') + QString::number(size);
        QVERIFY2(shown == QStringList({expectedShown, expectedShown}),
                 qPrintable(QStringLiteral("round %1 shows %2 instead of %3").arg(round).arg(shown.join(" / "), expectedShown)));
        // From here on the size is the one typed: the fonts checked below come from the accepted
        // settings, and the next round opens with them.
        if (newSize > 0)
            size = newSize;
        settings = ThroughSettingsFile(dialog.preferences);
        for (const QFont& font : {settings.preferences.ScreenFont(), settings.preferences.PrinterFont()}) {
            QVERIFY2(FaceOf(font) == DatabaseFace(style, size),
                     qPrintable(QStringLiteral("round %1 made %2 the font %3 instead of %4")
                                    .arg(round)
                                    .arg(text, FaceOf(font), DatabaseFace(style, size))));
            // Bold is checked apart from the face itself because it leads to another face of the
            // family. For Condensed it has to be Condensed Bold, not the wider Bold and not a
            // stretched substitute.
            QVERIFY2(FaceOf(Bold(font)) == DatabaseFace(boldStyle, size),
                     qPrintable(QStringLiteral("round %1: the bold of %2 is %3 instead of %4")
                                    .arg(round)
                                    .arg(FaceOf(font), FaceOf(Bold(font)), DatabaseFace(boldStyle, size))));
        }
    }
}

// The stored format is the position in the combo: the default record shows Percentages, item 1,
// and choosing item 2, Fractions, stores 2. Reordering the items would change the meaning of
// settings already saved.
void TestPreferencesDialog::coefficientsAreStoredByIndex()
{
    PreferenceSettings settings;
    CPreferenceGeneralSettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(ComboTexts(tab.CoefficientsComboBox()), (QStringList{"Numbers", "Percentages", "Fractions"}));
    QCOMPARE(tab.CoefficientsComboBox()->currentText(), QStringLiteral("Percentages"));
    tab.CoefficientsComboBox()->setCurrentIndex(2);
    tab.PercentagePrecisionSpinBox()->setValue(12); // beyond the spin box's 8 decimals
    QVERIFY(Exchange(tab, true));
    QCOMPARE(settings.coefficientDisplayFormat, 2);
    QCOMPARE(settings.percentageDecimals, 8);
}

void TestPreferencesDialog::highlightRows()
{
    // Gives every row its own colour, with hues 30 degrees apart, and lets the hatch styles run
    // through 0 to 3. Two rows swapped by the tab would then fail the comparison.
    std::array<CCmnHighlight, HighlightEntryCount> highlights;
    for (int i = 0; i < HighlightEntryCount; ++i)
        highlights[size_t(i)] = Highlight(i % 4, QColor::fromHsv(i * 30, 200, 200));
    auto edited = highlights;
    CPreferenceHighlightSettingsTab tab(&edited);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QStringList labels;
    for (int i = 0; i < HighlightEntryCount; ++i) {
        CCmnHighlightCtrl* ctrl = tab.HighlightCtrl(i);
        QCOMPARE(ctrl->ComboBox()->objectName(), HighlightEntryKey(i));
        QVERIFY(ctrl->Highlight() == highlights[size_t(i)]);
        QVERIFY(ctrl->SampleWidget());
        // The label is found through its buddy, the control its shortcut key leads to, so this
        // also proves that each label belongs to its row's combo. The texts are gathered in the
        // order of the rows.
        for (CCmnLabel* label : tab.findChildren<CCmnLabel*>()) {
            if (label->buddy() == ctrl->ComboBox())
                labels.append(label->text().remove(QLatin1Char('&')));
        }
    }
    QCOMPARE(labels, (QStringList{"Record marker", "Tagged males", "Tagged females", "Other tagged records",
                                  "Auto-added records", "Errors", "Computed data", "Data awaiting computation",
                                  "Deduced data", "Matrix rows/columns"}));
    // A predefined choice in one row is saved into its own entry only.
    edited = {};
    // The record was emptied just before, so the other nine entries must be written again from
    // their controls. Row 5 is compared with its control instead, which leaves open what the next
    // predefined choice looks like.
    QTest::keyClick(tab.HighlightCtrl(5)->ComboBox(), Qt::Key_Down);
    QVERIFY(Exchange(tab, true));
    for (int i = 0; i < HighlightEntryCount; ++i) {
        if (i != 5)
            QVERIFY2(edited[size_t(i)] == highlights[size_t(i)], qPrintable(HighlightEntryKey(i)));
    }
    QVERIFY(edited[5] == tab.HighlightCtrl(5)->Highlight());
}

// The test fixes the processor count at 4, so the counts on offer are 1 to 4. A stored 8 or -3
// matches none of them, is shown as Auto and is saved as 0, which means that accepting the tab
// replaces such a value.
void TestPreferencesDialog::workerThreads_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("saved");
    QTest::newRow("automatic") << 0 << "Auto" << 0;
    QTest::newRow("one") << 1 << "1" << 1;
    QTest::newRow("every processor") << 4 << "4" << 4;
    QTest::newRow("more than the machine has") << 8 << "Auto" << 0;
    QTest::newRow("negative") << -3 << "Auto" << 0;
}

void TestPreferencesDialog::workerThreads()
{
    QFETCH(int, stored);
    QFETCH(QString, shown);
    QFETCH(int, saved);
    SystemSettings system;
    system.workerThreadCount = stored;
    CmnAppSettings app;
    CSystemSettingsTab tab(&system, &app);
    // Set before BuildTab() so that the list is made for 4 processors and the expected items don't
    // depend on the machine running the test.
    tab.SetProcessorCount(4);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(ComboTexts(tab.WorkerThreadsComboBox()), (QStringList{"1", "2", "3", "4", "Auto"}));
    QCOMPARE(tab.WorkerThreadsComboBox()->currentText(), shown);
    QVERIFY(Exchange(tab, true));
    QCOMPARE(system.workerThreadCount, saved);
}

void TestPreferencesDialog::choosingAutoStoresZero()
{
    SystemSettings system;
    system.workerThreadCount = 2;
    CmnAppSettings app;
    CSystemSettingsTab tab(&system, &app);
    tab.SetProcessorCount(4);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(tab.WorkerThreadsComboBox()->currentText(), QStringLiteral("2"));
    // Auto is the last item and End jumps to it, Home to the first. The two saves use the same
    // loaded tab and store 0 and then 1, so what is saved follows the current item and not the 2
    // that was loaded.
    QTest::keyClick(tab.WorkerThreadsComboBox(), Qt::Key_End);
    QCOMPARE(tab.WorkerThreadsComboBox()->currentText(), QStringLiteral("Auto"));
    QVERIFY(Exchange(tab, true));
    QCOMPARE(system.workerThreadCount, 0);
    QTest::keyClick(tab.WorkerThreadsComboBox(), Qt::Key_Home);
    QVERIFY(Exchange(tab, true));
    QCOMPARE(system.workerThreadCount, 1);
}

void TestPreferencesDialog::resultsCacheSize_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("saved");
    QTest::newRow("default") << 0 << 0;
    QTest::newRow("within") << 150 << 150;
    // The spin box limits the value to 200 as soon as it is loaded, so the test finds 200 in the
    // control as well as in the saved record.
    QTest::newRow("beyond the limit") << 500 << 200;
}

void TestPreferencesDialog::resultsCacheSize()
{
    QFETCH(int, stored);
    QFETCH(int, saved);
    SystemSettings system;
    system.resultsCacheSize = stored;
    CmnAppSettings app;
    app.measurementUnits = 0;
    CSystemSettingsTab tab(&system, &app);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(tab.ResultsCacheSizeSpinBox()->value(), saved);
    // The control was loaded with 0. Changing the record behind its back to 1 means that the 0
    // expected after the save must have been written from the control.
    app.measurementUnits = 1;
    QVERIFY(Exchange(tab, true));
    QCOMPARE(system.resultsCacheSize, saved);
    // The framework's rows come first and are saved too.
    QCOMPARE(app.measurementUnits, 0);
}

// Each of the four records starts with values that differ from the defaults, so a record missed by
// the reset would be noticed at the end.
void TestPreferencesDialog::resetAllClosesAcceptedWithDefaults()
{
    CPreferencesDialog dialog;
    dialog.preferences.preferences.percentageDecimals = 5;
    dialog.preferences.highlights[0] = Highlight(1, Qt::green);
    dialog.appSettings.SetDontAskAgainResult(7, QMessageBox::Yes);
    dialog.appSettings.strings.insert(QStringLiteral("CmnLastPicFolder"), QStringLiteral("/tmp"));
    dialog.terminology.ApplyPreset(TerminologyDogs);
    dialog.systemSettings.workerThreadCount = 2;
    dialog.systemSettings.resultsCacheSize = 40;
    // The reset asks first; without Yes here the responder would give the Ok that init() sets.
    answer = QMessageBox::Yes;
    // Exec() blocks, so the click is queued and happens once its event loop runs. No other button
    // is clicked: the reset itself has to close the dialog as accepted.
    QTimer::singleShot(0, &dialog, [&dialog] {
        for (QAbstractButton* button : dialog.ButtonBox()->buttons()) {
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("Reset All"))
                QTest::mouseClick(button, Qt::LeftButton);
        }
    });
    QCOMPARE(dialog.Exec(), int(QDialog::Accepted));
    QVERIFY(dialog.IsResetDone());
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().contains(QStringLiteral("This will reset all preferences to their default settings.")));
    QVERIFY(dialog.preferences == PreferenceAndHighlightSettings());
    QCOMPARE(dialog.appSettings.DontAskAgainResult(7), 0);
    QVERIFY(dialog.appSettings.strings.isEmpty());
    QCOMPARE(dialog.appSettings.inputDatePattern, CmnAppSettings().inputDatePattern);
    QVERIFY(dialog.terminology == BioTerminologySettings());
    QCOMPARE(dialog.terminology.Preset(), int(TerminologyGeneralPurpose));
    QCOMPARE(dialog.systemSettings.workerThreadCount, 0);
    QCOMPARE(dialog.systemSettings.resultsCacheSize, 0);
}

void TestPreferencesDialog::cancelKeepsTheCopies()
{
    CPreferencesDialog dialog;
    dialog.systemSettings.workerThreadCount = 1;
    dialog.preferences.preferences.floatingPointDecimals = 6;
    CmnModalAnswerer answerer({[](QWidget* modal) {
        auto* shown = qobject_cast<CPreferencesDialog*>(modal);
        QVERIFY(shown);
        // Item 1 stands for 2 threads, or for Auto on a machine with a single processor. Either
        // one differs from the 1 in the record, so a save on cancel would be seen.
        shown->SystemTab()->WorkerThreadsComboBox()->setCurrentIndex(1);
        shown->GeneralTab()->NumericPrecisionSpinBox()->setValue(1);
        shown->reject();
    }});
    // The comparison of answerer.seen after this shows that the dialog really came up and was
    // edited. Without it the unchanged copies would prove little.
    QCOMPARE(dialog.Exec(), int(QDialog::Rejected));
    QCOMPARE(answerer.seen, QStringList{"CPreferencesDialog"});
    QCOMPARE(dialog.systemSettings.workerThreadCount, 1);
    QCOMPARE(dialog.preferences.preferences.floatingPointDecimals, 6);
}

void TestPreferencesDialog::terminologyGroups()
{
    BioTerminologySettings settings;
    CBioTerminologySettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(ComboTexts(tab.PresetComboBox()), (QStringList{"Birds", "Cats", "Dogs", "Horses", "People", "Rabbits",
                                                            "General Purpose Animals", "Custom"}));
    QCOMPARE(tab.PresetComboBox()->currentText(), QStringLiteral("General Purpose Animals"));
    // Picks out the labels that name a term by their opening apostrophe, which leaves other labels
    // in the group out of the count.
    const auto termsOf = [](QGroupBox* group) {
        QStringList terms;
        for (QLabel* label : group->findChildren<QLabel*>()) {
            if (label->text().startsWith(QLatin1Char('\'')))
                terms.append(label->text());
        }
        return terms;
    };
    QCOMPARE(termsOf(tab.TwoWordGroupBox()).size(), 10);
    QCOMPARE(termsOf(tab.OneWordGroupBox()).size(), 5);
    QVERIFY(termsOf(tab.TwoWordGroupBox()).contains(QStringLiteral("'Unknown Sex'")));
    // WordEdit() gives null where the tab has no box for a word: these three terms can't be edited
    // here, and TermSex has no plural. Callers must only use it for terms that have a box.
    for (int term : {TermTitle, TermSuffix, TermInbreeding})
        QVERIFY(!tab.WordEdit(term, false));
    QVERIFY(!tab.WordEdit(TermSex, true));
    QVERIFY(!tab.TwoWordGroupBox()->isEnabled());
    QVERIFY(!tab.OneWordGroupBox()->isEnabled());
}

void TestPreferencesDialog::dogsToCustomKeepsTheWords()
{
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyGeneralPurpose);
    CBioTerminologySettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(tab.WordEdit(TermAnimal, true)->text(), QStringLiteral("Animals"));
    // Presets are looked up by the value stored with the item, because the order of the combo need
    // not match the numbers of the presets. The word boxes change at once, before anything is
    // saved.
    tab.PresetComboBox()->setCurrentIndex(tab.PresetComboBox()->findData(int(TerminologyDogs)));
    QCOMPARE(tab.WordEdit(TermAnimal, false)->text(), QStringLiteral("Dog"));
    QVERIFY(!tab.TwoWordGroupBox()->isEnabled());
    // Going from a species to Custom only opens the boxes for editing. The words of the species
    // stay in them as a starting point, and the save then stores them as custom words.
    tab.PresetComboBox()->setCurrentIndex(tab.PresetComboBox()->findData(int(TerminologyCustom)));
    QVERIFY(tab.TwoWordGroupBox()->isEnabled());
    QVERIFY(tab.OneWordGroupBox()->isEnabled());
    QCOMPARE(tab.WordEdit(TermAnimal, false)->text(), QStringLiteral("Dog"));
    QCOMPARE(tab.WordEdit(TermAnimal, true)->text(), QStringLiteral("Dogs"));
    QVERIFY(Exchange(tab, true));
    QCOMPARE(settings.Preset(), int(TerminologyCustom));
    QCOMPARE(settings.Word(TermAnimal, false), QStringLiteral("Dog"));
    QCOMPARE(settings.Word(TermAnimal, true), QStringLiteral("Dogs"));
    QCOMPARE(messages.size(), 1); // the preset changed
}

void TestPreferencesDialog::speciesPresetMarksStale()
{
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyCustom);
    settings.SetWord(TermAnimal, false, QStringLiteral("Beast"), false);
    CBioTerminologySettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    QCOMPARE(tab.WordEdit(TermAnimal, false)->text(), QStringLiteral("Beast"));
    tab.PresetComboBox()->setCurrentIndex(tab.PresetComboBox()->findData(int(TerminologyCats)));
    tab.WordEdit(TermAnimal, false)->setText(QString()); // not read for a species preset
    // The empty box would make this save fail under Custom, as blankWordFails() shows. For a
    // species the boxes are skipped and the settings are marked stale.
    QVERIFY(Exchange(tab, true));
    QVERIFY(settings.IsStale());
    QCOMPARE(settings.Preset(), int(TerminologyCats));
    // Opened again, the tab shows the preset's words.
    QVERIFY(Exchange(tab, false));
    QCOMPARE(tab.WordEdit(TermAnimal, false)->text(), QStringLiteral("Cat"));
    QCOMPARE(tab.PresetComboBox()->currentText(), QStringLiteral("Cats"));
}

void TestPreferencesDialog::blankWordFails()
{
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyCustom);
    // Gives each word a text made from its term number, so that a word left alone can be told from
    // one that was overwritten: the plural of term 10 is p10.
    for (int term = 0; term < TermCount; ++term) {
        settings.SetWord(term, false, QStringLiteral("s%1").arg(term), false);
        settings.SetWord(term, true, QStringLiteral("p%1").arg(term), false);
    }
    CBioTerminologySettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    // Spaces alone count as empty because the words are trimmed before the check. The save stops
    // at this box with a single message and returns false, but words already taken stay in the
    // record, so a failed save can leave it partly changed.
    tab.WordEdit(TermDam, true)->setText(QStringLiteral("   "));
    tab.WordEdit(TermAnimal, false)->setText(QStringLiteral("  Hound "));
    QVERIFY(!Exchange(tab, true));
    QCOMPARE(messages, QStringList{"<p>This box may not be empty</p>"});
    // The words before the failing one were taken, trimmed; none after it.
    QCOMPARE(settings.Word(TermAnimal, false), QStringLiteral("Hound"));
    QCOMPARE(settings.Word(TermDam, true), QStringLiteral("p10"));
    QCOMPARE(settings.Word(TermFamily, true), QStringLiteral("p12"));
}

// An empty new word means that nothing is typed. The two rows without a warning save an untouched
// tab, once with a species and once with custom words.
void TestPreferencesDialog::restartWarningOnlyOnChange_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("newPreset");
    QTest::addColumn<QString>("newWord");
    QTest::addColumn<bool>("warned");
    QTest::newRow("nothing changed") << int(TerminologyHorses) << int(TerminologyHorses) << QString() << false;
    QTest::newRow("custom, nothing changed") << int(TerminologyCustom) << int(TerminologyCustom) << QString() << false;
    QTest::newRow("preset changed") << int(TerminologyHorses) << int(TerminologyBirds) << QString() << true;
    QTest::newRow("one custom word changed") << int(TerminologyCustom) << int(TerminologyCustom) << "Foal" << true;
}

void TestPreferencesDialog::restartWarningOnlyOnChange()
{
    QFETCH(int, preset);
    QFETCH(int, newPreset);
    QFETCH(QString, newWord);
    QFETCH(bool, warned);
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyHorses);
    // The custom rows pass through Horses first, so each row has the same preset behind it before
    // the tab is built.
    if (preset == TerminologyCustom)
        settings.ApplyPreset(TerminologyCustom);
    CBioTerminologySettingsTab tab(&settings);
    tab.BuildTab();
    QVERIFY(Exchange(tab, false));
    tab.PresetComboBox()->setCurrentIndex(tab.PresetComboBox()->findData(newPreset));
    if (!newWord.isEmpty())
        tab.WordEdit(TermOffspring, false)->setText(newWord);
    QVERIFY(Exchange(tab, true));
    const QStringList expected{"Please restart Brindlow for terminology changes to properly take effect."};
    // Comparing the whole list catches a missing warning, an unwanted one and one that is given
    // twice.
    QCOMPARE(messages, warned ? expected : QStringList());
}

void TestPreferencesDialog::whatsThisAndHelpPages()
{
    CPreferencesDialog dialog;
    dialog.BuildDialog();
    for (CCmnTab* tab : dialog.Tabs()) {
        const QString page = tab->HelpPageName();
        // QFINDTESTDATA returns an empty string when the file isn't found, so this fails for a tab
        // whose help page doesn't exist.
        QVERIFY2(!QFINDTESTDATA(QStringLiteral("../../../resources/app/help/") + page).isEmpty(), qPrintable(page));
        int named = 0;
        for (QWidget* widget : tab->findChildren<QWidget*>()) {
            const QString name = widget->objectName();
            // Unnamed widgets and those whose names start with qt_ are left out, and so are line
            // edits, including the ones inside combos and spin boxes. What remains are the
            // controls that must explain themselves.
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || qobject_cast<QLineEdit*>(widget))
                continue;
            ++named;
            QVERIFY2(!widget->whatsThis().isEmpty(), qPrintable(page + QLatin1Char(':') + name));
            // The text must link to the help page of the tab the control is on, so moving a
            // control to another tab means changing its text as well.
            QVERIFY2(widget->whatsThis().contains(QStringLiteral("<a href=\"%1\">").arg(page)),
                     qPrintable(page + QLatin1Char(':') + name));
        }
        // Guards the loop above: if no widget had a name, it would check nothing and still pass.
        QVERIFY2(named > 0, qPrintable(page));
        QVERIFY(tab->HasWhatsThisTexts());
    }
}

QTEST_MAIN(TestPreferencesDialog)
#include "tst_preferencesdialog.moc"

/*
 * Checks the functions that move values between widgets and variables, mostly through tables of
 * inputs with the expected result, stored value and message. A CCmnDataExchange built with true
 * reads the widgets, validates and stores; one built with false fills the widgets from the
 * variables. A rejected value makes the function return false and raise a message, which
 * CmnMessageRecorder catches so its exact text can be compared. The application settings exist
 * from initTestCase to cleanupTestCase and are shared by the tests. The later tests cover the page
 * mixin, which tracks help, focus and loading, and how a failure selects its page.
 */
#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnColorButton.h"
#include "CmnDataExchange.h"
#include "CmnDialog.h"
#include "CmnExchangeFields.h"
#include "CmnLengthValue.h"
#include "CmnPageTestHelpers.h"
#include "CmnPixmapButton.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QWhatsThisClickedEvent>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <climits>

// A slot ending in _data fills the table for the slot with the same name before it; Qt Test then
// runs that test once per row. The pairing is by name alone, so renaming one of the two means
// renaming both.
class TestCmnDataExchange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void failureMessage_data();
    void failureMessage();
    void intEdit_data();
    void intEdit();
    void realEdit_data();
    void realEdit();
    void charEdit_data();
    void charEdit();
    void charEditLoadsEscapes();
    void comboItemData();
    void comboTextRequired();
    void fileNameMustExist_data();
    void fileNameMustExist();
    void metricWidgetShowsTheUsersUnit();
    void pickerButtons();
    void pageContract();
    void failureBringsItsPageForward();
    void whatsThisLinksAreHandled();
};

void TestCmnDataExchange::initTestCase()
{
    // Qt Test calls this before the first test. The settings are reached through
    // CmnGetAppSettings() later on, so they must be created here first.
    CmnCreateAppSettings();
}

void TestCmnDataExchange::cleanupTestCase()
{
    CmnDeleteAppSettings();
}

void TestCmnDataExchange::failureMessage_data()
{
    // messageWithLabel is used when both it and the label hold text. The "extra text" row has a
    // label but no labelled message, so the plain message is expected there.
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("messageWithLabel");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("expected");
    QTest::newRow("label") << "A value is required here" << "A value is required in the '%1' box" << "Count" << ""
                           << "<p>A value is required in the 'Count' box</p>";
    QTest::newRow("no label") << "A value is required here" << "A value is required in the '%1' box" << "" << ""
                              << "<p>A value is required here</p>";
    // The label brings its own %1 and %2. They must come out unchanged, which a further arg() pass
    // over the finished text would spoil.
    QTest::newRow("label holding a marker") << "x" << "The '%1' box must be filled in" << "%2 of %1" << ""
                                            << "<p>The '%2 of %1' box must be filled in</p>";
    // Plain extra text is put in a paragraph of its own, while the next row's extra text is a
    // paragraph already and must not be wrapped twice.
    QTest::newRow("extra text") << "Bad" << "" << "Count" << "Try again" << "<p>Bad</p><p>Try again</p>";
    QTest::newRow("extra paragraph") << "Bad" << "" << "" << "<p>Again</p>" << "<p>Bad</p><p>Again</p>";
}

void TestCmnDataExchange::failureMessage()
{
    QFETCH(QString, message);
    QFETCH(QString, messageWithLabel);
    QFETCH(QString, label);
    QFETCH(QString, extra);
    QFETCH(QString, expected);
    QCOMPARE(CCmnDataExchange::BuildFailureMessage(message, messageWithLabel, label, extra), expected);
    // A number put into a message leaves the label's marker for the label.
    QCOMPARE(CCmnDataExchange::InsertNumber(QStringLiteral("Minimum value %1 expected in the '%%1' box"),
                                            QStringLiteral("5")),
             QStringLiteral("Minimum value 5 expected in the '%1' box"));
}

void TestCmnDataExchange::intEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("label");
    // False switches validation off for the whole exchange through noValidation, while the
    // CmnDxNoValidation flag does so for one field.
    QTest::addColumn<bool>("validate");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("message");

    const unsigned none = 0;
    QTest::newRow("not a number, required") << "12x" << unsigned(CmnDxRequired) << 0 << 0 << "Count" << true << false
                                            << 99 << "<p>A value is required in the 'Count' box</p>";
    QTest::newRow("not a number, required, no label") << "12x" << unsigned(CmnDxRequired) << 0 << 0 << "" << true
                                                      << false << 99 << "<p>A value is required here</p>";
    // Unreadable text in a field that is not required is no error: the default, passed as 7 by
    // intEdit, is stored.
    QTest::newRow("not a number gives the default") << "12x" << none << 0 << 0 << "Count" << true << true << 7 << "";
    // A minimum of 1 with a maximum of 0 counts as no range, so 0 passes. The rows with 0 and 0
    // have no range either. CmnDxCheckMinimum in the next row makes the minimum count by itself.
    QTest::newRow("no range accepts") << "0" << none << 1 << 0 << "Count" << true << true << 0 << "";
    QTest::newRow("minimum checked without range")
        << "0" << unsigned(CmnDxCheckMinimum) << 1 << 0 << "Count" << true << false << 99
        << "<p>Minimum value 1 expected in the 'Count' box</p>";
    QTest::newRow("above the range") << "11" << none << 1 << 10 << "Count" << true << false << 99
                                     << "<p>Maximum value 10 expected in the 'Count' box</p>";
    QTest::newRow("below the range, no label") << "-4" << none << 1 << 10 << "" << true << false << 99
                                               << "<p>Minimum value 1 expected here</p>";
    // Spaces around the number are accepted without CmnDxTrim, and the upper limit itself belongs
    // to the range.
    QTest::newRow("inside the range") << " 10 " << none << 1 << 10 << "Count" << true << true << 10 << "";
    // Where no range is given the limits of int take its place, and the message names them.
    QTest::newRow("beyond int") << "3000000000" << none << 0 << 0 << "Count" << true << false << 99
                                << "<p>Maximum value 2147483647 expected in the 'Count' box</p>";
    QTest::newRow("below int") << "-3000000000" << none << 0 << 0 << "Count" << true << false << 99
                               << "<p>Minimum value -2147483648 expected in the 'Count' box</p>";
    // 2^32 + 5 and -(2^32 - 5) would both read as 5 if the number were cut to an int before the check.
    QTest::newRow("beyond int, inside the range when cut") << "4294967301" << none << 1 << 10 << "Count" << true
                                                           << false << 99
                                                           << "<p>Maximum value 10 expected in the 'Count' box</p>";
    QTest::newRow("below int, inside the range when cut") << "-4294967291" << none << 1 << 10 << "" << true << false
                                                          << 99 << "<p>Minimum value 1 expected here</p>";
    // Without validation the number is held at the nearest int limit. Cutting 3000000000 to 32
    // bits would store -1294967296 instead.
    QTest::newRow("beyond int, not validated") << "3000000000" << unsigned(CmnDxNoValidation) << 0 << 0 << "Count"
                                               << true << true << INT_MAX << "";
    QTest::newRow("below int, exchange without validation")
        << "-3000000000" << none << 0 << 0 << "Count" << false << true << INT_MIN << "";
    // Only the int limits are forced on an unvalidated number. The field's own range of 1 to 10 is
    // ignored, so 11 is stored as typed.
    QTest::newRow("outside the range, not validated") << "11" << none << 1 << 10 << "Count" << false << true << 11
                                                      << "";
}

void TestCmnDataExchange::intEdit()
{
    QFETCH(QString, text);
    QFETCH(unsigned, flags);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    QFETCH(QString, label);
    QFETCH(bool, validate);
    QFETCH(bool, ok);
    QFETCH(int, value);
    QFETCH(QString, message);

    // The recorder has to exist before the exchange, since a failing field raises its message
    // during the call.
    CmnMessageRecorder recorder;
    QLineEdit edit;
    edit.setText(text);
    // 99 differs from the default 7 and from the values that the accepted rows expect, so finding
    // it afterwards shows that a rejected number left the variable alone.
    int stored = 99;
    CCmnDataExchange dx(true);
    dx.noValidation = !validate;
    QCOMPARE(CmnExchangeIntEdit(dx, &edit, &stored, flags, 7, minimum, maximum, label), ok);
    QCOMPARE(stored, value);
    // An empty message column means that no message at all may appear, not that an empty one is
    // shown.
    QCOMPARE(recorder.texts, message.isEmpty() ? QStringList() : QStringList(message));
    // After a failure the whole text is selected, so that typing replaces it.
    if (!ok)
        QCOMPARE(edit.selectedText(), text);

    // Loading does not validate. After the failing rows the variable still holds 99, outside a
    // range such as 1 to 10, and the load must succeed and show it.
    CCmnDataExchange load(false);
    QVERIFY(CmnExchangeIntEdit(load, &edit, &stored, flags, 7, minimum, maximum, label));
    QCOMPARE(edit.text(), QString::number(value));
}

void TestCmnDataExchange::realEdit_data()
{
    QTest::addColumn<bool>("percent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("flags");
    // The number of decimals shapes the limit in the message: 2 gives 0.00 and 0 gives 100%, while
    // -1 falls back to three places, as in 1.000.
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("ok");
    // Unlike the int edit, a number outside the range is stored even though the exchange fails, so
    // 1.5 is expected with a result of false. Text that is no number leaves the starting 0.75 when
    // a value is required.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("message");

    const unsigned none = 0;
    QTest::newRow("above, three decimals") << false << "1.5" << none << -1 << "" << false << 1.5
                                           << "<p>Please enter at most 1.000 in this box</p>";
    QTest::newRow("below with label") << false << "-0.25" << none << 2 << "Rate" << false << -0.25
                                      << "<p>Please enter at least 0.00 in the 'Rate' box</p>";
    QTest::newRow("inside") << false << " 0.5 " << none << 2 << "Rate" << true << 0.5 << "";
    // The field is not required, so the default 0.125 from the call in realEdit is stored and no
    // message appears.
    QTest::newRow("not a number") << false << "abc" << none << 2 << "Rate" << true << 0.125 << "";
    QTest::newRow("not a number, required") << false << "nan" << unsigned(CmnDxRequired) << 2 << "Rate" << false
                                            << 0.75 << "<p>A value is required in the 'Rate' box</p>";
    // Percent fields store fractions. 150% is read as 1.5, compared with the limit 1.0, and that
    // limit is shown to the user as 100%.
    QTest::newRow("percent above") << true << "150%" << none << 0 << "Share" << false << 1.5
                                   << "<p>Please enter at most 100% in the 'Share' box</p>";
    // The percent sign may be left out: 25 still means 25 / 100 = 0.25.
    QTest::newRow("percent without sign") << true << "25" << none << 0 << "Share" << true << 0.25 << "";
}

void TestCmnDataExchange::realEdit()
{
    QFETCH(bool, percent);
    QFETCH(QString, text);
    QFETCH(unsigned, flags);
    QFETCH(int, decimals);
    QFETCH(QString, label);
    QFETCH(bool, ok);
    QFETCH(double, value);
    QFETCH(QString, message);

    CmnMessageRecorder recorder;
    QLineEdit edit;
    edit.setText(text);
    double stored = 0.75;
    CCmnDataExchange dx(true);
    // Both functions have the same signature, so one pointer serves both kinds of row. A call
    // through a pointer cannot use default arguments, hence the full list below.
    const auto exchange = percent ? CmnExchangePercentEdit : CmnExchangeDoubleEdit;
    QCOMPARE(exchange(dx, &edit, &stored, flags, 0.125, 0.0, 1.0, decimals, label), ok);
    QCOMPARE(stored, value);
    QCOMPARE(recorder.texts, message.isEmpty() ? QStringList() : QStringList(message));
}

void TestCmnDataExchange::charEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<unsigned>("flags");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QChar>("value");
    QTest::addColumn<QString>("message");

    // The escapes let a character that cannot be typed into a line edit be written as a backslash
    // and a letter. Each has its own flag.
    const unsigned escapes = CmnDxEscapeNewLine | CmnDxEscapeReturn | CmnDxEscapeTab;
    QTest::newRow("one character") << ";" << 0u << "" << true << QChar(';') << "";
    // The text is two characters long, a backslash and an r. It is turned into one carriage return
    // before the length is checked, or it would be rejected.
    QTest::newRow("escaped return") << "\\r" << escapes << "" << true << QChar('\r') << "";
    // Four characters are typed here. Trimming leaves the backslash and the t, and the escape
    // makes one tab of them.
    QTest::newRow("escaped tab") << " \\t " << (escapes | CmnDxTrim) << "" << true << QChar('\t') << "";
    // With no escape flag the backslash and the t remain two characters, so the field fails and
    // the variable keeps its 'x'.
    QTest::newRow("escape without its flag") << "\\t" << 0u << "Sep" << false << QChar('x')
                                             << "<p>At most a single character is required in the 'Sep' box</p>";
    // A required field asks for "a single character"; one that may stay empty asks for "at most"
    // one, as in the next row.
    QTest::newRow("two characters, required") << "ab" << unsigned(CmnDxRequired) << "" << false << QChar('x')
                                              << "<p>A single character is required here</p>";
    QTest::newRow("two characters") << "ab" << 0u << "" << false << QChar('x')
                                    << "<p>At most a single character is required here</p>";
    // Without validation the surplus is dropped and the first character is stored.
    QTest::newRow("two characters, not validated") << "ab" << unsigned(CmnDxNoValidation) << "" << true << QChar('a')
                                                   << "";
    // Empty text is stored as a null QChar, which charEditLoadsEscapes turns back into empty text.
    QTest::newRow("empty") << "" << 0u << "" << true << QChar() << "";
    QTest::newRow("empty, required") << "" << unsigned(CmnDxRequired) << "Sep" << false << QChar('x')
                                     << "<p>A single character is required in the 'Sep' box</p>";
}

void TestCmnDataExchange::charEdit()
{
    QFETCH(QString, text);
    QFETCH(unsigned, flags);
    QFETCH(QString, label);
    QFETCH(bool, ok);
    QFETCH(QChar, value);
    QFETCH(QString, message);

    CmnMessageRecorder recorder;
    QLineEdit edit;
    edit.setText(text);
    QChar stored('x');
    QCOMPARE(CmnExchangeCharEdit(CCmnDataExchange(true), &edit, &stored, flags, label), ok);
    QCOMPARE(stored, value);
    QCOMPARE(recorder.texts, message.isEmpty() ? QStringList() : QStringList(message));
}

void TestCmnDataExchange::charEditLoadsEscapes()
{
    QLineEdit edit;
    const CCmnDataExchange load(false);
    QChar value('\n');
    CmnExchangeCharEdit(load, &edit, &value, CmnDxEscapeNewLine | CmnDxEscapeReturn);
    // The line edit shows a backslash and an n, the same form that saving accepts.
    QCOMPARE(edit.text(), QStringLiteral("\\n"));
    // A tab is loaded without CmnDxEscapeTab. The edit stays empty rather than receiving a raw
    // tab.
    value = QLatin1Char('\t');
    CmnExchangeCharEdit(load, &edit, &value, CmnDxEscapeNewLine);
    QCOMPARE(edit.text(), QString());
    // A null QChar must give empty text and not a string of length one that holds the zero
    // character.
    value = QChar();
    CmnExchangeCharEdit(load, &edit, &value, 0);
    QCOMPARE(edit.text(), QString());
}

void TestCmnDataExchange::comboItemData()
{
    QComboBox combo;
    combo.addItem(QStringLiteral("Ten"), 10);
    combo.addItem(QStringLiteral("Twenty"), 20);
    combo.setCurrentIndex(1);
    int value = 20;
    QVERIFY(CmnExchangeComboItemData(CCmnDataExchange(false), &combo, &value));
    QCOMPARE(combo.currentIndex(), 1);
    // No item carries 30, so the load falls back to the first row. Row 1 was current before, which
    // shows that the selection really moved.
    value = 30;
    CmnExchangeComboItemData(CCmnDataExchange(false), &combo, &value);
    QCOMPARE(combo.currentIndex(), 0);
    // Saving takes the data of the current row, so the 30 that matched nothing is replaced by 20.
    combo.setCurrentIndex(1);
    CmnExchangeComboItemData(CCmnDataExchange(true), &combo, &value);
    QCOMPARE(value, 20);

    // A combo without items has no row to fall back to: loading leaves the index at -1, and saving
    // stores 0 in place of the 20 from above.
    QComboBox empty;
    CmnExchangeComboItemData(CCmnDataExchange(false), &empty, &value);
    QCOMPARE(empty.currentIndex(), -1);
    CmnExchangeComboItemData(CCmnDataExchange(true), &empty, &value);
    QCOMPARE(value, 0);
}

void TestCmnDataExchange::comboTextRequired()
{
    CmnMessageRecorder recorder;
    QComboBox combo;
    combo.setEditable(true);
    combo.addItem(QStringLiteral("Alpha"));
    // This text is not in the list. An editable combo must still show it.
    QString value = QStringLiteral("Custom");
    CmnExchangeComboText(CCmnDataExchange(false), &combo, &value, 0);
    QCOMPARE(combo.currentText(), QStringLiteral("Custom"));
    // CmnDxTrim empties the text before CmnDxRequired looks at it; untrimmed, three spaces would
    // count as filled in.
    combo.setEditText(QStringLiteral("   "));
    QVERIFY(!CmnExchangeComboText(CCmnDataExchange(true), &combo, &value, CmnDxRequired | CmnDxTrim,
                                  QStringLiteral("Name")));
    QCOMPARE(value, QString()); // what was read is kept
    QCOMPARE(recorder.texts, QStringList(QStringLiteral("<p>The 'Name' box must be filled in</p>")));
}

void TestCmnDataExchange::fileNameMustExist_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("ok");
    QTest::newRow("missing, No") << false << int(QMessageBox::No) << false;
    QTest::newRow("missing, Yes") << false << int(QMessageBox::Yes) << true;
    // The prepared answer is No, so this row would fail if the question were asked for a file that
    // exists.
    QTest::newRow("present") << true << int(QMessageBox::No) << true;
}

void TestCmnDataExchange::fileNameMustExist()
{
    QFETCH(bool, exists);
    QFETCH(int, answer);
    QFETCH(bool, ok);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("herd.csv"));
    if (exists) {
        // Opening for writing creates an empty file, and QFile closes it at the end of the block,
        // before the exchange looks for it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The recorder also answers the question box, with the button from the table, so the test does
    // not wait for a user.
    CmnMessageRecorder recorder{QMessageBox::StandardButton(answer)};
    QLineEdit edit(path);
    QString value;
    QCOMPARE(CmnExchangeFileNameEdit(CCmnDataExchange(true), &edit, &value, CmnDxFileMustExist), ok);
    // The name is stored before the answer counts: even after No the variable holds the path.
    QCOMPARE(value, path);
    if (exists) {
        QVERIFY(recorder.texts.isEmpty());
    } else {
        QCOMPARE(recorder.texts, QStringList(QStringLiteral("<p><p>File %1 not found</p></p>"
                                                            "<p>Do you wish to continue anyway?</p>")
                                                 .arg(path)));
    }

    // An empty name fails as a missing entry, without a question whether to continue. The list may
    // already hold the question from the first exchange, so the last text is compared.
    edit.clear();
    QVERIFY(!CmnExchangeFileNameEdit(CCmnDataExchange(true), &edit, &value, CmnDxFileMustExist | CmnDxRequired,
                                     QStringLiteral("Data file")));
    QCOMPARE(recorder.texts.last(), QStringLiteral("<p>A file name is required in the 'Data file' box</p>"));
}

void TestCmnDataExchange::metricWidgetShowsTheUsersUnit()
{
    // Setting 1 makes the exchange work in centimetres. It is not put back after this test.
    CmnGetAppSettings()->measurementUnits = 1;
    QDoubleSpinBox spinBox;
    // A value of 10.0 in unit 2 is shown as 1.0 cm, so unit 2 is a tenth of unit 1. Loading also
    // converts the variable, whose unit becomes 1, as checked below.
    CmnLengthValue length{2, 10.0};
    QVERIFY(CmnExchangeMetricWidget(&spinBox, CCmnDataExchange(false), &length));
    QCOMPARE(spinBox.value(), 1.0);
    QVERIFY(spinBox.suffix().contains(QStringLiteral("cm")));
    // This starts with a value other than the one shown, so reading 1.0 proves that it came from
    // the spin box.
    CmnLengthValue saved{2, 10.0};
    QVERIFY(CmnExchangeMetricWidget(&spinBox, CCmnDataExchange(true), &saved));
    QCOMPARE(saved.value, 1.0);
    QCOMPARE(length.unit, 1u);

    // Unit 0 is simply multiplied by the factor, 3.0 * 2.0 = 6.0. For units 1 and 2 the factors
    // are the centimetres and millimetres in an inch, and with these the number comes back as it
    // went in.
    QCOMPARE(CmnScaleMetricLength({1, 2.0}, 2.54), 2.0);
    QCOMPARE(CmnScaleMetricLength({2, 1.0}, 25.4), 1.0);
    QCOMPARE(CmnScaleMetricLength({0, 3.0}, 2.0), 6.0);
}

void TestCmnDataExchange::pickerButtons()
{
    CCmnColorButton colorButton(CmnNamedColorItems(), 0, QString(), nullptr);
    QColor color(0x12, 0x34, 0x56);
    QVERIFY(CmnExchangeColorButton(CCmnDataExchange(false), &colorButton, &color));
    QCOMPARE(colorButton.Color(), color);
    // The button is changed between loading and saving, so the save cannot pass with the colour
    // the variable already had.
    colorButton.SetColor(Qt::red);
    QVERIFY(CmnExchangeColorButton(CCmnDataExchange(true), &colorButton, &color));
    QCOMPARE(color, QColor(Qt::red));

    CCmnPixmapButton pixmapButton(CmnMarkerPixmapItems(), 0, QString(), nullptr);
    QString fileName = QStringLiteral(":/cmn/pixmaps/marker.png");
    QVERIFY(CmnExchangePixmapButton(CCmnDataExchange(false), &pixmapButton, &fileName));
    QCOMPARE(pixmapButton.Filename(), fileName);
    // The name is handed back as it was set; the test creates no such file.
    pixmapButton.SetFilename(QStringLiteral("/tmp/other.png"));
    QVERIFY(CmnExchangePixmapButton(CCmnDataExchange(true), &pixmapButton, &fileName));
    QCOMPARE(fileName, QStringLiteral("/tmp/other.png"));
}

void TestCmnDataExchange::pageContract()
{
    CCmnTabOrDialogOrPanelOrPageMixin page;
    QVERIFY(!page.HasHelp());
    page.ShowHelp(nullptr); // without a help page nothing opens

    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* second = new QLineEdit(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    // Keyboard focus is only given within an active window. Without this wait focusWidget() could
    // still be null.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    page.SetInitialFocusWidget(first);
    page.SetInitialFocus();
    QCOMPARE(QApplication::focusWidget(), first);
    // The initial focus is set once. A second call must not pull the focus away from a control
    // that received it later.
    second->setFocus();
    page.SetInitialFocus();
    QCOMPARE(QApplication::focusWidget(), second);

    QVERIFY(!page.IsDataLoaded());
    // A save does not mark the page as loaded. ExchangeData takes a reference that a plain
    // temporary cannot bind to, hence the dereferenced pointer, which lives until the statement
    // ends.
    page.ExchangeData(*std::make_unique<CCmnDataExchange>(true));
    QVERIFY(!page.IsDataLoaded());
    CCmnDataExchange load(false);
    QVERIFY(page.ExchangeData(load));
    QVERIFY(page.IsDataLoaded());

    // What's-This texts come from the definitions by help page and control name.
    page.SetHelpPageName(QStringLiteral("CTestTab.html"));
    QVERIFY(page.HasHelp());
    // The key is the help page name, a colon and the control's name.
    CmnWhatsThisDefinitions().insert(QStringLiteral("CTestTab.html:Count"),
                                     QStringLiteral("<p>How many.</p><img src='images/count.png'>"));
    // A control without a definition is skipped and does not make the page count as having texts.
    page.ApplyWhatsThis(second, QStringLiteral("Missing"));
    QVERIFY(!page.HasWhatsThisTexts());
    page.ApplyWhatsThis(first, QStringLiteral("Count"));
    QVERIFY(page.HasWhatsThisTexts());
    QVERIFY(first->whatsThis().startsWith(QStringLiteral("<html><style type=\"text/css\">body { color: #4C2626; }")));
    // The definition is wrapped in a full HTML document with its own style, and the image folder
    // is replaced by the resource path, so images/count.png is found inside the program.
    QVERIFY(first->whatsThis().endsWith(
        QStringLiteral("<body><p>How many.</p><img src=':/cmn/pixmaps/count.png'></body></html>")));
    // The definitions are shared, so the entry is removed again for the tests that follow.
    CmnWhatsThisDefinitions().clear();
}

void TestCmnDataExchange::failureBringsItsPageForward()
{
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
    CmnMessageRecorder recorder{QMessageBox::Yes};
    QWidget window;
    window.setWindowTitle(QStringLiteral("Preferences"));
    QListWidget pages;
    pages.addItems({QStringLiteral("General"), QStringLiteral("Dates"), QStringLiteral("Files")});
    CCmnDataExchange dx(true);
    // These fields tell the exchange where the failing page sits: the window for messages, the
    // list of pages and the page's row in it.
    dx.messageParent = &window;
    dx.pageList = &pages;
    dx.row = 2;
    QVERIFY(!dx.Fail(QStringLiteral("Bad"), QString(), QString(), QString(), nullptr));
    QCOMPARE(pages.currentRow(), 2);
    // Moving away first shows that the question selects the page too, even when the answer is to
    // continue.
    pages.setCurrentRow(0);
    QVERIFY(dx.FailAskContinue(QStringLiteral("Odd"), QString(), QString(), QString(), nullptr));
    QCOMPARE(pages.currentRow(), 2);
    // Warnings carry the application's name, the continue question the window's title.
    QCOMPARE(recorder.titles, (QStringList{QStringLiteral("Brindlow"), QStringLiteral("Preferences")}));
    QCOMPARE(recorder.texts.last(), QStringLiteral("<p><p>Odd</p></p><p>Do you wish to continue anyway?</p>"));
}

void TestCmnDataExchange::whatsThisLinksAreHandled()
{
    CCmnDialog dialog;
    QWhatsThisClickedEvent clicked{QString()};
    QVERIFY(QApplication::sendEvent(&dialog, &clicked));
    // Other events must be reported as not handled, so that the caller can pass them on to the
    // normal processing.
    QVERIFY(!CmnHandleWhatsThisClicked(std::make_unique<QEvent>(QEvent::Show).get()));
}

// This macro supplies main() with the QApplication that widgets need. The include after it is
// required because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(TestCmnDataExchange)
#include "tst_cmndataexchange.moc"

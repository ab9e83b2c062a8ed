/*
 * Tests how preferences and highlights are stored and loaded, and how numbers are formatted by
 * them. ExchangePreferenceSettings works in both directions: Load and Save wrap it with a settings
 * group opened for reading or for writing. The store is redirected to a temporary folder once and
 * emptied before each test, so a test sees only what it wrote itself. Values that cannot be used
 * are expected to load as the default of their own field, without touching the others.
 */
#include "PreferenceSettings.h"

#include "CmnSettingsGroup.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

PreferenceAndHighlightSettings ChangedSettings()
{
    // The general values here all differ from the defaults, and three highlights are changed as
    // well. A field added to the settings should get a changed value here too, or Load and the
    // round trip cannot tell whether it is really exchanged.
    PreferenceAndHighlightSettings s;
    PreferenceSettings& p = s.preferences;
    p.ageDisplay = 0;
    p.percentageDecimals = 3;
    p.floatingPointDecimals = 5;
    p.preciseRelationDescriptions = true;
    p.tooltipsEnabled = false;
    p.graphColour1 = QColor("#123456");
    p.graphColour2 = QColor("#abcdef");
    p.coefficientDisplayFormat = 2;
    p.findInSortColumn = false;
    p.symbolicLabels = false;
    p.conciseLabels = false;
    p.recordNamesInHorizontalHeader = true;
    p.screenFont = QStringLiteral("Sans;11;Bold");
    p.printerFont = QStringLiteral("Serif;9");
    s.highlights[HighlightErrorField].underline = true;
    s.highlights[HighlightErrorField].textColour = QColor("#00ff00");
    s.highlights[HighlightMatrix].hatchStyle = 0;
    s.highlights[HighlightMarkedRecord].pixmap.clear();
    return s;
}

// Loads over a changed record, so that every field must come from the store.
PreferenceAndHighlightSettings Load()
{
    PreferenceAndHighlightSettings loaded = ChangedSettings();
    ExchangePreferenceSettings(&loaded, CCmnSettingsGroup(false).Child(PreferenceSettingsGroupName()),
                               PreferenceAndHighlightSettings());
    return loaded;
}

// Takes a copy because the exchange function wants a pointer it can write through, even when it
// saves.
void Save(PreferenceAndHighlightSettings settings)
{
    const CCmnSettingsGroup root(true);
    ExchangePreferenceSettings(&settings, root.Child(PreferenceSettingsGroupName()), PreferenceAndHighlightSettings());
    // Writes the pending changes out at once instead of leaving that to a later moment, so that
    // the test can go on to read the store.
    root.Settings()->sync();
}

} // namespace

class TestRecordsPreferences : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void emptyStoreGivesDefaults();
    void roundTrip();
    void storedKeys();
    void unreadableHighlightFallsBack();
    void valuesTheDialogDoesNotOfferFallBack_data();
    void valuesTheDialogDoesNotOfferFallBack();
    void decimalsUpToTheDialogsMost();
    void highlightEntries_data();
    void highlightEntries();
    void formatCoefficient_data();
    void formatCoefficient();
    void formatPreferenceValue_data();
    void formatPreferenceValue();

private:
    QTemporaryDir folder;
};

void TestRecordsPreferences::initTestCase()
{
    QVERIFY(folder.isValid());
    // The native store of the process lives in the temporary folder from the start.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane Technologies Ltd"));
    // A QSettings made without arguments finds its store by these two names, so they are set
    // before the first one is created.
    QCoreApplication::setApplicationName(QStringLiteral("Brindlow"));
    // Has an effect only on QSettings objects created afterwards.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
}

void TestRecordsPreferences::init()
{
    // Also runs before each data row, so a value stored by one row cannot reach the next.
    QSettings().clear();
}

void TestRecordsPreferences::emptyStoreGivesDefaults()
{
    const PreferenceAndHighlightSettings loaded = Load();
    QVERIFY(loaded == PreferenceAndHighlightSettings());
    // The comparison above would hold for whatever defaults the code has, so the values themselves
    // are checked here.
    const PreferenceSettings& p = loaded.preferences;
    QCOMPARE(p.ageDisplay, 2);
    QCOMPARE(p.percentageDecimals, 1);
    QCOMPARE(p.floatingPointDecimals, 2);
    QCOMPARE(p.coefficientDisplayFormat, 1);
    QCOMPARE(p.graphColour1, QColor(Qt::blue));
    QCOMPARE(p.graphColour2, QColor(Qt::darkRed));
    QVERIFY(p.tooltipsEnabled && p.findInSortColumn && p.symbolicLabels && p.conciseLabels);
    QVERIFY(!p.preciseRelationDescriptions && !p.recordNamesInHorizontalHeader);
    QVERIFY(p.screenFont.isEmpty() && p.printerFont.isEmpty());
}

void TestRecordsPreferences::roundTrip()
{
    Save(ChangedSettings());
    // A fresh store object reads the file back, so every value comes back as text.
    PreferenceAndHighlightSettings loaded;
    ExchangePreferenceSettings(&loaded, CCmnSettingsGroup(false).Child(PreferenceSettingsGroupName()),
                               PreferenceAndHighlightSettings());
    QVERIFY(loaded == ChangedSettings());
    QVERIFY(loaded != PreferenceAndHighlightSettings());
}

void TestRecordsPreferences::storedKeys()
{
    // Defaults are written out as well, so the keys exist even when nothing was changed. A renamed
    // key or another text form would make existing settings files load as defaults, which the
    // literal keys here guard against.
    Save(PreferenceAndHighlightSettings());
    QSettings store;
    QCOMPARE(store.value(QStringLiteral("preferencesettings/general/graph1")).toString(), QStringLiteral("#0000ff"));
    QCOMPARE(store.value(QStringLiteral("preferencesettings/general/agedisplay")).toInt(), 2);
    const QByteArray error =
        store.value(QStringLiteral("preferencesettings/display/ErrorField")).toByteArray();
    CCmnHighlight highlight;
    QVERIFY(highlight.FromByteArray(error));
    QCOMPARE(highlight, DefaultHighlightEntry(HighlightErrorField));
}

void TestRecordsPreferences::unreadableHighlightFallsBack()
{
    Save(ChangedSettings());
    // The length is given so that the array holds exactly these two bytes, which cannot be read as
    // a highlight.
    QSettings().setValue(QStringLiteral("preferencesettings/display/ErrorField"), QByteArray("\x07\x01", 2));
    const PreferenceAndHighlightSettings loaded = Load();
    QCOMPARE(loaded.highlights[HighlightErrorField], DefaultHighlightEntry(HighlightErrorField));
    // One bad entry costs only itself: the other highlight and the general preferences keep their
    // changed values.
    QCOMPARE(loaded.highlights[HighlightMatrix], ChangedSettings().highlights[HighlightMatrix]);
    QVERIFY(loaded.preferences == ChangedSettings().preferences);
}

void TestRecordsPreferences::valuesTheDialogDoesNotOfferFallBack_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    // The result must be the default and not the nearest valid value: -1 limited to the range
    // would load as 0, while the default is 2.
    QTest::newRow("age display above") << "agedisplay" << "3";
    QTest::newRow("age display below") << "agedisplay" << "-1";
    // One more than the highest accepted value; the highest itself is covered by
    // decimalsUpToTheDialogsMost.
    QTest::newRow("percentage decimals above") << "percentagedecimals" << QString::number(PreferenceDecimalsMax + 1);
    QTest::newRow("percentage decimals 2^31 - 1") << "percentagedecimals" << "2147483647";
    QTest::newRow("numeric decimals 100000000") << "floatingpointdecimals" << "100000000";
    QTest::newRow("numeric decimals below") << "floatingpointdecimals" << "-1";
    // 2^32 + 1, which an int wraps around to 1.
    QTest::newRow("numeric decimals beyond an int") << "floatingpointdecimals" << "4294967297";
    QTest::newRow("coefficient format above") << "coefficientdisplayformat" << "3";
    // Five hexadecimal digits are not a form of colour that QColor accepts.
    QTest::newRow("graph colour") << "graph1" << "#12345";
    QTest::newRow("flag") << "findinsortcol" << "no";
}

// A damaged or edited settings file: a value outside what the Preferences dialog offers loads as the default.
void TestRecordsPreferences::valuesTheDialogDoesNotOfferFallBack()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    Save(PreferenceAndHighlightSettings());
    QSettings().setValue(QStringLiteral("preferencesettings/general/") + key, stored);
    // The other keys hold defaults, so comparing the whole record shows both that the bad value
    // fell back and that nothing else moved.
    QVERIFY(Load() == PreferenceAndHighlightSettings());
}

void TestRecordsPreferences::decimalsUpToTheDialogsMost()
{
    PreferenceAndHighlightSettings most;
    // The two values are the ends of the accepted range, the highest for one field and 0 for the
    // other, so a limit that is too strict by one fails here.
    most.preferences.percentageDecimals = PreferenceDecimalsMax;
    most.preferences.floatingPointDecimals = 0;
    Save(most);
    QVERIFY(Load() == most);
}

void TestRecordsPreferences::highlightEntries_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("label");
    QTest::newRow("first") << 0 << "MarkedRecord" << "Record marker";
    QTest::newRow("auto-added") << 4 << "AutoAddedRecord" << "Auto-added records";
    QTest::newRow("last") << 9 << "Matrix" << "Matrix rows/columns";
    // Indexes run from 0 to 9. One step outside at either end gives empty texts instead of reading
    // beyond the table.
    QTest::newRow("below") << -1 << "" << "";
    QTest::newRow("above") << 10 << "" << "";
}

void TestRecordsPreferences::highlightEntries()
{
    QFETCH(int, index);
    QFETCH(QString, key);
    QFETCH(QString, label);
    QCOMPARE(HighlightEntryKey(index), key);
    QCOMPARE(HighlightEntryLabel(index), label);
}

void TestRecordsPreferences::formatCoefficient_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("fractionAllowed");
    QTest::addColumn<QString>("text");
    QTest::newRow("fraction") << 2 << true << "1/4";
    // When a fraction is chosen but not allowed, the text falls back to a percentage and not to a
    // plain number.
    QTest::newRow("fraction not allowed") << 2 << false << "25.0%";
    QTest::newRow("percentage") << 1 << true << "25.0%";
    QTest::newRow("number") << 0 << true << "0.25";
}

void TestRecordsPreferences::formatCoefficient()
{
    QFETCH(int, format);
    QFETCH(bool, fractionAllowed);
    QFETCH(QString, text);
    PreferenceSettings preferences;
    preferences.coefficientDisplayFormat = format;
    // The decimals come from the defaults, one for percentages and two for numbers, hence "25.0%"
    // and "0.25".
    QCOMPARE(FormatCoefficient(preferences, 0.25, fractionAllowed), text);
}

void TestRecordsPreferences::formatPreferenceValue_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("displayFormat");
    QTest::addColumn<int>("coefficientFormat");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << QVariant(QStringLiteral("Rex")) << 0 << 1 << "Rex";
    // Whole numbers get a text only with display format 4, which groups the digits by thousands.
    // With format 0 the result is empty.
    QTest::newRow("int plain") << QVariant(1234) << 0 << 1 << "";
    QTest::newRow("int count") << QVariant(1234567) << 4 << 1 << "1,234,567";
    // This number does not fit into 32 bits, so it would come out wrong if it were narrowed to an
    // int on the way.
    QTest::newRow("int64 count") << QVariant(qint64(9876543210)) << 4 << 1 << "9,876,543,210";
    QTest::newRow("int64 plain") << QVariant(qint64(5)) << 0 << 1 << "";
    // Display format 1 is a percentage whatever the coefficient preference says, here 0 for a
    // plain number.
    QTest::newRow("percentage") << QVariant(0.125) << 1 << 0 << "12.5%";
    // Display formats 2 and 3 both follow the coefficient preference, but only 3 allows a
    // fraction. With preference 2, 0.375 becomes "3/8" under format 3 and "37.5%" under format 2.
    QTest::newRow("coefficient as fraction") << QVariant(0.375) << 3 << 2 << "3/8";
    QTest::newRow("coefficient as percentage") << QVariant(0.375) << 2 << 2 << "37.5%";
    QTest::newRow("coefficient as number") << QVariant(0.375) << 3 << 0 << "0.38";
    QTest::newRow("float") << QVariant(float(1.5)) << 0 << 1 << "1.50";
    // A type without a rule, like an invalid value, gives an empty text and not Qt's own
    // conversion of the date.
    QTest::newRow("other type") << QVariant(QDate(2020, 1, 1)) << 0 << 1 << "";
    QTest::newRow("invalid") << QVariant() << 4 << 1 << "";
}

void TestRecordsPreferences::formatPreferenceValue()
{
    QFETCH(QVariant, value);
    QFETCH(int, displayFormat);
    QFETCH(int, coefficientFormat);
    QFETCH(QString, text);
    PreferenceSettings preferences;
    preferences.coefficientDisplayFormat = coefficientFormat;
    QCOMPARE(FormatPreferenceValue(preferences, value, displayFormat), text);
}

QTEST_GUILESS_MAIN(TestRecordsPreferences)
#include "tst_recordspreferences.moc"

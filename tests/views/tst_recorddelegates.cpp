/*
 * Checks how the record delegate turns a value, a per-cell format and the user's preferences into
 * text, and when it cuts that text short. A one-cell model supplies the value, and a delegate
 * subclass answers the format question with whatever the test has stored in it. Text is read
 * directly through TextForIndex, after ApplyPreferences where preferences matter. Fitting is
 * tested by painting a real table and asking the model afterwards what the delegate recorded.
 */
#include "OurDelegate.h"

#include "PreferenceSettings.h"
#include "RecordPropertyTable.h"

#include "CmnTableModel.h"

#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

namespace {

// One cell holding a value, so that the delegate records in the model whether its text was shown whole.
class COneCellModel : public CCmnTableModel
{
public:
    explicit COneCellModel(const QVariant& value)
        : value(value)
    {
    }
    // A valid parent has no children, as Qt expects of a flat table.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex&, int role) const override { return role == Qt::DisplayRole ? value : QVariant(); }

    QVariant value;
};

// A delegate whose every cell has the same format.
class CFixedFormatDelegate : public COurDelegate
{
public:
    // The delegate asks this for the cell at hand, so changing cellFormat between two calls is
    // enough to switch formats on the same delegate.
    void CellFormat(const QModelIndex&, COurCellFormat& format) const override { format = cellFormat; }
    COurCellFormat cellFormat;
};

} // namespace

class TestRecordDelegates : public QObject
{
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void percentageSampleElidesNarrowCells();
    void preferencesReachTheDelegate();
};

// For doubles, format 1 is a percentage whatever the preference, and format 0 a plain number.
// Formats 2 and 3 follow the coefficient preference: 0 gives a number and 1 a percentage, while 2
// gives a fraction only with format 3 and a percentage with format 2. So 0.125 can read "0.13",
// "12.5%" or "1/8".
void TestRecordDelegates::text_data()
{
    QTest::addColumn<int>("valueType");
    QTest::addColumn<int>("displayFormat");
    QTest::addColumn<int>("coefficientFormat");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const int d = PropertyTypeDouble;
    QTest::newRow("double, format 2, numbers") << d << 2 << 0 << QVariant(0.125) << "0.13";
    QTest::newRow("double, format 2, percentages") << d << 2 << 1 << QVariant(0.125) << "12.5%";
    QTest::newRow("double, format 2, fractions") << d << 2 << 2 << QVariant(0.125) << "12.5%";
    QTest::newRow("double, format 3, fractions") << d << 3 << 2 << QVariant(0.125) << "1/8";
    QTest::newRow("double, format 3, mixed fraction") << d << 3 << 2 << QVariant(1.25) << "1 + 1/4";
    QTest::newRow("double, format 3, percentages") << d << 3 << 1 << QVariant(0.05) << "5.0%";
    QTest::newRow("double, format 3, numbers") << d << 3 << 0 << QVariant(0.05) << "0.05";
    QTest::newRow("double, format 1, numbers") << d << 1 << 0 << QVariant(0.5) << "50.0%";
    QTest::newRow("float, format 1") << int(PropertyTypeFloat) << 1 << 0 << QVariant(0.25f) << "25.0%";
    QTest::newRow("double, plain") << d << 0 << 1 << QVariant(2.0 / 3) << "0.67";
    QTest::newRow("int32 grouped") << int(PropertyTypeInt32) << 4 << 1 << QVariant(1234567) << "1,234,567";
    QTest::newRow("int64 grouped") << int(PropertyTypeInt64) << 4 << 1 << QVariant(qint64(9876543210))
                                   << "9,876,543,210";
    // Grouping applies to positive integers only.
    QTest::newRow("negative stays plain") << int(PropertyTypeInt32) << 4 << 1 << QVariant(-1234) << "-1234";
    QTest::newRow("int8 grouped") << int(PropertyTypeInt8) << 4 << 1 << QVariant(12) << "12";
    QTest::newRow("int32 plain") << int(PropertyTypeInt32) << 0 << 1 << QVariant(1234567) << "1234567";
    QTest::newRow("string with format 4") << int(PropertyTypeString) << 4 << 1 << QVariant("1234") << "1234";
    // The value packs several fields into one integer. One of them is at bit 35, so it needs 64
    // bits; in an int32 the same format just prints the number.
    QTest::newRow("relationship") << int(PropertyTypeInt64) << 5 << 1
                                  << QVariant(qint64(1) << 35 | qint64(1) << 8 | 1 << 6 | 1) << "Half Brother";
    QTest::newRow("relationship in int32 is a number") << int(PropertyTypeInt32) << 5 << 1 << QVariant(7) << "7";
    // An invalid variant gives empty text, not "0.0%".
    QTest::newRow("no value") << d << 1 << 1 << QVariant() << "";
}

void TestRecordDelegates::text()
{
    QFETCH(int, valueType);
    QFETCH(int, displayFormat);
    QFETCH(int, coefficientFormat);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    COneCellModel model(value);
    CFixedFormatDelegate delegate;
    delegate.cellFormat.valueType = ERecordPropertyType(valueType);
    delegate.cellFormat.displayFormat = displayFormat;
    PreferenceSettings preferences;
    preferences.coefficientDisplayFormat = coefficientFormat;
    delegate.ApplyPreferences(preferences);
    QStyleOptionViewItem option;
    // A fixed locale, so the expected separators do not depend on the machine's settings.
    option.locale = QLocale::c();
    QCOMPARE(delegate.TextForIndex(option, model.index(0, 0)), expected);
    // The format is chosen per cell: nothing of it stays behind.
    QCOMPARE(delegate.flags, 0u);
}

// With flag 0 the sample "000.0%" takes part in the fit: a cell narrower than the sample elides even 5.0%.
void TestRecordDelegates::percentageSampleElidesNarrowCells()
{
    COneCellModel model(0.05);
    CFixedFormatDelegate delegate;
    delegate.cellFormat = {PropertyTypeDouble, 1, 1};
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(400, 100);
    const QFontMetrics metrics(view.font());
    const int extra = metrics.horizontalAdvance(QStringLiteral("000.0%")) - metrics.horizontalAdvance(QStringLiteral("5.0%"));
    // The checks below step 2 pixels to either side of the sample's width, so the two texts must
    // differ by clearly more than that.
    QVERIFY(extra > 4);
    // The order matters: grab() paints at once, and painting is what makes the delegate record in
    // the model whether the text fitted. Reading the model before it would return the result of
    // the previous width.
    const auto shownWhole = [&](int width, quint32 flags) {
        delegate.cellFormat.flags = flags;
        view.setColumnWidth(0, width);
        view.grab();
        return model.IsShownInFull(model.index(0, 0));
    };
    // The narrowest cell that shows the value whole by itself...
    int width = 1;
    while (!shownWhole(width, 0))
        QVERIFY(++width < 300);
    // ...elides it when the sample takes part, until the cell is as wide as the sample.
    QVERIFY(!shownWhole(width, 1));
    QVERIFY(!shownWhole(width + extra - 2, 1));
    // A margin of 2 pixels on both sides of the limit tolerates rounding in the font metrics.
    QVERIFY(shownWhole(width + extra + 2, 1));
}

void TestRecordDelegates::preferencesReachTheDelegate()
{
    COneCellModel model(0.123456);
    CFixedFormatDelegate delegate;
    delegate.cellFormat = {PropertyTypeDouble, 1, 0};
    PreferenceSettings preferences;
    preferences.percentageDecimals = 3;
    preferences.floatingPointDecimals = 4;
    preferences.preciseRelationDescriptions = true;
    // Applied once for all three formats below: 0.123456 becomes "12.346%" with three percentage
    // decimals and "0.1235" with four ordinary ones.
    delegate.ApplyPreferences(preferences);
    QStyleOptionViewItem option;
    QCOMPARE(delegate.TextForIndex(option, model.index(0, 0)), QStringLiteral("12.346%"));
    delegate.cellFormat = {PropertyTypeDouble, 0, 0};
    QCOMPARE(delegate.TextForIndex(option, model.index(0, 0)), QStringLiteral("0.1235"));
    // Format 5 describes the relationship held in a 64-bit integer, so this needs a second model
    // with a qint64 value.
    COneCellModel relation(QVariant(qint64(2) << 35 | qint64(2) << 8));
    delegate.cellFormat = {PropertyTypeInt64, 5, 0};
    QCOMPARE(delegate.TextForIndex(option, relation.index(0, 0)), QStringLiteral("1st Cousin"));
}

QTEST_MAIN(TestRecordDelegates)
#include "tst_recorddelegates.moc"

/*
 * Checks the compact storage of record properties: a table of typed definitions is laid out into
 * byte and bit offsets, and a values object holds one buffer in that layout, with a small state
 * kept beside each property's value. The usual path is define, ComputePropertyLayout(),
 * Allocate(), set, read back. Other tests take many buffers from common blocks, then move and free
 * them in scattered order and across threads, where the sanitizers notice misuse. The raw-buffer
 * writer and the double reader are held to the behaviour of the ordinary setters and getters.
 */
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"

#include "CmnAddressSanitizer.h"
#include "CmnDate.h"
#include "CmnDateSpan.h"

#include <QtTest>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

// Lets QVector<int> be a column type in layout_data() and be fetched again in layout().
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// The brackets make the day, or day and month, optional: 5/1990 is accepted and written back as
// 05/1990, while 17//1990 is refused because a part between separators is empty.
const QString kPattern = QStringLiteral("[[dd/]mm/]yyyy");

// A laid-out table of one property per given type, codes 1000 upwards.
CRecordPropertyTable MakeTable(const QVector<int>& types, qint32 options = 0)
{
    CRecordPropertyTable table;
    for (int i = 0; i < types.size(); ++i)
        AddPropertyDefinition(table, 1000 + i, ERecordPropertyType(types.at(i)), QString(), 0, options);
    // The layout comes after the last definition, since offsets depend on the whole set of types.
    // Values are allocated against a table in this finished condition.
    ComputePropertyLayout(table);
    return table;
}

CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// The present value of a property as text, or "state N" when it is not present.
QString Describe(const CRecordPropertyValues& values, int index)
{
    // The state is asked first because a getter answers a default for a property that is not
    // present; the text alone could not tell a failed conversion from a real empty string or 0.
    const int state = GetPropertyState(values, index);
    if (state != PropertyStatePresent)
        return QStringLiteral("state %1").arg(state);
    return PropertyValueAsVariant(values, index, eCmnDatePrecisionYearMonthDay, kPattern).toString();
}

} // namespace

// There is no init() or cleanup(): a test builds its own table and values, so tests share nothing
// and can run in any order. Tables are declared before the values that use them and are therefore
// destroyed after them.
class TestRecordsPropertyValues : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void fromText_data();
    void fromText();
    void fromNumbers_data();
    void fromNumbers();
    void zeroMeansUnset_data();
    void zeroMeansUnset();
    void textsAndDates();
    void ages();
    void presentWithoutSetter();
    void asDouble_data();
    void asDouble();
    void statesOfCodes();
    void nextInState();
    void copyBetweenLayouts_data();
    void copyBetweenLayouts();
    void copyKeepsPendingStates();
    void definitionDetails();
    void codeLookupOverManyCodes();
    void sharedBlocks();
    void buffersLiveUntilFreed_data();
    void buffersLiveUntilFreed();
    void buffersAcrossThreads();
    void writerActsAsSetters_data();
    void doubleReaderReadsAsTheGetters_data();
    void doubleReaderReadsAsTheGetters();
    void writerActsAsSetters();
};

void TestRecordsPropertyValues::layout_data()
{
    QTest::addColumn<QVector<int>>("types");
    QTest::addColumn<QVector<int>>("offsets");
    QTest::addColumn<int>("stateBytes");
    QTest::addColumn<int>("bufferSize");
    QTest::addColumn<int>("estimate");

    // Four states of two bits fill byte 0. The string slot is aligned to 8 and takes bytes 8 to
    // 15, the two bits follow in byte 16 (bit offsets 16 * 8 = 128 and 129), and the int32 is
    // aligned to 20, which ends the buffer at 24. Offsets of bit properties count bits, the others
    // count bytes. The estimate adds 28 for a string: 24 + 28 = 52.
    QTest::newRow("string bit int32 bit") << QVector<int>{0, 1, 4, 1} << QVector<int>{8, 128, 20, 129} << 1 << 24 << 52;
    QTest::newRow("empty") << QVector<int>{} << QVector<int>{} << 0 << 0 << 0;
    // The types are given in reverse to show that slots follow the type number and not the order
    // of definition: the string, defined last, comes first at 8. Ten states need 20 bits, so 3
    // bytes. The float at 32 leaves a gap, as the double must start at 40. The estimate is 60 + 28
    // for the string + 8 for the date = 96.
    QTest::newRow("every type") << QVector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}
                                << QVector<int>{56, 48, 40, 32, 24, 20, 18, 17, 128, 8} << 3 << 60 << 96;
    // Six states use bits 0 to 11, and with no string in between the bit values go on directly at
    // bit 12, sharing byte 1 with the last states. They end at bit 16 in byte 2, so the int8 goes
    // to byte 3.
    QTest::newRow("bits pack") << QVector<int>{1, 1, 1, 1, 1, 2} << QVector<int>{12, 13, 14, 15, 16, 3} << 2 << 4 << 4;
    // A property of no type still counts for a state but gets offset -1 and no room for a value.
    QTest::newRow("none has no slot") << QVector<int>{10, 4} << QVector<int>{-1, 4} << 1 << 8 << 8;
    QTest::newRow("two dates") << QVector<int>{8, 3, 8} << QVector<int>{8, 2, 16} << 1 << 24 << 40;
}

void TestRecordsPropertyValues::layout()
{
    QFETCH(QVector<int>, types);
    QFETCH(QVector<int>, offsets);
    QFETCH(int, stateBytes);
    QFETCH(int, bufferSize);
    QFETCH(int, estimate);

    const CRecordPropertyTable table = MakeTable(types);
    QVERIFY(table.IsLaidOut());
    QCOMPARE(int(table.StateByteCount()), stateBytes);
    QCOMPARE(int(table.BufferSize()), bufferSize);
    QCOMPARE(int(table.MemoryEstimate()), estimate);
    for (int i = 0; i < types.size(); ++i)
        QCOMPARE(table.OffsetAt(i), offsets.at(i));
}

void TestRecordsPropertyValues::fromText_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");

    QTest::newRow("int8 fits") << 2 << "-128" << "-128";
    // A number outside the range of its type is not clamped or wrapped but leaves state 2, the
    // error state; the rows sit on the limits, such as 2147483647 against 2147483648.
    QTest::newRow("int8 too big") << 2 << "200" << "state 2";
    QTest::newRow("int16 too small") << 3 << "-32769" << "state 2";
    QTest::newRow("int32 max") << 4 << "2147483647" << "2147483647";
    QTest::newRow("int32 beyond") << 4 << "2147483648" << "state 2";
    QTest::newRow("int32 not a number") << 4 << "12a" << "state 2";
    QTest::newRow("int32 decimal") << 4 << "1.5" << "state 2";
    QTest::newRow("int64") << 5 << "-9000000000" << "-9000000000";
    QTest::newRow("bit yes") << 1 << " yes " << "True";
    QTest::newRow("bit zero") << 1 << "0" << "False";
    QTest::newRow("bit maybe") << 1 << "maybe" << "state 2";
    QTest::newRow("double") << 7 << "2.25" << "2.25";
    QTest::newRow("double not finite") << 7 << "inf" << "state 2";
    QTest::newRow("float beyond range") << 6 << "1e300" << "state 2";
    QTest::newRow("double text") << 7 << "abc" << "state 2";
    QTest::newRow("date") << 8 << "17/05/1990" << "17/05/1990";
    QTest::newRow("date month") << 8 << "5/1990" << "05/1990";
    QTest::newRow("date invalid") << 8 << "17//1990" << "state 2";
    // An age is not read from text at all, even in a form that looks like one.
    QTest::newRow("age from text") << 9 << "5y" << "state 2";
    QTest::newRow("string") << 0 << "Bella" << "Bella";
    // For a string property empty text is a present value, while the last row shows the same text
    // failing for a number.
    QTest::newRow("empty string") << 0 << "" << "";
    QTest::newRow("empty into int") << 4 << "" << "state 2";
}

void TestRecordsPropertyValues::fromText()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, result);

    const CRecordPropertyTable table = MakeTable({type});
    CRecordPropertyValues values;
    values.Allocate(&table);
    // A newly allocated property is in state 0. Checking it here proves that the state seen
    // afterwards was made by the setter.
    QCOMPARE(int(GetPropertyState(values, 0)), 0);
    SetPropertyFromString(values, 0, text, kPattern);
    QCOMPARE(Describe(values, 0), result);
}

void TestRecordsPropertyValues::fromNumbers_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("real");
    QTest::addColumn<QString>("fromReal");
    QTest::addColumn<qint64>("integer");
    QTest::addColumn<QString>("fromInteger");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A real number is cut towards zero when it goes into an integer, so -7.9 gives -7 and not -8.
    // The range still applies: 128.5 is above the int8 limit of 127 and gives the error state.
    QTest::newRow("int8 truncates") << 2 << -7.9 << "-7" << qint64(127) << "127";
    QTest::newRow("int8 range") << 2 << 128.5 << "state 2" << qint64(-129) << "state 2";
    QTest::newRow("int16 nan") << 3 << nan << "state 2" << qint64(40000) << "state 2";
    QTest::newRow("int32 infinity") << 4 << inf << "state 2" << qint64(1) << "1";
    // 1e19 exceeds the largest int64, about 9.22e18. Such a cast is undefined in C++, as it is for
    // NaN and infinity, so the range has to be tested before converting.
    QTest::newRow("int64 beyond") << 5 << 1e19 << "state 2" << qint64(-5) << "-5";
    QTest::newRow("int64 nan") << 5 << nan << "state 2" << qint64(0) << "0";
    // Real numbers become text with three decimals, integers with none.
    QTest::newRow("string") << 0 << 2.5 << "2.500" << qint64(-42) << "-42";
    // A bit refuses a real number, even 1.0, but takes an integer, where nonzero means true.
    QTest::newRow("bit") << 1 << 1.0 << "state 2" << qint64(3) << "True";
    QTest::newRow("float") << 6 << 0.5 << "0.5" << qint64(3) << "3";
    QTest::newRow("double") << 7 << -1.25 << "-1.25" << qint64(1) << "1";
    QTest::newRow("date") << 8 << 1.0 << "state 2" << qint64(1) << "state 2";
    QTest::newRow("age") << 9 << 1.0 << "state 2" << qint64(1) << "state 2";
}

void TestRecordsPropertyValues::fromNumbers()
{
    QFETCH(int, type);
    QFETCH(double, real);
    QFETCH(QString, fromReal);
    QFETCH(qint64, integer);
    QFETCH(QString, fromInteger);

    // Two properties of the same type, so the result of the integer setter is not touched by what
    // the real setter left behind.
    const CRecordPropertyTable table = MakeTable({type, type});
    CRecordPropertyValues values;
    values.Allocate(&table);
    SetPropertyDouble(values, 0, real);
    QCOMPARE(Describe(values, 0), fromReal);
    SetPropertyInt64(values, 1, integer);
    QCOMPARE(Describe(values, 1), fromInteger);
}

void TestRecordsPropertyValues::zeroMeansUnset_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("withOption");
    QTest::addColumn<int>("withoutOption");

    // The expected numbers are states: 0 is unset, 3 is present. With the option, near-zero counts
    // as zero, and the limit depends on the type: 5e-13 is unset for a double and 2e-12 is kept,
    // while for a float 1e-5 is unset and 2e-5 is kept.
    QTest::newRow("int32 zero") << 4 << 0.0 << 0 << 3;
    QTest::newRow("int8 zero") << 2 << 0.0 << 0 << 3;
    QTest::newRow("double tiny") << 7 << 5e-13 << 0 << 3;
    QTest::newRow("double small") << 7 << 2e-12 << 3 << 3;
    QTest::newRow("float tiny") << 6 << 1e-5 << 0 << 3;
    QTest::newRow("float small") << 6 << 2e-5 << 3 << 3;
}

void TestRecordsPropertyValues::zeroMeansUnset()
{
    QFETCH(int, type);
    QFETCH(double, value);
    QFETCH(int, withOption);
    QFETCH(int, withoutOption);

    for (const bool option : {true, false}) {
        const CRecordPropertyTable table = MakeTable({type}, option ? PropertyOptionZeroIsUnset : 0);
        CRecordPropertyValues values;
        values.Allocate(&table);
        // The setter matches the width for reals, so the value meets the limit of its own type.
        // The int8 row goes through the int32 setter, which applies the zero rule after all.
        if (type == PropertyTypeFloat)
            SetPropertyFloat(values, 0, float(value));
        else if (type == PropertyTypeDouble)
            SetPropertyDouble(values, 0, value);
        else
            SetPropertyInt32(values, 0, qint32(value));
        QCOMPARE(int(GetPropertyState(values, 0)), option ? withOption : withoutOption);
        // A float property returns the value rounded to float. That differs from the double 2e-5
        // by more than QCOMPARE tolerates, so the expected value takes the same detour. Without
        // the present state the answer is 0.
        QCOMPARE(GetPropertyAsDouble(values, 0), GetPropertyState(values, 0) == PropertyStatePresent ? double(type == PropertyTypeFloat ? double(float(value)) : value) : 0.0);
    }
}

void TestRecordsPropertyValues::textsAndDates()
{
    const CRecordPropertyTable table = MakeTable({PropertyTypeString, PropertyTypeDate, PropertyTypeString},
                                                 0);
    CRecordPropertyValues values;
    values.Allocate(&table);

    SetPropertyString(values, 0, "Bella of Brindlow");
    // Overwriting must release the first text; the shorter second one must not show any remains of
    // it.
    SetPropertyString(values, 0, "Bella");
    QCOMPARE(GetPropertyString(values, 0), QString("Bella"));
    // Leaving the present state hides the text, and the getter then answers a null string.
    SetPropertyState(values, 0, PropertyStateError);
    QCOMPARE(GetPropertyString(values, 0), QString());
    // A null string is stored as a present value, unlike an invalid age further down, which unsets
    // its property.
    SetPropertyString(values, 0, QString());
    QCOMPARE(int(GetPropertyState(values, 0)), 3);

    SetPropertyDate(values, 1, Day(3, 4, 2001));
    QCOMPARE(GetPropertyDate(values, 1), Day(3, 4, 2001));
    // An invalid date also counts as present: state 3 says that a date was set, and the getter
    // hands back an invalid one. Callers therefore have to test the date as well as the state.
    SetPropertyDate(values, 1, CCmnDate());
    QCOMPARE(int(GetPropertyState(values, 1)), 3);
    QVERIFY(!GetPropertyDate(values, 1).IsValid());

    // A date goes into a text property only with a pattern to write it in.
    SetPropertyDate(values, 2, Day(3, 4, 2001), kPattern);
    QCOMPARE(GetPropertyString(values, 2), QString("03/04/2001"));
    SetPropertyDate(values, 2, Day(3, 4, 2001));
    QCOMPARE(int(GetPropertyState(values, 2)), 2);

    // Wrong-typed getters answer the defaults.
    SetPropertyString(values, 0, "x");
    QCOMPARE(GetPropertyInt64(values, 0), qint64(0));
    // Index 7 lies past the last property; the getter answers 0 instead of reading outside the
    // buffer.
    QCOMPARE(GetPropertyInt32(values, 7), 0);
    // After Free() there is no buffer, yet the getters may still be called and give their
    // defaults.
    values.Free();
    QVERIFY(!values.IsAllocated());
    QCOMPARE(GetPropertyString(values, 0), QString());
}

void TestRecordsPropertyValues::ages()
{
    const CRecordPropertyTable table = MakeTable({PropertyTypeAge, PropertyTypeString}, 0);
    CRecordPropertyValues values;
    values.Allocate(&table);
    const CCmnDateSpan age = CCmnDateSpan::FromFields(2, 3, 4);
    SetPropertyAge(values, 0, age);
    QCOMPARE(GetPropertyAge(values, 0), age);
    // For ages an invalid value means unset: the state returns to 0, even though a valid age was
    // there before.
    SetPropertyAge(values, 0, CCmnDateSpan());
    QCOMPARE(int(GetPropertyState(values, 0)), 0);
    QVERIFY(!GetPropertyAge(values, 0).IsValid());
    // Written into a text property an age of 2 years, 3 months and 4 days shortens to its years.
    SetPropertyAge(values, 1, age);
    QCOMPARE(GetPropertyString(values, 1), QString("2y"));
    // As a number an age is in years of 360 days: 1 year and 6 months are 540 days, and 540 / 360
    // = 1.5.
    SetPropertyAge(values, 0, CCmnDateSpan::FromFields(1, 6, 0));
    QCOMPARE(GetPropertyAsDouble(values, 0), 1.5);
}

void TestRecordsPropertyValues::presentWithoutSetter()
{
    const CRecordPropertyTable table = MakeTable({PropertyTypeString, PropertyTypeInt64, PropertyTypeBit, PropertyTypeDate});
    CRecordPropertyValues values;
    values.Allocate(&table);
    // The bit is set to true and then leaves the present state, so that the loop below makes it
    // present again without a setter. It must read false then: the earlier true may not come back.
    SetPropertyBool(values, 2, true);
    SetPropertyState(values, 2, PropertyStateNone);
    for (int i = 0; i < 4; ++i)
        SetPropertyState(values, i, PropertyStatePresent);
    QCOMPARE(GetPropertyString(values, 0), QString());
    QCOMPARE(GetPropertyInt64(values, 1), qint64(0));
    QVERIFY(!GetPropertyBit(values, 2));
    QVERIFY(!GetPropertyDate(values, 3).IsValid());
    // The string is present but has no stored text at this point. The setter must cope with that
    // when it replaces the old content.
    SetPropertyString(values, 0, "now set");
    QCOMPARE(GetPropertyString(values, 0), QString("now set"));
}

void TestRecordsPropertyValues::asDouble_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    // Formats 2 and 3 are percentages and multiply a float or double by 100, so 0.25 reads as 25.
    // The text is parsed without the factor: the stored value stays 0.25.
    QTest::newRow("float percent") << 6 << 2 << "0.25" << 25.0;
    QTest::newRow("double plain") << 7 << 0 << "0.25" << 0.25;
    QTest::newRow("double percent") << 7 << 3 << "0.5" << 50.0;
    // Whole numbers are returned as stored, whatever the format.
    QTest::newRow("int16 not scaled") << 3 << 1 << "7" << 7.0;
    // A string has no numeric reading here, even when its text is a number, so the answer is 0.
    QTest::newRow("string") << 0 << 0 << "12" << 0.0;
}

void TestRecordsPropertyValues::asDouble()
{
    QFETCH(int, type);
    QFETCH(int, format);
    QFETCH(QString, text);
    QFETCH(double, value);

    CRecordPropertyTable table;
    AddPropertyDefinition(table, 7, ERecordPropertyType(type), QString(), quint8(format), 0);
    ComputePropertyLayout(table);
    CRecordPropertyValues values;
    values.Allocate(&table);
    SetPropertyFromString(values, 0, text, kPattern);
    QCOMPARE(GetPropertyAsDouble(values, 0), value);
}

void TestRecordsPropertyValues::statesOfCodes()
{
    const CRecordPropertyTable table = MakeTable({4, 0, 7, 1});
    CRecordPropertyValues values;
    values.Allocate(&table);
    SetPropertyString(values, 1, "text");
    // Codes 1001 and 1003 are properties 1 and 3. Code 77 is not in the table and is passed over
    // without disturbing the others. Property 1 held a text and gives up its present state.
    SetPropertyStatesOfCodes(values, {1001, 1003, 77}, PropertyStateAwaiting);
    QCOMPARE(values.IndexesInState(PropertyStateAwaiting), (QVector<int>{1, 3}));
    QCOMPARE(values.IndexesInState(PropertyStateNone), (QVector<int>{0, 2}));
    // The codes come back in the order of the indexes given, not in table order.
    QCOMPARE(table.CodesOfIndexes({3, 1}), (QVector<quint32>{1003, 1001}));
    SetPropertyInt32ByCode(values, 1000, 9);
    // Setting an unknown code does nothing: property 0 keeps its 9.
    SetPropertyInt32ByCode(values, 4242, 9);
    QCOMPARE(GetPropertyInt32(values, 0), 9);
}

// Over states that change within and across bytes, and a last byte only partly used, from every start.
void TestRecordsPropertyValues::nextInState()
{
    const CRecordPropertyTable table = MakeTable(QVector<int>(13, 4));
    CRecordPropertyValues values;
    // Without a buffer there is nothing to search, and each state asked for gives -1.
    for (ERecordPropertyState state : {PropertyStateNone, PropertyStateAwaiting, PropertyStateError})
        QCOMPARE(NextPropertyInState(values, state, 0), -1);
    values.Allocate(&table);
    // Four states share a byte, so the thirteen fill three bytes and one quarter of a fourth.
    // Looking for state 1 from index 4 has to cross the whole of byte 1 to find 11, and state 3
    // from index 3 ends at 12, alone in the last byte. State 0 from 11 must give -1: the three
    // unused places after 12 belong to no property.
    const int states[] = {1, 0, 3, 1, 2, 2, 0, 0, 0, 0, 0, 1, 3};
    for (int index = 0; index < table.Count(); ++index)
        SetPropertyState(values, index, ERecordPropertyState(states[index]));
    for (int state = PropertyStateNone; state <= PropertyStatePresent; ++state) {
        // The starts run from one before the first property to two past the last valid index. A
        // negative start means 0, and a start past the end finds nothing.
        for (int from = -1; from <= table.Count() + 1; ++from) {
            int expected = -1;
            // The expected answer comes from a plain walk over GetPropertyState(), which shares no
            // scanning shortcut with the function under test.
            for (int index = qMax(from, 0); index < table.Count() && expected < 0; ++index) {
                if (GetPropertyState(values, index) == state)
                    expected = index;
            }
            QVERIFY2(NextPropertyInState(values, ERecordPropertyState(state), from) == expected,
                     qPrintable(QStringLiteral("state %1 from %2").arg(state).arg(from)));
        }
    }
}

void TestRecordsPropertyValues::copyBetweenLayouts_data()
{
    QTest::addColumn<int>("sourceType");
    QTest::addColumn<QString>("sourceText");
    QTest::addColumn<int>("targetType");
    QTest::addColumn<QString>("result");

    // A date and a text convert both ways by the pattern handed to CopyFrom(), but a date has no
    // value as a number and fails.
    QTest::newRow("date to string") << 8 << "17/05/1990" << 0 << "17/05/1990";
    QTest::newRow("date to int32") << 8 << "17/05/1990" << 4 << "state 2";
    QTest::newRow("date to date") << 8 << "5/1990" << 8 << "05/1990";
    QTest::newRow("string to date") << 0 << "17/05/1990" << 8 << "17/05/1990";
    QTest::newRow("string to int8 fails") << 0 << "300" << 2 << "state 2";
    QTest::newRow("int32 to int8") << 4 << "-100" << 2 << "-100";
    QTest::newRow("int32 to int8 range") << 4 << "1000" << 2 << "state 2";
    QTest::newRow("int16 to string") << 3 << "-12" << 0 << "-12";
    QTest::newRow("int32 to double") << 4 << "3" << 7 << "3";
    QTest::newRow("int32 to bit") << 4 << "3" << 1 << "True";
    QTest::newRow("bit to int16") << 1 << "yes" << 3 << "1";
    // Copying converts by the rules of the setters: -2.75 is cut to -2, 1000 does not fit an int8,
    // and a real number is refused by a bit.
    QTest::newRow("double to int32") << 7 << "-2.75" << 4 << "-2";
    QTest::newRow("double to string") << 7 << "2.5" << 0 << "2.500";
    QTest::newRow("double to bit") << 7 << "1" << 1 << "state 2";
    QTest::newRow("float to double") << 6 << "0.5" << 7 << "0.5";
    QTest::newRow("int64 to int32 range") << 5 << "5000000000" << 4 << "state 2";
}

void TestRecordsPropertyValues::copyBetweenLayouts()
{
    QFETCH(int, sourceType);
    QFETCH(QString, sourceText);
    QFETCH(int, targetType);
    QFETCH(QString, result);

    // The source holds an extra leading property so that the two layouts differ.
    CRecordPropertyTable source;
    AddPropertyDefinition(source, 5, PropertyTypeString, QString(), 0, 0);
    AddPropertyDefinition(source, 42, ERecordPropertyType(sourceType), QString(), 0, 0);
    ComputePropertyLayout(source);
    CRecordPropertyTable target;
    // Properties are matched by code, not by position: 42 is at index 1 in the source and index 0
    // here. Code 5 has no partner in the target and is dropped.
    AddPropertyDefinition(target, 42, ERecordPropertyType(targetType), QString(), 0, 0);
    AddPropertyDefinition(target, 6, PropertyTypeInt32, QString(), 0, 0);
    ComputePropertyLayout(target);

    CRecordPropertyValues from;
    from.Allocate(&source);
    SetPropertyString(from, 0, "other");
    SetPropertyFromString(from, 1, sourceText, kPattern);
    // Makes sure the source really holds a value; otherwise a state 2 in the target could have
    // been copied from it instead of coming from the conversion.
    QCOMPARE(int(GetPropertyState(from, 1)), 3);

    CRecordPropertyValues to;
    // The target has no buffer yet: CopyFrom() binds it to the given table itself.
    to.CopyFrom(&target, from, kPattern);
    QCOMPARE(Describe(to, 0), result);
    // Code 6 is unknown to the source, so it stays unset.
    QCOMPARE(int(GetPropertyState(to, 1)), 0);
}

void TestRecordsPropertyValues::copyKeepsPendingStates()
{
    const CRecordPropertyTable source = MakeTable({4, 0, 7});
    CRecordPropertyTable target;
    // The target lists the codes in another order, gives 1002 another type (float for double) and
    // adds 999, which the source lacks.
    AddPropertyDefinition(target, 1002, PropertyTypeFloat, QString(), 0, 0);
    AddPropertyDefinition(target, 1001, PropertyTypeString, QString(), 0, 0);
    AddPropertyDefinition(target, 999, PropertyTypeString, QString(), 0, 0);
    ComputePropertyLayout(target);

    CRecordPropertyValues from;
    from.Allocate(&source);
    SetPropertyState(from, 2, PropertyStateAwaiting);
    SetPropertyState(from, 1, PropertyStateError);

    CRecordPropertyValues to;
    to.CopyFrom(&target, from, kPattern);
    // Awaiting and error carry over by code even where the types differ, as there is no value to
    // convert.
    QCOMPARE(int(GetPropertyState(to, 0)), 1);
    QCOMPARE(int(GetPropertyState(to, 1)), 2);
    QCOMPARE(int(GetPropertyState(to, 2)), 0);

    // Copying from unbound values leaves every property in state 0; copying onto itself keeps the values.
    CRecordPropertyValues empty;
    to.CopyFrom(&target, empty, kPattern);
    QCOMPARE(to.IndexesInState(PropertyStateNone).size(), 3);
    SetPropertyString(to, 1, "kept");
    to.CopyFrom(&target, to, kPattern);
    QCOMPARE(GetPropertyString(to, 1), QString("kept"));
}

void TestRecordsPropertyValues::definitionDetails()
{
    CRecordPropertyTable table;
    CRecordPropertyValueNames names;
    names.insert("M", "Merle");
    // AddPropertyDefinition() returns the index of the new entry. Code 4 takes index 0 like
    // another definition would, yet a look-up by code does not find it, as HasCode() shows below.
    QCOMPARE(AddPropertyDefinition(table, 4, PropertyTypeInt32, "x", 0, 0), 0);
    // Double quotes are removed from a heading when it is stored, which leaves Coat colour.
    QCOMPARE(AddPropertyDefinition(table, 0x1000000, PropertyTypeString, "\"Coat\" colour", 0, 1, names), 1);
    // A type number outside the known ones is accepted but stored as PropertyTypeNone, so it gets
    // no slot: its offset is -1 after the layout.
    QCOMPARE(AddPropertyDefinition(table, 0x1010000, ERecordPropertyType(200), "bad", 0, 0), 2);
    QVERIFY(!table.HasCode(4));
    QCOMPARE(table.IndexOfCode(0x1000000), 1);
    QCOMPARE(table.DefinitionAt(1).heading, QString("Coat colour"));
    QCOMPARE(table.ValueNamesAt(1).value("M"), QString("Merle"));
    // Queries with an index outside the table answer an empty or none value instead of failing,
    // here for names and below for types.
    QVERIFY(table.ValueNamesAt(5).isEmpty());
    QCOMPARE(int(PropertyValueTypeAt(table, 2)), int(PropertyTypeNone));
    QCOMPARE(int(PropertyValueTypeAt(table, -1)), int(PropertyTypeNone));
    // Adding definitions alone does not give a usable table; the layout has to be computed as a
    // separate step.
    QVERIFY(!table.IsLaidOut());
    ComputePropertyLayout(table);
    QCOMPARE(table.OffsetAt(2), -1);

    CRecordPropertyTable copy = table;
    QCOMPARE(copy.Codes(), table.Codes());
    QVERIFY(ValueTypeIsDiscrete(PropertyTypeDate));
    QVERIFY(!ValueTypeIsDiscrete(PropertyTypeFloat));
    QVERIFY(!ValueTypeIsDiscrete(PropertyTypeBit));
}

// Codes as the program uses them (groups of 0x10000, small ones, high ones, code 0), enough to grow the look-up several
// times; a repeated code maps to its last definition, as before.
void TestRecordsPropertyValues::codeLookupOverManyCodes()
{
    CRecordPropertyTable table;
    QVector<quint32> codes;
    // Three codes per round, 900 in all, so round g fills the indexes 3g to 3g + 2. Code 0x700
    // first stands at index 1 and is then defined again at 900.
    for (quint32 group = 0; group < 300; ++group)
        codes << (0x520000 + group * 0x10000) << (0x700 + group) << (0x80000000u + group * 0x1003u);
    for (quint32 code : qAsConst(codes))
        AddPropertyDefinition(table, code, PropertyTypeInt32, QString(), 0, 0);
    QCOMPARE(AddPropertyDefinition(table, 0x700, PropertyTypeInt32, QString(), 0, 0), codes.size());
    QCOMPARE(AddPropertyDefinition(table, 0, PropertyTypeInt32, QString(), 0, 0), codes.size() + 1);
    for (int index = 0; index < codes.size(); ++index) {
        const quint32 code = codes.at(index);
        // The first definition of 0x700 keeps its place in the table, but the look-up leads to the
        // newer one; the other codes lead to where they were added.
        const int expected = code == 0x700 ? codes.size() : index;
        QVERIFY2(table.IndexOfCode(code) == expected, qPrintable(QString::number(code, 16)));
    }
    QCOMPARE(table.IndexOfCode(0), codes.size() + 1);
    // The absent codes lie right beside present ones: one group below the first, one below 0x700,
    // one step past the last high code. A look-up that stops at a near match would show here.
    for (quint32 absent : {0x510000u, 0x6FFu, 0x80000000u + 300 * 0x1003u, 0xFFFFFFFFu, 4u})
        QCOMPARE(table.IndexOfCode(absent), -1);
    // The copy must bring its own working look-up. The code asked for was added in the last round,
    // at index 897.
    const CRecordPropertyTable copy = table;
    QCOMPARE(copy.IndexOfCode(0x520000 + 299 * 0x10000), codes.size() - 3);
    // Code 0 is a code like others: found once defined, as above, and absent from an empty table.
    // It cannot double as a mark for a free place.
    QCOMPARE(CRecordPropertyTable().IndexOfCode(0), -1);
}

void TestRecordsPropertyValues::sharedBlocks()
{
    // Enough values for several blocks, texts in them, given up in a scattered order, some moved first: every
    // value reads as written until its own release, and the sanitizers see each block freed once, last.
    const CRecordPropertyTable table = MakeTable({PropertyTypeString, PropertyTypeInt32, PropertyTypeDouble});
    constexpr int Count = 20000;
    std::vector<CRecordPropertyValues> values(Count);
    // The pointers stay good because the vector is not resized between here and the last use of
    // them.
    std::vector<CRecordPropertyValues*> pointers;
    for (CRecordPropertyValues& entry : values)
        pointers.push_back(&entry);
    values[7].Allocate(&table); // an own buffer first: replaced like any other
    SetPropertyString(values[7], 0, "old");
    CRecordPropertyValues::AllocateMany(pointers.data(), Count, &table);
    for (int i = 0; i < Count; ++i) {
        QCOMPARE(int(GetPropertyState(values[size_t(i)], 0)), 0);
        // Strings and doubles sit at offsets that are multiples of 8, which aligns them in memory
        // only if the buffer itself starts on such a multiple.
        QVERIFY(quintptr(values[size_t(i)].Buffer()) % 8 == 0);
        SetPropertyString(values[size_t(i)], 0, QString::number(i));
        SetPropertyInt32(values[size_t(i)], 1, i);
        SetPropertyDouble(values[size_t(i)], 2, i / 4.0);
    }
    std::vector<CRecordPropertyValues> moved;
    // Moving takes the buffer along and leaves the old object unallocated, which the even loop
    // below checks. As 97 is odd, both even and odd positions are emptied.
    for (int i = 0; i < Count; i += 97)
        moved.push_back(std::move(values[size_t(i)]));
    // Some of these, such as 97, were moved away already, so Free() also meets objects without a
    // buffer. The even ones left over keep their blocks in use.
    for (int i = 1; i < Count; i += 2)
        values[size_t(i)].Free();
    for (int i = 0; i < Count; i += 2) {
        if (i % 97 == 0) {
            QVERIFY(!values[size_t(i)].IsAllocated());
            continue;
        }
        QCOMPARE(GetPropertyString(values[size_t(i)], 0), QString::number(i));
        QCOMPARE(GetPropertyInt32(values[size_t(i)], 1), i);
        QCOMPARE(GetPropertyDouble(values[size_t(i)], 2), i / 4.0);
    }
    // Entry k was taken from position 97 * k, so that is the number it must still hold.
    for (size_t k = 0; k < moved.size(); ++k)
        QCOMPARE(GetPropertyInt32(moved[k], 1), int(k) * 97);
    // Destroys the remaining values and with them most users of the blocks. The last moved value
    // has to keep its own block alive: 207 were moved, so it holds 206 * 97 = 19982.
    values.clear();
    QCOMPARE(GetPropertyString(moved.back(), 0), QString::number(int(moved.size() - 1) * 97));
}

void TestRecordsPropertyValues::buffersLiveUntilFreed_data()
{
    QTest::addColumn<int>("numbers");
    // By the layout rules the buffers take 16 bytes for the text alone, 40 with 3 numbers, 3312
    // with 400 and 4960 with 600, where the state bits alone need 151 bytes.
    QTest::newRow("a text alone") << 0;
    QTest::newRow("a few numbers") << 3;
    QTest::newRow("few buffers per block") << 400;
    QTest::newRow("a buffer too large for a block") << 600;
}

void TestRecordsPropertyValues::buffersLiveUntilFreed()
{
    // Values of a text and some int64 numbers, made one by one between those of a small table (buffers of two
    // sizes carved side by side), freed in a scattered order and made again from what was given back: each
    // value reads as written until its own release, fresh buffers start with every property in state 0, and
    // the address sanitizer sees a freed buffer as freed.
    QFETCH(int, numbers);
    QVector<int> types{PropertyTypeString};
    for (int k = 0; k < numbers; ++k)
        types.append(PropertyTypeInt64);
    const CRecordPropertyTable table = MakeTable(types);
    const CRecordPropertyTable small = MakeTable({PropertyTypeInt32});
    constexpr int Count = 3000;
    std::vector<CRecordPropertyValues> values(Count);
    std::vector<CRecordPropertyValues> others(Count);
    // The second round allocates after the first has released its buffers, so it can be handed
    // used memory again.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < Count; ++i) {
            values[size_t(i)].Allocate(&table);
            others[size_t(i)].Allocate(&small);
            const CRecordPropertyValues& fresh = values[size_t(i)];
            QVERIFY(quintptr(fresh.Buffer()) % 8 == 0);
            // Reused memory may still carry the states of its former owner. A leftover present
            // state on the text would make the next setter release a text that is long gone.
            for (int index = 0; index < types.size(); ++index)
                QVERIFY2(GetPropertyState(fresh, index) == PropertyStateNone, qPrintable(QString::number(i)));
            SetPropertyString(values[size_t(i)], 0, QStringLiteral("text %1 of round %2").arg(i).arg(round));
            if (numbers > 0)
                SetPropertyInt64(values[size_t(i)], numbers, qint64(i) << 33);
            SetPropertyInt32(others[size_t(i)], 0, -i);
        }
        for (int i = 0; i < Count; i += 3)
            values[size_t(i)].Free();
#ifdef CMN_ADDRESS_SANITIZER
        // The neighbours keep the block: the freed buffer lies in mapped memory the sanitizer knows as freed.
        const quint8* freed = values[1].Buffer();
        values[1].Free();
        QVERIFY(__asan_address_is_poisoned(freed));
#endif
        for (int i = 0; i < Count; ++i) {
            QCOMPARE(GetPropertyInt32(others[size_t(i)], 0), -i);
            if (!values[size_t(i)].IsAllocated())
                continue;
            // The round is part of the text, so a text left from the first round cannot pass for
            // one of the second.
            QCOMPARE(GetPropertyString(values[size_t(i)], 0), QStringLiteral("text %1 of round %2").arg(i).arg(round));
            if (numbers > 0)
                QCOMPARE(GetPropertyInt64(values[size_t(i)], numbers), qint64(i) << 33);
        }
        // Runs backwards, so buffers return in another order than they were taken. Objects already
        // emptied are passed to Free() again, which must have no effect.
        for (int i = Count - 1; i >= 0; --i) {
            values[size_t(i)].Free();
            others[size_t(i)].Free();
        }
    }
}

void TestRecordsPropertyValues::buffersAcrossThreads()
{
    // Threads make values from the same blocks at once, then each checks and frees another thread's values
    // while making new ones: no value is overwritten and each block is given back once (the sanitizers watch).
    const CRecordPropertyTable table = MakeTable({PropertyTypeString, PropertyTypeInt32});
    constexpr int Threads = 4;
    constexpr int Count = 4000;
    std::vector<std::vector<CRecordPropertyValues>> values(Threads);
    // Threads count mismatches here and the main thread compares them after joining, because a
    // failing QCOMPARE just returns from the function it stands in. A thread writes to its own
    // element, so no lock is needed.
    std::vector<int> failures(Threads, 0);
    const auto fill = [&table](std::vector<CRecordPropertyValues>& list, int seed) {
        list.resize(Count);
        for (int i = 0; i < Count; ++i) {
            list[size_t(i)].Allocate(&table);
            // Seeds 0 to 7 give separate ranges of 4000 numbers, so a value overwritten from
            // another list cannot hold the expected number by chance.
            SetPropertyInt32(list[size_t(i)], 1, seed * Count + i);
            // Text goes into one value in five, so releasing has to deal with buffers both with
            // and without one.
            if (i % 5 == 0)
                SetPropertyString(list[size_t(i)], 0, QString::number(seed * Count + i));
        }
    };
    const auto check = [](const std::vector<CRecordPropertyValues>& list, int seed) {
        int wrong = 0;
        for (int i = 0; i < Count; ++i) {
            wrong += GetPropertyInt32(list[size_t(i)], 1) != seed * Count + i;
            wrong += i % 5 == 0 && GetPropertyString(list[size_t(i)], 0) != QString::number(seed * Count + i);
        }
        return wrong;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] { fill(values[size_t(t)], t); });
    // Joining before the second phase ensures that the lists are complete and visible to the
    // threads that take them over.
    for (std::thread& thread : threads)
        thread.join();
    threads.clear();
    std::vector<std::vector<CRecordPropertyValues>> more(Threads);
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // Thread t takes the list of t + 1, and the last one wraps round to 0. Each list thus
            // has one thread that reads and clears it, and buffers are released by a thread that
            // did not allocate them.
            const size_t other = size_t((t + 1) % Threads);
            failures[size_t(t)] = check(values[other], int(other));
            values[other].clear();
            // Allocates while other threads may still be releasing, which sets reuse and release
            // of the same blocks against each other.
            fill(more[size_t(t)], Threads + t);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < Threads; ++t) {
        QCOMPARE(failures[size_t(t)], 0);
        QCOMPARE(check(more[size_t(t)], Threads + t), 0);
    }
}

void TestRecordsPropertyValues::writerActsAsSetters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("options");
    for (int type : {PropertyTypeString, PropertyTypeInt8, PropertyTypeInt32, PropertyTypeInt64, PropertyTypeFloat,
                     PropertyTypeDouble, PropertyTypeAge}) {
        for (int options : {0, int(PropertyOptionZeroIsUnset)})
            QTest::addRow("type %d options %d", type, options) << type << options;
    }
}

void TestRecordsPropertyValues::writerActsAsSetters()
{
    // Each writer call leaves the values as the setter of the same name does, conversions and zero rules
    // included, and a text written over is freed (the sanitizers see a leak otherwise).
    QFETCH(int, type);
    QFETCH(int, options);
    const CRecordPropertyTable table = MakeTable({PropertyTypeBit, type}, options);
    // The writer is bound to a table and an index once and then takes bare buffers, so it must be
    // used on buffers of that same table.
    const CRecordPropertyWriter writer(table, 1);
    // Runs one change through the setter on one object and through the writer on another that was
    // prepared alike, then compares state, text and the neighbouring bit. Comparing the described
    // text also works for NaN, which is not equal to itself as a number.
    const auto check = [&](const std::function<void(CRecordPropertyValues&)>& set,
                           const std::function<void(quint8*)>& write, const char* what) {
        // Over a present value and over one awaiting computation, beside a bit that must stay as it is.
        for (bool present : {true, false}) {
            CRecordPropertyValues bySetter;
            CRecordPropertyValues byWriter;
            bySetter.Allocate(&table);
            byWriter.Allocate(&table);
            for (CRecordPropertyValues* values : {&bySetter, &byWriter}) {
                SetPropertyBool(*values, 0, true);
                if (present)
                    SetPropertyString(*values, 1, "7");
                else
                    SetPropertyState(*values, 1, PropertyStateAwaiting);
            }
            set(bySetter);
            write(byWriter.Buffer());
            QVERIFY2(GetPropertyState(bySetter, 1) == GetPropertyState(byWriter, 1), what);
            QVERIFY2(Describe(bySetter, 1) == Describe(byWriter, 1), what);
            QVERIFY2(Describe(byWriter, 0) == Describe(bySetter, 0), what);
        }
    };
    // 0 brings in the zero option, 300 is beyond an int8, and the largest int32 tests the upper
    // limit.
    for (qint32 value : {0, 1, -5, 300, std::numeric_limits<qint32>::max()}) {
        check([&](CRecordPropertyValues& v) { SetPropertyInt32(v, 1, value); },
              [&](quint8* b) { writer.SetInt32(b, value); }, "int32");
    }
    // 1 << 40 fits an int64 but not an int32, so narrower types have to reach the error state by
    // both routes.
    for (qint64 value : {qint64(0), qint64(-1), qint64(1) << 40, std::numeric_limits<qint64>::max()}) {
        check([&](CRecordPropertyValues& v) { SetPropertyInt64(v, 1, value); },
              [&](quint8* b) { writer.SetInt64(b, value); }, "int64");
    }
    // With the zero option 1e-6 lies below the float limit and must unset the property, as must
    // both signs of zero. Infinity and NaN test that integers refuse them the same way through
    // either route.
    for (float value : {0.0f, -0.0f, 1e-6f, 0.25f, -3.5f, std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::quiet_NaN()}) {
        check([&](CRecordPropertyValues& v) { SetPropertyFloat(v, 1, value); },
              [&](quint8* b) { writer.SetFloat(b, value); }, "float");
    }
    // The empty span is the case that unsets an age property instead of storing a value.
    for (const CCmnDateSpan& age : {CCmnDateSpan(), CCmnDate::PeriodBetween(Day(1, 2, 2000), Day(3, 4, 2001))}) {
        check([&](CRecordPropertyValues& v) { SetPropertyAge(v, 1, age); },
              [&](quint8* b) { writer.SetAge(b, age); }, "age");
    }
    for (ERecordPropertyState state : {PropertyStateNone, PropertyStateAwaiting, PropertyStateError}) {
        check([&](CRecordPropertyValues& v) { SetPropertyState(v, 1, state); },
              [&](quint8* b) { writer.SetState(b, state); }, "state");
    }
}

void TestRecordsPropertyValues::doubleReaderReadsAsTheGetters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("format");
    for (int type : {PropertyTypeBit, PropertyTypeString, PropertyTypeInt8, PropertyTypeInt16, PropertyTypeInt32,
                     PropertyTypeInt64, PropertyTypeFloat, PropertyTypeDouble, PropertyTypeAge}) {
        for (int format : {0, int(PropertyFormatPercent2)})
            QTest::addRow("type %d format %d", type, format) << type << format;
    }
}

void TestRecordsPropertyValues::doubleReaderReadsAsTheGetters()
{
    // The column readers of the charts read what the getters read, in every state, beside a bit whose state
    // shares the byte.
    QFETCH(int, type);
    QFETCH(int, format);
    CRecordPropertyTable table;
    AddPropertyDefinition(table, 1000, PropertyTypeBit, QString(), 0, 0);
    AddPropertyDefinition(table, 1001, ERecordPropertyType(type), QString(), quint8(format), 0);
    ComputePropertyLayout(table);
    const CRecordPropertyDoubleReader reader(table, 1);
    // Only the float and double getters below use this factor; the getters return the stored
    // fraction, while the reader gives the percentage.
    const double scale = format == PropertyFormatPercent2 ? 100.0 : 1.0;
    // Builds the expected number from the typed getter. An age becomes its days divided by 360,
    // and types without a numeric reading, here bit and string, are expected as 0.
    const auto byGetter = [&](const CRecordPropertyValues& values) {
        switch (type) {
        case PropertyTypeInt8: return double(GetPropertyInt8(values, 1));
        case PropertyTypeInt16: return double(GetPropertyInt16(values, 1));
        case PropertyTypeInt32: return double(GetPropertyInt32(values, 1));
        case PropertyTypeInt64: return double(GetPropertyInt64(values, 1));
        case PropertyTypeFloat: return double(GetPropertyFloat(values, 1)) * scale;
        case PropertyTypeDouble: return GetPropertyDouble(values, 1) * scale;
        case PropertyTypeAge: return CCmnDateSpan::TotalDays(GetPropertyAge(values, 1)) / 360.0;
        default: return 0.0;
        }
    };
    const auto check = [&](const std::function<void(CRecordPropertyValues&)>& set, const QString& what) {
        CRecordPropertyValues values;
        values.Allocate(&table);
        SetPropertyBool(values, 0, true);
        set(values);
        // Starts at -1 so that a reader which reports success without writing a result is caught
        // where 0 is expected. Read() answers true for a present property, even one that reads as
        // 0 for want of a number.
        double value = -1.0;
        const bool read = reader.Read(values.Buffer(), &value);
        QVERIFY2(read == (GetPropertyState(values, 1) == PropertyStatePresent), qPrintable(what));
        if (!read)
            return;
        const double expected = byGetter(values);
        // NaN is unequal to itself, so two NaN results are accepted separately; other numbers must
        // agree exactly, without tolerance.
        QVERIFY2(value == expected || (std::isnan(value) && std::isnan(expected)),
                 qPrintable(QStringLiteral("%1: %2 against %3").arg(what).arg(value).arg(expected)));
        QVERIFY2(GetPropertyAsDouble(values, 1) == value || std::isnan(value), qPrintable(what));
    };
    // Several texts fail for some types on purpose: 0.25 is no integer, 123456789012 fits an int64
    // but not an int32, and 1e300 fits a double but not a float. Read() must then return false.
    for (const QString& text : {QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("-120"),
                                QStringLiteral("0.25"), QStringLiteral("123456789012"), QStringLiteral("1e300")})
        check([&](CRecordPropertyValues& v) { SetPropertyFromString(v, 1, text, kPattern); }, text);
    for (double number : {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        check([&](CRecordPropertyValues& v) { SetPropertyDouble(v, 1, number); }, QString::number(number));
        check([&](CRecordPropertyValues& v) { SetPropertyFloat(v, 1, float(number)); }, QString::number(number));
    }
    const CCmnDateSpan age = CCmnDate::PeriodBetween(Day(1, 2, 2000), Day(3, 4, 2011));
    check([&](CRecordPropertyValues& v) { SetPropertyAge(v, 1, age); }, QStringLiteral("age"));
    // Includes the present state with nothing set, where reader and getter must agree on the
    // default.
    for (ERecordPropertyState state :
         {PropertyStateNone, PropertyStateAwaiting, PropertyStateError, PropertyStatePresent})
        check([&](CRecordPropertyValues& v) { SetPropertyState(v, 1, state); }, QStringLiteral("state %1").arg(state));
    double value = 0.0;
    // A missing buffer is answered with false and not read.
    QVERIFY(!reader.Read(nullptr, &value));
    CRecordPropertyValues values;
    values.Allocate(&table);
    // Property 1 is present, so a false below can come only from the index, which is one before
    // the first or one past the last property.
    SetPropertyState(values, 1, PropertyStatePresent);
    for (int outside : {-1, 2})
        QVERIFY(!CRecordPropertyDoubleReader(table, outside).Read(values.Buffer(), &value));
}

QTEST_GUILESS_MAIN(TestRecordsPropertyValues)
#include "tst_recordspropertyvalues.moc"

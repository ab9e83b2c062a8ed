/*
 * Checks the application information record, the set-up call that publishes it to the whole
 * process, and the choice of an input date pattern from a locale's date format. The set-up tests
 * pass a sample record to CmnSetupApplication and read the outcome back through CmnGetAppInfo and
 * Qt's own application properties. That state outlives a test function, so each test that reads it
 * runs the set-up itself first. The date pattern tests need no set-up and are driven by tables of
 * rows.
 */
#include "CmnAppInfo.h"
#include "CmnDate.h"
#include "CmnHighlight.h"
#include "CmnSetup.h"

#include <QDate>
#include <QLocale>
#include <QMetaType>
#include <QtTest>

class TestCmnAppInfo : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void productName();
    void fileTypes();
    void setupFillsProcessWideState();
    void setupKeepsGivenAddresses();
    void inputDatePattern_data();
    void inputDatePattern();
    void inputDatePatternReadsLocaleDates_data();
    void inputDatePatternReadsLocaleDates();
};

namespace {

// Builds a new record on each call, so a test can change its copy without touching another's. Text
// files are added before brw, and the expected filter and extension list depend on that order.
CmnAppInfo ProgramInfo()
{
    CmnAppInfo info;
    info.SetProductName(QStringLiteral("Brindlow"));
    info.buildDate = QStringLiteral("2014/06/18");
    info.version = QStringLiteral("2.4");
    info.fullVersion = QStringLiteral("2.4.01");
    info.AddTextFileType();
    info.AddDocumentFileType(QStringLiteral("brw"));
    info.SetDocumentExtension(QStringLiteral("brw"));
    return info;
}

// Saves and loads a value through the meta type registered under the name, as QVariant streaming does.
template <typename T>
T RoundTripByTypeName(const char* name, const T& value)
{
    const int type = QMetaType::type(name);
    // An unregistered name yields QMetaType::UnknownType, which does not match T, and the result
    // is a default T. Pass a value that differs from the default, or a missing registration would
    // go unnoticed.
    if (type != qMetaTypeId<T>())
        return T();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    T back;
    // Saving fails when the type is registered without stream operators; the default T then fails
    // the caller's comparison.
    if (!QMetaType::save(out, type, &value))
        return back;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    QMetaType::load(in, type, &back);
    return back;
}

} // namespace

void TestCmnAppInfo::defaults()
{
    const CmnAppInfo info;
    QCOMPARE(info.organisationName, QStringLiteral("Orvane Technologies Ltd"));
    QCOMPARE(info.organisationKeyPrefix, QStringLiteral("ORVANE"));
    QVERIFY(!info.organisationDomain.isEmpty());
    QCOMPARE(info.firstYear, 2011);
    QVERIFY(info.askToOpen);
    QVERIFY(!info.reopenLast);
    QCOMPARE(info.welcome, 0);
    QVERIFY(info.extensions.isEmpty());
}

void TestCmnAppInfo::productName()
{
    CmnAppInfo info;
    // The outer spaces are trimmed everywhere, while the inner one survives in the name and icon
    // path and disappears only from the compact form.
    info.SetProductName(QStringLiteral(" Brindlow Pro "));
    QCOMPARE(info.applicationName, QStringLiteral("Brindlow Pro"));
    QCOMPARE(info.applicationNameLower, QStringLiteral("brindlow pro"));
    QCOMPARE(info.iconPath, QStringLiteral(":/Brindlow Pro-96x96.png"));
    QCOMPARE(info.CompactProductName(), QStringLiteral("BrindlowPro"));
}

void TestCmnAppInfo::fileTypes()
{
    CmnAppInfo info = ProgramInfo();
    QCOMPARE(info.openDialogFilter, QStringLiteral("Text files (*.txt *.csv);;Brindlow files (*.brw)"));
    QCOMPARE(info.extensions, (QStringList{"txt", "csv", "brw"}));
    QCOMPARE(info.documentTypeDescription, QStringLiteral("Brindlow files"));

    // Extensions are stored in lower case but the description keeps its case. The last entry
    // changes from brw to txt although txt is already in the list.
    info.AddFileType({QStringLiteral("TXT")}, QStringLiteral("Plain TEXT"));
    QCOMPARE(info.extensions.last(), QStringLiteral("txt"));
    QVERIFY(info.openDialogFilter.endsWith(QLatin1String(";;Plain TEXT (*.txt)")));
    info.SetDocumentExtension(QStringLiteral("BRW"));
    QCOMPARE(info.documentExtension, QStringLiteral("brw"));
}

void TestCmnAppInfo::setupFillsProcessWideState()
{
    CmnSetupApplication(ProgramInfo());
    const CmnAppInfo* shared = CmnGetAppInfo();
    QCOMPARE(shared->openDialogFilter, ProgramInfo().openDialogFilter);
    // The sample record sets no web address, so the set-up derives one from the domain and the
    // lower-case product name, and then the URL from that address.
    QCOMPARE(shared->webAddress, QStringLiteral("www.%1/brindlow").arg(shared->organisationDomain));
    QCOMPARE(shared->webUrl, QStringLiteral("http://") + shared->webAddress);
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Orvane Technologies Ltd"));
    QCOMPARE(QCoreApplication::organizationDomain(), shared->organisationDomain);
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Brindlow"));
    QCOMPARE(QCoreApplication::applicationVersion(), QStringLiteral("2.4.01"));

    CCmnHighlight highlight;
    highlight.underline = true;
    CCmnDate date;
    // Day 0 leaves the day open, so the round trip covers a date that has only a month and a year.
    QVERIFY(date.SetGregorian(0, 6, 2014));
    QCOMPARE(RoundTripByTypeName("CCmnHighlight", highlight), highlight);
    QCOMPARE(RoundTripByTypeName("CCmnDate", date), date);
}

void TestCmnAppInfo::setupKeepsGivenAddresses()
{
    CmnAppInfo info = ProgramInfo();
    // Only the address is given here, so the URL must still be derived from it. The second set-up
    // supplies both, and the URL then stays as given, https included.
    info.webAddress = QStringLiteral("example.org/b");
    CmnSetupApplication(info);
    QCOMPARE(CmnGetAppInfo()->webAddress, QStringLiteral("example.org/b"));
    QCOMPARE(CmnGetAppInfo()->webUrl, QStringLiteral("http://example.org/b"));
    info.webUrl = QStringLiteral("https://example.org");
    CmnSetupApplication(info);
    QCOMPARE(CmnGetAppInfo()->webUrl, QStringLiteral("https://example.org"));
}

void TestCmnAppInfo::inputDatePattern_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("pattern");
    // Brackets mark optional parts. They nest so that the day can be left out alone, or the day
    // and month together, but never the year, which is written yyyy even for a yy format.
    QTest::newRow("day first") << QStringLiteral("d/M/yy") << QStringLiteral("[[dd/]mm/]yyyy");
    QTest::newRow("month first") << QStringLiteral("M/d/yyyy") << QStringLiteral("[mm/[dd/]]yyyy");
    QTest::newRow("year, month, day") << QStringLiteral("yyyy-MM-dd") << QStringLiteral("yyyy[-mm[-dd]]");
    QTest::newRow("year first, slashes") << QStringLiteral("yyyy/M/d") << QStringLiteral("yyyy[/mm[/dd]]");
    QTest::newRow("day first, dots") << QStringLiteral("dd.MM.yy") << QStringLiteral("[[dd.]mm.]yyyy");
    QTest::newRow("month first, dashes") << QStringLiteral("MM-dd-yyyy") << QStringLiteral("[mm-[dd-]]yyyy");
    // A month name leaves no numeric separator to copy, so the slash is used. Formats that settle
    // no order fall back to day first.
    QTest::newRow("month name") << QStringLiteral("d MMM yy") << QStringLiteral("[[dd/]mm/]yyyy");
    QTest::newRow("neither") << QStringLiteral("yyyy") << QStringLiteral("[[dd/]mm/]yyyy");
    QTest::newRow("empty") << QString() << QStringLiteral("[[dd/]mm/]yyyy");
}

void TestCmnAppInfo::inputDatePattern()
{
    QFETCH(QString, format);
    QFETCH(QString, pattern);
    QCOMPARE(CmnInputDatePatternForFormat(format), pattern);
}

void TestCmnAppInfo::inputDatePatternReadsLocaleDates_data()
{
    QTest::addColumn<QLocale>("locale");
    for (const char* name : {"en_US", "en_GB", "de_DE", "fr_FR", "nl_NL", "ru_RU", "sv_SE", "ja_JP", "zh_CN"})
        QTest::newRow(name) << QLocale(QString::fromLatin1(name));
}

void TestCmnAppInfo::inputDatePatternReadsLocaleDates()
{
    QFETCH(QLocale, locale);
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    const QString pattern = CmnInputDatePatternForFormat(format);
    // A day above 12 and one-digit fields, in this century so that two-digit years come back whole.
    for (const QDate day : {QDate(2001, 5, 17), QDate(2003, 12, 4)}) {
        // The text may have a two-digit year although the pattern says yyyy: en_US can write
        // 5/17/01, which must be read as 2001. With day 17, swapping day and month cannot give a
        // valid date.
        const QString text = locale.toString(day, QLocale::ShortFormat);
        CCmnDate expected;
        expected.SetGregorian(day.day(), day.month(), day.year());
        QVERIFY2(CCmnDate::Parse(text, pattern, eCmnCalendarGregorian) == expected,
                 qPrintable(QStringLiteral("\"%1\" (format %2) is not read by %3").arg(text, format, pattern)));
    }
}

QTEST_GUILESS_MAIN(TestCmnAppInfo)
#include "tst_cmnappinfo.moc"

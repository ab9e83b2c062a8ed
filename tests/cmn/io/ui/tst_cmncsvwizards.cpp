/*
 * Drives the CSV import and export wizards from a file's first bytes to the settings kept for it.
 * On import ReadSample fetches the start of the file and RunDeductions derives encoding, format,
 * header and rows from it, which the tests read from the wizard's public fields. Tests that show
 * the dialog hand a function to CmnOnNextModal first, because ExecWithStoredSettings returns only
 * once that function has finished or rejected the wizard. All tests share one temporary folder and
 * one settings store; the store is emptied before each test but files stay, hence the separate
 * file names.
 */
#include "../../controls/CmnPageTestHelpers.h"
#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnCSVWizardPages.h"
#include "CmnExportCSVWizard.h"
#include "CmnImportCSVWizard.h"
#include "CmnSettingsGroup.h"
#include "CmnTextEncoding.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Writes the bytes unchanged, replacing a file of the same name, as the table-driven tests do from
// row to row. An empty path reports a failed open or a short write.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Puts the mark FF FE before the units as they lie in memory, so the result is little-endian on a
// little-endian machine. size() counts units of two bytes: a text of 3 units gives 2 + 6 = 8
// bytes.
QByteArray Utf16Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE", 2);
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return bytes;
}

// The text in a codec without a byte-order mark.
QByteArray Encoded(const QString& text, const char* codec)
{
    // Without IgnoreHeader the Qt encoder would begin wide text with a mark of its own.
    QTextEncoder encoder(QTextCodec::codecForName(codec), QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

// Sets the chooser of a page: the group box of the import pages, the "Customize" check box or the
// "Automatic" / "Custom" radio buttons.
void SetCustom(QWidget* page, bool custom)
{
    // The three kinds are tried in turn and the first match ends the search, so a page with a
    // checkable group box never gets to its check boxes.
    for (QGroupBox* box : page->findChildren<QGroupBox*>()) {
        if (box->isCheckable()) {
            box->setChecked(custom);
            return;
        }
    }
    for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
        // The & in a label only marks the shortcut key and is removed before comparing.
        if (box->text().remove(QLatin1Char('&')) == QLatin1String("Customize")) {
            box->setChecked(custom);
            return;
        }
    }
    for (QRadioButton* button : page->findChildren<QRadioButton*>()) {
        // Radio buttons exclude each other: the wanted one is checked, which releases the other.
        if (button->text().remove(QLatin1Char('&')) == QLatin1String(custom ? "Custom" : "Automatic")) {
            button->setChecked(true);
            return;
        }
    }
    // QFAIL records the failure and leaves this helper only; the calling test goes on.
    QFAIL("no chooser");
}

// Finds the field by object name at any depth below the page. The result is null when no field has
// that name, and the callers use it unchecked, so the names here must match those on the page.
QLineEdit* Edit(QWidget* page, const char* name)
{
    return page->findChild<QLineEdit*>(QLatin1String(name));
}

} // namespace

class TestCmnCSVWizards : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pipeline_data();
    void pipeline();
    void sampleEndsAtALineEnd_data();
    void sampleEndsAtALineEnd();
    void sampleIsBounded_data();
    void sampleIsBounded();
    void missingFile();
    void notAFile_data();
    void notAFile();
    void wideTextWithoutMark_data();
    void wideTextWithoutMark();
    void companionFileWithoutWizard();
    void importStoredValueYieldsToCompanion();
    void exportStoredValueReplacesCompanion();
    void acceptedCustomFormatIsRemembered();
    void cancelledWizardStoresNothing();
    void separatorEdits_data();
    void separatorEdits();
    void customSurvivesAutomaticAndBack();
    void importPagesHandOnTheSample();

private:
    // Lives as long as the test object, which removes the folder with its files at the end.
    QTemporaryDir dir;
};

void TestCmnCSVWizards::initTestCase()
{
    QVERIFY(dir.isValid());
    CmnCreateAppSettings();
    // This store is the one that init() empties, so it has to exist before the first test starts.
    CmnCreateFileSpecificHiddenSettings();
    // The short code becomes part of the companion file's name: for herd.csv the wizards look for
    // herd-pop.txt. The files written below depend on this value.
    CmnGetAppInfo()->shortCodeLower = QStringLiteral("pop");
    CmnGetAppInfo()->applicationName = QStringLiteral("Brindlow");
}

void TestCmnCSVWizards::cleanupTestCase()
{
    // Deleted in the reverse order of their creation.
    CmnDeleteFileSpecificHiddenSettings();
    CmnDeleteAppSettings();
}

// Runs before each test and again before each table row. Without it a format stored by an earlier
// test would remain, and the tests that expect an empty store would fail.
void TestCmnCSVWizards::init()
{
    CmnGetFileSpecificHiddenSettings()->clear();
}

void TestCmnCSVWizards::pipeline_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<QStringList>("row");

    // In the format text the third part is the separator, with comma and tab given by name, and
    // the fifth tells whether there is a header line. The header is not counted in the rows, and
    // rowIndex starts at 0, so index 2 is the third data row.
    QTest::newRow("UTF-8 with BOM, CRLF")
        << QByteArray("\xEF\xBB\xBFID,Sire,Dam\r\n1,,\r\n2,,\r\n3,1,2\r\n") << "UTF-8,CRLF,1" << "none,1,comma,#,1,1"
        << QStringList{"ID", "Sire", "Dam"} << 3 << 2 << QStringList{"3", "1", "2"};
    QTest::newRow("UTF-16LE, tabs")
        << Utf16Le(QStringLiteral("ID\tSire\tDam\tName\nA1\t\t\tZo\u00eb\nA2\tA1\t\tMax\n")) << "UTF-16,LF,1"
        << "none,1,tab,#,1,1" << QStringList{"ID", "Sire", "Dam", "Name"} << 2 << 0
        << QStringList{"A1", "", "", QStringLiteral("Zo\u00eb")};
    // FC followed by a plain letter is not valid UTF-8. Under a UTF-8 locale the deduction
    // therefore has to name windows-1252 instead of LOCALE.
    QTest::newRow("windows-1252 without a mark")
        << QByteArray("ID,Sire,Dam,Name\n1,,,M\xfcller\n2,1,,Smith\n") << "windows-1252,LF,0"
        << "none,1,comma,#,1,1" << QStringList{"ID", "Sire", "Dam", "Name"} << 2 << 0
        << QStringList{"1", "", "", QStringLiteral("M\u00fcller")};
    // The comment line is neither header nor data: the labels come from the second line and two
    // rows remain.
    QTest::newRow("comment line first")
        << QByteArray("# Herd book 2024\nID,Sire,Dam\n1,0,0\n2,1,0\n") << "LOCALE,LF,0" << "none,1,comma,#,1,1"
        << QStringList{"ID", "Sire", "Dam"} << 2 << 1 << QStringList{"2", "1", "0"};
}

void TestCmnCSVWizards::pipeline()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, encoding);
    QFETCH(QString, format);
    QFETCH(QStringList, header);
    QFETCH(int, rows);
    QFETCH(int, rowIndex);
    QFETCH(QStringList, row);
    CCmnImportCSVWizard wizard(WriteFile(dir, QStringLiteral("pipeline.txt"), bytes), 0, 28);
    // ReadSample has to come first, as the deductions work on the bytes it leaves in the wizard.
    const QString error = wizard.ReadSample();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    wizard.RunDeductions();
    QCOMPARE(wizard.encodingChoice.automaticValue.ToText(), encoding);
    // As long as nothing custom was chosen, the custom value follows the automatic one, so a user
    // who switches to custom starts from the deduced values.
    QCOMPARE(wizard.encodingChoice.customValue.ToText(), encoding);
    QCOMPARE(wizard.formatChoice.automaticValue.ToText(), format);
    QCOMPARE(wizard.headerLabels, header);
    QCOMPARE(wizard.dataRows.size(), rows);
    QCOMPARE(wizard.dataRows.at(rowIndex), row);
}

void TestCmnCSVWizards::sampleEndsAtALineEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("rows");
    // One of the sampled lines is the header; the others are rows.
    const int sampledRows = CCmnImportCSVWizard::SampleLines - 1;

    // Rows of "Müller" in UTF-8: a cut in the middle of the last line would split a character.
    QByteArray utf8("ID,Sire,Dam,Name\n");
    // The file grows to at least three times the sample size, so that reading has to stop
    // somewhere inside it.
    for (int i = 1; utf8.size() < 3 * CCmnImportCSVWizard::SampleSize; ++i)
        utf8 += QByteArray::number(i) + ",,,M\xc3\xbcller " + QByteArray::number(i) + "\n";
    QTest::newRow("UTF-8 rows beyond the sample") << utf8 << "LOCALE" << 4 << sampledRows;

    QString text = QStringLiteral("ID\tSire\tDam\n");
    // The size is counted in characters here, so the UTF-16 file has at least six times SampleSize
    // in bytes and the UTF-32 files twelve times. The qint64 matters for the product, which would
    // overflow an int from i = 2148 on.
    for (int i = 1; text.size() < 3 * CCmnImportCSVWizard::SampleSize; ++i)
        text += QStringLiteral("%1\t\t\n").arg(qint64(i) * 1000003);
    QTest::newRow("UTF-16LE rows beyond the sample") << Utf16Le(text) << "UTF-16" << 3 << sampledRows;
    // Without a mark the units are told by their zero bytes, and the sample is cut after a whole unit.
    for (const char* codec : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"})
        QTest::newRow(QByteArray(codec) + " without a mark, rows beyond the sample")
            << Encoded(text, codec) << codec << 3 << sampledRows;

    // A genotype-like header of 3000 labels, far longer than the sample, over rows nearly as long.
    QStringList labels{"ID", "Sire", "Dam"};
    // With the three labels above this makes 3000 columns.
    for (int i = 0; i < 2997; ++i)
        labels << QStringLiteral("SNP%1").arg(i);
    QString wide = labels.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (int row = 1; row <= 3 * CCmnImportCSVWizard::SampleLines; ++row) {
        QStringList fields{QString::number(row), QString(), QString()};
        for (int i = 0; i < 2997; ++i)
            fields << QString::number((row + i) % 3);
        wide += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
        // This table row is added in the middle of the loop, when the text holds the header and
        // just three rows. The file then has fewer rows than a full sample, and all three must
        // arrive.
        if (row == 3)
            QTest::newRow("first line longer than the sample, three rows") << wide.toLatin1() << "LOCALE" << 3000 << 3;
    }
    QTest::newRow("first line longer than the sample") << wide.toLatin1() << "LOCALE" << 3000 << sampledRows;
    // One codec with two-byte units in big-endian order and one with four-byte units in
    // little-endian order cover both sizes and both orders.
    for (const char* codec : {"UTF-16BE", "UTF-32LE"})
        QTest::newRow(QByteArray(codec) + " without a mark, first line longer than the sample")
            << Encoded(wide, codec) << codec << 3000 << sampledRows;
}

void TestCmnCSVWizards::sampleEndsAtALineEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, codec);
    QFETCH(int, columns);
    QFETCH(int, rows);
    CCmnImportCSVWizard wizard(WriteFile(dir, QStringLiteral("long.txt"), bytes), 0, 28);
    QVERIFY(wizard.ReadSample().isEmpty());
    QVERIFY(wizard.sampleBytes.size() <= CCmnImportCSVWizard::MaxSampleBytes);
    // The sample is an unchanged beginning of the file: nothing is decoded, and no mark removed,
    // at this stage.
    QVERIFY(bytes.startsWith(wizard.sampleBytes));
    bool bigEndian = false;
    // Gives the number of bytes in a unit and sets the byte order, which the checks below need to
    // find the line feed.
    const int unit = CmnCodeUnitSize(codec, &bigEndian);
    QCOMPARE(wizard.sampleBytes.size() % unit, 0);
    // The last unit must be a line feed. In UTF-16BE it is 00 0A, with the 0A at index 1; in
    // UTF-32LE it is 0A 00 00 00, with the 0A at index 0. The other unit - 1 bytes are zero, which
    // for a one-byte codec means none.
    const QByteArray lastUnit = wizard.sampleBytes.right(unit);
    QCOMPARE(lastUnit.at(bigEndian ? unit - 1 : 0), '\n');
    QCOMPARE(lastUnit.count('\0'), unit - 1);
    wizard.RunDeductions();
    QCOMPARE(wizard.encodingChoice.automaticValue.codec, codec);
    QCOMPARE(wizard.headerLabels.size(), columns);
    // A lower bound, since a sample of short lines may hold more rows than the expected number.
    QVERIFY2(wizard.dataRows.size() >= rows, qPrintable(QString::number(wizard.dataRows.size())));
    // A row cut off by the end of the sample would show here with too few fields.
    for (const QStringList& row : qAsConst(wizard.dataRows))
        QCOMPARE(row.size(), columns);
    // A replacement character would mean that a character was split or the wrong codec chosen.
    QVERIFY(!wizard.sampleText.contains(QChar::ReplacementCharacter));
}

void TestCmnCSVWizards::sampleIsBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("lines");
    // 3 << 20 is 3145728 bytes without a single line end.
    QTest::newRow("one line of 3 MB") << QByteArray(3 << 20, 'x') << 0;
    QByteArray lines;
    // Each line takes 300001 bytes with its end. Three lines end at byte 900003 and the fourth at
    // 1200004, so the expected count of 3 holds only while MaxSampleBytes lies between the two; a
    // new bound may need a new count.
    for (int i = 0; i < 12; ++i)
        lines += QByteArray(300 * 1000, char('a' + i)) + '\n';
    QTest::newRow("lines of 300 KB") << lines << 3;
}

// However few line ends the file has, the sample stops at its bound, at the last line end within it when
// there is one.
void TestCmnCSVWizards::sampleIsBounded()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, lines);
    CCmnImportCSVWizard wizard(WriteFile(dir, QStringLiteral("bounded.txt"), bytes), 0, 28);
    QVERIFY(wizard.ReadSample().isEmpty());
    QVERIFY(bytes.startsWith(wizard.sampleBytes));
    QCOMPARE(wizard.sampleBytes.count('\n'), lines);
    // With no line end to stop at, the sample fills the bound to the last byte.
    if (lines == 0)
        QCOMPARE(wizard.sampleBytes.size(), CCmnImportCSVWizard::MaxSampleBytes);
    else
        QVERIFY(wizard.sampleBytes.endsWith('\n'));
}

void TestCmnCSVWizards::missingFile()
{
    const QString path = dir.filePath(QStringLiteral("absent.csv"));
    CCmnImportCSVWizard wizard(path, 0, 28);
    const QString error = wizard.ReadSample();
    // Only the beginning is compared, because the reason after the colon depends on the system.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot open file '%1' for reading: ").arg(path)), qPrintable(error));
    QVERIFY(wizard.sampleBytes.isEmpty());
}

void TestCmnCSVWizards::notAFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "fifo";
    QTest::newRow("folder") << "folder";
    QTest::newRow("device") << "device";
}

// Opening a FIFO would wait for a writer before any progress or cancel: it is refused at once, as a folder
// and a device are.
void TestCmnCSVWizards::notAFile()
{
    QFETCH(QString, kind);
    QString path = dir.filePath(kind + QStringLiteral(".csv"));
    // Mode 0600 lets the owner read and write, so it is not missing permission that makes the
    // wizard refuse the FIFO.
    if (kind == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(path));
    else
        path = QStringLiteral("/dev/zero");
    CCmnImportCSVWizard wizard(path, 0, 28);
    QCOMPARE(wizard.ReadSample(), QStringLiteral("%1 is not a file").arg(path));
    QVERIFY(wizard.sampleBytes.isEmpty());
}

void TestCmnCSVWizards::wideTextWithoutMark_data()
{
    QTest::addColumn<QString>("codec");
    for (const char* codec : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"})
        QTest::newRow(codec) << codec;
}

// Wide text without a byte-order mark is decoded in its own codec, never read as bytes of another.
void TestCmnCSVWizards::wideTextWithoutMark()
{
    QFETCH(QString, codec);
    // The Greek name and the ü check the decoding itself: the Greek letters have no zero high
    // byte, and a wrong byte order or unit size would garble all the fields.
    const QString text = QStringLiteral("ID,Sire,Dam,Name\r\nA1,,,M\u00fcller\r\nB2,A1,,\u0396\u03ad\u03c6\u03c5\u03c1\u03bf\r\n");
    const QString path = WriteFile(dir, QStringLiteral("wide.csv"), Encoded(text, codec.toLatin1().constData()));
    CCmnImportCSVWizard wizard(path, 0, 28);
    QCOMPARE(wizard.ReadSample(), QString());
    wizard.RunDeductions();
    // Value() gives the value in force, automatic or custom. Nothing custom was set here, so this
    // is what detection found.
    QCOMPARE(wizard.encodingChoice.Value().codec, codec);
    QCOMPARE(wizard.encodingChoice.Value().byteOrderMark, false);
    QCOMPARE(wizard.encodingChoice.Value().lineEnd, QStringLiteral("CRLF"));
    QCOMPARE(wizard.headerLabels, (QStringList{"ID", "Sire", "Dam", "Name"}));
    QCOMPARE(wizard.dataRows.size(), 2);
    QCOMPARE(wizard.dataRows.at(0), (QStringList{"A1", "", "", QStringLiteral("M\u00fcller")}));
    QCOMPARE(wizard.dataRows.at(1), (QStringList{"B2", "A1", "", QStringLiteral("\u0396\u03ad\u03c6\u03c5\u03c1\u03bf")}));
}

void TestCmnCSVWizards::companionFileWithoutWizard()
{
    const QString data = WriteFile(dir, QStringLiteral("herd.csv"), "ID;Sire;Dam\n1;;\n");
    // The companion file holds one "key:value" line for each setting, and its comment line is
    // skipped. These lines are meant to replace every question to the user.
    WriteFile(dir, QStringLiteral("herd-pop.txt"),
              "# presets\nshowwizard:0\ntextencoding:ISO-8859-1,CRLF,0\ncsvformat:none,1,;,#,1,1\n");
    CCmnImportCSVWizard wizard(data, 0, 28);
    // Takes the path of the data file, not of the companion, whose name is derived from it.
    wizard.LoadSettingsFile(data);
    QVERIFY(!wizard.showWizard);
    // A value from the companion file counts as custom and no longer follows the automatic one.
    // Otherwise the deductions further down would overwrite it.
    QVERIFY(!wizard.encodingChoice.automatic);
    QVERIFY(!wizard.encodingChoice.customFollowsAutomatic);
    QCOMPARE(wizard.encodingChoice.Value().ToText(), QStringLiteral("ISO-8859-1,CRLF,0"));
    QVERIFY(!wizard.formatChoice.automatic);
    QVERIFY(!wizard.formatChoice.customFollowsAutomatic);
    QCOMPARE(wizard.formatChoice.Value().separator, QLatin1Char(';'));
    // The caller uses the values in force without showing anything.
    QVERIFY(wizard.ReadSample().isEmpty());
    wizard.RunDeductions();
    // The companion file says CRLF while the data has bare LFs. The lines still come apart, as a
    // bare LF ends a line in that mode too.
    QCOMPARE(wizard.headerLabels, (QStringList{"ID", "Sire", "Dam"}));
    QCOMPARE(wizard.formatChoice.Value().separator, QLatin1Char(';'));

    // Values that do not parse are ignored; "showwizard" with 1 shows the wizard.
    WriteFile(dir, QStringLiteral("herd-pop.txt"), "showwizard:1\ntextencoding:UTF-8\ncsvformat:x\n");
    // The encoding text has one part instead of three and "x" is no format, so both choices must
    // stay as in a wizard without a companion file.
    CCmnImportCSVWizard second(data, 0, 28);
    second.LoadSettingsFile(data);
    QVERIFY(second.showWizard);
    QVERIFY(second.encodingChoice.automatic && second.encodingChoice.customFollowsAutomatic);
    QVERIFY(second.formatChoice.automatic && second.formatChoice.customFollowsAutomatic);
}

void TestCmnCSVWizards::importStoredValueYieldsToCompanion()
{
    const QString data = WriteFile(dir, QStringLiteral("stored.csv"), "ID,Sire,Dam\n1,,\n");
    WriteFile(dir, QStringLiteral("stored-pop.txt"), "csvformat:none,1,;,#,1,1\n");
    // Three separators compete: the comma in the data, the semicolon in the companion file and the
    // bar in the store. On import the companion file has to win over the store.
    SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), data, QStringLiteral("csvformat"),
                                  QStringLiteral("none,1,|,#,1,1"));
    SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), data, QStringLiteral("textencoding"),
                                  QStringLiteral("UTF-8,LF,0"));
    CCmnImportCSVWizard wizard(data, 0, 28);
    wizard.LoadSettingsFile(data);
    QVERIFY(wizard.ReadSample().isEmpty());
    CmnCsvFormat shown;
    QString codecShown;
    // Has to be registered before the wizard is shown, as ExecWithStoredSettings does not return
    // until the dialog is closed. The values are copied out and compared afterwards.
    CmnOnNextModal([&](QWidget*) {
        codecShown = wizard.findChild<QComboBox*>(QStringLiteral("Codec"))->currentData().toString();
        // The wizard opens on the encoding page; next() leads to the format page and fills its
        // fields.
        wizard.next();
        shown.separator = Edit(wizard.formatPage, "Separator")->text().at(0);
        wizard.reject();
    });
    QCOMPARE(wizard.ExecWithStoredSettings(), int(QDialog::Rejected));
    QCOMPARE(shown.separator, QLatin1Char(';'));
    QCOMPARE(wizard.formatChoice.customValue.separator, QLatin1Char(';'));
    // The encoding, which the companion file left alone, comes from the stored value.
    QVERIFY(!wizard.encodingChoice.automatic);
    QCOMPARE(wizard.encodingChoice.customValue.ToText(), QStringLiteral("UTF-8,LF,0"));
    QCOMPARE(codecShown, QStringLiteral("LOCALE")); // the UTF-8 entry of a UTF-8 locale
}

void TestCmnCSVWizards::exportStoredValueReplacesCompanion()
{
    // The file is never written: for the export settings its path is enough, both as key in the
    // store and to find the companion file.
    const QString data = dir.filePath(QStringLiteral("out.csv"));
    WriteFile(dir, QStringLiteral("out-pop.txt"), "csvformat:none,1,;,#,1,1\n");
    SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), data, QStringLiteral("csvformat"),
                                  QStringLiteral("none,1,|,#,1,1"));
    CCmnExportCSVWizard wizard(data, 0, 20);
    // Up to here the companion file decides. The stored value is read only in
    // ExecWithStoredSettings, and on export it then replaces the companion's, the opposite of the
    // order on import.
    wizard.LoadSettingsFile(data);
    QVERIFY(!wizard.formatChoice.automatic);
    QCOMPARE(wizard.formatChoice.customValue.separator, QLatin1Char(';'));
    CmnOnNextModal([&](QWidget*) { wizard.reject(); });
    wizard.ExecWithStoredSettings();
    QCOMPARE(wizard.formatChoice.customValue.separator, QLatin1Char('|'));
}

void TestCmnCSVWizards::acceptedCustomFormatIsRemembered()
{
    const QString data = dir.filePath(QStringLiteral("table.csv"));
    {
        // The first wizard is gone before the second one is built, so the second can learn the
        // semicolon only from the store.
        CCmnExportCSVWizard wizard(data, 0, 20);
        // An export has no sample to deduce a format from, so the test sets the automatic value
        // and lets the custom one start from it.
        wizard.formatChoice.automaticValue.SetCommaSeparated(true);
        wizard.formatChoice.customValue = wizard.formatChoice.automaticValue;
        CmnOnNextModal([&](QWidget*) {
            wizard.next();
            SetCustom(wizard.formatPage, true);
            Edit(wizard.formatPage, "Separator")->setText(QStringLiteral(";"));
            // Finishing through the button takes the way a user would, including the check of the
            // page's fields.
            wizard.button(QWizard::FinishButton)->click();
        });
        QCOMPARE(wizard.ExecWithStoredSettings(), int(QDialog::Accepted));
        // The encoding page was left alone and stays automatic. That is why no "textencoding" is
        // found in the store further down: only custom choices are remembered.
        QVERIFY(wizard.encodingChoice.automatic);
        QVERIFY(!wizard.formatChoice.automatic);
    }
    const QVariant stored =
        GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), data, QStringLiteral("csvformat"));
    // Built up separately from the wizard, so that the comparison shows the semicolon as the only
    // change to the comma format.
    CmnCsvFormat expected;
    expected.SetCommaSeparated(true);
    expected.separator = QLatin1Char(';');
    QCOMPARE(stored.toString(), expected.ToText());
    QVERIFY(!GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), data, QStringLiteral("textencoding"))
                 .isValid());

    CCmnExportCSVWizard again(data, 0, 20);
    QString separator;
    bool customChecked = false;
    CmnOnNextModal([&](QWidget*) {
        again.next();
        separator = Edit(again.formatPage, "Separator")->text();
        // The field is enabled only while the format is custom, so this tells the state of the
        // chooser.
        customChecked = Edit(again.formatPage, "Separator")->isEnabled();
        again.reject();
    });
    again.ExecWithStoredSettings();
    QCOMPARE(separator, QStringLiteral(";"));
    QVERIFY(customChecked);
}

void TestCmnCSVWizards::cancelledWizardStoresNothing()
{
    const QString data = dir.filePath(QStringLiteral("cancel.csv"));
    CCmnExportCSVWizard wizard(data, 0, 20);
    CmnOnNextModal([&](QWidget*) {
        // Both pages are changed before the wizard is rejected, so an entry for either of them
        // would show. The store is known to be empty at the start because of init().
        SetCustom(wizard.encodingPage, true);
        wizard.next();
        SetCustom(wizard.formatPage, true);
        Edit(wizard.formatPage, "Separator")->setText(QStringLiteral(";"));
        wizard.reject();
    });
    QCOMPARE(wizard.ExecWithStoredSettings(), int(QDialog::Rejected));
    QVERIFY(CmnGetFileSpecificHiddenSettings()->isEmpty());
}

void TestCmnCSVWizards::separatorEdits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    // The box holds two characters here, a backslash and a t, which together stand for one tab.
    // Two ordinary characters, as in the last row, are refused.
    QTest::newRow("tab escape") << "\\t" << "none,1,tab,#,1,1" << QString();
    QTest::newRow("semicolon") << ";" << "none,1,;,#,1,1" << QString();
    // The stored column stays empty for refused input, since that branch of the test does not look
    // at it.
    QTest::newRow("empty") << "" << QString() << "A single character is required in the 'Separator' box";
    QTest::newRow("two characters") << ";;" << QString() << "A single character is required in the 'Separator' box";
}

void TestCmnCSVWizards::separatorEdits()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    const QString data = dir.filePath(QStringLiteral("sep.txt"));
    CCmnExportCSVWizard wizard(data, 0, 20);
    // Collects the texts of the messages, and has to exist before the wizard runs.
    CmnMessageRecorder recorder;
    bool stayed = false;
    CmnOnNextModal([&](QWidget*) {
        wizard.next();
        SetCustom(wizard.formatPage, true);
        Edit(wizard.formatPage, "Separator")->setText(text);
        wizard.button(QWizard::FinishButton)->click();
        // A refused Finish leaves the wizard on the screen. The reject that follows closes it in
        // that case, as ExecWithStoredSettings would not return otherwise.
        stayed = wizard.isVisible();
        wizard.reject();
    });
    // The result is not compared, because the reject also runs after a Finish that was accepted.
    wizard.ExecWithStoredSettings();
    QCOMPARE(stayed, !message.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(recorder.texts.isEmpty());
        QCOMPARE(wizard.formatChoice.customValue.ToText(), stored);
    } else {
        QCOMPARE(recorder.texts.size(), 1);
        QVERIFY2(recorder.texts.first().contains(message), qPrintable(recorder.texts.first()));
        // A refused separator must not reach the store either.
        QVERIFY(CmnGetFileSpecificHiddenSettings()->isEmpty());
    }
}

void TestCmnCSVWizards::customSurvivesAutomaticAndBack()
{
    const QString data = WriteFile(dir, QStringLiteral("toggle.csv"), "ID,Sire,Dam\n1,,\n2,1,\n");
    CCmnImportCSVWizard wizard(data, 0, 28);
    QVERIFY(wizard.ReadSample().isEmpty());
    QStringList seen;
    CmnOnNextModal([&](QWidget*) {
        wizard.next();
        QWidget* page = wizard.formatPage;
        seen << Edit(page, "Separator")->text();
        SetCustom(page, true);
        Edit(page, "Separator")->setText(QStringLiteral("\\t"));
        Edit(page, "QuoteCharacter")->setText(QStringLiteral("'"));
        // Going back to automatic shows the deduced format again and disables the fields, but must
        // not forget what was typed under custom.
        SetCustom(page, false);
        seen << Edit(page, "Separator")->text() << QString::number(Edit(page, "Separator")->isEnabled());
        SetCustom(page, true);
        seen << Edit(page, "Separator")->text() << Edit(page, "QuoteCharacter")->text();
        wizard.button(QWizard::FinishButton)->click();
    });
    QCOMPARE(wizard.ExecWithStoredSettings(), int(QDialog::Accepted));
    // In order: the deduced comma, the comma again with 0 for the disabled field, then the custom
    // tab escape and quote, both back after the detour.
    QCOMPARE(seen, (QStringList{",", ",", "0", "\\t", "'"}));
    QVERIFY(!wizard.formatChoice.automatic);
    QCOMPARE(wizard.formatChoice.Value().separator, QLatin1Char('\t'));
    QCOMPARE(wizard.formatChoice.Value().quote, QLatin1Char('\''));
    // The tab-separated format in force splits the comma lines into one field each.
    QCOMPARE(wizard.headerLabels, QStringList{"ID,Sire,Dam"});
}

void TestCmnCSVWizards::importPagesHandOnTheSample()
{
    // A windows-1252 file: the automatic encoding decodes it, and a header option unchecked on the format
    // page makes the first line a data row.
    const QString data = WriteFile(dir, QStringLiteral("pages.csv"), "ID,Sire,Dam,Name\n1,,,M\xfcller\n");
    CCmnImportCSVWizard wizard(data, 0, 28);
    QVERIFY(wizard.ReadSample().isEmpty());
    QString codec;
    QStringList firstPass;
    CmnOnNextModal([&](QWidget*) {
        // The displayed name is compared here, unlike currentData, which holds the value behind
        // the entry.
        codec = wizard.findChild<QComboBox*>(QStringLiteral("Codec"))->currentText();
        wizard.next();
        // Copied right after the encoding page has handed on its decoded lines and before the
        // format changes, so it shows the work of the first page alone.
        firstPass = wizard.sampleLines;
        SetCustom(wizard.formatPage, true);
        // Needs the custom state set just before, since automatic would bring back the deduced
        // header line.
        wizard.formatPage->findChild<QCheckBox*>(QStringLiteral("HeaderLine"))->setChecked(false);
        wizard.button(QWizard::FinishButton)->click();
    });
    QCOMPARE(wizard.ExecWithStoredSettings(), int(QDialog::Accepted));
    QCOMPARE(codec, QStringLiteral("windows-1252"));
    QCOMPARE(firstPass, (QStringList{"ID,Sire,Dam,Name", QStringLiteral("1,,,M\u00fcller")}));
    QVERIFY(wizard.headerLabels.isEmpty());
    // The former header line now counts as data: one row in the file becomes two.
    QCOMPARE(wizard.dataRows.size(), 2);
    // The fifth part, 0 instead of 1, records the unchecked header option; the other parts stay as
    // deduced.
    QCOMPARE(GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), data, QStringLiteral("csvformat"))
                 .toString(),
             QStringLiteral("none,1,comma,#,0,1"));
}

// Wizards are widgets and need a full QApplication, so unlike a GUI-less test this one needs a
// display or a Qt platform such as offscreen.
QTEST_MAIN(TestCmnCSVWizards)
#include "tst_cmncsvwizards.moc"

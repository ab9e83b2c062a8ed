// Files opened for import that are not the usual comma- or tab-separated pedigree: bytes that are no text, text
// in every encoding the program reads, a header line far longer than the first bytes read of the file, fields
// separated by semicolons or vertical bars, and dates written year first or with dots.

#include "DocumentRoadTestFixture.h"

#include "ImportColumns.h"

#include "CmnCSVWizardPages.h"
#include "CmnDate.h"
#include "CmnImportCSVWizard.h"
#include "CmnLabel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTextCodec>
#include <QWizard>

namespace {

const QString kAccentedPedigree = QStringLiteral("Name,Sire,Dam,Sex,Born\n"
                                                 "Ash,,,M,2001/02/03\n"
                                                 "Br\u00e9e,,,F,2001/05/06\n"
                                                 "C\u00f6le,Ash,Br\u00e9e,M,2003/04/05\n"
                                                 "Dawn,Ash,Br\u00e9e,F,2003/04/05\n");

// The text in a codec, with or without its byte-order mark.
QByteArray Encoded(const QString& text, const char* codec, bool mark)
{
    QTextEncoder encoder(QTextCodec::codecForName(codec), mark ? QTextCodec::DefaultConversion
                                                               : QTextCodec::IgnoreHeader);
    return encoder.fromUnicode(text);
}

QStringList SortedIds(const CRecordSet& set)
{
    QStringList ids = set.TextIds().mid(1);
    ids.sort();
    return ids;
}

// A herd of 40 animals whose header line names 1,500 columns, some 20 KB: a genotype of markers beside the
// pedigree.
QString WideHerd()
{
    QStringList header{"ID", "Sire", "Dam", "Sex"};
    for (int marker = 1; header.size() < 1500; ++marker)
        header << QStringLiteral("Marker%1").arg(marker, 5, 10, QLatin1Char('0'));
    QString text = header.join(QLatin1Char(',')) + QLatin1Char('\n');
    for (int animal = 1; animal <= 40; ++animal) {
        QStringList fields{QStringLiteral("A%1").arg(animal), animal > 2 ? QStringLiteral("A1") : QString(),
                           animal > 2 ? QStringLiteral("A2") : QString(), animal % 2 ? "M" : "F"};
        for (int marker = 4; marker < 1500; ++marker)
            fields << QString::number((animal + marker) % 3);
        text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    }
    return text;
}

// Each animal's identifier with its dates of birth and death, the precision shown by what is written.
QStringList DatesOf(const CRecordSet& set)
{
    QStringList dates;
    const QString pattern = QStringLiteral("[[dd/]mm/]yyyy");
    for (qint32 number = 1; number < qint32(set.TextIds().size()); ++number) {
        const CRecordIndividual* individual = set.IndividualRecord(number);
        QString line = set.TextIds().at(number) + " b="
                       + CCmnDate::Format(individual->DateOfBirth(), pattern, eCmnCalendarGregorian);
        if (individual->DateOfDeath().IsValid())
            line += " d=" + CCmnDate::Format(individual->DateOfDeath(), pattern, eCmnCalendarGregorian);
        dates << line;
    }
    dates.sort();
    return dates;
}

// What the Columns page shows of the date format and of a warning about the dates, before its Finish is clicked.
struct ColumnsPageDates
{
    QString format;
    QString warning; // empty while hidden
};

// Goes through the import wizard's pages as the user does, noting the Columns page's dates; the import's progress
// window, shown when the import takes long enough, is left to close by itself.
CmnModalAnswerer ClickThroughImport(ColumnsPageDates& seen)
{
    const CmnModalAnswerer::Answer throughWizard = [&seen](QWidget* modal) {
        auto* wizard = qobject_cast<CCmnImportCSVWizard*>(modal);
        if (!wizard)
            return;
        wizard->next();
        wizard->next();
        seen.format = wizard->findChild<QComboBox*>(QStringLiteral("DateFormat"))->currentData().toString();
        const CCmnLabel* warning = wizard->findChild<CCmnLabel*>(QStringLiteral("DateWarning"));
        seen.warning = warning->isVisible() ? warning->text() : QString();
        wizard->button(QWizard::FinishButton)->click();
        if (wizard->isVisible())
            wizard->reject();
    };
    return CmnModalAnswerer({throughWizard, [](QWidget*) {}});
}

} // namespace

class TestImportUnusualFiles : public CDocumentRoadTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup() { EndTest(); }
    void notTextIsRefused_data();
    void notTextIsRefused();
    void textImportsInEveryEncoding_data();
    void textImportsInEveryEncoding();
    void headerLongerThanTheSample_data();
    void headerLongerThanTheSample();
    void otherSeparatorsArePreselected_data();
    void otherSeparatorsArePreselected();
    void datesImportExactly_data();
    void datesImportExactly();
    void unreadableDatesAreFlagged();
};

void TestImportUnusualFiles::notTextIsRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QFile program(QCoreApplication::applicationFilePath());
    QVERIFY(program.open(QIODevice::ReadOnly));
    // Its first megabyte: no more is read of any file before it is recognised.
    QTest::newRow("program") << program.read(1 << 20);
    QByteArray controls;
    for (int i = 0; controls.size() < 8192; ++i)
        controls += i % 5 ? char(1 + i % 31) : i % 3 ? ',' : '\n';
    QTest::newRow("control characters") << controls;
    QTest::newRow("text with zero bytes") << (kPedigree + QByteArray(4096, '\0'));
}

// Bytes that are no text are refused before the wizard, with the name of the file.
void TestImportUnusualFiles::notTextIsRefused()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QStringLiteral("x.csv"));
    WriteFile(path, bytes);
    CMainWindow window;
    CmnModalAnswerer answerer;
    QVERIFY(!window.OpenDocument(path, 0));
    QCOMPARE(questions, QStringList(path + QStringLiteral(" does not look like a text file")));
    QVERIFY2(answerer.seen.isEmpty(), qPrintable(answerer.seen.join(',')));
    QVERIFY(!window.IsDocumentOpen());
}

void TestImportUnusualFiles::textImportsInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << kAccentedPedigree.toUtf8();
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF" + kAccentedPedigree.toUtf8());
    QTest::newRow("Latin-1") << kAccentedPedigree.toLatin1();
    for (const char* codec : {"UTF-16LE", "UTF-16BE", "UTF-32LE", "UTF-32BE"}) {
        QTest::newRow(QByteArray(codec) + " with a mark") << Encoded(kAccentedPedigree, codec, true);
        QTest::newRow(QByteArray(codec) + " without a mark") << Encoded(kAccentedPedigree, codec, false);
    }
}

// Text in any encoding the program reads is never taken for a binary file.
void TestImportUnusualFiles::textImportsInEveryEncoding()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QStringLiteral("herd.csv"));
    WriteFile(path, bytes);
    WriteFile(dir.filePath(QStringLiteral("herd-pop.txt")), Companion());
    CMainWindow window;
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(questions.join('\n')));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(SortedIds(*window.RecordSet()),
             (QStringList{"ASH", QStringLiteral("BR\u00c9E"), QStringLiteral("C\u00d6LE"), "DAWN"}));
}

void TestImportUnusualFiles::headerLongerThanTheSample_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("UTF-8") << WideHerd().toUtf8();
    QTest::newRow("UTF-16LE without a mark") << Encoded(WideHerd(), "UTF-16LE", false);
}

// The columns are deduced from data rows however long the header line: text identifiers stay text.
void TestImportUnusualFiles::headerLongerThanTheSample()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(bytes.indexOf('\n') > CCmnImportCSVWizard::SampleSize);
    const QString path = dir.filePath(QStringLiteral("wide.csv"));
    WriteFile(path, bytes);
    WriteFile(dir.filePath(QStringLiteral("wide-pop.txt")), "showwizard:0\n");
    CMainWindow window;
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(questions.join('\n')));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(window.RecordSet()->IndividualCount(), 40);
    QVERIFY(!window.RecordSet()->HasIntegerIds());
    // The markers beyond what a document holds are left out, as in any file of that many columns.
    QCOMPARE(MessageLines(window), QStringList(QStringLiteral("Only 256 user fields can be imported: 1,240 user "
                                                              "fields from column 261 (Marker00257) on ignored")));
}

void TestImportUnusualFiles::otherSeparatorsArePreselected_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("separator");
    QTest::newRow("semicolons") << QByteArray(kPedigree).replace(',', ';') << ";";
    QTest::newRow("vertical bars") << QByteArray(kPedigree).replace(',', '|') << "|";
    QTest::newRow("semicolons, decimal commas and quoted names")
        << QByteArray("Name;Sire;Dam;Sex;Weight;Owner\n"
                      "Ash;;;M;31,5;\"Hill, Ann\"\n"
                      "Bree;;;F;28,25;\"Hill, Ann\"\n"
                      "Cole;Ash;Bree;M;30,0;\"Moss; Tom\"\n"
                      "Dawn;Ash;Bree;F;27,75;\n")
        << ";";
}

// A file separated by another common separator than the comma or the tab is opened as it comes: the wizard
// shows that separator, and the pedigree imports.
void TestImportUnusualFiles::otherSeparatorsArePreselected()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, separator);
    const QString path = dir.filePath(QStringLiteral("separated.csv"));
    WriteFile(path, bytes);
    QString shown;
    CmnModalAnswerer answerer({[&shown](QWidget* modal) {
        auto* wizard = qobject_cast<CCmnImportCSVWizard*>(modal);
        if (!wizard)
            return;
        wizard->next();
        shown = wizard->formatPage->findChild<QLineEdit*>(QStringLiteral("Separator"))->text();
        wizard->next();
        wizard->button(QWizard::FinishButton)->click();
        // A page that refuses to finish keeps the wizard open.
        if (wizard->isVisible())
            wizard->reject();
    }, [](QWidget*) {}});
    CMainWindow window;
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(questions.join('\n')));
    // On a loaded machine the import takes long enough to show its progress window, which closes by itself.
    QStringList others = answerer.seen.mid(1);
    others.removeAll(QStringLiteral("CCmnProgressDialog"));
    QVERIFY2(answerer.seen.value(0) == QLatin1String("CCmnImportCSVWizard") && others.isEmpty(),
             qPrintable(answerer.seen.join(',')));
    QCOMPARE(shown, separator);
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    const CRecordSet& set = *window.RecordSet();
    QCOMPARE(SortedIds(set), (QStringList{"ASH", "BREE", "COLE", "DAWN"}));
    const qint32 cole = qint32(set.TextIds().indexOf(QStringLiteral("COLE")));
    QCOMPARE(set.TextIds().at(set.IndividualRecord(cole)->SireNumber()), QStringLiteral("ASH"));
    QCOMPARE(set.TextIds().at(set.IndividualRecord(cole)->DamNumber()), QStringLiteral("BREE"));
}

void TestImportUnusualFiles::datesImportExactly_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("format");

    QTest::newRow("ISO, to the day, month and year")
        << QByteArray("Name,Sire,Dam,Sex,Born,Died\nAsh,,,M,2001-02-03,2010-12-31\nBree,,,F,2001-05,\n"
                      "Cole,Ash,Bree,M,2003,\nDawn,Ash,Bree,F,2003-04-05,2003-04\n")
        << "yyyy[-mm[-dd]]";
    QTest::newRow("year first, slashes") << kPedigree << "yyyy[/mm[/dd]]";
    QTest::newRow("day first, dots")
        << QByteArray("Name;Sire;Dam;Sex;Born;Died\nAsh;;;M;03.02.2001;31.12.2010\nBree;;;F;05.2001;\n"
                      "Cole;Ash;Bree;M;2003;\nDawn;Ash;Bree;F;5.4.2003;04.2003\n")
        << "[[dd.]mm.]yyyy";
    QTest::newRow("day first, dots, two-digit years")
        << QByteArray("Name\tSire\tDam\tSex\tBorn\tDied\nAsh\t\t\tM\t3.2.01\t31.12.10\nBree\t\t\tF\t5.01\t\n"
                      "Cole\tAsh\tBree\tM\t03\t\nDawn\tAsh\tBree\tF\t5.4.03\t4.03\n")
        << "[[dd.]mm.]yyyy";
}

// A file's dates import to the day, month or year they are written to, through the wizard the user goes through,
// whichever of the common ways they are written in: the wizard takes the pattern that reads them.
void TestImportUnusualFiles::datesImportExactly()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, format);
    const QString path = dir.filePath(QStringLiteral("dated.csv"));
    WriteFile(path, bytes);
    ColumnsPageDates seen;
    CmnModalAnswerer answerer = ClickThroughImport(seen);
    CMainWindow window;
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(questions.join('\n')));
    QCOMPARE(answerer.seen.value(0), QStringLiteral("CCmnImportCSVWizard"));
    QCOMPARE(seen.format, format);
    QVERIFY2(seen.warning.isEmpty(), qPrintable(seen.warning));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QVERIFY2(MessageLines(window).isEmpty(), qPrintable(MessageLines(window).join('\n')));
    const QStringList expected = bytes == kPedigree
        ? QStringList{"ASH b=03/02/2001", "BREE b=06/05/2001", "COLE b=05/04/2003", "DAWN b=05/04/2003"}
        : QStringList{"ASH b=03/02/2001 d=31/12/2010", "BREE b=05/2001", "COLE b=2003", "DAWN b=05/04/2003 d=04/2003"};
    QCOMPARE(DatesOf(*window.RecordSet()), expected);
}

// A date column that no pattern reads is flagged on the Columns page, before anything is imported; the import
// then names the values it left empty.
void TestImportUnusualFiles::unreadableDatesAreFlagged()
{
    const QString path = dir.filePath(QStringLiteral("mixed.csv"));
    WriteFile(path, "Name,Sire,Dam,Sex,Born\nAsh,,,M,03/02/2001\nBree,,,F,2001-05-06\nCole,Ash,Bree,M,05.04.2003\n"
                    "Dawn,Ash,Bree,F,\n");
    ColumnsPageDates seen;
    CmnModalAnswerer answerer = ClickThroughImport(seen);
    CMainWindow window;
    QVERIFY2(window.OpenDocument(path, 0), qPrintable(questions.join('\n')));
    QCOMPARE(seen.format, QStringLiteral("[[dd/]mm/]yyyy"));
    QCOMPARE(seen.warning, "Column 5 (" + ImportColumnKindText(eImportColumnDateOfBirth)
                               + "): 2 of 3 sampled values (the first \"2001-05-06\") are not dates in the format "
                                 "[[dd/]mm/]yyyy and would be left empty.");
    QCOMPARE(DatesOf(*window.RecordSet()), (QStringList{"ASH b=03/02/2001", "BREE b=", "COLE b=", "DAWN b="}));
    const QStringList messages = MessageLines(window);
    QVERIFY2(messages.size() == 1 && messages.first().contains(QLatin1String("not a date in the format")),
             qPrintable(messages.join('\n')));
}

QTEST_MAIN(TestImportUnusualFiles)
#include "tst_importunusualfiles.moc"

// The Animals listing exported to CSV with the defaults and opened again as File > Open does without the
// wizard (its deductions alone) gives back the same animals, parents, sexes and dates of birth.

#include "DocumentRoadTestFixture.h"

#include "RecordTableExportHooks.h"
#include "RecordSetSummaryModel.h"

#include "Record.h"
#include "Terminology.h"

#include <functional>

namespace {

// How many offspring follow the handful of animals: enough for record numbers with a thousands separator.
constexpr int kOffspring = 1200;

// A pedigree file of a handful of animals (both sexes, an unknown sex, an unknown sire, an unknown dam, dates
// of birth to the day, the month and the year, and none), then their offspring; id gives the identifier of
// each, in order.
QByteArray HerdFile(const std::function<QByteArray(int)>& id)
{
    QByteArray file = "Tag,Sire,Dam,Sex,Born\n";
    file += id(0) + ",,,M,03/02/2001\n";
    file += id(1) + ",,,F,06/05/2001\n";
    file += id(2) + ',' + id(0) + ',' + id(1) + ",M,05/04/2003\n";
    file += id(3) + ',' + id(0) + ',' + id(1) + ",F,04/2003\n";
    file += id(4) + ",," + id(1) + ",,2004\n";
    file += id(5) + ',' + id(2) + ",,F,\n";
    for (int i = 0; i < kOffspring; ++i) {
        const QByteArray sire = id(i % 3 == 0 ? 0 : 2);
        const QByteArray dam = id(i % 2 == 0 ? 3 : 5);
        file += id(6 + i) + ',' + sire + ',' + dam + (i % 2 ? ",M," : ",F,") + QByteArray::number(1 + i % 28)
            + "/0" + QByteArray::number(1 + i % 9) + '/' + QByteArray::number(2005 + i % 10) + '\n';
    }
    return file;
}

// Each animal as "identifier sire dam sexes born", sorted; the sexes are the given flags.
QStringList Animals(const CRecordSet& set)
{
    QStringList animals;
    for (qint32 number = 1; number <= set.IndividualCount(); ++number) {
        const CRecordIndividual* animal = set.IndividualRecord(number);
        animals.append(QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(set.IndividualIdText(number),
                                animal->SireNumber() ? set.IndividualIdText(animal->SireNumber()) : QStringLiteral("-"),
                                animal->DamNumber() ? set.IndividualIdText(animal->DamNumber()) : QStringLiteral("-"))
                           .arg(animal->Flags() & (IndividualMaleGiven | IndividualFemaleGiven))
                           .arg(CCmnDate::Format(animal->DateOfBirth(), QStringLiteral("[[dd/]mm/]yyyy"),
                                                 eCmnCalendarGregorian)));
    }
    animals.sort();
    return animals;
}

} // namespace

class TestListingExportRoundTrip : public CDocumentRoadTest
{
    Q_OBJECT

private slots:
    void initTestCase() { SetUpProgram(); }
    void init() { BeginTest(); }
    void cleanup();
    void exportedListingOpensAsTheSameAnimals_data();
    void exportedListingOpensAsTheSameAnimals();
};

void TestListingExportRoundTrip::cleanup()
{
    SetGlobalTerminology(BioTerminologySettings());
    SetRecordTableDialogRunner(nullptr);
    SetExportFileNameAsker(nullptr);
    EndTest();
}

void TestListingExportRoundTrip::exportedListingOpensAsTheSameAnimals_data()
{
    QTest::addColumn<QByteArray>("herd");
    QTest::addColumn<int>("idType");
    QTest::addColumn<int>("preset");
    const auto name = [](int i) {
        static const char* const names[] = {"Ash", "Bree", "Cole", "Dawn", "Eve", "Fay"};
        return i < 6 ? QByteArray(names[i]) : "K" + QByteArray::number(i);
    };
    // Identifiers that are no record numbers, so that mistaking the one for the other shows.
    const auto number = [](int i) { return QByteArray::number(5001 + 3 * i); };
    QTest::newRow("text identifiers") << HerdFile(name) << int(eImportColumnText) << int(TerminologyGeneralPurpose);
    QTest::newRow("integer identifiers") << HerdFile(number) << int(eImportColumnInteger)
                                         << int(TerminologyGeneralPurpose);
    QTest::newRow("fathers and mothers") << HerdFile(name) << int(eImportColumnText) << int(TerminologyPeople);
}

void TestListingExportRoundTrip::exportedListingOpensAsTheSameAnimals()
{
    QFETCH(QByteArray, herd);
    QFETCH(int, idType);
    QFETCH(int, preset);
    BioTerminologySettings words;
    words.ApplyPreset(preset);
    SetGlobalTerminology(words);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString herdPath = folder.filePath(QStringLiteral("herd.csv"));
    WriteFile(herdPath, herd);
    const QString type = QString::number(idType);
    WriteFile(folder.filePath(QStringLiteral("herd-pop.txt")),
              ("showwizard:0\ncolumns:0;1:1," + type + ",Tag;2:2," + type + ",Sire;3:3," + type
               + ",Dam;4:4,1,Sex;5:5,2,Born;cs:0;nullid:;male:M;female:F;dateformat:[[dd/]mm/]yyyy\n")
                  .toUtf8());
    CMainWindow writer;
    QVERIFY(writer.OpenDocument(herdPath, 0));
    QCOMPARE(writer.RecordSet()->IndividualCount(), 6 + kOffspring);
    const QStringList animals = Animals(*writer.RecordSet());
    // Export asks first while the background work is still filling in the listing.
    CRecordSetWorkQueue* queue = WorkQueueOf(*writer.RecordSet());
    QVERIFY(QTest::qWaitFor([queue] { return queue->OutstandingWorkUnits() == 0; }, 120000));
    CRecordSetTableWidget* listing = writer.ListingPaneOfType(RecordTypeIndividual)->TableWidget();
    QVERIFY(QTest::qWaitFor([listing] { return !listing->Model()->IsBuildingRows(); }, 60000));

    // Export > Export Listed Records..., a ".csv" name, and every dialog on its way accepted as it comes.
    const QString exported = folder.filePath(QStringLiteral("listing.csv"));
    SetExportFileNameAsker([&exported](QWidget*, const QString&, const QString&) { return exported; });
    SetRecordTableDialogRunner([](QDialog*) { return int(QDialog::Accepted); });
    listing->Slot_triggered_Export();
    // A heading line in the document's words, then a line per animal.
    const QByteArray bytes = FileBytes(exported);
    QVERIFY2(bytes.contains("\"Rec#\",\"ID\"") && bytes.contains('"' + TermWord(TermSire).toUtf8() + '"'),
             bytes.left(300).constData());
    QCOMPARE(bytes.count('\n'), 1 + 6 + kOffspring);
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));

    // File > Open without the wizard: the deduced encoding, format and columns.
    WriteFile(folder.filePath(QStringLiteral("listing-pop.txt")), "showwizard:0\n");
    CMainWindow reader;
    CmnModalAnswerer answerer;
    QVERIFY2(reader.OpenDocument(exported, 0), qPrintable(questions.join('\n')));
    QVERIFY2(!answerer.seen.contains(QStringLiteral("CCmnImportCSVWizard")), qPrintable(answerer.seen.join(',')));
    QVERIFY2(questions.isEmpty(), qPrintable(questions.join('\n')));
    QCOMPARE(reader.RecordSet()->HasIntegerIds(), idType == eImportColumnInteger);
    const QStringList read = Animals(*reader.RecordSet());
    QCOMPARE(read.size(), animals.size());
    for (int i = 0; i < animals.size(); ++i)
        QVERIFY2(read.at(i) == animals.at(i), qPrintable(read.at(i) + " read back for " + animals.at(i)));
    // Nor a warning about a value in any column.
    QVERIFY2(MessageLines(reader).isEmpty(), qPrintable(MessageLines(reader).join('\n')));
}

QTEST_MAIN(TestListingExportRoundTrip)
#include "tst_listingexportroundtrip.moc"

/*
 * Checks the column specification both as a value and as stored text. A fresh or reset
 * specification takes its sex words from the global terminology and its date pattern from the
 * application settings, so both are set up again before each test. The writer is compared with
 * literal texts and strips separators; the reader repairs bad columns or falls back to defaults.
 * The reader's results are largely compared through the writer, so a change in the writer shows up
 * in the reader's tests too.
 */
#include "ImportColumns.h"

#include "CmnAppSettings.h"
#include "Terminology.h"

#include <QtTest>

namespace {

const QString kPattern = QStringLiteral("[[dd/]mm/]yyyy");
// The options of a freshly reset specification under the general words, without a leading
// semicolon: expected texts put the version or a column item in front. The pattern repeats
// kPattern, so the two must change together.
const QString kDefaultOptions = QStringLiteral("cs:0;nullid:;male:M,MALE;female:F,FEMALE;dateformat:[[dd/]mm/]yyyy");

ImportColumn Column(int kind, int type, const QString& label)
{
    ImportColumn column;
    column.kind = kind;
    column.type = type;
    column.label = label;
    return column;
}

} // namespace

class TestImportColumnSpec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void resetFollowsTerminology_data();
    void resetFollowsTerminology();
    void resetTakesTheInputDatePattern();
    void copiesAreIndependent();
    void choiceStartsAutomatic();
    void kindTexts_data();
    void kindTexts();
    void typeTextsAndAllowedTypes();
    void writesTheStoredForm();
    void writerDropsSeparators();
    void readRepairs_data();
    void readRepairs();
    void readKeepsCommasInLabels();
    void roundTrip();
};

void TestImportColumnSpec::initTestCase()
{
    SetStartupEditableTermWords();
    CmnCreateAppSettings();
}

// Qt Test runs this before each test function and each table row. One test changes the date
// pattern and others install presets; the tests after them count on kPattern and the general sex
// words again.
void TestImportColumnSpec::init()
{
    CmnGetAppSettings()->inputDatePattern = kPattern;
    CreateGlobalTerminology();
}

void TestImportColumnSpec::cleanupTestCase()
{
    DestroyGlobalTerminology();
    CmnDeleteAppSettings();
}

// The expected lists start with the letter and word for the sex, followed by the species word and
// its letter where these apply. They are in upper case whatever the case of the term.
void TestImportColumnSpec::resetFollowsTerminology_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("animal"); // a custom Animal word, or empty
    QTest::addColumn<QString>("maleWord");
    QTest::addColumn<QString>("femaleWord");
    QTest::addColumn<QString>("male");
    QTest::addColumn<QString>("female");

    QTest::newRow("general purpose") << int(TerminologyGeneralPurpose) << "" << "" << "" << "M,MALE" << "F,FEMALE";
    QTest::newRow("dogs") << int(TerminologyDogs) << "" << "" << "" << "M,MALE,DOG,D" << "F,FEMALE,BITCH,B";
    // The mare's letter M already means male: no letters are added.
    QTest::newRow("horses") << int(TerminologyHorses) << "" << "" << "" << "M,MALE,STALLION" << "F,FEMALE,MARE";
    // B means male for rabbits but female for dogs, so a one-letter code has a meaning just within
    // its terminology.
    QTest::newRow("rabbits") << int(TerminologyRabbits) << "" << "" << "" << "M,MALE,BUCK,B" << "F,FEMALE,DOE,D";
    QTest::newRow("birds") << int(TerminologyBirds) << "" << "" << "" << "M,MALE" << "F,FEMALE";
    QTest::newRow("cats") << int(TerminologyCats) << "" << "" << "" << "M,MALE" << "F,FEMALE";
    QTest::newRow("people") << int(TerminologyPeople) << "" << "" << "" << "M,MALE" << "F,FEMALE";
    // The Animal word itself selects the species words here: Cow brings in BULL and COW with their
    // letters.
    QTest::newRow("custom cow") << int(TerminologyCustom) << "Cow" << "" << "" << "M,MALE,BULL,B" << "F,FEMALE,COW,C";
    QTest::newRow("custom sheep") << int(TerminologyCustom) << "Sheep" << "" << "" << "M,MALE,RAM,R"
                                  << "F,FEMALE,EWE,E";
    QTest::newRow("custom pig") << int(TerminologyCustom) << "Pig" << "" << "" << "M,MALE,BOAR,B" << "F,FEMALE,SOW,S";
    QTest::newRow("custom lower-case dog") << int(TerminologyCustom) << "dog" << "" << "" << "M,MALE,DOG,D"
                                           << "F,FEMALE,BITCH,B";
    // Custom sex words replace M,MALE and F,FEMALE altogether, and the letter is the first of the
    // word: Cock gives C,COCK.
    QTest::newRow("custom sex words") << int(TerminologyCustom) << "Bird" << "Cock" << "Hen" << "C,COCK" << "H,HEN";
    // Custom words that take the species letters: DOG and BITCH join, D and B do not.
    QTest::newRow("custom dog, letters taken") << int(TerminologyCustom) << "Dog" << "Dad" << "Bitch"
                                               << "D,DAD,DOG" << "B,BITCH,BITCH";
}

void TestImportColumnSpec::resetFollowsTerminology()
{
    QFETCH(int, preset);
    QFETCH(QString, animal);
    QFETCH(QString, maleWord);
    QFETCH(QString, femaleWord);
    QFETCH(QString, male);
    QFETCH(QString, female);

    BioTerminologySettings words;
    words.ApplyPreset(preset == TerminologyCustom ? TerminologyGeneralPurpose : preset); // custom starts from these
    words.ApplyPreset(preset);
    if (!animal.isEmpty())
        words.SetWord(TermAnimal, false, animal, true);
    if (!maleWord.isEmpty())
        words.SetWord(TermMale, false, maleWord, true);
    if (!femaleWord.isEmpty())
        words.SetWord(TermFemale, false, femaleWord, true);
    SetGlobalTerminology(words);

    // The constructor already applies the defaults, so the terminology has to be installed before
    // this line.
    ImportColumnSpec spec;
    QCOMPARE(spec.maleWords, male);
    QCOMPARE(spec.femaleWords, female);

    // Spoils the fields first, so that the checks after Reset() cannot pass on values left from
    // construction.
    spec.columns.append(Column(eImportColumnAnimalId, eImportColumnText, "ID"));
    spec.caseSensitiveIds = true;
    spec.nullId = "NA";
    spec.maleWords = "X";
    spec.Reset();
    QVERIFY(spec.columns.isEmpty());
    QVERIFY(!spec.caseSensitiveIds);
    QVERIFY(spec.nullId.isEmpty());
    QCOMPARE(spec.maleWords, male);
    QCOMPARE(spec.femaleWords, female);
}

void TestImportColumnSpec::resetTakesTheInputDatePattern()
{
    // Month first, so the result cannot be confused with kPattern, which init() restores for the
    // next test.
    CmnGetAppSettings()->inputDatePattern = "[mm/[dd/]]yyyy";
    ImportColumnSpec spec;
    QCOMPARE(spec.dateFormat, QStringLiteral("[mm/[dd/]]yyyy"));
    spec.dateFormat = "yyyy";
    spec.Reset();
    QCOMPARE(spec.dateFormat, QStringLiteral("[mm/[dd/]]yyyy"));
}

// The copies are taken before the original is changed in three ways: an element in place, a new
// element and an option. Made by construction or by assignment, a copy must still show type 3, one
// column and nullid 0.
void TestImportColumnSpec::copiesAreIndependent()
{
    ImportColumnSpec spec;
    spec.columns.append(Column(eImportColumnAnimalId, eImportColumnInteger, "ID"));
    spec.nullId = "0";
    ImportColumnSpec copy = spec;
    ImportColumnSpec assigned;
    assigned = spec;
    spec.columns[0].type = eImportColumnText;
    spec.columns.append(Column(eImportColumnSireId, eImportColumnText, "S"));
    spec.nullId = "NA";
    for (const ImportColumnSpec* other : {&copy, &assigned}) {
        QCOMPARE(WriteImportColumnSpec(*other), "0;1:1,3,ID;cs:0;nullid:0;male:M,MALE;female:F,FEMALE;dateformat:" + kPattern);
    }
}

// The custom specification starts as the reset defaults without columns, even though the choice is
// set to follow the deduced one.
void TestImportColumnSpec::choiceStartsAutomatic()
{
    const ImportColumnChoice choice;
    QVERIFY(choice.automatic);
    QVERIFY(choice.customFollowsDeduced);
    QVERIFY(choice.automaticSpec.columns.isEmpty());
    QCOMPARE(WriteImportColumnSpec(choice.customSpec), "0;" + kDefaultOptions);
}

// The position in the list is the kind number. Entries 0 and 14 lie just outside the range 1 to 13
// and must give an empty text.
void TestImportColumnSpec::kindTexts_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QStringList>("texts"); // kinds 0 to 14

    QTest::newRow("general purpose") << int(TerminologyGeneralPurpose)
                                     << QStringList{"", "Animal ID", "Sire ID", "Dam ID", "Sex", "Date of Birth",
                                                    "Name", "Sire Name", "Dam Name", "Date of Death", "Alive?",
                                                    "Dead?", "User Field", "Ignore", ""};
    QTest::newRow("people") << int(TerminologyPeople)
                            << QStringList{"", "Person ID", "Father ID", "Mother ID", "Sex", "Date of Birth", "Name",
                                           "Father Name", "Mother Name", "Date of Death", "Alive?", "Dead?",
                                           "User Field", "Ignore", ""};
}

void TestImportColumnSpec::kindTexts()
{
    QFETCH(int, preset);
    QFETCH(QStringList, texts);
    BioTerminologySettings words;
    words.ApplyPreset(preset);
    SetGlobalTerminology(words);
    for (int kind = 0; kind < texts.size(); ++kind)
        QCOMPARE(ImportColumnKindText(kind), texts[kind]);
    QCOMPARE(ImportColumnKindText(-1), QString());
}

void TestImportColumnSpec::typeTextsAndAllowedTypes()
{
    const QStringList typeTexts{"", "Text", "Date", "Integer", "Number", ""};
    for (int type = 0; type < typeTexts.size(); ++type)
        QCOMPARE(ImportColumnTypeText(type), typeTexts[type]);

    const QList<int> idTypes{eImportColumnText, eImportColumnInteger};
    const QList<int> anyType{eImportColumnText, eImportColumnDate, eImportColumnInteger, eImportColumnNumber};
    // Indexed by kind, with empty lists for 0 and 14. The order inside a list counts, since lists
    // are compared whole and roundTrip takes the last entry. Alive? and Dead? are offered text
    // alone, while the validator's messages admit integer as well.
    const QList<QList<int>> allowed{{},          idTypes,     idTypes,     idTypes,     idTypes,
                                    {eImportColumnDate},      {eImportColumnText},      {eImportColumnText},
                                    {eImportColumnText},      {eImportColumnDate},      {eImportColumnText},
                                    {eImportColumnText},      anyType,     anyType,     {}};
    for (int kind = 0; kind < allowed.size(); ++kind)
        QCOMPARE(AllowedImportColumnTypes(kind), allowed[kind]);
}

// Columns are numbered by position, not sorted by kind, so the sex column stays first as 1:4,1. A
// slash is no separator and stays in the label.
void TestImportColumnSpec::writesTheStoredForm()
{
    ImportColumnSpec spec;
    spec.columns = {Column(eImportColumnSex, eImportColumnText, "N/A"), Column(eImportColumnAnimalId, eImportColumnText, "N/A"),
                    Column(eImportColumnSireId, eImportColumnText, "N/A"), Column(eImportColumnDamId, eImportColumnText, "N/A")};
    QCOMPARE(WriteImportColumnSpec(spec), QStringLiteral("0;1:4,1,N/A;2:1,1,N/A;3:2,1,N/A;4:3,1,N/A;cs:0;nullid:;"
                                                         "male:M,MALE;female:F,FEMALE;dateformat:[[dd/]mm/]yyyy"));
}

// A semicolon ends an item and a colon ends its key, so the writer removes both from values
// instead of escaping them. Labels lose commas too: "Weight, kg; at 8:00" becomes "Weight kg at
// 800". Word lists keep theirs, because there the comma separates words. The removed characters
// cannot be recovered on reading.
void TestImportColumnSpec::writerDropsSeparators()
{
    ImportColumnSpec spec;
    spec.columns = {Column(eImportColumnUserField, eImportColumnNumber, "Weight, kg; at 8:00")};
    spec.caseSensitiveIds = true;
    spec.nullId = "n;a:";
    spec.maleWords = "M,MALE:X";
    spec.femaleWords = "F;G";
    spec.dateFormat = "dd:mm;yyyy";
    QCOMPARE(WriteImportColumnSpec(spec),
             QStringLiteral("0;1:12,4,Weight kg at 800;cs:1;nullid:na;male:M,MALEX;female:FG;dateformat:ddmmyyyy"));
}

// The ok column is the reader's return value. In these rows it is false for an empty text or a
// version other than 0; damage after the version is repaired and still gives true.
void TestImportColumnSpec::readRepairs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("written"); // the column specification read, in its text form

    const QString defaults = "0;" + kDefaultOptions;
    QTest::newRow("empty text") << "" << false << defaults;
    QTest::newRow("version 1") << "1;1:1,1,ID;cs:1" << false << defaults;
    QTest::newRow("version with a blank") << " 0;1:1,1,ID" << false << defaults;
    QTest::newRow("version only") << "0" << true << defaults;
    // Skipped numbers are filled with unlabelled Ignore columns of type text, so column 3 keeps
    // its place.
    QTest::newRow("gap before column 3")
        << "0;3:5,2,Born" << true << "0;1:13,1,;2:13,1,;3:5,2,Born;" + kDefaultOptions;
    QTest::newRow("numbers 0 and 256 add no column")
        << "0;0:1,1,A;256:2,1,B;1:1,3,ID" << true << "0;1:1,3,ID;" + kDefaultOptions;
    // Column numbers run from 1 to 255. Starting with 255 fills 1 to 254, which the lambda writes
    // out.
    QTest::newRow("number 255 is the last")
        << "0;255:12,1,Last" << true
        << "0;" + [] {
               QStringList items;
               for (int i = 1; i < 255; ++i)
                   items << QString::number(i) + ":13,1,";
               return items.join(';');
           }() + ";255:12,1,Last;" + kDefaultOptions;
    // One bad number costs the whole column: 2:1,5,Y has a valid kind, but type 5 makes it lose
    // kind and label too. Its place in the list is kept.
    QTest::newRow("kind 14 and type 5 become Ignore")
        << "0;1:14,1,X;2:1,5,Y;3:0,1,Z;4:1,1,ID" << true
        << "0;1:13,1,;2:13,1,;3:13,1,;4:1,1,ID;" + kDefaultOptions;
    // A missing label part, a kind that is no number and an empty value spoil a column, whereas
    // blanks around the numbers do not: the fourth item is read as 2,3,Sire.
    QTest::newRow("malformed columns become Ignore")
        << "0;1:1,1;2:x,1,A;3:;4: 2 , 3 ,Sire" << true
        << "0;1:13,1,;2:13,1,;3:13,1,;4:2,3,Sire;" + kDefaultOptions;
    QTest::newRow("a later number replaces") << "0;1:1,1,ID;1:2,1,S" << true << "0;1:2,1,S;" + kDefaultOptions;
    // Blanks are trimmed from the ends of an item but not between key and colon, so this key is
    // unknown. The row with upper-case keys has its blanks outside and is read.
    QTest::newRow("cs with a blank is ignored") << "0;cs :1" << true << defaults;
    QTest::newRow("cs 2") << "0;cs:2" << true << "0;cs:1;nullid:;male:M,MALE;female:F,FEMALE;dateformat:" + kPattern;
    QTest::newRow("cs not a number") << "0;cs:yes" << true << defaults;
    QTest::newRow("upper-case keys and blanks")
        << "0; CS:1 ; NULLID: NA ;Male:M,BOY;FEMALE:F,GIRL;DateFormat:yyyy" << true
        << "0;cs:1;nullid:NA;male:M,BOY;female:F,GIRL;dateformat:yyyy";
    QTest::newRow("unknown and empty keys, no colon")
        << "0;;foo:bar;:1,1,X;nocolon;9x:1,1,A;-1:1,1,B" << true << defaults;
    // The item is split at its first colon, so the value read still includes b. The writer then
    // drops the second colon, which gives ab.
    QTest::newRow("value holds a colon") << "0;nullid:a:b" << true
                                         << "0;cs:0;nullid:ab;male:M,MALE;female:F,FEMALE;dateformat:" + kPattern;
}

// The return value and the contents are checked separately, since a refused text must still leave
// a default specification, with no trace of the left-over values put in first.
void TestImportColumnSpec::readRepairs()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, written);
    ImportColumnSpec spec;
    spec.columns.append(Column(eImportColumnAnimalId, eImportColumnText, "left over"));
    spec.nullId = "left over";
    QCOMPARE(ReadImportColumnSpec(spec, text), ok);
    QCOMPARE(WriteImportColumnSpec(spec), written);
}

// The label is whatever follows the second comma, so commas inside it survive reading. Writing
// removes them, which means that such a label changes once it is stored again.
void TestImportColumnSpec::readKeepsCommasInLabels()
{
    ImportColumnSpec spec;
    QVERIFY(ReadImportColumnSpec(spec, "0;1:12,4,Weight, kg ;2:12,1,  padded"));
    QCOMPARE(spec.columns.size(), 2);
    QCOMPARE(spec.columns[0].label, QStringLiteral("Weight, kg")); // the part is trimmed, the label is not
    QCOMPARE(spec.columns[1].label, QStringLiteral("  padded"));
    QCOMPARE(WriteImportColumnSpec(spec), "0;1:12,4,Weight kg;2:12,1,  padded;" + kDefaultOptions);
}

void TestImportColumnSpec::roundTrip()
{
    BioTerminologySettings words;
    words.ApplyPreset(TerminologyDogs);
    SetGlobalTerminology(words);
    ImportColumnSpec spec;
    // Covers kinds 1 to 13 with the last type allowed for each, such as integer for identifiers
    // and number for user fields. The labels contain no separators, so writing loses nothing.
    for (int kind = eImportColumnAnimalId; kind <= eImportColumnIgnore; ++kind)
        spec.columns.append(Column(kind, AllowedImportColumnTypes(kind).last(), QStringLiteral("Label %1").arg(kind)));
    spec.caseSensitiveIds = true;
    spec.nullId = "?";
    spec.dateFormat = "[mm/[dd/]]yyyy";
    const QString text = WriteImportColumnSpec(spec);

    ImportColumnSpec read;
    QVERIFY(ReadImportColumnSpec(read, text));
    // A mismatch ends the test here, before the loop could index a shorter list out of range.
    QCOMPARE(read.columns.size(), spec.columns.size());
    for (int i = 0; i < spec.columns.size(); ++i) {
        QCOMPARE(read.columns[i].kind, spec.columns[i].kind);
        QCOMPARE(read.columns[i].type, spec.columns[i].type);
        QCOMPARE(read.columns[i].label, spec.columns[i].label);
    }
    QCOMPARE(read.maleWords, QStringLiteral("M,MALE,DOG,D"));
    QCOMPARE(WriteImportColumnSpec(read), text);
}

QTEST_GUILESS_MAIN(TestImportColumnSpec)
#include "tst_importcolumns.moc"

/*
 * Checks how numeric property codes become column headings, property groups, work classes and
 * value types. Most tests are tables: a _data slot lists inputs with the expected answer, and the
 * slot of the same name fetches one row and compares. Headings draw their words from a global
 * terminology, made before a row runs and destroyed after it; two of the tests first replace it
 * with settings of their own. Expected texts and codes are literals, so a changed catalogue entry
 * shows up as a failed row.
 */
#include "PropertyCodes.h"
#include "Terminology.h"

#include <QtTest>

// Qt Test runs the private slots as tests and finds the rows of a slot by adding _data to its
// name, so a test and its data slot must be renamed together. init() and cleanup() are not tests:
// they run around each row.
class TestRecordsPropertyCodes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void notation_data();
    void notation();
    void standardHeadings_data();
    void standardHeadings();
    void customWordsWithNotationCharacters();
    void statisticHeadings_data();
    void statisticHeadings();
    void caretReplacement();
    void groups_data();
    void groups();
    void groupsOfCodes();
    void workClass_data();
    void workClass();
    void statisticValueTypes_data();
    void statisticValueTypes();
};

void TestRecordsPropertyCodes::init()
{
    // A row may install other words, so the next one starts from a new terminology; otherwise
    // results would depend on the order of the rows.
    CreateGlobalTerminology();
}

void TestRecordsPropertyCodes::cleanup()
{
    DestroyGlobalTerminology();
}

void TestRecordsPropertyCodes::notation_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("symbolic");
    QTest::addColumn<bool>("concise");
    QTest::addColumn<QString>("resolved");

    // Braces hold symbol|rest and square brackets hold long:concise, here one inside the other.
    // With symbolic set the part before the bar wins, even when concise is set too: F. Without it
    // the inner group is left, and concise picks COI, else the long words.
    const QString coi = "{F|[Inbreeding^Coefficient:COI]}";
    QTest::newRow("symbolic") << coi << true << true << "F";
    QTest::newRow("concise only") << coi << false << true << "COI";
    QTest::newRow("neither") << coi << false << false << "Inbreeding^Coefficient";
    QTest::newRow("two groups") << "Min^[#Occurrences:#Occs]^[Seen With:With]" << false << true
                                << "Min^#Occs^With";
    // A group without its closer is no error: its text stays as written, while the complete group
    // before it still resolves, [A:B] to B.
    QTest::newRow("unclosed square group") << "[A:B]^[Date of^Birth:DOB" << false << true << "B^[Date of^Birth:DOB";
    QTest::newRow("no closer after separator") << "{F|G" << true << false << "{F|G";
    QTest::newRow("no groups") << "Rec#" << true << true << "Rec#";
}

void TestRecordsPropertyCodes::notation()
{
    QFETCH(QString, text);
    QFETCH(bool, symbolic);
    QFETCH(bool, concise);
    QFETCH(QString, resolved);
    QCOMPARE(ResolveHeadingNotation(text, symbolic, concise), resolved);
}

void TestRecordsPropertyCodes::standardHeadings_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<bool>("symbolic");
    QTest::addColumn<bool>("concise");
    QTest::addColumn<QString>("heading");

    QTest::newRow("coi symbolic") << 6 << 0x504u << true << true << "F";
    QTest::newRow("coi concise") << 6 << 0x504u << false << true << "COI";
    QTest::newRow("coi long") << 6 << 0x504u << false << false << "Inbreeding^Coefficient";
    QTest::newRow("sire word") << 6 << 35u << true << true << "Sire";
    QTest::newRow("father word") << 4 << 35u << false << false << "Father";
    QTest::newRow("sire mean kinship") << 6 << 0x50Du << false << false << "Sire^Mean^Kinship";
    QTest::newRow("mother mean kinship") << 4 << 0x50Eu << true << false << "Mother^MK";
    QTest::newRow("males long") << 6 << 0x10001u << false << false << "#Males";
    QTest::newRow("males concise") << 6 << 0x10001u << false << true << "#M";
    QTest::newRow("children male") << 4 << 0x410000u << false << false << "#Children^Male";
    QTest::newRow("dam at birth") << 6 << 0x4F0000u << false << false << "Age Of^Dam^At Birth";
    QTest::newRow("litter siblings") << 6 << 0x702u << false << true << "#Litter^Sibs";
    QTest::newRow("record name") << 6 << 32u << false << false << "Record Name";
    QTest::newRow("generation number") << 6 << 0x470000u << true << true << "GN";
    // A code without an entry gives an empty heading, not a fallback text.
    QTest::newRow("not in catalogue") << 6 << 0x50u << true << true << "";
}

void TestRecordsPropertyCodes::standardHeadings()
{
    QFETCH(int, preset);
    QFETCH(quint32, code);
    QFETCH(bool, symbolic);
    QFETCH(bool, concise);
    QFETCH(QString, heading);

    BioTerminologySettings settings;
    settings.ApplyPreset(preset);
    SetGlobalTerminology(settings);
    QCOMPARE(StandardPropertyHeading(code, symbolic, concise), heading);
}

void TestRecordsPropertyCodes::customWordsWithNotationCharacters()
{
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyCustom);
    // Custom words may contain the notation's own characters and must come out unchanged. Were the
    // word put in before the notation is resolved, concise mode would cut [Stud:%2] down to %2,
    // and a later placeholder substitution could then replace that too.
    settings.SetWord(TermSire, false, "[Stud:%2]", false);
    settings.SetWord(TermOffspring, true, "{Foals", false);
    SetGlobalTerminology(settings);
    QCOMPARE(StandardPropertyHeading(0x50D, false, true), QString("[Stud:%2]^Mean^Kin."));
    QCOMPARE(StandardPropertyHeading(0x430000, false, true), QString("#{Foals^Unk"));
}

void TestRecordsPropertyCodes::statisticHeadings_data()
{
    QTest::addColumn<quint32>("modifier");
    QTest::addColumn<bool>("concise");
    QTest::addColumn<QString>("heading");

    // The rows show a modifier built from parts: the low two bits give the sex, the next two a
    // qualifier, the hex digit above them the statistic. 0x106 is 0x100 (Min) + 4 (With) + 2
    // (Females); 0xD is 0xC (#Samples) + 1 (Males).
    QTest::newRow("samples") << 0xCu << false << "#Samples";
    QTest::newRow("samples of males") << 0xDu << false << "#Samples, Males";
    QTest::newRow("min with females") << 0x106u << true << "Min With, Females";
    QTest::newRow("std dev") << 0x600u << false << "Standard^Deviation";
    QTest::newRow("std dev concise") << 0x600u << true << "Std. Dev.";
    QTest::newRow("max times seen") << 0x208u << false << "Max #Times Seen";
    QTest::newRow("value unknown sex") << 0x003u << true << "Val, Unk";
    // With no statistic name for 0xA00 the sex stands alone, without a leading comma.
    QTest::newRow("no statistic name") << 0xA01u << false << "Males";
    QTest::newRow("cv") << 0x800u << true << "C.V.";
}

void TestRecordsPropertyCodes::statisticHeadings()
{
    QFETCH(quint32, modifier);
    QFETCH(bool, concise);
    QFETCH(QString, heading);
    QCOMPARE(StatisticHeading(modifier, concise), heading);
}

void TestRecordsPropertyCodes::caretReplacement()
{
    // The added comma shows how the two replacements differ: the newline one also breaks at the
    // comma and drops it, the space one leaves it in place.
    const QString heading = StandardPropertyHeading(0x220100, false, false) + ", Mean";
    QCOMPARE(ReplaceCaretWithNewline(heading), QString("Min\n%Blood\nMean"));
    QCOMPARE(ReplaceCaretWithSpace(heading), QString("Min %Blood, Mean"));
}

void TestRecordsPropertyCodes::groups_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<quint32>("group");

    QTest::newRow("age at death individual") << 1 << 0x4A0000u << 0x46000000u;
    QTest::newRow("age at death family") << 0 << 0x4A0000u << 0u;
    QTest::newRow("age if living") << 1 << 0x4B0000u << 0x48000000u;
    QTest::newRow("generation max litter") << 2 << 0x470000u << 0x42000000u;
    QTest::newRow("generation avg stats") << 3 << 0x480000u << 0x4C480000u;
    QTest::newRow("completeness") << 0 << 0x580000u << 0x06000000u;
    QTest::newRow("inbreeding") << 1 << 0x520000u << 0x06000000u;
    QTest::newRow("inbreeding with modifier") << 1 << 0x520100u << 0u;
    // The group of a user field keeps the field's own number and drops the low 16 bits: 0x1030105
    // gives 0x4D000000 + 0x030000.
    QTest::newRow("user field") << 1 << 0x1030105u << 0x4D030000u;
    QTest::newRow("statistics count") << 3 << 0x10001u << 0u;
    QTest::newRow("offspring") << 1 << 0x400000u << 0u;
}

void TestRecordsPropertyCodes::groups()
{
    QFETCH(int, type);
    QFETCH(quint32, code);
    QFETCH(quint32, group);
    QCOMPARE(PropertyGroupOfCode(ERecordType(type), code), group);
}

void TestRecordsPropertyCodes::groupsOfCodes()
{
    // A group is listed once: 0x1000000 and 0x1000300 both give 0x4D000000. Code 0x400000 has no
    // group, and its 0 is left out of the answer.
    const QVector<quint32> groups = PropertyGroupsOfCodes(
        RecordTypeIndividual, {0x520000, 0x400000, 0x4B0000, 0x540000, 0x1000000, 0x1000300});
    QCOMPARE(groups, (QVector<quint32>{0x06000000, 0x48000000, 0x4D000000}));
}

void TestRecordsPropertyCodes::workClass_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<quint32>("task");
    QTest::addColumn<int>("workClass");

    QTest::newRow("ancestors") << 1 << 0x08000000u << 1;
    QTest::newRow("descendants litter") << 2 << 0x14000000u << 1;
    QTest::newRow("relations end") << 0 << 0x3C000000u << 1;
    QTest::newRow("relations stats") << 3 << 0x16000000u << 4;
    // The class depends on the record type as well as on the task: 0x40000000 gives 2 for a family
    // but 4 for a litter.
    QTest::newRow("litters family") << 0 << 0x40000000u << 2;
    QTest::newRow("litters litter") << 2 << 0x40000000u << 4;
    QTest::newRow("families individual") << 1 << 0x3E000000u << 0;
    QTest::newRow("stats individuals") << 3 << 0x4A000000u << 1;
    QTest::newRow("pedigree analysis") << 1 << 0x06000000u << 4;
}

void TestRecordsPropertyCodes::workClass()
{
    QFETCH(int, type);
    QFETCH(quint32, task);
    QFETCH(int, workClass);
    QCOMPARE(RoleCodeWorkClass(ERecordType(type), task), workClass);
}

void TestRecordsPropertyCodes::statisticValueTypes_data()
{
    QTest::addColumn<int>("base");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("type");

    // In these rows a mode keeps an integer type but gives nothing for floats, a mean of integers
    // becomes a double, and a total of floats widens to double. PropertyTypeNone marks a statistic
    // that the base type does not offer.
    QTest::newRow("int64 total") << int(PropertyTypeInt64) << 0x560900u << int(PropertyTypeInt64);
    QTest::newRow("int32 mean") << int(PropertyTypeInt32) << 0x300u << int(PropertyTypeDouble);
    QTest::newRow("int16 mode") << int(PropertyTypeInt16) << 0x500u << int(PropertyTypeInt16);
    QTest::newRow("float mode") << int(PropertyTypeFloat) << 0x500u << int(PropertyTypeNone);
    QTest::newRow("float mean") << int(PropertyTypeFloat) << 0x300u << int(PropertyTypeFloat);
    QTest::newRow("float total") << int(PropertyTypeFloat) << 0x900u << int(PropertyTypeDouble);
    QTest::newRow("age mean") << int(PropertyTypeAge) << 0x300u << int(PropertyTypeAge);
    QTest::newRow("age total") << int(PropertyTypeAge) << 0x900u << int(PropertyTypeNone);
    QTest::newRow("age cv") << int(PropertyTypeAge) << 0x800u << int(PropertyTypeDouble);
    QTest::newRow("string min") << int(PropertyTypeString) << 0x100u << int(PropertyTypeNone);
    QTest::newRow("string value") << int(PropertyTypeString) << 0x0u << int(PropertyTypeString);
    QTest::newRow("unnamed statistic") << int(PropertyTypeInt32) << 0xB00u << int(PropertyTypeNone);
}

void TestRecordsPropertyCodes::statisticValueTypes()
{
    QFETCH(int, base);
    QFETCH(quint32, code);
    QFETCH(int, type);
    QCOMPARE(int(StatisticValueType(ERecordPropertyType(base), code)), type);
}

// No window system is needed, so a main with QCoreApplication is enough. The .moc include after it
// is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestRecordsPropertyCodes)
#include "tst_recordspropertycodes.moc"

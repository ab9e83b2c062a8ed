/*
 * Checks how terminology words are chosen from presets, custom entries and formatting flags, and
 * how the choice survives a trip through a settings file. Most tests fill a local settings object,
 * apply a preset and either ask it for words directly or install it as the global terminology and
 * ask through TermWord. The global object is recreated around each test function and data row,
 * while the table of editable words is set up once and outlives them. A test that changes that
 * table therefore has to put it back.
 */
#include "RecordTypes.h"
#include "Terminology.h"

#include "CmnSettingsGroup.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestRecordsTerminology : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void presetWords_data();
    void presetWords();
    void wordFlags_data();
    void wordFlags();
    void uneditableWordKeepsDefault();
    void customWordsFollowPresets();
    void equality();
    void globalIsNeverStale();
    void recordTypeNames();
    void exchange_data();
    void exchange();

private:
    // One directory serves the whole run and is deleted with the test object.
    QTemporaryDir dir;
    // Counts upward across data rows, since they share one test object, so each row of exchange
    // writes its own file: terms1.ini, then terms2.ini.
    int files = 0;
};

void TestRecordsTerminology::initTestCase()
{
    // Runs once, before the first init. Presets replace only words marked editable, so this table
    // has to be in place before any preset is applied.
    SetStartupEditableTermWords();
}

void TestRecordsTerminology::init()
{
    CreateGlobalTerminology();
}

void TestRecordsTerminology::cleanup()
{
    DestroyGlobalTerminology();
}

void TestRecordsTerminology::presetWords_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("term");
    QTest::addColumn<bool>("plural");
    QTest::addColumn<QString>("word");

    QTest::newRow("general animal") << 6 << 0 << false << "Animal";
    QTest::newRow("general animals") << 6 << 0 << true << "Animals";
    QTest::newRow("people person") << 4 << 0 << false << "Person";
    QTest::newRow("people plural") << 4 << 0 << true << "People";
    QTest::newRow("horses") << 3 << 0 << true << "Horses";
    QTest::newRow("people father") << 4 << 9 << false << "Father";
    QTest::newRow("people partner") << 4 << 12 << false << "Partner";
    // A preset need not replace every word: birds change the animal but keep the default Sire.
    QTest::newRow("birds sire stays") << 0 << 9 << false << "Sire";
    // A missing plural and a term number out of range both give an empty string here. TermWord
    // turns such an empty result into an exclamation mark instead.
    QTest::newRow("sex has no plural") << 6 << 2 << true << "";
    QTest::newRow("outside terms") << 6 << 18 << false << "";
}

void TestRecordsTerminology::presetWords()
{
    QFETCH(int, preset);
    QFETCH(int, term);
    QFETCH(bool, plural);
    QFETCH(QString, word);

    BioTerminologySettings settings;
    settings.ApplyPreset(preset);
    QCOMPARE(settings.Word(term, plural), word);
    // A stale object answers the same words without being changed.
    BioTerminologySettings stale;
    // Only the preset number is recorded here, with no ApplyPreset call. Word must still answer
    // for that preset, and the IsStale check afterwards proves that asking did not refresh the
    // object.
    stale.SetStalePreset(preset);
    QCOMPARE(stale.Word(term, plural), word);
    QVERIFY(stale.IsStale());
}

void TestRecordsTerminology::wordFlags_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("term");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("word");

    QTest::newRow("female initial") << 6 << 6 << 0x22 << "F";
    QTest::newRow("male initial") << 6 << 5 << 0x22 << "M";
    // The initial flag takes effect for the sexes above, but the animal term comes back whole.
    QTest::newRow("initial ignored for animal") << 6 << 0 << 0x02 << "Animal";
    // The flag bypasses the active preset: birds would give Bird, as the next row shows, yet the
    // default Animal is returned.
    QTest::newRow("default word under birds") << 0 << 0 << 0x10 << "Animal";
    QTest::newRow("birds") << 0 << 0 << 0x00 << "Bird";
    // 0x61 includes the 0x40 that lowercases sire in the next row, but the result is still in
    // capitals.
    QTest::newRow("upper wins over lower") << 6 << 11 << 0x61 << "LITTERS";
    QTest::newRow("lower") << 6 << 9 << 0x40 << "sire";
    QTest::newRow("no plural of sex") << 6 << 2 << 0x01 << "!";
}

void TestRecordsTerminology::wordFlags()
{
    QFETCH(int, preset);
    QFETCH(int, term);
    QFETCH(int, flags);
    QFETCH(QString, word);

    BioTerminologySettings settings;
    settings.ApplyPreset(preset);
    // TermWord reads the global terminology, so the local settings have to be installed first.
    SetGlobalTerminology(settings);
    QCOMPARE(TermWord(term, flags), word);
}

void TestRecordsTerminology::uneditableWordKeepsDefault()
{
    // Locks the singular only, and before the preset is applied. Birds then replaces the plural
    // but leaves Animal alone, so the two forms are editable independently.
    SetTermWordEditable(TermAnimal, false, false);
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyBirds);
    QCOMPARE(settings.Word(TermAnimal, false), QString("Animal"));
    QCOMPARE(settings.Word(TermAnimal, true), QString("Birds"));
    // The editable table is not reset by init, so leaving the word locked would make later tests
    // that expect a changed singular fail.
    SetTermWordEditable(TermAnimal, false, true);
}

void TestRecordsTerminology::customWordsFollowPresets()
{
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyCustom);
    settings.SetWord(TermAnimal, false, "Hound", true);
    settings.SetWord(TermSex, true, "Sexes", true); // not editable: refused
    // An empty custom word is accepted and stored, and TermWord then shows it as an exclamation
    // mark.
    settings.SetWord(TermSire, false, QString(), false);
    QCOMPARE(settings.Word(TermAnimal, false), QString("Hound"));
    QCOMPARE(settings.Word(TermSex, true), QString());
    SetGlobalTerminology(settings);
    QCOMPARE(TermWord(TermSire), QString("!"));

    // Switching to Custom starts from the words of the preset just left. Passing through Cats
    // therefore replaces Hound with Cat, and the earlier custom word is not restored.
    settings.ApplyPreset(TerminologyCats);
    settings.ApplyPreset(TerminologyCustom);
    QCOMPARE(settings.Word(TermAnimal, false), QString("Cat"));
}

void TestRecordsTerminology::equality()
{
    BioTerminologySettings a;
    BioTerminologySettings b;
    a.ApplyPreset(TerminologyDogs);
    b.ApplyPreset(TerminologyDogs);
    // Under the same built-in preset, setting a word does not make two objects differ. Under
    // Custom, below, the words themselves count.
    a.SetWord(TermAnimal, false, "Pup", false);
    QVERIFY(a == b);
    a.ApplyPreset(TerminologyCustom);
    b.ApplyPreset(TerminologyCustom);
    a.SetWord(TermAnimal, false, "Pup", false);
    QVERIFY(a != b);
}

void TestRecordsTerminology::globalIsNeverStale()
{
    QVERIFY(!GlobalTerminology().IsStale());
    BioTerminologySettings loaded;
    loaded.SetStalePreset(TerminologyPeople);
    // Installing a stale object resolves it on the way in: the global copy is no longer stale and
    // already gives the words for people.
    SetGlobalTerminology(loaded);
    QVERIFY(!GlobalTerminology().IsStale());
    QCOMPARE(TermWord(TermOffspring, TermWordPlural), QString("Children"));
}

void TestRecordsTerminology::recordTypeNames()
{
    // The name for individuals follows the terminology in use, which is the general-purpose one
    // after init.
    QCOMPARE(RecordTypeName(RecordTypeIndividual, true), QString("Animals"));
    QCOMPARE(RecordTypeName(RecordTypeFamily, false), QString("Family"));
    QCOMPARE(RecordTypeName(RecordTypeStats, true), QString("Stats"));
    QCOMPARE(RecordTypeName(RecordTypeNone, false), QString());
    QCOMPARE(RecordTypeKey(RecordTypeLitter), QString("LITTER"));
    // A value outside the enum gives an empty key.
    QCOMPARE(RecordTypeKey(ERecordType(9)), QString());
    // Registration comes first because a lookup by name finds only types already registered.
    RegisterRecordMetaTypes();
    QCOMPARE(QMetaType::type("ERecordType"), qMetaTypeId<ERecordType>());
}

void TestRecordsTerminology::exchange_data()
{
    QTest::addColumn<int>("preset");
    QTest::addColumn<QString>("animal");

    // The cast is needed because QtTest requires streamed data to match the declared column type,
    // which is int.
    QTest::newRow("custom") << int(TerminologyCustom) << "Hound";
    QTest::newRow("people") << int(TerminologyPeople) << "Person";
}

void TestRecordsTerminology::exchange()
{
    QFETCH(int, preset);
    QFETCH(QString, animal);

    QVERIFY(dir.isValid());
    auto store = QSharedPointer<QSettings>::create(dir.filePath(QStringLiteral("terms%1.ini").arg(++files)),
                                                   QSettings::IniFormat);
    BioTerminologySettings settings;
    settings.ApplyPreset(TerminologyCustom);
    settings.SetWord(TermAnimal, false, "Hound", true);
    // Applying Custom again keeps Hound, while People overwrites it with Person, which is what the
    // animal column expects.
    settings.ApplyPreset(preset);
    SetGlobalTerminology(settings);
    ExchangeTerminologySettings(CCmnSettingsGroup(true, store));
    // Flushes pending changes to disk before a second QSettings object opens the same file.
    store->sync();
    // Individual words are written only for Custom; for a built-in preset its number is enough to
    // rebuild them.
    QCOMPARE(store->contains("which_0_0"), preset == TerminologyCustom);

    // Clears the global words first, so the values checked below have to come from the file.
    SetGlobalTerminology(BioTerminologySettings());
    auto reread = QSharedPointer<QSettings>::create(store->fileName(), QSettings::IniFormat);
    ExchangeTerminologySettings(CCmnSettingsGroup(false, reread));
    QCOMPARE(GlobalTerminology().Preset(), preset);
    QVERIFY(!GlobalTerminology().IsStale());
    QCOMPARE(TermWord(TermAnimal), animal);
    QVERIFY(GlobalTerminology() == settings);

    // A damaged preset value gives the general-purpose words.
    reread->setValue("which", 99);
    // The global still holds the row's preset at this point, so the result shows that an
    // out-of-range number resets to general purpose and does not leave the old choice standing.
    ExchangeTerminologySettings(CCmnSettingsGroup(false, reread));
    QCOMPARE(GlobalTerminology().Preset(), int(TerminologyGeneralPurpose));
    QCOMPARE(TermWord(TermAnimal), QString("Animal"));
}

QTEST_GUILESS_MAIN(TestRecordsTerminology)
#include "tst_recordsterminology.moc"

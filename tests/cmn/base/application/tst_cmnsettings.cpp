/*
 * Checks that settings survive a trip through a real INI file, and that damaged, missing or empty
 * entries load as defaults. CCmnSettingsGroup works in both directions: its first argument chooses
 * saving or loading, and the same Exchange calls then write or fill the variable passed in. A
 * typical test saves into a store of its own, rereads a copy of the file through a new QSettings
 * object and compares. The application set-up in initTestCase must run first, since it names the
 * default store and registers the types that are streamed inside variants.
 */
#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnDate.h"
#include "CmnHighlight.h"
#include "CmnSettingsGroup.h"
#include "CmnSetup.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// A damaged block may make Qt ask for an impossible allocation: let it fail as in a release build
// instead of stopping the test.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime calls this function by name at start-up. In a build without the
    // sanitizer nothing calls it.
    return "allocator_may_return_null=1";
}

class TestCmnSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultStoreIsTheApplications();
    void plainValues();
    void damagedValuesGiveDefaults_data();
    void damagedValuesGiveDefaults();
    void emptyStringGivesDefault();
    void groupNeverSavedLoadsDefault();
    void variantHashDropsRemovedKeys();
    void longValuesAreStoredInParts_data();
    void longValuesAreStoredInParts();
    void savingRemovesOldParts();
    void partCountIsNotTrusted_data();
    void partCountIsNotTrusted();
    void sectionNamesAreHexKeyed();
    void undecodableSectionsAreDropped();
    void hiddenMaps();
    void highlightTravelsInSettings();
    void dateTravelsInSettings();
    void appSettingsRoundTrip();
    void dontAskAgainText_data();
    void dontAskAgainText();
    void emptyDatePatternLoadsDefault();

private:
    // A settings file of its own for one test, so that tests never see each other's keys.
    QSharedPointer<QSettings> NewStore();
    // The same file read back by a fresh object: every value then comes from the file's text.
    QSharedPointer<QSettings> Reread(QSettings& written);

    // Holds every file the tests write and removes them when the test object is destroyed.
    QTemporaryDir dir;
    // Counts the files handed out. Stores, reread copies and damaged files share it, so a path is
    // never used twice in one run.
    int files = 0;
};

QSharedPointer<QSettings> TestCmnSettings::NewStore()
{
    return QSharedPointer<QSettings>::create(dir.filePath(QStringLiteral("store%1.ini").arg(++files)),
                                             QSettings::IniFormat);
}

QSharedPointer<QSettings> TestCmnSettings::Reread(QSettings& written)
{
    // QSettings keeps changes in memory for a while; without the sync the copied file could lack
    // the latest values.
    written.sync();
    // The copy needs a new name because QSettings objects opened on one path in the same process
    // share their cached values. Reopening the original could return what was set in memory
    // instead of what the file's text says.
    const QString copy = dir.filePath(QStringLiteral("reread%1.ini").arg(++files));
    // QVERIFY returns without a value and so cannot be used in a function that returns one; qFatal
    // ends the program instead.
    if (!QFile::copy(written.fileName(), copy))
        qFatal("cannot copy the settings file");
    return QSharedPointer<QSettings>::create(copy, QSettings::IniFormat);
}

void TestCmnSettings::initTestCase()
{
    QVERIFY(dir.isValid());
    // Before any QSettings exists: keep the user's own settings out of reach.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    CmnAppInfo info;
    // The product name and the default organisation name together decide where the default store
    // lies, which the next test checks.
    info.SetProductName(QStringLiteral("Brindlow"));
    CmnSetupApplication(info);
}

void TestCmnSettings::defaultStoreIsTheApplications()
{
    // Without a store argument the group opens the application's own settings.
    CCmnSettingsGroup root(true);
    QCOMPARE(root.Settings()->format(), QSettings::NativeFormat);
    // Native settings on Unix are a .conf file named after the application, in a folder named
    // after the organisation. The folder above it is the one set in initTestCase.
    QCOMPARE(root.Settings()->fileName(), dir.filePath(QStringLiteral("Orvane Technologies Ltd/Brindlow.conf")));
    const CCmnSettingsGroup child = root.Child(QStringLiteral("a")).Child(QStringLiteral("b"));
    QCOMPARE(child.Prefix(), QStringLiteral("a/b"));
    // A child shares its parent's QSettings object and direction; only the prefix grows, here from
    // nothing to a and then a/b.
    QCOMPARE(child.Settings(), root.Settings());
    QVERIFY(child.IsSave());
    QCOMPARE(child.CmnSettingsGroupKey(QStringLiteral("c")), QStringLiteral("a/b/c"));
}

void TestCmnSettings::plainValues()
{
    const QSharedPointer<QSettings> store = NewStore();
    bool flag = true;
    int number = -42;
    // In INI text a bare comma separates list items and a semicolon starts a comment, so this
    // string comes back whole only if it is quoted on saving.
    QString text = QStringLiteral("comma, and ; semicolon");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    QByteArray bytes("\x00\x01\xff", 3);
    QColor colour(0x12, 0xab, 0xef);
    const CCmnSettingsGroup save = CCmnSettingsGroup(true, store).Child(QStringLiteral("grp"));
    save.ExchangeBool(QStringLiteral("flag"), &flag, false);
    save.ExchangeInt(QStringLiteral("number"), &number, 0, -100, 100);
    save.ExchangeString(QStringLiteral("text"), &text, QString());
    save.ExchangeByteArray(QStringLiteral("bytes"), &bytes, QByteArray());
    save.ExchangeColor(QStringLiteral("colour"), &colour, QColor());
    // Colours are stored as readable #rrggbb text, not as a streamed QColor.
    QCOMPARE(store->value(QStringLiteral("grp/colour")).toString(), QStringLiteral("#12abef"));

    bool flagBack = false;
    int numberBack = 0;
    QString textBack;
    QByteArray bytesBack;
    QColor colourBack;
    // The variables loaded into start with values other than the saved ones, so an exchange that
    // did nothing would be noticed.
    const CCmnSettingsGroup load = CCmnSettingsGroup(false, Reread(*store)).Child(QStringLiteral("grp"));
    load.ExchangeBool(QStringLiteral("flag"), &flagBack, false);
    load.ExchangeInt(QStringLiteral("number"), &numberBack, 0, -100, 100);
    load.ExchangeString(QStringLiteral("text"), &textBack, QString());
    load.ExchangeByteArray(QStringLiteral("bytes"), &bytesBack, QByteArray());
    load.ExchangeColor(QStringLiteral("colour"), &colourBack, QColor());
    QCOMPARE(flagBack, true);
    QCOMPARE(numberBack, -42);
    QCOMPARE(textBack, text);
    QCOMPARE(bytesBack, bytes);
    QCOMPARE(colourBack, colour);

    // Missing keys give the defaults, an invalid colour included.
    QColor missingColour(Qt::red);
    int missingNumber = 0;
    load.ExchangeColor(QStringLiteral("nocolour"), &missingColour, QColor());
    load.ExchangeInt(QStringLiteral("nonumber"), &missingNumber, 7, 0, 10);
    QVERIFY(!missingColour.isValid());
    QCOMPARE(missingNumber, 7);
}

// Each row's text is stored under all three keys, and only a key whose type the text fits may load
// it. The row 4294967297 matters because its wrapped value 1 lies inside the range, so a range
// check made after narrowing to int would accept it.
void TestCmnSettings::damagedValuesGiveDefaults_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<QColor>("colour");

    // The number's range is 1 to 8 and its default 2; the flag's default is true, the colour's dark red.
    const QColor red(Qt::darkRed);
    QTest::newRow("in range") << QByteArray("8") << 8 << true << red;
    QTest::newRow("above the range") << QByteArray("2147483647") << 2 << true << red;
    // The text 0 is not taken as false for the flag either: it loads as the default true. Of these
    // rows only the word false turns the flag off.
    QTest::newRow("below the range") << QByteArray("0") << 2 << true << red;
    // 2^32 + 1, which an int wraps around to 1.
    QTest::newRow("beyond an int") << QByteArray("4294967297") << 2 << true << red;
    QTest::newRow("a flag") << QByteArray("false") << 2 << false << red;
    QTest::newRow("a colour") << QByteArray("#102030") << 2 << true << QColor(0x10, 0x20, 0x30);
    QTest::newRow("words") << QByteArray("many") << 2 << true << red;
    QTest::newRow("empty") << QByteArray() << 2 << true << red;
}

// A value that does not read as its type or lies outside its range loads as the default.
void TestCmnSettings::damagedValuesGiveDefaults()
{
    QFETCH(QByteArray, stored);
    const QString path = dir.filePath(QStringLiteral("damaged%1.ini").arg(++files));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written by hand so that the text reaches the reader exactly as given, without
    // the quoting or escaping QSettings would add.
    file.write("[g]\nnumber=" + stored + "\nflag=" + stored + "\ncolour=" + stored + "\n");
    file.close();
    const CCmnSettingsGroup load =
        CCmnSettingsGroup(false, QSharedPointer<QSettings>::create(path, QSettings::IniFormat)).Child("g");
    // No row expects 5, so a load that left the number alone would fail in each row. The flag
    // likewise starts as the opposite of its default, and the colour starts invalid.
    int number = 5;
    bool flag = false;
    QColor colour;
    load.ExchangeInt(QStringLiteral("number"), &number, 2, 1, 8);
    load.ExchangeBool(QStringLiteral("flag"), &flag, true);
    load.ExchangeColor(QStringLiteral("colour"), &colour, QColor(Qt::darkRed));
    QTEST(number, "number");
    QTEST(flag, "flag");
    QTEST(colour, "colour");
}

void TestCmnSettings::emptyStringGivesDefault()
{
    const QSharedPointer<QSettings> store = NewStore();
    store->setValue(QStringLiteral("g/empty"), QString());
    const CCmnSettingsGroup load = CCmnSettingsGroup(false, Reread(*store)).Child(QStringLiteral("g"));
    QString plain = QStringLiteral("x");
    QString flagged;
    // Without the flag an empty string counts as a stored value and replaces x. With
    // kEmptyGivesDefault it is treated like a missing key.
    load.ExchangeString(QStringLiteral("empty"), &plain, QStringLiteral("default"));
    load.ExchangeString(QStringLiteral("empty"), &flagged, QStringLiteral("default"),
                        CCmnSettingsGroup::kEmptyGivesDefault);
    QCOMPARE(plain, QString());
    QCOMPARE(flagged, QStringLiteral("default"));
}

void TestCmnSettings::groupNeverSavedLoadsDefault()
{
    const CCmnSettingsGroup load = CCmnSettingsGroup(false, NewStore()).Child(QStringLiteral("never"));
    // The old entry must be gone after loading: the default replaces the contents and is not
    // merged into them.
    QHash<QString, QVariant> variants{{QStringLiteral("old"), 1}};
    QHash<QString, QByteArray> bytes;
    CmnFileSpecificHiddenMap sections;
    const QHash<QString, QVariant> variantDefault{{QStringLiteral("d"), 2}};
    const QHash<QString, QByteArray> bytesDefault{{QStringLiteral("d"), "x"}};
    CmnFileSpecificHiddenMap sectionsDefault;
    sectionsDefault[QStringLiteral("file.txt")][QStringLiteral("k")] = 3;
    load.ExchangeVariantHash(QStringLiteral("data"), &variants, variantDefault);
    load.ExchangeByteArrayHash(QStringLiteral("data"), &bytes, bytesDefault);
    load.ExchangeSectionMap(QStringLiteral("data"), &sections, sectionsDefault);
    QCOMPARE(variants, variantDefault);
    QCOMPARE(bytes, bytesDefault);
    QCOMPARE(sections, sectionsDefault);
}

void TestCmnSettings::variantHashDropsRemovedKeys()
{
    const QSharedPointer<QSettings> store = NewStore();
    const CCmnSettingsGroup save(true, store);
    QHash<QString, QVariant> hash{{QStringLiteral("a"), QByteArray("one")}, {QStringLiteral("b"), QByteArray("two")}};
    save.ExchangeVariantHash(QStringLiteral("data"), &hash, {});
    hash.remove(QStringLiteral("a"));
    // The second save has to clear the group before writing. If it only wrote the keys still in
    // the hash, the entry a from the first save would stay in the file and come back on loading.
    save.ExchangeVariantHash(QStringLiteral("data"), &hash, {});

    QHash<QString, QVariant> back;
    CCmnSettingsGroup(false, Reread(*store)).ExchangeVariantHash(QStringLiteral("data"), &back, {});
    QCOMPARE(back.keys(), QStringList{QStringLiteral("b")});
    QCOMPARE(back.value(QStringLiteral("b")).toByteArray(), QByteArray("two"));
}

void TestCmnSettings::longValuesAreStoredInParts_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("parts"); // 0: stored as one plain value
    // A value of up to 256 bytes stays whole. One byte more makes two parts, of 256 and 1 bytes,
    // and 512 bytes make exactly two full parts with no empty third.
    QTest::newRow("256 bytes") << 256 << 0;
    QTest::newRow("257 bytes") << 257 << 2;
    QTest::newRow("512 bytes") << 512 << 2;
    QTest::newRow("empty") << 0 << 0;
}

void TestCmnSettings::longValuesAreStoredInParts()
{
    QFETCH(int, size);
    QFETCH(int, parts);
    QByteArray value(size, '\0');
    // Since 7 is odd, i * 7 cut to a byte takes each of the 256 byte values once in every 256
    // steps, so zero bytes, line ends and quotes are all covered.
    for (int i = 0; i < size; ++i)
        value[i] = char(i * 7);
    const QSharedPointer<QSettings> store = NewStore();
    QHash<QString, QByteArray> hash{{QStringLiteral("view_settings"), value}};
    CCmnSettingsGroup(true, store).Child(QStringLiteral("g")).ExchangeByteArrayHash(QStringLiteral("data"), &hash, {});

    // Inside the group, keys are relative to g/data. The group must be closed again before the
    // store is used with full keys.
    store->beginGroup(QStringLiteral("g/data"));
    if (parts == 0) {
        QCOMPARE(store->childKeys(), QStringList{QStringLiteral("view_settings")});
    } else {
        // The key with the suffix _mpv holds the number of parts, and the parts are numbered from
        // 1.
        QCOMPARE(store->value(QStringLiteral("view_settings_mpv")).toInt(), parts);
        QCOMPARE(store->value(QStringLiteral("view_settings_mpv_1")).toByteArray(), value.left(256));
        // The last part holds what remains: for 257 bytes it starts at offset 256 and is 1 byte
        // long, for 512 bytes it is 256 long.
        QCOMPARE(store->value(QStringLiteral("view_settings_mpv_%1").arg(parts)).toByteArray(),
                 value.mid((parts - 1) * 256));
        QVERIFY(!store->contains(QStringLiteral("view_settings")));
    }
    store->endGroup();

    QHash<QString, QByteArray> back;
    const CCmnSettingsGroup load = CCmnSettingsGroup(false, Reread(*store)).Child(QStringLiteral("g"));
    load.ExchangeByteArrayHash(QStringLiteral("data"), &back, {});
    QCOMPARE(back, hash);
}

void TestCmnSettings::savingRemovesOldParts()
{
    const QSharedPointer<QSettings> store = NewStore();
    const CCmnSettingsGroup save(true, store);
    // 600 bytes take three parts of 256, 256 and 88 bytes plus the count key, so the next save has
    // four keys to remove for this entry alone, and one for the short one.
    QHash<QString, QByteArray> hash{{QStringLiteral("long"), QByteArray(600, 'x')}, {QStringLiteral("short"), "s"}};
    save.ExchangeByteArrayHash(QStringLiteral("data"), &hash, {});
    hash = {{QStringLiteral("other"), "o"}};
    save.ExchangeByteArrayHash(QStringLiteral("data"), &hash, {});
    store->beginGroup(QStringLiteral("data"));
    QCOMPARE(store->childKeys(), QStringList{QStringLiteral("other")});
    store->endGroup();
}

void TestCmnSettings::partCountIsNotTrusted_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("present");
    // Reading stops at the first missing part, so a count that is too high still gives the 257
    // bytes that are there and costs no more than the parts present.
    QTest::newRow("huge") << QStringLiteral("2147483647") << true;
    QTest::newRow("one more than stored") << QStringLiteral("3") << true;
    // A count that is not a positive number gives no value at all, and the entry is left out of
    // the loaded hash.
    QTest::newRow("not a number") << QStringLiteral("two") << false;
    QTest::newRow("zero") << QStringLiteral("0") << false;
    QTest::newRow("negative") << QStringLiteral("-2") << false;
}

void TestCmnSettings::partCountIsNotTrusted()
{
    QFETCH(QString, count);
    QFETCH(bool, present);
    const QSharedPointer<QSettings> store = NewStore();
    // The keys are set directly to imitate a file whose count disagrees with its parts: two parts
    // are stored, of 256 bytes and 1 byte.
    store->setValue(QStringLiteral("data/v_mpv"), count);
    store->setValue(QStringLiteral("data/v_mpv_1"), QByteArray(256, 'a'));
    store->setValue(QStringLiteral("data/v_mpv_2"), QByteArray("b"));
    store->setValue(QStringLiteral("data/plain"), QByteArray("p"));

    QHash<QString, QByteArray> back;
    CCmnSettingsGroup(false, Reread(*store)).ExchangeByteArrayHash(QStringLiteral("data"), &back, {});
    // One damaged entry must not affect its neighbours in the same group.
    QCOMPARE(back.value(QStringLiteral("plain")), QByteArray("p"));
    QCOMPARE(back.contains(QStringLiteral("v")), present);
    if (present)
        QCOMPARE(back.value(QStringLiteral("v")), QByteArray(256, 'a') + "b");

    // Saving over the damaged marker removes it with its parts.
    const QSharedPointer<QSettings> reread = Reread(*store);
    QHash<QString, QByteArray> none;
    // Saving an empty hash writes nothing, so whatever the group holds afterwards is what the
    // clean-up did not remove.
    CCmnSettingsGroup(true, reread).ExchangeByteArrayHash(QStringLiteral("data"), &none, {});
    // Without a readable count the parts are not known as parts of anything and stay.
    const QStringList left = present ? QStringList() : QStringList{"v_mpv_1", "v_mpv_2"};
    reread->beginGroup(QStringLiteral("data"));
    QCOMPARE(reread->childKeys(), left);
    reread->endGroup();
}

void TestCmnSettings::sectionNamesAreHexKeyed()
{
    const QSharedPointer<QSettings> store = NewStore();
    CmnFileSpecificHiddenMap map;
    // A slash in a QSettings key separates groups, so a section name such as A/B cannot be used as
    // a key directly.
    SetCmnFileSpecificHiddenValue(&map, QStringLiteral("A/B"), QStringLiteral("textencoding"), QStringLiteral("UTF-8"));
    SetCmnFileSpecificHiddenValue(&map, QStringLiteral("Zürich pedigree.csv"), QStringLiteral("columns"),
                                  QByteArray(300, 'c'));
    CCmnSettingsGroup(true, store).ExchangeSectionMap(QStringLiteral("data"), &map, {});
    // The key is the hexadecimal form of the name's UTF-8 bytes: A is 41, the slash 2f and B 42.
    QVERIFY(store->contains(QStringLiteral("data/412f42")));
    const QByteArray hexName = QStringLiteral("Zürich pedigree.csv").toUtf8().toHex();
    // A section is streamed to one block of bytes before it is stored. The 300 bytes of columns
    // push that block over 256, so it is split like any other long value and gets a count key.
    QVERIFY(store->contains(QString::fromLatin1("data/" + hexName + "_mpv")));

    CmnFileSpecificHiddenMap back;
    CCmnSettingsGroup(false, Reread(*store)).ExchangeSectionMap(QStringLiteral("data"), &back, {});
    QCOMPARE(back, map);
    QCOMPARE(GetCmnFileSpecificHiddenValue(&back, QStringLiteral("A/B"), QStringLiteral("textencoding")).toString(),
             QStringLiteral("UTF-8"));
    // A missing key and a missing section both read as an invalid QVariant, which callers can tell
    // from a stored empty value.
    QVERIFY(!GetCmnFileSpecificHiddenValue(&back, QStringLiteral("A/B"), QStringLiteral("csvformat")).isValid());
    QVERIFY(!GetCmnFileSpecificHiddenValue(&back, QStringLiteral("C"), QStringLiteral("columns")).isValid());
}

void TestCmnSettings::undecodableSectionsAreDropped()
{
    QByteArray good;
    {
        QDataStream out(&good, QIODevice::WriteOnly);
        // The stream version is fixed because the byte layout of variants depends on it, and the
        // block has to match what the loader expects.
        out.setVersion(QDataStream::Qt_5_15);
        out << QHash<QString, QVariant>{{QStringLiteral("k"), 1}};
    }
    const QSharedPointer<QSettings> store = NewStore();
    store->setValue(QStringLiteral("data/676f6f64"), good);                     // "good"
    // Nine bytes cover the entry count (4), the key's length (4) and half of its single 16-bit
    // character, so the data ends in the middle of the key.
    store->setValue(QStringLiteral("data/6261642d636f756e74"), good.left(9));   // "bad-count": cut short
    store->setValue(QStringLiteral("data/7a7a"), QByteArray("\xff\xff\xff\xff")); // "zz": count with no entries
    // "font": a font value for which Qt's reader asks for an impossible allocation.
    store->setValue(QStringLiteral("data/666f6e74"),
                    QByteArray::fromHex("00000001" "00000002006b" "0000004000"
                                        "000000000000000000000000000000000000000000000000"
                                        "00000000000000000000000000000035000000"));
    // The value itself is intact, but the key cannot be turned back into a section name, so the
    // section is dropped.
    store->setValue(QStringLiteral("data/nothex"), good);

    CmnFileSpecificHiddenMap back;
    CCmnSettingsGroup(false, Reread(*store)).ExchangeSectionMap(QStringLiteral("data"), &back, {});
    // Each section is decoded on its own, so the four bad ones disappear and the good one still
    // loads.
    QCOMPARE(back.keys(), QStringList{QStringLiteral("good")});
    QCOMPARE(GetCmnFileSpecificHiddenValue(&back, QStringLiteral("good"), QStringLiteral("k")).toInt(), 1);
}

void TestCmnSettings::hiddenMaps()
{
    // The maps do not exist until they are created, and the getters return null before that. This
    // holds only while every test that creates them also deletes them.
    QVERIFY(!CmnGetPreferenceHiddenSettings());
    QVERIFY(!CmnGetFileSpecificHiddenSettings());
    CmnCreatePreferenceHiddenSettings();
    CmnCreateFileSpecificHiddenSettings();
    // These 700 bytes are kept as a variant, and variants are not split into parts: the store
    // check below finds them under the plain key.
    CmnGetPreferenceHiddenSettings()->insert(QStringLiteral("listing_settings"), QByteArray(700, 's'));
    SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), QStringLiteral("in.csv"),
                                  QStringLiteral("csvformat"), QStringLiteral(","));

    const QSharedPointer<QSettings> store = NewStore();
    const CCmnSettingsGroup save(true, store);
    ExchangeCmnPreferenceHiddenSettings(save.Child(QStringLiteral("cmnpreferencehiddensettings")));
    ExchangeCmnFileSpecificHiddenSettings(save.Child(QStringLiteral("cmnfilespecifichiddensettings")));
    QVERIFY(store->contains(QStringLiteral("cmnpreferencehiddensettings/data/listing_settings")));
    // The last part of the key is in.csv in hexadecimal.
    QVERIFY(store->contains(QStringLiteral("cmnfilespecifichiddensettings/data/696e2e637376")));

    // Deleting and creating the maps again makes sure that the values checked below come from the
    // file and not from the maps filled above.
    CmnDeletePreferenceHiddenSettings();
    CmnDeleteFileSpecificHiddenSettings();
    QVERIFY(!CmnGetPreferenceHiddenSettings());
    CmnCreatePreferenceHiddenSettings();
    CmnCreateFileSpecificHiddenSettings();
    const CCmnSettingsGroup load(false, Reread(*store));
    ExchangeCmnPreferenceHiddenSettings(load.Child(QStringLiteral("cmnpreferencehiddensettings")));
    ExchangeCmnFileSpecificHiddenSettings(load.Child(QStringLiteral("cmnfilespecifichiddensettings")));
    QCOMPARE(CmnGetPreferenceHiddenSettings()->value(QStringLiteral("listing_settings")).toByteArray(),
             QByteArray(700, 's'));
    QCOMPARE(GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), QStringLiteral("in.csv"),
                                           QStringLiteral("csvformat")).toString(),
             QStringLiteral(","));
    CmnDeletePreferenceHiddenSettings();
    CmnDeleteFileSpecificHiddenSettings();
}

void TestCmnSettings::highlightTravelsInSettings()
{
    CCmnHighlight highlight;
    highlight.italic = true;
    highlight.textColour = QColor(10, 20, 30);
    highlight.hatchStyle = Qt::BDiagPattern;
    highlight.hatchColour = QColor(Qt::yellow);
    highlight.pixmap = QStringLiteral(":/cmn/pixmaps/star.png");

    const QSharedPointer<QSettings> store = NewStore();
    // QVariant streams a custom type by its registered name, which works only because initTestCase
    // has run the application set-up.
    store->setValue(QStringLiteral("variant"), QVariant::fromValue(highlight));
    // Differs from the first highlight in bold, so the two ways of storing cannot be mistaken for
    // each other when read back.
    CCmnHighlight exchanged = highlight;
    exchanged.bold = true;
    ExchangeCmnHighlight(&exchanged, CCmnSettingsGroup(true, store).Child(QStringLiteral("highlight1")),
                         CCmnHighlight());
    // A block of three bytes that does not decode as a highlight, stored to test the fallback.
    store->setValue(QStringLiteral("highlight2"), QByteArray("\x02\x00\x00", 3));

    const QSharedPointer<QSettings> reread = Reread(*store);
    QCOMPARE(reread->value(QStringLiteral("variant")).value<CCmnHighlight>(), highlight);
    CCmnHighlight back;
    ExchangeCmnHighlight(&back, CCmnSettingsGroup(false, reread).Child(QStringLiteral("highlight1")), CCmnHighlight());
    QCOMPARE(back, exchanged);

    // Unlike both a default highlight and the starting values below, so only a real assignment of
    // the fallback passes the checks.
    CCmnHighlight fallback;
    fallback.underline = true;
    CCmnHighlight wrongVersion = highlight;
    CCmnHighlight missing = highlight;
    ExchangeCmnHighlight(&wrongVersion, CCmnSettingsGroup(false, reread).Child(QStringLiteral("highlight2")), fallback);
    ExchangeCmnHighlight(&missing, CCmnSettingsGroup(false, reread).Child(QStringLiteral("highlight3")), fallback);
    QCOMPARE(wrongVersion, fallback);
    QCOMPARE(missing, fallback);
}

void TestCmnSettings::dateTravelsInSettings()
{
    CCmnDate exact;
    QVERIFY(exact.SetGregorian(18, 6, 2014));
    CCmnDate yearOnly;
    // Day and month 0 leave a date with only a year, and the Julian calendar has to survive the
    // trip along with it.
    QVERIFY(yearOnly.SetJulian(0, 0, 1750));
    const QSharedPointer<QSettings> store = NewStore();
    QHash<QString, QVariant> hash{{QStringLiteral("exact"), QVariant::fromValue(exact)},
                                  {QStringLiteral("year"), QVariant::fromValue(yearOnly)}};
    CCmnSettingsGroup(true, store).ExchangeVariantHash(QStringLiteral("dates"), &hash, {});

    QHash<QString, QVariant> back;
    CCmnSettingsGroup(false, Reread(*store)).ExchangeVariantHash(QStringLiteral("dates"), &back, {});
    QCOMPARE(back.value(QStringLiteral("exact")).value<CCmnDate>(), exact);
    QCOMPARE(back.value(QStringLiteral("year")).value<CCmnDate>(), yearOnly);
}

void TestCmnSettings::appSettingsRoundTrip()
{
    CmnCreateAppSettings();
    CmnAppSettings* settings = CmnGetAppSettings();
    QVERIFY(settings);
    // True in newly created settings. Saving clears it in the live object, and loading saved
    // settings clears it too.
    QVERIFY(settings->firstTimeRun);
    settings->inputDatePattern = QStringLiteral("[[dd/]mm/]yyyy");
    settings->measurementUnits = 0;
    settings->SetDontAskAgainResult(102, 1024);
    settings->SetDontAskAgainResult(7, 65536);
    settings->SetDontAskAgainResult(9, 4);
    // A result of 0 means no stored answer: it removes the 4 set before, and id 9 must be absent
    // from the saved text and from the loaded hash.
    settings->SetDontAskAgainResult(9, 0);
    settings->strings.insert(QStringLiteral("CmnLastPicFolder"), QStringLiteral("/home/a, b"));
    settings->strings.insert(QStringLiteral("Other"), QString());
    // A copy is needed because the object behind the pointer is deleted before the loaded values
    // are compared.
    const CmnAppSettings saved = *settings;

    const QSharedPointer<QSettings> store = NewStore();
    ExchangeCmnAppSettingsGroup(CCmnSettingsGroup(true, store).Child(QStringLiteral("cmnsystemsettings")));
    QVERIFY(!settings->firstTimeRun);
    const QString answers = store->value(QStringLiteral("cmnsystemsettings/dontaskagainresults")).toString();
    // QHash has no fixed order, so either order of the two entries is accepted.
    QVERIFY2(answers == QLatin1String("102,1024;7,65536") || answers == QLatin1String("7,65536;102,1024"),
             qPrintable(answers));

    CmnDeleteAppSettings();
    QVERIFY(!CmnGetAppSettings());
    CmnCreateAppSettings();
    ExchangeCmnAppSettingsGroup(CCmnSettingsGroup(false, Reread(*store)).Child(QStringLiteral("cmnsystemsettings")));
    // The pointer is fetched again, since the old one refers to the settings deleted above.
    settings = CmnGetAppSettings();
    QCOMPARE(settings->inputDatePattern, saved.inputDatePattern);
    QCOMPARE(settings->measurementUnits, 0);
    QCOMPARE(settings->dontAskAgainResults, (QHash<int, int>{{102, 1024}, {7, 65536}}));
    QCOMPARE(settings->DontAskAgainResult(102), 1024);
    QCOMPARE(settings->DontAskAgainResult(9), 0);
    // The comparison includes the entry with an empty value, which must come back as a key and not
    // vanish, and a path containing a comma.
    QCOMPARE(settings->strings, saved.strings);
    QCOMPARE(settings->StringValue(QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    QVERIFY(!settings->firstTimeRun);
    CmnDeleteAppSettings();
}

void TestCmnSettings::dontAskAgainText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("entries"); // id, button pairs
    QTest::newRow("either order") << QStringLiteral("7,65536;102,1024") << QList<int>{7, 65536, 102, 1024};
    // Pieces are separated by semicolons and need exactly two fields, so 5 and 7,1,2 are skipped.
    // In 6,x the second field is not a number and reads as 0, but the entry is kept.
    QTest::newRow("malformed pieces") << QStringLiteral("5;6,x;7,1,2") << QList<int>{6, 0};
    QTest::newRow("empty") << QString() << QList<int>{};
}

void TestCmnSettings::dontAskAgainText()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, entries);
    QHash<int, int> expected;
    // The list holds an id followed by its button, so the loop takes two elements at a time; the
    // bound leaves out an id without a button.
    for (int i = 0; i + 1 < entries.size(); i += 2)
        expected.insert(entries.at(i), entries.at(i + 1));
    QCOMPARE(CmnParseDontAskAgainResults(text), expected);
    // Formatting and parsing again must give the same hash, an entry with the value 0 included.
    // The text itself is not compared, as its order can vary.
    QCOMPARE(CmnParseDontAskAgainResults(CmnFormatDontAskAgainResults(expected)), expected);
}

void TestCmnSettings::emptyDatePatternLoadsDefault()
{
    const QSharedPointer<QSettings> store = NewStore();
    // The store holds this one empty pattern and nothing else of the settings, so the remaining
    // members show what loading does with missing keys.
    store->setValue(QStringLiteral("s/inputdateformat"), QString());
    CmnAppSettings loaded;
    loaded.inputDatePattern = QStringLiteral("x");
    CmnAppSettings defaults;
    defaults.inputDatePattern = QStringLiteral("[mm/[dd/]]yyyy");
    ExchangeCmnAppSettings(&loaded, CCmnSettingsGroup(false, Reread(*store)).Child(QStringLiteral("s")), defaults);
    // An empty pattern could not read any date, so it loads as the default passed in, replacing x.
    QCOMPARE(loaded.inputDatePattern, defaults.inputDatePattern);
    QVERIFY(loaded.firstTimeRun);
    QVERIFY(loaded.strings.isEmpty());
    QVERIFY(loaded.dontAskAgainResults.isEmpty());
    // Settings that were never loaded start with the program's default pattern and not with an
    // empty one.
    QCOMPARE(CmnAppSettings().inputDatePattern, CmnDefaultInputDatePattern());
}

QTEST_GUILESS_MAIN(TestCmnSettings)
#include "tst_cmnsettings.moc"

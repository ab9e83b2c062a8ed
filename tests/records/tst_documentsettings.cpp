/*
 * Checks that settings records survive being written to byte blocks and read back, and that
 * damaged or out-of-range blocks are refused. The block tests save a record, or build its bytes by
 * hand, and pass the result to the matching load function, comparing both the returned flag and
 * what the target record then holds. The store tests go one layer further, through an INI file in
 * a temporary directory, where one exchange function both saves and loads depending on the flag of
 * the settings group. The system settings live in one shared instance, so the two tests using it
 * create it first and destroy it before they end.
 */
#include "DocumentSettings.h"
#include "SimulationSettings.h"
#include "SystemSettings.h"

#include "CmnSettingsGroup.h"
#include "CmnThreadStart.h"

#include <QDataStream>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <utility>

namespace {

// A block as the settings records write it: tag, version byte, then the fields.
template <typename Write>
QByteArray Block(quint8 tag, quint8 version, Write write)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    // The stream version is pinned because the encoding of some types depends on it; the default
    // would follow the Qt release the test is built with, and the bytes could then differ from the
    // expected ones.
    out.setVersion(QDataStream::Qt_4_8);
    // Both parameters are quint8, so the header takes exactly two bytes. Streaming a plain int
    // literal here would write four.
    out << tag << version;
    write(out);
    return block;
}

// Builds a general settings block by hand, so that values can be tried without going through the
// save function. The varied fields are those with a checked range; the others stay fixed, and
// generalBlock() compares several of them.
QByteArray GeneralBlock(qint32 generations, qint32 largeBuffer, qint32 rounds, quint8 ageUnit = 2)
{
    // The casts set the width of each field in the block: six 4-byte values, a 2-byte age and a
    // 1-byte unit. With the header that makes 2 + 24 + 2 + 1 = 29 bytes.
    return Block(0x99, 0, [=](QDataStream& out) {
        out << quint32(0x30001) << generations << largeBuffer << rounds << qint32(7) << quint32(2) << quint16(12)
            << ageUnit;
    });
}

// Gives a record that differs from the defaults but stays within the ranges the loaders accept, so
// it must survive a round trip. A field left at its default here would not show whether it was
// really stored.
DocumentSettings ChangedSettings()
{
    DocumentSettings s;
    // Values depend on the type, so that mixing up two record types shows in a comparison. Type 2,
    // for example, gets ordering code 0x1000002, option 3, filter 0xF2, a clear tag filter and tag
    // bits 3 and 40.
    for (int type = 0; type < RecordTypeCount; ++type) {
        s.orderingCode[type] = 0x1000000 + type;
        s.orderingOption[type] = quint8(type + 1);
        s.filter[type] = 0xF0 + type;
        s.tagFilter[type] = type % 2;
        s.tags[type].SetBit(type + 1, true);
        s.tags[type].SetBit(40, true);
    }
    // The general block accepts -1 as "all generations", the one negative value it takes:
    // generalBlock_data() has -2 refused.
    s.general.InbreedingGens = -1;
    s.general.AncestralInbreeding = true;
    s.general.EnableLitterRecords = false;
    s.general.AssumeDeadIfOtherwiseUnknown = true;
    s.general.LargeBufferSize = 0;
    s.general.GeneDropAnalysis = 250000;
    s.general.MatrixDataRepresentation = 2;
    s.general.AssumeDeadAtAge = 300;
    s.general.AssumeDeadAtAgeUnit = 1;
    s.mainListRoles = 0x1;
    s.associatedRecordsRoles = 0xFFFFFD;
    s.statsRoles = 0;
    s.tooltipRoles = 0x800000;
    s.statsRecordsDateGrouping = 5;
    s.statsRecordsTagFilter = true;
    s.matingValues.puLimit = 0.25;
    s.matingValues.offspringGVDeltaWeight = 9.5;
    s.matingValues.kvWeightsText = QStringLiteral("m,1,0.5\nf,2y,0.7");
    return s;
}

// Each call opens a new settings object on the same file in the directory, so a later load sees
// what an earlier save wrote. The directory must outlive the returned object, since its destructor
// removes the file.
QSharedPointer<QSettings> IniSettings(const QTemporaryDir& dir)
{
    return QSharedPointer<QSettings>::create(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
}

} // namespace

// QtTest runs the private slots in the order declared here. A slot ending in _data is not a test
// itself: it fills the table of rows for the slot of the same name, which then runs once per row.
class TestDocumentSettings : public QObject
{
    Q_OBJECT

private slots:
    void viewSettingsRoundTrip();
    void viewSettingsKeys();
    void emptyHashKeepsFields();
    void generalBlock_data();
    void generalBlock();
    void dateGrouping_data();
    void dateGrouping();
    void brokenBlocks();
    void tagsBoundedByRecordCount();
    void matingValuesEquality();
    void matingValuesBlock_data();
    void matingValuesBlock();
    void viewStateBlocks();
    void defaultDocumentSettingsStore();
    void simulationRoundTrip_data();
    void simulationRoundTrip();
    void simulationBadBlocks_data();
    void simulationBadBlocks();
    void simulationStore();
    void systemSettingsStore();
    void threadCountLimitsThePools();
};

void TestDocumentSettings::viewSettingsRoundTrip()
{
    const DocumentSettings written = ChangedSettings();
    // Guards the test itself: if the changed record equalled the defaults, a load that did nothing
    // would pass too.
    QVERIFY(written != DocumentSettings());
    DocumentSettings read;
    QVERIFY(LoadDocumentViewSettings(&read, SaveDocumentViewSettings(written)));
    QVERIFY(read == written);
    // Saving the defaults gives the defaults back over a changed record.
    DocumentSettings changed = ChangedSettings();
    // Works only if saving writes fields that hold their default as well. Since a missing key
    // leaves its field alone, a key skipped on saving would let the changed value survive.
    QVERIFY(LoadDocumentViewSettings(&changed, SaveDocumentViewSettings(DocumentSettings())));
    QVERIFY(changed == DocumentSettings());
}

void TestDocumentSettings::viewSettingsKeys()
{
    const CViewSettingsHash hash = SaveDocumentViewSettings(DocumentSettings());
    // Eight keys stand alone, from GENERAL to STATSRECORDSTAGFILTER; the other 16 carry a record
    // type after ORDERING_, FILTER_, TAGFILTER_ or TAGS_. The code and the option of an ordering
    // share one key.
    QCOMPARE(hash.size(), 24);
    for (const char* key : {"GENERAL", "MAINLIST", "ASSOCIATEDRECORDS", "STATS", "TOOLTIP", "MATE",
                            "STATSRECORDSDATEGROUPING", "STATSRECORDSTAGFILTER", "ORDERING_INDIVIDUAL", "FILTER_FAMILY",
                            "TAGFILTER_LITTER", "TAGS_STATS"})
        QVERIFY2(hash.contains(QLatin1String(key)), key);
    // The date grouping is stored as a bare byte, without the tag and version that open the other
    // blocks compared here. The literal bytes pin the stored format: changing them would make
    // settings already saved unreadable.
    QCOMPARE(hash.value(QStringLiteral("STATSRECORDSDATEGROUPING")), QByteArray(1, 3));
    QCOMPARE(hash.value(QStringLiteral("ORDERING_INDIVIDUAL")), QByteArray::fromHex("880000000021" "00"));
    QCOMPARE(hash.value(QStringLiteral("MAINLIST")), QByteArray::fromHex("9a00" "0001e1f1"));
    QCOMPARE(hash.value(QStringLiteral("GENERAL")),
             QByteArray::fromHex("9900" "00030abc" "00000010" "000000c8" "00001388" "00000001" "00000001" "000a" "02"));
}

// A key absent from the hash is no error and does not reset its field. A caller who wants defaults
// for missing keys has to start from a default record.
void TestDocumentSettings::emptyHashKeepsFields()
{
    DocumentSettings settings = ChangedSettings();
    QVERIFY(LoadDocumentViewSettings(&settings, CViewSettingsHash()));
    QVERIFY(settings == ChangedSettings());
}

void TestDocumentSettings::generalBlock_data()
{
    QTest::addColumn<QByteArray>("block");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("generations");

    // Zero and -1 both load as -1. The refused rows below expect 16, the default number of
    // generations, because the target record starts out with the defaults.
    QTest::newRow("all generations stored as 0") << GeneralBlock(0, 200, 5000) << true << -1;
    QTest::newRow("all generations stored as -1") << GeneralBlock(-1, 200, 5000) << true << -1;
    QTest::newRow("large buffer 0") << GeneralBlock(3, 0, 5000) << true << 3;
    QTest::newRow("generations -2") << GeneralBlock(-2, 200, 5000) << false << 16;
    QTest::newRow("rounds below 1000") << GeneralBlock(3, 200, 999) << false << 16;
    QTest::newRow("buffer beyond 64000") << GeneralBlock(3, 64001, 5000) << false << 16;
    QTest::newRow("age unit 3") << GeneralBlock(3, 200, 5000, 3) << false << 16;
    // Twenty bytes hold the header and four whole fields, and end two bytes into the fifth, so the
    // load has to notice the end of the data in the middle of a value.
    QTest::newRow("truncated") << GeneralBlock(3, 200, 5000).left(20) << false << 16;
    QTest::newRow("version 1") << QByteArray(GeneralBlock(3, 200, 5000)).replace(1, 1, "\x01") << false << 16;
}

void TestDocumentSettings::generalBlock()
{
    QFETCH(QByteArray, block);
    QFETCH(bool, ok);
    QFETCH(int, generations);
    DocumentGeneralSettings general;
    QCOMPARE(LoadGeneralDocumentSettings(&general, block), ok);
    QCOMPARE(general.InbreedingGens, generations);
    if (ok) {
        // Flags 0x30001: ancestral inbreeding and both record kinds; everything else clear.
        QVERIFY(general.AncestralInbreeding && general.EnableFamilyRecords && general.EnableLitterRecords);
        QVERIFY(!general.GenerationNumbersMaxParents && !general.Mean && !general.AssumeDeadIfOtherwiseUnknown);
        QCOMPARE(general.MatrixDataRepresentation, 2u);
        QCOMPARE(general.AssumeDeadAtAge, quint16(12));
    } else {
        // The leading fields of a refused block may be perfectly readable, as in the truncated
        // row; none of them may reach the record.
        QVERIFY(general == DocumentGeneralSettings());
    }
}

void TestDocumentSettings::dateGrouping_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("grouping");

    QTest::newRow("one byte") << QByteArray(1, 4) << true << 4;
    // The length is looked at before the value: a value that is not one byte long is skipped and
    // the load still succeeds, keeping the default 3. A single byte out of range, such as 6, makes
    // the whole load fail.
    QTest::newRow("two bytes ignored") << QByteArray(2, 1) << true << 3;
    QTest::newRow("empty ignored") << QByteArray() << true << 3;
    QTest::newRow("six fails") << QByteArray(1, 6) << false << 3;
}

void TestDocumentSettings::dateGrouping()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(int, grouping);
    DocumentSettings settings;
    CViewSettingsHash hash;
    hash.insert(QStringLiteral("STATSRECORDSDATEGROUPING"), value);
    QCOMPARE(LoadDocumentViewSettings(&settings, hash), ok);
    QCOMPARE(int(settings.statsRecordsDateGrouping), grouping);
}

void TestDocumentSettings::brokenBlocks()
{
    const DocumentSettings changed = ChangedSettings();
    CViewSettingsHash hash = SaveDocumentViewSettings(changed);

    // A broken statistics tag filter is ignored: the load succeeds and keeps the old filter.
    hash.insert(QStringLiteral("STATSRECORDSTAGFILTER"), QByteArray::fromHex("8b0001"));
    DocumentSettings settings;
    QVERIFY(LoadDocumentViewSettings(&settings, hash));
    // The saved record had this filter set, so finding it clear shows that the broken block was
    // not used. The next check shows that the other keys were still loaded.
    QVERIFY(!settings.statsRecordsTagFilter);
    QCOMPARE(settings.filter[RecordTypeStats], changed.filter[RecordTypeStats]);

    // A broken litter tags block fails after the family and individual fields were replaced.
    hash.insert(QStringLiteral("TAGS_LITTER"), QByteArray::fromHex("8700"));
    settings = DocumentSettings();
    // The load works through the record types in order and stops at the first bad block, without
    // undoing what it has already stored. Here the litter filter is replaced before its tags fail,
    // and the statistics filter is never reached. After a failure the record is therefore a
    // mixture of old and new values.
    QVERIFY(!LoadDocumentViewSettings(&settings, hash));
    QVERIFY(settings.tags[RecordTypeIndividual] == changed.tags[RecordTypeIndividual]);
    QCOMPARE(settings.filter[RecordTypeLitter], changed.filter[RecordTypeLitter]);
    QVERIFY(settings.tags[RecordTypeLitter] == CCmnBitArray());
    QCOMPARE(settings.filter[RecordTypeStats], DocumentSettings().filter[RecordTypeStats]);

    // A role mask with another tag fails.
    hash = SaveDocumentViewSettings(changed);
    // Starts from a freshly saved hash, so that the tooltip mask is the only broken entry. Its tag
    // is 9b where role masks carry 9a, as in the MAINLIST bytes above.
    hash.insert(QStringLiteral("TOOLTIP"), QByteArray::fromHex("9b0000000001"));
    QVERIFY(!LoadDocumentViewSettings(&settings, hash));
}

void TestDocumentSettings::tagsBoundedByRecordCount()
{
    CCmnBitArray tags;
    tags.SetBit(40, true);
    const QByteArray block = SaveTagsSettings(tags);
    CCmnBitArray read;
    // The limit is inclusive: with bit 40 set, a limit of 39 refuses the block and 40 accepts it.
    // The refused load leaves the target empty.
    QVERIFY(!LoadTagsSettings(&read, block, 39));
    QVERIFY(read == CCmnBitArray());
    QVERIFY(LoadTagsSettings(&read, block, 40));
    QVERIFY(read == tags);
    // A word count far beyond the block fails without reserving it.
    QVERIFY(!LoadTagsSettings(&read, QByteArray::fromHex("8700" "0000" "0000000000000001" "7ffffffe"), 100));
}

void TestDocumentSettings::matingValuesEquality()
{
    MatingValueSettings a;
    MatingValueSettings b;
    // Weights are compared with a tolerance: a difference of 1e-13 still counts as equal, one of
    // about 1e-9 does not.
    b.parentalGUWeight += 1e-13;
    QVERIFY(a == b);
    b.parentalGUWeight += 1e-9;
    QVERIFY(a != b);
    // Removes the weight difference again, so that the text alone makes the records unequal.
    b = a;
    b.kvWeightsText = QStringLiteral("m,1,1");
    QVERIFY(a != b);
}

void TestDocumentSettings::matingValuesBlock_data()
{
    QTest::addColumn<double>("puLimit");
    QTest::addColumn<double>("gdWeight");
    QTest::addColumn<bool>("ok");

    QTest::newRow("in range") << 1.0 << 10.0 << true;
    // Each refused row has one bad value beside a good one, so the failure can be put down to that
    // value. The first row shows that 1.0 and 10.0 are themselves still accepted.
    QTest::newRow("limit above one") << 1.5 << 7.0 << false;
    QTest::newRow("negative weight") << 0.5 << -1.0 << false;
    // NaN compares false with everything, so a check that only looks for values below the minimum
    // or above the maximum would let it through.
    QTest::newRow("not a number") << 0.5 << qQNaN() << false;
    QTest::newRow("infinite weight") << 0.5 << qInf() << false;
}

void TestDocumentSettings::matingValuesBlock()
{
    QFETCH(double, puLimit);
    QFETCH(double, gdWeight);
    QFETCH(bool, ok);
    MatingValueSettings written;
    written.puLimit = puLimit;
    written.offspringGDDeltaWeight = gdWeight;
    written.kvWeightsText = QStringLiteral("f,3,0.25");
    // Saving does not check ranges; the bad values are written as they are, and refusing them is
    // left to the load.
    const QByteArray block = SaveMatingValueSettings(written);
    QCOMPARE(block.left(2), QByteArray::fromHex("9d00"));
    MatingValueSettings read;
    QCOMPARE(LoadMatingValueSettings(&read, block), ok);
    QVERIFY(read == (ok ? written : MatingValueSettings()));
    QVERIFY(!LoadMatingValueSettings(&read, block.left(block.size() - 1)));
}

void TestDocumentSettings::viewStateBlocks()
{
    const CColumnWidths widths{{33u, qint16(120)}, {0x1000001u, qint16(-1)}, {7u, qint16(0)}};
    const QByteArray block = WriteColumnWidths(widths);
    QCOMPARE(block.left(6), QByteArray::fromHex("9200" "00000003"));
    // Entries in key order, so that equal states give equal bytes.
    QCOMPARE(block.mid(6, 6), QByteArray::fromHex("00000007" "0000"));
    CColumnWidths readWidths;
    QVERIFY(RestoreListingViewState(&readWidths, block));
    QCOMPARE(readWidths, widths);
    // The count claims 0x7fffffff entries, but only one follows. The load must fail and keep the
    // widths read before.
    QVERIFY(!RestoreListingViewState(&readWidths, QByteArray::fromHex("9200" "7fffffff" "000000070000")));
    QCOMPARE(readWidths, widths);

    const CViewShortHash shortHash{{-5, qint16(3)}, {2, qint16(4)}};
    CViewShortHash readShort;
    QVERIFY(LoadViewShortHash(&readShort, SaveViewShortHash(shortHash)));
    QCOMPARE(readShort, shortHash);
    QVERIFY(!LoadViewShortHash(&readShort, block));
}

void TestDocumentSettings::defaultDocumentSettingsStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DocumentSettings defaults;
    // Starts from changed values, so the comparison shows that loading from an empty store
    // overwrites the record with the defaults, unlike loading from an empty hash.
    DocumentSettings settings = ChangedSettings();
    // Nothing stored: the defaults.
    ExchangeDefaultDocumentSettings(&settings, CCmnSettingsGroup(false, IniSettings(dir)).Child(QStringLiteral("d")),
                                    defaults);
    QVERIFY(settings == defaults);

    settings = ChangedSettings();
    ExchangeDefaultDocumentSettings(&settings, CCmnSettingsGroup(true, IniSettings(dir)).Child(QStringLiteral("d")),
                                    defaults);
    DocumentSettings read;
    ExchangeDefaultDocumentSettings(&read, CCmnSettingsGroup(false, IniSettings(dir)).Child(QStringLiteral("d")),
                                    defaults);
    QVERIFY(read == ChangedSettings());
}

void TestDocumentSettings::simulationRoundTrip_data()
{
    QTest::addColumn<bool>("permissions");
    QTest::newRow("all on") << true;
    QTest::newRow("all off") << false;
}

void TestDocumentSettings::simulationRoundTrip()
{
    QFETCH(bool, permissions);
    SimulationSettings written;
    written.populationSize = 20000000;
    written.startingYear = 2500;
    written.maxAgeAtDeath = 110;
    written.superSireFactor = 10000.0;
    written.deathRate = 1.0;
    written.allowParentOffspring = written.allowGrandparentOffspring = written.allowFullSibs = permissions;
    written.allowHalfSibs = written.allowAuntUncleNieceNephew = written.allowFirstCousins = permissions;
    const QByteArray block = SaveSimulationSettings(written);
    // The block has a fixed size of 93 bytes. The last one packs the six permissions, one bit
    // each, giving 0x3F when all are set.
    QCOMPARE(block.size(), 2 + 16 + 2 + 8 + 64 + 1);
    QCOMPARE(quint8(block.at(block.size() - 1)), quint8(permissions ? 0x3F : 0));
    SimulationSettings read;
    // Set to the opposite of the expected value, so the load has to clear the flag in one row and
    // set it in the other.
    read.allowHalfSibs = !permissions;
    QVERIFY(LoadSimulationSettings(&read, block));
    QVERIFY(read == written);
}

void TestDocumentSettings::simulationBadBlocks_data()
{
    QTest::addColumn<QByteArray>("block");
    const QByteArray good = SaveSimulationSettings(SimulationSettings());
    // The good block is copied first because replace() changes the array it is called on. Tag 146
    // is 0x92, the one that column width blocks carry.
    QTest::newRow("tag 146") << QByteArray(good).replace(0, 1, "\x92");
    QTest::newRow("version 1") << QByteArray(good).replace(1, 1, "\x01");
    QTest::newRow("short") << good.left(good.size() - 1);
    QTest::newRow("empty") << QByteArray();
    SimulationSettings tooSmall;
    tooSmall.populationSize = 99;
    QTest::newRow("population below 100") << SaveSimulationSettings(tooSmall);
    SimulationSettings notANumber;
    notANumber.sexRatio = qQNaN();
    QTest::newRow("sex ratio NaN") << SaveSimulationSettings(notANumber);
}

void TestDocumentSettings::simulationBadBlocks()
{
    QFETCH(QByteArray, block);
    SimulationSettings settings;
    settings.populationSize = 1234;
    QVERIFY(!LoadSimulationSettings(&settings, block));
    // A refused block leaves the earlier value in place, neither overwritten nor reset to the
    // default. Document view settings give no such guarantee.
    QCOMPARE(settings.populationSize, 1234);
}

void TestDocumentSettings::simulationStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimulationSettings settings;
    settings.foundingDams = 77;
    const auto group = [&dir](bool save) {
        return CCmnSettingsGroup(save, IniSettings(dir)).Child(QStringLiteral("simulationsettings"));
    };
    SimulationSettings read;
    read.foundingDams = 5;
    ExchangeSimulationSettings(&read, group(false), SimulationSettings());
    QVERIFY(read == SimulationSettings());
    ExchangeSimulationSettings(&settings, group(true), SimulationSettings());
    ExchangeSimulationSettings(&read, group(false), SimulationSettings());
    QCOMPARE(read.foundingDams, 77);
}

void TestDocumentSettings::systemSettingsStore()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Holds only if no earlier test left an instance behind, which is why the tests that create
    // one also destroy it.
    QVERIFY(!SystemSettings::Instance());
    SystemSettings::CreateInstance();
    const auto group = [&dir](bool save) {
        return CCmnSettingsGroup(save, IniSettings(dir)).Child(QStringLiteral("systemsettings"));
    };
    ExchangeSystemSettings(group(false));
    QVERIFY(*SystemSettings::Instance() == SystemSettings());
    const int cores = QThread::idealThreadCount();
    SystemSettings::SetInstance(cores, ResultsCacheSizeMax);
    ExchangeSystemSettings(group(true));
    // Changes both values after saving, so that the comparisons below can only succeed through the
    // load.
    SystemSettings::SetInstance(0, 0);
    ExchangeSystemSettings(group(false));
    QCOMPARE(SystemSettings::Instance()->workerThreadCount, cores);
    QCOMPARE(SystemSettings::Instance()->resultsCacheSize, ResultsCacheSizeMax);
    // What the Preferences dialog does not offer (a damaged or edited file) loads as Auto and the default size.
    for (const auto& stored : {std::make_pair(cores + 1, ResultsCacheSizeMax + 1), std::make_pair(-1, -1)}) {
        // The setter keeps such values and saving writes them out; it is the load that replaces
        // them. Both pairs are wrong in both fields, one above the range and one below.
        SystemSettings::SetInstance(stored.first, stored.second);
        ExchangeSystemSettings(group(true));
        SystemSettings::SetInstance(1, 1);
        ExchangeSystemSettings(group(false));
        QVERIFY(*SystemSettings::Instance() == SystemSettings());
    }
    SystemSettings::DestroyInstance();
    QVERIFY(!SystemSettings::Instance());
}

// The worker thread count limits every pool of helper threads from the moment it is loaded or set; Auto, a count
// the machine does not have and no instance leave them the machine's cores.
void TestDocumentSettings::threadCountLimitsThePools()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int cores = QThread::idealThreadCount();
    const auto group = [&dir](bool save) {
        return CCmnSettingsGroup(save, IniSettings(dir)).Child(QStringLiteral("systemsettings"));
    };
    SystemSettings::CreateInstance();
    SystemSettings::SetInstance(1, 0);
    QCOMPARE(CmnWorkerThreadLimit(), 1);
    ExchangeSystemSettings(group(true));
    SystemSettings::SetInstance(0, 0);
    // Zero means Auto. The file still holds 1 from the save above, so the load that follows has to
    // bring the limit down again.
    QCOMPARE(CmnWorkerThreadLimit(), cores);
    ExchangeSystemSettings(group(false));
    QCOMPARE(CmnWorkerThreadLimit(), 1);
    SystemSettings::SetInstance(cores + 1, 0);
    QCOMPARE(CmnWorkerThreadLimit(), cores);
    // Lowers the limit first, so that its return to the number of cores is the effect of
    // destroying the instance and not left over from the step before.
    SystemSettings::SetInstance(1, 0);
    SystemSettings::DestroyInstance();
    QCOMPARE(CmnWorkerThreadLimit(), cores);
}

// Creates a core application without a GUI, which is enough because no test here opens a window.
// The moc output is included below because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestDocumentSettings)
#include "tst_documentsettings.moc"

// Documents saved and loaded: round trips, large documents, what saves and what loads, progress and
// cancelling, failed and refused saves, running out of memory, full disks and unusable folders.

#include "DocumentFileTestFixture.h"

#include "FailingAllocations.h"
#include "NotAFileTarget.h"
#include "RecordStream.h"

#include "CmnThreadStart.h"

#include <atomic>
#include <vector>

class TestDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void roundTripThroughReadAhead_data();
    void roundTripThroughReadAhead();
    void manyUnusualIdentifiers_data();
    void manyUnusualIdentifiers();
    void emptyRecordSetRoundTrip_data();
    void emptyRecordSetRoundTrip();
    void builtPedigreeRoundTrip();
    void fileRoundTripAndStableBytes();
    void largeDocument();
    void largeRefusedSaveKeepsFile();
    void offspringListsCheckedSideBySide_data();
    void offspringListsCheckedSideBySide();
    void checksSideBySideWithinTheWorkerThreadLimit_data();
    void checksSideBySideWithinTheWorkerThreadLimit();
    void savesOnlyWhatLoads_data();
    void savesOnlyWhatLoads();
    void parentsFirstBeforeSaving();
    void progressAndCancelLoading();
    void cancelledSaveKeepsFile();
    void failedSaveLeavesNoFile();
    void fileFullKeepsFile_data();
    void fileFullKeepsFile();
    void outOfMemory();
    void recordsBeyondMemoryLimit_data();
    void recordsBeyondMemoryLimit();
    void allocationFailuresWhileLoading();
    void allocationFailuresWhileSaving();
    void recordWriterThreadsShortOfMemory();
    void fullDisk_data();
    void fullDisk();
    void readOnlyFolder();
    void notAFile_data();
    void notAFile();
};

void TestDocumentFile::initTestCase()
{
    CmnGetAppInfo()->SetProductName(QStringLiteral("Brindlow"));
}

void TestDocumentFile::roundTrip_data()
{
    QTest::addColumn<bool>("integerIds");
    QTest::newRow("text identifiers") << false;
    QTest::newRow("integer identifiers") << true;
}

void TestDocumentFile::roundTrip()
{
    QFETCH(bool, integerIds);
    CRecordSet original;
    BuildSmallSet(original, integerIds);
    const QByteArray bytes = SaveToBytes(original);
    QVERIFY(!bytes.isEmpty());

    CRecordSet loaded;
    BuildFounders(loaded, 3); // whatever was there before is replaced
    CViewSettingsHash hash;
    const QString result = LoadFromBytes(loaded, bytes, &hash);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(original));
    QCOMPARE(hash, SampleViewSettings());
    QCOMPARE(loaded.ParentsTable().size(), 7);
    QCOMPARE(loaded.SireNumber(6), 5);
    QCOMPARE(loaded.DamNumber(6), 3);
    // The float travels as an 8-byte double and keeps its value; the clear bit stays clear.
    QCOMPARE(GetPropertyFloat(loaded.IndividualRecord(3)->PropertyValues(), 6), 0.1f);
    QCOMPARE(GetPropertyState(loaded.IndividualRecord(3)->PropertyValues(), 12), PropertyStatePresent);
    QVERIFY(!GetPropertyBit(loaded.IndividualRecord(3)->PropertyValues(), 12));
    QCOMPARE(SaveToBytes(loaded), bytes);
}

void TestDocumentFile::roundTripThroughReadAhead_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("byte pieces") << 1;
    QTest::newRow("fields across pieces") << 7;
    QTest::newRow("records across pieces") << 300;
    QTest::newRow("one piece") << (1 << 20);
}

// A large document is read from a device that reads ahead on a thread: its pieces' edges fall anywhere in
// the fields, which are then read partly from one piece and partly from the next.
void TestDocumentFile::roundTripThroughReadAhead()
{
    QFETCH(int, pieceSize);
    CRecordSet original;
    BuildSmallSet(original, false);
    CRecordSet founders;
    BuildFounders(founders, 450);
    for (CRecordSet* set : {&original, &founders}) {
        const QByteArray bytes = SaveToBytes(*set);
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        CCmnReadAheadDevice readAhead(&buffer, bytes.size(), pieceSize, 3);
        QVERIFY(readAhead.open(QIODevice::ReadOnly));
        CRecordSet loaded;
        CViewSettingsHash hash;
        const QString result = LoadRecordSet(loaded, nullptr, &readAhead, &hash, 0);
        QVERIFY2(result.isEmpty(), qPrintable(result));
        QCOMPARE(Describe(loaded), Describe(*set));
        QCOMPARE(hash, SampleViewSettings());
        QCOMPARE(SaveToBytes(loaded), bytes);
        // A cut stream still fails.
        QBuffer cut;
        cut.setData(bytes.left(bytes.size() - 9));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        CCmnReadAheadDevice cutAhead(&cut, bytes.size(), pieceSize, 3);
        QVERIFY(cutAhead.open(QIODevice::ReadOnly));
        CRecordSet partial;
        QCOMPARE(LoadRecordSet(partial, nullptr, &cutAhead, nullptr, 0), QStringLiteral("File is corrupted"));
    }
}

void TestDocumentFile::recordsBeyondMemoryLimit_data()
{
    QTest::addColumn<quint64>("megabytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the system's free memory") << quint64(0) << QString();
    QTest::newRow("a gigabyte") << quint64(1024) << QString();
    QTest::newRow("eight megabytes") << quint64(8) << QStringLiteral("Out of memory");
}

// A small file may declare more records than memory holds: loading stops before they are made. These
// ten thousand records need some 20 MB.
void TestDocumentFile::recordsBeyondMemoryLimit()
{
    QFETCH(quint64, megabytes);
    QFETCH(QString, expected);
    const QByteArray bytes = WideDocument(250, 10000);
    CRecordSet set;
    QCOMPARE(LoadFromBytes(set, bytes, nullptr, nullptr, megabytes << 20), expected);
    if (expected.isEmpty())
        QCOMPARE(set.IndividualCount(), 10000);
}

void TestDocumentFile::manyUnusualIdentifiers_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<bool>("threads");
    QTest::newRow("read ahead in pieces across the fields") << 4093 << true;
    QTest::newRow("without threads") << (1 << 20) << false;
}

// Enough identifiers and display texts that their texts are made on a thread of their own while the records are
// read: empty, null, non-ASCII and long ones, one longer than the pieces they wait in, all read back as they were,
// and a document cut among them still fails.
void TestDocumentFile::manyUnusualIdentifiers()
{
    QFETCH(int, pieceSize);
    QFETCH(bool, threads);
    constexpr int kCount = 70000;
    CRecordSet original;
    BuildFounders(original, kCount);
    QStringList display{QString()};
    for (int i = 1; i <= kCount; ++i) {
        QString& id = original.TextIds()[i];
        switch (i % 6) {
        case 0: id = QString(QLatin1String("")); break;
        case 1: id = QStringLiteral("\u00c6r\u00f8 \u00df \u4e2d\u6587 \U0001F600 %1").arg(i); break;
        case 2: id = QString(300 + i % 50, QChar(0x0100 + i % 200)); break;
        default: break;
        }
        display.append(i % 5 ? QStringLiteral("Display %1").arg(i) : QString());
    }
    original.TextIds()[kCount / 2] = QString(1500000, QChar(0x4e2d));
    original.SetIdDisplayTexts(display);
    const QByteArray bytes = SaveToBytes(original);
    QVERIFY(!bytes.isEmpty());
    if (!threads)
        CmnSetThreadStartFailureForTest(0, -1);
    const auto load = [pieceSize](CRecordSet& set, const QByteArray& document) {
        QBuffer buffer;
        buffer.setData(document);
        buffer.open(QIODevice::ReadOnly);
        CCmnReadAheadDevice readAhead(&buffer, document.size(), pieceSize, 3);
        // Without threads it cannot open: the stream reads the buffer itself.
        QIODevice* device = readAhead.open(QIODevice::ReadOnly) ? static_cast<QIODevice*>(&readAhead) : &buffer;
        return LoadRecordSet(set, nullptr, device, nullptr, 0);
    };
    CRecordSet loaded;
    const QString result = load(loaded, bytes);
    CRecordSet partial;
    const QString cutResult = load(partial, bytes.left(bytes.size() / 3));
    CmnSetThreadStartFailureForTest(-1);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(loaded.TextIds(), original.TextIds());
    QVERIFY(loaded.HasIdDisplayTexts());
    QCOMPARE(*loaded.IdDisplayTexts(), display);
    const auto nulls = [](const QStringList& texts) {
        QVector<int> found;
        for (int i = 0; i < texts.size(); ++i) {
            if (texts.at(i).isNull())
                found.append(i);
        }
        return found;
    };
    QCOMPARE(nulls(loaded.TextIds()), nulls(original.TextIds()));
    QCOMPARE(nulls(*loaded.IdDisplayTexts()), nulls(display));
    QCOMPARE(SaveToBytes(loaded), bytes);
    QCOMPARE(cutResult, QStringLiteral("File is corrupted"));
}

void TestDocumentFile::emptyRecordSetRoundTrip_data()
{
    roundTrip_data();
}

// What the program saves, it opens again: also a record set that never held an individual.
void TestDocumentFile::emptyRecordSetRoundTrip()
{
    QFETCH(bool, integerIds);
    CRecordSet empty;
    empty.SetIntegerIds(integerIds);
    const QByteArray bytes = SaveToBytes(empty);
    QVERIFY(!bytes.isEmpty());
    CRecordSet loaded;
    BuildFounders(loaded, 3);
    const QString result = LoadFromBytes(loaded, bytes);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(loaded.IndividualCount(), 0);
    QCOMPARE(loaded.HasIntegerIds(), integerIds);
    QCOMPARE(SaveToBytes(loaded), bytes);
}

void TestDocumentFile::builtPedigreeRoundTrip()
{
    CreateGlobalTerminology();
    CRecordSet built;
    BuildImportedPedigree(built, 600);
    DestroyGlobalTerminology();
    QVERIFY(built.FamilyCount() > 10);
    QVERIFY(built.LitterCount() > built.FamilyCount());
    const QByteArray bytes = SaveToBytes(built);
    CRecordSet loaded;
    const QString result = LoadFromBytes(loaded, bytes);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(built));
    QCOMPARE(loaded.ParentsTable().size(), built.ParentsTable().size());
    QCOMPARE(loaded.ParentsBeforeOffspring(), built.ParentsBeforeOffspring());
    QCOMPARE(SaveToBytes(loaded), bytes);
}

void TestDocumentFile::fileRoundTripAndStableBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.brw"));
    const QString second = dir.filePath(QStringLiteral("second.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    QString result = SaveDocumentFile(set, nullptr, first, SampleViewSettings());
    QVERIFY2(result.isEmpty(), qPrintable(result));
    result = SaveDocumentFile(set, nullptr, second, SampleViewSettings());
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QVERIFY(!FileBytes(first).isEmpty());
    QCOMPARE(FileBytes(first), FileBytes(second));
    // A zlib stream.
    QCOMPARE(FileBytes(first).left(1), QByteArray("\x78"));

    CRecordSet loaded;
    result = LoadDocumentFile(loaded, nullptr, first, nullptr);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(set));
}

void TestDocumentFile::largeDocument()
{
    // Several megabytes: the document is handed on in pieces while the next one is filled.
    CRecordSet set;
    BuildFounders(set, 50000);
    const QByteArray bytes = SaveToBytes(set);
    QVERIFY(bytes.size() > 3 * 1024 * 1024);
    QCOMPARE(SaveToBytes(set), bytes);
    CRecordSet loaded;
    QVERIFY(LoadFromBytes(loaded, bytes).isEmpty());
    QCOMPARE(loaded.IndividualCount(), 50000);
    QCOMPARE(GetPropertyInt32(loaded.IndividualRecord(49999)->PropertyValues(), 0), 49999);
    QCOMPARE(SaveToBytes(loaded), bytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.brw"));
    QVERIFY(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    // Large enough to be inflated on a thread while it is read.
    QVERIFY(QFileInfo(path).size() >= 64 * 1024);
    CRecordSet fromFile;
    QVERIFY(LoadDocumentFile(fromFile, nullptr, path, nullptr).isEmpty());
    QCOMPARE(fromFile.IndividualCount(), 50000);
    QCOMPARE(GetPropertyInt32(fromFile.IndividualRecord(49999)->PropertyValues(), 0), 49999);

    // A device that fails while pieces are in flight.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QCOMPARE(SaveRecordSet(set, nullptr, &readOnly, CViewSettingsHash()), QStringLiteral("Write error"));
}

void TestDocumentFile::offspringListsCheckedSideBySide_data()
{
    QTest::addColumn<int>("damage");
    QTest::newRow("lists agree") << 0;
    QTest::newRow("an animal's sire dropped: its sire's lists disagree") << 1;
    QTest::newRow("an animal's family dropped: its family's lists disagree") << 2;
    QTest::newRow("an animal's litter dropped: its litter's lists disagree") << 3;
}

void TestDocumentFile::offspringListsCheckedSideBySide()
{
    // The offspring lists of the individuals, families and litters are checked side by side in a large
    // document: a disagreement in the lists of any one kind is found as on one thread, also when no thread
    // starts, and the document it was saved in is refused.
    QFETCH(int, damage);
    CRecordSet set;
    BuildImportedPedigree(set, 40000);
    QVERIFY(set.FamilyCount() > 0 && set.LitterCount() > 0);
    QVERIFY(OffspringListsMatchParents(set));
    for (qint32 number = 1; damage && number <= set.IndividualCount(); ++number) {
        CRecordIndividual* individual = set.IndividualRecord(number);
        if (damage == 1 && individual->SireNumber() > 0)
            individual->SetSireNumber(0);
        else if (damage == 2 && individual->FamilyNumber() > 0)
            individual->SetFamilyNumber(0);
        else if (damage == 3 && individual->LitterNumber() > 0)
            individual->SetLitterNumber(0);
        else
            continue;
        break;
    }
    const bool agree = damage == 0;
    QCOMPARE(OffspringListsMatchParents(set), agree);
    QCOMPARE(OffspringListsMatchParents(set, true), agree);
    CmnSetThreadStartFailureForTest(0, -1);
    QCOMPARE(OffspringListsMatchParents(set, true), agree);
    QVERIFY(CmnThreadStartsForTest() >= 1);
    CmnSetThreadStartFailureForTest(1, -1);
    QCOMPARE(OffspringListsMatchParents(set, true), agree);
    CmnSetThreadStartFailureForTest(-1);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(SaveRecordSetUnchecked(set, &buffer, CViewSettingsHash()), QString());
    CRecordSet loaded;
    QCOMPARE(LoadFromBytes(loaded, buffer.data()), agree ? QString() : QStringLiteral("File is corrupted"));
}

void TestDocumentFile::checksSideBySideWithinTheWorkerThreadLimit_data()
{
    QTest::addColumn<int>("setting");
    QTest::newRow("2") << 2;
    QTest::newRow("3") << 3;
    QTest::newRow("Auto") << 0;
}

// The checks of a loaded or saved document side by side run on no more threads at once than the "#Worker
// threads" preference allows, the calling thread included (the machine's cores on Auto), each check once.
void TestDocumentFile::checksSideBySideWithinTheWorkerThreadLimit()
{
    QFETCH(int, setting);
    const int cores = QThread::idealThreadCount();
    if (setting > cores)
        QSKIP("The machine has fewer cores than the setting");
    constexpr int kChecks = 12;
    std::atomic<int> ran{0};
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::vector<std::function<bool()>> checks(kChecks, [&] {
        const int now = ++running;
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        ++ran;
        --running;
        return true;
    });
    CmnSetWorkerThreadLimit(setting);
    CmnSetThreadStartFailureForTest(-1);
    const bool hold = AllChecksHold(checks, true);
    const int starts = CmnThreadStartsForTest();
    CmnSetWorkerThreadLimit(0);
    const int limit = setting > 0 ? setting : cores;
    QVERIFY(hold);
    QCOMPARE(ran.load(), kChecks);
    QCOMPARE(1 + starts, qMin(limit, kChecks));
    QVERIFY2(most <= limit, qPrintable(QString::number(most)));
}

// A large record set is checked while it is written; a refusal still keeps the old file and leaves nothing else.
void TestDocumentFile::largeRefusedSaveKeepsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet small;
    BuildSmallSet(small, false);
    QVERIFY(SaveDocumentFile(small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    CRecordSet big;
    BuildFounders(big, 70000);
    big.IndividualRecord(69999)->SetRecordNumber(4);
    QCOMPARE(SaveDocumentFile(big, nullptr, path, CViewSettingsHash()),
             QStringLiteral("The document was not saved: its records do not agree with one another."));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
}

void TestDocumentFile::savesOnlyWhatLoads_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("refusal");
    const QString disagree = QStringLiteral("The document was not saved: its records do not agree with one another.");
    for (int i = 0; i < Damages().size(); ++i) {
        const bool order = i == 0;
        QTest::newRow(Damages().at(i).name)
            << i << (order ? QStringLiteral("The document was not saved: 'three' is listed before its parent 'six'.")
                           : disagree);
    }
}

// What the loader refuses is never written: the save says why, writes nothing and keeps the old file.
void TestDocumentFile::savesOnlyWhatLoads()
{
    QFETCH(int, damage);
    QFETCH(QString, refusal);
    CRecordSet set;
    BuildSmallSet(set, false);
    Damages().at(damage).apply(set);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(SaveRecordSet(set, nullptr, &buffer, SampleViewSettings()), refusal);
    QVERIFY(buffer.data().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.brw"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    }
    QCOMPARE(SaveDocumentFile(set, nullptr, path, SampleViewSettings()), refusal);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old contents"));
}

// A pedigree built in an order with offspring before their parents, as the record-set interface allows: it
// is refused at save until it is put parents-first, and then it round-trips.
void TestDocumentFile::parentsFirstBeforeSaving()
{
    CreateGlobalTerminology();
    CRecordSet set;
    BuildImportedPedigree(set, 400, true);
    QVERIFY(!set.ParentsBeforeOffspring());
    QByteArray bytes = SaveToBytes(set);
    QVERIFY(bytes.isEmpty());

    const QStringList byIdentifier = DescribeByIdentifier(set);
    QCOMPARE(set.PutParentsFirst(), QString());
    QVERIFY(set.ParentsBeforeOffspring());
    // The same pedigree, families and litters, numbered as a build in the new order numbers them.
    QCOMPARE(DescribeByIdentifier(set), byIdentifier);
    qint32 lastFamily = 0;
    qint32 lastLitter = 0;
    for (int n = 1; n <= set.IndividualCount(); ++n) {
        QVERIFY(set.IndividualRecord(n)->FamilyNumber() <= lastFamily + 1);
        QVERIFY(set.IndividualRecord(n)->LitterNumber() <= lastLitter + 1);
        lastFamily = qMax(lastFamily, set.IndividualRecord(n)->FamilyNumber());
        lastLitter = qMax(lastLitter, set.IndividualRecord(n)->LitterNumber());
    }
    bytes = SaveToBytes(set);
    QVERIFY(!bytes.isEmpty());
    CRecordSet loaded;
    const QString result = LoadFromBytes(loaded, bytes);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(set));

    // An animal that is its own ancestor cannot be put parents-first, and is never saved.
    CRecordSet looped;
    BuildSmallSet(looped, false);
    looped.IndividualRecord(1)->SetDamNumber(3);
    QCOMPARE(looped.PutParentsFirst(), QStringLiteral("'one' is its own ancestor: 'one' -> 'three' -> 'one'"));
    QVERIFY(SaveToBytes(looped).isEmpty());
    DestroyGlobalTerminology();
}

void TestDocumentFile::progressAndCancelLoading()
{
    CRecordSet original;
    BuildFounders(original, 450);
    const QByteArray bytes = SaveToBytes(original);

    TestProgress progress;
    CRecordSet loaded;
    QVERIFY(LoadFromBytes(loaded, bytes, nullptr, &progress).isEmpty());
    QCOMPARE(progress.steps, QStringList{QStringLiteral("Loading records...")});
    QCOMPARE(progress.maxima, (QVector<int>{0, 450, 0, 0}));
    QCOMPARE(progress.values, (QVector<int>{200, 400}));
    // An empty section keeps only the null entry 0.
    QCOMPARE(loaded.RecordVector(RecordTypeFamily).size(), 1);
    QCOMPARE(GetPropertyInt32(loaded.IndividualRecord(450)->PropertyValues(), 0), 450);

    TestProgress cancelling(200);
    CRecordSet cancelled;
    QCOMPARE(LoadFromBytes(cancelled, bytes, nullptr, &cancelling), QStringLiteral("Cancelled"));
}

void TestDocumentFile::cancelledSaveKeepsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet small;
    BuildSmallSet(small, false);
    QVERIFY(SaveDocumentFile(small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);

    CRecordSet big;
    int starts = 0;
    int stops = 0;
    big.SetWorkEngine(std::make_unique<CountingEngine>(&starts, &stops));
    BuildFounders(big, 450);
    stops = 0;
    TestProgress cancelling(199);
    QCOMPARE(SaveDocumentFile(big, &cancelling, path, CViewSettingsHash()), QStringLiteral("Cancelled"));
    QCOMPARE(cancelling.values, (QVector<int>{0, 199}));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
    // The record set is unchanged, so its work goes on.
    QCOMPARE(stops, 1);
    QCOMPARE(starts, 1);

    TestProgress progress;
    QVERIFY(SaveDocumentFile(big, &progress, path, CViewSettingsHash()).isEmpty());
    QCOMPARE(progress.values, (QVector<int>{0, 199, 399, 450, 0, 0}));
    QCOMPARE(starts, 2);
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).isEmpty());
    QCOMPARE(loaded.IndividualCount(), 450);
}

void TestDocumentFile::failedSaveLeavesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/herd.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    QVERIFY(!SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    QVERIFY(!QFile::exists(path));
    // A device that refuses the bytes.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QCOMPARE(SaveRecordSet(set, nullptr, &readOnly, CViewSettingsHash()), QStringLiteral("Write error"));
}

void TestDocumentFile::fileFullKeepsFile_data()
{
    QTest::addColumn<int>("bytesShort");
    QTest::newRow("half the document") << -2;
    // The last bytes leave the compressor and the file's own buffer only as the save ends.
    QTest::newRow("all but the last byte") << 1;
}

// A file that cannot take the whole document (here beyond the process's file size limit, as on a
// full disk) fails the save, and the document already there stays as it was.
void TestDocumentFile::fileFullKeepsFile()
{
    QFETCH(int, bytesShort);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    const QString sizing = dir.filePath(QStringLiteral("sizing.brw"));
    FullDiskDocuments documents;
    SetUpFullDisk(documents, [](CRecordSet& big) { BuildImportedPedigree(big, 400); }, path, sizing, 1, bytesShort);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = FileBytes(path);

    rlimit unlimited{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    limited.rlim_cur = rlim_t(documents.bigRoom);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString result = SaveDocumentFile(documents.big, nullptr, path, CViewSettingsHash());
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, handler);
    // The same words whether the file's buffer, the compressor or the stream met the limit.
    QCOMPARE(result, QStringLiteral("File too large: %1 was not saved; the previous version is unchanged.").arg(path));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("herd.brw"), QStringLiteral("sizing.brw")}));
}

void TestDocumentFile::outOfMemory()
{
    CRecordSet original;
    BuildFounders(original, 450);
    TestProgress loading;
    loading.failAt = 400;
    CRecordSet loaded;
    QCOMPARE(LoadFromBytes(loaded, SaveToBytes(original), nullptr, &loading), QStringLiteral("Out of memory"));
    QCOMPARE(loading.values, (QVector<int>{200, 400}));

    // A save that runs out of memory keeps the existing file and lets the unchanged record set work on.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet small;
    BuildSmallSet(small, false);
    QVERIFY(SaveDocumentFile(small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    int starts = 0;
    int stops = 0;
    CRecordSet big;
    big.SetWorkEngine(std::make_unique<CountingEngine>(&starts, &stops));
    BuildFounders(big, 450);
    starts = stops = 0;
    TestProgress saving;
    saving.failAt = 199;
    QCOMPARE(SaveDocumentFile(big, &saving, path, CViewSettingsHash()), QStringLiteral("Out of memory"));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
    QCOMPARE(stops, 1);
    QCOMPARE(starts, 1);
}

// Memory running out at any allocation of a load gives a text, never ends the program, and leaks nothing.
void TestDocumentFile::allocationFailuresWhileLoading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet original;
    BuildSmallSet(original, false);
    QVERIFY(SaveDocumentFile(original, nullptr, path, SampleViewSettings()).isEmpty());
    for (long granted = 0;; ++granted) {
        CRecordSet set;
        CViewSettingsHash hash;
        QString result = QStringLiteral("not run");
        FailingAllocations::FailAfter(granted);
        result = LoadDocumentFile(set, nullptr, path, &hash);
        FailingAllocations::Stop();
        if (result.isEmpty()) {
            QVERIFY(granted > 100);
            QCOMPARE(Describe(set), Describe(original));
            break;
        }
        QVERIFY2(result == QLatin1String("Out of memory"),
                 qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(result)));
    }
}

// Memory running out at any allocation of a save gives a text and leaves the file as it was.
void TestDocumentFile::allocationFailuresWhileSaving()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet founders;
    BuildFounders(founders, 3);
    QVERIFY(SaveDocumentFile(founders, nullptr, path, CViewSettingsHash()).isEmpty());
    const QByteArray before = FileBytes(path);
    CRecordSet set;
    BuildSmallSet(set, false);
    const CViewSettingsHash hash = SampleViewSettings();
    for (long granted = 0;; ++granted) {
        QString result = QStringLiteral("not run");
        FailingAllocations::FailAfter(granted);
        result = SaveDocumentFile(set, nullptr, path, hash);
        FailingAllocations::Stop();
        if (result.isEmpty())
            break;
        QVERIFY2(result == QLatin1String("Out of memory"),
                 qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(result)));
        QCOMPARE(FileBytes(path), before);
        // Qt's save file names its temporary file only as it commits, and its destructor, short of memory
        // too, leaves a file so named behind when memory runs out in between: a copy beside the document.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            QVERIFY2(name == QLatin1String("herd.brw")
                         || QRegularExpression(QStringLiteral("^herd\\.brw\\.\\w{6}$")).match(name).hasMatch(),
                     qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(name)));
        }
    }
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).isEmpty());
    QCOMPARE(Describe(loaded), Describe(set));
}

// The threads that write the record blocks run short of memory from any of their allocations on, their very
// first included: the save says so and leaves the file as it was, and with enough memory it saves.
void TestDocumentFile::recordWriterThreadsShortOfMemory()
{
    if (QThread::idealThreadCount() < 2)
        QSKIP("the record blocks are written on threads only where there are two cores");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet founders;
    BuildFounders(founders, 3);
    QVERIFY(SaveDocumentFile(founders, nullptr, path, CViewSettingsHash()).isEmpty());
    const QByteArray before = FileBytes(path);
    // Three blocks of records, well within one piece of the compressor: the writers are the only threads.
    CRecordSet set;
    BuildFounders(set, 10000);
    for (long granted = 0;; ++granted) {
        CmnSetThreadStartFailureForTest(-1);
        CmnSetStartedThreadHookForTest(&FailingAllocations::ArmThisThread);
        FailingAllocations::FailInArmedThreadsAfter(granted);
        const QString result = SaveDocumentFile(set, nullptr, path, CViewSettingsHash());
        FailingAllocations::Stop();
        CmnSetStartedThreadHookForTest(nullptr);
        QVERIFY2(CmnThreadStartsForTest() >= 2, "the blocks were written on threads");
        if (result.isEmpty())
            break;
        QVERIFY2(result == QLatin1String("Out of memory"),
                 qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(result)));
        QCOMPARE(FileBytes(path), before);
    }
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).isEmpty());
    QCOMPARE(Describe(loaded), Describe(set));
}

void TestDocumentFile::fullDisk_data()
{
    QTest::addColumn<int>("pagesShort");
    QTest::newRow("half the document") << -2;
    QTest::newRow("a page short") << 1;
}

// A save onto a full disk says so, whichever layer met the full disk, and keeps the previous version.
void TestDocumentFile::fullDisk()
{
    QFETCH(int, pagesShort);
    QTemporaryDir sizing;
    QVERIFY(sizing.isValid());
    constexpr qint64 kPage = 4096;
    FullDiskDocuments documents;
    SetUpFullDisk(documents, [](CRecordSet& big) { BuildFounders(big, 20000); },
                  sizing.filePath(QStringLiteral("small.brw")), sizing.filePath(QStringLiteral("big.brw")), kPage,
                  pagesShort);
    if (QTest::currentTestFailed())
        return;
    const qint64 pages = documents.smallUnits + documents.bigRoom;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CmnScratchMount disk(dir.path(), "size=" + QByteArray::number(pages * kPage));
    if (!disk.IsMounted()) {
        // No file system of its own: a device that is always full shows the same words.
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("neither a file system of its own nor /dev/full");
        QVERIFY(full.write(QByteArray(65536, 'x')) < 0);
        QCOMPARE(CmnSaveFailureText(path, true, full), DiskFullText(path));
        return;
    }
    QVERIFY(SaveDocumentFile(documents.small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    QCOMPARE(SaveDocumentFile(documents.big, nullptr, path, CViewSettingsHash()), DiskFullText(path));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
    // A new file on the full disk: there is no previous version to keep.
    const QString other = dir.filePath(QStringLiteral("other.brw"));
    QCOMPARE(SaveDocumentFile(documents.big, nullptr, other, CViewSettingsHash()),
             QStringLiteral("The disk is full: %1 was not saved.").arg(other));
    QVERIFY(!QFile::exists(other));
}

void TestDocumentFile::readOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    // As root only a read-only file system refuses the write; otherwise the folder's permissions do.
    CmnScratchMount disk(dir.path(), "size=1m");
    QVERIFY(SaveDocumentFile(set, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    if (disk.IsMounted())
        QVERIFY(disk.RemountReadOnly());
    else if (::geteuid() == 0)
        QSKIP("as root without a file system of its own, no folder refuses a write");
    else
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString result = SaveDocumentFile(set, nullptr, path, CViewSettingsHash());
    if (!disk.IsMounted())
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(result, QStringLiteral("%1 is read-only: %2 was not saved; the previous version is unchanged.")
                         .arg(dir.path(), path));
    QCOMPARE(FileBytes(path), before);
}

void TestDocumentFile::notAFile_data()
{
    QTest::addColumn<ENotAFile>("notAFile");
    for (const auto& kind : NotAFileKinds())
        QTest::newRow(kind.second) << kind.first;
}

// A FIFO, a device or a folder named like a document is refused at once, and stays as it was: opening a FIFO
// would wait for a writer, and saving would replace it.
void TestDocumentFile::notAFile()
{
    QFETCH(ENotAFile, notAFile);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("taken.brw"));
    MAKE_NOT_A_FILE(notAFile, path);
    CRecordSet set;
    BuildSmallSet(set, false);
    const QString expected = QStringLiteral("%1 is not a file").arg(path);
    CRecordSet loaded;
    QCOMPARE(LoadDocumentFile(loaded, nullptr, path, nullptr), expected);
    QCOMPARE(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()), expected);
    QVERIFY2(IsStillNotAFile(notAFile, path), "replaced");
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"taken.brw"});
}

QTEST_GUILESS_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"

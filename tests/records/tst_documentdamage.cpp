// Damaged and hostile documents: corrupt contents, every truncation, random byte flips, damaged compressed files
// and lengths made hostile, which load as an error text, or as a record set that holds together, and never
// allocate what a length claims.

#include "DocumentFileTestFixture.h"

#include "FailingAllocations.h"

class TestDocumentDamage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void corruptDocuments_data();
    void corruptDocuments();
    void everyTruncation();
    void randomByteFlips();
    void damagedCompressedFile();
    void hostileDocuments_data();
    void hostileDocuments();
    void hostileCompressedFiles_data();
    void hostileCompressedFiles();
};

void TestDocumentDamage::initTestCase()
{
    CmnGetAppInfo()->SetProductName(QStringLiteral("Brindlow"));
}

void TestDocumentDamage::corruptDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray good = SmallDocument();
    const QString corrupted = QStringLiteral("File is corrupted");
    const QString invalid =
        QStringLiteral("Invalid file format - file does not appear to be a Brindlow data file");
    QTest::newRow("wrong magic") << Replaced(good, 0, QByteArray::fromHex("87064038")) << invalid;
    QTest::newRow("ends inside the magic") << good.left(3) << invalid;
    QTest::newRow("empty") << QByteArray() << invalid;
    QTest::newRow("version 1") << Replaced(good, 4, QByteArray::fromHex("00000001"))
                               << QStringLiteral("Unsupported file version");
    QTest::newRow("ends after the version") << good.left(8) << corrupted;
    QTest::newRow("truncated in the records") << good.left(good.size() / 2) << corrupted;
    QTest::newRow("huge identifier count") << HugeIdCountDocument() << corrupted;
    QTest::newRow("wrong end marker") << Replaced(good, good.size() - 4, QByteArray::fromHex("5329FDE4")) << corrupted;
    QTest::newRow("trailing end marker missing") << good.left(good.size() - 4) << corrupted;

    // A definition's value type beyond the known types.
    QByteArray codeAndType;
    QDataStream(&codeAndType, QIODevice::WriteOnly) << kOddTypeCode << quint8(PropertyTypeInt32);
    const int typeAt = good.indexOf(codeAndType) + 4;
    QVERIFY(typeAt > 4);
    QTest::newRow("value type 11") << Replaced(good, typeAt, QByteArray(1, 11)) << corrupted;
    QTest::newRow("value type 10 changes the layout") << Replaced(good, typeAt, QByteArray(1, 10)) << corrupted;

    // The first section tag: the family table follows the two flag bytes.
    QByteArray sectionStart;
    QDataStream(&sectionStart, QIODevice::WriteOnly) << quint8(1) << quint8(1) << quint8(0x81) << quint8(0)
                                                     << quint32(1);
    const int sectionAt = good.indexOf(sectionStart);
    QVERIFY(sectionAt > 0);
    QTest::newRow("huge definition count") << Replaced(good, sectionAt + 4, QByteArray::fromHex("7fffffff"))
                                           << corrupted;
    QTest::newRow("section version 1") << Replaced(good, sectionAt + 3, QByteArray(1, 1)) << corrupted;

    // Record sets that disagree with themselves, written as they are.
    for (const CDamage& damage : Damages()) {
        CRecordSet set;
        BuildSmallSet(set, false);
        damage.apply(set);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(SaveRecordSetUnchecked(set, &buffer, SampleViewSettings()).isEmpty());
        QTest::newRow(damage.name) << buffer.data() << corrupted;
    }
}

void TestDocumentDamage::corruptDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    CRecordSet set;
    QCOMPARE(LoadFromBytes(set, bytes), message);
}

void TestDocumentDamage::everyTruncation()
{
    const QByteArray good = SmallDocument(true);
    for (int size = 0; size < good.size(); ++size) {
        CRecordSet set;
        const QString result = LoadFromBytes(set, good.left(size));
        QVERIFY2(!result.isEmpty(), qPrintable(QStringLiteral("loaded at size %1").arg(size)));
    }
}

void TestDocumentDamage::randomByteFlips()
{
    const QByteArray good = SmallDocument();
    QRandomGenerator random(20261212);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int flips = 1 + int(random.bounded(3));
        for (int i = 0; i < flips; ++i) {
            const int at = int(random.bounded(bytes.size()));
            bytes[at] = char(bytes.at(at) ^ char(1 + random.bounded(255)));
        }
        CRecordSet set;
        CViewSettingsHash hash;
        if (!LoadFromBytes(set, bytes, &hash).isEmpty())
            continue;
        // What loads is a consistent record set that saves and loads again.
        ++loaded;
        const QByteArray again = SaveToBytes(set, hash);
        CRecordSet reloaded;
        QVERIFY(LoadFromBytes(reloaded, again).isEmpty());
        QCOMPARE(Describe(reloaded), Describe(set));
    }
    QVERIFY(loaded < 3000);
}

void TestDocumentDamage::damagedCompressedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    QVERIFY(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    const QByteArray good = FileBytes(path);
    // A damaged checksum at the end of the zlib stream, then a stream cut short of it.
    for (const QByteArray& bytes : {Replaced(good, good.size() - 1, QByteArray(1, char(good.at(good.size() - 1) ^ 1))),
                                    good.left(good.size() - 2)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        CRecordSet loaded;
        QCOMPARE(LoadDocumentFile(loaded, nullptr, path, nullptr), QStringLiteral("File is corrupted"));
    }
    // A file of another kind is not a zlib stream at all.
    QFile text(path);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("id,sire,dam\n1,0,0\n");
    text.close();
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).startsWith(QLatin1String("Invalid file format")));
}

void TestDocumentDamage::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("memoryLimit");
    QTest::addColumn<QString>("message");
    const QByteArray good = SmallDocument();
    const QString corrupted = QStringLiteral("File is corrupted");
    constexpr quint32 kGigabyte = 1u << 30;
    // A length far beyond what the rest of the stream holds is refused before anything is allocated for it.
    QTest::newRow("header text") << WithTextLength(good, QStringLiteral("Herd \u00e9t\u00e9"), kGigabyte)
                                 << quint64(0) << corrupted;
    QTest::newRow("heading") << WithTextLength(good, QStringLiteral("Column 3"), kGigabyte) << quint64(0) << corrupted;
    QTest::newRow("value name") << WithTextLength(good, QStringLiteral("Alpha"), kGigabyte) << quint64(0) << corrupted;
    QTest::newRow("identifier") << WithTextLength(good, QStringLiteral("ID4"), kGigabyte) << quint64(0) << corrupted;
    QTest::newRow("record text") << WithTextLength(good, QStringLiteral("tex\u00e4t"), kGigabyte) << quint64(0)
                                 << corrupted;
    QTest::newRow("view-settings key") << WithTextLength(good, QStringLiteral("GENERAL"), kGigabyte) << quint64(0)
                                       << corrupted;
    QTest::newRow("view-settings block") << WithValueLength(good, QStringLiteral("TAGS_INDIVIDUAL"), kGigabyte)
                                         << quint64(0) << corrupted;
    QTest::newRow("identifier count") << HugeIdCountDocument() << quint64(0) << corrupted;

    // What the stream does hold is charged to the memory the load may take: texts, lists, blocks, records.
    CRecordSet longHeader;
    BuildSmallSet(longHeader, false);
    longHeader.SetHeaderText(QString(1 << 20, QLatin1Char('h')));
    QTest::newRow("header text beyond the memory") << SaveToBytes(longHeader) << quint64(1 << 20)
                                                   << QStringLiteral("Out of memory");
    QTest::newRow("header text within the memory") << SaveToBytes(longHeader) << quint64(4 << 20) << QString();
    CViewSettingsHash bigBlock = SampleViewSettings();
    bigBlock.insert(QStringLiteral("BLOCK"), QByteArray(1 << 20, 'b'));
    CRecordSet small;
    BuildSmallSet(small, false);
    QTest::newRow("view-settings block beyond the memory") << SaveToBytes(small, bigBlock) << quint64(1 << 20)
                                                           << QStringLiteral("Out of memory");
    CRecordSet pedigree;
    BuildFounders(pedigree, 3000);
    QTest::newRow("identifiers beyond the memory") << SaveToBytes(pedigree) << quint64(64 << 10)
                                                   << QStringLiteral("Out of memory");
}

// A hostile document is refused with a clear text and allocates little on the way.
void TestDocumentDamage::hostileDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, memoryLimit);
    QFETCH(QString, message);
    QVERIFY(!bytes.isEmpty());
    CRecordSet set;
    FailingAllocations::ResetLargest();
    const QString result = LoadFromBytes(set, bytes, nullptr, nullptr, memoryLimit);
    const std::size_t largest = FailingAllocations::largest;
    QCOMPARE(result, message);
    if (!message.isEmpty())
        QVERIFY2(largest < 256 * 1024, qPrintable(QString::number(largest)));
}

void TestDocumentDamage::hostileCompressedFiles_data()
{
    QTest::addColumn<quint32>("declared");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QString>("message");
    // A file of a kilobyte or two inflates to at most a few megabytes.
    QTest::newRow("more than the file can inflate to") << quint32(1u << 30) << 0 << QStringLiteral("File is corrupted");
    // A file of a quarter megabyte could inflate to 170 MB, but may load no more than 160 MB.
    QTest::newRow("more than a file of its size may take") << quint32(170u << 20) << (256 << 10)
                                                           << QStringLiteral("Out of memory");
}

void TestDocumentDamage::hostileCompressedFiles()
{
    QFETCH(quint32, declared);
    QFETCH(int, padding);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hostile.brw"));
    WriteHugeHeaderFile(path, declared, padding);
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    CRecordSet set;
    FailingAllocations::ResetLargest();
    QCOMPARE(LoadDocumentFile(set, nullptr, path, nullptr), message);
    QVERIFY(FailingAllocations::largest < 1024 * 1024);
}

QTEST_GUILESS_MAIN(TestDocumentDamage)
#include "tst_documentdamage.moc"

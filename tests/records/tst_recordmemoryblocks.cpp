#include "Record.h"
#include "RecordListStore.h"
#include "RecordMemoryBlocks.h"
#include "RecordPropertyTable.h"

#include <QtTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include <sys/mman.h>

class TestRecordMemoryBlocks : public QObject
{
    Q_OBJECT

private slots:
    void recordsShareBlocks();
    void blockGoesBackWithItsLastPiece();
    void blocksMadeAhead();
    void valueBlocksGoBackWhileRecordsLive_data();
    void valueBlocksGoBackWhileRecordsLive();
};

namespace {

constexpr quintptr kBlockBytes = quintptr(2) << 20;

quintptr BlockOf(const void* piece) { return reinterpret_cast<quintptr>(piece) & ~(kBlockBytes - 1); }

// Whether the page at the address is mapped: msync answers ENOMEM for memory that is not.
bool Mapped(quintptr address)
{
    return msync(reinterpret_cast<void*>(address), 4096, MS_ASYNC) == 0 || errno != ENOMEM;
}

} // namespace

// Records made one after another lie side by side in a block, each where its kind's size puts it, and each is
// whole: writing every field of one leaves its neighbours as they were.
void TestRecordMemoryBlocks::recordsShareBlocks()
{
    CRecordListStore lists;
    std::vector<std::unique_ptr<CRecordIndividual>> records;
    for (int i = 0; i < 100; ++i) {
        records.emplace_back(new CRecordIndividual);
        records.back()->SetRecordNumber(i + 1);
        records.back()->SetSireNumber(i);
        lists.SetOffspringList(*records.back(), OffspringAll, {i});
    }
    int sameBlock = 0;
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(reinterpret_cast<quintptr>(records[i].get()) % 8, quintptr(0));
        QCOMPARE(records[i]->RecordNumber(), i + 1);
        QCOMPARE(records[i]->SireNumber(), i);
        QCOMPARE(records[i]->OffspringList(OffspringAll).ToVector(), QVector<qint32>{i});
        if (i > 0 && BlockOf(records[i].get()) == BlockOf(records[i - 1].get())) {
            ++sameBlock;
            // Right behind the one before: records from the C library's heap would lie apart.
            QCOMPARE(reinterpret_cast<quintptr>(records[i].get()) - reinterpret_cast<quintptr>(records[i - 1].get()),
                     quintptr(CRecordMemoryBlocks::PieceBytes(sizeof(CRecordIndividual))));
        }
    }
    // At most one block boundary lies between a hundred records.
    QVERIFY2(sameBlock >= 98, qPrintable(QString::number(sameBlock)));
    // Freed through the base class, with the size of the kind.
    std::unique_ptr<CRecord> record(new CRecordFamily);
    QVERIFY(record);
    record.reset();
}

// The pages of a block go back to the system as soon as its last piece is freed, once pieces are carved from
// another block; those of a block still in use stay.
void TestRecordMemoryBlocks::blockGoesBackWithItsLastPiece()
{
    constexpr std::size_t pieceBytes = CRecordMemoryBlocks::MaxPieceBytes;
    std::vector<quint8*> pieces;
    while (pieces.size() < 2 || BlockOf(pieces.back()) == BlockOf(pieces.front())) {
        quint8* piece = static_cast<quint8*>(CRecordMemoryBlocks::CarveOne(CRecordMemoryBlocks::Values, pieceBytes));
        QVERIFY(piece);
        piece[0] = 1;
        piece[pieceBytes - 1] = 2;
        pieces.push_back(piece);
        QVERIFY(pieces.size() < 2 * kBlockBytes / pieceBytes);
    }
    const quintptr first = BlockOf(pieces.front());
    const quintptr second = BlockOf(pieces.back());
    QVERIFY(Mapped(first));
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        QVERIFY(Mapped(first));
        CRecordMemoryBlocks::Release(pieces[i], pieceBytes);
    }
    QVERIFY(!Mapped(first));
    QVERIFY(Mapped(second));
    QCOMPARE(pieces.back()[pieceBytes - 1], quint8(2));
    CRecordMemoryBlocks::Release(pieces.back(), pieceBytes);
}

// Pieces carved while blocks are made ahead on another thread are whole and apart, and every block goes back once
// its pieces are freed, whether the making ahead stopped before or after.
void TestRecordMemoryBlocks::blocksMadeAhead()
{
    constexpr std::size_t pieceBytes = CRecordMemoryBlocks::MaxPieceBytes;
    constexpr int kBlocks = 12;
    for (const bool stopFirst : {true, false}) {
        auto ahead = std::make_unique<CRecordMemoryBlocks::CAhead>(quint64(4 * kBlocks) * kBlockBytes);
        std::vector<quint8*> pieces;
        std::set<quintptr> blocks;
        while (blocks.size() < kBlocks) {
            quint8* piece = static_cast<quint8*>(CRecordMemoryBlocks::CarveOne(CRecordMemoryBlocks::Values, pieceBytes));
            QVERIFY(piece);
            std::memset(piece, int(pieces.size() % 251), pieceBytes);
            pieces.push_back(piece);
            blocks.insert(BlockOf(piece));
        }
        if (stopFirst)
            ahead.reset();
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            QCOMPARE(pieces[i][0], quint8(i % 251));
            QCOMPARE(pieces[i][pieceBytes - 1], quint8(i % 251));
        }
        const quintptr open = BlockOf(pieces.back());
        for (quint8* piece : pieces)
            CRecordMemoryBlocks::Release(piece, pieceBytes);
        ahead.reset();
        // Every block but the one still carved from went back.
        for (const quintptr block : blocks)
            QCOMPARE(Mapped(block), block == open);
    }
}

void TestRecordMemoryBlocks::valueBlocksGoBackWhileRecordsLive_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("recordBytes");
    QTest::newRow("individuals") << int(RecordTypeIndividual) << int(sizeof(CRecordIndividual));
    QTest::newRow("families") << int(RecordTypeFamily) << int(sizeof(CRecordFamily));
    QTest::newRow("statistics") << int(RecordTypeStats) << int(sizeof(CRecordStats));
}

// Records are read one after another, each with its values; a re-layout then gives up every record's values
// for new ones while the records stay. The blocks of the old values go back to the system, also when values
// and records are of one size; only the block that values of the size are carved from stays for the next.
void TestRecordMemoryBlocks::valueBlocksGoBackWhileRecordsLive()
{
    QFETCH(int, type);
    QFETCH(int, recordBytes);
    // 8-byte values behind a word of states, as many as make the buffer as large as the record.
    CRecordPropertyTable table;
    for (int i = 0; i < (recordBytes - 8) / 8; ++i)
        AddPropertyDefinition(table, quint32(0x400000 + i), PropertyTypeInt64, QString(), 0, 0);
    ComputePropertyLayout(table);
    std::vector<std::unique_ptr<CRecord>> records;
    std::set<quintptr> valueBlocks;
    for (int i = 0; i < 60000; ++i) {
        records.emplace_back(CreateRecordOfType(ERecordType(type)));
        QVERIFY(records.back());
        CRecordPropertyValues& values = records.back()->PropertyValues();
        values.Allocate(&table);
        valueBlocks.insert(BlockOf(values.Buffer()));
    }
    QCOMPARE(CRecordMemoryBlocks::PieceBytes(table.BufferSize()), CRecordMemoryBlocks::PieceBytes(recordBytes));
    QVERIFY(valueBlocks.size() >= 3);
    for (const std::unique_ptr<CRecord>& record : records)
        record->PropertyValues().Free();
    int mapped = 0;
    for (quintptr block : valueBlocks)
        mapped += Mapped(block) ? 1 : 0;
    QVERIFY2(mapped <= 1, qPrintable(QStringLiteral("%1 of %2 blocks").arg(mapped).arg(valueBlocks.size())));
}

QTEST_APPLESS_MAIN(TestRecordMemoryBlocks)
#include "tst_recordmemoryblocks.moc"

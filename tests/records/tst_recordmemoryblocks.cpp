#include "Record.h"
#include "RecordListStore.h"
#include "RecordMemoryBlocks.h"
#include "RecordPropertyTable.h"

#include "CmnAddressSanitizer.h"

#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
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
    void recycledBlocksCarvedAgain();
    void recycledBlocksBounded();
    void recyclingAcrossThreads();
};

namespace {

constexpr quintptr kBlockBytes = quintptr(2) << 20;

quintptr BlockOf(const void* piece) { return reinterpret_cast<quintptr>(piece) & ~(kBlockBytes - 1); }

// Whether the page at the address is mapped: msync answers ENOMEM for memory that is not.
bool Mapped(quintptr address)
{
    return msync(reinterpret_cast<void*>(address), 4096, MS_ASYNC) == 0 || errno != ENOMEM;
}

// Carves pieces of the size until they reach `blocks` blocks besides the one carved from last; the pieces each
// filled with a byte of their own.
std::vector<quint8*> CarveBlocks(CRecordMemoryBlocks::EUse use, std::size_t pieceBytes, std::size_t blocks,
                                 std::set<quintptr>* full)
{
    std::vector<quint8*> pieces;
    std::set<quintptr> seen;
    while (seen.size() <= blocks) {
        auto* piece = static_cast<quint8*>(CRecordMemoryBlocks::CarveOne(use, pieceBytes));
        // Pieces carved twice from one block would never reach the blocks.
        if (!piece || pieces.size() > (blocks + 2) * kBlockBytes / pieceBytes)
            return {};
        std::memset(piece, int(pieces.size() % 251), pieceBytes);
        pieces.push_back(piece);
        seen.insert(BlockOf(piece));
    }
    // The last piece opened a block that is not full.
    seen.erase(BlockOf(pieces.back()));
    *full = seen;
    return pieces;
}

bool Intact(const std::vector<quint8*>& pieces, std::size_t pieceBytes)
{
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (std::size_t k = 0; k < pieceBytes; ++k) {
            if (pieces[i][k] != quint8(i % 251))
                return false;
        }
    }
    return true;
}

void ReleaseAll(const std::vector<quint8*>& pieces, std::size_t pieceBytes)
{
    for (quint8* piece : pieces)
        CRecordMemoryBlocks::Release(piece, pieceBytes);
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

// While a recycling lasts, the blocks emptied stay mapped and pieces of other sizes and uses are carved from them
// before any new block: each piece whole, writable and apart from every other, none lying in two blocks' pieces;
// the blocks kept go back when the recycling ends.
void TestRecordMemoryBlocks::recycledBlocksCarvedAgain()
{
    constexpr std::size_t oldBytes = 4008;
    constexpr std::size_t recordBytes = 1096;
    constexpr std::size_t valueBytes = 2040;
    std::set<quintptr> freed;
    std::vector<quint8*> left;
    {
        const CRecordMemoryBlocks::CRecycling recycling(4 * kBlockBytes);
        std::set<quintptr> oldBlocks;
        const std::vector<quint8*> old = CarveBlocks(CRecordMemoryBlocks::Values, oldBytes, 3, &oldBlocks);
        QVERIFY(!old.empty());
        // The last piece keeps the block it opened.
        ReleaseAll(std::vector<quint8*>(old.begin(), old.end() - 1), oldBytes);
        left.push_back(old.back());
        for (const quintptr block : oldBlocks)
            QVERIFY(Mapped(block));
        // Records and values of new sizes take the kept blocks, one block each, then fresh ones.
        std::set<quintptr> recordBlocks;
        std::set<quintptr> valueBlocks;
        const std::vector<quint8*> records = CarveBlocks(CRecordMemoryBlocks::Records, recordBytes, 1, &recordBlocks);
        const std::vector<quint8*> values = CarveBlocks(CRecordMemoryBlocks::Values, valueBytes, 2, &valueBlocks);
        QVERIFY(!records.empty() && !values.empty());
        std::set<quintptr> reused;
        for (const std::vector<quint8*>* pieces : {&records, &values}) {
            for (const quint8* piece : *pieces) {
                QVERIFY(BlockOf(piece) != BlockOf(old.back()));
                if (oldBlocks.count(BlockOf(piece)))
                    reused.insert(BlockOf(piece));
            }
        }
        QCOMPARE(reused, oldBlocks);
        for (const quintptr block : recordBlocks)
            QVERIFY(!valueBlocks.count(block));
#ifdef CMN_ADDRESS_SANITIZER
        // Only what is carved is open to use: the rest of a recycled block, carved before, is not.
        QVERIFY(oldBlocks.count(BlockOf(records.back())));
        QVERIFY(!__asan_address_is_poisoned(records.back() + recordBytes - 1));
        QVERIFY(__asan_address_is_poisoned(records.back() + recordBytes));
#endif
        QVERIFY(Intact(records, recordBytes));
        QVERIFY(Intact(values, valueBytes));
        freed.insert(recordBlocks.begin(), recordBlocks.end());
        freed.insert(valueBlocks.begin(), valueBlocks.end());
        ReleaseAll(std::vector<quint8*>(records.begin(), records.end() - 1), recordBytes);
        ReleaseAll(std::vector<quint8*>(values.begin(), values.end() - 1), valueBytes);
        left.push_back(records.back());
        left.push_back(values.back());
        for (const quintptr block : oldBlocks)
            QVERIFY(Mapped(block));
    }
    for (const quintptr block : freed)
        QVERIFY(!Mapped(block));
    CRecordMemoryBlocks::Release(left[0], oldBytes);
    CRecordMemoryBlocks::Release(left[1], recordBytes);
    CRecordMemoryBlocks::Release(left[2], valueBytes);
}

// The blocks kept are at most as many as the recyclings living allow, each rounded down to whole blocks; as one
// ends, those beyond what the others allow go back, and the rest with the last.
void TestRecordMemoryBlocks::recycledBlocksBounded()
{
    constexpr std::size_t pieceBytes = 3000;
    auto outer = std::make_unique<CRecordMemoryBlocks::CRecycling>(kBlockBytes + kBlockBytes / 2);
    auto inner = std::make_unique<CRecordMemoryBlocks::CRecycling>(2 * kBlockBytes);
    std::set<quintptr> blocks;
    const std::vector<quint8*> pieces = CarveBlocks(CRecordMemoryBlocks::Values, pieceBytes, 6, &blocks);
    QVERIFY(!pieces.empty());
    ReleaseAll(std::vector<quint8*>(pieces.begin(), pieces.end() - 1), pieceBytes);
    const auto mapped = [&blocks] {
        int count = 0;
        for (const quintptr block : blocks)
            count += Mapped(block) ? 1 : 0;
        return count;
    };
    QCOMPARE(mapped(), 3);
    inner.reset();
    QCOMPARE(mapped(), 1);
    outer.reset();
    QCOMPARE(mapped(), 0);
    CRecordMemoryBlocks::Release(pieces.back(), pieceBytes);
}

// Threads carve, fill, check and free pieces of their own and shared sizes while blocks are kept and carved
// again among them: no piece is handed out twice or overlaps another, and every block goes back at the end.
void TestRecordMemoryBlocks::recyclingAcrossThreads()
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    constexpr int kPieces = 1500;
    std::atomic<bool> failed{false};
    std::set<quintptr> used[kThreads];
    {
        const CRecordMemoryBlocks::CRecycling recycling(3 * kBlockBytes);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t, &failed, &used] {
                // Two threads share a size, two have sizes of their own.
                const std::size_t pieceBytes = t < 2 ? 2048 : 1024 + 512 * std::size_t(t);
                const auto use = t % 2 ? CRecordMemoryBlocks::Records : CRecordMemoryBlocks::Values;
                const quint8 mark = quint8(0x40 + t);
                for (int round = 0; round < kRounds && !failed; ++round) {
                    std::vector<quint8*> pieces;
                    for (int i = 0; i < kPieces; ++i) {
                        auto* piece = static_cast<quint8*>(CRecordMemoryBlocks::CarveOne(use, pieceBytes));
                        if (!piece) {
                            failed = true;
                            break;
                        }
                        std::memset(piece, mark, pieceBytes);
                        pieces.push_back(piece);
                        used[t].insert(BlockOf(piece));
                    }
                    for (quint8* piece : pieces) {
                        if (piece[0] != mark || piece[pieceBytes / 2] != mark || piece[pieceBytes - 1] != mark)
                            failed = true;
                        CRecordMemoryBlocks::Release(piece, pieceBytes);
                    }
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }
    QVERIFY(!failed);
    // All pieces are freed: only the blocks still carved from, one per use and size, stay.
    std::set<quintptr> all;
    for (const std::set<quintptr>& blocks : used)
        all.insert(blocks.begin(), blocks.end());
    int mapped = 0;
    for (const quintptr block : all)
        mapped += Mapped(block) ? 1 : 0;
    QVERIFY2(mapped <= 3, qPrintable(QString::number(mapped)));
}

QTEST_APPLESS_MAIN(TestRecordMemoryBlocks)
#include "tst_recordmemoryblocks.moc"

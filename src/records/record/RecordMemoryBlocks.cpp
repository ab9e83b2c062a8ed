#include "RecordMemoryBlocks.h"

#include "CmnAddressSanitizer.h"
#include "CmnSystemMemory.h"
#include "CmnThreadStart.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t BlockBytes = std::size_t(2) << 20;
// The blocks made ahead: at first a few, later up to half of those already taken and at most many more. With
// only a few, a loaded machine kept the thread making them off a core long enough for the reader of a million
// records to fault in a quarter of its blocks itself; bound by those taken, a hostile document that declares
// millions of records and holds few makes no more ahead than before.
constexpr std::size_t kFirstStockBlocks = 4;
constexpr std::size_t kMaxStockBlocks = 16;
constexpr quint64 kAheadBlocksWorthAThread = 16;

// The head of a block, at its start. Its users are the pieces carved from it that are still in use, plus one
// while it is the block that pieces of its size are carved from.
struct alignas(64) CMemoryBlock
{
    std::atomic<int> users{1};
    std::size_t carved = sizeof(CMemoryBlock);
    // The next emptied block kept for carving again: kept blocks are listed without allocating, which a piece
    // freed by operator delete could not do.
    CMemoryBlock* nextKept = nullptr;
};

// A new block; null when the system has no memory for it.
CMemoryBlock* MapBlock()
{
    void* address = CmnMapAlignedBlock(BlockBytes);
    if (!address)
        return nullptr;
    auto* block = new (address) CMemoryBlock;
    // The sanitizer sees a piece only once carved and until freed.
    CmnPoisonMemory(reinterpret_cast<char*>(block) + sizeof(CMemoryBlock), BlockBytes - sizeof(CMemoryBlock));
    return block;
}

// Drops a user of the block; true when it was the last, the block then empty.
bool DropUser(CMemoryBlock* block)
{
    return block->users.fetch_sub(1, std::memory_order_acq_rel) == 1;
}

void UnmapBlock(CMemoryBlock* block)
{
    block->~CMemoryBlock();
    CmnUnpoisonMemory(block, BlockBytes);
    CmnUnmapAlignedBlock(block, BlockBytes);
}

CMemoryBlock* BlockOfPiece(const void* piece)
{
    return reinterpret_cast<CMemoryBlock*>(reinterpret_cast<quintptr>(piece) & ~quintptr(BlockBytes - 1));
}

// The blocks that pieces are being carved from, one per use and piece size.
class CBlocks
{
public:
    int Carve(CRecordMemoryBlocks::EUse use, std::size_t pieceBytes, int count, quint8** pieces)
    {
        const std::lock_guard<std::mutex> locker(mutex);
        CMemoryBlock*& open = blocks[use][pieceBytes / 8];
        for (int i = 0; i < count; ++i) {
            // Every piece carved from the block was freed again: it is carved afresh.
            if (open && open->users.load(std::memory_order_acquire) == 1)
                open->carved = sizeof(CMemoryBlock);
            if (open && open->carved + pieceBytes > BlockBytes) {
                if (DropUser(open) && !KeepLocked(open))
                    UnmapBlock(open);
                open = nullptr;
            }
            if (!open)
                open = TakeBlock();
            if (!open)
                return i;
            pieces[i] = reinterpret_cast<quint8*>(open) + open->carved;
            CmnUnpoisonMemory(pieces[i], pieceBytes);
            open->carved += pieceBytes;
            open->users.fetch_add(1, std::memory_order_relaxed);
        }
        return count;
    }

    // The thread of a CAhead: makes up to count blocks, a few ahead of those taken, until stopped.
    void MakeAhead(quint64 count, const bool& stop)
    {
        for (quint64 made = 0; made < count; ++made) {
            {
                std::unique_lock<std::mutex> locker(mutex);
                stockTaken.wait(locker, [this, &stop, made] {
                    const std::size_t taken = made > stock.size() ? std::size_t(made) - stock.size() : 0;
                    return stop || stock.size() < qBound(kFirstStockBlocks, taken / 2, kMaxStockBlocks);
                });
                if (stop)
                    return;
            }
            // Faulted in here, out of the lock.
            CMemoryBlock* block = MapBlock();
            if (!block)
                return;
            const std::lock_guard<std::mutex> locker(mutex);
            stock.push_back(block);
        }
    }

    void StartAhead() { const std::lock_guard<std::mutex> locker(mutex); ++aheads; }

    void StopAhead(bool& stop, std::thread& thread)
    {
        {
            const std::lock_guard<std::mutex> locker(mutex);
            stop = true;
        }
        stockTaken.notify_all();
        if (thread.joinable())
            thread.join();
        std::vector<CMemoryBlock*> left;
        {
            const std::lock_guard<std::mutex> locker(mutex);
            if (--aheads == 0)
                left.swap(stock);
        }
        for (CMemoryBlock* block : left)
            Release(block);
    }

    // Drops a user of the block: once empty it is kept for carving again or goes back to the system.
    void Release(CMemoryBlock* block)
    {
        if (!DropUser(block))
            return;
        {
            const std::lock_guard<std::mutex> locker(mutex);
            if (KeepLocked(block))
                return;
        }
        UnmapBlock(block);
    }

    void StartRecycling(quint64 bytes)
    {
        const std::lock_guard<std::mutex> locker(mutex);
        keptBound += bytes;
    }

    // Gives back the kept blocks beyond what the recyclings still living allow.
    void StopRecycling(quint64 bytes)
    {
        CMemoryBlock* beyond = nullptr;
        {
            const std::lock_guard<std::mutex> locker(mutex);
            keptBound -= bytes;
            while (kept && keptBytes > keptBound) {
                CMemoryBlock* block = kept;
                kept = block->nextKept;
                keptBytes -= BlockBytes;
                block->nextKept = beyond;
                beyond = block;
            }
        }
        while (beyond) {
            CMemoryBlock* block = beyond;
            beyond = block->nextKept;
            UnmapBlock(block);
        }
    }

private:
    // Under the lock: keeps an emptied block while a recycling allows it; false when it must go back.
    bool KeepLocked(CMemoryBlock* block)
    {
        if (keptBytes + BlockBytes > keptBound)
            return false;
        // Every piece was poisoned as it was freed; the whole block again, in case.
        CmnPoisonMemory(reinterpret_cast<char*>(block) + sizeof(CMemoryBlock), BlockBytes - sizeof(CMemoryBlock));
        block->nextKept = kept;
        kept = block;
        keptBytes += BlockBytes;
        return true;
    }

    // Under the lock: an emptied block kept, else one made ahead, else a new one. A kept block holds what its
    // pieces last held: only fresh blocks read as zeros.
    CMemoryBlock* TakeBlock()
    {
        if (kept) {
            CMemoryBlock* block = kept;
            kept = block->nextKept;
            keptBytes -= BlockBytes;
            block->nextKept = nullptr;
            block->carved = sizeof(CMemoryBlock);
            block->users.store(1, std::memory_order_relaxed);
            return block;
        }
        if (stock.empty())
            return MapBlock();
        CMemoryBlock* block = stock.back();
        stock.pop_back();
        stockTaken.notify_all();
        return block;
    }

    std::mutex mutex;
    CMemoryBlock* blocks[2][CRecordMemoryBlocks::MaxPieceBytes / 8 + 1] = {};
    // Blocks made ahead and not taken yet, and the CAheads making them.
    std::vector<CMemoryBlock*> stock;
    std::condition_variable stockTaken;
    int aheads = 0;
    // Emptied blocks kept for carving again, their bytes, and the bytes that the recyclings living allow.
    CMemoryBlock* kept = nullptr;
    quint64 keptBytes = 0;
    quint64 keptBound = 0;
};

CBlocks& Blocks()
{
    // Never destroyed: records of static record sets may be freed after it would be.
    static CBlocks* blocks = new CBlocks;
    return *blocks;
}

} // namespace

int CRecordMemoryBlocks::Carve(EUse use, std::size_t pieceBytes, int count, quint8** pieces)
{
    return Blocks().Carve(use, pieceBytes, count, pieces);
}

void* CRecordMemoryBlocks::CarveOne(EUse use, std::size_t pieceBytes)
{
    quint8* piece = nullptr;
    return Blocks().Carve(use, pieceBytes, 1, &piece) == 1 ? piece : nullptr;
}

void CRecordMemoryBlocks::Release(void* piece, std::size_t pieceBytes)
{
    CmnPoisonMemory(piece, pieceBytes);
    Blocks().Release(BlockOfPiece(piece));
}

CRecordMemoryBlocks::CAhead::CAhead(quint64 bytes)
{
    const quint64 count = bytes / BlockBytes + 1;
    if (count < kAheadBlocksWorthAThread)
        return;
    Blocks().StartAhead();
    // Without the thread the blocks are made as they are carved.
    if (!CmnStartThread(thread, [this, count] { Blocks().MakeAhead(count, stop); }))
        Blocks().StopAhead(stop, thread);
}

CRecordMemoryBlocks::CAhead::~CAhead()
{
    if (thread.joinable())
        Blocks().StopAhead(stop, thread);
}

CRecordMemoryBlocks::CRecycling::CRecycling(quint64 bytes) : bytes(bytes / BlockBytes * BlockBytes)
{
    Blocks().StartRecycling(this->bytes);
}

CRecordMemoryBlocks::CRecycling::~CRecycling()
{
    Blocks().StopRecycling(bytes);
}

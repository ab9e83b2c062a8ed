#include "RecordMemoryBlocks.h"

#include "CmnAddressSanitizer.h"
#include "CmnSystemMemory.h"

#include <atomic>
#include <mutex>
#include <new>

namespace {

constexpr std::size_t BlockBytes = std::size_t(2) << 20;

// The head of a block, at its start. Its users are the pieces carved from it that are still in use, plus one
// while it is the block that pieces of its size are carved from.
struct alignas(64) CMemoryBlock
{
    std::atomic<int> users{1};
    std::size_t carved = sizeof(CMemoryBlock);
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

void ReleaseBlock(CMemoryBlock* block)
{
    if (block->users.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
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
                ReleaseBlock(open);
                open = nullptr;
            }
            if (!open)
                open = MapBlock();
            if (!open)
                return i;
            pieces[i] = reinterpret_cast<quint8*>(open) + open->carved;
            CmnUnpoisonMemory(pieces[i], pieceBytes);
            open->carved += pieceBytes;
            open->users.fetch_add(1, std::memory_order_relaxed);
        }
        return count;
    }

private:
    std::mutex mutex;
    CMemoryBlock* blocks[2][CRecordMemoryBlocks::MaxPieceBytes / 8 + 1] = {};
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
    ReleaseBlock(BlockOfPiece(piece));
}

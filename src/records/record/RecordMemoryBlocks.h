#pragma once

#include <QtGlobal>

#include <cstddef>
#include <thread>

// The small allocations that every record of a document makes, its object and its value buffer, carved in turn
// from blocks of one huge page mapped from the system, each aligned to its size so that a piece finds its
// block's head by its address alone. A block goes back to the system when its last piece is freed, unless a
// CRecycling keeps it for carving again: a million records are made and given up in a few hundred calls instead
// of millions of small allocations that would stay resident, scattered between live ones, and leave the C
// library millions of blocks to sort at some later allocation; and the system faults a block in at once instead
// of page by page. Records and value buffers have blocks of their own: the buffers that a re-layout gives up
// would otherwise stay in blocks kept by the records made beside them. Thread-safe: records are made by loading
// and import threads as well as the GUI thread; a piece is freed without the lock.
class CRecordMemoryBlocks
{
public:
    // The largest piece carved from a block: few larger ones would fit.
    static constexpr std::size_t MaxPieceBytes = 4096;
    // What a piece holds.
    enum EUse { Records, Values };

    // The size of the pieces that hold the bytes: a multiple of 8, so that each piece is 8-byte aligned.
    static constexpr std::size_t PieceBytes(std::size_t bytes)
    {
        return (qMax<std::size_t>(bytes, 1) + 7) & ~std::size_t(7);
    }

    // What an allocation of the bytes takes of the blocks: its piece, or nothing when it is too large to be carved.
    static constexpr std::size_t CarvedBytes(std::size_t bytes)
    {
        return PieceBytes(bytes) <= MaxPieceBytes ? PieceBytes(bytes) : 0;
    }

    // Carves up to count pieces of the size (PieceBytes of some size, at most MaxPieceBytes); fewer only when no
    // block can be mapped. Returns the number carved.
    static int Carve(EUse use, std::size_t pieceBytes, int count, quint8** pieces);
    // One piece, or null when no block can be mapped.
    static void* CarveOne(EUse use, std::size_t pieceBytes);
    // Gives a carved piece of the size back.
    static void Release(void* piece, std::size_t pieceBytes);

    // Maps and faults in blocks on a thread of its own, a few ahead of those that pieces are carved from, until
    // blocks for about the bytes were made or it is destroyed; the blocks not taken by then go back. A million
    // records carved from fresh blocks spent a fifth of their reading in clearing the blocks' huge pages: now
    // another core clears them meanwhile. Too few bytes to be worth a thread, or without one, it does nothing.
    class CAhead
    {
    public:
        explicit CAhead(quint64 bytes);
        ~CAhead();
        CAhead(const CAhead&) = delete;
        CAhead& operator=(const CAhead&) = delete;

    private:
        std::thread thread;
        // Under the blocks' lock.
        bool stop = false;
    };

    // While one lives, the blocks that empty are kept, up to about the bytes of all that live, and pieces are
    // carved from them before new blocks are mapped; the blocks kept beyond what those still living allow go
    // back to the system as one ends. The first touch of a fresh block's pages costs a virtual machine far more
    // than filling them: a re-layout that frees one kind's old values and then makes another kind's new ones
    // reuses the pages instead. Pieces from a kept block hold what they last held.
    class CRecycling
    {
    public:
        explicit CRecycling(quint64 bytes);
        ~CRecycling();
        CRecycling(const CRecycling&) = delete;
        CRecycling& operator=(const CRecycling&) = delete;

    private:
        const quint64 bytes;
    };
};

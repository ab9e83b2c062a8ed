#include "WorkObjectBlocks.h"

#include "CmnAddressSanitizer.h"

#include <cstdlib>

namespace {

// Spare blocks are kept in classes of 16 bytes up to SizeClasses * 16 bytes; larger objects come from malloc each
// time.
constexpr std::size_t Granule = 16;
constexpr int SizeClasses = 24;

struct CSpareBlock
{
    CSpareBlock* next;
};

// Trivially destructible, so that it is still there for objects deleted after the thread's cleanup ran (the main
// thread's, at exit): those go straight back to malloc.
struct CSpareLists
{
    CSpareBlock* heads[SizeClasses];
    int counts[SizeClasses];
    bool closed;
};
thread_local CSpareLists spareLists = {};

// A spare block stays poisoned but for its link, so that a state or step used after its deletion is still caught.
void PoisonSpare(CSpareBlock* block, std::size_t bytes)
{
    CmnPoisonMemory(reinterpret_cast<char*>(block) + sizeof(CSpareBlock), bytes - sizeof(CSpareBlock));
}
void UnpoisonSpare(CSpareBlock* block, std::size_t bytes)
{
    CmnUnpoisonMemory(block, bytes);
}

std::size_t ClassBytes(int sizeClass)
{
    return std::size_t(sizeClass + 1) * Granule;
}

// Gives the thread's spare blocks back to malloc when the thread ends.
struct CSpareListsCleanup
{
    ~CSpareListsCleanup()
    {
        for (int k = 0; k < SizeClasses; ++k) {
            while (CSpareBlock* block = spareLists.heads[k]) {
                UnpoisonSpare(block, ClassBytes(k));
                spareLists.heads[k] = block->next;
                std::free(block);
            }
            spareLists.counts[k] = 0;
        }
        spareLists.closed = true;
    }
};
thread_local CSpareListsCleanup spareListsCleanup;

int SizeClassOf(std::size_t size)
{
    return size <= Granule ? 0 : int((size - 1) / Granule);
}

} // namespace

void* CWorkObjectBlocks::Allocate(std::size_t size) noexcept
{
    const int k = SizeClassOf(size);
    if (k >= SizeClasses)
        return std::malloc(size);
    CSpareLists& lists = spareLists;
    if (CSpareBlock* block = lists.heads[k]) {
        UnpoisonSpare(block, ClassBytes(k));
        lists.heads[k] = block->next;
        --lists.counts[k];
        return block;
    }
    return std::malloc(ClassBytes(k));
}

void CWorkObjectBlocks::Free(void* block, std::size_t size) noexcept
{
    if (!block)
        return;
    const int k = SizeClassOf(size);
    CSpareLists& lists = spareLists;
    if (k >= SizeClasses || lists.closed || lists.counts[k] >= MaxSparePerClass) {
        std::free(block);
        return;
    }
    // Named where blocks are kept, so that the thread's cleanup is made, and runs when the thread ends, also on a
    // thread that only frees.
    static_cast<void>(&spareListsCleanup);
    auto* spare = static_cast<CSpareBlock*>(block);
    spare->next = lists.heads[k];
    lists.heads[k] = spare;
    ++lists.counts[k];
    PoisonSpare(spare, ClassBytes(k));
}

int CWorkObjectBlocks::SpareCount() noexcept
{
    int count = 0;
    for (int k = 0; k < SizeClasses; ++k)
        count += spareLists.counts[k];
    return count;
}

void* CWorkBlockObject::operator new(std::size_t size)
{
    if (void* block = CWorkObjectBlocks::Allocate(size))
        return block;
    throw std::bad_alloc();
}

void* CWorkBlockObject::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CWorkObjectBlocks::Allocate(size);
}

void CWorkBlockObject::operator delete(void* object, std::size_t size) noexcept
{
    CWorkObjectBlocks::Free(object, size);
}

void CWorkBlockObject::operator delete(void* object, const std::nothrow_t&) noexcept
{
    // Every block comes from malloc.
    std::free(object);
}

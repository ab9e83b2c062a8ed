#pragma once

#include "CmnSystemMemory.h"

#include <QtGlobal>

#include <limits>
#include <new>
#include <type_traits>
#include <utility>

// An array of plain elements for work arrays that may grow large, in memory of its own from the system (see
// CmnRemapArray). A std::vector constructs all the room it grows to, so that one grown to a few megabytes wrote
// each of its small pages for the first time, and a first write costs a virtual machine far more than the
// filling: this one writes only what its user writes, and from CmnHugeArrayBytes on it lies in whole huge pages.
// Elements are neither constructed nor destroyed; room not written yet reads as zeros. Out of memory it throws
// std::bad_alloc, as the standard containers do.
template <typename T>
class CmnMappedArray
{
    static_assert(std::is_trivially_copyable<T>::value && std::is_trivially_destructible<T>::value,
                  "elements are neither constructed, copied nor destroyed one by one");

public:
    CmnMappedArray() = default;
    CmnMappedArray(const CmnMappedArray&) = delete;
    CmnMappedArray& operator=(const CmnMappedArray&) = delete;
    CmnMappedArray(CmnMappedArray&& other) noexcept { Swap(other); }
    CmnMappedArray& operator=(CmnMappedArray&& other) noexcept
    {
        CmnMappedArray gone(std::move(*this));
        Swap(other);
        return *this;
    }
    ~CmnMappedArray() { CmnUnmapArray(elements, bytes); }

    // The elements there is room for.
    size_t Capacity() const { return bytes / sizeof(T); }
    // Room for at least count elements, keeping those there; at least twice the room when it grows, so that a
    // growing array is copied only a few times.
    void Reserve(size_t count)
    {
        if (count <= Capacity())
            return;
        if (count > std::numeric_limits<size_t>::max() / (2 * sizeof(T)))
            throw std::bad_alloc();
        const size_t wanted = qMax(count, 2 * Capacity()) * sizeof(T);
        size_t given = 0;
        void* grown = CmnRemapArray(elements, bytes, wanted, &given);
        if (!grown)
            throw std::bad_alloc();
        elements = static_cast<T*>(grown);
        bytes = given;
    }
    T& operator[](size_t i) { return elements[i]; }
    const T& operator[](size_t i) const { return elements[i]; }

private:
    void Swap(CmnMappedArray& other) noexcept
    {
        std::swap(elements, other.elements);
        std::swap(bytes, other.bytes);
    }

    T* elements = nullptr;
    size_t bytes = 0;
};

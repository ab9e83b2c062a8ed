#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define CMN_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CMN_ADDRESS_SANITIZER
#endif
#endif
#ifdef CMN_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

// Marks memory that an allocator of this program keeps for later use as not to be touched, and gives it back for
// use, so that the address sanitizer catches a use after free there too. Nothing without the sanitizer.
inline void CmnPoisonMemory(const void* address, std::size_t bytes)
{
#ifdef CMN_ADDRESS_SANITIZER
    ASAN_POISON_MEMORY_REGION(address, bytes);
#else
    (void)address;
    (void)bytes;
#endif
}

inline void CmnUnpoisonMemory(const void* address, std::size_t bytes)
{
#ifdef CMN_ADDRESS_SANITIZER
    ASAN_UNPOISON_MEMORY_REGION(address, bytes);
#else
    (void)address;
    (void)bytes;
#endif
}

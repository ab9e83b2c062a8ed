#pragma once

#include <QtGlobal>

// The set bits of a word. The build targets processors without a population count instruction, on which the
// compiler's builtin calls a library function that counts a byte at a time; this stays inline, a dozen plain
// instructions, for the loops that count bits of every record they meet.
inline int CmnCountBits(quint64 word)
{
    word -= (word >> 1) & 0x5555555555555555ULL;
    word = (word & 0x3333333333333333ULL) + ((word >> 2) & 0x3333333333333333ULL);
    word = (word + (word >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((word * 0x0101010101010101ULL) >> 56);
}

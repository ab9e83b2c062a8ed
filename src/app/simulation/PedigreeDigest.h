#pragma once

#include <QtGlobal>

class CRecordSet;

// A 64-bit FNV-1a digest of a pedigree's individuals in record order: each one's identifying text (UTF-8, then
// a zero byte), sire and dam record numbers, sex, and years of birth and death (0 when missing), each number as
// four little-endian bytes. Two pedigrees with the same digest are, in practice, the same pedigree: it pins a
// simulation's output in tests and benchmarks.
quint64 PedigreeDigest(const CRecordSet& recordSet);

#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

// The distinct identifier texts of an import, each with a key: its index in the order in which the texts
// were first met. A million identifiers are met three million times while the file is scanned, so the key
// of a text is found in a flat table of hashes, one probe and one comparison where a node-based hash would
// also allocate a million nodes and free them again. A parent is any earlier animal, its place in the table
// anywhere in memory: a caller hashes the texts first and lets their places come from memory while it looks
// up the keys of the lines before, and short texts are compared in the table itself rather than where their
// characters are.
class CImportTextKeys
{
public:
    static quint32 Hash(QStringView text);
    // Asks the processor to fetch the table place of a hash, which a look-up soon after will find at hand.
    void Prefetch(quint32 hash) const
    {
        if (mask != 0)
            __builtin_prefetch(buckets.get() + (hash & mask));
    }
    // The key of the text with its Hash, a new one when the text is met for the first time.
    qint32 KeyOf(QStringView text, quint32 hash);
    const QString& Text(qint64 key) const { return texts.at(int(key)); }
    int Count() const { return texts.size(); }
    // Room for count texts, so that the table need not grow while a big file is scanned.
    void Reserve(int count);
    // Frees the table once no more keys are looked up; the texts stay.
    void ReleaseTable()
    {
        buckets.reset();
        mask = 0;
    }
    // Sorts keys by their texts, comparing UTF-16 code units whatever the locale, in slices between which it
    // calls poll, so that the window stays responsive; false (the keys partly sorted) once poll returns false.
    bool SortKeys(std::vector<qint64>& keys, const std::function<bool()>& poll) const;

private:
    // A text of up to ten letters, digits and dashes is packed into its code, six bits a character, so that
    // comparing codes compares the texts; a longer or other text has Unpacked and its size as code, and its
    // characters are compared where its key's text keeps them.
    static constexpr quint64 Unpacked = quint64(1) << 63;
    // Sixteen bytes, four to a cache line: the table of a million texts is the memory that the scan touches
    // first, and each of its pages costs a fault.
    struct CBucket
    {
        quint64 code = 0;
        quint32 hash = 0;
        qint32 key = -1;
    };
    static quint64 Code(QStringView text);
    // The table size (a power of two) that holds count texts at most 70% full, so that a search ends after a
    // few probes, mostly within one cache line.
    static size_t TableSizeFor(size_t count);
    void Grow(size_t size);

    QVector<QString> texts;
    struct CTableFree
    {
        void operator()(CBucket* table) const;
    };
    // In small pages: asking for pages of 2 MB makes the system compact memory first, which on a busy machine
    // took from 0.01 to 0.5 s for the table of a million texts.
    std::unique_ptr<CBucket[], CTableFree> buckets;
    size_t mask = 0; // the size of the table - 1, 0 without a table
};

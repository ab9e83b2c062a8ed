/*
 * Gives each distinct text a small number by open addressing: a hash picks a bucket, and the
 * search steps to the next one until it meets the text or a free place. Buckets hold only codes,
 * hashes and keys, while the texts stay in a list indexed by key. That is why the table can grow
 * without reading a text, and why sorting still works once the table is released. Looking up keys
 * must be over by then, since a new table would not know the earlier texts.
 */
#include "ImportTextKeys.h"

#include <QHash>

#include <algorithm>
#include <cstdlib>
#include <new>

void CImportTextKeys::CTableFree::operator()(CBucket* table) const
{
    // The table comes from std::aligned_alloc, whose memory must go back through free, not
    // delete[].
    std::free(table);
}

quint32 CImportTextKeys::Hash(QStringView text)
{
    return qHash(text);
}

quint64 CImportTextKeys::Code(QStringView text)
{
    // Ten symbols of six bits take 60 bits, which leaves the Unpacked bit clear. Symbols start at
    // 1, so that a shorter text never has the code of a longer one. "A1" gives 11 | 2 << 6 = 139.
    if (text.size() <= 10) {
        quint64 code = 0;
        int shift = 0;
        for (const QChar c : text) {
            const ushort unicode = c.unicode();
            quint64 symbol = 0;
            if (unicode >= '0' && unicode <= '9')
                symbol = unicode - '0' + 1;
            else if (unicode >= 'A' && unicode <= 'Z')
                symbol = unicode - 'A' + 11;
            else if (unicode >= 'a' && unicode <= 'z')
                symbol = unicode - 'a' + 37;
            else if (unicode == '-')
                symbol = 63;
            else
                return Unpacked | quint64(text.size());
            code |= symbol << shift;
            shift += 6;
        }
        return code;
    }
    return Unpacked | quint64(text.size());
}

qint32 CImportTextKeys::KeyOf(QStringView text, quint32 hash)
{
    const size_t count = size_t(texts.size()) + 1;
    // Counts the text as if it were new, before any bucket is referred to, as growing moves them
    // all. A table of 1024 takes 716 texts and grows for the next. The free places this leaves are
    // what ends the search below.
    if (10 * count > 7 * (mask + 1))
        Grow(TableSizeFor(count));
    const quint64 code = Code(text);
    for (size_t index = hash & mask;; index = (index + 1) & mask) {
        CBucket& bucket = buckets[index];
        // A free place is known by its key alone: code and hash 0 can belong to a real text, the
        // empty one having code 0.
        if (bucket.key < 0) {
            texts.append(text.toString());
            bucket = CBucket{code, hash, texts.size() - 1};
            return bucket.key;
        }
        // The code of an unpacked text includes its size, so equal codes mean equal lengths and
        // std::equal stays within the stored text.
        if (bucket.hash == hash && bucket.code == code
            && (!(code & Unpacked) || std::equal(text.begin(), text.end(), texts.at(bucket.key).constData())))
            return bucket.key;
    }
}

size_t CImportTextKeys::TableSizeFor(size_t count)
{
    // A power of two, because the mask picks the bucket. For a million texts, 1048576 places would
    // be over 70% full, so the size becomes 2097152.
    size_t size = 1024;
    while (10 * count > 7 * size)
        size *= 2;
    return size;
}

void CImportTextKeys::Reserve(int count)
{
    const size_t size = TableSizeFor(size_t(count));
    if (size > mask + 1)
        Grow(size);
    texts.reserve(count);
}

void CImportTextKeys::Grow(size_t size)
{
    // Aligned to cache lines, so that a bucket never straddles two.
    constexpr size_t alignment = 64;
    // Rounded up because std::aligned_alloc asks for a multiple of the alignment.
    const size_t bytes = (size * sizeof(CBucket) + alignment - 1) / alignment * alignment;
    void* memory = std::aligned_alloc(alignment, bytes);
    if (!memory)
        throw std::bad_alloc();
    std::unique_ptr<CBucket[], CTableFree> grown(static_cast<CBucket*>(memory));
    std::uninitialized_fill_n(grown.get(), size, CBucket());
    const size_t grownMask = size - 1;
    if (buckets) {
        for (size_t old = 0; old <= mask; ++old) {
            const CBucket& bucket = buckets[old];
            if (bucket.key < 0)
                continue;
            // The texts in the table are all distinct, so the first free place will do, without
            // comparing anything.
            size_t index = bucket.hash & grownMask;
            while (grown[index].key >= 0)
                index = (index + 1) & grownMask;
            grown[index] = bucket;
        }
    }
    buckets = std::move(grown);
    mask = grownMask;
}

bool CImportTextKeys::SortKeys(std::vector<qint64>& keys, const std::function<bool()>& poll) const
{
    // Slices of this many keys take a few milliseconds each to sort or to pass over.
    constexpr size_t SliceLength = 1 << 16;
    const size_t count = keys.size();
    if (count < 2)
        return true;
    // Most comparisons are settled by a number made of the code units that follow the prefix that every text
    // shares ("HB00" of "HB0012345"): eight of them when they all fit a byte, else four. Equal numbers fall
    // back to comparing the texts; a text that ends early reads as code units 0, so that it never sorts after
    // a longer text it begins.
    const QString& first = Text(keys.front());
    // Starts as the whole first text and can only shrink, ending as the length of the prefix
    // shared by all.
    int common = first.size();
    for (size_t index = 0; index < count; ++index) {
        const QString& text = Text(keys[index]);
        const int length = std::min(common, text.size());
        int same = 0;
        while (same < length && text.at(same) == first.at(same))
            ++same;
        common = same;
        if (index % SliceLength == 0 && !poll())
            return false;
    }
    bool narrow = true;
    for (size_t index = 0; index < count && narrow; ++index) {
        const QString& text = Text(keys[index]);
        for (int position = common; position < std::min(text.size(), common + 8) && narrow; ++position)
            narrow = text.at(position).unicode() <= 0xFF;
        if (index % SliceLength == 0 && !poll())
            return false;
    }
    const int width = narrow ? 8 : 4;
    const int bits = narrow ? 8 : 16;
    struct CEntry
    {
        quint64 prefix;
        qint64 key;
    };
    std::vector<CEntry> entries;
    entries.reserve(count);
    for (qint64 key : keys) {
        const QString& text = Text(key);
        quint64 prefix = 0;
        // The first code unit ends up in the highest bits, so that numbers compare as the texts
        // do. After "HB00", "12345" becomes 0x3132333435000000.
        for (int position = common; position < common + width; ++position)
            prefix = (prefix << bits) | (position < text.size() ? text.at(position).unicode() : 0u);
        entries.push_back(CEntry{prefix, key});
        if (entries.size() % SliceLength == 0 && !poll())
            return false;
    }
    const auto less = [this](const CEntry& a, const CEntry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return QString::compare(Text(a.key), Text(b.key), Qt::CaseSensitive) < 0;
    };
    // Sorted slices, then merges of neighbouring runs, each a short step.
    for (size_t start = 0; start < count; start += SliceLength) {
        std::sort(entries.begin() + ptrdiff_t(start), entries.begin() + ptrdiff_t(std::min(count, start + SliceLength)),
                  less);
        if (!poll())
            return false;
    }
    // With 200000 keys there are four slices, the last of 3392. The first pass merges them in
    // pairs, the second merges the two results. A run without a neighbour waits for a later pass.
    for (size_t run = SliceLength; run < count; run *= 2) {
        for (size_t start = 0; start + run < count; start += 2 * run) {
            std::inplace_merge(entries.begin() + ptrdiff_t(start), entries.begin() + ptrdiff_t(start + run),
                               entries.begin() + ptrdiff_t(std::min(count, start + 2 * run)), less);
            if (!poll())
                return false;
        }
    }
    // The keys are written only here, after the last poll, so a cancelled sort leaves them in
    // their old order.
    for (size_t index = 0; index < count; ++index)
        keys[index] = entries[index].key;
    return true;
}

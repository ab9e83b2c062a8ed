#include "ImportTextKeys.h"

#include <QHash>

#include <algorithm>

qint32 CImportTextKeys::KeyOf(const QString& text)
{
    if (2 * (size_t(texts.size()) + 1) > buckets.size())
        Grow();
    const quint32 hash = qHash(text);
    const size_t mask = buckets.size() - 1;
    for (size_t index = hash & mask;; index = (index + 1) & mask) {
        CBucket& bucket = buckets[index];
        if (bucket.key < 0) {
            texts.append(text);
            bucket = CBucket{texts.constLast().constData(), text.size(), hash, texts.size() - 1};
            return bucket.key;
        }
        if (bucket.hash == hash && bucket.size == text.size()
            && std::equal(bucket.data, bucket.data + bucket.size, text.constData()))
            return bucket.key;
    }
}

void CImportTextKeys::Grow()
{
    // Half full at most, so that a search ends after a probe or two.
    std::vector<CBucket> grown(std::max<size_t>(1024, 2 * buckets.size()));
    const size_t mask = grown.size() - 1;
    for (const CBucket& bucket : buckets) {
        if (bucket.key < 0)
            continue;
        size_t index = bucket.hash & mask;
        while (grown[index].key >= 0)
            index = (index + 1) & mask;
        grown[index] = bucket;
    }
    buckets.swap(grown);
}

void CImportTextKeys::SortKeys(std::vector<qint64>& keys) const
{
    if (keys.size() < 2)
        return;
    // Most comparisons are settled by a number made of the code units that follow the prefix that every text
    // shares ("HB00" of "HB0012345"): eight of them when they all fit a byte, else four. Equal numbers fall
    // back to comparing the texts; a text that ends early reads as code units 0, so that it never sorts after
    // a longer text it begins.
    const QString& first = Text(keys.front());
    int common = first.size();
    for (qint64 key : keys) {
        const QString& text = Text(key);
        const int length = std::min(common, text.size());
        int same = 0;
        while (same < length && text.at(same) == first.at(same))
            ++same;
        common = same;
    }
    bool narrow = true;
    for (qint64 key : keys) {
        const QString& text = Text(key);
        for (int position = common; position < std::min(text.size(), common + 8) && narrow; ++position)
            narrow = text.at(position).unicode() <= 0xFF;
    }
    const int width = narrow ? 8 : 4;
    const int bits = narrow ? 8 : 16;
    struct CEntry
    {
        quint64 prefix;
        qint64 key;
    };
    std::vector<CEntry> entries;
    entries.reserve(keys.size());
    for (qint64 key : keys) {
        const QString& text = Text(key);
        quint64 prefix = 0;
        for (int position = common; position < common + width; ++position)
            prefix = (prefix << bits) | (position < text.size() ? text.at(position).unicode() : 0u);
        entries.push_back(CEntry{prefix, key});
    }
    std::sort(entries.begin(), entries.end(), [this](const CEntry& a, const CEntry& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        return QString::compare(Text(a.key), Text(b.key), Qt::CaseSensitive) < 0;
    });
    for (size_t index = 0; index < keys.size(); ++index)
        keys[index] = entries[index].key;
}

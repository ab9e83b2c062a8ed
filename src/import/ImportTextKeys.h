#pragma once

#include <QString>
#include <QStringView>
#include <QVector>

#include <functional>
#include <vector>

// The distinct identifier texts of an import, each with a key: its index in the order in which the texts
// were first met. A million identifiers are met three million times while the file is scanned, so the key
// of a text is found in a flat table of hashes, one probe and one comparison where a node-based hash would
// also allocate a million nodes and free them again.
class CImportTextKeys
{
public:
    // The key of the text, a new one when the text is met for the first time.
    qint32 KeyOf(QStringView text);
    const QString& Text(qint64 key) const { return texts.at(int(key)); }
    int Count() const { return texts.size(); }
    // Room for count texts, so that the table need not grow while a big file is scanned.
    void Reserve(int count);
    // Frees the table once no more keys are looked up; the texts stay.
    void ReleaseTable() { buckets = std::vector<CBucket>(); }
    // Sorts keys by their texts, comparing UTF-16 code units whatever the locale, in slices between which it
    // calls poll, so that the window stays responsive; false (the keys partly sorted) once poll returns false.
    bool SortKeys(std::vector<qint64>& keys, const std::function<bool()>& poll) const;

private:
    // A text's characters are found from its bucket directly: the texts are never changed, so their data stays
    // where it is.
    struct CBucket
    {
        const QChar* data = nullptr;
        qint32 size = 0;
        quint32 hash = 0;
        qint32 key = -1;
    };
    void Grow(size_t size);

    QVector<QString> texts;
    std::vector<CBucket> buckets;
};

#include "CmnTextFolding.h"

#include <QString>

#include <array>

namespace {

constexpr char16_t kFoldFirst = 0x0080;
constexpr char16_t kFoldLast = 0x017F;
using FoldTable = std::array<char16_t, kFoldLast - kFoldFirst + 1>;

// Characters of the table's range without a canonical decomposition that read as an ASCII letter or
// sign. The rest of the range without one (the C1 controls, U+00A0, U+00A3, U+00A7 to
// U+00A9, U+00AC to U+00B0, U+00B6, U+00B8, U+00BC to U+00BE and U+00F7) keeps itself.
struct Replacement
{
    char16_t from;
    char16_t to;
};
constexpr Replacement kReplacements[] = {
    {0x00D0, u'D'}, {0x00F0, u'o'}, {0x00DE, u'P'}, {0x00FE, u'p'}, {0x00DF, u's'},
    {0x00C6, u'A'}, {0x00E6, u'a'}, {0x00D8, u'O'}, {0x00F8, u'o'}, {0x0152, u'O'}, {0x0153, u'o'},
    {0x0132, u'I'}, {0x0133, u'i'}, {0x0131, u'i'}, {0x0138, u'K'}, {0x013F, u'L'}, {0x0140, u'l'},
    {0x0141, u'L'}, {0x0142, u'l'},
    {0x0149, u'n'}, {0x014A, u'N'}, {0x014B, u'n'}, {0x0110, u'D'}, {0x0111, u'd'}, {0x0126, u'H'},
    {0x0127, u'h'}, {0x0166, u'T'}, {0x0167, u't'}, {0x017F, u's'},
    {0x00A1, u'!'}, {0x00A2, u'c'}, {0x00A4, u'o'}, {0x00A5, u'Y'}, {0x00A6, u'|'}, {0x00AA, u'a'},
    {0x00AB, u'<'},
    {0x00B1, u'+'}, {0x00B2, u'2'}, {0x00B3, u'3'}, {0x00B4, u'\''}, {0x00B5, u'u'}, {0x00B7, u'.'},
    {0x00B9, u'1'}, {0x00BA, u'o'}, {0x00BB, u'>'}, {0x00BF, u'?'}, {0x00D7, u'x'},
};

FoldTable BuildFoldTable()
{
    FoldTable table{};
    for (char16_t c = kFoldFirst; c <= kFoldLast; ++c) {
        const QChar ch(c);
        // A letter with a diacritic decomposes canonically into its base letter and the mark.
        table[c - kFoldFirst] = ch.decompositionTag() == QChar::Canonical ? ch.decomposition().at(0).unicode() : c;
    }
    for (const Replacement& r : kReplacements)
        table[r.from - kFoldFirst] = r.to;
    return table;
}

// Built once, on first use, under the thread-safe initialisation of a function-local static: the
// comparison runs on work threads too.
const FoldTable& FoldingTable()
{
    static const FoldTable table = BuildFoldTable();
    return table;
}

bool IsSkippedMark(char16_t c)
{
    return c >= 0x02B0 && c <= 0x036F;
}

char16_t Fold(char16_t c, const FoldTable& table, bool caseSensitive)
{
    // Identifiers are mostly ASCII: sorting a herdbook calls this millions of times.
    if (c < kFoldFirst)
        return caseSensitive || c < u'a' || c > u'z' ? c : char16_t(c - (u'a' - u'A'));
    if (c <= kFoldLast)
        c = table[c - kFoldFirst];
    return caseSensitive ? c : QChar::toUpper(c);
}

} // namespace

int CmnCompareTextFolded(const QString& a, const QString& b, bool caseSensitive)
{
    const FoldTable& table = FoldingTable();
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    const QChar* endA = pa + a.size();
    const QChar* endB = pb + b.size();
    while (pa < endA && pb < endB) {
        // Equal characters fold alike; shared prefixes are the common case.
        if (pa->unicode() == pb->unicode() && !IsSkippedMark(pa->unicode())) {
            ++pa;
            ++pb;
            continue;
        }
        if (IsSkippedMark(pa->unicode())) {
            ++pa;
            continue;
        }
        if (IsSkippedMark(pb->unicode())) {
            ++pb;
            continue;
        }
        const char16_t ca = Fold(pa->unicode(), table, caseSensitive);
        const char16_t cb = Fold(pb->unicode(), table, caseSensitive);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++pa;
        ++pb;
    }
    if (pa < endA)
        return 1;
    if (pb < endB)
        return -1;
    return 0;
}

QString CmnFoldText(const QString& text, bool caseSensitive)
{
    const FoldTable& table = FoldingTable();
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    int length = 0;
    for (const QChar c : text) {
        if (!IsSkippedMark(c.unicode()))
            out[length++] = QChar(Fold(c.unicode(), table, caseSensitive));
    }
    folded.truncate(length);
    return folded;
}

/*
 * Keeps an import's warnings to a readable length: occurrences are counted past the limit while
 * their lines are no longer kept, and closing a kind turns the surplus into one last line.
 */
#include "ImportMessages.h"

#include "CmnTextUtils.h"

namespace {

QString MoreText(qint64 count)
{
    return QStringLiteral("... and %1 more").arg(count);
}

} // namespace

void CImportMessages::Add(EKind kind, const QString& line)
{
    // The count goes up even when the line is dropped: the hundredth line meets 99 and is kept,
    // the next meets 100 and is only counted.
    if (counts[kind]++ < MaxLinesPerKind)
        lines.append(line);
}

void CImportMessages::Close(EKind kind)
{
    if (counts[kind] > MaxLinesPerKind)
        lines.append(MoreText(counts[kind] - MaxLinesPerKind));
    // Back at zero, a kind closed before CloseAll adds nothing a second time.
    counts[kind] = 0;
}

void CImportMessages::CloseAll()
{
    for (int kind = 0; kind < KindCount; ++kind)
        Close(EKind(kind));
}

void CImportMessages::CapLinesFrom(int first)
{
    // With first 5 and 250 lines in the list, 145 are too many: indexes 5 to 104 stay.
    const int excess = lines.size() - first - MaxLinesPerKind;
    if (excess <= 0)
        return;
    lines.erase(lines.begin() + first + MaxLinesPerKind, lines.end());
    lines.append(MoreText(excess));
}

QString CImportValueProblems::CountText(const QString& singular, const QString& plural) const
{
    return CmnCountText(count, singular, plural);
}

QString CImportValueProblems::LinesText() const
{
    QStringList numbers;
    for (qint32 number : lineNumbers)
        numbers.append(QString::number(number));
    if (count > lineNumbers.size())
        numbers.append(QStringLiteral("..."));
    return (count == 1 ? QStringLiteral("line ") : QStringLiteral("lines ")) + numbers.join(QStringLiteral(", "));
}

QString ImportElidedText(const QString& text)
{
    constexpr int MaxLength = 60;
    return text.size() <= MaxLength ? text : text.left(MaxLength - 3) + QStringLiteral("...");
}

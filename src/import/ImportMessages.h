#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The warning lines of an import, appended to the caller's list as they are found. A file can hold a
// million bad lines, so each kind of line is kept to MaxLinesPerKind, followed by "... and %1 more".
class CImportMessages
{
public:
    enum EKind { NoId, DuplicateId, SexRole, SelfParenting, KindCount };
    static constexpr int MaxLinesPerKind = 100;

    explicit CImportMessages(QStringList& lines) : lines(lines) {}

    void Add(EKind kind, const QString& line);
    // A line that sums up many values (one per column and problem), never cut.
    void AddSummary(const QString& line) { lines.append(line); }
    // Appends "... and %1 more" once the kind's lines are all found; CloseAll does so on every way out.
    void Close(EKind kind);
    void CloseAll();
    // Caps lines that another builder appended after the first index.
    void CapLinesFrom(int first);

    QStringList& Lines() { return lines; }

private:
    QStringList& lines;
    int counts[KindCount] = {};
};

// Values of one column that could not be used, counted with the first few line numbers, so that a million
// bad dates make one line that still shows where to look.
class CImportValueProblems
{
public:
    void Add(qint32 lineNumber)
    {
        if (lineNumbers.size() < MaxLineNumbers)
            lineNumbers.append(lineNumber);
        ++count;
    }
    // Adds the lines of other, numbered from offset + 1 on, after those of this.
    void Append(const CImportValueProblems& other, qint32 offset)
    {
        for (qint32 lineNumber : other.lineNumbers) {
            if (lineNumbers.size() < MaxLineNumbers)
                lineNumbers.append(offset + lineNumber);
        }
        count += other.count;
    }
    qint64 Count() const { return count; }
    // "%1 values" or "1 value" (with the given words) and "lines 4, 17, ..." or "line 4".
    QString CountText(const QString& singular, const QString& plural) const;
    QString LinesText() const;

private:
    static constexpr int MaxLineNumbers = 10;
    QVector<qint32> lineNumbers;
    qint64 count = 0;
};

// A file text shown in a message, cut to a readable length: a field may hold a whole binary file.
QString ImportElidedText(const QString& text);

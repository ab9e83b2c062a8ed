#include "CmnTextFiles.h"

#include "CmnFileOpener.h"
#include "CmnFileUtils.h"
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"

#include <QBuffer>
#include <QFile>
#include <new>

namespace {

// A line costs its text (at most two bytes per byte of the file) and about 40 bytes besides: the string's
// header with what the allocator adds, and its place in the list. Text files of lines of a handful of
// characters stay within a dozen times their size; a file of empty lines would need some 40 times.
constexpr qint64 kBytesPerLine = 40;
constexpr qint64 kLinesMemoryPerFileByte = 12;
constexpr qint64 kLinesMemoryAllowance = 1024 * 1024;

// An upper bound of the memory the file's lines take: every line ends in a line feed or a lone carriage
// return (a UTF-16 line end holds a line feed byte, too).
bool LinesFitMemory(const QByteArray& bytes)
{
    qint64 lines = 1;
    const char* data = bytes.constData();
    const int size = bytes.size();
    for (int i = 0; i < size; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n')))
            ++lines;
    }
    return lines * kBytesPerLine + 2 * qint64(size) <= kLinesMemoryPerFileByte * qint64(size) + kLinesMemoryAllowance;
}

QStringList Fail(bool* ok, QString* error, const QString& text)
{
    if (ok)
        *ok = false;
    if (error)
        *error = text;
    return QStringList();
}

} // namespace

QStringList CmnReadTextFileLines(const QString& path, bool* ok, QString* error, int maxLines, qint64 maxBytes)
{
    QFile file(path);
    QString openError;
    if (!CmnOpenFileForReading(file, &openError))
        return Fail(ok, error, openError);
    const QString tooLarge = QStringLiteral("File %1 is too large: is this a text file?").arg(path);
    try {
        // Read one byte beyond the cap so that an oversized file is recognised without reading it all.
        QByteArray bytes = file.read(qMin(maxBytes, CmnMaxTextFileBytes) + 1);
        if (file.error() != QFileDevice::NoError)
            return Fail(ok, error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        const bool cut = bytes.size() > qMin(maxBytes, CmnMaxTextFileBytes);
        // Bounded in lines, the part read shows whether the file has too many of them.
        if (cut && maxLines < 0)
            return Fail(ok, error, tooLarge);
        if (maxLines < 0 && !LinesFitMemory(bytes))
            return Fail(ok, error, QStringLiteral("File %1 has too many lines: is this a text file?").arg(path));
        if (cut)
            bytes.chop(1);

        CmnTextEncoding encoding;
        CmnDetectEncodingFromBOM(encoding, bytes);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CmnTextLineReader reader;
        QStringList lines;
        if (reader.Open(encoding, &buffer).isEmpty()) {
            while (reader.HasMoreData()) {
                if (lines.size() == maxLines)
                    return Fail(ok, error,
                                QStringLiteral("File %1 has more than %2 lines: is this the right file?")
                                    .arg(path)
                                    .arg(maxLines));
                lines.append(reader.ReadLine());
            }
            if (reader.HasError())
                return Fail(ok, error, QStringLiteral("%1: %2").arg(path, reader.ErrorText()));
        }
        if (cut)
            return Fail(ok, error, tooLarge);
        if (ok)
            *ok = true;
        return lines;
    } catch (const std::bad_alloc&) {
        return Fail(ok, error, QStringLiteral("Out of memory"));
    }
}

QString CmnCompanionFilePath(const QString& path, const QString& extension, const QString& suffix)
{
    return CmnFileBaseName(path) + suffix + QLatin1Char('.') + extension;
}

QStringList CmnReadCompanionTextFileLines(const QString& path, const QString& extension, const QString& suffix,
                                          bool* ok, QString* error)
{
    return CmnReadTextFileLines(CmnCompanionFilePath(path, extension, suffix), ok, error);
}

QStringList CmnRemoveCommentLines(const QStringList& lines)
{
    QStringList kept;
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('#')))
            kept.append(line);
    }
    return kept;
}

QStringList CmnJoinContinuationLines(const QStringList& lines)
{
    QStringList joined;
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('+'))) {
            if (joined.isEmpty())
                joined.append(line.mid(1));
            else
                joined.last().append(line.midRef(1));
        } else {
            joined.append(line);
        }
    }
    return joined;
}

#include "CmnTextFiles.h"

#include "CmnFileUtils.h"
#include "CmnTextEncoding.h"
#include "CmnTextLineReader.h"

#include <QBuffer>
#include <QFile>
#include <new>

namespace {

QStringList Fail(bool* ok, QString* error, const QString& text)
{
    if (ok)
        *ok = false;
    if (error)
        *error = text;
    return QStringList();
}

} // namespace

QStringList CmnReadTextFileLines(const QString& path, bool* ok, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(ok, error, QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    try {
        // Read one byte beyond the cap so that an oversized file is recognised without reading it all.
        const QByteArray bytes = file.read(CmnMaxTextFileBytes + 1);
        if (file.error() != QFileDevice::NoError)
            return Fail(ok, error, QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
        if (bytes.size() > CmnMaxTextFileBytes)
            return Fail(ok, error, QStringLiteral("File %1 is too large: is this a text file?").arg(path));

        CmnTextEncoding encoding;
        CmnDetectEncodingFromBOM(encoding, bytes);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        CmnTextLineReader reader;
        QStringList lines;
        if (reader.Open(encoding, &buffer).isEmpty()) {
            while (reader.HasMoreData())
                lines.append(reader.ReadLine());
            if (reader.HasError())
                return Fail(ok, error, QStringLiteral("%1: %2").arg(path, reader.ErrorText()));
        }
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

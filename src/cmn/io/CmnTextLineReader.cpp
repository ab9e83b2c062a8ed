#include "CmnTextLineReader.h"

#include "CmnTextEncoding.h"

#include <QIODevice>
#include <QTextCodec>
#include <QTextDecoder>
#include <cstring>

namespace {

constexpr int kChunkBytes = 10000;

} // namespace

CmnTextLineReader::CmnTextLineReader() = default;
CmnTextLineReader::~CmnTextLineReader() = default;

QString CmnTextLineReader::Open(const CmnTextEncoding& encoding, QIODevice* readDevice, QTextCodec* givenCodec)
{
    device = readDevice;
    buffer.clear();
    position = 0;
    lineNumber = 0;
    errorText.clear();
    codec = givenCodec ? givenCodec : CmnCodecForName(encoding.codec);
    if (!codec)
        return QStringLiteral("unknown/invalid codec '%1'").arg(encoding.codec);
    decoder.reset(codec->makeDecoder());
    if (!decoder)
        return QStringLiteral("internal error, cannot create text decoder");
    lineEndMode = CmnLineEndingFromText(encoding.lineEnd);
    markToSkip = encoding.byteOrderMark ? CmnByteOrderMark(encoding.codec) : QByteArray();
    Refill();
    markToSkip.clear();
    return errorText;
}

QString CmnTextLineReader::OpenString(int mode, const QString& text, QTextCodec* givenCodec)
{
    device = nullptr;
    codec = givenCodec;
    decoder.reset();
    lineEndMode = mode;
    buffer = text;
    position = 0;
    markToSkip.clear();
    lineNumber = 0;
    errorText.clear();
    return QString();
}

void CmnTextLineReader::Refill()
{
    position = 0;
    buffer.clear();
    if (!device || !decoder || HasError())
        return;
    chunk.resize(kChunkBytes);
    const qint64 got = device->read(chunk.data(), kChunkBytes);
    if (got < 0) {
        errorText = QStringLiteral("Error reading the file: %1").arg(device->errorString());
        return;
    }
    int skip = 0;
    if (!markToSkip.isEmpty() && markToSkip.size() <= got
        && memcmp(chunk.constData(), markToSkip.constData(), size_t(markToSkip.size())) == 0)
        skip = markToSkip.size();
    if (got > skip)
        decoder->toUnicode(&buffer, chunk.constData() + skip, int(got) - skip);
}

bool CmnTextLineReader::HasMoreData()
{
    if (position >= buffer.size())
        Refill();
    return position < buffer.size() && !HasError();
}

QString CmnTextLineReader::ReadLine()
{
    QString line;
    ReadLine(line);
    return line;
}

void CmnTextLineReader::ReadLine(QString& line)
{
    // Emptied without giving up its storage (a null string stays null: resizing it would allocate).
    if (!line.isEmpty())
        line.resize(0);
    if (HasError())
        return;
    // A CR waits for the next character: before an LF it belongs to the line end in every mode, so that
    // a file with mixed line ends never leaves a CR at the end of a field; otherwise an LF file keeps it
    // as text and a CR LF file drops it.
    bool pendingCR = false;
    auto append = [&](const QChar* chars, int count) {
        if (count > MaxLineLength - line.size()) {
            errorText = QStringLiteral("Line %1 is too long: is this a text file?").arg(lineNumber + 1);
            return false;
        }
        line.append(chars, count);
        return true;
    };
    auto settlePendingCR = [&]() {
        const bool keep = pendingCR && lineEndMode == 1;
        pendingCR = false;
        const QChar cr(u'\r');
        return !keep || append(&cr, 1);
    };

    for (;;) {
        if (position >= buffer.size()) {
            Refill();
            if (HasError()) {
                line.clear();
                return;
            }
            if (position >= buffer.size())
                break;
        }
        // Take the run of ordinary characters up to the next CR or LF in one piece, found by Qt's vectorised
        // search: the next LF, then a CR before it.
        const QChar* chars = buffer.constData();
        const int size = buffer.size();
        const int start = position;
        const QStringView rest(chars + start, size - start);
        const qsizetype lineFeed = rest.indexOf(QLatin1Char('\n'));
        const QStringView run = lineFeed < 0 ? rest : rest.left(lineFeed);
        const qsizetype carriageReturn = run.indexOf(QLatin1Char('\r'));
        position = start + int(carriageReturn < 0 ? run.size() : carriageReturn);
        if (position > start && !(settlePendingCR() && append(chars + start, position - start))) {
            line.clear();
            return;
        }
        if (position >= size)
            continue;

        const QChar c = chars[position++];
        if (c.unicode() == '\r') {
            if (lineEndMode == 0)
                break;
            if (!settlePendingCR()) {
                line.clear();
                return;
            }
            pendingCR = true;
            continue;
        }
        // An LF ends the line in LF and CR LF files alike (a bare LF in a CR LF file is a line end too);
        // only a CR file keeps it as text.
        if (lineEndMode != 0) {
            pendingCR = false;
            break;
        }
        if (!append(&c, 1)) {
            line.clear();
            return;
        }
    }
    if (!settlePendingCR()) {
        line.clear();
        return;
    }
    ++lineNumber;
}

#include "CmnTextWriter.h"

#include "CmnTextEncoding.h"

#include <QFileDevice>
#include <QTextCodec>
#include <QTextEncoder>

namespace {

QString LineEndText(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("\r");
    case 2:
        return QStringLiteral("\r\n");
    default:
        return QStringLiteral("\n");
    }
}

QString FileErrorText(int code)
{
    static const char* const texts[] = {
        "", "read error", "write error", "fatal file error", "resource error",
        "open error (possibly the file does not exist)", "aborted", "timeout", "unspecified error",
        "failed to delete", "failed to rename", "file position error", "failed to resize",
        "file access error", "copy error"};
    if (code < 0 || code >= int(sizeof(texts) / sizeof(texts[0])))
        return QStringLiteral("unknown error");
    return QString::fromLatin1(texts[code]);
}

} // namespace

CmnTextWriter::CmnTextWriter() = default;
CmnTextWriter::~CmnTextWriter() = default;

QString CmnTextWriter::Open(const CmnTextEncoding& encoding, QIODevice* writeDevice)
{
    device = writeDevice;
    codec = CmnCodecForName(encoding.codec);
    if (!codec)
        return QStringLiteral("unknown/invalid codec '%1'").arg(encoding.codec);
    // The mark is written once here, never by the codec in front of each line.
    encoder.reset(codec->makeEncoder(QTextCodec::IgnoreHeader));
    lineEndText = LineEndText(CmnLineEndingFromText(encoding.lineEnd));
    const QByteArray mark = CmnByteOrderMark(encoding.codec);
    if (encoding.byteOrderMark && !mark.isEmpty())
        return WriteBytes(mark);
    return QString();
}

QString CmnTextWriter::WriteLine(const QString& line)
{
    if (!encoder)
        return FileErrorText(QFileDevice::WriteError);
    return WriteBytes(encoder->fromUnicode(line + lineEndText));
}

QString CmnTextWriter::WriteBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty() || device->write(bytes) == bytes.size())
        return QString();
    auto* file = qobject_cast<QFileDevice*>(device);
    const int code = file && file->error() != QFileDevice::NoError ? int(file->error()) : int(QFileDevice::WriteError);
    return FileErrorText(code);
}

/*
 * Encodes lines together with their line end and hands the bytes to a device, with failures
 * returned as texts. Open comes first, as it sets up the encoder and line end that WriteLine uses.
 */
#include "CmnTextWriter.h"

#include "CmnFileUtils.h"
#include "CmnTextEncoding.h"
#include "CmnTextUtils.h"

#include <QFileDevice>
#include <QTextCodec>
#include <QTextEncoder>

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
    lineEndText = CmnLineEndText(CmnLineEndingFromText(encoding.lineEnd));
    const QByteArray mark = CmnByteOrderMark(encoding.codec);
    if (encoding.byteOrderMark && !mark.isEmpty())
        return WriteBytes(mark);
    return QString();
}

QString CmnTextWriter::WriteLine(const QString& line)
{
    if (!encoder)
        return CmnFileErrorText(QFileDevice::WriteError);
    return WriteBytes(encoder->fromUnicode(line + lineEndText));
}

QString CmnTextWriter::WriteBytes(const QByteArray& bytes)
{
    // A partial write counts as a failure, while writing nothing succeeds even without a device.
    if (bytes.isEmpty() || (device && device->write(bytes) == bytes.size()))
        return QString();
    auto* file = qobject_cast<QFileDevice*>(device);
    // A device that is not a file, or a file that reports no error after a short write, gets the
    // general write error.
    const int code = file && file->error() != QFileDevice::NoError ? int(file->error()) : int(QFileDevice::WriteError);
    return CmnFileErrorText(code);
}

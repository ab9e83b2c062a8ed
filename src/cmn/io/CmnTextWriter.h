#pragma once

#include <QString>
#include <memory>

class QIODevice;
class QTextCodec;
class QTextEncoder;
struct CmnTextEncoding;

// Writes lines to a device in a text encoding, each followed by the encoding's line end.
class CmnTextWriter
{
public:
    CmnTextWriter();
    ~CmnTextWriter();
    CmnTextWriter(const CmnTextWriter&) = delete;
    CmnTextWriter& operator=(const CmnTextWriter&) = delete;

    // Prepares writing to a device open for writing and writes the byte-order mark when the encoding
    // asks for one. Returns an error text, empty on success.
    QString Open(const CmnTextEncoding& encoding, QIODevice* device);
    // Encodes the line and the line end and writes them. Returns an error text, empty on success.
    QString WriteLine(const QString& line);

private:
    QString WriteBytes(const QByteArray& bytes);

    QTextCodec* codec = nullptr;
    std::unique_ptr<QTextEncoder> encoder;
    QString lineEndText;
    QIODevice* device = nullptr;
};

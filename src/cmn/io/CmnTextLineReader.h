#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QIODevice;
class QTextCodec;
class QTextDecoder;
struct CmnTextEncoding;

// Reads the lines of a device (or of a string) in a text encoding, one chunk at a time. A line
// longer than MaxLineLength characters, or a read error of the device, stops the reading with an
// error that callers check with HasError after HasMoreData turns false.
class CmnTextLineReader
{
public:
    // Longest line accepted, in characters: a binary file or one without line ends cannot exhaust memory.
    static constexpr int MaxLineLength = 16 * 1024 * 1024;

    CmnTextLineReader();
    ~CmnTextLineReader();
    CmnTextLineReader(const CmnTextLineReader&) = delete;
    CmnTextLineReader& operator=(const CmnTextLineReader&) = delete;

    // Prepares reading from a device open for reading; codec may be null (then the encoding's codec is
    // used). Returns an error text, empty on success.
    QString Open(const CmnTextEncoding& encoding, QIODevice* device, QTextCodec* codec = nullptr);
    // Prepares reading the lines of a string with a line-ending mode (0 CR, 1 LF, 2 CR LF). Always succeeds.
    QString OpenString(int lineEndMode, const QString& text, QTextCodec* codec = nullptr);

    // True while characters remain and no error has occurred.
    bool HasMoreData();
    // The next line without its line end; empty after an error.
    QString ReadLine();
    // The same into line, whose storage is reused: a reader of millions of lines allocates none per line.
    void ReadLine(QString& line);

    bool HasError() const { return !errorText.isEmpty(); }
    QString ErrorText() const { return errorText; }
    // Number of lines returned so far.
    int LineNumber() const { return lineNumber; }
    QTextCodec* Codec() const { return codec; }

private:
    void Refill();

    QTextCodec* codec = nullptr;
    std::unique_ptr<QTextDecoder> decoder;
    int lineEndMode = 2;
    QIODevice* device = nullptr;
    QByteArray chunk;
    QString buffer;
    int position = 0;
    QByteArray markToSkip;
    int lineNumber = 0;
    QString errorText;
};

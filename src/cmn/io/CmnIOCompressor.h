#pragma once

#include <QIODevice>
#include <memory>

enum class ECmnCompressorState : quint32
{
    ReadNotStarted = 0,
    ReadInStream = 1,
    ReadEndOfStream = 2,
    WriteNothingWritten = 3,
    WriteBytesWritten = 4,
    Closed = 5,
    Error = 6
};

enum class ECmnCompressorStreamFormat : quint32
{
    ZlibFormat = 0,      // zlib header and trailer, window bits 15
    GzipFormat = 1,      // window bits 31
    RawDeflateFormat = 2 // no header, window bits -15
};

// A sequential device over another device that deflates what is written to it and inflates what is
// read from it, so that a document file is one plain zlib stream. It opens only read-only or
// write-only. Failures set the error string; HasError() stays true after close() so that a writer can
// tell a failed final flush from a successful save. Closing never throws: when memory runs out on the way,
// the error string is "Out of memory".
class CCmnIOCompressor : public QIODevice
{
    Q_OBJECT

public:
    CCmnIOCompressor(QIODevice* device, int compressionLevel = 6, int bufferSize = 65500);
    ~CCmnIOCompressor() override;

    bool isSequential() const override { return true; }
    bool open(OpenMode mode) override;
    void close() override;
    // 1 while anything can still be read, else 0; never a count.
    qint64 bytesAvailable() const override;
    // At most this many bytes can still be read: what the compressed bytes left in the underlying device
    // can inflate to, plus what is buffered. The largest value when the underlying device cannot tell.
    qint64 ReadableBytesBound() const;

    ECmnCompressorState State() const;
    // True after any failure since the last open, also once the device is closed.
    bool HasError() const;
    // True when that failure was memory running out, in zlib or on closing.
    bool OutOfMemory() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

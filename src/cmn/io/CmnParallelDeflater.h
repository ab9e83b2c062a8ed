#pragma once

#include <QIODevice>
#include <memory>

// A write-only sequential device that deflates what is written to it into one plain zlib stream on the
// underlying device, as CCmnIOCompressor does, but compresses pieces of a megabyte on several threads at once.
// Each piece is primed with the 32 KB before it and ends on a byte boundary, so that the pieces join into a
// single stream nearly as small as one deflated at a stretch, which any zlib reader reads. A document of
// one piece is compressed on the writing thread alone. Only the writing thread touches the underlying device;
// the device is neither opened nor closed here. Failures set the error string; HasError() stays true after
// close(). Closing never throws: when memory runs out on the way, the error string is "Out of memory".
class CCmnParallelDeflater : public QIODevice
{
    Q_OBJECT

public:
    // threads: how many pieces may be compressed at once; 0 takes 8. Never more than the worker-thread limit
    // (CmnWorkerThreadLimit).
    CCmnParallelDeflater(QIODevice* device, int compressionLevel, int threads = 0);
    ~CCmnParallelDeflater() override;

    bool isSequential() const override { return true; }
    // Write-only.
    bool open(OpenMode mode) override;
    // Compresses what is left, waits for every piece, and writes the stream's end.
    void close() override;

    // True after any failure since the last open, also once the device is closed.
    bool HasError() const;
    // True when that failure was memory running out.
    bool OutOfMemory() const;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

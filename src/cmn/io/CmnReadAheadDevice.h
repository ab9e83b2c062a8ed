#pragma once

#include <QIODevice>
#include <cstring>
#include <limits>
#include <memory>

// A read-only sequential device that reads another device ahead on a thread of its own, so that a reader of
// many small values (a data stream over an inflating device) does not also wait for what the other device
// does per piece (inflating). It holds a few pieces read ahead and copies small reads straight out of them,
// without a buffer of its own between. A read waits until it is filled or the other device ends (a read of
// 0 bytes there) or fails (-1), which it then reports once what was read before is used up. Between open()
// and close() only the read-ahead thread touches the other device; close() and the destructor stop it and
// wait for it.
class CCmnReadAheadDevice : public QIODevice
{
    Q_OBJECT

public:
    // sourceBound: at most how many bytes the other device can deliver from open() on.
    explicit CCmnReadAheadDevice(QIODevice* source, qint64 sourceBound = std::numeric_limits<qint64>::max(),
                                 qint64 pieceSize = 256 * 1024, int pieceCount = 8);
    ~CCmnReadAheadDevice() override;

    bool isSequential() const override { return true; }
    // Read-only; false when the pieces or the thread cannot be had.
    bool open(OpenMode mode) override;
    void close() override;
    // What is read ahead and not yet read, plus 1 while the other device may deliver more.
    qint64 bytesAvailable() const override;
    // At most this many bytes can still be read: the bound given less what was read, so that it does not
    // depend on how far the thread has got (the largest value without a bound).
    qint64 ReadableBytesBound() const;
    // True once the other device failed on a read.
    bool SourceFailed() const;

    // Reads exactly size bytes when all of them lie in the piece at hand, without QIODevice's own read
    // calls around it; false (and nothing read) otherwise, then read() takes them. For a reader of many
    // small fields, whose per-call costs outweigh the copy.
    bool ReadHeld(void* data, qint64 size)
    {
        if (size > heldLeft)
            return false;
        std::memcpy(data, held, size_t(size));
        held += size;
        heldLeft -= size;
        return true;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    struct Private;
    std::unique_ptr<Private> d;
    // The reader's own: what is left of the piece at hand, and the bytes of every piece it took.
    const char* held = nullptr;
    qint64 heldLeft = 0;
    qint64 taken = 0;
};

/*
 * Bytes pass from the source through a ring of pieces: one thread fills free pieces in order, and
 * the reader takes them in that order, copies out of the current one and gives it back. The mutex
 * guards the ring's position, fill count and end flags, while piece contents are copied outside
 * it. The thread sleeps on a full ring and the reader on an empty one. Pieces are freed only after
 * the thread is joined.
 */
#include "CmnReadAheadDevice.h"

#include "CmnThreadStart.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr qint64 kUnbounded = std::numeric_limits<qint64>::max();

} // namespace

struct CCmnReadAheadDevice::Private
{
    struct Piece
    {
        std::unique_ptr<char[]> bytes;
        qint64 size = 0;
    };

    QIODevice* source;
    qint64 sourceBound;
    qint64 pieceSize;
    int pieceCount;

    std::vector<Piece> pieces;
    std::thread thread;
    std::atomic<bool> stop{false};

    // Under the mutex: the ring of filled pieces, from the one being read on.
    mutable std::mutex mutex;
    std::condition_variable filled;
    std::condition_variable emptied;
    int first = 0;
    int count = 0;
    bool ended = false;
    bool failed = false;

    // The reader's own: whether it holds the first piece (its bytes left are the device's held ones).
    bool holding = false;

    void Run();
    // Takes the next filled piece into the device's held bytes; false at the end.
    bool TakePiece(CCmnReadAheadDevice* device);
    void ReleasePiece();
    void Stop();
};

void CCmnReadAheadDevice::Private::Run()
{
    for (;;) {
        int slot = 0;
        {
            std::unique_lock<std::mutex> lock(mutex);
            emptied.wait(lock, [this] { return count < pieceCount || stop.load(); });
            if (stop.load())
                return;
            // The first free slot after the filled ones: with 8 pieces, first 6 and count 3 it is
            // (6 + 3) % 8 = 1. It stays right without the lock, since a release raises first and
            // lowers count by one.
            slot = (first + count) % pieceCount;
        }
        char* bytes = pieces[size_t(slot)].bytes.get();
        qint64 size = 0;
        bool end = false;
        bool fail = false;
        try {
            while (size < pieceSize && !stop.load(std::memory_order_relaxed)) {
                const qint64 got = source->read(bytes + size, pieceSize - size);
                if (got <= 0) {
                    end = true;
                    fail = got < 0;
                    break;
                }
                size += got;
            }
        } catch (const std::bad_alloc&) {
            end = fail = true;
        }
        // Bytes read before an end or failure still count as a piece, published under the same
        // lock as the flags, so the reader gets them before it sees the end.
        std::lock_guard<std::mutex> lock(mutex);
        pieces[size_t(slot)].size = size;
        if (size > 0)
            ++count;
        ended = end;
        failed = fail;
        filled.notify_one();
        if (end)
            return;
    }
}

bool CCmnReadAheadDevice::Private::TakePiece(CCmnReadAheadDevice* device)
{
    std::unique_lock<std::mutex> lock(mutex);
    filled.wait(lock, [this] { return count > 0 || ended; });
    if (count == 0)
        return false;
    const Piece& piece = pieces[size_t(first)];
    device->held = piece.bytes.get();
    device->heldLeft = piece.size;
    device->taken += piece.size;
    // The piece stays counted while it is read, so the thread cannot refill it before
    // ReleasePiece().
    holding = true;
    return true;
}

void CCmnReadAheadDevice::Private::ReleasePiece()
{
    std::lock_guard<std::mutex> lock(mutex);
    first = (first + 1) % pieceCount;
    --count;
    holding = false;
    emptied.notify_one();
}

void CCmnReadAheadDevice::Private::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so that the thread cannot miss the wake-up between testing its
        // condition and going to sleep.
        stop = true;
        emptied.notify_one();
    }
    if (thread.joinable())
        thread.join();
}

CCmnReadAheadDevice::CCmnReadAheadDevice(QIODevice* source, qint64 sourceBound, qint64 pieceSize, int pieceCount)
    : d(new Private)
{
    d->source = source;
    d->sourceBound = sourceBound;
    // At size 0 the thread would spin on empty pieces; at count 0 it and the reader would wait
    // forever.
    d->pieceSize = qMax<qint64>(pieceSize, 1);
    d->pieceCount = qMax(pieceCount, 1);
}

CCmnReadAheadDevice::~CCmnReadAheadDevice()
{
    d->Stop();
}

bool CCmnReadAheadDevice::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadWrite) != ReadOnly || !d->source || !d->source->isReadable())
        return false;
    try {
        d->pieces.resize(size_t(d->pieceCount));
        for (Private::Piece& piece : d->pieces)
            piece.bytes.reset(new char[size_t(d->pieceSize)]);
    } catch (const std::bad_alloc&) {
        d->pieces.clear();
        return false;
    }
    // No thread runs yet, so no lock is needed. A stop left over from the last close() would end
    // the new thread at once.
    d->stop = false;
    d->first = d->count = 0;
    d->ended = d->failed = d->holding = false;
    held = nullptr;
    heldLeft = 0;
    taken = 0;
    if (!CmnStartThread(d->thread, [this] { d->Run(); })) {
        d->pieces.clear();
        return false;
    }
    // Reads come straight out of the pieces.
    return QIODevice::open(mode | Unbuffered);
}

void CCmnReadAheadDevice::close()
{
    d->Stop();
    d->pieces.clear();
    held = nullptr;
    heldLeft = 0;
    QIODevice::close();
}

qint64 CCmnReadAheadDevice::bytesAvailable() const
{
    if (!isOpen())
        return 0;
    std::lock_guard<std::mutex> lock(d->mutex);
    // The piece being read counts with what is left of it, not with its full size.
    qint64 count = d->holding ? heldLeft : 0;
    for (int i = d->holding ? 1 : 0; i < d->count; ++i)
        count += d->pieces[size_t((d->first + i) % d->pieceCount)].size;
    return QIODevice::bytesAvailable() + count + (d->ended ? 0 : 1);
}

qint64 CCmnReadAheadDevice::ReadableBytesBound() const
{
    if (!isOpen())
        return 0;
    if (d->sourceBound == kUnbounded)
        return kUnbounded;
    // A piece is added to taken whole, so its unread rest comes off again: with a bound of 1000,
    // 300 taken and 100 left, 200 were read and 800 remain.
    return qMax<qint64>(d->sourceBound - (taken - heldLeft), 0);
}

bool CCmnReadAheadDevice::SourceFailed() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->failed;
}

qint64 CCmnReadAheadDevice::readData(char* data, qint64 maxSize)
{
    qint64 done = 0;
    while (done < maxSize) {
        if (heldLeft == 0) {
            // A piece used up here or by direct ReadHeld() calls goes back to the thread only now,
            // when more is wanted.
            if (d->holding)
                d->ReleasePiece();
            if (!d->TakePiece(this))
                break;
        }
        const qint64 part = qMin(maxSize - done, heldLeft);
        ReadHeld(data + done, part);
        done += part;
    }
    // A read that copied something before the failure returns that count; the error waits for a
    // read that gets nothing.
    return done == 0 && SourceFailed() ? -1 : done;
}

qint64 CCmnReadAheadDevice::writeData(const char*, qint64)
{
    return -1;
}

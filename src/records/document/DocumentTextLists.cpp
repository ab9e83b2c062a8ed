/*
 * Copies stored texts from the stream into raw pieces of memory on the calling thread and makes
 * QStrings of them on a second one. Read puts each text where Room points, Hand queues a piece
 * that is full or ends its list, and Run makes the pieces in queue order. The mutex guards the
 * queue, its byte count and the flags stop, busy and failed, and the one condition variable wakes
 * both sides; filling and threadRefused belong to the calling thread. Finish comes after the last
 * Read, because it stops the thread.
 */
#include "DocumentTextLists.h"

#include "DocumentFieldReader.h"
#include "DocumentReadLimits.h"

#include "CmnSystemMemory.h"
#include "CmnThreadStart.h"

#include <QDataStream>
#include <QtEndian>

#include <cstring>
#include <new>

namespace {

// A huge page, faulted in at once.
constexpr quint64 kPieceBytes = quint64(2) << 20;
constexpr quint32 kNullLength = CDocumentReadLimits::NullTextLength;

} // namespace

// Texts of one list in their stored form: each a length field in this machine's order, then as many bytes of
// characters in the stream's order (none for a null or empty text).
struct CDocumentTextLists::CPiece
{
    CPiece(QStringList& list, bool bigEndian, quint64 bytes) : list(list), bigEndian(bigEndian)
    {
        // The capacity comes back from the mapping call; Room's fit test and the count of waiting
        // bytes go by it, not by the size asked for.
        data = static_cast<char*>(CmnRemapArray(nullptr, 0, size_t(bytes), &capacity));
        if (!data)
            throw std::bad_alloc();
    }
    ~CPiece() { CmnUnmapArray(data, capacity); }
    CPiece(const CPiece&) = delete;
    CPiece& operator=(const CPiece&) = delete;

    // Appends the texts to the list, made as CDocumentReadLimits::Read makes them.
    void Make() const
    {
        const char* const end = data + used;
        for (const char* next = data; next < end;) {
            quint32 length = 0;
            // A text of one character takes 2 bytes, so the length field after it lies at offset
            // 6; memcpy reads it at any alignment.
            std::memcpy(&length, next, sizeof length);
            next += sizeof length;
            if (length == kNullLength) {
                list.append(QString());
                continue;
            }
            if (length == 0) {
                list.append(QString(QLatin1String(""))); // empty, not null
                continue;
            }
            QString text(int(length / 2), Qt::Uninitialized);
            if (bigEndian)
                qFromBigEndian<quint16>(next, length / 2, text.data());
            else
                qFromLittleEndian<quint16>(next, length / 2, text.data());
            list.append(text);
            next += length;
        }
    }

    // The caller's own list, which must stay in place until Finish returns or the destructor has
    // joined the thread.
    QStringList& list;
    const bool bigEndian;
    char* data = nullptr;
    size_t capacity = 0;
    size_t used = 0;
};

CDocumentTextLists::CDocumentTextLists(quint64 stagedBytes) : maxWaitingBytes(stagedBytes) {}

CDocumentTextLists::~CDocumentTextLists()
{
    {
        // Set under the mutex, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
}

bool CDocumentTextLists::Read(QDataStream& stream, QStringList& list, quint32 count, CDocumentReadLimits& limits)
{
    list.clear();
    // Done before any piece of this list is handed on; afterwards the thread appends to the list
    // and this side must not touch it.
    list.reserve(int(count));
    const bool bigEndian = stream.byteOrder() == QDataStream::BigEndian;
    CDocumentFieldReader reader(stream);
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        if (!limits.ReadTextLength(stream, length))
            return false;
        const quint32 bytes = length == kNullLength ? 0 : length;
        char* const room = Room(list, bigEndian, sizeof length + quint64(bytes));
        std::memcpy(room, &length, sizeof length);
        if (bytes > 0 && !reader.ReadBlock(room + sizeof length, int(bytes))) {
            stream.setStatus(QDataStream::ReadPastEnd);
            return false;
        }
        // Counted only once the text is whole, so Make does not see a text whose characters failed
        // to arrive.
        filling->used += sizeof length + bytes;
    }
    // The list's last piece goes at once: the records that follow take longer to read than it to make.
    Hand();
    return reader.Ok();
}

char* CDocumentTextLists::Room(QStringList& list, bool bigEndian, quint64 bytes)
{
    // A piece holds texts of one list only, because Make appends all of them to the list it was
    // made with.
    if (filling && (&filling->list != &list || filling->used + bytes > filling->capacity))
        Hand();
    if (!filling)
        filling.reset(new CPiece(list, bigEndian, qMax(kPieceBytes, bytes)));
    return filling->data + filling->used;
}

void CDocumentTextLists::Hand()
{
    std::unique_ptr<CPiece> piece = std::move(filling);
    if (!piece || piece->used == 0)
        return;
    // The thread starts with the first piece that holds texts. A refusal is remembered, so that
    // all pieces are then made here, in order.
    if (!thread.joinable() && !threadRefused)
        threadRefused = !CmnStartThread(thread, [this] { Run(); });
    if (threadRefused) {
        piece->Make();
        return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    // In order: beyond the bound this thread waits until the texts before are made.
    changed.wait(lock, [this, &piece] {
        // An empty queue lets a piece through whatever its size; without that, one larger than the
        // bound would wait forever.
        return failed || waiting.empty() || waitingBytes + piece->capacity <= maxWaitingBytes;
    });
    // The piece is dropped and reading goes on; Finish reports the failure.
    if (failed)
        return;
    waitingBytes += piece->capacity;
    waiting.push_back(std::move(piece));
    changed.notify_all();
}

void CDocumentTextLists::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return stop || !waiting.empty(); });
        // Pieces still queued are left unmade when the destructor stops the thread; Finish sets
        // stop only after the queue has emptied.
        if (stop)
            return;
        std::unique_ptr<CPiece> piece = std::move(waiting.front());
        waiting.pop_front();
        // The piece has left the queue but its texts are not made yet; Finish looks at this flag
        // as well as at the queue.
        busy = true;
        // After a failure pieces are still taken and released, which keeps the reading thread from
        // waiting on a full queue.
        const bool make = !failed;
        lock.unlock();
        bool made = true;
        try {
            if (make)
                piece->Make();
        } catch (const std::bad_alloc&) {
            made = false;
        }
        const quint64 bytes = piece->capacity;
        // Unmapped before its bytes are taken off the count, so the count does not fall below the
        // memory held.
        piece.reset();
        lock.lock();
        waitingBytes -= bytes;
        busy = false;
        failed = failed || !made;
        changed.notify_all();
    }
}

void CDocumentTextLists::Finish()
{
    Hand();
    if (thread.joinable()) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return waiting.empty() && !busy; });
        stop = true;
        lock.unlock();
        changed.notify_all();
        thread.join();
    }
    // The thread has been joined, so the flag needs no lock here. Where pieces are made on the
    // calling thread, bad_alloc comes straight out of Hand.
    if (failed)
        throw std::bad_alloc();
}

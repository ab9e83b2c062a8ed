#pragma once

#include <QStringList>
#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QDataStream;
class CDocumentReadLimits;

// The counted lists of texts at the head of a document, a million animals' identifiers among them. The reading
// thread takes each text's stored bytes out of the stream, checked and charged as CDocumentReadLimits::Read does,
// into pieces of a huge page; a thread of its own makes the texts of each piece and appends them to their list
// meanwhile. A million small allocations, each faulting in fresh heap, took a third of a second before the first
// record was read: now they overlap the reading of the records. The pieces waiting at once are bounded: beyond
// the bound the reading waits for the thread; without the thread the pieces are made on the reading thread.
class CDocumentTextLists
{
public:
    // stagedBytes: the most bytes that pieces waiting for the thread may take.
    explicit CDocumentTextLists(quint64 stagedBytes);
    // Stops the thread: a list not finished is left part made, for a document that failed.
    ~CDocumentTextLists();
    CDocumentTextLists(const CDocumentTextLists&) = delete;
    CDocumentTextLists& operator=(const CDocumentTextLists&) = delete;

    // Reads count texts (a count checked against the limits) for the list, which is cleared and belongs to the
    // thread until Finish. False when the stream failed.
    bool Read(QDataStream& stream, QStringList& list, quint32 count, CDocumentReadLimits& limits);
    // Makes what is left and waits until every list read is whole. Throws std::bad_alloc when memory ran out
    // making them.
    void Finish();

private:
    struct CPiece;

    // Bytes for the next text's stored form; valid until the next call.
    char* Room(QStringList& list, bool bigEndian, quint64 bytes);
    // Hands the piece being filled to the thread (or makes it here).
    void Hand();
    void Run();

    std::unique_ptr<CPiece> filling;
    std::mutex mutex;
    std::condition_variable changed;
    // Under the mutex: the pieces handed on, their bytes, and whether the thread is to stop.
    std::deque<std::unique_ptr<CPiece>> waiting;
    quint64 waitingBytes = 0;
    const quint64 maxWaitingBytes;
    bool stop = false;
    bool busy = false;
    bool failed = false;
    bool threadRefused = false;
    std::thread thread;
};

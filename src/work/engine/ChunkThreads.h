#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>

class CWorkProgressPacer;

// A loop over a kind's records cut into chunks of consecutive records, which the calling thread and a few
// helpers (CmnStartThread) take in turn: each record is visited by one thread only. Only the calling thread
// polls, when given a pacer, also while it waits for the helpers: the events then processed must read nothing
// the visits write. A helper that cannot start leaves its chunks to the others; none started, the calling
// thread visits them all, in order.
class CChunkThreads
{
public:
    // The chunk's records first to last (from 1); pacer is given on the calling thread only.
    using Visit = std::function<void(int chunk, int first, int last, CWorkProgressPacer* pacer)>;

    CChunkThreads(int count, int chunkRecords);

    // Visits every chunk on up to `threads` threads; false when memory ran out on any of them (std::bad_alloc
    // thrown by a visit), and then the chunks not yet taken are not visited.
    bool Run(int threads, CWorkProgressPacer* pacer, const Visit& visit);

    int ChunkCount() const { return chunkCount; }
    // Set once a visit ran out of memory: visits under way may end early.
    bool Failed() const { return failed; }

private:
    void TakeChunks(CWorkProgressPacer* pacer, const Visit& visit);

    const int count;
    const int chunkRecords;
    const int chunkCount;
    std::atomic<int> nextChunk{0};
    std::atomic<bool> failed{false};
};

// The threads for a loop over count records in chunks: one for a single chunk, else up to the worker-thread
// limit (CmnWorkerThreadLimit) and `most`; one when the memory the loop adds (bytes) is more than the system has
// available, so that it is added one chunk after the other.
int ChunkThreadCount(int count, int chunkRecords, int most, quint64 bytes = 0);

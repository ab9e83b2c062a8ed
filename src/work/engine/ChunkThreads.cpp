/*
 * Visits the records 1 to count in chunks, shared between the calling thread and helper threads.
 * Each thread draws the next chunk number from one shared counter until none is left or a visit
 * has run out of memory. The caller works too, then polls the pacer until the helpers are done and
 * joins them before returning.
 */
#include "ChunkThreads.h"

#include "WorkProgressPacer.h"

#include "CmnSystemMemory.h"
#include "CmnThreadStart.h"

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// Milliseconds between two polls while the calling thread waits for the helpers.
constexpr int WaitPollMs = 5;

} // namespace

// The division rounds up: 10 records in chunks of 4 make 3 chunks, the last holding records 9 and
// 10.
CChunkThreads::CChunkThreads(int count, int chunkRecords)
    : count(qMax(count, 0)), chunkRecords(qMax(chunkRecords, 1)),
      chunkCount((this->count + this->chunkRecords - 1) / this->chunkRecords)
{
}

bool CChunkThreads::Run(int threads, CWorkProgressPacer* pacer, const Visit& visit)
{
    std::mutex mutex;
    std::condition_variable finished;
    int running = 0; // helpers still visiting, under the mutex
    std::vector<std::thread> helpers;
    for (int k = 1; k < qMin(threads, chunkCount); ++k) {
        {
            // Counted before the start, so that a fast helper cannot subtract itself before it was
            // added.
            std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        const bool started = CmnStartThread(helpers, [&] {
            TakeChunks(nullptr, visit);
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            finished.notify_all();
        });
        // Takes the count back, or the wait below would never end. The threads already running
        // share the remaining chunks.
        if (!started) {
            std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    TakeChunks(pacer, visit);
    // The window goes on while the helpers finish their chunks.
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (running > 0) {
            finished.wait_for(lock, std::chrono::milliseconds(WaitPollMs));
            if (pacer) {
                // Polling without the mutex lets helpers sign off meanwhile.
                lock.unlock();
                // Capped because each thread that runs out of chunks still advances the counter
                // once.
                pacer->Poll(qMin(count, nextChunk.load() * chunkRecords));
                lock.lock();
            }
        }
    }
    // The helpers use this call's locals by reference, so they must have ended before it returns.
    for (std::thread& helper : helpers)
        helper.join();
    return !failed;
}

void CChunkThreads::TakeChunks(CWorkProgressPacer* pacer, const Visit& visit)
{
    try {
        for (int chunk; !failed && (chunk = nextChunk.fetch_add(1)) < chunkCount;) {
            const int first = chunk * chunkRecords + 1;
            visit(chunk, first, qMin(count, first + chunkRecords - 1), pacer);
        }
    } catch (const std::bad_alloc&) {
        failed = true;
    }
}

int ChunkThreadCount(int count, int chunkRecords, int most, quint64 bytes)
{
    const int chunks = (qMax(count, 0) + qMax(chunkRecords, 1) - 1) / qMax(chunkRecords, 1);
    // Zero bytes skips the memory test.
    if (chunks < 2 || (bytes > 0 && CmnMemoryAvailable() < bytes))
        return 1;
    return qBound(1, qMin(CmnWorkerThreadLimit(), most), chunks);
}

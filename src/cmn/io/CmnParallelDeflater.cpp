#include "CmnParallelDeflater.h"

#include "CmnThreadPriority.h"
#include "CmnThreadStart.h"

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>
#include <zlib.h>

namespace {

constexpr std::size_t kPieceBytes = std::size_t(1) << 20;
// Deflate's window: what a piece may refer back to.
constexpr std::size_t kWindowBytes = 32 * 1024;
constexpr int kMaxThreads = 8;
// Added to the helper threads' nice value.
constexpr int kHelperNiceIncrement = 3;
// Pieces in flight per thread: enough to keep every thread busy, few enough to bound the memory.
constexpr int kPiecesPerThread = 2;

enum class EPieceState
{
    Waiting,
    Done,
    OutOfMemory,
    Failed
};

struct Piece
{
    std::vector<Bytef> input;
    std::vector<Bytef> dictionary;
    std::size_t inputSize = 0;
    bool last = false;
    std::vector<Bytef> output;
    uLong adler = 0;
    int zlibResult = Z_OK;
    EPieceState state = EPieceState::Waiting;
};

// One thread's raw deflate stream, reset for every piece.
class CDeflater
{
public:
    explicit CDeflater(int level)
    {
        std::memset(&stream, 0, sizeof stream);
        ready = deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~CDeflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
    CDeflater(const CDeflater&) = delete;
    CDeflater& operator=(const CDeflater&) = delete;

    z_stream* Stream() { return ready ? &stream : nullptr; }

private:
    z_stream stream;
    bool ready = false;
};

// Deflates a piece into raw deflate data that ends on a byte boundary (an empty stored block), or with the
// stream's final block for the last piece, so that the pieces' outputs join into one stream. Sets everything of
// the piece but its state, which it returns.
EPieceState Compress(z_stream* z, Piece& piece) noexcept
{
    if (!z)
        return EPieceState::OutOfMemory;
    try {
        int result = deflateReset(z);
        if (result == Z_OK && !piece.dictionary.empty())
            result = deflateSetDictionary(z, piece.dictionary.data(), uInt(piece.dictionary.size()));
        if (result != Z_OK) {
            piece.zlibResult = result;
            return EPieceState::Failed;
        }
        const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
        // The bound covers the final block; the flush marker and rounding take a few bytes more.
        piece.output.resize(deflateBound(z, uLong(piece.input.size())) + 64);
        z->next_in = piece.input.data();
        z->avail_in = uInt(piece.input.size());
        std::size_t produced = 0;
        for (;;) {
            z->next_out = piece.output.data() + produced;
            z->avail_out = uInt(piece.output.size() - produced);
            result = deflate(z, flush);
            produced = piece.output.size() - z->avail_out;
            if (result == Z_STREAM_END)
                break;
            // Room left over: a flushed piece is complete, a last one that did not end is broken.
            if ((result != Z_OK && result != Z_BUF_ERROR) || (z->avail_out > 0 && flush == Z_FINISH)) {
                piece.zlibResult = result == Z_OK ? Z_BUF_ERROR : result;
                return EPieceState::Failed;
            }
            if (z->avail_out > 0)
                break;
            piece.output.resize(piece.output.size() * 2);
        }
        piece.output.resize(produced);
        piece.adler = adler32(adler32(0L, Z_NULL, 0), piece.input.data(), uInt(piece.input.size()));
        std::vector<Bytef>().swap(piece.input);
        return EPieceState::Done;
    } catch (const std::bad_alloc&) {
        return EPieceState::OutOfMemory;
    }
}

} // namespace

struct CCmnParallelDeflater::Private
{
    CCmnParallelDeflater* owner = nullptr;
    QIODevice* device = nullptr;
    int level = Z_DEFAULT_COMPRESSION;
    int threadLimit = 1;

    // Filled by the writing thread; handed on as a piece once full.
    std::vector<Bytef> current;
    // The last 32 KB written before the current piece: its dictionary.
    std::vector<Bytef> window;
    // Pieces handed on and not yet written out, in stream order; only the writing thread touches the list.
    std::deque<std::unique_ptr<Piece>> inOrder;
    // Compresses pieces on the writing thread while no threads run.
    std::unique_ptr<CDeflater> ownDeflater;
    std::vector<std::thread> threads;
    std::mutex mutex;
    std::condition_variable workAvailable;
    std::condition_variable pieceDone;
    // Under the mutex: the pieces no thread took yet, and the threads' stop.
    std::deque<Piece*> queue;
    bool stop = false;

    bool headerWritten = false;
    uLong adler = 1;
    bool failed = false;
    bool outOfMemory = false;
    QString errorText;

    void Fail(const QString& text)
    {
        failed = true;
        outOfMemory = false;
        errorText = text;
        owner->setErrorString(text);
    }

    // Sets no text that needs memory.
    void FailOutOfMemory() noexcept
    {
        failed = true;
        outOfMemory = true;
        static const QString text = QStringLiteral("Out of memory");
        errorText = text;
        owner->setErrorString(text);
    }

    void FailZlib(int code)
    {
        const char* message = zError(code);
        Fail(QStringLiteral("Internal zlib error when compressing: ")
             + (message && *message ? QString::fromLatin1(message)
                                    : QStringLiteral("Unknown error, code %1").arg(code)));
        outOfMemory = code == Z_MEM_ERROR;
    }

    bool WriteOut(const void* data, qint64 count)
    {
        const char* bytes = static_cast<const char*>(data);
        while (count > 0) {
            const qint64 written = device->write(bytes, count);
            if (written < 0) {
                Fail(QStringLiteral("Error writing to underlying device: ") + device->errorString());
                return false;
            }
            bytes += written;
            count -= written;
        }
        return true;
    }

    void Run()
    {
        // The writing thread and the GUI come first: on a busy machine the helpers would otherwise take the
        // processor from the GUI thread for a tenth of a second at a time.
        CmnLowerCurrentThreadPriority(kHelperNiceIncrement);
        CDeflater deflater(level);
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            workAvailable.wait(lock, [this] { return stop || !queue.empty(); });
            if (stop)
                return;
            Piece* piece = queue.front();
            queue.pop_front();
            lock.unlock();
            const EPieceState state = Compress(deflater.Stream(), *piece);
            lock.lock();
            piece->state = state;
            pieceDone.notify_all();
        }
    }

    void StartThreads()
    {
        // Fewer threads, or none: then the writing thread compresses.
        while (int(threads.size()) < threadLimit) {
            if (!CmnStartThread(threads, [this] { Run(); }))
                break;
        }
        if (threads.empty())
            threadLimit = 1;
    }

    void StopThreads() noexcept
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
            queue.clear();
        }
        workAvailable.notify_all();
        for (std::thread& thread : threads)
            thread.join();
        threads.clear();
    }

    // Takes the current bytes as the next piece of the stream; the last one ends it.
    bool HandOn(bool last)
    {
        auto piece = std::make_unique<Piece>();
        piece->last = last;
        piece->dictionary = window;
        if (current.size() >= kWindowBytes) {
            window.assign(current.end() - std::ptrdiff_t(kWindowBytes), current.end());
        } else {
            window.insert(window.end(), current.begin(), current.end());
            if (window.size() > kWindowBytes)
                window.erase(window.begin(), window.end() - std::ptrdiff_t(kWindowBytes));
        }
        piece->inputSize = current.size();
        piece->input.swap(current);
        if (!last)
            current.reserve(kPieceBytes);
        // A stream of one piece needs no thread.
        if (threads.empty() && !last && threadLimit > 1)
            StartThreads();
        if (threads.empty()) {
            if (!ownDeflater)
                ownDeflater = std::make_unique<CDeflater>(level);
            piece->state = Compress(ownDeflater->Stream(), *piece);
            inOrder.push_back(std::move(piece));
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex);
                queue.push_back(piece.get());
                inOrder.push_back(std::move(piece));
            }
            workAvailable.notify_one();
        }
        return WriteFinished(last);
    }

    // Writes the compressed pieces in stream order as far as they are done; waits for the first one while too
    // many are in flight, and for all of them at the end.
    bool WriteFinished(bool all)
    {
        while (!inOrder.empty()) {
            Piece& piece = *inOrder.front();
            {
                std::unique_lock<std::mutex> lock(mutex);
                const bool mustWait = all || int(inOrder.size()) > kPiecesPerThread * threadLimit;
                if (piece.state == EPieceState::Waiting && !mustWait)
                    return true;
                pieceDone.wait(lock, [&piece] { return piece.state != EPieceState::Waiting; });
            }
            if (piece.state == EPieceState::OutOfMemory) {
                FailOutOfMemory();
                return false;
            }
            if (piece.state == EPieceState::Failed) {
                FailZlib(piece.zlibResult);
                return false;
            }
            if (!headerWritten) {
                // Deflate's method and window, the level's hint, and a check that makes the pair divisible by 31.
                const int hint = level == Z_DEFAULT_COMPRESSION ? 2 : level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
                unsigned header = (0x78u << 8) | unsigned(hint << 6);
                header += 31 - header % 31;
                const unsigned char bytes[2] = {static_cast<unsigned char>(header >> 8),
                                                static_cast<unsigned char>(header & 0xFF)};
                if (!WriteOut(bytes, 2))
                    return false;
                headerWritten = true;
            }
            if (!WriteOut(piece.output.data(), qint64(piece.output.size())))
                return false;
            adler = adler32_combine(adler, piece.adler, z_off_t(piece.inputSize));
            if (piece.last) {
                const unsigned char trailer[4] = {static_cast<unsigned char>(adler >> 24),
                                                  static_cast<unsigned char>(adler >> 16),
                                                  static_cast<unsigned char>(adler >> 8),
                                                  static_cast<unsigned char>(adler)};
                if (!WriteOut(trailer, 4))
                    return false;
            }
            inOrder.pop_front();
        }
        return true;
    }

    void Reset() noexcept
    {
        StopThreads();
        inOrder.clear();
        std::vector<Bytef>().swap(current);
        std::vector<Bytef>().swap(window);
        ownDeflater.reset();
    }
};

CCmnParallelDeflater::CCmnParallelDeflater(QIODevice* device, int compressionLevel, int threads)
    : d(new Private)
{
    d->owner = this;
    d->device = device;
    d->level = compressionLevel;
    d->threadLimit = qMin(threads > 0 ? threads : kMaxThreads, CmnWorkerThreadLimit());
}

CCmnParallelDeflater::~CCmnParallelDeflater()
{
    close();
    d->Reset();
}

bool CCmnParallelDeflater::open(OpenMode mode)
{
    if (isOpen() || (mode & ReadOnly) || !(mode & WriteOnly)) {
        setErrorString(QStringLiteral("The compressing device opens only for writing"));
        return false;
    }
    d->Reset();
    d->stop = false;
    d->headerWritten = false;
    d->adler = 1;
    d->failed = false;
    d->outOfMemory = false;
    d->errorText.clear();
    try {
        d->current.reserve(kPieceBytes);
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
        return false;
    }
    return QIODevice::open(mode);
}

void CCmnParallelDeflater::close()
{
    if (!isOpen())
        return;
    try {
        if (!d->failed)
            d->HandOn(true);
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
    }
    d->Reset();
    try {
        QIODevice::close();
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
    }
    if (d->failed)
        setErrorString(d->errorText);
}

bool CCmnParallelDeflater::HasError() const
{
    return d->failed;
}

bool CCmnParallelDeflater::OutOfMemory() const
{
    return d->failed && d->outOfMemory;
}

qint64 CCmnParallelDeflater::readData(char*, qint64)
{
    return -1;
}

qint64 CCmnParallelDeflater::writeData(const char* data, qint64 size)
{
    if (d->failed)
        return -1;
    try {
        qint64 left = size;
        while (left > 0) {
            const qint64 part = qMin(left, qint64(kPieceBytes - d->current.size()));
            d->current.insert(d->current.end(), data, data + part);
            data += part;
            left -= part;
            if (d->current.size() == kPieceBytes && !d->HandOn(false))
                return -1;
        }
        return size;
    } catch (const std::bad_alloc&) {
        d->FailOutOfMemory();
        return -1;
    }
}

/*
 * Runs functions on threads of their own and keeps each thread listed until it is joined. Every
 * new start first joins the finished ones; the rest are joined when the application object or the
 * list itself is destroyed, so a running job delays the exit.
 */
#include "CmnBackgroundJob.h"

#include "CmnThreadStart.h"

#include <QCoreApplication>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>

namespace {

struct Job
{
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
};

std::mutex jobsMutex;

// Takes the finished jobs, or all of them, out of the list, to be joined outside the lock.
std::list<Job> TakeJobs(bool all);

void JoinJobs(std::list<Job> taken)
{
    for (Job& job : taken)
        job.thread.join();
}

// Also joined when the program ends without an application object.
struct Jobs : std::list<Job>
{
    ~Jobs() { JoinJobs(TakeJobs(true)); }
} jobs;

std::list<Job> TakeJobs(bool all)
{
    std::lock_guard<std::mutex> lock(jobsMutex);
    std::list<Job> taken;
    for (auto it = jobs.begin(); it != jobs.end();) {
        // Splicing moves the node into the other list, so the successor must be read first.
        auto next = std::next(it);
        if (all || it->done->load())
            taken.splice(taken.end(), jobs, it);
        it = next;
    }
    return taken;
}

void JoinAllJobs()
{
    JoinJobs(TakeJobs(true));
}

} // namespace

bool CmnRunInBackground(const std::function<void()>& job, QString* errorText)
{
    static const bool joinedAtExit = [] {
        qAddPostRoutine(JoinAllJobs);
        return true;
    }();
    Q_UNUSED(joinedAtExit);
    JoinJobs(TakeJobs(false));
    // Held until the start has returned, so that no other caller can take the new entry half set
    // up.
    std::lock_guard<std::mutex> lock(jobsMutex);
    try {
        jobs.emplace_back();
    } catch (const std::bad_alloc&) {
        CmnThreadStartFailed(errorText, true);
        return false;
    }
    Job& entry = jobs.back();
    const std::shared_ptr<std::atomic<bool>> done = entry.done;
    if (!CmnStartThread(entry.thread, [job, done] {
            job();
            *done = true;
        }, errorText)) {
        // Joining an entry whose thread never started would throw.
        jobs.pop_back();
        return false;
    }
    return true;
}

#pragma once

#include <QString>

#include <new>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

// Every thread of the program is started here. A system out of threads throws std::system_error from the
// std::thread constructor, and one out of memory std::bad_alloc; either, uncaught, ends the program. A start
// that fails returns false with the reason: "The system could not start a thread" or "Out of memory"; the
// caller then does the work on fewer threads, or fails its operation with that text.

// The most threads that work side by side in one pool: the helpers that a piece of work starts, and the thread
// that started them when it takes a share of the work too. Every pool of helper threads is sized by it. The
// "#Worker threads" preference sets it; a setting below 1 (Auto) or above the machine's cores gives the cores.
// A thread that runs a stage of its own beside the others (reading ahead, writing out, freeing) is no pool's.
void CmnSetWorkerThreadLimit(int setting);
int CmnWorkerThreadLimit();

// For tests: the start after `startsBefore` more starts and the `count - 1` after it fail as a system out of
// threads would make them fail (count < 0: every one from there on); startsBefore < 0 ends the failures.
// Resets the count of starts.
void CmnSetThreadStartFailureForTest(int startsBefore, int count = 1);
// The starts tried since the last CmnSetThreadStartFailureForTest, failed ones included.
int CmnThreadStartsForTest();
// For tests: called on the starting thread before each start is tried, with the number of starts tried before
// it since the last CmnSetThreadStartFailureForTest; null: none. A test raises a stop there at a known point of
// the work that starts threads.
void CmnSetThreadStartHookForTest(void (*hook)(int start));
// For tests: a function that every thread started here runs before its own, for a test to watch the threads it
// did not start itself (null: none).
void CmnSetStartedThreadHookForTest(void (*hook)());
// Runs that function, if there is one, on the calling thread.
void CmnRunStartedThreadHook();

// The body of every thread started here.
template <class Function>
void CmnRunStartedThread(Function&& function)
{
    CmnRunStartedThreadHook();
    function();
}

// Counts the start and calls the test hook; false when a test made it fail.
bool CmnThreadStartPermitted();
// Sets the reason of a failed start into errorText when it is not null.
void CmnThreadStartFailed(QString* errorText, bool outOfMemory);

// Starts `thread` (which must not be running) on `function`; false when the system could not start it, and
// then the function has not run.
template <class Function>
bool CmnStartThread(std::thread& thread, Function&& function, QString* errorText = nullptr)
{
    bool outOfMemory = false;
    if (CmnThreadStartPermitted()) {
        try {
            // The function is handed on as an argument: a start that fails leaves it unmoved, for the caller to run.
            thread = std::thread(&CmnRunStartedThread<std::decay_t<Function>>, std::forward<Function>(function));
            return true;
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        }
    }
    CmnThreadStartFailed(errorText, outOfMemory);
    return false;
}

// Starts one more thread at the end of `threads`; room for it is made first, so that a started thread is
// never left without an owner.
template <class Function>
bool CmnStartThread(std::vector<std::thread>& threads, Function&& function, QString* errorText = nullptr)
{
    try {
        threads.reserve(threads.size() + 1);
    } catch (const std::bad_alloc&) {
        CmnThreadStartFailed(errorText, true);
        return false;
    }
    std::thread thread;
    if (!CmnStartThread(thread, std::forward<Function>(function), errorText))
        return false;
    threads.push_back(std::move(thread));
    return true;
}

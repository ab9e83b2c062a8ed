#pragma once

#include <functional>

class QString;

// Runs `job` on a thread of its own, started through CmnStartThread; the threads still running are joined when
// the application object ends, as Qt's global pool is. False, with the reason, when no thread could be started:
// the job has not run, and the caller may run it in place.
bool CmnRunInBackground(const std::function<void()>& job, QString* errorText = nullptr);

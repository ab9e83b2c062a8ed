#pragma once

class CCmnSettingsGroup;

// The largest results cache the Preferences dialog offers, in megabytes.
constexpr int ResultsCacheSizeMax = 200;

// The work engine's settings of the process: worker thread count (0 for Auto) and results cache size (0 for the
// default). The work engine applies its own bounds when it starts the threads. The instance's worker
// thread count is also the limit of every pool of helper threads (CmnSetWorkerThreadLimit), set whenever the
// instance is made, set, loaded or destroyed (Auto then).
class SystemSettings
{
public:
    static void CreateInstance();
    // Null before CreateInstance and after DestroyInstance.
    static SystemSettings* Instance();
    static void SetInstance(int workerThreadCount, int resultsCacheSize);
    static void DestroyInstance();

    int workerThreadCount = 0;
    int resultsCacheSize = 0;

    bool operator==(const SystemSettings& other) const
    {
        return workerThreadCount == other.workerThreadCount && resultsCacheSize == other.resultsCacheSize;
    }
    bool operator!=(const SystemSettings& other) const { return !(*this == other); }
};

// Loads or saves "workerthreadcount" and "resultscachesize" of the instance, each with default 0, which a stored
// value outside what the Preferences dialog offers (a count above the machine's cores) loads as.
void ExchangeSystemSettings(const CCmnSettingsGroup& group);

#pragma once

class CCmnSettingsGroup;

// The work engine's settings of the process: worker thread count and results cache size. Stored values
// are kept as they are; the work engine applies its bounds when it starts the threads. The instance's worker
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

// Loads or saves "workerthreadcount" and "resultscachesize" of the instance, each with default 0.
void ExchangeSystemSettings(const CCmnSettingsGroup& group);

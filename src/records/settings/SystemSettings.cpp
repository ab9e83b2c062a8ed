/*
 * Owns the single process-wide settings object and passes its thread count on to the helper pools.
 * Each change made through these functions ends by setting that limit again; a direct write to the
 * fields does not.
 */
#include "SystemSettings.h"

#include "CmnSettingsGroup.h"
#include "CmnThreadStart.h"

#include <QThread>

#include <memory>

namespace {

std::unique_ptr<SystemSettings> instance;

} // namespace

void SystemSettings::CreateInstance()
{
    // Replaces an existing instance, so pointers obtained earlier become invalid.
    instance.reset(new SystemSettings);
    CmnSetWorkerThreadLimit(instance->workerThreadCount);
}

SystemSettings* SystemSettings::Instance()
{
    return instance.get();
}

void SystemSettings::SetInstance(int workerThreadCount, int resultsCacheSize)
{
    // Without an instance the call does nothing, not even to the thread limit.
    if (!instance)
        return;
    instance->workerThreadCount = workerThreadCount;
    instance->resultsCacheSize = resultsCacheSize;
    CmnSetWorkerThreadLimit(workerThreadCount);
}

void SystemSettings::DestroyInstance()
{
    instance.reset();
    CmnSetWorkerThreadLimit(0);
}

void ExchangeSystemSettings(const CCmnSettingsGroup& group)
{
    SystemSettings* settings = SystemSettings::Instance();
    if (!settings)
        return;
    // qMax keeps the upper bound at 1 or more.
    group.ExchangeInt(QStringLiteral("workerthreadcount"), &settings->workerThreadCount, 0, 0,
                      qMax(1, QThread::idealThreadCount()));
    group.ExchangeInt(QStringLiteral("resultscachesize"), &settings->resultsCacheSize, 0, 0, ResultsCacheSizeMax);
    CmnSetWorkerThreadLimit(settings->workerThreadCount);
}

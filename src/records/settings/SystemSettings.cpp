#include "SystemSettings.h"

#include "CmnSettingsGroup.h"
#include "CmnThreadStart.h"

#include <memory>

namespace {

std::unique_ptr<SystemSettings> instance;

} // namespace

void SystemSettings::CreateInstance()
{
    instance.reset(new SystemSettings);
    CmnSetWorkerThreadLimit(instance->workerThreadCount);
}

SystemSettings* SystemSettings::Instance()
{
    return instance.get();
}

void SystemSettings::SetInstance(int workerThreadCount, int resultsCacheSize)
{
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
    group.ExchangeInt(QStringLiteral("workerthreadcount"), &settings->workerThreadCount, 0);
    group.ExchangeInt(QStringLiteral("resultscachesize"), &settings->resultsCacheSize, 0);
    CmnSetWorkerThreadLimit(settings->workerThreadCount);
}

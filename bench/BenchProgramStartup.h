#pragma once

// The program's own start-up for the benchmarks that drive its main window: the memory allocator, the offscreen
// platform, settings in a folder of the benchmark's own, the resources and the application's description.

#include "RunMain.h"

#include "CmnAppInfo.h"
#include "CmnSetup.h"
#include "CmnSystemMemory.h"

#include <QSettings>
#include <QString>

inline void StartBenchProgram(const QString& settingsFolder)
{
    CmnSetUpMemoryAllocator();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder);
    Q_INIT_RESOURCE(brindlow);
    CmnAppInfo info;
    FillBrindlowAppInfo(&info);
    CmnSetupApplication(info);
    CreateProcessRecords();
}

#pragma once

// The program's set-up for a test, with its settings in the test's own folder, as on a fresh installation.

#include "CmnAppInfo.h"
#include "CmnSetup.h"
#include "RunMain.h"

#include <QSettings>
#include <QString>

inline void SetUpProgramForTest(const QString& settingsFolder)
{
    Q_INIT_RESOURCE(brindlow);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsFolder);
    CmnAppInfo info;
    FillBrindlowAppInfo(&info);
    CmnSetupApplication(info);
}

#pragma once

#include <QSharedPointer>

class CmnAppInfo;
class QApplication;
class QSettings;

// The program's entry function: describes the product to the framework, creates the process-wide
// records and the application, loads the process-wide settings groups, runs the main window and saves
// the groups again on the way out. Returns the event loop's exit code.
int RunMain(int argc, char** argv);

// The application-information record of the program.
void FillBrindlowAppInfo(CmnAppInfo* info);

// The process-wide settings records, created before the application object and freed after it closed.
void CreateProcessRecords();
void DeleteProcessRecords();

// Loads or saves the five process-wide settings groups in their fixed order; a null settings object
// is the application's default store.
void ExchangeProcessSettingsGroups(bool save, QSharedPointer<QSettings> settings = {});

// The part of RunMain between the application object and freeing the records: loads the groups, runs
// the main window, destroys it and saves the groups (whatever the exit code).
int RunMainWindow(QApplication& application);

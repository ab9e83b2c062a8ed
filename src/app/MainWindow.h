#pragma once

#include "CmnMainWindowEx.h"
#include "DocumentSettings.h"
#include "PreferenceSettings.h"
#include "SimulationSettings.h"

#include <QSharedPointer>

class CRecordSet;
class QAction;

// The program's main window: the pedigree commands of the File menu over the framework main window.
// Documents (".brw") are read and written whole; the record listing panes that show them, importing
// text files and the settings dialogs join later.
class CMainWindow : public CCmnMainWindowEx
{
    Q_OBJECT
public:
    // OpenDocument flag: the path names an inbuilt sample resource.
    static constexpr unsigned kOpenSample = 0x1;

    CMainWindow();

    void LoadWindowSettings() override;
    void SaveWindowSettings() override;
    bool OpenDocument(const QString& path, unsigned flags) override;
    void CloseDocument() override;
    bool IsDocumentOpen() const override { return !recordSet.isNull(); }
    bool SaveDocument(const QString& path) override;
    bool QuerySaveChanges(bool* save) override;

    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    const DocumentSettings& CurrentDocumentSettings() const { return documentSettings; }
    const DocumentSettings& DefaultDocumentSettings() const { return defaultDocumentSettings; }
    const SimulationSettings& CurrentSimulationSettings() const { return simulationSettings; }
    const PreferenceAndHighlightSettings& Preferences() const { return preferences; }
    QAction* ExamplesAction() const { return examplesAction; }

public slots:
    void Action_App_ImportInternalFile_Triggered();

protected:
    QString AboutText() const override;

private:
    void ExchangeMainWindowSettings(bool save);
    void ShowWarning(const QString& text);

    QAction* examplesAction = nullptr;
    QSharedPointer<CRecordSet> recordSet;
    DocumentSettings documentSettings;
    DocumentSettings defaultDocumentSettings;
    SimulationSettings simulationSettings;
    PreferenceAndHighlightSettings preferences;
};

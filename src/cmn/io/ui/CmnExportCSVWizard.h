#pragma once

#include "CmnImportExportCSVWizardBase.h"

class CCmnExportCSVFormatPage;
class CCmnExportTextEncodingPage;

// "Export CSV": the encoding and the column formatting of an output file, proposed by the caller as
// automatic values (for example CmnCsvFormat::SetCommaSeparated for a ".csv" file) and changed by the user.
class CCmnExportCSVWizard : public CCmnImportExportCSVWizardBase
{
    Q_OBJECT
public:
    CCmnExportCSVWizard(const QString& fileName, quint32 encodingPageFlags, quint32 formatPageFlags,
                        QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    CCmnExportTextEncodingPage* encodingPage;
    CCmnExportCSVFormatPage* formatPage;

protected:
    // A companion file's values become custom values that a value remembered for the file still replaces.
    void ApplySettings() override;
};

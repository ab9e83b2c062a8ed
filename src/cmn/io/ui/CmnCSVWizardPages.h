#pragma once

#include "CmnAutomaticOrCustomValue.h"
#include "CmnCsvFormat.h"
#include "CmnTextEncoding.h"
#include "CmnWizardPanelPage.h"

class CCmnExportCSVWizard;
class CCmnImportCSVWizard;

// A wizard page hosting one panel that edits an automatic-or-custom choice, which it backs up when first
// entered and puts back when the page ends off the wizard's path.
template <typename T>
class TCmnAutomaticOrCustomValuePage : public CCmnWizardPanelPage
{
public:
    TCmnAutomaticOrCustomValuePage(CmnAutomaticOrCustomValue<T>* choice, const QString& title, QWidget* parent)
        : CCmnWizardPanelPage(parent), choice(choice)
    {
        setTitle(title);
    }

    void SaveOriginalData() override { backup = *choice; }
    void RestoreOriginalData() override { *choice = backup; }

private:
    CmnAutomaticOrCustomValue<T>* choice;
    CmnAutomaticOrCustomValue<T> backup;
};

// "Character Encoding" of "Import CSV".
class CCmnImportTextEncodingPage : public TCmnAutomaticOrCustomValuePage<CmnTextEncoding>
{
public:
    CCmnImportTextEncodingPage(quint32 flags, CCmnImportCSVWizard* wizard);
};

// "Column Formatting" of "Import CSV".
class CCmnImportCSVFormatPage : public TCmnAutomaticOrCustomValuePage<CmnCsvFormat>
{
public:
    CCmnImportCSVFormatPage(quint32 flags, CCmnImportCSVWizard* wizard);
};

// "Character Encoding" of "Export CSV".
class CCmnExportTextEncodingPage : public TCmnAutomaticOrCustomValuePage<CmnTextEncoding>
{
public:
    CCmnExportTextEncodingPage(quint32 flags, CCmnExportCSVWizard* wizard);
};

// "Column Formatting" of "Export CSV".
class CCmnExportCSVFormatPage : public TCmnAutomaticOrCustomValuePage<CmnCsvFormat>
{
public:
    CCmnExportCSVFormatPage(quint32 flags, CCmnExportCSVWizard* wizard);
};

#pragma once

#include "CmnAutomaticOrCustomPanel.h"
#include "CmnAutomaticOrCustomValue.h"
#include "CmnCsvFormat.h"
#include "CmnDataExchange.h"
#include "CmnTextEncoding.h"

class CCmnCheckBox;
class CCmnComboBox;
class CCmnImportCSVWizard;
class CCmnLineEdit;
class CCmnRadioButton;
class QGridLayout;

// A panel that edits the custom half of an automatic-or-custom choice. Loading fills the controls from
// the value in force; saving with custom chosen reads them into the custom value; switching to automatic
// first keeps the controls' values in the custom value, so that switching back shows the user's edits.
template <typename T>
class TCmnAutomaticOrCustomValuePanel : public CCmnAutomaticOrCustomPanel
{
public:
    TCmnAutomaticOrCustomValuePanel(quint32 flags, CmnAutomaticOrCustomValue<T>* choice, QBoxLayout* layout,
                                    QObject* parent)
        : CCmnAutomaticOrCustomPanel(ChooserStyle(flags), &choice->automatic, layout, parent),
          flags(flags),
          choice(choice)
    {
    }

    bool ExchangeData(CCmnDataExchange& dx) override
    {
        if (!dx.save) {
            BeforeLoad();
            LoadControls(choice->Value());
        } else if (IsCustomChecked() && !SaveCustom(dx)) {
            return false;
        }
        if (!CCmnAutomaticOrCustomPanel::ExchangeData(dx))
            return false;
        if (dx.save)
            AfterSave();
        return true;
    }

protected:
    // The import's group box wins over radio buttons, so that both import pages offer "Customize" as their
    // descriptions say.
    static quint32 ChooserStyle(quint32 flags)
    {
        return (flags & GroupBoxChooser) ? quint32(GroupBoxChooser) : (flags & RadioChooser);
    }

    void OnCustomChanged(bool custom) override
    {
        if (!custom) {
            CCmnDataExchange dx(true);
            dx.noValidation = true;
            SaveCustom(dx);
        }
        LoadControls(custom ? choice->customValue : choice->automaticValue);
    }

    // Deductions before the controls are filled, results after the value in force was saved.
    virtual void BeforeLoad() {}
    virtual void AfterSave() {}
    virtual void LoadControls(const T& value) = 0;
    virtual bool SaveControls(const CCmnDataExchange& dx, T& value) = 0;

    const quint32 flags;
    CmnAutomaticOrCustomValue<T>* const choice;

private:
    bool SaveCustom(const CCmnDataExchange& dx)
    {
        T value = choice->customValue;
        if (!SaveControls(dx, value))
            return false;
        choice->customValue = value;
        // A custom value of the user's own no longer follows the deductions.
        if (value != choice->automaticValue)
            choice->customFollowsAutomatic = false;
        return true;
    }
};

// "Character set:", "Line endings:" and "UTF byte order marker (BOM)".
class CCmnImportExportTextEncodingBasePanel : public TCmnAutomaticOrCustomValuePanel<CmnTextEncoding>
{
public:
    CCmnImportExportTextEncodingBasePanel(const QString& description, const QString& helpPage, quint32 flags,
                                          CmnAutomaticOrCustomValue<CmnTextEncoding>* choice, QBoxLayout* layout,
                                          QObject* parent = nullptr);

protected:
    void LoadControls(const CmnTextEncoding& value) override;
    bool SaveControls(const CCmnDataExchange& dx, CmnTextEncoding& value) override;

private:
    CCmnComboBox* codecCombo;
    CCmnComboBox* lineEndingCombo;
    CCmnCheckBox* byteOrderMarkCheck;
};

// Separator, quote character, embedded quotes, comment, header line and strip spaces.
class CCmnImportExportCSVFormatBasePanel : public TCmnAutomaticOrCustomValuePanel<CmnCsvFormat>
{
public:
    CCmnImportExportCSVFormatBasePanel(const QString& description, const QString& helpPage, quint32 flags,
                                       CmnAutomaticOrCustomValue<CmnCsvFormat>* choice, QBoxLayout* layout,
                                       QObject* parent = nullptr);

protected:
    void LoadControls(const CmnCsvFormat& value) override;
    bool SaveControls(const CCmnDataExchange& dx, CmnCsvFormat& value) override;

private:
    CCmnLineEdit* separatorEdit;
    CCmnLineEdit* quoteEdit;
    CCmnRadioButton* doubledButton;
    CCmnRadioButton* escapedButton;
    CCmnLineEdit* commentEdit = nullptr;
    CCmnCheckBox* headerCheck;
    CCmnCheckBox* stripSpacesCheck = nullptr;
};

// The import's encoding panel deduces the encoding from the sample bytes and, on Next, decodes the sample.
class CCmnImportTextEncodingPanel : public CCmnImportExportTextEncodingBasePanel
{
public:
    CCmnImportTextEncodingPanel(const QString& description, const QString& helpPage, quint32 flags,
                                CCmnImportCSVWizard* wizard, QBoxLayout* layout, QObject* parent = nullptr);

protected:
    void BeforeLoad() override;
    void AfterSave() override;

private:
    CCmnImportCSVWizard* wizard;
};

// The import's format panel deduces the format from the sample lines and, on Next, splits them.
class CCmnImportCSVFormatPanel : public CCmnImportExportCSVFormatBasePanel
{
public:
    CCmnImportCSVFormatPanel(const QString& description, const QString& helpPage, quint32 flags,
                             CCmnImportCSVWizard* wizard, QBoxLayout* layout, QObject* parent = nullptr);

protected:
    void BeforeLoad() override;
    void AfterSave() override;

private:
    CCmnImportCSVWizard* wizard;
};

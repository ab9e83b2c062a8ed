/*
 * Merges companion settings and the values remembered per data file into the encoding and format
 * choices, and remembers custom values once the dialog is accepted. The flag
 * customFollowsAutomatic settles precedence: while it is true a remembered value may replace the
 * custom one, and once it is false the custom value stands.
 */
#include "CmnImportExportCSVWizardBase.h"

#include "CmnSettingsGroup.h"

namespace {

const QString kEncodingKey = QStringLiteral("textencoding");
const QString kFormatKey = QStringLiteral("csvformat");

template <typename T>
void TakeStoredValue(CmnAutomaticOrCustomValue<T>& choice, const QString& section, const QString& key)
{
    if (!choice.customFollowsAutomatic)
        return;
    const QVariant stored = GetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), section, key);
    // Parsing works on a copy, so stored text that fails to parse leaves the choice as it was.
    T value = choice.customValue;
    if (stored.isValid() && value.FromText(stored.toString())) {
        choice.customValue = value;
        choice.automatic = false;
        choice.customFollowsAutomatic = false;
    }
}

template <typename T>
void StoreCustomValue(const CmnAutomaticOrCustomValue<T>& choice, const QString& section, const QString& key)
{
    // A value in automatic mode is not written, so a deduction is never remembered as if the user
    // had chosen it.
    if (!choice.automatic && CmnGetFileSpecificHiddenSettings())
        SetCmnFileSpecificHiddenValue(CmnGetFileSpecificHiddenSettings(), section, key, choice.customValue.ToText());
}

template <typename T>
void ApplySettingValue(CmnAutomaticOrCustomValue<T>& choice, const QString& text, bool keepFollowing)
{
    T value = choice.customValue;
    if (text.isEmpty() || !value.FromText(text))
        return;
    choice.customValue = value;
    choice.automatic = false;
    // With the flag cleared, TakeStoredValue returns at its first check and the companion value
    // wins.
    if (!keepFollowing)
        choice.customFollowsAutomatic = false;
}

} // namespace

CCmnImportExportCSVWizardBase::CCmnImportExportCSVWizardBase(const QString& fileName, QWidget* parent,
                                                             Qt::WindowFlags flags)
    : CCmnWizardEx(parent, flags), dataFileName(fileName)
{
}

int CCmnImportExportCSVWizardBase::ExecWithStoredSettings()
{
    TakeStoredValue(encodingChoice, dataFileName, kEncodingKey);
    TakeStoredValue(formatChoice, dataFileName, kFormatKey);
    const int result = Exec();
    // A cancelled dialog leaves the remembered values untouched.
    if (result != QDialog::Accepted)
        return result;
    StoreCustomValue(encodingChoice, dataFileName, kEncodingKey);
    StoreCustomValue(formatChoice, dataFileName, kFormatKey);
    return result;
}

void CCmnImportExportCSVWizardBase::ApplySettings()
{
    const QString value = SettingValue(QStringLiteral("showwizard"));
    // Text that is no number converts to 0, so "yes" hides the wizard just as "0" does.
    if (!value.isEmpty())
        showWizard = value.trimmed().toInt() != 0;
}

void CCmnImportExportCSVWizardBase::ApplyChoiceSettings(bool keepFollowing)
{
    ApplySettingValue(encodingChoice, SettingValue(kEncodingKey), keepFollowing);
    ApplySettingValue(formatChoice, SettingValue(kFormatKey), keepFollowing);
}

#pragma once

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

class QSettings;

// Section (a file's name: an imported file, a document) to key to value.
using CmnFileSpecificHiddenMap = QHash<QString, QHash<QString, QVariant>>;

// A load or save pass over the application's settings store under a key prefix. Every settings record
// is exchanged by one function taking a group, so that loading and saving cannot drift apart.
// Groups derived from a root share its QSettings object.
class CCmnSettingsGroup
{
public:
    // ExchangeString flag: an empty stored text loads as the default.
    static constexpr quint8 kEmptyGivesDefault = 0x01;

    // A root group; with a null settings object a default QSettings (native format, user scope) is made.
    explicit CCmnSettingsGroup(bool save, QSharedPointer<QSettings> settings = {});

    bool IsSave() const { return save; }
    const QString& Prefix() const { return prefix; }
    QSettings* Settings() const { return settings.data(); }

    // A group with the same mode and settings whose prefix is extended by the name.
    CCmnSettingsGroup Child(const QString& name) const;
    // The full key of a name inside this group; an empty name is the group's own key.
    QString CmnSettingsGroupKey(const QString& name) const;

    // The settings file may have been damaged or edited: a value that does not read as its type, or lies
    // outside the range its control offers, loads as the default.
    void ExchangeBool(const QString& name, bool* value, bool defaultValue) const;
    void ExchangeInt(const QString& name, int* value, int defaultValue, int minimum, int maximum) const;
    void ExchangeString(const QString& name, QString* value, const QString& defaultValue, quint8 flags = 0) const;
    void ExchangeByteArray(const QString& name, QByteArray* value, const QByteArray& defaultValue) const;
    // Stored as "#rrggbb"; a missing key or an unreadable name loads as the default.
    void ExchangeColor(const QString& name, QColor* value, const QColor& defaultValue) const;
    // The entries are the child keys of prefix/name; a group never saved loads as the default.
    void ExchangeVariantHash(const QString& name, QHash<QString, QVariant>* value,
                             const QHash<QString, QVariant>& defaultValue) const;
    // As the variant hash, with values longer than 256 bytes split into "_mpv" parts.
    void ExchangeByteArrayHash(const QString& name, QHash<QString, QByteArray>* value,
                               const QHash<QString, QByteArray>& defaultValue) const;
    // Sections are stored under their UTF-8 bytes in hexadecimal (a section may hold "/"), each
    // section's values as one data-stream block; a section whose block does not decode is dropped.
    void ExchangeSectionMap(const QString& name, CmnFileSpecificHiddenMap* value,
                            const CmnFileSpecificHiddenMap& defaultValue) const;

private:
    QVariant Load(const QString& name, const QVariant& defaultValue) const;
    void Store(const QString& name, const QVariant& value) const;
    bool HasChildGroup(const QString& name) const;

    bool save;
    QSharedPointer<QSettings> settings;
    QString prefix;
};

// Process-wide remembered view layouts (byte arrays under view names), stored under "data".
void CmnCreatePreferenceHiddenSettings();
void CmnDeletePreferenceHiddenSettings();
QHash<QString, QVariant>* CmnGetPreferenceHiddenSettings();
void ExchangeCmnPreferenceHiddenSettings(const CCmnSettingsGroup& group);

// Process-wide per-file choices (import settings, a document's column widths), stored under "data".
void CmnCreateFileSpecificHiddenSettings();
void CmnDeleteFileSpecificHiddenSettings();
CmnFileSpecificHiddenMap* CmnGetFileSpecificHiddenSettings();
void ExchangeCmnFileSpecificHiddenSettings(const CCmnSettingsGroup& group);

void SetCmnFileSpecificHiddenValue(CmnFileSpecificHiddenMap* map, const QString& section, const QString& key,
                                   const QVariant& value);
// An invalid QVariant when the section or the key is absent.
QVariant GetCmnFileSpecificHiddenValue(const CmnFileSpecificHiddenMap* map, const QString& section,
                                       const QString& key);

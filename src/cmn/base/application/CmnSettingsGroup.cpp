/*
 * Moves values between memory and a QSettings store: an exchange method writes the value in save
 * mode and otherwise fills it from the store or from the default. Groups build full keys from
 * their prefix and share one QSettings object. Section maps are layered on byte array hashes, with
 * names turned to hexadecimal and values to data-stream blocks. The two process-wide records must
 * be created before their exchange functions have an effect.
 */
#include "CmnSettingsGroup.h"

#include "CmnTextUtils.h"

#include <QDataStream>
#include <QSettings>
#include <QStringList>

#include <memory>
#include <new>

namespace {

// Longer values are split: a settings file line should stay readable by the platform's tools.
constexpr int kMaxPartSize = 256;
const QString kPartMarker = QStringLiteral("_mpv");

QString PartKey(const QString& marker, int part)
{
    return marker + QLatin1Char('_') + QString::number(part);
}

// The part keys of a marker that exist, in order. The stored count comes from a file that may have
// been edited or damaged, so it only bounds the walk: the walk ends at the first missing part.
QStringList PresentPartKeys(const QSettings& settings, const QString& marker)
{
    // Keys are relative to the group the caller has opened. A count of 3 with parts 1 and 3
    // present gives part 1 alone; a zero, negative or unreadable count gives an empty list.
    bool ok = false;
    const int count = settings.value(marker).toInt(&ok);
    QStringList keys;
    if (!ok)
        return keys;
    for (int part = 1; part <= count; ++part) {
        const QString key = PartKey(marker, part);
        if (!settings.contains(key))
            break;
        keys.append(key);
    }
    return keys;
}

QByteArray SectionBlock(const QHash<QString, QVariant>& values)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    // Pinned to the version that ReadSectionBlock sets, so that stored blocks stay readable when
    // the program is built with another Qt release.
    out.setVersion(QDataStream::Qt_5_15);
    out << values;
    return block;
}

bool ReadSectionBlock(const QByteArray& block, QHash<QString, QVariant>* values)
{
    QDataStream in(block);
    in.setVersion(QDataStream::Qt_5_15);
    // Some of Qt's value readers (a font's family list) reserve whatever count the block gives.
    try {
        in >> *values;
    } catch (const std::bad_alloc&) {
        return false;
    }
    // A block that ends early leaves an error status. Callers must go by this result, not by what
    // the hash holds.
    return in.status() == QDataStream::Ok;
}

// Hexadecimal decoding reads a stray character as 0: a damaged key must not turn into another section.
bool IsHexText(const QString& text)
{
    if (text.size() % 2)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
              || (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}

// A name becomes two digits per UTF-8 byte, so "ab" is stored under "6162" and a slash in a file
// name cannot open a subgroup.
QHash<QString, QByteArray> SectionMapToHash(const CmnFileSpecificHiddenMap& map)
{
    QHash<QString, QByteArray> hash;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        hash.insert(CmnBytesToHex(it.key().toUtf8()), SectionBlock(it.value()));
    return hash;
}

// A section whose key or block does not decode is dropped, so that its readers see no value and use
// their own defaults.
CmnFileSpecificHiddenMap SectionMapFromHash(const QHash<QString, QByteArray>& hash)
{
    CmnFileSpecificHiddenMap map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it) {
        QHash<QString, QVariant> values;
        if (!IsHexText(it.key()) || !ReadSectionBlock(it.value(), &values))
            continue;
        map.insert(QString::fromUtf8(CmnHexToBytes(it.key())), values);
    }
    return map;
}

// Null before create and after delete. Loading replaces the contents in place, so a pointer from
// the get functions stays valid until the delete.
std::unique_ptr<QHash<QString, QVariant>> preferenceHidden;
std::unique_ptr<CmnFileSpecificHiddenMap> fileSpecificHidden;

} // namespace

// A default QSettings finds its store by the organisation and application names, so these must be
// set before a root group is made without a settings object.
CCmnSettingsGroup::CCmnSettingsGroup(bool saveMode, QSharedPointer<QSettings> settingsObject)
    : save(saveMode)
    , settings(settingsObject ? settingsObject : QSharedPointer<QSettings>::create())
{
}

// The copy keeps the mode and the shared settings object. From a root group, Child("a").Child("b")
// has the prefix "a/b".
CCmnSettingsGroup CCmnSettingsGroup::Child(const QString& name) const
{
    CCmnSettingsGroup child(*this);
    child.prefix = prefix.isEmpty() ? name : prefix + QLatin1Char('/') + name;
    return child;
}

QString CCmnSettingsGroup::CmnSettingsGroupKey(const QString& name) const
{
    if (prefix.isEmpty())
        return name;
    if (name.isEmpty())
        return prefix;
    return prefix + QLatin1Char('/') + name;
}

// The key is complete from the root, so no group may be open on the settings object here:
// QSettings would put that group's name in front again. This is why the hash exchanges use bare
// names between beginGroup and endGroup.
QVariant CCmnSettingsGroup::Load(const QString& name, const QVariant& defaultValue) const
{
    return settings->value(CmnSettingsGroupKey(name), defaultValue);
}

void CCmnSettingsGroup::Store(const QString& name, const QVariant& value) const
{
    settings->setValue(CmnSettingsGroupKey(name), value);
}

bool CCmnSettingsGroup::HasChildGroup(const QString& name) const
{
    settings->beginGroup(prefix);
    const QStringList groups = settings->childGroups();
    settings->endGroup();
    return groups.contains(name);
}

// A missing key comes back as the default's own text, "true" or "false", so it passes through the
// same comparison as a stored value. A stored "1" gives the default.
void CCmnSettingsGroup::ExchangeBool(const QString& name, bool* value, bool defaultValue) const
{
    if (save) {
        Store(name, *value);
        return;
    }
    // QSettings writes these two words; any other text would read as true.
    const QString text = Load(name, defaultValue).toString();
    *value = text == QLatin1String("true") || (text != QLatin1String("false") && defaultValue);
}

// The range is checked on loading, not on saving. With a range of 0 to 100, a stored 4294967301
// would wrap to 5 as an int and pass; in 64 bits it is rejected. The default may lie outside the
// range.
void CCmnSettingsGroup::ExchangeInt(const QString& name, int* value, int defaultValue, int minimum, int maximum) const
{
    if (save) {
        Store(name, *value);
        return;
    }
    // In 64 bits: QVariant reads a number beyond an int as the int it wraps around to.
    bool ok = false;
    const qint64 loaded = Load(name, defaultValue).toLongLong(&ok);
    *value = ok && loaded >= minimum && loaded <= maximum ? int(loaded) : defaultValue;
}

void CCmnSettingsGroup::ExchangeString(const QString& name, QString* value, const QString& defaultValue,
                                       quint8 flags) const
{
    if (save) {
        Store(name, *value);
        return;
    }
    *value = Load(name, defaultValue).toString();
    // Without the flag a stored empty text counts as a choice and stays empty.
    if (value->isEmpty() && (flags & kEmptyGivesDefault))
        *value = defaultValue;
}

void CCmnSettingsGroup::ExchangeByteArray(const QString& name, QByteArray* value, const QByteArray& defaultValue) const
{
    if (save)
        Store(name, *value);
    else
        *value = Load(name, defaultValue).toByteArray();
}

void CCmnSettingsGroup::ExchangeColor(const QString& name, QColor* value, const QColor& defaultValue) const
{
    if (save) {
        Store(name, value->name());
        return;
    }
    // An invalid default has no name of its own, so a missing key gives the default itself.
    QColor colour;
    if (settings->contains(CmnSettingsGroupKey(name)))
        colour.setNamedColor(Load(name, QVariant()).toString());
    *value = colour.isValid() ? colour : defaultValue;
}

void CCmnSettingsGroup::ExchangeVariantHash(const QString& name, QHash<QString, QVariant>* value,
                                            const QHash<QString, QVariant>& defaultValue) const
{
    if (save) {
        settings->beginGroup(CmnSettingsGroupKey(name));
        // An entry dropped from the hash must leave the store too, or it would return on the next
        // load. Removing during the walk is possible because childKeys returns its own list. Keys
        // must not hold a slash, since childKeys does not list entries of subgroups.
        for (const QString& key : settings->childKeys()) {
            if (!value->contains(key))
                settings->remove(key);
        }
        for (auto it = value->cbegin(); it != value->cend(); ++it)
            settings->setValue(it.key(), it.value());
        settings->endGroup();
        return;
    }
    if (!HasChildGroup(name)) {
        *value = defaultValue;
        return;
    }
    QHash<QString, QVariant> loaded;
    settings->beginGroup(CmnSettingsGroupKey(name));
    for (const QString& key : settings->childKeys())
        loaded.insert(key, settings->value(key));
    settings->endGroup();
    *value = loaded;
}

void CCmnSettingsGroup::ExchangeByteArrayHash(const QString& name, QHash<QString, QByteArray>* value,
                                              const QHash<QString, QByteArray>& defaultValue) const
{
    if (save) {
        settings->beginGroup(CmnSettingsGroupKey(name));
        // Old entries go first because a value may have changed between whole and split form;
        // otherwise both "x" and "x_mpv" could remain and compete for one name on loading.
        for (const QString& key : settings->childKeys()) {
            if (!key.contains(kPartMarker)) {
                settings->remove(key);
            } else if (key.endsWith(kPartMarker)) {
                // The parts go before their marker, because the marker holds the count by which
                // they are found.
                for (const QString& part : PresentPartKeys(*settings, key))
                    settings->remove(part);
                settings->remove(key);
            }
        }
        for (auto it = value->cbegin(); it != value->cend(); ++it) {
            const QByteArray& bytes = it.value();
            // QSettings cannot hold a value under an empty name inside a group.
            if (it.key().isEmpty())
                continue;
            // A short value keeps its plain name. Names must not contain "_mpv", or loading would
            // take the entry for a marker or a part; hexadecimal section names cannot contain it.
            if (bytes.size() <= kMaxPartSize) {
                settings->setValue(it.key(), bytes);
                continue;
            }
            const QString marker = it.key() + kPartMarker;
            // Rounds up: 600 bytes give 855 / 256 = 3 parts of 256, 256 and 88 bytes, stored as
            // "x_mpv_1" to "x_mpv_3" beside the count in "x_mpv".
            const int count = (bytes.size() + kMaxPartSize - 1) / kMaxPartSize;
            settings->setValue(marker, count);
            for (int part = 1; part <= count; ++part)
                settings->setValue(PartKey(marker, part), bytes.mid((part - 1) * kMaxPartSize, kMaxPartSize));
        }
        settings->endGroup();
        return;
    }
    if (!HasChildGroup(name)) {
        *value = defaultValue;
        return;
    }
    QHash<QString, QByteArray> loaded;
    settings->beginGroup(CmnSettingsGroupKey(name));
    for (const QString& key : settings->childKeys()) {
        // Part keys such as "x_mpv_1" are listed here as well but match neither branch; their
        // bytes are gathered when the walk meets the marker.
        if (!key.contains(kPartMarker)) {
            loaded.insert(key, settings->value(key).toByteArray());
        } else if (key.endsWith(kPartMarker)) {
            const QStringList parts = PresentPartKeys(*settings, key);
            // A marker without a readable positive count holds nothing.
            if (parts.isEmpty())
                continue;
            QByteArray joined;
            for (const QString& part : parts)
                joined += settings->value(part).toByteArray();
            loaded.insert(key.left(key.size() - kPartMarker.size()), joined);
        }
    }
    settings->endGroup();
    *value = loaded;
}

void CCmnSettingsGroup::ExchangeSectionMap(const QString& name, CmnFileSpecificHiddenMap* value,
                                           const CmnFileSpecificHiddenMap& defaultValue) const
{
    QHash<QString, QByteArray> hash = SectionMapToHash(save ? *value : defaultValue);
    // When loading, the default is encoded too, so a group never saved yields it through the same
    // decoding as stored data. The default replaces the map as a whole: a single damaged section
    // is absent, not filled from it.
    const QHash<QString, QByteArray> hashDefault = hash;
    ExchangeByteArrayHash(name, &hash, hashDefault);
    if (!save)
        *value = SectionMapFromHash(hash);
}

void CmnCreatePreferenceHiddenSettings()
{
    // A second call keeps the existing record and its values.
    if (!preferenceHidden)
        preferenceHidden = std::make_unique<QHash<QString, QVariant>>();
}

void CmnDeletePreferenceHiddenSettings()
{
    preferenceHidden.reset();
}

QHash<QString, QVariant>* CmnGetPreferenceHiddenSettings()
{
    return preferenceHidden.get();
}

void ExchangeCmnPreferenceHiddenSettings(const CCmnSettingsGroup& group)
{
    if (preferenceHidden)
        group.ExchangeVariantHash(QStringLiteral("data"), preferenceHidden.get(), {});
}

void CmnCreateFileSpecificHiddenSettings()
{
    if (!fileSpecificHidden)
        fileSpecificHidden = std::make_unique<CmnFileSpecificHiddenMap>();
}

void CmnDeleteFileSpecificHiddenSettings()
{
    fileSpecificHidden.reset();
}

CmnFileSpecificHiddenMap* CmnGetFileSpecificHiddenSettings()
{
    return fileSpecificHidden.get();
}

void ExchangeCmnFileSpecificHiddenSettings(const CCmnSettingsGroup& group)
{
    if (fileSpecificHidden)
        group.ExchangeSectionMap(QStringLiteral("data"), fileSpecificHidden.get(), {});
}

// The first value set in a section creates that section.
void SetCmnFileSpecificHiddenValue(CmnFileSpecificHiddenMap* map, const QString& section, const QString& key,
                                   const QVariant& value)
{
    (*map)[section].insert(key, value);
}

QVariant GetCmnFileSpecificHiddenValue(const CmnFileSpecificHiddenMap* map, const QString& section,
                                       const QString& key)
{
    // Unlike operator[], value() adds no section to the map when the lookup fails.
    return map->value(section).value(key);
}

/*
 * Turns the settings of one document into a hash of small binary blocks and back. WriteBlock and
 * ReadBlock frame the typed blocks with a tag, and the Save and Load pairs supply only the values
 * inside. SaveDocumentViewSettings puts the blocks under text keys, and LoadDocumentViewSettings
 * looks them up again, skipping absent keys and stopping at the first block it refuses. A typed
 * reader decodes into a scratch value, so a refused block leaves its own target alone, though
 * fields loaded earlier stay changed. The column width hashes share the framing but are not part
 * of the document's hash.
 */
#include "DocumentSettings.h"

#include "PropertyCodeNames.h"
#include "RecordSet.h"
#include "SettingsBlock.h"

#include "CmnSettingsGroup.h"
#include "CmnViewStates.h"

#include <QDataStream>

#include <algorithm>
#include <climits>

namespace {

// These bytes are part of the stored format: changing one makes the blocks already saved under it
// unreadable. They tell kinds of block apart, not keys. The four role masks share kRolesTag, so
// only the hash key says which mask a block belongs to.
constexpr quint8 kTagsTag = 0x87;
constexpr quint8 kOrderingTag = 0x88;
constexpr quint8 kFilterTag = 0x89;
constexpr quint8 kTagFilterTag = 0x8A;
constexpr quint8 kColumnWidthsTag = 0x92;
constexpr quint8 kShortHashTag = 0x93;
constexpr quint8 kGeneralTag = 0x99;
constexpr quint8 kRolesTag = 0x9A;
// The DocumentSettings constructor gives this code to each record type, so it stands until a
// stored ordering is loaded.
constexpr quint32 kDefaultOrderingCode = PropertyCodeRecordNumber;
// The largest date grouping byte that LoadDocumentViewSettings accepts; a greater one fails the
// whole load.
constexpr quint8 kMaxDateGrouping = 5;

// (field, flag bit) of the GENERAL block's flags word.
template <typename General, typename Visit>
void ForEachFlag(General& g, Visit visit)
{
    // One list serves both directions: saving visits const fields and loading visits writable
    // ones, so the two cannot disagree on a bit. The numbers are stored, so they must stay with
    // their fields. Bit 15 has no field: it is written as 0 and ignored when read.
    visit(g.AncestralInbreeding, 0);
    visit(g.GenerationNumbersAvgParents, 1);
    visit(g.GenerationNumbersMaxParents, 2);
    visit(g.PedigreeMetrics, 3);
    visit(g.OffspringGenderSpecificMetrics, 4);
    visit(g.SeparatedMaternalPaternalMetrics, 5);
    visit(g.UseSampleMean, 6);
    visit(g.MinMax, 7);
    visit(g.Median, 8);
    visit(g.Mean, 9);
    visit(g.Mode, 10);
    visit(g.StandardDeviation, 11);
    visit(g.Variance, 12);
    visit(g.CoefficientOfVariability, 13);
    visit(g.AssumeDeadIfOtherwiseUnknown, 14);
    visit(g.EnableFamilyRecords, 16);
    visit(g.EnableLitterRecords, 17);
}

// Packs the flags into one word, for saving and also for comparing two records. With only MinMax
// (bit 7) and Mean (bit 9) set, the result is 0x80 + 0x200 = 0x280. A flag missing from
// ForEachFlag would be neither stored nor compared.
quint32 FlagsWord(const DocumentGeneralSettings& general)
{
    quint32 flags = 0;
    ForEachFlag(general, [&flags](bool value, int bit) { flags |= quint32(value) << bit; });
    return flags;
}

// The general block's numbers lie in the ranges of their spin boxes and combos; stored forms that
// this program writes (0 or -1 generations, buffer size 0) are accepted.
bool GeneralInRange(const DocumentGeneralSettings& g)
{
    // MatrixDataRepresentation and AssumeDeadAtAgeUnit are unsigned, so an upper bound is enough
    // for them. The signed numbers need both ends tested, since a damaged block can hold a
    // negative value.
    return g.InbreedingGens >= -1 && g.InbreedingGens <= 32767 && g.LargeBufferSize >= 0
        && g.LargeBufferSize <= 64000 && g.GeneDropAnalysis >= GeneDropRoundsMin
        && g.GeneDropAnalysis <= GeneDropRoundsMax && g.GenomeUniquenessThreshold >= 1
        && g.GenomeUniquenessThreshold <= GenomeUniquenessThresholdMax
        && g.MatrixDataRepresentation <= 2 && g.AssumeDeadAtAge >= 1 && g.AssumeDeadAtAge <= 32767
        && g.AssumeDeadAtAgeUnit <= 2;
}

// The header goes out before the callback runs, so the values follow it directly. They carry no
// names or types of their own: the matching reader must take them in the same order and with the
// same integer widths.
template <typename Write>
QByteArray WriteBlock(quint8 tag, Write write)
{
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    StartSettingsBlock(out, tag);
    write(out);
    return block;
}

// Reads a block into a scratch value and hands it over only when the whole block read.
template <typename Value, typename Read>
bool ReadBlock(const QByteArray& block, quint8 tag, Value* target, Read read)
{
    QDataStream in(block);
    if (!OpenSettingsBlock(in, tag))
        return false;
    // The scratch value starts from the type's own defaults, not from what the target holds. On
    // any failure it is dropped and the target keeps its old content.
    Value value{};
    // The callback judges the values, and the stream status catches a block that ended too early.
    // The status test is needed because reading past the end yields zeros, which many callbacks
    // would accept. Bytes left over after the last value are not looked at.
    if (!read(in, value) || in.status() != QDataStream::Ok)
        return false;
    *target = value;
    return true;
}

// Hashes are written in key order so that equal settings give equal bytes.
template <typename Key, typename Value>
QByteArray WriteSmallHash(quint8 tag, const QHash<Key, Value>& hash)
{
    // QHash iterates in an order that may differ between runs, so the keys are sorted before
    // anything is written.
    QList<Key> keys = hash.keys();
    std::sort(keys.begin(), keys.end());
    return WriteBlock(tag, [&](QDataStream& out) {
        out << quint32(keys.size());
        for (const Key& key : keys)
            out << key << hash.value(key);
    });
}

// The values are column widths, of which none or below 1 sets no width: one beyond the desktop's extent (a damaged
// settings file) is left out too, so that its column keeps the width it is given without one.
template <typename Key, typename Value>
bool ReadSmallHash(quint8 tag, QHash<Key, Value>* target, const QByteArray& block)
{
    // Asked once per block instead of once per entry; the callback keeps a copy.
    const int extent = CmnLargestViewExtent();
    return ReadBlock(block, tag, target, [&block, extent](QDataStream& in, QHash<Key, Value>& hash) {
        quint32 count = 0;
        in >> count;
        // Each entry takes six bytes: a count beyond what the block holds is corrupt.
        constexpr int kEntryBytes = int(sizeof(Key) + sizeof(Value));
        // The limit is rounded down from the size of the whole block, header included. A block of
        // 64 bytes with six-byte entries allows a count of 10 at most. The limit is therefore
        // slightly loose, and a count that passes but still runs past the end is caught by the
        // stream status.
        if (in.status() != QDataStream::Ok || count > quint32(block.size() / kEntryBytes))
            return false;
        // The loop ends at the first failed read. An entry of zeros may already be in the scratch
        // hash by then, but ReadBlock sees the bad status and discards the hash.
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            Key key{};
            Value value{};
            in >> key >> value;
            // An entry that is too wide has already been read in full, so the stream stays aligned
            // for the next one. Only the upper end is tested, and negative values are kept. If a
            // key occurs twice, the later accepted value replaces the earlier one.
            if (value <= extent)
                hash.insert(key, value);
        }
        return true;
    });
}

// Builds the hash key of a setting kept per record type, such as "FILTER_" followed by the type's
// own key. Saving and loading must use the same prefix: a changed one would count as absent, and
// the stored setting would be passed over without an error.
QString TypeKey(const char* prefix, int type)
{
    return QLatin1String(prefix) + RecordTypeKey(ERecordType(type));
}

} // namespace

bool DocumentGeneralSettings::operator==(const DocumentGeneralSettings& other) const
{
    // Comparing the packed words covers the bool fields in one step. The numbers are compared one
    // by one, so a new number has to be added here as well as to the block.
    return FlagsWord(*this) == FlagsWord(other) && InbreedingGens == other.InbreedingGens
        && LargeBufferSize == other.LargeBufferSize && GeneDropAnalysis == other.GeneDropAnalysis
        && GenomeUniquenessThreshold == other.GenomeUniquenessThreshold
        && MatrixDataRepresentation == other.MatrixDataRepresentation && AssumeDeadAtAge == other.AssumeDeadAtAge
        && AssumeDeadAtAgeUnit == other.AssumeDeadAtAgeUnit;
}

// The arrays of plain values have no initialisers in the struct and would hold indeterminate
// values without these fills. The tags are class objects and construct themselves.
DocumentSettings::DocumentSettings()
{
    std::fill(std::begin(orderingCode), std::end(orderingCode), kDefaultOrderingCode);
    std::fill(std::begin(orderingOption), std::end(orderingOption), quint8(0));
    std::fill(std::begin(filter), std::end(filter), 0u);
    std::fill(std::begin(tagFilter), std::end(tagFilter), false);
}

bool DocumentSettings::operator==(const DocumentSettings& other) const
{
    for (int type = 0; type < RecordTypeCount; ++type) {
        if (orderingCode[type] != other.orderingCode[type] || orderingOption[type] != other.orderingOption[type]
            || filter[type] != other.filter[type] || tagFilter[type] != other.tagFilter[type]
            || tags[type] != other.tags[type])
            return false;
    }
    return general == other.general && mainListRoles == other.mainListRoles
        && associatedRecordsRoles == other.associatedRecordsRoles && statsRoles == other.statsRoles
        && tooltipRoles == other.tooltipRoles && statsRecordsDateGrouping == other.statsRecordsDateGrouping
        && statsRecordsTagFilter == other.statsRecordsTagFilter && matingValues == other.matingValues;
}

// After the header come six four-byte values, then the age in two bytes and its unit in one: 27
// bytes in all. LoadGeneralDocumentSettings reads them in this order.
QByteArray SaveGeneralDocumentSettings(const DocumentGeneralSettings& general)
{
    return WriteBlock(kGeneralTag, [&](QDataStream& out) {
        out << FlagsWord(general) << general.InbreedingGens << general.LargeBufferSize << general.GeneDropAnalysis
            << general.GenomeUniquenessThreshold << general.MatrixDataRepresentation << general.AssumeDeadAtAge
            << general.AssumeDeadAtAgeUnit;
    });
}

bool LoadGeneralDocumentSettings(DocumentGeneralSettings* general, const QByteArray& block)
{
    return ReadBlock(block, kGeneralTag, general, [](QDataStream& in, DocumentGeneralSettings& read) {
        quint32 flags = 0;
        in >> flags >> read.InbreedingGens >> read.LargeBufferSize >> read.GeneDropAnalysis
            >> read.GenomeUniquenessThreshold >> read.MatrixDataRepresentation >> read.AssumeDeadAtAge
            >> read.AssumeDeadAtAgeUnit;
        // The spin box enters "All" as 0.
        if (read.InbreedingGens == 0)
            read.InbreedingGens = -1;
        // Undoes FlagsWord: a word of 0x280 turns on MinMax and Mean and turns off the other
        // flags, including those whose default is on.
        ForEachFlag(read, [flags](bool& value, int bit) { value = (flags >> bit) & 1; });
        // Runs after 0 generations has become -1, so the record is judged in the form it will be
        // handed over in. A number out of range refuses the whole block, flags included.
        return GeneralInRange(read);
    });
}

// Serves all four role masks, not just the main list's; SaveDocumentViewSettings calls it once for
// each.
QByteArray SaveMainListSettings(quint32 roleMask)
{
    return WriteBlock(kRolesTag, [roleMask](QDataStream& out) { out << roleMask; });
}

bool LoadMainListSettings(quint32* roleMask, const QByteArray& block)
{
    return ReadBlock(block, kRolesTag, roleMask, [](QDataStream& in, quint32& mask) {
        in >> mask;
        // Any mask is accepted, unknown bits included; only a wrong header or a short block makes
        // the load fail.
        return true;
    });
}

QByteArray SaveOrderingSettings(quint32 code, quint8 option)
{
    return WriteBlock(kOrderingTag, [=](QDataStream& out) { out << code << option; });
}

bool LoadOrderingSettings(quint32* code, quint8* option, const QByteArray& block)
{
    // ReadBlock fills a single target, so code and option travel as a pair. Both change together
    // or neither does, and a block that ends after the code cannot leave a new code with an old
    // option.
    QPair<quint32, quint8> ordering(*code, *option);
    if (!ReadBlock(block, kOrderingTag, &ordering, [](QDataStream& in, QPair<quint32, quint8>& read) {
            in >> read.first >> read.second;
            return true;
        }))
        return false;
    *code = ordering.first;
    *option = ordering.second;
    return true;
}

QByteArray SaveFilterSettings(quint32 filter)
{
    return WriteBlock(kFilterTag, [filter](QDataStream& out) { out << filter; });
}

bool LoadFilterSettings(quint32* filter, const QByteArray& block)
{
    return ReadBlock(block, kFilterTag, filter, [](QDataStream& in, quint32& read) {
        in >> read;
        // No filter value is refused here, so whoever applies the filter has to cope with bits it
        // does not know.
        return true;
    });
}

QByteArray SaveTagFilterSettings(bool tagFilter)
{
    return WriteBlock(kTagFilterTag, [tagFilter](QDataStream& out) { out << tagFilter; });
}

bool LoadTagFilterSettings(bool* tagFilter, const QByteArray& block)
{
    return ReadBlock(block, kTagFilterTag, tagFilter, [](QDataStream& in, bool& read) {
        in >> read;
        return true;
    });
}

QByteArray SaveTagsSettings(const CCmnBitArray& tags)
{
    return WriteBlock(kTagsTag, [&tags](QDataStream& out) { out << tags; });
}

bool LoadTagsSettings(CCmnBitArray* tags, const QByteArray& block, int maxIndex)
{
    // The bit array reads its words in bounded chunks, so the block's own size bounds the memory.
    return ReadBlock(block, kTagsTag, tags, [maxIndex](QDataStream& in, CCmnBitArray& read) {
        in >> read;
        // The limit itself is allowed: with a maxIndex of 100, a highest set bit of 100 passes and
        // 101 refuses the block. Nothing is trimmed to fit, so one tag too high loses the whole
        // array.
        return read.Highest() <= maxIndex;
    });
}

QByteArray WriteColumnWidths(const CColumnWidths& widths)
{
    return WriteSmallHash(kColumnWidthsTag, widths);
}

bool RestoreListingViewState(CColumnWidths* widths, const QByteArray& block)
{
    return ReadSmallHash(kColumnWidthsTag, widths, block);
}

QByteArray SaveViewShortHash(const CViewShortHash& hash)
{
    return WriteSmallHash(kShortHashTag, hash);
}

// Goes through the same reader as the column widths, so values above the desktop's extent are
// dropped here too, whatever the keys stand for.
bool LoadViewShortHash(CViewShortHash* hash, const QByteArray& block)
{
    return ReadSmallHash(kShortHashTag, hash, block);
}

void InsertByteArrayHashEntry(CViewSettingsHash* hash, const QString& key, const QByteArray& value)
{
    hash->insert(key, value);
}

CViewSettingsHash SaveDocumentViewSettings(const DocumentSettings& settings)
{
    // The hash gets eight fixed keys and four more for each record type. Values equal to the
    // defaults are written too, so a later change of the defaults does not alter a saved document.
    CViewSettingsHash hash;
    InsertByteArrayHashEntry(&hash, QStringLiteral("GENERAL"), SaveGeneralDocumentSettings(settings.general));
    InsertByteArrayHashEntry(&hash, QStringLiteral("MAINLIST"), SaveMainListSettings(settings.mainListRoles));
    InsertByteArrayHashEntry(&hash, QStringLiteral("ASSOCIATEDRECORDS"),
                             SaveMainListSettings(settings.associatedRecordsRoles));
    InsertByteArrayHashEntry(&hash, QStringLiteral("STATS"), SaveMainListSettings(settings.statsRoles));
    InsertByteArrayHashEntry(&hash, QStringLiteral("TOOLTIP"), SaveMainListSettings(settings.tooltipRoles));
    InsertByteArrayHashEntry(&hash, QStringLiteral("MATE"), SaveMatingValueSettings(settings.matingValues));
    // Stored as one bare byte without tag or header, so its reader can only check the length and
    // the range.
    InsertByteArrayHashEntry(&hash, QStringLiteral("STATSRECORDSDATEGROUPING"),
                             QByteArray(1, char(settings.statsRecordsDateGrouping)));
    InsertByteArrayHashEntry(&hash, QStringLiteral("STATSRECORDSTAGFILTER"),
                             SaveTagFilterSettings(settings.statsRecordsTagFilter));
    for (int type = 0; type < RecordTypeCount; ++type) {
        InsertByteArrayHashEntry(&hash, TypeKey("ORDERING_", type),
                                 SaveOrderingSettings(settings.orderingCode[type], settings.orderingOption[type]));
        InsertByteArrayHashEntry(&hash, TypeKey("FILTER_", type), SaveFilterSettings(settings.filter[type]));
        InsertByteArrayHashEntry(&hash, TypeKey("TAGFILTER_", type), SaveTagFilterSettings(settings.tagFilter[type]));
        InsertByteArrayHashEntry(&hash, TypeKey("TAGS_", type), SaveTagsSettings(settings.tags[type]));
    }
    return hash;
}

bool LoadDocumentViewSettings(DocumentSettings* settings, const CViewSettingsHash& hash, const CRecordSet* recordSet)
{
    DocumentSettings& s = *settings;
    // Runs a block reader on the key's value; an absent key leaves its field as it is.
    const auto absentOr = [&hash](const QString& key, auto read) {
        // An absent key counts as success. This lets a hash that lacks some keys load, with those
        // fields keeping what the caller put there; callers should pass a record that already
        // holds sensible values.
        const auto found = hash.constFind(key);
        return found == hash.constEnd() || read(found.value());
    };
    const auto roles = [&absentOr](const char* key, quint32* mask) {
        return absentOr(QLatin1String(key), [mask](const QByteArray& b) { return LoadMainListSettings(mask, b); });
    };
    const auto general = [&s](const QByteArray& b) { return LoadGeneralDocumentSettings(&s.general, b); };
    const auto mate = [&s](const QByteArray& b) { return LoadMatingValueSettings(&s.matingValues, b); };
    // The chain stops at the first failure, so blocks after it are not decoded and their fields
    // stay as they were.
    if (!absentOr(QStringLiteral("GENERAL"), general) || !roles("MAINLIST", &s.mainListRoles)
        || !roles("ASSOCIATEDRECORDS", &s.associatedRecordsRoles) || !roles("STATS", &s.statsRoles)
        || !roles("TOOLTIP", &s.tooltipRoles) || !absentOr(QStringLiteral("MATE"), mate))
        return false;
    // The date grouping is one bare byte; values of another length are ignored.
    if (!absentOr(QStringLiteral("STATSRECORDSDATEGROUPING"), [&s](const QByteArray& b) {
            if (b.size() != 1)
                return true;
            // The cast matters: where char is signed, a byte of 0x80 or more would be negative and
            // slip under the limit. A value of 5 passes, 6 fails the load.
            if (quint8(b.at(0)) > kMaxDateGrouping)
                return false;
            s.statsRecordsDateGrouping = quint8(b.at(0));
            return true;
        }))
        return false;
    // A broken statistics tag filter is ignored.
    absentOr(QStringLiteral("STATSRECORDSTAGFILTER"),
             [&s](const QByteArray& b) { return LoadTagFilterSettings(&s.statsRecordsTagFilter, b); });
    for (int type = 0; type < RecordTypeCount; ++type) {
        // Without a record set there is nothing to measure the tags against, and INT_MAX lifts the
        // limit. With one, each type is held to its own count, so a hash saved with more records
        // may be refused.
        const int maxIndex = recordSet ? recordSet->RecordCount(ERecordType(type)) : INT_MAX;
        const auto ordering = [&s, type](const QByteArray& b) {
            return LoadOrderingSettings(&s.orderingCode[type], &s.orderingOption[type], b);
        };
        const auto filter = [&s, type](const QByteArray& b) { return LoadFilterSettings(&s.filter[type], b); };
        const auto tagFilter = [&s, type](const QByteArray& b) { return LoadTagFilterSettings(&s.tagFilter[type], b); };
        const auto tags = [&s, type, maxIndex](const QByteArray& b) {
            return LoadTagsSettings(&s.tags[type], b, maxIndex);
        };
        // A type's four blocks are decoded in this order. If one is refused, the types before it
        // are already loaded, which is why callers must not go on using the record after a false
        // result.
        if (!absentOr(TypeKey("ORDERING_", type), ordering) || !absentOr(TypeKey("FILTER_", type), filter)
            || !absentOr(TypeKey("TAGFILTER_", type), tagFilter) || !absentOr(TypeKey("TAGS_", type), tags))
            return false;
    }
    return true;
}

void ExchangeDefaultDocumentSettings(DocumentSettings* settings, const CCmnSettingsGroup& group,
                                     const DocumentSettings& defaults)
{
    // Stays empty when loading, until the exchange fills it; when saving, it must hold the blocks
    // before the exchange is called.
    CViewSettingsHash hash;
    if (group.IsSave())
        hash = SaveDocumentViewSettings(*settings);
    group.ExchangeByteArrayHash(QStringLiteral("data"), &hash, SaveDocumentViewSettings(defaults));
    // A failed load may have changed some fields already, so the whole record is replaced and not
    // just the refused part. No record set is passed, since defaults belong to no particular
    // document, and the tags are therefore not limited.
    if (!group.IsSave() && !LoadDocumentViewSettings(settings, hash))
        *settings = defaults;
}

#pragma once

#include "RecordTypes.h"

#include <QString>
#include <QVariant>
#include <QVector>

class CRecordPropertyValues;
class CRecordSet;
class PreferenceAndHighlightSettings;
class PreferenceSettings;
class QModelIndex;

// Item data roles of the program's own, beside the highlight map role CCmnHighlight::kHighlightRole.
enum ERecordItemDataRole : int {
    RecordValueTypeRole = Qt::UserRole + 201,     // ERecordPropertyType of the column
    RecordDisplayFormatRole = Qt::UserRole + 202, // ERecordPropertyDisplayFormat of the column
    RecordPlainTextRole = Qt::UserRole + 203      // plain text of the value, for export and copying
};

// What record presentation needs of the layers above: the analyses name relationships, the views choose the
// columns of a record's tooltip. The higher layer implements it and installs one for the process.
class CRecordPresentationServices
{
public:
    virtual ~CRecordPresentationServices() = default;
    // The name of a packed relationship value ("Half Brother", ...) in the plain or precise style. Called with the
    // record set's mutex held: it must not take that mutex.
    virtual QString RelationshipName(qint64 packedValue, bool precise) const = 0;
    // The columns of a kind's whole-record tooltip, in order.
    virtual QVector<quint32> TooltipPropertyCodes(const CRecordSet& recordSet, ERecordType type) const = 0;
};

// Not owned; null (the default) gives no relationship names and empty record tooltips.
void SetRecordPresentationServices(const CRecordPresentationServices* services);
const CRecordPresentationServices* RecordPresentationServices();

// The pattern in which record dates are shown: the user's date pattern.
QString RecordDatePattern();

// A relationship value unpacked: bits 35-61 the first generation count, bits 8-34 the second, bits 6-7 the
// kind and bits 0-5 flags.
struct CRelationshipValue
{
    qint32 firstCount = 0;
    qint32 secondCount = 0;
    int kind = 0;
    int flags = 0;
};

CRelationshipValue UnpackRelationshipValue(qint64 packed);
// The stored form: first count << 35 | second count << 8 | kind << 6 | flags (27, 27, 2 and 6 bits).
qint64 PackRelationshipValue(const CRelationshipValue& value);
// The order of relationships: closest generation first, then the smaller distance between the counts, then the
// ascending direction, the larger kind, values without flag 4, and by the low two flags odd, even, zero.
bool CompareRelationshipValues(const CRelationshipValue& a, const CRelationshipValue& b);

// The item data of a stored property value at a definition index.
void RecordPropertyItemData(const CRecordPropertyValues& values, QVariant& data, const QModelIndex& index, int role,
                            int definitionIndex, const PreferenceAndHighlightSettings& settings);
// The plain text of a present value for export and copying; an invalid variant for a value not present.
QVariant PropertyPlainText(const CRecordPropertyValues& values, int definitionIndex,
                           const PreferenceSettings& preferences);
// Whether value a sorts before value b of the same property. Values not present, NaN and, with option bit 0,
// zeros count as absent and sort last in both directions; descending reverses the order of the others.
bool CompareRecordProperty(const CRecordPropertyValues& a, int definitionIndex, qint32 options,
                           const CRecordPropertyValues& b, bool descending);

// The item data of the record that a record-number value names, a record of kind (format - 6); nothing for 0 or
// a number outside the kind's records.
void RecordNameItemData(QVariant& data, const QModelIndex& index, int role, qint32 recordNumber, int format,
                        const CRecordSet& recordSet, const PreferenceAndHighlightSettings& settings);

// The name (IdText) of any record; empty for a number outside the kind's records.
QString RecordDisplayText(const CRecordSet& recordSet, ERecordType type, qint32 number);
// As RecordDisplayText, with " (ID %1)" after an individual whose shown name is a display text.
QString RecordDisplayTextWithId(const CRecordSet& recordSet, ERecordType type, qint32 number);

// "With <name>", " +1 other" or " +%1 others" for the rest of count, and ", #samples %1" when there are samples.
QString DescribeRecordGroup(const CRecordSet& recordSet, qint32 individual, int count, int samples);
// "Sample count %1" grouped; empty below 1.
QString SampleCountText(int samples);

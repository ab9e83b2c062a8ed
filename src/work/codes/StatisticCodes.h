#pragma once

#include "PropertyCodeNames.h"
#include "RecordTypes.h"

#include <QString>
#include <QVector>

class CRecordSet;
struct DocumentGeneralSettings;

// Statistic option bits: which statistics a property gets.
enum EStatisticOption : quint32 {
    StatisticRange = 0x1,
    StatisticMedian = 0x2,
    StatisticMean = 0x4,
    StatisticMode = 0x8,
    StatisticStandardDeviation = 0x10,
    StatisticVariance = 0x20,
    StatisticCoefficientOfVariation = 0x40,
    StatisticAll = 0x7F,
    StatisticSexSpecific = 0x1000
};

// The seven statistic bits that the document's settings switch on.
quint32 EnabledStatistics(const DocumentGeneralSettings& general);
// The bits of a "STATS" entry: keywords separated by "|", case and surrounding white space ignored, unknown
// ones skipped. The sex-specific bit is given as asked; the caller keeps it for individuals only.
quint32 ParseStatisticKeywords(const QString& text);

// The statistics of a property of a record kind, limited to the enabled statistics (EnabledStatistics).
quint32 StatsOptionsForProperty(const CRecordSet& recordSet, ERecordType type, quint32 code,
                                quint32 enabledStatistics);
// The statistic parts of a property in their fixed order, for a column-set context (ColumnSetMask).
QVector<quint32> StatsCodesForProperty(const CRecordSet& recordSet, ERecordType type, quint32 code, qint32 context,
                                       quint32 enabledStatistics);
// The statistic result codes of a statistics group (0x4C000000 with a property's high bits) for statistics
// records, whose columns summarise individuals: the individual property's parts in the context of all column
// sets, for all records and, when the property is sex-specific, for males, females and unknown sex.
QVector<quint32> StatisticCodesOfGroup(const CRecordSet& recordSet, ERecordType type, quint32 group,
                                       quint32 enabledStatistics);

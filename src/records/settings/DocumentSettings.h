#pragma once

#include "MatingValueSettings.h"
#include "RecordTypes.h"

#include "CmnBitArray.h"

#include <QByteArray>
#include <QHash>
#include <QString>

class CCmnSettingsGroup;
class CRecordSet;

// Columns and items that a role mask switches on; the same bits in all four masks (0x2 is unused).
enum EDocumentRole : quint32 {
    DocumentRoleEnable = 0x1,
    DocumentRoleExternalID = 0x4,
    DocumentRoleInputSequence = 0x8,
    DocumentRoleOffspringCount = 0x10,
    DocumentRoleLitterCount = 0x20,
    DocumentRoleFamilyCount = 0x40,
    DocumentRoleSibCounts = 0x80,
    DocumentRoleDateOfBirth = 0x100,
    DocumentRoleAgeIfLiving = 0x200,
    DocumentRoleLivingStatus = 0x400,
    DocumentRoleDateOfDeath = 0x800,
    DocumentRoleAgeAtDeath = 0x1000,
    DocumentRoleGenerationalAges = 0x2000,
    DocumentRoleGenerationNumbers = 0x4000,
    DocumentRoleUserFields = 0x8000,
    DocumentRoleInbreedingCoefficientAndRelatedMetrics = 0x10000,
    DocumentRoleBlood = 0x20000,
    DocumentRoleOccurrences = 0x40000,
    DocumentRoleMinMaxTimes = 0x80000,
    DocumentRoleMinMaxRecord = 0x100000,
    DocumentRolePartialInbreedingCoefficient = 0x200000,
    DocumentRoleKinshipCoefficient = 0x400000,
    DocumentRoleSampleCount = 0x800000
};

// The values of the "General" and "Compute" document settings tabs.
struct DocumentGeneralSettings
{
    qint32 InbreedingGens = 16; // -1: all generations
    bool AncestralInbreeding = false;
    bool GenerationNumbersAvgParents = false;
    bool GenerationNumbersMaxParents = true;
    bool PedigreeMetrics = true;
    bool OffspringGenderSpecificMetrics = true;
    bool SeparatedMaternalPaternalMetrics = true;
    bool UseSampleMean = false;
    bool MinMax = true;
    bool Median = false;
    bool Mean = true;
    bool Mode = false;
    bool StandardDeviation = true;
    bool Variance = false;
    bool CoefficientOfVariability = false;
    bool EnableFamilyRecords = true;
    bool EnableLitterRecords = true;
    qint32 LargeBufferSize = 200; // megabytes; 0: the program's default
    qint32 GeneDropAnalysis = 5000;
    qint32 GenomeUniquenessThreshold = 1;
    quint32 MatrixDataRepresentation = 1; // 0 double, 1 single precision, 2 integer
    quint16 AssumeDeadAtAge = 10;
    quint8 AssumeDeadAtAgeUnit = 2; // ECmnDateUnit
    bool AssumeDeadIfOtherwiseUnknown = false;

    bool operator==(const DocumentGeneralSettings& other) const;
    bool operator!=(const DocumentGeneralSettings& other) const { return !(*this == other); }
};

// Everything that belongs to one document besides its records, stored as its view-settings hash.
struct DocumentSettings
{
    DocumentSettings();

    // Per record type (ERecordType 0 to 3).
    quint32 orderingCode[RecordTypeCount];
    quint8 orderingOption[RecordTypeCount];
    quint32 filter[RecordTypeCount];
    bool tagFilter[RecordTypeCount];
    CCmnBitArray tags[RecordTypeCount];

    DocumentGeneralSettings general;
    quint32 mainListRoles = 0x1E1F1;
    quint32 associatedRecordsRoles = 0x678111;
    quint32 statsRoles = 0x1F271;
    quint32 tooltipRoles = 0x1FFF1;
    quint8 statsRecordsDateGrouping = 3; // ECmnDateGrouping
    bool statsRecordsTagFilter = false;
    MatingValueSettings matingValues;

    bool operator==(const DocumentSettings& other) const;
    bool operator!=(const DocumentSettings& other) const { return !(*this == other); }
};

using CViewSettingsHash = QHash<QString, QByteArray>;

// Every block of the record under its key.
CViewSettingsHash SaveDocumentViewSettings(const DocumentSettings& settings);
// Decodes the blocks present in the hash into the record; absent keys leave their fields unchanged.
// Returns false at the first block that does not decode or holds a value the settings dialogs would
// not accept (fields decoded before it keep their new values; callers then use the defaults). With a
// record set, tags beyond a type's record count also fail.
bool LoadDocumentViewSettings(DocumentSettings* settings, const CViewSettingsHash& hash,
                              const CRecordSet* recordSet = nullptr);
// Inserts a key or replaces its value.
void InsertByteArrayHashEntry(CViewSettingsHash* hash, const QString& key, const QByteArray& value);

// The single blocks. Each reader changes its target only on success.
QByteArray SaveGeneralDocumentSettings(const DocumentGeneralSettings& general);
bool LoadGeneralDocumentSettings(DocumentGeneralSettings* general, const QByteArray& block);
QByteArray SaveMainListSettings(quint32 roleMask);
bool LoadMainListSettings(quint32* roleMask, const QByteArray& block);
QByteArray SaveOrderingSettings(quint32 code, quint8 option);
bool LoadOrderingSettings(quint32* code, quint8* option, const QByteArray& block);
QByteArray SaveFilterSettings(quint32 filter);
bool LoadFilterSettings(quint32* filter, const QByteArray& block);
QByteArray SaveTagFilterSettings(bool tagFilter);
bool LoadTagFilterSettings(bool* tagFilter, const QByteArray& block);
QByteArray SaveTagsSettings(const CCmnBitArray& tags);
// Fails when a set bit lies above maxIndex.
bool LoadTagsSettings(CCmnBitArray* tags, const QByteArray& block, int maxIndex);

// View states that the listing and inspector panes keep in their own settings: column widths. A width beyond
// the desktop's extent (CmnLargestViewExtent) reads as none.
using CColumnWidths = QHash<quint32, qint16>;   // property code -> width
using CViewShortHash = QHash<qint32, qint16>;   // key -> value
QByteArray WriteColumnWidths(const CColumnWidths& widths);
bool RestoreListingViewState(CColumnWidths* widths, const QByteArray& block);
QByteArray SaveViewShortHash(const CViewShortHash& hash);
bool LoadViewShortHash(CViewShortHash* hash, const QByteArray& block);

// The defaults of new documents under the key "data" of the group; a stored hash that does not
// load gives the defaults.
void ExchangeDefaultDocumentSettings(DocumentSettings* settings, const CCmnSettingsGroup& group,
                                     const DocumentSettings& defaults);

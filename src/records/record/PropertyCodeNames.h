#pragma once

#include <QtGlobal>

// The names of the property codes that the program itself defines (their headings are in PropertyCodes.cpp).
// From PropertyCodeGroupStep up, a code's high 16 bits name a property and its low 16 bits may add a
// statistic part; the codes below that are whole codes.

// Fixed record fields.
enum EFixedPropertyCode : quint32 {
    PropertyCodeRecordName = 32,
    PropertyCodeRecordNumber = 33,
    PropertyCodeSequenceNumber = 34,
    PropertyCodeSire = 35,
    PropertyCodeDam = 36,
    PropertyCodeSex = 37,
    PropertyCodeId = 38,
    PropertyCodeLiving = 39,
    PropertyCodeDateOfBirth = 40,
    PropertyCodeDateOfDeath = 41,
    PropertyCodeLitterDateOfBirth = 42
};

// Codes of a statistic, a modifier and a sex selection share their high 16 bits with their base property.
constexpr quint32 PropertyCodeGroupMask = 0xFFFF0000;
// The low 16 bits: the statistic, modifier and sex selection of a code; 0 for a base property.
constexpr quint32 PropertyCodeStatisticMask = ~PropertyCodeGroupMask;
// The step between base properties: the first code with a group, and the user fields' spacing.
constexpr quint32 PropertyCodeGroupStep = 0x10000;

// User fields, one base property each.
constexpr quint32 FirstUserFieldCode = 0x1000000;
constexpr quint32 LastUserFieldCode = 0x1FFFFFF;

// Result columns of the related-records listings.
constexpr quint32 ResultNumberCode = 0x500;
constexpr quint32 ResultWhereCode = 0x501;
constexpr quint32 ResultOtherParentCode = 0x502;
constexpr quint32 ResultTimesSeenCode = 0x503;

// Result columns of the population analyses and mate recommendations; the sire and dam columns carry a
// parent's own value.
constexpr quint32 OffspringInbreedingCode = 0x504;
// The sire and dam of a recommended mating: their record numbers.
constexpr quint32 MateSireCode = 0x505;
constexpr quint32 MateDamCode = 0x506;
constexpr quint32 ContributionCode = 0x507;
constexpr quint32 AllelesRetainedCode = 0x508;
constexpr quint32 FounderGenomeUniquenessCode = 0x509;
constexpr quint32 MarginalContributionCode = 0x50A;
constexpr quint32 MissingParentCode = 0x50B;
constexpr quint32 MeanKinshipCode = 0x50C;
constexpr quint32 SireMeanKinshipCode = 0x50D;
constexpr quint32 DamMeanKinshipCode = 0x50E;
constexpr quint32 KinshipValueCode = 0x50F;
constexpr quint32 SireKinshipValueCode = 0x510;
constexpr quint32 DamKinshipValueCode = 0x511;
constexpr quint32 GenomeUniquenessCode = 0x512;
constexpr quint32 SireGenomeUniquenessCode = 0x513;
constexpr quint32 DamGenomeUniquenessCode = 0x514;
constexpr quint32 PedigreeUnknownCode = 0x515;
constexpr quint32 SirePedigreeUnknownCode = 0x516;
constexpr quint32 DamPedigreeUnknownCode = 0x517;
constexpr quint32 ParentalMKDeltaCode = 0x518;
constexpr quint32 OffspringGDDeltaCode = 0x519;
constexpr quint32 MatingValueCode = 0x51A;
constexpr quint32 CompositeParentalMKCode = 0x51B;
constexpr quint32 CompositeParentalKVCode = 0x51C;
constexpr quint32 CompositeParentalGUCode = 0x51D;
constexpr quint32 CompositeParentalPUCode = 0x51E;
constexpr quint32 SireMarkedKinshipCode = 0x51F;
constexpr quint32 DamMarkedKinshipCode = 0x520;
constexpr quint32 SireWeightingCode = 0x521;
constexpr quint32 DamWeightingCode = 0x522;
constexpr quint32 OffspringGVDeltaCode = 0x523;

// Relation columns of the general relations listings (the closest and furthest take the seen-with and
// times-seen parts).
constexpr quint32 ResultRelationshipCode = 0x600;
constexpr quint32 ResultClosestCode = 0x100000;
constexpr quint32 ResultFurthestCode = 0x110000;

// Sibling counts of individuals.
constexpr quint32 SiblingCountCode = 0x700;
constexpr quint32 FullSiblingCountCode = 0x701;
constexpr quint32 LitterSiblingCountCode = 0x702;
constexpr quint32 HalfSiblingCountCode = 0x703;
constexpr quint32 PaternalSiblingCountCode = 0x704;
constexpr quint32 MaternalSiblingCountCode = 0x705;

// Member counts of statistics records: all, then by sex group (males, females, unknown sex).
constexpr quint32 StatsCountCode = 0x10000;
constexpr quint32 StatsMaleCountCode = 0x10001;
constexpr quint32 StatsFemaleCountCode = 0x10002;
constexpr quint32 StatsUnknownSexCountCode = 0x10003;

// Ancestor and descendant columns: both sides, then the paternal and maternal side apart.
constexpr quint32 NearestGenerationCode = 0x180000;
constexpr quint32 PaternalNearestGenerationCode = 0x190000;
constexpr quint32 MaternalNearestGenerationCode = 0x1A0000;
constexpr quint32 FurthestGenerationCode = 0x1B0000;
constexpr quint32 PaternalFurthestGenerationCode = 0x1C0000;
constexpr quint32 MaternalFurthestGenerationCode = 0x1D0000;
constexpr quint32 PathLengthCode = 0x1E0000;
constexpr quint32 OccurrencesCode = 0x1F0000;
constexpr quint32 PaternalOccurrencesCode = 0x200000;
constexpr quint32 MaternalOccurrencesCode = 0x210000;
constexpr quint32 BloodCode = 0x220000;
constexpr quint32 PaternalBloodCode = 0x230000;
constexpr quint32 MaternalBloodCode = 0x240000;
constexpr quint32 KinshipCoefficientCode = 0x250000;
constexpr quint32 PartialInbreedingCode = 0x260000;

// Derived counts: offspring (all, then males, females and unknown sex, a group step apart), and the families
// and litters an individual is a parent of (a family's own litters for families).
constexpr quint32 OffspringCountCode = 0x400000;
constexpr quint32 MaleOffspringCountCode = 0x410000;
constexpr quint32 FemaleOffspringCountCode = 0x420000;
constexpr quint32 UnknownSexOffspringCountCode = 0x430000;
constexpr quint32 FamilyCountCode = 0x450000;
constexpr quint32 LitterCountCode = 0x460000;

// Generation numbers: 1 + the larger and 1 + the average of the parents' numbers.
constexpr quint32 GenerationMaxCode = 0x470000;
constexpr quint32 GenerationAvgCode = 0x480000;

// Derived ages.
constexpr quint32 GenerationalAgeCode = 0x490000;
constexpr quint32 AgeAtDeathCode = 0x4A0000;
constexpr quint32 AgeIfLivingCode = 0x4B0000;
constexpr quint32 AgeAtFirstOffspringCode = 0x4C0000;
constexpr quint32 AgeAtLastOffspringCode = 0x4D0000;
constexpr quint32 SireAgeAtBirthCode = 0x4E0000;
constexpr quint32 DamAgeAtBirthCode = 0x4F0000;

// Inbreeding to maximum depth.
constexpr quint32 InbreedingCode = 0x500000;
constexpr quint32 AncestralInbreedingCode = 0x510000;

// Pedigree analysis, within the analysed generations; the seven codes lie a group step apart.
constexpr quint32 PedigreeInbreedingCode = 0x520000;
constexpr quint32 PedigreeAncestralInbreedingCode = 0x530000;
constexpr quint32 GenerationsSeenCode = 0x540000;
constexpr quint32 FullGenerationsCode = 0x550000;
constexpr quint32 AncestorsSeenCode = 0x560000;
constexpr quint32 UniqueAncestorsCode = 0x570000;
constexpr quint32 CompletenessCode = 0x580000;

// Statistic parts of a code (low 16 bits): the statistic in bits 8 to 11, the record it was seen with or how
// many times it was seen in bits 2 and 3 (both: the sample count), the sex group in bits 0 and 1 (0 all,
// 1 males, 2 females, 3 unknown sex).
enum EStatisticPart : quint32 {
    StatisticPartValue = 0x000,
    StatisticPartSeenWith = 0x4,
    StatisticPartTimesSeen = 0x8,
    StatisticPartSampleCount = StatisticPartSeenWith | StatisticPartTimesSeen,
    StatisticPartMinimum = 0x100,
    StatisticPartMinimumRecord = StatisticPartMinimum | StatisticPartSeenWith,
    StatisticPartMinimumCount = StatisticPartMinimum | StatisticPartTimesSeen,
    StatisticPartMaximum = 0x200,
    StatisticPartMaximumRecord = StatisticPartMaximum | StatisticPartSeenWith,
    StatisticPartMaximumCount = StatisticPartMaximum | StatisticPartTimesSeen,
    StatisticPartMean = 0x300,
    StatisticPartMedian = 0x400,
    StatisticPartMode = 0x500,
    StatisticPartStandardDeviation = 0x600,
    StatisticPartVariance = 0x700,
    StatisticPartCoefficientOfVariation = 0x800,
    StatisticPartTotal = 0x900
};

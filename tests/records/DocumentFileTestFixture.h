/*
 * Builds the record sets, damaged variants and raw byte streams that tests of saving and loading
 * feed on, and turns record sets into text to compare. BuildSmallSet fills one tiny set by hand,
 * the other builders make larger and simpler ones, and SaveToBytes and LoadFromBytes move a set
 * through a memory buffer. Describe and DescribeByIdentifier give lists of strings, so comparing
 * two sets becomes comparing two lists. The builders keep a fixed order: define the columns,
 * compute the layout, then allocate values. The byte helpers patch length fields in a saved
 * document.
 */
#pragma once

// The common ground of the document file tests: small and built record sets, their descriptions to compare,
// damages that a save must refuse, documents as bytes and with lengths made hostile, and documents for a full
// disk.

#include "DerivedRecords.h"
#include "DocumentFile.h"
#include "Record.h"
#include "RecordPropertyTable.h"
#include "RecordPropertyValues.h"
#include "RecordSet.h"
#include "RecordSetWorkEngine.h"
#include "Terminology.h"

#include "CmnAppInfo.h"
#include "CmnDate.h"
#include "CmnDateSpan.h"
#include "CmnFileErrors.h"
#include "CmnIOCompressor.h"
#include "CmnReadAheadDevice.h"

#include "CmnScratchMount.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <new>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Code of the last column of BuildSmallSet's individuals, outside the regular codes there, which
// run from 0x1000000 to 0x10D0000 in steps of 0x10000.
inline constexpr quint32 kOddTypeCode = 0x7EADBEEF;

// Counts the record set's calls of the work engine.
class CountingEngine : public CRecordSetWorkEngine
{
public:
    // The counters belong to the caller, so they have to outlive the engine and can still be read
    // after it is gone.
    CountingEngine(int* starts, int* stops) : starts(starts), stops(stops) {}
    void StartWorkThreads(bool, CCmnProgressDialog*) override { ++*starts; }
    void StopWorkThreads() override { ++*stops; }
    QVector<quint32> StatisticCodesOfGroup(ERecordType, quint32) const override { return {}; }

private:
    int* starts;
    int* stops;
};

// Records the calls and cancels at a chosen progress value; from failAt on, the progress call runs out
// of memory, as processing events part-way through a document may.
class TestProgress : public CDocumentProgress
{
public:
    explicit TestProgress(int cancelAt = -1) : cancelAt(cancelAt) {}
    void SetStepText(const QString& text) override { steps.append(text); }
    void BeginProgress(int maximum) override { maxima.append(maximum); }
    void SetProgressValue(int value) override
    {
        // The value is recorded before the throw, so the last entry shows where the memory ran
        // out.
        values.append(value);
        if (failAt >= 0 && value >= failAt)
            throw std::bad_alloc();
    }
    // Looks only at the last value: with cancelAt 5, the values 3 and 5 cancel, but a later stage
    // that starts again at 0 reads as not canceled. A negative cancelAt never cancels.
    bool WasCanceled() const override { return cancelAt >= 0 && !values.isEmpty() && values.last() >= cancelAt; }

    int cancelAt;
    int failAt = -1;
    QStringList steps;
    QVector<int> maxima;
    QVector<int> values;
};

// The builders pass 0 for parts a date does not have: Day(0, 6, 2005) is June 2005 without a day,
// Day(0, 0, 2000) a year alone.
inline CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

// The individual table must be laid out already, as the values are allocated from it. The parents'
// offspring lists and the family and litter numbers are left to the caller.
inline CRecordIndividual* AddIndividual(CRecordSet& set, qint32 sire, qint32 dam, quint32 flags)
{
    auto* individual = new CRecordIndividual;
    individual->SetSireNumber(sire);
    individual->SetDamNumber(dam);
    individual->SetFlags(flags);
    individual->PropertyValues().Allocate(&set.PropertyTable(RecordTypeIndividual));
    set.AppendRecord(individual);
    // Has to follow AppendRecord, which gives the record its number. Ten times that number keeps
    // the two apart, so a mix-up shows in Describe: record 3 has sequence number 30.
    individual->SetSequenceNumber(individual->RecordNumber() * 10);
    return individual;
}

// Record and type must name the same kind of record, which the compiler does not check. Only the
// list of all offspring is filled here; the sex lists wait for FillSexLists.
template <typename Record>
inline Record* AddParented(CRecordSet& set, ERecordType type, qint32 sire, qint32 dam, const QVector<qint32>& offspring)
{
    auto* record = new Record;
    record->SetSireNumber(sire);
    record->SetDamNumber(dam);
    set.ListStore().SetOffspringList(*record, OffspringAll, offspring);
    record->PropertyValues().Allocate(&set.PropertyTable(type));
    set.AppendRecord(record);
    return record;
}

// Sorts the offspring of every individual, family and litter into its sex lists, as the derived records
// builder does.
inline void FillSexLists(CRecordSet& set)
{
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
        for (int number = 1; number <= set.RecordCount(type); ++number) {
            auto* record = static_cast<CRecordWithParents*>(set.Record(type, number));
            // Sex() serves directly as the index, so its values must agree with the list numbers.
            // In the small set, individual 1 has the offspring 3, a female, and 4, a male: the
            // male list becomes {4}, the female one {3}, and the one for unknown sex stays empty.
            QVector<qint32> sexLists[OffspringUnknownSex + 1];
            for (qint32 child : record->OffspringList(OffspringAll))
                sexLists[set.IndividualRecord(child)->Sex()].append(child);
            for (int list = OffspringMale; list <= OffspringUnknownSex; ++list)
                set.ListStore().SetOffspringList(*record, EOffspringList(list), sexLists[list]);
        }
    }
}

// Six individuals in two families and two litters, one statistics record, and a value of every type.
inline void BuildSmallSet(CRecordSet& set, bool integerIds)
{
    CRecordPropertyTable& individuals = set.PropertyTable(RecordTypeIndividual);
    // Strings, bits and dates come twice, so that one can be set with a value and the other
    // present but empty or clear.
    const QVector<ERecordPropertyType> types{PropertyTypeString, PropertyTypeBit,   PropertyTypeInt8,
                                             PropertyTypeInt16,  PropertyTypeInt32, PropertyTypeInt64,
                                             PropertyTypeFloat,  PropertyTypeDouble, PropertyTypeDate,
                                             PropertyTypeAge,    PropertyTypeNone,  PropertyTypeString,
                                             PropertyTypeBit,    PropertyTypeDate};
    for (int i = 0; i < types.size(); ++i)
        AddPropertyDefinition(individuals, 0x1000000 + quint32(i) * 0x10000, types.at(i),
                              QStringLiteral("Column %1").arg(i), quint8(i % 5), i,
                              i == 0 ? CRecordPropertyValueNames{{QStringLiteral("a"), QStringLiteral("Alpha")},
                                                                 {QStringLiteral("b"), QStringLiteral("Beta")}}
                                     : CRecordPropertyValueNames());
    AddPropertyDefinition(individuals, kOddTypeCode, PropertyTypeInt32, QString(), 0, 0);
    // All columns of a table must be defined before its layout is computed, and the layout must be
    // there before values are allocated.
    ComputePropertyLayout(individuals);
    AddPropertyDefinition(set.PropertyTable(RecordTypeFamily), 0x20, PropertyTypeInt32, QString(), 4, 0);
    ComputePropertyLayout(set.PropertyTable(RecordTypeFamily));
    AddPropertyDefinition(set.PropertyTable(RecordTypeStats), 0x30, PropertyTypeDouble, QStringLiteral("Mean"), 1, 2);
    ComputePropertyLayout(set.PropertyTable(RecordTypeStats));

    set.SetIntegerIds(integerIds);
    // Entry 0 stands for no individual, so the lists have seven entries for six individuals. Both
    // are filled, and the one not asked for is cleared again. The integer identifiers begin at
    // 1000000000001, beyond 32 bits.
    for (int i = 0; i <= 6; ++i) {
        set.TextIds().append(i ? QStringLiteral("ID%1").arg(i) : QString());
        set.IntIds().append(i ? 1000000000000LL + i : 0);
    }
    if (!integerIds)
        set.IntIds().clear();
    else
        set.TextIds().clear();
    set.SetIdDisplayTexts({QString(), QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                           QStringLiteral("four"), QStringLiteral("five"), QStringLiteral("six")});
    set.SetHeaderValue(-77);
    set.SetHeaderText(QStringLiteral("Herd \u00e9t\u00e9"));
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);

    // The pedigree: 1 and 2 are the parents of 3 and 4, and 5 and 3 those of 6, so every parent
    // has a lower number than its offspring. 1, 4 and 5 are males, 2 and 3 females, and 6 has no
    // sex given.
    AddIndividual(set, 0, 0, IndividualMaleGiven);
    AddIndividual(set, 0, 0, IndividualFemaleGiven | IndividualDeadGiven);
    CRecordIndividual* third = AddIndividual(set, 1, 2, IndividualFemaleDeduced);
    CRecordIndividual* fourth = AddIndividual(set, 1, 2, IndividualMaleGiven | IndividualAutoAdded);
    AddIndividual(set, 0, 0, IndividualMaleGiven);
    CRecordIndividual* sixth = AddIndividual(set, 5, 3, 0);
    // These numbers name families and litters that are appended further down, so the order there
    // must match them.
    third->SetFamilyNumber(1);
    fourth->SetFamilyNumber(1);
    sixth->SetFamilyNumber(2);
    third->SetLitterNumber(1);
    fourth->SetLitterNumber(1);
    sixth->SetLitterNumber(2);
    third->SetDateOfBirth(Day(3, 4, 2001));
    fourth->SetDateOfBirth(Day(3, 4, 2001));
    sixth->SetDateOfBirth(Day(0, 6, 2005));
    set.IndividualRecord(2)->SetDateOfDeath(Day(1, 1, 2010));
    CRecordListStore& lists = set.ListStore();
    lists.SetOffspringList(*set.IndividualRecord(1), OffspringAll, {3, 4});
    lists.SetOffspringList(*set.IndividualRecord(2), OffspringAll, {3, 4});
    lists.SetOffspringList(*third, OffspringAll, {6});
    lists.SetOffspringList(*set.IndividualRecord(5), OffspringAll, {6});
    for (qint32 n : {1, 2})
        lists.SetFamilyList(*set.IndividualRecord(n), {1});
    for (qint32 n : {1, 2})
        lists.SetLitterList(*set.IndividualRecord(n), {1});
    lists.SetFamilyList(*third, {2});
    lists.SetLitterList(*third, {2});
    lists.SetFamilyList(*set.IndividualRecord(5), {2});
    lists.SetLitterList(*set.IndividualRecord(5), {2});

    CRecordFamily* family1 = AddParented<CRecordFamily>(set, RecordTypeFamily, 1, 2, {3, 4});
    CRecordFamily* family2 = AddParented<CRecordFamily>(set, RecordTypeFamily, 5, 3, {6});
    lists.SetLitterList(*family1, {1});
    lists.SetLitterList(*family2, {2});
    // The dam of family 2 is individual 3, who was born in family 1. Its sire, 5, has no family,
    // so the sire's family number is left unset.
    family2->SetDamFamilyNumber(1);
    SetPropertyInt32(family1->PropertyValues(), 0, 2);
    AddParented<CRecordLitter>(set, RecordTypeLitter, 1, 2, {3, 4})->SetFamilyNumber(1);
    CRecordLitter* litter2 = AddParented<CRecordLitter>(set, RecordTypeLitter, 5, 3, {6});
    litter2->SetFamilyNumber(2);
    litter2->SetDateOfBirth(Day(0, 6, 2005));
    set.LitterRecord(1)->SetDateOfBirth(Day(3, 4, 2001));
    // The entries stand in ascending order, sire 1 before sire 5, and each ends in the number of
    // its record. Swapping the two family entries is one of the Damages.
    set.FamilyIndex() = {{1, 2, 1}, {5, 3, 2}};
    set.LitterIndex() = {{1, 2, Day(3, 4, 2001), 1}, {5, 3, Day(0, 6, 2005), 2}};
    // Comes after the list steps above, because it reads the finished offspring lists of
    // individuals, families and litters.
    FillSexLists(set);

    auto* stats = new CRecordStats;
    stats->SetAllRecords(true);
    stats->SetPeriodStart(Day(0, 0, 2000));
    stats->MemberList(OffspringAll) = {1, 2, 3, 4, 5, 6};
    stats->MemberList(OffspringMale) = {1, 4, 5};
    stats->PropertyValues().Allocate(&set.PropertyTable(RecordTypeStats));
    SetPropertyDouble(stats->PropertyValues(), 0, 1.0 / 3.0);
    set.AppendRecord(stats);

    CRecordPropertyValues& v = third->PropertyValues();
    SetPropertyString(v, 0, QStringLiteral("tex\u00e4t"));
    SetPropertyBool(v, 1, true);
    SetPropertyInt8(v, 2, -5);
    SetPropertyInt16(v, 3, 31000);
    SetPropertyInt32(v, 4, -2000000000);
    SetPropertyInt64(v, 5, Q_INT64_C(-9000000000000000000));
    SetPropertyFloat(v, 6, 0.1f);
    SetPropertyDouble(v, 7, 1e300);
    SetPropertyDate(v, 8, Day(0, 2, 1999));
    SetPropertyAge(v, 9, CCmnDateSpan::FromFields(3, 2, 1));
    SetPropertyState(v, 10, PropertyStatePresent);
    SetPropertyString(v, 11, QString()); // present without a text object
    SetPropertyBool(v, 12, false);       // present and clear
    SetPropertyDate(v, 13, CCmnDate());  // present without a date
    SetPropertyInt32(v, 14, 12);
    CRecordPropertyValues& w = sixth->PropertyValues();
    SetPropertyState(w, 4, PropertyStateAwaiting);
    SetPropertyState(w, 7, PropertyStateError);
    SetPropertyString(w, 0, QStringLiteral("b"));
}

// Founders only, for the progress and cancel tests.
inline void BuildFounders(CRecordSet& set, int count)
{
    AddPropertyDefinition(set.PropertyTable(RecordTypeIndividual), 0x1000000, PropertyTypeInt32, QString(), 0, 0);
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
    // The set must be empty beforehand: identifiers are appended, and entry 0 has to be the blank
    // one.
    set.TextIds().append(QString());
    for (int i = 1; i <= count; ++i) {
        set.TextIds().append(QString::number(i));
        SetPropertyInt32(AddIndividual(set, 0, 0, IndividualMaleGiven)->PropertyValues(), 0, i);
    }
}

// A pedigree as an import builds it: individuals with parents in any order, then founders first,
// renumbering and the derived families and litters.
// Reversed: the individuals in reverse order, nearly every offspring before its parents, as the
// record-set interface allows.
inline void BuildImportedPedigree(CRecordSet& set, int count, bool reversed = false)
{
    set.ClearRecordSet();
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    AddPropertyDefinition(table, 0x1000000, PropertyTypeString, QStringLiteral("Colour"), 0, 1);
    ComputePropertyLayout(table);
    QRandomGenerator random(7);
    set.TextIds().append(QString());
    for (int n = 1; n <= count; ++n) {
        // Parents come from the individuals before: odd numbers are sires, even ones dams.
        const qint32 sire = n > 10 && random.bounded(8) ? qint32(random.bounded(n / 2 - 1)) * 2 + 1 : 0;
        // For n = 11, n / 2 - 1 is 4, so the draw is 0 to 3: the sire is 1, 3, 5 or 7 and the dam
        // 2, 4, 6 or 8, all below n. About one draw in eight leaves a parent unknown, and the
        // first ten individuals are founders.
        const qint32 dam = n > 10 && random.bounded(8) ? qint32(random.bounded(n / 2 - 1)) * 2 + 2 : 0;
        CRecordIndividual* individual = AddIndividual(set, sire, dam, n % 2 ? quint32(IndividualMaleGiven) : 0u);
        // For n = 100 this is 2 March 1992. The day stays within 1 to 3 and the month within 1 to
        // 12, so every date exists.
        individual->SetDateOfBirth(Day(1 + n % 3, 1 + (n / 7) % 12, 1990 + n / 40));
        if (n % 9 == 0)
            individual->SetDateOfDeath(Day(1, 1, 2030));
        if (n % 4)
            SetPropertyString(individual->PropertyValues(), 0, QStringLiteral("c%1").arg(n % 4));
        // Identifiers run against the numbers: with count 100, individual 1 is X99 and individual
        // 100 is X0.
        set.TextIds().append(QStringLiteral("X%1").arg(count - n));
    }
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);
    // Position 0 holds no individual, so the reversal starts after it.
    if (reversed)
        std::reverse(set.RecordVector(RecordTypeIndividual).begin() + 1, set.RecordVector(RecordTypeIndividual).end());
    else
        set.PutFoundersFirst();
    // The branches above deal with the order; the numbers follow here, before BuildDerivedRecords
    // makes families and litters that refer to individuals by number.
    set.RenumberIndividuals();
    QStringList warnings;
    const QString result = BuildDerivedRecords(set, nullptr, warnings);
    // A failure here marks the test as failed but returns only from this helper; the caller goes
    // on unless it checks.
    QVERIFY2(result.isEmpty(), qPrintable(result));
}

// Writes the state, a colon and then the value, so a stored zero and a value in another state
// differ. The getter must match the column's type, hence the switch.
inline QString ValueText(const CRecordPropertyValues& values, int index)
{
    const ERecordPropertyType type = values.Table()->DefinitionAt(index).valueType;
    QString text = QString::number(GetPropertyState(values, index)) + QLatin1Char(':');
    switch (type) {
    case PropertyTypeString: {
        const QString value = GetPropertyString(values, index);
        return text + (value.isNull() ? QStringLiteral("<null>") : value);
    }
    case PropertyTypeBit: return text + QString::number(GetPropertyBit(values, index));
    case PropertyTypeInt8: return text + QString::number(GetPropertyInt8(values, index));
    case PropertyTypeInt16: return text + QString::number(GetPropertyInt16(values, index));
    case PropertyTypeInt32: return text + QString::number(GetPropertyInt32(values, index));
    case PropertyTypeInt64: return text + QString::number(GetPropertyInt64(values, index));
    // Nine significant digits for a float and 17 for a double are enough to tell any two different
    // values apart.
    case PropertyTypeFloat: return text + QString::number(double(GetPropertyFloat(values, index)), 'g', 9);
    case PropertyTypeDouble: return text + QString::number(GetPropertyDouble(values, index), 'g', 17);
    case PropertyTypeDate: {
        const CCmnDate date = GetPropertyDate(values, index);
        return text + QStringLiteral("%1/%2").arg(date.FirstWord()).arg(date.SecondWord());
    }
    case PropertyTypeAge: return text + QString::number(GetPropertyAge(values, index).Word());
    default: return text;
    }
}

inline QString ListText(CRecordNumberList list)
{
    // {3, 4} becomes [3,4] and an empty list []; the order is kept, so lists that differ only in
    // order give different texts.
    QStringList parts;
    for (qint32 n : list)
        parts.append(QString::number(n));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

inline QString DateText(const CCmnDate& date)
{
    return QStringLiteral("%1/%2").arg(date.FirstWord()).arg(date.SecondWord());
}

// Everything a document holds, through the record set's own accessors.
inline QStringList Describe(const CRecordSet& set)
{
    // Record numbers are written as they are, so a set that was only renumbered differs here;
    // DescribeByIdentifier serves for that case.
    QStringList out;
    out << QStringLiteral("ids %1 %2 %3 %4").arg(set.HasIntegerIds()).arg(set.HasIdDisplayTexts())
               .arg(set.HeaderValue()).arg(set.HeaderText());
    out << set.TextIds().join(QLatin1Char('|'));
    for (qint64 id : set.IntIds())
        out << QString::number(id);
    if (set.HasIdDisplayTexts())
        out << set.IdDisplayTexts()->join(QLatin1Char('|'));
    for (const CFamilyIndexEntry& e : set.FamilyIndex())
        out << QStringLiteral("fi %1 %2 %3").arg(e.sire).arg(e.dam).arg(e.family);
    for (const CLitterIndexEntry& e : set.LitterIndex())
        out << QStringLiteral("li %1 %2 %3 %4").arg(e.sire).arg(e.dam).arg(DateText(e.dateOfBirth)).arg(e.litter);
    out << QStringLiteral("flags %1 %2").arg(set.HasLitters()).arg(set.HasDatesOfDeath());
    for (int type = 0; type < RecordTypeCount; ++type) {
        const CRecordPropertyTable& table = set.PropertyTable(ERecordType(type));
        out << QStringLiteral("table %1 %2 %3").arg(type).arg(table.Count()).arg(table.IsLaidOut());
        for (const CRecordPropertyDefinition& d : table.Definitions()) {
            QStringList names;
            for (auto it = d.valueNames.begin(); it != d.valueNames.end(); ++it)
                names << it.key() + QLatin1Char('=') + it.value();
            // Sorted, so the text does not depend on the order in which the names are stored.
            names.sort();
            out << QStringLiteral("def %1 %2 %3 %4 %5 %6").arg(d.code).arg(int(d.valueType)).arg(d.heading)
                       .arg(d.displayFormat).arg(d.options).arg(names.join(QLatin1Char(',')));
        }
        for (int n = 1; n <= set.RecordCount(ERecordType(type)); ++n) {
            const CRecord* record = set.Record(ERecordType(type), n);
            QStringList line{QString::number(record->RecordNumber())};
            for (int i = 0; i < table.Count(); ++i)
                line << ValueText(record->PropertyValues(), i);
            if (type != RecordTypeStats) {
                const auto* p = static_cast<const CRecordWithParents*>(record);
                line << QString::number(p->SireNumber()) << QString::number(p->DamNumber());
                for (int l = 0; l < 4; ++l)
                    line << ListText(p->OffspringList(EOffspringList(l)));
            }
            if (type == RecordTypeFamily) {
                const auto* f = static_cast<const CRecordFamily*>(record);
                line << ListText(f->LitterList()) << QString::number(f->SireFamilyNumber())
                     << QString::number(f->DamFamilyNumber());
            } else if (type == RecordTypeIndividual) {
                const auto* i = static_cast<const CRecordIndividual*>(record);
                line << QString::number(i->Flags()) << QString::number(i->SequenceNumber())
                     << QString::number(i->LitterNumber()) << QString::number(i->FamilyNumber())
                     << DateText(i->DateOfBirth()) << DateText(i->DateOfDeath()) << ListText(i->FamilyList())
                     << ListText(i->LitterList());
            } else if (type == RecordTypeLitter) {
                const auto* l = static_cast<const CRecordLitter*>(record);
                line << QString::number(l->FamilyNumber()) << DateText(l->DateOfBirth());
            } else {
                const auto* s = static_cast<const CRecordStats*>(record);
                line << QString::number(s->IsAllRecords()) << DateText(s->PeriodStart()) << DateText(s->PeriodEnd());
                for (int l = 0; l < 4; ++l)
                    line << ListText(s->MemberList(EOffspringList(l)));
            }
            out << line.join(QLatin1Char(' '));
        }
    }
    return out;
}

// Every individual by identifier with its parents, its family's and litter's parents and members, and its
// offspring, families and litters: what stays when the records are renumbered.
inline QStringList DescribeByIdentifier(const CRecordSet& set)
{
    // Sorting here and on the levels below takes out the order, which renumbering may change.
    const auto ids = [&set](CRecordNumberList numbers) {
        QStringList texts;
        for (qint32 number : numbers)
            texts << set.IndividualIdText(number);
        texts.sort();
        return texts.join(QLatin1Char(','));
    };
    const auto group = [&](const CRecordWithParents& record) {
        // A family of A and B with members D and C reads AxB[C,D]. The three texts go in by one
        // arg call, so a %1 inside an identifier is not taken for a place to fill.
        return QStringLiteral("%1x%2[%3]").arg(set.IndividualIdText(record.SireNumber()),
                                              set.IndividualIdText(record.DamNumber()),
                                              ids(record.OffspringList(OffspringAll)));
    };
    QStringList out;
    for (int n = 1; n <= set.IndividualCount(); ++n) {
        const CRecordIndividual* i = set.IndividualRecord(n);
        QStringList families;
        for (qint32 family : i->FamilyList())
            families << group(*set.FamilyRecord(family));
        QStringList litters;
        for (qint32 litter : i->LitterList())
            litters << group(*set.LitterRecord(litter)) + DateText(set.LitterRecord(litter)->DateOfBirth());
        families.sort();
        litters.sort();
        QStringList offspring;
        for (int l = 0; l < 4; ++l)
            offspring << ids(i->OffspringList(EOffspringList(l)));
        // The family and litter numbers are followed straight to their records, so the set must
        // return one for each number an individual holds. The last part reads column 0, so the
        // table needs at least one column.
        out << QStringList{set.IndividualIdText(n), group(*i), group(*set.FamilyRecord(i->FamilyNumber())),
                           group(*set.LitterRecord(i->LitterNumber())), offspring.join(QLatin1Char(';')),
                           families.join(QLatin1Char(';')), litters.join(QLatin1Char(';')),
                           QString::number(i->Flags()), ValueText(i->PropertyValues(), 0)}
                   .join(QLatin1Char(' '));
    }
    out.sort();
    return out;
}

inline CViewSettingsHash SampleViewSettings()
{
    DocumentSettings settings;
    settings.tags[RecordTypeIndividual].SetBit(3, true);
    settings.filter[RecordTypeLitter] = 9;
    return SaveDocumentViewSettings(settings);
}

// Changes that leave a record set disagreeing with itself; the first puts a parent after its offspring.
struct CDamage
{
    const char* name;
    std::function<void(CRecordSet&)> apply;
};

// Written for the set of BuildSmallSet with text identifiers, since removeLast needs a list that
// is not empty. The numbers follow from that set: 6 is a child of 3 and so cannot be its sire;
// there are two litters and six individuals, so litter 3 and member 7 lead nowhere; and {3, 3} has
// the right length but lacks 4. A damage stays in the set it was applied to, so each one needs a
// freshly built set.
inline const QVector<CDamage>& Damages()
{
    static const QVector<CDamage> damages{
        {"parent numbered after its child", [](CRecordSet& set) { set.IndividualRecord(3)->SetSireNumber(6); }},
        {"family index out of order",
         [](CRecordSet& set) { std::swap(set.FamilyIndex()[0], set.FamilyIndex()[1]); }},
        {"litter number out of range", [](CRecordSet& set) { set.IndividualRecord(4)->SetLitterNumber(3); }},
        {"family of other parents", [](CRecordSet& set) { set.IndividualRecord(6)->SetFamilyNumber(1); }},
        {"member beyond the individuals",
         [](CRecordSet& set) { set.StatsRecord(1)->MemberList(OffspringFemale) = {7}; }},
        {"identifier list short", [](CRecordSet& set) { set.TextIds().removeLast(); }},
        {"record number not its position", [](CRecordSet& set) { set.IndividualRecord(5)->SetRecordNumber(4); }},
        // Offspring lists that contradict the parents.
        {"offspring missing",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.IndividualRecord(2), OffspringAll, {3}); }},
        {"offspring of another sire",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.IndividualRecord(1), OffspringAll, {3, 4, 6}); }},
        {"offspring twice, one missing",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.IndividualRecord(1), OffspringAll, {3, 3}); }},
        {"son in the daughters",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.IndividualRecord(1), OffspringFemale, {3, 4}); }},
        {"sex list empty",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.IndividualRecord(5), OffspringUnknownSex, {}); }},
        {"family member of another family",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.FamilyRecord(2), OffspringAll, {4, 6}); }},
        {"litter member missing",
         [](CRecordSet& set) { set.ListStore().SetOffspringList(*set.LitterRecord(1), OffspringAll, {4}); }},
    };
    return damages;
}

// The uncompressed document content.
inline QByteArray SaveToBytes(CRecordSet& set, const CViewSettingsHash& hash = SampleViewSettings())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QString result = SaveRecordSet(set, nullptr, &buffer, hash);
    // A failed save gives an empty array and its message is lost, so check for emptiness before
    // using the bytes.
    return result.isEmpty() ? buffer.data() : QByteArray();
}

inline QString LoadFromBytes(CRecordSet& set, const QByteArray& bytes, CViewSettingsHash* hash = nullptr,
                             CDocumentProgress* progress = nullptr, quint64 memoryLimit = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadRecordSet(set, progress, &buffer, hash, memoryLimit);
}

// Individuals with a wide table of doubles that are all absent: megabytes of records from a stream that
// compresses to almost nothing.
inline QByteArray WideDocument(int columns, int individuals)
{
    // At 8 bytes a value, 1000 columns and 1000 individuals come to about 8 MB of doubles.
    CRecordSet set;
    CRecordPropertyTable& table = set.PropertyTable(RecordTypeIndividual);
    for (int i = 0; i < columns; ++i)
        AddPropertyDefinition(table, 0x1000000 + quint32(i) * 0x10000, PropertyTypeDouble, QString(), 0, i);
    ComputePropertyLayout(table);
    set.TextIds().append(QString());
    for (int i = 1; i <= individuals; ++i) {
        set.TextIds().append(QStringLiteral("W%1").arg(i));
        AddIndividual(set, 0, 0, IndividualMaleGiven);
    }
    return SaveToBytes(set);
}

inline QByteArray SmallDocument(bool integerIds = false)
{
    CRecordSet set;
    BuildSmallSet(set, integerIds);
    return SaveToBytes(set);
}

// Overwrites as many bytes as the new piece has, so the total length and every later position stay
// as they were: four bytes at 10 change bytes 10 to 13. The array is passed by value, so the
// caller's document is untouched.
inline QByteArray Replaced(QByteArray bytes, int at, const QByteArray& with)
{
    return bytes.replace(at, with.size(), with);
}

// A document whose header is valid and whose first counted list claims a huge count.
inline QByteArray HugeIdCountDocument()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(0x87064039) << quint32(0);
    out.setVersion(QDataStream::Qt_4_6);
    // The count follows two opening numbers of four bytes each, two flags of one byte, eight bytes
    // of number and four for the null text, so it sits at byte 22. It claims 4294967280 entries,
    // and a single text follows.
    out << false << false << qint64(0) << QString() << quint32(0xFFFFFFF0) << QString();
    return bytes;
}

inline QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stream form of a text: its length in bytes, then UTF-16 big-endian.
inline QByteArray StreamedText(const QString& text)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // For "b" this gives 00 00 00 02 00 62. A null text is only a length of FF FF FF FF, while an
    // empty one has length 0.
    out << text;
    return bytes;
}

// The document with the length field of the first stored text that is `text` replaced.
inline QByteArray WithTextLength(const QByteArray& document, const QString& text, quint32 length)
{
    // The search includes the length, so "ID1", six bytes long, is not found inside "ID10", which
    // has eight. An empty result tells the caller that the text is not in the document.
    const int at = document.indexOf(StreamedText(text));
    if (at < 0)
        return QByteArray();
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << length;
    return Replaced(document, at, field);
}

// The document with the length of the value stored after the key `key` replaced.
inline QByteArray WithValueLength(const QByteArray& document, const QString& key, quint32 length)
{
    const QByteArray streamedKey = StreamedText(key);
    const int at = document.indexOf(streamedKey);
    if (at < 0)
        return QByteArray();
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << length;
    // A key of three characters takes 4 + 6 = 10 bytes, so the length of its value starts 10 bytes
    // after the key does. This suits values whose stored form begins with a four-byte length.
    return Replaced(document, at + streamedKey.size(), field);
}

// A compressed document file whose header text declares `declared` bytes, of which the stream holds a
// megabyte of zeros; `padding` random bytes follow the stream, as far as the reader can tell more stream.
inline void WriteHugeHeaderFile(const QString& path, quint32 declared, int padding)
{
    constexpr quint32 held = 1 << 20;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    CCmnIOCompressor compressor(&file, 9, 65500);
    QVERIFY(compressor.open(QIODevice::WriteOnly));
    QDataStream out(&compressor);
    out << quint32(0x87064039) << quint32(0);
    out.setVersion(QDataStream::Qt_4_6);
    // The header up to the length of its text, which lands at byte 18 of the uncompressed content;
    // the zeros written next stand for the text itself.
    out << false << false << qint64(0) << declared;
    const QByteArray zeros(1 << 20, '\0');
    for (quint32 done = 0; done < held; done += quint32(zeros.size()))
        QCOMPARE(compressor.write(zeros.constData(), qMin<qint64>(zeros.size(), held - done)) > 0, true);
    // Closing ends the compressed stream in the file; only then may the padding be written behind
    // it.
    compressor.close();
    QVERIFY(!compressor.HasError());
    // Pass a multiple of four: fillRange fills whole 32-bit words, padding / 4 of them.
    QByteArray random(padding, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(random.data()), padding / 4);
    file.write(random);
}

inline QString DiskFullText(const QString& path)
{
    return QStringLiteral("The disk is full: %1 was not saved; the previous version is unchanged.").arg(path);
}

// The documents of the full-disk tests: a small one saved first, and a big one that then finds too little room.
struct FullDiskDocuments
{
    CRecordSet small;
    CRecordSet big;
    // The small document's size, and the room left for the big one, in the test's units.
    qint64 smallUnits = 0;
    qint64 bigRoom = 0;
};

// Builds both documents and saves each once, to learn their sizes in units of `unit` bytes: the big one's room
// is `unitsShort` units short of its size, or its size divided by -unitsShort when negative (-2: half).
inline void SetUpFullDisk(FullDiskDocuments& documents, const std::function<void(CRecordSet&)>& buildBig,
                          const QString& smallPath, const QString& bigPath, qint64 unit, int unitsShort)
{
    BuildSmallSet(documents.small, false);
    buildBig(documents.big);
    QVERIFY(SaveDocumentFile(documents.small, nullptr, smallPath, SampleViewSettings()).isEmpty());
    // The big document is saved with empty view settings and the small one with the sample ones; a
    // later save needs the same settings for the measured sizes to hold.
    QVERIFY(SaveDocumentFile(documents.big, nullptr, bigPath, CViewSettingsHash()).isEmpty());
    // Rounded up: 10000 bytes in units of 4096 are 3 units.
    const qint64 bigUnits = (QFileInfo(bigPath).size() + unit - 1) / unit;
    documents.smallUnits = (QFileInfo(smallPath).size() + unit - 1) / unit;
    // For a document of 9 units, unitsShort 1 leaves room for 8, and -2 leaves 9 / 2 = 4. A
    // positive value must stay below the size in units, or no room is left at all.
    documents.bigRoom = unitsShort < 0 ? bigUnits / -unitsShort : bigUnits - unitsShort;
}

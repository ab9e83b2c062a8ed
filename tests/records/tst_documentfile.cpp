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

#include "FailingAllocations.h"
#include "../cmn/base/CmnScratchMount.h"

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

namespace {

constexpr quint32 kOddTypeCode = 0x7EADBEEF;

// Counts the record set's calls of the work engine.
class CountingEngine : public CRecordSetWorkEngine
{
public:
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
        values.append(value);
        if (failAt >= 0 && value >= failAt)
            throw std::bad_alloc();
    }
    bool WasCanceled() const override { return cancelAt >= 0 && !values.isEmpty() && values.last() >= cancelAt; }

    int cancelAt;
    int failAt = -1;
    QStringList steps;
    QVector<int> maxima;
    QVector<int> values;
};

CCmnDate Day(int day, int month, int year)
{
    CCmnDate date;
    date.SetGregorian(day, month, year);
    return date;
}

CRecordIndividual* AddIndividual(CRecordSet& set, qint32 sire, qint32 dam, quint32 flags)
{
    auto* individual = new CRecordIndividual;
    individual->SetSireNumber(sire);
    individual->SetDamNumber(dam);
    individual->SetFlags(flags);
    individual->PropertyValues().Allocate(&set.PropertyTable(RecordTypeIndividual));
    set.AppendRecord(individual);
    individual->SetSequenceNumber(individual->RecordNumber() * 10);
    return individual;
}

template <typename Record>
Record* AddParented(CRecordSet& set, ERecordType type, qint32 sire, qint32 dam, const QVector<qint32>& offspring)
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
void FillSexLists(CRecordSet& set)
{
    for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
        for (int number = 1; number <= set.RecordCount(type); ++number) {
            auto* record = static_cast<CRecordWithParents*>(set.Record(type, number));
            QVector<qint32> sexLists[OffspringUnknownSex + 1];
            for (qint32 child : record->OffspringList(OffspringAll))
                sexLists[set.IndividualRecord(child)->Sex()].append(child);
            for (int list = OffspringMale; list <= OffspringUnknownSex; ++list)
                set.ListStore().SetOffspringList(*record, EOffspringList(list), sexLists[list]);
        }
    }
}

// Six individuals in two families and two litters, one statistics record, and a value of every type.
void BuildSmallSet(CRecordSet& set, bool integerIds)
{
    CRecordPropertyTable& individuals = set.PropertyTable(RecordTypeIndividual);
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
    ComputePropertyLayout(individuals);
    AddPropertyDefinition(set.PropertyTable(RecordTypeFamily), 0x20, PropertyTypeInt32, QString(), 4, 0);
    ComputePropertyLayout(set.PropertyTable(RecordTypeFamily));
    AddPropertyDefinition(set.PropertyTable(RecordTypeStats), 0x30, PropertyTypeDouble, QStringLiteral("Mean"), 1, 2);
    ComputePropertyLayout(set.PropertyTable(RecordTypeStats));

    set.SetIntegerIds(integerIds);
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

    AddIndividual(set, 0, 0, IndividualMaleGiven);
    AddIndividual(set, 0, 0, IndividualFemaleGiven | IndividualDeadGiven);
    CRecordIndividual* third = AddIndividual(set, 1, 2, IndividualFemaleDeduced);
    CRecordIndividual* fourth = AddIndividual(set, 1, 2, IndividualMaleGiven | IndividualAutoAdded);
    AddIndividual(set, 0, 0, IndividualMaleGiven);
    CRecordIndividual* sixth = AddIndividual(set, 5, 3, 0);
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
    family2->SetDamFamilyNumber(1);
    SetPropertyInt32(family1->PropertyValues(), 0, 2);
    AddParented<CRecordLitter>(set, RecordTypeLitter, 1, 2, {3, 4})->SetFamilyNumber(1);
    CRecordLitter* litter2 = AddParented<CRecordLitter>(set, RecordTypeLitter, 5, 3, {6});
    litter2->SetFamilyNumber(2);
    litter2->SetDateOfBirth(Day(0, 6, 2005));
    set.LitterRecord(1)->SetDateOfBirth(Day(3, 4, 2001));
    set.FamilyIndex() = {{1, 2, 1}, {5, 3, 2}};
    set.LitterIndex() = {{1, 2, Day(3, 4, 2001), 1}, {5, 3, Day(0, 6, 2005), 2}};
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
void BuildFounders(CRecordSet& set, int count)
{
    AddPropertyDefinition(set.PropertyTable(RecordTypeIndividual), 0x1000000, PropertyTypeInt32, QString(), 0, 0);
    ComputePropertyLayout(set.PropertyTable(RecordTypeIndividual));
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
void BuildImportedPedigree(CRecordSet& set, int count, bool reversed = false)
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
        const qint32 dam = n > 10 && random.bounded(8) ? qint32(random.bounded(n / 2 - 1)) * 2 + 2 : 0;
        CRecordIndividual* individual = AddIndividual(set, sire, dam, n % 2 ? quint32(IndividualMaleGiven) : 0u);
        individual->SetDateOfBirth(Day(1 + n % 3, 1 + (n / 7) % 12, 1990 + n / 40));
        if (n % 9 == 0)
            individual->SetDateOfDeath(Day(1, 1, 2030));
        if (n % 4)
            SetPropertyString(individual->PropertyValues(), 0, QStringLiteral("c%1").arg(n % 4));
        set.TextIds().append(QStringLiteral("X%1").arg(count - n));
    }
    set.SetHasLitters(true);
    set.SetHasDatesOfDeath(true);
    if (reversed)
        std::reverse(set.RecordVector(RecordTypeIndividual).begin() + 1, set.RecordVector(RecordTypeIndividual).end());
    else
        set.PutFoundersFirst();
    set.RenumberIndividuals();
    QStringList warnings;
    const QString result = BuildDerivedRecords(set, nullptr, warnings);
    QVERIFY2(result.isEmpty(), qPrintable(result));
}

QString ValueText(const CRecordPropertyValues& values, int index)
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

QString ListText(CRecordNumberList list)
{
    QStringList parts;
    for (qint32 n : list)
        parts.append(QString::number(n));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString DateText(const CCmnDate& date)
{
    return QStringLiteral("%1/%2").arg(date.FirstWord()).arg(date.SecondWord());
}

// Everything a document holds, through the record set's own accessors.
QStringList Describe(const CRecordSet& set)
{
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
QStringList DescribeByIdentifier(const CRecordSet& set)
{
    const auto ids = [&set](CRecordNumberList numbers) {
        QStringList texts;
        for (qint32 number : numbers)
            texts << set.IndividualIdText(number);
        texts.sort();
        return texts.join(QLatin1Char(','));
    };
    const auto group = [&](const CRecordWithParents& record) {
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
        out << QStringList{set.IndividualIdText(n), group(*i), group(*set.FamilyRecord(i->FamilyNumber())),
                           group(*set.LitterRecord(i->LitterNumber())), offspring.join(QLatin1Char(';')),
                           families.join(QLatin1Char(';')), litters.join(QLatin1Char(';')),
                           QString::number(i->Flags()), ValueText(i->PropertyValues(), 0)}
                   .join(QLatin1Char(' '));
    }
    out.sort();
    return out;
}

CViewSettingsHash SampleViewSettings()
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

const QVector<CDamage>& Damages()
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
QByteArray SaveToBytes(CRecordSet& set, const CViewSettingsHash& hash = SampleViewSettings())
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const QString result = SaveRecordSet(set, nullptr, &buffer, hash);
    return result.isEmpty() ? buffer.data() : QByteArray();
}

QString LoadFromBytes(CRecordSet& set, const QByteArray& bytes, CViewSettingsHash* hash = nullptr,
                      CDocumentProgress* progress = nullptr, quint64 memoryLimit = 0)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LoadRecordSet(set, progress, &buffer, hash, memoryLimit);
}

// Individuals with a wide table of doubles that are all absent: megabytes of records from a stream that
// compresses to almost nothing.
QByteArray WideDocument(int columns, int individuals)
{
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

QByteArray SmallDocument(bool integerIds = false)
{
    CRecordSet set;
    BuildSmallSet(set, integerIds);
    return SaveToBytes(set);
}

QByteArray Replaced(QByteArray bytes, int at, const QByteArray& with)
{
    return bytes.replace(at, with.size(), with);
}

// A document whose header is valid and whose first counted list claims a huge count.
QByteArray HugeIdCountDocument()
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(0x87064039) << quint32(0);
    out.setVersion(QDataStream::Qt_4_6);
    out << false << false << qint64(0) << QString() << quint32(0xFFFFFFF0) << QString();
    return bytes;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The stream form of a text: its length in bytes, then UTF-16 big-endian.
QByteArray StreamedText(const QString& text)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << text;
    return bytes;
}

// The document with the length field of the first stored text that is `text` replaced.
QByteArray WithTextLength(const QByteArray& document, const QString& text, quint32 length)
{
    const int at = document.indexOf(StreamedText(text));
    if (at < 0)
        return QByteArray();
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << length;
    return Replaced(document, at, field);
}

// The document with the length of the value stored after the key `key` replaced.
QByteArray WithValueLength(const QByteArray& document, const QString& key, quint32 length)
{
    const QByteArray streamedKey = StreamedText(key);
    const int at = document.indexOf(streamedKey);
    if (at < 0)
        return QByteArray();
    QByteArray field;
    QDataStream(&field, QIODevice::WriteOnly) << length;
    return Replaced(document, at + streamedKey.size(), field);
}

// A compressed document file whose header text declares `declared` bytes, of which the stream holds a
// megabyte of zeros; `padding` random bytes follow the stream, as far as the reader can tell more stream.
void WriteHugeHeaderFile(const QString& path, quint32 declared, int padding)
{
    constexpr quint32 held = 1 << 20;
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    CCmnIOCompressor compressor(&file, 9, 65500);
    QVERIFY(compressor.open(QIODevice::WriteOnly));
    QDataStream out(&compressor);
    out << quint32(0x87064039) << quint32(0);
    out.setVersion(QDataStream::Qt_4_6);
    out << false << false << qint64(0) << declared;
    const QByteArray zeros(1 << 20, '\0');
    for (quint32 done = 0; done < held; done += quint32(zeros.size()))
        QCOMPARE(compressor.write(zeros.constData(), qMin<qint64>(zeros.size(), held - done)) > 0, true);
    compressor.close();
    QVERIFY(!compressor.HasError());
    QByteArray random(padding, Qt::Uninitialized);
    QRandomGenerator(5).fillRange(reinterpret_cast<quint32*>(random.data()), padding / 4);
    file.write(random);
}

QString DiskFullText(const QString& path)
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
void SetUpFullDisk(FullDiskDocuments& documents, const std::function<void(CRecordSet&)>& buildBig,
                   const QString& smallPath, const QString& bigPath, qint64 unit, int unitsShort)
{
    BuildSmallSet(documents.small, false);
    buildBig(documents.big);
    QVERIFY(SaveDocumentFile(documents.small, nullptr, smallPath, SampleViewSettings()).isEmpty());
    QVERIFY(SaveDocumentFile(documents.big, nullptr, bigPath, CViewSettingsHash()).isEmpty());
    const qint64 bigUnits = (QFileInfo(bigPath).size() + unit - 1) / unit;
    documents.smallUnits = (QFileInfo(smallPath).size() + unit - 1) / unit;
    documents.bigRoom = unitsShort < 0 ? bigUnits / -unitsShort : bigUnits - unitsShort;
}

} // namespace

class TestDocumentFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void roundTrip_data();
    void roundTrip();
    void roundTripThroughReadAhead_data();
    void roundTripThroughReadAhead();
    void emptyRecordSetRoundTrip_data();
    void emptyRecordSetRoundTrip();
    void builtPedigreeRoundTrip();
    void fileRoundTripAndStableBytes();
    void largeDocument();
    void largeRefusedSaveKeepsFile();
    void corruptDocuments_data();
    void corruptDocuments();
    void savesOnlyWhatLoads_data();
    void savesOnlyWhatLoads();
    void parentsFirstBeforeSaving();
    void everyTruncation();
    void randomByteFlips();
    void progressAndCancelLoading();
    void cancelledSaveKeepsFile();
    void failedSaveLeavesNoFile();
    void fileFullKeepsFile_data();
    void fileFullKeepsFile();
    void outOfMemory();
    void recordsBeyondMemoryLimit_data();
    void recordsBeyondMemoryLimit();
    void damagedCompressedFile();
    void hostileDocuments_data();
    void hostileDocuments();
    void hostileCompressedFiles_data();
    void hostileCompressedFiles();
    void allocationFailuresWhileLoading();
    void allocationFailuresWhileSaving();
    void fullDisk_data();
    void fullDisk();
    void readOnlyFolder();
    void notAFile();
};

void TestDocumentFile::initTestCase()
{
    CmnGetAppInfo()->SetProductName(QStringLiteral("Brindlow"));
}

void TestDocumentFile::roundTrip_data()
{
    QTest::addColumn<bool>("integerIds");
    QTest::newRow("text identifiers") << false;
    QTest::newRow("integer identifiers") << true;
}

void TestDocumentFile::roundTrip()
{
    QFETCH(bool, integerIds);
    CRecordSet original;
    BuildSmallSet(original, integerIds);
    const QByteArray bytes = SaveToBytes(original);
    QVERIFY(!bytes.isEmpty());

    CRecordSet loaded;
    BuildFounders(loaded, 3); // whatever was there before is replaced
    CViewSettingsHash hash;
    const QString result = LoadFromBytes(loaded, bytes, &hash);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(original));
    QCOMPARE(hash, SampleViewSettings());
    QCOMPARE(loaded.ParentsTable().size(), 7);
    QCOMPARE(loaded.SireNumber(6), 5);
    QCOMPARE(loaded.DamNumber(6), 3);
    // The float travels as an 8-byte double and keeps its value; the clear bit stays clear.
    QCOMPARE(GetPropertyFloat(loaded.IndividualRecord(3)->PropertyValues(), 6), 0.1f);
    QCOMPARE(GetPropertyState(loaded.IndividualRecord(3)->PropertyValues(), 12), PropertyStatePresent);
    QVERIFY(!GetPropertyBit(loaded.IndividualRecord(3)->PropertyValues(), 12));
    QCOMPARE(SaveToBytes(loaded), bytes);
}

void TestDocumentFile::roundTripThroughReadAhead_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::newRow("byte pieces") << 1;
    QTest::newRow("fields across pieces") << 7;
    QTest::newRow("records across pieces") << 300;
    QTest::newRow("one piece") << (1 << 20);
}

// A large document is read from a device that reads ahead on a thread: its pieces' edges fall anywhere in
// the fields, which are then read partly from one piece and partly from the next.
void TestDocumentFile::roundTripThroughReadAhead()
{
    QFETCH(int, pieceSize);
    CRecordSet original;
    BuildSmallSet(original, false);
    CRecordSet founders;
    BuildFounders(founders, 450);
    for (CRecordSet* set : {&original, &founders}) {
        const QByteArray bytes = SaveToBytes(*set);
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        CCmnReadAheadDevice readAhead(&buffer, bytes.size(), pieceSize, 3);
        QVERIFY(readAhead.open(QIODevice::ReadOnly));
        CRecordSet loaded;
        CViewSettingsHash hash;
        const QString result = LoadRecordSet(loaded, nullptr, &readAhead, &hash, 0);
        QVERIFY2(result.isEmpty(), qPrintable(result));
        QCOMPARE(Describe(loaded), Describe(*set));
        QCOMPARE(hash, SampleViewSettings());
        QCOMPARE(SaveToBytes(loaded), bytes);
        // A cut stream still fails.
        QBuffer cut;
        cut.setData(bytes.left(bytes.size() - 9));
        QVERIFY(cut.open(QIODevice::ReadOnly));
        CCmnReadAheadDevice cutAhead(&cut, bytes.size(), pieceSize, 3);
        QVERIFY(cutAhead.open(QIODevice::ReadOnly));
        CRecordSet partial;
        QCOMPARE(LoadRecordSet(partial, nullptr, &cutAhead, nullptr, 0), QStringLiteral("File is corrupted"));
    }
}

void TestDocumentFile::recordsBeyondMemoryLimit_data()
{
    QTest::addColumn<quint64>("megabytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("the system's free memory") << quint64(0) << QString();
    QTest::newRow("a gigabyte") << quint64(1024) << QString();
    QTest::newRow("eight megabytes") << quint64(8) << QStringLiteral("Out of memory");
}

// A small file may declare more records than memory holds: loading stops before they are made. These
// ten thousand records need some 20 MB.
void TestDocumentFile::recordsBeyondMemoryLimit()
{
    QFETCH(quint64, megabytes);
    QFETCH(QString, expected);
    const QByteArray bytes = WideDocument(250, 10000);
    CRecordSet set;
    QCOMPARE(LoadFromBytes(set, bytes, nullptr, nullptr, megabytes << 20), expected);
    if (expected.isEmpty())
        QCOMPARE(set.IndividualCount(), 10000);
}

void TestDocumentFile::emptyRecordSetRoundTrip_data()
{
    roundTrip_data();
}

// What the program saves, it opens again: also a record set that never held an individual.
void TestDocumentFile::emptyRecordSetRoundTrip()
{
    QFETCH(bool, integerIds);
    CRecordSet empty;
    empty.SetIntegerIds(integerIds);
    const QByteArray bytes = SaveToBytes(empty);
    QVERIFY(!bytes.isEmpty());
    CRecordSet loaded;
    BuildFounders(loaded, 3);
    const QString result = LoadFromBytes(loaded, bytes);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(loaded.IndividualCount(), 0);
    QCOMPARE(loaded.HasIntegerIds(), integerIds);
    QCOMPARE(SaveToBytes(loaded), bytes);
}

void TestDocumentFile::builtPedigreeRoundTrip()
{
    CreateGlobalTerminology();
    CRecordSet built;
    BuildImportedPedigree(built, 600);
    DestroyGlobalTerminology();
    QVERIFY(built.FamilyCount() > 10);
    QVERIFY(built.LitterCount() > built.FamilyCount());
    const QByteArray bytes = SaveToBytes(built);
    CRecordSet loaded;
    const QString result = LoadFromBytes(loaded, bytes);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(built));
    QCOMPARE(loaded.ParentsTable().size(), built.ParentsTable().size());
    QCOMPARE(loaded.ParentsBeforeOffspring(), built.ParentsBeforeOffspring());
    QCOMPARE(SaveToBytes(loaded), bytes);
}

void TestDocumentFile::fileRoundTripAndStableBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("first.brw"));
    const QString second = dir.filePath(QStringLiteral("second.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    QString result = SaveDocumentFile(set, nullptr, first, SampleViewSettings());
    QVERIFY2(result.isEmpty(), qPrintable(result));
    result = SaveDocumentFile(set, nullptr, second, SampleViewSettings());
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QVERIFY(!FileBytes(first).isEmpty());
    QCOMPARE(FileBytes(first), FileBytes(second));
    // A zlib stream.
    QCOMPARE(FileBytes(first).left(1), QByteArray("\x78"));

    CRecordSet loaded;
    result = LoadDocumentFile(loaded, nullptr, first, nullptr);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(set));
}

void TestDocumentFile::largeDocument()
{
    // Several megabytes: the document is handed on in pieces while the next one is filled.
    CRecordSet set;
    BuildFounders(set, 50000);
    const QByteArray bytes = SaveToBytes(set);
    QVERIFY(bytes.size() > 3 * 1024 * 1024);
    QCOMPARE(SaveToBytes(set), bytes);
    CRecordSet loaded;
    QVERIFY(LoadFromBytes(loaded, bytes).isEmpty());
    QCOMPARE(loaded.IndividualCount(), 50000);
    QCOMPARE(GetPropertyInt32(loaded.IndividualRecord(49999)->PropertyValues(), 0), 49999);
    QCOMPARE(SaveToBytes(loaded), bytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("large.brw"));
    QVERIFY(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    // Large enough to be inflated on a thread while it is read.
    QVERIFY(QFileInfo(path).size() >= 64 * 1024);
    CRecordSet fromFile;
    QVERIFY(LoadDocumentFile(fromFile, nullptr, path, nullptr).isEmpty());
    QCOMPARE(fromFile.IndividualCount(), 50000);
    QCOMPARE(GetPropertyInt32(fromFile.IndividualRecord(49999)->PropertyValues(), 0), 49999);

    // A device that fails while pieces are in flight.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QCOMPARE(SaveRecordSet(set, nullptr, &readOnly, CViewSettingsHash()), QStringLiteral("Write error"));
}

// A large record set is checked while it is written; a refusal still keeps the old file and leaves nothing else.
void TestDocumentFile::largeRefusedSaveKeepsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet small;
    BuildSmallSet(small, false);
    QVERIFY(SaveDocumentFile(small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    CRecordSet big;
    BuildFounders(big, 70000);
    big.IndividualRecord(69999)->SetRecordNumber(4);
    QCOMPARE(SaveDocumentFile(big, nullptr, path, CViewSettingsHash()),
             QStringLiteral("The document was not saved: its records do not agree with one another."));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
}

void TestDocumentFile::corruptDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");

    const QByteArray good = SmallDocument();
    const QString corrupted = QStringLiteral("File is corrupted");
    const QString invalid =
        QStringLiteral("Invalid file format - file does not appear to be a Brindlow data file");
    QTest::newRow("wrong magic") << Replaced(good, 0, QByteArray::fromHex("87064038")) << invalid;
    QTest::newRow("ends inside the magic") << good.left(3) << invalid;
    QTest::newRow("empty") << QByteArray() << invalid;
    QTest::newRow("version 1") << Replaced(good, 4, QByteArray::fromHex("00000001"))
                               << QStringLiteral("Unsupported file version");
    QTest::newRow("ends after the version") << good.left(8) << corrupted;
    QTest::newRow("truncated in the records") << good.left(good.size() / 2) << corrupted;
    QTest::newRow("huge identifier count") << HugeIdCountDocument() << corrupted;
    QTest::newRow("wrong end marker") << Replaced(good, good.size() - 4, QByteArray::fromHex("5329FDE4")) << corrupted;
    QTest::newRow("trailing end marker missing") << good.left(good.size() - 4) << corrupted;

    // A definition's value type beyond the known types.
    QByteArray codeAndType;
    QDataStream(&codeAndType, QIODevice::WriteOnly) << kOddTypeCode << quint8(PropertyTypeInt32);
    const int typeAt = good.indexOf(codeAndType) + 4;
    QVERIFY(typeAt > 4);
    QTest::newRow("value type 11") << Replaced(good, typeAt, QByteArray(1, 11)) << corrupted;
    QTest::newRow("value type 10 changes the layout") << Replaced(good, typeAt, QByteArray(1, 10)) << corrupted;

    // The first section tag: the family table follows the two flag bytes.
    QByteArray sectionStart;
    QDataStream(&sectionStart, QIODevice::WriteOnly) << quint8(1) << quint8(1) << quint8(0x81) << quint8(0)
                                                     << quint32(1);
    const int sectionAt = good.indexOf(sectionStart);
    QVERIFY(sectionAt > 0);
    QTest::newRow("huge definition count") << Replaced(good, sectionAt + 4, QByteArray::fromHex("7fffffff"))
                                           << corrupted;
    QTest::newRow("section version 1") << Replaced(good, sectionAt + 3, QByteArray(1, 1)) << corrupted;

    // Record sets that disagree with themselves, written as they are.
    for (const CDamage& damage : Damages()) {
        CRecordSet set;
        BuildSmallSet(set, false);
        damage.apply(set);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(SaveRecordSetUnchecked(set, &buffer, SampleViewSettings()).isEmpty());
        QTest::newRow(damage.name) << buffer.data() << corrupted;
    }
}

void TestDocumentFile::savesOnlyWhatLoads_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QString>("refusal");
    const QString disagree = QStringLiteral("The document was not saved: its records do not agree with one another.");
    for (int i = 0; i < Damages().size(); ++i) {
        const bool order = i == 0;
        QTest::newRow(Damages().at(i).name)
            << i << (order ? QStringLiteral("The document was not saved: 'three' is listed before its parent 'six'.")
                           : disagree);
    }
}

// What the loader refuses is never written: the save says why, writes nothing and keeps the old file.
void TestDocumentFile::savesOnlyWhatLoads()
{
    QFETCH(int, damage);
    QFETCH(QString, refusal);
    CRecordSet set;
    BuildSmallSet(set, false);
    Damages().at(damage).apply(set);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QCOMPARE(SaveRecordSet(set, nullptr, &buffer, SampleViewSettings()), refusal);
    QVERIFY(buffer.data().isEmpty());

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.brw"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("old contents");
    }
    QCOMPARE(SaveDocumentFile(set, nullptr, path, SampleViewSettings()), refusal);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("old contents"));
}

// A pedigree built in an order with offspring before their parents, as the record-set interface allows: it
// is refused at save until it is put parents-first, and then it round-trips.
void TestDocumentFile::parentsFirstBeforeSaving()
{
    CreateGlobalTerminology();
    CRecordSet set;
    BuildImportedPedigree(set, 400, true);
    QVERIFY(!set.ParentsBeforeOffspring());
    QByteArray bytes = SaveToBytes(set);
    QVERIFY(bytes.isEmpty());

    const QStringList byIdentifier = DescribeByIdentifier(set);
    QCOMPARE(set.PutParentsFirst(), QString());
    QVERIFY(set.ParentsBeforeOffspring());
    // The same pedigree, families and litters, numbered as a build in the new order numbers them.
    QCOMPARE(DescribeByIdentifier(set), byIdentifier);
    qint32 lastFamily = 0;
    qint32 lastLitter = 0;
    for (int n = 1; n <= set.IndividualCount(); ++n) {
        QVERIFY(set.IndividualRecord(n)->FamilyNumber() <= lastFamily + 1);
        QVERIFY(set.IndividualRecord(n)->LitterNumber() <= lastLitter + 1);
        lastFamily = qMax(lastFamily, set.IndividualRecord(n)->FamilyNumber());
        lastLitter = qMax(lastLitter, set.IndividualRecord(n)->LitterNumber());
    }
    bytes = SaveToBytes(set);
    QVERIFY(!bytes.isEmpty());
    CRecordSet loaded;
    const QString result = LoadFromBytes(loaded, bytes);
    QVERIFY2(result.isEmpty(), qPrintable(result));
    QCOMPARE(Describe(loaded), Describe(set));

    // An animal that is its own ancestor cannot be put parents-first, and is never saved.
    CRecordSet looped;
    BuildSmallSet(looped, false);
    looped.IndividualRecord(1)->SetDamNumber(3);
    QCOMPARE(looped.PutParentsFirst(), QStringLiteral("'one' is its own ancestor: 'one' -> 'three' -> 'one'"));
    QVERIFY(SaveToBytes(looped).isEmpty());
    DestroyGlobalTerminology();
}

void TestDocumentFile::corruptDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    CRecordSet set;
    QCOMPARE(LoadFromBytes(set, bytes), message);
}

void TestDocumentFile::everyTruncation()
{
    const QByteArray good = SmallDocument(true);
    for (int size = 0; size < good.size(); ++size) {
        CRecordSet set;
        const QString result = LoadFromBytes(set, good.left(size));
        QVERIFY2(!result.isEmpty(), qPrintable(QStringLiteral("loaded at size %1").arg(size)));
    }
}

void TestDocumentFile::randomByteFlips()
{
    const QByteArray good = SmallDocument();
    QRandomGenerator random(20261212);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int flips = 1 + int(random.bounded(3));
        for (int i = 0; i < flips; ++i) {
            const int at = int(random.bounded(bytes.size()));
            bytes[at] = char(bytes.at(at) ^ char(1 + random.bounded(255)));
        }
        CRecordSet set;
        CViewSettingsHash hash;
        if (!LoadFromBytes(set, bytes, &hash).isEmpty())
            continue;
        // What loads is a consistent record set that saves and loads again.
        ++loaded;
        const QByteArray again = SaveToBytes(set, hash);
        CRecordSet reloaded;
        QVERIFY(LoadFromBytes(reloaded, again).isEmpty());
        QCOMPARE(Describe(reloaded), Describe(set));
    }
    QVERIFY(loaded < 3000);
}

void TestDocumentFile::progressAndCancelLoading()
{
    CRecordSet original;
    BuildFounders(original, 450);
    const QByteArray bytes = SaveToBytes(original);

    TestProgress progress;
    CRecordSet loaded;
    QVERIFY(LoadFromBytes(loaded, bytes, nullptr, &progress).isEmpty());
    QCOMPARE(progress.steps, QStringList{QStringLiteral("Loading records...")});
    QCOMPARE(progress.maxima, (QVector<int>{0, 450, 0, 0}));
    QCOMPARE(progress.values, (QVector<int>{200, 400}));
    // An empty section keeps only the null entry 0.
    QCOMPARE(loaded.RecordVector(RecordTypeFamily).size(), 1);
    QCOMPARE(GetPropertyInt32(loaded.IndividualRecord(450)->PropertyValues(), 0), 450);

    TestProgress cancelling(200);
    CRecordSet cancelled;
    QCOMPARE(LoadFromBytes(cancelled, bytes, nullptr, &cancelling), QStringLiteral("Cancelled"));
}

void TestDocumentFile::cancelledSaveKeepsFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet small;
    BuildSmallSet(small, false);
    QVERIFY(SaveDocumentFile(small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);

    CRecordSet big;
    int starts = 0;
    int stops = 0;
    big.SetWorkEngine(std::make_unique<CountingEngine>(&starts, &stops));
    BuildFounders(big, 450);
    stops = 0;
    TestProgress cancelling(199);
    QCOMPARE(SaveDocumentFile(big, &cancelling, path, CViewSettingsHash()), QStringLiteral("Cancelled"));
    QCOMPARE(cancelling.values, (QVector<int>{0, 199}));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
    // The record set is unchanged, so its work goes on.
    QCOMPARE(stops, 1);
    QCOMPARE(starts, 1);

    TestProgress progress;
    QVERIFY(SaveDocumentFile(big, &progress, path, CViewSettingsHash()).isEmpty());
    QCOMPARE(progress.values, (QVector<int>{0, 199, 399, 450, 0, 0}));
    QCOMPARE(starts, 2);
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).isEmpty());
    QCOMPARE(loaded.IndividualCount(), 450);
}

void TestDocumentFile::failedSaveLeavesNoFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing/herd.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    QVERIFY(!SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    QVERIFY(!QFile::exists(path));
    // A device that refuses the bytes.
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::write (QBuffer): ReadOnly device");
    QCOMPARE(SaveRecordSet(set, nullptr, &readOnly, CViewSettingsHash()), QStringLiteral("Write error"));
}

void TestDocumentFile::fileFullKeepsFile_data()
{
    QTest::addColumn<int>("bytesShort");
    QTest::newRow("half the document") << -2;
    // The last bytes leave the compressor and the file's own buffer only as the save ends.
    QTest::newRow("all but the last byte") << 1;
}

// A file that cannot take the whole document (here beyond the process's file size limit, as on a
// full disk) fails the save, and the document already there stays as it was.
void TestDocumentFile::fileFullKeepsFile()
{
    QFETCH(int, bytesShort);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    const QString sizing = dir.filePath(QStringLiteral("sizing.brw"));
    FullDiskDocuments documents;
    SetUpFullDisk(documents, [](CRecordSet& big) { BuildImportedPedigree(big, 400); }, path, sizing, 1, bytesShort);
    if (QTest::currentTestFailed())
        return;
    const QByteArray before = FileBytes(path);

    rlimit unlimited{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    rlimit limited = unlimited;
    limited.rlim_cur = rlim_t(documents.bigRoom);
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString result = SaveDocumentFile(documents.big, nullptr, path, CViewSettingsHash());
    setrlimit(RLIMIT_FSIZE, &unlimited);
    std::signal(SIGXFSZ, handler);
    // The same words whether the file's buffer, the compressor or the stream met the limit.
    QCOMPARE(result, QStringLiteral("File too large: %1 was not saved; the previous version is unchanged.").arg(path));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("herd.brw"), QStringLiteral("sizing.brw")}));
}

void TestDocumentFile::outOfMemory()
{
    CRecordSet original;
    BuildFounders(original, 450);
    TestProgress loading;
    loading.failAt = 400;
    CRecordSet loaded;
    QCOMPARE(LoadFromBytes(loaded, SaveToBytes(original), nullptr, &loading), QStringLiteral("Out of memory"));
    QCOMPARE(loading.values, (QVector<int>{200, 400}));

    // A save that runs out of memory keeps the existing file and lets the unchanged record set work on.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet small;
    BuildSmallSet(small, false);
    QVERIFY(SaveDocumentFile(small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    int starts = 0;
    int stops = 0;
    CRecordSet big;
    big.SetWorkEngine(std::make_unique<CountingEngine>(&starts, &stops));
    BuildFounders(big, 450);
    starts = stops = 0;
    TestProgress saving;
    saving.failAt = 199;
    QCOMPARE(SaveDocumentFile(big, &saving, path, CViewSettingsHash()), QStringLiteral("Out of memory"));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
    QCOMPARE(stops, 1);
    QCOMPARE(starts, 1);
}

void TestDocumentFile::damagedCompressedFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    QVERIFY(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()).isEmpty());
    const QByteArray good = FileBytes(path);
    // A damaged checksum at the end of the zlib stream, then a stream cut short of it.
    for (const QByteArray& bytes : {Replaced(good, good.size() - 1, QByteArray(1, char(good.at(good.size() - 1) ^ 1))),
                                    good.left(good.size() - 2)}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        CRecordSet loaded;
        QCOMPARE(LoadDocumentFile(loaded, nullptr, path, nullptr), QStringLiteral("File is corrupted"));
    }
    // A file of another kind is not a zlib stream at all.
    QFile text(path);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("id,sire,dam\n1,0,0\n");
    text.close();
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).startsWith(QLatin1String("Invalid file format")));
}

void TestDocumentFile::hostileDocuments_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint64>("memoryLimit");
    QTest::addColumn<QString>("message");
    const QByteArray good = SmallDocument();
    const QString corrupted = QStringLiteral("File is corrupted");
    constexpr quint32 kGigabyte = 1u << 30;
    // A length far beyond what the rest of the stream holds is refused before anything is allocated for it.
    QTest::newRow("header text") << WithTextLength(good, QStringLiteral("Herd \u00e9t\u00e9"), kGigabyte)
                                 << quint64(0) << corrupted;
    QTest::newRow("heading") << WithTextLength(good, QStringLiteral("Column 3"), kGigabyte) << quint64(0) << corrupted;
    QTest::newRow("value name") << WithTextLength(good, QStringLiteral("Alpha"), kGigabyte) << quint64(0) << corrupted;
    QTest::newRow("identifier") << WithTextLength(good, QStringLiteral("ID4"), kGigabyte) << quint64(0) << corrupted;
    QTest::newRow("record text") << WithTextLength(good, QStringLiteral("tex\u00e4t"), kGigabyte) << quint64(0)
                                 << corrupted;
    QTest::newRow("view-settings key") << WithTextLength(good, QStringLiteral("GENERAL"), kGigabyte) << quint64(0)
                                       << corrupted;
    QTest::newRow("view-settings block") << WithValueLength(good, QStringLiteral("TAGS_INDIVIDUAL"), kGigabyte)
                                         << quint64(0) << corrupted;
    QTest::newRow("identifier count") << HugeIdCountDocument() << quint64(0) << corrupted;

    // What the stream does hold is charged to the memory the load may take: texts, lists, blocks, records.
    CRecordSet longHeader;
    BuildSmallSet(longHeader, false);
    longHeader.SetHeaderText(QString(1 << 20, QLatin1Char('h')));
    QTest::newRow("header text beyond the memory") << SaveToBytes(longHeader) << quint64(1 << 20)
                                                   << QStringLiteral("Out of memory");
    QTest::newRow("header text within the memory") << SaveToBytes(longHeader) << quint64(4 << 20) << QString();
    CViewSettingsHash bigBlock = SampleViewSettings();
    bigBlock.insert(QStringLiteral("BLOCK"), QByteArray(1 << 20, 'b'));
    CRecordSet small;
    BuildSmallSet(small, false);
    QTest::newRow("view-settings block beyond the memory") << SaveToBytes(small, bigBlock) << quint64(1 << 20)
                                                           << QStringLiteral("Out of memory");
    CRecordSet pedigree;
    BuildFounders(pedigree, 3000);
    QTest::newRow("identifiers beyond the memory") << SaveToBytes(pedigree) << quint64(64 << 10)
                                                   << QStringLiteral("Out of memory");
}

// A hostile document is refused with a clear text and allocates little on the way.
void TestDocumentFile::hostileDocuments()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint64, memoryLimit);
    QFETCH(QString, message);
    QVERIFY(!bytes.isEmpty());
    CRecordSet set;
    FailingAllocations::ResetLargest();
    const QString result = LoadFromBytes(set, bytes, nullptr, nullptr, memoryLimit);
    const std::size_t largest = FailingAllocations::largest;
    QCOMPARE(result, message);
    if (!message.isEmpty())
        QVERIFY2(largest < 256 * 1024, qPrintable(QString::number(largest)));
}

void TestDocumentFile::hostileCompressedFiles_data()
{
    QTest::addColumn<quint32>("declared");
    QTest::addColumn<int>("padding");
    QTest::addColumn<QString>("message");
    // A file of a kilobyte or two inflates to at most a few megabytes.
    QTest::newRow("more than the file can inflate to") << quint32(1u << 30) << 0 << QStringLiteral("File is corrupted");
    // A file of a quarter megabyte could inflate to 170 MB, but may load no more than 160 MB.
    QTest::newRow("more than a file of its size may take") << quint32(170u << 20) << (256 << 10)
                                                           << QStringLiteral("Out of memory");
}

void TestDocumentFile::hostileCompressedFiles()
{
    QFETCH(quint32, declared);
    QFETCH(int, padding);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("hostile.brw"));
    WriteHugeHeaderFile(path, declared, padding);
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    CRecordSet set;
    FailingAllocations::ResetLargest();
    QCOMPARE(LoadDocumentFile(set, nullptr, path, nullptr), message);
    QVERIFY(FailingAllocations::largest < 1024 * 1024);
}

// Memory running out at any allocation of a load gives a text, never ends the program, and leaks nothing.
void TestDocumentFile::allocationFailuresWhileLoading()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet original;
    BuildSmallSet(original, false);
    QVERIFY(SaveDocumentFile(original, nullptr, path, SampleViewSettings()).isEmpty());
    for (long granted = 0;; ++granted) {
        CRecordSet set;
        CViewSettingsHash hash;
        QString result = QStringLiteral("not run");
        FailingAllocations::FailAfter(granted);
        result = LoadDocumentFile(set, nullptr, path, &hash);
        FailingAllocations::Stop();
        if (result.isEmpty()) {
            QVERIFY(granted > 100);
            QCOMPARE(Describe(set), Describe(original));
            break;
        }
        QVERIFY2(result == QLatin1String("Out of memory"),
                 qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(result)));
    }
}

// Memory running out at any allocation of a save gives a text and leaves the file as it was.
void TestDocumentFile::allocationFailuresWhileSaving()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet founders;
    BuildFounders(founders, 3);
    QVERIFY(SaveDocumentFile(founders, nullptr, path, CViewSettingsHash()).isEmpty());
    const QByteArray before = FileBytes(path);
    CRecordSet set;
    BuildSmallSet(set, false);
    const CViewSettingsHash hash = SampleViewSettings();
    for (long granted = 0;; ++granted) {
        QString result = QStringLiteral("not run");
        FailingAllocations::FailAfter(granted);
        result = SaveDocumentFile(set, nullptr, path, hash);
        FailingAllocations::Stop();
        if (result.isEmpty())
            break;
        QVERIFY2(result == QLatin1String("Out of memory"),
                 qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(result)));
        QCOMPARE(FileBytes(path), before);
        // Qt's save file names its temporary file only as it commits, and its destructor, short of memory
        // too, leaves a file so named behind when memory runs out in between: a copy beside the document.
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files)) {
            QVERIFY2(name == QLatin1String("herd.brw")
                         || QRegularExpression(QStringLiteral("^herd\\.brw\\.\\w{6}$")).match(name).hasMatch(),
                     qPrintable(QStringLiteral("%1 allocations: %2").arg(granted).arg(name)));
        }
    }
    CRecordSet loaded;
    QVERIFY(LoadDocumentFile(loaded, nullptr, path, nullptr).isEmpty());
    QCOMPARE(Describe(loaded), Describe(set));
}

void TestDocumentFile::fullDisk_data()
{
    QTest::addColumn<int>("pagesShort");
    QTest::newRow("half the document") << -2;
    QTest::newRow("a page short") << 1;
}

// A save onto a full disk says so, whichever layer met the full disk, and keeps the previous version.
void TestDocumentFile::fullDisk()
{
    QFETCH(int, pagesShort);
    QTemporaryDir sizing;
    QVERIFY(sizing.isValid());
    constexpr qint64 kPage = 4096;
    FullDiskDocuments documents;
    SetUpFullDisk(documents, [](CRecordSet& big) { BuildFounders(big, 20000); },
                  sizing.filePath(QStringLiteral("small.brw")), sizing.filePath(QStringLiteral("big.brw")), kPage,
                  pagesShort);
    if (QTest::currentTestFailed())
        return;
    const qint64 pages = documents.smallUnits + documents.bigRoom;

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CmnScratchMount disk(dir.path(), "size=" + QByteArray::number(pages * kPage));
    if (!disk.IsMounted()) {
        // No file system of its own: a device that is always full shows the same words.
        QFile full(QStringLiteral("/dev/full"));
        if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            QSKIP("neither a file system of its own nor /dev/full");
        QVERIFY(full.write(QByteArray(65536, 'x')) < 0);
        QCOMPARE(CmnSaveFailureText(path, true, full), DiskFullText(path));
        return;
    }
    QVERIFY(SaveDocumentFile(documents.small, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    QCOMPARE(SaveDocumentFile(documents.big, nullptr, path, CViewSettingsHash()), DiskFullText(path));
    QCOMPARE(FileBytes(path), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("herd.brw")});
    // A new file on the full disk: there is no previous version to keep.
    const QString other = dir.filePath(QStringLiteral("other.brw"));
    QCOMPARE(SaveDocumentFile(documents.big, nullptr, other, CViewSettingsHash()),
             QStringLiteral("The disk is full: %1 was not saved.").arg(other));
    QVERIFY(!QFile::exists(other));
}

void TestDocumentFile::readOnlyFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("herd.brw"));
    CRecordSet set;
    BuildSmallSet(set, false);
    // As root only a read-only file system refuses the write; otherwise the folder's permissions do.
    CmnScratchMount disk(dir.path(), "size=1m");
    QVERIFY(SaveDocumentFile(set, nullptr, path, SampleViewSettings()).isEmpty());
    const QByteArray before = FileBytes(path);
    if (disk.IsMounted())
        QVERIFY(disk.RemountReadOnly());
    else if (::geteuid() == 0)
        QSKIP("as root without a file system of its own, no folder refuses a write");
    else
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString result = SaveDocumentFile(set, nullptr, path, CViewSettingsHash());
    if (!disk.IsMounted())
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(result, QStringLiteral("%1 is read-only: %2 was not saved; the previous version is unchanged.")
                         .arg(dir.path(), path));
    QCOMPARE(FileBytes(path), before);
}

// A FIFO or a folder named like a document is refused at once: opening a FIFO would wait for a writer, and
// saving would replace it.
void TestDocumentFile::notAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("fifo.brw"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString folder = dir.filePath(QStringLiteral("folder.brw"));
    QVERIFY(QDir().mkdir(folder));
    CRecordSet set;
    BuildSmallSet(set, false);
    for (const QString& path : {fifo, folder}) {
        const QString expected = QStringLiteral("%1 is not a file").arg(path);
        CRecordSet loaded;
        QCOMPARE(LoadDocumentFile(loaded, nullptr, path, nullptr), expected);
        QCOMPARE(SaveDocumentFile(set, nullptr, path, CViewSettingsHash()), expected);
    }
    QVERIFY(QFileInfo(fifo).isSymLink() || !QFileInfo(fifo).isFile());
    QVERIFY(QFileInfo(folder).isDir());
}

QTEST_GUILESS_MAIN(TestDocumentFile)
#include "tst_documentfile.moc"

#include "ParentsFirstOrder.h"

#include "Record.h"
#include "RecordSet.h"
#include "RecordSetWorkEngine.h"

#include <QStringList>

#include <algorithm>
#include <new>
#include <vector>

namespace {

// The walk's state of an individual: its position on the walk's path while it is in progress, or one of these.
enum EVisit : qint32 { NotVisited = -1, Done = -2 };

// The walk behind both orders. A loop goes to onLoop; when that returns true, the loop's last individual has
// had its parents cleared in the array (by the caller, who owns it) and the walk goes on.
bool Walk(const CParentsEntry* parents, qint32 n, QVector<qint32>& order,
          const std::function<bool(const CParentLoop&)>& onLoop)
{
    order.clear();
    order.reserve(n + 1);
    order.append(0);
    const auto parentOf = [parents, n](qint32 individual, qint32 which) {
        const qint32 parent = which == 0 ? parents[individual].sire : parents[individual].dam;
        return parent > 0 && parent <= n ? parent : 0;
    };
    const auto isFounder = [&parentOf](qint32 individual) {
        return parentOf(individual, 0) == 0 && parentOf(individual, 1) == 0;
    };
    for (qint32 i = 1; i <= n; ++i) {
        if (isFounder(i))
            order.append(i);
    }
    const int firstFounders = order.size();
    std::vector<qint32> state(size_t(n) + 1, NotVisited);
    // The individuals in progress, each a parent of the one below it, and which parent each visits next
    // (0 sire, 1 dam, 2 none left).
    std::vector<qint32> path;
    std::vector<quint8> next;
    bool broken = false;
    for (qint32 start = 1; start <= n; ++start) {
        if (state[size_t(start)] != NotVisited)
            continue;
        state[size_t(start)] = 0;
        path.push_back(start);
        next.push_back(0);
        while (!path.empty()) {
            const qint32 individual = path.back();
            if (next.back() == 2) {
                state[size_t(individual)] = Done;
                if (!isFounder(individual))
                    order.append(individual);
                path.pop_back();
                next.pop_back();
                continue;
            }
            const qint32 parent = parentOf(individual, next.back()++);
            if (parent == 0 || state[size_t(parent)] == Done)
                continue;
            const qint32 position = state[size_t(parent)];
            if (position >= 0) {
                // The path from the parent up to the top is a line of descent back to it.
                if (!onLoop(CParentLoop(path.data() + position, qint32(path.size()) - position)))
                    return false;
                // The individual's other link, if still to come, is gone with it.
                broken = true;
                continue;
            }
            state[size_t(parent)] = qint32(path.size());
            path.push_back(parent);
            next.push_back(0);
        }
    }
    if (broken) {
        // The individuals whose parents were cleared are founders now, in their present order with the others.
        QVector<qint32> walked = order.mid(firstFounders);
        order.resize(1);
        for (qint32 i = 1; i <= n; ++i) {
            if (isFounder(i))
                order.append(i);
        }
        order += walked;
    }
    return true;
}

QString Quoted(const CRecordSet& recordSet, qint32 individual)
{
    return QLatin1Char('\'') + recordSet.IndividualIdText(individual) + QLatin1Char('\'');
}

// Record-number lists follow their records to the new numbers, ascending as the builders make them.
void RenumberList(CRecordNumberSpan list, const std::vector<qint32>& newNumbers)
{
    if (list.isEmpty())
        return;
    for (qint32& number : list)
        number = number > 0 && size_t(number) < newNumbers.size() ? newNumbers[size_t(number)] : 0;
    std::sort(list.begin(), list.end());
}

// The new number of each old one (entry 0 stays 0) from the old numbers in their new order.
std::vector<qint32> InverseOrder(const std::vector<qint32>& order)
{
    std::vector<qint32> newNumbers(order.size(), 0);
    for (size_t position = 1; position < order.size(); ++position)
        newNumbers[size_t(order[position])] = qint32(position);
    return newNumbers;
}

// Families and litters are numbered in the order of their first member, as the builder numbers them: the
// old group numbers in their new order, from the individuals (old vector) in their new order and each
// one's group (0 none).
std::vector<qint32> GroupOrder(const QVector<CRecord*>& individuals, const std::vector<qint32>& order,
                               int groupCount, qint32 (CRecordIndividual::*groupOf)() const)
{
    std::vector<qint32> groupOrder(size_t(groupCount) + 1, 0);
    std::vector<char> seen(size_t(groupCount) + 1, 0);
    size_t next = 1;
    for (size_t position = 1; position < order.size(); ++position) {
        const auto* individual = static_cast<const CRecordIndividual*>(individuals.at(order[position]));
        const qint32 group = (individual->*groupOf)();
        if (group > 0 && group <= groupCount && !seen[size_t(group)]) {
            seen[size_t(group)] = 1;
            groupOrder[next++] = group;
        }
    }
    // Groups without members keep their relative order after the others.
    for (qint32 group = 1; group <= groupCount; ++group) {
        if (!seen[size_t(group)])
            groupOrder[next++] = group;
    }
    return groupOrder;
}

// The records (a copy of the kind's old vector) in their new order, numbered by position.
void Reorder(QVector<CRecord*>& records, const QVector<CRecord*>& old, const std::vector<qint32>& order)
{
    for (size_t position = 1; position < order.size(); ++position) {
        records[int(position)] = old.at(order[position]);
        records[int(position)]->SetRecordNumber(qint32(position));
    }
}

// An identifier list in the new order, from a copy of it; a list that does not match the individuals is
// left as it is, for the checks that refuse it.
template <typename List>
void ReorderList(List& list, const List& old, const std::vector<qint32>& order)
{
    if (size_t(old.size()) != order.size())
        return;
    for (size_t position = 1; position < order.size(); ++position)
        list[int(position)] = old.at(order[position]);
}

qint32 Renumbered(qint32 number, const std::vector<qint32>& newNumbers)
{
    return number > 0 && size_t(number) < newNumbers.size() ? newNumbers[size_t(number)] : 0;
}

void RenumberParents(CRecordWithParents& record, const std::vector<qint32>& newIndividuals)
{
    record.SetSireNumber(Renumbered(record.SireNumber(), newIndividuals));
    record.SetDamNumber(Renumbered(record.DamNumber(), newIndividuals));
    for (int list = OffspringAll; list <= OffspringUnknownSex; ++list)
        RenumberList(record.OffspringList(EOffspringList(list)), newIndividuals);
}

} // namespace

bool ParentsFirstOrder(const CParentsEntry* parents, qint32 n, QVector<qint32>& order, QVector<qint32>& loop)
{
    loop.clear();
    return Walk(parents, n, order, [&loop](const CParentLoop& found) {
        for (qint32 k = 0; k < found.Size(); ++k)
            loop.append(found.At(k));
        return false;
    });
}

bool ParentsFirstOrderBreakingLoops(CParentsEntry* parents, qint32 n, QVector<qint32>& order,
                                    const std::function<bool(const CParentLoop&)>& breakLoop)
{
    return Walk(parents, n, order, [parents, &breakLoop](const CParentLoop& found) {
        if (!breakLoop(found))
            return false;
        parents[found.Last()] = CParentsEntry();
        return true;
    });
}

QString ParentLoopText(const CRecordSet& recordSet, const QVector<qint32>& loop)
{
    QStringList parts;
    for (qint32 individual : loop)
        parts.append(Quoted(recordSet, individual));
    if (!loop.isEmpty())
        parts.append(Quoted(recordSet, loop.first()));
    return parts.join(QStringLiteral(" -> "));
}

qint32 FirstIndividualBeforeParent(const CRecordSet& recordSet, qint32* parent, const std::function<void()>& poll)
{
    const QVector<CRecord*>& records = recordSet.RecordVector(RecordTypeIndividual);
    for (qint32 number = 1; number <= recordSet.IndividualCount(); ++number) {
        if (poll && (number & 511) == 0)
            poll();
        PrefetchRecordsAhead(records, number, false);
        const CRecordIndividual* individual = recordSet.IndividualRecord(number);
        for (qint32 candidate : {individual->SireNumber(), individual->DamNumber()}) {
            if (candidate >= number) {
                if (parent)
                    *parent = candidate;
                return number;
            }
        }
    }
    return 0;
}

QString IndividualBeforeParentText(const CRecordSet& recordSet, const std::function<void()>& poll)
{
    qint32 parent = 0;
    const qint32 individual = FirstIndividualBeforeParent(recordSet, &parent, poll);
    if (individual == 0)
        return QString();
    if (parent == individual)
        return QStringLiteral("%1 is named as its own parent").arg(Quoted(recordSet, individual));
    return QStringLiteral("%1 is listed before its parent %2")
        .arg(Quoted(recordSet, individual), Quoted(recordSet, parent));
}

QString CRecordSet::PutParentsFirst()
{
    try {
        const int n = IndividualCount();
        QVector<CParentsEntry> ownParents(n + 1);
        for (qint32 i = 1; i <= n; ++i)
            ownParents[i] = CParentsEntry{IndividualRecord(i)->SireNumber(), IndividualRecord(i)->DamNumber()};
        QVector<qint32> newOrder;
        QVector<qint32> loop;
        if (!ParentsFirstOrder(ownParents.constData(), n, newOrder, loop))
            return QStringLiteral("%1 is its own ancestor: %2")
                .arg(Quoted(*this, loop.first()), ParentLoopText(*this, loop));
        bool unchanged = true;
        for (qint32 position = 1; position <= n && unchanged; ++position)
            unchanged = newOrder.at(position) == position;
        if (unchanged) {
            BuildParentsTable();
            return QString();
        }

        // Everything that names records by number is about to change: the work goes first.
        StopWorkThreads();
        if (CRecordSetWorkEngine* engine = WorkEngine())
            engine->ClearWork();
        const std::vector<qint32> order(newOrder.cbegin(), newOrder.cend());
        const std::vector<qint32> newIndividuals = InverseOrder(order);
        const QVector<CRecord*> oldIndividuals = records[RecordTypeIndividual];
        const std::vector<qint32> familyOrder =
            GroupOrder(oldIndividuals, order, FamilyCount(), &CRecordIndividual::FamilyNumber);
        const std::vector<qint32> litterOrder =
            GroupOrder(oldIndividuals, order, LitterCount(), &CRecordIndividual::LitterNumber);
        const std::vector<qint32> newFamilies = InverseOrder(familyOrder);
        const std::vector<qint32> newLitters = InverseOrder(litterOrder);
        const QVector<CRecord*> oldFamilies = records[RecordTypeFamily];
        const QVector<CRecord*> oldLitters = records[RecordTypeLitter];
        const QStringList oldTextIds = textIds;
        const QVector<qint64> oldIntIds = intIds;
        const QStringList oldDisplayTexts = displayTexts ? *displayTexts : QStringList();

        Reorder(records[RecordTypeIndividual], oldIndividuals, order);
        Reorder(records[RecordTypeFamily], oldFamilies, familyOrder);
        Reorder(records[RecordTypeLitter], oldLitters, litterOrder);
        ReorderList(textIds, oldTextIds, order);
        ReorderList(intIds, oldIntIds, order);
        if (displayTexts)
            ReorderList(*displayTexts, oldDisplayTexts, order);
        for (qint32 number = 1; number <= n; ++number) {
            CRecordIndividual* individual = IndividualRecord(number);
            RenumberParents(*individual, newIndividuals);
            individual->SetFamilyNumber(Renumbered(individual->FamilyNumber(), newFamilies));
            individual->SetLitterNumber(Renumbered(individual->LitterNumber(), newLitters));
            RenumberList(individual->FamilyList(), newFamilies);
            RenumberList(individual->LitterList(), newLitters);
        }
        for (qint32 number = 1; number <= FamilyCount(); ++number) {
            CRecordFamily* family = FamilyRecord(number);
            RenumberParents(*family, newIndividuals);
            family->SetSireFamilyNumber(Renumbered(family->SireFamilyNumber(), newFamilies));
            family->SetDamFamilyNumber(Renumbered(family->DamFamilyNumber(), newFamilies));
            RenumberList(family->LitterList(), newLitters);
        }
        for (qint32 number = 1; number <= LitterCount(); ++number) {
            CRecordLitter* litter = LitterRecord(number);
            RenumberParents(*litter, newIndividuals);
            litter->SetFamilyNumber(Renumbered(litter->FamilyNumber(), newFamilies));
        }
        for (qint32 number = 1; number <= StatsCount(); ++number) {
            for (int list = OffspringAll; list <= OffspringUnknownSex; ++list) {
                QVector<qint32>& members = StatsRecord(number)->MemberList(EOffspringList(list));
                RenumberList({members.data(), members.size()}, newIndividuals);
            }
        }
        for (CFamilyIndexEntry& entry : familyIndex) {
            entry.sire = quint32(Renumbered(qint32(entry.sire), newIndividuals));
            entry.dam = quint32(Renumbered(qint32(entry.dam), newIndividuals));
            entry.family = Renumbered(entry.family, newFamilies);
        }
        for (CLitterIndexEntry& entry : litterIndex) {
            entry.sire = quint32(Renumbered(qint32(entry.sire), newIndividuals));
            entry.dam = quint32(Renumbered(qint32(entry.dam), newIndividuals));
            entry.litter = Renumbered(entry.litter, newLitters);
        }
        SortIndexes();
        // Indexed by the old numbers: the next configuration pass computes it again.
        fullDepthInbreeding = QVector<double>();
        SetWholePedigrees(nullptr);
        BuildParentsTable();
        if (!familyParents.isEmpty())
            BuildFamilyParentsTable();
        for (ERecordType type : {RecordTypeFamily, RecordTypeIndividual, RecordTypeLitter}) {
            if (!recordNumbers[type].isEmpty())
                ResetRecordNumbers(type);
        }
        modified = true;
        return QString();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    }
}

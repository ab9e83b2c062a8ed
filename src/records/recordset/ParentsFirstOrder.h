#pragma once

#include <QString>
#include <QVector>

#include <functional>

class CRecordSet;
struct CParentsEntry;

// Parents before offspring: the order that every computation walking a pedigree from its founders relies
// on (inbreeding, ancestral inbreeding, generation numbers), and that a document must have to be opened.
// CRecordSet::PutParentsFirst puts a record set in it; these are its parts and its checks.

// The parents-first order of individuals 1..n whose parents are given by record number (entries 0..n; 0,
// or a number outside 1..n, is unknown). Fills order with the record numbers in their new order (entry 0
// holds 0): the founders (both parents unknown) first in their present order, then every other individual
// in the order in which a depth-first walk from each individual in turn leaves it, its sire's ancestry
// walked before its dam's. Each individual thus comes after both of its parents, individuals keep their
// present order wherever their parents allow, and an order that already is parents-first with the founders
// first is returned unchanged. Linear in n, without recursion.
// An individual that is its own ancestor makes it return false with loop holding the individuals on one
// such loop: loop[k + 1] is a parent of loop[k], and loop[0] a parent of the last (an animal that is its
// own dam gives a loop of one). Throws std::bad_alloc.
bool ParentsFirstOrder(const CParentsEntry* parents, qint32 n, QVector<qint32>& order, QVector<qint32>& loop);

// A loop met by the walk, as the line of descent on the walk's stack: At(k + 1) is a parent of At(k), and
// At(0) a parent of the last, the individual whose parent closes the loop. Valid during the call it is
// handed to.
class CParentLoop
{
public:
    CParentLoop(const qint32* individuals, qint32 size) : individuals(individuals), size(size) {}
    qint32 Size() const { return size; }
    qint32 At(qint32 k) const { return individuals[k]; }
    qint32 Last() const { return individuals[size - 1]; }

private:
    const qint32* individuals;
    qint32 size;
};

// ParentsFirstOrder for builders that mend loops as they meet them: each loop goes to breakLoop, and when it
// returns true the walk clears the parents of the loop's last individual in parents (which thus becomes a
// founder, placed among the founders in its present order) and goes on in the same pass, so that mending
// many loops costs no more than one walk. When it returns false the walk ends and this returns false.
// Finding a loop takes constant time, whatever its length. Throws std::bad_alloc.
bool ParentsFirstOrderBreakingLoops(CParentsEntry* parents, qint32 n, QVector<qint32>& order,
                                    const std::function<bool(const CParentLoop&)>& breakLoop);

// "'A' -> 'B' -> 'A'": the identifiers of a loop from ParentsFirstOrder, each arrow leading to a parent.
QString ParentLoopText(const CRecordSet& recordSet, const QVector<qint32>& loop);

// The first individual, by record number, that names a parent numbered at or after itself (parent gets that
// parent); 0 when every known parent comes before its offspring. The poll, when given, is called every few
// hundred individuals: a million scattered records take tens of milliseconds.
qint32 FirstIndividualBeforeParent(const CRecordSet& recordSet, qint32* parent = nullptr,
                                   const std::function<void()>& poll = {});
// "'X' is listed before its parent 'P'" for that individual ("'X' is named as its own parent" when it is),
// or an empty text when there is none.
QString IndividualBeforeParentText(const CRecordSet& recordSet, const std::function<void()>& poll = {});

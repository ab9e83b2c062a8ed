#include "ImportAncestralOrder.h"

#include "ImportBuild.h"

#include "DerivedRecords.h"
#include "ParentsFirstOrder.h"
#include "Record.h"
#include "RecordSet.h"

#include "CmnAppInfo.h"
#include "CmnHtml.h"
#include "CmnMessageBox.h"
#include "CmnProgressDialog.h"

#include <QStringList>
#include <QThread>

namespace {

// Individuals shown at each end of a long cycle.
constexpr qint32 CycleEndLength = 10;

QString Describe(const CRecordSet& recordSet, qint32 individual)
{
    const QString id = ImportIdentifierText(recordSet, individual);
    const QStringList* names = recordSet.IdDisplayTexts();
    if (names && !names->at(individual).isEmpty())
        return QStringLiteral("%1(ID %2)").arg(names->at(individual), id);
    return id;
}

// The text of a cycle: the individuals from a parent along its line of descent back to it, "A -> B -> A" when
// A's parent is B and B's parent is A. A long cycle shows its first and last ten individuals around the
// number left out, so that neither the question nor the message lines grow with it.
QString CycleText(const CRecordSet& recordSet, const CParentLoop& loop)
{
    QStringList parts;
    const qint32 size = loop.Size();
    for (qint32 k = 0; k < size; ++k) {
        if (size > 2 * CycleEndLength && k == CycleEndLength) {
            parts.append(QStringLiteral("... %1 more ...").arg(size - 2 * CycleEndLength));
            k = size - CycleEndLength;
        }
        parts.append(Describe(recordSet, loop.At(k)));
    }
    parts.append(Describe(recordSet, loop.At(0)));
    return parts.join(QStringLiteral(" -> "));
}

class CCycleBreaker
{
public:
    explicit CCycleBreaker(CImportBuild& build) : build(build) {}

    // Asks unless the user said Yes to All; then clears the parents of the loop's last individual.
    bool Break(const CParentLoop& loop);

private:
    bool Ask(const QString& cycle);

    CImportBuild& build;
    bool yesToAll = false;
};

bool CCycleBreaker::Ask(const QString& cycle)
{
    const CmnMessageBoxButton yesToAllButton{QString(), QMessageBox::YesToAll, QMessageBox::YesRole, true};
    const CmnMessageBoxButton yesButton{QString(), QMessageBox::Yes, QMessageBox::YesRole, true};
    const CmnMessageBoxButton noButton{QString(), QMessageBox::No, QMessageBox::NoRole, true};
    // Rich text: the identifiers from the file are escaped.
    const QString text = QStringLiteral("<p>A self parenting cycle has been found in the input data:</p><p> %1</p>"
                                        "<p>In order to continue loading, %2 needs to delete parental information to "
                                        "break this cycle.</p><p>Continue?</p>")
                             .arg(CmnHtmlEscape(cycle), CmnHtmlEscape(CmnGetAppInfo()->applicationName));
    CCmnProgressDialog* dialog = build.dialog;
    int answer = QMessageBox::No;
    const auto ask = [&] {
        if (dialog)
            dialog->show();
        answer = CmnAskCustomQuestion3(dialog, QStringLiteral("Self Parenting Error"), text, nullptr, &yesToAllButton,
                                       &yesButton, &noButton);
    };
    // Off the dialog's thread the phase waits for the answer given on it.
    if (dialog && QThread::currentThread() != dialog->thread())
        QMetaObject::invokeMethod(dialog, ask, Qt::BlockingQueuedConnection);
    else
        ask();
    yesToAll = answer == QMessageBox::YesToAll;
    return answer == QMessageBox::YesToAll || answer == QMessageBox::Yes;
}

bool CCycleBreaker::Break(const CParentLoop& loop)
{
    const QString cycle = CycleText(build.recordSet, loop);
    if (!yesToAll && !Ask(cycle))
        return false;
    CRecordIndividual* individual = build.recordSet.IndividualRecord(loop.Last());
    individual->SetSireNumber(0);
    individual->SetDamNumber(0);
    build.messages.Add(CImportMessages::SelfParenting, QStringLiteral("Self-parenting error: %1").arg(cycle));
    return true;
}

} // namespace

QString PutImportInAncestralOrder(CImportBuild& build)
{
    CRecordSet& recordSet = build.recordSet;
    const qint32 count = recordSet.IndividualCount();
    if (!build.Begin(QStringLiteral("Renumbering..."), count))
        return QString::fromLatin1(kImportCancelled);

    QVector<CParentsEntry> parents(count + 1);
    for (qint32 number = 1; number <= count; ++number) {
        const CRecordIndividual* individual = recordSet.IndividualRecord(number);
        parents[number] = CParentsEntry{individual->SireNumber(), individual->DamNumber()};
    }
    CCycleBreaker breaker(build);
    QVector<qint32> order;
    const bool ordered = ParentsFirstOrderBreakingLoops(parents.data(), count, order, [&breaker](const CParentLoop& loop) {
        return breaker.Break(loop);
    });
    build.messages.Close(CImportMessages::SelfParenting);
    if (!ordered)
        return QStringLiteral("Self parenting error");
    if (!build.Poll(0))
        return QString::fromLatin1(kImportCancelled);
    parents = QVector<CParentsEntry>();

    // The order already has the founders first; the renumbering makes record numbers follow it.
    QVector<CRecord*>& individuals = recordSet.RecordVector(RecordTypeIndividual);
    const QVector<CRecord*> previous = individuals;
    for (qint32 position = 1; position <= count; ++position)
        individuals[position] = previous.at(order.at(position));
    order = QVector<qint32>();
    // Each step takes a fraction of a second at a million: the window is kept alive between them.
    if (!build.Poll(0))
        return QString::fromLatin1(kImportCancelled);
    recordSet.RenumberIndividuals();
    return build.End(count) ? QString() : QString::fromLatin1(kImportCancelled);
}

QString BuildImportDerivedRecords(CImportBuild& build)
{
    CRecordSet& recordSet = build.recordSet;
    const int firstDerivedLine = build.messages.Lines().size();
    const QString result = BuildDerivedRecordsWithProgress(recordSet, build.progress, build.messages.Lines());
    build.messages.CapLinesFrom(firstDerivedLine);
    return result;
}

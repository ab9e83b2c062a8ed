#pragma once

#include "RecordsInspectorCompoundPaneWidget.h"

class CCmnComboBox;

// One founder-related analysis of the inspector's source records, fixed at construction by its task: mate
// recommendations (matrix and list of pairs, ranked by "Rank: "), the founders' contribution or genome uniqueness
// per descendant (matrix), or the founder summary, influential ancestors, unknown founders and gene diversity
// (list of records). The status line sums the result up: counts, the effective numbers fe, fg and fa, N and the
// memory the result holds.
class CRecordsInspectorFounderAnalysesPaneWidget : public CRecordsInspectorCompoundPaneWidget
{
    Q_OBJECT
public:
    CRecordsInspectorFounderAnalysesPaneWidget(ETask task, const QString& name, ERecordType recordType,
                                               const QSharedPointer<CRecordSet>& recordSet,
                                               const DocumentGeneralSettings& settings, QWidget* parent = nullptr,
                                               int frameFlags = 0);

    // The compound parts a task's results need (CRecordsInspectorCompoundPaneWidget::EOptionFlag).
    static int OptionFlagsOfTask(ETask task);

    QString StatusText(bool* error) const override;

    ETask Task() const { return task; }
    // "Rank: " of mate recommendations; null for the other analyses.
    CCmnComboBox* MateRankingCombo() const { return mateRankingCombo; }

public slots:
    void Slot_activated_ComboBox_MateRanking(int index);

protected:
    ETask TaskCode(int slot) const override;
    QMap<QString, QVariant> TaskParameters() const override;
    void ClearPlot() override;
    QVector<qint32> ListRowRecords(int row) const override;

private:
    QString SummaryText() const;

    ETask task;
    CCmnComboBox* mateRankingCombo = nullptr;
};

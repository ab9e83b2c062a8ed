/*
 * Declares the scatter plot pane, which adds two property combos and a correlation result to the
 * shared graph pane. The base drives it through the overrides: TaskCode says what to request,
 * BuildPlot draws it and ClearPlot undoes it.
 */
#pragma once

#include "RecordsInspectorGraphPaneWidget.h"

#include "ChartStatistics.h"

#include <memory>

class CCmnComboBox;

// A scatter plot of two numeric properties over the source records, with the sample count, Pearson's r and
// Spearman's rs in the status line.
class CRecordsInspectorCorrelationGraphPaneWidget : public CRecordsInspectorGraphPaneWidget
{
    Q_OBJECT
public:
    CRecordsInspectorCorrelationGraphPaneWidget(const QString& name, ERecordType recordType,
                                                const QSharedPointer<CRecordSet>& recordSet,
                                                const DocumentGeneralSettings& settings, QWidget* parent = nullptr,
                                                const QList<QWidget*>& extraWidgets = {});

    QString StatusText(bool* error) const override;

    // The axis is 0 for x or 1 for y and indexes the array directly.
    CCmnComboBox* RoleCombo(int axis) const { return combos[axis]; }
    int SampleCount() const { return sampleCount; }
    // Holds default values after a clear and until the background computation has delivered.
    const ChartCorrelation& Correlation() const { return correlation; }

public slots:
    void Slot_activated_ComboBox_Role(int index);

protected:
    ETask TaskCode(int slot) const override;
    void ClearPlot() override;
    void BuildPlot() override;

private:
    void ShowSamples(const std::shared_ptr<QVector<double>>& xs, const std::shared_ptr<QVector<double>>& ys,
                     quint32 xCode, quint32 yCode);

    // Index 0 is x and 1 is y, the same numbers as the task slots.
    CCmnComboBox* combos[2] = {};
    int sampleCount = 0;
    ChartCorrelation correlation;
};

#pragma once

#include "RecordsInspectorGraphPaneWidget.h"

class CCmnCheckBox;
class CCmnComboBox;

// The date plot: up to two numeric properties of the source records against each record's place on the date
// axis, property 1 on the left axis and property 2 on the right, each as a line or, where the records span
// periods, as a histogram of the periods. The current record is marked.
class CRecordsInspectorRoleGraphPaneWidget : public CRecordsInspectorGraphPaneWidget
{
    Q_OBJECT
public:
    CRecordsInspectorRoleGraphPaneWidget(const QString& name, ERecordType recordType,
                                         const QSharedPointer<CRecordSet>& recordSet,
                                         const DocumentGeneralSettings& settings, QWidget* parent = nullptr,
                                         const QList<QWidget*>& extraWidgets = {});

    CCmnComboBox* RoleCombo(int plot) const { return combos[plot]; }
    CCmnCheckBox* HistogramCheckBox(int plot) const { return histogramBoxes[plot]; }
    bool HasIntervals() const { return intervals; }

public slots:
    void Slot_activated_ComboBox_Role(int index);
    void Slot_stateChanged_CheckBox_Histogram(int state);

protected:
    ETask TaskCode(int slot) const override;
    void BuildPlot() override;
    void ChoicesRebuilt() override { UpdateHistogramBoxes(); }

private:
    void SetUp();
    void UpdateHistogramBoxes();

    bool intervals = false;
    CCmnComboBox* combos[2] = {};
    CCmnCheckBox* histogramBoxes[2] = {};
};

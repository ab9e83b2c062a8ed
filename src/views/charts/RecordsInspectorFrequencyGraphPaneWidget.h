/*
 * Declares the histogram pane, which adds a property combo and a bar limit to the shared graph
 * pane. Either control leads to a new request, and the overrides tell the base what to request,
 * how to draw it and how to clear it.
 */
#pragma once

#include "RecordsInspectorGraphPaneWidget.h"

class CCmnComboBox;
class CCmnSpinBox;

// A histogram of one numeric property over the source records, with at most "Max bars:" bars.
class CRecordsInspectorFrequencyGraphPaneWidget : public CRecordsInspectorGraphPaneWidget
{
    Q_OBJECT
public:
    CRecordsInspectorFrequencyGraphPaneWidget(const QString& name, ERecordType recordType,
                                              const QSharedPointer<CRecordSet>& recordSet,
                                              const DocumentGeneralSettings& settings, QWidget* parent = nullptr,
                                              const QList<QWidget*>& extraWidgets = {});

    QString StatusText(bool* error) const override;

    CCmnComboBox* RoleCombo() const { return combo; }
    CCmnSpinBox* BarsSpinBox() const { return barsSpin; }
    // The number of values read for the bars, set even when they gave none; 0 after a clear.
    int SampleCount() const { return sampleCount; }

public slots:
    void Slot_activated_ComboBox_Role(int index);
    void Slot_valueChanged_SpinBox_Bars(int value);

protected:
    ETask TaskCode(int slot) const override;
    void ClearPlot() override;
    void BuildPlot() override;

private:
    // Receives the finished column from the read that BuildPlot starts.
    void ShowBars(const QVector<double>& values, quint32 code);

    // Both controls are created in the constructor with the pane as parent, which deletes them.
    CCmnComboBox* combo = nullptr;
    CCmnSpinBox* barsSpin = nullptr;
    int sampleCount = 0;
};

#pragma once

#include "RecordsInspectorCompoundPaneWidget.h"

class CCmnCheckBox;
class CCmnComboBox;

// The additive, dominance or genomic relationship matrix among the source records, extended by their ancestors
// and descendants as chosen, colour coded with the diagonal shown less 1, and beside it the details of the two
// animals of the current cell. "Choose..." requests nothing.
class CRecordsInspectorRelationshipMatricesPaneWidget : public CRecordsInspectorCompoundPaneWidget
{
    Q_OBJECT
public:
    // Item data of the matrix type combo, sent as "RELATIONSHIPMATRIXTYPE".
    enum EMatrixType : int { MatrixTypeNone = 0, MatrixAdditive = 1, MatrixDominance = 2, MatrixGenomic = 3 };

    CRecordsInspectorRelationshipMatricesPaneWidget(const QString& name, ERecordType recordType,
                                                    const QSharedPointer<CRecordSet>& recordSet,
                                                    const DocumentGeneralSettings& settings,
                                                    QWidget* parent = nullptr, int frameFlags = 0);

    QString StatusText(bool* error) const override;

    CCmnComboBox* MatrixTypeCombo() const { return matrixTypeCombo; }
    CCmnComboBox* DescendantsCombo() const { return descendantsCombo; }
    CCmnCheckBox* ShowAncestorsCheckBox() const { return showAncestorsCheckBox; }
    // The matrix type chosen; MatrixTypeNone when nothing is.
    int MatrixType() const;

    // The memory of a result, rounded to the nearest tenth of a megabyte, and the figure in brackets: the extent of
    // the work buffer the computation reached, when it reached any ("12.3Mb (+1.0Mb)").
    static QString MemoryText(qint64 bytes, qint64 additionalBytes);

public slots:
    void Slot_activated_ComboBox_DescendantGenerations(int index);
    void Slot_activated_ComboBox_RelationshipMatrixType(int index);
    void Slot_stateChanged_CheckBox_IncludeAncestors(int state);

protected:
    ETask TaskCode(int slot) const override;
    QMap<QString, QVariant> TaskParameters() const override;

private:
    void SetUpOptions();
    void OptionChanged();

    CCmnComboBox* matrixTypeCombo = nullptr;
    CCmnComboBox* descendantsCombo = nullptr;
    CCmnCheckBox* showAncestorsCheckBox = nullptr;
};

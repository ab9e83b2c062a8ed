#pragma once

#include "RecordsInspectorAssociatedRecordsPane.h"

class CCmnComboBox;
class CCmnLabel;

// One row of the relations task table: a kind of relative (major), its qualifier (minor) and the task.
struct RelationsTaskRow
{
    int major = 0;
    int minor = 0;
    ETask task = TaskNone;
};

// The inspector's "Relations" pane: the user picks a kind of relative, a qualifier and the generations to
// follow; the relations task table maps the choice to the analysis, whose results list with columns of the
// relation. Everything else is the associated records pane's.
class CRecordsInspectorRelatedRecordsPane : public CRecordsInspectorAssociatedRecordsPane
{
    Q_OBJECT
public:
    enum EMajor { MajorAncestors, MajorDescendants, MajorSibs, MajorNephewsNieces, MajorUnclesAunts, MajorCousins,
                  MajorAllRelatives };
    enum EMinor { MinorAll, MinorCommon, MinorMaternal, MinorPaternal, MinorFounders, MinorNonFounders, MinorHalf,
                  MinorFull, MinorLitter, MinorSire, MinorDam };

    CRecordsInspectorRelatedRecordsPane(const QString& settingsPrefix, ERecordType recordType,
                                        const QSharedPointer<CRecordSet>& recordSet,
                                        const DocumentGeneralSettings& settings, QWidget* parent = nullptr);

    // The rows for a source record type: ancestors and descendants for families, individuals and litters,
    // the collateral relatives for individuals too; none for statistics records.
    static QVector<RelationsTaskRow> RelationsTaskTable(ERecordType sourceType);
    // "Ancestors", ..., "All Relatives"; empty for any other code.
    static QString MajorName(int major);
    // "All", ..., the terminology's litter, sire and dam words; empty for any other code.
    static QString MinorName(int minor);
    // The relation columns appended to the stored list: by the kind of relative, its qualifier, the
    // generations followed, the number of source records and the view column mask.
    static void AppendRelationColumns(int major, int minor, int generations, int sourceCount, quint32 mask,
                                      const DocumentGeneralSettings& settings, QVector<quint32>& stored);

    // "Maternal Ancestors", "Half Sibs" for a kind with several qualifiers, else the kind alone.
    QString RelationName(int major, int minor) const;
    int CurrentMajor() const;
    int CurrentMinor() const;
    const QVector<RelationsTaskRow>& TaskTable() const { return taskTable; }

    ETask TaskCode() const override;
    QString ResultsKindName() const override;
    CTaskParameters TaskParameters() const override;
    void RefreshFilterCombos() override;
    void BuildResultColumns(int context, const CTaskParameters& parameters, ERecordType kind,
                            QVector<quint32>& identity, QVector<quint32>& stored,
                            QVector<quint32>& computed) const override;

    CCmnComboBox* RelationCombo() const { return relationCombo; }
    CCmnLabel* LimitLabel() const { return limitLabel; }
    CCmnComboBox* QualifierCombo() const { return qualifierCombo; }
    CCmnComboBox* GenerationsCombo() const { return generationsCombo; }

private slots:
    void Slot_activated_ComboBox_SelectMajor(int nIndex);
    void Slot_activated_ComboBox_SelectMinor(int nIndex);
    void Slot_activated_ComboBox_SelectGenerations(int nIndex);

private:
    // The qualifiers of the current kind, keeping the previous one when it is offered.
    void RebuildQualifierCombo();
    void UpdateGenerationsCombo();
    const RelationsTaskRow* FindRow(int major, int minor) const;

    CCmnComboBox* relationCombo = nullptr;
    CCmnLabel* limitLabel = nullptr;
    CCmnComboBox* qualifierCombo = nullptr;
    CCmnComboBox* generationsCombo = nullptr;
    QVector<RelationsTaskRow> taskTable;
    QVector<int> currentMinors;
};

#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

class CCmnComboBox;
class QBoxLayout;
class QObject;

// One group of bits of a mask: its choices (display text, value) and the bits they cover.
struct CmnMaskComboChoiceGroup
{
    QList<QPair<QString, quint32>> choices;
    quint32 mask = 0;
    // The combo's object name, which keys its What's-This text.
    QString name;
};
using CmnMaskComboChoiceGroups = QList<CmnMaskComboChoiceGroup>;

// A row of combo boxes that together edit one bit mask, combo i choosing the bits of group i. Callers pass
// the same groups to every operation; the combos belong to the widgets they are laid into.
class CCmnMaskComboGroup
{
public:
    void CreateCombos(const CmnMaskComboChoiceGroups& groups, QBoxLayout* layout);
    // Connects activated(int) of every combo to a slot given by signature, as SLOT(...) gives it.
    void ConnectActivated(QObject* receiver, const char* slot);
    void SetChoices(const CmnMaskComboChoiceGroups& groups);
    void SetValue(const CmnMaskComboChoiceGroups& groups, quint32 value);
    quint32 Value() const;
    void SetEnabled(bool enabled);
    void ClearCombos();
    const QVector<CCmnComboBox*>& Combos() const { return combos; }

private:
    QVector<CCmnComboBox*> combos;
};

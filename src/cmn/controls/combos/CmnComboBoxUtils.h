#pragma once

#include "CmnLineEdit.h"

#include <QList>
#include <QString>

class QComboBox;
class QFont;
class QMouseEvent;

// The edit field of a combo made read-only editable: it shows the current text and opens the combo's
// list when clicked, while nothing can be typed.
class CCmnComboBoxReadOnlyLineEdit : public CCmnLineEdit
{
    Q_OBJECT
public:
    explicit CCmnComboBoxReadOnlyLineEdit(QComboBox* combo);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QComboBox* combo;
};

void CmnMakeComboReadOnlyEditable(QComboBox* combo);
// Removes the items one by one, last first.
void CmnClearComboBox(QComboBox* combo);
// The int item data of the combo's current item; 0 when there is none.
int CmnComboCurrentItemInt(const QComboBox* combo);

// Refills a font size combo; selects the given size when present, else the previously shown size, else the
// item at a third of the list.
void CmnFillFontSizeCombo(QComboBox* combo, const QList<int>& sizes, bool editable, int size);
// The standard sizes (editable) for scalable fonts, else the font's own smooth sizes (not editable).
void CmnFillFontSizeComboForFont(QComboBox* combo, const QFont& font, int size);
// Refills a style combo with the styles of the font's family; selects the given style, else the previous
// one, else the first.
void CmnFillFontStyleCombo(QComboBox* combo, const QFont& font, const QString& style);

#include "CmnComboBoxUtils.h"

#include "CmnFontText.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QIntValidator>
#include <QMouseEvent>

CCmnComboBoxReadOnlyLineEdit::CCmnComboBoxReadOnlyLineEdit(QComboBox* combo) : CCmnLineEdit(combo), combo(combo)
{
}

void CCmnComboBoxReadOnlyLineEdit::mousePressEvent(QMouseEvent* event)
{
    combo->showPopup();
    event->accept();
}

void CmnMakeComboReadOnlyEditable(QComboBox* combo)
{
    combo->setEditable(true);
    auto* edit = new CCmnComboBoxReadOnlyLineEdit(combo);
    combo->setLineEdit(edit);
    edit->setReadOnly(true);
}

void CmnClearComboBox(QComboBox* combo)
{
    while (combo->count() > 0)
        combo->removeItem(combo->count() - 1);
}

int CmnComboCurrentItemInt(const QComboBox* combo)
{
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toInt();
}

void CmnFillFontSizeCombo(QComboBox* combo, const QList<int>& sizes, bool editable, int size)
{
    const QString previous = combo->currentText();
    const bool wasBlocked = combo->blockSignals(true);
    CmnClearComboBox(combo);
    for (int s : sizes)
        combo->addItem(QString::number(s));
    combo->setEditable(editable);
    // A typed size is a font text's size, which holds no more. An editable combo forgets its validator when it
    // stops being editable; the combo keeps the one it owns for the next time.
    if (editable) {
        auto* validator = combo->findChild<QIntValidator*>(QString(), Qt::FindDirectChildrenOnly);
        combo->setValidator(validator ? validator : new QIntValidator(1, CmnFontSizeMax, combo));
    }
    combo->blockSignals(wasBlocked);

    int index = size > 0 ? combo->findText(QString::number(size), Qt::MatchExactly) : -1;
    if (index < 0)
        index = combo->findText(previous, Qt::MatchExactly);
    if (index < 0)
        index = combo->count() >= 3 ? combo->count() / 3 : 0;
    combo->setCurrentIndex(index);
}

void CmnFillFontSizeComboForFont(QComboBox* combo, const QFont& font, int size)
{
    QFontDatabase database;
    const QString family = font.family();
    // The face the font shows: a name made from its weight ("Extra Light") is no style of the database's.
    const QString style = QFontInfo(font).styleName();
    if (database.isSmoothlyScalable(family, style))
        CmnFillFontSizeCombo(combo, QFontDatabase::standardSizes(), true, size);
    else
        CmnFillFontSizeCombo(combo, database.smoothSizes(family, style), false, size);
}

void CmnFillFontStyleCombo(QComboBox* combo, const QFont& font, const QString& style)
{
    const QString previous = combo->currentText();
    CmnClearComboBox(combo);
    combo->addItems(QFontDatabase().styles(font.family()));
    int index = style.isEmpty() ? -1 : combo->findText(style, Qt::MatchExactly);
    if (index < 0)
        index = combo->findText(previous, Qt::MatchExactly);
    // Otherwise the family's normal face, not the first in its list, which may be oblique or bold.
    if (index < 0)
        index = combo->findText(CmnNormalFontStyle(font.family()), Qt::MatchExactly);
    if (index < 0)
        index = 0;
    combo->setCurrentIndex(index);
}

/*
 * Builds an editable zoom combo whose line edit takes a percentage with or without its sign, the
 * validator judging the number alone.
 */
#include "CmnZoomFactorCombo.h"

#include "CmnControls.h"
#include "CmnLineEdit.h"

CCmnPrintPreviewZoomFactorValidator::CCmnPrintPreviewZoomFactorValidator(double bottom, double top, int decimals,
                                                                         QObject* parent)
    : QDoubleValidator(bottom, top, decimals, parent)
{
    setNotation(QDoubleValidator::StandardNotation);
}

QValidator::State CCmnPrintPreviewZoomFactorValidator::validate(QString& input, int& pos) const
{
    const bool percent = input.endsWith(QLatin1Char('%'));
    if (percent)
        input.chop(1);
    State state = QDoubleValidator::validate(input, pos);
    if (state == Intermediate) {
        // "12345" has five characters and no decimal point, so it is refused as it is typed, while
        // "1000.5", with its point at index 4, may stand.
        const int point = input.indexOf(locale().decimalPoint());
        if ((point < 0 && input.size() > 4) || point > 4)
            state = Invalid;
    }
    if (percent)
        input += QLatin1Char('%');
    return state;
}

CCmnComboBox* CmnCreateZoomFactorCombo(QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    combo->setEditable(true);
    combo->setMinimumContentsLength(7);
    combo->setInsertPolicy(QComboBox::NoInsert);
    auto* edit = new CCmnLineEdit(combo);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    combo->setLineEdit(edit);
    edit->setValidator(new CCmnPrintPreviewZoomFactorValidator(1.0, 1000.0, 1, edit));
    // Each entry is twice its percentage, which keeps the list in whole numbers: 25 gives "12.5%"
    // and 1600 gives "800%".
    for (int doubled : {25, 50, 100, 200, 250, 300, 400, 800, 1600})
        combo->addItem(QStringLiteral("%1%").arg(QString::number(doubled / 2.0, 'g', 6)));
    return combo;
}

#pragma once

#include <QDoubleValidator>

class CCmnComboBox;
class QWidget;

// A zoom percentage with or without its trailing "%"; more than four digits before the decimal point
// cannot be typed at all.
class CCmnPrintPreviewZoomFactorValidator : public QDoubleValidator
{
    Q_OBJECT
public:
    CCmnPrintPreviewZoomFactorValidator(double bottom, double top, int decimals, QObject* parent);

    State validate(QString& input, int& pos) const override;
};

// The editable zoom combo of print previews and scenes: 12.5% to 800%, and any value from 1% to 1000%
// typed with one decimal.
CCmnComboBox* CmnCreateZoomFactorCombo(QWidget* parent);

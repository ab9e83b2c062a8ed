#pragma once

#include <QString>

class CCmnColorButton;
class CCmnDataExchange;
class CCmnPixmapButton;
class QAbstractButton;
class QAbstractSlider;
class QChar;
class QColor;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;
struct CmnLengthValue;

// The field exchange functions of ExchangeData: on load they fill the control from the value, on save
// they read it back and, unless validation is off, check it; a failed check goes through
// CCmnDataExchange::Fail and returns false. Flags are ECmnExchangeFlags; the label names the field in
// the warning ("... in the 'Count' box"), an empty label gives the "... here" form.

bool CmnExchangeCheckBox(const CCmnDataExchange& dx, QAbstractButton* button, bool* value);
// The value is whether the true button is checked.
bool CmnExchangeRadioPair(const CCmnDataExchange& dx, QAbstractButton* falseButton, QAbstractButton* trueButton,
                          bool* value);
// Checked when any bit of the mask is set in the word; saving sets or clears the mask bits.
bool CmnExchangeFlagCheckBox(const CCmnDataExchange& dx, QAbstractButton* button, unsigned* word, unsigned mask);
bool CmnExchangeSpinBox(const CCmnDataExchange& dx, QSpinBox* spinBox, int* value);
bool CmnExchangeSpinBoxInt16(const CCmnDataExchange& dx, QSpinBox* spinBox, qint16* value);
bool CmnExchangeSpinBoxInt8(const CCmnDataExchange& dx, QSpinBox* spinBox, qint8* value);
// Decimals below 0 keep the spin box's own.
bool CmnExchangeDoubleSpinBox(const CCmnDataExchange& dx, QDoubleSpinBox* spinBox, double* value, int decimals);
// The spin box shows the fraction times 100.
bool CmnExchangePercentSpinBox(const CCmnDataExchange& dx, QDoubleSpinBox* spinBox, double* fraction, int decimals);
bool CmnExchangeSlider(const CCmnDataExchange& dx, QAbstractSlider* slider, int* value);
// The current index, or with CmnDxItemData the item data of the current item (a value no item carries
// selects the first item).
bool CmnExchangeComboIndex(const CCmnDataExchange& dx, QComboBox* combo, int* value, unsigned flags);
bool CmnExchangeComboItemData(const CCmnDataExchange& dx, QComboBox* combo, int* value);
bool CmnExchangeComboText(const CCmnDataExchange& dx, QComboBox* combo, QString* value, unsigned flags,
                          const QString& label = QString());
// One character; the character 0 is an empty edit. With the escape flags "\n", "\r" and "\t" stand
// for the control characters.
bool CmnExchangeCharEdit(const CCmnDataExchange& dx, QLineEdit* edit, QChar* value, unsigned flags,
                         const QString& label = QString());
// A range is given when the maximum is above the minimum; without one the limits are checked only
// under CmnDxCheckMinimum and CmnDxCheckMaximum. A number outside the int range never wraps: it fails
// against the int limits, or is clamped to them when not validated.
bool CmnExchangeIntEdit(const CCmnDataExchange& dx, QLineEdit* edit, int* value, unsigned flags, int defaultValue,
                        int minimum, int maximum, const QString& label = QString());
// Decimals below 0 format with three.
bool CmnExchangeDoubleEdit(const CCmnDataExchange& dx, QLineEdit* edit, double* value, unsigned flags,
                           double defaultValue, double minimum, double maximum, int decimals,
                           const QString& label = QString());
// The fraction shown times 100 with a trailing "%", read with or without it.
bool CmnExchangePercentEdit(const CCmnDataExchange& dx, QLineEdit* edit, double* fraction, unsigned flags,
                            double defaultValue, double minimum, double maximum, int decimals,
                            const QString& label = QString());
bool CmnExchangeTextEdit(const CCmnDataExchange& dx, QTextEdit* edit, QString* value, unsigned flags,
                         const QString& label = QString());
// With CmnDxFileMustExist a missing file asks whether to go on anyway.
bool CmnExchangeFileNameEdit(const CCmnDataExchange& dx, QLineEdit* edit, QString* value, unsigned flags,
                             const QString& label = QString());
bool CmnExchangeColorButton(const CCmnDataExchange& dx, CCmnColorButton* button, QColor* color);
// The value is the marker pixmap's file name.
bool CmnExchangePixmapButton(const CCmnDataExchange& dx, CCmnPixmapButton* button, QString* fileName);
// The length is shown in the user's measurement unit; a saved length carries that unit.
bool CmnExchangeMetricWidget(QDoubleSpinBox* spinBox, const CCmnDataExchange& dx, CmnLengthValue* length);

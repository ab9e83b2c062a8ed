/*
 * Moves values between a page's data and its Qt controls, with dx.save choosing the direction. On
 * load a function fills its control and returns true. On save it reads the control back, and the
 * text, number, character and file name fields also check what they read unless validation is off.
 * A failed check ends in the exchange object's Fail or FailAskContinue, whose result the function
 * returns, so false means the page must stay open. The edits share small local helpers for
 * loading, reading and failing, and the real and percent edits share one implementation.
 */
#include "CmnExchangeFields.h"

#include "CmnAppSettings.h"
#include "CmnColorButton.h"
#include "CmnDataExchange.h"
#include "CmnLengthUnits.h"
#include "CmnLengthValue.h"
#include "CmnPixmapButton.h"
#include "CmnTextUtils.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>

#include <climits>
#include <cmath>

namespace {

// Each message comes as a pair: the plain form for a field without a label, and the form whose
// "%1" the label fills.
const char* const kValueRequired = "A value is required here";
const char* const kValueRequiredIn = "A value is required in the '%1' box";
const char* const kNotEmpty = "This box may not be empty";
const char* const kNotEmptyIn = "The '%1' box must be filled in";

// A line edit's failure selects its text first, so that typing replaces it.
bool FailLineEdit(const CCmnDataExchange& dx, QLineEdit* edit, const QString& message,
                  const QString& messageWithLabel, const QString& label)
{
    edit->selectAll();
    return dx.Fail(message, messageWithLabel, label, QString(), edit);
}

// A limit message: the limit fills "%1" of both texts, "%%1" stays the label's marker.
bool FailLimit(const CCmnDataExchange& dx, QLineEdit* edit, const QString& message, const QString& messageWithLabel,
               const QString& limit, const QString& label)
{
    // With limit 5 and label Count, "at least %1 in the '%%1' box" first becomes "at least 5 in
    // the '%1' box", and Fail then puts Count into the remaining marker.
    return FailLineEdit(dx, edit, CCmnDataExchange::InsertNumber(message, limit),
                        CCmnDataExchange::InsertNumber(messageWithLabel, limit), label);
}

void LoadLineEdit(QLineEdit* edit, const QString& text, unsigned flags)
{
    edit->setText(text);
    // Selecting has to follow setText, which clears any selection.
    if (flags & CmnDxSelectAll)
        edit->selectAll();
}

// With CmnDxTrim a text of nothing but white space becomes empty, so a required field holding only
// blanks fails as well.
QString ReadText(const QString& text, unsigned flags)
{
    return (flags & CmnDxTrim) ? text.trimmed() : text;
}

// The check shared by the text fields: a required field may not be empty.
bool CheckNotEmpty(const CCmnDataExchange& dx, const QString& text, unsigned flags, const QString& label,
                   QWidget* widget)
{
    // An empty text passes when the field is optional or validation is off for the field or the
    // whole exchange. Callers have already stored the text by then, so a failure does not restore
    // the old value.
    if (text.isEmpty() && (flags & CmnDxRequired) && dx.Validates(flags))
        return dx.Fail(QString::fromLatin1(kNotEmpty), QString::fromLatin1(kNotEmptyIn), label, QString(), widget);
    return true;
}

// The two forms of a number edit share the text, the parsing and the limits.
bool ExchangeRealEdit(const CCmnDataExchange& dx, QLineEdit* edit, double* value, unsigned flags, double defaultValue,
                      double minimum, double maximum, int decimals, const QString& label, bool percent)
{
    // The value and the limits named in warnings go through the same formatting, so a limit reads
    // just as the field would show it.
    auto format = [percent, decimals](double number) {
        return percent ? CmnFormatPercent(number, decimals) : CmnDoubleToString(number, decimals);
    };
    if (!dx.save) {
        LoadLineEdit(edit, format(*value), flags);
        return true;
    }
    // The text is trimmed again after the percent sign is cut off: " 12.5 % " becomes "12.5 %",
    // then "12.5 ", then 12.5, and is stored as 0.125.
    QString text = edit->text().trimmed();
    if (percent && text.endsWith(QLatin1Char('%')))
        text.chop(1);
    bool ok = false;
    double number = text.trimmed().toDouble(&ok);
    ok = ok && std::isfinite(number);
    if (!ok) {
        // Empty and unreadable text are treated alike: a required field fails, any other takes the
        // default value without a limit check.
        if ((flags & CmnDxRequired) && dx.Validates(flags)) {
            return FailLineEdit(dx, edit, QString::fromLatin1(kValueRequired), QString::fromLatin1(kValueRequiredIn),
                                label);
        }
        *value = defaultValue;
        return true;
    }
    // The division comes before the limit checks, so the limits of a percent field are fractions
    // too: 50 in the edit is compared as 0.5.
    if (percent)
        number /= 100.0;
    *value = number;
    // The number is already stored at this point; the checks below only decide the result.
    if (!dx.Validates(flags))
        return true;
    // Equal limits such as 0 and 0 mean no range. With minimum 1, maximum 0 and only
    // CmnDxCheckMinimum, 0.5 fails while 100 passes.
    const bool range = maximum > minimum;
    if ((range || (flags & CmnDxCheckMinimum)) && number < minimum) {
        return FailLimit(dx, edit, QStringLiteral("Please enter at least %1 in this box"),
                         QStringLiteral("Please enter at least %1 in the '%%1' box"), format(minimum), label);
    }
    if ((range || (flags & CmnDxCheckMaximum)) && number > maximum) {
        return FailLimit(dx, edit, QStringLiteral("Please enter at most %1 in this box"),
                         QStringLiteral("Please enter at most %1 in the '%%1' box"), format(maximum), label);
    }
    return true;
}

} // namespace

bool CmnExchangeCheckBox(const CCmnDataExchange& dx, QAbstractButton* button, bool* value)
{
    if (dx.save)
        *value = button->isChecked();
    else
        button->setChecked(*value);
    return true;
}

bool CmnExchangeRadioPair(const CCmnDataExchange& dx, QAbstractButton* falseButton, QAbstractButton* trueButton,
                          bool* value)
{
    // Only the true button is read, so a pair with neither button checked saves false.
    if (dx.save) {
        *value = trueButton->isChecked();
    } else {
        // Exclusive buttons refuse to be unchecked directly; checking the partner unchecks them.
        (*value ? trueButton : falseButton)->setChecked(true);
        (*value ? falseButton : trueButton)->setChecked(false);
    }
    return true;
}

bool CmnExchangeFlagCheckBox(const CCmnDataExchange& dx, QAbstractButton* button, unsigned* word, unsigned mask)
{
    // Bits outside the mask keep their state. With mask 6 and word 2 the box loads checked, and
    // saving it checked gives 6, since all mask bits are set together.
    if (!dx.save)
        button->setChecked((*word & mask) != 0);
    else if (button->isChecked())
        *word |= mask;
    else
        *word &= ~mask;
    return true;
}

// The spin box bounds what it is given, so a value outside its range comes back from a save as the
// nearest limit.
bool CmnExchangeSpinBox(const CCmnDataExchange& dx, QSpinBox* spinBox, int* value)
{
    if (dx.save)
        *value = spinBox->value();
    else
        spinBox->setValue(*value);
    return true;
}

// The cast keeps the low 16 bits, so the spin box range has to lie within -32768 to 32767; 70000
// would be stored as 4464.
bool CmnExchangeSpinBoxInt16(const CCmnDataExchange& dx, QSpinBox* spinBox, qint16* value)
{
    if (dx.save)
        *value = qint16(spinBox->value());
    else
        spinBox->setValue(*value);
    return true;
}

// As with the 16-bit form, the range has to fit the type, here -128 to 127; 200 would be stored as
// -56.
bool CmnExchangeSpinBoxInt8(const CCmnDataExchange& dx, QSpinBox* spinBox, qint8* value)
{
    if (dx.save)
        *value = qint8(spinBox->value());
    else
        spinBox->setValue(*value);
    return true;
}

bool CmnExchangeDoubleSpinBox(const CCmnDataExchange& dx, QDoubleSpinBox* spinBox, double* value, int decimals)
{
    if (dx.save) {
        *value = spinBox->value();
    } else {
        // The decimals are set before the value because setValue rounds to those in force: with
        // two decimals, 1.234 would already have become 1.23.
        if (decimals >= 0)
            spinBox->setDecimals(decimals);
        spinBox->setValue(*value);
    }
    return true;
}

bool CmnExchangePercentSpinBox(const CCmnDataExchange& dx, QDoubleSpinBox* spinBox, double* fraction, int decimals)
{
    if (dx.save) {
        *fraction = spinBox->value() / 100.0;
    } else {
        // The decimals count places of the percentage, not of the fraction: 0.125 needs one
        // decimal to show as 12.5 and come back unchanged.
        if (decimals >= 0)
            spinBox->setDecimals(decimals);
        spinBox->setValue(*fraction * 100.0);
    }
    return true;
}

bool CmnExchangeSlider(const CCmnDataExchange& dx, QAbstractSlider* slider, int* value)
{
    if (dx.save)
        *value = slider->value();
    else
        slider->setValue(*value);
    return true;
}

bool CmnExchangeComboIndex(const CCmnDataExchange& dx, QComboBox* combo, int* value, unsigned flags)
{
    // In index mode -1 stands for no selection in both directions.
    if (!(flags & CmnDxItemData)) {
        if (dx.save)
            *value = combo->currentIndex();
        else
            combo->setCurrentIndex(*value);
        return true;
    }
    if (dx.save) {
        // Without a current item there is no data to read, and 0 is stored rather than -1.
        const int index = combo->currentIndex();
        *value = index < 0 ? 0 : combo->itemData(index).toInt();
        return true;
    }
    if (combo->count() == 0)
        return true;
    // The first item stays the choice unless a match is found; among items with equal data the
    // first one wins.
    int found = 0;
    for (int i = 0; i < combo->count(); ++i) {
        bool ok = false;
        // A failed conversion returns 0, so ok keeps an item without numeric data from matching
        // the value 0. The left operand is evaluated first, so ok is set when it is tested.
        if (combo->itemData(i).toInt(&ok) == *value && ok) {
            found = i;
            break;
        }
    }
    combo->setCurrentIndex(found);
    return true;
}

bool CmnExchangeComboItemData(const CCmnDataExchange& dx, QComboBox* combo, int* value)
{
    return CmnExchangeComboIndex(dx, combo, value, CmnDxItemData);
}

bool CmnExchangeComboText(const CCmnDataExchange& dx, QComboBox* combo, QString* value, unsigned flags,
                          const QString& label)
{
    // In item data mode neither the required flag nor the label has an effect. A value no item
    // carries clears the selection, because findData then returns -1; the integer form falls back
    // to the first item instead.
    if (flags & CmnDxItemData) {
        if (dx.save)
            *value = combo->currentData().toString();
        else
            combo->setCurrentIndex(combo->findData(*value));
        return true;
    }
    if (dx.save) {
        *value = ReadText(combo->currentText(), flags);
        return CheckNotEmpty(dx, *value, flags, label, combo);
    }
    const int index = combo->findText(*value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A text missing from the list can only be shown by an editable combo box. A fixed list keeps
    // its present selection, and a save then stores that item's text.
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else if (combo->isEditable() && combo->lineEdit()) {
        LoadLineEdit(combo->lineEdit(), *value, flags);
    }
    return true;
}

bool CmnExchangeCharEdit(const CCmnDataExchange& dx, QLineEdit* edit, QChar* value, unsigned flags,
                         const QString& label)
{
    if (!dx.save) {
        QString text;
        // A control character, with a code below 32, appears only as its escape and only under the
        // matching flag; otherwise the edit stays empty, as it does for character 0.
        const ushort code = value->unicode();
        if (code == '\r' && (flags & CmnDxEscapeReturn))
            text = QStringLiteral("\\r");
        else if (code == '\n' && (flags & CmnDxEscapeNewLine))
            text = QStringLiteral("\\n");
        else if (code == '\t' && (flags & CmnDxEscapeTab))
            text = QStringLiteral("\\t");
        else if (code >= 32)
            text = QString(*value);
        LoadLineEdit(edit, text, flags);
        return true;
    }
    // With CmnDxTrim a single blank is trimmed away and treated as an empty edit.
    const QString text = ReadText(edit->text(), flags);
    // The escapes are tested before the length, since their two characters would otherwise fail as
    // more than one.
    if ((flags & CmnDxEscapeReturn) && text == QLatin1String("\\r")) {
        *value = QLatin1Char('\r');
        return true;
    }
    if ((flags & CmnDxEscapeNewLine) && text == QLatin1String("\\n")) {
        *value = QLatin1Char('\n');
        return true;
    }
    if ((flags & CmnDxEscapeTab) && text == QLatin1String("\\t")) {
        *value = QLatin1Char('\t');
        return true;
    }
    const bool validates = dx.Validates(flags);
    const bool required = flags & CmnDxRequired;
    // An optional empty edit stores character 0, which loads as an empty edit again.
    if (text.isEmpty()) {
        if (required && validates) {
            return FailLineEdit(dx, edit, QStringLiteral("A single character is required here"),
                                QStringLiteral("A single character is required in the '%1' box"), label);
        }
        *value = QChar();
        return true;
    }
    // Without validation a longer text is cut to its first character: "abc" stores a.
    if (text.size() > 1 && validates) {
        if (required) {
            return FailLineEdit(dx, edit, QStringLiteral("A single character is required here"),
                                QStringLiteral("A single character is required in the '%1' box"), label);
        }
        return FailLineEdit(dx, edit, QStringLiteral("At most a single character is required here"),
                            QStringLiteral("At most a single character is required in the '%1' box"), label);
    }
    *value = text.at(0);
    return true;
}

bool CmnExchangeIntEdit(const CCmnDataExchange& dx, QLineEdit* edit, int* value, unsigned flags, int defaultValue,
                        int minimum, int maximum, const QString& label)
{
    if (!dx.save) {
        LoadLineEdit(edit, CmnInt64ToString(*value), flags);
        return true;
    }
    // Parsing in 64 bits lets a number beyond the int range, such as 3000000000, reach the checks
    // below. A text too large even for that counts as no number.
    bool ok = false;
    const qint64 number = edit->text().trimmed().toLongLong(&ok, 10);
    if (!ok) {
        if ((flags & CmnDxRequired) && dx.Validates(flags)) {
            return FailLineEdit(dx, edit, QString::fromLatin1(kValueRequired), QString::fromLatin1(kValueRequiredIn),
                                label);
        }
        *value = defaultValue;
        return true;
    }
    // Clamping comes before the cast, so 3000000000 is stored as 2147483647.
    if (!dx.Validates(flags)) {
        *value = int(qBound<qint64>(INT_MIN, number, INT_MAX));
        return true;
    }
    // The stored value is an int: without limits of its own a field is still held to the int range.
    const bool range = maximum > minimum;
    // Each side falls back on its own: with minimum 1, maximum 0 and only CmnDxCheckMinimum, the
    // field accepts 1 up to INT_MAX. Unlike the real edits, nothing is stored when a limit fails.
    const qint64 low = (range || (flags & CmnDxCheckMinimum)) ? minimum : INT_MIN;
    const qint64 high = (range || (flags & CmnDxCheckMaximum)) ? maximum : INT_MAX;
    if (number < low) {
        return FailLimit(dx, edit, QStringLiteral("Minimum value %1 expected here"),
                         QStringLiteral("Minimum value %1 expected in the '%%1' box"), CmnInt64ToString(low), label);
    }
    if (number > high) {
        return FailLimit(dx, edit, QStringLiteral("Maximum value %1 expected here"),
                         QStringLiteral("Maximum value %1 expected in the '%%1' box"), CmnInt64ToString(high), label);
    }
    *value = int(number);
    return true;
}

bool CmnExchangeDoubleEdit(const CCmnDataExchange& dx, QLineEdit* edit, double* value, unsigned flags,
                           double defaultValue, double minimum, double maximum, int decimals, const QString& label)
{
    return ExchangeRealEdit(dx, edit, value, flags, defaultValue, minimum, maximum, decimals, label, false);
}

// The default value and both limits are fractions: 0 and 1 allow 0 to 100 percent.
bool CmnExchangePercentEdit(const CCmnDataExchange& dx, QLineEdit* edit, double* fraction, unsigned flags,
                            double defaultValue, double minimum, double maximum, int decimals, const QString& label)
{
    return ExchangeRealEdit(dx, edit, fraction, flags, defaultValue, minimum, maximum, decimals, label, true);
}

bool CmnExchangeTextEdit(const CCmnDataExchange& dx, QTextEdit* edit, QString* value, unsigned flags,
                         const QString& label)
{
    // Of the flags, only those for trimming, the required check and validation matter here;
    // CmnDxSelectAll is for line edits.
    if (!dx.save) {
        edit->setPlainText(*value);
        return true;
    }
    *value = ReadText(edit->toPlainText(), flags);
    return CheckNotEmpty(dx, *value, flags, label, edit);
}

bool CmnExchangeFileNameEdit(const CCmnDataExchange& dx, QLineEdit* edit, QString* value, unsigned flags,
                             const QString& label)
{
    if (!dx.save) {
        LoadLineEdit(edit, *value, flags);
        return true;
    }
    *value = ReadText(edit->text(), flags);
    if (!dx.Validates(flags))
        return true;
    // An empty name is settled first, so an optional field left blank never asks about a missing
    // file.
    if (value->isEmpty()) {
        if (!(flags & CmnDxRequired))
            return true;
        if (flags & CmnDxFileMustExist) {
            return FailLineEdit(dx, edit, QStringLiteral("A file name is required here"),
                                QStringLiteral("A file name is required in the '%1' box"), label);
        }
        return FailLineEdit(dx, edit, QString::fromLatin1(kNotEmpty), QString::fromLatin1(kNotEmptyIn), label);
    }
    // isFile is false for a directory as well, and a relative name is looked up from the current
    // directory.
    if ((flags & CmnDxFileMustExist) && !QFileInfo(*value).isFile()) {
        edit->selectAll();
        // Yes in the question returns true and the save goes on with the name already stored.
        return dx.FailAskContinue(QStringLiteral("File %1 not found").arg(*value), QString(), QString(), QString(),
                                  edit);
    }
    return true;
}

bool CmnExchangeColorButton(const CCmnDataExchange& dx, CCmnColorButton* button, QColor* color)
{
    if (dx.save)
        *color = button->Color();
    else
        button->SetColor(*color);
    return true;
}

bool CmnExchangePixmapButton(const CCmnDataExchange& dx, CCmnPixmapButton* button, QString* fileName)
{
    if (dx.save)
        *fileName = button->Filename();
    else
        button->SetFilename(*fileName);
    return true;
}

bool CmnExchangeMetricWidget(QDoubleSpinBox* spinBox, const CCmnDataExchange& dx, CmnLengthValue* length)
{
    if (!dx.save) {
        // Without settings the length keeps its own unit, and the conversion below is from that
        // unit to itself.
        const CmnAppSettings* settings = CmnGetAppSettings();
        const unsigned unit = settings ? unsigned(settings->measurementUnits) : length->unit;
        // A spin box that already has a suffix counts as set up and keeps its configuration.
        if (spinBox->suffix().isEmpty())
            CmnSetupLengthSpinBox(spinBox, int(unit), -1.0, 0.0, 0.0, 0);
        // The value is converted while the old unit is still known; overwriting the unit first
        // would lose what to convert from.
        length->value = CmnConvertLength(length->value, int(length->unit), int(unit));
        length->unit = unit;
    }
    // A save writes only the number, in the unit the load put into the length, so the same length
    // has to be loaded before it is saved. The -1 keeps the decimals of the spin box.
    return CmnExchangeDoubleSpinBox(dx, spinBox, &length->value, -1);
}

/*
 * Decides for each cell how its number is turned into text. paint, TextForIndex and sizeHint all
 * put ChooseFormat before the base class call and ResetFormat after it, and displayText consults
 * the relationship flag set in between. ChooseFormat asks the virtual CellFormat for the value
 * type and display format, which the subclasses read from their models, and combines them with the
 * copied preferences.
 */
#include "OurDelegate.h"

#include "RecordPropertyModel.h"
#include "RecordSummaryModel.h"

#include "PreferenceSettings.h"
#include "RecordPropertyTable.h"
#include "RelationshipName.h"

#include <QFontMetrics>

// The copies are read anew for each cell, so they count from the next paint or measurement on;
// nothing here triggers a repaint.
void COurDelegate::ApplyPreferences(const PreferenceSettings& preferences)
{
    pedanticRelationDescriptions = preferences.preciseRelationDescriptions;
    percentageDecimalsPreference = preferences.percentageDecimals;
    floatingPointDecimalsPreference = preferences.floatingPointDecimals;
    coefficientDisplayFormat = preferences.coefficientDisplayFormat;
}

void COurDelegate::CellFormat(const QModelIndex&, COurCellFormat&) const {}

// For floating-point values, Percent1 is always a percentage, while Percent2 and Percent3 are one
// unless the coefficient format is 0. Percent3 under format 2 becomes a mixed fraction, so that
// case must be tested first. A number that matches no case keeps flags 0 and the plain decimals.
void COurDelegate::ChooseFormat(const QModelIndex& index) const
{
    COurCellFormat format;
    CellFormat(index, format);
    auto* self = const_cast<COurDelegate*>(this);
    self->flags = 0;
    self->referenceText.clear();
    self->decimals = floatingPointDecimalsPreference;
    relationshipText = false;
    const int type = format.valueType;
    const int display = format.displayFormat;
    if (type == PropertyTypeFloat || type == PropertyTypeDouble) {
        if (display == PropertyFormatPercent3 && coefficientDisplayFormat == 2) {
            self->flags = MixedFractions;
        } else if (display == PropertyFormatPercent1
                   || ((display == PropertyFormatPercent2 || display == PropertyFormatPercent3)
                       && coefficientDisplayFormat != 0)) {
            self->flags = Percent;
            self->percentDecimals = percentageDecimalsPreference;
            if (format.flags & 1) {
                self->flags |= AlignOnReference;
                // One decimal gives the sample "000.0%"; zero or a negative preference gives
                // "000%", without the point.
                const int places = qMax(0, percentageDecimalsPreference);
                self->referenceText = places > 0 ? QStringLiteral("000.") + QString(places, QLatin1Char('0')) + '%'
                                                 : QStringLiteral("000%");
            }
        }
    } else if (display == PropertyFormatGrouped && type >= PropertyTypeInt8 && type <= PropertyTypeInt64) {
        self->flags = GroupedIntegers;
    } else if (display == PropertyFormatRelationship && type == PropertyTypeInt64) {
        relationshipText = true;
    }
}

// Without this, displayText called outside the three wrapped calls would still follow the last
// cell, for example turning a plain number into a relationship name.
void COurDelegate::ResetFormat() const
{
    auto* self = const_cast<COurDelegate*>(this);
    self->flags = 0;
    self->referenceText.clear();
    relationshipText = false;
}

QString COurDelegate::displayText(const QVariant& value, const QLocale& locale) const
{
    if (relationshipText && value.isValid() && !value.isNull())
        return RelationshipName(value.toLongLong(), pedanticRelationDescriptions);
    return CCmnStyledItemDelegate::displayText(value, locale);
}

void COurDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    ChooseFormat(index);
    CCmnStyledItemDelegate::paint(painter, option, index);
    ResetFormat();
}

QString COurDelegate::TextForIndex(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    ChooseFormat(index);
    const QString text = CCmnStyledItemDelegate::TextForIndex(option, index);
    ResetFormat();
    return text;
}

QSize COurDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    ChooseFormat(index);
    QSize size = CCmnStyledItemDelegate::sizeHint(option, index);
    // Has to run before ResetFormat, which clears both the flag and the sample. The column becomes
    // at least as wide as the sample plus 8 pixels.
    if (flags & AlignOnReference)
        size.setWidth(qMax(size.width(), option.fontMetrics.horizontalAdvance(referenceText) + 2 * 4));
    ResetFormat();
    return size;
}

void CRecordSummaryModelDelegate::CellFormat(const QModelIndex& index, COurCellFormat& format) const
{
    // The cast fails for an index of another model, such as a proxy, and the default format then
    // stands.
    const auto* model = qobject_cast<const CRecordSummaryModel*>(index.model());
    if (!model)
        return;
    const quint32 code = model->ColumnPropertyCode(index.column());
    format.valueType = model->PropertyValueType(code);
    format.displayFormat = model->PropertyDisplayFormat(code);
    format.flags = 1;
}

void CRecordPropertyModelDelegate::CellFormat(const QModelIndex& index, COurCellFormat& format) const
{
    const auto* model = qobject_cast<const CRecordPropertyModel*>(index.model());
    // Column 0 keeps the default format; only the columns after it are looked up by code.
    if (!model || index.column() == 0)
        return;
    const quint32 code = model->CellCode(index.row(), index.column());
    format.valueType = model->PropertyValueType(code);
    format.displayFormat = model->PropertyDisplayFormat(code);
}

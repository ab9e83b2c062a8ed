#pragma once

#include "RecordTypes.h"

#include "CmnStyledItemDelegate.h"

class PreferenceSettings;

// How a cell's value is to be shown: its value type and display format, and flag bit 0 when a sample text
// takes part in the test whether the text fits.
struct COurCellFormat
{
    ERecordPropertyType valueType = PropertyTypeNone;
    int displayFormat = 0;
    quint32 flags = 0;
};

// The program's delegate: turns numbers into text by the cell's value type and display format and the number
// preferences: percentages, plain decimals, mixed fractions, grouped integers and relationship names.
class COurDelegate : public CCmnStyledItemDelegate
{
    Q_OBJECT
public:
    using CCmnStyledItemDelegate::CCmnStyledItemDelegate;

    // Copies "pedanticrelationdescriptions", "percentagedecimals", "floatingpointdecimals" and
    // "coefficientdisplayformat".
    void ApplyPreferences(const PreferenceSettings& preferences);

    QString displayText(const QVariant& value, const QLocale& locale) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QString TextForIndex(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Measured with the cell's format, so that a column fits relationship names and percentage samples.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The format of a cell; the base class knows none.
    virtual void CellFormat(const QModelIndex& index, COurCellFormat& format) const;

    bool pedanticRelationDescriptions = false;
    int percentageDecimalsPreference = 1;
    int floatingPointDecimalsPreference = 2;
    int coefficientDisplayFormat = 1;

private:
    // Sets the framework's flags, sample and decimals for the cell (paint state, hence const).
    void ChooseFormat(const QModelIndex& index) const;
    void ResetFormat() const;

    mutable bool relationshipText = false;
};

// Delegate of summary models: a column's code gives the format, and percentage samples take part in the fit.
class CRecordSummaryModelDelegate : public COurDelegate
{
    Q_OBJECT
public:
    using COurDelegate::COurDelegate;
    void CellFormat(const QModelIndex& index, COurCellFormat& format) const override;
};

// Delegate of property models: a value cell's code gives the format.
class CRecordPropertyModelDelegate : public COurDelegate
{
    Q_OBJECT
public:
    using COurDelegate::COurDelegate;
    void CellFormat(const QModelIndex& index, COurCellFormat& format) const override;
};

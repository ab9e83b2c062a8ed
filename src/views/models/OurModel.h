#pragma once

#include "PreferenceSettings.h"
#include "RecordTypes.h"

#include "CmnTableModel.h"
#include "CmnTextDocumentPages.h"

#include <QFont>
#include <QSharedPointer>
#include <QVector>

class COurDelegate;
class CRecordSet;
class QPrinter;
class QTextDocument;

// Base of the program's table models: the display preferences with the ten highlights and the cell font, and
// the delegate that views of the model install.
class COurModel : public CCmnTableModel
{
    Q_OBJECT
public:
    using CCmnTableModel::CCmnTableModel;

    // A new delegate for views of this model; the caller owns it.
    virtual COurDelegate* CreateDelegate(QObject* parent) const;

    // Copies the preferences and highlights and the font of the cells, then repaints every cell; nothing when
    // both are as they were.
    void ApplyPreferences(const PreferenceAndHighlightSettings& settings, const QFont& font);
    const PreferenceAndHighlightSettings& Settings() const { return settings; }
    const QFont& Font() const { return font; }

    // The document of the table being printed, previewed or saved as a document file; set only for the length
    // of that command, not owned. A table too wide for the paper repeats its leading columns that name the rows
    // on every page.
    QTextDocument* PrintDocument() const { return printPages.Document(); }
    void SetPrintDocument(QTextDocument* document, int rowNamingColumns = 1)
    {
        printPages.SetDocument(document, rowNamingColumns);
    }
    // The print document's pages, which a preview paints as they come into view.
    CCmnPrintPages* PrintPages() { return &printPages; }

public slots:
    // Prints the print document, if any, on the printer.
    void Slot_paintRequested_printPreview(QPrinter* printer);

signals:
    // After every completed layout change.
    void SignalLayoutChangeComplete();

protected:
    // The display text of a cell as its tooltip, unless the cell's text was shown whole.
    bool TooltipFromDisplay(QVariant& result, const QModelIndex& index) const;

    PreferenceAndHighlightSettings settings;
    QFont font;

private:
    CCmnTextDocumentPages printPages;
};

// Base of the models of records: the record set (null: no document, every question answers empty) and the
// operations that views, panes and exports walk the models through.
class CRecordModel : public COurModel
{
    Q_OBJECT
public:
    using COurModel::COurModel;

    const QSharedPointer<CRecordSet>& RecordSet() const { return recordSet; }
    // Resets the model when it held a record set, then drops it.
    void DetachRecordSet();

    // Keeping the selection on its records (or properties) through a change of rows: Reorder saves the
    // persistent indexes before the change, InvalidateRows marks the rows stale, Refresh moves the indexes
    // onto the new rows and completes the layout change.
    virtual void Reorder() {}
    virtual void InvalidateRows() {}
    virtual void Refresh() {}

    virtual int ColumnOfProperty(quint32 code) const;
    virtual quint32 ColumnPropertyCode(int column) const;
    virtual int ColumnCount() const = 0;
    virtual ERecordPropertyType PropertyValueType(quint32 code) const;
    virtual int PropertyDisplayFormat(quint32 code) const;
    virtual int RecordCount() const { return 0; }
    virtual qint32 RecordNumberAt(int row) const;
    virtual int RowOfRecord(qint32 recordNumber) const;
    virtual QVector<qint32> RecordNumbers() const { return QVector<qint32>(); }
    virtual ERecordType RecordType() const = 0;

protected:
    void SetRecordSetPointer(const QSharedPointer<CRecordSet>& set) { recordSet = set; }
    bool IsRecordOfType(ERecordType type, qint32 number) const;
    // The cell of a record for a property: the record decides, when its type has the property.
    void RecordCell(QVariant& result, const QModelIndex& index, int role, ERecordType type, qint32 number,
                    quint32 code) const;
    // The heading of a property for records of a type.
    void RecordTypeHeader(QVariant& result, int role, ERecordType type, quint32 code) const;
    // The row heading: the record's name with "showrecordnameinhorzheader", else the grouped row number.
    void RecordVerticalHeader(QVariant& result, int role, int row, ERecordType type, qint32 number) const;

private:
    QSharedPointer<CRecordSet> recordSet;
};

#include "OurModel.h"

#include "OurDelegate.h"

#include "Record.h"
#include "RecordSet.h"

#include "CmnTextUtils.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>

namespace {

// The blank around a printed table, in points (a centimetre is 28.3).
constexpr qreal kPrintMarginPoints = 28.0;
// How much a wide table may be shrunk to fit the paper's width.
constexpr qreal kMostPrintShrink = 3.0;

} // namespace

COurDelegate* COurModel::CreateDelegate(QObject* parent) const
{
    return new COurDelegate(parent);
}

void COurModel::ApplyPreferences(const PreferenceAndHighlightSettings& newSettings, const QFont& newFont)
{
    // Every new document applies them again: repainting a listing of a million rows for nothing costs the
    // header a walk over every row.
    if (newSettings == settings && newFont == font)
        return;
    settings = newSettings;
    font = newFont;
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (rowCount() > 0)
        emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void COurModel::Slot_paintRequested_printPreview(QPrinter* printer)
{
    if (!printDocument || !printer)
        return;
    // The document is paginated at the screen's resolution once per page size and painted page by page scaled
    // onto the paper: left unpaginated, every print (each repaint of a preview) would copy the whole document and
    // lay the copy out again. A table wider than the paper is laid out as wide as its columns need (up to a few
    // times the paper) and shrunk, rather than broken into a letter per line.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dotsPerPoint = (screen ? screen->logicalDotsPerInchY() : 96.0) / 72.0;
    const QSizeF paper = printer->pageRect(QPrinter::Point).size() * dotsPerPoint;
    if (paper.isEmpty())
        return;
    if (printPaper != paper) {
        printPaper = paper;
        QTextFrameFormat frame = printDocument->rootFrame()->frameFormat();
        frame.setMargin(kPrintMarginPoints * dotsPerPoint);
        printDocument->rootFrame()->setFrameFormat(frame);
        printDocument->setPageSize(QSizeF());
        printDocument->setTextWidth(-1);
        const qreal needed = printDocument->idealWidth() + 2 * frame.margin();
        printScale = qBound<qreal>(1.0, needed / paper.width(), kMostPrintShrink);
        printDocument->setPageSize(paper * printScale);
    }
    const QSizeF page = printDocument->pageSize();
    const int pages = printDocument->pageCount();
    const int first = printer->fromPage() > 0 ? qMin(printer->fromPage(), pages) : 1;
    const int last = printer->toPage() > 0 ? qMin(printer->toPage(), pages) : pages;
    QPainter painter;
    if (!painter.begin(printer))
        return;
    const QRectF target = printer->pageRect(QPrinter::DevicePixel);
    const qreal scale = target.width() / page.width();
    for (int number = first; number <= last; ++number) {
        if (number > first && !printer->newPage())
            break;
        painter.save();
        painter.scale(scale, scale);
        painter.translate(0, -(number - 1) * page.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, (number - 1) * page.height(), page.width(), page.height());
        painter.setClipRect(context.clip);
        printDocument->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
}

void CRecordModel::DetachRecordSet()
{
    if (!recordSet)
        return;
    beginResetModel();
    recordSet.reset();
    endResetModel();
}

int CRecordModel::ColumnOfProperty(quint32) const
{
    return -1;
}

quint32 CRecordModel::ColumnPropertyCode(int) const
{
    return 0;
}

ERecordPropertyType CRecordModel::PropertyValueType(quint32 code) const
{
    return recordSet ? recordSet->PropertyValueType(RecordType(), code) : PropertyTypeNone;
}

int CRecordModel::PropertyDisplayFormat(quint32 code) const
{
    return recordSet ? recordSet->PropertyDisplayFormat(RecordType(), code) : 0;
}

qint32 CRecordModel::RecordNumberAt(int) const
{
    return 0;
}

int CRecordModel::RowOfRecord(qint32) const
{
    return -1;
}

bool CRecordModel::IsRecordOfType(ERecordType type, qint32 number) const
{
    return recordSet && IsValidRecordType(type) && number >= 1 && number <= recordSet->RecordCount(type);
}

void CRecordModel::RecordCell(QVariant& result, const QModelIndex& index, int role, ERecordType type,
                              qint32 number, quint32 code) const
{
    if (!IsRecordOfType(type, number))
        return;
    if (!recordSet->HasProperty(type, code)) {
        if (role == Qt::DisplayRole)
            result = QVariant();
        return;
    }
    // The record takes the value lock itself.
    recordSet->Record(type, number)->Data(result, index, role, *recordSet, code, settings);
}

void CRecordModel::RecordTypeHeader(QVariant& result, int role, ERecordType type, quint32 code) const
{
    if (!recordSet || !IsValidRecordType(type))
        return;
    if (const CRecord* prototype = recordSet->Prototype(type))
        prototype->HeaderData(result, role, *recordSet, code);
}

void CRecordModel::RecordVerticalHeader(QVariant& result, int role, int row, ERecordType type, qint32 number) const
{
    if (role != Qt::DisplayRole)
        return;
    if (settings.preferences.recordNamesInHorizontalHeader && IsRecordOfType(type, number))
        result = recordSet->Record(type, number)->IdText(*recordSet);
    else
        result = CmnFormatIntGrouped(row + 1);
}

bool COurModel::TooltipFromDisplay(QVariant& result, const QModelIndex& index) const
{
    if (IsShownInFull(index))
        return false;
    result = data(index, Qt::DisplayRole);
    return true;
}

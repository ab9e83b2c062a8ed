#pragma once

// A small table of the program's model kind for the export tests: each cell has a plain text, a display text and
// the value type (its column's unless it has its own) and the display format of its column; the rows have headings.

#include "OurModel.h"
#include "RecordPresentation.h"

#include <QStringList>
#include <QVector>

struct ExportTestColumn
{
    QString heading;
    quint32 code;
    int valueType;
    int displayFormat;
};

struct ExportTestCell
{
    QString plain;
    QString display;
    int valueType = -1; // the column's
};

class CExportTestModel : public CRecordModel
{
public:
    QVector<ExportTestColumn> columns;
    QVector<QVector<ExportTestCell>> cells;
    QStringList rowHeadings;

    // Rows of cells whose display text is the plain text with the given ending.
    void Fill(int rowCount, const QString& displayEnding = QString())
    {
        beginResetModel();
        cells.clear();
        rowHeadings.clear();
        for (int row = 0; row < rowCount; ++row) {
            QVector<ExportTestCell> line;
            for (int column = 0; column < columns.size(); ++column) {
                const QString text = QStringLiteral("r%1c%2").arg(row).arg(column);
                line.append({text, text + displayEnding});
            }
            cells.append(line);
            rowHeadings.append(QStringLiteral("Row\n%1").arg(row + 1));
        }
        endResetModel();
    }
    void Reset()
    {
        beginResetModel();
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : cells.size();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns.size();
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= cells.size() || index.column() >= columns.size())
            return QVariant();
        const ExportTestCell& cell = cells[index.row()][index.column()];
        switch (role) {
        case Qt::DisplayRole: return cell.display;
        case RecordPlainTextRole: return cell.plain;
        case RecordValueTypeRole: return cell.valueType >= 0 ? cell.valueType : columns[index.column()].valueType;
        case RecordDisplayFormatRole: return columns[index.column()].displayFormat;
        default: return QVariant();
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(rowHeadings.value(section)) : QVariant();
        if (section < 0 || section >= columns.size())
            return QVariant();
        switch (role) {
        case Qt::DisplayRole: return columns[section].heading;
        case RecordValueTypeRole: return columns[section].valueType;
        case RecordDisplayFormatRole: return columns[section].displayFormat;
        default: return QVariant();
        }
    }
    int ColumnCount() const override { return columns.size(); }
    quint32 ColumnPropertyCode(int column) const override { return columns.value(column).code; }
    ERecordType RecordType() const override { return RecordTypeIndividual; }
};

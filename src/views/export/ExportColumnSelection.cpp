/*
 * Turns a column choice into a block of bytes in the hidden preference table and back: a count,
 * then one quint32 property code per chosen column. SetColumns must run before Restore and Store,
 * since both translate between codes and column numbers through availableColumns.
 */
#include "ExportColumnSelection.h"

#include "CmnSettingsGroup.h"

#include <QDataStream>
#include <QHash>
#include <QVariant>

void ExportColumnSelection::SetColumns(const QVector<quint32>& codes)
{
    availableColumns = codes;
    selectedColumns.clear();
    selectedColumns.reserve(codes.size());
}

void ExportColumnSelection::Restore(const QString& key)
{
    selectedColumns.clear();
    const QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (!key.isEmpty() && hidden) {
        const QByteArray block = hidden->value(key).toByteArray();
        QDataStream in(block);
        quint32 count = 0;
        in >> count;
        // A damaged value may claim more codes than it holds: read only the codes present.
        const quint32 present = quint32(qMax(0, block.size() - int(sizeof(quint32))) / int(sizeof(quint32)));
        // A block of 14 bytes that claims 9 codes has room for (14 - 4) / 4 = 2, so two are read.
        count = qMin(count, present);
        for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
            quint32 code = 0;
            in >> code;
            const int column = availableColumns.indexOf(code);
            if (column >= 0)
                selectedColumns.append(column);
        }
    }
    // A stored choice of no columns also ends here and comes back as all of them.
    if (selectedColumns.isEmpty()) {
        for (int column = 0; column < availableColumns.size(); ++column)
            selectedColumns.append(column);
    }
}

void ExportColumnSelection::Store(const QString& key) const
{
    QHash<QString, QVariant>* hidden = CmnGetPreferenceHiddenSettings();
    if (key.isEmpty() || !hidden)
        return;
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << quint32(selectedColumns.size());
    for (qint32 column : selectedColumns)
        out << availableColumns.value(column);
    hidden->insert(key, block);
}

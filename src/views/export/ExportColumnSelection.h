#pragma once

#include <QString>
#include <QVector>

// The columns chosen for an export or a print of a table: the property codes of all its columns in column
// order, and the chosen column numbers in the order they were added. Stored per table and use under a key of the
// hidden preference table, by property code, so that the choice survives columns added, removed or reordered.
struct ExportColumnSelection
{
    QVector<quint32> availableColumns;
    QVector<qint32> selectedColumns;

    // The available columns become the codes; nothing is selected.
    void SetColumns(const QVector<quint32>& codes);
    // Selects the stored codes that are still available, in stored order (a code at its first column); every
    // column when none of them is. A damaged value restores the codes it holds.
    void Restore(const QString& key);
    // Writes the codes of the selected columns under the key; an empty key writes nothing.
    void Store(const QString& key) const;
};

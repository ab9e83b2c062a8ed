#include "ImportValueRules.h"

#include <QStringList>

#include <limits>

bool ReadImportIntegerId(const QString& text, qint64* value)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 number = trimmed.toLongLong(&ok, 10);
    if (!ok || QString::number(number) != trimmed)
        return false;
    if (value)
        *value = number;
    return true;
}

bool ReadImportUserInteger(const QString& text, qint32* value)
{
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok, 10);
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<qint32>::max())
        return false;
    if (value)
        *value = qint32(number);
    return true;
}

bool IsNonNumericUnknownParentToken(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.compare(QLatin1String("NA"), Qt::CaseInsensitive) == 0 || trimmed == QLatin1String("-")
        || trimmed == QLatin1String(".") || trimmed == QLatin1String("?");
}

bool IsUnknownParentToken(const QString& text)
{
    const QString trimmed = text.trimmed();
    return IsNonNumericUnknownParentToken(trimmed) || trimmed == QLatin1String("-1") || trimmed == QLatin1String("0");
}

/*
 * Fills one combo with the codecs Qt reports and one with four fixed line endings. Codec names are
 * first sorted into three groups, which are then added in turn. Both combos use "LOCALE" as item
 * data for the platform's own choice, so that this data names no particular encoding or line
 * ending.
 */
#include "CmnTextEncodingCombos.h"

#include "CmnControls.h"
#include "CmnTextEncoding.h"

#include <QTextCodec>

#include <algorithm>

CCmnComboBox* CreateCmnTextCodecCombo(QWidget* parent)
{
    QStringList groups[3]; // Unicode, ISO, others
    for (int mib : QTextCodec::availableMibs())
        if (const QTextCodec* codec = QTextCodec::codecForMib(mib))
        {
            const QString name = QString::fromLatin1(codec->name());
            const QString upper = name.toUpper();
            // UTF-16BE goes to group 0, ISO-8859-1 to group 1, windows-1252 and UTF-32 to group 2.
            // The upper-case copy serves the test only; the item shows the name as Qt spells it.
            const int group = upper.startsWith(QLatin1String("UTF-8")) || upper.startsWith(QLatin1String("UTF-16")) ? 0
                              : upper.startsWith(QLatin1String("ISO-"))                                          ? 1
                                                                                                                  : 2;
            groups[group].append(name);
        }

    const QString localeName = CmnCodecDisplayName(QStringLiteral("LOCALE"));
    auto* combo = new CCmnComboBox(parent);
    for (QStringList& group : groups)
    {
        // The order is by character code, so capitals come before small letters.
        std::sort(group.begin(), group.end());
        // The locale's codec keeps its name and place in the list, and only its data differs. If
        // no name equals localeName, no item carries "LOCALE".
        for (const QString& name : qAsConst(group))
            combo->addItem(name, name == localeName ? QStringLiteral("LOCALE") : name);
    }
    return combo;
}

CCmnComboBox* CreateCmnLineEndingCombo(QWidget* parent)
{
    auto* combo = new CCmnComboBox(parent);
    combo->addItem(QStringLiteral("Linefeed (LF)"), QStringLiteral("LF"));
    combo->addItem(QStringLiteral("Carriage Return (CR)"), QStringLiteral("CR"));
    combo->addItem(QStringLiteral("Carriage Return, Linefeed (CR+LF)"), QStringLiteral("CRLF"));
    combo->addItem(QStringLiteral("Default"), QStringLiteral("LOCALE"));
    return combo;
}

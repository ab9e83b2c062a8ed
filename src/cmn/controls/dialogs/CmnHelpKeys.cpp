/*
 * Binds the platform's standard help and What's-This key sequences to a window, through shortcuts
 * that are its children and end with it.
 */
#include "CmnHelpKeys.h"

#include <QShortcut>
#include <QWhatsThis>

void CmnInstallHelpKeys(QWidget* window, const std::function<void()>& showHelp)
{
    QObject::connect(new QShortcut(QKeySequence::HelpContents, window), &QShortcut::activated, window, showHelp);
    QObject::connect(new QShortcut(QKeySequence::WhatsThis, window), &QShortcut::activated, window,
                     &QWhatsThis::enterWhatsThisMode);
}

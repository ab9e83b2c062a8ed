/*
 * Builds a push button with a two-entry print menu and keeps its texts, tips and enabled state in
 * step. Create has to come first, since the setters skip pointers that are still null.
 */
#include "CmnPrintButtonSet.h"

#include "CmnPushButton.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("CmnPrintButtonSet", text);
}

} // namespace

CCmnPushButton* CmnPrintButtonSet::Create(QWidget* parent, QObject* receiver, const char* printSlot,
                                          const char* previewSlot)
{
    printAction = new QAction(tr("Print..."), parent);
    // The slot arrives as a SLOT() string, so the signal must be given in the string form too.
    if (receiver && printSlot)
        QObject::connect(printAction, SIGNAL(triggered()), receiver, printSlot);
    previewAction = new QAction(tr("Print Preview..."), parent);
    if (receiver && previewSlot)
        QObject::connect(previewAction, SIGNAL(triggered()), receiver, previewSlot);
    // Neither the menu nor the button takes ownership of what it is given; the shared parent
    // deletes them all.
    auto* menu = new QMenu(parent);
    menu->addAction(printAction);
    menu->addAction(previewAction);
    button = new CCmnPushButton(parent);
    button->setMenu(menu);
    return button;
}

// "Family Chart" gives the button "Print Family Chart" and the tip "Print the family chart".
void CmnPrintButtonSet::SetTexts(const QString& itemWord)
{
    const QString lower = itemWord.toLower();
    SetButtonText(tr("Print %1").arg(itemWord));
    SetPrintStatusTip(tr("Print the %1").arg(lower));
    SetPreviewStatusTip(tr("Print preview the %1").arg(lower));
}

void CmnPrintButtonSet::SetEnabled(bool enabled)
{
    if (button)
        button->setEnabled(enabled);
    if (printAction)
        printAction->setEnabled(enabled);
    if (previewAction)
        previewAction->setEnabled(enabled);
}

void CmnPrintButtonSet::SetButtonText(const QString& text)
{
    if (button)
        button->setText(text);
}

void CmnPrintButtonSet::SetPrintStatusTip(const QString& tip)
{
    if (printAction)
        printAction->setStatusTip(tip);
}

void CmnPrintButtonSet::SetPreviewStatusTip(const QString& tip)
{
    if (previewAction)
        previewAction->setStatusTip(tip);
}

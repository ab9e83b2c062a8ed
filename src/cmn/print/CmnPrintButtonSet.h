#pragma once

#include <QString>

class CCmnPushButton;
class QAction;
class QObject;
class QWidget;

// One push button whose menu offers "Print..." and "Print Preview...". The pointers are owned through
// Qt parenthood and stay null until Create; every setter ignores what does not exist.
struct CmnPrintButtonSet
{
    CCmnPushButton* button = nullptr;
    QAction* printAction = nullptr;
    QAction* previewAction = nullptr;

    // The slots are Qt slot signatures (SLOT(...)) of the receiver; no receiver or a null slot leaves its action
    // unconnected, for a window that offers printing before it can print. Returns the button for the caller's
    // layout or tool bar; it has no text until SetTexts or SetButtonText.
    CCmnPushButton* Create(QWidget* parent, QObject* receiver, const char* printSlot, const char* previewSlot);
    // "Print <word>" on the button and status tips naming the word in lower case.
    void SetTexts(const QString& itemWord);
    void SetEnabled(bool enabled);
    void SetButtonText(const QString& text);
    void SetPrintStatusTip(const QString& tip);
    void SetPreviewStatusTip(const QString& tip);
};

#pragma once

#include "CmnLockSignalsMixin.h"

#include <QMessageBox>
#include <QPixmap>
#include <QPoint>
#include <QString>

#include <functional>

class CCmnTabOrDialogOrPanelOrPageMixin;

// Options shared by every message and question; a null pointer means all defaults.
struct CmnMessageBoxOptions
{
    enum EFlags : unsigned
    {
        ApplicationModal = 1,
    };
    unsigned flags = 0;
    QString informativeText;
    // A positive id gives the box a "don't ask again" check box and remembers the answer under the id.
    int dontAskAgainId = 0;
    // Empty: the function's own text ("Don't display this message again" or "Don't ask next time").
    QString checkBoxText;
    // The point the box is centred on; (-1, -1) for none.
    QPoint position{-1, -1};
    // Null: the standard icon.
    QPixmap icon;
    // The page whose help the help key (F1) shows; null: the page the parent widget belongs to, if any, else the
    // help contents. The page outlives the box, which runs modally over it.
    CCmnTabOrDialogOrPanelOrPageMixin* helpPage = nullptr;
};

// One button of a custom question.
struct CmnMessageBoxButton
{
    QString text; // empty: the standard text of the code
    QMessageBox::StandardButton code = QMessageBox::NoButton;
    QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
    bool isDefault = false;
};

// A message box with an optional check box below its text.
class CCmnMessageBox : public QMessageBox, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QMessageBox::QMessageBox;

    bool IsDontAskAgainChecked() const;
    static QString standardButtonText(QMessageBox::StandardButton button);
};

// The framework's message box: made with an options record, titled with the application name when no title
// is given, and run modally with the busy cursor suspended. It has the help keys of every window (F1 shows the
// help of its page, Shift+F1 enters What's-This mode).
class CCmnMessageBoxEx : public CCmnMessageBox
{
    Q_OBJECT
public:
    CCmnMessageBoxEx(QMessageBox::Icon icon, const QString& title, const QString& text,
                     const CmnMessageBoxOptions* options, QMessageBox::StandardButtons buttons = QMessageBox::NoButton,
                     QWidget* parent = nullptr,
                     Qt::WindowFlags flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    // The QDialog result.
    int Exec();
    const CmnMessageBoxOptions& Options() const { return options; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CmnMessageBoxOptions options;
    bool positioned = false;
    QPoint position{-1, -1};
};

// Headless runs answer the boxes through a responder: while one is set, every box calls it once it is
// running modally, and the responder answers it (ticks the check box, clicks a button or closes the box).
using CmnMessageBoxResponder = std::function<void(CCmnMessageBoxEx* box)>;
void CmnSetMessageBoxResponder(const CmnMessageBoxResponder& responder);

// Makes the table exports of the I/O layer report their failures as warnings titled with the
// application name.
void CmnInstallExportErrorMessageBox();

// A message with an Ok button; with a positive id it is shown until the user ticks its check box.
void ShowMessageDontAskAgain(bool warning, QWidget* parent, const QString& title, const QString& text,
                             const CmnMessageBoxOptions* options);
// Yes or No (No when the box is closed); never remembered.
int CmnAskYesNo(bool defaultNo, QWidget* parent, const QString& title, const QString& text,
                const CmnMessageBoxOptions* options);
// Yes, No or Cancel; the default button is Yes for 0, No for 1, else Cancel. A remembered Yes or No under
// the options' id is returned without asking.
int CmnAskYesNoCancel(int defaultChoice, QWidget* parent, const QString& title, const QString& text,
                      const CmnMessageBoxOptions* options);
// Two named choices (Yes and No) and Cancel, remembered like CmnAskYesNoCancel.
int CmnAskTwoChoicesOrCancel(int defaultChoice, QWidget* parent, const QString& title, const QString& text,
                             const CmnMessageBoxOptions* options, const QString& firstText, const QString& secondText);
// Up to five buttons (null ones skipped); the result is the clicked button's code, Cancel when the box is
// closed or its cancel button (the first Cancel, else the first No button) is clicked.
int CmnAskCustomQuestion(QWidget* parent, const QString& title, const QString& text,
                         const CmnMessageBoxOptions* options, const CmnMessageBoxButton* button1,
                         const CmnMessageBoxButton* button2 = nullptr, const CmnMessageBoxButton* button3 = nullptr,
                         const CmnMessageBoxButton* button4 = nullptr, const CmnMessageBoxButton* button5 = nullptr);
int CmnAskCustomQuestion3(QWidget* parent, const QString& title, const QString& text,
                          const CmnMessageBoxOptions* options, const CmnMessageBoxButton* button1,
                          const CmnMessageBoxButton* button2, const CmnMessageBoxButton* button3);

// Tells the user how to bring remembered answers back; the text precedes the explanation.
void CmnExplainDontAskAgainReset(QWidget* parent, const CmnMessageBoxOptions* options, const QString& text);
// After a file was written: offers to open it with the desktop's handler (default No), and says where the file
// is when no program opens it.
void CmnOfferToViewFile(QWidget* parent, const QString& path, int dontAskAgainId);

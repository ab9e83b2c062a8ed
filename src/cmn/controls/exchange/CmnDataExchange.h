#pragma once

#include <QString>

struct CmnMessageBoxOptions;
class CCmnTab;
class CCmnTabDialog;
class CCmnWizardEx;
class CCmnWizardPageEx;
class QListWidget;
class QWidget;

// Field flags of the exchange functions.
enum ECmnExchangeFlags : unsigned
{
    CmnDxRequired = 0x1,       // an empty field (or a numeric edit that holds no number) fails on save
    CmnDxItemData = 0x2,       // combo boxes: the value is the item data, not the index or text
    CmnDxTrim = 0x4,           // trim surrounding white space before storing and checking
    CmnDxEscapeNewLine = 0x8,  // character edits: backslash n stands for a line feed
    CmnDxEscapeReturn = 0x10,  // character edits: backslash r stands for a carriage return
    CmnDxEscapeTab = 0x20,     // character edits: backslash t stands for a tab
    CmnDxNoValidation = 0x40,  // store what was read without checking it
    CmnDxFileMustExist = 0x80, // file name edits
    CmnDxSelectAll = 0x200,    // select the whole text of the line edit after loading
    CmnDxCheckMinimum = 0x400, // numeric edits: check the minimum even without a range
    CmnDxCheckMaximum = 0x800, // numeric edits: check the maximum even without a range
};

// One exchange between a page's data and its controls, made on the stack. On save a field that fails
// validation is focused, its tab or list row brought forward and a warning shown, and the exchange
// function returns false so that the dialog or wizard stays open.
class CCmnDataExchange
{
public:
    explicit CCmnDataExchange(bool save) : save(save) {}
    CCmnDataExchange(bool save, QWidget* dialog) : save(save), dialog(dialog) {}
    CCmnDataExchange(bool save, CCmnTabDialog* tabDialog, CCmnTab* tab) : save(save), tabDialog(tabDialog), tab(tab) {}
    CCmnDataExchange(bool save, CCmnWizardEx* wizard, CCmnWizardPageEx* page)
        : save(save), wizard(wizard), wizardPage(page)
    {
    }

    // True when a field with these flags is to be checked on save.
    bool Validates(unsigned flags) const { return !noValidation && !(flags & CmnDxNoValidation); }

    // Focuses the widget, brings its tab or list row forward and warns; always false.
    bool Fail(const QString& message, const QString& messageWithLabel, const QString& label,
              const QString& extraText, QWidget* widget) const;
    // The same without the warning: asks whether to go on anyway; true on Yes.
    bool FailAskContinue(const QString& message, const QString& messageWithLabel, const QString& label,
                         const QString& extraText, QWidget* widget) const;
    // "<p>" message "</p>", the label put into the message with label when both are given, then the
    // extra text as its own paragraph.
    static QString BuildFailureMessage(const QString& message, const QString& messageWithLabel,
                                       const QString& label, const QString& extraText);
    // Puts a number into a message whose label marker is written "%%1": the number replaces "%1" and
    // "%%1" becomes the "%1" that the label fills later. One pass, so neither text is read twice.
    static QString InsertNumber(const QString& message, const QString& number);

    // The window that owns the failure messages: the first of message parent, dialog, wizard and tab
    // dialog, else the active window.
    QWidget* MessageParent() const;

    bool save;
    bool noValidation = false;
    QWidget* messageParent = nullptr;
    QWidget* dialog = nullptr;
    CCmnTabDialog* tabDialog = nullptr;
    CCmnTab* tab = nullptr;
    CCmnWizardEx* wizard = nullptr;
    CCmnWizardPageEx* wizardPage = nullptr;
    QListWidget* pageList = nullptr;
    int row = 0;

private:
    void BringForward(QWidget* widget) const;
    // The failure messages' options: F1 in them shows the help of the page that failed.
    CmnMessageBoxOptions MessageOptions() const;
};

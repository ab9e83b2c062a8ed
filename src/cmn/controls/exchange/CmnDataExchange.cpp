/*
 * Reports failed checks on dialog data. Both failure methods first bring the tab, list row and
 * widget concerned forward, then build the text and show it over the most specific window known.
 * Fail only informs, while FailAskContinue lets the user accept the value.
 */
#include "CmnDataExchange.h"

#include "CmnAppInfo.h"
#include "CmnMessageBox.h"
#include "CmnTab.h"
#include "CmnTabDialog.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnWizardEx.h"
#include "CmnWizardPageEx.h"

#include <QApplication>
#include <QListWidget>
#include <QMessageBox>

// Replaces each "%1" with the number and turns "%%1" into a literal "%1": "Use %%1 for %1" with 5
// gives "Use %1 for 5". The inserted number is not scanned again.
QString CCmnDataExchange::InsertNumber(const QString& message, const QString& number)
{
    QString result;
    result.reserve(message.size() + number.size());
    for (int i = 0; i < message.size(); ++i) {
        // The longer marker is tested first; otherwise the "%1" inside it would be replaced. The
        // loop's own increment skips the marker's last character.
        if (message.midRef(i, 3) == QLatin1String("%%1")) {
            result += QLatin1String("%1");
            i += 2;
        } else if (message.midRef(i, 2) == QLatin1String("%1")) {
            result += number;
            i += 1;
        } else {
            result += message.at(i);
        }
    }
    return result;
}

QString CCmnDataExchange::BuildFailureMessage(const QString& message, const QString& messageWithLabel,
                                              const QString& label, const QString& extraText)
{
    QString text = QStringLiteral("<p>");
    // The labelled wording needs both a label and its pattern; if either is empty the plain
    // message is used.
    if (!label.isEmpty() && !messageWithLabel.isEmpty()) {
        // Only the first marker is the label's: a label is never read as a pattern itself.
        QString filled = messageWithLabel;
        const int marker = filled.indexOf(QLatin1String("%1"));
        if (marker >= 0)
            filled.replace(marker, 2, label);
        text += filled;
    } else {
        text += message;
    }
    text += QLatin1String("</p>");
    // Extra text that already starts with a paragraph is appended as it is, which avoids nesting
    // it in another.
    if (!extraText.isEmpty())
        text += extraText.startsWith(QLatin1String("<p>")) ? extraText : QStringLiteral("<p>%1</p>").arg(extraText);
    return text;
}

QWidget* CCmnDataExchange::MessageParent() const
{
    // The order is the priority, with an explicitly set parent first. The casts give the list one
    // element type.
    for (QWidget* candidate : {messageParent, dialog, static_cast<QWidget*>(wizard),
                               static_cast<QWidget*>(tabDialog)}) {
        if (candidate)
            return candidate;
    }
    // This can be null when no window of the application is active.
    return QApplication::activeWindow();
}

CmnMessageBoxOptions CCmnDataExchange::MessageOptions() const
{
    CmnMessageBoxOptions options;
    // The help page comes from the tab, then the wizard page, and otherwise from the page found
    // for the dialog.
    if (tab)
        options.helpPage = tab;
    else if (wizardPage)
        options.helpPage = wizardPage;
    else
        options.helpPage = CmnPageOfWidget(dialog);
    return options;
}

void CCmnDataExchange::BringForward(QWidget* widget) const
{
    // The tab and row come first so that the widget is visible when it takes the focus.
    if (tabDialog)
        tabDialog->SetCurrentTab(tab);
    if (pageList)
        pageList->setCurrentRow(row);
    if (widget)
        widget->setFocus(Qt::OtherFocusReason);
}

bool CCmnDataExchange::Fail(const QString& message, const QString& messageWithLabel, const QString& label,
                            const QString& extraText, QWidget* widget) const
{
    BringForward(widget);
    const CmnMessageBoxOptions options = MessageOptions();
    ShowMessageDontAskAgain(true, MessageParent(), CmnGetAppInfo()->applicationName,
                            BuildFailureMessage(message, messageWithLabel, label, extraText), &options);
    // The constant false lets a check return the result of this call directly.
    return false;
}

bool CCmnDataExchange::FailAskContinue(const QString& message, const QString& messageWithLabel, const QString& label,
                                       const QString& extraText, QWidget* widget) const
{
    BringForward(widget);
    QWidget* parent = MessageParent();
    const QString text = QStringLiteral("<p>%1</p><p>Do you wish to continue anyway?</p>")
                             .arg(BuildFailureMessage(message, messageWithLabel, label, extraText));
    const CmnMessageBoxOptions options = MessageOptions();
    // The parent may be null, so the title is then empty. Any answer but Yes counts as a failed
    // check.
    return CmnAskYesNo(true, parent, parent ? parent->window()->windowTitle() : QString(), text, &options)
        == QMessageBox::Yes;
}

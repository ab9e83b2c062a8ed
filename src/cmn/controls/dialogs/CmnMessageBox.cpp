/*
 * Shows messages and questions in modal boxes and turns the clicked button into an answer code.
 * The functions that can remember an answer settle the options first and look under a positive id
 * for a stored answer, which spares them the box; otherwise they build a box, run Exec and read
 * its clicked button and check box. A ticked check box leads to a notice on how to undo the
 * choice, itself a box from the same code, and then to storing the answer in the application
 * settings. One responder, shared by all boxes, can answer them in place of a user.
 */
#include "CmnMessageBox.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnBusyCursor.h"
#include "CmnExportErrorReporter.h"
#include "CmnHelpKeys.h"
#include "CmnTabOrDialogOrPanelOrPageMixin.h"
#include "CmnWindowPlacement.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopedPointer>
#include <QShowEvent>
#include <QTimer>
#include <QUrl>

namespace {

// A local static is constructed on first use, so the order in which other statics are initialized
// does not matter. An empty function means that no responder is set.
CmnMessageBoxResponder& Responder()
{
    static CmnMessageBoxResponder responder;
    return responder;
}

QString ApplicationName()
{
    return CmnGetAppInfo()->applicationName;
}

// Returns 0 when the id is not positive or there are no settings. That equals NoButton, which the
// callers do not take for an answer, so they go on to ask.
int RememberedAnswer(int id)
{
    const CmnAppSettings* settings = CmnGetAppSettings();
    return id > 0 && settings ? settings->DontAskAgainResult(id) : 0;
}

// Without application settings the answer is dropped, and the question comes up again next time.
void Remember(int id, int answer)
{
    if (CmnAppSettings* settings = CmnGetAppSettings())
        settings->SetDontAskAgainResult(id, answer);
}

// The caller's options with the check box text settled: the function's own text for a positive id
// without one, and no check box at all when there is no id to remember the answer under.
CmnMessageBoxOptions PreparedOptions(const CmnMessageBoxOptions* options, const QString& defaultCheckBoxText)
{
    // Works on a copy, so the caller's record stays as it was. Id 0 with a text loses the text; id
    // 5 without one gets the default; id 5 with its own text keeps it.
    CmnMessageBoxOptions prepared = options ? *options : CmnMessageBoxOptions();
    if (prepared.dontAskAgainId <= 0)
        prepared.checkBoxText.clear();
    else if (prepared.checkBoxText.isEmpty())
        prepared.checkBoxText = defaultCheckBoxText;
    return prepared;
}

const QString kDontDisplayAgain = QStringLiteral("Don't display this message again");
const QString kDontAskNextTime = QStringLiteral("Don't ask next time");
const QString kNoLongerDisplay = QStringLiteral("<p>%1 will no longer display this message.</p>");
const QString kNoLongerAsk = QStringLiteral("<p>%1 will no longer ask this question.</p>");

// After a ticked check box: the notice first, then the answer is remembered.
void RememberWithNotice(QWidget* parent, const CmnMessageBoxOptions& options, const QString& notice, int answer)
{
    // The notice is shown with fresh options whose id is 0, so it has no check box and cannot lead
    // to a notice of its own.
    CmnExplainDontAskAgainReset(parent, &options, notice.arg(ApplicationName()));
    Remember(options.dontAskAgainId, answer);
}

// A box that ended without a clicked button, or through a button that has no standard code, gives
// the caller's fallback instead of NoButton.
QMessageBox::StandardButton ClickedCode(const QMessageBox& box, QMessageBox::StandardButton none)
{
    QAbstractButton* clicked = box.clickedButton();
    const QMessageBox::StandardButton code = clicked ? box.standardButton(clicked) : QMessageBox::NoButton;
    return code == QMessageBox::NoButton ? none : code;
}

// Remembered answers of the questions: a Yes or No stands for the user; anything else asks again.
bool IsRememberedQuestionAnswer(int answer)
{
    return answer == QMessageBox::Yes || answer == QMessageBox::No;
}

} // namespace

bool CCmnMessageBox::IsDontAskAgainChecked() const
{
    // The check box exists only when the box was made with a text for it.
    return checkBox() && checkBox()->isChecked();
}

QString CCmnMessageBox::standardButtonText(QMessageBox::StandardButton button)
{
    // The text is read from a button made in a throwaway button box, so it matches what Qt shows
    // on its own standard buttons. A code that Qt has no button for gives an empty string.
    QDialogButtonBox box;
    QPushButton* made = box.addButton(QDialogButtonBox::StandardButton(int(button)));
    return made ? made->text() : QString();
}

// The options are copied, so the box does not depend on how long the caller's record lives. In the
// body the parameter hides the member and may be null, which is why the member is reached through
// this.
CCmnMessageBoxEx::CCmnMessageBoxEx(QMessageBox::Icon icon, const QString& title, const QString& text,
                                   const CmnMessageBoxOptions* options, QMessageBox::StandardButtons buttons,
                                   QWidget* parent, Qt::WindowFlags flags)
    : CCmnMessageBox(icon, title.isEmpty() ? ApplicationName() : title, text, buttons, parent, flags),
      options(options ? *options : CmnMessageBoxOptions())
{
    if (!this->options.informativeText.isEmpty())
        setInformativeText(this->options.informativeText);
    if (!this->options.checkBoxText.isEmpty())
        setCheckBox(new QCheckBox(this->options.checkBoxText, this));
    CmnInstallHelpKeys(this, [this] {
        CmnShowHelpOf(this->options.helpPage ? this->options.helpPage : CmnPageOfWidget(parentWidget()), this);
    });
}

int CCmnMessageBoxEx::Exec()
{
    if (parentWidget())
    {
        // Both coordinates must be at least 0 to count as a position: (0, 0) makes the box
        // application modal, while the default (-1, -1) without the flag blocks only the parent's
        // window chain. A box without a parent skips this, and exec makes it application modal.
        const bool applicationModal = (options.position.x() >= 0 && options.position.y() >= 0)
                                      || (options.flags & CmnMessageBoxOptions::ApplicationModal);
        setWindowModality(applicationModal ? Qt::ApplicationModal : Qt::WindowModal);
    }
    // Set before exec, because showEvent reads it when the box first appears.
    position = options.position;
    if (!options.icon.isNull())
        setIconPixmap(options.icon);
    // The zero timer fires from the event loop that exec starts, so the responder gets a box that
    // is already running and can be closed. It is tested again then because it may have been
    // cleared in the meantime.
    if (Responder())
        QTimer::singleShot(0, this, [this] {
            if (Responder())
                Responder()(this);
        });
    // Begin and end form a pair around exec; a return between them would leave the busy cursor
    // suspended.
    CmnBeginSuspendBusyCursor();
    const int result = exec();
    CmnEndSuspendBusyCursor();
    return result;
}

void CCmnMessageBoxEx::showEvent(QShowEvent* event)
{
    CCmnMessageBox::showEvent(event);
    // Spontaneous show events come from the window system, for instance on restoring a minimized
    // window. Placing the box only on the first show of its own keeps it where the user has moved
    // it.
    if (!event->spontaneous() && !positioned)
    {
        CmnCenterWindowOnPoint(this, position);
        positioned = true;
    }
}

void CmnSetMessageBoxResponder(const CmnMessageBoxResponder& responder)
{
    Responder() = responder;
}

void CmnInstallExportErrorMessageBox()
{
    CmnSetExportErrorReporter([](QWidget* parent, const QString& error) {
        // Null options mean id 0, so no failure report can be silenced by a check box. The
        // application name is looked up when a failure is reported, not when the reporter is
        // installed.
        ShowMessageDontAskAgain(true, parent, ApplicationName(), error, nullptr);
    });
}

void ShowMessageDontAskAgain(bool warning, QWidget* parent, const QString& title, const QString& text,
                             const CmnMessageBoxOptions* options)
{
    const CmnMessageBoxOptions prepared = PreparedOptions(options, kDontDisplayAgain);
    // Ok is the only value stored for a message, so it alone suppresses the box.
    if (RememberedAnswer(prepared.dontAskAgainId) == QMessageBox::Ok)
        return;
    QScopedPointer<CCmnMessageBoxEx> box(new CCmnMessageBoxEx(
        warning ? QMessageBox::Warning : QMessageBox::Information, title, text, &prepared, QMessageBox::Ok, parent));
    box->setDefaultButton(QMessageBox::Ok);
    box->setEscapeButton(QMessageBox::Cancel);
    box->Exec();
    // The text is prepared so that a check box exists only with a positive id; the tick then
    // counts only if the box ended through Ok.
    if (prepared.dontAskAgainId > 0 && box->IsDontAskAgainChecked()
        && ClickedCode(*box, QMessageBox::NoButton) == QMessageBox::Ok)
        RememberWithNotice(parent, prepared, kNoLongerDisplay, QMessageBox::Ok);
}

int CmnAskYesNo(bool defaultNo, QWidget* parent, const QString& title, const QString& text,
                const CmnMessageBoxOptions* options)
{
    CmnMessageBoxOptions prepared = options ? *options : CmnMessageBoxOptions();
    prepared.checkBoxText.clear(); // this question is never remembered
    QScopedPointer<CCmnMessageBoxEx> box(new CCmnMessageBoxEx(QMessageBox::Question, title, text, &prepared,
                                                              QMessageBox::Yes | QMessageBox::No, parent));
    box->setDefaultButton(defaultNo ? QMessageBox::No : QMessageBox::Yes);
    // Escape and the window's close button count as No, as does the fallback below, so that only a
    // click on Yes, by the user or a responder, gives Yes.
    box->setEscapeButton(QMessageBox::No);
    box->Exec();
    return ClickedCode(*box, QMessageBox::No);
}

int CmnAskYesNoCancel(int defaultChoice, QWidget* parent, const QString& title, const QString& text,
                      const CmnMessageBoxOptions* options)
{
    const CmnMessageBoxOptions prepared = PreparedOptions(options, kDontAskNextTime);
    const int remembered = RememberedAnswer(prepared.dontAskAgainId);
    // A stored answer returns before a box is built, so in that case neither the parent nor a
    // responder is involved.
    if (IsRememberedQuestionAnswer(remembered))
        return remembered;
    QScopedPointer<CCmnMessageBoxEx> box(new CCmnMessageBoxEx(
        QMessageBox::Question, title, text, &prepared, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent));
    box->setDefaultButton(defaultChoice == 0 ? QMessageBox::Yes : defaultChoice == 1 ? QMessageBox::No : QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    box->Exec();
    const int answer = ClickedCode(*box, QMessageBox::Cancel);
    // A ticked box that ends in Cancel stores nothing, and the question is asked again. With id 5,
    // a tick and a click on No show the notice and store No, and the next call with id 5 returns
    // No at once.
    if (prepared.dontAskAgainId > 0 && box->IsDontAskAgainChecked() && IsRememberedQuestionAnswer(answer))
        RememberWithNotice(parent, prepared, kNoLongerAsk, answer);
    return answer;
}

int CmnAskTwoChoicesOrCancel(int defaultChoice, QWidget* parent, const QString& title, const QString& text,
                             const CmnMessageBoxOptions* options, const QString& firstText, const QString& secondText)
{
    const CmnMessageBoxOptions prepared = PreparedOptions(options, kDontAskNextTime);
    const int remembered = RememberedAnswer(prepared.dontAskAgainId);
    if (IsRememberedQuestionAnswer(remembered))
        return remembered;
    QScopedPointer<CCmnMessageBoxEx> box(new CCmnMessageBoxEx(QMessageBox::Question, title, text, &prepared,
                                                              QMessageBox::NoButton, parent));
    // Buttons added by text carry no standard code, so the pointers are kept to set the default
    // and escape buttons and to recognize the clicked one. The box owns them.
    QPushButton* first = box->addButton(firstText, QMessageBox::YesRole);
    QPushButton* second = box->addButton(secondText, QMessageBox::NoRole);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box->setDefaultButton(defaultChoice == 0 ? first : defaultChoice == 1 ? second : cancel);
    box->setEscapeButton(cancel);
    box->Exec();
    const QAbstractButton* clicked = box->clickedButton();
    // The two choices are mapped to Yes and No, so stored answers have the same form as those of
    // CmnAskYesNoCancel. No clicked button counts as Cancel.
    const int answer = clicked == first ? QMessageBox::Yes : clicked == second ? QMessageBox::No : QMessageBox::Cancel;
    if (prepared.dontAskAgainId > 0 && box->IsDontAskAgainChecked() && IsRememberedQuestionAnswer(answer))
        RememberWithNotice(parent, prepared, kNoLongerAsk, answer);
    return answer;
}

int CmnAskCustomQuestion(QWidget* parent, const QString& title, const QString& text,
                         const CmnMessageBoxOptions* options, const CmnMessageBoxButton* button1,
                         const CmnMessageBoxButton* button2, const CmnMessageBoxButton* button3,
                         const CmnMessageBoxButton* button4, const CmnMessageBoxButton* button5)
{
    const CmnMessageBoxOptions prepared = PreparedOptions(options, kDontAskNextTime);
    const int remembered = RememberedAnswer(prepared.dontAskAgainId);
    if (IsRememberedQuestionAnswer(remembered))
        return remembered;
    QScopedPointer<CCmnMessageBoxEx> box(new CCmnMessageBoxEx(QMessageBox::Question, title, text, &prepared,
                                                              QMessageBox::NoButton, parent));
    // Pairs each button with its record, in the order given. The records are held by pointer, so
    // they must stay alive until the function returns.
    QList<QPair<QPushButton*, const CmnMessageBoxButton*>> added;
    for (const CmnMessageBoxButton* record : {button1, button2, button3, button4, button5})
        if (record)
        {
            // A record without a text takes the standard label of its code, but the button is
            // still added by text and role, so the box knows no code for it; the record supplies
            // it later.
            const QString buttonText = record->text.isEmpty() ? CCmnMessageBox::standardButtonText(record->code)
                                                              : record->text;
            added.append({box->addButton(buttonText, record->role), record});
        }

    QPushButton* defaultButton = nullptr;
    QPushButton* cancelCoded = nullptr;
    QPushButton* noCoded = nullptr;
    // The first match wins in each search: of two records marked as default, the earlier one
    // becomes the default button.
    for (const auto& entry : qAsConst(added))
    {
        if (!defaultButton && entry.second->isDefault)
            defaultButton = entry.first;
        if (!cancelCoded && entry.second->code == QMessageBox::Cancel)
            cancelCoded = entry.first;
        if (!noCoded && entry.second->code == QMessageBox::No)
            noCoded = entry.first;
    }
    // When no record is marked, the first button added is the default; with no records at all,
    // none is set.
    if (!defaultButton && !added.isEmpty())
        defaultButton = added.first().first;
    if (defaultButton)
        box->setDefaultButton(defaultButton);
    // Without a button coded Cancel, the choice of an escape button is left to Qt's own rules.
    if (cancelCoded)
        box->setEscapeButton(cancelCoded);
    // With buttons coded Yes and No and none coded Cancel, the No button takes this part, and a
    // click on it returns Cancel.
    QPushButton* cancelButton = cancelCoded ? cancelCoded : noCoded;

    box->Exec();
    const QAbstractButton* clicked = box->clickedButton();
    // Leaving here skips the check box, so a cancelled question is not remembered even when it is
    // ticked.
    if (!clicked || clicked == cancelButton)
        return QMessageBox::Cancel;
    int answer = QMessageBox::Cancel;
    for (const auto& entry : qAsConst(added))
        if (entry.first == clicked)
            answer = entry.second->code;
    // A record that kept the default code NoButton yields 0, the value that stands for nothing
    // remembered, so it is not stored.
    if (prepared.dontAskAgainId > 0 && box->IsDontAskAgainChecked() && answer != 0)
        RememberWithNotice(parent, prepared, kNoLongerAsk, answer);
    return answer;
}

int CmnAskCustomQuestion3(QWidget* parent, const QString& title, const QString& text,
                          const CmnMessageBoxOptions* options, const CmnMessageBoxButton* button1,
                          const CmnMessageBoxButton* button2, const CmnMessageBoxButton* button3)
{
    return CmnAskCustomQuestion(parent, title, text, options, button1, button2, button3);
}

void CmnExplainDontAskAgainReset(QWidget* parent, const CmnMessageBoxOptions* options, const QString& text)
{
    const QString explanation =
        QStringLiteral("<p>Should you ever want to reset the message display options, select %1, switch to the "
                       "<b>System</b> tab, then click the <b>Reset \"Don't Ask Again\" Prompts</b> button.</p>")
            .arg(CmnPreferencesMenuLocationText());
    // Only the position is taken over, so that the notice appears where the question stood. The id
    // stays 0, which ends the chain of notices.
    CmnMessageBoxOptions noticeOptions;
    if (options)
        noticeOptions.position = options->position;
    // The text comes first and is expected to be HTML like the explanation joined to it.
    ShowMessageDontAskAgain(false, parent, ApplicationName(), text + explanation, &noticeOptions);
}

void CmnOfferToViewFile(QWidget* parent, const QString& path, int dontAskAgainId)
{
    // Nothing is asked when there is no file to show, for example after a write that left none.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const QString question = QStringLiteral("Would you like to view the file you just created?");
    int answer;
    if (dontAskAgainId <= 0)
    {
        // Without an id there is nothing to remember, so the plain question is enough; true makes
        // No its default.
        answer = CmnAskYesNo(true, parent, QString(), question, nullptr);
    }
    else
    {
        CmnMessageBoxOptions options;
        options.dontAskAgainId = dontAskAgainId;
        // The 1 makes No the default here too. A remembered Yes opens the file without asking, and
        // a remembered No ends the function silently.
        answer = CmnAskYesNoCancel(1, parent, QString(), question, &options);
    }
    if (answer != QMessageBox::Yes)
        return;
    // The desktop may tell only once the window is gone.
    const QPointer<QWidget> owner = parent;
    // The callback holds its own copy of the path, because it may run after this function has
    // returned. The path is shown with the platform's separators and escaped, since the message is
    // HTML.
    CmnOpenUrl(QUrl::fromLocalFile(path), [owner, path](bool opened) {
        if (opened)
            return;
        ShowMessageDontAskAgain(true, owner, ApplicationName(),
                                QStringLiteral("<p>No program on this computer opens the file.</p><p>It is at %1.</p>")
                                    .arg(QDir::toNativeSeparators(path).toHtmlEscaped()),
                                nullptr);
    });
}

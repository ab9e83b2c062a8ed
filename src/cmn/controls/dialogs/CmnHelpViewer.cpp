/*
 * Shows the compiled-in help pages in a browser window, which a file-wide pointer keeps so that
 * later requests can reuse it. A request first picks the window the viewer should sit over,
 * replaces a viewer that has another parent, and then loads the page. Clicks in a page come back
 * through FollowLink, which keeps links between pages in the browser and passes others to
 * CmnOpenUrl. The window title follows each change of source.
 */
#include "CmnHelpViewer.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"
#include "CmnMessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Becomes null by itself when the viewer is deleted after closing, so the next request makes a new
// one.
QPointer<CCmnHelpViewer> openViewer;

QUrl CompiledPageUrl(const QString& page)
{
    // "qrc:" URLs, so that relative links between the pages resolve among them.
    return QUrl(QStringLiteral("qrc") + CmnCompiledHelpFolder() + page);
}

// A link out of the help pages that the desktop could not open: its address, to be copied into a browser.
void SayLinkNotOpened(QWidget* parent, const QUrl& url)
{
    const QString address = url.toDisplayString();
    // The text is HTML, so the address is escaped; otherwise an ampersand or angle bracket in it
    // would be read as markup.
    CCmnMessageBoxEx box(QMessageBox::Warning, QString(),
                         QCoreApplication::translate("CCmnHelpViewer",
                                                     "<p>The web page could not be opened: this computer has no "
                                                     "browser for it.</p><p>Its address is %1</p>")
                             .arg(address.toHtmlEscaped()),
                         nullptr, QMessageBox::Ok, parent);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.Exec();
}

} // namespace

CCmnHelpViewer::CCmnHelpViewer(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpViewer"));
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("HelpPage"));
    // Links out of the pages go to the desktop through the program's opener, which tells when it failed.
    browser->setOpenLinks(false);
    connect(browser, &QTextBrowser::anchorClicked, this, &CCmnHelpViewer::FollowLink);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* back = buttons->addButton(tr("Back"), QDialogButtonBox::ActionRole);
    QPushButton* forward = buttons->addButton(tr("Forward"), QDialogButtonBox::ActionRole);
    QPushButton* contents = buttons->addButton(tr("Contents"), QDialogButtonBox::ActionRole);
    // A new browser has no history; its availability signals, connected below, switch these two
    // buttons on and off.
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(contents, &QPushButton::clicked, this, [this] { ShowPage(CmnHelpContentsPage()); });
    connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::sourceChanged, this, &CCmnHelpViewer::ShowTitle);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser, 1);
    layout->addWidget(buttons);
    const QFontMetrics metrics(font());
    // Measured in the dialog's font, about 90 average characters by 36 lines, so that the window
    // grows with the font.
    resize(metrics.averageCharWidth() * 90, metrics.height() * 36);
}

void CCmnHelpViewer::ShowPage(const QString& page)
{
    // Only the part before '#' names a file: "Page.html#part" is looked up as "Page.html", while
    // the browser gets the whole string and scrolls to the part. "#part" alone leaves an empty
    // name and gets the message.
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    if (file.isEmpty() || !QFileInfo(CmnCompiledHelpFolder() + file).isFile()) {
        browser->setHtml(tr("<p>This program has no help page named \"%1\".</p>").arg(page.toHtmlEscaped()));
        // setHtml does not emit sourceChanged, so the title is refreshed by hand.
        ShowTitle();
        return;
    }
    browser->setSource(CompiledPageUrl(page));
}

void CCmnHelpViewer::FollowLink(const QUrl& link)
{
    // Links are resolved against the page on show, so a plain "Other.html" takes on that page's
    // qrc scheme and folder and stays in the browser.
    const QUrl url = browser->source().resolved(link);
    if (url.scheme() == QLatin1String("qrc") || url.isRelative()) {
        browser->setSource(url);
        return;
    }
    // If the viewer is gone when the callback runs, this pointer is null and the message box opens
    // without a parent.
    const QPointer<CCmnHelpViewer> viewer = this;
    CmnOpenUrl(url, [viewer, url](bool opened) {
        if (!opened)
            SayLinkNotOpened(viewer, url);
    });
}

CCmnHelpViewer* CCmnHelpViewer::OpenViewer()
{
    return openViewer.data();
}

void CCmnHelpViewer::ShowTitle()
{
    const QString title = browser->documentTitle();
    const QString help = tr("%1 Help").arg(CmnGetAppInfo() ? CmnGetAppInfo()->applicationName : QString());
    // A page titled "Printing" gives "Printing - X Help" in a program named X; a page without a
    // title, or titled "X Help" itself, gives just "X Help".
    setWindowTitle(title.isEmpty() || title == help ? help : title + QLatin1String(" - ") + help);
}

void CmnShowHelpPageInProgram(const QString& page)
{
    // A modal dialog comes first because it blocks input to the windows beneath it.
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    // Help asked for from the viewer itself keeps the viewer's present parent, so the check below
    // does not close it.
    if (openViewer && parent == openViewer)
        parent = openViewer->parentWidget();
    // A viewer over a window that is no longer the active one could sit behind a modal dialog, out of reach.
    if (openViewer && openViewer->parentWidget() != parent) {
        // Deletion on close is deferred to the event loop, so the pointer would still be set here;
        // clearing it lets a new viewer be made at once.
        openViewer->close();
        openViewer = nullptr;
    }
    if (!openViewer)
        openViewer = new CCmnHelpViewer(parent);
    openViewer->ShowPage(page);
    openViewer->show();
    // A reused viewer may already be visible behind other windows, where show alone would not
    // bring it forward.
    openViewer->raise();
    openViewer->activateWindow();
}

void CmnInstallHelpPageViewer()
{
    CmnSetHelpPageViewer(&CmnShowHelpPageInProgram);
}

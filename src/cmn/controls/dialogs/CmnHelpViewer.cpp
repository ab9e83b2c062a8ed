#include "CmnHelpViewer.h"

#include "CmnAppInfo.h"
#include "CmnAppSettings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<CCmnHelpViewer> openViewer;

QUrl CompiledPageUrl(const QString& page)
{
    // "qrc:" URLs, so that relative links between the pages resolve among them.
    return QUrl(QStringLiteral("qrc") + CmnCompiledHelpFolder() + page);
}

} // namespace

CCmnHelpViewer::CCmnHelpViewer(QWidget* parent) : QDialog(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("HelpViewer"));
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("HelpPage"));
    browser->setOpenExternalLinks(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* back = buttons->addButton(tr("Back"), QDialogButtonBox::ActionRole);
    QPushButton* forward = buttons->addButton(tr("Forward"), QDialogButtonBox::ActionRole);
    QPushButton* contents = buttons->addButton(tr("Contents"), QDialogButtonBox::ActionRole);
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
    resize(metrics.averageCharWidth() * 90, metrics.height() * 36);
}

void CCmnHelpViewer::ShowPage(const QString& page)
{
    const QString file = page.section(QLatin1Char('#'), 0, 0);
    if (file.isEmpty() || !QFileInfo(CmnCompiledHelpFolder() + file).isFile()) {
        browser->setHtml(tr("<p>This program has no help page named \"%1\".</p>").arg(page.toHtmlEscaped()));
        ShowTitle();
        return;
    }
    browser->setSource(CompiledPageUrl(page));
}

CCmnHelpViewer* CCmnHelpViewer::OpenViewer()
{
    return openViewer.data();
}

void CCmnHelpViewer::ShowTitle()
{
    const QString title = browser->documentTitle();
    const QString help = tr("%1 Help").arg(CmnGetAppInfo() ? CmnGetAppInfo()->applicationName : QString());
    setWindowTitle(title.isEmpty() || title == help ? help : title + QLatin1String(" - ") + help);
}

void CmnShowHelpPageInProgram(const QString& page)
{
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    if (openViewer && parent == openViewer)
        parent = openViewer->parentWidget();
    // A viewer over a window that is no longer the active one could sit behind a modal dialog, out of reach.
    if (openViewer && openViewer->parentWidget() != parent) {
        openViewer->close();
        openViewer = nullptr;
    }
    if (!openViewer)
        openViewer = new CCmnHelpViewer(parent);
    openViewer->ShowPage(page);
    openViewer->show();
    openViewer->raise();
    openViewer->activateWindow();
}

void CmnInstallHelpPageViewer()
{
    CmnSetHelpPageViewer(&CmnShowHelpPageInProgram);
}

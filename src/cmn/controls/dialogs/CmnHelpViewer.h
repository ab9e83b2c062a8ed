#pragma once

#include <QDialog>

class QTextBrowser;
class QUrl;

// The program's own window over its compiled-in help pages, for a desktop that cannot open them: it follows
// the links between the pages, has Back and Forward, and hands links to the web to the desktop.
class CCmnHelpViewer : public QDialog
{
    Q_OBJECT
public:
    explicit CCmnHelpViewer(QWidget* parent = nullptr);

    // Shows the page ("Page.html" or "Page.html#part") of CmnCompiledHelpFolder; a page the program does not
    // carry shows a line that says so.
    void ShowPage(const QString& page);
    QTextBrowser* Browser() const { return browser; }

    // The viewer now open, if any.
    static CCmnHelpViewer* OpenViewer();

private:
    void ShowTitle();
    // Follows a link between the pages, or hands a link out of them to the desktop and says when it could not
    // be opened.
    void FollowLink(const QUrl& link);

    QTextBrowser* browser = nullptr;
};

// Shows the page in the open viewer, or in a new one over the active window (a modal dialog stays usable with
// its help beside it).
void CmnShowHelpPageInProgram(const QString& page);
// Makes the viewer the place where CmnShowHelpPage shows a page the desktop cannot open.
void CmnInstallHelpPageViewer();

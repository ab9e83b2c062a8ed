#pragma once

#include <QStringList>

class CCmnMainWindowEx;
class QApplication;

// The message id whose remembered answer switches the welcome window off.
constexpr int kCmnWelcomeMessageId = 102;

// Shows the main window, makes the help viewer the fallback for help pages, opens the document named on the
// command line or runs the welcome sequence, then runs the event loop. After a clean exit (code 0) the main
// window saves its own settings. Returns the event loop's exit code.
int CmnRunApplication(QApplication& application, CCmnMainWindowEx& mainWindow);

// Fills the What's-This table from the definitions file; a file that yields no lines leaves it as it is.
void CmnLoadWhatsThisDefinitions(const QString& path);

// Opens the second argument when it ends in "." and a registered extension (compared in lower case).
// True when it was handed to the main window, whether or not it opened.
bool CmnOpenCommandLineDocument(CCmnMainWindowEx& mainWindow, const QStringList& arguments);

// The welcome window and its fallbacks: reopen the last file, start a new document or ask for one.
void CmnRunWelcomeSequence(CCmnMainWindowEx& mainWindow);

// The start before the event loop: the document named by the arguments, else the welcome sequence.
void CmnOpenStartDocument(CCmnMainWindowEx& mainWindow, const QStringList& arguments);

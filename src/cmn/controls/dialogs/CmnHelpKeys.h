#pragma once

#include <functional>

class QWidget;

// Gives a window of its own the program's help keys: F1 calls showHelp, and Shift+F1 enters What's-This mode, in
// which a click on a control shows its What's-This text. The main window's keys do not reach a dialog, a wizard
// or a message box, each a window of its own, so each installs them here.
void CmnInstallHelpKeys(QWidget* window, const std::function<void()>& showHelp);

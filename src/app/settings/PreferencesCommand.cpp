#include "MainWindow.h"

void CMainWindow::Action_App_Preferences_Triggered()
{
}

#include "MainWindow.h"

void CMainWindow::Action_App_DocumentSettings_Triggered()
{
}

#pragma once

#include "CmnLockSignalsMixin.h"

#include <QMainWindow>

// The plain framework main window: a QMainWindow carrying the signal-lock counter.
class CCmnMainWindow : public QMainWindow, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QMainWindow::QMainWindow;
};

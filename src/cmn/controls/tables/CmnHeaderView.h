#pragma once

#include "CmnLockSignalsMixin.h"

#include <QHeaderView>

// The framework header view. The application's proxy style draws its section labels bold when the
// section is selected, rotated by 90 degrees with the vertical-text flag (the section size is then
// transposed), and aligned right with the right-alignment flag, else left.
class CCmnHeaderView : public QHeaderView, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QHeaderView::QHeaderView;

    bool VerticalText() const { return verticalText; }
    // Changing it measures and lays out the sections again.
    void SetVerticalText(bool on);
    bool RightAlignment() const { return rightAlignment; }
    void SetRightAlignment(bool on);

private:
    bool verticalText = false;
    bool rightAlignment = false;
};

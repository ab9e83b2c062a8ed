#pragma once

#include "CmnLockSignalsMixin.h"

#include <QHeaderView>

// The framework header view. The application's proxy style draws its section labels bold when the
// section is selected, rotated by 90 degrees with the vertical-text flag (the section size is then
// transposed), and aligned right with the right-alignment flag, else left. With a text elide mode, a label too
// long for its section is drawn elided, and its whole text is the section's tool tip where the model gives none.
class CCmnHeaderView : public QHeaderView, public CCmnLockSignalsMixin
{
    Q_OBJECT
public:
    using QHeaderView::QHeaderView;

    // Whether the section's label is longer than the section shows.
    bool IsSectionTextElided(int logicalIndex) const;

    bool VerticalText() const { return verticalText; }
    // Changing it measures and lays out the sections again.
    void SetVerticalText(bool on);
    bool RightAlignment() const { return rightAlignment; }
    void SetRightAlignment(bool on);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    bool verticalText = false;
    bool rightAlignment = false;
};

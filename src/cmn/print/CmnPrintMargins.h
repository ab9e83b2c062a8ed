#pragma once

#include "CmnLengthValue.h"

// The margins of a printed page. Full page (no margins at all) overrides the printer's default margins,
// which in turn override the four lengths.
struct CmnPrintMargins
{
    bool useDefaultMargins = true;
    bool fullPage = false;
    CmnLengthValue left{0, 0.75};
    CmnLengthValue top{0, 0.75};
    CmnLengthValue right{0, 0.75};
    CmnLengthValue bottom{0, 0.75};
};

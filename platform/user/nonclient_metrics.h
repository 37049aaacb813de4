#pragma once
// SystemParametersInfo(SPI_GETNONCLIENTMETRICS): the sizes and fonts of the non-client parts
// (caption, small caption, menu, status bar, message boxes) that the system draws. The
// fonts are the desktop's: Segoe UI 9 pt everywhere, which fonts/fonts.conf maps to a
// metric-compatible font.

#include "platform/gdi/gdi.h"

namespace win {

inline constexpr UINT SPI_GETNONCLIENTMETRICS = 0x0029;

struct NONCLIENTMETRICS {
    UINT cbSize = sizeof(NONCLIENTMETRICS);
    int iBorderWidth = 0;
    int iScrollWidth = 0;
    int iScrollHeight = 0;
    int iCaptionWidth = 0;
    int iCaptionHeight = 0;
    LOGFONT lfCaptionFont;
    int iSmCaptionWidth = 0;
    int iSmCaptionHeight = 0;
    LOGFONT lfSmCaptionFont;
    int iMenuWidth = 0;
    int iMenuHeight = 0;
    LOGFONT lfMenuFont;
    LOGFONT lfStatusFont;
    LOGFONT lfMessageFont;
    int iPaddedBorderWidth = 0;
};

namespace wm {
// Fills the record; false (nothing written) when its cbSize is not the record's size.
bool nonclient_metrics(NONCLIENTMETRICS* out);
}  // namespace wm

}  // namespace win

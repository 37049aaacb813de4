/*
 * Fills a NONCLIENTMETRICS record from GetSystemMetrics values and one desktop font, shared by the
 * caption, menu, status and message entries.
 */
#include "platform/user/nonclient_metrics.h"

#include <cstdio>

#include "platform/user/user.h"

namespace win::wm {

namespace {

LOGFONT desktop_font(int weight) {
    LOGFONT lf;
    // A negative height asks for the character height, without internal leading: 9 * 96 / 72 = 12
    // pixels.
    lf.lfHeight = -12;  // 9 points at 96 dots an inch
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Segoe UI");
    return lf;
}

}  // namespace

bool nonclient_metrics(NONCLIENTMETRICS* out) {
    if (!out || out->cbSize != sizeof(NONCLIENTMETRICS)) return false;
    // Starts from the struct's defaults, so cbSize is already right and iPaddedBorderWidth stays 0
    // after the copy to the caller.
    NONCLIENTMETRICS m;
    m.iBorderWidth = 1;
    m.iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
    m.iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
    m.iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
    m.iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
    m.lfCaptionFont = desktop_font(FW_NORMAL);
    m.iSmCaptionWidth = GetSystemMetrics(SM_CYSMCAPTION);
    m.iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION);
    m.lfSmCaptionFont = desktop_font(FW_NORMAL);
    m.iMenuWidth = GetSystemMetrics(SM_CYMENU);
    m.iMenuHeight = GetSystemMetrics(SM_CYMENU);
    m.lfMenuFont = desktop_font(FW_NORMAL);
    m.lfStatusFont = desktop_font(FW_NORMAL);
    m.lfMessageFont = desktop_font(FW_NORMAL);
    *out = m;
    return true;
}

}  // namespace win::wm

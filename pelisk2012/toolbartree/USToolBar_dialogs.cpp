// USToolBar: the colour, font and open-file dialogs it offers its property page and any host.

#include <algorithm>
#include <cstring>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/base/numeric.h"
#include "platform/system/color_dialog.h"
#include "platform/system/font_dialog.h"
#include "platform/vb/runtime.h"

namespace pelisk {

// Runs three system dialogs and hands their outcome back as plain values. Each method calls
// require_live, presets its result to the cancelled answer (-1, false or an empty string) and
// works inside a lambda given to step, so leaving that lambda early keeps the preset. The custom
// colours and the open-file record are members that outlive a call, while the colour and font
// records are built afresh each time.
std::int32_t USToolBar::ShowColor(std::int32_t hWndParent, std::int32_t DefColor) {
    require_live("ShowColor");
    std::int32_t result = -1;
    step([&] {
        win::CHOOSECOLOR cc;
        cc.lStructSize = 36;
        cc.hwndOwner = win::HWND(static_cast<std::uint32_t>(hWndParent));
        cc.rgbResult = static_cast<win::COLORREF>(DefColor);
        cc.lpCustColors = custom_colors_.data();
        cc.Flags = 0;
        if (win::ChooseColor(&cc)) result = static_cast<std::int32_t>(cc.rgbResult);
    });
    return result;
}

bool USToolBar::ShowFont(com::Ref<com::Font>& MyFont) {
    require_live("ShowFont");
    bool result = false;
    step([&] {
        if (!MyFont) return;
        win::LOGFONT lf;
        lf.lfWeight = 400;
        lf.lfCharSet = 1;
        lf.lfPitchAndFamily = 16;
        const std::string& name = MyFont->Name();
        // At most 31 bytes fit beside the terminator. The loop below then backs up to a UTF-8
        // character boundary: if a two-byte character sits at bytes 30 and 31, n goes from 31 to
        // 30 and the whole character is dropped.
        std::size_t n = std::min(name.size(), std::size_t(win::LF_FACESIZE - 1));
        while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
        name.copy(lf.lfFaceName, n);
        win::CHOOSEFONT cf;
        cf.lStructSize = 60;
        cf.lpLogFont = &lf;
        // Tenths of a point, rounded as the whole-number conversion rounds (halves to even).
        cf.iPointSize = static_cast<win::INT>(vb::round_half_even(MyFont->Size() * 10));
        cf.Flags = win::CF_SCREENFONTS | win::CF_PRINTERFONTS | win::CF_INITTOLOGFONTSTRUCT | win::CF_EFFECTS |
                   win::CF_LIMITSIZE | win::CF_FORCEFONTEXIST;
        cf.rgbColors = 0;
        cf.nFontType = win::REGULAR_FONTTYPE;
        cf.nSizeMin = 8;
        cf.nSizeMax = 72;
        if (!win::ChooseFont(&cf)) return;
        com::Font& f = *MyFont;
        f.Name(std::string(lf.lfFaceName, ::strnlen(lf.lfFaceName, win::LF_FACESIZE)));
        // The four styles are cleared first because the tests below only ever switch one on.
        f.Bold(false);
        f.Italic(false);
        f.Underline(false);
        f.Strikethrough(false);
        f.Size(cf.iPointSize / 10.0);
        if (lf.lfItalic == 255) f.Italic(true);
        if (lf.lfUnderline == 255) f.Underline(true);
        if (lf.lfWeight == 700) f.Bold(true);
        if (lf.lfStrikeOut == 255) f.Strikethrough(true);
        result = true;
    });
    return result;
}

std::string USToolBar::ShowOpen(const std::string& mFILTER, std::int32_t mFlags, const std::string& mINITDIR,
                                const std::string& mTitle) {
    require_live("ShowOpen");
    std::string result;
    step([&] {
        std::string folder = mINITDIR.empty() ? vb::App().Path() + "/" : mINITDIR;
        // Pairs come NUL-separated; the dialog takes them separated by "|".
        std::string filter = mFILTER.empty() ? std::string("All Files (*.*)|*.*") : mFILTER;
        // NULs must become bars before the trailing ones are trimmed: "Text\0*.txt\0\0" turns into
        // "Text|*.txt||" and then "Text|*.txt".
        std::replace(filter.begin(), filter.end(), '\0', '|');
        while (!filter.empty() && filter.back() == '|') filter.pop_back();
        // The record is reused between calls, so the fields are set again and the previous file
        // name and title are cleared.
        open_record_.hwndOwner = win::HWND{};
        open_record_.lpstrFilter = filter;
        open_record_.lpstrFile.clear();
        open_record_.lpstrFileTitle.clear();
        open_record_.lpstrInitialDir = folder;
        open_record_.lpstrTitle = mTitle.empty() ? vb::App().Title : mTitle;
        open_record_.Flags = static_cast<win::DWORD>(mFlags);
        if (win::GetOpenFileName(&open_record_)) {
            const std::string& f = open_record_.lpstrFile;
            result = f.substr(0, f.find('\0'));
        }
    });
    return result;
}

}  // namespace pelisk

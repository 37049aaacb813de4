#pragma once
// Whether a text is read whole in a label: the lines it takes laid out as the label lays out its
// caption (its font, its width, broken between words) against the lines the label's height
// holds. Measured by the library's own text layout, so it follows the font the program draws.

#include <string>

#include "platform/gdi/text.h"
#include "platform/vb/intrinsics.h"

namespace fintaro::testing {

struct LinhasDoRotulo {
    int precisa = 0;  // the lines the text takes at the label's width
    int cabem = 0;    // the whole lines the label's height holds
    int largura = 0;  // the widest of them, in pixels
    int limite = 0;   // the label's width, in pixels
};

// `legenda` as the label would hold it as its caption ("&&" for an "&").
inline LinhasDoRotulo linhas_no_rotulo(const vb::Label& rotulo, const std::string& legenda) {
    const win::RECT b = rotulo.bounds();
    LinhasDoRotulo out;
    out.limite = b.right - b.left;
    win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    win::HGDIOBJ antes = win::SelectObject(dc, rotulo.Font()->handle());
    win::TEXTMETRIC tm{};
    win::GetTextMetrics(dc, &tm);
    win::RECT r{0, 0, out.limite, 0};
    const win::UINT formato =
        win::DT_CALCRECT | win::DT_WORDBREAK | (rotulo.UseMnemonic() ? 0u : static_cast<win::UINT>(win::DT_NOPREFIX));
    const int altura = legenda.empty() ? 0 : win::DrawText(dc, legenda, -1, &r, formato);
    win::SelectObject(dc, antes);
    win::DeleteDC(dc);
    if (tm.tmHeight <= 0) return out;
    out.precisa = (altura + tm.tmHeight - 1) / tm.tmHeight;
    out.cabem = (b.bottom - b.top) / tm.tmHeight;
    out.largura = legenda.empty() ? 0 : r.right - r.left;
    return out;
}

// The text read whole: no more lines than the label holds, none wider than it.
inline bool cabe_no_rotulo(const vb::Label& rotulo, const std::string& legenda) {
    const LinhasDoRotulo l = linhas_no_rotulo(rotulo, legenda);
    return l.precisa <= l.cabem && l.largura <= l.limite;
}

}  // namespace fintaro::testing

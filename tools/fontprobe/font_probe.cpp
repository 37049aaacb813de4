// font_probe: draws the texts a form shows in the faces the forms ask for, the way every
// program of the build finds its fonts, and writes the pixels as a PPM picture. The test
// beside it runs it from a build folder outside the source tree (another user's build) and
// from the clone's own, and compares the pictures.
//
//   font_probe <picture.ppm>
// Prints where the font configuration came from and the file each face resolved to.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/gdi/font_match.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/text.h"

namespace {

struct Line {
    const char* face;
    int height, weight;
    const char* text;
};

// A form's caption (Segoe UI, as the title bars draw it) and the faces of the forms' controls.
constexpr Line kLines[] = {
    {"Segoe UI", -12, 700, "Fintaro - Lançamentos de receitas e despesas"},
    {"Tahoma", -11, 400, "Conta: Banco do Brasil  Valor: R$ 1.234,56"},
    {"Tahoma", -11, 700, "Salvar  Cancelar  Exportar PDF"},
    {"MS Sans Serif", -11, 400, "Descrição do lançamento"},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: font_probe <picture.ppm>\n");
        return 2;
    }
    using namespace win;
    constexpr int w = 360, line_h = 20;
    const int h = line_h * static_cast<int>(std::size(kLines));
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = CreateCompatibleDC(HDC{});
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dc || !bmp || !bits) return 1;
    HGDIOBJ old = SelectObject(dc, bmp);
    std::memset(bits, 0xFF, static_cast<std::size_t>(w) * h * 4);
    SetBkMode(dc, TRANSPARENT);
    std::printf("configuration: %s\n", font_detail::fonts_conf_path().c_str());
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        const Line& l = kLines[i];
        HFONT f = CreateFont(l.height, 0, 0, 0, l.weight, 0, 0, 0, 0, 0, 0, 0, 0, l.face);
        HGDIOBJ old_font = SelectObject(dc, f);
        RECT r{4, static_cast<LONG>(i) * line_h + 2, w - 4, static_cast<LONG>(i + 1) * line_h};
        DrawText(dc, l.text, -1, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old_font);
        DeleteObject(f);
        const auto& file = font_detail::match_font(l.face, l.weight, false);
        std::printf("%s %d: %s\n", l.face, l.weight, std::filesystem::path(file.path).filename().c_str());
    }
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) return 1;
    std::fprintf(out, "P6\n%d %d\n255\n", w, h);
    const auto* p = static_cast<const unsigned char*>(bits);
    for (int i = 0; i < w * h; ++i) {
        const unsigned char rgb[3] = {p[i * 4 + 2], p[i * 4 + 1], p[i * 4]};
        std::fwrite(rgb, 1, 3, out);
    }
    const bool ok = std::fclose(out) == 0;
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    return ok ? 0 : 1;
}

#include "platform/report/render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/base/locale.h"
#include "platform/chart/chart.h"
#include "platform/gdi/font_match.h"
#include "platform/gdiplus/gdiplus.h"

namespace report {

namespace {

// Faces are kept for the life of the process, as the screens keep theirs.
cairo_font_face_t* face_for(const std::string& family, bool bold, bool italic) {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    static std::map<std::tuple<std::string, bool, bool>, cairo_font_face_t*> faces;
    auto key = std::make_tuple(family, bold, italic);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    cairo_font_face_t* face = nullptr;
    const auto& file = win::font_detail::match_font(family, bold ? 700 : 400, italic);
    FT_Face ft = nullptr;
    if (library && !file.path.empty() && FT_New_Face(library, file.path.c_str(), file.index, &ft) == 0) {
        face = cairo_ft_font_face_create_for_ft_face(ft, 0);
        static const cairo_user_data_key_t owner{};
        cairo_font_face_set_user_data(face, &owner, ft, [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
        unsigned synth = (file.embolden ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (file.oblique ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
        if (synth) cairo_ft_font_face_set_synthesize(face, synth);
    } else {
        face = cairo_toy_font_face_create(family.c_str(), italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                          bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    }
    faces.emplace(key, face);
    return face;
}

using SurfacePtr = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;

SurfacePtr no_surface() { return SurfacePtr(nullptr, cairo_surface_destroy); }

// The surface when cairo could make it, else nothing (a failed surface destroyed): cairo
// answers a size it cannot hold, or memory it cannot get, with a surface in error whose
// data is null.
cairo_surface_t* checked(cairo_surface_t* s) {
    if (s && cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) return s;
    if (s) cairo_surface_destroy(s);
    return nullptr;
}

SurfacePtr load_jpeg(const std::string& path) {
    gdiplus::GdiplusStartupInput in;
    gdiplus::ULONG_PTR token = 0;
    if (gdiplus::GdiplusStartup(&token, &in, nullptr) != gdiplus::Status::Ok) return no_surface();
    SurfacePtr out = no_surface();
    gdiplus::GpImage* img = nullptr;
    if (gdiplus::GdipLoadImageFromFile(path, &img) == gdiplus::Status::Ok && img) {
        std::uint32_t w = 0, h = 0;
        gdiplus::GdipGetImageWidth(img, &w);
        gdiplus::GdipGetImageHeight(img, &h);
        cairo_surface_t* s = nullptr;
        if (w > 0 && h > 0 && w < 20000 && h < 20000)
            s = checked(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h)));
        if (s) {
            cairo_surface_flush(s);
            unsigned char* data = cairo_image_surface_get_data(s);
            int stride = cairo_image_surface_get_stride(s);
            for (std::uint32_t y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
                for (std::uint32_t x = 0; x < w; ++x) {
                    std::uint32_t px = 0;
                    gdiplus::GdipBitmapGetPixel(img, static_cast<int>(x), static_cast<int>(y), &px);
                    row[x] = px;  // premultiplied BGRA in memory: what cairo's ARGB32 holds
                }
            }
            cairo_surface_mark_dirty(s);
            out.reset(s);
        }
        gdiplus::GdipDisposeImage(img);
    }
    gdiplus::GdiplusShutdown(token);
    return out;
}

// Picture files larger than this are not drawn (no report picture comes near it).
constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t(64) << 20;

// The first bytes of a picture file: a regular file of a sane size only (a pipe nobody
// writes to, or a device that never ends, given as a picture draws nothing).
bool picture_signature(const std::string& path, unsigned char (&head)[4]) {
    const int fd = vb::open_regular_file(path, kMaxPictureFileBytes);
    if (fd < 0) return false;
    ssize_t n;
    do n = ::pread(fd, head, sizeof head, 0);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == static_cast<ssize_t>(sizeof head);
}

// cairo's read callback over an open file descriptor.
cairo_status_t read_from_fd(void* closure, unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = ::read(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CAIRO_STATUS_READ_ERROR;
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

SurfacePtr load_picture(const std::string& path) {
    unsigned char head[4];
    if (!picture_signature(path, head)) return no_surface();
    if (std::memcmp(head, "\x89PNG", 4) == 0) {
        // Read through the same checks: the file named may have been replaced meanwhile.
        int fd = vb::open_regular_file(path, kMaxPictureFileBytes);
        if (fd < 0) return no_surface();
        cairo_surface_t* s = checked(cairo_image_surface_create_from_png_stream(read_from_fd, &fd));
        ::close(fd);
        return SurfacePtr(s, cairo_surface_destroy);
    }
    if (head[0] == 0xFF && head[1] == 0xD8) return load_jpeg(path);
    return no_surface();
}

// Pictures drawn on one page or document: each file read once.
struct PictureCache {
    std::map<std::string, SurfacePtr> loaded;
    cairo_surface_t* get(const std::string& path) {
        auto it = loaded.find(path);
        if (it == loaded.end()) it = loaded.emplace(path, load_picture(path)).first;
        return it->second.get();
    }
};

void set_rgb(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, ((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0);
}

// `downsample_dpi` > 0: a picture larger than that resolution at its printed size is
// scaled down first (the PDF then holds the smaller copy).
void draw_picture(cairo_t* cr, const Item& it, cairo_surface_t* src, double downsample_dpi) {
    int iw = cairo_image_surface_get_width(src), ih = cairo_image_surface_get_height(src);
    if (iw <= 0 || ih <= 0 || it.w <= 0 || it.h <= 0) return;
    double scale = std::min(it.w / iw, it.h / ih);  // mm per picture pixel, aspect kept
    double dw = iw * scale, dh = ih * scale;
    double dx = it.x + (it.w - dw) / 2, dy = it.y + (it.h - dh) / 2;
    SurfacePtr smaller = no_surface();
    if (downsample_dpi > 0) {
        int tw = std::max(1, static_cast<int>(std::ceil(dw / 25.4 * downsample_dpi)));
        int th = std::max(1, static_cast<int>(std::ceil(dh / 25.4 * downsample_dpi)));
        cairo_surface_t* s = tw < iw && th < ih ? checked(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th)) : nullptr;
        if (s) {
            cairo_t* c2 = cairo_create(s);
            cairo_scale(c2, static_cast<double>(tw) / iw, static_cast<double>(th) / ih);
            cairo_set_source_surface(c2, src, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(c2), CAIRO_FILTER_GOOD);
            cairo_paint(c2);
            cairo_destroy(c2);
            smaller.reset(s);
            src = s;
            iw = tw;
            ih = th;
            scale = dw / iw;
        }
    }
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    cairo_scale(cr, dw / iw, dh / ih);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
}

// Outlines as the PDF has them: no hinting, so the preview lays text out as the file does.
cairo_font_options_t* text_options() {
    static cairo_font_options_t* const options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        return o;
    }();
    return options;
}

// A character of a scaled font as cairo maps and measures it (user space).
struct GlyphMetrics {
    bool valid = false;  // cairo could map it
    unsigned long index = 0;
    double x_advance = 0;
    bool inked = false;  // cairo leaves glyphs without ink out of a text's extents
    double x_bearing = 0, y_bearing = 0, width = 0, height = 0;
};

// The characters of one scaled font, each asked of cairo once for the whole document: cairo's
// own text-to-glyphs converts and looks up every character of every text anew.
class GlyphTable {
public:
    explicit GlyphTable(cairo_scaled_font_t* font) : font_(cairo_scaled_font_reference(font)) {
        cairo_scaled_font_extents(font_, &extents_);
    }
    ~GlyphTable() { cairo_scaled_font_destroy(font_); }
    GlyphTable(const GlyphTable&) = delete;
    GlyphTable& operator=(const GlyphTable&) = delete;

    cairo_scaled_font_t* font() const { return font_; }
    const cairo_font_extents_t& extents() const { return extents_; }

    // `utf8` is the character's own bytes.
    const GlyphMetrics& glyph(char32_t c, std::string_view utf8) {
        if (c < latin_.size()) {
            if (!latin_known_[c]) {
                latin_[c] = look_up(utf8);
                latin_known_[c] = true;
            }
            return latin_[c];
        }
        auto it = others_.find(c);
        if (it == others_.end()) it = others_.emplace(c, look_up(utf8)).first;
        return it->second;
    }

private:
    GlyphMetrics look_up(std::string_view utf8) const {
        GlyphMetrics m;
        cairo_glyph_t* glyphs = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font_, 0, 0, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &count,
                                             nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
            return m;
        if (count == 1) {
            cairo_text_extents_t te;
            cairo_scaled_font_glyph_extents(font_, glyphs, 1, &te);
            m.valid = true;
            m.index = glyphs[0].index;
            m.x_advance = te.x_advance;
            m.inked = te.width != 0 || te.height != 0;
            m.x_bearing = te.x_bearing;
            m.y_bearing = te.y_bearing;
            m.width = te.width;
            m.height = te.height;
        }
        cairo_glyph_free(glyphs);
        return m;
    }

    cairo_scaled_font_t* font_;
    cairo_font_extents_t extents_{};
    std::array<GlyphMetrics, 256> latin_{};
    std::array<bool, 256> latin_known_{};
    std::unordered_map<char32_t, GlyphMetrics> others_;
};

// What drawing one document or page keeps: each picture file read once, each face and size's
// glyph table made once.
struct DrawCache {
    // The face of the texts before, kept: most texts of a page are in the same one.
    cairo_font_face_t* face(const Item& it) {
        if (!last_face || it.face != last_family || it.bold != last_bold || it.italic != last_italic) {
            last_face = face_for(it.face, it.bold, it.italic);
            last_family = it.face;
            last_bold = it.bold;
            last_italic = it.italic;
        }
        return last_face;
    }
    cairo_font_face_t* last_face = nullptr;
    std::string last_family;
    bool last_bold = false, last_italic = false;

    PictureCache pictures;
    std::map<std::pair<cairo_font_face_t*, double>, std::unique_ptr<GlyphTable>> fonts;
    std::vector<cairo_glyph_t> glyphs;  // of the text being drawn

    GlyphTable& font(cairo_t* cr, cairo_font_face_t* face, double size) {
        auto& t = fonts[{face, size}];
        if (!t) {
            // The scaled font the context makes of them (its font left as it was).
            cairo_save(cr);
            cairo_set_font_options(cr, text_options());
            cairo_set_font_face(cr, face);
            cairo_set_font_size(cr, size);
            t = std::make_unique<GlyphTable>(cairo_get_scaled_font(cr));
            cairo_restore(cr);
        }
        return *t;
    }
};

// The length of the UTF-8 sequence at `s` and its character, or 0 for what cairo's own
// conversion is left to judge (a malformed, overlong or out-of-range sequence, a NUL).
std::size_t next_character(std::string_view s, std::size_t i, char32_t& c) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char lead = b(0);
    if (lead == 0) return 0;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    const std::size_t n = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    c = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b(k) & 0x3F);
    }
    const char32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return n;
}

// The glyphs of `text` laid from x = 0 as cairo's text-to-glyphs lays them, appended to
// `out`, with their extents as cairo's glyph extents give them. False when cairo would draw
// nothing of the text.
bool glyphs_of(GlyphTable& font, std::string_view text, std::vector<cairo_glyph_t>& out, cairo_text_extents_t& te) {
    const std::size_t start = out.size();
    double x = 0, min_x = 0, max_x = 0, min_y = 0, max_y = 0;
    bool visible = false;
    const GlyphMetrics* last = nullptr;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = next_character(text, i, c);
        if (n == 0) {
            // Left to cairo as a whole, as it was before.
            out.resize(start);
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font.font(), 0, 0, text.data(), static_cast<int>(text.size()), &glyphs,
                                                 &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
                return false;
            cairo_scaled_font_glyph_extents(font.font(), glyphs, count, &te);
            out.insert(out.end(), glyphs, glyphs + count);
            cairo_glyph_free(glyphs);
            return true;
        }
        const GlyphMetrics& g = font.glyph(c, text.substr(i, n));
        if (!g.valid) {
            out.resize(start);
            return false;
        }
        out.push_back(cairo_glyph_t{g.index, x, 0});
        if (g.inked) {
            const double left = g.x_bearing + x, right = left + g.width, top = g.y_bearing, bottom = top + g.height;
            if (!visible) {
                visible = true;
                min_x = left, max_x = right, min_y = top, max_y = bottom;
            } else {
                min_x = std::min(min_x, left), max_x = std::max(max_x, right);
                min_y = std::min(min_y, top), max_y = std::max(max_y, bottom);
            }
        }
        x += g.x_advance;
        last = &g;
        i += n;
    }
    te = cairo_text_extents_t{};
    if (visible) te = {min_x, min_y, max_x - min_x, max_y - min_y, 0, 0};
    if (last) te.x_advance = out.back().x + last->x_advance - out[start].x;
    return true;
}

// The face, size and colour the context is set to, and the glyphs of the texts waiting to be
// shown in one call (one text operator in a PDF file).
struct Pen {
    cairo_font_face_t* face = nullptr;
    double size = -1;
    Rgb colour = -2;
    std::vector<cairo_glyph_t> pending;
};

void flush(cairo_t* cr, Pen& pen) {
    if (pen.pending.empty()) return;
    cairo_show_glyphs(cr, pen.pending.data(), static_cast<int>(pen.pending.size()));
    pen.pending.clear();
}

// Where a text of these extents starts in its box, as its alignment puts it.
double start_of(const Item& it, const cairo_text_extents_t& te) {
    if (it.align == Align::Right) return it.x + it.w - te.x_advance;
    if (it.align == Align::Center) return it.x + (it.w - te.x_advance) / 2;
    return it.x;
}

double baseline_of(const Item& it, const cairo_font_extents_t& fe) {
    return it.y + (it.h - (fe.ascent + fe.descent)) / 2 + fe.ascent;
}

bool ink_inside(const Item& it, double x, double baseline, const cairo_text_extents_t& te) {
    return x + te.x_bearing >= it.x - 1e-6 && x + te.x_bearing + te.width <= it.x + it.w + 1e-6 &&
           baseline + te.y_bearing >= it.y - 1e-6 && baseline + te.y_bearing + te.height <= it.y + it.h + 1e-6;
}

// A number or a date as formats write them: digits with signs, separators, brackets, per
// cent, blanks and the regional currency symbol, and nothing else.
bool holds_number(std::string_view s) {
    const std::string& currency = vb::current_locale().currency_symbol;
    bool digit = false;
    for (std::size_t i = 0; i < s.size();) {
        if (!currency.empty() && s.substr(i, currency.size()) == currency) {
            i += currency.size();
            continue;
        }
        if (s.substr(i, 2) == "\xC2\xA0") {  // a blank that does not break
            i += 2;
            continue;
        }
        const char c = s[i++];
        if (c >= '0' && c <= '9') digit = true;
        else if (std::string_view(" +-.,/:()%").find(c) == std::string_view::npos) return false;
    }
    return digit;
}

// The size at which a number too large for its box fits it, in the same face: every size's
// outlines are the same outlines scaled (no hinting), so the ink shrinks with the size. Its
// ink and its advance both keep within the box's width (so a right-aligned amount still ends
// where the column's others end), its ink within the box's height around the line's middle.
double fitting_size(const Item& it, double size, const cairo_font_extents_t& fe, const cairo_text_extents_t& te) {
    double f = 1;
    const double left = std::min(0.0, te.x_bearing), right = std::max(te.x_advance, te.x_bearing + te.width);
    if (right - left > 0) f = std::min(f, it.w / (right - left));
    const double middle = (fe.ascent - fe.descent) / 2;  // the baseline below the box's middle
    const double reach = std::max(std::abs(middle + te.y_bearing), std::abs(middle + te.y_bearing + te.height));
    if (te.height > 0 && reach > 0) f = std::min(f, it.h / 2 / reach);
    return size * f;
}

// Where a number that runs out of its box starts once drawn smaller: as its alignment puts
// it, moved in by its ink where that sticks out of its advance.
double start_of_fitted(const Item& it, const cairo_text_extents_t& te) {
    const double left = std::min(0.0, te.x_bearing), right = std::max(te.x_advance, te.x_bearing + te.width);
    if (it.align == Align::Right) return it.x + it.w - right;
    if (it.align == Align::Center) return it.x + (it.w - (right - left)) / 2 - left;
    return it.x - left;
}

// A text that is cut at its box never shows part of a number: where an edge of the box falls
// inside a run of digits (with the separators between them), the cut moves to leave the run
// out whole. [left, right] is the part of the page the text shows in.
void keep_numbers_whole(GlyphTable& font, std::string_view text, const std::vector<cairo_glyph_t>& glyphs, double& left,
                        double& right) {
    struct Char {
        char32_t c = 0;
        double start = 0, end = 0;        // its place on the line: origin and advance
        double ink_left = 0, ink_right = 0;
        bool inked = false;
    };
    std::vector<Char> chars;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = 0;
        const std::size_t n = next_character(text, i, c);
        if (n == 0) return;  // cairo converted the text itself: no character to glyph map
        const GlyphMetrics& g = font.glyph(c, text.substr(i, n));
        if (chars.size() >= glyphs.size()) return;
        const double x = glyphs[chars.size()].x;
        chars.push_back({c, x, x + g.x_advance, x + g.x_bearing, x + g.x_bearing + g.width, g.inked});
        i += n;
    }
    if (chars.size() != glyphs.size()) return;
    const auto digit = [&](std::size_t k) { return k < chars.size() && chars[k].c >= '0' && chars[k].c <= '9'; };
    const auto in_number = [&](std::size_t k) {
        if (digit(k)) return true;
        const char32_t c = chars[k].c;
        return (c == '.' || c == ',' || c == '/' || c == ':' || c == '-') && k > 0 && digit(k - 1) && digit(k + 1);
    };
    for (std::size_t k = 0; k < chars.size();) {
        if (!in_number(k)) {
            ++k;
            continue;
        }
        std::size_t end = k;
        double ink_left = 0, ink_right = 0;
        bool inked = false;
        for (; end < chars.size() && in_number(end); ++end) {
            if (!chars[end].inked) continue;
            ink_left = inked ? std::min(ink_left, chars[end].ink_left) : chars[end].ink_left;
            ink_right = inked ? std::max(ink_right, chars[end].ink_right) : chars[end].ink_right;
            inked = true;
        }
        if (inked && ink_left < right && ink_right > left) {
            if (ink_right > right + 1e-6) right = std::min(right, chars[k].start);
            if (ink_left < left - 1e-6) left = std::max(left, chars[end - 1].end);
        }
        k = end;
    }
}

void draw_text(cairo_t* cr, const Item& it, std::string_view text, DrawCache& cache, Pen& pen) {
    if (text.empty()) return;
    cairo_font_face_t* face = cache.face(it);
    double size = it.size * 25.4 / 72.0;
    GlyphTable* font = &cache.font(cr, face, size);
    std::vector<cairo_glyph_t>& glyphs = cache.glyphs;
    glyphs.clear();
    cairo_text_extents_t te;
    if (!glyphs_of(*font, text, glyphs, te)) return;
    double x = start_of(it, te);
    double baseline = baseline_of(it, font->extents());
    bool fits = ink_inside(it, x, baseline, te);
    bool past_the_edge = false;  // a number drawn whole past a box too thin for it
    // A number is never cut: one that runs out of its box is drawn smaller instead (a cut
    // amount reads as another amount). Sizes go by tenths of a point, so the amounts of a
    // long report share a few fonts; a few steps make up for the rounding of glyph metrics.
    if (!fits && it.w > 0 && it.h > 0 && holds_number(text)) {
        constexpr double step_mm = 0.1 * 25.4 / 72.0;
        const double first = std::floor(fitting_size(it, size, font->extents(), te) / step_mm);
        for (int step = 0; step < 8 && first - step > 0; ++step) {
            const double smaller = (first - step) * step_mm;
            GlyphTable& f = cache.font(cr, face, smaller);
            glyphs.clear();
            cairo_text_extents_t e;
            if (!glyphs_of(f, text, glyphs, e)) return;
            const double sx = start_of_fitted(it, e), sb = baseline_of(it, f.extents());
            if (!ink_inside(it, sx, sb, e)) continue;
            font = &f, size = smaller, te = e, x = sx, baseline = sb, fits = true;
            break;
        }
        if (!fits) {
            // A box too thin or too low even for the smallest step holds nothing legible, and
            // a cut there would still show a sliver of a digit. The number is drawn whole at
            // the smallest step where a fitted one stands, a hair past the box's edge: the
            // page holds it whole and true for whoever zooms in or copies it, and it covers
            // no figure of a neighbouring box, as a mark large enough to see would.
            GlyphTable& f = cache.font(cr, face, step_mm);
            glyphs.clear();
            if (!glyphs_of(f, text, glyphs, te)) return;
            font = &f, size = step_mm, x = start_of_fitted(it, te), baseline = baseline_of(it, f.extents());
            past_the_edge = true;
        }
    }
    if (face != pen.face || size != pen.size) {
        flush(cr, pen);
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        pen.face = face;
        pen.size = size;
    }
    for (cairo_glyph_t& g : glyphs) {
        g.x += x;
        g.y += baseline;
    }
    if (pen.colour != it.color) {
        flush(cr, pen);
        set_rgb(cr, it.color);
        pen.colour = it.color;
    }
    // Only a text that runs out of its box is clipped to it (a clip costs every page of a
    // PDF file operators of its own). It is shown on its own, as the texts after it: where a
    // text starts a run, the file places it exactly, and a text extraction reads the file's
    // places (a text joined to the run before it is placed to a thousandth of an em, and
    // pdftotext then orders the page's blocks otherwise).
    if (fits || past_the_edge) {
        pen.pending.insert(pen.pending.end(), glyphs.begin(), glyphs.end());
        return;
    }
    double left = it.x, right = it.x + it.w;
    keep_numbers_whole(*font, text, glyphs, left, right);
    flush(cr, pen);
    cairo_save(cr);
    cairo_rectangle(cr, left, it.y, std::max(0.0, right - left), it.h);
    cairo_clip(cr);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
}

// A chart is drawn by the chart's own drawing, as the screens show it, at twice the screen's 96
// dots per inch (its text twice as large in pixels, so the same size on paper), then placed as a
// picture into its box.
void draw_chart(cairo_t* cr, const Item& it, double downsample_dpi) {
    constexpr double kPixelsPerMm = 2 * 96.0 / 25.4;
    const int w = static_cast<int>(std::lround(it.w * kPixelsPerMm)), h = static_cast<int>(std::lround(it.h * kPixelsPerMm));
    if (w <= 0 || h <= 0 || static_cast<std::int64_t>(w) * h > kMaxPageImagePixels) return;
    chart::Chart c = *it.chart;
    c.size *= 2;
    std::vector<std::uint32_t> pixels = chart::render(c, w, h);
    if (pixels.empty()) return;
    // A surface of its own memory: a PDF surface may keep the picture until its page is written.
    SurfacePtr s(checked(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)), cairo_surface_destroy);
    if (!s) return;
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < h; ++y)
        std::memcpy(data + static_cast<std::size_t>(y) * stride, pixels.data() + static_cast<std::size_t>(y) * w,
                    static_cast<std::size_t>(w) * 4);
    cairo_surface_mark_dirty(s.get());
    draw_picture(cr, it, s.get(), downsample_dpi);
}

void draw_other(cairo_t* cr, const Item& it, PictureCache& pictures, double downsample_dpi) {
    switch (it.kind) {
        case ObjectKind::Text: break;
        case ObjectKind::Line:
            if (it.width > 0) {
                set_rgb(cr, it.color);
                cairo_set_line_width(cr, it.width);
                cairo_move_to(cr, it.x, it.y);
                cairo_line_to(cr, it.x + it.w, it.y + it.h);
                cairo_stroke(cr);
            }
            break;
        case ObjectKind::Box:
            cairo_rectangle(cr, it.x, it.y, it.w, it.h);
            if (it.fill >= 0) {
                set_rgb(cr, it.fill);
                cairo_fill_preserve(cr);
            }
            if (it.width > 0) {
                set_rgb(cr, it.color);
                cairo_set_line_width(cr, it.width);
                cairo_stroke(cr);
            } else {
                cairo_new_path(cr);
            }
            break;
        case ObjectKind::Picture:
            if (!it.file.empty())
                if (cairo_surface_t* s = pictures.get(it.file)) draw_picture(cr, it, s, downsample_dpi);
            break;
        case ObjectKind::Chart:
            if (it.chart) draw_chart(cr, it, downsample_dpi);
            break;
    }
}

void draw_items(cairo_t* cr, const Document& doc, std::size_t page_index, DrawCache& cache, double downsample_dpi) {
    if (page_index >= doc.pages.size()) return;
    cairo_set_font_options(cr, text_options());
    Pen pen;
    std::string filled;
    for (const Item& it : doc.pages[page_index].items) {
        if (it.kind == ObjectKind::Text) {
            std::string_view text = it.text;
            if (text.find_first_of("\x01\x02") != std::string_view::npos) text = filled = doc.text(it, page_index);
            draw_text(cr, it, text, cache, pen);
            continue;
        }
        flush(cr, pen);
        pen.colour = -2;  // lines, boxes and pictures set their own source
        draw_other(cr, it, cache.pictures, downsample_dpi);
    }
    flush(cr, pen);
}

// cairo hands its writer a few dozen bytes at a time (each object header, each page's
// pieces): they go to the file in blocks, not one system call each.
struct BufferedFile {
    static constexpr std::size_t kBlock = 64 * 1024;
    vb::AtomicFile& file;
    std::string pending;
    int error = 0;  // why a write failed (cairo runs on after it, and errno with it)

    bool flush() {
        const bool ok = pending.empty() || file.write(pending);
        if (!ok && !error) error = errno;
        pending.clear();
        return ok;
    }
};

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* f = static_cast<BufferedFile*>(closure);
    f->pending.append(reinterpret_cast<const char*>(data), length);
    if (f->pending.size() >= BufferedFile::kBlock && !f->flush()) return CAIRO_STATUS_WRITE_ERROR;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t write_to_string(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Draws every page onto a PDF surface writing through `write`; the surface's status.
cairo_status_t emit_pdf(const Document& doc, const PdfOptions& o, cairo_write_func_t write, void* closure) {
    const double w = doc.page_width * kPointsPerMm, h = doc.page_height * kPointsPerMm;
    cairo_surface_t* s = cairo_pdf_surface_create_for_stream(write, closure, w, h);
    if (o.optimise_for_printing) cairo_pdf_surface_restrict_to_version(s, CAIRO_PDF_VERSION_1_4);
    if (!doc.title.empty()) cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_TITLE, doc.title.c_str());
    cairo_pdf_surface_set_metadata(s, CAIRO_PDF_METADATA_CREATOR, "Fintaro");
    cairo_t* cr = cairo_create(s);
    DrawCache cache;
    for (std::size_t p = 0; p < std::max<std::size_t>(doc.pages.size(), 1); ++p) {
        cairo_save(cr);
        cairo_scale(cr, kPointsPerMm, kPointsPerMm);
        draw_items(cr, doc, p, cache, o.compress ? 150.0 : 0.0);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(s);
    if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(s);
    cairo_surface_destroy(s);
    return st;
}

}  // namespace

namespace {

void draw_page_with(cairo_t* cr, const Document& doc, std::size_t page_index, DrawCache& cache) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, doc.page_width, doc.page_height);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    draw_items(cr, doc, page_index, cache, 0);
    cairo_restore(cr);
}

// cairo's image surfaces hold at most 32,767 pixels a side: a page is drawn in tiles of this
// size straight into its image.
constexpr int kTile = 4096;

std::int64_t pixels_for(double mm, double pixels_per_mm) {
    const double px = std::round(mm * pixels_per_mm);
    return px < 1 ? 1 : px > 1e12 ? std::int64_t(1e12) : static_cast<std::int64_t>(px);
}

}  // namespace

void draw_page(cairo_t* cr, const Document& doc, std::size_t page_index) {
    DrawCache cache;
    draw_page_with(cr, doc, page_index, cache);
}

bool page_fits(const Document& doc, double pixels_per_mm) {
    const std::int64_t w = pixels_for(doc.page_width, pixels_per_mm), h = pixels_for(doc.page_height, pixels_per_mm);
    return w <= kMaxPageImageSide && h <= kMaxPageImageSide && w * h <= kMaxPageImagePixels;
}

void check_page_fits(const Document& doc, double pixels_per_mm) {
    if (page_fits(doc, pixels_per_mm)) return;
    const auto mm = [](double v) { return std::to_string(static_cast<long long>(std::lround(v))); };
    template_error(doc.template_file, doc.page_line,
                   "página de " + mm(doc.page_width) + " x " + mm(doc.page_height) +
                       " mm grande demais para ser mostrada nesta escala");
}

PageImage render_page(const Document& doc, std::size_t page_index, double pixels_per_mm) {
    check_page_fits(doc, pixels_per_mm);
    PageImage img;
    img.width = static_cast<int>(pixels_for(doc.page_width, pixels_per_mm));
    img.height = static_cast<int>(pixels_for(doc.page_height, pixels_per_mm));
    try {
        img.pixels.assign(static_cast<std::size_t>(img.width) * img.height, 0);
    } catch (const std::bad_alloc&) {
        vb::raise(vb::ErrorNumber::OutOfMemory, "report");
    }
    const int stride = img.width * 4;
    DrawCache cache;
    for (int ty = 0; ty < img.height; ty += kTile) {
        for (int tx = 0; tx < img.width; tx += kTile) {
            const int tw = std::min(kTile, img.width - tx), th = std::min(kTile, img.height - ty);
            auto* data = reinterpret_cast<unsigned char*>(&img.pixels[static_cast<std::size_t>(ty) * img.width + tx]);
            cairo_surface_t* s = checked(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, tw, th, stride));
            if (!s) vb::raise(vb::ErrorNumber::OutOfMemory, "report");
            cairo_t* cr = cairo_create(s);
            const cairo_status_t st = cairo_status(cr);
            if (st == CAIRO_STATUS_SUCCESS) {
                cairo_translate(cr, -tx, -ty);
                cairo_scale(cr, pixels_per_mm, pixels_per_mm);
                draw_page_with(cr, doc, page_index, cache);
            }
            cairo_destroy(cr);
            cairo_surface_flush(s);
            cairo_surface_destroy(s);
            if (st != CAIRO_STATUS_SUCCESS) vb::raise(vb::ErrorNumber::OutOfMemory, "report");
        }
    }
    return img;
}

bool write_pdf(const Document& doc, const std::string& path, const PdfOptions& options, std::string* error) {
    // A file-size limit must make the write fail (and the temporary file go), not end the
    // process with the temporary file left behind.
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    vb::AtomicFile f;
    bool ok = f.open(path, 0644);
    int err = errno;
    if (ok) {
        BufferedFile out{f, {}};
        out.pending.reserve(BufferedFile::kBlock + 4096);
        cairo_status_t st = emit_pdf(doc, options, write_to_file, &out);
        if (st == CAIRO_STATUS_SUCCESS && !out.flush()) st = CAIRO_STATUS_WRITE_ERROR;
        err = out.error ? out.error : errno;
        if (st != CAIRO_STATUS_SUCCESS) {
            if (error) *error = cairo_status_to_string(st);
            f.discard();
            ok = false;
        } else {
            ok = f.commit();
            err = errno;
        }
    }
    sigaction(SIGXFSZ, &old, nullptr);
    if (!ok && error && error->empty()) *error = std::strerror(err);
    errno = err;
    return ok;
}

std::string pdf_bytes(const Document& doc, const PdfOptions& options) {
    std::string out;
    emit_pdf(doc, options, write_to_string, &out);
    return out;
}

}  // namespace report

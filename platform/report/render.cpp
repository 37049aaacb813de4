#include "platform/report/render.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/file_io.h"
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

// What the context is set to, so that a run of texts in one face and colour sets them once,
// and the glyphs of that run, shown in one call (one text operator in a PDF file).
struct TextState {
    cairo_font_face_t* face = nullptr;
    double size = -1;
    Rgb colour = -2;
    cairo_font_extents_t extents{};
    cairo_scaled_font_t* scaled = nullptr;
    std::vector<cairo_glyph_t> pending;
};

void flush(cairo_t* cr, TextState& st) {
    if (st.pending.empty()) return;
    cairo_show_glyphs(cr, st.pending.data(), static_cast<int>(st.pending.size()));
    st.pending.clear();
}

void draw_text(cairo_t* cr, const Item& it, const std::string& text, TextState& st) {
    if (text.empty()) return;
    cairo_font_face_t* face = face_for(it.face, it.bold, it.italic);
    const double size = it.size * 25.4 / 72.0;
    if (face != st.face || size != st.size) {
        flush(cr, st);
        if (!st.face) {
            // Outlines as the PDF has them: no hinting, so the preview lays text out as the
            // file does.
            static cairo_font_options_t* const options = [] {
                cairo_font_options_t* o = cairo_font_options_create();
                cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
                cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
                cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
                return o;
            }();
            cairo_set_font_options(cr, options);
        }
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        cairo_font_extents(cr, &st.extents);
        st.scaled = cairo_get_scaled_font(cr);
        st.face = face;
        st.size = size;
    }
    const cairo_font_extents_t& fe = st.extents;
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(st.scaled, 0, 0, text.data(), static_cast<int>(text.size()), &glyphs, &count,
                                         nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(st.scaled, glyphs, count, &te);
    double x = it.x;
    if (it.align == Align::Right) x = it.x + it.w - te.x_advance;
    else if (it.align == Align::Center) x = it.x + (it.w - te.x_advance) / 2;
    double baseline = it.y + (it.h - (fe.ascent + fe.descent)) / 2 + fe.ascent;
    for (int i = 0; i < count; ++i) {
        glyphs[i].x += x;
        glyphs[i].y += baseline;
    }
    // Only a text that runs out of its box is clipped to it (a clip costs every page of a
    // PDF file operators of its own).
    const bool fits = x + te.x_bearing >= it.x - 1e-6 && x + te.x_bearing + te.width <= it.x + it.w + 1e-6 &&
                      baseline + te.y_bearing >= it.y - 1e-6 && baseline + te.y_bearing + te.height <= it.y + it.h + 1e-6;
    if (st.colour != it.color) {
        flush(cr, st);
        set_rgb(cr, it.color);
        st.colour = it.color;
    }
    if (fits) {
        st.pending.insert(st.pending.end(), glyphs, glyphs + count);
    } else {
        flush(cr, st);
        cairo_save(cr);
        cairo_rectangle(cr, it.x, it.y, it.w, it.h);
        cairo_clip(cr);
        cairo_show_glyphs(cr, glyphs, count);
        cairo_restore(cr);
    }
    cairo_glyph_free(glyphs);
}

void draw_items(cairo_t* cr, const Document& doc, std::size_t page_index, PictureCache& pictures, double downsample_dpi) {
    if (page_index >= doc.pages.size()) return;
    TextState st;
    for (const Item& it : doc.pages[page_index].items) {
        if (it.kind != ObjectKind::Text) {
            flush(cr, st);
            st.colour = -2;  // lines, boxes and pictures set their own source
        }
        switch (it.kind) {
            case ObjectKind::Text: draw_text(cr, it, doc.text(it, page_index), st); break;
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
        }
    }
    flush(cr, st);
}

cairo_status_t write_to_file(void* closure, const unsigned char* data, unsigned int length) {
    auto* f = static_cast<vb::AtomicFile*>(closure);
    return f->write(std::string_view(reinterpret_cast<const char*>(data), length)) ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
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
    PictureCache pictures;
    for (std::size_t p = 0; p < std::max<std::size_t>(doc.pages.size(), 1); ++p) {
        cairo_save(cr);
        cairo_scale(cr, kPointsPerMm, kPointsPerMm);
        draw_items(cr, doc, p, pictures, o.compress ? 150.0 : 0.0);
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

void draw_page_with(cairo_t* cr, const Document& doc, std::size_t page_index, PictureCache& pictures) {
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, doc.page_width, doc.page_height);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
    draw_items(cr, doc, page_index, pictures, 0);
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
    PictureCache pictures;
    draw_page_with(cr, doc, page_index, pictures);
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
    PictureCache pictures;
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
                draw_page_with(cr, doc, page_index, pictures);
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
        cairo_status_t st = emit_pdf(doc, options, write_to_file, &f);
        err = errno;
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

// USFlexGrid: fonts and text measuring, the metrics pass, column sizing and the geometry
// that painting, hit testing, scrolling and editing share.
#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/foundation/guarded.h"
#include "platform/base/format.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/gdi/text.h"

namespace pelisk {

using namespace grid;

namespace {

// Halves go to the even neighbour under the default rounding mode, as in Visual Basic's own
// conversions: 2.5 gives 2 and 3.5 gives 4. The value must fit 32 bits.
std::int32_t nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// One memory DC for measuring text, whatever window the grid has.
win::HDC measuring_dc() {
    // Created on the first call and kept for the life of the program. Because everyone shares it,
    // each user must select the previous font back before another one measures.
    static win::HDC dc = win::CreateCompatibleDC(win::HDC{});
    return dc;
}

}  // namespace

// ---- fonts -----------------------------------------------------------------------------------

win::HFONT USFlexGrid::cell_font(const std::string& face, std::int16_t flags) {
    // Masks out flags that do not change the font, such as word wrap, so that cells differing only
    // in those share one entry.
    const std::int16_t styles = flags & (grid::CellBold | grid::CellItalic | grid::CellUnderline | grid::CellStrikethrough);
    // The separator keeps face and style number apart: without it, a face ending in a digit could
    // yield the key of another face. An empty face stands for the grid's own. Size and charset are
    // not in the key, so entries are valid only as long as font_ keeps both.
    std::string key = face;
    key += '\x01';
    key += std::to_string(styles);
    auto it = font_cache_.find(key);
    if (it == font_cache_.end()) {
        const double size = font_ ? font_->Size() : 8.25;
        auto f = com::make_ref<com::Font>(face.empty() && font_ ? font_->Name() : face, size, (styles & grid::CellBold) != 0,
                                          (styles & grid::CellItalic) != 0);
        if (font_) f->Charset(font_->Charset());
        f->Underline((styles & grid::CellUnderline) != 0);
        f->Strikethrough((styles & grid::CellStrikethrough) != 0);
        it = font_cache_.emplace(std::move(key), f).first;
    }
    // The cached object owns the handle. Callers select it but must not delete it, and it is good
    // for as long as the entry stays in font_cache_.
    return it->second->handle();
}

win::HFONT USFlexGrid::base_font() {
    // A grid without a font gets the default one here and keeps it, so later calls of cell_font
    // take name, size and charset from it too.
    if (!font_) font_ = com::Font::default_font();
    return font_->handle();
}

win::HFONT USFlexGrid::header_font() { return font_header_ ? font_header_->handle() : base_font(); }

std::int32_t USFlexGrid::measure_height(const std::string& text, win::HFONT font) {
    win::HDC dc = measuring_dc();
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::SIZE sz{};
    win::GetTextExtentPoint32(dc, text, &sz);
    // The old font goes back because the DC outlives this call, and GDI does not let go of a font
    // that is still selected somewhere.
    win::SelectObject(dc, old);
    return sz.cy;
}

// The rectangle starts empty, DrawTextAuto sets it to the extent of the text, and the width is
// read back from it. Used for headings, totals and cell texts, so their widths are comparable.
std::int32_t USFlexGrid::measure_width(const std::string& text, win::HFONT font) {
    win::HDC dc = measuring_dc();
    win::HGDIOBJ old = win::SelectObject(dc, font);
    win::RECT r{0, 0, 0, 0};
    DrawTextAuto(dc, text, -1, r, 0x400 | 0x800 | 0x20);
    win::SelectObject(dc, old);
    return r.right - r.left;
}

std::int32_t USFlexGrid::text_height_of(const std::string& sample) { return measure_height(sample, base_font()); }

std::string USFlexGrid::wrap_heading(const std::string& text, int width, int lines) {
    // The header font is looked up once. WrapText then calls back for each piece it wants to try,
    // and every piece is measured in that same font.
    win::HFONT f = header_font();
    return WrapText(text, width, lines, [&](std::string_view s) { return measure_width(std::string(s), f); });
}

float USFlexGrid::scale_width() const {
    win::RECT rc{};
    // In pixels. A client rectangle starts at 0, so its right edge is the width. Without a window
    // the result is 0.
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    return static_cast<float>(rc.right);
}

float USFlexGrid::scale_height() const {
    win::RECT rc{};
    if (hWnd()) win::GetClientRect(hWnd(), &rc);
    return static_cast<float>(rc.bottom);
}

// ---- metrics ---------------------------------------------------------------------------------

void USFlexGrid::RecalcMetrics() {
    step([&] {
        // The height of the previous pass, kept because default_row_height_ is assigned again only
        // near the end.
        const std::int32_t before = default_row_height_;
        std::int32_t a_height = 0;
        step([&] { a_height = measure_height("A", base_font()); });
        // The height the pass arrives at, computed from the settings alone so that the pass
        // gives the same numbers however often it runs.
        auto derived = [&](std::int32_t header_height) {
            // min_row_height_ is in twips, the result in pixels. 300 twips are 20 pixels; with
            // header text no taller than that and a vertical offset of 4, the row gets 20 + 8 + 2
            // = 30. With 15 twips, 1 pixel, and an offset of 5, a header text of 13 decides: 13 +
            // 10 + 2 = 25.
            std::int32_t h = min_row_height_ > 0 ? nearest(min_row_height_ / static_cast<double>(vb::twips_per_pixel))
                                                 : a_height;
            if (h < header_height) h = header_height;
            return h + 2 * min_vertical_offset_ + 2;
        };
        // The check box is sized before the new row height is known, so it goes by the height of
        // the last pass, or in the first pass by a derived one.
        std::int32_t reference = before > 0 ? before : derived(measure_height("ABCDWXYZ", header_font()));
        // A reference height of 17 or more gives a box of 16 pixels; below that it is 4 less than
        // the height, so 14 gives 10.
        check_box_size_ = reference > 16 ? 16 : reference - 4;
        if (row_check_boxes_) {
            text_indent_ = check_box_size_ + 2;
        } else {
            check_indent_ = 0;
            text_indent_ = 3;
        }
        // Check box and row image positions are taken before the indent is widened for images
        // below. Moved after that loop, they would shift by the width of the image.
        check_indent_ = text_indent_;
        row_image_left_ = text_indent_;
        if (!image_list_) {
            has_image_list_ = false;
        } else {
            has_image_list_ = true;
            step([&] {
                image_height_ = com::call(*image_list_, "imageHeight").to_int32();
                image_width_ = com::call(*image_list_, "imageWidth").to_int32();
            });
            // One row with an image is enough to indent the text of all rows, so the loop stops at
            // the first. With no check boxes and images 16 pixels wide the indent goes from 3 to 3
            // + 16 + 2 = 21.
            for (std::int32_t r = 0; r <= last_row_; ++r) {
                if (rows_[static_cast<std::size_t>(r)].Image != 0) {
                    text_indent_ += image_width_ + 2;
                    break;
                }
            }
        }
        // Has to follow the image loop, so that it covers check box and image. ColumnRect takes a
        // value above 3, the bare indent, to mean that the first column has markers.
        row_marker_width_ = text_indent_;
        header_text_height_ = measure_height("ABCDWXYZ", header_font());
        // Needed by CalcHeaderHeight on the next line. A grid without caption text has no band,
        // whatever height is set.
        caption_band_height_ = caption_.empty() ? 0 : caption_height_;
        rows_top_ = CalcHeaderHeight();
        // Derived from the settings and the header text just measured, not from the old height, so
        // rows do not grow from pass to pass.
        default_row_height_ = derived(header_text_height_);
        text_draw_flags_ = display_ellipsis_ ? 0x40000 : 0;
    });
}

std::int32_t USFlexGrid::CalcHeaderHeight() {
    step([&] { UpdateScrollBars(true); });
    // Without headers the rows start right below the caption band, or at 0 if that is empty too.
    if (!show_column_headers_) return caption_band_height_;
    const double th = measure_height("ABCDWXYZ", header_font());
    const double lines = column_header_lines_;
    // With text 13 pixels high, 3 lines and no caption, small headers take 3 * 13 / 3 + 13 = 26
    // pixels and normal ones 3 * 13 + 13 = 52. The operands are doubles, so the division by 3
    // loses nothing before the final rounding.
    if (column_header_small_) return nearest(lines * th / 3 + th + caption_band_height_);
    return nearest(lines * th + th + caption_band_height_);
}

void USFlexGrid::ColumnsForceFit() {
    // Turning Redraw on below may paint, and a paint runs waiting messages, one of which may close
    // the form. This reference keeps the object in existence until the method has returned.
    const auto keep = com::hold(this);
    require_live("ColumnsForceFit");
    step([&] {
        if (Cols() < 1) return;
        // Summed wider than 32 bits: many wide columns add up past a Long.
        double total = 0;
        for (std::int32_t i = 0; i < Cols(); ++i)
            if (columns_[static_cast<std::size_t>(i)].Visible) total = vb::round_half_even(total + ColWidth(i));
        // No column shown, or all of them without width: leaving here avoids a division by zero
        // and does not touch the repaint switch.
        if (total < 1) return;
        // Both figures are in twips. For columns of 2910 and three times 1700, total 8010, and a
        // visible width of 8980, the ratio is about 1.121 and a column of 1700 is set to about
        // 1906.
        const double ratio = static_cast<double>(VisibleWidth()) / total;
        // Painting is off while the widths change one by one, and the Redraw(true) at the end
        // shows them together. Past this point the grid is left with painting on, even if it was
        // off when the method was called.
        Redraw(false);
        for (std::int32_t i = 0; i < Cols(); ++i)
            if (columns_[static_cast<std::size_t>(i)].Visible) ColWidth(i, static_cast<float>(ColWidth(i) * ratio));
        // After fitting there is nothing to scroll sideways, so the view goes back to its first
        // column before the bar is hidden.
        step([&] { SetScrollBarPos(0, ScrollBarMin(0)); });
        step([&] { ShowGridScrollBar(0, false); });
        Redraw(true);
    });
}

void USFlexGrid::SetColumnWidthAutoSize(std::int32_t vCol) {
    const auto keep = com::hold(this);
    require_live("SetColumnWidthAutoSize");
    // -1 means every column. Other values go straight to AutoSizeColumn, which handles a single
    // one.
    if (vCol == -1) {
        for (std::int32_t i = 0; i < Cols(); ++i) AutoSizeColumn(i);
    } else {
        AutoSizeColumn(vCol);
    }
}

float USFlexGrid::HeadingWidth(std::int32_t vCol) {
    const GridColumn& c = column(vCol);
    // The header's text lies 5 pixels in from the column's left and 6 (13 beside an arrow)
    // from its right; a pixel more keeps the rounding of a left edge at half a pixel from
    // taking one.
    const bool arrow = vCol == sort_column1_ || vCol == sort_column2_;
    const std::int32_t text = c.Heading.empty() ? 0 : measure_width(c.Heading, header_font());
    // Turns pixels into twips. A heading 40 pixels wide needs 40 + 5 + 6 + 1 = 52 pixels, 780
    // twips; beside a sort arrow it is 59 pixels, 885 twips. An empty heading still gets its 12
    // pixels of margins.
    return static_cast<float>(text + 5 + (arrow ? 13 : 6) + 1) * vb::twips_per_pixel;
}

void USFlexGrid::AutoSizeColumn(std::int32_t c) {
    const GridColumn& col = column(c);
    // Check box columns have no text to measure and get a fixed 480 twips, which is 32 pixels.
    if (col.DataType == TypeBoolean) {
        ColWidth(c, 480);
        return;
    }
    // Progress bars and buttons keep the width they have, and so does a column of a grid without
    // rows, even if its total line is shown.
    if (col.DataType == TypeProgressBar || col.DataType == TypeButton || last_row_ == -1) return;
    std::int32_t widest = 0;
    // The total may be wider than every single amount, so its caption and formatted value set the
    // first mark for the rows to exceed.
    if (total_line_show_ && col.DataType == TypeNumeric) {
        const TotalLineColumn& t = total_line_columns_[static_cast<std::size_t>(c)];
        widest = measure_width(t.Caption + SafeFormat(vb::Variant(total_of(c).text()),
                                                      vb::Variant(col.Format), 1, 1),
                               base_font());
    }
    // Rows share their fonts and, often, their texts (an amount paid month after month): each
    // font is looked up once per format and style, and each text formatted and measured once
    // per font. The texts stay where they are while the column is measured. In a font whose
    // ten digits have one advance and one width (the fonts of lists print figures in columns)
    // a text measures as any other with digits in the same places: amounts are measured once
    // per shape ("-0.000,00"), not once per amount.
    struct Medidas {
        win::HFONT font;
        bool digitos_iguais;
        // Keyed by views of the raw cell texts, so no text is copied. The shapes in por_forma are
        // built on the fly and exist nowhere else, which is why that map owns its strings.
        std::unordered_map<std::string_view, std::int32_t> larguras;
        std::unordered_map<std::string, std::int32_t> por_forma;
    };
    auto digitos_iguais = [&](win::HFONT f) {
        win::INT avancos[10] = {};
        win::HDC dc = measuring_dc();
        win::HGDIOBJ antes = win::SelectObject(dc, f);
        const bool lidos = win::GetCharWidth32(dc, '0', '9', avancos);
        // The font is taken out before measure_width runs below, because that selects into the
        // same DC and restores what it found there.
        win::SelectObject(dc, antes);
        // If the advances cannot be read, the font counts as one with unequal digits. Its texts
        // are then measured one by one, which is slower but gives the right widths.
        if (!lidos) return false;
        const std::int32_t largura = measure_width("0", f);
        for (char d = '1'; d <= '9'; ++d)
            if (avancos[d - '0'] != avancos[0] || measure_width(std::string(1, d), f) != largura) return false;
        return true;
    };
    // Rows refer to these entries by index and not by pointer, since push_back may move the
    // elements.
    std::vector<Medidas> por_fonte;
    std::unordered_map<std::int64_t, std::size_t> fonte_de;
    // Rows come in runs of one look: the last one's font is taken again without the lookup.
    std::int64_t ultima_chave = -1;
    std::size_t ultima_fonte = 0;
    // The column's picture is read once for all its texts, not again for each.
    const vb::TextFormat formato(col.Format, 1, 1);
    auto formatado = [&](const std::string& texto) -> std::string {
        // A text the picture cannot format counts as empty, so one bad cell does not stop the
        // column from being sized.
        try {
            return formato(texto);
        } catch (const std::exception&) {
            return {};
        }
    };
    for (std::int32_t r = 0; r <= last_row_; ++r) {
        const GridRow& row = rows_[static_cast<std::size_t>(r)];
        const GridCell& cell = row.Cells.at(static_cast<std::size_t>(c));
        const std::int16_t styles =
            cell.Flags & (grid::CellBold | grid::CellItalic | grid::CellUnderline | grid::CellStrikethrough);
        // Format index above, style flags in the low 16 bits: index 3 gives 196608 plus the flags.
        const std::int64_t chave = (static_cast<std::int64_t>(cell.FormatIndex) << 16) | static_cast<std::uint16_t>(styles);
        if (chave != ultima_chave) {
            auto achada = fonte_de.find(chave);
            if (achada == fonte_de.end()) {
                const CellFormat* fmt = cell.FormatIndex != no_format ? &pool_.at(cell.FormatIndex) : nullptr;
                const win::HFONT f = cell_font(fmt ? fmt->FontName : std::string(), cell.Flags);
                // Different formats may lead to the same font, when they differ in something other
                // than the face. The search by handle lets them share one set of measured texts.
                std::size_t k = 0;
                while (k < por_fonte.size() && por_fonte[k].font != f) ++k;
                if (k == por_fonte.size()) {
                    por_fonte.push_back({f, digitos_iguais(f), {}, {}});
                    // Room for as many texts as rows (up to a bound), not grown step by step.
                    por_fonte.back().larguras.reserve(std::min<std::size_t>(static_cast<std::size_t>(last_row_) + 1, 1u << 16));
                }
                achada = fonte_de.emplace(chave, k).first;
            }
            ultima_chave = chave;
            ultima_fonte = achada->second;
        }
        Medidas& m = por_fonte[ultima_fonte];
        // Inserts a 0 as a placeholder on the first sight of a text; a repeated one skips both
        // formatting and measuring.
        auto [medida, nova] = m.larguras.try_emplace(std::string_view(cell.Text), 0);
        if (nova) {
            std::string texto = formatado(cell.Text);
            if (m.digitos_iguais) {
                // Only 1 to 9 are replaced, as 0 is already the common digit. "1.234,50" and
                // "7.891,26" both become "0.000,00" and cost one measurement.
                std::replace_if(texto.begin(), texto.end(), [](char ch) { return ch >= '1' && ch <= '9'; }, '0');
                auto [forma, sem_medida] = m.por_forma.try_emplace(std::move(texto), 0);
                if (sem_medida) forma->second = measure_width(forma->first, m.font);
                medida->second = forma->second;
            } else {
                medida->second = measure_width(texto, m.font);
            }
        }
        std::int32_t w = medida->second;
        // In the first column the picture belongs to the row, in the others to the cell's format.
        if (c != 0) {
            if (cell.FormatIndex != no_format && pool_.at(cell.FormatIndex).Image != 0) w += image_width_;
        } else if (row.Image != 0) {
            w += image_width_;
        }
        widest = std::max(widest, w);
    }
    // The same 15 serves as margin in pixels and as twips per pixel: a widest text of 60 pixels
    // gives (15 + 60) * 15 = 1125 twips.
    const float t = vb::twips_per_pixel;
    // A text wider than the widest column the grid keeps gets that width (clipped).
    ColWidth(c, std::min((t + widest) * t, static_cast<float>(grid::max_column_pixels) * t));
}

// ---- geometry --------------------------------------------------------------------------------

std::int32_t USFlexGrid::first_on_screen_column() const {
    // A scroll position counts from the first column in display order; if that one is hidden, the
    // first column seen is one further.
    std::int32_t first = ScrollBarPos(0);
    if (Cols() > 0 && !columns_[static_cast<std::size_t>(column_order_[0])].Visible) first = ScrollBarPos(0) + 1;
    return first;
}

// Takes a display position and sets only left and right; top and bottom stay as the caller had
// them. A position of -1 or past the last column leaves the rectangle untouched.
void USFlexGrid::ColumnRect(std::int32_t col, win::RECT& rect) const {
    if (col == -1) return;
    const std::int32_t first = first_on_screen_column();
    std::int32_t x = nearest(row_number_width_);
    auto width_at = [&](std::int32_t p) {
        const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(p)])];
        return c.Visible ? c.PixelWidth : 0;
    };
    if (col >= Cols()) return;
    if (freeze_at_col_ >= 0) {
        // A column scrolled out of view gets just a left edge, one pixel before the column area.
        // Its right edge is not set, so the caller's value remains.
        if (col < first && col > freeze_at_col_ && first > 0) {
            rect.left = nearest(row_number_width_ - 1);
            return;
        }
        // Frozen columns are always in view, and after them come those from the scroll position
        // on. With freeze_at_col_ 1, first 4 and col 5, the widths at 0, 1 and 4 are added.
        for (std::int32_t i = 0; i < col; ++i)
            if (i <= freeze_at_col_ || i >= first) x += width_at(i);
    } else {
        if (col < first && first > 0) {
            rect.left = nearest(row_number_width_ - 1);
            return;
        }
        for (std::int32_t i = first; i < col; ++i) x += width_at(i);
    }
    const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(col)])];
    // The markers take their room from the left of the first column. Its right edge stays at the
    // row number width plus the full column width.
    if (col == 0 && row_marker_width_ > 3) {
        rect.left = nearest(row_marker_width_ + row_number_width_);
        rect.right = rect.left + c.PixelWidth - row_marker_width_;
    } else {
        rect.left = x;
        rect.right = x + c.PixelWidth;
    }
}

std::int32_t USFlexGrid::RowTop(std::int32_t row, std::int32_t first) const {
    if (first == -1) first = ScrollBarPos(1);
    // -1 tells the caller that the row lies above the first one in view, so it is no usable
    // coordinate.
    if (row < first) return -1;
    std::int32_t y = rows_top_;
    // Hidden rows add no height. With rows_top_ 40, first 2 and rows 25 high, row 4 starts at 40 +
    // 2 * 25 = 90. A row past the end gets the bottom edge of the last one.
    for (std::int32_t i = std::max(first, 0); i < row && i <= last_row_; ++i) {
        const GridRow& r = row_at(i);
        if (r.Visible) y += r.Height;
    }
    return y;
}

std::int32_t USFlexGrid::RowsPerPage() const {
    // Before the first metrics pass the height may still be 0; 1 takes its place so that the
    // division stays defined.
    const double d = default_row_height_ == 0 ? 1 : default_row_height_;
    return nearest((scale_height() - rows_top_ - (border_style_ == 1 ? 4 : 0)) / d);
}

std::int32_t USFlexGrid::VisibleRowCount() const {
    const double b = border_style_ == 1 ? 2 : 0;
    const double d = default_row_height_ == 0 ? 1 : default_row_height_;
    // Rounded, not cut off: a last row counts once more than half of it shows. The border takes 2
    // pixels at each side, which makes the same 4 that RowsPerPage subtracts.
    return nearest((scale_height() - rows_top_ - 2 * b) / d);
}

void USFlexGrid::MeasureRowHeight(std::int32_t row) {
    if (!allow_word_wrap_ || row < 0 || row > last_row_) return;
    GridRow& r = row_at(row);
    win::HDC dc = measuring_dc();
    // Several fonts may be selected during the loop, but only this first one found in the DC has
    // to be put back at the end.
    win::HGDIOBJ old = win::SelectObject(dc, base_font());
    std::int32_t bottom = 0;
    for (std::size_t c = 0; c < r.Cells.size() && c < columns_.size(); ++c) {
        const GridCell& cell = r.Cells[c];
        win::RECT rc;
        win::UINT flags;
        if (cell.Flags & grid::CellWordWrap) {
            // Measured as the painter wraps it: in the cell's own font and at the width of
            // the text rectangle the painter draws into (the first column shown less its
            // markers, a centred cell whole, any other less 3 pixels each side). A wider
            // measure gave rows a line short, whose last line was cut off.
            const GridColumn& col = columns_[c];
            std::int32_t width = col.PixelWidth - 6;
            if (ColumnDisplayIndex(static_cast<std::int32_t>(c)) == 0) width = col.PixelWidth - text_indent_ - 6;
            else if (cell.Alignment == 1 || cell.Alignment == 5 || cell.Alignment == 9) width = col.PixelWidth;
            rc = win::RECT{0, 2, width, 0};
            flags = 3088;
            // One branch of the conditional is a temporary, so the expression yields a string of
            // its own, and the reference keeps it alive for the rest of the block.
            const std::string& face = cell.FormatIndex != no_format ? pool_.at(cell.FormatIndex).FontName : std::string();
            win::SelectObject(dc, face.empty() ? base_font() : cell_font(face, cell.Flags));
            // Text of more than one line is drawn beside the expand image, which takes its
            // width from the text rectangle (except when centred in the cell).
            const std::int32_t ia = col.ImageAlignment;
            const bool beside = ia == 0 || ia == 1 || ia == 2 || ia == 4 || ia == 6 || ia == 8 || ia == 9 || ia == 10;
            if (beside && expand_row_image_ > 0 && image_width_ > 0) {
                // A trial at full width on a copy. Only if the text turns out taller than one line
                // is the real rectangle narrowed, to at least 1 pixel, and the text measured again
                // below.
                win::RECT one = rc;
                DrawTextAuto(dc, cell.Text, -1, one, flags | static_cast<win::UINT>(text_draw_flags_));
                if (one.bottom - one.top > header_text_height_) rc.right = std::max(1, width - image_width_);
            }
        } else {
            win::SelectObject(dc, base_font());
            rc = win::RECT{0, 0, columns_[c].PixelWidth, 0};
            flags = 3072;
        }
        DrawTextAuto(dc, cell.Text, -1, rc, flags | static_cast<win::UINT>(text_draw_flags_));
        bottom = std::max(bottom, static_cast<std::int32_t>(rc.bottom));
    }
    win::SelectObject(dc, old);
    // Takes the padding back out of the default row height, leaving the height of one line. With a
    // default of 30 and an offset of 4 this is 20, so max_line_count_ 3 limits the text to 60 and
    // the row to 68.
    const std::int32_t base = default_row_height_ - 2 * min_vertical_offset_ - 2;
    if (bottom < base) bottom = base;
    else if (max_line_count_ >= 1 && bottom > max_line_count_ * base) bottom = max_line_count_ * base;
    r.Height = bottom + 2 * min_vertical_offset_;
}

std::int32_t USFlexGrid::ColumnLeft(std::int32_t position) const {
    std::int32_t x = nearest(row_number_width_);
    for (std::int32_t p = 0; p < position && p < Cols(); ++p) {
        // Skips the columns scrolled away between the frozen ones and first_column_. With
        // freeze_at_col_ 0, first_column_ 3 and position 4, the widths at 0 and 3 are added.
        // Without frozen columns, at -1, everything before first_column_ is skipped.
        if (p > freeze_at_col_ && p < first_column_) continue;
        const GridColumn& c = columns_[static_cast<std::size_t>(column_order_[static_cast<std::size_t>(p)])];
        if (c.Visible) x += c.PixelWidth;
    }
    return x;
}

void USFlexGrid::HitTest(std::int32_t row, std::int32_t position, std::int32_t y, win::RECT& rect,
                         std::int32_t kind) const {
    // The rectangle is written only in the last lines, so an index out of range or an exception on
    // the way leaves the caller's values in place.
    try {
        if (position < 0 || position >= Cols() || row < 0 || row > last_row_) return;
        const std::int32_t ci = column_order_[static_cast<std::size_t>(position)];
        const GridColumn& c = columns_[static_cast<std::size_t>(ci)];
        const GridRow& r = row_at(row);
        std::int32_t align, w, h;
        if (kind == 1) {
            align = r.Cells.at(static_cast<std::size_t>(ci)).Alignment;
            w = h = check_box_size_;
        } else if (kind == 2) {
            align = c.ImageAlignment;
            w = image_width_;
            h = image_height_;
        } else {
            align = c.Alignment;
            w = c.PixelWidth;
            h = r.Height;
        }
        const double L = c.Left;
        double x;
        // The low two bits choose the horizontal place: 1 centre, 2 right, otherwise left. In a
        // column 100 pixels wide, a box of 16 starts 42 pixels in when centred and 83 when at the
        // right.
        switch (align & 3) {
            case 1: x = L + c.PixelWidth / 2.0 - w / 2.0; break;
            case 2: x = L + c.PixelWidth - (w + 1); break;
            default: x = L + 1; break;
        }
        double top;
        // Bits 4 and 8 choose middle and bottom, otherwise the top is used. A box of 16 centred in
        // a row 25 high at y 100 comes to 104.5, which rounds to 104.
        switch (align & 12) {
            case 4: top = r.Height / 2.0 + y - h / 2.0; break;
            case 8: top = r.Height + y - (h + 2); break;
            default: top = y + 2; break;
        }
        rect.left = nearest(row_number_width_ + nearest(x));
        // Right and bottom are built from the rounded left and top, so the size is exact whatever
        // the rounding did.
        rect.right = rect.left + w;
        rect.top = nearest(top);
        rect.bottom = rect.top + h;
    } catch (...) {
    }
}

std::int32_t USFlexGrid::VisibleHeight() {
    require_live("VisibleHeight");
    double h = static_cast<double>(bounds().bottom - bounds().top) * vb::twips_per_pixel - (hbar_shown_ ? 275 : 20);
    // Brings an odd number of twips to an even one: 200 pixels with the horizontal bar give 3000 -
    // 275 = 2725, returned as 2720, while 2980 without the bar stays as it is.
    if (std::fmod(h / 2, 1.0) != 0) h -= 5;
    return nearest(h);
}

std::int32_t USFlexGrid::VisibleWidth() {
    require_live("VisibleWidth");
    double w = static_cast<double>(bounds().right - bounds().left) * vb::twips_per_pixel - (vbar_shown_ ? 275 : 20);
    // Row numbers take their room from the columns. Their width is in pixels and is converted
    // before it is subtracted.
    if (show_row_numbers_) w -= row_number_width_ * vb::twips_per_pixel;
    if (std::fmod(w / 2, 1.0) != 0) w -= 5;
    return nearest(w);
}

}  // namespace pelisk

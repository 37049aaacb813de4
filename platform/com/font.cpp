/*
 * Holds a font's values behind setters and builds the matching GDI font only when one is asked
 * for. A setter returns early when nothing changes; otherwise it stores the value and calls
 * changed(), which drops the cached handle before it raises the event. A listener that calls
 * handle() during the raise therefore gets a font built from the new values.
 */
#include "platform/com/font.h"

#include <cmath>

#include "platform/base/error.h"
#include "platform/base/numeric.h"

namespace com {

Font::Font() : name_("MS Sans Serif") {}

Font::Font(std::string name, double size, bool bold, bool italic)
    : name_(std::move(name)), weight_(bold ? 700 : 400), italic_(italic) {
    // NaN would pass both comparisons, so isfinite has to catch it.
    if (!std::isfinite(size) || size <= 0 || size > 2048) vb::raise(380, "Invalid property value", "Font.Size");
    size_ = vb::round_half_even(size * 10000.0) / 10000.0;
}

Font::~Font() {
    if (hfont_) win::DeleteObject(hfont_);
}

Ref<Font> Font::default_font() { return make_ref<Font>("MS Sans Serif", 8.25); }

void Font::changed(const char* what) {
    if (hfont_) {
        win::DeleteObject(hfont_);
        hfont_ = win::HFONT{};
    }
    // A handler may drop the last reference to this font; keep it until the raise ends
    // (an object not yet held by anyone has no reference to keep).
    Ref<Font> keep(ref_count() > 0 ? this : nullptr);
    FontChanged.raise(std::string(what));
}

void Font::Name(std::string v) {
    if (v.empty()) vb::raise(380, "Invalid property value", "Font.Name");
    if (v == name_) return;
    name_ = std::move(v);
    changed("Name");
}

void Font::Size(double v) {
    if (!std::isfinite(v) || v <= 0 || v > 2048) vb::raise(380, "Invalid property value", "Font.Size");
    // The comparison uses the rounded value: 8.25001 set on an 8.25 font becomes 8.25 and raises
    // nothing.
    double kept = vb::round_half_even(v * 10000.0) / 10000.0;
    if (kept == size_) return;
    size_ = kept;
    changed("Size");
}

void Font::Bold(bool v) {
    std::int16_t w = v ? 700 : 400;
    // Bold() is true from weight 550 up, so setting true on a weight of 600 leaves 600 in place.
    if (Bold() == v) return;
    weight_ = w;
    changed("Bold");
}

void Font::Italic(bool v) {
    if (italic_ == v) return;
    italic_ = v;
    changed("Italic");
}

void Font::Underline(bool v) {
    if (underline_ == v) return;
    underline_ = v;
    changed("Underline");
}

void Font::Strikethrough(bool v) {
    if (strikethrough_ == v) return;
    strikethrough_ = v;
    changed("Strikethrough");
}

void Font::Weight(std::int16_t v) {
    if (v < 0 || v > 1000) vb::raise(380, "Invalid property value", "Font.Weight");
    if (weight_ == v) return;
    weight_ = v;
    changed("Weight");
}

void Font::Charset(std::int16_t v) {
    if (charset_ == v) return;
    charset_ = v;
    changed("Charset");
}

win::HFONT Font::handle() const {
    if (!hfont_) {
        // Points to pixels at 96 DPI; a negative height asks for the character height.
        int height = -static_cast<int>(vb::round_half_even(size_ * 96.0 / 72.0));
        // A size of 8.25 points gives 8.25 * 96 / 72 = 11 pixels, passed as -11.
        hfont_ = win::CreateFont(height, 0, 0, 0, weight_, italic_, underline_, strikethrough_,
                                 static_cast<win::DWORD>(charset_ & 0xFF), 0, 0, 0, 0, name_.c_str());
    }
    return hfont_;
}

Ref<Font> Font::clone() const {
    // The fields are set directly, so copying raises no event, and the GDI handle is not shared
    // with the copy.
    auto f = make_ref<Font>(name_, size_);
    f->weight_ = weight_;
    f->charset_ = charset_;
    f->italic_ = italic_;
    f->underline_ = underline_;
    f->strikethrough_ = strikethrough_;
    return f;
}

bool Font::same_values(const Font& o) const {
    // Folds ASCII letters only; other bytes in the names must match exactly.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    return lower(name_) == lower(o.name_) && size_ == o.size_ && weight_ == o.weight_ &&
           charset_ == o.charset_ && italic_ == o.italic_ && underline_ == o.underline_ &&
           strikethrough_ == o.strikethrough_;
}

}  // namespace com

/*
 * Turns a 32-bit picture stored bottom row first, with optional text and image properties, into
 * the bytes of a PNG file. Properties converts values as they are set; write then drives the rest.
 * analyze_layout picks grey or palette when the picture has at most 256 distinct pixel values and
 * RGB or RGBA otherwise, the chunks ahead of the image follow from that choice, and write_idat
 * filters and compresses the rows into the same buffer. Grey and palette samples are made during
 * the analysis and kept in Analysis, while true-colour rows are made as they are compressed.
 * analyze and filter_rows offer the same steps for whole pictures.
 */
#include "pelisk2012/codecs/png_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "pelisk2012/foundation/zlib_binding.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/base/text.h"

namespace pelisk::png {
namespace {

// The position ties a keyword to its property id: index i belongs to id 1 << i, so Title is 1 and
// Comment is 512. Reordering the table would attach texts to other keywords.
constexpr const char* kKeywords[10] = {"Title",      "Author",  "Description", "Copyright", "Creation Time",
                                       "Software",   "Disclaimer", "Warning",  "Source",    "Comment"};

// Gives the number of the single set bit, so 8 gives 3. The id must be a power of two, or the loop
// never finds a match; SetProperty, RemoveProperty and GetProperty check this with IsPngProperty
// first.
int slot_of(std::int32_t id) {
    int slot = 0;
    while ((1 << slot) != id) ++slot;
    return slot;
}

// Case folding over Windows-1252 letters, for comparing keywords.
std::string fold(std::string_view s) {
    std::string b = vb::to_cp1252(s);
    for (auto& c : b) {
        unsigned char u = static_cast<unsigned char>(c);
        // In Windows-1252 these small letters lie 32 above their capitals, so 0xC4 becomes 0xE4.
        // 0xD7 is the multiplication sign in the midst of the capitals and stays as it is.
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) c = char(u + 32);
    }
    return b;
}

// The standard member a keyword stands for, or 0.
std::int32_t standard_keyword_id(std::string_view keyword) {
    const std::string k = fold(keyword);
    for (int i = 0; i < 10; ++i)
        if (k == fold(kKeywords[i])) return 1 << i;
    return 0;
}

}  // namespace

// A power of two shares no bit with its predecessor (8 & 7 is 0, 6 & 5 is 4), which leaves 14 ids
// from 1 to 8192. The lower bound keeps out 0, which the bit test alone would accept.
bool IsPngProperty(std::int32_t id) { return id >= 1 && id <= 8192 && (id & (id - 1)) == 0; }

std::string SanitizeText(std::string_view text) {
    if (text.empty()) return {};
    std::u32string t = vb::utf8_to_u32(text);
    if (t.size() > 32700) t.resize(32700);
    std::u32string out;
    out.reserve(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == U'\r') {
            out.push_back(U'\n');
            if (i + 1 < t.size() && t[i + 1] == U'\n') ++i;
            continue;
        }
        out.push_back(t[i]);
    }
    // One control character other than tab and line feed empties the whole text. SetProperty does
    // not count that as a failure: the property is then set, with empty text.
    for (char32_t c : out)
        if (c < 32 && c != 9 && c != 10) return {};
    return vb::u32_to_utf8(out);
}

std::string SanitizeKeyword(std::string_view keyword) {
    if (keyword.empty()) return {};
    std::u32string k = vb::utf8_to_u32(keyword);
    // No-break spaces become spaces before the spaces are trimmed and collapsed, so that no
    // keyword starts or ends with a space or holds two in a row (which PNG forbids).
    for (auto& c : k)
        if (c == 160) c = U' ';
    // The cut comes before the trimming because it can itself leave a space at the end. 79
    // characters is PNG's limit for a keyword.
    if (k.size() > 79) k.resize(79);
    while (!k.empty() && k.front() == U' ') k.erase(k.begin());
    while (!k.empty() && k.back() == U' ') k.pop_back();
    for (std::size_t at; (at = k.find(U"  ")) != std::u32string::npos;) k.erase(at, 1);
    for (char32_t c : k) {
        const std::uint8_t code = vb::cp1252_code(c);
        if (vb::cp1252_char(code) != c) return {};  // no Windows-1252 character at all
        // PNG does not allow the codes 127 to 160 in a keyword. Windows-1252 keeps the euro sign
        // and the curly quotes there, so a keyword with one of them comes back empty.
        if (!((code >= 32 && code <= 126) || code >= 161)) return {};
    }
    return vb::u32_to_utf8(k);
}

const std::string& Properties::text(std::int32_t id) const { return texts_[std::size_t(slot_of(id))]; }

// Each conversion is finished before its member is assigned, and the flag is set last, so a value
// that cannot be converted leaves the former one in place. False means that nothing was stored.
bool Properties::SetProperty(std::int32_t id, const vb::Variant& value, std::string_view custom_keyword) {
    if (value.is_object() || value.is_null()) return false;
    if (!IsPngProperty(id)) return false;
    try {
        switch (id) {
            // Red is in the lowest byte, as write reads it. Bits above the 24 are dropped, so a
            // stored colour cannot be mistaken for the -1 that GetProperty gives when there is
            // none.
            case property::DefaultBkgColor: background_ = value.to_int32() & 0xFFFFFF; break;
            case property::FilterMethod: filter_ = value.to_int32(); break;
            case property::DateTimeModified: {
                const vb::Date d = value.to_date();
                modified_ = vb::make_date(vb::date_parts(d));  // to the second
                break;
            }
            case property::Miscellaneous: {
                const std::string k = SanitizeKeyword(custom_keyword);
                if (k.empty()) return false;
                // A custom keyword that spells a standard one, whatever its case, goes to the
                // standard member, so that the same keyword is not kept in two places.
                if (const std::int32_t standard = standard_keyword_id(k)) return SetProperty(standard, value, {});
                std::string t = SanitizeText(value.to_string());
                const std::string folded = fold(k);
                auto it = std::find_if(custom_.begin(), custom_.end(), [&](const Custom& c) { return fold(c.keyword) == folded; });
                if (it != custom_.end()) *it = Custom{k, std::move(t)};
                else custom_.push_back(Custom{k, std::move(t)});
                break;
            }
            default: texts_[std::size_t(slot_of(id))] = SanitizeText(value.to_string()); break;
        }
    } catch (const vb::Error&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    flags_ |= std::uint32_t(id);
    return true;
}

bool Properties::RemoveProperty(std::int32_t id, std::string_view custom_keyword) {
    if (!IsPngProperty(id) || !has(id)) return false;
    switch (id) {
        case property::Miscellaneous: {
            const std::string k = SanitizeKeyword(custom_keyword);
            if (k.empty()) return false;
            if (const std::int32_t standard = standard_keyword_id(k)) return RemoveProperty(standard, {});
            // Found as SetProperty and GetProperty find it: without regard to case.
            const std::string folded = fold(k);
            auto it = std::find_if(custom_.begin(), custom_.end(), [&](const Custom& c) { return fold(c.keyword) == folded; });
            if (it == custom_.end()) return false;
            *it = std::move(custom_.back());
            // The last entry has moved into the gap, so the order changes: removing A from A, B, C
            // leaves C, B. The flag goes with the last custom entry, because write and GetProperty
            // ask for it before they look at the list.
            custom_.pop_back();
            if (custom_.empty()) flags_ &= ~std::uint32_t(id);
            return true;
        }
        case property::DefaultBkgColor: break;
        // Has to be reset, unlike the colour above: GetProperty and write take the filter without
        // asking for the flag.
        case property::FilterMethod: filter_ = 0; break;
        case property::DateTimeModified: modified_ = vb::Date{}; break;
        default: texts_[std::size_t(slot_of(id))].clear(); break;
    }
    flags_ &= ~std::uint32_t(id);
    return true;
}

vb::Variant Properties::GetProperty(std::int32_t id, std::string_view custom_keyword) const {
    if (!IsPngProperty(id)) return vb::Variant();
    switch (id) {
        case property::DefaultBkgColor: return vb::Variant(has(id) ? background_ : -1);
        case property::FilterMethod: return vb::Variant(filter_);
        case property::DateTimeModified: return vb::Variant(has(id) ? modified_ : vb::Date{});
        case property::Miscellaneous: {
            if (!has(id)) return vb::Variant(std::string());
            const std::string k = SanitizeKeyword(custom_keyword);
            if (k.empty()) return vb::Variant(std::string());
            if (const std::int32_t standard = standard_keyword_id(k)) return GetProperty(standard, {});
            const std::string folded = fold(k);
            for (const auto& c : custom_)
                if (fold(c.keyword) == folded) return vb::Variant(c.text);
            return vb::Variant(std::string());
        }
        default: return vb::Variant(has(id) ? text(id) : std::string());
    }
}

namespace {

// Divides the alpha back out and cuts the fraction: 100 at alpha 128 is 25500 / 128, so 199. A
// colour byte above its alpha gives more than 255 and throws; analyze_layout answers that by
// leaving the palette, write by returning an empty vector. The alpha must not be 0, which the
// callers handle apart.
std::uint8_t unpremultiply(unsigned c, unsigned a) {
    const unsigned v = c * 255 / a;
    if (v > 255) throw std::overflow_error("pixel not premultiplied");
    return std::uint8_t(v);
}

// Tries to hold the picture in one byte a pixel, as palette indices or grey levels. It collects
// the distinct pixel values, chooses the colour type and transparent key from them, then makes the
// samples. False means that the picture needs true colour; the Analysis may be partly filled by
// then, and analyze_layout and choose_true_colour reset it.
bool analyze_palette(const RasterView& img, AlphaKind kind, Analysis& a) {
    std::vector<std::int32_t> list;
    list.reserve(256);
    for (std::int32_t y = 0; y < img.height; ++y) {
        const std::uint8_t* p = img.row(y);
        std::int32_t last = 0;
        bool have_last = false;
        for (std::int32_t x = 0; x < img.width; ++x, p += 4) {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            if (have_last && v == last) continue;
            last = v;
            have_last = true;
            auto it = std::lower_bound(list.begin(), list.end(), v);
            if (it != list.end() && *it == v) continue;
            // The list is kept sorted and free of duplicates, which the lookup of the samples
            // further down depends on. Exactly 256 values still fit; the 257th ends the attempt.
            if (list.size() == 256) return false;
            list.insert(it, v);
        }
    }
    const std::size_t n = list.size();
    std::vector<std::uint8_t> alpha(n, 255);
    int translucent = 0;
    std::size_t last_translucent = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (kind != AlphaKind::None) alpha[i] = std::uint8_t(std::uint32_t(list[i]) >> 24);
        if (alpha[i] != 255) {
            ++translucent;
            last_translucent = i;
        }
    }
    // -1 stands for no translucent entry and 0 for several. A single one gives its index plus one,
    // so that index 0 is not taken for several. The grey branch replaces this with a real grey
    // level.
    a.transparent_key = translucent == 0 ? -1 : translucent == 1 ? std::int32_t(last_translucent + 1) : 0;
    a.colour_type = 3;
    // Grey levels with a key carry only fully transparent pixels: a semi-transparent entry
    // keeps its alpha only in a palette's transparency table.
    const bool semi_transparent = translucent == 1 && alpha[last_translucent] != 0;
    auto b_of = [&](std::size_t i) { return std::uint8_t(list[i]); };
    auto g_of = [&](std::size_t i) { return std::uint8_t(list[i] >> 8); };
    auto r_of = [&](std::size_t i) { return std::uint8_t(list[i] >> 16); };
    // Grey has room for one fully transparent key and for no partial alpha, so it is ruled out
    // when several entries are translucent or the single one is partly so.
    if (a.transparent_key != 0 && !semi_transparent) {
        bool grey = true;
        for (std::size_t i = 0; i < n && grey; ++i) grey = b_of(i) == g_of(i) && g_of(i) == r_of(i);
        if (grey) {
            a.colour_type = 0;
            if (kind != AlphaKind::None) {
                std::array<bool, 256> marked{};
                for (std::size_t i = 0; i < n; ++i) {
                    // Black needs a look at its alpha: a fully transparent pixel with colour bytes
                    // of 0 looks the same and must not occupy level 0.
                    const bool coloured = (list[i] & 0xFFFFFF) != 0;
                    const std::uint8_t entry_alpha = std::uint8_t(std::uint32_t(list[i]) >> 24);
                    if (coloured) marked[b_of(i)] = true;
                    else if (entry_alpha != 0) marked[0] = true;
                }
                if (!marked[0]) {
                    a.transparent_key = 0;
                } else {
                    std::int32_t key = -1;
                    // Example: a transparent entry with the levels 0, 1 and 200 makes n = 4, and
                    // of the levels 1 to 3 the first free one is 2. With no translucent entry the
                    // search may find nothing, and the key stays -1.
                    for (std::size_t level = 1; level + 1 <= n && level < 256; ++level)
                        if (!marked[level]) {
                            key = std::int32_t(level);
                            break;
                        }
                    // The one translucent entry, when there is one, is fully transparent
                    // and uses no level, so a free level is always found then.
                    a.transparent_key = key;
                }
            }
        }
    }
    const std::size_t w = std::size_t(img.width), h = std::size_t(img.height);
    // The samples keep the picture's row order, bottom row first; filter_into and write_idat turn
    // it round for the file.
    a.stride = w;
    a.pixels.resize(w * h);
    if (a.colour_type == 0) {
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* p = img.row(std::int32_t(y));
            std::uint8_t* o = &a.pixels[y * w];
            for (std::size_t x = 0; x < w; ++x, p += 4) {
                if (p[3] != 0) {
                    o[x] = p[0];
                } else {
                    if (a.transparent_key == -1) return false;
                    o[x] = std::uint8_t(a.transparent_key);
                }
            }
        }
        return true;
    }
    // Palette order: translucent entries first, opaque ones from the end backwards.
    std::vector<std::uint8_t> position(n);
    if (a.transparent_key == -1) {
        for (std::size_t i = 0; i < n; ++i) position[i] = std::uint8_t(i);
    } else {
        std::size_t front = 0, back = n;
        // Translucent entries come first because tRNS lists alphas from entry 0 on, so the table
        // can end with the last of them. The alphas 0, 255, 128, 255 get the positions 0, 3, 1, 2.
        for (std::size_t i = 0; i < n; ++i) position[i] = alpha[i] != 255 ? std::uint8_t(front++) : std::uint8_t(--back);
    }
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* p = img.row(std::int32_t(y));
        std::uint8_t* o = &a.pixels[y * w];
        std::int32_t last = 0;
        std::uint8_t last_index = 0;
        bool have_last = false;
        for (std::size_t x = 0; x < w; ++x, p += 4) {
            std::int32_t v;
            std::memcpy(&v, p, 4);
            if (!have_last || v != last) {
                last = v;
                have_last = true;
                last_index = position[std::size_t(std::lower_bound(list.begin(), list.end(), v) - list.begin())];
            }
            o[x] = last_index;
        }
    }
    a.palette.assign(3 * n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        // Entries of alpha 0 keep the black that assign gave them, so unpremultiply is not called
        // with a zero divisor.
        std::uint8_t* e = &a.palette[3 * position[i]];
        if (alpha[i] == 255) {
            e[0] = r_of(i);
            e[1] = g_of(i);
            e[2] = b_of(i);
        } else if (alpha[i] != 0) {
            e[0] = unpremultiply(r_of(i), alpha[i]);
            e[1] = unpremultiply(g_of(i), alpha[i]);
            e[2] = unpremultiply(b_of(i), alpha[i]);
        }
    }
    a.transparency.clear();
    if (a.transparent_key != -1) {
        a.transparency.assign(std::size_t(translucent), 0);
        for (std::size_t i = 0; i < n; ++i)
            if (alpha[i] != 255) a.transparency[position[i]] = alpha[i];
    }
    return true;
}

// The colour type (2 or 6) and colour key of a true-colour picture, and its source stride;
// the pixels are made by true_colour_row.
void choose_true_colour(const RasterView& img, AlphaKind kind, Analysis& a) {
    a.transparent_key = -1;
    a.palette.clear();
    a.transparency.clear();
    a.colour_type = 2;
    if (kind != AlphaKind::None) {
        a.colour_type = 6;
        bool partial = false;
        // Looks for a channel with a byte value that no opaque pixel has there. That value
        // repeated in red, green and blue is a colour the opaque pixels do not contain, so it can
        // mark the transparent ones and the alpha channel falls away. Partial alpha, or three
        // channels that each use 256 values, leave RGBA.
        for (int channel = 0; channel < 3 && !partial && a.colour_type == 6; ++channel) {
            std::array<bool, 256> used{};
            int count = 0;
            for (std::int32_t y = 0; y < img.height && !partial && count < 256; ++y) {
                const std::uint8_t* p = img.row(y);
                for (std::int32_t x = 0; x < img.width; ++x, p += 4) {
                    if (p[3] == 0) continue;
                    if (p[3] != 255) {
                        partial = true;
                        break;
                    }
                    if (!used[p[channel]]) {
                        used[p[channel]] = true;
                        if (++count == 256) break;
                    }
                }
            }
            // A scan that stopped early at 256 values may have missed a partly transparent pixel,
            // but it yields no key either. A key comes from a scan that has seen every pixel.
            if (partial || count == 256) continue;
            int v = 0;
            while (used[std::size_t(v)]) ++v;
            // With 0 and 1 in use, v is 2 and the key is 2 + 512 + 131072 = 131586. As its three
            // bytes are equal, true_colour_row can work with the lowest one alone.
            a.transparent_key = v + v * 256 + v * 65536;
            a.colour_type = 2;
        }
    }
    a.stride = a.colour_type == 2 ? std::size_t(scan_line_bytes(24, img.width)) : std::size_t(img.width) * 4;
}

// One picture row `p` of `w` pixels as the true-colour samples `o` (3 or 4 bytes a pixel,
// without the row's padding).
void true_colour_row(const Analysis& a, const std::uint8_t* p, std::size_t w, std::uint8_t* o) {
    if (a.colour_type == 2) {
        const std::uint8_t key = a.transparent_key == -1 ? 255 : std::uint8_t(a.transparent_key);
        for (std::size_t x = 0; x < w; ++x, p += 4, o += 3) {
            const unsigned al = p[3];
            if (al == 255) {
                o[0] = p[2];
                o[1] = p[1];
                o[2] = p[0];
            } else if (al == 0) {
                o[0] = o[1] = o[2] = key;
            } else {
                o[0] = unpremultiply(p[2], al);
                o[1] = unpremultiply(p[1], al);
                o[2] = unpremultiply(p[0], al);
            }
        }
        return;
    }
    for (std::size_t x = 0; x < w; ++x, p += 4, o += 4) {
        const unsigned al = p[3];
        if (al == 0) {
            std::memset(o, 0, 4);
            continue;
        }
        if (al == 255) {
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
        } else {
            o[0] = unpremultiply(p[2], al);
            o[1] = unpremultiply(p[1], al);
            o[2] = unpremultiply(p[0], al);
        }
        o[3] = std::uint8_t(al);
    }
}

// Makes the rows for analyze, which hands out finished pixels. write does not come here:
// write_idat calls true_colour_row for each row as it goes.
void true_colour_pixels(const RasterView& img, Analysis& a) {
    const std::size_t w = std::size_t(img.width), h = std::size_t(img.height);
    const std::size_t used = a.colour_type == 2 ? 3 * w : 4 * w;
    a.pixels.resize(a.stride * h);
    for (std::size_t y = 0; y < h; ++y) {
        std::uint8_t* o = &a.pixels[y * a.stride];
        std::memset(o + used, 0, a.stride - used);  // the row's padding
        true_colour_row(a, img.row(std::int32_t(y)), w, o);
    }
}

// Written to compile to selects rather than branches, which the data would mispredict.
inline int paeth(int a, int b, int c) {
    // The neighbour nearest to p wins, with ties settled in the order a, b, c as PNG prescribes; a
    // decoder repeats the same choice, so another order would restore wrong bytes. With a = 10, b
    // = 20 and c = 15, p is 15, pa and pb are 5 and pc is 0, so c is taken.
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    const int b_or_c = pb <= pc ? b : c;
    return (pa <= pb && pa <= pc) ? a : b_or_c;
}

#if defined(__SSE2__)
// The Paeth predictor of eight 16-bit lanes, with the same choices as paeth().
inline __m128i paeth8(__m128i a, __m128i b, __m128i c) {
    const __m128i zero = _mm_setzero_si128();
    auto abs16 = [&](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
    // With p = a + b - c, the distance p - a is b - c, p - b is a - c, and p - c is the sum of
    // both. That sum stays within -510 to 510, so 16-bit lanes hold it.
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = abs16(bc), pb = abs16(ac), pc = abs16(_mm_add_epi16(ac, bc));
    // SSE2 offers a greater-than comparison, so the masks state the opposite of the conditions in
    // paeth(). On a tie the mask is 0 and the earlier candidate stays.
    const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i take_c = _mm_cmpgt_epi16(pb, pc);
    const __m128i b_or_c = _mm_or_si128(_mm_and_si128(take_c, c), _mm_andnot_si128(take_c, b));
    return _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
}

// Paeth over bytes [from, n) of a row with a row above, sixteen at a time: on encoding every
// input is a picture byte, so the bytes do not depend on each other. Answers where it stopped.
inline std::size_t paeth_wide(const std::uint8_t* x, const std::uint8_t* up, std::size_t from, std::size_t n,
                              std::size_t b, std::uint8_t* o) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = from;
    for (; i + 16 <= n; i += 16) {
        auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
        // Reads b bytes to the left of i, so from must be at least b.
        const __m128i xs = load(x + i), as = load(x + i - b), bs = load(up + i), cs = load(up + i - b);
        const __m128i lo = paeth8(_mm_unpacklo_epi8(as, zero), _mm_unpacklo_epi8(bs, zero), _mm_unpacklo_epi8(cs, zero));
        const __m128i hi = paeth8(_mm_unpackhi_epi8(as, zero), _mm_unpackhi_epi8(bs, zero), _mm_unpackhi_epi8(cs, zero));
        // The predictions lie between 0 and 255, so packing them does not saturate, and the
        // subtraction wraps modulo 256 as PNG filters do. Up to 15 bytes are left for the plain
        // loop in filter_row.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), _mm_sub_epi8(xs, _mm_packus_epi16(lo, hi)));
    }
    return i;
}
#endif

// One row through filter `type`, with `up` the row above (null for the first) and `b`
// bytes a pixel: the loops of each type apart, the edge bytes (no pixel to the left) first.
void filter_row(int type, const std::uint8_t* x, const std::uint8_t* up, std::size_t n, std::size_t b,
                std::uint8_t* o) {
    const std::size_t edge = std::min(b, n);
    switch (type) {
        case 1:
            std::memcpy(o, x, edge);
            for (std::size_t i = b; i < n; ++i) o[i] = std::uint8_t(x[i] - x[i - b]);
            return;
        case 2:
            // PNG takes a missing row above as zeroes, so Up changes nothing there and the plain
            // copy at the end serves.
            if (!up) break;
            for (std::size_t i = 0; i < n; ++i) o[i] = std::uint8_t(x[i] - up[i]);
            return;
        case 3:
            if (up) {
                for (std::size_t i = 0; i < edge; ++i) o[i] = std::uint8_t(x[i] - up[i] / 2);
                // The sum is formed in int, so 255 + 255 keeps its ninth bit until it is halved,
                // as PNG requires.
                for (std::size_t i = b; i < n; ++i) o[i] = std::uint8_t(x[i] - (x[i - b] + up[i]) / 2);
            } else {
                std::memcpy(o, x, edge);
                for (std::size_t i = b; i < n; ++i) o[i] = std::uint8_t(x[i] - x[i - b] / 2);
            }
            return;
        case 4:
            if (up) {
                for (std::size_t i = 0; i < edge; ++i) o[i] = std::uint8_t(x[i] - up[i]);
                std::size_t i = b;
#if defined(__SSE2__)
                i = paeth_wide(x, up, i, n, b, o);
#endif
                for (; i < n; ++i) o[i] = std::uint8_t(x[i] - paeth(x[i - b], up[i], up[i - b]));
            } else {
                // With the byte above and the one to its left taken as 0, the Paeth predictor
                // comes out as the left byte, so the first row is the same as with Sub.
                std::memcpy(o, x, edge);
                for (std::size_t i = b; i < n; ++i) o[i] = std::uint8_t(x[i] - x[i - b]);
            }
            return;
        default: break;
    }
    std::memcpy(o, x, n);
}

}  // namespace

namespace {

// The analysis without the pixels of a true-colour picture, which the writer makes a few
// rows at a time as it compresses them; true when they are left to be made.
bool analyze_layout(const RasterView& image, AlphaKind kind, Analysis& a) {
    bool palette_ok = false;
    try {
        palette_ok = analyze_palette(image, kind, a);
    } catch (const std::overflow_error&) {
        palette_ok = false;
    }
    if (palette_ok) return false;
    a.pixels = {};
    choose_true_colour(image, kind, a);
    return true;
}

}  // namespace

Analysis analyze(const RasterView& image, AlphaKind kind) {
    Analysis a;
    if (analyze_layout(image, kind, a)) true_colour_pixels(image, a);
    return a;
}

namespace {

// How the rows are filtered: the choice resolved for the colour type, the bytes a pixel and
// the bytes of a row.
struct Filtering {
    std::int32_t choice;
    std::size_t b;
    std::size_t row_bytes;
};

Filtering filtering_of(const Analysis& a, std::int32_t width, std::int32_t choice) {
    if (choice < 0 || choice > 6) choice = 0;
    // Choices 1 to 5 are PNG's filter types 0 to 4 shifted by one, and 6 is adaptive. 0 leaves it
    // to the colour type: no filter for grey and palette, Paeth for true colour.
    if (choice == 0) choice = (a.colour_type == 0 || a.colour_type == 3) ? 1 : 5;
    const std::size_t b = a.colour_type == 2 ? 3 : a.colour_type == 6 ? 4 : 1;
    return {choice, b, std::size_t(width) * b};
}

std::size_t filtered_size(const Analysis& a, std::int32_t width, std::int32_t height) {
    return std::size_t(height) * (filtering_of(a, width, 0).row_bytes + 1);
}

// PNG rows [y0, y1) filtered into `out`, every byte written; `row_of(y)` gives the samples of
// PNG row y (0 = top), for y from y0 - 1 on.
template <class RowOf>
void filter_band(const Filtering& f, std::int32_t y0, std::int32_t y1, RowOf row_of, std::uint8_t* out) {
    const std::size_t b = f.b, row_bytes = f.row_bytes;
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* x = row_of(y);
        const std::uint8_t* up = y > 0 ? row_of(y - 1) : nullptr;
        std::uint8_t* o = out + std::size_t(y - y0) * (row_bytes + 1);
        int type = f.choice - 1;
        if (f.choice == 6) {
            // Adaptive: the cheapest of the five by the sum of the bytes they would leave.
            std::int64_t best = std::int64_t(row_bytes) * 254;
            type = 0;
            // Adds up absolute differences, not the wrapped bytes, and gives up once the sum
            // passes the best so far. An equal sum replaces the earlier type, so the later one
            // wins a tie: a black row below a black row gives 0 five times and ends with type 4.
            auto trial = [&](int t) {
                std::int64_t sum = 0;
                for (std::size_t i = 0; i < row_bytes; ++i) {
                    const int left = i >= b ? x[i - b] : 0;
                    const int above = up ? up[i] : 0;
                    const int corner = (up && i >= b) ? up[i - b] : 0;
                    int share = 0;
                    switch (t) {
                        case 0: share = x[i]; break;
                        case 1: share = i < b ? x[i] : std::abs(x[i] - left); break;
                        case 2: share = std::abs(x[i] - above); break;
                        case 3: share = std::abs(x[i] - (left + above) / 2); break;
                        case 4: share = std::abs(x[i] - paeth(left, above, corner)); break;
                    }
                    sum += share;
                    if (t == 1 && i < b) continue;
                    if (sum > best) return;
                }
                best = std::max<std::int64_t>(sum, 1);
                type = t;
            };
            trial(0);
            trial(1);
            // In the first row Up would equal None and Paeth would equal Sub; Average is left out
            // there as well.
            if (up) {
                trial(2);
                trial(3);
                trial(4);
            }
        }
        o[0] = std::uint8_t(type);
        filter_row(type, x, up, row_bytes, b, o + 1);
    }
}

// The filtered scanlines of the whole pixel source into `out` (filtered_size bytes).
void filter_into(const Analysis& a, std::int32_t width, std::int32_t height, std::int32_t choice, std::uint8_t* out) {
    const Filtering f = filtering_of(a, width, choice);
    const std::uint8_t* last = a.pixels.data() + std::size_t(height - 1) * a.stride;
    filter_band(f, 0, height, [&](std::int32_t y) { return last - std::size_t(y) * a.stride; }, out);
}

}  // namespace

// Needs an Analysis that holds its pixels, as analyze returns it.
std::vector<std::uint8_t> filter_rows(const Analysis& a, std::int32_t width, std::int32_t height,
                                      std::int32_t choice) {
    std::vector<std::uint8_t> out(filtered_size(a, width, height));
    filter_into(a, width, height, choice, out.data());
    return out;
}

namespace {

class ChunkWriter {
public:
    explicit ChunkWriter(cCDECL& zlib) : zlib_(zlib) {}
    std::vector<std::uint8_t> out;

    void chunk(const char* type, const std::vector<std::uint8_t>& data) {
        std::vector<std::uint8_t> body(type, type + 4);
        body.insert(body.end(), data.begin(), data.end());
        put_be(std::uint32_t(data.size()));
        out.insert(out.end(), body.begin(), body.end());
        put_be(std::uint32_t(zlib_call_crc32(zlib_, body.data(), body.size())));
    }
    // A chunk whose data is appended to `out` between these two; begin answers where it starts.
    std::size_t begin_chunk(const char* type) {
        // An offset and not a pointer, because out may be reallocated while the data is appended.
        // The length goes in as 0 and end_chunk fills it in.
        const std::size_t at = out.size();
        put_be(0);
        out.insert(out.end(), type, type + 4);
        return at;
    }
    void end_chunk(std::size_t at) {
        // The 8 bytes are the length field and the type. A chunk begun at 100 that has brought out
        // to 158 bytes holds 50 of data, and its CRC runs over 54 bytes from offset 104, type
        // included.
        const std::size_t length = out.size() - at - 8;
        for (int i = 0; i < 4; ++i) out[at + std::size_t(i)] = std::uint8_t(length >> (24 - 8 * i));
        put_be(std::uint32_t(zlib_call_crc32(zlib_, out.data() + at + 4, length + 4)));
    }
    void put_be(std::uint32_t v) {
        const std::uint8_t b[4] = {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)};
        out.insert(out.end(), b, b + 4);
    }

private:
    cCDECL& zlib_;
};

std::size_t capacity_for(std::size_t n) { return std::size_t(vb::round_half_even(double(n) * 0.01 + 12 + double(n))); }

// The filtered rows zlib takes at a time: small enough to stay in the cache between the
// filter and zlib, large enough that the calls cost nothing.
constexpr std::size_t kBandBytes = std::size_t(1) << 15;

// The IDAT chunk: the rows made (true colour), filtered and compressed a band at a time,
// the compressed data appended straight to the file's bytes. zlib makes the same stream as
// one compress2 over all the filtered rows; what is saved is two picture-sized blocks (their
// page faults and a pass over memory each) and a copy of the compressed data.
bool write_idat(ChunkWriter& w, cCDECL& zlib, const RasterView& image, const Analysis& a, bool make_rows,
                std::int32_t choice) {
    const Filtering f = filtering_of(a, image.width, choice);
    const std::int32_t height = image.height;
    const std::size_t line = f.row_bytes + 1;
    // A row of 100 RGB pixels has 301 bytes with its filter byte, so 108 rows make a band. A row
    // longer than 32768 bytes gives 0, which the clamp lifts to 1. The clamp needs a height of at
    // least 1; write turns empty pictures away beforehand.
    const std::int32_t band = std::int32_t(std::clamp<std::size_t>(kBandBytes / line, 1, std::size_t(height)));
    // Room for the worst case, taken from the system only where it is written.
    w.out.reserve(w.out.size() + capacity_for(std::size_t(height) * line) + 12 + 1024);
    const std::size_t at = w.begin_chunk("IDAT");
    ZlibDeflater zlib_stream(zlib);
    const auto filtered = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(band) * line);
    // Made rows in a ring of band + 1, so the row above a band's first is still there.
    std::unique_ptr<std::uint8_t[]> made;
    if (make_rows) made = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(band + 1) * f.row_bytes);
    // With a band of 2 the ring has 3 slots: rows 2 and 3 go to slots 2 and 0, while row 1, which
    // row 2 is filtered against, is still in slot 1.
    auto made_row = [&](std::int32_t y) { return made.get() + std::size_t(y % (band + 1)) * f.row_bytes; };
    const std::uint8_t* last = make_rows ? nullptr : a.pixels.data() + std::size_t(height - 1) * a.stride;
    for (std::int32_t y0 = 0; y0 < height; y0 += band) {
        const std::int32_t y1 = std::min(height, y0 + band);
        if (make_rows) {
            for (std::int32_t y = y0; y < y1; ++y) true_colour_row(a, image.row(height - 1 - y), std::size_t(image.width), made_row(y));
            filter_band(f, y0, y1, made_row, filtered.get());
        } else {
            filter_band(f, y0, y1, [&](std::int32_t y) { return last - std::size_t(y) * a.stride; }, filtered.get());
        }
        // The flag marks the last band. A failure leaves the IDAT chunk without its length and
        // CRC, and write then drops the whole buffer.
        if (zlib_stream.put(filtered.get(), std::size_t(y1 - y0) * line, y1 == height, w.out) != 0) return false;
    }
    w.end_chunk(at);
    return true;
}

}  // namespace

// PNG fixes much of the chunk order: PLTE before bKGD and tRNS, all three before IDAT, IEND last.
// The analysis runs first because IHDR already needs the colour type. An empty vector is the one
// sign of failure, be it an empty picture, a zlib without compress2, a pixel that is not
// premultiplied or an error while compressing.
std::vector<std::uint8_t> write(const RasterView& image, const Properties* props) {
    if (image.empty()) return {};
    if (!zlib_exports("compress2")) return {};
    try {
        cCDECL zlib;
        Analysis a;
        const bool true_colour = analyze_layout(image, image.alpha, a);
        ChunkWriter w(zlib);
        const std::uint8_t signature[] = {137, 80, 78, 71, 13, 10, 26, 10};
        w.out.assign(signature, signature + 8);
        std::vector<std::uint8_t> ihdr;
        auto be = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
            for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
        };
        be(ihdr, std::uint32_t(image.width));
        be(ihdr, std::uint32_t(image.height));
        ihdr.insert(ihdr.end(), {8, std::uint8_t(a.colour_type), 0, 0, 0});
        w.chunk("IHDR", ihdr);
        auto text_chunk = [&](const std::string& keyword, const std::string& text) {
            std::vector<std::uint8_t> d;
            const std::string k = vb::to_cp1252(keyword), t = vb::to_cp1252(text);
            d.insert(d.end(), k.begin(), k.end());
            d.push_back(0);
            d.insert(d.end(), t.begin(), t.end());
            w.chunk("tEXt", d);
        };
        auto text_group = [&](std::int32_t first, std::int32_t last) {
            if (!props) return;
            // Doubling walks the ids bit by bit, so 4 to 512 covers Description up to Comment.
            // Title and Author go ahead of the image data, the others after it.
            for (std::int32_t id = first; id <= last; id <<= 1)
                if (props->has(id)) text_chunk(kKeywords[slot_of(id)], props->text(id));
        };
        text_group(1, 2);
        bool background_fits = true;
        int background_index = 0;
        const bool has_background = props && props->has(property::DefaultBkgColor);
        const std::uint8_t bg_r = has_background ? std::uint8_t(props->background()) : 0;
        const std::uint8_t bg_g = has_background ? std::uint8_t(props->background() >> 8) : 0;
        const std::uint8_t bg_b = has_background ? std::uint8_t(props->background() >> 16) : 0;
        if (a.colour_type == 3) {
            if (has_background) {
                const std::size_t entries = a.palette.size() / 3;
                // For a palette picture bKGD stores an index, so the background has to be an
                // entry. A missing colour is appended, which must happen before PLTE is written
                // and leaves the translucent entries at the front in place. When 256 entries are
                // taken, bKGD is left out.
                std::size_t i = 0;
                while (i < entries && !(a.palette[3 * i] == bg_r && a.palette[3 * i + 1] == bg_g && a.palette[3 * i + 2] == bg_b)) ++i;
                if (i < entries) {
                    background_index = int(i);
                } else if (entries < 256) {
                    a.palette.insert(a.palette.end(), {bg_r, bg_g, bg_b});
                    background_index = int(entries);
                } else {
                    background_fits = false;
                }
            }
            w.chunk("PLTE", a.palette);
        }
        if (has_background && background_fits) {
            std::vector<std::uint8_t> d;
            // A palette index takes one byte, but grey and RGB samples take two whatever the
            // depth, high byte first, so at 8 bits the high byte is 0. tRNS below follows the same
            // rule.
            if (a.colour_type == 3) d = {std::uint8_t(background_index)};
            else if (a.colour_type == 0) d = {0, bg_r};
            else d = {0, bg_r, 0, bg_g, 0, bg_b};
            w.chunk("bKGD", d);
        }
        if (a.transparent_key != -1 && a.colour_type != 6) {
            if (a.colour_type == 0) w.chunk("tRNS", {0, std::uint8_t(a.transparent_key)});
            else if (a.colour_type == 2)
                w.chunk("tRNS", {0, std::uint8_t(a.transparent_key), 0, std::uint8_t(a.transparent_key >> 8), 0,
                                 std::uint8_t(a.transparent_key >> 16)});
            else w.chunk("tRNS", a.transparency);
        }
        if (!write_idat(w, zlib, image, a, true_colour, props ? props->filter() : 0)) return {};
        if (props && props->has(property::DateTimeModified)) {
            const vb::DateParts p = vb::date_parts(props->modified());
            // The year takes two bytes, high byte first: 2000 becomes 7 and 208.
            w.chunk("tIME", {std::uint8_t(p.year >> 8), std::uint8_t(p.year), std::uint8_t(p.month), std::uint8_t(p.day),
                             std::uint8_t(p.hour), std::uint8_t(p.minute), std::uint8_t(p.second)});
        }
        text_group(4, 512);
        if (props && props->has(property::Miscellaneous)) {
            for (const auto& c : props->custom()) {
                const std::string k = vb::to_cp1252(c.keyword), t = vb::to_cp1252(c.text);
                const std::size_t n = vb::char_count(c.text);
                bool done = false;
                if (n > 1024) {
                    // Goes in as the room available and is used afterwards as the compressed
                    // length: 2000 characters start with 2000 + 20 + 12 = 2032. If compressing
                    // fails, done stays false and the text is written as a plain tEXt chunk.
                    std::size_t capacity = capacity_for(n);
                    std::vector<std::uint8_t> packed(capacity);
                    if (zlib_call_compress2(zlib, packed.data(), capacity, reinterpret_cast<const std::uint8_t*>(t.data()), t.size()) == 0) {
                        std::vector<std::uint8_t> d(k.begin(), k.end());
                        d.push_back(0);
                        d.push_back(0);
                        d.insert(d.end(), packed.begin(), packed.begin() + std::ptrdiff_t(capacity));
                        w.chunk("zTXt", d);
                        done = true;
                    }
                }
                if (!done) text_chunk(c.keyword, c.text);
            }
        }
        w.chunk("IEND", {});
        // out is a member of w, so a return without the move would copy the file.
        return std::move(w.out);
    } catch (const vb::Error&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace pelisk::png

#include "pelisk2012/textinput/mask.h"

#include <algorithm>
#include <optional>

#include "pelisk2012/foundation/date_text.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/vb/keyascii.h"

namespace pelisk::textinput {

namespace {

std::u32string null_mask32(std::string_view mask) {
    std::u32string nm = vb::utf8_to_u32(mask);
    for (char32_t& c : nm)
        if (c == U'#' || c == U'@') c = U' ';
    return nm;
}

// Position i (1-based) of the null mask holds a literal; beyond its end there is none.
bool literal_at(const std::u32string& nm, long long i) {
    return i >= 1 && i <= static_cast<long long>(nm.size()) && nm[static_cast<std::size_t>(i - 1)] != U' ';
}

// The first free position at or after `from` (1-based); 0 when there is none.
long long first_blank_from(const std::u32string& nm, long long from) {
    for (long long i = std::max<long long>(from, 1); i <= static_cast<long long>(nm.size()); ++i)
        if (nm[static_cast<std::size_t>(i - 1)] == U' ') return i;
    return 0;
}

// The last free position at or before `from`; 0 when there is none.
long long last_blank_to(const std::u32string& nm, long long from) {
    for (long long i = std::min<long long>(from, static_cast<long long>(nm.size())); i >= 1; --i)
        if (nm[static_cast<std::size_t>(i - 1)] == U' ') return i;
    return 0;
}

template <class Keep>
std::string keep_bytes(std::string_view text, Keep keep) {
    // Multi-byte characters have bytes above 57 only, so a byte test decides for the whole
    // character alike.
    std::string t = vb::Trim(text), out;
    out.reserve(t.size());
    for (char c : t)
        if (keep(static_cast<unsigned char>(c))) out.push_back(c);
    return vb::Trim(out);
}

bool typed_char(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= 96 && c <= U'z');
}

// The section a typed literal closes: [start, end) of 0-based places, `end` the literal's own
// place. Only a literal the mask type would not take as a character (a "/" in digits), typed
// with nothing selected, equal to the literal that ends the section at the caret, after digits
// typed from the section's start up to the caret, with places still blank before the literal.
// Anything else stays refused, as a key the mask does not take.
struct ClosedSection {
    long long start = 0, end = 0;
};
std::optional<ClosedSection> section_closed_by(const EditTarget& box, const std::u32string& nm, std::int32_t mask_type,
                                               std::int32_t key) {
    if (key <= 0 || key == 8 || key == 13 || mask_admits(mask_type, key) || box.sel_length() != 0) return std::nullopt;
    const std::u32string text = vb::utf8_to_u32(box.text());
    const auto len = static_cast<long long>(nm.size());
    const long long caret = box.sel_start();
    if (static_cast<long long>(text.size()) != len || caret <= 0 || caret >= len) return std::nullopt;
    long long end = caret;
    while (end < len && nm[static_cast<std::size_t>(end)] == U' ') ++end;
    if (end == caret || end == len || nm[static_cast<std::size_t>(end)] != vb::char_of_key_ascii(key) ||
        text[static_cast<std::size_t>(end)] != nm[static_cast<std::size_t>(end)])
        return std::nullopt;
    long long start = caret;
    while (start > 0 && nm[static_cast<std::size_t>(start - 1)] == U' ') --start;
    if (start == caret) return std::nullopt;
    for (long long i = start; i < end; ++i) {
        const char32_t c = text[static_cast<std::size_t>(i)];
        if (i < caret ? (c < U'0' || c > U'9') : c != U' ') return std::nullopt;
    }
    return ClosedSection{start, end};
}

}  // namespace

bool mask_admits(std::int32_t mask_type, std::int32_t k) {
    bool digit = k >= 48 && k <= 57;
    bool letter = (k >= 65 && k <= 90) || (k >= 96 && k <= 122);
    switch (mask_type) {
    case 0: return letter;
    case 1: return digit;
    case 2: return digit || letter;
    default: return true;
    }
}

std::string NullMask(std::string_view mask) { return vb::u32_to_utf8(null_mask32(mask)); }

std::string KeepNumberChars(std::string_view text, bool keep_signs) {
    return keep_bytes(text, [keep_signs](unsigned char c) { return c <= 57 && c >= (keep_signs ? 44 : 48); });
}

std::string KeepOtherChars(std::string_view text) {
    return keep_bytes(text, [](unsigned char c) { return c < 44 || c > 57; });
}

std::string StripMaskLiterals(std::string_view text, std::string_view mask, bool show_null_mask) {
    // A box without a mask has no literals to drop: its callers read its typed text (a phone
    // number, a document number before its mask is chosen) through here all the same.
    if (mask.empty()) return vb::Trim(text);
    std::u32string t = vb::utf8_to_u32(text), m = vb::utf8_to_u32(mask);
    if (!show_null_mask) {
        std::u32string hashless = m;
        std::replace(hashless.begin(), hashless.end(), U'#', U' ');
        if (t == hashless) return {};
    }
    std::u32string out;
    for (std::size_t i = 0; i < m.size() && i < t.size(); ++i)
        if (t[i] != m[i]) out.push_back(t[i]);
    return vb::Trim(vb::u32_to_utf8(out));
}

std::string lay_into_mask(std::string_view value, std::string_view mask, bool number_only, std::int32_t mask_type) {
    std::u32string m = vb::utf8_to_u32(mask);
    std::string s = vb::u32_to_utf8(vb::utf8_to_u32(vb::Trim(value)).substr(0, m.size()));
    if (number_only || mask_type == 1) s = KeepNumberChars(s, false);
    if (mask_type == 0) s = KeepOtherChars(s);
    if (s.empty()) return NullMask(mask);
    std::u32string s32 = vb::utf8_to_u32(s);
    if (s32.size() < m.size()) s32.resize(m.size(), U' ');
    std::replace(m.begin(), m.end(), U'#', U'@');
    for (std::size_t i = 0; i < m.size(); ++i)
        if (s32[i] == m[i]) s32[i] = U' ';
    s32.erase(std::remove(s32.begin(), s32.end(), U' '), s32.end());
    return SafeFormat(vb::Variant(vb::u32_to_utf8(s32)), vb::Variant(vb::u32_to_utf8(m)), 1, 1);
}

std::string relay_after_cut(std::string_view text, std::string_view mask) {
    std::u32string m = vb::utf8_to_u32(mask), kept;
    for (char32_t c : vb::utf8_to_u32(text))
        if (typed_char(c)) kept.push_back(c);
    std::size_t k = 0;
    for (char32_t& c : m) {
        if (c != U'#' && c != U'@') continue;
        // A mask whose literals are letters or digits collects more than it has places:
        // the surplus is dropped.
        c = k < kept.size() ? kept[k] : U' ';
        ++k;
    }
    return vb::u32_to_utf8(m);
}

void MaskTypeChar(EditTarget& box, std::string_view mask, std::int32_t mask_type, std::int16_t& mask_caret,
                  std::int16_t& key_ascii) {
    const std::u32string nm = null_mask32(mask);
    const auto len = static_cast<long long>(nm.size());
    const std::string nm8 = vb::u32_to_utf8(nm);

    // A blank field, or one whose literal before the caret was overwritten, starts again
    // from the null mask.
    std::u32string current = vb::utf8_to_u32(box.text());
    std::u32string no_blanks = current;
    no_blanks.erase(std::remove(no_blanks.begin(), no_blanks.end(), U' '), no_blanks.end());
    if (no_blanks.empty()) {
        box.set_text(nm8);
    } else {
        long long c = box.sel_start();
        if (c != 0 && literal_at(nm, c)) {
            char32_t have = c <= static_cast<long long>(current.size()) ? current[static_cast<std::size_t>(c - 1)] : 0;
            if (have != nm[static_cast<std::size_t>(c - 1)] && current != nm) box.set_text(nm8);
        }
    }

    const std::int16_t k = key_ascii;
    key_ascii = 0;
    const std::u32string text = vb::utf8_to_u32(box.text());
    std::u32string t = text;
    long long p = box.sel_start();

    if (k == 8) {
        if (p == 0) return;
        char32_t before = p <= static_cast<long long>(text.size()) ? text[static_cast<std::size_t>(p - 1)] : 0;
        if (p <= len && before == nm[static_cast<std::size_t>(p - 1)]) {
            // A literal in place or an already blank position: the caret only steps back.
            if (mask_caret > 0) {
                mask_caret = static_cast<std::int16_t>(p - 1);
                box.set_sel_start(mask_caret);
            }
            return;
        }
        if (box.sel_length() == len) {
            if (text != nm) box.set_text(nm8);
            mask_caret = 0;
            box.set_sel_start(0);
            return;
        }
        if (box.sel_length() > 0) return;
        if (p != mask_caret) return;
        if (literal_at(nm, p)) {
            long long q = last_blank_to(nm, p);
            mask_caret = static_cast<std::int16_t>(mask_caret - (p - q));
            p = q;
        }
        if (p > 1 && literal_at(nm, p - 1)) p = last_blank_to(nm, p - 1) + 1;
        if (mask_caret >= 1) {
            auto at = static_cast<std::size_t>(mask_caret);
            if (t.size() < at) t.push_back(U' ');
            else t[at - 1] = U' ';
        }
        if (t != text) box.set_text(vb::u32_to_utf8(t));
        mask_caret = static_cast<std::int16_t>(std::max<long long>(p - 1, 0));
        box.set_sel_start(mask_caret);
        return;
    }
    if (k == 13) return;
    if (auto closed = section_closed_by(box, nm, mask_type, k)) {
        // "1/" in a date means the 1st: the section's digits go to its right end behind zeros,
        // and the caret goes on past the literal (and any that follow it) as after a full section.
        for (long long i = closed->start; i < closed->end; ++i) {
            const long long from = p - (closed->end - i);
            t[static_cast<std::size_t>(i)] = from >= closed->start ? text[static_cast<std::size_t>(from)] : U'0';
        }
        const long long next = first_blank_from(nm, closed->end + 2);
        if (t != text) box.set_text(vb::u32_to_utf8(t));
        mask_caret = static_cast<std::int16_t>(next ? next - 1 : len);
        box.set_sel_start(mask_caret);
        return;
    }
    if (!mask_admits(mask_type, k)) return;

    long long c = mask_caret + 1;
    if (literal_at(nm, c)) {
        long long x = first_blank_from(nm, c + 1);
        if (x == 0) return;
        c = x;
    }
    mask_caret = static_cast<std::int16_t>(c);
    long long skip = 0, end_skip = 0;
    if (literal_at(nm, c + 1)) {
        long long fb = first_blank_from(nm, c + 1);
        skip = fb ? fb - (c + 1) : len - c;
    } else if (literal_at(nm, p + 1)) {
        long long fb = first_blank_from(nm, p + 1);
        end_skip = fb ? fb - (p + 1) : -1;
    }
    if (c > len) {
        mask_caret = static_cast<std::int16_t>(c - 1);
        if (end_skip == -1) {
            box.set_sel_start(static_cast<std::int32_t>(len));
            return;
        }
        if (t != vb::utf8_to_u32(box.text())) box.set_text(vb::u32_to_utf8(t));
        box.set_sel_start(static_cast<std::int32_t>(p + end_skip));
        return;
    }
    char32_t ch = vb::char_of_key_ascii(k);
    if (static_cast<long long>(t.size()) < c) t.push_back(ch);
    else t[static_cast<std::size_t>(c - 1)] = ch;
    if (t != text) box.set_text(vb::u32_to_utf8(t));
    mask_caret = static_cast<std::int16_t>(c + skip);
    box.set_sel_start(mask_caret);
}

bool closes_mask_section(const EditTarget& box, std::string_view mask, std::int32_t mask_type, std::int32_t key_ascii) {
    return section_closed_by(box, null_mask32(mask), mask_type, key_ascii).has_value();
}

void RestoreNullMask(EditTarget& box, std::string_view mask, std::int16_t& mask_caret, std::int16_t& key_code) {
    if (box.sel_length() != static_cast<std::int32_t>(vb::Len(mask))) return;
    std::string nm = NullMask(mask);
    if (box.text() != nm) box.set_text(nm);
    mask_caret = 0;
    box.set_sel_start(0);
    key_code = 0;
}

}  // namespace pelisk::textinput

// The clipboard with formats, memory blocks and drop file lists (see clipboard.h).

#include "platform/user/clipboard.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <new>

#include "platform/base/text.h"
#include "platform/display/display.h"
#include "platform/user/user_internal.h"

namespace win {

using wm::state;

namespace {

// ---- memory blocks ----------------------------------------------------------------------

struct Block {
    std::vector<std::uint8_t> bytes;  // never empty, so a lock always has an address
    // GlobalSize and the parsers below go by this count, so a block of 0 bytes reads as empty
    // although `bytes` holds one byte.
    std::size_t size = 0;             // what was asked for
};

// An HGLOBAL is only a key into `live`. Ids count upwards and a freed one is not put back into
// use, so a stale handle finds nothing instead of another block.
struct Blocks {
    std::map<std::uint32_t, Block> live;
    // Far from the GDI object ids, so a block is never mistaken for a bitmap in a dump.
    std::uint32_t next = 0x00C00000u;
};

Blocks& blocks() {
    static Blocks b;
    return b;
}

// The pointer stays good until this block is freed: map nodes do not move when other blocks come
// or go. Null for an id that is not live.
Block* find_block(HGLOBAL h) {
    auto& b = blocks();
    auto it = b.live.find(h.id);
    return it == b.live.end() ? nullptr : &it->second;
}

// Copies `data` into a new block that the caller owns. With size 0 nothing is copied, so `data`
// may then be null.
HGLOBAL block_of(const void* data, std::size_t size) {
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) return h;
    if (size) std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

// ---- the clipboard store ----------------------------------------------------------------

struct Entry {
    // Holds the id of either a GDI bitmap or a memory block; `is_bitmap` tells which, and so how
    // free_entry must release it.
    HANDLE handle;
    bool is_bitmap = false;
    bool made = false;  // made here from the other picture form, not put by a program
};

struct Store {
    // Text never gets in here: SetClipboardData sends it to the display and returns before it
    // reaches this map.
    std::map<UINT, Entry> formats;       // what was put (and what was made from it)
    std::vector<HGLOBAL> lent_text;      // text blocks GetClipboardData lent, freed at close
};

Store& store() {
    static Store s;
    return s;
}

// Releases the handle only. The caller must also erase or overwrite the map entry, or a dead
// handle would be lent out later.
void free_entry(const Entry& e) {
    if (e.is_bitmap) DeleteObject(HBITMAP{e.handle.id});
    else GlobalFree(HGLOBAL{e.handle.id});
}

// Runs on both CloseClipboard and EmptyClipboard, so a text handle from GetClipboardData must not
// be used after either.
void free_lent_text() {
    for (HGLOBAL h : store().lent_text) GlobalFree(h);
    store().lent_text.clear();
}

// No text and an empty text count as the same. EmptyClipboard relies on this, since it clears the
// desktop's text by setting "".
bool display_has_text() {
    auto t = display::current().clipboard_text();
    return t && !t->empty();
}

bool is_text(UINT format) { return format == CF_TEXT || format == CF_UNICODETEXT; }

// The text of a block: up to its first terminator, never past its end.
std::string text_of_block(UINT format, HGLOBAL h) {
    Block* b = find_block(h);
    if (!b) return {};
    if (format == CF_UNICODETEXT) {
        std::u16string wide;
        // Stops before a lone last byte, so a block of odd size is never read past its end.
        for (std::size_t i = 0; i + 1 < b->size; i += 2) {
            // Units are little-endian whatever the host: bytes 41 00 give 0x0041, "A".
            char16_t c = static_cast<char16_t>(b->bytes[i] | (b->bytes[i + 1] << 8));
            if (c == 0) break;
            wide.push_back(c);
        }
        return wide_to_utf8(wide);
    }
    // The search for the terminator is bounded by the size asked for, so a block without one
    // yields all its bytes.
    std::string narrow(reinterpret_cast<const char*>(b->bytes.data()),
                       strnlen(reinterpret_cast<const char*>(b->bytes.data()), b->size));
    // Text that is not UTF-8 is taken as an old Windows-1252 text.
    return vb::is_valid_utf8(narrow) ? narrow : vb::from_cp1252(narrow);
}

// The inverse of text_of_block, with the terminator counted in the block's size: "Hi" takes 3
// bytes as CF_TEXT and 6 as CF_UNICODETEXT.
HGLOBAL block_of_text(UINT format, const std::string& text) {
    if (format == CF_UNICODETEXT) {
        std::u16string wide = utf8_to_wide(text);
        std::vector<std::uint8_t> bytes;
        bytes.reserve((wide.size() + 1) * 2);
        for (char16_t c : wide) {
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
        return block_of(bytes.data(), bytes.size());
    }
    return block_of(text.c_str(), text.size() + 1);
}

// ---- bitmaps and DIBs, each made from the other -----------------------------------------

// A packed 32-bpp bottom-up DIB of a bitmap.
HGLOBAL dib_of_bitmap(HBITMAP bitmap) {
    // GetObject fails for a handle that is not a live bitmap, and a null handle is then returned.
    BITMAP bm{};
    if (!GetObject(bitmap, sizeof(bm), &bm) || bm.bmWidth <= 0 || bm.bmHeight == 0) return {};
    const LONG width = bm.bmWidth, height = bm.bmHeight < 0 ? -bm.bmHeight : bm.bmHeight;
    // Rows of 32-bit pixels are already multiples of 4 bytes, so no padding is counted: 3 by 2
    // pixels take 24 bytes.
    const std::size_t bits = std::size_t(width) * std::size_t(height) * 4;
    HGLOBAL h = GlobalAlloc(GHND, sizeof(BITMAPINFOHEADER) + bits);
    if (!h) return h;
    auto* base = static_cast<std::uint8_t*>(GlobalLock(h));
    BITMAPINFOHEADER header;
    header.biWidth = width;
    // The positive height is what makes the DIB bottom-up, even when the bitmap reported a
    // negative one.
    header.biHeight = height;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bits);
    // The header must be in the block before GetDIBits runs, as the call reads the wanted layout
    // from there and writes the pixels right behind it.
    std::memcpy(base, &header, sizeof(header));
    HDC dc = CreateCompatibleDC(HDC{});
    const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), base + sizeof(header),
                                reinterpret_cast<BITMAPINFO*>(base), DIB_RGB_COLORS);
    DeleteDC(dc);
    GlobalUnlock(h);
    // A partial copy is thrown away, so a DIB that is returned has all its rows.
    if (lines != height) {
        GlobalFree(h);
        return {};
    }
    return h;
}

// A 32-bpp bitmap of a packed DIB; null when the block does not hold a sound one.
HBITMAP bitmap_of_dib(HGLOBAL h) {
    Block* b = find_block(h);
    // The block may come from any caller, so each size in it is checked against `size` before it
    // is used. The header is copied out rather than read in place.
    if (!b || b->size < sizeof(BITMAPINFOHEADER)) return {};
    BITMAPINFOHEADER header;
    std::memcpy(&header, b->bytes.data(), sizeof(header));
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biSize > b->size) return {};
    if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == std::numeric_limits<LONG>::min())
        return {};
    const WORD bpp = header.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return {};
    // Only uncompressed pixels are taken; colour masks are accepted for 16 and 32 bits per pixel.
    if (header.biCompression != BI_RGB && !(header.biCompression == BI_BITFIELDS && (bpp == 16 || bpp == 32)))
        return {};
    const std::uint64_t width = std::uint64_t(header.biWidth);
    // Negated in 64 bits, because a negative height means rows stored top-down and only the count
    // is wanted here.
    const std::uint64_t height = std::uint64_t(header.biHeight < 0 ? -std::int64_t(header.biHeight) : header.biHeight);
    // This limit also keeps the products below far from overflowing 64 bits.
    if (width > 0x8000 || height > 0x8000) return {};
    // The colour table (or the three masks) follows the header.
    std::uint64_t table = 0;
    // Each colour takes 4 bytes. A count of 0, or one not below the maximum, means the full table:
    // at 8 bits per pixel, 16 colours used give 64 bytes and 0 gives 1024.
    if (bpp <= 8) table = std::uint64_t(header.biClrUsed && header.biClrUsed < (1u << bpp) ? header.biClrUsed : (1u << bpp)) * 4;
    std::uint64_t bits_at = header.biSize + table;
    std::uint64_t masks = 0;
    if (header.biCompression == BI_BITFIELDS) {
        masks = 12;  // at offset 40 in every header form
        // After a 40-byte header the masks are extra data, so the pixels start at 52. A longer
        // header already contains them, so its pixels start right at `biSize`.
        if (header.biSize == sizeof(BITMAPINFOHEADER)) bits_at += 12;
    }
    // Source rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, which round up to 96, or
    // 12 bytes.
    const std::uint64_t stride = ((width * bpp + 31) / 32) * 4;
    // The offset is tested first, so the unsigned subtraction after it cannot wrap.
    if (bits_at > b->size || stride * height > b->size - bits_at) return {};

    // A plain 40-byte header with its table, whatever header form the block holds.
    std::vector<std::uint8_t> info(sizeof(BITMAPINFOHEADER) + std::max<std::uint64_t>(table + masks, 4));
    // `info` has room only for the short header plus table or masks, so the size field must no
    // longer tell of a longer form.
    header.biSize = sizeof(BITMAPINFOHEADER);
    std::memcpy(info.data(), &header, sizeof(header));
    if (masks) std::memcpy(info.data() + sizeof(header), b->bytes.data() + sizeof(header), 12);
    // Stepping back from the pixels by the table's size finds the table behind a header of any
    // length. Masks and table never occur together, so both may be written at the same place.
    if (table) std::memcpy(info.data() + sizeof(header), b->bytes.data() + bits_at - table, table);

    BITMAPINFO target{};
    target.bmiHeader.biWidth = static_cast<LONG>(width);
    // Keeps the sign, so the new bitmap has the same row order as the source.
    target.bmiHeader.biHeight = header.biHeight;
    target.bmiHeader.biBitCount = 32;
    void* pixels = nullptr;
    HDC dc = CreateCompatibleDC(HDC{});
    HBITMAP bitmap = CreateDIBSection(dc, &target, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (bitmap) {
        const int lines = SetDIBits(dc, bitmap, 0, static_cast<UINT>(height), b->bytes.data() + bits_at,
                                    reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
        // A bitmap that did not receive all its rows is deleted, and the caller sees null.
        if (lines != static_cast<int>(height)) {
            DeleteObject(bitmap);
            bitmap = HBITMAP{};
        }
    }
    DeleteDC(dc);
    return bitmap;
}

// ---- drop file lists --------------------------------------------------------------------

// The names of a CF_HDROP block, in UTF-8; empty when the block is not a sound one. A name
// that runs into the end of the block without its terminator is not taken.
std::vector<std::string> names_of_drop(HDROP drop, bool* wide_out = nullptr) {
    std::vector<std::string> names;
    Block* b = find_block(HGLOBAL{drop.id});
    if (!b || b->size < sizeof(DROPFILES)) return names;
    DROPFILES head;
    std::memcpy(&head, b->bytes.data(), sizeof(head));
    if (wide_out) *wide_out = head.fWide != 0;
    // An offset equal to the size passes but yields no names, as both loops test the end before
    // they read.
    if (head.pFiles > b->size) return names;
    const std::uint8_t* p = b->bytes.data();
    std::size_t at = head.pFiles;
    if (head.fWide) {
        for (;;) {
            std::u16string name;
            bool ended = false;
            // Needs two whole bytes per unit. `ended` tells a name closed by its terminator from
            // one cut off by the end of the block.
            for (; at + 1 < b->size; at += 2) {
                char16_t c = static_cast<char16_t>(p[at] | (p[at + 1] << 8));
                if (c == 0) {
                    at += 2;
                    ended = true;
                    break;
                }
                name.push_back(c);
            }
            // An empty name is the end mark of the list; a cut-off name also stops the walk,
            // keeping the names before it.
            if (!ended || name.empty()) break;
            names.push_back(wide_to_utf8(name));
        }
    } else {
        for (;;) {
            std::size_t end = at;
            while (end < b->size && p[end] != 0) ++end;
            if (end >= b->size || end == at) break;
            std::string name(reinterpret_cast<const char*>(p + at), end - at);
            names.push_back(vb::is_valid_utf8(name) ? name : vb::from_cp1252(name));
            at = end + 1;
        }
    }
    return names;
}

// A null buffer asks for the length. Otherwise one unit is kept for the terminator: "abcdef" into
// a buffer of 4 stores "abc" plus the zero and returns 3.
template <class Char>
UINT copy_name(const std::basic_string<Char>& name, Char* buffer, UINT size) {
    if (!buffer) return static_cast<UINT>(name.size());
    if (size == 0) return 0;
    const std::size_t n = std::min<std::size_t>(name.size(), size - 1);
    std::copy_n(name.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<UINT>(n);
}

}  // namespace

// ---- memory blocks ----------------------------------------------------------------------

HGLOBAL GlobalAlloc(UINT, std::size_t bytes) {
    // The flags are ignored: every block is zeroed and stays at one address. Sizes above
    // 0x7FFFFFFF are refused with a null handle, as is a failed allocation.
    if (bytes > 0x7FFFFFFFu) return {};
    auto& b = blocks();
    try {
        Block block;
        block.bytes.assign(std::max<std::size_t>(bytes, 1), 0);
        block.size = bytes;
        const std::uint32_t id = b.next++;
        b.live.emplace(id, std::move(block));
        return HGLOBAL{id};
    } catch (const std::bad_alloc&) {
        return {};
    }
}

// Takes no count and pins nothing. The address is good until GlobalFree, since the bytes are never
// resized after allocation.
void* GlobalLock(HGLOBAL block) {
    Block* b = find_block(block);
    return b ? b->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL block) {
    (void)block;
    return FALSE;  // no lock is left: what Windows answers for the last unlock
}

std::size_t GlobalSize(HGLOBAL block) {
    Block* b = find_block(block);
    return b ? b->size : 0;
}

// A second free of the same block finds no entry and returns the handle, which signals failure.
// Freeing null counts as success.
HGLOBAL GlobalFree(HGLOBAL block) {
    if (!block) return {};
    return blocks().live.erase(block.id) ? HGLOBAL{} : block;
}

// ---- the clipboard ----------------------------------------------------------------------

BOOL OpenClipboard(HWND owner) {
    auto& s = state();
    if (s.clipboard_open) return FALSE;
    s.clipboard_open = true;
    s.clipboard_owner = owner.id;
    return TRUE;
}

// Frees the text blocks lent out during this session but keeps the stored formats, so handles to
// those outlive the close.
BOOL CloseClipboard() {
    auto& s = state();
    if (!s.clipboard_open) return FALSE;
    s.clipboard_open = false;
    free_lent_text();
    return TRUE;
}

// Handles lent or taken earlier are dead after this, including pictures made by conversion. The
// result is the display's answer, so FALSE can come back with the store already cleared.
BOOL EmptyClipboard() {
    if (!state().clipboard_open) return FALSE;
    auto& st = store();
    for (auto& [format, entry] : st.formats) free_entry(entry);
    st.formats.clear();
    free_lent_text();
    return display::current().set_clipboard_text("") ? TRUE : FALSE;
}

// Works with the clipboard closed. Either picture form counts for both, without trying the
// conversion, so GetClipboardData may still give null for a DIB that cannot be converted.
BOOL IsClipboardFormatAvailable(UINT format) {
    if (is_text(format)) return display_has_text() ? TRUE : FALSE;
    const auto& f = store().formats;
    if (format == CF_BITMAP || format == CF_DIB)
        return f.count(CF_BITMAP) || f.count(CF_DIB) ? TRUE : FALSE;
    return f.count(format) ? TRUE : FALSE;
}

BOOL SetClipboardText(const std::string& text) {
    // Text that is not UTF-8 is taken as an old Windows-1252 text.
    std::string clean = vb::is_valid_utf8(text) ? text : vb::from_cp1252(text);
    return display::current().set_clipboard_text(clean) ? TRUE : FALSE;
}

display::ClipboardImage GetClipboardImage(std::size_t max_bytes, int timeout_ms) {
    return display::current().clipboard_image(max_bytes, timeout_ms);
}

std::string GetClipboardText() {
    auto t = display::current().clipboard_text();
    return t ? *t : std::string();
}

// For formats other than text a null result leaves the handle with the caller, and success passes
// it to the store.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!state().clipboard_open || format == 0 || !data) return {};
    // Nothing here draws metafiles: the formats are known but take nothing.
    if (format == CF_METAFILEPICT || format == CF_ENHMETAFILE) return {};
    auto& st = store();
    if (is_text(format)) {
        // The text goes to the desktop; the block is the clipboard's, as the caller gave it up.
        const std::string text = text_of_block(format, HGLOBAL{data.id});
        GlobalFree(HGLOBAL{data.id});
        if (!SetClipboardText(text)) return {};
        // The passed block is gone by now, so the caller gets a new one, built from what the
        // display now holds and freed at close.
        HGLOBAL lent = block_of_text(format, GetClipboardText());
        st.lent_text.push_back(lent);
        return HANDLE{lent.id};
    }
    if (format == CF_BITMAP) {
        // Checks the kind of handle before anything is replaced, so a refused call leaves the old
        // contents in place.
        if (GetObjectType(HBITMAP{data.id}) != OBJ_BITMAP) return {};
    } else if (!find_block(HGLOBAL{data.id})) {
        return {};
    }
    // A bitmap or DIB put now replaces the one made from the other form earlier.
    for (UINT f : {format, format == CF_BITMAP ? CF_DIB : format == CF_DIB ? CF_BITMAP : 0u}) {
        auto it = st.formats.find(f);
        // The same format always goes; the other picture form goes only if it was made here. With
        // a bitmap put and a DIB made from it, a new bitmap removes both, while a DIB put by a
        // program stays.
        if (f && it != st.formats.end() && (f == format || it->second.made)) {
            // Putting the same handle again must not free it, as it is about to be stored once
            // more.
            if (it->second.handle != data) free_entry(it->second);
            st.formats.erase(it);
        }
    }
    st.formats[format] = Entry{data, format == CF_BITMAP};
    return data;
}

// Text is fetched from the display on each call and gets a block of its own; other formats return
// the stored handle itself. The caller must free neither.
HANDLE GetClipboardData(UINT format) {
    if (!state().clipboard_open) return {};
    auto& st = store();
    if (is_text(format)) {
        if (!display_has_text()) return {};
        HGLOBAL lent = block_of_text(format, GetClipboardText());
        if (lent) st.lent_text.push_back(lent);
        return HANDLE{lent.id};
    }
    auto it = st.formats.find(format);
    if (it != st.formats.end()) return it->second.handle;
    if (format == CF_BITMAP) {
        auto dib = st.formats.find(CF_DIB);
        if (dib == st.formats.end()) return {};
        HBITMAP made = bitmap_of_dib(HGLOBAL{dib->second.handle.id});
        if (!made) return {};
        // The converted picture is cached, so later calls return the same handle, and marked as
        // made so that a newly put DIB discards it.
        st.formats[CF_BITMAP] = Entry{HANDLE{made.id}, true, true};
        return HANDLE{made.id};
    }
    if (format == CF_DIB) {
        auto bmp = st.formats.find(CF_BITMAP);
        if (bmp == st.formats.end()) return {};
        HGLOBAL made = dib_of_bitmap(HBITMAP{bmp->second.handle.id});
        if (!made) return {};
        st.formats[CF_DIB] = Entry{HANDLE{made.id}, false, true};
        return HANDLE{made.id};
    }
    return {};
}

namespace {
std::vector<UINT> available_formats() {
    std::vector<UINT> list;
    for (auto& [format, entry] : store().formats) list.push_back(format);
    // Both forms are offered when one exists, which can list a form twice. A stored DIB gives 8,
    // 2, 8, and sorting and removing repeats leaves 2, 8.
    if (store().formats.count(CF_BITMAP) || store().formats.count(CF_DIB)) {
        list.push_back(CF_BITMAP);
        list.push_back(CF_DIB);
    }
    if (display_has_text()) {
        list.push_back(CF_TEXT);
        list.push_back(CF_UNICODETEXT);
    }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}
}  // namespace

// Needs the ascending order of available_formats: with 2 and 8 on offer, 0 gives 2, 2 gives 8 and
// 8 gives 0. The list is built anew on each call.
UINT EnumClipboardFormats(UINT format) {
    if (!state().clipboard_open) return 0;
    for (UINT f : available_formats())
        if (f > format) return f;
    return 0;
}

int CountClipboardFormats() { return static_cast<int>(available_formats().size()); }

// ---- drop file lists --------------------------------------------------------------------

HGLOBAL make_drop_files(const std::vector<std::string>& names, bool wide, POINT pt) {
    std::vector<std::uint8_t> bytes(sizeof(DROPFILES));
    DROPFILES head;
    head.pt = pt;
    head.fWide = wide ? TRUE : FALSE;
    std::memcpy(bytes.data(), &head, sizeof(head));
    auto put16 = [&](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::string& name : names) {
        if (name.empty()) continue;  // an empty name would end the list early
        if (wide) {
            for (char16_t c : utf8_to_wide(name)) put16(c);
            put16(0);
        } else {
            bytes.insert(bytes.end(), name.begin(), name.end());
            bytes.push_back(0);
        }
    }
    if (wide) put16(0);
    else bytes.push_back(0);
    return block_of(bytes.data(), bytes.size());
}

UINT DragQueryFileA(HDROP drop, UINT index, char* buffer, UINT size) {
    const auto names = names_of_drop(drop);
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    return copy_name(names[index], buffer, size);
}

// The length is counted in UTF-16 units after conversion, so it can differ from what the narrow
// form returns for the same name.
UINT DragQueryFileW(HDROP drop, UINT index, char16_t* buffer, UINT size) {
    const auto names = names_of_drop(drop);
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(names.size());
    if (index >= names.size()) return 0;
    return copy_name(utf8_to_wide(names[index]), buffer, size);
}

BOOL DragQueryPoint(HDROP drop, POINT* pt) {
    Block* b = find_block(HGLOBAL{drop.id});
    if (!b || b->size < sizeof(DROPFILES) || !pt) return FALSE;
    DROPFILES head;
    std::memcpy(&head, b->bytes.data(), sizeof(head));
    *pt = head.pt;
    // The point is written in both cases; FALSE here only tells that `fNC` was set.
    return head.fNC ? FALSE : TRUE;
}

void DragFinish(HDROP drop) { GlobalFree(HGLOBAL{drop.id}); }

// ---- UTF-16 -----------------------------------------------------------------------------

std::string wide_to_utf8(std::u16string_view wide) {
    std::string out;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone half of a pair
        }
        vb::append_utf8(out, c);
    }
    return out;
}

std::u16string utf8_to_wide(std::string_view utf8) {
    std::u16string out;
    for (char32_t c : vb::utf8_to_u32(utf8)) {
        if (c >= 0x10000) {
            // Splits the 20 bits left after the subtraction: 0x1F600 becomes 0xF600, which gives
            // D83D and DE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

}  // namespace win

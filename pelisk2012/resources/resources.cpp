/*
 * Looks resources up in the generated table and turns the bitmap and cursor entries into GDI
 * objects. Both find overloads walk the table to its null-type end and return a view of the
 * entry's own bytes, so nothing is copied. The bitmap functions pass that view through
 * view_bitmap, which checks the file header and finds the pixel rows; an empty view fails its size
 * check, so a missing resource and an unsupported one end the same way.
 */
#include "pelisk2012/resources/resources.h"

#include <cstring>

#include "pelisk2012/resources/resource_table.h"

namespace pelisk::resources {

namespace {

// Folds just a to z, so the match does not depend on the locale. The length is compared first,
// which keeps b[i] inside the string.
bool same_letters(std::string_view a, const char* b) {
    std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | p[1] << 8); }

// Our bitmaps are whole uncompressed 24-bit bitmap files, bottom-up.
struct BitmapView {
    int width = 0, height = 0;
    const std::uint8_t* rows = nullptr;  // bottom row first
    std::size_t stride = 0;
};

// Leaves v untouched on failure. The fields are read at their offsets in the file: pixel offset at
// 10, header size at 14, width at 18, height at 22, bit count at 28, compression at 30.
bool view_bitmap(std::span<const std::uint8_t> b, BitmapView& v) {
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    std::uint32_t offset = le32(&b[10]);
    std::uint32_t header = le32(&b[14]);
    auto width = static_cast<std::int32_t>(le32(&b[18]));
    auto height = static_cast<std::int32_t>(le32(&b[22]));
    if (header < 40 || le16(&b[28]) != 24 || le32(&b[30]) != 0) return false;
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return false;
    // Rows are padded to four bytes: a width of 10 gives 30 bytes of pixels and a stride of 32.
    std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
    // The offset is compared with the size first, so the subtraction cannot wrap below zero.
    if (offset > b.size() || b.size() - offset < stride * static_cast<std::size_t>(height)) return false;
    v.width = width;
    v.height = height;
    v.rows = b.data() + offset;
    v.stride = stride;
    return true;
}

}  // namespace

std::span<const std::uint8_t> find(std::string_view type, int id) {
    for (const detail::ResourceEntry* e = detail::resource_entries; e->type; ++e)
        if (!e->name && e->id == id && same_letters(type, e->type))
            return {e->begin, static_cast<std::size_t>(e->end - e->begin)};
    return {};
}

// An empty name finds nothing. Entries without a name are skipped, so a numbered resource cannot
// be reached here.
std::span<const std::uint8_t> find(std::string_view type, std::string_view name) {
    if (name.empty()) return {};
    for (const detail::ResourceEntry* e = detail::resource_entries; e->type; ++e)
        if (e->name && same_letters(name, e->name) && same_letters(type, e->type))
            return {e->begin, static_cast<std::size_t>(e->end - e->begin)};
    return {};
}

namespace {

bool size_of(std::span<const std::uint8_t> bytes, int& width, int& height) {
    BitmapView v;
    if (!view_bitmap(bytes, v)) return false;
    width = v.width;
    height = v.height;
    return true;
}

win::HBITMAP bitmap_of(std::span<const std::uint8_t> bytes) {
    BitmapView v;
    if (!view_bitmap(bytes, v)) return {};
    win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(win::BITMAPINFOHEADER);
    info.bmiHeader.biWidth = v.width;
    info.bmiHeader.biHeight = v.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = win::BI_RGB;
    void* bits = nullptr;
    win::HBITMAP bmp = win::CreateDIBSection(win::HDC{}, &info, win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp || !bits) return bmp;
    // The positive biHeight makes the section bottom-up with the same padded rows as the file, so
    // one copy moves the whole picture.
    std::memcpy(bits, v.rows, v.stride * static_cast<std::size_t>(v.height));
    return bmp;
}

}  // namespace

bool bitmap_size(int id, int& width, int& height) { return size_of(find(bitmap_type, id), width, height); }
bool bitmap_size(std::string_view name, int& width, int& height) {
    return size_of(find(bitmap_type, name), width, height);
}
win::HBITMAP load_bitmap(int id) { return bitmap_of(find(bitmap_type, id)); }
win::HBITMAP load_bitmap(std::string_view name) { return bitmap_of(find(bitmap_type, name)); }

bool draw_bitmap(win::HDC dc, int id, int x, int y) {
    win::HBITMAP b = load_bitmap(id);
    if (!b) return false;
    int w = 0, h = 0;
    bitmap_size(id, w, h);
    win::HDC mem = win::CreateCompatibleDC(dc);
    win::HGDIOBJ old = win::SelectObject(mem, b);
    win::BitBlt(dc, x, y, w, h, mem, 0, 0, win::SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, so the old object goes back
    // first.
    win::SelectObject(mem, old);
    win::DeleteDC(mem);
    win::DeleteObject(b);
    return true;
}

win::HCURSOR load_cursor(int id) {
    auto b = find(cursor_type, id);
    if (b.empty()) return {};
    return win::CreateIconFromResourceEx(b.data(), static_cast<win::DWORD>(b.size()), win::FALSE, 0x00030000, 0, 0, 0);
}

}  // namespace pelisk::resources

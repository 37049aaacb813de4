/*
 * Exercises memory blocks, clipboard formats, file lists and desktop drops through the Win32-style
 * calls a program would use. Small helpers build bitmaps and raw DIB or file-list bytes by hand
 * and read them back, so the tests compare pixels and bytes and not just handles. The clipboard
 * tests share a fixture that keeps the clipboard open and empty at the start, and a handle the
 * clipboard accepts belongs to it from then on. The desktop drop test posts a display event, pumps
 * messages and then looks at what its window procedure recorded in g_drops.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/clipboard.h"
#include "platform/user/clipboard_data_object.h"
#include "platform/display/display.h"
#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

// Each test starts with the clipboard open and empty after a reset of the window manager. A test
// that closes the clipboard opens it again before it ends, so that TearDown has something to
// close.
class Clipboard : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        ASSERT_TRUE(OpenClipboard(HWND{}));
        ASSERT_TRUE(EmptyClipboard());
    }
    void TearDown() override {
        CloseClipboard();
        t::reset_window_manager();
    }
};

// A 32-bpp bitmap with the given pixels (0x00RRGGBB, rows top-down).
HBITMAP make_bitmap(int w, int h, const std::vector<std::uint32_t>& px) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    // A negative height makes the rows top-down, so the pixels can be copied in one piece in the
    // order the tests write them. The vector must hold no more than w * h entries, as its own size
    // decides how much is copied.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(HDC{}, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bmp && bits) std::memcpy(bits, px.data(), px.size() * 4);
    return bmp;
}

// The pixels of a bitmap, 0x00RRGGBB rows top-down.
std::vector<std::uint32_t> pixels_of(HBITMAP bmp, int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    HDC dc = CreateCompatibleDC(HDC{});
    const int lines = GetDIBits(dc, bmp, 0, UINT(h), px.data(), &info, DIB_RGB_COLORS);
    DeleteDC(dc);
    // A read that did not deliver all the rows gives an empty vector, so a comparison fails
    // outright and does not run against leftover zeros.
    if (lines != h) px.clear();
    // The top byte of a 32-bpp pixel carries no colour, so it is cleared before anything is
    // compared.
    for (auto& p : px) p &= 0x00FFFFFF;
    return px;
}

// The caller owns the new block until it hands it on, to the clipboard with SetClipboardData or to
// DragFinish. The bytes must not be empty, since the lock result is written to without a check.
HGLOBAL block_of(const std::vector<std::uint8_t>& bytes) {
    HGLOBAL h = GlobalAlloc(GHND, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// Copies as many bytes as GlobalSize reports. Comparing the result with the vector given to
// block_of therefore checks the length of the block as well as its content.
std::vector<std::uint8_t> bytes_of(HGLOBAL h) {
    auto* p = static_cast<const std::uint8_t*>(GlobalLock(h));
    std::vector<std::uint8_t> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    return out;
}

// Must come first when a DIB is built: it cuts or grows the vector to the bare header, and colour
// table and rows are appended after it. A negative h marks top-down rows, and colours = 0 leaves
// the table size to the depth.
void put_header(std::vector<std::uint8_t>& bytes, int w, int h, int bpp, DWORD colours = 0) {
    BITMAPINFOHEADER head;
    head.biWidth = w;
    head.biHeight = h;
    head.biBitCount = WORD(bpp);
    head.biClrUsed = colours;
    bytes.resize(sizeof(head));
    std::memcpy(bytes.data(), &head, sizeof(head));
}

}  // namespace

TEST_F(Clipboard, MemoryBlocksAreZeroFilledAndFreedOnce) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 10);
    ASSERT_TRUE(h);
    EXPECT_EQ(GlobalSize(h), 10u);
    auto* p = static_cast<std::uint8_t*>(GlobalLock(h));
    ASSERT_NE(p, nullptr);
    // The block was asked for without the zero-fill flag, yet its bytes are expected to be zero
    // all the same.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
    // GlobalFree answers null on success and gives the handle back on failure, which is why
    // success is tested with EXPECT_FALSE.
    EXPECT_FALSE(GlobalFree(h));
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GlobalFree(h), h);  // a second free is refused, not a crash
}

TEST_F(Clipboard, BitmapPutGivesTheSameBitmapAndADibOfIt) {
    const std::vector<std::uint32_t> px = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
    HBITMAP bmp = make_bitmap(3, 2, px);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, HANDLE{bmp.id}), HANDLE{bmp.id});
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
    EXPECT_EQ(GetClipboardData(CF_BITMAP), HANDLE{bmp.id});

    HGLOBAL dib{GetClipboardData(CF_DIB).id};
    ASSERT_TRUE(dib);
    auto bytes = bytes_of(dib);
    // A header of 40 bytes and 3 * 2 pixels of 4 bytes make 64. Rows of 32-bpp pixels always end
    // on a 4-byte boundary, so no padding is added.
    ASSERT_EQ(bytes.size(), 40u + 3 * 2 * 4);
    BITMAPINFOHEADER head;
    std::memcpy(&head, bytes.data(), 40);
    EXPECT_EQ(head.biWidth, 3);
    EXPECT_EQ(head.biHeight, 2);  // bottom-up
    EXPECT_EQ(head.biBitCount, 32);
    std::uint32_t first_of_bottom_row;
    std::memcpy(&first_of_bottom_row, bytes.data() + 40, 4);
    // The DIB stores the bottom row first, so its first pixel is the fourth of px, the start of
    // the second row.
    EXPECT_EQ(first_of_bottom_row & 0xFFFFFF, 0xAABBCCu);

    // Emptying frees what the clipboard held, the bitmap and the DIB made of it.
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetObjectType(bmp), 0u);
    EXPECT_EQ(GlobalLock(dib), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
}

TEST_F(Clipboard, DibPutGivesTheSameBlockAndABitmapOfIt) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> dib;
        std::vector<std::uint32_t> expected;  // 2 x 2, rows top-down
    };
    std::vector<Case> cases;
    {
        // 24 bpp bottom-up, rows padded to 8 bytes.
        Case c{"24 bpp", {}, {0x0000FF, 0x00FF00, 0xFF0000, 0x123456}};
        put_header(c.dib, 2, 2, 24);
        // Each pixel is stored blue, green, red: 00 00 FF is 0xFF0000, the third expected value,
        // because the bottom row comes first. Two pixels take 6 bytes and two zeros fill the row
        // up to a multiple of four.
        const std::uint8_t rows[] = {0x00, 0x00, 0xFF, 0x56, 0x34, 0x12, 0, 0,   // bottom row
                                     0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0, 0};  // top row
        c.dib.insert(c.dib.end(), std::begin(rows), std::end(rows));
        cases.push_back(c);
    }
    {
        // 8 bpp with a two-colour table.
        Case c{"8 bpp", {}, {0x102030, 0xA0B0C0, 0xA0B0C0, 0x102030}};
        put_header(c.dib, 2, 2, 8, 2);
        // Table entries are blue, green, red and a spare byte, so index 0 is 0x102030 and index 1
        // is 0xA0B0C0. The bottom row 1, 0 gives the last two expected pixels, and each row has
        // two bytes of padding.
        const std::uint8_t table[] = {0x30, 0x20, 0x10, 0, 0xC0, 0xB0, 0xA0, 0};
        const std::uint8_t rows[] = {1, 0, 0, 0, 0, 1, 0, 0};
        c.dib.insert(c.dib.end(), std::begin(table), std::end(table));
        c.dib.insert(c.dib.end(), std::begin(rows), std::end(rows));
        cases.push_back(c);
    }
    {
        // 32 bpp top-down.
        Case c{"32 bpp top-down", {}, {0x010203, 0x040506, 0x070809, 0x0A0B0C}};
        // With the height negative the rows are stored in the order of the expected list. The loop
        // below writes each pixel lowest byte first, so 0x010203 becomes 03 02 01 00.
        put_header(c.dib, 2, -2, 32);
        for (std::uint32_t p : c.expected)
            for (int k = 0; k < 4; ++k) c.dib.push_back(std::uint8_t(p >> (8 * k)));
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the bitmap made from the previous case could still be there to answer for
        // the next one.
        ASSERT_TRUE(EmptyClipboard());
        HGLOBAL block = block_of(c.dib);
        EXPECT_EQ(SetClipboardData(CF_DIB, HANDLE{block.id}), HANDLE{block.id});
        EXPECT_EQ(GetClipboardData(CF_DIB), HANDLE{block.id});
        // The clipboard owns the block by now but keeps the very same one, so its handle can still
        // be read here.
        EXPECT_EQ(bytes_of(block), c.dib);
        HBITMAP bmp{GetClipboardData(CF_BITMAP).id};
        ASSERT_TRUE(bmp);
        EXPECT_EQ(pixels_of(bmp, 2, 2), c.expected);
    }
}

// A broken DIB is still accepted and listed, since the clipboard stores the block as it comes. The
// failure has to show when a bitmap is asked for, as a null handle.
TEST_F(Clipboard, MalformedDibsGiveNoBitmap) {
    std::vector<std::vector<std::uint8_t>> bad;
    std::vector<std::uint8_t> short_bits;
    put_header(short_bits, 4, 4, 32);
    // Sixteen pixels of 4 bytes need 64 bytes after the header. The block has 103 in all, one too
    // few.
    short_bits.resize(40 + 4 * 4 * 4 - 1);
    bad.push_back(short_bits);
    bad.push_back(std::vector<std::uint8_t>(12, 0));  // shorter than a header
    std::vector<std::uint8_t> odd_depth;
    put_header(odd_depth, 1, 1, 7);
    odd_depth.resize(60);
    bad.push_back(odd_depth);
    std::vector<std::uint8_t> huge_table;
    // A table of 0xFFFFFFFF entries of 4 bytes would wrap to 0xFFFFFFFC in 32-bit arithmetic, in
    // effect -4. Header, table and the 4-byte row would then seem to need 40 bytes and fit in the
    // 48 given, so the size has to be worked out without wrapping.
    put_header(huge_table, 1, 1, 8, 0xFFFFFFFFu);
    huge_table.resize(48);
    bad.push_back(huge_table);
    for (const auto& dib : bad) {
        ASSERT_TRUE(EmptyClipboard());
        SetClipboardData(CF_DIB, HANDLE{block_of(dib).id});
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
        EXPECT_FALSE(GetClipboardData(CF_BITMAP));
    }
}

TEST_F(Clipboard, FileListsWideAndNarrow) {
    const std::vector<std::string> names = {"/home/ana/fotos/ação.png", "/tmp/日本.bmp", "x"};
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide" : "narrow");
        ASSERT_TRUE(EmptyClipboard());
        HGLOBAL block = make_drop_files(names, wide, POINT{7, 9});
        DROPFILES head;
        std::memcpy(&head, GlobalLock(block), sizeof(head));
        // The list starts right behind the header: an offset of 4 bytes, a point of 8 and two
        // flags of 4 make 20.
        EXPECT_EQ(head.pFiles, 20u);
        EXPECT_EQ(head.fWide, wide ? TRUE : FALSE);

        EXPECT_EQ(SetClipboardData(CF_HDROP, HANDLE{block.id}), HANDLE{block.id});
        EXPECT_TRUE(IsClipboardFormatAvailable(CF_HDROP));
        HDROP drop{GetClipboardData(CF_HDROP).id};
        ASSERT_EQ(drop.id, block.id);

        // The index 0xFFFFFFFF asks for the number of names and not for a name.
        EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
        EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 3u);
        for (UINT i = 0; i < names.size(); ++i) {
            // With a null buffer the call returns the length without the terminator, so the buffer
            // needs one element more. In the narrow call the length is in UTF-8 bytes, whatever
            // the encoding of the list.
            const UINT len = DragQueryFileA(drop, i, nullptr, 0);
            ASSERT_EQ(len, names[i].size());
            std::string got(len + 1, '\0');
            EXPECT_EQ(DragQueryFileA(drop, i, got.data(), len + 1), len);
            got.resize(len);
            EXPECT_EQ(got, names[i]);
            std::u16string wgot(DragQueryFileW(drop, i, nullptr, 0) + 1, u'\0');
            DragQueryFileW(drop, i, wgot.data(), UINT(wgot.size()));
            wgot.pop_back();
            EXPECT_EQ(wide_to_utf8(wgot), names[i]);
        }
        // A short buffer gets the start of the name, terminated.
        char small[5] = {'#', '#', '#', '#', '#'};
        EXPECT_EQ(DragQueryFileA(drop, 0, small, 5), 4u);
        EXPECT_STREQ(small, "/hom");
        // Three names have the indexes 0 to 2, so 3 is the first one past the end.
        EXPECT_EQ(DragQueryFileA(drop, 3, small, 5), 0u);
        POINT pt;
        EXPECT_TRUE(DragQueryPoint(drop, &pt));
        EXPECT_EQ(pt, (POINT{7, 9}));
    }
}

TEST_F(Clipboard, MalformedFileListsStopAtTheirEnd) {
    // A name that runs into the end of the block is not taken; a list offset past the end
    // gives no names.
    std::vector<std::uint8_t> bytes(20, 0);
    // The lowest byte of the list offset, stored little-endian. The rest of the header stays zero,
    // which also marks the list as narrow.
    bytes[0] = 20;
    for (char c : std::string("/a.png")) bytes.push_back(std::uint8_t(c));
    bytes.push_back(0);
    for (char c : std::string("/b.png")) bytes.push_back(std::uint8_t(c));
    HDROP drop{block_of(bytes).id};
    EXPECT_EQ(DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0), 1u);

    // The block has 20 + 7 + 6 = 33 bytes, so an offset of 200 lies well outside it.
    bytes[0] = 200;
    HDROP far{block_of(bytes).id};
    EXPECT_EQ(DragQueryFileA(far, 0xFFFFFFFFu, nullptr, 0), 0u);
    EXPECT_EQ(DragQueryFileA(HDROP{}, 0xFFFFFFFFu, nullptr, 0), 0u);
    // Neither list was given to the clipboard, so the test still owns both blocks.
    DragFinish(drop);
    DragFinish(far);
}

TEST_F(Clipboard, TextBlocksReachTheDesktopTextAndBack) {
    const std::u16string wide = u"Olá, €uro";
    std::vector<std::uint8_t> bytes;
    for (char16_t c : wide) {
        // UTF-16 goes into the block low byte first: the euro sign, 0x20AC, becomes AC 20. Two
        // zero bytes end the text.
        bytes.push_back(std::uint8_t(c & 0xFF));
        bytes.push_back(std::uint8_t(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, HANDLE{block_of(bytes).id}));
    EXPECT_EQ(GetClipboardText(), "Olá, €uro");
    // Only the wide text was put. The narrow one is made from it, and its bytes are UTF-8.
    HGLOBAL narrow{GetClipboardData(CF_TEXT).id};
    ASSERT_TRUE(narrow);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(narrow)), "Olá, €uro");

    HGLOBAL dib = GlobalAlloc(GHND, 4);
    SetClipboardData(CF_HDROP, HANDLE{dib.id});
    std::vector<UINT> listed;
    // Zero starts the walk, each format found is passed in to get the next, and zero ends it.
    // CF_TEXT is listed and counted although it was never put itself.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) listed.push_back(f);
    EXPECT_EQ(listed, (std::vector<UINT>{CF_TEXT, CF_UNICODETEXT, CF_HDROP}));
    EXPECT_EQ(CountClipboardFormats(), 3);
}

TEST_F(Clipboard, ClosedClipboardAndMetafilesHoldNothing) {
    HGLOBAL block = GlobalAlloc(GHND, 8);
    EXPECT_FALSE(SetClipboardData(CF_ENHMETAFILE, HANDLE{block.id}));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_FALSE(SetClipboardData(CF_DIB, HANDLE{0xDEADu}));  // not a block
    EXPECT_FALSE(OpenClipboard(HWND{}));                      // already open
    ASSERT_TRUE(CloseClipboard());
    // A refused block stays with the caller, so the same one can be tried again here and has to be
    // freed below.
    EXPECT_FALSE(SetClipboardData(CF_DIB, HANDLE{block.id}));
    EXPECT_FALSE(GetClipboardData(CF_DIB));
    EXPECT_EQ(EnumClipboardFormats(0), 0u);
    EXPECT_FALSE(EmptyClipboard());
    GlobalFree(block);
    ASSERT_TRUE(OpenClipboard(HWND{}));
}

TEST(DropDataObject, GetDataGivesAFreshFileListForCfHdropOnly) {
    auto object = DataObject::from_files({"/tmp/um.png", "/tmp/ação.gif"}, true);
    EXPECT_TRUE(object->GetFormat(CF_HDROP));
    EXPECT_FALSE(object->GetFormat(CF_TEXT));
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium;
    ASSERT_EQ(object->GetData(format, medium), S_OK);
    EXPECT_EQ(medium.tymed, TYMED_HGLOBAL);
    HDROP drop{medium.hGlobal.id};
    ASSERT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
    std::u16string name(DragQueryFileW(drop, 1, nullptr, 0) + 1, u'\0');
    DragQueryFileW(drop, 1, name.data(), UINT(name.size()));
    name.pop_back();
    EXPECT_EQ(name, u"/tmp/ação.gif");
    // The handle is kept aside because ReleaseStgMedium clears the one in the medium. The copy
    // then shows that the block itself was freed.
    HGLOBAL block = medium.hGlobal;
    ReleaseStgMedium(&medium);
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_FALSE(medium.hGlobal);

    struct Bad {
        FORMATETC format;
        HRESULT expected;
    };
    // Each case differs from the accepted format in a single field, so the error code can be tied
    // to that field.
    for (const Bad& b : {Bad{{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}, DV_E_FORMATETC},
                         Bad{{CF_HDROP, nullptr, 4, -1, TYMED_HGLOBAL}, DV_E_DVASPECT},
                         Bad{{CF_HDROP, nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}, DV_E_LINDEX},
                         Bad{{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, 4}, DV_E_TYMED}}) {
        STGMEDIUM m;
        EXPECT_EQ(object->GetData(b.format, m), b.expected);
        EXPECT_FALSE(m.hGlobal);
    }
    DataObject empty;
    EXPECT_TRUE(empty.empty());
    STGMEDIUM m;
    EXPECT_EQ(empty.GetData(format, m), DV_E_FORMATETC);
}

namespace {

// What a drop held, copied out while the message is handled, because the file list is gone after
// DragFinish.
struct DropSeen {
    HWND hwnd;
    std::vector<std::string> names;
    POINT pt;
    BOOL client = FALSE;
};
std::vector<DropSeen> g_drops;

LRESULT drop_target_proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_DROPFILES) {
        HDROP drop{static_cast<std::uint32_t>(w)};
        DropSeen seen{h, {}, {}, FALSE};
        for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0); i < n; ++i) {
            std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
            // The buffer has room for the terminator, and the returned length then cuts it off
            // again.
            name.resize(DragQueryFileA(drop, i, name.data(), UINT(name.size())));
            seen.names.push_back(name);
        }
        seen.client = DragQueryPoint(drop, &seen.pt);
        DragFinish(drop);
        g_drops.push_back(seen);
        return 0;
    }
    return DefWindowProc(h, m, w, l);
}

// Posts the drop as the display would and pumps at once, so g_drops is up to date when this
// returns. No window is named in the event, so the point has to find it.
void drop_at(POINT screen, const std::string& names) {
    display::Event ev;
    ev.kind = display::EventKind::DropFiles;
    ev.x = screen.x;
    ev.y = screen.y;
    ev.text = names;
    display::current().post_event(ev);
    t::pump();
}

}  // namespace

TEST(DesktopDrop, FilesReachTheWindowThatAcceptsThem) {
    t::reset_window_manager();
    g_drops.clear();
    // The class is registered once per process, even if the test is repeated in the same run.
    static bool registered = false;
    if (!registered) {
        registered = true;
        WNDCLASS wc;
        wc.lpfnWndProc = drop_target_proc;
        wc.lpszClassName = "DropTarget";
        ASSERT_NE(RegisterClass(&wc), 0);
    }
    HWND top = CreateWindowEx(0, "DropTarget", "top", WS_POPUP | WS_VISIBLE, 100, 100, 200, 150, HWND{}, HMENU{},
                              HINSTANCE{}, nullptr);
    HWND child = CreateWindowEx(0, "DropTarget", "child", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, HMENU{1u},
                                HINSTANCE{}, nullptr);
    ASSERT_TRUE(top && child);
    // The zeros are added as single characters, because a literal with a zero inside would be cut
    // off there when turned into a string.
    const std::string two = std::string("/tmp/a.png") + '\0' + "/tmp/ação.bmp" + '\0';

    // Nobody accepts files yet: the drop goes nowhere.
    drop_at(t::screen_point(child, 5, 5), two);
    EXPECT_TRUE(g_drops.empty());

    // The parent accepts: a drop on the child that does not reaches it.
    DragAcceptFiles(top, TRUE);
    drop_at(t::screen_point(child, 5, 5), two);
    ASSERT_EQ(g_drops.size(), 1u);
    EXPECT_EQ(g_drops[0].hwnd, top);
    EXPECT_EQ(g_drops[0].names, (std::vector<std::string>{"/tmp/a.png", "/tmp/ação.bmp"}));
    // The child lies at 10, 10 in the parent's client area, so its point 5, 5 is 15, 15 for the
    // parent that receives the drop.
    EXPECT_EQ(g_drops[0].pt, (POINT{15, 15}));
    EXPECT_TRUE(g_drops[0].client);

    // The child accepts too: it gets its own drops.
    DragAcceptFiles(child, TRUE);
    // A single name without a closing zero must be taken as well.
    drop_at(t::screen_point(child, 7, 8), "/tmp/b.gif");
    ASSERT_EQ(g_drops.size(), 2u);
    EXPECT_EQ(g_drops[1].hwnd, child);
    EXPECT_EQ(g_drops[1].names, (std::vector<std::string>{"/tmp/b.gif"}));

    // A drop with no names is no drop.
    drop_at(t::screen_point(child, 7, 8), std::string(2, '\0'));
    EXPECT_EQ(g_drops.size(), 2u);
    t::reset_window_manager();
}

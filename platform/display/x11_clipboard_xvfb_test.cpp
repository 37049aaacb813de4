// The clipboard's picture read from another program on a real X server (CTest runs these under
// Xvfb; without an X server they skip): the kinds it offers, a large picture in pieces, a size
// past the bound, an owner that never answers or stops halfway.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "platform/display/display.h"
#include "platform/display/x11_clipboard.h"
#include "platform/display/x11_clipboard_owner_testing.h"

namespace {

using display::ClipboardImage;
using display::testing::ClipboardOffer;
using display::testing::ClipboardOwner;
using Outcome = ClipboardImage::Outcome;

bool have_x() {
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

std::string bytes_of(std::size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(g());
    return s;
}

TEST(XvfbClipboard, ThePictureOfAnotherProgramIsReadAsItOffersIt) {
    if (!have_x()) GTEST_SKIP() << "no X server";
    const std::string png = "\x89PNG\r\n\x1a\n" + bytes_of(3000, 1);
    const std::string jpeg = "\xff\xd8\xff" + bytes_of(2000, 2);
    const std::string big = bytes_of(3 * 1024 * 1024 + 17, 3);
    const struct {
        const char* name;
        ClipboardOffer offer;
        std::size_t max_bytes;
        Outcome outcome;
        const char* type;
        const std::string* bytes;
        bool in_pieces;
    } cases[] = {
        {"text only", {{{"UTF8_STRING", "texto copiado"}, {"STRING", "texto copiado"}}}, 1 << 20, Outcome::NoImage, "",
         nullptr, false},
        {"a PNG", {{{"UTF8_STRING", "x"}, {"image/png", png}}}, 1 << 20, Outcome::Image, "image/png", &png, false},
        {"a JPEG only", {{{"image/jpeg", jpeg}}}, 1 << 20, Outcome::Image, "image/jpeg", &jpeg, false},
        {"the PNG before the JPEG, whatever the order offered", {{{"image/jpeg", jpeg}, {"image/png", png}}}, 1 << 20,
         Outcome::Image, "image/png", &png, false},
        {"a large picture in pieces", {{{"image/png", big}}}, 10 << 20, Outcome::Image, "image/png", &big, true},
        {"exactly at the bound", {{{"image/png", png}}}, png.size(), Outcome::Image, "image/png", &png, false},
        {"one byte past the bound", {{{"image/png", png}}}, png.size() - 1, Outcome::TooLarge, "", nullptr, false},
        {"past the bound, announced in pieces", {{{"image/png", big}}}, 1 << 20, Outcome::TooLarge, "", nullptr, true},
        {"an owner that never answers", {{{"image/png", png}}, 64 * 1024, true}, 1 << 20, Outcome::NoAnswer, "", nullptr,
         false},
        {"an owner that stops halfway", {{{"image/png", big}}, 64 * 1024, false, 3}, 10 << 20, Outcome::NoAnswer, "",
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipboardOwner owner(c.offer);
        ASSERT_TRUE(owner.owns());
        const auto start = std::chrono::steady_clock::now();
        const ClipboardImage got = display::read_x11_clipboard_image(nullptr, c.max_bytes, 1500);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(got.outcome, c.outcome);
        if (c.outcome == Outcome::Image) {
            EXPECT_EQ(got.type, c.type);
            ASSERT_EQ(got.bytes.size(), c.bytes->size());
            EXPECT_TRUE(got.bytes == *c.bytes);
        } else {
            EXPECT_TRUE(got.bytes.empty());
        }
        if (c.in_pieces && c.outcome == Outcome::Image) {
            EXPECT_GT(owner.pieces(), 2);
        }
        // A picture past the bound is not fetched to be thrown away.
        if (c.in_pieces && c.outcome == Outcome::TooLarge) {
            EXPECT_EQ(owner.pieces(), 0);
        }
        // Whatever the owner does, the wait ends (the bound is generous: a loaded machine).
        EXPECT_LT(took, std::chrono::seconds(10));
    }
}

TEST(XvfbClipboard, NoOwnerAtAllIsNoPicture) {
    if (!have_x()) GTEST_SKIP() << "no X server";
    { ClipboardOwner passing(display::testing::ClipboardOffer{{{"image/png", "x"}}}); }
    EXPECT_EQ(display::read_x11_clipboard_image(nullptr, 1 << 20, 1500).outcome, Outcome::NoImage);
    // And another server than the one there is: none either.
    EXPECT_EQ(display::read_x11_clipboard_image(":987", 1 << 20, 1500).outcome, Outcome::NoImage);
}

// Text the program itself copied is owned by the display's own window, which answers only while
// its events are read: the question about a picture is answered (none) instead of waiting on
// itself until the time is out.
TEST(XvfbClipboard, TextTheProgramCopiedIsNoPictureAndNoWait) {
    if (!have_x()) GTEST_SKIP() << "no X server";
    auto b = display::make_sdl();
    if (!b) GTEST_SKIP() << "SDL cannot open the display";
    ASSERT_TRUE(b->set_clipboard_text("copiado aqui"));
    // The request that takes the clipboard leaves with the display's next round trip, as it
    // does at the program's next look for input.
    b->sync();
    EXPECT_EQ(b->clipboard_image(1 << 20, 20000).outcome, Outcome::NoImage);
    ClipboardOwner owner(display::testing::ClipboardOffer{{{"image/png", "\x89PNG-bytes"}}});
    ASSERT_TRUE(owner.owns());
    const ClipboardImage got = b->clipboard_image(1 << 20, 1500);
    EXPECT_EQ(got.outcome, Outcome::Image);
    EXPECT_EQ(got.bytes, "\x89PNG-bytes");
}

}  // namespace

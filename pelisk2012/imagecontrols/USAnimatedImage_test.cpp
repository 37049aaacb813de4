// The animated image: decoding into the frame strip, the frame buffer's composition by the
// disposal methods, transparency and stretching, playback with its loops and events, loading
// from files, arrays and a local HTTP server, colour tables, the one-frame export, the
// properties and what is stored with the form.
#include "pelisk2012/imagecontrols/USAnimatedImage.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "pelisk2012/buttons/form_testing.h"
#include "pelisk2012/codecs/gif_codec.h"
#include "pelisk2012/imagecontrols/gif_builder_testing.h"
#include "pelisk2012/imagecontrols/image_controls_testing.h"
#include "pelisk2012/imagecore/mod_parsers.h"
#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/com/property_table_testing.h"
#include "platform/net/test_server_testing.h"
#include "platform/user/user_testing.h"

namespace pelisk {
namespace {

using gifanim::testing::build_gif;
using gifanim::testing::FrameLayout;
using gifanim::testing::GifLayout;
using gifanim::testing::grey_table;
using gifanim::testing::solid_frame;
using testing::Canvas;

constexpr win::COLORREF kRed = win::RGB(255, 0, 0), kGreen = win::RGB(0, 255, 0), kBlue = win::RGB(0, 0, 255);

// Index 0 red, 1 green, 2 blue, 3 white (RGB values as the file stores them).
GifLayout rgb_layout() {
    GifLayout s;
    // File entries are 0xRRGGBB while win::RGB keeps red in the low byte: 0xFF0000 here is painted
    // as kRed, whose value is 0x0000FF. Tests that compare palette entries use the first form,
    // those that compare pixels the second.
    s.global_table = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    return s;
}

// The delay is in hundredths of a second, as the GIF format counts it, so 10 shows a frame for 100
// ms. A transparent index of -1 stands for a frame without one.
FrameLayout with_control(FrameLayout f, int disposal, int delay = 0, int transparent = -1) {
    f.control = true;
    f.disposal = disposal;
    f.delay = delay;
    f.transparent = transparent;
    return f;
}

class Animated : public testing::ImageControlTest {
protected:
    USAnimatedImage& make(int w = 100, int h = 100, bool delay_none = true, const char* name = "anim") {
        com::PropertyBag bag;
        // With DelayLoad 0 all frames are decoded before load_bytes returns, so a test can look at
        // the strip or step through frames at once. Without it the default of 1 applies and the
        // later frames wait for the one-shot timer, which the test must then let pass.
        if (delay_none) bag.put("DelayLoad", vb::Variant(std::int32_t(0)));
        bag.put("Stretch", vb::Variant(std::int32_t(0)));  // Clip: the control keeps its size
        return place<USAnimatedImage>("USAnimatedImage", name, 0, 0, w, h, &bag);
    }
    // Paints the current frame onto a white canvas of the control's size.
    win::COLORREF painted(USAnimatedImage& a, int x, int y, win::COLORREF ground = 0xFFFFFF) {
        // Each call starts from a fresh canvas, so a pixel that still has the ground colour was
        // drawn as transparent. The call is also a real paint of the control, and some tests make
        // it only for its effect on the frame buffer.
        Canvas c(200, 200, ground);
        a.paint_to(c.dc());
        return c.pixel(x, y);
    }
};

// ---- decoding -----------------------------------------------------------------------------

TEST_F(Animated, FramesLieSideBySideInTheStrip) {
    // The strip is as wide as all frames together, 40 + 60 + 20 = 120, and as high as the highest,
    // 50. Each StripX is the sum of the widths before it: 0, 40, 100.
    GifLayout s = rgb_layout();
    s.frames = {solid_frame(0, 0, 40, 30, 0), solid_frame(0, 0, 60, 50, 1), solid_frame(0, 0, 20, 10, 2)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 3);
    const auto& anim = a.animation();
    EXPECT_EQ(anim.FrameStrip.width, 120);
    EXPECT_EQ(anim.FrameStrip.height, 50);
    EXPECT_EQ(anim.frame(1).StripX, 0);
    EXPECT_EQ(anim.frame(2).StripX, 40);
    EXPECT_EQ(anim.frame(3).StripX, 100);
    EXPECT_EQ(anim.strip_index(3, 19, 9), 2) << "frame 3 occupies the top 10 rows";
    // Coordinates given to strip_index count from the frame's own corner, so (59, 49) is the last
    // pixel of the 60 x 50 frame.
    EXPECT_EQ(anim.strip_index(2, 59, 49), 1);
}

TEST_F(Animated, StripPixelsAreTheGifIndexesWhateverTheColoursAndInterlacing) {
    std::mt19937 rng(26);
    FrameLayout f;
    f.width = 37;
    f.height = 23;
    for (int i = 0; i < f.width * f.height; ++i) f.indexes.push_back(static_cast<std::uint8_t>(rng() % 256));
    GifLayout s;
    // With 256 equal colours, a decoder that went through colours and looked up the nearest entry
    // could not tell the indexes apart; the comparison holds only if the raw indexes are stored.
    s.global_table.assign(256, 0xFFFFFF);  // every index white
    s.frames = {f, f};
    // The same pixels, but stored in the row order of interlacing, must come out in the same
    // places as those of frame 1.
    s.frames[1].interlaced = true;
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    for (int frame : {1, 2})
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_EQ(a.animation().strip_index(frame, x, y), f.indexes[std::size_t(y * f.width + x)])
                    << "frame " << frame << " at " << x << "," << y;
}

TEST_F(Animated, TheDesignerDecodesTheFirstFrameOnlyAndTakesTheAnimationsSize) {
    design_mode();
    GifLayout s = rgb_layout();
    // The frames step one pixel right and down each, so the animation's box is 30 + 9 = 39 wide
    // and 20 + 9 = 29 high, while the strip is only as large as the one decoded frame, 30 x 20.
    for (int i = 0; i < 10; ++i) s.frames.push_back(solid_frame(i, i, 30, 20, static_cast<std::uint8_t>(i % 3)));
    auto& a = make(200, 200);
    // The result counts the frames found in the file, not those decoded: 10 here, with one in the
    // strip.
    ASSERT_EQ(a.load_bytes(build_gif(s)), 10);
    EXPECT_FALSE(a.user_mode());
    EXPECT_EQ(a.animation().FrameStrip.width, 30);
    EXPECT_EQ(a.animation().FrameStrip.height, 20);
    EXPECT_FALSE(a.animation().has_buffer());
    EXPECT_EQ(a.ScaleWidth(), 39.0f) << "the control takes the animation's box";
    EXPECT_EQ(a.ScaleHeight(), 29.0f);
    EXPECT_FALSE(a.animation().GifBytes.empty()) << "kept for the form file";
    EXPECT_EQ(a.play_state(), 0);
}

TEST_F(Animated, TheFrameBufferAndItsMaskAreMadeOnlyWhenNeeded) {
    // Frames that all restore to the background never need the pixels of an earlier frame and can
    // be drawn from the strip alone. A frame that leaves its pixels or restores the previous ones
    // needs the buffer, and the buffer gets a mask when its first frame has transparency or a
    // frame restores what was there before.
    struct Case {
        const char* what;
        std::vector<FrameLayout> frames;
        bool buffer, mask;
    } cases[] = {
        {"all restore to background", {with_control(solid_frame(0, 0, 8, 8, 0), 2), with_control(solid_frame(0, 0, 8, 8, 1), 2)}, false, false},
        {"transparent first frame", {with_control(solid_frame(0, 0, 8, 8, 0), 1, 0, 0), with_control(solid_frame(0, 0, 8, 8, 1), 1)}, true, true},
        {"opaque full frames", {with_control(solid_frame(0, 0, 8, 8, 0), 1), with_control(solid_frame(2, 2, 4, 4, 1), 1)}, true, false},
        {"a restore to previous", {with_control(solid_frame(0, 0, 8, 8, 0), 1), with_control(solid_frame(2, 2, 4, 4, 1), 3)}, true, true},
    };
    for (const auto& c : cases) {
        GifLayout s = rgb_layout();
        s.frames = c.frames;
        auto& a = make();
        ASSERT_EQ(a.load_bytes(build_gif(s)), 2) << c.what;
        EXPECT_EQ(a.animation().has_buffer(), c.buffer) << c.what;
        EXPECT_EQ(a.animation().has_mask(), c.mask) << c.what;
        // Frees the name "anim" for the control that the next round places.
        form->controls().remove(a);
    }
}

TEST_F(Animated, DeferredDecodingMirrorsEachFrameOnce) {
    // Asymmetric frames: index 1 in the left column only.
    GifLayout s = rgb_layout();
    for (int k = 0; k < 3; ++k) {
        FrameLayout f = solid_frame(0, 0, 4, 2, 0);
        // In a frame 4 pixels wide, indexes 0 and 4 are column 0 of rows 0 and 1. One flip moves
        // them to column 3, and a second flip would bring them back, which is how the test notices
        // a frame mirrored twice.
        f.indexes[0] = f.indexes[4] = 1;
        s.frames.push_back(with_control(f, 1, 10));
    }
    com::PropertyBag bag;
    bag.put("Mirror", vb::Variant(std::int32_t(1)));
    bag.put("GIF", vb::Variant(build_gif(s)));
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 50, 50, &bag);  // DelayLoad 1
    // 33 is 32 + 1: Mirrored() masks the field with 3 and reads 1 all the while, and the 32 is
    // gone once the remaining frames have been decoded.
    EXPECT_EQ(a.mirror_field(), 33) << "frame 1 flipped, the others still to come";
    EXPECT_EQ(a.animation().strip_index(1, 3, 0), 1);
    EXPECT_EQ(a.play_state(), 0);
    // Long enough for the one-shot decode timer of 20 ms to fire.
    wait(25);
    EXPECT_EQ(a.mirror_field(), 1);
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_EQ(a.animation().strip_index(frame, 3, 0), 1) << frame;
        EXPECT_EQ(a.animation().strip_index(frame, 0, 0), 0) << frame;
    }
    EXPECT_EQ(a.play_state(), 1) << "playback starts once everything is decoded";
    EXPECT_TRUE(a.animation().GifBytes.empty()) << "released at run time";
}

TEST_F(Animated, EveryLoopCountAFileCanHoldPlays) {
    GifLayout s = rgb_layout();
    // 40000 does not fit a signed 16-bit number, so this count shows that none of the steps
    // between the file and LoopsRemaining narrows it. The largest count that the file's two bytes
    // can hold is 65535, hence the error for 65536 below.
    s.loops = 40000;
    s.frames = {with_control(solid_frame(0, 0, 4, 4, 0), 1), with_control(solid_frame(0, 0, 4, 4, 1), 1),
                with_control(solid_frame(0, 0, 4, 4, 2), 1)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 3);
    EXPECT_EQ(a.play_state(), 1);
    EXPECT_EQ(a.LoopsRemaining(), 40000);
    a.Loops(65535);
    EXPECT_EQ(a.Loops(), 65535);
    EXPECT_THROW(a.Loops(65536), vb::Error);
    // A one-frame GIF with deferred decoding and a large count loads too.
    GifLayout one = rgb_layout();
    one.loops = 65535;
    one.frames = {solid_frame(0, 0, 4, 4, 0)};
    // Placed as "b" because the first control is still on the form, and with the default
    // DelayLoad, so that a single frame goes through the deferred path.
    auto& b = make(100, 100, false, "b");
    EXPECT_EQ(b.load_bytes(build_gif(one)), 1);
}

TEST_F(Animated, DontAnimateEndsTheLoadOnTheFirstFrame) {
    GifLayout s = rgb_layout();
    s.frames = {with_control(solid_frame(0, 0, 4, 4, 0), 1), with_control(solid_frame(0, 0, 4, 4, 1), 1)};
    com::PropertyBag bag;
    bag.put("DelayLoad", vb::Variant(std::int32_t(2)));
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 50, 50, &bag);
    std::vector<std::pair<int, bool>> changes;
    // The second argument tells whether the frame timer caused the change. Here the load itself
    // shows frame 1, so it is false.
    auto conn = a.FrameChanged.connect([&](std::int32_t i, bool& via) { changes.emplace_back(i, via); });
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    // Runs past the 20 ms of a decode timer: had one been started, a second report, a play state
    // or a timer id would show up below.
    wait(30);
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{1, false}}));
    EXPECT_EQ(a.play_state(), 0);
    EXPECT_EQ(a.timer_id(), 0);
}

TEST_F(Animated, CorruptFramesStayAsTheyWereAndTruncatedOnesDecodeAsFarAsTheyGo) {
    GifLayout s = rgb_layout();
    FrameLayout good = solid_frame(0, 0, 16, 16, 2);
    s.frames = {good, good};
    auto bytes = build_gif(s);
    // Frame 2's first code: garbage that is no clear code, no literal.
    std::size_t second = 0;
    // The search starts after the 13 bytes of header and screen descriptor and the 4 x 3 bytes of
    // the colour table, so that no byte of these passes for an image separator (0x2C).
    for (std::size_t i = 13 + 12, seen = 0; i < bytes.size(); ++i)
        if (bytes[i] == 0x2C && ++seen == 2) {
            second = i;
            break;
        }
    ASSERT_GT(second, 0u);
    auto corrupt = bytes;
    // From the separator, 1 + 9 bytes of image descriptor, one of code size and one of block
    // length come before the first data byte, at offset 12. With four colours the codes start at 3
    // bits: 0 to 3 are literals, 4 clears and 5 ends, and the low three bits of 0xFF give 7.
    corrupt[second + 12] = 0xFF;  // the first data byte: code 7 of 3 bits (nothing defined yet)
    auto& a = make();
    ASSERT_EQ(a.load_bytes(corrupt), 2) << "the load still succeeds";
    EXPECT_EQ(a.animation().strip_index(2, 5, 5), 0) << "left undecoded";
    EXPECT_EQ(a.animation().strip_index(1, 5, 5), 2);

    // Cut inside frame 2's data: its first rows decode, the rest stays 0.
    FrameLayout rows = solid_frame(0, 0, 64, 64, 0);
    // The indexes run from 1 to 3 and never reach 0, so a 0 read from the strip can only mean a
    // pixel that was not decoded.
    for (std::size_t i = 0; i < rows.indexes.size(); ++i) rows.indexes[i] = static_cast<std::uint8_t>((i * 13 / 7) % 3 + 1);
    GifLayout t = rgb_layout();
    t.frames = {good, rows};
    auto whole = build_gif(t);
    // Takes 200 bytes off the end, which cuts into the data of frame 2 but leaves its descriptor
    // and first codes, so the file still counts two frames.
    whole.resize(whole.size() - 200);
    auto& b = make(100, 100, true, "b");
    ASSERT_EQ(b.load_bytes(whole), 2);
    EXPECT_EQ(b.animation().strip_index(2, 0, 0), rows.indexes[0]);
    EXPECT_EQ(b.animation().strip_index(2, 63, 63), 0);
}

TEST_F(Animated, AnimationsTooLargeForTheStripFailCleanly) {
    GifLayout s = rgb_layout();
    FrameLayout huge;
    huge.width = 65535;
    huge.height = 65535;
    // One index of pixel data is enough, because the sizes in the descriptors decide: two frames
    // of 65535 x 65535 side by side need more than 8.5 billion bytes even at one byte a pixel.
    huge.indexes = {0};
    s.frames = {huge, huge};
    auto& a = make();
    EXPECT_EQ(a.load_bytes(build_gif(s)), 0);
    EXPECT_EQ(a.CurrentFrame(), 0);
    // FrameCount() reads 0 whenever no frame is current, so a failed load looks from outside like
    // a control that was never loaded.
    EXPECT_EQ(a.FrameCount(), 0);
}

// ---- composition ----------------------------------------------------------------------------

TEST_F(Animated, DisposalsComposeTheFrameBuffer) {
    // Frame 1 red and full, frame 2 a green patch at (5,5) with the disposal under test, frame
    // 3 a blue pixel in a corner.
    for (int disposal : {1, 2, 3}) {
        SCOPED_TRACE(disposal);
        GifLayout s = rgb_layout();
        // The third frame covers only the corner pixel, so what is seen at (7, 7) after the second
        // step comes from frame 2's disposal alone.
        FrameLayout third = with_control(solid_frame(0, 0, 1, 1, 2), 1);
        s.frames = {with_control(solid_frame(0, 0, 30, 30, 0), 1), with_control(solid_frame(5, 5, 10, 10, 1), disposal),
                    third};
        auto& a = make();
        ASSERT_EQ(a.load_bytes(build_gif(s)), 3);
        // Pausing first makes each Action(3) exactly one step, with no timer tick between the
        // steps.
        a.Action(2);
        a.Action(3);  // frame 2
        EXPECT_EQ(a.CurrentFrame(), 2);
        EXPECT_EQ(painted(a, 7, 7), kGreen);
        EXPECT_EQ(painted(a, 20, 20), kRed) << "the rest is what frame 1 left";
        a.Action(3);  // frame 3
        // The ground changes to a colour that no frame uses, so a transparent pixel cannot be
        // mistaken for a white or painted one.
        const win::COLORREF inside = painted(a, 7, 7, win::RGB(1, 2, 3));
        if (disposal == 1) { EXPECT_EQ(inside, kGreen); }
        if (disposal == 2) { EXPECT_EQ(inside, win::RGB(1, 2, 3)) << "the control's background, not the GIF's"; }
        if (disposal == 3) {
            EXPECT_EQ(inside, kRed) << "back to exactly what frame 1 left";
            // The colour alone would not show a mask left wrong by the restore, so the buffer's
            // transparency is checked as well.
            EXPECT_FALSE(a.animation().buffer_transparent(7, 7));
        }
        EXPECT_EQ(painted(a, 0, 0), kBlue);
        form->controls().remove(a);
    }
}

TEST_F(Animated, RestoreToPreviousKeepsTheMaskBitsOfTheFrameExactly) {
    // A transparent first frame whose mask has a pattern, then a disposal-3 frame at a column
    // that is no multiple of 8 reaching the right edge.
    GifLayout s = rgb_layout();
    FrameLayout first = with_control(solid_frame(0, 0, 21, 5, 0), 1, 0, 3);
    // Every third pixel is transparent, which gives the mask bits a pattern. A restore shifted by
    // one bit, or one that filled whole bytes with a single value, would not reproduce it.
    for (std::size_t i = 0; i < first.indexes.size(); ++i) first.indexes[i] = i % 3 == 0 ? 3 : 0;
    // The second frame covers columns 3 to 20 of 21, so saving its area starts inside a mask byte
    // and ends inside another. The third frame's only pixel is transparent: composing it changes
    // nothing, and the buffer shows the restore by itself.
    s.frames = {first, with_control(solid_frame(3, 1, 18, 3, 1), 3), with_control(solid_frame(0, 0, 1, 1, 3), 1, 0, 3)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 3);
    ASSERT_TRUE(a.animation().has_mask());
    a.Action(2);
    painted(a, 0, 0);  // frame 1 again: the buffer as frame 1 leaves it
    // The mask is read bit by bit, row after row, now and again after the restore, so that the two
    // lists can be compared as a whole.
    std::vector<bool> before;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x) before.push_back(a.animation().buffer_transparent(x, y));
    a.Action(3);
    painted(a, 0, 0);
    a.Action(3);  // frame 3 (one transparent pixel): frame 2's disposal is applied on leaving it
    painted(a, 0, 0);
    std::vector<bool> after;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 21; ++x) after.push_back(a.animation().buffer_transparent(x, y));
    EXPECT_EQ(after, before);
}

// Frames with no pixels inside the animation (0 wide, 0 high, beside or below it) are
// composed by their disposals without touching anything: what frame 1 left stays. The file of
// the fuzz corpus is such a case (a 0-wide frame restoring the previous one).
TEST_F(Animated, FramesWithoutAreaInTheBufferComposeAsNothing) {
    std::vector<std::vector<std::uint8_t>> files;
    {
        const char* source = std::getenv("PELISK_SOURCE_DIR");
        ASSERT_TRUE(source) << "PELISK_SOURCE_DIR";
        // The corpus file is read from the source tree, which the environment variable must name.
        // A file that cannot be opened gives an empty list, and the assertion below stops the test
        // there.
        std::ifstream in(std::string(source) + "/pelisk2012/imagecontrols/testdata/gif_animation_fuzz/zero_wide_restore_previous.gif",
                         std::ios::binary);
        files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(files.back().empty());
    }
    struct Place {
        int left, top, width, height;
    };
    // On a 10 x 10 screen the five places are 0 wide, 0 high, both, starting at column 20 beside
    // it and at row 12 below it. With two disposals each they make ten files, added to the one
    // from the corpus.
    for (const Place p : {Place{3, 2, 0, 5}, Place{3, 2, 5, 0}, Place{3, 2, 0, 0}, Place{20, 2, 4, 4}, Place{2, 12, 4, 4}})
        for (int disposal : {2, 3}) {
            GifLayout s = rgb_layout();
            s.screen_width = 10;
            s.screen_height = 10;
            // Frame 1 declares index 3 transparent although none of its pixels uses it, so the
            // buffer carries a mask and the empty frames pass through the mask's handling as well.
            s.frames = {with_control(solid_frame(0, 0, 10, 10, 0), 1, 0, 3),
                        with_control(solid_frame(p.left, p.top, p.width, p.height, 1), disposal),
                        with_control(solid_frame(0, 0, 1, 1, 2), 1)};
            files.push_back(build_gif(s));
        }
    for (std::size_t n = 0; n < files.size(); ++n) {
        SCOPED_TRACE(n);
        auto& a = make();
        ASSERT_EQ(a.load_bytes(files[n]), 3);
        a.Action(2);
        // Two rounds of three steps over three frames end on frame 1 again. The second round
        // composes from a buffer that the empty frames' disposals have already been applied to.
        for (int round = 0; round < 2; ++round)
            for (int k = 0; k < 3; ++k) {
                a.Action(3);
                painted(a, 0, 0);
            }
        // Six steps from frame 1 pass the last frame twice, so the wrap back to the start is
        // covered as well.
        EXPECT_EQ(a.CurrentFrame(), 1);
        EXPECT_EQ(painted(a, 2, 3), kRed) << "what frame 1 left";
        form->controls().remove(a);
    }
}

// Every frame, painted once and painted again (a repaint), shows what ImageMagick's coalesce
// shows for it: a frame's disposal (2, restore to the background; 3, restore to the previous)
// takes effect when the animation leaves the frame, not after each paint.
TEST_F(Animated, RepaintsShowWhatCoalesceShows) {
    // The comparison runs an external program, so the test is skipped, not failed, on a machine
    // without it.
    if (std::system("convert -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
    // A frame of `w` x `h` whose pixels alternate between `index` and the transparent index 3.
    auto holed = [](int x, int y, int w, int h, std::uint8_t index, int disposal) {
        FrameLayout f = with_control(solid_frame(x, y, w, h, index), disposal, 10, 3);
        // The parity of i plus the row number picks the holes. With an even width, such as 6, this
        // gives a checkerboard; with an odd one, such as 7 or 3, it gives upright stripes. Both
        // leave holes through which earlier frames must show.
        for (std::size_t i = 0; i < f.indexes.size(); ++i)
            if ((i + i / std::size_t(w)) % 2) f.indexes[i] = 3;
        return f;
    };
    std::vector<GifLayout> animations;
    for (int disposal : {2, 3}) {
        GifLayout s = rgb_layout();
        s.loops = 0;
        // The frames overlap on purpose: each later one lies partly on pixels that the one before
        // has painted and then disposes of, so an order mistake between disposal and composition
        // shows as wrong pixels.
        s.frames = {with_control(solid_frame(0, 0, 12, 10, 0), 1, 10), holed(2, 2, 7, 5, 1, disposal),
                    holed(4, 3, 6, 6, 2, disposal), holed(1, 1, 3, 3, 1, 1), with_control(solid_frame(9, 0, 3, 3, 2), disposal, 10)};
        animations.push_back(s);
    }
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pelisk_coalesce_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (std::size_t n = 0; n < animations.size(); ++n) {
        SCOPED_TRACE("disposal " + std::to_string(n + 2));
        const auto bytes = build_gif(animations[n]);
        const std::string gif = (dir / "a.gif").string(), raw = (dir / "a.rgba").string();
        std::ofstream(gif, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // The converter writes each coalesced frame at full size as raw RGBA, one after another
        // without a header: 12 x 10 x 4 x 5 = 2400 bytes for five frames, which the size check
        // below relies on.
        ASSERT_EQ(std::system(("convert '" + gif + "' -coalesce -depth 8 'rgba:" + raw + "' 2>/dev/null").c_str()), 0);
        std::ifstream in(raw, std::ios::binary);
        const std::vector<std::uint8_t> frames((std::istreambuf_iterator<char>(in)), {});
        const int W = 12, H = 10, count = static_cast<int>(animations[n].frames.size());
        ASSERT_EQ(frames.size(), std::size_t(W * H * 4 * count));
        auto& a = make();
        ASSERT_EQ(a.load_bytes(bytes), count);
        // The pause and the stop leave frame 1 current and no timer running; the loop below
        // depends on both, as it expects frame k + 1 at each round.
        a.Action(2);
        a.Action(0);
        const win::COLORREF ground = win::RGB(9, 9, 9);
        for (int k = 0; k < count; ++k) {
            ASSERT_EQ(a.CurrentFrame(), k + 1);
            // The second pass finds a disposal that was applied after painting: the first paint
            // would be right and the repaint would already lack the frame.
            for (int pass = 0; pass < 2; ++pass) {  // the first paint, then a repaint
                Canvas c(W, H, ground);
                a.paint_to(c.dc());
                int wrong = 0;
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x) {
                        // The frame, then the row, then the column, times four bytes a pixel.
                        // Frame 3 (k = 2) at (1, 1) starts at ((2 x 10 + 1) x 12 + 1) x 4 = 1012.
                        const std::uint8_t* m = &frames[std::size_t(((k * H + y) * W + x) * 4)];
                        // Alpha 0 means that nothing covers the pixel, so the canvas colour must
                        // have stayed.
                        const win::COLORREF want = m[3] == 0 ? ground : win::RGB(m[0], m[1], m[2]);
                        // Each wrong pixel is counted but only the first one is reported by
                        // position, which keeps a failing paint from filling the log.
                        if (c.pixel(x, y) != want && wrong++ == 0)
                            ADD_FAILURE() << "frame " << k + 1 << " paint " << pass + 1 << " at " << x << "," << y;
                    }
                EXPECT_EQ(wrong, 0) << "frame " << k + 1 << " paint " << pass + 1;
            }
            a.Action(3);
        }
        form->controls().remove(a);
    }
    std::filesystem::remove_all(dir);
}

// A pipe nobody writes to and a device that never ends load nothing, at once, and keep the
// animation shown (each in a capped child: the reader blocked or read until memory was gone).
TEST_F(Animated, SpecialFilesLoadNothing) {
    GifLayout s = rgb_layout();
    s.frames = {solid_frame(0, 0, 4, 4, 0), solid_frame(0, 0, 4, 4, 1)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    const std::filesystem::path fifo = std::filesystem::temp_directory_path() / ("pelisk_gif_fifo_" + std::to_string(::getpid()));
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& name : {std::string("/dev/zero"), fifo.string()}) {
        auto outcome = vb::testing::run_capped(
            [&] {
                // The child's exit code tells the cases apart: 0 is right, 1 means the load
                // claimed success and 2 means the two frames shown before were lost.
                if (a.LoadAnimatedGIF_File(name)) return 1;
                return a.FrameCount() == 2 ? 0 : 2;
            },
            std::size_t(512) << 20, 20);
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << name << ": " << outcome.describe();
    }
    std::filesystem::remove(fifo);
}

TEST_F(Animated, TransparencyShowsTheBackgroundOrTheBackColor) {
    GifLayout s = rgb_layout();
    FrameLayout f = with_control(solid_frame(0, 0, 10, 10, 0), 1, 0, 3);
    f.indexes[0] = 3;  // one transparent pixel
    s.frames = {f, with_control(solid_frame(0, 0, 2, 2, 1), 1)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    a.Action(0);
    // The same ground colour is used for both pixels: at (0, 0) it shows through the hole, at (5,
    // 5) the frame covers it.
    EXPECT_EQ(painted(a, 0, 0, win::RGB(9, 9, 9)), win::RGB(9, 9, 9));
    EXPECT_EQ(painted(a, 5, 5, win::RGB(9, 9, 9)), kRed);
    // BackColor is a COLORREF, so 0x00FFFF has red and green at 255 and blue at 0, which is the
    // yellow expected below.
    a.BackColor(0x00FFFF);
    a.BackStyle(1);
    EXPECT_EQ(painted(a, 0, 0, win::RGB(9, 9, 9)), win::RGB(255, 255, 0)) << "Solid Gif: BackColor behind";
}

TEST_F(Animated, AnOpaqueFrameShowsTheIndexAnEarlierFrameMadeTransparent) {
    // Drawn straight from the strip (every frame restores to background): frame 1 makes
    // index 1 transparent, frame 2 paints with index 1 in the same table.
    GifLayout s = rgb_layout();
    // All pixels of frame 1 have the transparent index, so it paints nothing at all. If making
    // index 1 transparent altered the shared table or mask for good, frame 2 would stay invisible
    // or lose its green.
    s.frames = {with_control(solid_frame(0, 0, 4, 4, 1), 2, 0, 1), with_control(solid_frame(0, 0, 4, 4, 1), 2)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    ASSERT_FALSE(a.animation().has_buffer());
    a.Action(0);
    EXPECT_EQ(painted(a, 1, 1, win::RGB(9, 9, 9)), win::RGB(9, 9, 9));
    a.Action(3);
    EXPECT_EQ(painted(a, 1, 1, win::RGB(9, 9, 9)), kGreen);
}

TEST_F(Animated, MirroringMovesAndFlipsFrames) {
    GifLayout s = rgb_layout();
    FrameLayout wide = solid_frame(0, 0, 100, 10, 0);
    FrameLayout patch = solid_frame(10, 0, 30, 10, 1);
    patch.indexes[0] = 2;  // its top-left pixel blue
    s.frames = {with_control(wide, 1), with_control(patch, 1)};
    auto& a = make(120, 20);
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    // The patch starts at 10 and is 30 wide in an animation of 100, so its mirrored place is 100 -
    // 10 - 30 = 60. Its blue pixel goes from column 0 to column 29 of the frame, which is column
    // 60 + 29 = 89 of the animation.
    a.Mirrored(1);
    EXPECT_EQ(a.animation().frame(2).Left, 60);
    EXPECT_EQ(a.animation().strip_index(2, 29, 0), 2);
    a.Action(0);
    a.Action(3);
    EXPECT_EQ(painted(a, 89, 0), kBlue);
    // Switching the mirror off flips the decoded frames back and restores their places; nothing is
    // loaded again in between.
    a.Mirrored(0);
    EXPECT_EQ(a.animation().frame(2).Left, 10);
    EXPECT_EQ(a.animation().strip_index(2, 0, 0), 2);
}

TEST_F(Animated, StretchModesScaleFactorsAndAutoSize) {
    GifLayout s = rgb_layout();
    s.frames = {solid_frame(0, 0, 100, 50, 0)};
    // The image is 100 x 50. Mode 1 takes the smaller of the two ratios, 3 and 6 at 300 x 300;
    // mode 2 uses each for its own direction; mode 3 only shrinks, so it stays at 1 there and
    // takes 0.5 at 50 x 50; modes 0 and 4 do not scale.
    struct Case {
        int mode, w, h;
        float sx, sy;
    } cases[] = {{1, 300, 300, 3.0f, 3.0f}, {3, 300, 300, 1.0f, 1.0f}, {3, 50, 50, 0.5f, 0.5f},
                 {2, 300, 300, 3.0f, 6.0f}, {0, 300, 300, 1.0f, 1.0f}, {4, 300, 300, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // The control is placed with its own bag because make() always stores Stretch 0.
        com::PropertyBag bag;
        bag.put("Stretch", vb::Variant(std::int32_t(c.mode)));
        auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, c.w, c.h, &bag);
        ASSERT_EQ(a.load_bytes(build_gif(s)), 1);
        EXPECT_EQ(a.animation().GifInfo.ScaleX, c.sx);
        EXPECT_EQ(a.animation().GifInfo.ScaleY, c.sy);
        form->controls().remove(a);
    }
    com::PropertyBag bag;
    bag.put("Stretch", vb::Variant(std::int32_t(1)));
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 300, 300, &bag);
    ASSERT_EQ(a.load_bytes(build_gif(s)), 1);
    // At 300 x 300 the factor is 3, so the control shrinks to the scaled image, 300 x 150.
    a.AutoSize(true);
    EXPECT_EQ(a.ScaleWidth(), 300.0f);
    EXPECT_EQ(a.ScaleHeight(), 150.0f);
    a.AutoSize(false);
    EXPECT_EQ(a.ScaleHeight(), 150.0f) << "switching it off keeps the size";
}

TEST_F(Animated, StretchedFramesAreDrawnWithHalftoneAtTheirScaledSize) {
    GifLayout s = rgb_layout();
    FrameLayout f = solid_frame(0, 0, 10, 10, 0);
    // The colour edge lies between source columns 4 and 5, so at the factor of 2 it falls at
    // column 10, where the blending is looked for below.
    for (int y = 0; y < 10; ++y)
        for (int x = 5; x < 10; ++x) f.indexes[std::size_t(y * 10 + x)] = 2;  // right half blue
    s.frames = {with_control(f, 1), with_control(solid_frame(0, 0, 1, 1, 0), 1)};
    com::PropertyBag bag;
    bag.put("Stretch", vb::Variant(std::int32_t(1)));
    bag.put("DelayLoad", vb::Variant(std::int32_t(0)));
    // A 10 x 10 image in a client area of 20 x 40 gets the factor 2 and covers 20 x 20 from the
    // top left, so row 25 lies below it.
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 20, 40, &bag);
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    a.Action(0);
    EXPECT_EQ(a.animation().GifInfo.ScaleX, 2.0f);
    Canvas c(40, 40, win::RGB(9, 9, 9));
    a.paint_to(c.dc());
    EXPECT_EQ(c.pixel(2, 2), kRed);
    EXPECT_EQ(c.pixel(17, 17), kBlue);
    const win::COLORREF edge = c.pixel(10, 10);
    EXPECT_NE(edge, kRed);
    EXPECT_NE(edge, kBlue) << "halftone blends across the edge";
    EXPECT_EQ(c.pixel(5, 25), win::RGB(9, 9, 9)) << "kept in proportion, not stretched to the client height";
}

// ---- playback ----------------------------------------------------------------------------------

GifLayout three_frames(int loops, int delay = 10) {
    GifLayout s = rgb_layout();
    s.loops = loops;
    // The frames have the same place and size but different colours, and the default delay of 10
    // shows each one for 100 ms; the waits in the tests below are reckoned from that.
    for (int k = 0; k < 3; ++k) s.frames.push_back(with_control(solid_frame(0, 0, 4, 4, static_cast<std::uint8_t>(k)), 1, delay));
    return s;
}

TEST_F(Animated, LoopsPlayThroughAndStopOnTheLastFrame) {
    auto& a = make();
    std::vector<int> changes;
    bool via_timer = true;
    int ended = 0;
    // The handlers are connected before the load, so that the report of frame 1 is counted as
    // well.
    auto c1 = a.FrameChanged.connect([&](std::int32_t i, bool& via) {
        changes.push_back(i);
        // One report that did not come from the timer would turn the flag false for good, so the
        // check at the end covers every change.
        via_timer = via_timer && via;
    });
    auto c2 = a.LoopsEnded.connect([&] { ++ended; });
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(2))), 3);
    EXPECT_EQ(a.play_state(), 1);
    // Two passes of three frames at 100 ms take 600 ms; the remaining time would reveal a third
    // pass or a second LoopsEnded.
    wait(1000);
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_TRUE(via_timer);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(a.CurrentFrame(), 3);
    EXPECT_EQ(a.play_state(), 0);
    EXPECT_EQ(a.LoopsRemaining(), 2) << "reloaded for the next Play";
    EXPECT_EQ(a.timer_id(), 0);
    // Play from there makes frame 1 current without a repaint; the first tick shows frame 2.
    a.Action(1);
    EXPECT_EQ(a.CurrentFrame(), 1);
    EXPECT_EQ(a.play_state(), 1);
}

TEST_F(Animated, EndlessLoopsAndDelays) {
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0, 0))), 3);
    // A loop count of 0 in the file means endless, and the counter then holds the largest 32-bit
    // number.
    EXPECT_EQ(a.LoopsRemaining(), 2147483647);
    // A frame without a delay shows for MinFrameDelay (50 ms).
    wait(45, 1);
    EXPECT_EQ(a.CurrentFrame(), 1);
    wait(10, 1);
    EXPECT_EQ(a.CurrentFrame(), 2);
    a.SteppedDelay(5);
    // Stop and play put the animation back on frame 1 and start the timer with the new delay.
    // Within 22 ms there is room for ticks at 10 and 20 ms, which lead to frame 3; at 50 ms a
    // frame it would still be on frame 1.
    a.Action(0);
    a.Action(1);
    // SteppedDelay bypasses MinFrameDelay; the window timers' own floor is 10 ms.
    wait(22, 1);
    EXPECT_EQ(a.CurrentFrame(), 3) << "every frame 10 ms, not 50";
    wait(3000);
    EXPECT_EQ(a.play_state(), 1) << "endless";
}

TEST_F(Animated, ActionsStopPauseForwardResetAndPlay) {
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    // Connected after the load, so the list holds only what the actions report and not the load's
    // own report of frame 1.
    std::vector<std::pair<int, bool>> changes;
    auto conn = a.FrameChanged.connect([&](std::int32_t i, bool& via) { changes.emplace_back(i, via); });
    // Values outside the enumeration are ignored: playback goes on and nothing is reported.
    for (int bad : {7, -1}) {
        a.Action(bad);
        EXPECT_EQ(a.play_state(), 1);
    }
    a.Action(3);  // forward while playing: pauses on the next frame
    EXPECT_EQ(a.play_state(), 2);
    EXPECT_EQ(a.CurrentFrame(), 2);
    a.Action(3);
    a.Action(3);  // past the last: frame 1
    EXPECT_EQ(a.CurrentFrame(), 1);
    a.Action(1);  // resumes at the frame shown
    EXPECT_EQ(a.play_state(), 1);
    EXPECT_EQ(a.CurrentFrame(), 1);
    a.Action(0);
    EXPECT_EQ(a.play_state(), 0);
    a.Action(2);  // pause while stopped: stays stopped
    EXPECT_EQ(a.play_state(), 0);
    a.Action(4);
    EXPECT_EQ(a.play_state(), 1);
    EXPECT_EQ(a.CurrentFrame(), 1);
    // Nine actions give five reports. The ignored values and the pause while stopped give none,
    // and the flag is false throughout because no report comes from a tick.
    EXPECT_EQ(changes, (std::vector<std::pair<int, bool>>{{2, false}, {3, false}, {1, false}, {1, false}, {1, false}}));
}

TEST_F(Animated, HideAndShowPauseAndResume) {
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    a.Visible(false);
    // The pump lets the container's hide and show reach the control. Hiding gives state 2, paused,
    // rather than 0, so that showing can tell an interrupted playback from a stopped one.
    win::testing::pump();
    EXPECT_EQ(a.play_state(), 2);
    EXPECT_EQ(a.timer_id(), 0);
    a.Visible(true);
    win::testing::pump();
    EXPECT_EQ(a.play_state(), 1);
}

TEST_F(Animated, AHandlerThatStopsPlaybackLeavesNoTimer) {
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    // The pause is called from inside the report, while the timer's handler is still running. The
    // handler must notice the changed state when the call returns, or it would set the timer for
    // the next frame again.
    auto conn = a.FrameChanged.connect([&](std::int32_t, bool&) { a.Action(2); });
    wait(120);
    EXPECT_EQ(a.play_state(), 2);
    EXPECT_EQ(a.timer_id(), 0);
    const int frame = a.CurrentFrame();
    // Time for about five more ticks at 100 ms a frame.
    wait(500);
    EXPECT_EQ(a.CurrentFrame(), frame) << "no timer outlived the pause";
}

TEST_F(Animated, PlayWhileTheRestIsStillDecodingWaitsForIt) {
    com::PropertyBag bag;  // DelayLoad 1
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 50, 50, &bag);
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    // Both timers take their id from the control's address: the decode timer uses it negated, the
    // frame timer as it is, so one callback can tell them apart by the sign.
    EXPECT_EQ(a.timer_id(), -a.own_id()) << "the one-shot decode timer";
    // Neither call may replace or end the decode timer, since frames 2 and 3 would then never be
    // decoded. Once it has fired, playback starts and the id changes to the frame timer's.
    a.Action(1);
    a.Action(2);
    EXPECT_EQ(a.timer_id(), -a.own_id()) << "still the decode timer";
    wait(25);
    EXPECT_EQ(a.play_state(), 1);
    EXPECT_EQ(a.timer_id(), a.own_id());
}

TEST_F(Animated, OneFrameNeverStartsTheTimer) {
    GifLayout s = rgb_layout();
    s.frames = {solid_frame(0, 0, 4, 4, 0)};
    auto& a = make();
    std::vector<int> changes;
    auto conn = a.FrameChanged.connect([&](std::int32_t i, bool&) { changes.push_back(i); });
    ASSERT_EQ(a.load_bytes(build_gif(s)), 1);
    // The single frame is still reported once, by the load.
    EXPECT_EQ(changes, (std::vector<int>{1}));
    // Play and reset both leave the state at 0, as there is no second frame to go to.
    a.Action(1);
    a.Action(4);
    EXPECT_EQ(a.play_state(), 0);
    EXPECT_EQ(a.timer_id(), 0);
}

TEST_F(Animated, NoTickReachesAControlThatEnded) {
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    int changes = 0;
    auto conn = a.FrameChanged.connect([&](std::int32_t, bool&) { ++changes; });
    // The timers belong to the container's window, which outlives the control, so the control must
    // end its own on removal. The 300 ms that follow would hold about three ticks.
    form->controls().remove(a);
    wait(300);
    EXPECT_EQ(changes, 0);
}

// ---- loading ---------------------------------------------------------------------------------

TEST_F(Animated, FilesAndArraysThatCannotBeReadKeepTheAnimation) {
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    // A file that cannot be read and an empty array are refused before the loaded animation is
    // touched.
    EXPECT_FALSE(a.LoadAnimatedGIF_File("/nonexistent/folder/x.gif"));
    EXPECT_EQ(a.FrameCount(), 3);
    EXPECT_FALSE(a.LoadAnimatedGIF_Array({}));
    EXPECT_EQ(a.FrameCount(), 3);
    // Bytes that are no GIF release the animation.
    EXPECT_FALSE(a.LoadAnimatedGIF_Array({'n', 'o', 't', ' ', 'a', ' ', 'g', 'i', 'f'}));
    EXPECT_EQ(a.FrameCount(), 0);
    const auto path = std::filesystem::temp_directory_path() / ("pelisk_anim_" + std::to_string(::getpid()) + ".gif");
    const auto bytes = build_gif(three_frames(0));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    EXPECT_TRUE(a.LoadAnimatedGIF_File(path.string()));
    EXPECT_EQ(a.FrameCount(), 3);
    std::filesystem::remove(path);
}

class RemoteGif : public Animated {
protected:
    // Pumps (with the clock) until the control has heard the end of its read.
    void settle(USAnimatedImage& a) {
        // The read needs real time for the network and the test clock for the control's timers, so
        // each round advances one and sleeps for the other. The limit of 500 rounds lets a read
        // that never ends fail the test instead of hanging it.
        for (int i = 0; i < 500 && a.async_reads_pending() > 0; ++i) {
            wait(10, 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(RemoteGif, ServedFilesLoadAndFailuresAreReported) {
    const auto gif = build_gif(three_frames(0));
    net::testing::TestServer server([&](const net::testing::Request& r) {
        net::testing::Response res;
        if (r.target == "/anim.gif") res.body.assign(gif.begin(), gif.end());
        else if (r.target == "/short.gif") res.body = "GIF89a12345678";  // 14 bytes
        else if (r.target == "/exact.gif") res.body = "GIF89A123456789";  // 15 bytes, capitals
        else if (r.target == "/page.html") res.body = "<html><body>not a picture</body></html>";
        else res.status = 404;
        return res;
    });
    // Without this, a copy left by another test could answer in place of the server.
    vb::clear_async_read_cache();
    auto& a = make();
    int failures = 0;
    std::vector<std::pair<float, float>> sizes;
    bool cancel_next = false;
    auto c1 = a.RemoteLoadFailure.connect([&] { ++failures; });
    auto c2 = a.RemoteLoadComplete.connect([&](float w, float h, bool& cancel) {
        sizes.emplace_back(w, h);
        // The handler answers through the reference, so the test sets cancel_next before the load
        // whose result it wants dropped.
        cancel = cancel_next;
    });
    a.LoadAnimatedGIF_Remote(server.url("/anim.gif"));
    settle(a);
    EXPECT_EQ(failures, 0);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0], (std::pair<float, float>{4.0f, 4.0f})) << "pixels on a form in pixels";
    EXPECT_EQ(a.FrameCount(), 3);

    // Three ways to fail: too few bytes, enough bytes with no GIF signature, and an error status.
    // Each raises the failure event once and stops before the shown animation is released.
    for (const char* path : {"/short.gif", "/page.html", "/missing.gif"}) {
        failures = 0;
        a.LoadAnimatedGIF_Remote(server.url(path));
        settle(a);
        EXPECT_EQ(failures, 1) << path;
        EXPECT_EQ(a.FrameCount(), 3) << path << ": the animation stays";
    }
    // Fifteen bytes pass the size test and the capital signature passes; they decode to
    // nothing, which raises nothing.
    failures = 0;
    a.LoadAnimatedGIF_Remote(server.url("/exact.gif"));
    settle(a);
    EXPECT_EQ(failures, 0);
    // The second entry is from the file of fifteen bytes: it raised RemoteLoadComplete like a good
    // one, although no frames came of it.
    EXPECT_EQ(sizes.size(), 2u);
    EXPECT_EQ(a.FrameCount(), 0);

    // Cancel in the handler: nothing loads, the animation shown stays.
    ASSERT_EQ(a.load_bytes(build_gif(three_frames(0))), 3);
    // The loaded animation is playing when the cancelled read arrives, so the checks below see
    // whether both its frames and its playback survive.
    cancel_next = true;
    a.LoadAnimatedGIF_Remote(server.url("/anim.gif"));
    settle(a);
    EXPECT_EQ(a.FrameCount(), 3);
    EXPECT_EQ(a.play_state(), 1);
    // An empty address does nothing at all.
    a.LoadAnimatedGIF_Remote("");
    EXPECT_EQ(a.async_reads_pending(), 0u);
}

TEST_F(RemoteGif, TheCachedCopyServesWhenTheNetworkFails) {
    const auto gif = build_gif(three_frames(0));
    vb::clear_async_read_cache();
    // Declared outside the block because the server ends with it: from then on the address is
    // still known but nobody answers there, and only the cached copy can supply the file.
    std::string url;
    {
        net::testing::TestServer server([&](const net::testing::Request&) {
            net::testing::Response res;
            res.body.assign(gif.begin(), gif.end());
            return res;
        });
        url = server.url("/anim.gif");
        auto& a = make();
        a.LoadAnimatedGIF_Remote(url);
        settle(a);
        ASSERT_EQ(a.FrameCount(), 3);
        form->controls().remove(a);
    }
    // A new control under another name, so nothing kept inside the first one can explain the
    // success.
    auto& b = make(100, 100, true, "b");
    int failures = 0;
    auto conn = b.RemoteLoadFailure.connect([&] { ++failures; });
    b.LoadAnimatedGIF_Remote(url);  // the server is gone
    settle(b);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(b.FrameCount(), 3);
}

// ---- colour tables -----------------------------------------------------------------------

TEST_F(Animated, PalettesReadChangeCacheAndRestore) {
    GifLayout s = rgb_layout();
    FrameLayout local = solid_frame(0, 0, 4, 4, 1);
    // Only frame 2 has a table of its own, with two entries. Palette index 0 means the global
    // table and 1 and up the frames' own tables, so index 1 has nothing to give here.
    local.local_table = {0x111111, 0x222222};
    s.frames = {solid_frame(0, 0, 4, 4, 0), local};
    auto& a = make();
    // The 42 marks the list: a refused read must leave it as it was.
    std::vector<std::int32_t> entries{42};
    EXPECT_FALSE(a.GetPalette(0, entries)) << "nothing loaded";
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    EXPECT_FALSE(a.GetPalette(1, entries)) << "frame 1 has no table of its own";
    EXPECT_EQ(entries, (std::vector<std::int32_t>{42}));
    EXPECT_FALSE(a.GetPalette(3, entries));
    EXPECT_FALSE(a.GetPalette(-1, entries));
    ASSERT_TRUE(a.GetPalette(0, entries));
    EXPECT_EQ(entries, (std::vector<std::int32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    ASSERT_TRUE(a.GetPalette(2, entries));
    EXPECT_EQ(entries, (std::vector<std::int32_t>{0x111111, 0x222222}));
    EXPECT_EQ(a.play_state(), 1) << "playback goes on";

    // The table has four entries. Three are refused as too few, while the five passed further down
    // are accepted.
    EXPECT_FALSE(a.SetPalette(0, {1, 2, 3})) << "fewer entries than the table";
    bool release = false;
    EXPECT_FALSE(a.RestoreColorTables(release)) << "no copy kept yet";
    EXPECT_TRUE(a.CacheColorTables());
    EXPECT_FALSE(a.CacheColorTables()) << "the first copy stays";
    EXPECT_TRUE(a.SetPalette(0, {0x000001, 0x000002, 0x000003, 0x000004, 0x000005}));
    a.GetPalette(0, entries);
    EXPECT_EQ(entries[0], 0x000001);
    EXPECT_EQ(a.play_state(), 1);
    // The flag asks the restore to drop the kept copy afterwards, which is why the same call fails
    // at the end.
    release = true;
    EXPECT_TRUE(a.RestoreColorTables(release));
    a.GetPalette(0, entries);
    EXPECT_EQ(entries[0], 0xFF0000);
    EXPECT_EQ(a.animation().Palettes.CurrentTable, -1);
    EXPECT_FALSE(a.RestoreColorTables(release)) << "released";
}

TEST_F(Animated, ChangedColoursShowOnTheNextPaint) {
    GifLayout s = rgb_layout();
    s.frames = {with_control(solid_frame(0, 0, 4, 4, 0), 1), with_control(solid_frame(0, 0, 4, 4, 0), 1)};
    auto& a = make();
    ASSERT_EQ(a.load_bytes(build_gif(s)), 2);
    a.Action(0);
    EXPECT_EQ(painted(a, 1, 1), kRed);
    // Only the table changes, where entry 0 turns from red to blue. The stored indexes stay, so
    // the next paint must pick up the new colours without a reload.
    ASSERT_TRUE(a.SetPalette(0, {0x0000FF, 0x00FF00, 0x0000FF, 0xFFFFFF}));
    EXPECT_EQ(painted(a, 1, 1), kBlue);
}

// ---- the one-frame export ------------------------------------------------------------------

std::vector<std::uint8_t> export_of(const std::vector<std::uint8_t>& gif, USAnimatedImage& a, int frame = 1) {
    if (a.load_bytes(gif) == 0) return {};
    // Pauses first so that no tick moves the frame while stepping. The frame asked for must exist
    // in the file: Action(3) goes from the last frame back to the first, so the loop ends only on
    // a number from 1 to the frame count.
    a.Action(2);
    while (a.CurrentFrame() != frame) a.Action(3);
    return a.animation().FrameToGifBytes(frame);
}

// giflib's view of a one-image GIF: the indexes of its first image and its table.
struct GiflibImage {
    bool ok = false;
    int width = 0, height = 0, transparent = -1, table_size = 0;
    std::vector<std::uint8_t> indexes;
};

GiflibImage giflib_decode(const std::vector<std::uint8_t>& bytes) {
    struct Source {
        const std::vector<std::uint8_t>* b;
        std::size_t pos = 0;
    } src{&bytes};
    auto reader = [](GifFileType* f, GifByteType* out, int n) -> int {
        auto* s = static_cast<Source*>(f->UserData);
        // Hands over at most what is left, so a file that ends too early gives a short count,
        // which giflib takes as a read error, instead of a copy past the end.
        const int k = static_cast<int>(std::min<std::size_t>(std::size_t(n), s->b->size() - s->pos));
        std::memcpy(out, s->b->data() + s->pos, std::size_t(k));
        s->pos += std::size_t(k);
        return k;
    };
    GiflibImage r;
    int error = 0;
    GifFileType* f = DGifOpen(&src, reader, &error);
    if (!f) return r;
    // DGifSlurp reads the whole file and decodes all its images; more or fewer than one leaves ok
    // false.
    if (DGifSlurp(f) == GIF_OK && f->ImageCount == 1) {
        const SavedImage& im = f->SavedImages[0];
        r.ok = true;
        r.width = im.ImageDesc.Width;
        r.height = im.ImageDesc.Height;
        // The indexes are copied, one byte a pixel, because DGifCloseFile below frees the image
        // they come from.
        r.indexes.assign(im.RasterBits, im.RasterBits + r.width * r.height);
        r.table_size = f->SColorMap ? f->SColorMap->ColorCount : 0;
        GraphicsControlBlock gcb;
        // Without a graphic control extension the call fails and transparent keeps its -1.
        if (DGifSavedExtensionToGCB(f, 0, &gcb) == GIF_OK) r.transparent = gcb.TransparentColor;
    }
    DGifCloseFile(f, &error);
    return r;
}

TEST_F(Animated, ExportOfOnePixel) {
    GifLayout s;
    s.global_table = grey_table(8);
    s.frames = {solid_frame(3, 3, 1, 1, 5)};
    auto& a = make();
    const auto out = export_of(build_gif(s), a);
    // 13 bytes of header and screen descriptor, 256 x 3 of table, 10 of image descriptor plus the
    // code size, a block of 1 + 4 bytes with its terminator, and the trailer: 799 in all.
    ASSERT_EQ(out.size(), 13u + 768u + 11u + 6u + 1u);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 6), "GIF89a");
    EXPECT_EQ(out[6], 1);
    // The top bit says that a global table follows, and the low three bits, 7, give its size as 2
    // to the power of 8, 256 entries, whatever the source's table held.
    EXPECT_EQ(out[10], 0x87);
    const std::size_t d = 13 + 768;
    EXPECT_EQ(out[d], 0x2C);
    EXPECT_EQ(out[d + 1] | out[d + 3], 0) << "left and top 0";
    EXPECT_EQ(out[d + 10], 8) << "codes of 8 bits";
    const std::vector<std::uint8_t> data(out.begin() + std::ptrdiff_t(d + 11), out.end());
    // Three codes of 9 bits, lowest bit first: 256 clears, 5 is the pixel, 257 ends. 256 fills the
    // first byte with 0 and sets bit 8; 5 shifted by 9 adds 0x0A to the second byte, making 0x0B;
    // 257 shifted by 18 gives 04 04. These 27 bits take four bytes.
    EXPECT_EQ(data, (std::vector<std::uint8_t>{4, 0x00, 0x0B, 0x04, 0x04, 0, 0x3B}));
}

TEST_F(Animated, ExportTablesTransparencyAndSubBlocks) {
    GifLayout s;
    s.global_table = {0x102030, 0x405060, 0x708090, 0xA0B0C0};
    s.frames = {with_control(solid_frame(0, 0, 300, 300, 2), 1, 0, 1), solid_frame(0, 0, 300, 300, 0)};
    auto& a = make();
    const auto out = export_of(build_gif(s), a);
    ASSERT_FALSE(out.empty());
    // Entry 2 starts 6 bytes into the table and is stored red, green, blue, so its first byte is
    // 0x70 and its third 0x90.
    EXPECT_EQ(out[13 + 3 * 2], 0x70);
    EXPECT_EQ(out[13 + 3 * 2 + 2], 0x90);
    for (std::size_t i = 13 + 12; i < 13 + 768; ++i) ASSERT_EQ(out[i], 0) << "entries 4..255 black";
    // The graphic control extension: its introducer, label and length 4, the transparency flag, a
    // delay of 0, the transparent index 1 and the terminator.
    const std::uint8_t gce[] = {0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00};
    EXPECT_EQ(std::memcmp(&out[13 + 768], gce, 8), 0);
    // Walk the sub-blocks: full ones of 254, then one shorter, then the terminator.
    std::size_t p = 13 + 768 + 8 + 11;
    std::vector<int> lengths;
    while (out[p] != 0) {
        lengths.push_back(out[p]);
        p += out[p] + 1u;
    }
    ASSERT_GE(lengths.size(), 2u);
    for (std::size_t i = 0; i + 1 < lengths.size(); ++i) ASSERT_EQ(lengths[i], 254);
    EXPECT_LT(lengths.back(), 254);
    EXPECT_GT(lengths.back(), 0);
    EXPECT_EQ(out[p + 1], 0x3B);
    const GiflibImage g = giflib_decode(out);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.transparent, 1);
    EXPECT_EQ(g.table_size, 256);
    EXPECT_EQ(g.indexes, std::vector<std::uint8_t>(300 * 300, 2));
    // The opaque frame gets no extension.
    const auto second = a.animation().FrameToGifBytes(2);
    EXPECT_EQ(second[13 + 768], 0x2C);
}

TEST_F(Animated, ExportsOfManyStringsAndOfMirroredFramesDecodeToTheFrame) {
    std::mt19937 rng(7);
    FrameLayout f;
    f.width = 120;
    f.height = 90;
    // In 10,800 random pixels nearly every pair is a new string, so the 4096 codes run out well
    // before the end and the encoder has to clear its table and go on.
    for (int i = 0; i < f.width * f.height; ++i) f.indexes.push_back(static_cast<std::uint8_t>(rng() % 256));
    GifLayout s;
    s.global_table = grey_table(256);
    s.frames = {f, f};
    auto& a = make();
    const auto out = export_of(build_gif(s), a);
    const GiflibImage g = giflib_decode(out);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.indexes, f.indexes) << "past 4096 codes the table starts again";
    // The export reads the strip, which mirroring has flipped: its first pixel is now the last of
    // row 0, index 119 in the source.
    a.Mirrored(1);
    const GiflibImage m = giflib_decode(a.animation().FrameToGifBytes(1));
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.indexes[0], f.indexes[std::size_t(f.width - 1)]);
    // And as a picture: AnimatedGIF hands out the current frame, which gives its GIF back.
    auto picture = a.AnimatedGIF();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->pixel_width(), 120);
    const std::vector<std::uint8_t>& back = picture->file_bytes();
    ASSERT_GE(back.size(), 6u);
    EXPECT_EQ(std::string(back.begin(), back.begin() + 6), "GIF89a");
}

// ---- properties and the form file ------------------------------------------------------------

TEST_F(Animated, PropertyRangesAndNoOps) {
    auto& a = make();
    std::vector<std::string> notices;
    auto conn = a.PropertyChangedNotice.connect([&](const std::string& n) { notices.push_back(n); });
    // The value is held between 10 and 32700, which also keeps it within the 16-bit field that
    // stores it.
    a.MinFrameDelay(5);
    EXPECT_EQ(a.MinFrameDelay(), 10);
    a.MinFrameDelay(40000);
    EXPECT_EQ(a.MinFrameDelay(), 32700);
    a.SteppedDelay(-5);
    EXPECT_EQ(a.SteppedDelay(), 0);
    // An unknown delay mode or back style does not raise an error; it reads back as the first
    // choice.
    a.DelayAnimation(4);
    EXPECT_EQ(a.DelayAnimation(), ENUM_DELAY_MODE_CONSTANTS::Delay_None);
    a.BackStyle(2);
    EXPECT_EQ(a.BackStyle(), ENUM_GIF_BACKSTYLE::Transparent_Gif);
    a.Mirrored(2);  // nothing loaded: only stored
    EXPECT_EQ(a.Mirrored(), ENUM_MIRROR_CONSTANTS::Vertical_Mirror);
    // The setter does nothing, so the count keeps telling what is loaded.
    a.FrameCount(9);
    EXPECT_EQ(a.FrameCount(), 0);
    EXPECT_EQ(a.LoopsRemaining(), 0);
    EXPECT_FALSE(a.AnimatedGIF());
    notices.clear();
    a.Stretch(0);  // its current value: nothing at all
    EXPECT_TRUE(notices.empty());
    // The picture can be assigned in the designer only; at run time the call returns without
    // loading or reporting anything.
    a.AnimatedGIF(com::make_ref<com::Picture>());  // at run time: nothing
    EXPECT_TRUE(notices.empty());
    a.Mirrored(2);
    EXPECT_EQ(notices, std::vector<std::string>{"Mirrored"}) << "stored again, with nothing loaded";
}

TEST_F(Animated, StoredPropertiesRoundTrip) {
    design_mode();
    GifLayout s = three_frames(3);
    const auto gif = build_gif(s);
    com::PropertyBag in;
    in.put("GIF", vb::Variant(gif));
    in.put("DelayLoad", vb::Variant(std::int32_t(-1)));
    // The file itself says 3 loops, so a 7 read back can only come from the stored property, which
    // has to be read after the GIF.
    in.put("Loops", vb::Variant(std::int32_t(7)));
    in.put("OffsetX", vb::Variant(std::int32_t(4)));
    in.put("BkgUsed", vb::Variant(std::int32_t(1)));
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 50, 50, &in);
    EXPECT_EQ(a.DelayAnimation(), ENUM_DELAY_MODE_CONSTANTS::Delay_Startup) << "-1 reads as 1";
    EXPECT_EQ(a.Loops(), 7) << "the stored count replaces the file's";
    com::PropertyBag out;
    a.write_properties(out);
    EXPECT_EQ(out.read_bytes("GIF"), gif) << "the file exactly as loaded";
    EXPECT_EQ(out.read_long("Loops", 0), 7);
    EXPECT_EQ(out.read_long("OffsetX", 0), 4);
    EXPECT_EQ(out.read_long("BkgUsed", 0), 1);
    // Values at their default are left out of the bag, which keeps the form file short; reading
    // such a form gives the defaults again.
    for (const char* key : {"Delay", "Stretch", "DelayLoad", "Mirror", "MousePointer", "Enabled", "OffsetY", "BkgFill",
                            "StepDelay"})
        EXPECT_FALSE(out.contains(key)) << key << " is at its default";
    // An empty "GIF" loads nothing and leaves "Loops" unread.
    com::PropertyBag empty;
    // The loop count belongs to a loaded animation: with no frames read the stored 9 is passed
    // over and Loops() stays at 0.
    empty.put("GIF", vb::Variant(vb::ByteArray{}));
    empty.put("Loops", vb::Variant(std::int32_t(9)));
    auto& b = place<USAnimatedImage>("USAnimatedImage", "b", 0, 0, 50, 50, &empty);
    EXPECT_EQ(b.Loops(), 0);
    com::PropertyBag out2;
    b.write_properties(out2);
    EXPECT_TRUE(out2.contains("GIF")) << "always written";
}

// Every stored property away from its default, set by name on a control with a GIF, beside
// one that stores none: the form byte for byte as kept.
TEST_F(Animated, ASavedFormKeepsItsBytes) {
    design_mode();
    com::PropertyBag in;
    in.put("GIF", vb::Variant(build_gif(three_frames(2))));
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 50, 50, &in);
    const std::pair<const char*, vb::Variant> values[] = {
        {"Stretch", 2}, {"AutoSize", true}, {"MinFrameDelay", 70}, {"Loops", 3}, {"Mirrored", 1},
        {"DelayAnimation", 2}, {"MousePointer", 2}, {"Enabled", false}, {"OffsetX", 4}, {"OffsetY", 5},
        {"BackColor", 0x102030}, {"BackStyle", 1}, {"SteppedDelay", 20},
    };
    // The values go in by name, as the designer sets them, so the test covers the late-bound path
    // together with the writing.
    for (const auto& [name, value] : values) com::let_property(a, name, value);
    // A 2 x 2 picture with opaque black and white on its diagonals, small and fixed so that the
    // stored bytes do not vary.
    const std::uint32_t cursor[4] = {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000};
    com::set_property(a, "MouseIcon", vb::Variant(com::Picture::from_pixels(2, 2, cursor)));
    // The second control stays at its defaults, so the kept file also shows what is written for
    // one that stores nothing of its own.
    place<USAnimatedImage>("USAnimatedImage", "plain", 60, 0, 50, 50);
    const auto dir = std::filesystem::temp_directory_path() / ("pelisk_anim_saved_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "Igual.form").string();
    vb::save_form_file(*form, path);
    form_testing::expect_same_file(path, "pelisk2012/imagecontrols/testdata/USAnimatedImage_saved.form");
    // Binary values go to the side file, so both files have to match for the form to count as
    // unchanged.
    form_testing::expect_same_file(vb::side_file_path(path), "pelisk2012/imagecontrols/testdata/USAnimatedImage_saved.formx");
    std::filesystem::remove_all(dir);
}

// Both with a GIF, so that the stored loop count is read.
TEST_F(Animated, EveryStoredKeyRoundTrips) {
    design_mode();
    com::PropertyBag in, again;
    in.put("GIF", vb::Variant(build_gif(three_frames(2))));
    again.put("GIF", vb::Variant(build_gif(three_frames(2))));
    auto& a = place<USAnimatedImage>("USAnimatedImage", "anim", 0, 0, 50, 50, &in);
    auto& b = place<USAnimatedImage>("USAnimatedImage", "copy", 60, 0, 50, 50, &again);
    auto write = [](USAnimatedImage& c, com::PropertyBag& bag) { c.UserControl_WriteProperties(bag); };
    auto read = [](USAnimatedImage& c, com::PropertyBag& bag) { c.UserControl_ReadProperties(bag); };
    com::testing::expect_round_trip<USAnimatedImage>(USAnimatedImage::properties(), a, b, write, read,
                                                     {{"BkgFill", 0x102030}, {"Loops", 3}});
}

// The C++ setters that are their rows' store, redraw and report as the late-bound lets do.
TEST_F(Animated, SettersFollowTheirRows) {
    design_mode();
    auto& a = make();
    using com::testing::setter;
    using T = USAnimatedImage;
    com::testing::expect_setters_follow_rows<T>(
        T::properties(), a,
        {setter<T>("Enabled", &T::Enabled), setter<T>("OffsetX", &T::OffsetX), setter<T>("OffsetY", &T::OffsetY)});
}

TEST_F(Animated, TheDesignerTakesAGifFromAPicture) {
    design_mode();
    auto& a = make();
    const auto gif = build_gif(three_frames(0));
    // The picture keeps the bytes it was made from, and the control takes those instead of the
    // drawn pixels; that is how all three frames arrive through a still picture.
    auto picture = PictureFromBytes(gif, 0, static_cast<std::int64_t>(gif.size()));
    ASSERT_TRUE(picture);
    a.AnimatedGIF(picture);
    EXPECT_EQ(a.FrameCount(), 3);
    EXPECT_EQ(a.animation().GifBytes, gif);
    // The property has to be marked as changed, or the designer would not know that the form needs
    // saving.
    EXPECT_TRUE(a.changed_properties().count("AnimatedGIF"));
}

}  // namespace
}  // namespace pelisk

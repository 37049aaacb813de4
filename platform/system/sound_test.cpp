/*
 * Tests the wave reader and the player without needing a sound card. Waves are built byte by byte
 * in memory and then damaged at known offsets, so the expected sizes can be worked out by hand.
 * The playing tests cover three situations: a hook that takes the requests, a headless display,
 * and an SDL display whose audio device does not exist.
 */
#include "platform/system/sound.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user_testing.h"

namespace {

// Least significant byte first, as RIFF wants it: 44100 (0xAC44) becomes 44 AC 00 00.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_tag(std::vector<std::uint8_t>& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}

// A wave of `frames` silent frames; `extra` is a chunk put between "fmt " and "data".
std::vector<std::uint8_t> wave(int channels, int bits, int rate, std::uint32_t frames, std::uint16_t format = 1,
                               bool extra = false) {
    std::vector<std::uint8_t> b;
    put_tag(b, "RIFF");
    // Holds the place of the RIFF size, which is filled in at the end once the length is known. It
    // counts the bytes after this field, hence the 8 subtracted there.
    put32(b, 0);
    put_tag(b, "WAVE");
    put_tag(b, "fmt ");
    put32(b, 16);
    put16(b, format);
    put16(b, static_cast<std::uint16_t>(channels));
    put32(b, static_cast<std::uint32_t>(rate));
    put32(b, static_cast<std::uint32_t>(rate * channels * bits / 8));
    put16(b, static_cast<std::uint16_t>(channels * bits / 8));
    put16(b, static_cast<std::uint16_t>(bits));
    if (extra) {
        // The reader has to step over a chunk it does not know and over its pad byte; if it missed
        // the pad, it would look for "data" one byte too early.
        put_tag(b, "LIST");
        put32(b, 3);  // odd: a pad byte follows
        b.insert(b.end(), {'a', 'b', 'c', 0});
    }
    put_tag(b, "data");
    std::uint32_t bytes = frames * static_cast<std::uint32_t>(channels * bits / 8);
    put32(b, bytes);
    b.resize(b.size() + bytes, 0);
    std::uint32_t riff = static_cast<std::uint32_t>(b.size() - 8);
    std::memcpy(b.data() + 4, &riff, 4);
    return b;
}

TEST(Sound, ReadsThePcmWavesItPlays) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        bool valid;
        std::size_t data_size;
    };
    // 100 frames of 4 bytes make 400; cutting 3 leaves 397, and rounding down to whole frames
    // gives 396. The RIFF size still claims the full length, so the reader must stop at the real
    // end.
    auto cut = wave(2, 16, 44100, 100);
    cut.resize(cut.size() - 3);  // the last frame is incomplete
    auto lying = wave(1, 8, 8000, 10);
    // Without the extra chunk the data length sits at offset 40 and the samples start at 44. Only
    // 10 bytes follow, so 10 is the size expected.
    lying[40] = 0xFF, lying[41] = 0xFF, lying[42] = 0xFF, lying[43] = 0x7F;  // data claims 2 GB
    auto fmt_too_long = wave(1, 16, 22050, 4);
    // Offset 16 is the fmt length, now 240, with only 32 bytes left after it. The fields
    // themselves are readable, but the next chunk would lie beyond the end.
    fmt_too_long[16] = 0xF0;  // fmt chunk longer than the file
    const Case cases[] = {
        {wave(2, 16, 44100, 100), true, 400},
        {wave(1, 8, 11025, 7), true, 7},
        {wave(2, 16, 44100, 5, 1, true), true, 20},
        {cut, true, 396},
        {lying, true, 10},
        {wave(2, 16, 44100, 5, 2), false, 0},  // ADPCM
        {wave(6, 16, 44100, 5), false, 0},
        {wave(2, 24, 44100, 5), false, 0},
        {wave(2, 16, 0, 5), false, 0},
        {fmt_too_long, false, 0},
        {{'R', 'I', 'F', 'F'}, false, 0},
        {{}, false, 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        win::WaveInfo w = win::read_wave(c.bytes);
        EXPECT_EQ(w.valid, c.valid) << "case " << i;
        if (c.valid) {
            EXPECT_EQ(w.data_size, c.data_size) << "case " << i;
        }
        ++i;
    }
}

TEST(Sound, TheHookSeesEachRequestAndNothingPlays) {
    std::vector<win::SoundRequest> seen;
    win::set_sound_hook([&](const win::SoundRequest& r) { seen.push_back(r); });
    auto w = wave(2, 16, 44100, 10);
    EXPECT_TRUE(win::sndPlaySound(w, win::SND_ASYNC | win::SND_MEMORY));
    // Not a RIFF image, yet the hook is still called: it gets the request before the wave is
    // judged, and the result alone tells that it was refused.
    std::vector<std::uint8_t> junk(50, 7);
    EXPECT_FALSE(win::sndPlaySound(junk, win::SND_ASYNC));
    // Removed before the ASSERT, which can leave the test early; the hook refers to the local
    // vector and must not outlive it.
    win::set_sound_hook({});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].data, w.data());
    EXPECT_EQ(seen[0].size, w.size());
    EXPECT_EQ(seen[0].flags, win::SND_ASYNC | win::SND_MEMORY);
    EXPECT_EQ(seen[1].size, 50u);
}

TEST(Sound, HeadlessPlaysSilentlyAndAtOnce) {
    // Three seconds of sound, asked for synchronously: with nothing to hear it returns at once.
    auto w = wave(2, 16, 44100, 3 * 44100);
    EXPECT_TRUE(win::sndPlaySound(w, win::SND_SYNC));
    EXPECT_TRUE(win::sndPlaySound({}, 0));
    std::vector<std::uint8_t> junk(50, 7);
    // The wave is checked before the display is asked about, so a damaged one fails even where
    // nothing can be heard.
    EXPECT_FALSE(win::sndPlaySound(junk, win::SND_ASYNC));
}

TEST(SoundXvfb, WithoutASoundDeviceNothingIsWrittenToTheTerminal) {
    if (!win::testing::x_server_reachable()) GTEST_SKIP() << "no X server reachable";
    // The sound library's way to a card that is not there, whatever this machine has.
    ::setenv("SDL_AUDIODRIVER", "alsa", 1);
    ::setenv("ALSA_CARD", "pelisk_no_such_card", 1);
    auto sdl = display::make_sdl();
    if (!sdl) GTEST_SKIP() << "SDL cannot open the display";
    display::replace(std::move(sdl));
    char name[] = "/tmp/pelisk_sound_stderr_XXXXXX";
    int out = ::mkstemp(name);
    ASSERT_GE(out, 0);
    // Flushed before the switch, so text buffered earlier goes to the real stderr and is not
    // counted. The switch is made on descriptor 2 because the libraries write there themselves,
    // past any C++ stream.
    std::fflush(stderr);
    int saved = ::dup(2);
    ::dup2(out, 2);
    // A session's worth of sounds: the beep of refused keys and a wave of another format.
    for (int i = 0; i < 20; ++i) win::MessageBeep(0);
    EXPECT_TRUE(win::sndPlaySound(wave(2, 16, 44100, 441), win::SND_SYNC));
    // The condition never holds, so events are pumped for the whole limit while stderr is still
    // redirected, which also catches late messages.
    win::testing::pump_until([] { return false; }, 300);
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    std::string written(4096, '\0');
    // pread starts at offset 0 whatever position the writes left behind.
    written.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::pread(out, written.data(), written.size(), 0))));
    ::close(out);
    ::unlink(name);
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("ALSA_CARD");
    win::testing::reset_window_manager();
    // Compared last, when stderr and the environment are already restored.
    EXPECT_EQ(written, "");
}

}  // namespace

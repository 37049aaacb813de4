// The sound player: waves from memory through SDL2's audio queue.
#include "platform/system/sound.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "platform/display/display.h"

namespace win {

namespace {

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
           std::uint32_t(b[at + 3]) << 24;
}
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
bool tag(std::span<const std::uint8_t> b, std::size_t at, std::string_view t) {
    return std::memcmp(b.data() + at, t.data(), 4) == 0;
}

SoundHook& hook() {
    static SoundHook h;
    return h;
}

void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its complaints to the terminal by default, a handful for every look at a card
// that is not there: without a sound device each sound, and SDL's watch for new devices, left
// lines of them. The library SDL loads is the one loaded here, so the handler holds for it.
void silence_alsa() {
    void* alsa = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(::dlsym(alsa, "snd_lib_error_set_handler"))) set(&quiet_alsa);
}

// The open device and the format it was opened for.
struct Player {
    bool tried = false;
    bool ready = false;
    SDL_AudioDeviceID device = 0;
    int channels = 0, bits = 0, rate = 0;

    ~Player() {
        if (device) SDL_CloseAudioDevice(device);
        if (ready) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool start() {
        if (!tried) {
            tried = true;
            silence_alsa();
            ready = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        }
        return ready;
    }
    bool open(const WaveInfo& w) {
        if (device && w.channels == channels && w.bits == bits && w.rate == rate) return true;
        if (device) SDL_CloseAudioDevice(device);
        device = 0;
        SDL_AudioSpec want{};
        want.freq = w.rate;
        want.format = w.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(w.channels);
        want.samples = 4096;
        SDL_AudioSpec have{};
        // SDL converts to what the device takes.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device) {
            // No device to play on: the session stays silent rather than look again for
            // every sound.
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ready = false;
            return false;
        }
        channels = w.channels, bits = w.bits, rate = w.rate;
        return true;
    }
    bool playing() const { return device && SDL_GetQueuedAudioSize(device) > 0; }
};

Player& player() {
    static Player p;
    return p;
}

bool audible() {
    return std::string_view(display::current().name()) == "sdl";
}

}  // namespace

WaveInfo read_wave(std::span<const std::uint8_t> b) {
    WaveInfo info;
    if (b.size() < 12 || !tag(b, 0, "RIFF") || !tag(b, 8, "WAVE")) return info;
    // The RIFF size may claim less than the image holds (padding) or more (a cut file):
    // read no further than either.
    std::size_t end = std::min<std::size_t>(b.size(), std::size_t(u32(b, 4)) + 8);
    bool have_fmt = false;
    std::size_t at = 12;
    while (end - at >= 8) {
        std::uint32_t len = u32(b, at + 4);
        std::size_t body = at + 8;
        std::size_t avail = end - body;
        if (tag(b, at, "fmt ")) {
            if (len < 16 || avail < 16) return info;
            if (u16(b, body) != 1) return info;  // PCM only
            info.channels = u16(b, body + 2);
            info.rate = static_cast<int>(u32(b, body + 4));
            info.bits = u16(b, body + 14);
            have_fmt = true;
        } else if (tag(b, at, "data")) {
            if (!have_fmt) return info;
            if (info.channels < 1 || info.channels > 2 || (info.bits != 8 && info.bits != 16) || info.rate < 1000 ||
                info.rate > 192000)
                return info;
            std::size_t frame = std::size_t(info.channels) * std::size_t(info.bits / 8);
            std::size_t size = std::min<std::size_t>(len, avail);
            info.data_offset = body;
            info.data_size = size - size % frame;
            info.valid = true;
            return info;
        }
        if (len > avail) return info;
        at = body + len + (len & 1);
        if (at > end) return info;
    }
    return info;
}

BOOL MessageBeep(UINT) {
    // A tenth of a second of an 880 Hz tone, 8-bit mono at 8000 Hz, fading out.
    static const std::vector<std::uint8_t> wave = [] {
        const std::uint32_t rate = 8000, samples = rate / 10;
        std::vector<std::uint8_t> w;
        auto put32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        auto put16 = [&](std::uint16_t v) {
            w.push_back(static_cast<std::uint8_t>(v));
            w.push_back(static_cast<std::uint8_t>(v >> 8));
        };
        auto tag = [&](const char* t) { w.insert(w.end(), t, t + 4); };
        tag("RIFF");
        put32(36 + samples);
        tag("WAVE");
        tag("fmt ");
        put32(16);
        put16(1);
        put16(1);
        put32(rate);
        put32(rate);
        put16(1);
        put16(8);
        tag("data");
        put32(samples);
        for (std::uint32_t i = 0; i < samples; ++i) {
            const double fade = 1.0 - static_cast<double>(i) / samples;
            const int phase = static_cast<int>(i * 880 * 2 / rate) & 1;  // a square wave
            w.push_back(static_cast<std::uint8_t>(128 + (phase ? 40 : -40) * fade));
        }
        return w;
    }();
    return sndPlaySound(wave, SND_ASYNC | SND_MEMORY);
}

BOOL sndPlaySound(std::span<const std::uint8_t> wave, UINT flags) {
    if (hook()) {
        hook()(SoundRequest{wave.data(), wave.size(), flags});
        return wave.empty() || read_wave(wave).valid ? TRUE : FALSE;
    }
    Player& p = player();
    if (wave.empty()) {
        if (p.device) SDL_ClearQueuedAudio(p.device);
        return TRUE;
    }
    WaveInfo info = read_wave(wave);
    if (!info.valid) return FALSE;
    // Silent where nothing can be heard: the sound counts as played.
    if (!audible() || !p.start()) return TRUE;
    if ((flags & SND_NOSTOP) && p.playing()) return FALSE;
    if (p.device) SDL_ClearQueuedAudio(p.device);
    if (!p.open(info)) return TRUE;
    if (SDL_QueueAudio(p.device, wave.data() + info.data_offset, static_cast<Uint32>(info.data_size)) != 0) return TRUE;
    SDL_PauseAudioDevice(p.device, 0);
    if (!(flags & SND_ASYNC)) {
        while (p.playing()) SDL_Delay(5);
    }
    return TRUE;
}

void set_sound_hook(SoundHook h) { hook() = std::move(h); }

}  // namespace win

#pragma once
// Sounds: a RIFF WAVE image held in memory (PCM, 8 or 16 bits, mono or stereo, any rate),
// played through SDL2 audio while the `sdl` display is in use, and silently (accepted, not
// heard) on the headless display or where no audio device opens. A new sound stops the one
// playing, as the system's sound call does. Nothing is written to a file.
//
// Tests see every request through `set_sound_hook`: while a hook is set it receives the
// request and nothing plays.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/gdi/gdi.h"

namespace win {

inline constexpr UINT SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_NODEFAULT = 0x0002, SND_MEMORY = 0x0004,
    SND_NOSTOP = 0x0010;

// Plays the wave. With SND_ASYNC it returns as soon as the sound has started; without, when
// it has ended. SND_NOSTOP leaves a sound that is playing alone and fails. An empty span
// stops the sound playing. FALSE for a wave this reader does not take (damaged, compressed,
// more than two channels); no default sound stands in for it.
BOOL sndPlaySound(std::span<const std::uint8_t> wave, UINT flags);

// What a wave holds, as the player reads it; `valid` false for one it does not take.
struct WaveInfo {
    bool valid = false;
    int channels = 0;
    int bits = 0;
    int rate = 0;
    std::size_t data_offset = 0;  // of the samples, in the image
    std::size_t data_size = 0;    // bytes of whole frames
};
WaveInfo read_wave(std::span<const std::uint8_t> wave);

// The system's short warning tone (the runtime's Beep), played as a sound like any other (the
// hook sees it); the type is accepted and not told apart.
BOOL MessageBeep(UINT type = 0);

struct SoundRequest {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    UINT flags = 0;
};
using SoundHook = std::function<void(const SoundRequest&)>;
// An empty function removes the hook.
void set_sound_hook(SoundHook hook);

}  // namespace win

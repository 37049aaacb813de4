/*
 * Shows and plays GIF animations in a windowless-style control. The loaders put the file's bytes
 * in anim_.GifBytes and LoadGifBytes parses them. DecodeGifFrame then runs in two passes, first
 * frame 1, then frames 2..N at once or from a timer, before finish_load starts playback. One timer
 * at a time serves either late decoding or playback: SetFrameTimer arms it, FrameTimerProc
 * receives it, and TimerId tells which job is pending. PlayState (0 stopped, 1 playing, 2 paused)
 * and CurrentFrame_ (0 when nothing is loaded) are the state that most methods test first. The
 * property table at the end saves and restores the settings.
 */
#include "pelisk2012/imagecontrols/USAnimatedImage.h"

#include <cmath>
#include <cstdlib>

#include "pelisk2012/codecs/picture_readers.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/imagecore/mod_parsers.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/com/property_table.h"
#include "platform/vb/form.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// Under the default rounding mode a half goes to the even neighbour, so 2.5 gives 2 and 3.5 gives
// 4.
int round_even(double v) { return static_cast<int>(std::nearbyint(v)); }

// Loop counts a GIF can hold (its loop block is 16-bit unsigned).
constexpr std::int32_t kMaxLoops = 65535;

}  // namespace

// Pixels is the control's own scale mode, so ScaleWidth, ScaleHeight and the mouse coordinates
// arrive in pixels; values handed to the container go through to_container_x and to_container_y.
USAnimatedImage::USAnimatedImage() : thunks_(*this, 1) {
    Windowless(true);
    HitBehavior(1);
    ScaleMode(vb::ScaleMode::Pixels);
    // Transparent until the container gives the control a window of its own (Show).
    vb::UserControl::BackStyle(0);
    ForeColor(0x80000006u);  // the designer outline
}

USAnimatedImage::~USAnimatedImage() = default;

void USAnimatedImage::register_class() {
    // The control hands out its frames as GIF pictures.
    register_picture_readers();
    vb::register_control("USAnimatedImage", [] { return com::Ref<vb::Control>(com::make_ref<USAnimatedImage>()); });
}

void USAnimatedImage::UserControl_Initialize() { DrawStyle(2); }

// Ordinal 1 is the one SetFrameTimer asks for when it creates the thunk; other ordinals get an
// empty handler. The lambda holds a bare this, so the timer has to be killed before the control
// goes away, which ReleaseFrames does.
TimerHandler USAnimatedImage::ThunkTarget(std::int32_t Ordinal) {
    if (Ordinal != 1) return {};
    return [this](win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) -> win::LRESULT {
        FrameTimerProc(hwnd, msg, id, time);
        return 0;
    };
}

// ---- container measures ---------------------------------------------------------------------

std::int32_t USAnimatedImage::client_width() const { return round_even(ScaleWidth()); }
std::int32_t USAnimatedImage::client_height() const { return round_even(ScaleHeight()); }

namespace {
// The nearest container decides the unit: an enclosing control first, then the host, and twips
// when the control has neither.
vb::ScaleMode container_mode(const vb::Control& c) {
    if (const vb::Control* box = c.Container()) return box->scale_mode();
    if (const vb::ControlHost* h = c.host()) return h->host_scale_mode();
    return vb::ScaleMode::Twips;
}
// The factor is measured over 1000 pixels and divided back to one. If 1000 pixels make 15000
// twips, the factor is 15 and 10 pixels give 150. A User scale is treated as twips.
float to_units(float pixels, vb::ScaleMode mode) {
    if (mode == vb::ScaleMode::User) mode = vb::ScaleMode::Twips;
    return pixels * (vb::pixels_to_units(1000, mode) / 1000.0f);
}
}  // namespace

float USAnimatedImage::to_container_x(float pixels) const { return to_units(pixels, container_mode(*this)); }
float USAnimatedImage::to_container_y(float pixels) const { return to_units(pixels, container_mode(*this)); }

// The unscaled width of the GIF in container units, rounded down; the current stretch factor plays
// no part in it.
std::int32_t USAnimatedImage::ActualWidth() const {
    return static_cast<std::int32_t>(std::floor(to_container_x(static_cast<float>(anim_.GifInfo.Width))));
}
std::int32_t USAnimatedImage::ActualHeight() const {
    return static_cast<std::int32_t>(std::floor(to_container_y(static_cast<float>(anim_.GifInfo.Height))));
}

// UserWidth and UserHeight are given twips here whatever the container's scale mode, so no
// container conversion is made.
void USAnimatedImage::size_to_pixels(std::int32_t cx, std::int32_t cy) {
    UserWidth(static_cast<float>(cx) * vb::twips_per_pixel);
    UserHeight(static_cast<float>(cy) * vb::twips_per_pixel);
}

// ---- properties ------------------------------------------------------------------------------

com::Ref<com::Picture> USAnimatedImage::AnimatedGIF() {
    // The current frame is encoded as a GIF of its own on each read; no animation or a failed
    // encoding gives an empty reference.
    if (CurrentFrame_ == 0) return {};
    const std::vector<std::uint8_t> bytes = anim_.FrameToGifBytes(CurrentFrame_);
    if (bytes.empty()) return {};
    return PictureFromBytes(bytes, 0, static_cast<std::int64_t>(bytes.size()));
}

// Takes effect in the designer only; running code uses the LoadAnimatedGIF methods. A null picture
// leaves bytes empty, and LoadGifBytes then clears the animation.
void USAnimatedImage::AnimatedGIF(const com::Ref<com::Picture>& picture) {
    if (UserMode) return;
    std::vector<std::uint8_t> bytes;
    if (picture) bytes = picture->file_bytes();
    anim_.GifBytes = std::move(bytes);
    LoadGifBytes();
    PropertyChanged("AnimatedGIF");
}

void USAnimatedImage::AutoSize(bool v) {
    if (v == AutoSize()) return;
    // ScaleFlags packs two settings: bit 8 is AutoSize and the rest is the stretch mode. Toggling
    // gives the right result only because an unchanged value has already returned above.
    ScaleFlags ^= 8;
    // Switching AutoSize on fits the control at once; switching it off leaves the size as it is.
    if (v) resize_handling();
    PropertyChanged("AutoSize");
}

void USAnimatedImage::Stretch(std::int32_t v) {
    if (v < 0 || v > 4 || v == (ScaleFlags & ~8)) return;
    // The AutoSize bit survives a change of mode: with ScaleFlags 9 and v 3 the result is 3 | 8 =
    // 11.
    ScaleFlags = v | (ScaleFlags & 8);
    // PlayState values 0, 1 and 2 match the Action codes for stop, play and pause, so the
    // remembered state can be handed back to Action once the new layout is in place.
    const std::int32_t remembered = PlayState;
    Action(2);
    resize_handling();
    Action(remembered);
    if (remembered != 1) Refresh();
    PropertyChanged("Stretch");
}

void USAnimatedImage::MinFrameDelay(std::int32_t v) {
    // The bounds keep the value inside the 16-bit field: 5 becomes 10 and 40000 becomes 32700. The
    // comparison comes after clamping, so an out-of-range value that lands on the present delay
    // changes nothing.
    v = std::clamp(v, 10, 32700);
    if (v == MinFrameDelay_) return;
    MinFrameDelay_ = static_cast<std::int16_t>(v);
    // Delay is the key this property is stored under, not its published name.
    PropertyChanged("Delay");
}

void USAnimatedImage::Loops(std::int32_t v) {
    if (v == anim_.GifInfo.Loops) return;
    // Every count a file can hold is taken; beyond it the value does not fit.
    if (v == INT32_MIN || std::abs(v) > kMaxLoops) vb::raise(vb::ErrorNumber::Overflow);
    // A negative count is stored as its magnitude, so -5 means 5. INT32_MIN is tested before
    // std::abs above because its magnitude has no int32 value.
    anim_.GifInfo.Loops = std::abs(v);
    LoopsRemaining_ = anim_.GifInfo.Loops;
    PropertyChanged("Loops");
}

std::int32_t USAnimatedImage::LoopsRemaining() const {
    if (CurrentFrame_ == 0) return 0;
    // A loop count of 0 means endless play, reported as the largest int32 rather than as 0, which
    // stands for no animation.
    if (anim_.GifInfo.Loops == 0) return 2147483647;
    return LoopsRemaining_;
}

void USAnimatedImage::Mirrored(std::int32_t v) {
    if (v < 0 || v > 3) return;
    // With nothing loaded the value is just kept; the next load applies it through finish_load.
    if (CurrentFrame_ == 0) {
        Mirrored_ = v;
        PropertyChanged("Mirrored");
        return;
    }
    // The mask leaves out bit 32, which DecodeGifFrame sets while frames 2..N wait to be decoded.
    if (v == (Mirrored_ & 3)) return;
    // Playback is held while the frames are flipped so that no tick falls in between. MirrorFrames
    // needs both the new orientation and the present one, so Mirrored_ is updated after the call.
    const std::int32_t remembered = PlayState;
    Action(2);
    anim_.MirrorFrames(v, !UserMode, UserMode, Mirrored_);
    Mirrored_ = v;
    if (remembered == 1) Action(1);
    else Refresh();
    PropertyChanged("Mirrored");
}

void USAnimatedImage::DelayAnimation(std::int32_t v) {
    // The value is read while a GIF loads. 0 decodes everything at once and plays, 1 decodes the
    // later frames from a timer and then plays, 2 and 3 decode from a timer and leave playback
    // stopped.
    if (v < 0 || v > 3 || v == DelayAnimation_) return;
    DelayAnimation_ = v;
    PropertyChanged("DelayAnimation");
}

void USAnimatedImage::MouseIcon(const com::Ref<com::Picture>& p) {
    step([&] { vb::UserControl::MouseIcon(p); });
    // Taking the icon away also puts the pointer back to the default, so the pointer does not go
    // on asking for a custom icon.
    if (!p) step([&] { vb::UserControl::MousePointer(vb::vbDefault); });
    PropertyChanged("MouseIcon");
}

void USAnimatedImage::MousePointer(std::int32_t v) {
    // The range test comes before the narrowing cast, which would otherwise turn 32768 into
    // -32768.
    if (v >= -32768 && v <= 32767) step([&] { vb::UserControl::MousePointer(static_cast<std::int16_t>(v)); });
    PropertyChanged("MousePointer");
}

void USAnimatedImage::BackColor(std::uint32_t v) {
    try {
        vb::UserControl::BackColor(v);
    } catch (...) {
        return;  // a colour the container refuses is dropped
    }
    // In the designer the colour is visible only when the background is painted, that is with an
    // opaque BackStyle_ or in a window of its own; otherwise no repaint is asked for.
    if (!UserMode && (BackStyle_ == 1 || Windowed)) Refresh();
    PropertyChanged("BackColor");
}

void USAnimatedImage::BackStyle(std::int32_t v) {
    if (v != 0 && v != 1) return;
    // This is the control's own field, passed to the painter by paint_settings. The base class
    // BackStyle is separate: it starts at 0 and is set to 1 by Show when the control has a window.
    BackStyle_ = v;
    if (!UserMode && !Windowed) Refresh();
    PropertyChanged("BackStyle");
}

void USAnimatedImage::SteppedDelay(std::int32_t v) {
    // 0 means that frames use their own delays, so negative values fold into it. A positive value
    // replaces the delay of every frame from the next time the timer is armed.
    SteppedDelay_ = v < 1 ? 0 : v;
    PropertyChanged("SteppedDelay");
}

// ---- loading -------------------------------------------------------------------------------

std::int32_t USAnimatedImage::load_bytes(std::vector<std::uint8_t> bytes) {
    // LoadGifBytes reads its input from anim_.GifBytes, so the bytes must be moved there first.
    // The result is the frame count, and 0 means that the load failed.
    anim_.GifBytes = std::move(bytes);
    return LoadGifBytes();
}

bool USAnimatedImage::LoadAnimatedGIF_File(const std::string& FileName) {
    require_live("LoadAnimatedGIF_File");
    // A file that cannot be read loads nothing and keeps the animation shown.
    std::string path = FileName;
    // Backslashes become forward slashes before the file is opened, so images\a.gif is read as
    // images/a.gif.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::optional<std::string> data;
    step([&] { data = vb::read_file_bytes(path); });
    if (!data || data->empty()) return false;
    return load_bytes(std::vector<std::uint8_t>(data->begin(), data->end())) != 0;
}

bool USAnimatedImage::LoadAnimatedGIF_Array(const vb::ByteArray& Bytes) {
    require_live("LoadAnimatedGIF_Array");
    // An array with no bytes loads nothing and keeps the animation shown.
    if (Bytes.empty()) return false;
    return load_bytes(Bytes) != 0;
}

void USAnimatedImage::LoadAnimatedGIF_Remote(const std::string& RemotePath) {
    require_live("LoadAnimatedGIF_Remote");
    if (RemotePath.empty()) return;
    try {
        // Returns before the data is there; the load goes on in UserControl_AsyncReadComplete. A
        // request that cannot even be started is reported through the same RemoteLoadFailure event
        // as a later failure.
        AsyncRead(RemotePath, vb::vbAsyncTypeByteArray, "remoteGIF", vb::vbAsyncReadGetFromCacheIfNetFail);
    } catch (...) {
        RemoteLoadFailure.raise();
    }
}

void USAnimatedImage::UserControl_AsyncReadProgress(vb::AsyncProperty& AsyncProp) {
    // Ordinary progress is ignored. On an error the read is cancelled before the event is raised,
    // so a handler may ask for another load.
    if (AsyncProp.StatusCode != vb::vbAsyncStatusCodeError) return;
    step([&] { CancelAsyncRead(AsyncProp.PropertyName); });
    RemoteLoadFailure.raise();
}

void USAnimatedImage::UserControl_AsyncReadComplete(vb::AsyncProperty& AsyncProp) {
    // The events raised below run container code that may release the control; this reference
    // keeps it alive until the method ends.
    com::Ref<vb::Control> keep(this);
    vb::ByteArray data;
    if (AsyncProp.Value.is_byte_array()) data = AsyncProp.Value.to_bytes();
    // The header is read by fixed index up to byte 9 below, so shorter data has to be turned away
    // first.
    if (AsyncProp.BytesRead < 15 || data.size() < 15) {
        RemoteLoadFailure.raise();
        return;
    }
    std::string sig;
    // The signature is compared in lower case, so GIF89a and gif89a both pass.
    for (int i = 0; i < 6; ++i) sig += static_cast<char>(std::tolower(data[std::size_t(i)]));
    if (sig != "gif89a" && sig != "gif87a") {
        RemoteLoadFailure.raise();
        if (!UserMode) anim_.GifBytes.clear();
        return;
    }
    // Width and height are stored low byte first: bytes 0x40 0x01 give 0x0140, or 320 pixels. They
    // are read straight from the header so that the handler knows the size before anything is
    // decoded.
    const float w = static_cast<float>(data[6] | (data[7] << 8)), h = static_cast<float>(data[8] | (data[9] << 8));
    bool cancel = false;
    RemoteLoadComplete.raise(std::floor(to_container_x(w)), std::floor(to_container_y(h)), cancel);
    // The shown animation's bytes are given up either way (in the designer the GIF shown is
    // then no longer written with the form unless the new one loads).
    anim_.GifBytes.clear();
    if (cancel) return;
    // A buffer longer than the count received is cut to that count: 4096 bytes with 3000 read
    // leaves 3000 for the parser.
    const std::size_t n = std::min<std::size_t>(data.size(), static_cast<std::size_t>(std::max(AsyncProp.BytesRead, 0)));
    data.resize(n);
    load_bytes(std::move(data));
}

// ---- colour tables --------------------------------------------------------------------------

bool USAnimatedImage::GetPalette(std::int32_t FrameIndex, std::vector<std::int32_t>& paletteEntries) {
    require_live("GetPalette");
    // Index 0 names the global table and 1..N a frame's own table. A frame whose ColorTableIndex
    // is 0 has no table of its own and gives false; the caller has to ask for index 0 instead.
    if (CurrentFrame_ == 0 || FrameIndex < 0) return false;
    const bool paused = PlayState == 1;
    // The timer is stopped while the table is read and started again afterwards, which gives the
    // current frame a fresh full delay.
    if (paused) Action(2);
    bool ok = false;
    std::int32_t t = -1;
    if (FrameIndex == 0) t = 0;
    else if (FrameIndex <= anim_.frame_count() && anim_.frame(FrameIndex).ColorTableIndex != 0)
        t = anim_.frame(FrameIndex).ColorTableIndex;
    if (t >= 0 && static_cast<std::size_t>(t) < anim_.Palettes.ColorTables.size()) {
        const gifanim::ColorTable& table = anim_.table(t);
        // Slot 256, after the 256 colours, holds the number of entries in use; the clamp keeps a
        // bad count from running past the table.
        const std::int32_t count = std::clamp(table[256], 0, 256);
        // A table of no entries (no global table in the file) gives nothing.
        if (count > 0) {
            paletteEntries.assign(table.begin(), table.begin() + count);
            ok = true;
        }
    }
    if (paused) Action(1);
    return ok;
}

bool USAnimatedImage::SetPalette(std::int32_t FrameIndex, const std::vector<std::int32_t>& paletteEntries,
                                 std::int32_t lower_bound) {
    require_live("SetPalette");
    (void)lower_bound;  // the entries are taken from the array's first element
    if (CurrentFrame_ == 0 || paletteEntries.empty() || FrameIndex < 0) return false;
    const bool paused = PlayState == 1;
    if (paused) Action(2);
    bool ok = false;
    std::int32_t t = -1;
    if (FrameIndex == 0) t = 0;
    else if (FrameIndex <= anim_.frame_count() && anim_.frame(FrameIndex).ColorTableIndex != 0)
        t = anim_.frame(FrameIndex).ColorTableIndex;
    if (t >= 0 && static_cast<std::size_t>(t) < anim_.Palettes.ColorTables.size()) {
        gifanim::ColorTable& table = anim_.table(t);
        const std::int32_t count = std::clamp(table[256], 0, 256);
        // The array must cover the table in use, and extra entries are ignored. For a 16-colour
        // table an array of 256 supplies its first 16 and an array of 15 is refused.
        if (static_cast<std::int64_t>(paletteEntries.size()) >= count) {
            std::copy_n(paletteEntries.begin(), count, table.begin());
            ok = true;
        }
    }
    if (paused) Action(1);
    else Refresh();
    return ok;
}

bool USAnimatedImage::CacheColorTables() {
    require_live("CacheColorTables");
    // CurrentTable in the cached copy doubles as the occupied mark: 0 is empty, 1 is held. A
    // second call therefore fails, and keeps the first copy, until RestoreColorTables releases it.
    if (anim_.CachedPalettes.CurrentTable != 0) return false;
    anim_.CachedPalettes = anim_.Palettes;
    anim_.CachedPalettes.CurrentTable = 1;
    return true;
}

bool USAnimatedImage::RestoreColorTables(bool& bReleaseCache) {
    require_live("RestoreColorTables");
    if (anim_.CachedPalettes.CurrentTable == 0) return false;
    anim_.Palettes = anim_.CachedPalettes;
    // The copy carries the mark 1 from the cache. It is replaced by -1, the value decoding also
    // leaves, so that the mark is not mistaken for a table number.
    anim_.Palettes.CurrentTable = -1;
    if (bReleaseCache) anim_.CachedPalettes = {};
    return true;
}

// ---- the frame store's side ---------------------------------------------------------------

std::int32_t USAnimatedImage::LoadGifBytes() {
    // FrameChanged may run container code that lets go of the control, so it is held until the
    // load is over.
    com::Ref<vb::Control> keep(this);
    // The old timer, frames and drawing surfaces go before the new bytes are parsed, so a failed
    // load ends with no animation rather than the previous one.
    ReleaseFrames();
    anim_.GifInfo = {};
    std::int32_t count = 0;
    if (!anim_.GifBytes.empty()) {
        anim_.FillPow2();
        count = anim_.ParseGif();
        if (count > 0) {
            anim_.ScratchBytes.clear();
            // Only the first pass is asked for here; it arranges the decoding of the later frames
            // itself. If frame 1 fails, the whole load counts as failed.
            if (!DecodeGifFrame(true)) {
                count = 0;
            } else if (UserMode && count == 1) {
                // A single frame never starts the playback timer, so no tick would announce it.
                bool via = false;
                FrameChanged.raise(1, via);
            }
        }
    }
    // Parse and decode failures and empty input all end here, with the bytes dropped,
    // CurrentFrame_ at 0 and the old picture painted away.
    if (count == 0) {
        anim_.GifBytes.clear();
        ReleaseFrames();
        step([&] { Refresh(); });
    }
    return count;
}

void USAnimatedImage::ReleaseFrames() {
    SetFrameTimer(false, false);
    // SetFrameTimer(false, ...) spares a pending decode timer and does nothing in the designer, so
    // what is left is killed here. This must come before the thunk is freed, or Windows could call
    // back into released code.
    if (TimerId != 0 && TimerWindow) win::KillTimer(TimerWindow, timer_id_of(TimerId));
    TimerId = 0;
    anim_.Frames.clear();
    PlayState = 0;
    CurrentFrame_ = 0;
    TimerCallback = nullptr;
    anim_.ReleaseDrawing();
    anim_.clear_parsed();
    // A load abandoned while its frames 2..N were pending must not leave the next load's
    // first frame taken for flipped.
    Mirrored_ &= ~32;
    thunks_.FreeTimerThunk();
}

bool USAnimatedImage::DecodeGifFrame(bool first) {
    com::Ref<vb::Control> keep(this);
    try {
        // The second pass, reached directly from the first or from FrameTimerProc. Frame 1 is
        // already decoded, so the loop begins at 2.
        if (!first) {
            if (anim_.frame_count() > 1) {
                anim_.LoadBlueRamp();
                for (std::int32_t i = 2; i <= anim_.frame_count(); ++i) anim_.DecodeFrame(i);
                anim_.Palettes.CurrentTable = -1;
            }
            finish_load();
            return true;
        }
        const gifanim::FrameSurvey s = anim_.survey();
        std::int64_t sw = s.strip_width, sh = s.strip_height;
        bool needMask = s.needMask;
        const gifanim::GifFrame& f1 = anim_.frame(1);
        // The designer and single-frame files show frame 1 alone, so the strip needs just that
        // frame's size and no mask or composing bitmap.
        if (!UserMode || anim_.frame_count() == 1) {
            sw = f1.Width;
            sh = f1.Height;
            needMask = false;
        } else if (s.allDispose2) {
            needMask = false;
        } else {
            // Even when the survey asks for none, a mask is needed if frame 1 has transparency, or
            // if some frame has and frame 1 does not cover the whole area. With a 100x100
            // animation, an 80x100 first frame and a transparent later one, it is made.
            if (!needMask)
                needMask = f1.HasTransparency == 1 ||
                           (s.anyTransparent && (f1.Width != anim_.GifInfo.Width || f1.Height != anim_.GifInfo.Height));
            if (!anim_.CreateFrameDib(needMask)) return false;
        }
        if (!anim_.MakeStrip(sw, sh)) return false;
        if (s.anyTransparent || needMask) {
            anim_.MaskPalette = {};
            anim_.HasMaskPalette = true;
        }
        anim_.Palettes.CurrentTable = -1;
        anim_.DecodeFrame(1);
        // This must be set before the layout and timer calls below, since resize_handling and
        // SetFrameTimer both do nothing while CurrentFrame_ is 0.
        CurrentFrame_ = 1;
        bool finish_now = false;
        if (UserMode) {
            step([&] { resize_handling(); });
            if (DelayAnimation_ == 0) {
                DecodeGifFrame(false);  // its own failure leaves frame 1 shown
            } else if (anim_.frame_count() > 1) {
                // Frame 1 is on show while the others wait, so it is mirrored now. Bit 32 records
                // this, so that the MirrorFrames call in finish_load can tell that frame 1 is
                // already flipped.
                anim_.MirrorFrames(0, true, false, Mirrored_);
                Mirrored_ |= 32;
                if (!SetFrameTimer(true, true)) finish_now = true;
            } else {
                finish_now = true;
            }
        } else {
            // Mode 4 makes the control take the GIF's natural size when it is loaded in the
            // designer; the user's own stretch setting is put back straight after.
            const std::int32_t kept = ScaleFlags;
            ScaleFlags = 4;
            step([&] { resize_handling(); });
            ScaleFlags = kept;
            finish_now = true;
        }
        if (finish_now) finish_load();
        return true;
    } catch (...) {
        return false;
    }
}

void USAnimatedImage::finish_load() {
    // The parser's tables are of no use once the frames are decoded; LoadGifBytes fills Pow2 again
    // for the next file.
    anim_.BlockTable.clear();
    anim_.Pow2 = {};
    anim_.MirrorFrames(0, !UserMode, false, Mirrored_);
    // The designer stops here and keeps GifBytes, because UserControl_WriteProperties saves them
    // with the form. At run time the decoded frames suffice and the memory is given back.
    if (!UserMode) return;
    anim_.GifBytes.clear();
    anim_.GifBytes.shrink_to_fit();
    // Bit 2 covers the values 2 and 3: frame 1 is announced and playback waits for an Action call.
    if (DelayAnimation_ & 2) {
        bool via = false;
        FrameChanged.raise(1, via);
        return;
    }
    LoopsRemaining_ = anim_.GifInfo.Loops;
    SetFrameTimer(true, false);
}

// ---- playback --------------------------------------------------------------------------------

void USAnimatedImage::Action(std::int32_t v) {
    // The unsigned cast also catches negatives: -1 becomes 4294967295, which is above 4. Codes are
    // 0 stop, 1 play, 2 pause, 3 step and 4 restart.
    if (CurrentFrame_ == 0 || !UserMode || static_cast<std::uint32_t>(v) > 4) return;
    com::Ref<vb::Control> keep(this);
    switch (v) {
    case 0:
    case 4: {
        SetFrameTimer(false, false);
        // Stop and restart both rewind to frame 1 with a full loop count; they differ only in
        // whether the timer is started afterwards.
        LoopsRemaining_ = anim_.GifInfo.Loops;
        CurrentFrame_ = 1;
        Refresh();
        bool via = false;
        FrameChanged.raise(1, via);
        // The handler may have unloaded the animation, so CurrentFrame_ is tested again before the
        // timer starts.
        if (v == 4 && CurrentFrame_ != 0) SetFrameTimer(true, false);
        break;
    }
    case 1:
        // From a stop, play begins at frame 1; from a pause it goes on with the frame shown.
        if (PlayState == 0) CurrentFrame_ = 1;
        SetFrameTimer(true, false);
        break;
    case 2:
        // SetFrameTimer leaves PlayState at 0, so the paused state is written after it. A stopped
        // animation stays stopped.
        if (PlayState != 0) {
            SetFrameTimer(false, false);
            PlayState = 2;
        }
        break;
    case 3: {
        SetFrameTimer(false, false);
        // Stepping past the last frame wraps: frame 5 of 5 is followed by frame 1. The loop count
        // is not touched.
        CurrentFrame_ = CurrentFrame_ + 1 > anim_.frame_count() ? 1 : CurrentFrame_ + 1;
        PlayState = 2;
        Refresh();
        bool via = false;
        FrameChanged.raise(CurrentFrame_, via);
        break;
    }
    default:
        break;
    }
}

bool USAnimatedImage::SetFrameTimer(bool Start, bool DecodeLater) {
    if (!UserMode) return false;
    // The two timer jobs share one callback and are told apart by id: own_id() for playback, its
    // negative for decoding frames 2..N.
    const std::intptr_t decode_id = -own_id();
    if (!Start) {
        // A pending decode of frames 2..N keeps its timer: only playback stops.
        if (TimerId != 0 && TimerId != decode_id) {
            win::KillTimer(TimerWindow, timer_id_of(TimerId));
            TimerId = 0;
        }
        PlayState = 0;
        return true;
    }
    // While playing, a second start leaves the running timer alone and returns false.
    if (PlayState == 1) return false;
    PlayState = 0;
    // One frame or none has nothing to play, so no timer is made and PlayState stays 0.
    if (CurrentFrame_ == 0 || anim_.frame_count() <= 1) return false;
    // Playback waits for the frames still to be decoded; their decoding starts it.
    if (!DecodeLater && TimerId == decode_id) return false;
    if (!TimerCallback) {
        TimerCallback = thunks_.CreateTimerThunk(1, 4, 0, nullptr, true);
        if (!TimerCallback) {
            // Without a callback no later frame could ever be shown, so the animation is cut down
            // to a still picture of frame 1.
            anim_.Frames.resize(1);
            anim_.frame(1).Disposal = 0;
            return false;
        }
    }
    if (TimerId != 0) win::KillTimer(TimerWindow, timer_id_of(TimerId));
    TimerId = 0;
    // A windowless control has no window to own a timer, so the container's is preferred and the
    // control's own is the fallback.
    TimerWindow = ContainerHwnd();
    if (!TimerWindow) TimerWindow = vb::UserControl::hWnd();
    if (DecodeLater) {
        // The short wait of 20 ms lets frame 1 appear before the rest is decoded. PlayState stays
        // 0 meanwhile.
        if (!win::SetTimer(TimerWindow, timer_id_of(decode_id), 20, TimerCallback)) return false;
        TimerId = decode_id;
        return true;
    }
    std::int32_t interval = SteppedDelay_;
    // The frame's own delay applies but never below the minimum: a delay of 30 with a minimum of
    // 50 waits 50 ms. A SteppedDelay of 200 overrides both.
    if (interval == 0) interval = std::max<std::int32_t>(anim_.frame(CurrentFrame_).Delay, MinFrameDelay_);
    if (!win::SetTimer(TimerWindow, timer_id_of(own_id()), static_cast<win::UINT>(interval), TimerCallback)) return false;
    TimerId = own_id();
    PlayState = 1;
    return true;
}

void USAnimatedImage::FrameTimerProc(win::HWND hwnd, win::UINT msg, win::UINT_PTR id, win::DWORD time) {
    (void)msg, (void)time;
    com::Ref<vb::Control> keep(this);
    // Windows timers repeat, but frames have different delays, so the timer is killed on each tick
    // and armed again at the end with the next frame's delay.
    win::KillTimer(hwnd, id);
    // TimerId is cleared only when it names this timer, so a late tick from an old one does not
    // hide a newer timer.
    if (timer_id_of(TimerId) == id) TimerId = 0;
    // Any id other than the playback id means that the decode wait is over; the second pass then
    // starts playback through finish_load.
    if (id != timer_id_of(own_id())) {
        step([&] { DecodeGifFrame(false); });
        return;
    }
    step([&] {
        const std::int32_t count = anim_.frame_count();
        if (CurrentFrame_ == 0 || count == 0) {
            PlayState = 0;
            return;
        }
        const std::int32_t prev = CurrentFrame_;
        bool pass_ended = false;
        // Running past the last frame ends a pass and wraps to frame 1; whether the loop count
        // lets it go on is decided below.
        if (++CurrentFrame_ > count) {
            CurrentFrame_ = 1;
            pass_ended = true;
        }
        bool ended = false;
        if (count == 1) {
            LoopsRemaining_ = 0;
            PlayState = 0;
            ended = true;
        } else if (pass_ended && anim_.GifInfo.Loops != 0) {
            // With Loops at 3 the count goes 2, 1, 0 over three passes and the third one ends
            // playback. The last frame is then kept on show instead of frame 1, and the count is
            // refilled for the next start.
            if (--LoopsRemaining_ <= 0) {
                PlayState = 0;
                LoopsRemaining_ = anim_.GifInfo.Loops;
                CurrentFrame_ = count;
                ended = true;
            }
        }
        Refresh();
        bool via = true;
        FrameChanged.raise(prev, via);
        if (ended) {
            LoopsEnded.raise();
            return;
        }
        // Re-armed only while still playing: a handler that stopped or paused playback (or
        // loaded something else) keeps the timer off.
        if (PlayState != 1 || CurrentFrame_ == 0 || TimerId != 0 || !alive()) return;
        std::int32_t interval = SteppedDelay_;
        if (interval == 0) interval = std::max<std::int32_t>(anim_.frame(CurrentFrame_).Delay, MinFrameDelay_);
        if (win::SetTimer(hwnd, id, static_cast<win::UINT>(interval), TimerCallback)) {
            TimerWindow = hwnd;
            TimerId = own_id();
        } else {
            // If Windows gives no timer, playback is marked stopped, so that a later Action(1) is
            // not refused as already playing.
            PlayState = 0;
        }
    });
}

// ---- layout and painting ---------------------------------------------------------------------

void USAnimatedImage::ComputeScaledSize(std::int32_t& width, std::int32_t& height) {
    // Returns the wanted client size and stores the drawing scale in GifInfo. Without a frame the
    // arguments stay untouched, so callers fill them in beforehand.
    if (CurrentFrame_ == 0) return;
    const std::int32_t cw = client_width(), ch = client_height();
    // Modes: 0 draws unscaled in the present control, 1 fits in proportion, 2 stretches each axis
    // on its own, 3 is like 1 but never enlarges, 4 gives the control the GIF's size.
    const std::int32_t mode = ScaleFlags & ~8;
    auto& info = anim_.GifInfo;
    if (mode == 0) {
        info.ScaleX = info.ScaleY = 1.0f;
        width = cw;
        height = ch;
        return;
    }
    if (mode == 4 || info.Width <= 0 || info.Height <= 0) {
        // An animation with an empty bounding box is drawn unscaled.
        info.ScaleX = info.ScaleY = 1.0f;
        width = mode == 4 ? info.Width : cw;
        height = mode == 4 ? info.Height : ch;
        return;
    }
    const float sx = static_cast<float>(double(cw) / info.Width), sy = static_cast<float>(double(ch) / info.Height);
    info.ScaleX = sx;
    info.ScaleY = sy;
    if (mode == 1) {
        // The smaller factor keeps the whole picture inside: a 100x50 GIF in a 200x200 client has
        // factors 2 and 4, so it is drawn at 2, as 200x100.
        info.ScaleX = info.ScaleY = std::min(sx, sy);
    } else if (mode == 3) {
        // Enlarging would need both factors above 1, and then 1 is used. For 100x50 in 200x25 the
        // factors are 2 and 0.5, so the picture shrinks by 0.5 to 50x25.
        if (sx > 1.0f && sy > 1.0f) info.ScaleX = info.ScaleY = 1.0f;
        else info.ScaleX = info.ScaleY = std::min(sx, sy);
    }
    // With AutoSize the control closes up around the scaled picture; without it the control keeps
    // its size.
    if (ScaleFlags & 8) {
        width = round_even(double(info.ScaleX) * info.Width);
        height = round_even(double(info.ScaleY) * info.Height);
    } else {
        width = cw;
        height = ch;
    }
}

void USAnimatedImage::resize_handling() {
    // Changing the size below can bring UserControl_Resize back into this method; the flag stops
    // that from recursing.
    if (CurrentFrame_ == 0 || resizing_) return;
    const std::int32_t w = client_width(), h = client_height();
    std::int32_t cx = w, cy = h;
    ComputeScaledSize(cx, cy);
    if (w == cx && h == cy) {
        Refresh();
        return;
    }
    resizing_ = true;
    step([&] { size_to_pixels(cx, cy); });
    // If the first way did not give the wanted client size, the size is set again through Width
    // and Height, which take container units.
    if (client_width() != cx || client_height() != cy) {
        step([&] {
            Width(to_container_x(static_cast<float>(cx)));
            Height(to_container_y(static_cast<float>(cy)));
        });
    }
    resizing_ = false;
}

void USAnimatedImage::UserControl_Resize() { step([&] { resize_handling(); }); }

// Gathers what PaintFrame needs to know about the control, so that the frame store does not have
// to call back into it.
gifanim::PaintSettings USAnimatedImage::paint_settings() const {
    gifanim::PaintSettings s;
    s.OffsetX = OffsetX_;
    s.OffsetY = OffsetY_;
    s.BackStyle = BackStyle_;
    s.Windowed = Windowed;
    s.BackColor = vb::UserControl::BackColor();
    s.client_width = client_width();
    s.client_height = client_height();
    return s;
}

bool USAnimatedImage::paint_to(win::HDC dc) { return anim_.PaintFrame(CurrentFrame_, dc, paint_settings()); }

void USAnimatedImage::UserControl_Paint() {
    step([&] { paint_to(hDC()); });
    if (!UserMode) {
        // The designer's outline, so that the control shows without an animation.
        step([&] {
            win::HDC dc = hDC();
            win::HPEN pen = win::CreatePen(win::PS_DOT, 1, vb::ole_to_rgb(ForeColor()));
            win::HGDIOBJ old_pen = win::SelectObject(dc, pen);
            // The hollow brush leaves the inside of the rectangle unpainted, so the frame drawn
            // before stays visible.
            win::HGDIOBJ old_brush = win::SelectObject(dc, win::GetStockObject(win::HOLLOW_BRUSH));
            win::Rectangle(dc, 0, 0, client_width(), client_height());
            win::SelectObject(dc, old_brush);
            // The old pen must be selected back before DeleteObject, because GDI does not delete a
            // pen that is still selected in a device context.
            win::SelectObject(dc, old_pen);
            win::DeleteObject(pen);
        });
    }
}

// ---- show, hide, end ---------------------------------------------------------------------

void USAnimatedImage::UserControl_Show() {
    step([&] {
        // The control may have a window of its own by the time it is shown. This is noted once,
        // and the base class is made opaque to suit.
        if (vb::UserControl::hWnd() && !Windowed) {
            Windowed = true;
            vb::UserControl::BackStyle(1);
        }
        // A scale of 0 means that no layout has run for this animation. The call is made for the
        // scale it stores; the sizes it returns are dropped.
        if (anim_.GifInfo.ScaleX == 0.0f) {
            std::int32_t cx = 0, cy = 0;
            ComputeScaledSize(cx, cy);
        }
        // Pairs with UserControl_Hide, whose pause leaves PlayState at 2; a stopped animation
        // stays stopped.
        if (PlayState == 2) SetFrameTimer(true, false);
    });
}

void USAnimatedImage::UserControl_Hide() { step([&] { Action(2); }); }

void USAnimatedImage::UserControl_Terminate() {
    step([&] { ReleaseFrames(); });
    thunks_.FreeTimerThunk();
}

// ---- mouse ---------------------------------------------------------------------------------

void USAnimatedImage::UserControl_Click() { Click.raise(); }

// X and Y come in pixels and are handed on in the container's units, rounded down, as the size
// properties are.
void USAnimatedImage::UserControl_MouseDown(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    MouseDown.raise(Button, Shift, std::floor(to_container_x(X)), std::floor(to_container_y(Y)));
}
void USAnimatedImage::UserControl_MouseMove(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    MouseMove.raise(Button, Shift, std::floor(to_container_x(X)), std::floor(to_container_y(Y)));
}
void USAnimatedImage::UserControl_MouseUp(std::int16_t& Button, std::int16_t& Shift, float& X, float& Y) {
    MouseUp.raise(Button, Shift, std::floor(to_container_x(X)), std::floor(to_container_y(Y)));
}

void USAnimatedImage::UserControl_HitTest(float X, float Y, std::int16_t& HitResult) {
    (void)X, (void)Y;
    HitResult = 3;  // the whole rectangle, transparent parts of the frame too
}

// ---- stored properties ------------------------------------------------------------------------

namespace {

// Nothing and Empty both mean no picture; an object that is not a picture raises a type mismatch.
com::Ref<com::Picture> picture_arg(const vb::Variant& v) {
    if (v.is_nothing() || v.is_empty()) return {};
    auto p = com::ref_cast<com::Picture>(v.to_object());
    if (!p) vb::raise(vb::ErrorNumber::TypeMismatch);
    return p;
}

}  // namespace

const com::PropertyTable<USAnimatedImage>& USAnimatedImage::properties() {
    // Built once, on first use, and shared by every instance; the entries therefore take the
    // control as a parameter.
    static const com::PropertyTable<USAnimatedImage> table = [] {
        using T = USAnimatedImage;
        using UC = vb::UserControl;
        using vb::Variant;
        // A still picture is drawn again at once; a playing one shows the change with its next frame.
        constexpr std::uint32_t redrawn = com::after::refresh | com::after::changed;
        com::PropertyTable<T> t;
        t.on(com::after::refresh, [](T& c, const auto&) {
             if (!(c.UserMode && c.PlayState == 1)) c.Refresh();
         }).on(com::after::changed, [](T& c, const auto& r) { c.PropertyChanged(r.name); });
        // Wraps a picture setter, given as a member pointer, into a let that checks the variant
        // first; AnimatedGIF and MouseIcon share it.
        auto picture_let = [](void (T::*set)(const com::Ref<com::Picture>&)) {
            return [set](T& c, const Variant& v) { (c.*set)(picture_arg(v)); };
        };
        // In the interface's order; most lets go through the control's own setter, which
        // bounds the value and applies it to the animation.
        t.published("hWnd", 0x68030015, [](const T& c) { return Variant(c.hWnd()); });
        // A picture of the current frame, made anew on each read.
        t.published("AnimatedGIF", 0x68030014,
                    [](const T& c) { return com::PropertyValue<com::Ref<com::Picture>>::to(const_cast<T&>(c).AnimatedGIF()); },
                    picture_let(&T::AnimatedGIF))
            .let_or_set();
        t.published("CurrentFrame", 0x68030013, [](const T& c) { return Variant(c.CurrentFrame()); });
        t.published("AutoSize", 0x68030012, [](const T& c) { return Variant(c.AutoSize()); },
                    [](T& c, const Variant& v) { c.AutoSize(v.to_bool()); });
        t.accessor<bool>(
            "Enabled", 0x68030011, [](const T& c) { return c.UC::Enabled(); }, [](T& c, bool v) { c.UC::Enabled(v); },
            true);
        t.published("FrameCount", 0x68030010, [](const T& c) { return Variant(c.FrameCount()); },
                    [](T& c, const Variant& v) { c.FrameCount(v.to_int32()); });
        t.published("ActualWidth", 0x6803000F, [](const T& c) { return Variant(c.ActualWidth()); });
        t.published("ActualHeight", 0x6803000E, [](const T& c) { return Variant(c.ActualHeight()); });
        // Stored with the AutoSize switch, published without.
        t.member(&T::ScaleFlags, "Stretch", 0x6803000D, 1)
            .shown_by([](const T& c) { return Variant(static_cast<std::int32_t>(c.Stretch())); })
            .let_by(&T::Stretch);
        // A missing key keeps the delay the control has.
        t.member(&T::MinFrameDelay_, "MinFrameDelay", 0x6803000C, std::int16_t{50})
            .stored_as("Delay")
            .with(com::stored::keep_current)
            .shown_by([](const T& c) { return Variant(c.MinFrameDelay()); })
            .let_by(&T::MinFrameDelay);
        // The stored count replaces the file's, when the file gave frames.
        t.accessor<std::int32_t>(
             "Loops", 0x6803000B, [](const T& c) { return c.anim_.GifInfo.Loops; },
             [](T& c, std::int32_t v) { c.anim_.GifInfo.Loops = v; }, 0)
            .read_by([](T& c, const com::PropertyBag& bag, std::string_view key, const Variant& d) {
                // frames_read_ is set by the step named GIF (frames), so Loops has to come after
                // that step in the read order below. Read earlier, the stored count would be
                // ignored or overwritten by the load.
                if (!c.frames_read_) return;
                const std::int32_t loops = bag.read_long(key, d.to_int32());
                // A stored count is held to the same limit as the Loops setter, but a negative one
                // is refused instead of being made positive.
                if (loops < 0 || loops > kMaxLoops) vb::raise(vb::ErrorNumber::Overflow);
                c.anim_.GifInfo.Loops = loops;
                c.LoopsRemaining_ = loops;
            })
            .let_by(&T::Loops);
        t.published("LoopsRemaining", 0x6803000A, [](const T& c) { return Variant(c.LoopsRemaining()); });
        // Stored without the mark of a mirror applied.
        t.accessor<std::int32_t>(
             "Mirrored", 0x68030009, [](const T& c) { return c.Mirrored_ & ~32; },
             [](T& c, std::int32_t v) { c.Mirrored_ = v; }, 0)
            .stored_as("Mirror")
            .shown_by([](const T& c) { return Variant(static_cast<std::int32_t>(c.Mirrored())); })
            .let_by(&T::Mirrored);
        t.published("Action", 0x68030008, [](const T& c) { return Variant(static_cast<std::int32_t>(c.Action())); },
                    [](T& c, const Variant& v) { c.Action(v.to_int32()); });
        // -1 reads as a delay at start-up.
        t.member(&T::DelayAnimation_, "DelayAnimation", 0x68030007, 1)
            .stored_as("DelayLoad")
            .read_by([](T& c, const com::PropertyBag& bag, std::string_view key, const Variant& d) {
                c.DelayAnimation_ = bag.read_long(key, d.to_int32());
                if (c.DelayAnimation_ == -1) c.DelayAnimation_ = 1;
            })
            .let_by(&T::DelayAnimation);
        t.accessor<com::Ref<com::Picture>>(
             "MouseIcon", 0x68030006, [](const T& c) { return c.UC::MouseIcon(); },
             [](T& c, com::Ref<com::Picture> p) { c.UC::MouseIcon(std::move(p)); }, Variant::nothing())
            .let_or_set()
            .let_with(picture_let(&T::MouseIcon));
        t.accessor<std::int16_t>(
             "MousePointer", 0x68030005, [](const T& c) { return c.UC::MousePointer(); },
             [](T& c, std::int16_t v) { c.UC::MousePointer(v); }, std::int16_t{0})
            .let_by(&T::MousePointer);
        t.member(&T::OffsetX_, "OffsetX", 0x68030004, 0, redrawn);
        t.member(&T::OffsetY_, "OffsetY", 0x68030003, 0, redrawn);
        t.accessor<std::uint32_t>(
             "BackColor", 0x68030002, [](const T& c) { return c.UC::BackColor(); },
             [](T& c, std::uint32_t v) { c.UC::BackColor(v); }, 0x8000000Fu)
            .stored_as("BkgFill")
            .let_by(&T::BackColor);
        t.member(&T::BackStyle_, "BackStyle", 0x68030001, 0).stored_as("BkgUsed").let_by(&T::BackStyle);
        t.member(&T::SteppedDelay_, "SteppedDelay", 0x68030000, 0).stored_as("StepDelay").let_by(&T::SteppedDelay);
        // "GIF" is the control's own step; "GIF (frames)" the loading of its frames.
        t.read_order({"GIF", "Delay", "Stretch", "DelayLoad", "Mirror", "Enabled", "MouseIcon", "MousePointer",
                      "BkgFill", "BkgUsed", "StepDelay", "OffsetX", "OffsetY", "GIF (frames)", "Loops"});
        // There is no frames step on writing: the frames are made again from the bytes under GIF.
        t.write_order({"GIF", "Delay", "Stretch", "Loops", "DelayLoad", "Mirror", "MouseIcon", "MousePointer",
                       "Enabled", "OffsetX", "OffsetY", "BkgFill", "BkgUsed", "StepDelay"});
        return t;
    }();
    return table;
}

void USAnimatedImage::UserControl_ReadProperties(com::PropertyBag& PropBag) {
    com::Ref<vb::Control> keep(this);
    // This must be known before the frames are loaded, because decoding, timers and the keeping of
    // GifBytes all depend on it.
    UserMode = Ambient().UserMode;
    frames_read_ = false;
    // The file's bytes first; its frames once every other setting is read.
    properties().read(
        *this, PropBag,
        [&](const std::string& key) {
            // Called for the two steps in the read order that are not properties. GIF fetches the
            // bytes if the bag has them, and the frames step loads them, or clears the animation
            // when there are none.
            if (key != "GIF") frames_read_ = LoadGifBytes() > 0;
            else if (PropBag.contains(key)) anim_.GifBytes = PropBag.read_bytes(key);
        },
        com::each_step);
}

void USAnimatedImage::UserControl_WriteProperties(com::PropertyBag& PropBag) {
    // Saves the original file bytes, which finish_load keeps in the designer for this purpose.
    properties().write(
        *this, PropBag, [&](const std::string& key) { PropBag.put(key, vb::Variant(vb::ByteArray(anim_.GifBytes))); },
        com::each_step);
}

}  // namespace pelisk

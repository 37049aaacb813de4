// Painting: each window's retained surface, invalidation and WM_PAINT, the DCs over the
// surfaces, and the composition of a top-level window's frame from its windows.
#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

#include "platform/user/user_internal.h"

namespace win {
namespace wm {
namespace {

// The view points straight into the window's pixels and goes stale when they are replaced, which
// is why resize_surface ends with update_surface_dcs.
detail::PixelView surface_view(Window& w) {
    detail::PixelView v;
    if (w.pixels.empty()) {
        // A window of no size still hands out DCs (text is measured in them before the
        // window is sized); they draw nothing.
        static std::uint32_t nothing = 0;
        v.top = reinterpret_cast<std::uint8_t*>(&nothing);
        v.pitch = 4;
        v.width = v.height = 1;
        v.bpp = 32;
        return v;
    }
    // From here on a DC may write to the surface, so resize_surface has to copy the pixels instead
    // of relying on zeros.
    w.surface_drawn = true;
    v.top = reinterpret_cast<std::uint8_t*>(w.pixels.data());
    v.pitch = static_cast<std::ptrdiff_t>(w.surface_width) * 4;
    v.width = w.surface_width;
    v.height = w.surface_height;
    v.bpp = 32;
    return v;
}

// w.client is relative to the window's corner; this moves it to the origin. A client of {4, 22,
// 204, 122} gives {0, 0, 200, 100}.
RECT client_box(const Window& w) {
    return RECT{0, 0, w.client.right - w.client.left, w.client.bottom - w.client.top};
}

Region region_and(const Region& a, const Region& b) { return detail::combine(a, b, RGN_AND); }

// Right and bottom are exclusive, so boxes that only share an edge do not meet: {0, 0, 10, 10} and
// {10, 0, 20, 10} give false.
bool boxes_meet(const RECT& a, const RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// One record for each DC handed out over a window, keyed by the DC's id. The same id is in the
// window's `dcs` list, and the two must be kept in step.
struct DcRecord {
    std::uint32_t window;
    bool whole_window;  // GetWindowDC
    bool paint;         // BeginPaint
};

std::unordered_map<std::uint32_t, DcRecord>& dc_records() {
    // Allocated once and not deleted, so the map is still usable while other static objects are
    // being destroyed at exit.
    static auto* r = new std::unordered_map<std::uint32_t, DcRecord>();
    return *r;
}

// Puts the pixels of `w` (at `ox`, `oy` of the frame) and of its children into the frame,
// limited to `clip` (frame coordinates).
void draw_window(Window& w, int ox, int oy, const Region& clip, std::vector<std::uint32_t>& frame, int fw) {
    RECT box{ox, oy, ox + w.width(), oy + w.height()};
    if (!clip.intersects(box)) return;
    // The area only shrinks on the way down: the parent's clip, then this box, then the window
    // region. The pixel loops rely on it lying inside the box.
    Region area = region_and(clip, Region(box));
    if (w.window_region) {
        // The window region is in window coordinates, so a copy is moved to the frame and the
        // window's own stays as it was.
        Region wr = *w.window_region;
        wr.offset(ox, oy);
        area = region_and(area, wr);
    }
    if (area.empty()) return;
    // Alpha and colour key count for child windows only. A child with alpha 255 takes the plain
    // row copy unless it is also keyed.
    bool blend = w.is_child() && (w.ex_style & WS_EX_LAYERED) && (w.layered_flags & LWA_ALPHA) && w.alpha < 255;
    bool keyed = w.is_child() && (w.ex_style & WS_EX_LAYERED) && (w.layered_flags & LWA_COLORKEY);
    std::uint32_t key = detail::to_pixel(w.color_key) & 0xFFFFFF;
    if (!w.pixels.empty()) {
        for (const RECT& r : area.rects()) {
            for (int y = r.top; y < r.bottom; ++y) {
                // Subtracting oy and ox turns frame coordinates into surface ones: with oy = 20,
                // frame row 30 reads surface row 10.
                const std::uint32_t* src = w.pixels.data() + static_cast<std::size_t>(y - oy) * w.surface_width + (r.left - ox);
                std::uint32_t* dst = frame.data() + static_cast<std::size_t>(y) * fw + r.left;
                int n = r.right - r.left;
                if (!blend && !keyed) {
                    std::copy_n(src, n, dst);
                    continue;
                }
                for (int i = 0; i < n; ++i) {
                    std::uint32_t s = src[i];
                    // The top byte is masked off on both sides, so only the colour decides. A
                    // keyed pixel leaves what the parent or a lower sibling drew.
                    if (keyed && (s & 0xFFFFFF) == key) continue;
                    if (!blend) {
                        dst[i] = s;
                        continue;
                    }
                    std::uint32_t d = dst[i], a = w.alpha, out = 0;
                    for (int sh = 0; sh < 24; sh += 8) {
                        // Weighted mean of one channel, with 127 added to round to nearest: s =
                        // 200, d = 100, a = 128 gives (25600 + 12700 + 127) / 255 = 150.
                        std::uint32_t c = (((s >> sh) & 0xFF) * a + ((d >> sh) & 0xFF) * (255 - a) + 127) / 255;
                        out |= c << sh;
                    }
                    dst[i] = out;
                }
            }
        }
    }
    if (w.children.empty()) return;
    // A child's rect is relative to its parent's client area, and a child cannot draw outside that
    // area.
    RECT cbox{ox + w.client.left, oy + w.client.top, ox + w.client.right, oy + w.client.bottom};
    Region child_clip = region_and(area, Region(cbox));
    if (child_clip.empty()) return;
    // Back to front: the first child in the list is drawn last and so ends up on top.
    for (auto it = w.children.rbegin(); it != w.children.rend(); ++it) {
        Window* c = find(*it);
        if (!c || !c->visible()) continue;
        draw_window(*c, cbox.left + c->rect.left, cbox.top + c->rect.top, child_clip, frame, fw);
    }
}

// A lock on any window holds back the frame of its whole top-level window. The id of a window that
// no longer exists holds back nothing.
bool painting_suspended(const Window& w) {
    auto& s = state();
    if (!s.lock_update) return false;
    Window* locked = find(s.lock_update);
    return locked && top_level_of(locked) == &w;
}

}  // namespace

SurfacePixels::SurfacePixels(std::size_t count) {
    if (count == 0) return;
    const std::size_t bytes = count * sizeof(std::uint32_t);
    // From 256 KB on, whole pages straight from the system: they are zero, and a page is
    // only made when it is touched.
    if (bytes >= (std::size_t(1) << 18)) {
        void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<std::uint32_t*>(p);
        mapped_ = true;
    } else {
        data_ = static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t)));
        if (!data_) throw std::bad_alloc();
    }
    size_ = count;
}

// Memory must go back the way it came, with munmap given the same byte count as mmap. Resetting
// the fields makes a second call do nothing.
void SurfacePixels::release() noexcept {
    if (!data_) return;
    if (mapped_) ::munmap(data_, size_ * sizeof(std::uint32_t));
    else std::free(data_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

// Keeps the top left part that the old and new sizes share; newly exposed pixels are 0. It does
// not invalidate anything, so repainting is up to the caller.
void resize_surface(Window& w) {
    int nw = std::max(0, w.width()), nh = std::max(0, w.height());
    if (nw == w.surface_width && nh == w.surface_height) return;
    SurfacePixels next(static_cast<std::size_t>(nw) * nh);
    // An undrawn surface is all 0, as the new one is already.
    if (w.surface_drawn) {
        // Going from 300 by 200 to 200 by 250 copies 200 rows of 200 pixels. Row by row, because
        // the two pitches differ.
        int cw = std::min(nw, w.surface_width), ch = std::min(nh, w.surface_height);
        for (int y = 0; y < ch; ++y)
            std::copy_n(w.pixels.data() + static_cast<std::size_t>(y) * w.surface_width, cw,
                        next.data() + static_cast<std::size_t>(y) * nw);
    }
    w.pixels = std::move(next);
    w.surface_width = nw;
    w.surface_height = nh;
    // Must come after the new pixels and sizes are stored, since surface_view reads them. Without
    // it the open DCs would go on drawing into the old memory.
    update_surface_dcs(w);
}

void update_surface_dcs(Window& w) {
    for (auto id : w.dcs) {
        auto it = dc_records().find(id);
        if (it == dc_records().end()) continue;
        detail::PixelView v = surface_view(w);
        if (it->second.whole_window) {
            detail::set_surface_dc(HDC{id}, v, POINT{0, 0}, w.width(), w.height());
        } else {
            // DCs from GetDC and BeginPaint have their origin at the client area's corner, so that
            // corner has to be set again along with the size.
            RECT cb = client_box(w);
            detail::set_surface_dc(HDC{id}, v, POINT{w.client.left, w.client.top}, cb.right, cb.bottom);
        }
    }
}

// With the records gone, a later EndPaint on one of these DCs skips the delete, so it is not
// deleted twice.
void release_window_dcs(Window& w) {
    for (auto id : w.dcs) {
        dc_records().erase(id);
        DeleteDC(HDC{id});
    }
    w.dcs.clear();
}

// Takes client coordinates and only records the need to paint; next_paint_window or UpdateWindow
// acts on it later. A pending erase is kept when a later call passes false.
void invalidate(Window& w, const Region& area, bool erase) {
    Region clipped = region_and(area, Region(client_box(w)));
    if (clipped.empty()) return;
    w.update = w.update.empty() ? clipped : detail::combine(w.update, clipped, RGN_OR);
    if (erase) w.erase_pending = true;
}

// Takes window coordinates, not client ones. For a window at (10, 30) in its frame, {0, 0, 50, 20}
// becomes {10, 30, 60, 50}, which is then cut to the frame.
void mark_frame_dirty(Window& w, const RECT& window_area) {
    Window* top = top_level_of(&w);
    if (!top) return;
    POINT o = origin_in_frame(w);
    RECT r{window_area.left + o.x, window_area.top + o.y, window_area.right + o.x, window_area.bottom + o.y};
    RECT bounds{0, 0, top->width(), top->height()};
    RECT clipped;
    if (!IntersectRect(&clipped, &r, &bounds)) return;
    // Already inside one dirty rectangle (a form being loaded is dirty whole while each of its
    // controls paints): the union would only be worked out again.
    if (top->frame_dirty.rects().size() == 1) {
        const RECT& d = top->frame_dirty.rects().front();
        if (d.left <= clipped.left && d.top <= clipped.top && d.right >= clipped.right && d.bottom >= clipped.bottom) return;
    }
    top->frame_dirty = top->frame_dirty.empty() ? Region(clipped) : detail::combine(top->frame_dirty, Region(clipped), RGN_OR);
}

void mark_frame_dirty_all(Window& w) { mark_frame_dirty(w, RECT{0, 0, w.width(), w.height()}); }

// Walks the trees depth first, a parent before its children and the front window first. It changes
// nothing, so the same window comes back until its pending state is cleared.
Window* next_paint_window() {
    auto& s = state();
    // Reversed, because the stack is popped from the back: the first top-level window comes out
    // first.
    std::vector<std::uint32_t> stack(s.top_levels.rbegin(), s.top_levels.rend());
    while (!stack.empty()) {
        Window* w = find(stack.back());
        stack.pop_back();
        // Skips the whole subtree of such a window. One that merely has redraw off or is being
        // painted still has its children searched.
        if (!w || !w->on_screen() || w->life != Life::Alive) continue;
        if (w->redraw_enabled && !w->painting && (!w->update.empty() || w->internal_paint || w->nc_pending)) return w;
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

void compose(Window& top) {
    int fw = std::max(0, top.width()), fh = std::max(0, top.height());
    if (top.frame_width != fw || top.frame_height != fh) {
        // A new size throws away the old frame, so the whole of it is marked dirty and composed
        // again.
        top.frame.assign(static_cast<std::size_t>(fw) * fh, 0);
        top.frame_width = fw;
        top.frame_height = fh;
        top.frame_dirty = Region(RECT{0, 0, fw, fh});
    }
    if (top.frame_dirty.empty() || fw == 0 || fh == 0) return;
    Region dirty = region_and(top.frame_dirty, Region(RECT{0, 0, fw, fh}));
    top.frame_dirty = Region();
    draw_window(top, 0, 0, dirty, top.frame, fw);
    if (top.backend_window && !dirty.empty()) {
        // One box around the dirty region is presented. Two dirty corners can therefore send the
        // full frame, which is harmless as the pixels between them are still current.
        RECT b = dirty.box();
        display::FrameView view{top.frame.data(), fw, fh, fw};
        display::current().present(top.id, view, display::Rect{b.left, b.top, b.right, b.bottom});
    }
}

void flush_frames() {
    auto& s = state();
    // Windows drawn on through a DC not yet released may have changed, but only if a call was
    // given that DC since the last frame: controls keep their DC for their whole life, and
    // recomposing them on every message (a timer's tick) kept the program busy while idle.
    for (auto& [id, rec] : dc_records()) {
        // BeginPaint DCs are left out because EndPaint marks their painted rectangle itself.
        if (rec.paint || !detail::take_surface_use(HDC{id})) continue;
        if (Window* w = find(rec.window)) mark_frame_dirty_all(*w);
    }
    // Works on a copy of the ids and looks each one up again, so a change to the list meanwhile
    // does not upset the loop.
    std::vector<std::uint32_t> tops = s.top_levels;
    for (auto id : tops) {
        Window* w = find(id);
        if (!w || !w->on_screen() || w->frame_dirty.empty()) continue;
        // The dirty region is kept, so the held-back changes are composed once the lock is gone.
        if (painting_suspended(*w)) continue;
        compose(*w);
    }
}

void paint_nonclient(Window& w) {
    RECT c = w.client;
    // The client area covers the whole window, so there is no border or caption to draw.
    if (c.left == 0 && c.top == 0 && c.right == w.width() && c.bottom == w.height()) return;
    if (w.pixels.empty()) return;
    w.surface_drawn = true;
    // The != works as an exclusive or: a flashed window gets the opposite look, so an active one
    // is drawn inactive.
    bool active = (state().active == top_level_of(&w)->id) != w.flashed;
    std::uint32_t frame = detail::to_pixel(GetSysColor(COLOR_WINDOWFRAME));
    std::uint32_t face = detail::to_pixel(GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    std::uint32_t caption = detail::to_pixel(GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    int W = w.width(), H = w.height();
    // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so both must be set; a plain
    // border is not a caption.
    bool has_caption = (w.style & WS_CAPTION) == WS_CAPTION;
    int caption_bottom = has_caption ? c.top : 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) continue;
            std::uint32_t px = face;
            // The outermost pixel is the frame line. The caption is the 18 rows just above the
            // client area: with c.top = 22, rows 4 to 21.
            if (x == 0 || y == 0 || x == W - 1 || y == H - 1) px = frame;
            else if (has_caption && y >= caption_bottom - 18 && y < caption_bottom && x >= c.left && x < c.right) px = caption;
            w.pixels[static_cast<std::size_t>(y) * w.surface_width + x] = px;
        }
    }
    if (has_caption && !w.text.empty()) {
        // The caption lies outside the client area, so a window DC is needed. The text comes after
        // the fill, which would otherwise cover it.
        HDC dc = GetWindowDC(HWND{w.id});
        if (dc) {
            RECT tr{c.left + 4, caption_bottom - 18, c.right - 4, caption_bottom};
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
            DrawText(dc, w.text, -1, &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
            ReleaseDC(HWND{w.id}, dc);
        }
    }
    mark_frame_dirty_all(w);
}

}  // namespace wm

using namespace wm;

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase) {
    if (!hwnd) {
        // No window means the top-level windows; their children are not invalidated here.
        for (auto id : state().top_levels) InvalidateRect(HWND{id}, rc, erase);
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w) return FALSE;
    invalidate(*w, Region(rc ? *rc : client_box(*w)), erase != FALSE);
    return TRUE;
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    if (!rgn) return InvalidateRect(hwnd, nullptr, erase);
    auto* r = detail::find_region(rgn);
    if (!r) return FALSE;
    invalidate(*w, r->region, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rc) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    if (!rc) {
        // Validating the whole window also drops a requested internal paint, but a pending
        // non-client paint stays.
        w->update = Region();
        w->erase_pending = false;
        w->internal_paint = false;
    } else {
        w->update = detail::combine(w->update, Region(*rc), RGN_DIFF);
        // The erase stays pending while part of the area is left: {0, 0, 100, 100} less {0, 0,
        // 100, 40} still leaves {0, 40, 100, 100} to erase and paint.
        if (w->update.empty()) w->erase_pending = false;
    }
    return TRUE;
}

// Gives the bounding box of the update region in client coordinates and leaves the region as it
// is, so the window still gets its WM_PAINT.
BOOL GetUpdateRect(HWND hwnd, RECT* rc, BOOL erase) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    RECT box = w->update.empty() ? RECT{} : w->update.box();
    if (rc) *rc = box;
    return w->update.empty() ? FALSE : TRUE;
}

// Paints at once by sending WM_PAINT instead of waiting for the message loop. A window between
// BeginPaint and EndPaint is not painted again from inside.
BOOL UpdateWindow(HWND hwnd) {
    Window* w = find(hwnd);
    if (!w) return FALSE;
    if (IsWindowVisible(hwnd) && (!w->update.empty() || w->nc_pending || w->internal_paint) && !w->painting)
        send(*w, WM_PAINT, 0, 0);
    // Runs even when nothing was painted, so earlier drawing through DCs is shown too. `w` is not
    // used after the send, as the handler may have destroyed the window.
    flush_frames();
    return TRUE;
}

// Marks the window and, if asked, its descendants first, and paints afterwards, so that handlers
// run when the marking is complete.
BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN rgn, UINT flags) {
    if (!hwnd) {
        // A copy, because painting runs window procedures that may create or destroy top-level
        // windows.
        std::vector<std::uint32_t> tops = state().top_levels;
        for (auto id : tops) RedrawWindow(HWND{id}, rc, rgn, flags | RDW_ALLCHILDREN);
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w) return FALSE;
    Region area(rc ? *rc : client_box(*w));
    if (rgn) {
        // A region takes the place of `rc`; a handle that is not found leaves the rectangle in
        // force.
        if (auto* r = detail::find_region(rgn)) area = r->region;
    }
    if (flags & RDW_INVALIDATE) invalidate(*w, area, (flags & RDW_ERASE) != 0);
    if (flags & RDW_INTERNALPAINT) w->internal_paint = true;
    if (flags & RDW_FRAME) w->nc_pending = true;
    if (flags & RDW_VALIDATE) {
        w->update = detail::combine(w->update, area, RGN_DIFF);
        if (flags & RDW_NOERASE) w->erase_pending = false;
    }
    if (flags & RDW_ALLCHILDREN) {
        std::vector<std::uint32_t> kids = w->children;
        for (auto id : kids) {
            Window* c = find(id);
            if (!c) continue;
            RECT cr = c->rect;
            // Both boxes are in the parent's client coordinates, so they compare directly. A child
            // that is touched at all is redrawn whole.
            if (rc && !boxes_meet(cr, *rc)) continue;
            // The update flags are taken off so that no child paints during the marking; the loop
            // below does it.
            RedrawWindow(HWND{id}, nullptr, HRGN{}, flags & ~RDW_UPDATENOW & ~RDW_ERASENOW);
        }
    }
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(hwnd);
        if (flags & RDW_ALLCHILDREN) {
            std::vector<std::uint32_t> stack;
            // Handlers may have destroyed windows or changed the children, so each is looked up by
            // id again, before and after its own paint.
            if (Window* again = find(hwnd)) stack = again->children;
            while (!stack.empty()) {
                std::uint32_t id = stack.back();
                stack.pop_back();
                Window* c = find(id);
                if (!c) continue;
                UpdateWindow(HWND{id});
                if (Window* c2 = find(id)) stack.insert(stack.end(), c2->children.begin(), c2->children.end());
            }
        }
    }
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    // The shared pointer keeps the Window object alive while the messages sent below run, even if
    // a handler destroys the window.
    WindowPtr keep = find_shared(hwnd);
    if (!keep || !ps) return HDC{};
    Window& w = *keep;
    if (w.nc_pending) {
        // Cleared before the send, so a request made by the handler itself is not lost.
        w.nc_pending = false;
        send(w, WM_NCPAINT, 1, 0);
        if (!find(hwnd)) return HDC{};
    }
    // Cut to the client area again, as it may have shrunk since the invalidation. The update
    // region is then emptied, so what is invalidated during painting waits for the next WM_PAINT.
    Region area = region_and(w.update, Region(client_box(w)));
    w.update = Region();
    w.internal_paint = false;
    bool erase = w.erase_pending;
    w.erase_pending = false;
    RECT cb = client_box(w);
    HDC dc = detail::create_surface_dc(surface_view(w), POINT{w.client.left, w.client.top}, cb.right, cb.bottom, area);
    if (!dc) return HDC{};
    dc_records()[dc.id] = DcRecord{w.id, false, true};
    w.dcs.push_back(dc.id);
    // Set before WM_ERASEBKGND is sent, so an UpdateWindow from that handler does not start a
    // second paint. EndPaint clears it.
    w.painting = true;
    *ps = PAINTSTRUCT{};
    ps->hdc = dc;
    ps->rcPaint = area.empty() ? RECT{} : area.box();
    ps->fErase = FALSE;
    // A handler that returns 0 has not erased the background, so fErase tells the painting code to
    // do it.
    if (erase) ps->fErase = send(w, WM_ERASEBKGND, static_cast<WPARAM>(dc.id), 0) ? FALSE : TRUE;
    return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (!ps) return FALSE;
    Window* w = find(hwnd);
    auto it = dc_records().find(ps->hdc.id);
    if (it != dc_records().end()) {
        dc_records().erase(it);
        DeleteDC(ps->hdc);
    }
    if (!w) return TRUE;
    w->dcs.erase(std::remove(w->dcs.begin(), w->dcs.end(), ps->hdc.id), w->dcs.end());
    w->painting = false;
    RECT r = ps->rcPaint;
    // rcPaint is in client coordinates and mark_frame_dirty wants window ones. Only this rectangle
    // is composed again.
    OffsetRect(&r, w->client.left, w->client.top);
    mark_frame_dirty(*w, r);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    // The desktop window's DC reads what the screen shows at this moment.
    if (hwnd == GetDesktopWindow()) {
        // Must come before the DC is made, so that reads through it find the current picture.
        wm::refresh_screen_image();
        return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    }
    Window* w = find(hwnd);
    if (!w) return HDC{};
    RECT cb = client_box(*w);
    // No clip region is passed, unlike in BeginPaint: the DC reaches the whole client area,
    // whatever the update region holds.
    HDC dc = detail::create_surface_dc(surface_view(*w), POINT{w->client.left, w->client.top}, cb.right, cb.bottom);
    if (!dc) return HDC{};
    dc_records()[dc.id] = DcRecord{w->id, false, false};
    w->dcs.push_back(dc.id);
    return dc;
}

HDC GetWindowDC(HWND hwnd) {
    if (!hwnd) return CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    Window* w = find(hwnd);
    if (!w) return HDC{};
    // The origin is the window's own corner, so borders and caption can be drawn on.
    HDC dc = detail::create_surface_dc(surface_view(*w), POINT{0, 0}, w->width(), w->height());
    if (!dc) return HDC{};
    dc_records()[dc.id] = DcRecord{w->id, true, false};
    w->dcs.push_back(dc.id);
    return dc;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    auto it = dc_records().find(dc.id);
    if (it == dc_records().end()) {
        // A screen DC from GetDC(0).
        if ((!hwnd || hwnd == GetDesktopWindow()) && dc) return DeleteDC(dc) ? 1 : 0;
        return 0;
    }
    // Copied out before the erase, which invalidates the iterator. The owner comes from the
    // record, not from the `hwnd` passed in.
    std::uint32_t owner = it->second.window;
    bool whole = it->second.whole_window;
    dc_records().erase(it);
    DeleteDC(dc);
    if (Window* w = find(owner)) {
        w->dcs.erase(std::remove(w->dcs.begin(), w->dcs.end(), dc.id), w->dcs.end());
        if (whole) mark_frame_dirty_all(*w);
        else mark_frame_dirty(*w, w->client);
    }
    return 1;
}

BOOL LockWindowUpdate(HWND hwnd) {
    auto& s = state();
    if (!hwnd) {
        if (Window* w = find(s.lock_update)) {
            if (Window* top = top_level_of(w)) mark_frame_dirty_all(*top);
        }
        // Must be cleared before the flush, or painting_suspended would still hold back the frame
        // just marked dirty.
        s.lock_update = 0;
        flush_frames();
        return TRUE;
    }
    if (!find(hwnd)) return FALSE;
    // A lock left by a window that no longer exists does not count, so a new one can replace it.
    if (s.lock_update && find(s.lock_update)) return FALSE;  // one window at a time
    s.lock_update = hwnd.id;
    return TRUE;
}

}  // namespace win

#include "platform/display/x11_clipboard.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace display {

namespace {

using Clock = std::chrono::steady_clock;

// A connection and an unmapped window of our own, that the owner writes its answers on.
class Requestor {
public:
    explicit Requestor(const char* name) : d_(XOpenDisplay(name)) {
        if (!d_) return;
        w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
        // Asked before any request: an INCR transfer's pieces are announced by property
        // changes, and one made before the mask was set would be missed.
        XSelectInput(d_, w_, PropertyChangeMask);
        clipboard_ = XInternAtom(d_, "CLIPBOARD", False);
        targets_ = XInternAtom(d_, "TARGETS", False);
        incr_ = XInternAtom(d_, "INCR", False);
        property_ = XInternAtom(d_, "FINTARO_CLIPBOARD_IMAGE", False);
    }
    ~Requestor() {
        if (!d_) return;
        XDestroyWindow(d_, w_);
        XCloseDisplay(d_);
    }
    Requestor(const Requestor&) = delete;
    Requestor& operator=(const Requestor&) = delete;

    ::Display* d_ = nullptr;
    ::Window w_ = 0;
    Atom clipboard_ = None, targets_ = None, incr_ = None, property_ = None;
};

// Waits for an event of our window that `match` takes, until `deadline`.
template <typename Match>
bool wait_for(Requestor& r, Clock::time_point deadline, const std::function<void()>& while_waiting, Match match,
              XEvent& ev) {
    for (;;) {
        while (XPending(r.d_) > 0) {
            XNextEvent(r.d_, &ev);
            if (match(ev)) return true;
        }
        const auto now = Clock::now();
        if (now >= deadline) return false;
        if (while_waiting) while_waiting();
        // A short look when the program's own connection must be served meanwhile.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        if (while_waiting) left = std::min<long long>(left, 10);
        pollfd p{ConnectionNumber(r.d_), POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
}

// Asks the owner for the selection as `target`, written to our property; false when it said
// no, or did not answer in time.
bool convert(Requestor& r, Atom target, Clock::time_point deadline, const std::function<void()>& while_waiting,
             bool& answered) {
    XDeleteProperty(r.d_, r.w_, r.property_);
    XConvertSelection(r.d_, r.clipboard_, target, r.property_, r.w_, CurrentTime);
    XEvent ev;
    answered = wait_for(r, deadline, while_waiting, [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == r.w_ && e.xselection.selection == r.clipboard_ &&
               e.xselection.target == target;
    }, ev);
    return answered && ev.xselection.property != None;
}

struct Property {
    Atom type = None;
    int format = 0;
    std::size_t length = 0;  // bytes, as the server keeps them
};

// The property's kind and length, without reading it.
bool peek(Requestor& r, Property& p) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(r.d_, r.w_, r.property_, 0, 0, False, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success)
        return false;
    if (data) XFree(data);
    p = {type, format, static_cast<std::size_t>(after)};
    return true;
}

// Reads the whole property (`p` said its length, already within bounds) and deletes it, which
// is what asks an INCR owner for its next piece. 8-bit data as bytes; 32-bit items as the
// longs Xlib hands them in, appended to `longs`.
bool take(Requestor& r, const Property& p, std::string* bytes, std::vector<unsigned long>* longs, bool remove = true) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const long words = static_cast<long>((p.length + 3) / 4);
    if (XGetWindowProperty(r.d_, r.w_, r.property_, 0, words, remove ? True : False, AnyPropertyType, &type, &format, &items, &after,
                           &data) != Success)
        return false;
    bool ok = after == 0 && format == p.format;
    if (ok && format == 8 && bytes) bytes->append(reinterpret_cast<const char*>(data), items);
    else if (ok && format == 32 && longs) {
        const auto* v = reinterpret_cast<const unsigned long*>(data);
        longs->insert(longs->end(), v, v + items);
    } else if (ok && items > 0) {
        ok = false;
    }
    if (data) XFree(data);
    return ok;
}

}  // namespace

ClipboardImage read_x11_clipboard_image(const char* display_name, std::size_t max_bytes, int timeout_ms,
                                        const std::function<void()>& while_waiting) {
    ClipboardImage out;
    Requestor r(display_name);
    if (!r.d_) return out;
    if (XGetSelectionOwner(r.d_, r.clipboard_) == None) return out;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
    const auto no_answer = [&] {
        ClipboardImage none;
        none.outcome = ClipboardImage::Outcome::NoAnswer;
        return none;
    };

    bool answered = false;
    std::vector<unsigned long> offered;
    if (convert(r, r.targets_, deadline, while_waiting, answered)) {
        Property p;
        if (!peek(r, p)) return no_answer();
        if (p.format == 32 && p.length <= MaxClipboardTargets * 4) take(r, p, nullptr, &offered);
        else XDeleteProperty(r.d_, r.w_, r.property_);
    } else if (!answered) {
        return no_answer();
    }
    Atom target = None;
    for (const char* kind : {"image/png", "image/jpeg", "image/bmp"}) {
        // Only a kind some program named exists on the server: none asked for here is made.
        const Atom a = XInternAtom(r.d_, kind, True);
        if (a != None && std::find(offered.begin(), offered.end(), a) != offered.end()) {
            target = a;
            out.type = kind;
            break;
        }
    }
    if (target == None) return out;

    if (!convert(r, target, deadline, while_waiting, answered)) {
        // An owner that named the kind and then refuses it holds no picture after all.
        if (answered) out.type.clear();
        return answered ? out : no_answer();
    }
    Property p;
    if (!peek(r, p)) return no_answer();
    if (p.type == r.incr_) {
        // A large picture comes in pieces: the property names a lower bound of its size, and
        // each deletion of ours asks for the next piece, until an empty one.
        std::vector<unsigned long> announced;
        if (p.format != 32 || p.length != 4 || !take(r, p, nullptr, &announced, false) || announced.size() != 1)
            return no_answer();
        // Left in place, the announcement asks for nothing: a picture past the bound is not
        // sent at all.
        if (announced[0] > max_bytes) {
            out.outcome = ClipboardImage::Outcome::TooLarge;
            return out;
        }
        XDeleteProperty(r.d_, r.w_, r.property_);
        for (;;) {
            XEvent ev;
            if (!wait_for(r, deadline, while_waiting, [&](const XEvent& e) {
                    return e.type == PropertyNotify && e.xproperty.window == r.w_ && e.xproperty.atom == r.property_ &&
                           e.xproperty.state == PropertyNewValue;
                }, ev))
                return no_answer();
            Property piece;
            if (!peek(r, piece)) return no_answer();
            if (piece.length == 0) {
                XDeleteProperty(r.d_, r.w_, r.property_);
                break;
            }
            if (piece.format != 8) return no_answer();
            if (out.bytes.size() + piece.length > max_bytes) {
                out.bytes.clear();
                out.outcome = ClipboardImage::Outcome::TooLarge;
                return out;
            }
            if (!take(r, piece, &out.bytes, nullptr)) return no_answer();
        }
    } else {
        if (p.format != 8) return no_answer();
        if (p.length > max_bytes) {
            XDeleteProperty(r.d_, r.w_, r.property_);
            out.outcome = ClipboardImage::Outcome::TooLarge;
            return out;
        }
        if (!take(r, p, &out.bytes, nullptr)) return no_answer();
    }
    if (out.bytes.empty()) {
        out.type.clear();
        return out;
    }
    out.outcome = ClipboardImage::Outcome::Image;
    return out;
}

}  // namespace display

/*
 * Takes the CLIPBOARD selection on a connection of its own and answers requests for it from a
 * background thread. The constructor does its X calls before starting the thread; from then on
 * only the thread uses the connection, until the destructor has joined it. An answer longer than
 * the offer's piece size is first announced as INCR, and from there the requestor sets the pace:
 * each deletion of the property brings the next piece, with the progress kept per requestor
 * window.
 */
#include "platform/display/x11_clipboard_owner_testing.h"

#include <poll.h>

#include <algorithm>
#include <map>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace display::testing {

namespace {

struct Transfer {
    std::string bytes;
    std::size_t sent = 0;
    Atom type = None;
    Atom property = None;
    std::size_t pieces = 0;
    bool done = false;
};

XErrorHandler previous_handler = nullptr;

// A requestor that gave up (a picture too large for it) may close its window while a piece is
// on its way there: that ends nothing.
int drop_bad_window(::Display* d, XErrorEvent* e) {
    if (e->error_code == BadWindow) return 0;
    return previous_handler ? previous_handler(d, e) : 0;
}

}  // namespace

ClipboardOwner::ClipboardOwner(ClipboardOffer offer) : offer_(std::move(offer)) {
    ::Display* d = XOpenDisplay(nullptr);
    if (!d) return;
    // The handler belongs to the whole process, so a second owner gets drop_bad_window back here.
    // Storing that as the previous handler would make it call itself without end on any other
    // error.
    if (XErrorHandler was = XSetErrorHandler(drop_bad_window); was != drop_bad_window) previous_handler = was;
    display_ = d;
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    XSetSelectionOwner(d, clipboard, window_, CurrentTime);
    // XSetSelectionOwner returns no verdict, so the server is asked who holds the selection now.
    owns_ = XGetSelectionOwner(d, clipboard) == window_;
    XSync(d, False);
    thread_ = std::thread([this] { serve(); });
}

ClipboardOwner::~ClipboardOwner() {
    // The thread must have ended before the connection it reads is closed; it sees the flag once
    // its queue is empty and its poll of at most 20 ms returns.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (auto* d = static_cast<::Display*>(display_)) {
        XDestroyWindow(d, window_);
        XCloseDisplay(d);
    }
}

void ClipboardOwner::serve() {
    auto* d = static_cast<::Display*>(display_);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    std::vector<std::pair<Atom, const std::string*>> kinds;
    // These pointers lead into offer_, which must stay unchanged while the thread runs.
    for (const auto& [name, bytes] : offer_.kinds) kinds.emplace_back(XInternAtom(d, name.c_str(), False), &bytes);
    std::map<unsigned long, Transfer> transfers;  // by requestor window

    const auto send_piece = [&](unsigned long requestor, Transfer& t) {
        if (offer_.pieces_then_stop && t.pieces >= offer_.pieces_then_stop) return;
        const std::size_t n = std::min(offer_.piece, t.bytes.size() - t.sent);
        XChangeProperty(d, requestor, t.property, t.type, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(t.bytes.data() + t.sent), static_cast<int>(n));
        t.sent += n;
        ++t.pieces;
        ++pieces_;
        // The empty piece tells the requestor that the data is complete. With 64 KiB pieces, 3 MiB
        // + 17 bytes go as 48 full pieces, one of 17 bytes and an empty one: 50 in all.
        if (n == 0) t.done = true;
        XFlush(d);
    };

    while (!stop_) {
        while (XPending(d) > 0) {
            XEvent ev;
            XNextEvent(d, &ev);
            // Our own writes raise PropertyNotify too, as new values; only a deletion asks for
            // more.
            if (ev.type == PropertyNotify && ev.xproperty.state == PropertyDelete) {
                auto it = transfers.find(ev.xproperty.window);
                if (it != transfers.end() && ev.xproperty.atom == it->second.property) {
                    if (it->second.done) {
                        transfers.erase(it);
                    } else {
                        send_piece(ev.xproperty.window, it->second);
                    }
                }
                continue;
            }
            if (ev.type != SelectionRequest) continue;
            if (offer_.silent) continue;
            const XSelectionRequestEvent& rq = ev.xselectionrequest;
            ++requests_;
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.display = d;
            reply.xselection.requestor = rq.requestor;
            reply.xselection.selection = rq.selection;
            reply.xselection.target = rq.target;
            reply.xselection.time = rq.time;
            // None means refusal, and stays so for a kind not on offer.
            reply.xselection.property = None;
            const Atom property = rq.property != None ? rq.property : rq.target;
            if (rq.target == targets) {
                std::vector<Atom> list{targets};
                for (const auto& k : kinds) list.push_back(k.first);
                XChangeProperty(d, rq.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
                reply.xselection.property = property;
            } else {
                for (const auto& [atom, bytes] : kinds) {
                    if (atom != rq.target) continue;
                    if (bytes->size() > offer_.piece) {
                        Transfer t{*bytes, 0, atom, property, 0, false};
                        transfers[rq.requestor] = std::move(t);
                        // Selected before the announcement is written, or its deletion, which asks
                        // for the first piece, could go unseen.
                        XSelectInput(d, rq.requestor, PropertyChangeMask);
                        // Xlib takes 32-bit items as longs, whatever the width of a long.
                        const long size = static_cast<long>(bytes->size());
                        XChangeProperty(d, rq.requestor, property, incr, 32, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(&size), 1);
                    } else {
                        XChangeProperty(d, rq.requestor, property, atom, 8, PropModeReplace,
                                        reinterpret_cast<const unsigned char*>(bytes->data()),
                                        static_cast<int>(bytes->size()));
                    }
                    reply.xselection.property = property;
                    break;
                }
            }
            // Sent after the property is written, so the requestor finds the answer there.
            XSendEvent(d, rq.requestor, False, NoEventMask, &reply);
            XFlush(d);
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        ::poll(&p, 1, 20);
    }
}

}  // namespace display::testing

#pragma once
// A program of another kind holding the X server's CLIPBOARD selection, for tests: it runs on
// a thread and a connection of its own and answers TARGETS and the kinds it was given, a
// large answer in pieces (INCR) as real programs do. It can also stay silent, or stop a
// transfer in pieces halfway, as a program that hangs or ends would.

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace display::testing {

struct ClipboardOffer {
    // Kind (MIME type or "UTF8_STRING") and bytes, in the order TARGETS names them.
    std::vector<std::pair<std::string, std::string>> kinds;
    // Answers longer than this go in pieces of this size.
    std::size_t piece = 64 * 1024;
    // Never answers a request (the program hangs).
    bool silent = false;
    // Of a transfer in pieces, only this many pieces are sent, then nothing more (0: all).
    std::size_t pieces_then_stop = 0;
};

class ClipboardOwner {
public:
    // Takes the selection on $DISPLAY; owns() says whether it did.
    explicit ClipboardOwner(ClipboardOffer offer);
    // Lets the selection go (no owner afterwards).
    ~ClipboardOwner();
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool owns() const { return owns_; }
    // Requests answered so far (TARGETS and kinds alike).
    int requests() const { return requests_.load(); }
    // Pieces sent in INCR transfers so far (the empty last one included).
    int pieces() const { return pieces_.load(); }

private:
    void serve();

    ClipboardOffer offer_;
    void* display_ = nullptr;
    unsigned long window_ = 0;
    bool owns_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0}, pieces_{0};
    std::thread thread_;
};

}  // namespace display::testing

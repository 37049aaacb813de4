#include "platform/user/session_end.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/display/display.h"
#include "platform/user/user.h"
#include "platform/user/user_internal.h"

namespace win {

namespace {

volatile sig_atomic_t g_pending = 0;
// Set once every window agreed to a delivered session end.
volatile sig_atomic_t g_ending = 0;
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
int g_delivered = 0;

void on_signal(int sig) {
    const int saved = errno;
    if (g_pending || g_ending) {
        // The first one is still waiting for the pump (a hung program), or was agreed to and
        // the process still lives (a loop that waits for nothing): this one ends it.
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    }
    g_pending = 1;
    if (g_pipe[1] >= 0) {
        const char byte = 1;
        [[maybe_unused]] ssize_t n = ::write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

// Blocks on the pipe and wakes the display's wait for each signal, so that a pump asleep in
// the display hears it at once. A signal before the program made its display wakes nothing: the
// display is made on the program's own thread, and its first pump finds the signal waiting.
void watcher() {
    char buf[16];
    for (;;) {
        ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        display::wake_current();
    }
}

}  // namespace

void watch_session_end() {
    if (g_installed.exchange(true)) return;
    if (::pipe2(g_pipe, O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
    } else {
        ::fcntl(g_pipe[1], F_SETFL, O_NONBLOCK);
        std::thread(watcher).detach();
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // Ctrl+C in the terminal that started the program: killed at once, it left what it was
    // writing half-done (a backup, an export) and its temporary files behind.
    ::sigaction(SIGINT, &sa, nullptr);
}

bool session_end_pending() { return g_pending != 0; }

int session_end_count() { return g_delivered; }

bool session_ending() { return g_ending != 0; }

void cancel_session_end() { g_ending = 0; }

namespace testing {
void reset_session_end() {
    g_pending = 0;
    g_ending = 0;
}
}  // namespace testing

bool deliver_session_end() {
    if (!g_pending) return false;
    // Taken before the messages go, so that the pumps they run do not deliver it again; a
    // signal arriving meanwhile is a new one.
    g_pending = 0;
    ++g_delivered;
    std::vector<std::uint32_t> tops = wm::state().top_levels;
    bool agreed = true;
    for (auto id : tops)
        if (IsWindow(HWND{id}) && !SendMessage(HWND{id}, WM_QUERYENDSESSION, 0, 0)) agreed = false;
    // Noted before WM_ENDSESSION goes, so that a modal loop its handlers start ends at once.
    if (agreed) g_ending = 1;
    for (auto id : tops)
        if (IsWindow(HWND{id})) SendMessage(HWND{id}, WM_ENDSESSION, agreed ? TRUE : FALSE, 0);
    // The windows may be gone now, and a GetMessage that delivered this inside its wait would
    // go on waiting for input no window can receive: a message of nothing makes it return, so
    // the loop around it looks at its state again.
    if (g_ending) PostMessage(HWND{}, WM_NULL, 0, 0);
    return true;
}

}  // namespace win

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
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_installed{false};
int g_delivered = 0;

void on_signal(int sig) {
    const int saved = errno;
    if (g_pending) {
        // The first one is still waiting for the pump (a hung program): this one ends it.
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
// the display hears it at once.
void watcher() {
    char buf[16];
    for (;;) {
        ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        display::current().wake();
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
}

bool session_end_pending() { return g_pending != 0; }

int session_end_count() { return g_delivered; }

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
    for (auto id : tops)
        if (IsWindow(HWND{id})) SendMessage(HWND{id}, WM_ENDSESSION, agreed ? TRUE : FALSE, 0);
    return true;
}

}  // namespace win

#pragma once
// The end of the session as the program hears it. SIGTERM (the desktop session ending, a service
// manager or `kill`), SIGHUP (the terminal gone) and SIGINT (Ctrl+C in that terminal) do not end
// the process at once: the signal is noted (async-signal-safe: a flag and a byte into a pipe), a
// watcher thread wakes the display's wait, and the message pump then sends WM_QUERYENDSESSION and
// WM_ENDSESSION to every top-level window, as the system does when the user logs off. Once every
// window agreed, the session is ending: every modal loop ends (those under way and any started
// later), since no window is left to answer it. A second signal while the first is still unanswered
// (not yet delivered, or agreed to while the process lives on) ends the process the default way.

namespace win {

// Installs the handlers and starts the watcher (once; later calls do nothing).
void watch_session_end();
// Whether a signal is waiting for the pump.
bool session_end_pending();
// The pump's part: when a signal is waiting, the two messages go to every top-level window,
// front first. True when it did so. find_message calls it; tests may too.
bool deliver_session_end();
// How many session ends the pump delivered so far (a window that hears WM_ENDSESSION more
// than once for one of them can tell).
int session_end_count();
// Whether a delivered session end was agreed to by every window: modal loops end at once.
bool session_ending();
// A window that stays although the session ends (its user would not let it go) takes the end
// back while it hears WM_ENDSESSION: the program goes on as before, and the next signal asks
// again.
void cancel_session_end();

namespace testing {
// Forgets a session end (the next test starts with none).
void reset_session_end();
}  // namespace testing

}  // namespace win

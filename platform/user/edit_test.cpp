// The edit control driven as a person drives it: keys, text and the mouse go through the
// display's input queue, the clipboard through the display's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/text.h"
#include "platform/user/edit.h"
#include "platform/user/scrollbar.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"

using namespace win;
namespace t = win::testing;

namespace {

// Counts the characters of a UTF-8 text by counting the bytes that are not continuation bytes
// (binary 10xxxxxx). "ã" is the two bytes C3 A3 and counts once. Positions at the box's messages
// are characters, so a byte length could not be used for them.
std::size_t vb_len(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// The host's procedure appends here in order of arrival. It is global because a window procedure
// has no link to the fixture, so make() and SetUp() empty it to keep one box's notes out of the
// next count.
std::vector<WORD> g_notes;  // EN_ codes the parent heard
std::vector<std::pair<UINT, WPARAM>> g_scrolls;

// Records the notification codes and still passes each message on, so the default handling, with
// the colour questions a box asks of its parent, goes on as usual. A WM_COMMAND with lParam 0
// comes from a menu or accelerator and not from a control, hence the test on l.
LRESULT CALLBACK_parent(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND && l != 0) g_notes.push_back(HIWORD(w));
    return DefWindowProc(h, m, w, l);
}

// Gives each test a clean window manager and a visible host window whose procedure logs what its
// child boxes report.
class Edit : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        g_notes.clear();
        // The class is registered once for the whole run: it outlives reset_window_manager(), and
        // registering the same name again would fail the assertion below.
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = CALLBACK_parent;
            wc.lpszClassName = "EditHost";
            wc.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        host = CreateWindowEx(0, "EditHost", "host", WS_POPUP | WS_VISIBLE, 50, 50, 400, 300, HWND{}, HMENU{},
                              HINSTANCE{}, nullptr);
        ASSERT_TRUE(host);
    }
    void TearDown() override { t::reset_window_manager(); }

    // Makes a child box at (10, 10) in the host, gives it the focus and empties the note log last,
    // so the notifications raised by creation and focus are not counted. Since the focus moves
    // here, keys sent afterwards go to the box made most recently unless the test calls SetFocus
    // itself.
    HWND make(DWORD style, int w = 200, int h = 22, const char* text = "") {
        HWND e = CreateWindowEx(0, WC_EDIT, text, WS_CHILD | WS_VISIBLE | style, 10, 10, w, h, host, HMENU{7u},
                                HINSTANCE{}, nullptr);
        SetFocus(e);
        t::pump();
        g_notes.clear();
        return e;
    }

    // Reads the selection through the two pointers of EM_GETSEL, so it is not bound by the 16-bit
    // halves of the message's packed result. Both ends are in characters, and they are equal when
    // only a caret stands there.
    static std::pair<DWORD, DWORD> sel(HWND e) {
        DWORD a = 0, b = 0;
        SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
        return {a, b};
    }
    // Puts the modifiers down before the key and lets them up after it. The queue is pumped once,
    // at the end, when the modifiers are already up, so the box must see the modifier state that
    // belonged to each key as it was queued.
    static void keys(const std::vector<int>& held, int vk) {
        for (int k : held) t::key_down(k);
        t::key_down(vk);
        t::key_up(vk);
        for (int k : held) t::key_up(k);
        t::pump();
    }
    static void type(const std::string& s) {
        t::type_text(s);
        t::pump();
    }
    // Counts only EN_CHANGE, so focus and limit notes in the same log do not disturb the totals.
    // The comparison adds 1 or 0.
    static int changes() {
        int n = 0;
        for (WORD c : g_notes) n += c == EN_CHANGE;
        return n;
    }

    HWND host;
};

// One step of a typing case: text to type, or a key with its modifiers.
struct Step {
    // A step with text is typed and its key ignored. Only an empty text makes vk and held count,
    // which is why key() leaves the text empty.
    std::string text;
    int vk = 0;
    std::vector<int> held;
};
Step txt(std::string s) { return Step{std::move(s), 0, {}}; }
Step key(int vk, std::vector<int> held = {}) { return Step{{}, vk, std::move(held)}; }

// One row of the table: the steps run in order in a new box of the given style, then the UTF-8
// text and the selection in characters are compared.
struct TypingCase {
    const char* name;
    DWORD style;
    std::vector<Step> steps;
    std::string text;
    DWORD sel_start, sel_end;
};

TEST_F(Edit, TypingSelectingAndEditingByKeys) {
    const int S = VK_SHIFT, C = VK_CONTROL;
    // A line break counts as two characters in the expected positions: "ab", Enter, "c" ends at 2
    // + 2 + 1 = 5. Word moves stop at the start of the next word: in "um dois três" Ctrl+Right
    // goes from 0 to 3, and Ctrl+Shift+Right then selects 3 to 8, the blank after "dois" included.
    const std::vector<TypingCase> cases = {
        {"ascii", 0, {txt("abc")}, "abc", 3, 3},
        {"accented", 0, {txt("ação"), key(VK_LEFT), key(VK_BACK)}, "aço", 2, 2},
        {"emoji counts one character", 0, {txt("a😀b"), key(VK_LEFT), key(VK_BACK)}, "ab", 1, 1},
        {"shift selects, typing replaces", 0, {txt("olá mundo"), key(VK_HOME), key(VK_RIGHT, {S}), key(VK_RIGHT, {S}), txt("X")}, "Xá mundo", 1, 1},
        {"ctrl+shift selects a word", 0, {txt("um dois três"), key(VK_HOME), key(VK_RIGHT, {C}), key(VK_RIGHT, {C, S})}, "um dois três", 3, 8},
        {"ctrl+left goes by words", 0, {txt("um dois três"), key(VK_LEFT, {C}), key(VK_LEFT, {C})}, "um dois três", 3, 3},
        {"delete takes the next character", 0, {txt("abc"), key(VK_HOME), key(VK_DELETE)}, "bc", 0, 0},
        {"left collapses a selection to its start", 0, {txt("abcd"), key(VK_LEFT, {S}), key(VK_LEFT, {S}), key(VK_LEFT)}, "abcd", 2, 2},
        {"shift+end selects to the end", 0, {txt("abcd"), key(VK_HOME), key(VK_RIGHT), key(VK_END, {S})}, "abcd", 1, 4},
        {"single line ignores enter", 0, {txt("a"), key(VK_RETURN), txt("b")}, "ab", 2, 2},
        {"enter breaks with CR LF", ES_MULTILINE, {txt("ab"), key(VK_RETURN), txt("c")}, "ab\r\nc", 5, 5},
        {"backspace takes the whole break", ES_MULTILINE, {txt("ab"), key(VK_RETURN), key(VK_BACK)}, "ab", 2, 2},
        {"left steps over the break", ES_MULTILINE, {txt("ab"), key(VK_RETURN), key(VK_LEFT), txt("x")}, "abx\r\n", 3, 3},
        {"up keeps the column", ES_MULTILINE, {txt("abcd"), key(VK_RETURN), txt("ef"), key(VK_UP), txt("X")}, "abXcd\r\nef", 3, 3},
        {"down to a shorter line ends it", ES_MULTILINE, {txt("abcd"), key(VK_RETURN), txt("e"), key(VK_UP), key(VK_END), key(VK_DOWN), txt("Z")}, "abcd\r\neZ", 8, 8},
        {"ctrl+home and ctrl+end", ES_MULTILINE, {txt("ab"), key(VK_RETURN), txt("cd"), key(VK_HOME, {C}), txt("<"), key(VK_END, {C}), txt(">")}, "<ab\r\ncd>", 8, 8},
        {"ctrl+a selects all, typing replaces it", 0, {txt("olá mundo"), key(VK_HOME), key('A', {C}), txt("x")}, "x", 1, 1},
        {"ctrl+a selects every line", ES_MULTILINE, {txt("ab"), key(VK_RETURN), txt("cd"), key(VK_HOME, {C}), key('A', {C})}, "ab\r\ncd", 0, 6},
        {"ctrl+a in a number box", ES_NUMBER, {txt("123"), key('A', {C})}, "123", 0, 3},
        {"ctrl+shift+a is not select-all", 0, {txt("abc"), key(VK_HOME), key('A', {C, S})}, "abc", 0, 0},
        {"upper-case style", ES_UPPERCASE, {txt("ação")}, "AÇÃO", 4, 4},
        {"lower-case style", ES_LOWERCASE, {txt("AÇÃO")}, "ação", 4, 4},
        {"number style takes digits", ES_NUMBER, {txt("1a2")}, "12", 2, 2},
        {"read-only takes nothing", ES_READONLY, {txt("abc"), key(VK_BACK)}, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Multi-line cases get a box high enough for several lines; the width is enough that their
        // short lines do not wrap and shift the expected up and down moves.
        HWND e = make(c.style, 300, c.style & ES_MULTILINE ? 100 : 22);
        for (const auto& s : c.steps) {
            if (!s.text.empty()) type(s.text);
            else keys(s.held, s.vk);
        }
        EXPECT_EQ(GetWindowText(e), c.text);
        EXPECT_EQ(sel(e), std::make_pair(c.sel_start, c.sel_end));
        // The box goes before the next case makes its own, so boxes do not pile up at the same
        // place in the host.
        DestroyWindow(e);
    }
}

// Runs one text through the character forms of copy, cut, paste and undo, then through the keydown
// forms. The steps depend on each other: each starts from the text, clipboard and selection the
// one before left.
TEST_F(Edit, ClipboardByKeysAndUndo) {
    const int S = VK_SHIFT, C = VK_CONTROL;
    HWND e = make(0);
    type("olá 😀 mundo");
    keys({S, C}, VK_LEFT);  // selects "mundo"
    // "olá 😀 " is six characters, the emoji counting one, so "mundo" covers 6 to 11.
    EXPECT_EQ(sel(e), std::make_pair(DWORD{6}, DWORD{11}));
    keys({C}, 'C');
    EXPECT_EQ(GetClipboardText(), "mundo");
    // Copying left the selection in place, so the cut works on the same word without selecting
    // again.
    keys({C}, 'X');
    EXPECT_EQ(GetWindowText(e), "olá 😀 ");
    keys({C}, VK_HOME);
    keys({C}, 'V');
    EXPECT_EQ(GetWindowText(e), "mundoolá 😀 ");
    EXPECT_EQ(sel(e), std::make_pair(DWORD{5}, DWORD{5}));
    // Undo takes the paste back and selects nothing new; undo again puts it back.
    keys({C}, 'Z');
    EXPECT_EQ(GetWindowText(e), "olá 😀 ");
    keys({C}, 'Z');
    EXPECT_EQ(GetWindowText(e), "mundoolá 😀 ");
    // Putting the paste back also selects what came back: the five letters of "mundo" at the
    // start.
    EXPECT_EQ(sel(e), std::make_pair(DWORD{0}, DWORD{5}));
    // The keydown forms: Ctrl+Insert copies, Shift+Delete cuts, Shift+Insert pastes.
    SendMessage(e, EM_SETSEL, 0, 5);
    keys({C}, VK_INSERT);
    EXPECT_EQ(GetClipboardText(), "mundo");
    keys({S}, VK_DELETE);
    EXPECT_EQ(GetWindowText(e), "olá 😀 ");
    keys({C}, VK_END);
    keys({S}, VK_INSERT);
    EXPECT_EQ(GetWindowText(e), "olá 😀 mundo");
    // Typing merges into one undo step.
    type("xyz");
    // One Ctrl+Z removes all three letters, so the run of typing was stored as a single step.
    keys({C}, 'Z');
    EXPECT_EQ(GetWindowText(e), "olá 😀 mundo");
    // An undo can itself be undone, so the box still reports one available right after it. Only
    // emptying the buffer takes that away.
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), TRUE);
    SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_CANUNDO, 0, 0), FALSE);
}

// A single-line box keeps a paste only up to its first line break. A multi-line box takes all of
// it and turns a lone CR or LF into CR LF, so the three different breaks here all read back the
// same and give four lines.
TEST_F(Edit, PastingIntoOneLineAndManyLines) {
    HWND one = make(0);
    SetClipboardText("primeira\r\nsegunda");
    SendMessage(one, WM_PASTE, 0, 0);
    EXPECT_EQ(GetWindowText(one), "primeira");
    HWND many = make(ES_MULTILINE, 200, 80);
    SetClipboardText("a\nb\rc\r\nd");
    SendMessage(many, WM_PASTE, 0, 0);
    EXPECT_EQ(GetWindowText(many), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(SendMessage(many, EM_GETLINECOUNT, 0, 0), 4);
}

TEST_F(Edit, PasswordBoxNeverGivesItsText) {
    HWND e = make(ES_PASSWORD);
    type("segredo");
    // A known word on the clipboard shows that nothing was written: any copy that got through
    // would replace it.
    SetClipboardText("antes");
    // The range 0 to -1 selects the whole text. The refused copies and cuts leave it selected, so
    // the later paste replaces "segredo" instead of adding to it.
    SendMessage(e, EM_SETSEL, 0, -1);
    keys({VK_CONTROL}, 'C');
    keys({VK_CONTROL}, 'X');
    SendMessage(e, WM_COPY, 0, 0);
    SendMessage(e, WM_CUT, 0, 0);
    keys({VK_SHIFT}, VK_DELETE);
    EXPECT_EQ(GetClipboardText(), "antes");
    EXPECT_EQ(GetWindowText(e), "segredo");
    EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
    // Pasting into it still works.
    keys({VK_CONTROL}, 'V');
    EXPECT_EQ(GetWindowText(e), "antes");
    // Without a password character it is an ordinary box again.
    SendMessage(e, EM_SETPASSWORDCHAR, 0, 0);
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, WM_COPY, 0, 0);
    EXPECT_EQ(GetClipboardText(), "antes");
    // The clipboard already held "antes" before the first copy, so another text is put there
    // first. Only a copy that really happens can bring the word back.
    SetClipboardText("x");
    SendMessage(e, WM_COPY, 0, 0);
    EXPECT_EQ(GetClipboardText(), "antes");
}

TEST_F(Edit, LimitRefusesTypingAndCutsPastes) {
    HWND e = make(0);
    SendMessage(e, EM_LIMITTEXT, 5, 0);
    type("abcdefg");
    EXPECT_EQ(GetWindowText(e), "abcde");
    SendMessage(e, EM_SETSEL, 1, 1);
    SetClipboardText("XYZ");
    SendMessage(e, WM_PASTE, 0, 0);
    // The box is full and nothing is selected, so there is no room and the paste adds nothing.
    EXPECT_EQ(GetWindowText(e), "abcde");
    SendMessage(e, EM_SETSEL, 1, 3);  // two characters selected: two may come in
    SendMessage(e, WM_PASTE, 0, 0);
    // Replacing "bc" frees two of the five places, so "XY" goes in and the "Z" is cut off.
    EXPECT_EQ(GetWindowText(e), "aXYde");
    // The limit counts characters, not bytes.
    SetWindowText(e, "");
    type("ããããããã");
    // Five characters are kept although they take ten bytes.
    EXPECT_EQ(GetWindowText(e), "ããããã");
    // WM_SETTEXT is not limited.
    SetWindowText(e, "0123456789");
    EXPECT_EQ(GetWindowText(e), "0123456789");
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    // A limit of 0 reads back as a very large number and not as 0.
    EXPECT_GT(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 1000000);
}

// EN_CHANGE is sent when the text differs afterwards, not whenever an edit is tried. Each repeated
// total below marks an action that left the text as it was.
TEST_F(Edit, ChangeOnlyForRealChanges) {
    HWND e = make(0);
    SetWindowText(e, "abc");
    EXPECT_EQ(changes(), 1);
    SetWindowText(e, "abc");
    EXPECT_EQ(changes(), 1);
    EXPECT_EQ(sel(e), std::make_pair(DWORD{0}, DWORD{0}));  // a new text puts the caret first
    // Setting the text moved the caret to the start, so it is put behind "abc" before typing.
    SendMessage(e, EM_SETSEL, 3, 3);
    type("d");
    EXPECT_EQ(changes(), 2);
    SendMessage(e, EM_SETSEL, 0, 1);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("a"));  // the same text
    EXPECT_EQ(changes(), 2);
    keys({}, VK_END);
    keys({}, VK_DELETE);  // nothing after the end
    EXPECT_EQ(changes(), 2);
    keys({}, VK_BACK);
    EXPECT_EQ(changes(), 3);
    // Focus notifications.
    g_notes.clear();
    SetFocus(host);
    SetFocus(e);
    // Leaving and coming back are reported in that order. No pump is needed, since the box reports
    // while SetFocus runs.
    EXPECT_EQ(g_notes, (std::vector<WORD>{EN_KILLFOCUS, EN_SETFOCUS}));
}

// A subclass that swallows one message stops exactly the action that message carries.
WNDPROC g_edit_proc = nullptr;
// Swallows the keydown of Delete and the character "q" and hands everything else to the saved
// procedure. Delete acts on WM_KEYDOWN and typing on WM_CHAR, so each return stops one action and
// leaves the others working.
LRESULT CALLBACK_no_delete(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_KEYDOWN && w == static_cast<WPARAM>(VK_DELETE)) return 0;
    if (m == WM_CHAR && w == 'q') return 0;
    return CallWindowProc(g_edit_proc, h, m, w, l);
}

TEST_F(Edit, KeydownAndCharacterActionsAreSeparate) {
    HWND e = make(0);
    // SetWindowLong returns the procedure it replaces. That has to be stored before the next
    // message arrives, because the subclass calls through it.
    g_edit_proc = reinterpret_cast<WNDPROC>(SetWindowLong(e, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&CALLBACK_no_delete)));
    type("abc");
    keys({}, VK_HOME);
    keys({}, VK_DELETE);
    EXPECT_EQ(GetWindowText(e), "abc");
    type("q");
    EXPECT_EQ(GetWindowText(e), "abc");
    type("x");
    // "x" lands in front because Home still passed through the subclass and moved the caret there.
    EXPECT_EQ(GetWindowText(e), "xabc");
}

// The clicks aim at positions the box itself reports, so the test does not depend on glyph widths.
// In "alpha beta gamma" the words start at 0, 6 and 11.
TEST_F(Edit, MouseClickDragDoubleClickShiftClick) {
    HWND e = make(0, 300, 22);
    SetWindowText(e, "alpha beta gamma");
    POINT p5 = {0, 0};
    // Gives the client point where character ch starts, five pixels down so that it lies inside
    // the line. Callers add a pixel or two to x to hit the left part of the glyph, which puts the
    // caret before that character.
    auto at = [&](int ch) {
        LRESULT r = SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(ch), 0);
        return POINT{GET_X_LPARAM(r), GET_Y_LPARAM(r) + 5};
    };
    p5 = at(6);
    POINT s = t::screen_point(e, p5.x + 1, p5.y);
    t::click(s.x, s.y);
    t::pump();
    EXPECT_EQ(sel(e), std::make_pair(DWORD{6}, DWORD{6}));
    // Drag from "beta" to inside "gamma" (later than a double click would be).
    t::headless_display().advance(1000);
    POINT a = t::screen_point(e, at(6).x + 1, at(6).y), b = t::screen_point(e, at(13).x + 1, at(13).y);
    t::move_mouse(a.x, a.y);
    t::press(a.x, a.y);
    // The pointer goes through a point halfway, so the box sees movement with the button held and
    // not just a press and a release far apart.
    t::move_mouse((a.x + b.x) / 2, a.y);
    t::move_mouse(b.x, b.y);
    t::release(b.x, b.y);
    t::pump();
    EXPECT_EQ(sel(e), std::make_pair(DWORD{6}, DWORD{13}));
    // The box captures the mouse during a drag and must give it back on release, or later mouse
    // input would still go to it.
    EXPECT_EQ(GetCapture(), HWND{});
    // Shift+click extends from the anchor.
    t::headless_display().advance(1000);
    POINT c = t::screen_point(e, at(2).x + 1, at(2).y);
    t::key_down(VK_SHIFT);
    t::click(c.x, c.y);
    t::key_up(VK_SHIFT);
    t::pump();
    // The drag began at 6 and that end stays fixed, so a Shift+click at 2 turns the selection
    // around to 2 to 6.
    EXPECT_EQ(sel(e), std::make_pair(DWORD{2}, DWORD{6}));
    // A double click selects the word under the pointer.
    t::headless_display().advance(1000);
    POINT d = t::screen_point(e, at(12).x + 2, at(12).y);
    t::click(d.x, d.y);
    t::click(d.x, d.y);
    t::pump();
    // Character 12 lies in "gamma", which covers 11 to 16. The two clicks come with no clock time
    // between them, so they count as a double click.
    EXPECT_EQ(sel(e), std::make_pair(DWORD{11}, DWORD{16}));
}

// While the button is held outside the box, the selection has to keep growing by a timer, even
// though the mouse stays still.
TEST_F(Edit, DragPastTheEdgeScrollsOnTheClock) {
    HWND e = make(ES_AUTOHSCROLL, 80, 22);
    std::string text;
    for (int i = 0; i < 40; ++i) text += static_cast<char>('a' + i % 26);
    SetWindowText(e, text.c_str());
    t::pump();
    POINT a = t::screen_point(e, 3, 5);
    t::move_mouse(a.x, a.y);
    t::press(a.x, a.y);
    t::move_mouse(a.x + 200, a.y);  // beyond the right edge, button held
    t::pump();
    // What the move alone selected. The loop below sends no mouse input, so growth beyond this
    // comes from the clock.
    auto first = sel(e).second;
    for (int i = 0; i < 10; ++i) {
        t::headless_display().advance(100);
        t::pump();
    }
    auto later = sel(e).second;
    EXPECT_GT(later, first);
    t::release(a.x + 200, a.y);
    t::pump();
    EXPECT_EQ(GetCapture(), HWND{});
}

TEST_F(Edit, MultiLineWrapsAtWordsAndCountsVisualLines) {
    // The box is only 120 pixels wide, so the first paragraph needs several visual lines, and line
    // numbers in the messages count those and not paragraphs.
    HWND e = make(ES_MULTILINE, 120, 200);
    SetWindowText(e, "uma frase bastante comprida que precisa quebrar em linhas\r\nfim");
    LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
    EXPECT_GT(lines, 3);
    // Every wrapped line starts at a word: the character before it is a blank.
    for (LRESULT i = 1; i < lines; ++i) {
        // The text is plain ASCII, so the character position can index the string's bytes
        // directly.
        LRESULT start = SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0);
        std::string all = GetWindowText(e);
        // Stops before the next line reads at start - 1, which would lie outside the string for 0
        // or for the -1 that means no such line.
        ASSERT_GT(start, 0);
        char before = all[static_cast<std::size_t>(start) - 1];
        // A blank stands before a wrapped line, a line feed before one that follows a typed break.
        EXPECT_TRUE(before == ' ' || before == '\n') << "line " << i;
        EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0), i);
    }
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(lines), 0), -1);
    // The last line is "fim".
    LRESULT last = SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0);
    // EM_LINELENGTH takes a character position and not a line number, so the start of the last
    // line is passed.
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(last), 0), 3);
    // A horizontal scroll bar (or ES_AUTOHSCROLL) turns wrapping off.
    HWND flat = make(ES_MULTILINE | ES_AUTOHSCROLL, 120, 200);
    SetWindowText(flat, "uma frase bastante comprida que precisa quebrar em linhas\r\nfim");
    EXPECT_EQ(SendMessage(flat, EM_GETLINECOUNT, 0, 0), 2);
}

// Compares the box edited step by step with a second one of the same size given the final text at
// once. The same breaks must come out, whatever order the edits came in.
TEST_F(Edit, TypingIntoWrappedTextKeepsTheLayoutWhole) {
    // Edits in the middle re-lay only their lines; the result must equal a fresh layout.
    HWND e = make(ES_MULTILINE, 90, 200);
    HWND fresh = make(ES_MULTILINE, 90, 200);
    // Making the second box took the focus, so it has to come back or the typing would go to the
    // wrong one.
    SetFocus(e);
    type("um dois tres quatro");
    keys({}, VK_RETURN);
    type("cinco seis sete oito nove");
    SendMessage(e, EM_SETSEL, 3, 3);
    type("XXXXXXXX ");
    SendMessage(e, EM_SETSEL, 20, 25);
    // Backspace removes the five selected characters, then Enter splits the paragraph at that
    // point, so text is both joined and broken.
    keys({}, VK_BACK);
    keys({}, VK_RETURN);
    SetWindowText(fresh, GetWindowText(e).c_str());
    LRESULT n = SendMessage(e, EM_GETLINECOUNT, 0, 0);
    ASSERT_EQ(n, SendMessage(fresh, EM_GETLINECOUNT, 0, 0));
    for (LRESULT i = 0; i < n; ++i)
        EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0), SendMessage(fresh, EM_LINEINDEX, static_cast<WPARAM>(i), 0)) << i;
}

TEST_F(Edit, ManyEditsLayOutAsAFreshTextWould) {
    // Edits of every kind at every place (breaks typed and removed, words joined and split,
    // the last line emptied): after each, the lines equal those of the same text set anew.
    for (DWORD style : {DWORD{ES_MULTILINE}, DWORD{ES_MULTILINE | ES_AUTOHSCROLL}}) {
        HWND e = make(style, 100, 200);
        HWND fresh = make(style, 100, 200);
        SetWindowText(e, "alfa beta gama\r\ndelta\r\n\r\nepsilon zeta eta teta iota capa");
        const char* pieces[] = {"x", " ", "\r\n", "palavra comprida ", "\r\n\r\n", "", "ab cd ef gh ij kl"};
        // The seed is fixed, so a failing step number can be reproduced. The unsigned arithmetic
        // wraps on overflow, which the generator relies on.
        unsigned seed = 12345;
        for (int step = 0; step < 300; ++step) {
            seed = seed * 1103515245u + 12345u;
            std::string all = GetWindowText(e);
            DWORD n = static_cast<DWORD>(vb_len(all));
            // The remainder by n + 1 lets the position reach the end of the text as well as the
            // start. It can also fall between a CR and its LF.
            DWORD a = n ? (seed >> 8) % (n + 1) : 0;
            // About one step in four selects up to five characters, cut at the end of the text;
            // the others only insert. With an empty piece such a step is a plain deletion, or does
            // nothing when nothing is selected.
            DWORD b = std::min<DWORD>(n, a + ((seed >> 4) % 4 == 0 ? (seed >> 12) % 6 : 0));
            SendMessage(e, EM_SETSEL, a, b);
            const char* piece = pieces[(seed >> 20) % 7];
            SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(piece));
            SetWindowText(fresh, GetWindowText(e).c_str());
            LRESULT lines = SendMessage(e, EM_GETLINECOUNT, 0, 0);
            // Stops at the first difference, since later steps build on this text and would only
            // repeat the failure.
            ASSERT_EQ(lines, SendMessage(fresh, EM_GETLINECOUNT, 0, 0)) << "step " << step;
            for (LRESULT i = 0; i < lines; ++i)
                ASSERT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0),
                          SendMessage(fresh, EM_LINEINDEX, static_cast<WPARAM>(i), 0))
                    << "step " << step << " line " << i;
        }
        DestroyWindow(e);
        DestroyWindow(fresh);
    }
}

TEST_F(Edit, ScrollBarFollowsTheCaretWheelAndThumb) {
    HWND e = make(ES_MULTILINE | WS_VSCROLL, 150, 80);
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(e, SB_VERT, &si));
    EXPECT_EQ(si.nPos, 0);
    // Thirty lines each closed by Enter leave an empty one below, so the lines run from 0 to 30.
    for (int i = 0; i < 30; ++i) {
        type("linha " + std::to_string(i));
        keys({}, VK_RETURN);
    }
    si.fMask = SIF_ALL;
    GetScrollInfo(e, SB_VERT, &si);
    LRESULT first = SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0);
    EXPECT_EQ(si.nMax, 30);  // 31 lines: the last is empty
    EXPECT_GT(first, 20);
    EXPECT_EQ(si.nPos, first);
    EXPECT_EQ(static_cast<LRESULT>(first + si.nPage), 31);  // the caret's line is the last shown
    // The wheel: three lines a notch.
    RECT wr;
    GetWindowRect(e, &wr);
    t::wheel(wr.left + 20, wr.top + 20, WHEEL_DELTA);
    t::pump();
    // A positive wheel delta scrolls towards the top, so the first visible line drops by three.
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), first - 3);
    // The thumb, dragged to the top.
    si.fMask = SIF_ALL;
    // The wheel moved the position, so it is read again before the thumb's place is worked out.
    GetScrollInfo(e, SB_VERT, &si);
    RECT cr;
    GetClientRect(e, &cr);
    // The box has no border, so client and window share the left edge, and 8 pixels past the
    // client area is the middle of a 16-pixel bar.
    int bar_x = wr.left + cr.right + 8;
    // Find the thumb: between the arrows, where a press does not page.
    int track_top = wr.top + 16, track_bottom = wr.bottom - 16;
    // The thumb takes the page's share of the track but at least 8 pixels. For example, with a
    // page of 6 lines on this 48-pixel track and 31 lines it is 48 * 6 / 31 = 9 pixels.
    int thumb_len = std::max<int>(8, (track_bottom - track_top) * static_cast<int>(si.nPage) / (si.nMax + 1));
    // The thumb's free room is spread over the possible positions, whose highest is nMax - nPage +
    // 1. With a page of 6 that is 25, and there the thumb touches the lower arrow.
    int thumb_top = track_top + (track_bottom - track_top - thumb_len) * si.nPos / (si.nMax - static_cast<int>(si.nPage) + 1);
    int grab = thumb_top + thumb_len / 2;
    t::move_mouse(bar_x, grab);
    t::press(bar_x, grab);
    // The pointer goes 30 pixels past the top of the track, so the position has to stop at 0. It
    // is checked with the button still down, which shows that the text follows the drag and does
    // not wait for the release.
    t::move_mouse(bar_x, track_top - 30);
    t::pump();
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    t::release(bar_x, track_top - 30);
    t::pump();
    EXPECT_EQ(GetScrollPos(e, SB_VERT), 0);
}

// Draws the expected picture with the same font, colours and offset on a memory bitmap and
// compares it with the box pixel by pixel.
TEST_F(Edit, PaintsTextAsTextOutDoesWithSelectionAndCaret) {
    HWND e = make(0, 200, 20);
    SetWindowText(e, "Texto 123");
    t::pump();
    // The same text drawn by TextOut on white, one pixel in from the left.
    HDC mem = CreateCompatibleDC(HDC{});
    HBITMAP bmp = CreateCompatibleBitmap(GetDC(HWND{}), 200, 20);
    SelectObject(mem, bmp);
    RECT all{0, 0, 200, 20};
    FillRect(mem, &all, GetSysColorBrush(COLOR_WINDOW));
    SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(mem, TRANSPARENT);
    SetTextColor(mem, GetSysColor(COLOR_WINDOWTEXT));
    TextOut(mem, 1, 0, "Texto 123");
    int differ = 0, inked = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x) {
            COLORREF want = GetPixel(mem, x, y);
            COLORREF got = t::surface_pixel(e, x, y);
            if (want != GetSysColor(COLOR_WINDOW)) ++inked;
            // The caret (one inverted column at the end) is the only allowed difference.
            if (want != got) ++differ;
        }
    // Without enough inked pixels the comparison would also pass for two blank pictures.
    EXPECT_GT(inked, 40);
    EXPECT_LE(differ, 20);  // at most the caret's column
    // The DC goes first, because a bitmap still selected into a DC cannot be deleted.
    DeleteDC(mem);
    DeleteObject(bmp);
    // Selected text stands on the highlight colour.
    SendMessage(e, EM_SETSEL, 0, 5);
    t::pump();
    int hl = 0;
    // Looks along the second pixel row under the first letters, where mostly background shows;
    // glyph pixels there are not counted, so the check asks for more than 10 of 19.
    for (int x = 1; x < 20; ++x) hl += t::surface_pixel(e, x, 1) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_GT(hl, 10);
    // Without focus the selection is hidden.
    SetFocus(host);
    t::pump();
    hl = 0;
    for (int x = 1; x < 20; ++x) hl += t::surface_pixel(e, x, 1) == GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(hl, 0);
}

TEST_F(Edit, CaretBlinksOnTheClockAndHidesWithoutFocus) {
    HWND e = make(0, 100, 20);
    t::pump();
    // In an empty left-aligned box the caret stands in column 1, so one pixel there tells whether
    // it is shown.
    auto caret_dark = [&] { return t::surface_pixel(e, 1, 8) != GetSysColor(COLOR_WINDOW); };
    EXPECT_TRUE(caret_dark());
    // A step of 600 has to flip the caret once: shown at first, gone after one step, back after
    // two. Losing the focus must then hide it while it is in its shown phase.
    t::headless_display().advance(600);
    t::pump();
    EXPECT_FALSE(caret_dark());
    t::headless_display().advance(600);
    t::pump();
    EXPECT_TRUE(caret_dark());
    SetFocus(host);
    t::pump();
    EXPECT_FALSE(caret_dark());
}

// Samples a pixel far to the right of the single letter, so it reads the background. Both disabled
// and read-only boxes take the button-face colour, and each state has to be undone before the next
// is tested.
TEST_F(Edit, DisabledAndReadOnlyLooks) {
    HWND e = make(0, 100, 20);
    SetWindowText(e, "x");
    SetFocus(host);
    EnableWindow(e, FALSE);
    t::pump();
    EXPECT_EQ(t::surface_pixel(e, 90, 10), GetSysColor(COLOR_3DFACE));
    EnableWindow(e, TRUE);
    SendMessage(e, EM_SETREADONLY, TRUE, 0);
    t::pump();
    EXPECT_EQ(t::surface_pixel(e, 90, 10), GetSysColor(COLOR_3DFACE));
    // The message also changes the style bit, so a caller that reads the style sees the current
    // state.
    EXPECT_TRUE(GetWindowLong(e, GWL_STYLE) & ES_READONLY);
    SendMessage(e, EM_SETREADONLY, FALSE, 0);
    t::pump();
    EXPECT_EQ(t::surface_pixel(e, 90, 10), GetSysColor(COLOR_WINDOW));
}

TEST_F(Edit, OneLineScrollsSidewaysToTheCaret) {
    HWND e = make(ES_AUTOHSCROLL, 60, 20);
    type("uma linha mais larga que a caixa");
    // Position 31 stands before the last of the text's 32 letters. Lying between 0 and 60 means
    // that the text has moved left to keep the caret's end in view.
    LRESULT end = SendMessage(e, EM_POSFROMCHAR, 31, 0);
    EXPECT_LT(GET_X_LPARAM(end), 60);
    EXPECT_GT(GET_X_LPARAM(end), 0);
    keys({}, VK_HOME);
    LRESULT home = SendMessage(e, EM_POSFROMCHAR, 0, 0);
    EXPECT_EQ(GET_X_LPARAM(home), 1);
    // Without ES_AUTOHSCROLL the box takes only what fits.
    HWND fixed = make(0, 60, 20);
    type("uma linha mais larga que a caixa");
    std::string got = GetWindowText(fixed);
    // Typing stops at the box's width and not at a character limit, so the exact length depends on
    // the font and only bounds are checked.
    EXPECT_LT(got.size(), 31u);
    EXPECT_FALSE(got.empty());
}

// The three boxes differ only in alignment, so the start of the same text must lie further right
// from left to centred to right. The right-aligned text ends within three pixels of the 100-pixel
// edge.
TEST_F(Edit, RightAndCentredText) {
    HWND r = make(ES_RIGHT, 100, 20, "ab");
    HWND c = make(ES_CENTER, 100, 20, "ab");
    HWND l = make(0, 100, 20, "ab");
    int xr = GET_X_LPARAM(SendMessage(r, EM_POSFROMCHAR, 0, 0));
    int xc = GET_X_LPARAM(SendMessage(c, EM_POSFROMCHAR, 0, 0));
    int xl = GET_X_LPARAM(SendMessage(l, EM_POSFROMCHAR, 0, 0));
    EXPECT_EQ(xl, 1);
    EXPECT_GT(xc, 30);
    EXPECT_GT(xr, xc);
    int end_r = GET_X_LPARAM(SendMessage(r, EM_POSFROMCHAR, 2, 0));
    EXPECT_LE(end_r, 99);
    EXPECT_GE(end_r, 97);
}

// ---- the standard scroll bars ----------------------------------------------------------

std::vector<std::pair<UINT, WPARAM>> g_bar_log;
// Raised only around the call under test. The WM_SIZE of a normal creation would otherwise destroy
// the window at once.
bool g_destroy_on_size = false;
// Acts as a window that scrolls by the standard codes: it logs the message, works out the new
// position from the current scroll info and sets it. SetScrollPos clamps the value, so pos may run
// past either end here.
LRESULT CALLBACK_scrolled(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_VSCROLL || m == WM_HSCROLL) {
        g_bar_log.push_back({m, w});
        int bar = m == WM_VSCROLL ? SB_VERT : SB_HORZ;
        SCROLLINFO si;
        si.fMask = SIF_ALL;
        GetScrollInfo(h, bar, &si);
        int pos = si.nPos;
        switch (LOWORD(w)) {
        case SB_LINEUP: pos -= 1; break;
        case SB_LINEDOWN: pos += 1; break;
        case SB_PAGEUP: pos -= static_cast<int>(si.nPage); break;
        case SB_PAGEDOWN: pos += static_cast<int>(si.nPage); break;
        case SB_THUMBTRACK: pos = si.nTrackPos; break;
        // The end of a drag and SB_ENDSCROLL change nothing, so the position stays where the last
        // tracking message put it.
        default: break;
        }
        SetScrollPos(h, bar, pos, TRUE);
        return 0;
    }
    if (m == WM_SIZE && g_destroy_on_size) {
        DestroyWindow(h);
        // Returns without the default procedure, since the handle no longer names a window.
        return 0;
    }
    // Stores lParam where scroll messages store wParam, so that a test can read the new client
    // width from the low word.
    if (m == WM_SIZE) g_bar_log.push_back({m, static_cast<WPARAM>(l)});
    return DefWindowProc(h, m, w, l);
}

// Gives each test a 200 by 200 window at (100, 100) with a vertical bar of range 0 to 99 and page
// 10, so its highest position is 99 - 10 + 1 = 90.
class ScrollBars : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        g_bar_log.clear();
        static bool registered = false;
        if (!registered) {
            registered = true;
            WNDCLASS wc;
            wc.lpfnWndProc = CALLBACK_scrolled;
            wc.lpszClassName = "Scrolled";
            wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
            ASSERT_NE(RegisterClass(&wc), 0);
        }
        w = CreateWindowEx(0, "Scrolled", "", WS_POPUP | WS_VISIBLE | WS_VSCROLL, 100, 100, 200, 200, HWND{}, HMENU{},
                           HINSTANCE{}, nullptr);
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = 99;
        si.nPage = 10;
        si.nPos = 0;
        SetScrollInfo(w, SB_VERT, &si, TRUE);
        t::pump();
        // Creation and the first scroll info may log size messages, so the log starts empty for
        // the test itself.
        g_bar_log.clear();
    }
    void TearDown() override { t::reset_window_manager(); }
    // Leaves out the WM_SIZE entries and keeps the low words, the SB_ codes, in the order they
    // came.
    std::vector<int> codes() const {
        std::vector<int> r;
        for (auto& [m, wp] : g_bar_log)
            if (m == WM_VSCROLL || m == WM_HSCROLL) r.push_back(LOWORD(wp));
        return r;
    }
    HWND w;
};

TEST_F(ScrollBars, ValuesAreClampedAndReadBack) {
    RECT cr;
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    // SetScrollPos returns the position before the call, not the clamped new one.
    EXPECT_EQ(SetScrollPos(w, SB_VERT, 500, TRUE), 0);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 90);  // max - page + 1
    SCROLLINFO si;
    si.fMask = SIF_PAGE;
    si.nPage = 1000;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    si.fMask = SIF_ALL;
    GetScrollInfo(w, SB_VERT, &si);
    // The page is cut to the 100 values of the range. That leaves 99 - 100 + 1 = 0 as the only
    // position, so the old 90 falls back to 0.
    EXPECT_EQ(si.nPage, 100u);
    EXPECT_EQ(si.nPos, 0);
    // Starts from values outside the range, so the checks prove that both were written.
    int lo = -1, hi = -1;
    EXPECT_TRUE(GetScrollRange(w, SB_VERT, &lo, &hi));
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 99);
    // The page covers the range: the bar went away and the client grew (WM_SIZE told).
    EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.right, 200);
    ASSERT_FALSE(g_bar_log.empty());
    EXPECT_EQ(g_bar_log.back().first, static_cast<UINT>(WM_SIZE));
    EXPECT_EQ(LOWORD(g_bar_log.back().second), 200);
    // With SIF_DISABLENOSCROLL it stays, disabled; a range that needs it enables it again.
    ShowScrollBar(w, SB_VERT, TRUE);
    si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
    si.nPage = 1000;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    si.fMask = SIF_PAGE;
    si.nPage = 10;
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    // A window without the bar shows one when a range that needs it is set.
    SetScrollRange(w, SB_HORZ, 0, 50, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_HSCROLL);
    GetClientRect(w, &cr);
    EXPECT_EQ(cr.bottom, 200 - GetSystemMetrics(SM_CYHSCROLL));
}

// A window may close itself while its bar comes or goes (a form unloaded from a paint event
// the new size raised): setting the range returns the position it set and touches nothing of
// the window afterwards.
TEST_F(ScrollBars, AWindowClosedByTheResizeItsBarMadeIsLeftAlone) {
    // A page of 1000 covers the range and removes the bar SetUp made; a page of 10 gives a bar to
    // a window without one. Both resize the client area and so reach the handler that destroys the
    // window.
    for (UINT page : {1000u, 10u}) {
        SCOPED_TRACE(page);
        if (page == 10u) {
            w = CreateWindowEx(0, "Scrolled", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 200, HWND{}, HMENU{},
                               HINSTANCE{}, nullptr);
            ASSERT_TRUE(IsWindow(w));
        }
        g_destroy_on_size = true;
        SCROLLINFO si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMin = 0;
        si.nMax = 99;
        si.nPage = page;
        si.nPos = 5;
        // The result is the clamped position: a page of 10 allows the 5 that was asked for, while
        // the oversized page leaves only 0.
        EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), page == 10u ? 5 : 0);
        g_destroy_on_size = false;
        EXPECT_FALSE(IsWindow(w));
        si.fMask = SIF_ALL;
        EXPECT_FALSE(GetScrollInfo(w, SB_VERT, &si));
    }
}

// Holds the down arrow while the clock advances by hand, so the repeats do not depend on how fast
// the test runs.
TEST_F(ScrollBars, HitTestAndArrowsRepeatOnTheClock) {
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(100 + 190, 100 + 100)), HTVSCROLL);
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(100 + 100, 100 + 100)), HTCLIENT);
    // Eight pixels above the window's lower edge is the middle of the 16-pixel arrow button.
    int x = 100 + 192, y = 100 + 200 - 8;  // the down arrow
    t::move_mouse(x, y);
    t::press(x, y);
    t::pump();
    EXPECT_EQ(codes(), (std::vector<int>{SB_LINEDOWN}));
    t::headless_display().advance(150);
    t::pump();
    EXPECT_EQ(codes().size(), 1u);  // the first repeat waits longer
    for (int i = 0; i < 4; ++i) {
        t::headless_display().advance(60);
        t::pump();
    }
    // The press gives one code at once, and the 390 ms of holding must add at least three repeats.
    EXPECT_GE(codes().size(), 4u);
    size_t held = codes().size();
    t::release(x, y);
    t::pump();
    EXPECT_EQ(codes().back(), SB_ENDSCROLL);
    // Each SB_LINEDOWN moves the position by one from 0, so the codes counted before the release
    // equal the final position.
    EXPECT_EQ(GetScrollPos(w, SB_VERT), static_cast<int>(held));
    EXPECT_EQ(GetCapture(), HWND{});
    // Disabled arrows take no press.
    g_bar_log.clear();
    EnableScrollBar(w, SB_VERT, ESB_DISABLE_DOWN);
    t::headless_display().advance(1000);
    t::click(x, y);
    t::pump();
    EXPECT_TRUE(codes().empty());
}

TEST_F(ScrollBars, PageClicksAndThumbDrag) {
    int x = 100 + 192;
    // Below the thumb: a page down.
    t::click(x, 100 + 150);
    t::pump();
    EXPECT_EQ(codes(), (std::vector<int>{SB_PAGEDOWN, SB_ENDSCROLL}));
    EXPECT_EQ(GetScrollPos(w, SB_VERT), 10);
    g_bar_log.clear();
    // The thumb, from where it is now, dragged down by 50 pixels.
    int track = 200 - 32;
    // Works the thumb out as the bar does: 168 * 10 / 100 = 16 pixels long. At position 10 of 90
    // its top is 100 + 16 + 152 * 10 / 90 = 132, so the drag grabs it at 140.
    int thumb_len = std::max(8, track * 10 / 100);
    int thumb_top = 100 + 16 + (track - thumb_len) * 10 / 90;
    int y0 = thumb_top + thumb_len / 2;
    // Enough time passes that this press is not taken as the second half of a double click.
    t::headless_display().advance(1000);
    t::move_mouse(x, y0);
    t::press(x, y0);
    t::move_mouse(x, y0 + 50);
    t::release(x, y0 + 50);
    t::pump();
    auto c = codes();
    ASSERT_GE(c.size(), 3u);
    // Only the last three codes are fixed, as the number of tracking messages before them may
    // vary.
    EXPECT_EQ(c[c.size() - 3], SB_THUMBTRACK);
    EXPECT_EQ(c[c.size() - 2], SB_THUMBPOSITION);
    EXPECT_EQ(c.back(), SB_ENDSCROLL);
    int room = track - thumb_len;
    int off = room * 10 / 90 + 50;
    // Turns the thumb's offset back into a position, rounding to the nearest pixel step: 16 + 50 =
    // 66 of 152 gives (66 * 90 + 76) / 152 = 39.
    int expect = (off * 90 + room / 2) / room;
    EXPECT_EQ(GetScrollPos(w, SB_VERT), expect);
}

TEST_F(ScrollBars, DrawnInTheSystemLook) {
    t::pump();
    // The arrow buttons' face and the glyph's dark pixels; the shaft's halftone.
    EXPECT_EQ(t::surface_pixel(w, 192, 3), GetSysColor(COLOR_3DFACE));
    int dark = 0;
    // Scans the 16 by 16 square of the up arrow, at the window's top right corner.
    for (int y = 0; y < 16; ++y)
        for (int x = 184; x < 200; ++x) dark += t::surface_pixel(w, x, y) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_GE(dark, 10);  // the up arrow's triangle (and its dark edge)
    // Two neighbouring pixels of the shaft, well below the thumb at the top. The halftone
    // alternates two colours, so they must differ and one of them must be the highlight colour.
    COLORREF a = t::surface_pixel(w, 190, 150), b = t::surface_pixel(w, 191, 150);
    EXPECT_NE(a, b);
    EXPECT_TRUE(a == GetSysColor(COLOR_3DHIGHLIGHT) || b == GetSysColor(COLOR_3DHIGHLIGHT));
}

}  // namespace

// The font dialog: the front (record, hook, way, checks) and our own window with its three
// lists, the effects and the sample.
#include "platform/system/font_dialog.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string_view>

#include "platform/gdi/font_match.h"
#include "platform/gdi/user_drawing.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/dialog_modal.h"
#include "platform/system/dialog_parts.h"
#include "platform/user/edit.h"
#include "platform/user/scrollbar.h"

namespace win {

namespace {

using font_detail::FaceStyle;
using Focus = FontDialogFocus;

// Folds byte by byte for comparing and sorting names. The cast to unsigned char is needed because
// tolower is undefined for negative values, which bytes of accented letters can be.
std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The Windows names the screens give their fonts; each is listed when the configuration
// maps it to a font that is installed.
constexpr const char* windows_names[] = {"Arial", "Courier New", "Microsoft Sans Serif", "MS Sans Serif",
                                         "Segoe UI", "Tahoma", "Times New Roman", "Verdana"};

constexpr int standard_sizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Weights are expected in whole hundreds, as create() rounds the request's weight. Weight 400 and
// values without a case of their own read "Normal".
std::string weight_name(int weight) {
    switch (weight) {
    case 100: return "Fino";
    case 200: return "Extraleve";
    case 300: return "Leve";
    case 500: return "Médio";
    case 600: return "Seminegrito";
    case 700: return "Negrito";
    case 800: return "Extranegrito";
    case 900: return "Preto";
    default: return "Normal";
    }
}

// Regular italic is shown as "Itálico" alone, while weight 700 with italic gives "Negrito
// Itálico".
std::string style_name(const FaceStyle& s) {
    if (s.weight == 400 && s.italic) return "Itálico";
    return weight_name(s.weight) + (s.italic ? " Itálico" : "");
}

// The family's faces, and the four that the text drawing makes from them where missing.
std::vector<FaceStyle> styles_of(const std::string& family, const FaceStyle& also) {
    // `also` is the style now chosen. Adding it when the family lacks it guarantees that
    // fill_styles finds it in the result. An empty family name skips the lookup and still gets the
    // four basic styles.
    std::vector<FaceStyle> out = family.empty() ? std::vector<FaceStyle>{} : font_detail::family_styles(family);
    for (const FaceStyle& s : {FaceStyle{400, false}, FaceStyle{400, true}, FaceStyle{700, false}, FaceStyle{700, true}, also})
        if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    // Orders by weight, with upright before italic: 400, 400 italic, 700, 700 italic.
    std::sort(out.begin(), out.end(),
              [](const FaceStyle& a, const FaceStyle& b) { return a.weight != b.weight ? a.weight < b.weight : !a.italic && b.italic; });
    return out;
}

// Tenths of a point as the dialog shows them ("12", "9,8").
std::string size_text(int tenths) {
    // 120 tenths gives "12" and 98 gives "9,8". A size of zero, meaning none was given, leaves the
    // box empty.
    if (tenths <= 0) return {};
    std::string s = std::to_string(tenths / 10);
    if (tenths % 10) s += "," + std::to_string(tenths % 10);
    return s;
}

// A size typed ("10", "10,5", "10.5"), in tenths; nullopt when it is no size.
std::optional<int> parse_size(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return std::nullopt;
    // For "10,5" whole becomes 10, the comma sets point, and scale drops to 0.1 before the 5 is
    // added, so frac is 0.5 and the result is 105 tenths.
    double whole = 0, frac = 0, scale = 1;
    bool point = false, digits = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) frac += (c - '0') * (scale /= 10);
            else whole = whole * 10 + (c - '0');
            // Checked after each digit, so a long run of digits is refused early and the tenths
            // fit an int.
            if (whole > 10000) return std::nullopt;
        } else if ((c == ',' || c == '.') && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    // A lone comma or point passes the loop without giving a number.
    if (!digits) return std::nullopt;
    // Rounds to the nearest tenth: "9,76" gives 98. "0,04" rounds to 0 and is refused like a typed
    // zero.
    const long tenths = std::lround((whole + frac) * 10);
    if (tenths <= 0) return std::nullopt;
    return int(tenths);
}

// Returns the index of the first entry equal without regard to ASCII case, or -1. Callers store
// the -1 as "no row selected".
int find_folded(const std::vector<std::string>& list, const std::string& name) {
    const std::string f = fold(name);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (fold(list[i]) == f) return int(i);
    return -1;
}

int find_prefix(const std::vector<std::string>& list, const std::string& typed) {
    // Every name starts with the empty text, so without this test an emptied box would select the
    // first family.
    if (typed.empty()) return -1;
    const std::string f = fold(typed);
    for (std::size_t i = 0; i < list.size(); ++i)
        if (fold(list[i]).starts_with(f)) return int(i);
    return -1;
}

FontDialogHook& hook() {
    static FontDialogHook h;
    return h;
}

// Why a font cannot be taken, or empty.
std::string refusal(const FontDialogRequest& r, const std::string& face, std::optional<int> tenths) {
    // The first reason found is the one shown, in the order face, existence, size. Without
    // CF_FORCEFONTEXIST a face that is not in the list is accepted as typed. finish() and the hook
    // path of ChooseFont share these checks, so both obey the same limits.
    if (face.empty()) return "Escolha uma fonte.";
    if ((r.flags & CF_FORCEFONTEXIST) && find_folded(r.families, face) < 0)
        return "Não existe fonte com o nome \"" + face + "\".";
    if (!tenths) return "O tamanho deve ser um número.";
    // The limits are in whole points and the size is in tenths, so a minimum of 8 is compared as
    // 80. Both ends are allowed.
    if ((r.flags & CF_LIMITSIZE) && (*tenths < r.size_min * 10 || *tenths > r.size_max * 10))
        return "O tamanho deve estar entre " + std::to_string(r.size_min) + " e " + std::to_string(r.size_max) + " pontos.";
    return {};
}

// ---- the window ---------------------------------------------------------------------------------

constexpr int client_w = 450, client_h = 340, margin = 10, box_h = 22, button_h = 24;
// The same style goes to dialog_place and to CreateWindowEx, so the window rectangle worked out
// for the client size fits the frame really made. It has no WS_VISIBLE: run_own shows the window
// once it is filled.
constexpr DWORD dialog_style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr UINT_PTR face_id = 301, size_id = 302;
constexpr const char* list_class = "PeliskFontDialogList";
constexpr const char* sample_text = "AaBbYyZz";
constexpr COLORREF message_color = RGB(160, 0, 0);

// The values index Layout::lists and Dialog::lists, and create() casts its loop counter to this
// type, so order and numbering must stay in step with both arrays.
enum ListId { family_list, style_list, size_list };

// Rectangles in client coordinates. Those of the boxes and lists are outer frames: paint() draws
// the sunken edge on them and create() puts the child windows a few pixels inside.
struct Layout {
    RECT labels[3]{}, face_box{}, size_box{}, lists[3]{};
    RECT effects{}, strikeout{}, underline{}, color_label{};
    std::vector<RECT> colors;
    RECT sample_group{}, sample{}, message{}, ok{}, cancel{};
};

Layout make_layout() {
    Layout l;
    l.labels[0] = RECT{margin, margin, 190, margin + 16};
    l.labels[1] = RECT{200, margin, 330, margin + 16};
    l.labels[2] = RECT{340, margin, client_w - margin, margin + 16};
    // y is 28, so the boxes span 28 to 50 and the lists below them start at 52. The style column
    // has no box, and its list starts at 28.
    const int y = margin + 18;
    l.face_box = RECT{margin, y, 190, y + box_h};
    l.size_box = RECT{340, y, client_w - margin, y + box_h};
    l.lists[family_list] = RECT{margin, y + box_h + 2, 190, 196};
    l.lists[style_list] = RECT{200, y, 330, 196};
    l.lists[size_list] = RECT{340, y + box_h + 2, client_w - margin, 196};
    l.effects = RECT{margin, 206, 190, client_h - margin};
    l.strikeout = RECT{margin + 10, 226, 180, 246};
    l.underline = RECT{margin + 10, 250, 180, 270};
    l.color_label = RECT{margin + 10, 274, 180, 290};
    // Two rows of eight swatches, each step 20 across and 18 down: index 9 lands at x 40, y 310.
    // The count must cover font_dialog_colors(), because paint() uses one index for both.
    for (int i = 0; i < 16; ++i) {
        const int x = margin + 10 + (i % 8) * 20, yy = 292 + (i / 8) * 18;
        l.colors.push_back(RECT{x, yy, x + 18, yy + 16});
    }
    l.sample_group = RECT{200, 206, client_w - margin, 280};
    l.sample = RECT{206, 224, client_w - margin - 6, 274};
    l.message = RECT{200, 282, client_w - margin, 298};
    // The buttons are laid out from the right edge: Cancel spans 350 to 440 and OK, 8 pixels
    // before it, 252 to 342.
    const int yb = client_h - margin - button_h;
    l.cancel = RECT{client_w - margin - 90, yb, client_w - margin, yb + button_h};
    l.ok = RECT{l.cancel.left - 8 - 90, yb, l.cancel.left - 8, yb + button_h};
    return l;
}

struct Dialog;

// One list window's rows, with the selected row (-1 for none) and the first row in view. The two
// are independent, so scrolling leaves the selection alone.
struct List {
    Dialog* d = nullptr;
    ListId id = family_list;
    HWND hwnd;
    std::vector<std::string> items;
    int sel = -1, top = 0;
};

// The whole state of one open dialog. It lives on run_own's stack and the windows only point at
// it, so destroy() must cut those links before it goes out of scope.
struct Dialog {
    FontDialogRequest req;
    HWND hwnd, face_box, size_box;
    // The edit control's own procedure and the one put in front of it; destroy() needs both to
    // undo the change.
    WNDPROC box_proc = nullptr, box_sub = nullptr;
    List lists[3];
    HFONT font, sample_font;
    int row_h = 18;
    Layout l = make_layout();
    std::vector<FaceStyle> styles;
    FaceStyle style{400, false};
    bool underline = false, strikeout = false;
    COLORREF color = 0;
    bool effects = false;
    Focus focus = Focus::Face;
    std::string message;
    int color_cursor = 0;
    // True while set_box writes, so that the EN_CHANGE it causes is not taken for typing.
    bool syncing = false;
    // The button held down, as the int value of its Focus, or -1.
    int pressed = -1;
    // Polled by the modal loop in run_own; setting it is what ends the dialog.
    bool done = false;
    FontDialogAnswer answer;
};

Dialog* dialog_of(HWND h) { return detail::window_state<Dialog>(h); }

void invalidate(Dialog& d) { InvalidateRect(d.hwnd, nullptr, FALSE); }

int visible_rows(const List& l) {
    RECT rc;
    GetClientRect(l.hwnd, &rc);
    // Counts whole rows only: a list 140 pixels high with 18-pixel rows shows 7. The floor of 1
    // keeps paging and scrolling meaningful in a very low window.
    return std::max(1, int(rc.bottom) / l.d->row_h);
}

void update_scroll(List& l) {
    const int rows = visible_rows(l), count = int(l.items.size());
    // Keeps the last page full: with 16 items and 7 rows, top goes no higher than 9. Must run
    // after any change to items or top.
    l.top = std::clamp(l.top, 0, std::max(0, count - rows));
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    // nMax is the last index, not the count. With a maximum of 15 and a page of 7 the scroll bar
    // also stops at 9, in agreement with the clamp above.
    si.nMax = std::max(0, count - 1);
    si.nPage = UINT(rows);
    si.nPos = l.top;
    SetScrollInfo(l.hwnd, SB_VERT, &si, TRUE);
    InvalidateRect(l.hwnd, nullptr, FALSE);
}

// Scrolls by the least that brings the row into view: with 7 rows and top at 0, row 10 moves top
// to 4. A row of -1 only refreshes the scroll bar and repaints.
void show_row(List& l, int i) {
    if (i >= 0) {
        const int rows = visible_rows(l);
        if (i < l.top) l.top = i;
        else if (i >= l.top + rows) l.top = i - rows + 1;
    }
    update_scroll(l);
}

// Writes a box on the dialog's behalf. Without the flag the change would come back through
// WM_COMMAND, clear the message and choose again from the text. Selecting everything lets the next
// key typed replace it.
void set_box(Dialog& d, HWND box, const std::string& text) {
    d.syncing = true;
    SetWindowText(box, text.c_str());
    SendMessage(box, EM_SETSEL, 0, -1);
    d.syncing = false;
}

void say(Dialog& d, std::string text) {
    if (d.message == text) return;
    d.message = std::move(text);
    InvalidateRect(d.hwnd, &d.l.message, FALSE);
}

// The font the sample is drawn in.
void remake_sample(Dialog& d) {
    // Called after any change to face, style, size, strikeout or underline. It reads the text of
    // the boxes and not the list selection, so a size or face missing from the lists shows too.
    // 120 tenths make 16 pixels at 96 dots per inch, and text that is no size gives 13.
    if (d.sample_font) DeleteObject(d.sample_font);
    const std::optional<int> tenths = parse_size(GetWindowText(d.size_box));
    // The sample stays readable inside its box whatever size is typed.
    const int px = std::clamp(tenths ? int(std::lround(*tenths * 96.0 / 720)) : 13, 6, 40);
    const std::string face = GetWindowText(d.face_box);
    // The negative height asks for character height without internal leading, as ChooseFont does
    // when it fills the record.
    d.sample_font = CreateFont(-px, 0, 0, 0, d.style.weight, d.style.italic, d.underline, d.strikeout, DEFAULT_CHARSET, 0, 0, 0, 0, face.c_str());
    InvalidateRect(d.hwnd, &d.l.sample, FALSE);
}

void fill_styles(Dialog& d) {
    // The style chosen earlier is passed along, so it survives a change of family even when the
    // new family has no such face of its own.
    d.styles = styles_of(GetWindowText(d.face_box), d.style);
    List& l = d.lists[style_list];
    l.items.clear();
    for (const FaceStyle& s : d.styles) l.items.push_back(style_name(s));
    // Always a valid row, since styles_of put d.style in the vector. d.styles and the list's items
    // run in parallel, and style_chosen relies on that.
    l.sel = int(std::find(d.styles.begin(), d.styles.end(), d.style) - d.styles.begin());
    show_row(l, l.sel);
}

// A family taken from the list (or typed): the styles follow.
void family_chosen(Dialog& d, int i, bool write_box) {
    // With write_box false the text in the box is left alone, which typing needs; otherwise each
    // key would be replaced by a full name. An index of -1 clears the selection but still rebuilds
    // styles and sample from the text.
    List& l = d.lists[family_list];
    l.sel = i;
    show_row(l, i);
    if (write_box && i >= 0) set_box(d, d.face_box, l.items[std::size_t(i)]);
    fill_styles(d);
    remake_sample(d);
}

void style_chosen(Dialog& d, int i) {
    List& l = d.lists[style_list];
    // The bound is taken from d.styles because that is what is indexed; the items hold only the
    // names.
    if (i < 0 || i >= int(d.styles.size())) return;
    l.sel = i;
    d.style = d.styles[std::size_t(i)];
    show_row(l, i);
    remake_sample(d);
}

// The selection is only for show: finish() takes the size from the box, so a size that is not
// listed, with index -1, remains valid.
void size_chosen(Dialog& d, int i, bool write_box) {
    List& l = d.lists[size_list];
    l.sel = i;
    show_row(l, i);
    if (write_box && i >= 0) set_box(d, d.size_box, l.items[std::size_t(i)]);
    remake_sample(d);
}

void finish(Dialog& d, bool ok) {
    // The first outcome stands; a later Enter, click or close before the loop notices changes
    // nothing.
    if (d.done) return;
    if (!ok) {
        d.done = true;
        d.answer = FontDialogAnswer{};
        return;
    }
    std::string face = GetWindowText(d.face_box);
    while (!face.empty() && face.back() == ' ') face.pop_back();
    while (!face.empty() && face.front() == ' ') face.erase(0, 1);
    const std::optional<int> tenths = parse_size(GetWindowText(d.size_box));
    // A refusal leaves done unset, so the dialog stays open with the reason shown, and nothing has
    // been written to the answer.
    if (std::string why = refusal(d.req, face, tenths); !why.empty()) {
        say(d, std::move(why));
        return;
    }
    // Takes the list's spelling, so a typed "arial" is returned as "Arial" when that is the name
    // listed.
    if (const int i = find_folded(d.req.families, face); i >= 0) face = d.req.families[std::size_t(i)];
    d.done = true;
    d.answer.accepted = true;
    d.answer.face = face;
    d.answer.point_size = *tenths;
    d.answer.weight = d.style.weight;
    d.answer.italic = d.style.italic;
    d.answer.underline = d.underline;
    d.answer.strikeout = d.strikeout;
    // Without CF_EFFECTS the caller's colour goes back unchanged. Underline and strikeout also
    // keep the request's values, since toggle() does nothing then.
    d.answer.color = d.effects ? d.color : d.req.color;
}

// Only the two boxes and the style list take the keyboard as windows of their own. Checks, colours
// and buttons are drawn by the dialog, so the dialog window gets the keyboard and d.focus tells
// which part has it. The full repaint moves the focus mark and the default button's look.
void focus_on(Dialog& d, Focus f) {
    d.focus = f;
    if (f == Focus::Face || f == Focus::Size) {
        const HWND box = f == Focus::Face ? d.face_box : d.size_box;
        SetFocus(box);
        SendMessage(box, EM_SETSEL, 0, -1);
    } else if (f == Focus::Style) {
        SetFocus(d.lists[style_list].hwnd);
    } else {
        SetFocus(d.hwnd);
    }
    invalidate(d);
}

std::vector<Focus> tab_order(const Dialog& d) {
    std::vector<Focus> order{Focus::Face, Focus::Style, Focus::Size};
    // The effect parts are left out when the caller did not ask for effects, so Tab does not stop
    // on disabled parts.
    if (d.effects) order.insert(order.end(), {Focus::Strikeout, Focus::Underline, Focus::Color});
    order.insert(order.end(), {Focus::Ok, Focus::Cancel});
    return order;
}

void tab(Dialog& d, bool back) {
    const std::vector<Focus> order = tab_order(d);
    const auto it = std::find(order.begin(), order.end(), d.focus);
    int i = it == order.end() ? 0 : int(it - order.begin());
    // Adding the size keeps the remainder from going negative: with eight stops, going back from 0
    // gives 7, Cancel. A focus that is not in the order counts as the first stop.
    i = (i + (back ? -1 : 1) + int(order.size())) % int(order.size());
    focus_on(d, order[std::size_t(i)]);
}

void toggle(Dialog& d, Focus f) {
    if (!d.effects) return;
    if (f == Focus::Strikeout) d.strikeout = !d.strikeout;
    if (f == Focus::Underline) d.underline = !d.underline;
    remake_sample(d);
    invalidate(d);
}

void pick_color(Dialog& d, int i) {
    const auto& colors = font_dialog_colors();
    if (!d.effects || i < 0 || i >= int(colors.size())) return;
    // The cursor follows the choice, so the arrows go on from the colour last clicked. The sample
    // font need not be made again, as the colour is applied when painting.
    d.color_cursor = i;
    d.color = colors[std::size_t(i)];
    invalidate(d);
}

// The arrows in a list: a new row, taken.
void list_move(Dialog& d, ListId id, int vk) {
    List& l = d.lists[id];
    const int count = int(l.items.size());
    if (!count) return;
    const int rows = visible_rows(l);
    // With no row selected, Up, Down and Home all take row 0. Paging moves by one row less than
    // the view: with 7 rows, Page Down goes from row 3 to row 9, and one row stays in common.
    int to = l.sel;
    switch (vk) {
    case VK_UP: to = to < 0 ? 0 : std::max(0, to - 1); break;
    case VK_DOWN: to = to < 0 ? 0 : std::min(count - 1, to + 1); break;
    case VK_PRIOR: to = std::max(0, (to < 0 ? 0 : to) - rows + 1); break;
    case VK_NEXT: to = std::min(count - 1, (to < 0 ? 0 : to) + rows - 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = count - 1; break;
    default: return;
    }
    // Goes through the same functions as a click, so box, styles and sample follow the arrows.
    if (id == family_list) family_chosen(d, to, true);
    else if (id == style_list) style_chosen(d, to);
    else size_chosen(d, to, true);
}

// The letters are those marked with & in the captions paint() draws, and must change with them. S
// and U both focus and toggle, while C only moves the focus. They count as handled even with
// effects off, so DefWindowProc does not see them.
bool mnemonic(Dialog& d, int vk) {
    switch (vk) {
    case 'F': focus_on(d, Focus::Face); return true;
    case 'E': focus_on(d, Focus::Style); return true;
    case 'T': focus_on(d, Focus::Size); return true;
    case 'S': if (d.effects) { focus_on(d, Focus::Strikeout); toggle(d, Focus::Strikeout); } return true;
    case 'U': if (d.effects) { focus_on(d, Focus::Underline); toggle(d, Focus::Underline); } return true;
    case 'C': if (d.effects) focus_on(d, Focus::Color); return true;
    default: return false;
    }
}

// True when the key was the dialog's; `from` is the part that had it.
bool dialog_key(Dialog& d, int vk, Focus from) {
    switch (vk) {
    case VK_ESCAPE: finish(d, false); return true;
    // Enter accepts from any part except Cancel, which matches the button drawn as default.
    case VK_RETURN: finish(d, from != Focus::Cancel); return true;
    case VK_TAB: tab(d, GetKeyState(VK_SHIFT) < 0); return true;
    case VK_SPACE:
        // In a box or the style list Space is not taken, so it can still be typed into a face
        // name.
        if (from == Focus::Strikeout || from == Focus::Underline) toggle(d, from);
        else if (from == Focus::Ok || from == Focus::Cancel) finish(d, from == Focus::Ok);
        else return false;
        return true;
    case VK_UP: case VK_DOWN: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
        if (from == Focus::Face || from == Focus::Style || from == Focus::Size) {
            // In a box Home and End move the caret. The style list has no caret, so there they
            // jump to the first or last row.
            if ((vk == VK_HOME || vk == VK_END) && from != Focus::Style) return false;  // the box's own
            list_move(d, from == Focus::Face ? family_list : from == Focus::Style ? style_list : size_list, vk);
            return true;
        }
        return false;
    case VK_LEFT: case VK_RIGHT:
        if (from == Focus::Color) {
            const int n = int(font_dialog_colors().size());
            // Adding n - 1 is a step back without a negative remainder: with 16 colours, Left from
            // 0 gives 15. Each step takes the colour as well as moving the cursor.
            pick_color(d, (d.color_cursor + (vk == VK_LEFT ? n - 1 : 1)) % n);
            return true;
        }
        return false;
    default: return false;
    }
}

// ---- painting -------------------------------------------------------------------------------------

void label(HDC dc, const RECT& r, const char* text, UINT extra = 0) {
    RECT t = r;
    DrawText(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER | extra);
}

void group(HDC dc, const RECT& r, const char* title) {
    // The frame starts 7 pixels down so that its top line runs through the 16-pixel title band.
    // The title is measured first, then the face colour is painted a little wider than the text to
    // break the line behind it.
    RECT e{r.left, r.top + 7, r.right, r.bottom};
    DrawEdge(dc, &e, EDGE_ETCHED, BF_RECT);
    RECT t{r.left + 8, r.top, r.left + 8, r.top + 16};
    DrawText(dc, title, -1, &t, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    t.right += 4;
    t.left -= 2;
    FillRect(dc, &t, GetSysColorBrush(COLOR_3DFACE));
    t.left += 2;
    DrawText(dc, title, -1, &t, DT_SINGLELINE | DT_NOPREFIX);
}

void check(HDC dc, const Dialog& d, const RECT& r, const char* text, bool on, Focus id) {
    // Centres a 13-pixel square in the row: for the strikeout row, 226 to 246, the box spans 229
    // to 242.
    RECT box{r.left, r.top + (r.bottom - r.top - 13) / 2, r.left + 13, r.top + (r.bottom - r.top - 13) / 2 + 13};
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (on ? DFCS_CHECKED : 0) | (d.effects ? 0 : DFCS_INACTIVE));
    SetTextColor(dc, GetSysColor(d.effects ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT t{r.left + 18, r.top, r.right, r.bottom};
    DrawText(dc, text, -1, &t, DT_SINGLELINE | DT_VCENTER);
    // d.focus alone is not enough, because it keeps its value while another window has the
    // keyboard. The caption is measured so that the mark fits the text and not the whole row.
    if (d.focus == id && GetFocus() == d.hwnd) {
        RECT m = t;
        DrawText(dc, text, -1, &m, DT_SINGLELINE | DT_CALCRECT);
        m.top = t.top + 1;
        m.bottom = t.bottom - 1;
        InflateRect(&m, 2, 0);
        detail::draw_focus_rect(dc, m);
    }
}

void draw_button(HDC dc, const Dialog& d, Focus id, const RECT& rect, const char* caption) {
    detail::PushButtonLook look;
    // OK is the default unless Cancel has the focus, the same rule dialog_key applies to Enter.
    look.is_default = id == Focus::Ok ? d.focus != Focus::Cancel : d.focus == Focus::Cancel;
    look.pressed = d.pressed == int(id);
    look.focused = d.focus == id && GetFocus() == d.hwnd;
    detail::draw_push_button(dc, rect, caption, look);
}

void paint(HWND h, Dialog& d) {
    const detail::DialogPaint painting(h, d.font, COLOR_3DFACE, COLOR_BTNTEXT);
    const HDC dc = painting.dc;
    label(dc, d.l.labels[0], "&Fonte:");
    label(dc, d.l.labels[1], "&Estilo:");
    label(dc, d.l.labels[2], "&Tamanho:");
    // These edges belong to the dialog, not to the child windows inside them. BF_ADJUST shrinks
    // the rectangle to the interior, and filling it gives the gap between edge and control the
    // control's background.
    for (const RECT* r : {&d.l.face_box, &d.l.size_box, &d.l.lists[0], &d.l.lists[1], &d.l.lists[2]}) {
        RECT b = *r;
        DrawEdge(dc, &b, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW));
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    group(dc, d.l.effects, "Efeitos");
    check(dc, d, d.l.strikeout, "Ri&scado", d.strikeout, Focus::Strikeout);
    check(dc, d, d.l.underline, "S&ublinhado", d.underline, Focus::Underline);
    SetTextColor(dc, GetSysColor(d.effects ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    label(dc, d.l.color_label, "&Cor:");
    const auto& colors = font_dialog_colors();
    for (std::size_t i = 0; i < colors.size(); ++i) {
        RECT r = d.l.colors[i];
        const bool chosen = d.effects && colors[i] == d.color;
        // The black frame uses the outermost pixel, and the swatch is shrunk by one so that it
        // does not cover it. A colour outside the palette marks no swatch.
        if (chosen) FrameRect(dc, &r, HBRUSH(GetStockObject(BLACK_BRUSH)));
        InflateRect(&r, -1, -1);
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
        if (d.effects) {
            HBRUSH b = CreateSolidBrush(colors[i]);
            FillRect(dc, &r, b);
            DeleteObject(b);
        }
        if (d.effects && d.focus == Focus::Color && int(i) == d.color_cursor && GetFocus() == d.hwnd) {
            RECT f = d.l.colors[i];
            InflateRect(&f, 1, 1);
            detail::draw_focus_rect(dc, f);
        }
    }
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    group(dc, d.l.sample_group, "Exemplo");
    {
        RECT s = d.l.sample;
        // Sample text up to 40 pixels high can be wider than its box, so drawing is clipped to it.
        // Clip and font are put back afterwards: the message and buttons use the dialog font, and
        // remake_sample may delete the sample font later.
        HRGN clip = CreateRectRgn(s.left, s.top, s.right, s.bottom);
        SelectClipRgn(dc, clip);
        SelectObject(dc, d.sample_font);
        SetTextColor(dc, d.effects ? d.color : GetSysColor(COLOR_WINDOWTEXT));
        DrawText(dc, sample_text, -1, &s, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
        SelectClipRgn(dc, HRGN());
        DeleteObject(clip);
        SelectObject(dc, d.font);
    }
    if (!d.message.empty()) {
        SetTextColor(dc, message_color);
        label(dc, d.l.message, d.message.c_str(), DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    draw_button(dc, d, Focus::Ok, d.l.ok, "OK");
    draw_button(dc, d, Focus::Cancel, d.l.cancel, "Cancelar");
}

void paint_list(HWND h, List& l) {
    Dialog& d = *l.d;
    const detail::DialogPaint painting(h, d.font, COLOR_WINDOW, -1);
    const HDC dc = painting.dc;
    const RECT& rc = painting.client;
    const bool focused = GetFocus() == h;
    // Runs one row past the whole ones, so a row partly visible at the bottom is drawn too. This
    // is why it does not use visible_rows().
    for (int r = 0; r <= int(rc.bottom) / d.row_h; ++r) {
        const int i = l.top + r;
        if (i >= int(l.items.size())) break;
        RECT row{0, r * d.row_h, rc.right, (r + 1) * d.row_h};
        const bool sel = i == l.sel;
        if (sel) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(sel ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t{4, row.top, row.right - 2, row.bottom};
        DrawText(dc, l.items[std::size_t(i)], -1, &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        if (sel && focused) detail::draw_focus_rect(dc, row);
    }
}

// ---- window procedures ------------------------------------------------------------------------------

int color_at(const Dialog& d, POINT p) {
    // The index returned also selects from font_dialog_colors(); -1 means the point lies between
    // swatches or outside them.
    for (std::size_t i = 0; i < d.l.colors.size(); ++i)
        if (PtInRect(&d.l.colors[i], p)) return int(i);
    return -1;
}

void mouse_down(Dialog& d, POINT p) {
    if (PtInRect(&d.l.ok, p) || PtInRect(&d.l.cancel, p)) {
        // A button acts on release, so only the press is noted here. The capture brings the
        // release to this window even when the mouse has left it.
        d.pressed = int(PtInRect(&d.l.ok, p) ? Focus::Ok : Focus::Cancel);
        SetCapture(d.hwnd);
        invalidate(d);
        return;
    }
    if (!d.effects) return;
    if (PtInRect(&d.l.strikeout, p) || PtInRect(&d.l.underline, p)) {
        const Focus f = PtInRect(&d.l.strikeout, p) ? Focus::Strikeout : Focus::Underline;
        focus_on(d, f);
        toggle(d, f);
        return;
    }
    if (const int i = color_at(d, p); i >= 0) {
        focus_on(d, Focus::Color);
        pick_color(d, i);
    }
}

LRESULT dialog_message(HWND h, Dialog& d, UINT msg, WPARAM w, LPARAM lp) {
    switch (msg) {
    case WM_KEYDOWN:
        // The dialog window has the keyboard only for the parts it draws itself, so d.focus names
        // the part that had the key.
        dialog_key(d, int(w), d.focus);
        return 0;
    case WM_SYSKEYDOWN:
        if (mnemonic(d, int(w))) return 0;
        // Alt combinations that are not mnemonics, such as Alt+F4, keep their standard meaning.
        return DefWindowProc(h, msg, w, lp);
    case WM_CHAR:
        return 0;
    case WM_COMMAND:
        // Only changes made by the user get past this point. The old message is then cleared,
        // since it spoke of the earlier text.
        if (HIWORD(w) != EN_CHANGE || d.syncing) return 0;
        say(d, "");
        if (LOWORD(w) == face_id) {
            // Typing selects the first family that starts with what was typed; the box keeps
            // what was typed.
            const std::string text = GetWindowText(d.face_box);
            int i = find_folded(d.lists[family_list].items, text);
            if (i < 0) i = find_prefix(d.lists[family_list].items, text);
            family_chosen(d, i, false);
        } else if (LOWORD(w) == size_id) {
            const std::string text = GetWindowText(d.size_box);
            const std::optional<int> tenths = parse_size(text);
            int i = -1;
            // Comparing the normalised text lets "10,0" or "10.0" select the row "10". Sizes not
            // in the list select nothing.
            if (tenths) i = find_folded(d.lists[size_list].items, size_text(*tenths));
            size_chosen(d, i, false);
        }
        return 0;
    case WM_LBUTTONDOWN:
        mouse_down(d, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_LBUTTONUP: {
        // The pressed button is saved and cleared before the capture is released, because
        // WM_CAPTURECHANGED resets it. The action needs the release to fall on the button first
        // pressed, so moving away before letting go cancels the click.
        const int held = d.pressed;
        d.pressed = -1;
        if (GetCapture() == h) ReleaseCapture();
        invalidate(d);
        const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (held == int(Focus::Ok) && PtInRect(&d.l.ok, p)) finish(d, true);
        if (held == int(Focus::Cancel) && PtInRect(&d.l.cancel, p)) finish(d, false);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Reached with a button still pressed when the capture is lost some other way; the press
        // is dropped without acting.
        if (d.pressed >= 0) {
            d.pressed = -1;
            invalidate(d);
        }
        return 0;
    case WM_CLOSE:
        finish(d, false);
        return 0;
    default:
        return DefWindowProc(h, msg, w, lp);
    }
}

LRESULT dialog_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static constexpr detail::DialogWindow<Dialog> window{paint, true, dialog_message};
    return window(h, msg, w, l);
}

LRESULT list_message(HWND h, List& l, UINT msg, WPARAM w, LPARAM lp) {
    Dialog& d = *l.d;
    switch (msg) {
    case WM_SETFOCUS:
        // Family and size have edit boxes that hold their focus, so only the style list records
        // itself here.
        if (l.id == style_list) d.focus = Focus::Style;
        invalidate(d);
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        // Handled as the style list's keys, because focus_on sends the keyboard for the other two
        // lists to their boxes.
        dialog_key(d, int(w), Focus::Style);
        return 0;
    case WM_SYSKEYDOWN:
        return SendMessage(d.hwnd, msg, w, lp);
    case WM_LBUTTONDOWN: {
        const int y = GET_Y_LPARAM(lp);
        // With top at 3 and 18-pixel rows, a click at y 40 picks row 5. Negative y needs its own
        // test, as dividing it would round towards zero and pick the top row.
        const int i = y < 0 ? -1 : l.top + y / d.row_h;
        if (i < 0 || i >= int(l.items.size())) return 0;
        if (l.id == family_list) {
            // The row is taken first and the focus moved after, so the box already holds the new
            // text when focus_on selects it.
            family_chosen(d, i, true);
            focus_on(d, Focus::Face);
        } else if (l.id == size_list) {
            size_chosen(d, i, true);
            focus_on(d, Focus::Size);
        } else {
            style_chosen(d, i);
            focus_on(d, Focus::Style);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        // The first click of the pair has already chosen the row, so accepting is all that is
        // left. A refusal keeps the dialog open as with OK.
        finish(d, true);
        return 0;
    case WM_MOUSEWHEEL:
    case WM_VSCROLL:
        if (detail::scroll_rows(h, msg, w, int(l.items.size()), visible_rows(l), l.top)) update_scroll(l);
        return 0;
    default:
        return DefWindowProc(h, msg, w, lp);
    }
}

LRESULT list_proc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    static constexpr detail::DialogWindow<List> window{paint_list, false, list_message};
    return window(h, msg, w, l);
}

bool create(Dialog& d) {
    detail::register_dialog_class(font_dialog_class, dialog_proc);
    // The list class needs CS_DBLCLKS, or its windows would receive no WM_LBUTTONDBLCLK.
    detail::register_dialog_class(list_class, list_proc, CS_DBLCLKS);
    d.font = detail::make_dialog_font();
    d.row_h = detail::dialog_row_height(d.font, 18);
    d.effects = (d.req.flags & CF_EFFECTS) != 0;
    d.underline = d.req.underline;
    d.strikeout = d.req.strikeout;
    d.color = d.req.color & 0xFFFFFF;
    const auto& colors = font_dialog_colors();
    // Starts the colour cursor on the request's colour when the palette has it; otherwise it stays
    // at 0 while d.color keeps the request's value.
    if (const auto it = std::find(colors.begin(), colors.end(), d.color); it != colors.end()) d.color_cursor = int(it - colors.begin());
    // Rounds to the nearest hundred within 100 to 900: 650 becomes 700, 649 becomes 600. Zero or
    // less means no weight was given and becomes 400.
    d.style = FaceStyle{std::clamp((d.req.weight <= 0 ? 400 : d.req.weight + 50) / 100 * 100, 100, 900), d.req.italic};
    const RECT place = detail::dialog_place(d.req.owner, client_w, client_h, dialog_style);
    d.hwnd = CreateWindowEx(0, font_dialog_class, "Fonte", dialog_style, place.left, place.top, place.right - place.left,
                            place.bottom - place.top, detail::dialog_parent(d.req.owner), HMENU(), HINSTANCE(), nullptr);
    if (!d.hwnd) return false;
    detail::attach_window_state(d.hwnd, &d);
    for (int i = 0; i < 3; ++i) {
        List& l = d.lists[i];
        l.d = &d;
        l.id = ListId(i);
        RECT r = d.l.lists[i];
        // Two pixels in from the frame leaves the sunken edge that the dialog paints uncovered.
        InflateRect(&r, -2, -2);
        l.hwnd = CreateWindowEx(0, list_class, "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, d.hwnd, HMENU(), HINSTANCE(), nullptr);
        detail::attach_window_state(l.hwnd, &l);
    }
    Dialog* dp = &d;
    auto make_box = [&](const RECT& at, UINT_PTR id) {
        RECT r = at;
        InflateRect(&r, -3, -3);
        const HWND b = CreateWindowEx(0, WC_EDIT, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, r.left, r.top,
                                      r.right - r.left, r.bottom - r.top, d.hwnd, HMENU(static_cast<std::uint32_t>(id)),
                                      HINSTANCE(), nullptr);
        SendMessage(b, WM_SETFONT, WPARAM(d.font.id), FALSE);
        return b;
    };
    d.face_box = make_box(d.l.face_box, face_id);
    d.size_box = make_box(d.l.size_box, size_id);
    // One character less than the record's field, leaving room for the terminating zero.
    SendMessage(d.face_box, EM_LIMITTEXT, LF_FACESIZE - 1, 0);
    SendMessage(d.size_box, EM_LIMITTEXT, 6, 0);
    // The dialog's keys reach it from the two boxes too.
    d.box_proc = reinterpret_cast<WNDPROC>(GetWindowLong(d.face_box, GWL_WNDPROC));
    // One procedure serves both boxes and tells them apart by window. It holds a plain pointer to
    // the Dialog, so destroy() has to remove it first. Keys the dialog takes stop here, and Alt
    // with a letter is sent to the dialog as a mnemonic.
    d.box_sub = MakeWindowProc([dp](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        const Focus me = h == dp->face_box ? Focus::Face : Focus::Size;
        if (msg == WM_KEYDOWN && dialog_key(*dp, int(w), me)) return 0;
        if (msg == WM_SYSKEYDOWN && w >= 'A' && w <= 'Z') return SendMessage(dp->hwnd, msg, w, l);
        // Enter, Escape and Tab were already acted on as WM_KEYDOWN; their characters, and those
        // typed with Alt, must not reach the edit control as text.
        if (msg == WM_CHAR && (w == '\r' || w == 27 || w == '\t' || GetKeyState(VK_MENU) < 0)) return 0;
        if (msg == WM_SETFOCUS) {
            dp->focus = me;
            invalidate(*dp);
        }
        return CallWindowProc(dp->box_proc, h, msg, w, l);
    });
    for (HWND b : {d.face_box, d.size_box}) SetWindowLong(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.box_sub));

    d.lists[family_list].items = d.req.families;
    for (int s : standard_sizes)
        if (!(d.req.flags & CF_LIMITSIZE) || (s >= d.req.size_min && s <= d.req.size_max))
            d.lists[size_list].items.push_back(std::to_string(s));
    for (List& l : d.lists) update_scroll(l);
    // The requested name is written first so that one missing from the list still appears. If it
    // is listed, the list's spelling replaces it.
    set_box(d, d.face_box, d.req.face);
    const int fi = find_folded(d.req.families, d.req.face);
    if (fi >= 0) set_box(d, d.face_box, d.req.families[std::size_t(fi)]);
    // The size box is still empty here, so this sample uses the fallback size; size_chosen below
    // makes it again from the real one.
    family_chosen(d, fi, false);
    set_box(d, d.size_box, size_text(d.req.point_size));
    size_chosen(d, find_folded(d.lists[size_list].items, size_text(d.req.point_size)), false);
    return true;
}

// Also runs after create() has failed part way, hence the tests. The boxes get their own procedure
// back before the substitute is freed, and the windows lose their state pointers before
// DestroyWindow, whose messages would otherwise work on a Dialog being torn down.
void destroy(Dialog& d) {
    for (HWND b : {d.face_box, d.size_box})
        if (b && d.box_proc) SetWindowLong(b, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(d.box_proc));
    if (d.box_sub) FreeWindowProc(d.box_sub);
    // The window may be gone already, for instance if its owner was destroyed while the loop ran.
    if (d.hwnd && IsWindow(d.hwnd)) {
        for (List& l : d.lists)
            if (l.hwnd) detail::attach_window_state(l.hwnd, nullptr);
        detail::attach_window_state(d.hwnd, nullptr);
        DestroyWindow(d.hwnd);
    }
    if (d.font) DeleteObject(d.font);
    if (d.sample_font) DeleteObject(d.sample_font);
}

FontDialogAnswer run_own(const FontDialogRequest& r) {
    Dialog d;
    d.req = r;
    FontDialogAnswer a;
    if (create(d)) {
        ShowWindow(d.hwnd, SW_SHOW);
        SetActiveWindow(d.hwnd);
        focus_on(d, Focus::Face);
        UpdateWindow(d.hwnd);
        detail::run_modal(d.hwnd, [&d] { return d.done; });
        // If the loop ends without a decision, the blank answer is returned and ChooseFont treats
        // it as a cancel.
        if (d.done) a = d.answer;
    }
    destroy(d);
    return a;
}

}  // namespace

std::vector<std::string> font_dialog_families() {
    std::vector<std::string> out = font_detail::installed_families();
    // A Windows name is added only when it is not listed yet and the font lookup finds faces for
    // it, so no name appears twice from this step.
    for (const char* name : windows_names)
        if (find_folded(out, name) < 0 && !font_detail::family_styles(name).empty()) out.emplace_back(name);
    std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return fold(a) < fold(b); });
    return out;
}

const std::vector<COLORREF>& font_dialog_colors() {
    // The sixteen colours of the classic palette.
    static const std::vector<COLORREF> colors = {
        RGB(0, 0, 0),     RGB(128, 0, 0),   RGB(0, 128, 0),   RGB(128, 128, 0), RGB(0, 0, 128),   RGB(128, 0, 128),
        RGB(0, 128, 128), RGB(128, 128, 128), RGB(192, 192, 192), RGB(255, 0, 0), RGB(0, 255, 0), RGB(255, 255, 0),
        RGB(0, 0, 255),   RGB(255, 0, 255), RGB(0, 255, 255), RGB(255, 255, 255)};
    return colors;
}

void set_font_dialog_hook(FontDialogHook h) { hook() = std::move(h); }

BOOL ChooseFont(CHOOSEFONT* cf) {
    if (!cf || !cf->lpLogFont) return FALSE;
    LOGFONT& lf = *cf->lpLogFont;
    FontDialogRequest r;
    r.owner = cf->hwndOwner;
    r.flags = cf->Flags;
    r.color = cf->rgbColors & 0xFFFFFF;
    if (cf->Flags & CF_LIMITSIZE) {
        // Keeps the range from being empty: a minimum of 12 with a maximum of 0 becomes 12 to 12.
        r.size_min = std::max(1, int(cf->nSizeMin));
        r.size_max = std::max(r.size_min, int(cf->nSizeMax));
    }
    // Without this flag the record is not read, though an accepted answer still overwrites it.
    if (cf->Flags & CF_INITTOLOGFONTSTRUCT) {
        // The length is bounded because the field may be filled to its end with no terminating
        // zero.
        r.face = std::string(lf.lfFaceName, ::strnlen(lf.lfFaceName, LF_FACESIZE));
        r.weight = lf.lfWeight <= 0 ? 400 : int(lf.lfWeight);
        r.italic = lf.lfItalic != 0;
        r.underline = lf.lfUnderline != 0;
        r.strikeout = lf.lfStrikeOut != 0;
        // A height of -16 gives 120 tenths at 96 dots per inch. The sign is dropped, so cell
        // heights are read like character heights.
        if (lf.lfHeight != 0) r.point_size = int(std::lround(std::abs(double(lf.lfHeight)) * 720 / 96));
    }
    // The structure's own size counts only when the font record gave none.
    if (r.point_size == 0 && cf->iPointSize > 0) r.point_size = cf->iPointSize;
    r.families = font_dialog_families();

    FontDialogAnswer a;
    // An installed hook goes before any window, whatever dialog_way() says. With no hook and the
    // way set to Hook, the answer stays blank and the call returns FALSE.
    if (hook()) {
        a = hook()(r);
        if (a.accepted) {
            // A hook's answer stands for what a user could have given.
            while (!a.face.empty() && a.face.back() == ' ') a.face.pop_back();
            // A size of zero or less is passed as no size, which refusal() rejects. A rejected
            // answer ends the call, as there is no dialog to show the reason in.
            if (!refusal(r, a.face, a.point_size > 0 ? std::optional<int>(a.point_size) : std::nullopt).empty()) return FALSE;
            if (const int i = find_folded(r.families, a.face); i >= 0) a.face = r.families[std::size_t(i)];
            if (a.weight <= 0) a.weight = 400;
            // A user could not change these with the effects off, so the request's values replace
            // the hook's.
            if (!(r.flags & CF_EFFECTS)) {
                a.underline = r.underline;
                a.strikeout = r.strikeout;
                a.color = r.color;
            }
        }
    } else if (dialog_way() != DialogWay::Hook) {
        // The owner stays disabled until this object leaves scope, after run_own has destroyed its
        // window.
        detail::OwnerDisabled disabled(r.owner);
        a = run_own(r);
    }
    // Nothing has been written to the caller's structures up to here, so a cancel leaves them as
    // they were.
    if (!a.accepted) return FALSE;
    // The reverse of the reading above: 105 tenths give a height of -14. iPointSize below keeps
    // the exact tenths that pixel rounding loses.
    lf.lfHeight = -LONG(std::lround(a.point_size * 96.0 / 720));
    lf.lfWidth = 0;
    lf.lfWeight = a.weight;
    lf.lfItalic = a.italic ? 255 : 0;
    lf.lfUnderline = a.underline ? 255 : 0;
    lf.lfStrikeOut = a.strikeout ? 255 : 0;
    // Clearing the whole field removes what is left of a longer earlier name and supplies the
    // terminating zero, which copy() does not write.
    std::fill(std::begin(lf.lfFaceName), std::end(lf.lfFaceName), '\0');
    // A name longer than the record holds is cut at a whole character.
    std::size_t n = std::min(a.face.size(), std::size_t(LF_FACESIZE - 1));
    while (n > 0 && n < a.face.size() && (static_cast<unsigned char>(a.face[n]) & 0xC0) == 0x80) --n;
    // In a 32-byte field, an "é" on bytes 30 and 31 moves the cut from 31 back to 30, so no half
    // character is stored.
    a.face.copy(lf.lfFaceName, n);
    cf->iPointSize = a.point_size;
    if (cf->Flags & CF_EFFECTS) cf->rgbColors = a.color & 0xFFFFFF;
    cf->nFontType = WORD(SCREEN_FONTTYPE | (a.weight >= 700 ? BOLD_FONTTYPE : REGULAR_FONTTYPE) | (a.italic ? ITALIC_FONTTYPE : 0));
    return TRUE;
}

// Gives a snapshot of an open dialog, copied so that it stays valid after the dialog closes. It
// returns nullopt for a window of another kind or one whose state is detached.
std::optional<FontDialogState> font_dialog_state(HWND dialog) {
    char cls[64] = {};
    // The class is checked before the state is read, since another window's state pointer would
    // not lead to a Dialog.
    if (!IsWindow(dialog) || GetClassName(dialog, cls, sizeof cls) == 0 || std::string_view(cls) != font_dialog_class)
        return std::nullopt;
    const Dialog* dp = dialog_of(dialog);
    if (!dp) return std::nullopt;
    const Dialog& d = *dp;
    FontDialogState s;
    s.face_text = GetWindowText(d.face_box);
    s.size_text = GetWindowText(d.size_box);
    s.family_selected = d.lists[family_list].sel;
    s.styles = d.lists[style_list].items;
    s.style_selected = d.lists[style_list].sel;
    s.sizes = d.lists[size_list].items;
    s.size_selected = d.lists[size_list].sel;
    s.weight = d.style.weight;
    s.italic = d.style.italic;
    s.underline = d.underline;
    s.strikeout = d.strikeout;
    s.color = d.color;
    s.effects = d.effects;
    s.message = d.message;
    s.focus_part = int(d.focus);
    s.face_box = d.face_box;
    s.size_box = d.size_box;
    s.family_list = d.lists[family_list].hwnd;
    s.style_list = d.lists[style_list].hwnd;
    s.size_list = d.lists[size_list].hwnd;
    s.row_height = d.row_h;
    s.strikeout_box = d.l.strikeout;
    s.underline_box = d.l.underline;
    s.sample = d.l.sample;
    s.ok_button = d.l.ok;
    s.cancel_button = d.l.cancel;
    s.color_boxes = d.l.colors;
    return s;
}

}  // namespace win

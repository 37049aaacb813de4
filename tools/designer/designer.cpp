/*
 * Opens a form file in design mode, lets the user select its controls and edit them through
 * property pages, and saves the result. The form's windows are subclassed when it opens, so their
 * messages reach Designer::handle first: clicks select, a double click or F4 opens the pages,
 * Ctrl+S saves. The selection feeds both the marks on the form and the page dialog, and edits come
 * back through mark_changed. A dialog closed by its own buttons only hides and posts a message, on
 * which the designer destroys it.
 */
#include "tools/designer/designer.h"

#include <cstdio>
#include <filesystem>
#include <unordered_map>

#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/buttons/USOptionButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USGroupBox.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/imagecontrols/USAnimatedImage.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "pelisk2012/smallcontrols/USCalendar.h"
#include "pelisk2012/smallcontrols/USPictureLCD.h"
#include "pelisk2012/smallcontrols/USProgressBar.h"
#include "pelisk2012/statusbar/USStatusBar.h"
#include "pelisk2012/tabstrip/USTab.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "pelisk2012/toolbartree/USToolBar.h"
#include "platform/base/error.h"
#include "platform/vb/buttons.h"
#include "platform/vb/form_file.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/user_control.h"

namespace designer {

namespace {

// Posted by the page dialog to the form after it closes, so that it is destroyed once its own
// handler has returned.
constexpr win::UINT msg_drop_dialog = win::WM_APP + 36;

// A window procedure gets no object pointer, so the designer built last is reached through this.
Designer* current = nullptr;
// Maps a window's id to the procedure it had before subclassing.
std::unordered_map<std::uint32_t, win::WNDPROC>& old_procs() {
    static std::unordered_map<std::uint32_t, win::WNDPROC> m;
    return m;
}

// Offers a message to the designer and passes on what it does not take. The old procedure is
// copied out first, because handling a message may destroy the window and erase its entry.
// WM_NCDESTROY is a window's last message, so the entry goes there and a reused id finds no stale
// procedure.
win::LRESULT subclass_proc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    auto it = old_procs().find(h.id);
    if (it == old_procs().end()) return win::DefWindowProc(h, msg, w, l);
    win::WNDPROC old = it->second;
    if (msg == win::WM_NCDESTROY) old_procs().erase(h.id);
    else if (current && current->handle(h, msg, w, l)) return 0;
    return win::CallWindowProc(old, h, msg, w, l);
}

// Marks a page's window and the dialog's own pieces (the tab buttons, OK, Cancel, Apply).
class DialogWindow : public vb::Form {
public:
    std::function<void()> on_close;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override {
        // The close box is Cancel.
        if (UnloadMode == static_cast<int>(vb::UnloadMode::FormControlMenu) && on_close) {
            // The unload is refused because on_close hides the window and the designer destroys it
            // later. An Unload from code has another mode and goes through.
            Cancel = 1;
            on_close();
        }
    }
};

// The selection marks: 6 x 6 squares, navy, solid for the first selected control and hollow
// for the others (GWL_USERDATA 1).
constexpr const char* mark_class = "PeliskDesignerMark";
constexpr int mark_size = 6;

win::LRESULT mark_proc(win::HWND h, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    switch (msg) {
    case win::WM_NCHITTEST:
        // Lets the click fall through to the window below, so a mark never hides the control it
        // marks from the mouse.
        return win::HTTRANSPARENT;
    case win::WM_ERASEBKGND:
        // Claims the erasing as done, since WM_PAINT fills the whole square.
        return 1;
    case win::WM_PAINT: {
        win::PAINTSTRUCT ps;
        win::HDC dc = win::BeginPaint(h, &ps);
        win::RECT r{0, 0, mark_size, mark_size};
        const bool hollow = win::GetWindowLong(h, win::GWL_USERDATA) == 1;
        win::HBRUSH navy = win::CreateSolidBrush(win::RGB(0, 0, 128));
        win::HBRUSH white = win::CreateSolidBrush(win::RGB(255, 255, 255));
        // Navy fills the 6 x 6 square; a hollow mark then gets a 4 x 4 white centre, which leaves
        // a frame one pixel wide.
        win::FillRect(dc, &r, navy);
        if (hollow) {
            win::RECT inner{1, 1, mark_size - 1, mark_size - 1};
            win::FillRect(dc, &inner, white);
        }
        win::DeleteObject(navy);
        win::DeleteObject(white);
        win::EndPaint(h, &ps);
        return 0;
    }
    default:
        return win::DefWindowProc(h, msg, w, l);
    }
}

// Runs each time marks are shown, so it returns early once the class exists.
void register_mark_class() {
    win::WNDCLASS wc;
    if (win::GetClassInfo(win::HINSTANCE{}, mark_class, &wc)) return;
    wc.lpfnWndProc = &mark_proc;
    wc.lpszClassName = mark_class;
    win::RegisterClass(&wc);
}

// The place is taken in the form's scale units, so f must already be set to pixels. The cast
// throws if Add returns another type.
vb::CommandButton& add_button(vb::Form& f, const std::string& name, const std::string& caption, int x, int y, int w,
                              int h) {
    auto& b = dynamic_cast<vb::CommandButton&>(f.controls().Add("VB.CommandButton", name));
    b.Caption(caption);
    b.Move(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
    b.Visible(true);
    return b;
}

}  // namespace

// Has to run before a form file that uses these controls is opened.
void register_library() {
    pelisk::USForm::register_class();
    pelisk::USButton::register_class();
    pelisk::USCheckBox::register_class();
    pelisk::USOptionButton::register_class();
    pelisk::USGroupBox::register_class();
    pelisk::USImageList::register_class();
    pelisk::USLabel::register_class();
    pelisk::USFlexGrid::register_class();
    pelisk::USAlphaImage::register_class();
    pelisk::USAnimatedImage::register_class();
    pelisk::USComboBox::register_class();
    pelisk::USListBox::register_class();
    pelisk::USCalendar::register_class();
    pelisk::USPictureLCD::register_class();
    pelisk::USProgressBar::register_class();
    pelisk::USStatusBar::register_class();
    pelisk::USTab::register_class();
    pelisk::USTextBox::register_class();
    pelisk::USTextBoxEx::register_class();
    pelisk::USToolBar::register_class();
    pelisk::register_property_pages();
}

// ---- Designer -----------------------------------------------------------------------------

Designer::Designer(std::string path) : path_(std::move(path)) { current = this; }

// The pages go first because the dialog refers back to this designer and its form. The marks are
// children of the form's windows and go before it unloads. A designer built later may have taken
// over current, so it is cleared only if it is still this one.
Designer::~Designer() {
    close_pages();
    drop_marks();
    if (form_ && form_->loaded()) form_->Unload();
    if (current == this) current = nullptr;
}

// user_mode is set before Load so that the controls come up in design mode. Watching and
// subclassing follow Load, which creates the controls and windows they walk through.
void Designer::open() {
    form_ = com::make_ref<vb::Form>();
    form_->user_mode(false);
    form_->form_file(path_);
    form_->Load();
    watch_controls();
    subclass_tree(form_->hWnd());
    form_->Show();
    win::SetActiveWindow(form_->hWnd());
    win::SetFocus(form_->hWnd());
}

// Covers the controls present after loading; those that are not user controls have no such notice
// and are skipped.
void Designer::watch_controls() {
    // Controls report their own edits; pages writing at once through members that report
    // nothing are caught by the page site.
    for (auto& c : form_->controls().items())
        if (auto* uc = dynamic_cast<vb::UserControl*>(c.get()))
            notices_.emplace_back(uc->PropertyChangedNotice.connect([this](const std::string&) { mark_changed(); }));
}

// A window already in the map is left alone: subclassing it twice would record subclass_proc as
// its own old procedure and recurse without end. The entry is stored before the switch, so the
// first message finds it.
void Designer::subclass_tree(win::HWND h) {
    if (!h || old_procs().count(h.id)) return;
    auto old = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(h, win::GWL_WNDPROC));
    old_procs()[h.id] = old;
    win::SetWindowLong(h, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(&subclass_proc));
    for (win::HWND c = win::GetWindow(h, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) subclass_tree(c);
}

vb::Control* Designer::control_of(win::HWND h, win::POINT screen) const {
    // The form's control whose window is h or holds it (a user control's constituents belong
    // to it); on the form itself, the frontmost windowless control under the point.
    for (win::HWND w = h; w && w != form_->hWnd(); w = win::GetParent(w))
        for (auto& c : form_->controls().items())
            if (c->hWnd() == w) return c.get();
    // No window on the way up belonged to a control, so the point itself decides, in the form's
    // client coordinates.
    win::POINT p = screen;
    win::ScreenToClient(form_->hWnd(), &p);
    const auto& items = form_->controls().items();
    // Walks from the last item back, so where two overlap the later one is found first.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        // Bounds are measured in a control's container, so only controls placed directly on the
        // form can be compared with this point.
        win::RECT b = (*it)->bounds();
        // Windowless controls, and transparent ones whose window lets the click through.
        if (!(*it)->Container() && !(*it)->is_menu() && win::PtInRect(&b, p)) return it->get();
    }
    return nullptr;
}

// Without add the selection is replaced, and a null control empties it. With add a null control
// changes nothing, and one already selected stays selected once, in its old place. The first entry
// matters most: it decides the pages and gets the solid marks.
void Designer::select(vb::Control* c, bool add) {
    if (!add) selection_.clear();
    if (c) {
        bool already = false;
        for (auto& s : selection_) already = already || s.get() == c;
        if (!already) selection_.emplace_back(c);
    }
    show_selection();
    if (dialog_ && dialog_->closed()) dialog_.reset();
    if (!dialog_ || selection_.empty()) return;
    // The dialog follows the selection while the control has the same pages.
    if (vb::property_pages_of(selection_[0]->class_name()) ==
        vb::property_pages_of(dialog_->site().selection().empty() ? std::string() : dialog_->site().selection()[0]->class_name()))
        dialog_->site().select(selection_);
    else {
        // Other pages need a new dialog. If the new first control has none, open_pages fails and
        // no dialog remains.
        close_pages();
        open_pages();
    }
}

// The edit may have moved or resized the control, so the marks are placed anew.
void Designer::mark_changed() {
    changed_ = true;
    show_marks();
}

void Designer::drop_marks() {
    for (win::HWND m : marks_) win::DestroyWindow(m);
    marks_.clear();
}

void Designer::show_marks() {
    drop_marks();
    if (!form_ || !form_->loaded()) return;
    register_mark_class();
    bool first = true;
    for (auto& c : selection_) {
        // The selection keeps references, so a control can still be listed after it has gone from
        // the form.
        if (!c->alive()) continue;
        // Marks lie in the window the control's place is measured in.
        win::HWND parent = c->Container() && c->Container()->hWnd() ? c->Container()->hWnd() : form_->hWnd();
        const win::RECT b = c->bounds();
        // The right and bottom edges are exclusive, hence the - 1: a control from 10 to 50 gets
        // marks centred on 10, 30 and 49, the first covering 7 to 12.
        const int xs[] = {b.left, (b.left + b.right) / 2, b.right - 1};
        const int ys[] = {b.top, (b.top + b.bottom) / 2, b.bottom - 1};
        for (int yi = 0; yi < 3; ++yi)
            for (int xi = 0; xi < 3; ++xi) {
                // The middle of the 3 x 3 grid is left out, which gives eight marks a control.
                if (xi == 1 && yi == 1) continue;
                win::HWND m = win::CreateWindowEx(0, mark_class, "", win::WS_CHILD, xs[xi] - mark_size / 2,
                                                  ys[yi] - mark_size / 2, mark_size, mark_size, parent, win::HMENU{},
                                                  win::HINSTANCE{}, nullptr);
                if (!m) continue;
                win::SetWindowLong(m, win::GWL_USERDATA, first ? 0 : 1);
                // Raises the mark above its sibling windows and shows it without activating it, so
                // the keys stay with the form.
                win::SetWindowPos(m, win::HWND_TOP, 0, 0, 0, 0,
                                  win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE | win::SWP_SHOWWINDOW);
                marks_.push_back(m);
            }
        // Cleared only after a living control, so the solid marks pass to the first one still
        // there.
        first = false;
    }
}

void Designer::show_selection() {
    show_marks();
    std::string names;
    for (auto& s : selection_) names += (names.empty() ? "" : ", ") + s->display_name();
    std::printf("selected: %s\n", names.empty() ? "(none)" : names.c_str());
    // Flushed so that the line appears at once even when the output is a pipe.
    std::fflush(stdout);
}

// The first selected control decides the pages, and the whole selection is then handed to them.
// With nothing selected or no pages for that class it returns false before closing anything, so an
// open dialog stays.
bool Designer::open_pages() {
    if (dialog_ && dialog_->closed()) dialog_.reset();
    if (selection_.empty()) return false;
    auto pages = vb::property_pages_of(selection_[0]->class_name());
    if (pages.empty()) return false;
    close_pages();
    dialog_ = std::make_unique<PagesDialog>(*this, pages, "Property Pages - " + selection_[0]->display_name());
    dialog_->site().select(selection_);
    return true;
}

// Closes by way of Cancel, so it does not call apply. It destroys the dialog at once and so must
// not be called from the dialog's own click handlers, which post msg_drop_dialog instead.
void Designer::close_pages() {
    if (!dialog_) return;
    if (!dialog_->closed()) dialog_->Cancel();
    dialog_.reset();
}

// If writing throws, changed_ stays set and closing will still ask.
void Designer::save() {
    vb::save_form_file(*form_, path_);
    changed_ = false;
}

// Returns true when the form may close. No closes without saving; Yes closes only if the save
// succeeds, so a failed write keeps the form open.
bool Designer::query_close() {
    if (!changed_) return true;
    int answer = vb::MsgBox("Save changes to " + std::filesystem::path(path_).filename().string() + "?",
                            vb::vbYesNoCancel | vb::vbQuestion, "Designer");
    if (answer == vb::vbCancel) return false;
    return answer == vb::vbNo || save_or_tell();
}

bool Designer::save_or_tell() {
    try {
        save();
        return true;
    } catch (const vb::Error& e) {
        vb::MsgBox(e.description(), vb::vbCritical, "Designer");
        return false;
    }
}

// True means the message is used up: subclass_proc then returns 0 and the control never sees it.
bool Designer::handle(win::HWND hwnd, win::UINT msg, win::WPARAM w, win::LPARAM l) {
    if (!form_) return false;
    switch (msg) {
    case msg_drop_dialog:
        // Checks closed() because a new dialog may have been opened between the post and its
        // arrival.
        if (dialog_ && dialog_->closed()) dialog_.reset();
        return true;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: {
        // Each half of l is a signed 16-bit coordinate: 0xFFFF is -1, not 65535. The point is
        // relative to the clicked window, so it goes to screen coordinates before control_of
        // compares it with the form.
        win::POINT p{static_cast<std::int16_t>(l & 0xFFFF), static_cast<std::int16_t>((l >> 16) & 0xFFFF)};
        win::ClientToScreen(hwnd, &p);
        select(control_of(hwnd, p), (w & win::MK_CONTROL) != 0 || (win::GetKeyState(win::VK_CONTROL) & 0x8000) != 0);
        // The form takes the keys (F4, Ctrl+S) whatever was clicked.
        win::SetActiveWindow(form_->hWnd());
        win::SetFocus(form_->hWnd());
        if (msg == win::WM_LBUTTONDBLCLK) open_pages();
        return true;
    }
    case win::WM_KEYDOWN:
        if (w == win::VK_F4) {
            open_pages();
            return true;
        }
        if (w == 'S' && (win::GetKeyState(win::VK_CONTROL) & 0x8000)) {
            save_or_tell();
            return true;
        }
        return false;
    case win::WM_CLOSE:
        if (hwnd != form_->hWnd()) return false;
        if (query_close()) {
            close_pages();
            drop_marks();
            form_->Unload();
        }
        // Used up even when the user cancels; passing it on would let the form close anyway.
        return true;
    default:
        return false;
    }
}

// ---- PagesDialog ----------------------------------------------------------------------------

PagesDialog::PagesDialog(Designer& designer, const std::vector<std::string>& pages, const std::string& title)
    : designer_(designer) {
    // The site creates the pages first, because their window sizes determine the size of the
    // dialog.
    site_ = std::make_unique<vb::PropertyPageSite>(pages);
    auto window = com::make_ref<DialogWindow>();
    window->on_close = [this] {
        Cancel();
        // Posted, not called: this runs inside the window's own close handling, and dropping the
        // dialog here would destroy the window under it.
        win::PostMessage(designer_.form().hWnd(), msg_drop_dialog, 0, 0);
    };
    window_ = window;
    int page_w = 0, page_h = 0;
    for (int i = 0; i < site_->page_count(); ++i) {
        win::RECT r{};
        win::GetClientRect(site_->page(i).hWnd(), &r);
        page_w = std::max(page_w, static_cast<int>(r.right));
        page_h = std::max(page_h, static_cast<int>(r.bottom));
    }
    const int margin = 8, tab_h = 24, button_w = 80, button_h = 26;
    // Leaves room for the three buttons even with narrow pages: 3 * (80 + 8) = 264.
    page_w = std::max(page_w, 3 * (button_w + margin));
    window_->Caption(title);
    window_->BorderStyle(3);
    window_->ScaleMode(vb::ScaleMode::Pixels);
    // Beside the form, so that what it edits stays in sight.
    window_->Move(designer_.form().Left() + designer_.form().Width() + 150, designer_.form().Top());
    // For a page area of 300 x 200 this gives 316 x 282: a margin on both sides, and the tab row,
    // the button row and four margins in height.
    window_->client_size(page_w + 2 * margin, page_h + tab_h + button_h + 4 * margin);
    window_->Load();
    for (int i = 0; i < site_->page_count(); ++i) {
        vb::PropertyPage& p = site_->page(i);
        auto& tab = add_button(*window_, "tab" + std::to_string(i), p.Caption(), margin + i * 110, margin, 104, tab_h);
        clicks_.emplace_back(tab.Click.connect([this, i] { show_page(i); }));
        // The page's window becomes a child of the dialog, keeps its size and is placed at 8,36,
        // below the tabs.
        win::SetParent(p.hWnd(), window_->hWnd());
        win::RECT r{};
        win::GetClientRect(p.hWnd(), &r);
        win::MoveWindow(p.hWnd(), margin, margin + tab_h + margin / 2, r.right, r.bottom, win::TRUE);
    }
    const int by = page_h + tab_h + 3 * margin;
    // The buttons are laid out from the right edge of the pages: for a width of 300, right is 308
    // and OK, Cancel and Apply start at 52, 140 and 228.
    const int right = page_w + margin;
    auto& ok = add_button(*window_, "cmdOK", "OK", right - 3 * button_w - 2 * margin, by, button_w, button_h);
    auto& cancel = add_button(*window_, "cmdCancel", "Cancel", right - 2 * button_w - margin, by, button_w, button_h);
    auto& apply = add_button(*window_, "cmdApply", "Apply", right - button_w, by, button_w, button_h);
    ok.Default(true);
    cancel.Cancel(true);
    apply.Enabled(false);
    auto later = [this] { win::PostMessage(designer_.form().hWnd(), msg_drop_dialog, 0, 0); };
    clicks_.emplace_back(ok.Click.connect([this, later] { OK(), later(); }));
    clicks_.emplace_back(cancel.Click.connect([this, later] { Cancel(), later(); }));
    clicks_.emplace_back(apply.Click.connect([this] { Apply(); }));
    site_->on_changed_state = [this] {
        // The site can report a change while it closes, and the button is then left alone.
        if (!closed_) window_->controls().Item("cmdApply").Enabled(site_->changed());
    };
    site_->on_form_changed = [this] { designer_.mark_changed(); };
    show_page(0);
    window_->Show();
}

// The click handlers capture this, so they are disconnected before the window unloads.
PagesDialog::~PagesDialog() {
    if (!closed_) close();
    clicks_.clear();
    if (window_ && window_->loaded()) window_->Unload();
}

// Shows one page and hides the others; an index out of range leaves the present page.
void PagesDialog::show_page(int index) {
    if (index < 0 || index >= site_->page_count()) return;
    for (int i = 0; i < site_->page_count(); ++i) {
        vb::PropertyPage& p = site_->page(i);
        if (i == index) p.Show();
        else p.Hide();
    }
    shown_ = index;
}

bool PagesDialog::apply_enabled() const { return !closed_ && window_->controls().Item("cmdApply").Enabled(); }

void PagesDialog::Apply() {
    if (closed_) return;
    site_->apply();
    // Asks the site again, so the button stays enabled if changes remain after applying.
    window_->controls().Item("cmdApply").Enabled(site_->changed());
}

// If applying throws, close is not reached and the dialog stays open with the edits.
void PagesDialog::OK() {
    if (closed_) return;
    site_->apply();
    close();
}

void PagesDialog::Cancel() {
    if (!closed_) close();
}

void PagesDialog::close() {
    // Set before the site closes, so that calls arriving meanwhile find the dialog closed and do
    // nothing.
    closed_ = true;
    site_->close();
    // The window goes once the click that closed it has returned.
    if (window_->loaded()) window_->Hide();
}

}  // namespace designer

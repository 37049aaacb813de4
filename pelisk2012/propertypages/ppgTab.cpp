/*
 * Edits a tab control through late-bound members from one page of boxes, lists and buttons. Each
 * Bound entry ties a member to a box; show reads it into the page and store writes it back. A new
 * selection runs LoadProperties, and an apply runs ValidateInput and then SaveGeneralProperties,
 * while list picks and picture buttons write straight to the control. Navigate joins these paths:
 * it saves pending edits, moves the active tab and loads again. m_bLoading must be set while code
 * fills the boxes, or the event handlers would take the filling for edits.
 */
#include "pelisk2012/propertypages/ppgTab.h"

#include <string>

#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/propertypages/picture_sources.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/msgbox.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// The code finds controls by the names given here, so a renamed control must be renamed in the
// lookups too. picOuter has ScaleMode 3, which is pixels, so imgPreview inside it is measured in
// pixels, the unit PositionPreview works in, unlike the larger numbers around it.
constexpr const char* layout = R"(PeliskForm 1
Begin Form ppgTab
    Caption = "General"
    ClientWidth = 5430
    ClientHeight = 4545
    BorderStyle = 0
    Font = Font(Name="Verdana", Size=8.25)
    Begin Frame fraGeneralProperties
        Caption = "&Tab properties:"
        Left = 120
        Top = 120
        Width = 5205
        Height = 2535
        Font = Font(Name="Verdana", Size=8.25, Bold=True)
        Begin Label lblTabCount
            Caption = "Tab &count:"
            Left = 810
            Top = 390
            Width = 915
            Height = 195
        End
        Begin TextBox txtTabCount
            Left = 1830
            Top = 390
            Width = 600
            Height = 315
            Alignment = 2
            MaxLength = 5
            Font = Font(Name="Verdana", Size=8.25, Bold=True)
            TabIndex = 0
        End
        Begin Label lblTabStyle
            Caption = "Tab &style:"
            Left = 870
            Top = 750
            Width = 855
            Height = 195
        End
        Begin ComboBox cboTabStyle
            Left = 1830
            Top = 720
            Width = 3140
            Height = 315
            TabIndex = 1
        End
        Begin Label lblActiveTabHeight
            Caption = "Active tab height:"
            Left = 220
            Top = 1060
            Width = 1515
            Height = 195
        End
        Begin TextBox txtActiveTabHeight
            Left = 1830
            Top = 1060
            Width = 600
            Height = 315
            Alignment = 2
            MaxLength = 5
            TabIndex = 2
        End
        Begin Label lblInactiveTabHeight
            Caption = "InActive tab height:"
            Left = 2520
            Top = 1060
            Width = 1695
            Height = 195
        End
        Begin TextBox txtInActiveTabHeight
            Left = 4320
            Top = 1080
            Width = 630
            Height = 315
            Alignment = 2
            MaxLength = 5
            TabIndex = 3
        End
        Begin Label lblPictureSize
            Caption = "Picture size:"
            Left = 690
            Top = 1410
            Width = 1050
            Height = 195
        End
        Begin ComboBox cboPictureSize
            Left = 1830
            Top = 1410
            Width = 1725
            Height = 315
            TabIndex = 4
        End
        Begin Label lblPictureAlignment
            Caption = "Picture alignment:"
            Left = 180
            Top = 1740
            Width = 1560
            Height = 195
        End
        Begin ComboBox cboPictureAlignment
            Left = 1830
            Top = 1740
            Width = 1725
            Height = 315
            TabIndex = 5
        End
        Begin CheckBox chkShowFocusRect
            Caption = "Show Focus Rect"
            Left = 1830
            Top = 2100
            Width = 2925
            Height = 225
            TabIndex = 6
        End
    End
    Begin Frame fraTabSpecificProperties
        Caption = "Specific &properties "
        Left = 120
        Top = 2700
        Width = 5205
        Height = 1740
        Font = Font(Name="Verdana", Size=8.25, Bold=True)
        Begin Label lblActiveTab
            Caption = "Active Tab:"
            Left = 760
            Top = 345
            Width = 975
            Height = 195
        End
        Begin TextBox txtActiveTab
            Left = 1830
            Top = 300
            Width = 1020
            Height = 315
            Alignment = 2
            MaxLength = 5
            Font = Font(Name="Verdana", Size=8.25, Bold=True)
            TabIndex = 7
        End
        Begin CommandButton cmdPrevious
            Caption = "<"
            Left = 2880
            Top = 300
            Width = 240
            Height = 315
            Font = Font(Name="Tahoma", Size=8.25)
            TabIndex = 8
        End
        Begin CommandButton cmdNext
            Caption = ">"
            Left = 3120
            Top = 300
            Width = 240
            Height = 315
            TabIndex = 9
        End
        Begin CheckBox chkTabEnabled
            Caption = "Enabled"
            Left = 3450
            Top = 360
            Width = 1065
            Height = 195
            TabIndex = 10
        End
        Begin Label lblTabCaption
            Caption = "Caption:"
            Left = 1000
            Top = 640
            Width = 735
            Height = 195
        End
        Begin TextBox txtTabCaption
            Left = 1830
            Top = 640
            Width = 3110
            Height = 315
            MaxLength = 255
            TabIndex = 11
        End
        Begin Label lblPicture
            Caption = "Picture:"
            Left = 1080
            Top = 1000
            Width = 660
            Height = 195
        End
        Begin PictureBox picOuter
            Left = 1830
            Top = 1000
            Width = 540
            Height = 540
            ScaleMode = 3
            TabStop = False
            Begin Image imgPreview
                Left = 0
                Top = 0
                Width = 32
                Height = 32
            End
        End
        Begin CommandButton cmdAssignPic
            Caption = "&Insert"
            ToolTipText = "Add Button"
            Style = 1
            Left = 2380
            Top = 1000
            Width = 800
            Height = 315
            TabIndex = 12
        End
        Begin CommandButton cmdRemovePic
            Caption = ""
            ToolTipText = "Remove Button"
            Style = 1
            Left = 3190
            Top = 1000
            Width = 360
            Height = 315
            TabIndex = 13
        End
        Begin PictureBox picImg
            Left = 0
            Top = 0
            Width = 480
            Height = 480
            BorderStyle = 0
            Visible = False
            TabStop = False
        End
    End
End
)";

// The numeric boxes in the page's control order, as the apply checks them.
constexpr const char* numeric_boxes[] = {"txtActiveTab", "txtActiveTabHeight", "txtInActiveTabHeight", "txtTabCount"};

// Looks a control up by its layout name. A control of a type other than T throws std::bad_cast,
// because the cast is to a reference.
template <class T>
T& item(vb::PropertyPage& p, const char* name) {
    return dynamic_cast<T&>(p.controls().Item(name));
}
vb::TextBox& text_box(vb::PropertyPage& p, const char* name) { return item<vb::TextBox>(p, name); }
vb::CheckBox& check_box(vb::PropertyPage& p, const char* name) { return item<vb::CheckBox>(p, name); }
vb::ComboBox& combo_box(vb::PropertyPage& p, const char* name) { return item<vb::ComboBox>(p, name); }

// A member of the control shown in one of the page's boxes; a tab's member is read and
// written for the active tab, which is asked for again each time.
struct Bound {
    const char* member;
    const char* box;
    // Decides the conversion: Text goes through a string, Check through a truth value, and List
    // uses the member's number directly as the list index.
    enum Kind { Text, Check, List } kind;
    // When set, the member takes the tab's index as its first argument, which tab_args supplies.
    bool per_tab = false;
};
constexpr Bound tab_count{"TabCount", "txtTabCount", Bound::Text}, active_tab{"ActiveTab", "txtActiveTab", Bound::Text},
    tab_caption{"TabCaption", "txtTabCaption", Bound::Text, true},
    tab_enabled{"TabEnabled", "chkTabEnabled", Bound::Check, true}, tab_style{"TabStyle", "cboTabStyle", Bound::List},
    active_height{"ActiveTabHeight", "txtActiveTabHeight", Bound::Text},
    inactive_height{"InActiveTabHeight", "txtInActiveTabHeight", Bound::Text},
    focus_rect{"ShowFocusRect", "chkShowFocusRect", Bound::Check}, picture_size{"PictureSize", "cboPictureSize", Bound::List},
    picture_alignment{"PictureAlignment", "cboPictureAlignment", Bound::List};

// Builds the argument list of a per-tab member: the active tab's index first, then whatever is in
// more. With tab 3 active and a new caption "Fim" the result is (3, "Fim"); with nothing in more
// it is just (3), which is what a read needs.
com::Args tab_args(vb::Control& control, com::Args more = {}) {
    com::Args args{com::call(control, "ActiveTab")};
    for (vb::Variant& v : more) args.push_back(std::move(v));
    return args;
}

// Setting a box here raises the same events as a user's edit, so callers hold m_bLoading. Without
// it, filling a list would run picked and write the value back to the control.
void show(vb::PropertyPage& p, vb::Control& control, const Bound& b) {
    const vb::Variant v = com::call(control, b.member, b.per_tab ? tab_args(control) : com::Args{});
    switch (b.kind) {
    case Bound::Text: text_box(p, b.box).Text(v.to_string()); break;
    case Bound::Check: check_box(p, b.box).Value(v.to_bool() ? 1 : 0); break;
    case Bound::List: combo_box(p, b.box).ListIndex(v.to_int32()); break;
    }
}

// What `show` shows goes back to the control (the lists go when picked, never here).
void store(vb::PropertyPage& p, vb::Control& control, const Bound& b) {
    // Only a check box value of 1 is stored as true. Any other kind is read as a text box, so a
    // List entry must not be passed: the cast in item would throw. Text goes over as a string, and
    // turning it into a number is left to the control.
    const vb::Variant v = b.kind == Bound::Check ? vb::Variant(check_box(p, b.box).Value() == 1)
                                                 : vb::Variant(text_box(p, b.box).Text());
    if (b.per_tab) {
        // The new value comes after the index, as a property with arguments expects when it is
        // assigned.
        com::Args args = tab_args(control, {v});
        com::invoke(control, b.member, com::InvokeKind::PropertyLet, args);
    } else {
        com::let_property(control, b.member, v);
    }
}
vb::Image& preview(vb::PropertyPage& p) { return item<vb::Image>(p, "imgPreview"); }

// Side of the square preview area in pixels, equal to the image's size in the layout.
constexpr int preview_side = 32;

// The red cross of the remove button, from the library's page icons; none when absent.
com::Ref<com::Picture> remove_icon() {
    const auto bytes = resources::find("PPGICON", "CROSS");
    if (bytes.empty()) return nullptr;
    return com::Picture::from_bytes(vb::ByteArray(bytes.begin(), bytes.end()));
}

}  // namespace

ppgTab::ppgTab() { form_text("ppgTab", layout); }

// Fills the lists first and connects the handlers afterwards, so that adding items cannot reach
// picked.
void ppgTab::Form_Load() {
    // The order of items in the three lists is part of the data: an item's position is the number
    // read from and written to the control. TabStyle 1 shows "PropertyPages" because that is the
    // second item, so a reordered list would give every later pick a different meaning.
    for (const char* s : {"TabbedDialog", "PropertyPages"}) combo_box(*this, "cboTabStyle").AddItem(s);
    for (const char* s : {"Small", "Large"}) combo_box(*this, "cboPictureSize").AddItem(s);
    for (const char* s : {"Left Edge", "Right Edge", "Left of Caption", "Right of Caption"})
        combo_box(*this, "cboPictureAlignment").AddItem(s);
    // The connections are kept in connections_, since a ScopedConnection ends its subscription
    // when it is destroyed. The lambdas capture this, so they must not outlive the page.
    for (const char* b : {"txtTabCount", "txtActiveTab", "txtActiveTabHeight", "txtInActiveTabHeight", "txtTabCaption"})
        connections_.push_back(text_box(*this, b).Change.connect([this] { edited(); }));
    for (const char* c : {"chkShowFocusRect", "chkTabEnabled"})
        connections_.push_back(check_box(*this, c).Click.connect([this] { edited(); }));
    // Lists get picked and not edited, because their choice is written at once and leaves nothing
    // for a later apply.
    connections_.push_back(combo_box(*this, "cboTabStyle").Click.connect([this] { picked("TabStyle", "cboTabStyle"); }));
    connections_.push_back(
        combo_box(*this, "cboPictureSize").Click.connect([this] { picked("PictureSize", "cboPictureSize"); }));
    connections_.push_back(combo_box(*this, "cboPictureAlignment").Click.connect([this] {
        picked("PictureAlignment", "cboPictureAlignment");
    }));
    auto button = [this](const char* n) -> vb::CommandButton& { return item<vb::CommandButton>(*this, n); };
    connections_.push_back(button("cmdNext").Click.connect([this] { cmdNext_Click(); }));
    connections_.push_back(button("cmdPrevious").Click.connect([this] { cmdPrevious_Click(); }));
    connections_.push_back(button("cmdAssignPic").Click.connect([this] { cmdAssignPic_Click(); }));
    connections_.push_back(button("cmdRemovePic").Click.connect([this] { cmdRemovePic_Click(); }));
    // Comes last and in a step of its own, so that trouble with the icon cannot keep the handlers
    // from being connected.
    step([&] { button("cmdRemovePic").Picture(remove_icon()); });
}

// The flag is up in LoadProperties, which fills the boxes, and in ValidateInput, which writes
// trimmed text back. Events raised there leave the changed state alone.
void ppgTab::edited() {
    if (!m_bLoading) Changed(true);
}

// Writes the picked position as the member's value and reports the change at once, without
// touching the changed flag. While the page loads it returns early, as the position then came from
// the control itself.
void ppgTab::picked(const char* member, const char* name) {
    if (m_bLoading) return;
    step([&] {
        const auto index = static_cast<std::int16_t>(combo_box(*this, name).ListIndex());
        com::let_property(SelectedControls(0), member, vb::Variant(index));
        ImmediateChange();
    });
}

void ppgTab::PropertyPage_SelectionChanged() { LoadProperties(); }

// Nothing is written unless all checks pass. After a refusal the changed flag is set again, so the
// edits still count as pending and Navigate will try to apply them too.
void ppgTab::PropertyPage_ApplyChanges() {
    if (ValidateInput()) {
        SaveGeneralProperties();
        Changed(false);
    } else {
        Changed(true);
    }
}

// Fills the page from the first selected control. Each member is loaded in its own step, so one
// that cannot be read leaves its box as it was and the others still load.
void ppgTab::LoadProperties() {
    // Held for the whole method, because nearly every line below sets a box that has a change or
    // click handler.
    FlagGuard loading(m_bLoading);
    vb::Control* tab_control = nullptr;
    // The pointer starts as null and is set only if the lookup succeeds, so the test below covers
    // a selection that yields no control. The other methods that need the control use the same
    // pattern.
    step([&] { tab_control = &SelectedControls(0); });
    if (!tab_control) return;
    vb::Control& control = *tab_control;
    auto load = [&](const Bound& b) { step([&] { show(*this, control, b); }); };
    load(tab_count);
    load(active_tab);
    load(tab_caption);
    step([&] {
        // The result may hold no object at all, hold an object that is no picture, or hold an
        // empty picture. All of these are treated as a tab without a picture, which clears the
        // preview and disables the remove button.
        vb::Variant v = com::call(control, "TabPicture", tab_args(control));
        com::Ref<com::Picture> picture = v.is_object() ? vb::ref_cast<com::Picture>(v.to_object()) : nullptr;
        auto& remove = item<vb::CommandButton>(*this, "cmdRemovePic");
        if (!picture || picture->empty()) {
            preview(*this).Picture(nullptr);
            remove.Enabled(false);
        } else {
            preview(*this).Picture(picture);
            remove.Enabled(true);
        }
    });
    // Runs after the picture is set, because an unstretched image takes the size of its new
    // picture and that size is what gets measured.
    step([&] { PositionPreview(); });
    for (const Bound* b : {&tab_enabled, &tab_style, &active_height, &inactive_height, &focus_rect, &picture_size,
                           &picture_alignment})
        load(*b);
}

// Centres a small picture in the preview area and shrinks a large one to fit, one axis at a time.
// The tests look at the image's current size, not the picture's. A 16 x 16 picture in an
// unstretched image ends at (8, 8). A 48 x 16 one is first stretched to 32 wide, then the height
// step turns stretching off, so it ends 48 wide at left 0 and top 8.
void ppgTab::PositionPreview() {
    vb::Image& image = preview(*this);
    // Gives the picture's own width or height in pixels, or the image's present size when there is
    // no picture to ask.
    auto natural = [&](bool width) {
        const com::Ref<com::Picture> p = image.Picture();
        if (!p || p->empty()) return width ? image.Width() : image.Height();
        return static_cast<float>(width ? p->pixel_width() : p->pixel_height());
    };
    // Width first, then height: the second step's stretch setting holds in the end.
    if (image.Width() < preview_side) {
        image.Stretch(false);
        // Half the area less half the picture: 16 - 16 / 2 = 8 for a picture 16 wide. natural
        // returns a float, so an odd size is halved exactly: 15 wide gives 8.5.
        image.Left(preview_side / 2 - natural(true) / 2);
    } else {
        image.Stretch(true);
        image.Width(preview_side);
        image.Left(0);
    }
    if (image.Height() < preview_side) {
        image.Stretch(false);
        image.Top(preview_side / 2 - natural(false) / 2);
    } else {
        image.Stretch(true);
        image.Height(preview_side);
        image.Top(0);
    }
}

// Fills a bitmap with the mask colour and draws the picture over it, so pixels the picture does
// not paint keep the fill. Returns null for an empty picture or one without a positive size, and
// callers must test for that.
com::Ref<com::Picture> ppgTab::Flatten(const com::Picture& picture, std::uint32_t mask_color) {
    const int w = picture.pixel_width(), h = picture.pixel_height();
    if (picture.empty() || w <= 0 || h <= 0) return nullptr;
    // The signed result lets a negative value stand for a colour that could not be translated, and
    // black is used then.
    std::int32_t rgb = TranslateColor(mask_color);
    if (rgb < 0) rgb = 0;
    win::HDC screen = win::GetDC(win::HWND{});
    win::HDC dc = win::CreateCompatibleDC(screen);
    // Made compatible with the screen and not with dc: a new memory DC holds a one-pixel
    // monochrome bitmap, and a bitmap compatible with that would lose all colour.
    win::HBITMAP bitmap = win::CreateCompatibleBitmap(screen, w, h);
    win::ReleaseDC(win::HWND{}, screen);
    // The DC's first bitmap is kept so that it can be put back before the DC is deleted.
    win::HGDIOBJ old = win::SelectObject(dc, bitmap);
    win::HBRUSH brush = win::CreateSolidBrush(static_cast<win::COLORREF>(rgb));
    win::RECT all{0, 0, w, h};
    win::FillRect(dc, &all, brush);
    win::DeleteObject(brush);
    // Must follow the fill, which would otherwise paint over the picture.
    picture.draw(dc, 0, 0);
    // The bitmap has to leave the DC before it is passed on, since GDI lets a bitmap be selected
    // into only one DC at a time.
    win::SelectObject(dc, old);
    win::DeleteDC(dc);
    // The handle is not deleted here, because the returned picture is built on it.
    return com::Picture::from_bitmap(bitmap);
}

// Asks for a file, gives its picture to the active tab and then shows it in the preview. Each
// thing that can go wrong early, such as a cancelled dialog, no control or an unreadable file,
// returns before the tab is touched.
void ppgTab::cmdAssignPic_Click() {
    std::string path;
    step([&] { path = ShowOpenFileDialog(win::HWND{}, "", "Supported files|*.bmp;*.jpg;*.gif;*.ico"); });
    if (path.empty()) return;
    vb::Control* tab_control = nullptr;
    step([&] { tab_control = &SelectedControls(0); });
    if (!tab_control) return;
    vb::Control& control = *tab_control;
    // A file that is no picture changes nothing: the tab and the preview keep their pictures.
    com::Ref<com::Picture> loaded;
    step([&] { loaded = com::Picture::load_file(path); });
    if (!loaded || loaded->empty()) return;
    // Stays false when the control cannot answer, and the picture then goes to the tab as loaded.
    bool use_mask = false;
    step([&] { use_mask = com::call(control, "UseMaskColor").to_bool(); });
    com::Ref<com::Picture> for_tab = loaded, for_preview;
    if (use_mask) {
        step([&] {
            // OLE system colours have the top bit set, so they arrive as negative 32-bit numbers.
            // The cast keeps the bits as they are for Flatten.
            const auto mask = static_cast<std::uint32_t>(com::call(control, "PictureMaskColor").to_int32());
            for_tab = Flatten(*loaded, mask);
        });
        if (!for_tab) return;
        // The flattened bitmap is shared by the tab and the preview.
        for_preview = for_tab;
    } else {
        // Loads the file a second time, so the preview has a picture object separate from the
        // tab's.
        step([&] { for_preview = com::Picture::load_file(path); });
    }
    step([&] {
        com::Args args{com::call(control, "ActiveTab"), vb::Variant(for_tab)};
        // PropertySet is the call for assigning an object; store uses PropertyLet because it
        // assigns plain values.
        com::invoke(control, "TabPicture", com::InvokeKind::PropertySet, args);
        ImmediateChange();
    });
    step([&] { preview(*this).Picture(for_preview); });
    step([&] { PositionPreview(); });
}

// Assigns Nothing as the active tab's picture and reports the change at once, so a removal does
// not wait for an apply.
void ppgTab::cmdRemovePic_Click() {
    step([&] {
        vb::Control& control = SelectedControls(0);
        com::Args args{com::call(control, "ActiveTab"), vb::Variant::nothing()};
        com::invoke(control, "TabPicture", com::InvokeKind::PropertySet, args);
        ImmediateChange();
    });
    step([&] { preview(*this).Picture(nullptr); });
}

void ppgTab::cmdNext_Click() { Navigate(1); }
void ppgTab::cmdPrevious_Click() { Navigate(-1); }

// Moves the control's active tab by one, with by being 1 or -1, and reloads the page from the
// control. The active tab is taken from the control, not from what is typed in txtActiveTab.
void ppgTab::Navigate(int by) {
    vb::Control* tab_control = nullptr;
    step([&] { tab_control = &SelectedControls(0); });
    if (!tab_control) return;
    vb::Control& control = *tab_control;
    // Reads the index and the count afresh on each call and tells whether a step in this direction
    // stays within the tabs. If neither can be read both stay 0, and 0 < -1 and 0 > 0 both refuse
    // the move.
    auto can_move = [&](std::int32_t& active) {
        std::int32_t count = 0;
        active = 0;
        step([&] {
            active = com::call(control, "ActiveTab").to_int32();
            count = com::call(control, "TabCount").to_int32();
        });
        // With 4 tabs, a step forward is allowed from tab 2 (2 < 3) but not from tab 3 (3 < 3).
        // Disabled tabs are not skipped.
        return by > 0 ? active < count - 1 : active > 0;
    };
    std::int32_t active = 0;
    // Comes before the saving, so a press at either end applies nothing and leaves the edits
    // pending.
    if (!can_move(active)) return;
    // Edits not applied yet are applied first: the page is reloaded from the control once
    // the other tab shows, which would drop them. A refused apply keeps the page where it is.
    if (Changed()) {
        if (!ValidateInput()) return;
        SaveGeneralProperties();
        // Cleared after the save, so that the next press does not apply the same edits again.
        Changed(false);
        ImmediateChange();
        // The applied tab count may have moved the active tab or left no tab to move to.
        if (!can_move(active)) {
            // The page stays on this tab but is reloaded, since the control may now hold values
            // other than those typed.
            LoadProperties();
            return;
        }
    }
    step([&] {
        // Uses the index from the latest can_move call, which is the one that takes an applied
        // count into account.
        com::let_property(control, "ActiveTab", vb::Variant(active + by));
        ImmediateChange();
    });
    LoadProperties();
}

// Expects input that ValidateInput has passed. The control's ActiveTab is not written here;
// Navigate moves it.
void ppgTab::SaveGeneralProperties() {
    vb::Control* tab_control = nullptr;
    step([&] { tab_control = &SelectedControls(0); });
    if (!tab_control) return;
    vb::Control& control = *tab_control;
    // The caption and enabled state go to the tab they were shown for before the count
    // changes: a smaller count can move the active tab to another one.
    SaveTabProperties();
    // Each member has its own step, so a count the control does not take still lets the heights
    // and the focus rectangle through.
    for (const Bound* b : {&tab_count, &active_height, &inactive_height, &focus_rect})
        step([&] { store(*this, control, *b); });
}

// Both values go to whichever tab is active in the control when each is stored, so nothing may
// change the active tab between loading the page and this call.
void ppgTab::SaveTabProperties() {
    vb::Control* tab_control = nullptr;
    step([&] { tab_control = &SelectedControls(0); });
    if (!tab_control) return;
    for (const Bound* b : {&tab_caption, &tab_enabled}) step([&] { store(*this, *tab_control, *b); });
}

// Checks the four numeric boxes in order and stops at the first bad one, moving the focus there
// and showing a message. It changes no property of the control, only the boxes, whose text it
// trims.
bool ppgTab::ValidateInput() {
    // Writing trimmed text back raises Change, which must not mark the page as edited.
    FlagGuard loading(m_bLoading);
    for (const char* name : numeric_boxes) {
        vb::TextBox& b = text_box(*this, name);
        std::string text = b.Text();
        const auto first = text.find_first_not_of(' ');
        // For " 25 " the first non-space is at 1 and the last at 2, so 2 - 1 + 1 = 2 characters
        // remain. Text made only of spaces becomes empty and is refused by the numeric test that
        // follows.
        text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(' ') - first + 1);
        b.Text(text);
        if (!vb::IsNumeric(vb::Variant(text))) {
            step([&] { b.SetFocus(); });
            vb::MsgBox("Enter a value between 1 and 32767 in active text box.", vb::vbInformation);
            return false;
        }
        const double v = vb::CDbl(vb::Variant(text));
        // Zero passes in each of the four boxes. txtActiveTab needs that, because the first tab
        // has index 0.
        if (v < 0 || v > 32767) {
            step([&] { b.SetFocus(); });
            // Skipping three characters drops the "txt" prefix, so "txtTabCount" is named as
            // 'TabCount'. A name added to numeric_boxes needs a prefix of that length.
            vb::MsgBox(std::string("Enter a value between 1 and 32767 in '") + (name + 3) + "' text box.",
                       vb::vbInformation);
            return false;
        }
    }
    double active = 0;
    std::int32_t count = 0;
    // The limit is the control's present count, not the one typed in txtTabCount. If it cannot be
    // read count stays 0, and every index is then refused.
    step([&] {
        active = vb::CDbl(vb::Variant(text_box(*this, "txtActiveTab").Text()));
        count = com::call(SelectedControls(0), "TabCount").to_int32();
    });
    // With 4 tabs, index 3 passes and 4 is refused.
    if (active >= count) {
        step([&] { text_box(*this, "txtActiveTab").SetFocus(); });
        vb::MsgBox("Active tab should be a number between 1 to TabCount -1", vb::vbInformation, "Tab Count");
        return false;
    }
    return true;
}

}  // namespace pelisk

// USRibbon's layouts: the tab row, the tab buttons, the categories of the active tab and
// their buttons. Every step that fails is skipped and the next one runs.
#include <algorithm>
#include <cmath>

#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/ribbon/USRibbon.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/com/dispatch.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// Lays out the ribbon from left to right: most horizontal positions are worked out from an element
// placed just before, so the order of the steps matters. Element 0 of each array is never unloaded
// here; higher indices are dropped and loaded again on a relayout. LayoutCats takes the categories
// of the active tab and calls LayoutButtons for each, and the width that comes back decides how
// wide the category becomes. Captions go through set_caption before their widths are read, and
// icons through load_icon.
constexpr const char* tab_arrays[] = {"Tab_caption",   "Tab_left",        "Tab_center",     "Tab_right",
                                      "Tab_left_over", "Tab_center_over", "Tab_right_over", "TabMouse"};
constexpr const char* tab_button_arrays[] = {"TabButon", "TabButonOn", "TabButonOver", "TabButon_Icon",
                                             "ButTabMouse"};
constexpr const char* cat_arrays[] = {"Cat_Left_off", "Cat_Left_on", "Cat_Right_off", "Cat_Right_on",
                                      "Cat_Center_off", "Cat_Center_on", "Cat_Caption", "CatMouse",
                                      "Cat_Dlg",      "Cat_Dlg_on",  "Cat_Dlg_over",  "Cat_Dlg_down"};
// These arrays are loaded and unloaded together, so one index stands for the same button in each
// of them. An array missing from the list would fall out of step with the others.
constexpr const char* button_element_arrays[] = {"Button_left",      "Button_center",      "Button_right",
                                                 "Button_left_over", "Button_center_over", "Button_right_over",
                                                 "Button_Caption",   "Button_Icon",        "Glip_on",
                                                 "Glip_off",         "ButMouse"};

// Ties go to the even neighbour, as in VB: 112.5 becomes 112 and 113.5 becomes 114.
float rounded(double v) { return static_cast<float>(vb::round_half_even(v)); }

// The picture a host gave for a button: a picture itself, or an object with a Picture member.
com::Ref<com::Picture> picture_of(com::Object& o) {
    // A picture is used directly; otherwise the object is asked for its Picture member. A member
    // that yields no picture raises TypeMismatch, which ends the icon step of the calling layout.
    if (auto* p = dynamic_cast<com::Picture*>(&o)) return com::Ref<com::Picture>(p);
    vb::Variant v = com::call(o, "Picture");
    auto* p = dynamic_cast<com::Picture*>(v.to_object().get());
    if (!p) vb::raise(vb::ErrorNumber::TypeMismatch);
    return com::Ref<com::Picture>(p);
}

// The chosen image list of the holder: the one of ImageListKey, or the holder's first.
com::Object& chosen_list(com::Object& holder, const std::string& key) {
    com::Object& lists = com::object_of(com::call(holder, "ImageLists"));
    std::string k = key;
    if (k.empty()) {
        // The number 1 picks the list by position, whereas the final lookup goes by key text. An
        // empty key is therefore first turned into the key of the first list.
        com::Object& first = com::object_of(com::call(lists, "Item", {vb::Variant(std::int32_t(1))}));
        k = com::call(first, "Key").to_string();
    }
    return com::object_of(com::call(lists, "Item", {vb::Variant(k)}));
}

}  // namespace

// Picks the icon's source in order: the given picture, then image n of the chosen list, then
// nothing. When a picture is given, n is not looked at.
void USRibbon::load_icon(USAlphaImage& target, com::Object* picture, int n) {
    if (picture) {
        target.LoadImage_FromStdPicture(picture_of(*picture).get());
        return;
    }
    // Clearing matters because element 0 outlives a relayout and would otherwise go on showing its
    // earlier icon.
    if (!ImageList_) {
        target.ClearImage();
        return;
    }
    com::Object& images = com::object_of(com::call(chosen_list(*ImageList_, ImageListKey_), "Images"));
    std::int32_t count = com::call(images, "Count").to_int32();
    // Images count from 1, so 0, a negative number or one past Count empties the icon instead of
    // asking the list for it.
    if (n <= 0 || n > count) {
        target.ClearImage();
        return;
    }
    std::int32_t handle = com::call(images, "ExtractIcon", {vb::Variant(std::int32_t(n))}).to_int32();
    // With no handle to load or destroy, the target keeps the image it had, unlike the cases
    // above, which clear it.
    if (handle == 0) return;
    // The icon element keeps its own copy: the extracted icon goes at once, so relayouts do
    // not pile up handles.
    target.LoadImage_FromHandle(static_cast<std::uint32_t>(handle));
    win::DestroyIcon(win::HICON{static_cast<std::uint32_t>(handle)});
}

// Sets the text and, when a measurer is present, gives the label the measured size. AutoSize goes
// off first so that the label does not size itself over those numbers. The layouts read the
// label's width right after this, so it has to run before any position that depends on the text.
void USRibbon::set_caption(vb::Label& l, const std::string& text) {
    l.Caption(text);
    if (measurer_) {
        float w = 0, h = 0;
        measurer_(text, w, h);
        l.AutoSize(false);
        l.Width(w);
        l.Height(h);
    }
}

// ---- the tab row ---------------------------------------------------------------------------

void USRibbon::LayoutTabs(bool show_tabs) {
    // With the tabs off nothing is touched: existing tab elements are neither unloaded nor hidden
    // here.
    if (!show_tabs) return;
    int top = top_element("Tab_caption");
    for (int i = 1; i <= top; ++i)
        for (const char* a : tab_arrays) step([&] { unload_element(a, i); });
    for (int i = 0; i < TabCount_; ++i) {
        if (i == 0) {
            step([&] { image("Tab_left", 0).Left(90); });
        } else {
            for (const char* a : tab_arrays) step([&] { load_element(a, i); });
            // Tab i starts where the right piece of tab i - 1 ends, so the previous tab must be
            // fully placed. The width is read from tab i's own right piece, which assumes that
            // both pieces are equally wide.
            step([&] { image("Tab_left", i).Left(image("Tab_right", i - 1).Left() + image("Tab_right", i).Width()); });
        }
        step([&] { label("TabMouse", i).Left(image("Tab_left", i).Left()); });
        step([&] { label("Tab_caption", i).Top(60); });
        for (const char* a : {"Tab_center", "Tab_left", "Tab_right", "Tab_center_over", "Tab_left_over",
                              "Tab_right_over", "TabMouse"})
            step([&] { elements(a).Item(i).Top(0); });
        step([&] { set_caption(label("Tab_caption", i), tabs_.at(static_cast<std::size_t>(i)).TabCaption); });
        // The caption's width drives the tab, so the centre is sized first and the right piece
        // placed last. With the left piece at 90 and 60 wide and a caption of 600, the centre
        // starts at 150 and the right piece at 750; if that is also 60 wide, the next tab starts
        // at 810.
        step([&] {
            vb::Image& center = image("Tab_center", i);
            vb::Label& caption = label("Tab_caption", i);
            center.Width(caption.Width());
            center.Left(image("Tab_left", i).Left() + image("Tab_left", i).Width());
            caption.Left(center.Left());
            image("Tab_right", i).Left(center.Left() + center.Width());
            image("Tab_center_over", i).Width(center.Width());
            image("Tab_center_over", i).Left(center.Left());
        });
        step([&] { image("Tab_left_over", i).Left(image("Tab_left", i).Left()); });
        step([&] { image("Tab_right_over", i).Left(image("Tab_right", i).Left()); });
        // The hit area spans the three pieces, 60 + 60 + 600 = 720 in the example above, so
        // neighbouring hit areas meet without a gap.
        step([&] {
            label("TabMouse", i).Width(image("Tab_left", i).Width() + image("Tab_right", i).Width() +
                                       image("Tab_center", i).Width());
        });
        step([&] { label("Tab_caption", i).ForeColor(TabCaptionColor_); });
        step([&] { show("Tab_caption", i, true); });
        step([&] { show("TabMouse", i, true); });
        // Order is stacking: the pieces come first, the caption goes over them and TabMouse ends
        // on top, where it can take the pointer for the whole tab.
        for (const char* a : {"Tab_center", "Tab_left", "Tab_right", "Tab_center_over", "Tab_left_over",
                              "Tab_right_over", "Tab_caption", "TabMouse"})
            step([&] { front(a, i); });
    }
    // After every layout the active tab shows its raised look and its caption colour.
    for (int i = 0; i < TabCount_ && i < max_records; ++i) {
        // An empty active id matches no tab, not even one whose own id is empty. The loop is also
        // held below max_records because this index is unchecked, unlike the at() used above.
        if (ActiveTabId_.empty() || tabs_[static_cast<std::size_t>(i)].TabId != ActiveTabId_) continue;
        step([&] {
            show("Tab_center", i, true);
            show("Tab_left", i, true);
            show("Tab_right", i, true);
            label("Tab_caption", i).ForeColor(TabCaptionColorActive_);
        });
        break;
    }
}

// ---- tab buttons ---------------------------------------------------------------------------

void USRibbon::LayoutTabButtons() {
    step([&] { label("ButTabMouse", 0).MousePointer(TabButtonHandPointer_ ? vb::vbCustom : vb::vbDefault); });
    int count = 0;
    // If the count cannot be read it stays 0 and the unloading loop does nothing.
    step([&] { count = elements("TabButon").Count(); });
    for (int i = 1; i < count; ++i)
        for (const char* a : tab_button_arrays) step([&] { unload_element(a, i); });
    for (int i = 1; i < TabButtonCount_; ++i)
        for (const char* a : tab_button_arrays) step([&] { load_element(a, i); });
    // The return comes after the unloading, so a button count that drops to zero still removes the
    // copies.
    if (TabButtonCount_ == 0) return;
    float x = 0;
    for (int i = 0; i < TabButtonCount_; ++i) {
        step([&] {
            // The row is aligned to the right: the start leaves room for the buttons plus 40, and
            // each later one is 340 further on. For a width of 12000 and three buttons 340 wide, x
            // starts at 10940; less the 40 taken off below, they stand at 10900, 11240 and 11580.
            if (i == 0) x = rounded(ScaleWidth() - 40.0f - image("TabButon", 0).Width() * TabButtonCount_);
            else x = x + 340;
        });
        step([&] { image("TabButon", i).Move(x - 40, 10); });
        // The hit area and the two other looks are laid exactly over the base image, so the base
        // has to be moved first.
        step([&] {
            vb::Image& area = image("TabButon", i);
            for (const char* a : {"ButTabMouse", "TabButonOn", "TabButonOver"})
                elements(a).Item(i).Move(area.Left(), area.Top());
        });
        step([&] {
            vb::Image& area = image("TabButon", i);
            USAlphaImage& ic = icon("TabButon_Icon", i);
            ic.Move(area.Left() + (area.Width() - ic.Width()) / 2, area.Top() + (area.Height() - ic.Height()) / 2);
        });
        step([&] { icon("TabButon_Icon", i).ToolTipText = tab_buttons_.at(static_cast<std::size_t>(i)).TabButtonToolTip; });
        step([&] {
            const TabButtonRecord& r = tab_buttons_.at(static_cast<std::size_t>(i));
            // The image number is looked up by the button's id, not by its place in the row. An id
            // outside the table makes at() throw and the icon stays as it was; with a picture
            // given the table is not consulted, so the id does not matter.
            int n = r.TabButtonPicture ? 0 : TabButtonImageIndex_.at(static_cast<std::size_t>(r.TabButtonId));
            load_icon(icon("TabButon_Icon", i), r.TabButtonPicture.get(), n);
        });
        for (const char* a : {"TabButon", "TabButon_Icon", "ButTabMouse"}) step([&] { show(a, i, true); });
        for (const char* a : tab_button_arrays) step([&] { front(a, i); });
    }
}

// ---- categories ----------------------------------------------------------------------------

void USRibbon::LayoutCats(std::int16_t top) {
    // Only element 0 gets its top here. Nothing below sets it for the copies, which rely on
    // load_element taking it from element 0, so this has to come before the loading.
    for (const char* a : {"Cat_Center_off", "Cat_Center_on", "Cat_Left_off", "Cat_Left_on", "Cat_Right_off",
                          "Cat_Right_on"})
        step([&] { elements(a).Item(0).Top(top); });
    // The caption's top is fixed by ShowTabs_ and does not follow the top argument, so the two
    // must be kept in agreement when either changes.
    step([&] { label("Cat_Caption", 0).Top(ShowTabs_ ? 1440.0f : 1090.0f); });

    struct Entry {
        std::string id, caption;
        bool dialog;
    };
    std::vector<Entry> list;
    for (int s = 0; s < CatCount_ && s < max_records; ++s) {
        const CatRecord& c = cats_[static_cast<std::size_t>(s)];
        // Without an active tab the list stays empty: the old categories and buttons are still
        // unloaded and hidden below, and no new ones are laid out.
        if (!ActiveTabId_.empty() && c.CatTabId == ActiveTabId_) list.push_back({c.CatId, c.CatCaption, c.CatDialog});
    }

    int top_cat = top_element("CatMouse");
    for (int i = 1; i <= top_cat; ++i)
        for (const char* a : cat_arrays) step([&] { unload_element(a, i); });
    // The buttons of the previous layout must be gone before the first LayoutButtons call, because
    // it numbers new buttons after the highest ButMouse still loaded.
    int top_button = top_element("Button_center");
    for (int i = 1; i <= top_button; ++i)
        for (const char* a : button_element_arrays) step([&] { unload_element(a, i); });

    for (const char* a : {"Button_left", "Button_center", "Button_right", "Button_Caption", "Button_Icon", "ButMouse"})
        step([&] { show(a, 0, false); });
    // CatMouse keeps its visibility because for category 0 nothing below would show it again; only
    // the copies get a show call. The string_view makes this a comparison of text and not of
    // pointers.
    for (const char* a : cat_arrays)
        if (std::string_view(a) != "CatMouse") step([&] { show(a, 0, false); });

    for (int k = 0; k < static_cast<int>(list.size()); ++k) {
        const Entry& e = list[static_cast<std::size_t>(k)];
        if (k > 0) {
            for (const char* a : cat_arrays) step([&] { load_element(a, k); });
            step([&] { show("CatMouse", k, true); });
            step([&] {
                image("Cat_Left_off", k).Left(image("Cat_Right_off", k - 1).Left() + image("Cat_Right_off", k).Width());
            });
        } else {
            step([&] { image("Cat_Left_off", 0).Left(ShowTabs_ ? 120.0f : 90.0f); });
        }
        step([&] {
            set_caption(label("Cat_Caption", k), e.caption);
            label("Cat_Caption", k).Tag = e.id;
        });
        step([&] { image("Cat_Center_off", k).Left(image("Cat_Left_off", k).Left() + image("Cat_Left_off", k).Width()); });
        std::int16_t w = 0;
        bool have_w = false;
        // The buttons are laid out before the category is sized, starting at the left of its
        // centre. If the call fails, w stays 0 and the caption alone decides the width.
        step([&] {
            w = LayoutButtons(e.id, vb::to_int16(image("Cat_Center_off", k).Left()), static_cast<std::int16_t>(k));
            have_w = true;
        });
        (void)have_w;
        step([&] {
            image("Cat_Center_off", k).Width(label("Cat_Caption", k).Width() +
                                             (e.dialog ? image("Cat_Dlg", k).Width() : 0.0f));
        });
        // The centre ends up as the wider of the caption with its launcher and the buttons. With a
        // caption of 600, a launcher of 200 and buttons of 1830, it grows from 800 to 1830 and the
        // caption moves 615 in. When the buttons are not wider, the caption stays at the left,
        // leaving the launcher's room on its right.
        step([&] {
            vb::Image& center = image("Cat_Center_off", k);
            vb::Label& caption = label("Cat_Caption", k);
            if (center.Width() < w) {
                center.Width(w);
                caption.Left(center.Left() + (center.Width() - caption.Width()) / 2);
            } else {
                caption.Left(center.Left());
            }
        });
        step([&] { image("Cat_Right_off", k).Left(image("Cat_Center_off", k).Left() + image("Cat_Center_off", k).Width()); });
        // The lit pieces copy the final geometry of the resting ones, so this must follow the
        // widening above. They are placed here but not shown.
        step([&] {
            image("Cat_Center_on", k).Width(image("Cat_Center_off", k).Width());
            image("Cat_Center_on", k).Left(image("Cat_Center_off", k).Left());
            image("Cat_Left_on", k).Left(image("Cat_Left_off", k).Left());
            image("Cat_Right_on", k).Left(image("Cat_Right_off", k).Left());
        });
        for (const char* a : {"Cat_Caption", "Cat_Center_off", "Cat_Left_off", "Cat_Right_off"})
            step([&] { show(a, k, true); });
        // The lit pieces are raised after the resting ones so that they cover them once shown, and
        // the caption comes last to stay readable over both.
        for (const char* a : {"Cat_Center_off", "Cat_Left_off", "Cat_Right_off", "Cat_Center_on", "Cat_Left_on",
                              "Cat_Right_on", "Cat_Caption"})
            step([&] { front(a, k); });
        // The launcher sits in the lower right corner, reaching 15 into the right piece. With that
        // piece at 2000 and a launcher 200 wide, x is 1815, and the hit area finally starts 40
        // further left, at 1775.
        step([&] {
            vb::Image& right = image("Cat_Right_off", k);
            vb::Image& dlg = image("Cat_Dlg", k);
            float x = right.Left() - dlg.Width() + 15;
            float y = right.Top() + right.Height() - (dlg.Height() + 30);
            label("CatMouse", k).Left(x);
            for (const char* a : {"Cat_Dlg", "Cat_Dlg_on", "Cat_Dlg_over", "Cat_Dlg_down"}) image(a, k).Left(x);
            label("CatMouse", k).Top(y);
            for (const char* a : {"Cat_Dlg", "Cat_Dlg_on", "Cat_Dlg_over", "Cat_Dlg_down"}) image(a, k).Top(y);
            label("CatMouse", k).Left(x - 40);
        });
        for (const char* a : {"Cat_Dlg", "Cat_Dlg_on", "Cat_Dlg_over", "Cat_Dlg_down"}) step([&] { show(a, k, false); });
        if (e.dialog) step([&] { show("Cat_Dlg", k, true); });
        for (const char* a : {"CatMouse", "Cat_Dlg", "Cat_Dlg_on", "Cat_Dlg_over", "Cat_Dlg_down"})
            step([&] { front(a, k); });
    }

    // Each category raised its own pieces after its buttons were laid out, which put them over
    // those buttons. This last pass brings the buttons of all categories back to the front and
    // hides their frames until a look is needed. ButMouse is raised last, above the rest of its
    // button.
    int top_mouse = top_element("ButMouse");
    for (int j = 0; j <= top_mouse; ++j) {
        for (const char* a : {"Button_left", "Button_right", "Button_center", "Button_left_over", "Button_right_over",
                              "Button_center_over"})
            step([&] {
                show(a, j, false);
                front(a, j);
            });
        for (const char* a : {"Button_Icon", "Button_Caption", "Glip_off", "Glip_on", "ButMouse"})
            step([&] { front(a, j); });
    }
}

// ---- buttons -------------------------------------------------------------------------------

std::int16_t USRibbon::LayoutButtons(const std::string& cat_id, std::int16_t left, std::int16_t k) {
    step([&] { label("ButMouse", 0).MousePointer(ButtonHandPointer_ ? vb::vbCustom : vb::vbDefault); });
    struct Entry {
        std::int16_t id;
        std::string caption, tip;
        com::Ref<com::Object> picture;
        bool dialog;
    };
    std::vector<Entry> list;
    step([&] {
        // The category id arrives as text and is compared as a number. Text that does not start
        // with a number makes stod throw, which leaves the list empty and the category without
        // buttons.
        double cat = std::stod(cat_id);
        for (int i = 0; i < ButtonCount_ && i < max_records; ++i) {
            const ButtonRecord& b = buttons_[static_cast<std::size_t>(i)];
            if (b.ButtonCatId == cat)
                list.push_back({b.ButtonId, b.ButtonCaption, b.ButtonToolTip, b.ButtonPicture, b.ButtonDialog});
        }
    });
    for (const char* a : {"Button_left", "Button_center", "Button_right", "Button_Caption", "Button_Icon", "ButMouse"})
        step([&] { show(a, 0, false); });
    // Numbering runs on across categories: after a fresh unload the first button is 1, and if that
    // category has four buttons the next one starts at 5. Element 0 never stands for a real
    // button.
    int s = top_element("ButMouse") + 1;
    std::int16_t total = 0;
    for (int j = 0; j < static_cast<int>(list.size()); ++j) {
        const Entry& e = list[static_cast<std::size_t>(j)];
        int n = s + j;
        for (const char* a : button_element_arrays) step([&] { load_element(a, n); });
        step([&] { label("ButMouse", n).Tag = std::to_string(e.id); });
        // A relayout enables the button again, whatever its state was. The flag is kept by id, so
        // ids outside the table are passed over.
        if (e.id >= 0 && e.id < max_records) ButtonEnabledState_[static_cast<std::size_t>(e.id)] = true;
        // The centre piece carries the index of its category, and ButMouse the button's id, so
        // both can be found from the element number.
        step([&] { image("Button_center", n).Tag = std::to_string(k); });
        step([&] {
            float t = image("Cat_Left_off", 0).Top() + 60;
            label("ButMouse", n).Top(t);
            for (const char* a : {"Button_left", "Button_center", "Button_right", "Button_left_over",
                                  "Button_center_over", "Button_right_over"})
                image(a, n).Top(t);
        });
        step([&] {
            float x = left;
            if (j > 0) {
                // Within a category, n - 1 is the button just placed, and its hit area already has
                // its final width. One at 150 and 720 wide puts the next at 900.
                vb::Label& prev = label("ButMouse", n - 1);
                x = rounded(prev.Left() + prev.Width() + 30);
            }
            label("ButMouse", n).Left(x);
            image("Button_left", n).Left(label("ButMouse", n).Left());
            image("Button_left_over", n).Left(image("Button_left", n).Left());
            image("Button_center", n).Left(image("Button_left", n).Left() + image("Button_left", n).Width());
            image("Button_center_over", n).Left(image("Button_center", n).Left());
        });
        step([&] { set_caption(label("Button_Caption", n), e.caption); });
        step([&] {
            int number = 0;
            if (!e.picture) {
                if (e.id < 0 || e.id >= max_records) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
                std::int16_t ii = ButtonImageIndex_[static_cast<std::size_t>(e.id)];
                // Without an image number of its own, a button takes the image after its id, since
                // ids start at 0 and images at 1: id 14 gets image 15.
                number = ii > 0 ? ii : e.id + 1;
            }
            load_icon(icon("Button_Icon", n), e.picture.get(), number);
        });
        step([&] {
            float C = label("Button_Caption", n).Height();
            USAlphaImage& ic = icon("Button_Icon", n);
            float I = ic.Height();
            float T = image("Button_center", n).Top();
            float icon_top;
            // Centring shares out the height left by icon and caption, and a button with an arrow
            // first gives up half a caption height for it. For a button of 1200, an icon of 480
            // and a caption of 200, the space is 520: the icon starts 260 down without an arrow
            // and 210 down with one.
            if (ButtonCenter_) {
                float space = rounded(image("Button_center", n).Height() - (I + C));
                icon_top = e.dialog ? T + (space - C / 2) / 2 : T + space / 2;
            } else {
                icon_top = T + 90;
            }
            // Two lines and an arrow do not fit the formula: the arrow would fall out of the
            // button, so the pair moves up to end the arrow inside it.
            float caption_top = icon_top + I;
            float arrow_h = image("Glip_off", n).Height();
            float arrow_top = caption_top + C + (C - arrow_h) / 2;
            float bottom = T + image("Button_center", n).Height();
            bool two_lines = e.caption.find("\r\n") != std::string::npos;
            if (two_lines && e.dialog) {
                arrow_top = caption_top + C + 15;
                // Taking T as 0, a button of 1000 without centring, an icon of 480, a caption of
                // 400 and an arrow of 60 put the arrow at 985, ending at 1045. The limit is 985,
                // so the three move up by 60 and the arrow starts at 925.
                if (arrow_top + arrow_h > bottom - 15) {
                    float shift = arrow_top + arrow_h - (bottom - 15);
                    icon_top -= shift;
                    caption_top -= shift;
                    arrow_top -= shift;
                }
            }
            // Nor may the icon rise above the button (a centred two-line caption with an
            // arrow left it 2.5 pixels above): the three move down to start inside it, the
            // arrow staying inside at the bottom.
            if (icon_top < T) {
                const float down = T - icon_top;
                icon_top += down;
                caption_top += down;
                arrow_top += down;
                // Moving down can push the arrow past the limit again. It then gives up its gap of
                // 15 but never overlaps the caption. In a centred button of 960 with the same
                // parts, the arrow lands at 895 and is pulled back to 885, just below the
                // caption's end at 880.
                if (two_lines && e.dialog && arrow_top + arrow_h > bottom - 15)
                    arrow_top = std::max(caption_top + C, bottom - 15 - arrow_h);
            }
            ic.Top(icon_top);
            label("Button_Caption", n).Top(caption_top);
            image("Glip_off", n).Top(arrow_top);
            image("Glip_on", n).Top(arrow_top);
        });
        step([&] {
            vb::Label& caption = label("Button_Caption", n);
            USAlphaImage& ic = icon("Button_Icon", n);
            float CW = caption.Width(), IW = ic.Width(), L = image("Button_center", n).Left();
            float W;
            // The wider of caption and icon sets the width of the centre piece, and the other is
            // centred on it: a caption of 600 over an icon of 480 moves the icon 60 in.
            if (CW > IW) {
                caption.Left(L);
                ic.Left(caption.Left() + rounded((CW - IW) / 2));
                W = rounded(CW);
            } else {
                ic.Left(L);
                caption.Left(ic.Left() + rounded((IW - CW) / 2));
                W = rounded(IW);
            }
            float gl = caption.Left() + (CW - image("Glip_off", n).Width()) / 2;
            image("Glip_off", n).Left(gl);
            image("Glip_on", n).Left(gl);
            image("Button_center", n).Width(W);
            image("Button_center_over", n).Width(W);
            image("Button_right", n).Left(L + W);
            image("Button_right_over", n).Left(L + W);
            // This width is what the next button's position and the category's total are built
            // from, so it must be set before either is computed.
            label("ButMouse", n).Width(image("Button_left", n).Width() + W + image("Button_right", n).Width());
        });
        step([&] { label("ButMouse", n).ToolTipText = e.tip; });
        for (const char* a : {"Button_Icon", "Button_Caption", "ButMouse"}) step([&] { show(a, n, true); });
        // Only a button with a dialog shows an arrow, and only in its resting look; Glip_on is
        // raised but not shown.
        if (e.dialog) {
            step([&] { show("Glip_off", n, true); });
            step([&] { front("Glip_off", n); });
            step([&] { front("Glip_on", n); });
        }
        step([&] { total = vb::to_int16(total + label("ButMouse", n).Width() + 30.0); });
    }
    // Each button added its width plus a gap of 30, and the gap after the last one comes off:
    // three of 600 give 1890 and return 1860. An empty category returns -30, which is below any
    // real width, so LayoutCats keeps the caption's width.
    return static_cast<std::int16_t>(total - 30);
}

}  // namespace pelisk

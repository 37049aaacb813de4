// USRibbon: the element arrays and their skin, the four tables with their building,
// removing and clearing members, the properties, the life cycle and the dispatch table.
#include "pelisk2012/ribbon/USRibbon.h"

#include <cmath>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/self_sub.h"
#include "pelisk2012/frame/USImageList.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/foundation/guarded.h"
#include "pelisk2012/resources/resources.h"
#include "platform/base/error.h"
#include "platform/base/numeric.h"
#include "platform/com/property_table.h"

namespace pelisk {

namespace {

// The skin's resource ids: 17 pictures a theme from 600, six button pieces a theme from 660,
// then the fixed pictures.
constexpr int theme_base_id = 600;
// The three themes' pictures take 600 to 650 and the button pieces 660 to 677, so the ranges do
// not meet.
constexpr int button_base_id = 660;
constexpr int dlg_over_id = 690, dlg_down_id = 691, glip_off_id = 692, glip_on_id = 693;
constexpr int tab_button_on_id = 694, tab_button_over_id = 695;
constexpr int ribbon_hand_cursor_id = 102;

constexpr std::uint32_t cat_colour_theme0 = 12017457;
constexpr std::uint32_t cat_colour_theme12 = 9531497;
constexpr std::uint32_t default_cat_colour = 12085822;
constexpr std::uint32_t default_text_colour = 9126421;

// Decides in make_elements which control class an element gets and how it starts. StretchImage is
// the one image kind that stretches its picture, CaptionLabel is centred and sizes itself to its
// text, and HitLabel is a blank transparent area for the mouse.
enum class Kind { Image, StretchImage, Label, CaptionLabel, HitLabel, Icon };

// One row of the design-time layout. With array set the element is loaded as index 0 of a control
// array, which the later elements join through load_element; without it the control stands alone
// under its name.
struct Template {
    const char* name;
    Kind kind;
    float left, top, width, height;
    bool visible;
    bool array;
};

// The design-time elements, in creation order (the later ones lie above the earlier).
constexpr Template templates[] = {
    {"BarraLeft", Kind::Image, 0, 0, 105, 2130, true, false},
    {"BarraCenter", Kind::StretchImage, 100, 0, 165, 2130, true, false},
    {"BarraRight", Kind::Image, 270, 0, 105, 2130, true, false},
    {"Tab_left", Kind::Image, 1770, 120, 150, 360, false, true},
    {"Tab_center", Kind::StretchImage, 1920, 120, 270, 360, false, true},
    {"Tab_right", Kind::Image, 2190, 120, 150, 360, false, true},
    {"Tab_left_over", Kind::Image, 1770, 600, 150, 360, false, true},
    {"Tab_center_over", Kind::StretchImage, 1920, 600, 270, 360, false, true},
    {"Tab_right_over", Kind::Image, 2190, 600, 150, 360, false, true},
    {"Tab_caption", Kind::CaptionLabel, 5430, 180, 45, 195, true, true},
    {"TabMouse", Kind::HitLabel, 5550, 840, 735, 360, false, true},
    {"Cat_Left_off", Kind::Image, 5340, 2460, 60, 1275, false, true},
    {"Cat_Center_off", Kind::StretchImage, 5400, 2460, 555, 1275, false, true},
    {"Cat_Right_off", Kind::Image, 5940, 2460, 60, 1275, false, true},
    {"Cat_Left_on", Kind::Image, 7200, 2700, 60, 1275, false, true},
    {"Cat_Center_on", Kind::StretchImage, 7200, 2700, 555, 1275, false, true},
    {"Cat_Right_on", Kind::Image, 7740, 2700, 60, 1275, false, true},
    {"Cat_Caption", Kind::CaptionLabel, 6330, 540, 45, 195, true, true},
    {"CatMouse", Kind::HitLabel, 4200, 360, 225, 210, true, true},
    {"Cat_Dlg", Kind::Image, 2880, 2880, 225, 210, false, true},
    {"Cat_Dlg_on", Kind::Image, 3240, 2880, 225, 210, false, true},
    {"Cat_Dlg_over", Kind::Image, 3600, 2880, 225, 210, false, true},
    {"Cat_Dlg_down", Kind::Image, 3960, 2880, 225, 210, false, true},
    {"Button_left", Kind::Image, 960, 3000, 45, 990, false, true},
    {"Button_center", Kind::StretchImage, 990, 3000, 735, 990, false, true},
    {"Button_right", Kind::Image, 1710, 3000, 45, 990, false, true},
    {"Button_left_over", Kind::Image, 1830, 3000, 45, 990, false, true},
    {"Button_center_over", Kind::StretchImage, 1875, 3000, 735, 990, false, true},
    {"Button_right_over", Kind::Image, 2610, 3000, 45, 990, false, true},
    {"Button_Caption", Kind::CaptionLabel, 3840, 1830, 45, 195, true, true},
    {"Button_Icon", Kind::Icon, 4650, 750, 480, 480, true, true},
    {"ButMouse", Kind::HitLabel, 3120, 1620, 375, 990, false, true},
    {"Glip_off", Kind::Image, 1800, 1680, 75, 60, false, true},
    {"Glip_on", Kind::Image, 2040, 1680, 75, 60, false, true},
    {"TabButon", Kind::Image, 9720, 2760, 330, 315, false, true},
    {"TabButonOn", Kind::Image, 10110, 2730, 330, 315, false, true},
    {"TabButonOver", Kind::Image, 10470, 2730, 330, 315, false, true},
    {"TabButon_Icon", Kind::Icon, 12270, 2880, 240, 240, true, true},
    {"ButTabMouse", Kind::HitLabel, 9330, 3420, 330, 315, false, true},
};

// The arrays re-skinned from the theme's 17 pictures, offsets 3 to 16.
constexpr const char* themed_arrays[] = {"Cat_Dlg",     "Cat_Dlg_on",    "Cat_Left_off", "Cat_Center_off",
                                         "Cat_Right_off", "Cat_Left_on", "Cat_Center_on", "Cat_Right_on",
                                         "Tab_left",    "Tab_center",    "Tab_right",    "Tab_left_over",
                                         "Tab_center_over", "Tab_right_over"};
// The position in this list is the picture's number k: load_skin reads id 660 + 6 * theme + k for
// it and ApplyTheme assigns it by the same k. Reordering the names would put the pictures on the
// wrong pieces.
constexpr const char* button_arrays[] = {"Button_left",      "Button_center",      "Button_right",
                                         "Button_left_over", "Button_center_over", "Button_right_over"};

com::Ref<com::Picture> skin_bitmap(int id) {
    return com::Picture::from_bitmap(resources::load_bitmap(id));
}

// A bitmap whose magenta pixels are see-through, as an icon picture (the drop-down arrows).
com::Ref<com::Picture> keyed_skin_bitmap(int id) {
    // Builds an icon from two bitmaps of equal size, a colour one and a one-bit mask. Where the
    // source is magenta the mask bit is set and the colour is black, which leaves the background
    // as it is when the icon is drawn. An absent or empty picture is returned unchanged.
    auto plain = skin_bitmap(id);
    if (!plain || plain->empty()) return plain;
    int w = plain->pixel_width(), h = plain->pixel_height();
    auto px = plain->pixels();
    void* bits = nullptr;
    win::HBITMAP colour = vb::make_dib(w, h, &bits);
    // CreateBitmap expects one-bit rows padded to 16 bits: a width of 5 takes 2 bytes a row and a
    // width of 17 takes 4. The rows start at zero, meaning opaque.
    std::vector<std::uint8_t> mask_rows(static_cast<std::size_t>(((w + 15) / 16) * 2 * h), 0);
    int stride = ((w + 15) / 16) * 2;
    auto* out = static_cast<std::uint32_t*>(bits);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The top byte is masked off, so that it cannot make a magenta pixel miss the
            // comparison.
            std::uint32_t c = px[static_cast<std::size_t>(y * w + x)] & 0xFFFFFFu;
            bool clear = c == 0xFF00FFu;
            out[y * w + x] = clear ? 0u : c;
            // The leftmost pixel is the high bit of its byte: x = 10 sets bit 0x20 of byte 1 in
            // its row.
            if (clear) mask_rows[static_cast<std::size_t>(y * stride + x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
        }
    win::HBITMAP mask = win::CreateBitmap(w, h, 1, 1, mask_rows.data());
    win::ICONINFO info;
    info.fIcon = win::TRUE;
    info.hbmMask = mask;
    info.hbmColor = colour;
    win::HICON icon = win::CreateIconIndirect(&info);
    // CreateIconIndirect makes its own copies of both bitmaps, so these two are deleted here.
    win::DeleteObject(mask);
    win::DeleteObject(colour);
    return com::Picture::from_icon(icon);
}

// Turns each carriage return and line feed pair into one space, so "Save\r\nAs" becomes "Save As".
// A carriage return or line feed on its own is kept.
std::string replace_crlf(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
            out += ' ';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Drops every ampersand, doubled ones too: "&Open" becomes "Open", and "A && B" becomes "A  B"
// with two spaces.
std::string without_ampersands(std::string s) {
    std::erase(s, '&');
    return s;
}

// Guards the fixed-size record arrays. The counts may pass max_records, since the Add members
// raise them before they test the slot, so code that turns a count or a caller's index into a
// subscript asks here first.
bool in_table(int i) { return i >= 0 && i < USRibbon::max_records; }

}  // namespace

USRibbon::USRibbon() = default;
USRibbon::~USRibbon() = default;

void USRibbon::register_class() {
    // The ribbon loads USAlphaImage controls by class name while it builds its elements, so that
    // class is registered along with it.
    USAlphaImage::register_class();
    USImageList::register_class();
    vb::register_control("USRibbon", [] { return com::Ref<vb::Control>(com::make_ref<USRibbon>()); });
}

// ---- elements ------------------------------------------------------------------------------

void USRibbon::make_elements() {
    // Walks the templates in order, one step for each element, because the creation order also
    // settles which element lies above which.
    for (const Template& t : templates) {
        step([&] {
            com::PropertyBag none;
            const char* cls = t.kind == Kind::Icon ? "USAlphaImage"
                              : (t.kind == Kind::Label || t.kind == Kind::CaptionLabel || t.kind == Kind::HitLabel)
                                  ? "Label"
                                  : "Image";
            // Index 0 starts a control array and -1 loads a single control. The image and label
            // accessors below follow the same convention.
            vb::Control& c = controls().load(cls, t.name, t.array ? 0 : -1, nullptr, none);
            if (auto* im = dynamic_cast<vb::Image*>(&c)) im->Stretch(t.kind == Kind::StretchImage);
            if (auto* l = dynamic_cast<vb::Label*>(&c)) {
                // A label made without stored values is captioned with its name; hit areas
                // and captions start blank.
                l->Caption("");
                l->BackStyle(0);
                l->WordWrap(false);
                if (t.kind == Kind::CaptionLabel) {
                    l->Alignment(2);
                    // With AutoSize on, the label's width and height follow its caption, so the
                    // template's size is just a starting value for captions.
                    l->AutoSize(true);
                } else {
                    l->UseMnemonic(false);
                }
            }
            c.Move(t.left, t.top, t.width, t.height);
            c.Visible(t.visible);
        });
    }
    // Measures a button caption when no measurer was put in: a label of the captions' font.
    step([&] {
        // This label is never shown. It exists so that measure_text_width and measure_text_height
        // can set a caption and read back the size AutoSize gives it; word wrap is off so the text
        // is not broken to fit a width.
        com::PropertyBag none;
        measure_label_ = static_cast<vb::Label*>(&controls().load("Label", "lblMeasure", -1, nullptr, none));
        measure_label_->AutoSize(true);
        measure_label_->WordWrap(false);
        measure_label_->Visible(false);
    });
    // Comes last, when the elements it connects have been loaded.
    connect_element_events();
}

void USRibbon::load_skin() {
    // Three themes of 17 pictures lie one after another: picture n of theme t has index 17 * t +
    // n. Theme 1's Tab_left is picture 11, so index 28 and resource 628.
    for (int i = 0; i < 51; ++i) step([&] { imgThemeA_[static_cast<std::size_t>(i)] = skin_bitmap(theme_base_id + i); });
    for (int k = 0; k < 6; ++k)
        for (int t = 0; t < 3; ++t)
            step([&] {
                // Indexed by piece first and theme second, while the resource ids run theme by
                // theme. Piece 3 (Button_left_over) of theme 2 is 660 + 12 + 3 = 675.
                button_theme_[static_cast<std::size_t>(k)][static_cast<std::size_t>(t)] =
                    skin_bitmap(button_base_id + 6 * t + k);
            });
    // The pictures from here on are the same for each theme. They go straight onto element 0 and
    // ApplyTheme does not touch them.
    step([&] { image("Cat_Dlg_over", 0).Picture(skin_bitmap(dlg_over_id)); });
    step([&] { image("Cat_Dlg_down", 0).Picture(skin_bitmap(dlg_down_id)); });
    // The two arrows go through the keyed loader because their magenta background must be
    // see-through; the other fixed pictures are plain bitmaps.
    step([&] { image("Glip_off", 0).Picture(keyed_skin_bitmap(glip_off_id)); });
    step([&] { image("Glip_on", 0).Picture(keyed_skin_bitmap(glip_on_id)); });
    step([&] { image("TabButonOn", 0).Picture(skin_bitmap(tab_button_on_id)); });
    step([&] { image("TabButonOver", 0).Picture(skin_bitmap(tab_button_over_id)); });
    step([&] { hand_cursor_ = com::Picture::from_cursor(resources::load_cursor(ribbon_hand_cursor_id)); });
    for (const char* name : {"ButMouse", "ButTabMouse"})
        step([&] { label(name, 0).MouseIcon(hand_cursor_); });
}

// A negative index means a single control found by name, such as BarraLeft; otherwise the element
// of that control array is taken. A control of another class raises a type mismatch, so callers
// get a valid reference or an error.
vb::Image& USRibbon::image(const char* name, int i) {
    vb::Control& c = i < 0 ? controls().Item(name) : controls().Array(name).Item(i);
    auto* im = dynamic_cast<vb::Image*>(&c);
    if (!im) vb::raise(vb::ErrorNumber::TypeMismatch);
    return *im;
}

// Unlike image, this and icon take array elements alone, so a negative index has no special
// meaning.
vb::Label& USRibbon::label(const char* name, int i) {
    auto* l = dynamic_cast<vb::Label*>(&controls().Array(name).Item(i));
    if (!l) vb::raise(vb::ErrorNumber::TypeMismatch);
    return *l;
}

USAlphaImage& USRibbon::icon(const char* name, int i) {
    auto* a = dynamic_cast<USAlphaImage*>(&controls().Array(name).Item(i));
    if (!a) vb::raise(vb::ErrorNumber::TypeMismatch);
    return *a;
}

// Gives the highest index and not the count. An empty array gives -1, so a loop from 0 up to and
// including the result does not run at all.
int USRibbon::top_element(const char* name) {
    auto a = controls().Array(name);
    return a.Count() == 0 ? -1 : a.UBound();
}

// Loading an index that already exists is skipped, so layout code may ask for the same element
// again and keep the one it has.
void USRibbon::load_element(const char* name, int i) {
    auto a = controls().Array(name);
    if (!a.find(i)) a.Load(i);
}

void USRibbon::unload_element(const char* name, int i) { controls().Array(name).Unload(i); }

// Order 0 puts the element in front of its siblings.
void USRibbon::front(const char* name, int i) { controls().Array(name).Item(i).ZOrder(0); }

bool USRibbon::visible(const char* name, int i) { return controls().Array(name).Item(i).Visible(); }

void USRibbon::show(const char* name, int i, bool v) { controls().Array(name).Item(i).Visible(v); }

// A measurer that was put in takes precedence; otherwise the hidden label takes the text and its
// automatic width is the answer. The label keeps the last measured text, which is harmless as it
// is never shown.
float USRibbon::measure_text_width(const std::string& text) {
    float w = 0, h = 0;
    if (measurer_) {
        measurer_(text, w, h);
        return w;
    }
    // The pointer is null until make_elements has loaded the label, and the width is then reported
    // as 0.
    if (!measure_label_) return 0;
    measure_label_->Caption(text);
    return measure_label_->Width();
}

// Works as measure_text_width does and repeats the measuring, so asking for both sizes of one text
// measures it twice.
float USRibbon::measure_text_height(const std::string& text) {
    float w = 0, h = 0;
    if (measurer_) {
        measurer_(text, w, h);
        return h;
    }
    if (!measure_label_) return 0;
    measure_label_->Caption(text);
    return measure_label_->Height();
}

// ---- skin and colours ----------------------------------------------------------------------

void USRibbon::ApplyTheme() {
    try {
        // Index of the theme's first picture, 17 for each theme. For a Theme_ outside 0 to 2 it
        // stays 0 and no category colour is set: the three bars take theme 0's pictures, and the
        // first button picture asked for then throws and ends the work.
        int first = 0;
        if (Theme_ == 0) {
            // Choosing a theme also chooses the category caption colour, so it replaces the one
            // set before. Themes 1 and 2 share a colour.
            ForeColorCat(cat_colour_theme0);
        } else if (Theme_ == 1) {
            first = 17;
            ForeColorCat(cat_colour_theme12);
        } else if (Theme_ == 2) {
            first = 34;
            ForeColorCat(cat_colour_theme12);
        }
        // The highest index used is 34 + 16 = 50, the last of the 51 pictures. The checked access
        // throws if the array and these offsets ever disagree.
        auto theme_picture = [&](int n) { return imgThemeA_.at(static_cast<std::size_t>(first + n)); };
        image("BarraLeft", -1).Picture(theme_picture(0));
        image("BarraCenter", -1).Picture(theme_picture(1));
        image("BarraRight", -1).Picture(theme_picture(2));
        auto button_picture = [&](int k) {
            // No picture of that number: the step fails, as the theme is out of range.
            if (Theme_ < 0 || Theme_ > 2)
                throw vb::Error(vb::ErrorNumber::ControlArrayElementDoesntExist, "Control array element doesn't exist");
            return button_theme_[static_cast<std::size_t>(k)][static_cast<std::size_t>(Theme_)];
        };
        // At run time every loaded element of each array is skinned again, because buttons,
        // categories and tabs may already exist. In design mode element 0 alone is done.
        if (UserMode_) {
            for (int k = 0; k < 6; ++k)
                for (vb::Control* c : elements(button_arrays[k]).elements())
                    static_cast<vb::Image*>(c)->Picture(button_picture(k));
            for (int k = 0; k < 14; ++k)
                for (vb::Control* c : elements(themed_arrays[k]).elements())
                    static_cast<vb::Image*>(c)->Picture(theme_picture(3 + k));
        } else {
            // Pictures 0 to 2 are the bars, so the themed arrays start at 3: Cat_Dlg takes picture
            // 3 and Tab_right_over picture 16.
            for (int k = 0; k < 14; ++k) image(themed_arrays[k], 0).Picture(theme_picture(3 + k));
            for (int k = 0; k < 6; ++k) image(button_arrays[k], 0).Picture(button_picture(k));
        }
    } catch (...) {
        // The theme stops at its first failing step.
    }
}

// The category and button colours go directly onto element 0 of their caption arrays. The two tab
// colours are just stored here; SelectTab puts them on the captions as tabs become active or
// inactive.
void USRibbon::ApplyCaptionColors() {
    step([&] { label("Cat_Caption", 0).ForeColor(ForeColorCat_); });
    TabCaptionColor_ = ForeColorTabNormal_;
    TabCaptionColorActive_ = ForeColorTabSelected_;
    step([&] { label("Button_Caption", 0).ForeColor(ForeColorButton_); });
}

// ---- the tables ----------------------------------------------------------------------------

void USRibbon::AddTab(std::int16_t Index, std::string& Caption) {
    require_live("AddTab");
    step([&] {
        // The sum is made as a double, so a count of 32767 reaches the conversion as 32768 and not
        // as a wrapped negative number.
        TabCount_ = vb::to_int16(TabCount_ + 1.0);
        // Records fill the table in the order they are added, whatever Index says. Once the table
        // is full the count still rises, but the record is not kept.
        int slot = TabCount_ - 1;
        // The id is kept as decimal text. That lets an empty ActiveTabId_ stand for no active tab,
        // since no number turns into an empty string.
        if (in_table(slot)) tabs_[static_cast<std::size_t>(slot)].TabId = std::to_string(Index);
        // Changes the caller's own string; the dispatch table copies it back into the argument.
        Caption = replace_crlf(Caption);
        if (in_table(slot)) tabs_[static_cast<std::size_t>(slot)].TabCaption = Caption;
    });
}

// Adds a category record in the next free slot. Its own id and its tab's id are stored as decimal
// text, the form TabId has, so 3 is kept as "3" on both sides. No check is made that the tab
// exists, and the caption comes back to the caller with its line breaks turned into spaces.
void USRibbon::AddCat(std::int16_t Index, std::int16_t TabIndex, std::string& Caption, bool ShowDglButton) {
    require_live("AddCat");
    step([&] {
        CatCount_ = vb::to_int16(CatCount_ + 1.0);
        int slot = CatCount_ - 1;
        if (in_table(slot)) {
            cats_[static_cast<std::size_t>(slot)].CatId = std::to_string(Index);
            cats_[static_cast<std::size_t>(slot)].CatTabId = std::to_string(TabIndex);
        }
        Caption = replace_crlf(Caption);
        if (in_table(slot)) {
            cats_[static_cast<std::size_t>(slot)].CatCaption = Caption;
            cats_[static_cast<std::size_t>(slot)].CatDialog = ShowDglButton;
        }
    });
}

void USRibbon::AddButton(std::int16_t Index, std::int16_t CatIndex, std::string& Caption, com::Object* Picture,
                         std::int16_t ImageIndex, bool ShowDglButton) {
    require_live("AddButton");
    // The empty tool tip makes the longer overload build one from the caption.
    std::string none;
    AddButton(Index, CatIndex, Caption, Picture, ImageIndex, ShowDglButton, none);
}

// Adds a button record and works out its tool tip. The caption is stored before any line break is
// replaced, so the record keeps a two-line caption. With "&Save\r\nAs" and no tool tip, the record
// holds the caption as given, the caller's Caption becomes "&Save As" and the tip is "Save As".
// With a tool tip given, Caption is left alone and ToolTipText loses its line breaks instead.
void USRibbon::AddButton(std::int16_t Index, std::int16_t CatIndex, std::string& Caption, com::Object* Picture,
                         std::int16_t ImageIndex, bool ShowDglButton, std::string& ToolTipText) {
    require_live("AddButton");
    step([&] {
        ButtonCount_ = vb::to_int16(ButtonCount_ + 1.0);
        int slot = ButtonCount_ - 1;
        // A new record replaces the whole slot: nothing of an earlier button reaches it.
        if (in_table(slot)) {
            ButtonRecord& r = buttons_[static_cast<std::size_t>(slot)];
            r = ButtonRecord{};
            r.ButtonId = Index;
            r.ButtonCatId = CatIndex;
            r.ButtonCaption = Caption;
        }
        std::string tip;
        if (!ToolTipText.empty()) {
            ToolTipText = replace_crlf(ToolTipText);
            tip = without_ampersands(ToolTipText);
        } else {
            if (Caption.find("\r\n") != std::string::npos) Caption = replace_crlf(Caption);
            tip = without_ampersands(replace_crlf(Caption));
        }
        // Leaves the step, so for a full table neither the picture nor the image index is stored,
        // though the texts handed back have been changed.
        if (!in_table(slot)) return;
        ButtonRecord& r = buttons_[static_cast<std::size_t>(slot)];
        r.ButtonToolTip = tip;
        if (Picture) r.ButtonPicture = com::Ref<com::Object>(Picture);
        // The image index is filed under the button's Index, not under its slot. A button added
        // first with Index 7 has its record in slot 0 and its image index in entry 7.
        if (in_table(Index)) ButtonImageIndex_[static_cast<std::size_t>(Index)] = ImageIndex;
        r.ButtonDialog = ShowDglButton;
    });
}

void USRibbon::AddTabButton(std::int16_t Index, com::Object* Picture, std::int16_t ImageIndex) {
    require_live("AddTabButton");
    std::string none;
    AddTabButton(Index, Picture, ImageIndex, none);
}

// Adds a tab button record, replacing the whole slot so that no earlier picture or tip stays in
// it. An empty tool tip stays empty, as there is no caption to take one from.
void USRibbon::AddTabButton(std::int16_t Index, com::Object* Picture, std::int16_t ImageIndex,
                            std::string& ToolTipText) {
    require_live("AddTabButton");
    step([&] {
        TabButtonCount_ = vb::to_int16(TabButtonCount_ + 1.0);
        int slot = TabButtonCount_ - 1;
        if (in_table(slot)) {
            tab_buttons_[static_cast<std::size_t>(slot)] = TabButtonRecord{};
            tab_buttons_[static_cast<std::size_t>(slot)].TabButtonId = Index;
        }
        ToolTipText = replace_crlf(ToolTipText);
        if (in_table(slot)) {
            tab_buttons_[static_cast<std::size_t>(slot)].TabButtonToolTip = without_ampersands(ToolTipText);
            if (Picture) tab_buttons_[static_cast<std::size_t>(slot)].TabButtonPicture = com::Ref<com::Object>(Picture);
        }
        // Filed under Index as for buttons, but independent of the slot: it is stored even when
        // the record table is full.
        if (in_table(Index)) TabButtonImageIndex_[static_cast<std::size_t>(Index)] = ImageIndex;
    });
}

// Removes the button added last; there is no choice of which. The highest element of each button
// array is unloaded, then the count drops and the freed record is cleared.
void USRibbon::RemoveButton() {
    require_live("RemoveButton");
    int last = 0;
    step([&] { last = elements("ButMouse").Count() - 1; });
    static constexpr const char* arrays[] = {"Button_left",        "Button_center",     "Button_right",
                                             "Button_left_over",   "Button_center_over", "Button_right_over",
                                             "Button_Caption",     "Button_Icon",       "Glip_on",
                                             "Glip_off",           "ButMouse"};
    // Element 0 is never unloaded, because it is the design-time element the arrays start from. It
    // is blanked and hidden further down instead.
    if (last > 0)
        for (const char* a : arrays) step([&] { unload_element(a, last); });
    if (ButtonCount_ != 0) --ButtonCount_;
    // Reached when no record is left or when element 0 was the sole element. The caption is
    // emptied and not hidden, because the template keeps it visible from the start.
    if (ButtonCount_ == 0 || last <= 0) {
        step([&] { label("Button_Caption", 0).Caption(""); });
        step([&] { show("ButMouse", 0, false); });
        for (int k = 0; k < 6; ++k) step([&] { show(button_arrays[k], 0, false); });
        step([&] { icon("Button_Icon", 0).ClearImage(); });
        step([&] { show("Glip_on", 0, false); });
        step([&] { show("Glip_off", 0, false); });
    }
    // The count has already dropped, so it is now the removed record's slot: going from 3 to 2
    // clears record 2. Dropping the record also lets go of its picture.
    if (in_table(ButtonCount_)) buttons_[static_cast<std::size_t>(ButtonCount_)] = ButtonRecord{};
}

// Works like RemoveButton on the category arrays: the last element goes, element 0 is emptied and
// hidden, and the record at the lowered count is cleared. Buttons that name the category by id are
// not touched.
void USRibbon::RemoveCat() {
    require_live("RemoveCat");
    int last = 0;
    step([&] { last = elements("CatMouse").Count() - 1; });
    static constexpr const char* arrays[] = {"Cat_Left_off", "Cat_Left_on", "Cat_Right_off", "Cat_Right_on",
                                             "Cat_Center_off", "Cat_Center_on", "Cat_Caption", "CatMouse",
                                             "Cat_Dlg",      "Cat_Dlg_on",  "Cat_Dlg_over",  "Cat_Dlg_down"};
    // With three elements last is 2, so index 2 of each array goes; with one element last is 0 and
    // nothing is unloaded.
    if (last > 0)
        for (const char* a : arrays) step([&] { unload_element(a, last); });
    if (CatCount_ != 0) --CatCount_;
    if (CatCount_ == 0 || last <= 0) {
        step([&] { label("Cat_Caption", 0).Caption(""); });
        for (const char* a : arrays)
            if (std::string_view(a) != "Cat_Caption") step([&] { show(a, 0, false); });
    }
    if (in_table(CatCount_)) cats_[static_cast<std::size_t>(CatCount_)] = CatRecord{};
}

// Removes the tab added last. Unlike the button and category versions it unloads elements only
// while the count is above zero, and it has to look after the active tab as well.
void USRibbon::RemoveTab() {
    require_live("RemoveTab");
    int last = 0;
    static constexpr const char* arrays[] = {"Tab_caption",   "Tab_left",        "Tab_center",     "Tab_right",
                                             "Tab_left_over", "Tab_center_over", "Tab_right_over", "TabMouse"};
    bool removed_active = false;
    if (TabCount_ != 0) {
        step([&] { last = elements("TabMouse").Count() - 1; });
        if (last > 0)
            for (const char* a : arrays) step([&] { unload_element(a, last); });
        // Lowered before the comparison, so that the count is the slot of the tab being removed
        // while its record is still filled in.
        --TabCount_;
        // The active tab changes only when it was the one removed.
        removed_active = in_table(TabCount_) && tabs_[static_cast<std::size_t>(TabCount_)].TabId == ActiveTabId_;
        // An empty id makes the next Refresh select the first tab that is left. No other tab is
        // selected here.
        if (removed_active) ActiveTabId_.clear();
    }
    if (TabCount_ == 0 || last <= 0) {
        step([&] { label("Tab_caption", 0).Caption(""); });
        for (const char* a : arrays)
            if (std::string_view(a) != "Tab_caption") step([&] { show(a, 0, false); });
        if (TabCount_ == 0) ActiveTabId_.clear();
    }
    if (in_table(TabCount_)) tabs_[static_cast<std::size_t>(TabCount_)] = TabRecord{};
}

// Empties the ribbon through the Remove members, buttons first, then categories, then tabs. Each
// array is counted before its loop, as the count shrinks while the loop runs.
void USRibbon::Clear() {
    require_live("Clear");
    // Holds back drawing while elements disappear one at a time. Windows allows one locked window
    // at a time, so the unlocking call at the end has to be reached.
    step([&] { win::LockWindowUpdate(hWnd()); });
    int n = 0;
    step([&] { n = elements("ButMouse").Count(); });
    // With four elements the first three passes unload indexes 3, 2 and 1, and the fourth finds
    // element 0 alone and blanks it.
    for (int i = 0; i < n; ++i) RemoveButton();
    n = 0;
    step([&] { n = elements("CatMouse").Count(); });
    for (int i = 0; i < n; ++i) RemoveCat();
    n = 0;
    step([&] { n = elements("TabMouse").Count(); });
    for (int i = 0; i < n; ++i) RemoveTab();
    // The loops go by loaded elements, while records may have been added without a layout since,
    // so the counts are set to zero outright.
    ButtonCount_ = TabButtonCount_ = CatCount_ = TabCount_ = 0;
    ActiveTabId_.clear();
    // Nothing of the old content reaches what is added later.
    tabs_.fill(TabRecord{});
    cats_.fill(CatRecord{});
    buttons_.fill(ButtonRecord{});
    tab_buttons_.fill(TabButtonRecord{});
    win::LockWindowUpdate(win::HWND{});
}

// Index is the tab's position, counted from 0, and not the id given to AddTab. A position outside
// the added tabs is ignored without an error.
void USRibbon::ActivateTab(std::int16_t Index) {
    require_live("ActivateTab");
    if (Index >= 0 && Index < TabCount_) step([&] { SelectTab(Index); });
}

// Looks the state up by the Index given to AddButton, not by slot. An Index outside the table
// reads as disabled.
bool USRibbon::ButtonEnabled(std::int16_t Index) const {
    return in_table(Index) && ButtonEnabledState_[static_cast<std::size_t>(Index)];
}

// Stores the flag alone, and an Index outside the table is ignored. The state can be set before
// the button is added, as AddButton does not reset it.
void USRibbon::ButtonEnabled(std::int16_t Index, bool value) {
    if (in_table(Index)) ButtonEnabledState_[static_cast<std::size_t>(Index)] = value;
}

// ---- properties ----------------------------------------------------------------------------

void USRibbon::ImageListKey(const std::string& v) {
    // Trims spaces at both ends and keeps tabs and other white space. For "  img " b is 2 and e is
    // 4, so three characters from position 2 are kept; a text of spaces alone finds no position
    // and becomes empty.
    std::size_t b = v.find_first_not_of(' ');
    std::size_t e = v.find_last_not_of(' ');
    properties().set(*this, ImageListKey_, b == std::string::npos ? std::string() : v.substr(b, e - b + 1));
}

// Gives the font to every label among the ribbon's controls before the base class takes it. The
// measuring label is loaded into the same collection, so later measurements use the font the
// captions are drawn in.
void USRibbon::Font(com::Ref<com::Font> f) {
    step([&] {
        for (const auto& c : controls().items())
            if (auto* l = dynamic_cast<vb::Label*>(c.get())) l->Font(f);
    });
    step([&] { vb::UserControl::Font(f); });
    notify("Font");
}

const com::PropertyTable<USRibbon>& USRibbon::properties() {
    // Built once, on the first call, and shared by all ribbons; the handlers therefore get the
    // ribbon they act on as a parameter.
    static const com::PropertyTable<USRibbon> table = [] {
        using P = USRibbon;
        namespace after = com::after;
        namespace stored = com::stored;
        // Each mask bit names one follow-up of a property change, handled just below: telling the
        // container, laying out again, recolouring the captions or applying the theme. A
        // property's mask is the sum of those it needs, so a new property gets its behaviour by
        // choosing bits.
        constexpr std::uint32_t relayout = after::changed | after::relayout;
        constexpr std::uint32_t captions = after::own;      // the captions take the colours
        constexpr std::uint32_t skin = after::own << 1;     // the theme's pictures and colours
        com::PropertyTable<P> t;
        t.on(after::changed, [](P& p, const auto& r) { p.notify(r.name.c_str()); })
            .on(after::relayout, [](P& p, const auto&) { p.Refresh(); })
            .on(captions, [](P& p, const auto&) { p.ApplyCaptionColors(); })
            .on(skin, [](P& p, const auto&) { p.ApplyTheme(); });
        // In the interface's order.
        t.member(&P::ButtonHandPointer_, "ButtonHandPointer", 0x6803000F, false, relayout);
        t.member(&P::TabButtonHandPointer_, "TabButtonHandPointer", 0x6803000E, false, relayout);
        t.member(&P::ShowButtonFocus_, "ShowButtonFocus", 0x6803000D, false, relayout);
        // The band takes its other height before it is laid out again.
        t.member(&P::ShowTabs_, "ShowTabs", 0x6803000C, true, relayout).and_then([](P& p) {
            step([&] { p.UserControl_Resize(); });
        });
        // Colours are read as plain Longs.
        t.member(&P::ForeColorCat_, "ForeColorCat", 0x6803000B, default_cat_colour, after::changed | captions)
            .with(stored::read_long);
        t.member(&P::ForeColorTabNormal_, "ForeColorTabNormal", 0x6803000A, default_text_colour,
                 after::changed | captions)
            .with(stored::read_long);
        t.member(&P::ForeColorTabSelected_, "ForeColorTabSelected", 0x68030009, default_text_colour,
                 after::changed | captions)
            .with(stored::read_long);
        t.member(&P::ForeColorButton_, "ForeColorButton", 0x68030008, default_text_colour, after::changed | captions)
            .with(stored::read_long);
        t.member(&P::ImageList_, "ImageList", 0x68030007, vb::Variant::nothing()).let_or_set();
        // Written without a default: an empty key is not stored.
        t.member(&P::ImageListKey_, "ImageListKey", 0x68030006, std::string())
            .written_against(vb::Variant())
            .let_by(&P::ImageListKey);
        // The start value 2 is the third theme, whose pictures begin at index 34. A change runs
        // ApplyTheme, which sets ForeColorCat as well.
        t.member(&P::Theme_, "Theme", 0x68030005, 2, after::changed | skin).with(stored::init_by_let);
        t.member(&P::ButtonCenter_, "ButtonCenter", 0x68030004, false);
        // Read against the container's font, written without a default; every caption and hit
        // area takes it.
        t.accessor<com::Ref<com::Font>>(
             "Font", 0x68030003, [](const P& p) { return p.Font(); },
             [](P& p, com::Ref<com::Font> f) { p.Font(std::move(f)); }, 0, after::nothing)
            .default_from([](const P& p) { return vb::Variant(p.Ambient().Font); })
            .written_against(vb::Variant())
            .let_with([](P& p, const vb::Variant& v) {
                // A value that is not an object gives a null font instead of an error.
                p.Font(v.is_object() ? vb::ref_cast<com::Font>(v.to_object()) : nullptr);
            });
        t.published("hDc", 0x68030002, [](const P& p) { return vb::Variant(static_cast<std::int32_t>(p.hDc())); });
        t.published("hWnd", 0x68030001, [](const P& p) { return vb::Variant(static_cast<std::int32_t>(p.hWnd_())); });
        // The order counts where one property acts on another: the effect of Theme also sets
        // ForeColorCat, so changing their places can change which colour stays.
        t.init_order({"Font", "ButtonCenter", "ForeColorCat", "ForeColorButton", "ForeColorTabNormal",
                      "ForeColorTabSelected", "Theme"});
        t.read_order({"ImageList", "Font", "ButtonHandPointer", "TabButtonHandPointer", "ShowButtonFocus", "ShowTabs",
                      "ButtonCenter", "Theme", "ForeColorCat", "ForeColorButton", "ForeColorTabNormal",
                      "ForeColorTabSelected", "ImageListKey"});
        t.write_order({"ButtonHandPointer", "TabButtonHandPointer", "ShowButtonFocus", "ShowTabs", "ImageList",
                       "ImageListKey", "Font", "ButtonCenter", "Theme", "ForeColorCat", "ForeColorButton",
                       "ForeColorTabNormal", "ForeColorTabSelected"});
        return t;
    }();
    return table;
}

std::uint32_t USRibbon::hDc() const { return win::GetDC(hWnd()).id; }

// ---- life cycle ----------------------------------------------------------------------------

void USRibbon::UserControl_Initialize() {
    ShowTabs_ = true;
    // The order is fixed: load_skin puts pictures on elements that make_elements creates, and
    // ApplyTheme hands out pictures that load_skin has stored.
    make_elements();
    load_skin();
    step([&] { label("TabMouse", 0).BackStyle(0); });
    ApplyCaptionColors();
    ApplyTheme();
}

void USRibbon::UserControl_InitProperties() {
    // Alignment 1 docks a newly placed ribbon to the top of its container.
    step([&] { Align(1); });
    properties().init(*this, com::each_step);
}

void USRibbon::UserControl_ReadProperties(com::PropertyBag& PropBag) {
    // Read before anything else because ApplyTheme chooses by it between skinning every element
    // and skinning element 0 alone.
    step([&] { UserMode_ = Ambient().UserMode; });
    properties().read(*this, PropBag, com::each_step);
    // Brings the elements in line with the values just read. ApplyCaptionColors also refreshes the
    // two stored tab colours that SelectTab uses.
    ApplyCaptionColors();
    ApplyTheme();
    // The window is subclassed at run time only; in design mode Subclassed_ stays false and
    // UserControl_Terminate has nothing to undo.
    if (UserMode_) {
        step([&] {
            subclass_ = com::make_ref<cSelfSub>();
            // The handler is connected before the window is subclassed, so it is in place for the
            // first message. It captures this, which is why the connection is kept in links_ and
            // dropped in UserControl_Terminate.
            links_.emplace_back(subclass_->zWndProc.connect(
                [this](bool, bool&, win::LRESULT&, win::HWND, win::UINT msg, win::WPARAM w, win::LPARAM l,
                       win::LONG_PTR&) { SubclassProc(msg, w, l); }));
            subclass_->sc_Subclass(hWnd(), 0, 1, nullptr, false);
            subclass_->sc_AddMsg(hWnd(), win::WM_MOUSELEAVE, eMsgWhen::MSG_AFTER);
            subclass_->sc_AddMsg(hWnd(), win::WM_MOUSEMOVE, eMsgWhen::MSG_AFTER);
            subclass_->sc_AddMsg(hWnd(), win::WM_SIZE, eMsgWhen::MSG_AFTER);
            // Set at the end of the step, once the window is subclassed and its three messages are
            // added. UserControl_Terminate relies on the flag before it uses subclass_.
            Subclassed_ = true;
        });
    }
}

void USRibbon::UserControl_WriteProperties(com::PropertyBag& PropBag) { properties().write(*this, PropBag); }

// Keeps the band at one of two fixed heights and fits the three bars to it. Without tabs the bars
// move up by 340 and the band is 340 lower, which pushes the tab row out of sight above the
// control.
void USRibbon::UserControl_Resize() {
    // The bars are 2130 high in the templates, so their lower edge meets the band's: -390 + 2130 =
    // 1740 with tabs and -730 + 2130 = 1400 without.
    float top = ShowTabs_ ? -390.0f : -730.0f;
    float height = ShowTabs_ ? 1740.0f : 1400.0f;
    step([&] { image("BarraCenter", -1).Top(top); });
    step([&] { image("BarraLeft", -1).Top(top); });
    step([&] { image("BarraRight", -1).Top(top); });
    // Setting the height runs this again from within; the outer run finishes the work.
    if (in_resize_) return;
    in_resize_ = true;
    // The height is in twips; the extender measures in the container's units (a form in
    // pixels would otherwise get a ribbon 1740 pixels tall).
    step([&] {
        const int pixels = vb::units_to_pixels(height, vb::ScaleMode::Twips);
        // Compared in whole pixels, so a height that differs merely by rounding between units is
        // not set again. At 96 dots per inch 1740 twips are 116 pixels.
        if (bounds().bottom - bounds().top != pixels) Height(vb::pixels_to_units(pixels, container_scale()));
    });
    in_resize_ = false;
    // The bars lie inside the control, measured in its own twips.
    step([&] {
        vb::Image& right = image("BarraRight", -1);
        // Puts the right bar flush with the right edge. Its real width is read back, because an
        // image that does not stretch takes the size of its picture.
        right.Left(ScaleWidth() - right.Width());
    });
    step([&] {
        // The stretched middle takes what the two ends leave: with an inner width of 9000 and ends
        // of 105 each it is 8790.
        image("BarraCenter", -1).Width(ScaleWidth() - (image("BarraLeft", -1).Width() + image("BarraRight", -1).Width()));
    });
}

// Takes the window hook off before Clear unloads the elements, so no message reaches the handler
// while they go. The connections are dropped last.
void USRibbon::UserControl_Terminate() {
    if (Subclassed_) {
        step([&] { subclass_->sc_Terminate(); });
        subclass_ = nullptr;
        Subclassed_ = false;
    }
    Clear();
    links_.clear();
}

// ---- refresh and binding -------------------------------------------------------------------

void USRibbon::Refresh() {
    require_live("Refresh");
    // Drawing is held back until the last line, so the three layouts appear as one change.
    step([&] { win::LockWindowUpdate(hWnd()); });
    step([&] {
        // Settles the active tab before the layout: none when there are no tabs, the first when
        // none was chosen yet. An id that is already set is kept.
        if (TabCount_ < 1) ActiveTabId_.clear();
        else if (ActiveTabId_.empty()) SelectTab(0);
    });
    LayoutDone_ = true;
    step([&] { LayoutTabs(ShowTabs_); });
    // The categories start at 390 below the tab row or at 50 without it. The difference of 340 is
    // the same as between the two heights in UserControl_Resize.
    step([&] { LayoutCats(ShowTabs_ ? 390 : 50); });
    step([&] { LayoutTabButtons(); });
    win::LockWindowUpdate(win::HWND{});
}

// Lays the caller's own picture controls over the button icons, matching them by position. The
// controls stay the caller's; they are moved and shown here, and no reference is kept.
void USRibbon::BindPictureArray(const std::vector<vb::Control*>& ImgButton) {
    require_live("BindPictureArray");
    // The places are read from the icon elements, so a ribbon that was never laid out is laid out
    // first.
    if (!LayoutDone_) Refresh();
    step([&] { win::LockWindowUpdate(hWnd()); });
    int top_icon = top_element("Button_Icon");
    for (std::size_t k = 0; k < ImgButton.size(); ++k) {
        vb::Control* c = ImgButton[k];
        if (!c) continue;
        // Entry k belongs to icon k + 1, as element 0 takes no picture here. If the highest icon
        // is 2, the first two controls are placed and a third is hidden. A null entry is skipped
        // but still uses up its position.
        int n = static_cast<int>(k) + 1;
        if (n > top_icon) {
            step([&] { c->Visible(false); });
            continue;
        }
        // Clears the ribbon's own icon, so that it does not show behind the control placed over
        // it.
        step([&] { icon("Button_Icon", n).ClearImage(); });
        // Placed from the ribbon's own corner: a ribbon below a frame's caption keeps its
        // icons over their buttons.
        step([&] { c->Move(Left() + icon("Button_Icon", n).Left(), Top() + (ShowTabs_ ? 520.0f : 180.0f)); });
        step([&] { c->Visible(true); });
    }
    win::LockWindowUpdate(win::HWND{});
}

// Just hides the controls. Their places stay as they are, and the icons BindPictureArray cleared
// are not brought back.
void USRibbon::RemovePictureArray(const std::vector<vb::Control*>& ImgButton) {
    require_live("RemovePictureArray");
    for (vb::Control* c : ImgButton)
        if (c) step([&] { c->Visible(false); });
}

// Makes the tab in this slot the active one and switches the pictures, caption colours and
// categories to match. It takes a slot and not an id, and raises a subscript error outside the
// table.
void USRibbon::SelectTab(int slot) {
    if (!in_table(slot)) vb::raise(vb::ErrorNumber::SubscriptOutOfRange);
    // Compares ids and not slots, so selecting the active tab again costs nothing, and a second
    // tab with the same id counts as already active.
    if (tabs_[static_cast<std::size_t>(slot)].TabId == ActiveTabId_) return;
    // Stored before LayoutCats is called, so that the categories are laid out with the new tab
    // already active.
    ActiveTabId_ = tabs_[static_cast<std::size_t>(slot)].TabId;
    step([&] { LayoutCats(ShowTabs_ ? 390 : 50); });
    step([&] { ResetTabStates(-1); });
    int top = top_element("TabMouse");
    for (int i = 0; i <= top; ++i) {
        if (i != slot) {
            step([&] {
                // Tab_center speaks for all three pieces of a tab. If it is hidden the tab was not
                // active, and its caption colour is left as it is.
                if (visible("Tab_center", i)) {
                    show("Tab_center", i, false);
                    show("Tab_left", i, false);
                    show("Tab_right", i, false);
                    label("Tab_caption", i).ForeColor(TabCaptionColor_);
                }
            });
        } else {
            step([&] {
                if (!visible("Tab_center", i)) {
                    show("Tab_center", i, true);
                    show("Tab_left", i, true);
                    show("Tab_right", i, true);
                    label("Tab_caption", i).ForeColor(TabCaptionColorActive_);
                }
            });
        }
    }
    // A new tab starts again with the focus on button 1, whichever button had it before; the
    // number is stored even when the focus is not shown.
    FocusButton_ = 1;
    if (ShowButtonFocus_) step([&] { ResetButtonStates(FocusButton_); });
}

// ---- dispatch ------------------------------------------------------------------------------

namespace {

// An argument that is not a control becomes a null entry and is not left out, because
// BindPictureArray goes by position: dropping it would move each later picture one button to the
// left.
std::vector<vb::Control*> controls_of(com::Args& a) {
    std::vector<vb::Control*> out;
    for (auto& v : a) {
        vb::Control* c = nullptr;
        if (v.is_object()) c = dynamic_cast<vb::Control*>(v.to_object().get());
        out.push_back(c);
    }
    return out;
}

// Gives null for a missing argument as well as for one that holds no object, so the optional
// picture needs no test at the call. The pointer is borrowed from the arguments; AddButton and
// AddTabButton store it in a Ref of their own.
com::Object* object_arg(const com::Args& a, std::size_t i) {
    if (i >= a.size() || !a[i].is_object()) return nullptr;
    return dynamic_cast<com::Object*>(a[i].to_object().get());
}

}  // namespace

const com::DispatchTable* USRibbon::dispatch_table() const {
    // Built once, on the first call, and shared by every ribbon, which is why each entry gets its
    // ribbon as the parameter s.
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        T t("USRibbon", com::Guid::of("{4A876CD2-DEFF-4C52-9FA3-10349DD62109}"),
            com::Guid::of("{8590A583-4E29-4688-8F50-5239458CE8A4}"),
            com::Guid::of("{ABE8D47D-1B0F-46FF-83DC-47545587C9DE}"));
        vb::add_extender_members(t);
        auto r = [](auto f) { return T::bind<USRibbon>(f); };
        t.method("BindPictureArray", 0x60030010, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            s.BindPictureArray(controls_of(a));
            return {};
        }));
        t.method("RemovePictureArray", 0x60030011, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            s.RemovePictureArray(controls_of(a));
            return {};
        }));
        // Publishes the entries of the property table here, so a property added there needs no
        // line of its own in this function.
        properties().publish(t);
        t.method("Refresh", 0x60030026, r([](USRibbon& s, com::Args&) -> vb::Variant {
            s.Refresh();
            return {};
        }));
        t.method("ActivateTab", 0x6003003C, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            s.ActivateTab(com::arg(a, 0).to_int16());
            return {};
        }));
        com::publish_indexed<USRibbon>(t, "ButtonEnabled", 0x68030000, &USRibbon::ButtonEnabled, &USRibbon::ButtonEnabled);
        t.method("AddButton", 0x6003003D, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            std::string caption = com::arg(a, 2).to_string();
            // Arguments 4 to 6 may be left out and then count as image 0, no dialog button and an
            // empty tool tip, which makes AddButton use the caption for the tip.
            std::string tip = com::opt_arg(a, 6, std::string()).to_string();
            s.AddButton(com::arg(a, 0).to_int16(), com::arg(a, 1).to_int16(), caption, object_arg(a, 3),
                        com::opt_arg(a, 4, std::int16_t(0)).to_int16(), com::opt_arg(a, 5, false).to_bool(), tip);
            // AddButton may have replaced the line breaks in the caption, and a caller that passed
            // a variable by reference must see the changed text.
            com::arg_ref(a, 2) = caption;
            // The tool tip is copied back only if the caller passed one, as otherwise there is no
            // argument to write to.
            if (a.size() > 6) com::arg_ref(a, 6) = tip;
            return {};
        }));
        t.method("AddTabButton", 0x6003003E, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            std::string tip = com::opt_arg(a, 3, std::string()).to_string();
            s.AddTabButton(com::arg(a, 0).to_int16(), object_arg(a, 1),
                           com::opt_arg(a, 2, std::int16_t(0)).to_int16(), tip);
            if (a.size() > 3) com::arg_ref(a, 3) = tip;
            return {};
        }));
        t.method("AddCat", 0x6003003F, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            std::string caption = com::arg(a, 2).to_string();
            s.AddCat(com::arg(a, 0).to_int16(), com::arg(a, 1).to_int16(), caption,
                     com::opt_arg(a, 3, false).to_bool());
            // The caption is a required argument, so unlike an optional tool tip it is copied back
            // without looking at the argument count.
            com::arg_ref(a, 2) = caption;
            return {};
        }));
        t.method("AddTab", 0x60030040, r([](USRibbon& s, com::Args& a) -> vb::Variant {
            std::string caption = com::arg(a, 1).to_string();
            s.AddTab(com::arg(a, 0).to_int16(), caption);
            com::arg_ref(a, 1) = caption;
            return {};
        }));
        t.method("Clear", 0x60030041, r([](USRibbon& s, com::Args&) -> vb::Variant {
            s.Clear();
            return {};
        }));
        t.method("RemoveButton", 0x60030042, r([](USRibbon& s, com::Args&) -> vb::Variant {
            s.RemoveButton();
            return {};
        }));
        t.method("RemoveCat", 0x60030043, r([](USRibbon& s, com::Args&) -> vb::Variant {
            s.RemoveCat();
            return {};
        }));
        t.method("RemoveTab", 0x60030044, r([](USRibbon& s, com::Args&) -> vb::Variant {
            s.RemoveTab();
            return {};
        }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk

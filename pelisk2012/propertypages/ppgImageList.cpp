// The image-list page's frame: its layout, the designer's events, the list switch and the
// page's own message box.
#include "pelisk2012/propertypages/ppgImageList.h"

#include <cmath>

#include "pelisk2012/foundation/date_text.h"
#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/frame/USImageList.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/com/font.h"
#include "platform/gdi/text_flags.h"
#include "platform/system/sound.h"
#include "platform/vb/buttons.h"
#include "platform/vb/combobox.h"
#include "platform/vb/hscrollbar.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"

namespace pelisk {

namespace {

// The form text of the page. Names with a number in brackets form control arrays, whose events
// arrive with that number as index. picMsgBox and picNewList lie over picBase and start hidden.
// The mark @MSGBUTTONS@ is replaced by layout_text with blocks that end in a line break, so the
// End of picMsgBox follows it directly on the same line.
constexpr const char* layout = R"form(PeliskForm 1
Begin Form ppgImageList
    Caption = "Custom Image List"
    ClientWidth = 4860
    ClientHeight = 4140
    BorderStyle = 0
    Begin PictureBox picBase
        Left = 30
        Top = 120
        Width = 4815
        Height = 3960
        BorderStyle = 0
        OLEDropMode = 1
        TabIndex = 1
        Begin Label lblIL
            Left = 315
            Top = 0
            Width = 975
            Height = 195
            Caption = "  Image Lists  "
        End
        Begin Shape Shape1
            Left = 105
            Top = 75
            Width = 4590
            Height = 1110
        End
        Begin CommandButton cmdImportExport
            Left = 315
            Top = 255
            Width = 1755
            Height = 450
            Caption = "Import Export"
            ToolTipText = "Import and Export Image Lists"
            TabIndex = 0
        End
        Begin Label lblTxtJump(2)
            Left = 2160
            Top = 240
            Width = 435
            Height = 330
            Caption = "Key"
        End
        Begin ComboBox cboKey
            Left = 2715
            Top = 180
            Width = 1965
            Height = 315
            TabIndex = 1
        End
        Begin CommandButton cmdMisc
            Left = 315
            Top = 720
            Width = 1755
            Height = 405
            Caption = "Miscellaneous"
            ToolTipText = "Miscellaneous Options (Checkerbord, Key Change)"
            TabIndex = 2
        End
        Begin Label Label1(0)
            Left = 2160
            Top = 570
            Width = 435
            Height = 330
            Caption = "Size"
        End
        Begin Label lblSize
            Left = 2715
            Top = 570
            Width = 1950
            Height = 270
            Caption = ""
            ToolTipText = "Size of selected image list"
        End
        Begin CheckBox chkDelay
            Left = 2715
            Top = 885
            Width = 1635
            Height = 240
            Caption = "Delay Loaded"
            ToolTipText = "Image List created when first rendered"
            TabIndex = 3
        End
        Begin CommandButton cmdAct(4)
            Left = 4410
            Top = 870
            Width = 255
            Height = 315
            Caption = "X"
            ToolTipText = "Destroy selected image list"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True)
            Enabled = False
            TabIndex = 4
        End
        Begin Shape shpSample
            Left = 135
            Top = 1230
            Width = 1050
            Height = 1080
        End
        Begin CommandButton cmdAct(0)
            Left = 3555
            Top = 1245
            Width = 1140
            Height = 450
            Caption = "Browse"
            ToolTipText = "Browse for an image file"
            TabIndex = 5
        End
        Begin CheckBox chkScale
            Left = 1350
            Top = 1320
            Width = 2115
            Height = 270
            Caption = "Scale when saving"
            ToolTipText = "Scale to size or stretch"
            Value = 1
            TabIndex = 6
        End
        Begin CheckBox chkUseMask
            Left = 1770
            Top = 1575
            Width = 1710
            Height = 375
            Caption = "Mask Color Used"
            ToolTipText = "Mask a color before adding to image list"
            TabIndex = 7
        End
        Begin Label lblMaskColor
            Left = 1350
            Top = 1635
            Width = 315
            Height = 270
            Caption = ""
            ToolTipText = "Click to change mask color"
        End
        Begin CommandButton cmdAct(3)
            Left = 3555
            Top = 1695
            Width = 1140
            Height = 450
            Caption = "Paste"
            ToolTipText = "Paste from clipboard"
            TabIndex = 8
        End
        Begin ComboBox cboIconSize
            Left = 1260
            Top = 1950
            Width = 2220
            Height = 315
            ToolTipText = "Original size of image to be added to image list"
            TabIndex = 9
        End
        Begin Label lblMultiSelect(0)
            Left = 165
            Top = 2115
            Width = 255
            Height = 195
            Caption = "<<"
            ToolTipText = "Previous image"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True)
            Visible = False
        End
        Begin Label lblMultiSelect(1)
            Left = 915
            Top = 2115
            Width = 255
            Height = 195
            Caption = ">>"
            ToolTipText = "Next image"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True)
            Visible = False
        End
        Begin Label lblMultiSelect(2)
            Left = 578
            Top = 2130
            Width = 165
            Height = 195
            Caption = "X"
            ToolTipText = "Remove this image"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True)
            Visible = False
        End
        Begin CommandButton cmdAct(2)
            Left = 3555
            Top = 2235
            Width = 1140
            Height = 450
            Caption = "&APPEND"
            ToolTipText = "Append image to image list"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True)
            Enabled = False
            TabIndex = 10
        End
        Begin Label lblTxtJump(0)
            Left = 0
            Top = 2415
            Width = 435
            Height = 330
            Caption = "Key"
            Alignment = 1
        End
        Begin TextBox txtKeyTag(0)
            Left = 540
            Top = 2385
            Width = 1215
            Height = 300
            MaxLength = 256
            ToolTipText = "Image Key: Max 256 characters"
            TabIndex = 11
        End
        Begin Label lblTxtJump(1)
            Left = 1725
            Top = 2415
            Width = 435
            Height = 330
            Caption = "Tag"
            Alignment = 1
        End
        Begin TextBox txtKeyTag(1)
            Left = 2265
            Top = 2385
            Width = 1215
            Height = 300
            MaxLength = 256
            ToolTipText = "Image Tag: Max 256 characters"
            TabIndex = 12
        End
        Begin CommandButton cmdAct(5)
            Left = 3555
            Top = 2700
            Width = 1140
            Height = 390
            Caption = "Abort"
            ToolTipText = "Unload pasted or browsed image(s)"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True, Italic=True)
            Visible = False
            TabIndex = 13
        End
        Begin Label lblIndex
            Left = 150
            Top = 2865
            Width = 4515
            Height = 255
            Caption = "Image Index:  none"
        End
        Begin PictureBox picImages
            Left = 90
            Top = 3105
            Width = 4350
            Height = 510
            ToolTipText = "Image list thumbnails"
            OLEDropMode = 1
            Enabled = False
            TabIndex = 14
        End
        Begin CommandButton cmdAct(1)
            Left = 4455
            Top = 3105
            Width = 255
            Height = 510
            Caption = "X"
            ToolTipText = "Delete Highlighted Image"
            Font = Font(Name="MS Sans Serif", Size=8.25, Bold=True)
            Enabled = False
            TabIndex = 15
        End
        Begin HScrollBar picScroll
            Left = 90
            Top = 3660
            Width = 4605
            Height = 270
            Min = 1
            Max = 100
            SmallChange = 1
            LargeChange = 8
            Value = 1
            Enabled = False
            TabIndex = 16
        End
        Begin Timer tmrDragging
            Enabled = False
            Interval = 250
        End
    End
    Begin PictureBox picMsgBox
        Left = 135
        Top = 120
        Width = 4650
        Height = 1185
        BackColor = &HFFFFFF
        ForeColor = &HFF0000
        Font = Font(Name="Tahoma", Size=8.25)
        Visible = False
        TabIndex = 2
@MSGBUTTONS@    End
    Begin PictureBox picNewList
        Left = 135
        Top = 1335
        Width = 4590
        Height = 1575
        Visible = False
        TabIndex = 0
        Begin Label lblILID(0)
            Left = 180
            Top = 30
            Width = 1815
            Height = 255
            Caption = "Key for the Image List"
        End
        Begin TextBox txtILID(0)
            Left = 165
            Top = 270
            Width = 1845
            Height = 375
            Text = "Key"
            ToolTipText = "Image List Key: Max 256 characters"
            TabIndex = 1
        End
        Begin Label lblILID(1)
            Left = 120
            Top = 735
            Width = 1200
            Height = 255
            Caption = "Image Width"
        End
        Begin TextBox txtILID(1)
            Left = 1335
            Top = 675
            Width = 675
            Height = 345
            ToolTipText = "Width of images in the image list"
            TabIndex = 2
        End
        Begin Label lblILID(2)
            Left = 120
            Top = 1125
            Width = 1200
            Height = 255
            Caption = "Image Height"
        End
        Begin TextBox txtILID(2)
            Left = 1335
            Top = 1080
            Width = 675
            Height = 345
            ToolTipText = "Height of images in the image list"
            TabIndex = 3
        End
        Begin CommandButton cmdCreateIL(0)
            Left = 2160
            Top = 255
            Width = 2325
            Height = 390
            Caption = "Create"
            ToolTipText = "Create new Image List"
            TabIndex = 4
        End
        Begin CommandButton cmdCreateIL(1)
            Left = 2175
            Top = 1035
            Width = 2325
            Height = 390
            Caption = "Cancel"
            ToolTipText = "Abort procedure"
            TabIndex = 5
        End
    End
End
)form";

// A short tone for the message box (VB's Beep): 8-bit mono PCM, 8 kHz, 60 ms.
std::vector<std::uint8_t> beep_wave() {
    // At 8000 samples a second, 480 samples last 0.06 seconds.
    const std::uint32_t samples = 480;
    std::vector<std::uint8_t> w;
    // Writes a number with its lowest byte first, as the WAVE format wants: put(8000, 4) adds 40
    // 1F 00 00 in hex.
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The size counts what follows this field: 4 bytes for WAVE, 24 for the format chunk, 8 for
    // the data chunk's head and then the samples, so 36 + 480 = 516.
    put(36 + samples, 4);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // In order: the chunk's length, PCM, one channel, samples per second, bytes per second, bytes
    // per sample frame and bits per sample. Bytes per second equals the sample rate because a
    // frame is a single byte.
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(8000, 4), put(1, 2), put(8, 2);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    put(samples, 4);
    // Five samples low and five high make a period of ten. The values lie 32 to either side of
    // 128, which is silence in 8-bit PCM.
    for (std::uint32_t i = 0; i < samples; ++i) w.push_back((i / 5) % 2 ? 160 : 96);  // 800 Hz square
    return w;
}

// The message box's three buttons, right to left 0, 1, 2: alike but for place and tab order.
std::string layout_text() {
    std::string buttons;
    // Left comes out as 1125, 2265 and 3405 for the buttons 2, 1 and 0, so they stand edge to
    // edge, each 1140 wide.
    for (int i = 2; i >= 0; --i)
        buttons += "        Begin CommandButton cmdMsgOk(" + std::to_string(i) + ")\n            Left = " +
                   std::to_string(3405 - 1140 * i) +
                   "\n            Top = 615\n            Width = 1140\n            Height = 450\n"
                   "            Caption = \"&Ok\"\n            Font = Font(Name=\"Tahoma\", Size=8.25)\n"
                   "            TabIndex = " +
                   std::to_string(i) + "\n        End\n";
    std::string s = layout;
    // The 12 is the length of the mark. If the mark were missing from the layout, find would give
    // npos and replace would throw std::out_of_range.
    s.replace(s.find("@MSGBUTTONS@"), 12, buttons);
    return s;
}

}  // namespace

ppgImageList::ppgImageList() {
    // Put together once, on the first construction, and shared by later pages.
    static const std::string text = layout_text();
    form_text("ppgImageList", text);
}

ppgImageList::~ppgImageList() = default;

// ---- the page's controls ---------------------------------------------------------------------

namespace {
// Finds a control by name, and by index for a member of a control array; -1 stands for a control
// outside an array. A control of another type makes the cast throw std::bad_cast, so the types
// here must agree with the layout.
template <class T>
T& item(const vb::PropertyPage& p, const char* name, int index = -1) {
    return dynamic_cast<T&>(p.controls().Item(name, index));
}
}  // namespace

// These accessors search anew on each call and keep no pointer, so they work only while the form's
// controls exist.
vb::PictureBox& ppgImageList::picBase() const { return item<vb::PictureBox>(*this, "picBase"); }
vb::PictureBox& ppgImageList::picImages() const { return item<vb::PictureBox>(*this, "picImages"); }
vb::PictureBox& ppgImageList::picMsgBox() const { return item<vb::PictureBox>(*this, "picMsgBox"); }
vb::PictureBox& ppgImageList::picNewList() const { return item<vb::PictureBox>(*this, "picNewList"); }
vb::HScrollBar& ppgImageList::picScroll() const { return item<vb::HScrollBar>(*this, "picScroll"); }
vb::ComboBox& ppgImageList::cboKey() const { return item<vb::ComboBox>(*this, "cboKey"); }
vb::ComboBox& ppgImageList::cboIconSize() const { return item<vb::ComboBox>(*this, "cboIconSize"); }
vb::CommandButton& ppgImageList::cmdAct(int i) const { return item<vb::CommandButton>(*this, "cmdAct", i); }
vb::CommandButton& ppgImageList::cmdMsgOk(int i) const { return item<vb::CommandButton>(*this, "cmdMsgOk", i); }
vb::CommandButton& ppgImageList::cmdCreateIL(int i) const { return item<vb::CommandButton>(*this, "cmdCreateIL", i); }
vb::TextBox& ppgImageList::txtKeyTag(int i) const { return item<vb::TextBox>(*this, "txtKeyTag", i); }
vb::TextBox& ppgImageList::txtILID(int i) const { return item<vb::TextBox>(*this, "txtILID", i); }
vb::Label& ppgImageList::lblMultiSelect(int i) const { return item<vb::Label>(*this, "lblMultiSelect", i); }
vb::Label& ppgImageList::lblIndex() const { return item<vb::Label>(*this, "lblIndex"); }
vb::Label& ppgImageList::lblSize() const { return item<vb::Label>(*this, "lblSize"); }
vb::Label& ppgImageList::lblMaskColor() const { return item<vb::Label>(*this, "lblMaskColor"); }
vb::CheckBox& ppgImageList::chkDelay() const { return item<vb::CheckBox>(*this, "chkDelay"); }
vb::CheckBox& ppgImageList::chkScale() const { return item<vb::CheckBox>(*this, "chkScale"); }
vb::CheckBox& ppgImageList::chkUseMask() const { return item<vb::CheckBox>(*this, "chkUseMask"); }
vb::TimerControl& ppgImageList::tmrDragging() const { return item<vb::TimerControl>(*this, "tmrDragging"); }

// The mask color is kept in the label's ForeColor. The layout gives the label an empty caption, so
// that color is not seen as text; BackColor is set apart from it.
std::int32_t ppgImageList::applied_mask_color() const {
    return static_cast<std::int32_t>(lblMaskColor().ForeColor());
}

// ---- life cycle ----------------------------------------------------------------------------

void ppgImageList::PropertyPage_Initialize() { BeepOnMessage = true; }

// Connects the events, then prepares the message box, the sample area and the drawing surfaces.
// Units matter in the second half: the sample area is worked out before picBase changes its scale
// to pixels.
void ppgImageList::Form_Load() {
    // The controls exist from here: connect their events, then the rest of the page's start.
    vb::Controls& c = controls();
    c.Array("cmdAct").on(&vb::ButtonBase::Click, [this](int i) { cmdAct_Click(i); });
    c.Array("cmdMsgOk").on(&vb::ButtonBase::Click, [this](int i) { cmdMsgOk_Click(i); });
    c.Array("cmdCreateIL").on(&vb::ButtonBase::Click, [this](int i) { cmdCreateIL_Click(i); });
    c.Array("txtILID").on(&vb::TextBox::GotFocus, [this](int i) { txtILID_GotFocus(i); });
    c.Array("txtKeyTag").on(&vb::TextBox::GotFocus, [this](int i) { txtKeyTag_GotFocus(i); });
    // The boxes validate as the focus leaves them; the validation never keeps the focus.
    c.Array("txtKeyTag").on(&vb::TextBox::LostFocus, [this](int i) {
        // A page that is closing validates nothing: its controls are going.
        if (terminated()) return;
        // The flag is required by the validation's signature, and its result is not used here.
        bool cancel = false;
        try {
            txtKeyTag_Validate(i, cancel);
        } catch (const vb::Error& e) {
            // An error is shown in the page's message box instead of leaving the event handler.
            report(e);
        }
    });
    c.Array("lblMultiSelect").on(&vb::Label::Click, [this](int i) { lblMultiSelect_Click(i); });
    c.Array("lblTxtJump").on(&vb::Label::Click, [this](int i) { lblTxtJump_Click(i); });
    cboKey().Click.connect([this] { cboKey_Click(); });
    cboIconSize().Click.connect([this] { cboIconSize_Click(); });
    chkDelay().Click.connect([this] { chkDelay_Click(); });
    chkUseMask().Click.connect([this] { chkUseMask_Click(); });
    lblMaskColor().Click.connect([this] { lblMaskColor_Click(); });
    item<vb::CommandButton>(*this, "cmdMisc").Click.connect([this] { cmdMisc_Click(); });
    item<vb::CommandButton>(*this, "cmdImportExport").Click.connect([this] { cmdImportExport_Click(); });
    picScroll().Change.connect([this] { picScroll_Change(); });
    // Scroll comes while the thumb is being dragged and Change once the value is set; both go to
    // the same handler, so the strip follows the drag.
    picScroll().Scroll.connect([this] { picScroll_Change(); });
    tmrDragging().TimerEvent.connect([this] { tmrDragging_Timer(); });
    vb::PictureBox& strip = picImages();
    strip.MouseDown.connect([this](std::int16_t& b, std::int16_t& s, float& x, float& y) { picImages_MouseDown(b, s, x, y); });
    strip.MouseMove.connect([this](std::int16_t& b, std::int16_t& s, float& x, float& y) { picImages_MouseMove(b, s, x, y); });
    strip.MouseUp.connect([this](std::int16_t& b, std::int16_t& s, float& x, float& y) { picImages_MouseUp(b, s, x, y); });
    strip.KeyDown.connect([this](std::int16_t& k, std::int16_t& s) { picImages_KeyDown(k, s); });
    // Files dropped on the thumbnails are treated like files dropped on the area around them.
    strip.OLEDragDrop.connect([this](win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&) {
        picBase_OLEDragDrop(d);
    });
    vb::PictureBox& base = picBase();
    base.MouseDown.connect([this](std::int16_t& b, std::int16_t& s, float& x, float& y) { picBase_MouseDown(b, s, x, y); });
    base.OLEDragDrop.connect([this](win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&) {
        picBase_OLEDragDrop(d);
    });

    // The message box: a sizing frame and no sunken edge.
    vb::PictureBox& box = picMsgBox();
    const win::HWND h = box.hWnd();
    win::SetWindowLong(h, win::GWL_STYLE, win::GetWindowLong(h, win::GWL_STYLE) | static_cast<win::LONG_PTR>(win::WS_THICKFRAME));
    win::SetWindowLong(h, win::GWL_EXSTYLE,
                       win::GetWindowLong(h, win::GWL_EXSTYLE) & ~static_cast<win::LONG_PTR>(win::WS_EX_CLIENTEDGE));
    // Windows keeps using the old frame after a style change until SWP_FRAMECHANGED makes it work
    // the frame out again. The other flags leave position, size, order and activation alone.
    win::SetWindowPos(h, win::HWND{}, 0, 0, 0, 0,
                      win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE | win::SWP_FRAMECHANGED);
    // ShowMessage mixes the box's ScaleWidth and the buttons' Top with text rectangles in pixels,
    // so the box must use pixels too.
    box.ScaleMode(vb::ScaleMode::Pixels);

    // The sample area in pixels of picBase.
    vb::Control& shape = controls().Item("shpSample");
    // The shape's position is read in the page's units, which holds only until picBase is switched
    // to pixels further down.
    const vb::ScaleMode m = ScaleMode();
    auto px = [&](float v) { return static_cast<win::LONG>(std::nearbyint(ScaleX(v, m, vb::ScaleMode::Pixels))); };
    auto py = [&](float v) { return static_cast<win::LONG>(std::nearbyint(ScaleY(v, m, vb::ScaleMode::Pixels))); };
    // At 96 dpi the layout's 135 and 1050 twips give left 9 and right 9 + 70 = 79; 1230 and 1080
    // give top 82 and bottom 154.
    SampleRect.left = px(shape.Left());
    SampleRect.right = SampleRect.left + px(shape.Width());
    SampleRect.top = py(shape.Top());
    SampleRect.bottom = SampleRect.top + py(shape.Height());

    // With AutoRedraw on, what is drawn goes into a stored picture and survives being covered; the
    // same holds for the strip below.
    base.AutoRedraw(true);
    base.ScaleMode(vb::ScaleMode::Pixels);
    strip.AutoRedraw(true);
    strip.ScaleMode(vb::ScaleMode::Pixels);
    lblMaskColor().BackColor(win::GetSysColor(win::COLOR_BTNFACE));
    // Replaces the layout's 250. The timer itself stays off here.
    tmrDragging().Interval(100);
}

// Handles three cases: the same control again, another control while changes are unsaved, and a
// plain load. The first call finds no EditedControl and goes straight to LoadPage.
void ppgImageList::PropertyPage_SelectionChanged() {
    try {
        if (EditedControl) {
            if (&SelectedControls(0) == static_cast<vb::Control*>(EditedControl.get())) {
                // The same control is still being edited, so its unsaved state is put back from
                // the page's own flag and nothing is reloaded.
                Changed(ListChanged);
                return;
            }
            if (Changed()) {
                // The old list is settled first: the reply saves or restores it, then loads the
                // newly selected control.
                ShowMessage("Image List has changed. Save Changes?", 9, btn_yes, btn_no, btn_none);
                // ShowMessage does not wait. The work goes on in act_on_reply under number 9,
                // which calls LoadPage after Yes or No.
                return;
            }
            // BackupImages gets 1 when a list is opened, 2 when its changes are refused, and 3
            // when the page is done with it. Here nothing is unsaved, so the old list is simply
            // finished.
            if (CurrentList) CurrentList->Images()->BackupImages(3);
        }
        LoadPage();
    } catch (const vb::Error& e) {
        report(e);
    }
}

// Brings the page to its starting state for the first selected control, then fills the list of
// keys. Closing the message box and forgetting its question belongs to this, as an old reply must
// not act on the new control.
void ppgImageList::LoadPage() {
    tmrDragging().Enabled(false);
    DropIndex = 0, DragStartX = 0;
    KeyTagPending = false;
    vb::Control& selected = SelectedControls(0);
    auto* control = dynamic_cast<USImageList*>(&selected);
    // A selected control of another class is refused before EditedControl changes;
    // PropertyPage_SelectionChanged turns the error into a message.
    if (!control) vb::raise(vb::ErrorNumber::TypeMismatch, "ppgImageList");
    EditedControl = vb::Ref<USImageList>(control);
    for (int i = 0; i < 3; ++i) lblMultiSelect(i).Visible(false);
    for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
    cmdAct(5).Visible(false);
    cmdAct(2).Enabled(false);
    cmdAct(1).Enabled(false);
    cmdAct(4).Enabled(cboKey().ListCount() >= 2);
    picMsgBox().Visible(false);
    question_.reset();
    picNewList().Visible(false);
    lblIndex().Caption("");
    lblSize().Caption("");
    picBase().Cls();
    // Stays disabled until cboKey_Click opens a list.
    picBase().Enabled(false);
    picScroll().Enabled(false);
    if (PendingIndex != 0) clear_pending_lists();
    PendingImage = nullptr;
    SelectedIndex = 0, FocusIndex = 0, DropIndex = 0, DragStartX = 0;
    DropMarkRect = {};
    // Set quietly, because these are starting values and not choices of the user.
    set_check_quietly(chkDelay(), 1);
    set_check_quietly(chkUseMask(), 0);
    chkScale().Value(1);
    LoadListKeys();
    // Cleared last, since LoadListKeys chooses an entry and so runs cboKey_Click on the way.
    Changed(false);
    ListChanged = false;
}

// Stores a reference to the list and returns its position counted from 1, to be kept as the combo
// entry's ItemData. The first list gets 1, which leaves 0 free for an entry without a list.
std::int32_t ppgImageList::entry_token(const vb::Ref<cImageList>& list) {
    entry_lists_.push_back(list);
    return static_cast<std::int32_t>(entry_lists_.size());
}

// The way back from a combo entry to its list. Null means the number is below 1 or beyond the
// stored lists. The pointer is borrowed: entry_lists_ holds the reference, and LoadListKeys
// empties it.
cImageList* ppgImageList::entry_list(int entry) const {
    const std::int32_t token = cboKey().ItemData(entry);
    if (token < 1 || static_cast<std::size_t>(token) > entry_lists_.size()) return nullptr;
    return entry_lists_[static_cast<std::size_t>(token - 1)].get();
}

// Rebuilds the combo from the control's image lists, adds the entry for a new list at the end, and
// opens one of them. The collection counts from 1, while ListObjects counts from 0.
void ppgImageList::LoadListKeys() {
    auto lists = EditedControl->ImageLists();
    const std::int32_t n = lists->Count();
    ListObjects.clear();
    for (std::int32_t i = 1; i <= n; ++i) ListObjects.push_back(lists->Item(vb::Variant(i)));
    vb::ComboBox& combo = cboKey();
    combo.Clear();
    // Emptied together with the combo, because the numbers in ItemData are positions in this
    // vector.
    entry_lists_.clear();
    int P = -1;
    for (std::int32_t i = 1; i <= n; ++i) {
        const auto& list = ListObjects[static_cast<std::size_t>(i - 1)];
        combo.AddItem(list->Key());
        combo.ItemData(combo.NewIndex(), entry_token(list));
        if (list->Images()->HasBackup()) {
            list->Images()->BackupImages(3);
            // The first list found with a backup becomes the one to open, and its position is
            // remembered before later entries are added.
            if (P == -1) P = combo.NewIndex();
        }
    }
    combo.AddItem("[New Image List]");
    // Without such a list the first entry is opened. If the control has no lists at all, entry 0
    // is "[New Image List]" itself, and the creation panel appears.
    if (P == -1) P = 0;
    // Must be null before the entry is chosen; otherwise cboKey_Click could take the entry for the
    // list already open and return without showing anything.
    CurrentList = nullptr;
    // Choosing the entry runs cboKey_Click, which does the actual opening.
    combo.ListIndex(P);
}

void ppgImageList::set_scroll_range(std::int32_t count) {
    vb::HScrollBar& bar = picScroll();
    if (count < 10) {
        // A short list has nothing to scroll; End and Home must find the range of this list,
        // not of the one shown before.
        bar.Max(1);
        bar.Enabled(false);
    } else {
        // The last position is count - 8: 10 images give 2 and 50 give 42. The cap is the largest
        // value of a signed 16-bit number.
        bar.Max(std::min<std::int32_t>(count - 8, 32767));
        bar.Enabled(true);
    }
}

// Opens the chosen list or, for the last entry, the panel that creates one. It runs on a user's
// choice, on LoadListKeys setting ListIndex, and again from act_on_reply once the question about
// unsaved changes is answered.
void ppgImageList::cboKey_Click() {
    vb::ComboBox& combo = cboKey();
    const int chosen = combo.ListIndex();
    const bool new_entry = chosen == combo.ListCount() - 1;
    // Choosing the open list again does nothing. The lists are compared as objects and not by key.
    if (CurrentList && !new_entry && chosen >= 0 && entry_list(chosen) == CurrentList.get()) return;
    if (Changed()) {
        ShowMessage("You have made changes to this image list. Save those changes?", 2, btn_cancel, btn_no, btn_yes);
        // The switch waits for the reply. On Yes or No, act_on_reply clears the change flag and
        // CurrentList and calls this method again, which then gets past this test.
        return;
    }
    if (CurrentList) {
        CurrentList->Images()->BackupImages(3);
        CurrentList = nullptr;
    }
    if (new_entry) {
        // The creation panel is laid over the page, and the controls beneath it are disabled until
        // a list is opened.
        picBase().Enabled(false);
        picMsgBox().Visible(false);
        question_.reset();
        picNewList().Visible(true);
        picNewList().ZOrder(0);
        txtILID(0).Text("Key");
        for (int i = 1; i <= 2; ++i) {
            txtILID(i).Text("");
            txtILID(i).Enabled(true);
        }
        picImages().Cls();
        picImages().Enabled(false);
        picScroll().Enabled(false);
        SelectedIndex = 0, FocusIndex = 0;
        lblSize().Caption("");
        lblIndex().Caption("");
        cmdAct(1).Enabled(false);
        cmdAct(4).Enabled(false);
        cmdAct(5).Visible(false);
        // An image waiting to be added keeps its key, tag and size choices, so that it can go into
        // the list about to be created.
        if (!PendingImage) {
            for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
            cboIconSize().Clear();
        }
        // A control that is not visible or enabled refuses the focus with an error. The panel
        // works without it, so the error is dropped.
        try {
            txtILID(0).SetFocus();
        } catch (const vb::Error&) {
        }
    } else {
        vb::HScrollBar& bar = picScroll();
        // Back to the first position before the list changes, without drawing the old list.
        bar.Value(bar.Min());
        bar.Tag = std::to_string(bar.Value());
        // The list is fetched by the text in the combo, so an entry's text has to equal the list's
        // key.
        CurrentList = EditedControl->ImageLists()->Item(vb::Variant(combo.Text()));
        auto images = CurrentList->Images();
        // Taken before an edit can happen, because the answer No to unsaved changes goes back to
        // this state.
        images->BackupImages(1);
        cmdAct(4).Enabled(true);
        picBase().Enabled(true);
        picImages().Enabled(true);
        // Showing the list's setting must not count as a change made by the user.
        set_check_quietly(chkDelay(), images->DelayLoaded() ? 1 : 0);
        // Both numbers are padded to five digits, so 32 x 32 reads "00032 x 00032".
        lblSize().Caption(SafeFormat(vb::Variant(CurrentList->Width()), vb::Variant(std::string("00000"))) + " x " +
                          SafeFormat(vb::Variant(CurrentList->Height()), vb::Variant(std::string("00000"))));
        // An empty list leaves the strip, the delete button and the scroll bar disabled. The
        // sample and the key and tag texts are cleared only when no image is waiting to be added.
        if (images->Count() == 0) {
            picImages().Cls();
            picImages().Enabled(false);
            cmdAct(1).Enabled(false);
            set_scroll_range(0);
            SelectedIndex = 0;
            lblIndex().Caption("");
            if (!PendingImage) {
                picBase().Cls();
                for (int i = 0; i < 2; ++i) txtKeyTag(i).Text("");
            }
        } else {
            picImages().Enabled(true);
            cmdAct(1).Enabled(true);
            set_scroll_range(images->Count());
            // Images count from 1 here, and 0 means that none is selected.
            SelectedIndex = 1;
            FocusIndex = PendingImage ? 1 : 0;
            // Drawn last, once the scroll range and the selected and focused positions belong to
            // the new list.
            DrawThumbnails();
        }
        // An image waiting to be added outlives the change of list and is taken up again for the
        // one just opened. PendingIndex other than 0 decides between the two ways of doing so.
        if (PendingImage) {
            if (PendingIndex != 0) lblMultiSelect_Click(-1);
            else LoadSelectedFiles("");
        }
    }
    picBase().Refresh();
}

// ---- the message box -------------------------------------------------------------------------

std::string ppgImageList::MessageButtonCaption(int Code) {
    switch (Code) {
    case 1: return "&Ok";
    case 2: return "&Cancel";
    case 3: return "&Abort";
    case 4: return "&Retry";
    case 6: return "&Yes";
    case 7: return "&No";
    default: return "";
    }
}

// Puts a question on the page itself and returns at once. The answer arrives later in
// cmdMsgOk_Click, which passes MessageId and the pressed button's code to act_on_reply, so a
// caller that depends on the answer must stop after this call.
void ppgImageList::ShowMessage(const std::string& Prompt, int MessageId, int Button0, int Button1, int Button2) {
    const int codes[3] = {Button0, Button1, Button2};
    // A code of 0 hides button 1 or 2. Button 0 is not tested and stays visible, so Button0 needs
    // a real code.
    for (int i : {2, 1}) {
        vb::CommandButton& b = cmdMsgOk(i);
        if (codes[i] != 0) {
            b.Caption(MessageButtonCaption(codes[i]));
            b.Tag = std::to_string(codes[i]);
            b.Visible(true);
        } else {
            b.Visible(false);
        }
    }
    cmdMsgOk(0).Caption(MessageButtonCaption(Button0));
    cmdMsgOk(0).Tag = std::to_string(Button0);

    vb::PictureBox& box = picMsgBox();
    box.AutoRedraw(true);
    const int width = static_cast<int>(box.ScaleWidth());
    // The text may use the box's width less 20 pixels; the height is filled in by the measuring
    // below.
    win::RECT r{0, 0, width - 20, 0};
    const win::UINT format = win::DT_WORDBREAK | win::DT_CENTER;
    // The box's own font and colour, on its white.
    auto prepare = [&box] {
        win::HDC dc = box.hDC();
        if (box.Font()) win::SelectObject(dc, box.Font()->handle());
        win::COLORREF colour = 0;
        win::OleTranslateColor(box.ForeColor(), win::HPALETTE{}, &colour);
        win::SetTextColor(dc, colour);
        win::SetBkMode(dc, win::TRANSPARENT);
        return dc;
    };
    win::HDC dc = prepare();
    // DT_CALCRECT only measures: it sets the rectangle to the size of the wrapped text and draws
    // nothing.
    DrawTextAuto(dc, Prompt, -1, r, format | win::DT_CALCRECT);
    // Centers the text across the box and in the space above the buttons. With a width of 300, a
    // text of 200 x 26 and buttons at 41, the shift is 50 to the right and (41 - 26) / 2 = 7 down.
    const int dx = static_cast<int>(std::nearbyint(static_cast<float>(width - (r.right - r.left)))) / 2;
    const int dy = static_cast<int>(std::nearbyint(cmdMsgOk(0).Top() - static_cast<float>(r.bottom - r.top))) / 2;
    win::OffsetRect(&r, dx, dy);
    box.Cls();
    // Fetched and set up again after Cls, so that the drawing does not rely on the state used for
    // measuring.
    dc = prepare();
    DrawTextAuto(dc, Prompt, -1, r, format);

    box.Enabled(true);
    box.Visible(true);
    box.ZOrder(0);
    // The panels beneath are disabled while the question is open, so the page cannot be changed
    // before it is answered; cmdMsgOk_Click enables them again.
    if (picBase().Visible()) picBase().Enabled(false);
    if (picNewList().Visible()) picNewList().Enabled(false);
    box.Tag = std::to_string(MessageId);
    // The reply is matched to this number, and a new message replaces a question still open.
    question_ = Question{Prompt, MessageId, {Button0, Button1, Button2}};
    Refresh();
    // The focus is a convenience; the message stands even if the button cannot take it.
    try {
        cmdMsgOk(0).SetFocus();
    } catch (const vb::Error&) {
    }
    if (BeepOnMessage) beep();
}

void ppgImageList::beep() {
    // The wave is static because SND_ASYNC returns while the sound is still playing from this
    // memory; a local buffer would be gone too early.
    static const std::vector<std::uint8_t> wave = beep_wave();
    win::sndPlaySound(wave, win::SND_ASYNC | win::SND_MEMORY);
}

// Closes the box and frees the panels first, then carries out the reply, since the reply may
// itself open another message.
void ppgImageList::cmdMsgOk_Click(int Index) {
    vb::PictureBox& box = picMsgBox();
    box.AutoRedraw(false);
    box.Visible(false);
    box.Enabled(false);
    box.ZOrder(1);
    if (picBase().Visible()) picBase().Enabled(true);
    if (picNewList().Visible()) picNewList().Enabled(true);
    // Copied before the question is forgotten below.
    const int id = question_ ? question_->id : 0;
    int code = 0;
    // A Tag that is no number makes stoi throw; the code then stays 0, which act_on_reply takes as
    // neither Yes nor No.
    try {
        code = std::stoi(cmdMsgOk(Index).Tag);
    } catch (...) {
    }
    // Must come before act_on_reply: a message opened by the reply sets question_ anew, and a
    // reset afterwards would wipe it out.
    question_.reset();
    try {
        act_on_reply(id, code);
    } catch (const vb::Error&) {
        // The reply's steps go on past a failure, as the page's own handlers do.
    }
    picBase().Refresh();
}

// Continues the action that asked the question, chosen by its number. A number without a case,
// such as the 0 used by report, needs nothing beyond closing the box.
void ppgImageList::act_on_reply(int id, int code) {
    auto focus = [](vb::Control& c) {
        try {
            c.SetFocus();
        } catch (const vb::Error&) {
        }
    };
    switch (id) {
    case 1:
        if (code == btn_yes) RemoveCurrentList();
        break;
    case 2:
    case 9:
        // No goes back to the backup and Yes saves. Another code, such as Cancel, leaves the list,
        // its backup and the change flags as they are.
        if (code == btn_no) {
            if (CurrentList) CurrentList->Images()->BackupImages(2);
        } else if (code == btn_yes) {
            commit_current_list();
        } else {
            break;
        }
        // The backup is finished only now, because the answer No has just needed it.
        if (CurrentList) CurrentList->Images()->BackupImages(3);
        CurrentList = nullptr;
        // The flags must be cleared before the next step, or cboKey_Click would ask the same
        // question again.
        Changed(false);
        ListChanged = false;
        // Number 9 came from a change of the selected control, so the whole page is loaded; number
        // 2 came from the combo, so just the chosen entry is opened.
        if (id == 9) LoadPage();
        else cboKey_Click();
        break;
    case 3:
        focus(txtKeyTag(0));
        mark_changed();
        break;
    case 4:
    case 5:
    case 6:
        // The numbers 4, 5 and 6 lead to the boxes 0, 1 and 2, which are the key, width and height
        // of the new list.
        focus(txtILID(id - 4));
        break;
    case 7:
        EditedControl->UpdateLists();
        ImmediateChange();
        // The combo is filled again after the control has been updated, so it shows the lists as
        // they now stand.
        LoadListKeys();
        break;
    case 8:
        if (code != btn_yes) break;
        EditedControl->ImageLists()->Clear();
        // The list has just been removed from the control, so the page must let go of it before
        // loading again.
        CurrentList = nullptr;
        EditedControl->UpdateLists();
        ImmediateChange();
        LoadPage();
        break;
    default:
        break;
    }
}

// Saves the open list to the control and leaves its backup to the caller, which finishes it right
// after. Without an open list it does nothing.
void ppgImageList::commit_current_list() {
    if (!CurrentList) return;
    // Text typed into the key or tag box may not have been validated yet, as that happens when the
    // focus leaves the box. Validating tag and key here gets it into the list before the save.
    if (KeyTagPending) {
        bool cancel = false;
        txtKeyTag_Validate(1, cancel);
        txtKeyTag_Validate(0, cancel);
    }
    EditedControl->UpdateLists();
    ImmediateChange();
}

// ListChanged is kept beside the page's own flag because selecting the same control again restores
// Changed from it, and closing the page decides by it whether to go back to the backup.
void ppgImageList::mark_changed() {
    Changed(true);
    ListChanged = true;
}

// Saves like commit_current_list, but the list stays open for more editing.
void ppgImageList::apply_list_changes() {
    if (CurrentList) {
        if (KeyTagPending) {
            bool cancel = false;
            txtKeyTag_Validate(1, cancel);
            txtKeyTag_Validate(0, cancel);
        }
        // The old backup is finished and a new one taken, so that a later No returns to the
        // applied state and not to the one before it.
        CurrentList->Images()->BackupImages(3);
        CurrentList->Images()->BackupImages(1);
        EditedControl->UpdateLists();
    }
}

void ppgImageList::PropertyPage_ApplyChanges() {
    try {
        apply_list_changes();
    } catch (const vb::Error&) {
    }
    // Both flags are cleared together; a ListChanged left true would bring the mark back when the
    // same control is selected again.
    Changed(false);
    ListChanged = false;
}

// Unsaved changes are undone with 2, while an unchanged or applied list is finished with 3. The
// timer is stopped first, so it cannot fire while the page is closing.
void ppgImageList::PropertyPage_Terminate() {
    try {
        tmrDragging().Enabled(false);
        if (CurrentList) CurrentList->Images()->BackupImages(ListChanged ? 2 : 3);
    } catch (const vb::Error&) {
    }
}

void ppgImageList::PropertyPage_Paint() {
    // When the panel itself holds the focus instead of one of its boxes, the focus is passed on to
    // the key box.
    if (ActiveControl() == static_cast<vb::Control*>(&picNewList())) {
        try {
            txtILID(0).SetFocus();
        } catch (const vb::Error&) {
        }
    }
}

void ppgImageList::PropertyPage_OLEDragDrop(win::DataObject& Data, std::int32_t&, std::int16_t&, std::int16_t&, float&,
                                            float&) {
    // A drop on the page outside picBase is handled like one on it.
    picBase_OLEDragDrop(Data);
}

void ppgImageList::txtILID_GotFocus(int Index) {
    vb::TextBox& box = txtILID(Index);
    // Selects the whole text, so that typing replaces it. The start is set first because setting
    // SelStart resets the selection length to 0.
    box.SelStart(0);
    box.SelLength(static_cast<std::int32_t>(vb::Len(box.Text())));
}

// Uses number 0 and a single Ok button, so the reply just closes the message.
void ppgImageList::report(const vb::Error& e) { ShowMessage(e.description(), 0, btn_ok, btn_none, btn_none); }

// Setting Value raises the box's Click. The Tag reads "na" for exactly that time, which lets a
// Click handler tell a value set by code from a choice of the user. The Tag is empty afterwards,
// so it cannot hold anything else for these boxes.
void ppgImageList::set_check_quietly(vb::CheckBox& box, std::int16_t value) {
    box.Tag = "na";
    box.Value(value);
    box.Tag.clear();
}

}  // namespace pelisk

// Control arrays: elements from form files and from Load, copies of their model, Unload,
// Count and bounds, and events that carry the element's Index.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/user_control.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

// A user control whose stored values a copy must carry.
class Tile : public vb::UserControl {
public:
    // The name matches the key given to register_control in SetUp and the "Begin Tile" line of the
    // form text.
    std::string class_name() const override { return "Tile"; }
    std::string Text;
    std::int32_t Level = 0;
    com::Event<std::int16_t&> Pick;
    // The fallbacks here, "" and 0, are the same defaults WriteProperties passes, so a value left
    // at its default comes back unchanged whether or not the bag stores it. Change both together.
    void UserControl_ReadProperties(com::PropertyBag& b) override {
        Text = b.read_string("Text", "");
        Level = b.read_long("Level", 0);
    }
    void UserControl_WriteProperties(com::PropertyBag& b) override {
        b.WriteProperty("Text", Text, std::string());
        b.WriteProperty("Level", Level, 0);
    }
};

// Indexes 0 and 2 leave a gap at 1, which the tests use both for a missing element and as a free
// slot for Load. ScaleMode 3 puts the control positions in pixels, while ClientWidth stays in
// twips: 3000 / 15 = 200 pixels.
const char* array_form = R"(PeliskForm 1
Begin Form FArray
    ScaleMode = 3
    ClientWidth = 3000
    ClientHeight = 3000
    BackColor = &HFFFFFF
    BorderStyle = 0
    Begin Label lblItem(0)
        Left = 10
        Top = 10
        Width = 40
        Height = 20
        Caption = "zero"
        BackColor = &H00FF00
        ForeColor = &H0000FF
        Font = Font(Name="Tahoma", Size=9.75, Bold=True)
        MousePointer = 11
        Tag = "t0"
    End
    Begin Label lblItem(2)
        Left = 10
        Top = 50
        Width = 40
        Height = 20
        Caption = "two"
    End
    Begin Tile tile(0)
        Left = 100
        Top = 10
        Width = 30
        Height = 30
        Text = "modelo"
        Level = 4
    End
End
)";

class ControlArrays : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Tile has to be registered before form_file reads the form, because the text names that
        // class.
        vb::register_control("Tile", [] { return com::Ref<vb::Control>(com::make_ref<Tile>()); });
        form = com::make_ref<vb::Form>();
        form->form_file(write("FArray.form", array_form));
        form->Show();
        t::pump();
    }
    // Takes client pixels of the form, turns them into a screen point and pumps afterwards, so
    // handlers have run by the time it returns.
    void click(int x, int y) {
        win::POINT p = t::screen_point(form->hWnd(), x, y);
        t::click(p.x, p.y);
        t::pump();
    }
    com::Ref<vb::Form> form;
};

TEST_F(ControlArrays, ElementsFromTheFormFileWithCountAndBounds) {
    vb::ControlArray items = form->controls().Array("lblItem");
    // Count is the number of loaded elements, not UBound - LBound + 1: with 0 and 2 loaded it is
    // 2, though the bounds span three indexes.
    EXPECT_EQ(items.Count(), 2);
    EXPECT_EQ(items.LBound(), 0);
    EXPECT_EQ(items.UBound(), 2);
    EXPECT_EQ(static_cast<vb::Label&>(items(2)).Caption(), "two");
    EXPECT_EQ(items(2).Index(), 2);
    EXPECT_EQ(items(2).display_name(), "lblItem(2)");
    try {
        // Must throw, as the gap between the bounds is not filled in; 340 is Visual Basic's number
        // for a control array element that does not exist.
        items.Item(1);
        ADD_FAILURE() << "element 1 is not loaded";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 340);
    }
    // The lookup ignores case. An unknown name gives an empty array rather than an error, so Count
    // is 0, but there is no bound to return and UBound throws.
    EXPECT_TRUE(form->controls().is_array("LBLITEM"));
    EXPECT_FALSE(form->controls().is_array("nada"));
    EXPECT_EQ(form->controls().Array("nada").Count(), 0);
    EXPECT_THROW(form->controls().Array("nada").UBound(), vb::Error);
    // A single control cannot join an array of the same name, nor the other way round.
    EXPECT_THROW(form->controls().Add("Label", "lblItem"), vb::Error);
}

TEST_F(ControlArrays, LoadCopiesElementZeroHiddenAndUnloadTakesItAway) {
    vb::ControlArray items = form->controls().Array("lblItem");
    auto& model = static_cast<vb::Label&>(items(0));
    // Fills the gap at 1 with element 0's settings. Visible is the exception: the copy starts
    // hidden although its model is shown.
    auto& copy = static_cast<vb::Label&>(items.Load(1));
    EXPECT_EQ(items.Count(), 3);
    EXPECT_FALSE(copy.Visible());
    EXPECT_EQ(copy.Index(), 1);
    EXPECT_EQ(copy.Caption(), "zero");
    // Colours are stored with red in the low byte, so 0x00FF00 is green and 0x0000FF is red.
    EXPECT_EQ(copy.BackColor(), 0x00FF00u);
    EXPECT_EQ(copy.ForeColor(), 0x0000FFu);
    EXPECT_TRUE(copy.Font()->same_values(*model.Font()));
    EXPECT_EQ(copy.MousePointer(), 11);
    EXPECT_EQ(copy.Tag, "t0");
    EXPECT_EQ(copy.bounds(), model.bounds());
    EXPECT_EQ(copy.container_surface(), model.container_surface());
    // It shows once made visible and moved.
    copy.Move(60, 10);
    copy.Visible(true);
    t::pump();
    // Moved to (60, 10) at 40 x 20, the copy spans x 60 to 99, so (98, 12) lies just inside its
    // top right corner. It shows the green copied from the model.
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 98, 12), win::RGB(0, 255, 0));

    try {
        items.Load(1);
        ADD_FAILURE() << "loaded twice";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 360);
    }
    try {
        // Elements that came from the form file cannot be unloaded; only those added by Load can,
        // as Unload(1) shows further down.
        items.Unload(0);
        ADD_FAILURE() << "a design-time element unloaded";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 362);
    }
    // 40000 is beyond 32767, the largest value of a 16-bit Integer index.
    EXPECT_THROW(items.Load(40000), vb::Error);
    items.Unload(1);
    EXPECT_EQ(items.Count(), 2);
    // Unlike Item, find reports a missing element with an empty result instead of an error.
    EXPECT_FALSE(items.find(1));
    t::pump();
    // The same pixel is back to the form's own white, so unloading also took the copy's window off
    // the screen.
    EXPECT_EQ(t::frame_pixel(form->hWnd(), 98, 12), win::RGB(255, 255, 255));
    // The index is free for a new element.
    items.Load(1);
    EXPECT_EQ(items.Count(), 3);

    // A user control's copy reads what its model writes.
    vb::ControlArray tiles = form->controls().Array("tile");
    // Text and Level are the class's own fields, so they reach the copy only through
    // WriteProperties on element 0 and ReadProperties on element 5.
    auto& t5 = static_cast<Tile&>(tiles.Load(5));
    EXPECT_EQ(t5.Text, "modelo");
    EXPECT_EQ(t5.Level, 4);
    EXPECT_EQ(t5.bounds(), tiles(0).bounds());
}

TEST_F(ControlArrays, EventsCarryTheElementIndexAlsoForElementsLoadedLater) {
    vb::ControlArray items = form->controls().Array("lblItem");
    std::vector<int> clicks;
    // Connected once, before element 7 exists; its click must still arrive here, with 7 as the
    // index.
    items.on(&vb::Label::Click, [&](int index) { clicks.push_back(index); });
    std::vector<std::string> downs;
    // x is relative to the element, not the form: clicks at 20 on a label at 10, and at 70 on the
    // copy at 60, all give 10.
    items.on(&vb::Label::MouseDown, [&](int index, std::int16_t& button, std::int16_t&, float& x, float&) {
        downs.push_back(std::to_string(index) + ":" + std::to_string(button) + ":" + std::to_string(static_cast<int>(x)));
    });
    // Clicks element 2 first (y 50 to 69), then element 0 (y 10 to 29), so the recorded order 2, 0
    // follows the clicks and not the indexes.
    click(20, 60);
    click(20, 15);
    auto& copy = items.Load(7);
    copy.Move(60, 10);
    copy.Visible(true);
    t::pump();
    click(70, 15);
    EXPECT_EQ(clicks, (std::vector<int>{2, 0, 7}));
    EXPECT_EQ(downs, (std::vector<std::string>{"2:1:10", "0:1:10", "7:1:10"}));

    vb::ControlArray tiles = form->controls().Array("tile");
    std::vector<int> picks;
    tiles.on(&Tile::Pick, [&](int index, std::int16_t& k) {
        picks.push_back(index);
        k = 99;
    });
    auto& t3 = static_cast<Tile&>(tiles.Load(3));
    std::int16_t k = 1;
    // The handler's write to its parameter must land in this local variable, which goes from 1 to
    // 99.
    t3.Pick.raise(k);
    EXPECT_EQ(picks, (std::vector<int>{3}));
    EXPECT_EQ(k, 99) << "by-reference arguments reach the handler";
}

}  // namespace

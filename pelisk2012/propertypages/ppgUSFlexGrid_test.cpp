// The grid page: loads the nineteen options and the caption from the first grid, marks itself
// changed while loading, writes every option on apply with Swap before Drag.
#include "pelisk2012/propertypages/ppgUSFlexGrid.h"

#include <gtest/gtest.h>

#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/propertypages/property_pages.h"
#include "platform/com/dispatch.h"
#include "platform/user/user_testing.h"
#include "platform/vb/buttons.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"

namespace {

const char* grids = R"(PeliskForm 1
Begin Form FGrades
    ClientWidth = 9000
    ClientHeight = 6000
    Begin USFlexGrid grdA
        Left = 100
        Top = 100
        Width = 4000
        Height = 2000
    End
    Begin USFlexGrid grdB
        Left = 100
        Top = 2500
        Width = 4000
        Height = 2000
    End
End
)";

class GridPage : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        pelisk::USFlexGrid::register_class();
        pelisk::register_property_pages();
        form_ = com::make_ref<vb::Form>();
        form_->user_mode(false);
        form_->form_text("FGrades", grids);
        form_->Load();
    }
    void TearDown() override {
        form_->Unload();
        form_ = nullptr;
        win::testing::reset_window_manager();
    }
    com::Ref<vb::Control> grid(const char* n) { return com::Ref<vb::Control>(&form_->controls().Item(n)); }
    static vb::CheckBox& box(vb::PropertyPage& p, const std::string& m) {
        return dynamic_cast<vb::CheckBox&>(p.controls().Item("chk" + m));
    }
    com::Ref<vb::Form> form_;
};

TEST_F(GridPage, LoadsTheFirstGridAndAppliesEveryOption) {
    auto a = grid("grdA"), b = grid("grdB");
    com::let_property(*a, "Caption", vb::Variant(std::string("Lançamentos")));
    auto& ga = dynamic_cast<pelisk::USFlexGrid&>(*a);
    auto& gb = dynamic_cast<pelisk::USFlexGrid&>(*b);
    ga.ShowRowNumbers(true);
    ga.AllowEdit(false);
    gb.AllowEdit(true);
    vb::PropertyPageSite site({"ppgUSFlexGrid"});
    auto& page = site.page(0);
    EXPECT_EQ(page.Caption(), "General");
    site.select({a, b});
    EXPECT_TRUE(site.changed());  // loading checked boxes counts as edits
    EXPECT_EQ(box(page, "ShowRowNumbers").Value(), 1);
    EXPECT_EQ(box(page, "AllowEdit").Value(), 0);
    EXPECT_EQ(dynamic_cast<vb::TextBox&>(page.controls().Item("txtCaption")).Text(), "Lançamentos");
    for (const auto* group : {&pelisk::ppgUSFlexGrid::first_members(), &pelisk::ppgUSFlexGrid::second_members()})
        for (const char* m : *group) EXPECT_NE(box(page, m).Value(), 2) << m;
    EXPECT_EQ(box(page, "TotalLineShow").Value(), ga.TotalLineShow() ? 1 : 0);

    // Swap and Drag both checked: Drag is written last and wins.
    box(page, "AllowColumnSwap").Value(1);
    box(page, "AllowColumnDrag").Value(1);
    box(page, "AllowEdit").Value(1);
    dynamic_cast<vb::TextBox&>(page.controls().Item("txtCaption")).Text("");
    site.apply();
    EXPECT_TRUE(ga.AllowColumnDrag());
    EXPECT_FALSE(ga.AllowColumnSwap());
    EXPECT_TRUE(ga.AllowEdit());
    EXPECT_EQ(com::call(*a, "Caption").to_string(), "");
    EXPECT_TRUE(ga.ShowRowNumbers());  // unchanged boxes are written back as they stand
    // Only the first grid.
    EXPECT_FALSE(gb.ShowRowNumbers());
    site.select({a});
    EXPECT_EQ(box(page, "AllowColumnSwap").Value(), 0);
    EXPECT_EQ(box(page, "AllowColumnDrag").Value(), 1);
}

}  // namespace

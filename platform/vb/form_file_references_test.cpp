// Form files whose values name other controls of the form, in any order.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/base/error.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/user_control.h"
#include "platform/vb/vb_testing.h"

namespace {

// A control with an object property stored under "Buddy" (as the ribbon keeps its image list).
class Pal : public vb::UserControl {
public:
    std::string class_name() const override { return "Pal"; }
    com::Ref<com::Object> Buddy;
    void UserControl_ReadProperties(com::PropertyBag& b) override {
        // A block without the key yields the default, nothing, and Buddy ends up null, as for
        // self_free below.
        vb::Variant v = b.ReadProperty("Buddy", vb::Variant::nothing());
        Buddy = v.is_object() ? vb::ref_cast<com::Object>(v.to_object()) : nullptr;
    }
    void UserControl_WriteProperties(com::PropertyBag& b) override {
        // The default here must be the one ReadProperties passes, so that a null Buddy reads back
        // as null whether or not the key was written.
        b.WriteProperty("Buddy", vb::Variant(Buddy), vb::Variant::nothing());
    }
};

class FormFileReferences : public vb::testing::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        // Without the registration a Begin Pal block would fail as an unknown control class before
        // its Buddy value mattered.
        vb::register_control("Pal", [] { return com::Ref<vb::Control>(com::make_ref<Pal>()); });
    }
    // Wraps the control blocks in the header and the form's own block, so `body` holds only what
    // stands between them. If Load throws, the local reference is released and the caller gets
    // just the error.
    com::Ref<vb::Form> load(const std::string& body) {
        auto form = com::make_ref<vb::Form>();
        form->form_file(write("FRef.form", "PeliskForm 1\nBegin Form FRef\n" + body + "End\n"));
        form->Load();
        return form;
    }
    // The cast is unchecked: `name` must belong to a Pal. The reference is good only while the
    // form keeps the control.
    static Pal& pal(vb::Form& f, const char* name) { return static_cast<Pal&>(f.controls().Item(name)); }
};

// The body chains its references against file order: a needs b, and b needs lbl(2), which comes
// later still and sits inside a picture box.
TEST_F(FormFileReferences, AControlNamedLaterInTheFileIsThereWhenTheFirstReadsItsValues) {
    auto form = load(R"(Begin Pal a
    Buddy = Control(b)
End
Begin Pal b
    Buddy = Control(lbl(2))
End
Begin PictureBox box
    Begin Label lbl(2)
        Caption = "dois"
    End
End
Begin Pal self_free
End
)");
    Pal& a = pal(*form, "a");
    Pal& b = pal(*form, "b");
    // Comparing addresses shows that the property holds the form's own control and not another
    // object with equal values.
    EXPECT_EQ(a.Buddy.get(), static_cast<com::Object*>(&b));
    EXPECT_EQ(b.Buddy.get(), static_cast<com::Object*>(&form->controls().Item("lbl", 2)));
    EXPECT_FALSE(pal(*form, "self_free").Buddy);
    // Controls that name others are made after them.
    std::string order;
    for (auto& c : form->controls().items()) order += c->display_name() + " ";
    // box, lbl(2) and self_free name nobody and keep their file order. b can follow once lbl(2)
    // exists, and a comes last because it needs b.
    EXPECT_EQ(order, "box lbl(2) self_free b a ");

    // Saving writes the names back, and the saved file loads the same way.
    std::string saved = (dir_ / "Saved.form").string();
    vb::save_form_file(*form, saved);
    std::ifstream in(saved);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("Buddy = Control(b)"), std::string::npos) << text;
    EXPECT_NE(text.find("Buddy = Control(lbl(2))"), std::string::npos) << text;
    form->Unload();
    auto again = com::make_ref<vb::Form>();
    again->form_file(saved);
    again->Load();
    // The new form must resolve the name to its own b, not to the control of the form that was
    // saved.
    EXPECT_EQ(pal(*again, "a").Buddy.get(), static_cast<com::Object*>(&again->controls().Item("b")));
}

TEST_F(FormFileReferences, NamesThatAreNotThereOrThatNameEachOtherAreRefused) {
    struct Case {
        const char* what;
        std::string body;
        std::string control, property;
    };
    // In the second case a exists but is no control array, so a(1) names nothing. In the last, a
    // and b wait on each other and neither can be made first; the error is expected at a, the
    // earlier one in the file.
    const Case cases[] = {
        {"no such control", "Begin Pal a\nBuddy = Control(nada)\nEnd\n", "a", "Buddy"},
        {"no such element", "Begin Pal a\nBuddy = Control(a(1))\nEnd\n", "a", "Buddy"},
        {"itself", "Begin Pal a\nBuddy = Control(a)\nEnd\n", "a", "Buddy"},
        {"a circle", "Begin Pal a\nBuddy = Control(b)\nEnd\nBegin Pal b\nBuddy = Control(a)\nEnd\n", "a", "Buddy"},
    };
    for (const Case& k : cases) {
        try {
            load(k.body);
            ADD_FAILURE() << k.what << ": loaded";
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), 380) << k.what;
            EXPECT_NE(e.description().find("control \"" + k.control + "\", property \"" + k.property + "\""),
                      std::string::npos)
                << k.what << ": " << e.description();
        }
        // A failed load must leave no form behind in the list, or it would leak into the next
        // case.
        EXPECT_TRUE(vb::Forms().empty()) << k.what;
    }
    // The form's own values cannot name a control.
    auto form = com::make_ref<vb::Form>();
    // Label x does exist in this form, so the refusal comes from the value standing in the form's
    // own block and not from a missing name.
    form->form_file(write("FSelf.form", "PeliskForm 1\nBegin Form F\nTag = Control(x)\nBegin Label x\nEnd\nEnd\n"));
    EXPECT_THROW(form->Load(), vb::Error);
}

}  // namespace

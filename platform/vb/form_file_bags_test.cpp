// Reading one class's blocks of a form file into bags, without making any control.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "platform/vb/form_file.h"
#include "platform/vb/vb_testing.h"

namespace {

class FormFileBags : public vb::testing::FormTest {};

TEST_F(FormFileBags, BlocksOfTheClassInFileOrderNestedOrNot) {
    // The class need not be registered, and values of other blocks are not read: the
    // Picture(7) below names an entry of a side file that does not exist.
    const std::string path = write("FBags.form", R"(PeliskForm 1
Begin Form FBags
    Begin Holder first
        Count = 2
        Note = "um"
    End
    Begin PictureBox pic
        Picture = Picture(7)
        Begin pelisk2012.holder inner(3)
            Count = 1
        End
    End
    Begin Label lbl
        Caption = "x"
    End
End
)");
    std::vector<vb::FormFileBag> bags = vb::read_form_file_bags(path, "Holder");
    ASSERT_EQ(bags.size(), 2u);
    EXPECT_EQ(bags[0].name, "first");
    EXPECT_EQ(bags[0].index, -1);
    EXPECT_EQ(bags[0].bag->read_long("Count", 0), 2);
    EXPECT_EQ(bags[0].bag->read_string("Note", ""), "um");
    EXPECT_EQ(bags[1].name, "inner");
    EXPECT_EQ(bags[1].index, 3);
    EXPECT_EQ(bags[1].bag->read_long("Count", 0), 1);
    EXPECT_TRUE(vb::read_form_file_bags(path, "Nothing").empty());
}

TEST_F(FormFileBags, FaultsAsALoadHasThem) {
    struct Case {
        const char* text;
        int number;
    };
    const Case cases[] = {
        {"PeliskForm 1\nBegin Form F\n    Begin Holder h\n", 380},               // not closed
        {"Begin Form F\nEnd\n", 380},                                            // no header
        {"PeliskForm 1\nBegin Form F\n    Begin Holder h\n        Count = 1\n        Count = 2\n    End\nEnd\n", 380},
        {"PeliskForm 1\nBegin Form F\n    Begin Holder h\n        Img1 = Bytes(0)\n    End\nEnd\n", 53},  // no side file
        {"PeliskForm 1\nBegin Form F\n    Begin Label l\n    End\n    Begin Holder h\n        Buddy = Control(l)\n    End\nEnd\n",
         380},
    };
    for (const Case& c : cases) {
        const std::string path = write("FBad.form", c.text);
        try {
            vb::read_form_file_bags(path, "Holder");
            ADD_FAILURE() << c.text;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), c.number) << c.text << e.description();
        }
    }
    try {
        vb::read_form_file_bags((dir_ / "none.form").string(), "Holder");
        ADD_FAILURE();
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 53);
    }
}

}  // namespace

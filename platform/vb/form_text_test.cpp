// Forms held in memory: the library's own forms are compiled in and read from there.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/error.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/vb_testing.h"

namespace {

// Lowest byte goes first whatever the host's byte order: 0x00FF0000 is pushed as 00 00 FF 00.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// A side file of one entry: a 2 x 1 bitmap picture record.
std::vector<std::uint8_t> side_with_picture() {
    // Six bytes of tag and numbers plus six 32-bit words make a record of 30 bytes; the last two
    // words are the two pixels.
    std::vector<std::uint8_t> rec = {'P', 'P', 'I', 'C', 1, 1};
    put32(rec, 2);
    put32(rec, 1);
    put32(rec, 0);
    put32(rec, 0);
    put32(rec, 0x00FF0000);
    put32(rec, 0x000000FF);
    std::vector<std::uint8_t> side = {'P', 'F', 'X', 'S'};
    put32(side, 1);
    put32(side, 1);
    // The entry's length is taken from the finished record, so it stays right if fields are added
    // above.
    put32(side, static_cast<std::uint32_t>(rec.size()));
    side.insert(side.end(), rec.begin(), rec.end());
    return side;
}

constexpr const char* form_text =
    "PeliskForm 1\n"
    "Begin Form FMemoria\n"
    "    Caption = \"Na memória\"\n"
    "    Begin PictureBox pic\n"
    "        Width = 600\n"
    "        Height = 300\n"
    "        Picture = Picture(0)\n"
    "    End\n"
    "    Begin Label lbl(2)\n"
    "        Caption = \"&Nome\"\n"
    "    End\n"
    "End\n";

class FormText : public vb::testing::FormTest {};

TEST_F(FormText, AFormInMemoryLoadsWithItsSideBytes) {
    auto side = side_with_picture();
    auto form = com::make_ref<vb::Form>();
    form->form_text("FMemoria.form", form_text, side);
    form->Load();
    EXPECT_EQ(form->Name(), "FMemoria");
    EXPECT_EQ(form->Caption(), "Na memória");
    auto& pic = static_cast<vb::PictureBox&>(form->controls().Item("pic"));
    ASSERT_TRUE(pic.Picture());
    // At 96 pixels to the inch, 2 * 2540 / 96 is 52.9, which rounds to 53.
    EXPECT_EQ(pic.Picture()->Width(), 53);  // two pixels in HIMETRIC, rounded
    // Item takes the index written in the form text, lbl(2), not a position: the array holds this
    // one label.
    EXPECT_EQ(static_cast<vb::Label&>(form->controls().Array("lbl").Item(2)).Caption(), "&Nome");
    form->Unload();
}

TEST_F(FormText, FaultsNameTheFormAsAFileWouldBeNamed) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> side;
        int number;
        std::string in_message;
    };
    auto damaged = side_with_picture();
    // The whole side file is 4 + 12 + 30 = 46 bytes. Fourteen bytes end inside the length word,
    // which fills bytes 12 to 15, so the header itself is cut short.
    damaged.resize(14);
    // In turn: no side bytes for Picture(0) to draw on, a truncated side, an unknown control
    // class, and text without the heading line.
    const Case cases[] = {
        {form_text, {}, 53, "FMemoria.form: control \"pic\", property \"Picture\""},
        {form_text, damaged, 380, "damaged"},
        {"PeliskForm 1\nBegin Form F\n  Begin Nada n\n  End\nEnd\n", {}, 711, "FMemoria.form"},
        {"not a form", {}, 380, "FMemoria.form, line 1"},
    };
    for (const Case& c : cases) {
        auto form = com::make_ref<vb::Form>();
        form->form_text("FMemoria.form", c.text, c.side);
        try {
            form->Load();
            // ADD_FAILURE records the fault without leaving the test, so the remaining cases still
            // run.
            ADD_FAILURE() << "loaded: " << c.text;
        } catch (const vb::Error& e) {
            EXPECT_EQ(e.number(), c.number) << e.description();
            EXPECT_NE(e.description().find(c.in_message), std::string::npos) << e.description();
        }
        // A Load that threw must not leave the form counted as loaded.
        EXPECT_FALSE(form->loaded());
    }
}

}  // namespace

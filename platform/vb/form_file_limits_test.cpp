// Form files at the edges of their size: containers nested to the limit and past it, a
// million unclosed blocks, and thousands of controls side by side.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/error.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"
#include "platform/vb/vb_testing.h"

namespace {

namespace t = win::testing;

class FormFileLimits : public vb::testing::FormTest {
protected:
    // Picture boxes nested `depth` deep, each inside the one before.
    static std::string nested(int depth) {
        // The first loop leaves each box open after its size lines, so the next Begin falls inside
        // it. The second loop closes as many blocks as the first opened, and the last End closes
        // the form: nested(2) opens FFundo, p1 and p2 and ends with three End lines.
        std::string s = "PeliskForm 1\nBegin Form FFundo\n";
        for (int i = 1; i <= depth; ++i) s += "Begin PictureBox p" + std::to_string(i) + "\nWidth = 300\nHeight = 300\n";
        for (int i = 0; i < depth; ++i) s += "End\n";
        return s + "End\n";
    }
};

TEST_F(FormFileLimits, ContainersNestUpToTheLimitAndNoDeeper) {
    auto form = com::make_ref<vb::Form>();
    form->form_file(write("deep_ok.form", nested(vb::max_form_file_nesting)));
    form->Load();
    EXPECT_EQ(form->controls().Count(), vb::max_form_file_nesting);
    // Names count from 1, so the innermost box carries the depth as its number: p100 for a limit
    // of 100.
    vb::Control& inner = form->controls().Item("p" + std::to_string(vb::max_form_file_nesting));
    // The innermost window's origin is the sum of its containers' (each at 0, 0 with a
    // one-pixel border).
    win::POINT origin{0, 0};
    win::ClientToScreen(inner.hWnd(), &origin);
    win::POINT form_origin{0, 0};
    win::ClientToScreen(form->hWnd(), &form_origin);
    // Subtracting the form's client origin takes the form's own place on the screen out of the
    // result, leaving one pixel of border per box.
    EXPECT_EQ(origin.x - form_origin.x, vb::max_form_file_nesting);
    form->Unload();

    const int too_deep = vb::max_form_file_nesting + 1;
    auto refused = com::make_ref<vb::Form>();
    std::string path = write("deep_bad.form", nested(too_deep));
    refused->form_file(path);
    try {
        refused->Load();
        ADD_FAILURE() << "a form nested past the limit loaded";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 380);
        EXPECT_NE(e.description().find(path), std::string::npos) << e.description();
        // With a limit of 100 the text holds p1 to p101, and p101 is the first box past it. The
        // closing quote in the pattern keeps a longer name from matching.
        EXPECT_NE(e.description().find("control \"p" + std::to_string(too_deep) + "\""), std::string::npos) << e.description();
    }
    EXPECT_FALSE(refused->loaded());
}

TEST_F(FormFileLimits, AMillionUnclosedBlocksAreRefusedWithoutExhaustingTheStack) {
    std::string s = "PeliskForm 1\nBegin Form FFundo\n";
    // One "Begin PictureBox p" line with its newline is 19 characters, so the million appends need
    // no reallocation.
    s.reserve(s.size() + 1000000 * 19);
    for (int i = 0; i < 1000000; ++i) s += "Begin PictureBox p\n";
    auto form = com::make_ref<vb::Form>();
    form->form_file(write("million.form", s));
    // The blocks are unclosed, too deep and all named p, so the test does not fix which fault is
    // reported first, only that it is a vb::Error.
    EXPECT_THROW(form->Load(), vb::Error);
    EXPECT_FALSE(form->loaded());
}

TEST_F(FormFileLimits, ThousandsOfControlsSideBySideLoadAndUnload) {
    const int n = 20000;
    std::string s = "PeliskForm 1\nBegin Form FLargo\n";
    for (int i = 0; i < n; ++i) s += "Begin Label l" + std::to_string(i) + "\nLeft = " + std::to_string(i * 15) + "\nEnd\n";
    s += "End\n";
    auto form = com::make_ref<vb::Form>();
    form->form_file(write("wide.form", s));
    form->Load();
    EXPECT_EQ(form->controls().Count(), n);
    // 19999 * 15 is 299985, which a float holds exactly, so comparing for equality is sound.
    EXPECT_EQ(form->controls().Item("l19999").Left(), 19999.0f * 15);
    EXPECT_TRUE(form->Unload());
}

}  // namespace

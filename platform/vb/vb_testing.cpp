/*
 * Brackets a form test: afterwards the forms are unloaded while the window manager still holds
 * their windows, and only then is it reset and the folder removed.
 */
#include "platform/vb/vb_testing.h"

#include <unistd.h>

#include <fstream>

#include "platform/base/test_folder_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace vb::testing {

void FormTest::SetUp() {
    win::testing::reset_window_manager();
    dir_ = vb::testing::test_folder("pelisk");
    std::filesystem::create_directories(dir_);
}

void FormTest::TearDown() {
    for (vb::Form* f : vb::Forms()) f->Unload();
    win::testing::reset_window_manager();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::string FormTest::write(const std::string& name, const std::string& text) {
    auto p = (dir_ / name).string();
    // The temporary stream closes with the statement, so the file is complete on return.
    std::ofstream(p, std::ios::binary) << text;
    return p;
}

}  // namespace vb::testing

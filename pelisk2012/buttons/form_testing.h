#pragma once
// For the controls' tests: forms loaded from form files of the test's own, in a folder of
// the test's own, on a fresh headless display.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/base/test_folder_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/form_file.h"

namespace form_testing {

inline std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The file at `path` byte for byte as the one kept at `fixture` (relative to the source
// tree): a form saved by an older build still saves the same.
inline void expect_same_file(const std::string& path, const std::string& fixture) {
    const char* source = std::getenv("PELISK_SOURCE_DIR");
    ASSERT_TRUE(source) << "PELISK_SOURCE_DIR";
    EXPECT_EQ(file_bytes(path), file_bytes(std::string(source) + "/" + fixture)) << fixture;
}

// The text of a file kept in the source tree (`fixture` relative to it).
inline std::string kept_file(const std::string& fixture) {
    const char* source = std::getenv("PELISK_SOURCE_DIR");
    return source ? file_bytes(std::string(source) + "/" + fixture) : std::string();
}

class FormFileTest : public ::testing::Test {
protected:
    // The control classes the forms hold (the fixture registers them before each test).
    virtual void register_classes() {}

    void SetUp() override {
        win::testing::reset_window_manager();
        register_classes();
        dir_ = vb::testing::test_folder("pelisk_forms");
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        for (vb::Form* f : vb::Forms()) f->Unload();
        win::testing::reset_window_manager();
        std::filesystem::remove_all(dir_);
    }
    std::string write(const std::string& name, const std::string& text) {
        auto p = (dir_ / name).string();
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    // Loaded, not shown.
    com::Ref<vb::Form> load(const std::string& text, const std::string& name = "Teste.form") {
        auto form = com::make_ref<vb::Form>();
        form->form_file(write(name, text));
        form->Load();
        return form;
    }
    // Shown, with what the showing queued handled.
    com::Ref<vb::Form> show(const std::string& text, const std::string& name = "Teste.form") {
        auto form = com::make_ref<vb::Form>();
        form->form_file(write(name, text));
        form->Show();
        win::testing::pump();
        return form;
    }
    // Saved through the controls' WriteProperties and loaded again into a new form.
    com::Ref<vb::Form> reload(vb::Form& form) {
        std::string path = (dir_ / "Gravado.form").string();
        vb::save_form_file(form, path);
        auto again = com::make_ref<vb::Form>();
        again->form_file(path);
        again->Load();
        return again;
    }
    // The form saved through the controls' WriteProperties, as the file kept at `fixture`, and
    // its side file as the one kept beside it where one is.
    void expect_saved_as(vb::Form& form, const std::string& fixture) {
        const std::string path = (dir_ / "Igual.form").string();
        vb::save_form_file(form, path);
        expect_same_file(path, fixture);
        const char* source = std::getenv("PELISK_SOURCE_DIR");
        if (source && std::filesystem::exists(vb::side_file_path(std::string(source) + "/" + fixture)))
            expect_same_file(vb::side_file_path(path), vb::side_file_path(fixture));
    }
    std::filesystem::path dir_;
};

}  // namespace form_testing

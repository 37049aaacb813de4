#pragma once
// A fixture for tests of forms: a fresh window manager on the headless display, a private
// folder for form files, and every form unloaded at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace vb::testing {

class FormTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Writes a file in the test's folder and returns its path.
    std::string write(const std::string& name, const std::string& text);
    std::filesystem::path dir_;
};

}  // namespace vb::testing

#pragma once
// A temporary folder named after the running test. A parametrised test's name holds a "/"
// ("Caso/0"), which made a folder inside a folder: the test removed the inner one and left the
// outer one behind in the temporary folder for good. The name here is one path component, and
// short: a program folder made here holds its database server's socket, whose path is bounded.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vb::testing {

inline std::filesystem::path test_folder(std::string_view prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "_";
    if (info) name += info->name();
    name += "_" + std::to_string(::getpid());
    for (char& c : name)
        if (c == '/') c = '_';
    return std::filesystem::temp_directory_path() / name;
}

// The whole of a file a test made, as bytes; empty when it cannot be read.
inline std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vb::testing

#pragma once
// A temporary folder named after the running test. A parametrised test's name holds a "/"
// ("Caso/0"), which made a folder inside a folder: the test removed the inner one and left the
// outer one behind in the temporary folder for good. The name here is one path component, and
// short: a program folder made here holds its database server's socket, whose path is bounded
// (the set-up refuses one over 100 bytes), so a long test name is cut and told apart from its
// neighbours by a hash of the whole name.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace vb::testing {

inline std::filesystem::path test_folder(std::string_view prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(prefix) + "_";
    if (info) {
        const std::string test = info->name();
        constexpr std::size_t kKept = 16;
        if (test.size() <= kKept + 9) {
            name += test;
        } else {
            char hash[9];
            std::snprintf(hash, sizeof hash, "%08zx", std::hash<std::string>{}(test) & 0xffffffffu);
            name += test.substr(0, kKept) + "_" + hash;
        }
    }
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

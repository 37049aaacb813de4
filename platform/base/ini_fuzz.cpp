// Hostile bytes as an INI file (the program's Config.ini): reading any name must not fail,
// and writing one key must leave every other key's value as it was and read back itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/fuzz_folder_testing.h"
#include "platform/base/ini.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"

namespace fs = std::filesystem;

namespace {

using Values = std::vector<std::pair<std::pair<std::string, std::string>, std::string>>;

Values every_value(const fs::path& file) {
    Values out;
    for (const auto& s : vb::ini_sections(file))
        for (const auto& k : vb::ini_keys(file, s)) out.push_back({{s, k}, vb::ini_read(file, s, k, "\x01")});
    return out;
}

// Names and values lose these around them.
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string trimmed(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return std::string(s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::string section = in.ConsumeRandomLengthString(24);
    const std::string key = in.ConsumeRandomLengthString(24);
    const std::string value = in.ConsumeRandomLengthString(24);
    const std::string text = in.ConsumeRemainingBytesAsString();
    const fs::path file = vb::testing::fuzz_folder("ini_fuzz") / "Config.ini";
    vb::testing::write_fuzz_input(file, text.data(), text.size());

    vb::ini_read(file, section, key, "padrão");
    const Values before = every_value(file);
    // The program writes its own (UTF-8) names and values.
    if (!vb::is_valid_utf8(section) || !vb::is_valid_utf8(key) || !vb::is_valid_utf8(value)) return 0;
    if (!vb::ini_write(file, section, key, value)) return 0;

    std::string expected = trimmed(value);
    if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') &&
        expected.back() == expected.front())
        expected = expected.substr(1, expected.size() - 2);
    if (vb::ini_read(file, section, key, "\x01") != expected) __builtin_trap();

    const Values after = every_value(file);
    for (const auto& [name, v] : before) {
        if (vb::text_equal(trimmed(name.first), trimmed(section)) && vb::text_equal(name.second, trimmed(key))) continue;
        if (vb::ini_read(file, name.first, name.second, "\x01") != v) __builtin_trap();
    }
    if (after.size() < before.size()) __builtin_trap();
    return 0;
}

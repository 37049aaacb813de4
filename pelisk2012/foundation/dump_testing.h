#pragma once
// For the tests of the restore: a dump changed as one who knows how its checksum is made would
// change it, so that what a test shows is the rule after the checksum.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

namespace pelisk::testing {

// The dump with its checksum line made again for the bytes before it (unchanged when it has
// no such line).
inline std::string dump_summed_again(std::string text) {
    const std::string lead = "--  Soma de verificação (CRC-32): ";
    const std::size_t at = text.find(lead);
    if (at == std::string::npos) return text;
    char sum[16];
    std::snprintf(sum, sizeof sum, "%08lX",
                  ::crc32_z(::crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), at));
    return text.replace(at + lead.size(), 8, sum);
}

// `text` without the line that starts with `lead`.
inline std::string without_line(std::string text, const std::string& lead) {
    const std::size_t at = text.find(lead);
    EXPECT_NE(at, std::string::npos) << lead;
    if (at != std::string::npos) text.erase(at, text.find("\r\n", at) + 2 - at);
    return text;
}

// `text` with its first `from` replaced by `to`.
inline std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// `text` without what stands from the first `from` (after `after`, when given) to the first
// `to` after it, `to` included.
inline std::string cut(std::string text, const std::string& from, const std::string& to, const std::string& after = {}) {
    const std::size_t start = text.find(from, after.empty() ? 0 : text.find(after) + after.size());
    const std::size_t end = text.find(to, start);
    EXPECT_TRUE(start != std::string::npos && end != std::string::npos) << from;
    if (start != std::string::npos && end != std::string::npos) text.erase(start, end + to.size() - start);
    return text;
}

}  // namespace pelisk::testing

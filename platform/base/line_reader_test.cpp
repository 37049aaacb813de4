#include "platform/base/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whatever the line ends, a byte-order mark or lines longer than a block, the lines come
// out without their ends, and the bytes handed to the observer are the file's, in order.
TEST(LineReader, LinesComeWithoutTheirEndsAndTheObserverSeesEveryByte) {
    const std::size_t block = vb::LineReader::block;
    const std::string across = std::string(block - 3, 'a') + "\r\n" + "bb\r\n";  // CR LF on the edge
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"every line end", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty lines", "\n\r\n\r", {"", "", ""}},
        {"byte-order mark", "\xEF\xBB\xBFx;\r\ny", {"x;", "y"}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", {}},
        {"CR LF across a block", across, {std::string(block - 3, 'a'), "bb"}},
        {"longer than two blocks", "-\n" + std::string(2 * block + 5, 'z') + "\n-", {"-", std::string(2 * block + 5, 'z'), "-"}},
    };
    const fs::path path = fs::temp_directory_path() / ("line-reader-" + std::to_string(::getpid()));
    for (const Case& c : cases) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        vb::LineReader in(path.string());
        std::string seen;
        in.set_observer([&](std::string_view, std::string_view bytes) { seen.append(bytes); });
        std::vector<std::string> lines;
        std::string line;
        while (in.next(line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_TRUE(seen == c.bytes) << c.what;
        EXPECT_EQ(in.offset(), static_cast<std::int64_t>(c.bytes.size())) << c.what;
        // Read again from the start, the same lines.
        in.set_observer(nullptr);
        in.rewind();
        std::size_t n = 0;
        while (in.next(line)) EXPECT_EQ(line, c.lines.at(n++)) << c.what;
        EXPECT_EQ(n, c.lines.size()) << c.what;
    }
    fs::remove(path);
}

}  // namespace

#include "platform/base/line_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/error.h"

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
        in.set_observer([&](std::string_view line, std::string_view lead, std::string_view end) {
            seen.append(lead).append(line).append(end);
        });
        std::vector<std::string> lines;
        std::string line;
        while (in.next(line)) lines.push_back(line);
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_TRUE(seen == c.bytes) << c.what;
        EXPECT_EQ(in.offset(), static_cast<std::int64_t>(c.bytes.size())) << c.what;
        // Each line added to what a string holds: the same lines, the same bytes told, and a
        // long line held once, in room made for it at once.
        in.rewind();
        seen.clear();
        std::size_t n = 0;
        std::string into = "<";
        while (in.next_into(into)) {
            EXPECT_EQ(into.substr(1), c.lines.at(n++)) << c.what;
            EXPECT_LE(into.capacity(), into.size() + vb::LineReader::block) << c.what;
            std::string("<").swap(into);
        }
        EXPECT_EQ(n, c.lines.size()) << c.what;
        EXPECT_TRUE(seen == c.bytes) << c.what;
        EXPECT_EQ(in.offset(), static_cast<std::int64_t>(c.bytes.size())) << c.what;
        // Read again from the start, the same lines.
        in.set_observer(nullptr);
        in.rewind();
        n = 0;
        while (in.next(line)) EXPECT_EQ(line, c.lines.at(n++)) << c.what;
        EXPECT_EQ(n, c.lines.size()) << c.what;
    }
    fs::remove(path);
}

// A line past the limit is refused alike however it is read, and what a string held before
// it is left as it was; a line within it is read.
TEST(LineReader, ALinePastTheLimitIsRefusedHoweverItIsRead) {
    const std::size_t limit = std::size_t(3) << 20;
    const fs::path path = fs::temp_directory_path() / ("line-reader-limit-" + std::to_string(::getpid()));
    for (const std::size_t length : {limit, limit + 2 * vb::LineReader::block}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "a\n" << std::string(length, 'x') << "\nb\n";
        const bool refused = length > limit;
        for (const bool into : {false, true}) {
            SCOPED_TRACE(std::to_string(length) + (into ? " into a string" : " as lines"));
            vb::LineReader in(path.string());
            in.set_line_limit(limit);
            std::string line = "<";
            ASSERT_TRUE(into ? in.next_into(line) : in.next(line));
            line = "<";
            try {
                ASSERT_TRUE(into ? in.next_into(line) : in.next(line));
                EXPECT_FALSE(refused);
                EXPECT_EQ(line.size(), length + (into ? 1 : 0));
            } catch (const vb::Error& e) {
                EXPECT_TRUE(refused);
                EXPECT_EQ(e.number(), 7);
                EXPECT_EQ(e.description(), "Linha longa demais: o arquivo tem uma linha de mais de 3 MiB.");
                EXPECT_EQ(line, "<");
            }
        }
    }
    fs::remove(path);
}

// A file that grows once its reader is made (a log still written) is read to its new end,
// lines that cross what it held at first whole, whichever way they are read.
TEST(LineReader, AFileThatGrowsIsReadToItsNewEnd) {
    const fs::path path = fs::temp_directory_path() / ("line-reader-grows-" + std::to_string(::getpid()));
    const std::string later = std::string(2 * vb::LineReader::block + 3, 'y') + "\r\nz\r";
    for (const bool into : {false, true}) {
        SCOPED_TRACE(into ? "into a string" : "as lines");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "ab\r";
        vb::LineReader in(path.string());
        std::ofstream(path, std::ios::binary | std::ios::app) << "\ncd" << later;
        std::vector<std::string> lines;
        std::string line;
        while (into ? in.next_into(line) : in.next(line)) {
            lines.push_back(line);
            line.clear();
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"ab", "cd" + std::string(2 * vb::LineReader::block + 3, 'y'), "z"}));
    }
    fs::remove(path);
}

}  // namespace

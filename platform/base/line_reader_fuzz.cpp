// Any bytes as a text file for the block line reader, with a small line limit: the lines it
// gives are the file's bytes between line ends, in order, or it refuses a line longer than
// the limit; it never holds much more than the limit.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/base/error.h"
#include "platform/base/fuzz_scratch_folder.h"
#include "platform/base/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (fuzzing::scratch_folder() / "lines.txt").string();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(size));
    try {
        vb::LineReader in(path);
        in.set_line_limit(64);
        std::string seen;
        in.set_observer([&](std::string_view, std::string_view raw) { seen.append(raw); });
        std::string_view line;
        std::size_t lines = 0;
        while (in.next_raw(line)) {
            if (line.find_first_of("\r\n") != std::string_view::npos) __builtin_trap();
            if (++lines > size + 1) __builtin_trap();
        }
        // Every byte of the file was handed over once, in order.
        if (seen != bytes) __builtin_trap();
    } catch (const vb::Error&) {
        // a line longer than the limit
    }
    return 0;
}

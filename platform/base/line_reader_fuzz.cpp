// Any bytes as a text file for the block line reader, read the two ways the restore reads a
// dump: line by line in place (its check) and each line added to a growing text (its
// statements), then again after a rewind. Both give the file's bytes between line ends, in
// order, and the observer hears every byte once; or the reader refuses a line longer than its
// limit, never holding much more than the limit.
//
// An input that starts with 0xFE is a recipe for a line longer than the reader's block, which
// a plain input of the fuzzer's sizes never is: the next byte moves the line's end across the
// block's edge (a CR LF split by it, a CR alone on it), the one after chooses where the long
// run goes and whether the line limit holds it.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/error.h"
#include "platform/base/fuzz_scratch_folder.h"
#include "platform/base/line_reader.h"

namespace {

std::string file_of(std::string_view input, std::size_t& limit) {
    limit = 64;
    if (input.size() < 3 || static_cast<unsigned char>(input[0]) != 0xFE) return std::string(input);
    const auto shift = static_cast<unsigned char>(input[1]);
    const auto where = static_cast<unsigned char>(input[2]);
    std::string_view rest = input.substr(3);
    // The run ends 128 bytes before the block's edge up to 127 after it.
    const std::size_t run = vb::LineReader::block - 128 + shift;
    if (where & 0x80) limit = 2 * vb::LineReader::block;
    const std::size_t at = rest.empty() ? 0 : (where & 0x7F) % (rest.size() + 1);
    std::string file(rest.substr(0, at));
    file.append(run, 'x');
    file.append(rest.substr(at));
    return file;
}

// Reads the whole file one way; the lines it gave and the bytes the observer heard.
struct Pass {
    std::vector<std::string> lines;
    std::string heard;
    std::int64_t offset = 0;
};

template <typename Next>
void read_all(vb::LineReader& in, Pass& pass, Next next) {
    in.set_observer([&](std::string_view, std::string_view lead, std::string_view end) {
        // The line itself is added by `next` below, in its place among lead and end.
        pass.heard.append(lead);
        pass.heard.append("\x01", 1);  // a mark where the line goes
        pass.heard.append(end);
    });
    std::string line;
    while (next(line)) {
        if (line.find_first_of("\r\n") != std::string::npos) __builtin_trap();
        pass.lines.push_back(line);
    }
    pass.offset = in.offset();
    in.set_observer(nullptr);
}

// The heard bytes with each line put where its mark is (the lines have no 0x01 of the
// harness's own: a line's own 0x01 bytes are in `lines`, not in `heard`).
std::string joined(const Pass& pass) {
    std::string out;
    std::size_t next = 0;
    for (char c : pass.heard) {
        // A byte-order mark alone is told with a mark but is no line.
        if (c != '\x01') out += c;
        else if (next < pass.lines.size()) out += pass.lines[next++];
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = (fuzzing::scratch_folder() / "lines.txt").string();
    std::size_t limit = 0;
    const std::string bytes = file_of(std::string_view(reinterpret_cast<const char*>(data), size), limit);
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Pass raw, into;
    bool refused_raw = false, refused_into = false;
    vb::LineReader in(path);
    in.set_line_limit(limit);
    try {
        read_all(in, raw, [&](std::string& line) {
            std::string_view v;
            if (!in.next_raw(v)) return false;
            line.assign(v);
            return true;
        });
    } catch (const vb::Error&) {
        refused_raw = true;  // a line longer than the limit
    }
    in.rewind();
    try {
        // As a statement is joined: each line after what is there already, which stays.
        std::string text = "prefix";
        read_all(in, into, [&](std::string& line) {
            const std::size_t at = text.size();
            if (!in.next_into(text)) return false;
            if (text.compare(0, 6, "prefix") != 0) __builtin_trap();
            line = text.substr(at);
            text.resize(6);
            return true;
        });
    } catch (const vb::Error&) {
        refused_into = true;
    }
    // next_into takes a line next_raw refuses only while it fits the limit's margin; a line
    // both read is the same line.
    if (!refused_raw && !refused_into) {
        if (raw.lines != into.lines || raw.heard != into.heard) __builtin_trap();
        // Every byte of the file was handed over once, in order, and counted.
        if (joined(raw) != bytes) __builtin_trap();
        if (raw.offset != static_cast<std::int64_t>(bytes.size())) __builtin_trap();
    }
    for (const Pass* p : {&raw, &into})
        for (const auto& l : p->lines)
            if (l.size() > limit + vb::LineReader::block + 1) __builtin_trap();
    return 0;
}

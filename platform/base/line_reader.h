#pragma once
// Reads a text file as lines, a block at a time, so that memory follows the longest line and
// not the file: UTF-8, or Windows-1252 for older files (`set_legacy`, which a first pass
// over the whole file finds out). A line ends at LF, at CR LF or at a lone CR, whatever
// wrote the file; a UTF-8 byte-order mark at the start is not part of the first line.
// Only a regular file is read: a pipe would wait for ever and a device never end, so they
// are refused before a byte is read.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vb {

class LineReader {
public:
    // A line longer than this grows the buffer to hold it, up to the line limit.
    static constexpr std::size_t block = 1 << 20;
    // The longest line read unless set_line_limit says otherwise: memory follows the longest
    // line, so a file of one endless line must not take all of it.
    static constexpr std::size_t default_line_limit = std::size_t(256) << 20;

    // Error 53 when the file does not exist, 75 when it cannot be read or is no regular file.
    explicit LineReader(const std::string& path);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line's bytes as the file holds them, without its line end; valid until the
    // next call. False at the end of the file.
    bool next_raw(std::string_view& line);
    // The next line as text.
    bool next(std::string& line);
    // The next line's bytes as the file holds them, added at the end of `out`. A line longer
    // than the buffer goes to `out` as it is read, and `out` is made room for the whole of it
    // at once (it is looked ahead for), so that a long line is held once, not in the buffer
    // and again in `out`, and `out` does not grow by doubling past it. The line limit holds
    // as for next_raw.
    bool next_into(std::string& out);

    // Told every line as it is read, and the file's bytes it took: `lead` (for the first
    // line, the byte-order mark before it), the line, and its line `end`, so that the bytes of
    // all the calls are the file's. A file of a byte-order mark alone tells the mark as the
    // lead of no line.
    using Observer = std::function<void(std::string_view line, std::string_view lead, std::string_view end)>;
    void set_observer(Observer observer) { observer_ = std::move(observer); }

    void set_legacy(bool legacy) { legacy_ = legacy; }
    bool legacy() const { return legacy_; }
    // A line longer than `bytes` raises error 7 ("Out of memory") with a description that
    // says so, having held at most about `bytes` + one block of it.
    void set_line_limit(std::size_t bytes) { line_limit_ = bytes; }
    std::size_t line_limit() const { return line_limit_; }
    // Back to the start of the file.
    void rewind();
    std::int64_t length() const { return length_; }
    // The bytes read so far, up to the end of the last line given with its line end.
    std::int64_t offset() const { return offset_; }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t find_break(std::size_t from);
    bool fill();
    // The line from begin_: its break found, or the file's end; with `sink`, a line that
    // fills the buffer goes on into it (`taken` bytes of it). Returns where the break is.
    std::size_t find_line(std::string* sink, std::size_t& taken, std::string& lead);
    // The bytes of the line still in the file after what is read, up to its break.
    std::size_t rest_of_line();
    void too_long(std::size_t bytes) const;
    [[noreturn]] void refuse_line() const;
    bool end_of_file();
    void give_line(std::size_t at, std::string_view line, std::string_view lead, std::size_t taken);

    int fd_ = -1;
    std::vector<char> buffer_;
    // [start_, begin_) is a byte-order mark not yet handed to the observer.
    std::size_t start_ = 0, begin_ = 0, end_ = 0;
    std::size_t lf_ = npos, cr_ = npos;
    std::int64_t offset_ = 0, length_ = 0;
    Observer observer_;
    std::size_t line_limit_ = default_line_limit;
    bool eof_ = false, legacy_ = false, bom_checked_ = false;
};

}  // namespace vb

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

    // Told every line as it is read, and the file's bytes it took: the line with its line
    // end (and, for the first line, the byte-order mark before it; a file of nothing else
    // tells the mark with no line), so that the bytes of all the calls are the file's.
    using Observer = std::function<void(std::string_view line, std::string_view bytes)>;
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

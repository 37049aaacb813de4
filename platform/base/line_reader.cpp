#include "platform/base/line_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/base/error.h"
#include "platform/base/text.h"

namespace vb {

namespace {
[[noreturn]] void refuse(ErrorNumber number, const std::string& description) {
    throw Error(static_cast<int>(number), description);
}
}  // namespace

LineReader::LineReader(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) refuse(ErrorNumber::FileNotFound, "File not found: " + path);
        refuse(ErrorNumber::PathFileAccessError, "Path/File access error: " + path);
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        refuse(ErrorNumber::PathFileAccessError, "Path/File access error: " + path + " (não é um arquivo comum)");
    }
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    length_ = static_cast<std::int64_t>(st.st_size);
    // A file smaller than a block is read whole into room of its size and a byte more (its
    // end is then seen without growing): a settings file does not take a block, and a reader
    // made for each of a fuzzer's inputs does not clear a mebibyte each time.
    buffer_.resize(static_cast<std::size_t>(std::min<std::int64_t>(block, length_ + 1)));
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Nothing is left to read: a file of a byte-order mark alone still tells its bytes.
bool LineReader::end_of_file() {
    if (!bom_checked_) {
        bom_checked_ = true;
        while (end_ < 3 && fill()) {
        }
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
            begin_ = 3;
            offset_ = 3;
        }
    }
    if (begin_ < end_ || fill()) return false;
    if (observer_ && start_ < begin_) observer_({}, std::string_view(buffer_.data() + start_, begin_ - start_), {});
    start_ = begin_;
    return true;
}

// Raises when a line is known to be longer than the buffer would have grown to for it.
void LineReader::too_long(std::size_t bytes) const {
    if (bytes > line_limit_ + block + 1) refuse_line();
}

void LineReader::refuse_line() const {
    throw Error(static_cast<int>(ErrorNumber::OutOfMemory),
                "Linha longa demais: o arquivo tem uma linha de mais de " + std::to_string(line_limit_ >> 20) + " MiB.");
}

std::size_t LineReader::find_line(std::string* sink, std::size_t& taken, std::string& lead) {
    for (;;) {
        const std::size_t at = find_break(begin_);
        // A CR at the end of what is read may be the first half of a CR LF.
        const bool cr_at_edge = at + 1 == end_ && buffer_[at] == '\r';
        if ((at < end_ && !(cr_at_edge && !eof_)) || eof_) return at;
        if (sink && end_ == buffer_.size()) {
            // The line goes on past the buffer: what is read of it goes on into the sink (a CR
            // at the edge waits for what follows it).
            const std::size_t n = end_ - (cr_at_edge ? 1 : 0) - begin_;
            too_long(taken + n);
            if (taken == 0) {
                lead.assign(buffer_.data() + start_, begin_ - start_);
                // The line ends at a CR on the edge, whatever follows it.
                sink->reserve(sink->size() + n + (cr_at_edge ? 0 : rest_of_line()));
            }
            sink->append(buffer_.data() + begin_, n);
            taken += n;
            start_ = begin_ += n;
        }
        fill();
    }
}

std::size_t LineReader::rest_of_line() {
    const off_t from = ::lseek(fd_, 0, SEEK_CUR);
    if (from < 0) return 0;
    // Looked for no further than the longest line the reader takes.
    const std::size_t most = line_limit_ + block + 2;
    char piece[64 << 10];
    std::size_t n = 0;
    while (n < most) {
        const ssize_t got = ::pread(fd_, piece, sizeof piece, from + static_cast<off_t>(n));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const char* const first = piece;
        const char* const end = piece + got;
        const char* const brk = std::find_if(first, end, [](char c) { return c == '\n' || c == '\r'; });
        n += static_cast<std::size_t>(brk - piece);
        if (brk != end) break;
    }
    return std::min(n, most);
}

void LineReader::give_line(std::size_t at, std::string_view line, std::string_view lead, std::size_t taken) {
    std::size_t after = at;
    if (at < end_) {
        after = at + 1;
        if (buffer_[at] == '\r' && after < end_ && buffer_[after] == '\n') ++after;
    }
    if (observer_) observer_(line, lead, std::string_view(buffer_.data() + at, after - at));
    offset_ += static_cast<std::int64_t>(taken + (after - begin_));
    start_ = begin_ = after;
}

bool LineReader::next_raw(std::string_view& line) {
    if (end_of_file()) return false;
    std::size_t taken = 0;
    std::string lead;
    const std::size_t at = find_line(nullptr, taken, lead);
    line = std::string_view(buffer_.data() + begin_, at - begin_);
    give_line(at, line, std::string_view(buffer_.data() + start_, begin_ - start_), 0);
    return true;
}

bool LineReader::next_into(std::string& out) {
    if (end_of_file()) return false;
    const std::size_t first = out.size();
    std::size_t taken = 0;
    std::string lead;
    std::size_t at;
    try {
        at = find_line(&out, taken, lead);
        if (taken > 0) too_long(taken + (at - begin_));
    } catch (...) {
        out.resize(first);
        throw;
    }
    if (taken == 0) lead.assign(buffer_.data() + start_, begin_ - start_);
    // Room for a line within the buffer grows by at most a block over what it needs.
    const std::size_t need = out.size() + (at - begin_);
    if (need > out.capacity()) out.reserve(std::max(need, std::min(2 * out.capacity(), need + block)));
    out.append(buffer_.data() + begin_, at - begin_);
    give_line(at, std::string_view(out).substr(first), lead, taken);
    return true;
}

bool LineReader::next(std::string& line) {
    std::string_view raw;
    if (!next_raw(raw)) return false;
    if (legacy_) line = from_cp1252(raw);
    else line.assign(raw);
    return true;
}

void LineReader::rewind() {
    if (::lseek(fd_, 0, SEEK_SET) != 0) raise(ErrorNumber::PathFileAccessError);
    start_ = begin_ = end_ = 0;
    offset_ = 0;
    eof_ = false;
    bom_checked_ = false;
    lf_ = cr_ = npos;
}

// The first CR or LF at or after `from`; end_ when there is none in what is read. Where each
// was last found is kept, so a block is searched once however many lines it holds.
std::size_t LineReader::find_break(std::size_t from) {
    const char* base = buffer_.data();
    if (lf_ == npos || lf_ < from) {
        const void* p = std::memchr(base + from, '\n', end_ - from);
        lf_ = p ? static_cast<const char*>(p) - base : end_;
    }
    if (cr_ == npos || cr_ < from) {
        const void* p = std::memchr(base + from, '\r', end_ - from);
        cr_ = p ? static_cast<const char*>(p) - base : end_;
    }
    return std::min(lf_, cr_);
}

// Reads more of the file behind what is left; false when nothing more came.
bool LineReader::fill() {
    if (eof_) return false;
    if (start_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
        end_ -= start_;
        begin_ -= start_;
        start_ = 0;
    }
    if (end_ == buffer_.size()) {
        // A line longer than a block: the buffer grows with it, never far beyond the limit.
        if (end_ - begin_ > line_limit_) refuse_line();
        const std::size_t most = begin_ + line_limit_ + block + 2;
        const std::size_t size = std::max(buffer_.size() + 1, std::min(buffer_.size() * 2, most));
        buffer_.reserve(size);  // exactly: resize alone may double the capacity again
        buffer_.resize(size);
    }
    lf_ = cr_ = npos;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) raise(ErrorNumber::PathFileAccessError);
        if (n == 0) {
            eof_ = true;
            return false;
        }
        end_ += static_cast<std::size_t>(n);
        return true;
    }
}

}  // namespace vb

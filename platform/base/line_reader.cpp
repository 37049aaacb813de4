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
    buffer_.resize(block);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

bool LineReader::next_raw(std::string_view& line) {
    if (!bom_checked_) {
        bom_checked_ = true;
        while (end_ < 3 && fill()) {
        }
        if (end_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
            begin_ = 3;
            offset_ = 3;
        }
    }
    if (begin_ == end_ && !fill()) {
        // A file of a byte-order mark alone: its bytes are still the file's.
        if (observer_ && start_ < begin_) observer_({}, std::string_view(buffer_.data() + start_, begin_ - start_));
        start_ = begin_;
        return false;
    }
    std::size_t at;
    for (;;) {
        at = find_break(begin_);
        // A CR at the end of what is read may be the first half of a CR LF.
        const bool cr_at_edge = at + 1 == end_ && buffer_[at] == '\r';
        if (at < end_ && !(cr_at_edge && !eof_)) break;
        if (eof_) break;
        fill();
    }
    std::size_t after = at;
    if (at < end_) {
        after = at + 1;
        if (buffer_[at] == '\r' && after < end_ && buffer_[after] == '\n') ++after;
    }
    line = std::string_view(buffer_.data() + begin_, at - begin_);
    if (observer_) observer_(line, std::string_view(buffer_.data() + start_, after - start_));
    offset_ += static_cast<std::int64_t>(after - begin_);
    start_ = begin_ = after;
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
        if (end_ - begin_ > line_limit_)
            throw Error(static_cast<int>(ErrorNumber::OutOfMemory),
                        "Linha longa demais: o arquivo tem uma linha de mais de " +
                            std::to_string(line_limit_ >> 20) + " MiB.");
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

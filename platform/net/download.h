#pragma once
// File downloads on libcurl's multi interface, moved on by the caller's pump (nothing runs
// on a thread of its own): the status of any HTTP version, the announced length, the
// Content-Range of a partial answer, the body handed over as it arrives, connect and idle
// time-outs, and cancel. TLS is always verified, against the system's certificates or a CA
// file the caller names; http and https only (https alone when asked), redirects included.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace net {

struct DownloadOptions {
    // "Range: bytes=<from>-" is sent when set.
    std::optional<std::uint64_t> range_from;
    std::chrono::milliseconds connect_timeout{30000};
    // The transfer fails when fewer than `low_speed_bytes` a second came for this long
    // (whole seconds, at least 1): by default, when no byte came at all.
    std::chrono::milliseconds idle_timeout{30000};
    std::uint32_t low_speed_bytes = 1;
    // Certificates of the authorities to trust; empty: the system's.
    std::string ca_file;
    bool https_only = false;
    std::string user, password;
};

struct ContentRange {
    std::uint64_t first = 0, last = 0;
    std::optional<std::uint64_t> total;
};
// "bytes 100-199/1000" (the total may be "*").
std::optional<ContentRange> parse_content_range(std::string_view value);

class Download {
public:
    Download();
    ~Download();
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Body bytes as they arrive; answering false stops the transfer (a write failure).
    std::function<bool(std::string_view)> on_data;

    // Starts a GET (dropping a transfer under way). False when it cannot start: error() says
    // why and done() is true.
    bool start(const std::string& url, const DownloadOptions& options = {});
    // Moves the transfer on, waiting at most `max_wait_ms` for the network.
    void pump(int max_wait_ms);
    // Stops the transfer; done() becomes true and cancelled() too.
    void cancel();

    bool done() const { return done_; }
    bool headers_received() const { return headers_done_; }
    bool cancelled() const { return cancelled_; }
    bool timed_out() const { return timed_out_; }
    // Empty after a transfer that ended well (whatever its status).
    const std::string& error() const { return error_; }

    // The final answer's status (0 before one came), status line ("HTTP/1.1 200 OK"), its
    // header lines as one text (CR LF after each, the status line first) and one header.
    long status() const { return status_; }
    const std::string& status_line() const { return status_line_; }
    const std::string& headers_text() const { return headers_text_; }
    std::optional<std::string> header(std::string_view name) const;
    // Content-Length of the final answer; nothing when it gave none.
    std::optional<std::uint64_t> content_length() const;
    std::optional<ContentRange> content_range() const;
    std::uint64_t received() const { return received_; }

private:
    struct Curl;
    static std::size_t header_cb(char*, std::size_t, std::size_t, void*);
    static std::size_t write_cb(char*, std::size_t, std::size_t, void*);
    void finish(int code);

    std::unique_ptr<Curl> curl_;
    bool done_ = true, headers_done_ = false, cancelled_ = false, timed_out_ = false;
    long status_ = 0;
    std::string status_line_, headers_text_, error_;
    std::uint64_t received_ = 0;
};

// A whole download into `path`, waited for with `pump` run between polls. With `resume`
// and a partial file there, asks from its end: a 206 whose Content-Range starts there
// appends, a 200 starts the file over, any other start is refused. The file is complete
// only when every announced byte came. The error text is empty on success.
struct FileResult {
    bool ok = false;
    long status = 0;
    std::string error;
};
FileResult download_to_file(const std::string& url, const std::filesystem::path& path, bool resume,
                            DownloadOptions options = {}, const std::function<void()>& pump = {});

}  // namespace net

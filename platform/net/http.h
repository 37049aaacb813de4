#pragma once
// HTTP requests on libcurl's multi interface, driven by the caller: nothing runs on a
// thread of its own, and each ready_state() or pump() moves the transfer on, so a caller
// that waits pumps its windows in between (the user interface stays live). TLS is always
// verified against the system's certificates; only http and https are spoken, redirects
// included.
//
// The shape is that of the XMLHTTP object the library's classes were written against:
// open, set_request_header, send, ready_state (4 when done), the response text.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

class HttpRequest {
public:
    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Starts over with a new request (a transfer under way is dropped). ready_state() is 1.
    void open(std::string method, std::string url);
    // Sent with the request; a header of the same name replaces the one libcurl would send.
    void set_request_header(std::string name, std::string value);
    // Starts the transfer with `body` (for POST and other methods that carry one). False
    // when it cannot start (not opened, no libcurl handle); ready_state() is then 4 with
    // the failure in error().
    bool send(std::string body = {});

    // 0 unsent, 1 opened, 2 sent, 3 receiving, 4 done (answered or failed). Moves the
    // transfer on without waiting.
    int ready_state();
    // Waits at most `max_wait_ms` for the network and moves the transfer on.
    void pump(int max_wait_ms);
    // Drops the transfer; ready_state() becomes 0.
    void abort();

    // After ready_state() 4: the status (0 when no answer came), the headers (names as
    // sent, in order), the body's bytes, and the body as text: UTF-8 as it came, or read
    // from the character set the answer names (Windows-1252 and Latin-1 are converted),
    // bytes that are not UTF-8 taken as Windows-1252.
    long status() const { return status_; }
    const std::vector<std::pair<std::string, std::string>>& response_headers() const { return headers_; }
    std::string response_header(std::string_view name) const;
    const std::string& response_body() const { return body_; }
    std::string response_text() const;
    // Why the transfer failed (empty when it did not).
    const std::string& error() const { return error_; }

private:
    struct Curl;
    void finish();
    void reset_transfer();

    std::unique_ptr<Curl> curl_;
    int state_ = 0;
    std::string method_, url_;
    std::vector<std::pair<std::string, std::string>> request_headers_;
    std::string request_body_;
    long status_ = 0;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::string body_;
    std::string error_;
    bool receiving_ = false;
};

// The text of an answer's body by the character set of its Content-Type.
std::string decode_body(std::string_view body, std::string_view content_type);

}  // namespace net

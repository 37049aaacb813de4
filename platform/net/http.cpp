/*
 * Carries one HTTP request at a time through libcurl. open() clears the previous exchange, send()
 * configures a fresh easy handle and attaches it to the object's multi handle, and later
 * ready_state() or pump() calls let libcurl run. During those calls the write and header callbacks
 * fill body_ and headers_, and finish() then turns libcurl's completion message into a status or
 * an error. state_ gates each step, so the calls must come in the order open, send, then polling.
 * response_text() passes the collected bytes to decode_body(), which yields UTF-8.
 */
#include "platform/net/http.h"

#include <curl/curl.h>

#include <mutex>

#include "platform/base/text.h"

namespace net {

namespace {

// The once_flag makes the first HttpRequest set libcurl up for the process; objects constructed at
// the same moment on other threads wait here until that is finished.
void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Moves two indexes inwards over blanks and line ends, so " text/html\r\n" gives "text/html". The
// a < b test in both loops makes an all-blank string come out empty.
std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r' || s[a] == '\n')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n')) --b;
    return std::string(s.substr(a, b - a));
}

}  // namespace

// Owns the libcurl handles and the header list. multi lives as long as the request object, while
// easy and headers belong to a single transfer and are replaced for the next one.
struct HttpRequest::Curl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    bool attached = false;
    char error[CURL_ERROR_SIZE] = {};

    Curl() {
        global_init();
        multi = curl_multi_init();
    }
    ~Curl() {
        detach();
        if (multi) curl_multi_cleanup(multi);
    }
    // Ends the current transfer, if there is one; the null checks and resets let it run
    // repeatedly. The easy handle leaves the multi handle before its cleanup, as libcurl requires,
    // and the header list goes last because libcurl uses the list without copying it.
    void detach() {
        if (easy) {
            if (attached) curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
        attached = false;
        if (headers) curl_slist_free_all(headers);
        headers = nullptr;
    }
};

HttpRequest::HttpRequest() : curl_(std::make_unique<Curl>()) {}

HttpRequest::~HttpRequest() = default;

// Leaves state_ alone: open() sets it to 1 afterwards and abort() sets it to 0.
void HttpRequest::reset_transfer() {
    curl_->detach();
    status_ = 0;
    headers_.clear();
    body_.clear();
    error_.clear();
    receiving_ = false;
}

void HttpRequest::open(std::string method, std::string url) {
    reset_transfer();
    method_ = std::move(method);
    url_ = std::move(url);
    request_headers_.clear();
    request_body_.clear();
    state_ = 1;
}

void HttpRequest::set_request_header(std::string name, std::string value) {
    request_headers_.emplace_back(std::move(name), std::move(value));
}

// Accepted only in state 1, so a second send() needs another open(). True means the transfer was
// started, not that it succeeded: a failure found by the first perform below still returns true
// and shows up as state 4 with error().
bool HttpRequest::send(std::string body) {
    if (state_ != 1 || !curl_->multi) {
        if (state_ == 1) {
            error_ = "libcurl is not available";
            state_ = 4;
        }
        return false;
    }
    // Kept in a member because CURLOPT_POSTFIELDS stores just the pointer; the bytes have to stay
    // in place until the transfer ends.
    request_body_ = std::move(body);
    CURL* e = curl_easy_init();
    if (!e) {
        error_ = "libcurl is not available";
        state_ = 4;
        return false;
    }
    // Stored before any option is set, so that detach() can clean the handle up if starting fails.
    curl_->easy = e;
    curl_easy_setopt(e, CURLOPT_URL, url_.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Certificates are always checked; there is no switch to turn that off.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curl_->error);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Pelisk2012");
    curl_easy_setopt(e, CURLOPT_PRIVATE, this);
    // The unary plus turns the lambda into a plain function pointer, which the variadic
    // curl_easy_setopt needs. Returning a number other than the bytes offered would make libcurl
    // abort the transfer.
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* self = static_cast<HttpRequest*>(user);
        self->body_.append(data, size * count);
        self->receiving_ = true;
        return size * count;
    });
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // libcurl hands over one complete header line per call, status lines included. A line without
    // a colon, such as the blank one that ends the headers, is passed over.
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
        auto* self = static_cast<HttpRequest*>(user);
        std::string_view line(data, size * count);
        self->receiving_ = true;
        if (line.rfind("HTTP/", 0) == 0) {
            self->headers_.clear();  // a new answer (after a redirect or 100 Continue)
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            // Splits at the first colon, so a value may contain more of them: "X-Time: 10:30"
            // becomes "X-Time" and "10:30".
            self->headers_.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
        return size * count;
    });
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);

    // Upper-casing lets "post" reach the POST branch below.
    std::string m = method_;
    for (auto& c : m)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (m == "GET") {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else if (m == "POST") {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        // The explicit size lets the body hold zero bytes; without it libcurl would measure the
        // data with strlen.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body_.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_body_.data());
    } else if (m == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else {
        // CURLOPT_POSTFIELDS makes libcurl send the request like a POST, and the custom method
        // replaces the word on the request line, so a PUT with a body still goes out as PUT.
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m.c_str());
        if (!request_body_.empty()) {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request_body_.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, request_body_.data());
        }
    }
    // No "Expect: 100-continue" pause before larger bodies.
    curl_->headers = curl_slist_append(curl_->headers, "Expect:");
    for (const auto& [name, value] : request_headers_) {
        // libcurl reads "Name:" with nothing after it as an order to drop that header. The form
        // "Name;" sends it with an empty value instead.
        std::string line = name + (value.empty() ? ";" : ": " + value);
        // A header cannot carry a line break into the request.
        if (line.find_first_of("\r\n") != std::string::npos) continue;
        curl_->headers = curl_slist_append(curl_->headers, line.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, curl_->headers);
    if (curl_multi_add_handle(curl_->multi, e) != CURLM_OK) {
        curl_->detach();
        error_ = "the request could not be started";
        state_ = 4;
        return false;
    }
    // Set only after the add succeeded, so detach() never removes a handle that was not added.
    curl_->attached = true;
    state_ = 2;
    int running = 0;
    // This first step gets the transfer going without waiting for a later poll, and finish()
    // collects a result that is already there.
    curl_multi_perform(curl_->multi, &running);
    finish();
    return true;
}

// Moves state_ from 2 to 3 once a callback has seen data, and to 4 when libcurl reports the
// transfer complete. In other states it does nothing.
void HttpRequest::finish() {
    if (state_ != 2 && state_ != 3) return;
    if (receiving_) state_ = 3;
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(curl_->multi, &left)) {
        if (msg->msg != CURLMSG_DONE || msg->easy_handle != curl_->easy) continue;
        // Copied out now, because the message does not outlive the removal of its handle in
        // detach().
        CURLcode result = msg->data.result;
        long code = 0;
        curl_easy_getinfo(curl_->easy, CURLINFO_RESPONSE_CODE, &code);
        // CURLE_OK means that an answer arrived, whatever its status: a 404 ends here with status_
        // 404 and an empty error_.
        if (result == CURLE_OK) {
            status_ = code;
        } else {
            status_ = 0;
            error_ = curl_->error[0] ? std::string(curl_->error) : std::string(curl_easy_strerror(result));
            // Whatever had arrived before the failure is dropped, so a partial body is not taken
            // for an answer.
            body_.clear();
            headers_.clear();
        }
        curl_->detach();
        state_ = 4;
        return;
    }
}

int HttpRequest::ready_state() {
    if ((state_ == 2 || state_ == 3) && curl_->attached) {
        int running = 0;
        curl_multi_perform(curl_->multi, &running);
        finish();
    }
    return state_;
}

void HttpRequest::pump(int max_wait_ms) {
    if ((state_ != 2 && state_ != 3) || !curl_->attached) return;
    int ready = 0;
    // Returns early when there is network activity. A negative wait counts as 0, which makes this
    // a plain poll.
    curl_multi_poll(curl_->multi, nullptr, 0, max_wait_ms < 0 ? 0 : max_wait_ms, &ready);
    ready_state();
}

void HttpRequest::abort() {
    reset_transfer();
    state_ = 0;
}

// Compares names without regard to case and returns the first match, or an empty string when the
// header is absent.
std::string HttpRequest::response_header(std::string_view name) const {
    std::string wanted = vb::ascii_lower(name);
    for (const auto& [n, v] : headers_)
        if (vb::ascii_lower(n) == wanted) return v;
    return {};
}

std::string HttpRequest::response_text() const { return decode_body(body_, response_header("Content-Type")); }

// Takes the charset up to a space or semicolon and strips its quotes: text/html;
// charset="ISO-8859-1" gives iso-8859-1, which is converted as Windows-1252. A charset not listed
// below falls through to the UTF-8 check.
std::string decode_body(std::string_view body, std::string_view content_type) {
    std::string charset;
    std::string ct = vb::ascii_lower(content_type);
    if (auto at = ct.find("charset="); at != std::string::npos) {
        charset = ct.substr(at + 8);
        if (auto end = charset.find_first_of(" ;"); end != std::string::npos) charset.resize(end);
        if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
            charset = charset.substr(1, charset.size() - 2);
    }
    // A UTF-8 byte order mark outranks the named charset and is removed. substr copes with bodies
    // shorter than three bytes.
    if (body.substr(0, 3) == "\xEF\xBB\xBF") return std::string(body.substr(3));
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "windows-1252" || charset == "cp1252" ||
        charset == "us-ascii")
        return vb::from_cp1252(body);
    if (vb::is_valid_utf8(body)) return std::string(body);
    return vb::from_cp1252(body);
}

}  // namespace net

/*
 * Runs one HTTP transfer on a libcurl handle and, on top of that, saves a download to a file with
 * optional resuming. start() clears the previous state, sets the options and attaches the handle;
 * pump() then moves the transfer on, and from inside it libcurl calls header_cb and write_cb,
 * which fill in the status, the headers and the byte count and pass the body to on_data. finish()
 * records the outcome and drops the handle, while the status and header texts stay readable.
 * download_to_file() drives this in a loop and checks the file's size at the end.
 */
#include "platform/net/download.h"

#include "platform/net/curl_transfer.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <vector>

namespace net {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    // tolower is undefined for negative values, which a plain char above 127 may have, hence the
    // unsigned char.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return std::string(s.substr(a, b - a));
}

// Takes decimal digits alone: a sign, a space or an empty text fails, and `out` is then left as it
// was.
bool parse_u64(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        // Checked before multiplying, so that v · 10 + 9 still fits. The bound is slightly strict:
        // the largest number accepted is 18446744073709551609, six below UINT64_MAX.
        if (v > (UINT64_MAX - 9) / 10) return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
    std::string v = trim(value);
    if (lower(v).rfind("bytes ", 0) != 0) return std::nullopt;
    std::string_view r = std::string_view(v).substr(6);
    auto dash = r.find('-'), slash = r.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
    ContentRange c;
    if (!parse_u64(r.substr(0, dash), c.first) || !parse_u64(r.substr(dash + 1, slash - dash - 1), c.last) ||
        c.last < c.first)
        return std::nullopt;
    std::string_view total = r.substr(slash + 1);
    if (total != "*") {
        std::uint64_t t = 0;
        // `last` is a position counted from 0, so the total must be above it: "bytes 0-9/10"
        // passes, "bytes 0-9/9" does not.
        if (!parse_u64(total, t) || t <= c.last) return std::nullopt;
        c.total = t;
    }
    return c;
}

// Derived without additions so that download.h can declare it by name and stay free of libcurl's
// header.
struct Download::Curl : detail::CurlTransfer {};

Download::Download() : curl_(std::make_unique<Curl>()) {}
// Defined here because destroying the unique_ptr needs the complete Curl type.
Download::~Download() = default;

// libcurl hands over one header line per call, ending with the blank line that closes the block.
// Answering anything but the byte count would abort the transfer.
std::size_t Download::header_cb(char* data, std::size_t size, std::size_t n, void* self_) {
    auto* self = static_cast<Download*>(self_);
    std::string_view line(data, size * n);
    std::string t = trim(line);
    if (t.rfind("HTTP/", 0) == 0) {
        // A new answer (after 100 Continue or a redirect): its headers replace the others.
        self->status_line_ = t;
        self->headers_text_ = t + "\r\n";
        self->headers_done_ = false;
    } else if (t.empty()) {
        // The blank line: the block is complete, so the Location lookup below sees all its
        // headers. A 304 without Location counts as final, a 302 with one does not.
        long code = 0;
        curl_easy_getinfo(self->curl_->easy, CURLINFO_RESPONSE_CODE, &code);
        self->status_ = code;
        // Informational answers and redirects that will be followed are not the answer.
        if (code >= 200 && !(code >= 300 && code < 400 && self->header("Location"))) self->headers_done_ = true;
    } else {
        self->headers_text_ += t + "\r\n";
    }
    return size * n;
}

std::size_t Download::write_cb(char* data, std::size_t size, std::size_t n, void* self_) {
    auto* self = static_cast<Download*>(self_);
    std::size_t len = size * n;
    self->headers_done_ = true;
    self->received_ += len;
    // A count other than `len` makes libcurl end the transfer with a write error, which reaches
    // finish() as a failure.
    if (self->on_data && !self->on_data(std::string_view(data, len))) return 0;
    return len;
}

bool Download::start(const std::string& url, const DownloadOptions& o) {
    curl_->detach();
    done_ = false;
    headers_done_ = cancelled_ = timed_out_ = false;
    status_ = 0;
    status_line_.clear();
    headers_text_.clear();
    error_.clear();
    received_ = 0;
    // A url without a colon is compared whole, so "example.com" is refused as an unknown scheme.
    std::string scheme = lower(url.substr(0, url.find(':')));
    if (!(scheme == "https" || (!o.https_only && scheme == "http"))) {
        error_ = o.https_only ? "Somente endereços https são aceitos." : "Endereço não suportado.";
        done_ = true;
        return false;
    }
    CURL* e = curl_->renew();
    if (!e) {
        error_ = "Não foi possível iniciar a transferência.";
        done_ = true;
        return false;
    }
    const char* protocols = o.https_only ? "https" : "http,https";
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects get the same limit as the first address; otherwise an https-only download could be
    // led on to http.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, o.ca_file.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(o.connect_timeout.count()));
    // Rounded up to whole seconds: 1500 ms becomes 2. The minimum of 1 below matters because
    // libcurl takes 0 as no limit, and so does the minimum for the byte rate.
    long idle = static_cast<long>((o.idle_timeout.count() + 999) / 1000);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(o.low_speed_bytes > 0 ? o.low_speed_bytes : 1));
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, idle < 1 ? 1L : idle);
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024L);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Download::header_cb);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Download::write_cb);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
    // libcurl copies string options, so the temporary text may go away after the call.
    if (o.range_from) curl_easy_setopt(e, CURLOPT_RANGE, (std::to_string(*o.range_from) + "-").c_str());
    if (!o.user.empty() || !o.password.empty()) {
        curl_easy_setopt(e, CURLOPT_USERNAME, o.user.c_str());
        curl_easy_setopt(e, CURLOPT_PASSWORD, o.password.c_str());
    }
    if (!curl_->attach()) {
        error_ = "Não foi possível iniciar a transferência.";
        curl_->detach();
        done_ = true;
        return false;
    }
    return true;
}

// Takes the result as an int because the header does not know CURLcode. An HTTP error status such
// as 404 arrives with CURLE_OK and leaves error_ empty.
void Download::finish(int code) {
    done_ = true;
    long http = 0;
    if (curl_->easy) curl_easy_getinfo(curl_->easy, CURLINFO_RESPONSE_CODE, &http);
    // With no answer libcurl reports 0, and the status noted by header_cb is kept.
    if (http) status_ = http;
    if (code != CURLE_OK) {
        timed_out_ = code == CURLE_OPERATION_TIMEDOUT;
        error_ = curl_->error_text(static_cast<CURLcode>(code));
    }
    // Last, since the response code above is read from the handle this frees.
    curl_->detach();
}

void Download::pump(int max_wait_ms) {
    if (done_) return;
    if (auto code = curl_->pump(max_wait_ms)) finish(*code);
}

void Download::cancel() {
    if (done_) return;
    cancelled_ = true;
    done_ = true;
    error_ = "Cancelado.";
    curl_->detach();
}

std::optional<std::string> Download::header(std::string_view name) const {
    // The colon is part of the match, so asking for "Content" does not find "Content-Length". When
    // a header is repeated, the first one wins.
    std::string want = lower(name) + ":";
    std::size_t pos = 0;
    std::optional<std::string> found;
    while (pos < headers_text_.size()) {
        std::size_t end = headers_text_.find("\r\n", pos);
        if (end == std::string::npos) end = headers_text_.size();
        std::string_view line(headers_text_.data() + pos, end - pos);
        if (lower(line.substr(0, want.size())) == want && !found) found = trim(line.substr(want.size()));
        pos = end + 2;
    }
    return found;
}

std::optional<std::uint64_t> Download::content_length() const {
    auto h = header("Content-Length");
    std::uint64_t v = 0;
    if (!h || !parse_u64(*h, v)) return std::nullopt;
    return v;
}

std::optional<ContentRange> Download::content_range() const {
    auto h = header("Content-Range");
    if (!h) return std::nullopt;
    return parse_content_range(*h);
}

FileResult download_to_file(const std::string& url, const std::filesystem::path& path, bool resume,
                            DownloadOptions options, const std::function<void()>& pump) {
    FileResult r;
    std::error_code ec;
    std::uint64_t have = 0;
    if (resume && std::filesystem::is_regular_file(path, ec)) have = std::filesystem::file_size(path, ec);
    // An empty file is asked for from the start, without a range.
    if (have > 0) options.range_from = have;
    // Opened at the first body byte that fits, so an error page or a wrong range leaves the
    // partial file untouched.
    FILE* f = nullptr;
    bool refused = false;
    Download d;
    d.on_data = [&](std::string_view bytes) {
        if (!f) {
            // The first byte decides how the answer fits the file there.
            bool append = false;
            if (have > 0 && d.status() == 206) {
                auto cr = d.content_range();
                if (!cr || cr->first != have) {
                    refused = true;
                    // Stops the transfer; `refused` keeps the reason, which libcurl's own error
                    // would not tell.
                    return false;
                }
                append = true;
            } else if (d.status() != 200 && !(d.status() == 206 && !options.range_from)) {
                return true;  // an error page is not the file
            }
            f = std::fopen(path.c_str(), append ? "ab" : "wb");
            if (!f) return false;
        }
        return std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    };
    if (d.start(url, options))
        while (!d.done()) {
            d.pump(100);
            if (pump) pump();
        }
    if (f && std::fclose(f) != 0) d.cancel();
    r.status = d.status();
    // Comes before d.error(), which by now holds the write error caused by the refusal.
    if (refused) {
        r.error = "O intervalo devolvido pelo servidor não corresponde ao pedido.";
        return r;
    }
    if (!d.error().empty()) {
        r.error = d.error();
        return r;
    }
    if (r.status != 200 && r.status != 206) {
        r.error = d.status_line().empty() ? "Sem resposta do servidor." : d.status_line();
        return r;
    }
    std::uint64_t size = std::filesystem::file_size(path, ec);
    // On failure file_size answers the largest value, not 0.
    if (ec) size = 0;
    std::uint64_t expected = 0;
    // A 206's Content-Length covers just the part sent, so the file is measured against the total:
    // 70000 bytes there plus 130000 received must make 200000. With "*" as the total, `size` is
    // compared with itself and passes.
    if (r.status == 206) {
        auto cr = d.content_range();
        expected = cr && cr->total ? *cr->total : size;
    } else {
        expected = d.content_length().value_or(size);
    }
    if (size != expected) {
        r.error = "O arquivo recebido está incompleto.";
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace net

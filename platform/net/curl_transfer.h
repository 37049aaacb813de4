#pragma once
// One libcurl easy handle on a multi handle of its own, moved on by the caller: what the
// download and the mail sender share.

#include <curl/curl.h>

#include <optional>

namespace net::detail {

struct CurlTransfer {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool attached = false;
    char error[CURL_ERROR_SIZE] = {};

    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // A fresh easy handle (the old one dropped) with the error buffer set; nullptr when
    // libcurl cannot make one.
    CURL* renew();
    // Puts the handle on the multi handle; false when refused.
    bool attach();
    // Drops the handle.
    void detach();
    // Moves the transfer on, waiting at most `max_wait_ms`; its result once it ended.
    std::optional<CURLcode> pump(int max_wait_ms);
    // The error text of a failed transfer: libcurl's message, or the code's.
    const char* error_text(CURLcode code) const;
};

}  // namespace net::detail

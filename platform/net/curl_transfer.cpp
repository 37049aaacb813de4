/*
 * Keeps one easy handle at a time on a multi handle that lives as long as the object: renew()
 * makes it, the caller sets its options, attach() and then pump() run it.
 */
#include "platform/net/curl_transfer.h"

#include <mutex>

namespace net::detail {

CurlTransfer::CurlTransfer() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi = curl_multi_init();
}

CurlTransfer::~CurlTransfer() {
    // The easy handle has to leave the multi handle before that is cleaned up.
    detach();
    if (multi) curl_multi_cleanup(multi);
}

CURL* CurlTransfer::renew() {
    detach();
    if (!multi) return nullptr;
    easy = curl_easy_init();
    // libcurl writes this buffer on failure, so text from an earlier transfer would otherwise
    // linger.
    error[0] = 0;
    if (easy) curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    return easy;
}

bool CurlTransfer::attach() {
    attached = easy && curl_multi_add_handle(multi, easy) == CURLM_OK;
    return attached;
}

void CurlTransfer::detach() {
    if (easy) {
        if (attached) curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
    }
    easy = nullptr;
    attached = false;
}

std::optional<CURLcode> CurlTransfer::pump(int max_wait_ms) {
    if (!attached) return std::nullopt;
    int running = 0;
    curl_multi_perform(multi, &running);
    if (running) {
        curl_multi_poll(multi, nullptr, 0, max_wait_ms < 0 ? 0 : max_wait_ms, nullptr);
        curl_multi_perform(multi, &running);
    }
    // Reading a message takes it off the queue, so a result is handed out once.
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == easy) return m->data.result;
    return std::nullopt;
}

const char* CurlTransfer::error_text(CURLcode code) const { return error[0] ? error : curl_easy_strerror(code); }

}  // namespace net::detail

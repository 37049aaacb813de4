#pragma once
// QJ_AJAX: one HTTP GET or POST at a time, waited for while the user interface stays live
// (the caller's pump runs between polls, with the hourglass pointer), the answer's text
// kept; form fields for POST, percent-encoding, entity decoding and an Internet test.
//
// A request made from an event handler while another request of the same object waits
// takes the object over: the waiting one ends at once with False (its answer is lost, the
// newer request's answer is kept). The object stays alive for as long as it waits, even
// when its last reference goes meanwhile.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/dispatch.h"
#include "platform/com/object.h"

namespace net {
class HttpRequest;
}

namespace pelisk {

class QJ_AJAX : public com::Object {
public:
    QJ_AJAX();
    ~QJ_AJAX() override;

    const com::DispatchTable* dispatch_table() const override;

    // True when the probe page answers with some text within 10 seconds. Its address is the
    // per-user setting "InternetProbeUrl" of section "QJ_AJAX" of the application
    // "Pelisk2012" (GetSetting), by default default_probe_url.
    bool AjaxInternetOnLine();
    static constexpr const char* default_probe_url = "http://example.com/";

    std::int16_t AjaxReadyStateWait() const { return wait_seconds_; }
    void AjaxReadyStateWait(std::int16_t seconds) { wait_seconds_ = seconds; }

    // An address without "http://" or "https://" gets "http://". True when an answer with
    // some text came within AjaxReadyStateWait seconds.
    bool AjaxGET(std::string_view Url, std::string_view Charset = {});
    // The fields as "name=value" joined by "&" (values percent-encoded with EncodeValue).
    bool AjaxPOST(std::string_view Url, std::string_view Charset = {}, bool EncodeValue = false);
    std::string AjaxResponseText() const { return answer_; }
    // Every byte of the text's UTF-8 as %XX.
    std::string URLEncode(std::string_view Texto) const;
    // The answer with &quot; &lt; &gt; &amp; &nbsp; and &#1; … &#255; decoded in one pass
    // (a decoded "&" never starts another entity).
    std::string AjaxResponseURLDecoded() const;
    bool IsAjaxInitialized() const { return static_cast<bool>(request_); }
    void AddAjaxField(std::string_view Field, std::string_view Value);
    void ClearAjax();

    // The message pump the waits yield to, the user interface's DoEvents unless replaced.
    static void set_message_pump(std::function<void()> pump);

private:
    // Sends what open() prepared and waits; true when it completed (not timed out or taken
    // over).
    bool wait(std::int64_t limit_ms, bool hourglass, std::uint64_t generation);
    std::uint64_t begin(const std::string& method, const std::string& url);

    std::unique_ptr<net::HttpRequest> request_;
    std::vector<std::string> names_, values_;
    std::string answer_;
    std::int16_t wait_seconds_ = 30;
    std::uint64_t generation_ = 0;
};

}  // namespace pelisk

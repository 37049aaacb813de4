/*
 * Sends an HTTP request and holds the caller in a polling loop that keeps running a message pump
 * until the answer is in, the time is up or a newer request starts. A request passes through
 * begin, which opens the shared request object and hands out a new generation number, then the
 * headers, send and wait, which compares that number with the current one. AjaxGET and AjaxPOST
 * store the text of a finished request in answer_, which the response members read later; the
 * Internet probe leaves answer_ alone. The POST body comes from two parallel lists of names and
 * values. A dispatch table publishes the members to late-bound callers by name and number.
 */
#include "pelisk2012/foundation/qj_ajax.h"

#include <chrono>

#include "pelisk2012/foundation/hex_text.h"
#include "platform/base/text.h"
#include "platform/com/property_table.h"
#include "platform/net/http.h"
#include "platform/system/settings.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace pelisk {

namespace {

// One pump serves the whole process, whichever object waits. Being a function-local static, it is
// built on first use and so is ready even for a call made during static initialisation.
std::function<void()>& message_pump() {
    static std::function<void()> pump = [] { win::DoEvents(); };
    return pump;
}

// The arrow with hourglass (Screen.MousePointer 13) while any request waits; back to the
// default when the outermost wait ends.
class Hourglass {
public:
    // The count makes nested waits work: an outer wait takes it from 0 to 1 and sets the pointer,
    // a request from a handler takes it to 2 and changes nothing, and the pointer returns to
    // default when the count is back at 0.
    explicit Hourglass(bool on) : on_(on) {
        if (on_ && depth()++ == 0) vb::Screen().MousePointer = vb::vbArrowHourglass;
    }
    ~Hourglass() {
        if (on_ && --depth() == 0) vb::Screen().MousePointer = vb::vbDefault;
    }
    // A copy would run the destructor twice for one increment and put the count out of step.
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    static int& depth() {
        static int d = 0;
        return d;
    }
    // Remembered so that the destructor counts down exactly when the constructor counted up.
    bool on_;
};

std::string completed_url(std::string_view url) {
    std::string u(url);
    std::string lower = vb::ascii_lower(u.substr(0, 8));
    if (lower.rfind("http://", 0) != 0 && lower.rfind("https://", 0) != 0) u = "http://" + u;
    return u;
}

}  // namespace

QJ_AJAX::QJ_AJAX() {
    try {
        request_ = std::make_unique<net::HttpRequest>();
    } catch (...) {
        // No request object: every request member answers False.
    }
}

QJ_AJAX::~QJ_AJAX() { ClearAjax(); }

// An empty function, nullptr included, puts DoEvents back, so wait can call the pump without
// testing it.
void QJ_AJAX::set_message_pump(std::function<void()> pump) {
    message_pump() = pump ? std::move(pump) : [] { win::DoEvents(); };
}

// The caller must pass the returned number on to its own wait. Raising the count is what tells an
// older wait on this object that request_ is no longer its own.
std::uint64_t QJ_AJAX::begin(const std::string& method, const std::string& url) {
    request_->open(method, url);
    return ++generation_;
}

bool QJ_AJAX::wait(std::int64_t limit_ms, bool hourglass, std::uint64_t generation) {
    // A handler that runs meanwhile may drop the last reference to this object.
    com::Ref<QJ_AJAX> keep;
    // The reference lasts until wait returns. It is taken just for an object that is already
    // counted; with a count of 0 there is no last reference that a handler could drop.
    if (ref_count() > 0) keep = com::ref_of(this);
    Hourglass pointer(hourglass);
    // The steady clock is not moved by changes of the system time, so the limit holds across them.
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // This test comes before the state test because request_ is shared: after a takeover its
        // state describes the newer request, and a True here would be about the wrong answer.
        if (generation_ != generation) return false;  // a newer request took the object over
        // Completion is tested before the limit, so an answer found at this poll counts even when
        // the time has just run out.
        if (request_->ready_state() == 4) return true;
        auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        // The comparison is strict and in whole milliseconds: with a limit of 1000 the loop goes
        // on at 1000 and aborts at 1001. A negative limit aborts on the first turn unless the
        // request is already complete.
        if (waited > limit_ms) {
            request_->abort();
            return false;
        }
        message_pump()();
        // Handlers run inside the pump, so a takeover shows up here first. Leaving now keeps this
        // loop from pumping a request that belongs to the newer call.
        if (generation_ != generation) return false;
        request_->pump(10);
    }
}

// False covers an empty address, no request object, a timeout, a takeover, an exception and an
// answer without text. The HTTP status is not looked at here; the text alone decides.
bool QJ_AJAX::AjaxGET(std::string_view Url, std::string_view Charset) {
    try {
        // Tested before begin, so a refused call does not raise the generation or disturb a
        // request that is waiting.
        if (Url.empty() || !request_) return false;
        std::uint64_t g = begin("GET", completed_url(Url));
        request_->set_request_header("Content-type",
                                     Charset.empty() ? "text/html" : "text/html; charset=" + std::string(Charset));
        request_->send();
        if (!wait(static_cast<std::int64_t>(wait_seconds_) * 1000, true, g)) return false;
        // Reached after a completed wait alone, so a timeout or takeover keeps the earlier answer,
        // while a completed but empty answer replaces it and gives False.
        answer_ = request_->response_text();
        return !answer_.empty();
    } catch (...) {
        return false;
    }
}

// Works like AjaxGET with a body built from the stored fields. The fields stay for the next call
// until ClearAjax; without fields an empty body is sent.
bool QJ_AJAX::AjaxPOST(std::string_view Url, std::string_view Charset, bool EncodeValue) {
    try {
        if (Url.empty() || !request_) return false;
        std::string body;
        // Names go out as stored in both modes; EncodeValue touches values alone. Fields a=1 and
        // b="x y" give "a=1&b=x y" plain and "a=%31&b=%78%20%79" encoded.
        for (std::size_t i = 0; i < names_.size(); ++i) {
            if (i) body += '&';
            body += names_[i] + "=" + (EncodeValue ? URLEncode(values_[i]) : values_[i]);
        }
        // The body is complete by now, so fields that a handler adds during the wait do not reach
        // this request.
        std::uint64_t g = begin("POST", completed_url(Url));
        std::string type = "application/x-www-form-urlencoded";
        request_->set_request_header("Content-type", Charset.empty() ? type : type + "; charset=" + std::string(Charset));
        // Mended: the length of the body in bytes, as HTTP counts it.
        request_->set_request_header("Content-length", std::to_string(body.size()));
        request_->set_request_header("Connection", "close");
        request_->send(body);
        if (!wait(static_cast<std::int64_t>(wait_seconds_) * 1000, true, g)) return false;
        answer_ = request_->response_text();
        return !answer_.empty();
    } catch (...) {
        return false;
    }
}

// Shares request_ and the generation with the other requests, so a probe also takes over one that
// is waiting.
bool QJ_AJAX::AjaxInternetOnLine() {
    try {
        if (!request_) return false;
        std::string probe = vb::GetSetting("Pelisk2012", "QJ_AJAX", "InternetProbeUrl", default_probe_url);
        // The setting is used as it stands, without completed_url.
        std::uint64_t g = begin("GET", probe);
        request_->set_request_header("Content-type", "text/html");
        request_->send();
        // The limit is fixed at 10000 ms whatever AjaxReadyStateWait says, and the pointer does
        // not change.
        if (!wait(10000, false, g)) return false;
        return !request_->response_text().empty();
    } catch (...) {
        return false;
    }
}

// Letters and digits are encoded as well, so the result is three times as long as the input: "a b"
// gives "%61%20%62".
std::string QJ_AJAX::URLEncode(std::string_view Texto) const {
    // Mended: the UTF-8 bytes of every character, so that the server reads the text back.
    return hex_pairs(Texto, '%');
}

std::string QJ_AJAX::AjaxResponseURLDecoded() const {
    // Mended: one pass, so "&amp;#65;" reads "&#65;" as the server meant, not "A".
    static const std::pair<std::string_view, std::string_view> named[] = {
        {"&quot;", "\""}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}, {"&nbsp;", " "}};
    const std::string& s = answer_;
    std::string out;
    // The index moves over the source alone and output is never read again. In "&amp;#65;" the
    // first five characters give "&", and "#65;" then passes as plain text.
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] != '&') {
            out += s[i++];
            continue;
        }
        std::string_view rest(s.data() + i, s.size() - i);
        bool done = false;
        for (const auto& [entity, text] : named) {
            // substr stops at the end of the text, so an entity cut off there does not match.
            if (rest.substr(0, entity.size()) == entity) {
                out += text;
                i += entity.size();
                done = true;
                break;
            }
        }
        if (done) continue;
        // &#n; for n from 1 to 255, written without leading zeros.
        if (rest.size() >= 4 && rest[1] == '#' && rest[2] >= '1' && rest[2] <= '9') {
            // Reads up to three digits from offset 2. For "&#233;" k stops at 5 on the ";" and six
            // characters are consumed; "&#256;" fails the range, and "&#1234;" fails because a
            // digit stands where ";" is needed.
            std::size_t k = 2;
            int n = 0;
            while (k < rest.size() && k < 5 && rest[k] >= '0' && rest[k] <= '9') n = n * 10 + (rest[k++] - '0');
            if (k < rest.size() && rest[k] == ';' && n >= 1 && n <= 255) {
                // Numbers are read as Windows-1252 codes, so 128 gives the euro sign and not a
                // control character.
                vb::append_utf8(out, vb::cp1252_char(static_cast<std::uint8_t>(n)));
                i += k + 1;
                continue;
            }
        }
        // An "&" that starts nothing known is copied, and the scan resumes right after it.
        out += s[i++];
    }
    return out;
}

// Both lists must grow together, since AjaxPOST pairs them by index. A repeated name is kept as a
// second field, in the order of the calls.
void QJ_AJAX::AddAjaxField(std::string_view Field, std::string_view Value) {
    names_.emplace_back(Field);
    values_.emplace_back(Value);
}

void QJ_AJAX::ClearAjax() {
    while (!names_.empty()) {
        names_.pop_back();
        values_.pop_back();
    }
}

// Built once on the first call and shared by all objects. Callers can invoke by number as well as
// by name, so a changed number breaks them even if the name stays.
const com::DispatchTable* QJ_AJAX::dispatch_table() const {
    static const com::DispatchTable table = [] {
        using T = com::DispatchTable;
        using com::Args;
        using com::arg;
        using com::opt_arg;
        using vb::Variant;
        T t("QJ_AJAX");
        auto bind = [](auto f) { return T::bind<QJ_AJAX>(f); };
        t.method("AjaxInternetOnLine", 0x60030006,
                 bind([](QJ_AJAX& q, Args&) -> Variant { return q.AjaxInternetOnLine(); }));
        com::publish_accessor<QJ_AJAX>(t, "AjaxReadyStateWait", 0x68030003, &QJ_AJAX::AjaxReadyStateWait,
                                       &QJ_AJAX::AjaxReadyStateWait);
        t.method("AjaxGET", 0x60030007, bind([](QJ_AJAX& q, Args& a) -> Variant {
                     return q.AjaxGET(arg(a, 0).to_string(), opt_arg(a, 1, "").to_string());
                 }));
        t.method("AjaxPOST", 0x60030008, bind([](QJ_AJAX& q, Args& a) -> Variant {
                     return q.AjaxPOST(arg(a, 0).to_string(), opt_arg(a, 1, "").to_string(),
                                       opt_arg(a, 2, false).to_bool());
                 }));
        t.get("AjaxResponseText", 0x68030002, bind([](QJ_AJAX& q, Args&) -> Variant { return q.AjaxResponseText(); }));
        t.method("URLEncode", 0x60030009,
                 bind([](QJ_AJAX& q, Args& a) -> Variant { return q.URLEncode(arg(a, 0).to_string()); }));
        t.get("AjaxResponseURLDecoded", 0x68030001,
              bind([](QJ_AJAX& q, Args&) -> Variant { return q.AjaxResponseURLDecoded(); }));
        t.get("IsAjaxInitialized", 0x68030000, bind([](QJ_AJAX& q, Args&) -> Variant { return q.IsAjaxInitialized(); }));
        // Members without a result hand back an empty Variant, because a bound function has to
        // return one.
        t.method("AddAjaxField", 0x6003000b, bind([](QJ_AJAX& q, Args& a) -> Variant {
                     q.AddAjaxField(arg(a, 0).to_string(), arg(a, 1).to_string());
                     return {};
                 }));
        t.method("ClearAjax", 0x6003000c, bind([](QJ_AJAX& q, Args&) -> Variant {
                     q.ClearAjax();
                     return {};
                 }));
        return t;
    }();
    return &table;
}

}  // namespace pelisk

#pragma once
// A small SMTP server for the mail tests: it takes one message, offers STARTTLS when given
// certificates, accepts AUTH PLAIN, and keeps what it saw: the commands in the clear, the
// AUTH line and whether it came over TLS, the envelope and the message. It can refuse the
// sender or fall silent after its greeting.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/tls_server_testing.h"

namespace net::testing {

struct SmtpSeen {
    std::vector<std::string> clear_lines;  // client lines before TLS
    std::string auth_line;                 // the AUTH command, when one came
    bool auth_over_tls = false;
    std::string mail_from, rcpt_to;
    std::string data;  // the message as sent (dot-stuffing undone), lines joined by CR LF
    bool tls = false;
};

class SmtpSink {
public:
    enum class Mode { Accept, RefuseSender, Silent };
    explicit SmtpSink(Mode mode = Mode::Accept, const TestCertificates* starttls = nullptr);
    unsigned port() const { return server_->port(); }
    SmtpSeen seen() const;
    void stop() { server_->stop(); }

private:
    void session(Connection& c);
    Mode mode_;
    bool offer_tls_;
    mutable std::mutex mutex_;
    SmtpSeen seen_;
    std::unique_ptr<RawServer> server_;
};

// The parts of a MIME message: each part's headers and its body decoded from base64 when
// the part says so.
struct MimePart {
    std::string headers, body;
};
std::vector<MimePart> mime_parts(const std::string& message);
std::string base64_decode(const std::string& in);

}  // namespace net::testing

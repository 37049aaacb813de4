#pragma once
// One mail sent through an SMTP server on libcurl's multi interface, moved on by the
// caller's pump. The subject travels as UTF-8 (RFC 2047), the body as UTF-8 text exactly as
// given (CR LF included), an attachment when it names a file. TLS is used whenever the
// server offers it (verified, against the system's certificates or a CA file); the account
// is given to the server only over TLS: a server without TLS gets the mail without
// authentication. The whole send is bounded in time. The password never appears in an
// error text.

#include <chrono>
#include <memory>
#include <string>

namespace net {

struct MailMessage {
    std::string from, to, subject, body;
    std::string attachment_path;  // sent only when it names a readable file
    std::string attachment_type = "image/jpeg";
};

struct SmtpOptions {
    std::string host;
    int port = 25;
    std::string user, password;
    std::string ca_file;
    std::chrono::milliseconds timeout{60000};
};

class SmtpSend {
public:
    SmtpSend();
    ~SmtpSend();
    SmtpSend(const SmtpSend&) = delete;
    SmtpSend& operator=(const SmtpSend&) = delete;

    // Starts the send; false when it cannot start (error() says why, done() is true).
    bool start(const MailMessage& message, const SmtpOptions& options);
    void pump(int max_wait_ms);
    bool done() const { return done_; }
    bool ok() const { return done_ && error_.empty(); }
    // Why the send failed, in Portuguese with the server's or library's reason.
    const std::string& error() const { return error_; }
    // The mail went over TLS.
    bool secure() const { return secure_; }

private:
    struct Curl;
    bool begin(bool tls);
    void finish(int code);

    std::unique_ptr<Curl> curl_;
    MailMessage message_;
    SmtpOptions options_;
    bool done_ = true, secure_ = false, tls_stage_ = true;
    std::string error_;
};

// The subject as an RFC 2047 encoded word when it is not plain ASCII.
std::string encode_subject(const std::string& subject);

}  // namespace net

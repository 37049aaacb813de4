/*
 * Sends one mail over SMTP as a small state machine around a libcurl transfer. start() checks and
 * stores the message and options, and begin() builds the handle, envelope, headers and MIME body
 * from them. pump() moves the transfer on and passes a result code to finish(), which ends the
 * send or calls begin() again without TLS. tls_stage_ tells the two tries apart, and done_ stays
 * false across the second one, so the caller simply keeps pumping until done().
 */
#include "platform/net/smtp.h"

#include "platform/net/curl_transfer.h"

#include <cstdio>
#include <ctime>
#include <mutex>

namespace net {

namespace {

// Takes three bytes at a time as a 24-bit number and cuts it into four 6-bit indexes. One or two
// bytes left over are padded with "=": "Ma" gives v = 0x4D6100, indexes 19, 22 and 4, and so
// "TWE=". The unsigned char casts keep bytes from 0x80 up from turning negative.
std::string base64(std::string_view in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8 | (unsigned char)in[i + 2];
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], t[v & 63]};
    }
    if (i + 1 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16;
        out += {t[v >> 18], t[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        unsigned v = (unsigned char)in[i] << 16 | (unsigned char)in[i + 1] << 8;
        out += {t[v >> 18], t[(v >> 12) & 63], t[(v >> 6) & 63], '='};
    }
    return out;
}

// A line break inside one of these values would end its header or command line and begin another,
// so start() refuses such a message.
bool header_safe(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

std::string address(const std::string& a) { return "<" + a + ">"; }

}  // namespace

// Control characters force the encoding just as non-ASCII bytes do. "Olá" is the bytes 4F 6C C3 A1
// and becomes "=?UTF-8?B?T2zDoQ==?=".
std::string encode_subject(const std::string& subject) {
    bool plain = true;
    for (unsigned char c : subject)
        if (c >= 0x80 || c < 0x20) plain = false;
    if (plain) return subject;
    return "=?UTF-8?B?" + base64(subject) + "?=";
}

// Adds to the base transfer the lists and the MIME tree of one try. libcurl uses them without
// taking ownership, so release() detaches the transfer first and frees them afterwards; the null
// resets let it run again.
struct SmtpSend::Curl : detail::CurlTransfer {
    curl_slist* recipients = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    ~Curl() { release(); }
    void release() {
        detach();
        if (mime) curl_mime_free(mime);
        mime = nullptr;
        if (recipients) curl_slist_free_all(recipients);
        recipients = nullptr;
        if (headers) curl_slist_free_all(headers);
        headers = nullptr;
    }
};

SmtpSend::SmtpSend() : curl_(std::make_unique<Curl>()) {}
SmtpSend::~SmtpSend() = default;

bool SmtpSend::start(const MailMessage& message, const SmtpOptions& options) {
    // Copies are kept because finish() may call begin() a second time, long after start() has
    // returned and the caller's objects may be gone.
    message_ = message;
    options_ = options;
    error_.clear();
    secure_ = false;
    done_ = false;
    // A recipient is required, but an empty sender passes and goes out as "<>".
    if (options.host.empty() || !header_safe(options.host) || !header_safe(message.from) ||
        !header_safe(message.to) || !header_safe(message.subject) || message.to.empty()) {
        error_ = "Configuração de envio de e-mail inválida.";
        done_ = true;
        return false;
    }
    return begin(true);
}

// Builds a try from nothing, as release() has freed the lists and MIME tree of the one before. On
// failure it sets error_ and done_ itself, so a caller may ignore the result.
bool SmtpSend::begin(bool tls) {
    curl_->release();
    tls_stage_ = tls;
    CURL* e = curl_->renew();
    if (!e) {
        error_ = "Não foi possível iniciar o envio do e-mail.";
        done_ = true;
        return false;
    }
    std::string url = "smtp://" + options_.host + ":" + std::to_string(options_.port);
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "smtp");
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // The limit belongs to the handle, so a second try starts with the full timeout again.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.timeout.count()));
    if (tls) {
        // TLS is demanded in this first try; a server that does not offer it is tried again
        // below, in the clear and without the account.
        curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!options_.ca_file.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.ca_file.c_str());
        if (!options_.user.empty()) {
            curl_easy_setopt(e, CURLOPT_USERNAME, options_.user.c_str());
            curl_easy_setopt(e, CURLOPT_PASSWORD, options_.password.c_str());
        }
    } else {
        curl_easy_setopt(e, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_NONE));
    }
    // libcurl copies string options, so a temporary will do here. It does not copy lists, which is
    // why the recipients and headers are members.
    curl_easy_setopt(e, CURLOPT_MAIL_FROM, address(message_.from).c_str());
    curl_->recipients = curl_slist_append(nullptr, address(message_.to).c_str());
    curl_easy_setopt(e, CURLOPT_MAIL_RCPT, curl_->recipients);

    char date[64] = {};
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    // UTC is used because the format below has the zone +0000 written into it.
    gmtime_r(&now, &tm);
    std::strftime(date, sizeof date, "Date: %a, %d %b %Y %H:%M:%S +0000", &tm);
    curl_->headers = curl_slist_append(curl_->headers, date);
    curl_->headers = curl_slist_append(curl_->headers, ("From: " + address(message_.from)).c_str());
    curl_->headers = curl_slist_append(curl_->headers, ("To: " + address(message_.to)).c_str());
    curl_->headers = curl_slist_append(curl_->headers, ("Subject: " + encode_subject(message_.subject)).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, curl_->headers);

    curl_->mime = curl_mime_init(e);
    curl_mimepart* text = curl_mime_addpart(curl_->mime);
    curl_mime_data(text, message_.body.data(), message_.body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    // Base64 carries accented text and the exact line ends through servers that would alter long
    // or 8-bit lines.
    curl_mime_encoder(text, "base64");
    if (!message_.attachment_path.empty()) {
        // Opened just to see whether it can be read. A missing file leaves the attachment out, and
        // the mail still goes.
        if (FILE* f = std::fopen(message_.attachment_path.c_str(), "rb")) {
            std::fclose(f);
            curl_mimepart* file = curl_mime_addpart(curl_->mime);
            curl_mime_filedata(file, message_.attachment_path.c_str());
            curl_mime_type(file, message_.attachment_type.c_str());
            curl_mime_encoder(file, "base64");
        }
    }
    curl_easy_setopt(e, CURLOPT_MIMEPOST, curl_->mime);
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);

    if (!curl_->attach()) {
        curl_->release();
        error_ = "Não foi possível iniciar o envio do e-mail.";
        done_ = true;
        return false;
    }
    return true;
}

// Ends a try. The error text and the server's reply code are read before release(), since they
// come from the transfer it tears down.
void SmtpSend::finish(int code) {
    // begin(false) clears tls_stage_, so the same code in the second try is reported as an error
    // and there is no third one.
    if (code == CURLE_USE_SSL_FAILED && tls_stage_) {
        begin(false);
        return;
    }
    if (code == CURLE_OK) {
        // tls_stage_ is true only in the try that demands TLS, so success in that try means the
        // mail went encrypted.
        secure_ = tls_stage_;
        curl_->release();
        done_ = true;
        return;
    }
    std::string why = curl_->error_text(static_cast<CURLcode>(code));
    long reply = 0;
    // The last SMTP reply picks the wording: a 554 is reported as a refusal with its number, while
    // a reply below 400, or none, gives the general failure text. A timeout is tested first and
    // wins over both.
    if (curl_->easy) curl_easy_getinfo(curl_->easy, CURLINFO_RESPONSE_CODE, &reply);
    if (code == CURLE_OPERATION_TIMEDOUT)
        error_ = "O servidor de e-mail não respondeu a tempo (" + why + ").";
    else if (reply >= 400)
        error_ = "O servidor de e-mail recusou a mensagem (" + std::to_string(reply) + ": " + why + ").";
    else
        error_ = "Falha ao enviar o e-mail (" + why + ").";
    // The reason comes from the server or the library; the password is not in it, but a
    // server could echo what it was given.
    if (!options_.password.empty())
        for (std::size_t p; (p = error_.find(options_.password)) != std::string::npos;)
            error_.replace(p, options_.password.size(), "***");
    curl_->release();
    done_ = true;
}

void SmtpSend::pump(int max_wait_ms) {
    if (done_) return;
    // pump() yields no code while the transfer is still running, and then nothing changes here.
    if (auto code = curl_->pump(max_wait_ms)) finish(*code);
}

}  // namespace net

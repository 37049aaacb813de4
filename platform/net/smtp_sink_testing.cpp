/*
 * Plays the server side of an SMTP conversation so that mail tests can check what a client sent.
 * RawServer runs session() for a connection; it answers each command and records the interesting
 * ones in seen_. mutex_ guards seen_, because a test may call seen() while a session is still
 * writing. base64_decode() and mime_parts() work apart from the server and take a recorded message
 * to pieces.
 */
#include "platform/net/smtp_sink_testing.h"

#include <cctype>

namespace net::testing {

namespace {
// The cast matters because toupper is undefined for negative values, which a plain char can hold.
std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

SmtpSink::SmtpSink(Mode mode, const TestCertificates* starttls) : mode_(mode), offer_tls_(starttls != nullptr) {
    // Created last, because a session uses the mode, the mutex and seen_. As the last member
    // declared, server_ is also the first destroyed, while those still exist.
    server_ = std::make_unique<RawServer>([this](Connection& c) { session(c); }, nullptr, starttls);
}

// Returns a copy taken under the lock, so the caller's snapshot does not change as the session
// goes on.
SmtpSeen SmtpSink::seen() const {
    std::lock_guard l(mutex_);
    return seen_;
}

void SmtpSink::session(Connection& c) {
    c.write("220 sink.test ESMTP\r\n");
    if (mode_ == Mode::Silent) {
        // Reads and ignores lines until the client gives up, which lets a test reach the client's
        // own timeout.
        while (c.read_line()) {
        }
        return;
    }
    for (;;) {
        auto line = c.read_line();
        if (!line) return;
        // The command is the text before the first space, so "MAIL FROM:<a>" gives "MAIL". Without
        // a space, find returns npos and the whole line is taken.
        std::string cmd = upper(line->substr(0, line->find(' ')));
        {
            // The lock gets a scope of its own because the branches below lock again, and a
            // std::mutex cannot be taken twice by one thread.
            std::lock_guard l(mutex_);
            if (!c.secure()) seen_.clear_lines.push_back(*line);
        }
        if (cmd == "EHLO" || cmd == "HELO") {
            std::string r = "250-sink.test\r\n";
            // Not offered again once the connection is encrypted; the client's second EHLO then
            // lists just the other extensions.
            if (offer_tls_ && !c.secure()) r += "250-STARTTLS\r\n";
            r += "250-AUTH PLAIN\r\n250 8BITMIME\r\n";
            c.write(r);
        } else if (cmd == "STARTTLS") {
            c.write("220 2.0.0 Ready to start TLS\r\n");
            // On success the loop goes on over the encrypted connection, and later lines no longer
            // enter clear_lines.
            if (!c.start_tls()) return;
            std::lock_guard l(mutex_);
            seen_.tls = true;
        } else if (cmd == "AUTH") {
            {
                std::lock_guard l(mutex_);
                seen_.auth_line = *line;
                seen_.auth_over_tls = c.secure();
            }
            // Searching from position 5 skips "AUTH " and looks for a space after the mechanism.
            // "AUTH PLAIN" has none, so the credentials are asked for with 334 and joined to the
            // recorded line; with an initial response the answer comes at once.
            if (line->find(' ', 5) == std::string::npos) {
                c.write("334 \r\n");
                auto resp = c.read_line();
                std::lock_guard l(mutex_);
                if (resp) seen_.auth_line += " " + *resp;
            }
            c.write("235 2.7.0 Authentication successful\r\n");
        } else if (cmd == "MAIL") {
            if (mode_ == Mode::RefuseSender) {
                c.write("554 5.7.1 Sender refused\r\n");
                // The session stays open after the refusal, so the client can still end it with
                // QUIT.
                continue;
            }
            std::lock_guard l(mutex_);
            seen_.mail_from = *line;
            c.write("250 OK\r\n");
        } else if (cmd == "RCPT") {
            {
                std::lock_guard l(mutex_);
                seen_.rcpt_to = *line;
            }
            c.write("250 OK\r\n");
        } else if (cmd == "DATA") {
            c.write("354 End data with <CR><LF>.<CR><LF>\r\n");
            std::string data;
            for (;;) {
                auto l = c.read_line();
                // A line holding a single dot ends the message. Senders double a leading dot in
                // the text, so one is removed below: "..x" is stored as ".x".
                if (!l || *l == ".") break;
                std::string t = *l;
                if (!t.empty() && t[0] == '.') t.erase(0, 1);
                data += t + "\r\n";
            }
            {
                std::lock_guard l(mutex_);
                seen_.data = data;
            }
            c.write("250 OK queued\r\n");
        } else if (cmd == "QUIT") {
            c.write("221 Bye\r\n");
            return;
        } else if (cmd == "RSET" || cmd == "NOOP") {
            c.write("250 OK\r\n");
        } else {
            c.write("502 Command not implemented\r\n");
        }
    }
}

// Gathers 6 bits per character and emits a byte whenever 8 are ready. Padding and line breaks are
// skipped, so wrapped text decodes too. "TWE=" yields "M" after the second character and "a" after
// the third, and the 2 bits left over are dropped.
std::string base64_decode(const std::string& in) {
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int buf = 0, bits = 0;
    for (char c : in) {
        int v = val(c);
        if (v < 0) continue;
        buf = (buf << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buf >> bits) & 0xFF);
        }
    }
    return out;
}

std::vector<MimePart> mime_parts(const std::string& message) {
    std::vector<MimePart> parts;
    // Lower-casing keeps the length, so a position found in this copy also fits message, from
    // which the boundary is read with its case intact.
    std::string lower = message;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto b = lower.find("boundary=");
    if (b == std::string::npos) return parts;
    b += 9;
    std::string boundary;
    bool quoted = message[b] == '"';
    for (std::size_t i = b + (quoted ? 1 : 0); i < message.size(); ++i) {
        char c = message[i];
        if ((quoted && c == '"') || (!quoted && (c == ';' || c == '\r' || c == '\n'))) break;
        boundary += c;
    }
    std::string marker = "--" + boundary;
    std::size_t pos = message.find(marker);
    while (pos != std::string::npos) {
        pos += marker.size();
        // A marker followed by "--" closes the message.
        if (message.compare(pos, 2, "--") == 0) break;
        std::size_t next = message.find(marker, pos);
        // A last part with no marker after it is dropped as incomplete.
        if (next == std::string::npos) break;
        std::string part = message.substr(pos, next - pos);
        if (part.rfind("\r\n", 0) == 0) part.erase(0, 2);
        std::size_t split = part.find("\r\n\r\n");
        MimePart m;
        m.headers = part.substr(0, split);
        std::string body = split == std::string::npos ? "" : part.substr(split + 4);
        // The line break before a marker belongs to the marker, not to the body.
        if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
        std::string h = m.headers;
        for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        m.body = h.find("base64") != std::string::npos ? base64_decode(body) : body;
        parts.push_back(m);
        pos = next;
    }
    return parts;
}

}  // namespace net::testing

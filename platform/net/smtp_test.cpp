/*
 * Sends mail through the SMTP client to local sinks and compares what a sink recorded with the
 * message handed in. A test fills the options with a sink's port, drives the send to its end
 * through the fixture's helper, then reads the outcome from the sender and the transcript from the
 * sink. The cases run from a plain server through one offering STARTTLS to servers that refuse the
 * sender or stay silent. The password is also searched for in clear-text lines and error texts,
 * where it must not turn up.
 */
#include "platform/net/smtp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/base/test_folder_testing.h"
#include "platform/net/smtp_sink_testing.h"

namespace fs = std::filesystem;
using net::testing::SmtpSink;

namespace {

class Correio : public ::testing::Test {
protected:
    void SetUp() override {
        pasta_ = vb::testing::test_folder("smtp_test");
        // Removing comes before creating, so files left by an interrupted run cannot reach this
        // one.
        fs::remove_all(pasta_);
        fs::create_directories(pasta_);
    }
    void TearDown() override { fs::remove_all(pasta_); }
    // Runs one send to its end by calling pump() until done(). When start() turns the message down
    // the loop is skipped, and the caller reads the error from the same object.
    net::SmtpSend& enviar(net::SmtpSend& s, const net::MailMessage& m, const net::SmtpOptions& o) {
        if (s.start(m, o))
            while (!s.done()) s.pump(50);
        return s;
    }
    net::MailMessage mensagem() const {
        net::MailMessage m;
        m.from = m.to = "suporte@exemplo.test";
        m.subject = "RELATÓRIO DE ERROS - FINTARO 1.0.16";
        // CR LF pairs, an empty line, accented letters and a trailing space without a final line
        // break are all details that a careless encoding would change.
        m.body = "Linha: 12\r\nDescrição do erro: ação\r\n\r\nE-mail do usuário: ";
        return m;
    }
    fs::path pasta_;
};

TEST_F(Correio, EnvelopeSubjectBodyAndAttachmentArriveByteExactWithoutAuthInTheClear) {
    SmtpSink sink;
    net::MailMessage m = mensagem();
    // 4 + 3000 + 2 = 3006 bytes, with values above 0x7F and no line break, so a loss or change in
    // transfer shows in the comparison of the second part.
    std::string jpeg = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(3000, '\x7f') + std::string("\xFF\xD9", 2);
    m.attachment_path = (pasta_ / "tela.jpg").string();
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the send needs it.
    std::ofstream(m.attachment_path, std::ios::binary) << jpeg;
    net::SmtpOptions o;
    o.host = "127.0.0.1";
    o.port = static_cast<int>(sink.port());
    o.user = "suporte@exemplo.test";
    o.password = "SenhaSecreta1";
    net::SmtpSend s;
    enviar(s, m, o);
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_FALSE(s.secure());
    auto seen = sink.seen();
    EXPECT_EQ(seen.mail_from, "MAIL FROM:<suporte@exemplo.test>");
    EXPECT_EQ(seen.rcpt_to, "RCPT TO:<suporte@exemplo.test>");
    // No TLS offered: the account is not given in the clear.
    EXPECT_EQ(seen.auth_line, "");
    for (const auto& l : seen.clear_lines) EXPECT_EQ(l.find("SenhaSecreta1"), std::string::npos) << l;
    EXPECT_NE(seen.data.find("Subject: " + net::encode_subject(m.subject) + "\r\n"), std::string::npos);
    // The check above compares encode_subject() with its own output, so this literal pins the
    // encoding itself; the Ó goes in as the UTF-8 bytes C3 93.
    EXPECT_EQ(net::encode_subject(m.subject), "=?UTF-8?B?UkVMQVTDk1JJTyBERSBFUlJPUyAtIEZJTlRBUk8gMS4wLjE2?=");
    auto parts = net::testing::mime_parts(seen.data);
    // Stops the test here on a wrong count, because the lines below index both parts.
    ASSERT_EQ(parts.size(), 2u) << seen.data;
    EXPECT_EQ(parts[0].body, m.body);
    EXPECT_NE(parts[0].headers.find("charset=UTF-8"), std::string::npos);
    EXPECT_EQ(parts[1].body, jpeg);
    EXPECT_NE(parts[1].headers.find("image/jpeg"), std::string::npos);

    // A missing attachment file: the mail goes without it.
    SmtpSink sink2;
    o.port = static_cast<int>(sink2.port());
    m.attachment_path = (pasta_ / "nao_existe.jpg").string();
    net::SmtpSend s2;
    enviar(s2, m, o);
    EXPECT_TRUE(s2.ok()) << s2.error();
    EXPECT_EQ(net::testing::mime_parts(sink2.seen().data).size(), 1u);
}

TEST_F(Correio, AStarttlsServerGetsTheAccountOverTlsOnly) {
    // Declared before the sinks that take its address, so it is destroyed after them.
    net::testing::TestCertificates cert(pasta_ / "cert");
    if (!cert.available()) GTEST_SKIP() << "openssl is missing";
    SmtpSink sink(SmtpSink::Mode::Accept, &cert);
    net::SmtpOptions o;
    o.host = "127.0.0.1";
    o.port = static_cast<int>(sink.port());
    o.user = "suporte@exemplo.test";
    o.password = "SenhaSecreta1";
    o.ca_file = cert.ca_file.string();
    net::SmtpSend s;
    enviar(s, mensagem(), o);
    EXPECT_TRUE(s.ok()) << s.error();
    EXPECT_TRUE(s.secure());
    auto seen = sink.seen();
    EXPECT_TRUE(seen.tls);
    EXPECT_TRUE(seen.auth_over_tls);
    // The credentials are the last word of the AUTH line. Without a space, rfind() gives npos,
    // npos + 1 wraps to 0 and the whole line is decoded.
    EXPECT_NE(net::testing::base64_decode(seen.auth_line.substr(seen.auth_line.rfind(' ') + 1)).find("SenhaSecreta1"),
              std::string::npos);
    for (const auto& l : seen.clear_lines) {
        EXPECT_EQ(l.find("AUTH"), std::string::npos) << l;
        EXPECT_EQ(l.find("SenhaSecreta1"), std::string::npos) << l;
    }
    // Without the authority's certificate the server is not trusted: nothing is sent.
    SmtpSink sink2(SmtpSink::Mode::Accept, &cert);
    o.port = static_cast<int>(sink2.port());
    // The rest of the options stays as in the successful send, so the failure comes from the
    // absent authority.
    o.ca_file.clear();
    net::SmtpSend s2;
    enviar(s2, mensagem(), o);
    EXPECT_FALSE(s2.ok());
    EXPECT_EQ(sink2.seen().auth_line, "");
    EXPECT_EQ(s2.error().find("SenhaSecreta1"), std::string::npos);
}

TEST_F(Correio, RefusalAndSilenceAreToldWithoutTheSecret) {
    net::SmtpOptions o;
    o.host = "127.0.0.1";
    o.user = "suporte@exemplo.test";
    o.password = "SenhaSecreta1";
    {
        SmtpSink sink(SmtpSink::Mode::RefuseSender);
        o.port = static_cast<int>(sink.port());
        net::SmtpSend s;
        enviar(s, mensagem(), o);
        EXPECT_FALSE(s.ok());
        // rfind(text, 0) == 0 is a starts-with test: whatever the server adds after the code is
        // left open.
        EXPECT_EQ(s.error().rfind("O servidor de e-mail recusou a mensagem (554", 0), 0u) << s.error();
        EXPECT_EQ(s.error().find("SenhaSecreta1"), std::string::npos);
    }
    {
        SmtpSink sink(SmtpSink::Mode::Silent);
        o.port = static_cast<int>(sink.port());
        // enviar() loops until done() with no limit of its own, so this bounds the wait on a
        // server that never answers.
        o.timeout = std::chrono::milliseconds(1500);
        net::SmtpSend s;
        enviar(s, mensagem(), o);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error().rfind("O servidor de e-mail não respondeu a tempo", 0), 0u) << s.error();
        sink.stop();
    }
    net::SmtpSend s;
    net::MailMessage ruim = mensagem();
    // A line break in the subject would begin a new header line, here a Bcc. The refusal is
    // expected from start() itself, so no pump() comes before reading the error.
    ruim.subject = "a\r\nBcc: x@y";
    EXPECT_FALSE(s.start(ruim, o));
    EXPECT_EQ(s.error(), "Configuração de envio de e-mail inválida.");
}

}  // namespace

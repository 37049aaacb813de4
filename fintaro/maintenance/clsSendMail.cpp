/*
 * Builds a message and its connection options from the arguments, then drives an SMTP send to its
 * end before returning. Network steps alternate with window messages while it waits, and success
 * is read from the sender's error text being empty.
 */
#include "fintaro/maintenance/clsSendMail.h"

#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/net/smtp.h"
#include "platform/vb/runtime.h"

namespace fintaro {

bool clsSendMail::SendEmail(const std::string& Assunto, const std::string& Mensagem, const std::string& Anexo,
                            const std::string& SMTP, const std::string& SenhaCrypt, const std::string& Usuario) {
    erro_.clear();
    net::MailMessage m;
    m.from = m.to = Usuario;
    m.subject = Assunto;
    m.body = Mensagem;
    // A name that matches no file is dropped without an error, so the mail still goes, unattached.
    if (!Anexo.empty() && Qj().QJ_ArquivoExiste(Anexo, false)) m.attachment_path = Anexo;
    net::SmtpOptions o;
    o.host = SMTP;
    o.port = Porta;
    o.user = Usuario;
    o.password = SenhaCrypt.empty() ? std::string() : Qj().QJ_Decriptografar(SenhaCrypt, "");
    o.ca_file = Certificados;
    o.timeout = Espera;
    if (SMTP.empty() || Usuario.empty()) {
        erro_ = "O envio de e-mail não está configurado.";
        return false;
    }
    net::SmtpSend envio;
    vb::Screen().MousePointer = vb::vbArrowHourglass;
    // When the start fails the loop is skipped, but the pointer is still reset and the error text
    // still read.
    if (envio.start(m, o))
        while (!envio.done()) {
            envio.pump(20);
            vb::DoEvents();
        }
    vb::Screen().MousePointer = vb::vbDefault;
    std::fill(o.password.begin(), o.password.end(), '\0');
    erro_ = envio.error();
    return erro_.empty();
}

}  // namespace fintaro

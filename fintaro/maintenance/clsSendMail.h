#pragma once
// clsSendMail: sends one mail and tells whether it went out. The send runs on the
// user-interface thread, pumping the program's messages with the hourglass pointer, and is
// bounded in time. The account's password arrives enciphered and is deciphered for the one
// send only; it never appears in ErrorDescription.

#include <chrono>
#include <string>

#include "platform/com/object.h"

namespace fintaro {

class clsSendMail : public com::Object {
public:
    // `Usuario` is the account, the sender and the only recipient; `Anexo` is attached when
    // it names a file.
    bool SendEmail(const std::string& Assunto, const std::string& Mensagem, const std::string& Anexo = {},
                   const std::string& SMTP = {}, const std::string& SenhaCrypt = {}, const std::string& Usuario = {});
    const std::string& ErrorDescription() const { return erro_; }

    // The server's port, the authorities to trust (empty: the system's) and the longest wait.
    int Porta = 25;
    std::string Certificados;
    std::chrono::milliseconds Espera{60000};

private:
    std::string erro_;
};

}  // namespace fintaro

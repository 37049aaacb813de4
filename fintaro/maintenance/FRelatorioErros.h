#pragma once
// FRelatorioErros: the error report, the last window of a run that ended in an unexpected
// error. It adds the operating system's values to the report, shows the whole text, lets
// the screen picture be left out, and mails the report to the support mailbox only when
// the user sends it with a contact e-mail. The picture is deleted when the window closes.
// The mail server, port, mailbox and enciphered password are settings of Config.ini
// (section "Relatório de erros"); none is built in.

#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/system/os_info.h"
#include "platform/vb/form.h"

namespace fintaro {

class clsSendMail;

inline constexpr const char* SecaoRelatorioErros = "Relatório de erros";

struct ConfiguracaoCorreio {
    std::string servidor, caixa, senha_cifrada, certificados;
    int porta = 25;
};
ConfiguracaoCorreio LerConfiguracaoCorreio();

class FRelatorioErros : public vb::Form {
public:
    FRelatorioErros();
    ~FRelatorioErros() override;

    // Shown modally; returns when it closed.
    static void Mostrar();
    static bool Carregado();
    static FRelatorioErros* Instancia();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

    clsSendMail* Correio() const { return correio_.get(); }

    // Where the operating system's values come from (tests replace it).
    static std::function<win::OsInfo()>& ValoresSistema();
    // Lines 10 to 14 of the report for those values.
    static std::string LinhasSistema(const win::OsInfo& info);

private:
    bool carregado_ = false;
    com::Ref<clsSendMail> correio_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro

/*
 * Shows the text held in FinalizarSemPerguntar as an error report and mails it on request.
 * Form_Load appends the system lines to that shared string before displaying it, and USBtn_Click
 * later takes both the subject and the body from the same string, so the append has to come first.
 * The contact address goes through the user's settings, and the mail settings are read from
 * Config.ini at the moment of sending. Both closing and a successful send end in Form_Unload,
 * which deletes the screen picture and gives up the default instance.
 */
#include "fintaro/maintenance/FRelatorioErros.h"

#include "fintaro/maintenance/clsSendMail.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/variant.h"
#include "platform/base/vbstring.h"
#include "fintaro/startup/modErros.h"
#include "platform/system/settings.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/textbox.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FRelatorioErros>;

ConfiguracaoCorreio LerConfiguracaoCorreio() {
    ConfiguracaoCorreio c;
    std::string ini = ArquivoConfig();
    c.servidor = vb::Trim(Qj().QJ_INILer(ini, SecaoRelatorioErros, "Servidor SMTP"));
    c.caixa = vb::Trim(Qj().QJ_INILer(ini, SecaoRelatorioErros, "E-mail de suporte"));
    // Passed on to SendEmail as it stands in the file; nothing here deciphers it.
    c.senha_cifrada = vb::Trim(Qj().QJ_INILer(ini, SecaoRelatorioErros, "Senha"));
    c.certificados = vb::Trim(Qj().QJ_INILer(ini, SecaoRelatorioErros, "Certificados"));
    double porta = vb::Val(Qj().QJ_INILer(ini, SecaoRelatorioErros, "Porta SMTP"));
    // A port that is absent or out of range keeps the struct's default: 0 or 70000 leaves 25,
    // while 587 is taken.
    if (porta >= 1 && porta <= 65535) c.porta = static_cast<int>(porta);
    return c;
}

FRelatorioErros::FRelatorioErros() {
    Name("FRelatorioErros");
    form_file(ArquivoFormulario("FRelatorioErros"));
}

FRelatorioErros::~FRelatorioErros() = default;

void FRelatorioErros::Mostrar() {
    // This reference keeps the form alive through the modal loop, since Form_Unload lets go of the
    // default instance before Show returns.
    com::Ref<FRelatorioErros> f(&Padrao::obter());
    f->Show(1);
}

bool FRelatorioErros::Carregado() { return Padrao::atual() && Padrao::atual()->carregado_; }
FRelatorioErros* FRelatorioErros::Instancia() { return Padrao::atual().get(); }

// Returns a reference to the one static function, so assigning to it changes what the next
// Form_Load reports.
std::function<win::OsInfo()>& FRelatorioErros::ValoresSistema() {
    static std::function<win::OsInfo()> f = [] { return win::os_info(); };
    return f;
}

std::string FRelatorioErros::LinhasSistema(const win::OsInfo& info) {
    // The version in the user's regional settings, its decimal comma turned into a point.
    std::string versao = vb::Variant(info.version).to_string();
    for (char& c : versao)
        if (c == ',') c = '.';
    // Held to the range of a signed 16-bit integer: 19045 stays as it is, 40000 becomes 32767.
    int build = info.build < -32768 ? -32768 : info.build > 32767 ? 32767 : info.build;
    return "\r\nInformações do Sistema Operacional:\r\nPlataforma: " + info.platform + "\r\nVersão: " + versao +
           "\r\nRevisão: " + std::to_string(build);
}

void FRelatorioErros::Form_Load() {
    carregado_ = true;
    vb::step([&] {
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1")))
            frame->Caption(std::string(NomeProduto) + " - Relatório de erros");
    });
    vb::step([&] {
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtEmail")))
            t->Text(vb::GetSetting(NomeProduto, "Principal", "E-mail"));
    });
    vb::step([&] { FinalizarSemPerguntar += LinhasSistema(ValoresSistema()()); });
    vb::step([&] {
        if (auto* t = dynamic_cast<vb::TextBox*>(controls().find("txtRelatorio"))) t->Text(FinalizarSemPerguntar);
    });
    vb::step([&] {
        if (auto* c = dynamic_cast<pelisk::USCheckBox*>(controls().find("txtAnexarImagem"))) {
            // The box can be ticked only when the picture's file exists at load; otherwise it is
            // cleared and disabled, and USBtn_Click attaches nothing.
            bool tem = !ArquivoCapturaTela.empty() && Qj().QJ_ArquivoExiste(ArquivoCapturaTela);
            c->Value(tem ? 1 : 0);
            c->Enabled(tem);
        }
    });
    correio_ = com::make_ref<clsSendMail>();
    vb::step([&] {
        LigarBotoes(*this, 1, conexoes_, [this](int i) { USBtn_Click(i); });
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtEmail"))) LigarBalao(*t, conexoes_);
    });
    vb::step([&] {
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("USForm1"))) frame->CenterOnScreenEx();
    });
}

void FRelatorioErros::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FRelatorioErros::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
    correio_ = nullptr;
    // The picture of the screen may show private data: it does not outlive the report.
    if (!ArquivoCapturaTela.empty()) Qj().QJ_ApagarArquivo(ArquivoCapturaTela);
    // Kept last, because it may drop a reference that holds this form.
    Padrao::soltar(this);
}

void FRelatorioErros::USBtn_Click(int Index) {
    try {
        auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", Index));
        // While a report is being sent both buttons are off, so a second send or a close arriving
        // then ends here.
        if (b && !b->Enabled()) return;
        auto botoes = [&](bool ligados) {
            for (int i = 0; i <= 1; ++i)
                if (auto* x = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i))) x->Enabled(ligados);
        };
        if (Index == 1) {
            // Closing sends nothing: a report goes out only when the user sends it.
            Unload();
            return;
        }
        auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtEmail"));
        if (!txt) return;
        if (!txt->IsValidEmail()) {
            BalaoAtencao(*txt, "Informe o e-mail para contato.", 2);
            return;
        }
        // Stored before the attempt, so the address is filled in next time even if the sending
        // fails.
        vb::SaveSetting(NomeProduto, "Principal", "E-mail", txt->Text());
        botoes(false);
        // The subject is the report's first line; with no line break, find returns npos and substr
        // takes the whole text.
        std::string assunto = FinalizarSemPerguntar.substr(0, FinalizarSemPerguntar.find("\r\n"));
        std::string corpo = FinalizarSemPerguntar + "\r\n\r\nE-mail do usuário: " + txt->TextTrim();
        auto* anexar = dynamic_cast<pelisk::USCheckBox*>(controls().find("txtAnexarImagem"));
        std::string anexo = anexar && anexar->Value() == 1 ? ArquivoCapturaTela : std::string();
        ConfiguracaoCorreio cfg = LerConfiguracaoCorreio();
        // Form_Unload clears correio_, so this local reference keeps the mailer alive through the
        // call and for ErrorDescription; the next one does the same for the form after Unload.
        com::Ref<clsSendMail> correio = correio_;
        com::Ref<FRelatorioErros> manter(this);
        correio->Porta = cfg.porta;
        correio->Certificados = cfg.certificados;
        if (correio->SendEmail(assunto, corpo, anexo, cfg.servidor, cfg.senha_cifrada, cfg.caixa)) {
            Unload();
            return;
        }
        MsgBoxEx("<b>Atenção</b>: Falha ao enviar o relatório de erros.<br><br>" + correio->ErrorDescription() +
                     "<br><br>Tente enviar o relatório novamente ou entre em contato com <u>" +
                     (cfg.caixa.empty() ? std::string(EmailSuporte) : cfg.caixa) + "</u>.",
                 vb::vbCritical);
        // Only a failed send gets here: the window stays open for another try, which reads
        // Config.ini again.
        botoes(true);
    } catch (const vb::Error&) {
        // The report is the last window: its own failures end nowhere else.
    }
}

}  // namespace fintaro

/*
 * Runs the settings window: it fills the controls from the ini file, the database service and the
 * Run key of the registry, and writes them back on a save. Both ways of saving pass through the
 * same two stages, a check for contradictory choices and then a write that first sets the service
 * and tries a real connection. Ini and registry are written only once that connection has opened;
 * otherwise the service is put back as it was. What follows a save depends on whether the window
 * was opened by the start of the program and on whether the server changed, judged against the
 * text kept in each box's Tag at load.
 */
#include "fintaro/maintenance/FConfiguracoes.h"

#include "fintaro/startup/chaveiro.h"

#include <cmath>
#include <filesystem>
#include <optional>

#include "fintaro/maintenance/comum.h"
#include "fintaro/startup/servidor_local.h"
#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_ntservices.h"
#include "pelisk2012/foundation/qj_registry.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/system/local_address.h"
#include "platform/system/settings.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FConfiguracoes>;

namespace {

// These texts are the very section and key names in the ini file, accents included. Changing one
// makes the values already saved under it go unread.
constexpr const char* SecaoOperacional = "Configurações operacionais";
constexpr const char* ChaveBackup = "Mostrar opção de cópia de segurança ao finalizar";
constexpr const char* ChaveBandeja = "Minimizar para a bandeja do sistema";
constexpr const char* ChaveRun = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Gives null both when no control has that name and when it is of another type, so callers test
// the result before using it.
pelisk::USCheckBox* caixa(vb::Form& f, const char* nome) { return dynamic_cast<pelisk::USCheckBox*>(f.controls().find(nome)); }

// Text that does not begin with a number gives 0, which leaves a box unticked; a saved "-1" comes
// back as -1.
std::int16_t inteiro(const std::string& texto) { return static_cast<std::int16_t>(std::nearbyint(vb::Val(texto))); }

}  // namespace

FConfiguracoes::FConfiguracoes() {
    Name("FConfiguracoes");
    form_file(ArquivoFormulario("FConfiguracoes"));
}

FConfiguracoes::~FConfiguracoes() = default;

// A second call while the window is loaded does nothing. The local reference holds the form for
// the length of Show.
void FConfiguracoes::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    com::Ref<FConfiguracoes> f(&Padrao::obter());
    f->Show(0, dono);
}

// The flag is set before Show, so a save made in this window ends by showing the splash again
// instead of returning to the main window.
void FConfiguracoes::Exibir() {
    com::Ref<FConfiguracoes> f(&Padrao::obter());
    f->exibido_pela_partida_ = true;
    f->Show();
}

// An existing instance is not enough: carregado_ is true only between Form_Load and Form_Unload.
// The instance is tested first, so the flag is not read through a null pointer.
bool FConfiguracoes::Carregado() { return Padrao::atual() && Padrao::atual()->carregado_; }
FConfiguracoes* FConfiguracoes::Instancia() { return Padrao::atual().get(); }

// The program's own folder, where the executable is: the program folder (App.Path) is where
// its data are, and holds no program to start.
std::string FConfiguracoes::ComandoIniciar() {
    // With the error_code overload a link that cannot be read raises nothing; the folder is then
    // empty.
    std::error_code ec;
    std::string pasta = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().string();
    // gravar stores this text under the Run key and CarregarConfig compares the stored value with
    // it letter by letter. A change in its form, or an executable moved to another folder, makes
    // the startup box show unticked until the settings are saved again.
    return pasta + "\\" + vb::App().EXEName() + ".exe /m";
}

void FConfiguracoes::Form_Load() {
    Rotina(Name(), "Form_Load", [&] {
        carregado_ = true;
        auto* servico_box = caixa(*this, "txtDesativarServico");
        {
            com::Ref<pelisk::QJ_NTSERVICES> servico = com::make_ref<pelisk::QJ_NTSERVICES>();
            std::string nome = NomeServico;
            servico->Init(nome);
            if (servico->Exists()) {
                using T = pelisk::ENUM_SERVICE_START_TYPE;
                T tipo = servico->StartType();
                // The box says "deactivate", so it is ticked when the service does not start with
                // the system (manual or disabled) and cleared for the three automatic kinds. A
                // start type outside these five leaves the box as it was.
                if (tipo == T::DemandStart || tipo == T::Disable) {
                    if (servico_box) servico_box->Value(1);
                } else if (tipo == T::BootStart || tipo == T::SystemStart || tipo == T::AutoStart) {
                    if (servico_box) servico_box->Value(0);
                    // The advice about network use is shown once: an absent setting reads as 0,
                    // and the "1" stored after the message keeps it from appearing at later loads.
                    if (vb::Val(vb::GetSetting(NomeProduto, "Principal", "Configurações gerais do aplicativo")) == 0) {
                        MsgBoxEx("<b>Atenção</b>: Se você estiver utilizando este aplicativo em rede e este <u>não for o "
                                 "computador servidor</u>, recomendamos que você marque a opção <b>Desativar o serviço "
                                 "da base de dados</b>.",
                                 vb::vbExclamation);
                        vb::SaveSetting(NomeProduto, "Principal", "Configurações gerais do aplicativo", "1");
                    }
                }
            } else if (servico_box) {
                // With no service installed there is nothing to switch. gravar reads this disabled
                // state as the sign to leave the service alone.
                servico_box->Enabled(false);
            }
        }
        if (auto* ip = dynamic_cast<vb::Label*>(controls().find("lblIP")))
            ip->Caption("(O seu IP é " + win::primary_local_ipv4() + ")");
        CarregarConfig();
        // Connected only after the box has received its value, so filling the window cannot bring
        // up the warning meant for a click by the user.
        if (servico_box) conexoes_.emplace_back(servico_box->Click.connect([this] { txtDesativarServico_Click(); }));
        LigarBotoes(*this, 1, conexoes_, [this](int i) { USBtn_Click(i); });
        if (auto* rede = dynamic_cast<pelisk::USLabel*>(controls().find("lblRede"))) {
            conexoes_.emplace_back(rede->Click.connect([this] { lblRede_Click(); }));
            // The label's first move over it is its MouseEnter, the later ones MouseMove.
            conexoes_.emplace_back(rede->MouseEnter.connect([rede] { rede->FontUnderline(true); }));
            conexoes_.emplace_back(rede->MouseMove.connect(
                [rede](std::int16_t&, std::int16_t&, float&, float&) { rede->FontUnderline(true); }));
            conexoes_.emplace_back(rede->MouseExit.connect([rede] { rede->FontUnderline(false); }));
        }
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"))) LigarBalao(*t, conexoes_);
        if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    });
    Lembrar();
}

void FConfiguracoes::CarregarConfig() {
    // Each setting is loaded on its own; a runtime error is kept and reported once all are
    // (the last one), not resumed past as vb::step would.
    std::optional<vb::Error> pendente;
    // Only vb::Error is held back; any other exception leaves CarregarConfig at once. If the first
    // and third steps fail, the second and fourth still run and the error of the third is the one
    // reported.
    auto passo_guardando_erro = [&](auto&& f) {
        try {
            f();
        } catch (const vb::Error& e) {
            pendente = e;
        }
    };
    std::string ini = ArquivoConfig();
    passo_guardando_erro([&] {
        auto* c = caixa(*this, "txtMostrarOpcaoCopiaSegurancaFinalizar");
        if (!c) return;
        // Without administrator rights the stored choice is not read and the box is locked, with a
        // notice in its place.
        if (AdministradorWindows) {
            c->Value(inteiro(Qj().QJ_INILer(ini, SecaoOperacional, ChaveBackup)));
        } else {
            c->Enabled(false);
            AvisarOpcaoCopiaDoDono();
        }
    });
    passo_guardando_erro([&] {
        if (auto* c = caixa(*this, "txtMinimizarBandeja"))
            c->Value(inteiro(Qj().QJ_INILer(ini, SecaoOperacional, ChaveBandeja)));
    });
    passo_guardando_erro([&] {
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"))) {
            std::string s = Qj().QJ_INILer(ini, SecaoServidor, "Servidor");
            t->Text(s);
            // Tag keeps the server as loaded. Saving compares the text with it to tell whether the
            // program must connect elsewhere, so nothing else should write to it.
            t->Tag = s;
        }
        if (auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtPorta"))) {
            std::string s = vb::Trim(Qj().QJ_INILer(ini, SecaoServidor, "Porta"));
            t->Text(s);
            t->Tag = s;
        }
    });
    passo_guardando_erro([&] {
        com::Ref<pelisk::QJ_REGISTRY> reg = com::make_ref<pelisk::QJ_REGISTRY>();
        std::string valor = reg->ReadString(ChaveRun, NomeProduto, "");
        // Ticked only if the registry holds exactly the command this executable would write; an
        // entry pointing to another folder counts as off. Ticked is -1 here and 1 in the service
        // box, which is why gravar tests this one against 0.
        if (auto* c = caixa(*this, "txtIniciarComWindows")) c->Value(valor == ComandoIniciar() ? -1 : 0);
    });
    if (pendente) TratarErro(Name(), "CarregarConfig", pendente->number(), pendente->description(), 0);
}

void FConfiguracoes::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

// KeyCode is passed by reference: when the base class sets it to 0 the key is already used up, and
// Enter must not also move the focus.
void FConfiguracoes::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    ComAlteracoes::Form_KeyDown(KeyCode, Shift);
    if (KeyCode != 0) EnterComoTab(*this, KeyCode);
}

// Handlers are disconnected before the default instance is given up. That release comes last
// because it may drop a reference that keeps this object alive, so no member should be touched
// after it.
void FConfiguracoes::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
    carregado_ = false;
    Padrao::soltar(this);
}

// Only ticking warns; clearing the box returns at once.
void FConfiguracoes::txtDesativarServico_Click() {
    auto* c = caixa(*this, "txtDesativarServico");
    if (!c || c->Value() != 1) return;
    MsgBoxEx("<b>Atenção</b>: Marque esta opção apenas se você estiver utilizando este aplicativo <b>em rede</b> e este "
             "<u>não for o computador servidor</u>.<br><br><b>Importante</b>: Se este for o <b>computador servidor</b> "
             "ou se você não estiver utilizando este aplicativo em rede e esta opção <b>estiver selecionada</b>, este "
             "software <b>não irá funcionar</b>.",
             vb::vbExclamation);
}

void FConfiguracoes::lblRede_Click() {
    std::string pdf = vb::App().Path() + "/PDF/configuracoes_rede.pdf";
    if (Qj().QJ_ArquivoExiste(pdf))
        Qj().QJ_AbrirArquivo(pdf);
    else
        MsgBoxEx("<b>Atenção</b>: O tutorial de configuração de rede <u>não foi localizado no diretório "
                 "especificado</u>.",
                 vb::vbExclamation);
}

// Returns the port to use, or 0 when the typed text is not a whole number from 1 to 65535. A form
// without the port box falls back on the ini file, and on 3306 when the value there is missing or
// out of range.
std::int32_t FConfiguracoes::PortaDigitada() {
    auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtPorta"));
    if (!t) {
        const double porta = vb::Val(Qj().QJ_INILer(ArquivoConfig(), SecaoServidor, "Porta"));
        return static_cast<std::int32_t>(porta > 0 && porta < 65536 ? porta : 3306);
    }
    const std::string texto = vb::Trim(t->Text());
    std::int32_t porta = 0;
    for (char c : texto) {
        // The size test comes before the multiplication, so long input cannot overflow: "999999"
        // reaches 99999 after five digits and is refused at the sixth. "70000" ends the loop at
        // 70000 and is refused by the range test below. Empty text stays 0.
        if (c < '0' || c > '9' || porta > 65535) return 0;
        porta = porta * 10 + (c - '0');
    }
    return porta >= 1 && porta <= 65535 ? porta : 0;
}

// Tries the server and port as typed, not as saved, with the database and user from the ini file,
// and closes the connection straight away. Each refusal shows a balloon at the box concerned.
bool FConfiguracoes::TestarServidor() {
    auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"));
    if (!t) return false;
    if (t->Text().empty()) {
        BalaoAtencao(*t, "Informe o servidor.", 2);
        return false;
    }
    const std::int32_t porta_usada = PortaDigitada();
    if (porta_usada == 0) {
        if (auto* p = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtPorta")))
            BalaoAtencao(*p, "Informe a porta do servidor: um número de 1 a 65535 (3306, se ele não usa outra).", 2);
        return false;
    }
    bool ok = false;
    // Which failure it was, so the user knows what to mend.
    std::string motivo;
    try {
        std::string ini = ArquivoConfig();
        std::string senha;
        // The inner catches only record the reason and throw again; the outer one turns the
        // failure into false. An error raised outside them leaves motivo empty, and the general
        // message is shown.
        try {
            senha = SenhaDoServidor(vb::App().Path());
        } catch (const vb::Error& e) {
            motivo = e.description();
            throw;
        }
        std::string base = Qj().QJ_INILer(ini, SecaoServidor, "Base de dados");
        std::string usuario = Qj().QJ_INILer(ini, SecaoServidor, "Usuário");
        // Each value travels apart, so none can add or change another key.
        std::string cs = MontarStringConexao(vb::Trim(t->Text()), base, usuario, senha, porta_usada,
                                             SocketLocal(vb::Trim(t->Text())), ConexaoSemTlsPermitida());
        vb::Ref<ado::Connection> c(new ado::Connection());
        try {
            c->Open(cs);
        } catch (const vb::Error& e) {
            motivo = MotivoFalhaConexao(e, usuario, base, porta_usada);
            throw;
        }
        ok = true;
        c->Close();
    } catch (const vb::Error&) {
        ok = false;
    }
    if (!ok)
        BalaoAtencao(*t,
                     motivo.empty()
                         ? "A configuração do servidor está incorreta ou o servidor configurado não está respondendo."
                         : motivo,
                     2);
    return ok;
}

// Refuses one contradiction: turning off the database service here while the server is this same
// machine. It changes nothing, so both ways of saving call it before gravar.
bool FConfiguracoes::conferir() {
    auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"));
    auto* servico_box = caixa(*this, "txtDesativarServico");
    if (!t) return false;
    const std::string servidor = t->Text();
    if (servico_box && servico_box->Value() == 1 &&
        (vb::ascii_lower(servidor) == "localhost" || servidor == "127.0.0.1")) {
        BalaoAtencao(*t,
                     "A opção \"Desativar o serviço da base de dados\" foi selecionada. Por favor altere o endereço "
                     "do servidor.",
                     2);
        return false;
    }
    return true;
}

// The order matters. The service is switched first, because the connection test may depend on it,
// then the server is tested, and only then are ini and registry written. A return of false
// therefore means no setting was stored.
bool FConfiguracoes::gravar() {
    auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"));
    auto* servico_box = caixa(*this, "txtDesativarServico");
    if (!t) return false;
    const std::string servidor = t->Text();
    // The service, remembered so that a refused save can put it back.
    com::Ref<pelisk::QJ_NTSERVICES> servico;
    std::optional<pelisk::ENUM_SERVICE_START_TYPE> tipo_antes;
    bool rodava_antes = false;
    using T = pelisk::ENUM_SERVICE_START_TYPE;
    using S = pelisk::ENUM_SERVICE_STATUS;
    using C = pelisk::ENUM_SERVICE_STATUS_CONTROLS;
    if (servico_box && servico_box->Enabled()) {
        servico = com::make_ref<pelisk::QJ_NTSERVICES>();
        std::string nome = NomeServico;
        servico->Init(nome);
        if (servico->Exists()) {
            // A filled tipo_antes also records that the service exists; the undo below relies on
            // that.
            tipo_antes = servico->StartType();
            rodava_antes = servico->Status() == S::Status_Running;
            if (servico_box->Value() == 0) {
                T tipo = T::AutoStart;
                // The start type is set before the start command, since Windows refuses to start a
                // service that is disabled.
                servico->StartType(tipo);
                if (servico->Status() != S::Status_Running) {
                    C c = C::StatusControl_Start;
                    servico->Control(c);
                }
            } else {
                T tipo = T::Disable;
                servico->StartType(tipo);
                if (servico->Status() == S::Status_Running) {
                    C c = C::StatusControl_Stop;
                    servico->Control(c);
                }
            }
        }
    }
    if (!TestarServidor()) {
        if (servico && tipo_antes) {
            T tipo = *tipo_antes;
            // Undo follows the same order, type first. A service that was automatic and running,
            // then disabled and stopped above, becomes automatic again and is started; if it
            // already runs or rests as before, no command is sent.
            servico->StartType(tipo);
            bool roda = servico->Status() == S::Status_Running;
            if (rodava_antes && !roda) {
                C c = C::StatusControl_Start;
                servico->Control(c);
            } else if (!rodava_antes && roda) {
                C c = C::StatusControl_Stop;
                servico->Control(c);
            }
        }
        return false;
    }
    servico = nullptr;
    std::string ini = ArquivoConfig();
    if (auto* c = caixa(*this, "txtMostrarOpcaoCopiaSegurancaFinalizar"))
        Qj().QJ_INIGravar(ini, SecaoOperacional, ChaveBackup, std::to_string(c->Value()));
    if (auto* c = caixa(*this, "txtMinimizarBandeja"))
        Qj().QJ_INIGravar(ini, SecaoOperacional, ChaveBandeja, std::to_string(c->Value()));
    Qj().QJ_INIGravar(ini, SecaoServidor, "Servidor", vb::Trim(servidor));
    // The port cannot be 0 here, because TestarServidor has already refused that. Writing the
    // number rather than the text stores "03306" as "3306".
    if (controls().find("txtPorta")) Qj().QJ_INIGravar(ini, SecaoServidor, "Porta", std::to_string(PortaDigitada()));

    com::Ref<pelisk::QJ_REGISTRY> reg = com::make_ref<pelisk::QJ_REGISTRY>();
    auto* iniciar = caixa(*this, "txtIniciarComWindows");
    if (iniciar && iniciar->Value() != 0)
        reg->WriteString("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", NomeProduto, ComandoIniciar());
    else
        reg->KillValue("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\\", NomeProduto);
    Lembrar();
    return true;
}

// Asks for confirmation after the check but before gravar, so answering no leaves the service, ini
// and registry untouched.
void FConfiguracoes::SalvarTbl() {
    Rotina(Name(), "SalvarTbl", [&] {
        FecharBalao();
        if (!conferir()) return;
        if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
        // Unload leads to Form_Unload, which gives up the default instance; this reference keeps
        // the object alive until the routine ends.
        com::Ref<FConfiguracoes> manter(this);
        if (!gravar()) return;
        auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"));
        if (exibido_pela_partida_) {
            FSplash::Mostrar();
            // The port is compared as a number turned back into text: with a Tag of "3306", typing
            // "03306" is no change. An empty Tag differs from any port, so a first saved port does
            // count as one.
            Unload();
        } else if ((t && t->Text() != t->Tag) ||
                   (controls().find("txtPorta") && std::to_string(PortaDigitada()) != vb::Trim(controls().find("txtPorta")->Tag))) {
            // Raised before the forms close, so that code running during their closing already
            // finds it set.
            Reiniciando = true;
            FecharFormularios(this, true);
        } else {
            // Server and port are unchanged, so no restart is needed. The main functions are set
            // up again if that hook is filled; otherwise the main window is shown, provided both
            // its hooks exist and it is not loaded yet.
            if (InicializarFuncoesPrincipal)
                InicializarFuncoesPrincipal();
            else if (manutencao().PrincipalCarregado && !manutencao().PrincipalCarregado() && manutencao().MostrarPrincipal)
                manutencao().MostrarPrincipal();
            Unload();
        }
    });
}

// The save without the confirmation question, and without unloading the window, which is left to
// the caller. False means the settings were refused by the check or the connection test, with a
// balloon saying why.
bool FConfiguracoes::SalvarAlteracoes() {
    return Rotina(Name(), "SalvarTbl", [&] {
        FecharBalao();
        if (!conferir() || !gravar()) return false;
        auto* t = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtServidor"));
        if (exibido_pela_partida_) {
            // The start waited for these settings: it tries again with them.
            FSplash::Mostrar();
        } else if (t && t->Text() != t->Tag) {
            // Closing is no time to start the program again under the person's other forms.
            MsgBoxSimples("O novo servidor será usado na próxima vez que o " + std::string(NomeProduto) + " for iniciado.",
                          vb::vbInformation);
        }
        return true;
    });
}

// Button 1 closes without saving here, button 0 saves; any other index only closes the balloon.
void FConfiguracoes::USBtn_Click(int Index) {
    Rotina(Name(), "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index == 1) Unload();
        if (Index == 0) SalvarTbl();
    });
}

}  // namespace fintaro

#include "fintaro/startup/FLogin.h"

#include <utility>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/senha.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/system/settings.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FLogin>;

FLogin::FLogin() {
    Name("FLogin");
    form_file(ArquivoFormulario("FLogin"));
}

FLogin::~FLogin() = default;

void FLogin::Mostrar(vb::Form* dono) {
    com::Ref<FLogin> f(&Padrao::obter());
    if (dono)
        f->Show(1, dono);
    else
        f->Show();
}

FLogin* FLogin::Instancia() { return Padrao::atual().get(); }

void FLogin::Form_Load() {
    carregado_ = true;
    txtLogin = dynamic_cast<pelisk::USComboBox*>(controls().find("txtLogin"));
    txtSenha = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtSenha"));
    if (txtLogin) {
        setComboLogin(*txtLogin);
        std::string ultimo = vb::GetSetting(NomeProduto, "Acesso", "Login");
        setItemIndexByText(*txtLogin, ultimo);
        // With the login already known (the last one used, or the only one) the user types the
        // password at once: left in the list, those keys would pick another login by their
        // first letters and the password would stay empty.
        const std::int32_t i = txtLogin->ListIndex();
        senha_primeiro_ = i >= 0 && (txtLogin->ListCount() == 1 || (!ultimo.empty() && txtLogin->Text() == ultimo));
    }
    for (int i = 0; i <= 1; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    // The balloon goes when its field changes, is pressed or left, and when another field
    // takes the focus.
    if (txtLogin) {
        pelisk::USComboBox* campo = txtLogin;
        conexoes_.emplace_back(campo->Change.connect([] { FecharBalao(); }));
        conexoes_.emplace_back(campo->MouseDown.connect([](std::int16_t&, std::int16_t&, float&, float&) { FecharBalao(); }));
        conexoes_.emplace_back(campo->LostFocus.connect([] { FecharBalao(); }));
        conexoes_.emplace_back(campo->GotFocus.connect([campo] { FecharBalaoDeOutro(*campo); }));
    }
    if (txtSenha) LigarBalao(*txtSenha, conexoes_);
    if (txtSenha)
        conexoes_.emplace_back(txtSenha->KeyPress.connect([this](std::int16_t& KeyAscii) {
            if (KeyAscii == win::VK_RETURN) {
                KeyAscii = 0;
                USBtn_Click(0);
            }
        }));
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
}

void FLogin::Form_Activate() {
    vb::Screen().MousePointer = vb::vbDefault;
    // Only the first activation: later ones give the focus back where the user left it.
    if (std::exchange(senha_primeiro_, false) && txtSenha) DefinirFoco(*txtSenha);
}

void FLogin::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    (void)Shift;
    EnterComoTab(*this, KeyCode);
}

void FLogin::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    Padrao::soltar(this);
}

void FLogin::USBtn_Click(int Index) {
    Rotina(
        "FLogin", "USBtn_Click(" + std::to_string(Index) + ")", 0,
        [&] {
            if (Index == 0) {
                verificar();
            } else if (Index == 1) {
                if (MsgBoxSimples("Você deseja realmente finalizar este aplicativo?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) == vb::vbYes) {
                    FinalizarAplicativo = true;
                    Unload();
                }
            }
        },
        [&] { verificando_ = false; });
}

bool TrocarCifraAntiga(std::int32_t codigo, const std::string& guardada, std::string_view digitada) {
    vb::Ref<ado::Command> troca(new ado::Command);
    troca->ActiveConnection(*ConexaoDb);
    // Only while the row still holds the password that was checked: another program may have
    // given the user a new one meanwhile, which the old one's hash must not undo.
    troca->CommandText = "UPDATE tbl_usuarios SET C_SENHA=? WHERE C_CODUSU=? AND C_SENHA=?";
    std::vector<vb::Variant> valores{vb::Variant(HashSenha(digitada)), vb::Variant(codigo), vb::Variant(guardada)};
    std::int64_t afetadas = 0;
    troca->Execute(&afetadas, &valores);
    return afetadas > 0;
}

void FLogin::verificar() {
    if (!txtLogin || !txtSenha) return;
    if (txtSenha->TextLenEx() == 0) {
        BalaoAtencao(*txtSenha, "Informe a sua senha.");
        return;
    }
    if (verificando_) return;
    verificando_ = true;
    ExigirConexao("FLogin");

    // The typed login travels as a value of its own, never as part of the statement.
    vb::Ref<ado::Command> busca(new ado::Command);
    busca->ActiveConnection(*ConexaoDb);
    busca->CommandText = "Select * From tbl_usuarios Where C_LOGIN=?";
    std::vector<vb::Variant> login{vb::Variant(txtLogin->Text())};
    auto rs = busca->Execute(nullptr, &login);
    if (rs->EOF_()) {
        BalaoAtencao(*txtLogin, "Login não localizado.");
        DefinirFoco(*txtLogin);
        verificando_ = false;
        return;
    }
    vb::Variant guardada = rs->Fields("C_SENHA").Value();
    ConferenciaSenha conferencia =
        ConferirSenha(guardada.is_null() ? std::string() : guardada.to_string(), txtSenha->Text());
    if (conferencia != ConferenciaSenha::Errada) {
        std::int32_t codigo = rs->Fields("C_CODUSU").Value().to_int32();
        // The old enciphered password is replaced by a hash the first time it is right.
        if (conferencia == ConferenciaSenha::CertaCifraAntiga)
            TrocarCifraAntiga(codigo, guardada.to_string(), txtSenha->Text());
        CodigoUsuario = codigo;
        vb::Variant nome = rs->Fields("C_NOME").Value();
        NomeUsuario = nome.is_null() ? std::string() : nome.to_string();
        IdentificarSessaoDoPrograma();
        vb::Variant permitir = rs->Fields("C_PERMITIR_CADASTRAR_USUARIOS").Value();
        PermitirCadastrarUsuarios = TotalUsuarios() == 1 || CodigoUsuario == 1 ||
                                    (!permitir.is_null() && permitir.to_double() != 0);
        try {
            vb::SaveSetting(NomeProduto, "Acesso", "Login", txtLogin->Text());
        } catch (const vb::Error&) {
            // The preselection of the next showing is a convenience; the login stands.
        }
        rs->Close();
        verificando_ = false;
        com::Ref<FLogin> manter(this);
        Unload();
        if (!manutencao().PrincipalCarregado || !manutencao().PrincipalCarregado()) {
            if (manutencao().MostrarPrincipal) manutencao().MostrarPrincipal();
        }
        return;
    }
    // A wrong password: counted (the count stops at its largest value instead of wrapping).
    if (erros_senha_ < 32767) ++erros_senha_;
    vb::Variant dica = rs->Fields("C_DICA_SENHA").Value();
    std::string texto_dica = dica.is_null() ? std::string() : dica.to_string();
    if (!texto_dica.empty())
        BalaoAtencao(*txtSenha, "Senha incorreta. A sua dica de senha é:\r\n" + texto_dica);
    else
        BalaoAtencao(*txtSenha, "Senha incorreta.");
    txtSenha->SelStart(0);
    txtSenha->SelLength(static_cast<std::int32_t>(vb::Len(txtSenha->Text())));
    DefinirFoco(*txtSenha);
    rs->Close();
    verificando_ = false;
}

}  // namespace fintaro

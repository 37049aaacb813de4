// The windows of the start-up: splash, login, the hint panel and the form helpers.
#include <gtest/gtest.h>

#include "fintaro/startup/controles.h"
#include "fintaro/startup/FLogin.h"
#include "fintaro/startup/FSplash.h"
#include "fintaro/startup/PanelX.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/senha.h"
#include "fintaro/startup/startup_testing.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/dialogs/qj_tooltip.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/data/connection.h"
#include "platform/system/settings.h"
#include "platform/system/system_testing.h"
#include "platform/user/tooltip.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace {

using fintaro::ConexaoDb;

void registrar() { fintaro::RegistrarControles(); }

void bombear(int vezes = 10) {
    for (int i = 0; i < vezes; ++i) {
        win::WaitMessage();  // the virtual clock moves to the next timer
        vb::DoEvents();
    }
}

class Janelas : public fintaro::testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        casa_ = std::make_unique<win::testing::PrivateHome>();
        registrar();
    }
    void TearDown() override {
        ProgramaTest::TearDown();
        casa_.reset();
    }
    void base_com_usuarios() {
        abrir_base("fintaro_janelas");
        escrever_config("fintaro_janelas");
        ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA, C_PERMITIR_CADASTRAR_USUARIOS, C_DICA_SENHA) VALUES "
                           "('Administrador', 'admin', '" + fintaro::HashSenha("SEGREDO") + "', 1, ''), "
                           "('Beatriz', 'bia', '" + fintaro::Qj().QJ_Criptografar("ANTIGA", "") + "', 0, 'a de sempre')");
        ConexaoDb = nullptr;
    }
    std::unique_ptr<win::testing::PrivateHome> casa_;
};

TEST_F(Janelas, SplashRunsOnceThenOpensTheLoginOrTheMainWindow) {
    int verificacoes = 0;
    fintaro::manutencao().VerificarAtualizacao = [&](const std::string& id) {
        EXPECT_EQ(id, "013");
        ++verificacoes;
        return false;
    };
    // No user yet: the main window, the session as Main left it.
    abrir_base("fintaro_splash");
    escrever_config("fintaro_splash");
    ConexaoDb = nullptr;
    fintaro::FSplash::Mostrar();
    auto* splash = fintaro::FSplash::Instancia();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(fintaro::FSplash::Carregado());
    splash->Form_Activate();  // shown again (after the wizard): nothing repeats
    EXPECT_EQ(verificacoes, 1);
    EXPECT_TRUE(ConexaoDb);
    bombear();
    EXPECT_FALSE(fintaro::FSplash::Carregado());
    EXPECT_TRUE(fintaro::PrincipalProvisorio::Carregado());
    EXPECT_FALSE(fintaro::FLogin::Instancia());
    fintaro::PrincipalProvisorio::Instancia()->Unload();
    EXPECT_FALSE(ConexaoDb);  // the main window closes the connection

    // With users: the login.
    base_com_usuarios();
    fintaro::FSplash::Mostrar();
    bombear();
    ASSERT_TRUE(fintaro::FLogin::Instancia());
    EXPECT_TRUE(fintaro::FLogin::Instancia()->Carregado());
    fintaro::FLogin::Instancia()->Unload();

    // An ending under way when the timer fires: nothing opens.
    fintaro::FSplash::Mostrar();
    fintaro::FinalizarSemPerguntar = "fim";
    bombear();
    EXPECT_FALSE(fintaro::FLogin::Instancia());
    EXPECT_FALSE(fintaro::PrincipalProvisorio::Carregado());
    EXPECT_FALSE(fintaro::FSplash::Carregado());
    fintaro::FinalizarSemPerguntar.clear();

    // A failed connection: the settings screen, and the splash goes.
    int configuracoes = 0;
    fintaro::manutencao().ExibirConfiguracoes = [&] { ++configuracoes; };
    std::filesystem::remove(pasta_ / "Config.ini");
    fintaro::FSplash::Mostrar();
    bombear(2);
    EXPECT_EQ(configuracoes, 1);
    EXPECT_FALSE(fintaro::FSplash::Carregado());
}

class Login : public Janelas {
protected:
    fintaro::FLogin& abrir() {
        base_com_usuarios();
        EXPECT_TRUE(fintaro::ConectarDb(true));
        fintaro::FLogin::Mostrar();
        bombear(2);
        auto* f = fintaro::FLogin::Instancia();
        EXPECT_TRUE(f);
        return *f;
    }
    pelisk::USComboBox& login(fintaro::FLogin& f) { return static_cast<pelisk::USComboBox&>(f.controls().Item("txtLogin")); }
    pelisk::USTextBoxEx& senha(fintaro::FLogin& f) { return static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtSenha")); }
};

TEST_F(Login, ListsLoginsInCapitalsAndChecksHashes) {
    auto& f = abrir();
    auto& l = login(f);
    ASSERT_EQ(l.ListCount(), 2);
    EXPECT_EQ(l.Item(0).to_string(), "ADMIN");
    EXPECT_EQ(l.Item(1).to_string(), "BIA");
    EXPECT_EQ(l.ListIndex(), 0);
    // The picture stored with the form.
    auto& imagem = static_cast<vb::Image&>(f.controls().Item("Image1"));
    ASSERT_TRUE(imagem.Picture());
    EXPECT_EQ(imagem.Picture()->pixel_width(), 32);
    EXPECT_EQ(imagem.Picture()->pixel_height(), 32);

    // An empty password never reaches the database.
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().controle, "txtSenha");
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Informe a sua senha.");
    EXPECT_EQ(f.ErrosSenha(), 0);

    senha(f).Text("ERRADA");
    for (int i = 1; i <= 12; ++i) {
        f.USBtn_Click(0);
        EXPECT_EQ(f.ErrosSenha(), i);
    }
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Senha incorreta.");
    EXPECT_TRUE(mensagens_.empty());  // no reset is ever offered

    // The count is shared by the logins; a hint is shown with the wrong password.
    l.ListIndex(1);
    f.USBtn_Click(0);
    EXPECT_EQ(f.ErrosSenha(), 13);
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Senha incorreta. A sua dica de senha é:\r\na de sempre");

    // Enter in the password box is the Login button.
    l.ListIndex(0);
    senha(f).Text("SEGREDO");
    std::int16_t enter = 13;
    senha(f).KeyPress.raise(enter);
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(fintaro::CodigoUsuario, 1);
    EXPECT_EQ(fintaro::NomeUsuario, "Administrador");
    EXPECT_TRUE(fintaro::PermitirCadastrarUsuarios);
    EXPECT_FALSE(fintaro::FLogin::Instancia());
    EXPECT_TRUE(fintaro::PrincipalProvisorio::Carregado());
    EXPECT_EQ(vb::GetSetting("Fintaro", "Acesso", "Login"), "ADMIN");
}

TEST_F(Login, AnOldCipherPasswordIsCheckedOnceAndReplacedByAHash) {
    auto& f = abrir();
    login(f).ListIndex(1);
    senha(f).Text("ANTIGA");
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::CodigoUsuario, 2);
    EXPECT_FALSE(fintaro::PermitirCadastrarUsuarios);  // two users, not user 1, no right
    auto rs = ConexaoDb->Execute("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=2");
    std::string guardada = rs->Fields(0).Value().to_string();
    EXPECT_TRUE(fintaro::EhHashSenha(guardada));
    EXPECT_EQ(fintaro::ConferirSenha(guardada, "ANTIGA"), fintaro::ConferenciaSenha::Certa);
    EXPECT_EQ(fintaro::ConferirSenha(guardada, "antiga"), fintaro::ConferenciaSenha::Errada);

    // Another program gave the user a new password after this one read the old cipher: the
    // hash of the old password never takes its place.
    std::string velha = fintaro::Qj().QJ_Criptografar("ANTIGA", "");
    ConexaoDb->Execute("UPDATE tbl_usuarios SET C_SENHA='" + fintaro::HashSenha("NOVA") + "' WHERE C_CODUSU=2");
    EXPECT_FALSE(fintaro::TrocarCifraAntiga(2, velha, "ANTIGA"));
    rs = ConexaoDb->Execute("SELECT C_SENHA FROM tbl_usuarios WHERE C_CODUSU=2");
    EXPECT_EQ(fintaro::ConferirSenha(rs->Fields(0).Value().to_string(), "NOVA"), fintaro::ConferenciaSenha::Certa);

    // The next showing preselects the last login.
    fintaro::PrincipalProvisorio::Instancia()->Unload();
    ASSERT_TRUE(fintaro::ConectarDb(true));
    fintaro::FLogin::Mostrar();
    bombear(2);
    EXPECT_EQ(login(*fintaro::FLogin::Instancia()).Text(), "BIA");
}

TEST_F(Login, WithTheLoginKnownTheKeysTypedAtOnceAreThePassword) {
    // The last login used, or the only one, is known: what is typed as the window opens is
    // the password. With a choice still to make the focus starts in the list.
    struct Caso {
        const char* ultimo;
        bool um_so;
        const char* login;  // chosen as the window opens
        bool senha;         // the keys typed at once are the password
    } casos[] = {
        {"BIA", false, "BIA", true},
        {"", true, "ADMIN", true},
        {"", false, "ADMIN", false},
        {"NINGUEM", false, "ADMIN", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ultimo) + (c.um_so ? " (one login)" : ""));
        vb::SaveSetting("Fintaro", "Acesso", "Login", c.ultimo);
        base_com_usuarios();
        ASSERT_TRUE(fintaro::ConectarDb(true));
        if (c.um_so) ConexaoDb->Execute("DELETE FROM tbl_usuarios WHERE C_LOGIN='bia'");
        fintaro::FLogin::Mostrar();
        bombear(2);
        auto* f = fintaro::FLogin::Instancia();
        ASSERT_TRUE(f);
        EXPECT_EQ(login(*f).Text(), c.login);
        win::testing::type_text("abc123");
        win::testing::pump();
        if (c.senha) {
            EXPECT_EQ(f->ActiveControl(), &senha(*f));
            EXPECT_EQ(login(*f).Text(), c.login);
            EXPECT_EQ(senha(*f).Text(), "ABC123");
        } else {
            EXPECT_EQ(f->ActiveControl(), &login(*f));
            EXPECT_EQ(senha(*f).Text(), "");
        }
        f->Unload();
        ConexaoDb = nullptr;
    }
}

TEST_F(Login, UnknownLoginAndEnding) {
    auto& f = abrir();
    ConexaoDb->Execute("DELETE FROM tbl_usuarios");
    senha(f).Text("X");
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Login não localizado.");
    respostas_padrao_ = vb::vbNo;
    f.USBtn_Click(1);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt, "Você deseja realmente finalizar este aplicativo?");
    EXPECT_EQ(mensagens_[0].buttons, 292);
    EXPECT_FALSE(fintaro::FinalizarAplicativo);
    respostas_padrao_ = vb::vbYes;
    f.USBtn_Click(1);
    EXPECT_TRUE(fintaro::FinalizarAplicativo);
    EXPECT_FALSE(fintaro::FLogin::Instancia());
}

TEST_F(Login, TheBalloonPointsAtTheFieldAndGoesAsThePartSays) {
    auto& f = abrir();
    auto& b = fintaro::QjBalao();
    auto mostrado = [&]() -> win::HWND {
        win::HWND t = b.tip_window();
        return t && win::IsWindowVisible(t) && win::tooltip_showing(t) ? t : win::HWND{};
    };
    auto foco_em = [](vb::Control& c) {
        win::HWND fw = win::GetFocus();
        return fw == c.hWnd() || win::IsChild(c.hWnd(), fw);
    };
    // An empty password: the balloon on the password box, which takes the focus.
    login(f).SetFocus();
    f.USBtn_Click(0);
    win::HWND t = mostrado();
    ASSERT_TRUE(t);
    EXPECT_EQ(b.ToolhWnd(), static_cast<std::int32_t>(senha(f).hWnd().id));
    EXPECT_EQ(win::tooltip_text(t), "Informe a sua senha.");
    EXPECT_EQ(b.tool().uFlags, 0x121u);
    EXPECT_EQ(static_cast<std::uint32_t>(win::SendMessage(t, win::TTM_GETTIPBKCOLOR, 0, 0)), 0xE1FFFFu);
    char titulo[32] = {};
    win::TTGETTITLE tt;
    tt.cch = sizeof titulo;
    tt.pszTitle = titulo;
    win::SendMessage(t, win::TTM_GETTITLE, 0, reinterpret_cast<win::LPARAM>(&tt));
    EXPECT_STREQ(titulo, "Atenção!");
    EXPECT_EQ(tt.uTitleBitmap, 2u);
    EXPECT_TRUE(foco_em(senha(f)));
    // The box's own focus handler keeps a balloon that points at it (its window as read by
    // name is its edit box), the other field's removes it.
    fintaro::FecharBalaoDeOutro(senha(f));
    EXPECT_TRUE(mostrado());

    // Typing in it takes the balloon away.
    senha(f).Text("A");
    EXPECT_FALSE(mostrado());

    // Leaving the field takes it away; the login field then focused does not bring it back.
    senha(f).Text("ERRADA");
    f.USBtn_Click(0);
    ASSERT_TRUE(mostrado());
    login(f).SetFocus();
    EXPECT_FALSE(mostrado());

    // A press in the field takes it away.
    f.USBtn_Click(0);
    ASSERT_TRUE(mostrado());
    win::POINT p = win::testing::screen_point(senha(f).hWnd(), 20, 8);
    win::testing::click(p.x, p.y);
    win::testing::pump();
    EXPECT_FALSE(mostrado());

    // An unknown login: the balloon on the login field, which keeps it when it is focused
    // again, since it points at that field.
    ConexaoDb->Execute("DELETE FROM tbl_usuarios");
    f.USBtn_Click(0);
    ASSERT_TRUE(mostrado());
    EXPECT_EQ(b.ToolhWnd(), static_cast<std::int32_t>(login(f).hWnd().id));
    EXPECT_TRUE(foco_em(login(f)));
    senha(f).SetFocus();
    login(f).SetFocus();
    EXPECT_FALSE(mostrado());
}

TEST_F(Janelas, TheProgramsBoxesAreTheLibrarysThemedBoxesInTheStandardLook) {
    vb::set_msgbox_hook({});
    struct Visto {
        std::string prompt, titulo;
        std::int32_t botoes = 0;
        bool marcacao = false;
        pelisk::ENUM_THEME tema{};
    };
    std::vector<Visto> vistos;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& box) {
        vistos.push_back({box.prompt(), box.title(), box.buttons(), box.markup_box(), box.frame().Theme()});
        box.OButton_Click(box.button_for_answer(vistos.size() == 1 ? vb::vbNo : vb::vbOK));
    });
    EXPECT_EQ(fintaro::MsgBoxSimples("Você deseja realmente finalizar este aplicativo?", 292), vb::vbNo);
    EXPECT_EQ(fintaro::MsgBoxEx("Senha reiniciada <u>com sucesso</u>.<br>Fim", 64, "Outro título"), vb::vbOK);
    pelisk::frmMsg::set_shown_hook({});
    ASSERT_EQ(vistos.size(), 2u);
    EXPECT_EQ(vistos[0].prompt, "Você deseja realmente finalizar este aplicativo?");
    EXPECT_EQ(vistos[0].titulo, "Fintaro");
    EXPECT_EQ(vistos[0].botoes, 292);
    EXPECT_FALSE(vistos[0].marcacao);
    EXPECT_EQ(vistos[0].tema, pelisk::ENUM_THEME(2));
    // The mark-up box gets the prompt as written.
    EXPECT_EQ(vistos[1].prompt, "Senha reiniciada <u>com sucesso</u>.<br>Fim");
    EXPECT_TRUE(vistos[1].marcacao);
    EXPECT_EQ(vistos[1].titulo, "Outro título");
    // Tests that set the runtime's hook answer these boxes too, seeing the prompt as plain text.
    std::vector<vb::MsgBoxRequest> pedidos;
    vb::set_msgbox_hook([&](const vb::MsgBoxRequest& r) {
        pedidos.push_back(r);
        return vb::vbOK;
    });
    EXPECT_EQ(fintaro::MsgBoxEx("<b>Atenção</b>: um<br>dois", 48), vb::vbOK);
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].prompt, "Atenção: um\r\ndois");
    EXPECT_EQ(pedidos[0].title, "Fintaro");
}

TEST(Senha, HashesAndTheOldCipher) {
    std::string h = fintaro::HashSenha("ABC");
    EXPECT_TRUE(fintaro::EhHashSenha(h));
    EXPECT_NE(fintaro::HashSenha("ABC"), h);  // salted
    EXPECT_EQ(fintaro::ConferirSenha(h, "ABC"), fintaro::ConferenciaSenha::Certa);
    EXPECT_EQ(fintaro::ConferirSenha(h, "ABD"), fintaro::ConferenciaSenha::Errada);
    EXPECT_EQ(fintaro::ConferirSenha(fintaro::Qj().QJ_Criptografar("ABC", ""), "ABC"),
              fintaro::ConferenciaSenha::CertaCifraAntiga);
    EXPECT_EQ(fintaro::ConferirSenha("", ""), fintaro::ConferenciaSenha::Errada);
    EXPECT_EQ(fintaro::ConferirSenha("not hex", "x"), fintaro::ConferenciaSenha::Errada);
}

}  // namespace

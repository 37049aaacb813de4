// The error report: its text, the screen capture, and the mail sent only on "&Enviar".
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fintaro/maintenance/FRelatorioErros.h"
#include "fintaro/maintenance/XScreen.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/codecs/jpeg_picture.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/ini.h"
#include "platform/base/test_folder_testing.h"
#include "platform/net/smtp_sink_testing.h"
#include "platform/system/paths.h"
#include "platform/system/settings.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"
#include "platform/vb/textbox.h"

namespace fs = std::filesystem;
using net::testing::SmtpSink;

namespace {


// Fixes what the report's text and mail depend on, so that both can be compared whole: the system
// values are constants, Config.ini points at a local mail sink, and abrir() fills in the error
// without running the real handler. A test that wants mail calls configurar() before it clicks the
// send button.
class Relatorio : public fintaro::testing::ManutencaoTest {
protected:
    void SetUp() override {
        ManutencaoTest::SetUp();
        casa_ = std::make_unique<win::testing::PrivateHome>();
        // The hook replaces the real system query, so the report must end in "Versão: 6.1" and
        // "Revisão: 5" on whatever machine runs the test.
        fintaro::FRelatorioErros::ValoresSistema() = [] { return win::OsInfo{"Linux", 6.1f, 5}; };
    }
    void TearDown() override {
        // The hook is static and outlives the window and the fixture, so the real query has to be
        // put back for later tests.
        fintaro::FRelatorioErros::ValoresSistema() = [] { return win::os_info(); };
        ManutencaoTest::TearDown();
        // Released last, so the base class still tears down inside the private home.
        casa_.reset();
    }
    // May be called again while the window is open: the next click then has to use the new sink's
    // port.
    void configurar(const SmtpSink& sink) {
        fs::path ini = pasta_ / "Config.ini";
        vb::ini_write(ini, fintaro::SecaoRelatorioErros, "Servidor SMTP", "127.0.0.1");
        vb::ini_write(ini, fintaro::SecaoRelatorioErros, "Porta SMTP", std::to_string(sink.port()));
        vb::ini_write(ini, fintaro::SecaoRelatorioErros, "E-mail de suporte", "suporte@exemplo.test");
        // The file holds the password encrypted; the tests search the mail session and the
        // messages for its plain text.
        vb::ini_write(ini, fintaro::SecaoRelatorioErros, "Senha", fintaro::Qj().QJ_Criptografar("SenhaSecreta1", ""));
    }
    // The report window as the error handler leaves it, shown modeless so the test drives it.
    fintaro::FRelatorioErros& abrir() {
        // The window takes no arguments: the text has to be in this global before the form is
        // obtained.
        fintaro::FinalizarSemPerguntar = fintaro::RelatorioDeErro("FCadContas", "SalvarTbl", 13, "Tipo incompatível", 120);
        // The reference is good only until the window unloads, on a successful send or on button
        // 1; after that, call abrir() again.
        auto& f = fintaro::InstanciaPadrao<fintaro::FRelatorioErros>::obter();
        f.Show();
        return f;
    }
    std::unique_ptr<win::testing::PrivateHome> casa_;
};

TEST_F(Relatorio, TheReportAddsTheSystemLinesAndSendingMailsItByteExact) {
    SmtpSink sink;
    configurar(sink);
    fs::path jpeg = pasta_ / "run" / "tela.jpg";
    fs::create_directories(jpeg.parent_path());
    std::string bytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(500, 'j') + std::string("\xFF\xD9", 2);
    // The temporary stream closes at the end of this statement, so all 506 bytes are on disk
    // before the window opens.
    std::ofstream(jpeg, std::ios::binary) << bytes;
    // abrir() captures no screen, so the test names the picture itself.
    fintaro::ArquivoCapturaTela = jpeg.string();
    auto& f = abrir();
    EXPECT_TRUE(fintaro::FRelatorioErros::Carregado());
    EXPECT_TRUE(fintaro::manutencao().RelatorioErrosCarregado());
    // The date format is asked for at run time because it varies with the machine; the ADODB
    // version stays blank here.
    std::string esperado =
        "RELATÓRIO DE ERROS - FINTARO 1.0.16\r\n\r\nFormulário: FCadContas\r\nFunção: SalvarTbl\r\nLinha: 120\r\n"
        "Número do erro: 13\r\nDescrição do erro: Tipo incompatível\r\nFormato da data do Windows: " +
        fintaro::FormatoDataWindows() + "\r\nVersão do ADODB: \r\n\r\nInformações do Sistema Operacional:\r\n"
        "Plataforma: Linux\r\nVersão: 6.1\r\nRevisão: 5";
    EXPECT_EQ(fintaro::FinalizarSemPerguntar, esperado);
    EXPECT_EQ(dynamic_cast<vb::TextBox*>(f.controls().find("txtRelatorio"))->Text(), esperado);
    auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtEmail"));
    EXPECT_EQ(txt->Text(), "");

    // Not an e-mail: a balloon, nothing sent.
    txt->Text("ninguem");
    f.USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Informe o e-mail para contato.");
    EXPECT_EQ(sink.seen().data, "");
    // The box's own focus keeps the balloon; a mouse press in the box or leaving it takes it away.
    ASSERT_TRUE(fintaro::UltimoBalao().visivel);
    txt->GotFocus.raise();
    EXPECT_TRUE(fintaro::UltimoBalao().visivel);
    std::int16_t botao = 1, shift = 0;
    float x = 1, y = 1;
    txt->MouseDown.raise(botao, shift, x, y);
    EXPECT_FALSE(fintaro::UltimoBalao().visivel);
    // The mouse press took the balloon away, so a second refused click brings it back for the case
    // of leaving the box.
    f.USBtn_Click(0);
    ASSERT_TRUE(fintaro::UltimoBalao().visivel);
    txt->LostFocus.raise();
    EXPECT_FALSE(fintaro::UltimoBalao().visivel);

    txt->Text("Ana@Exemplo.test");
    f.USBtn_Click(0);
    EXPECT_FALSE(fintaro::FRelatorioErros::Instancia());  // unloaded after the send
    EXPECT_EQ(vb::GetSetting("Fintaro", "Principal", "E-mail"), "ana@exemplo.test");
    auto seen = sink.seen();
    // The support address is both sender and recipient; the user's address travels only in the
    // body.
    EXPECT_EQ(seen.mail_from, "MAIL FROM:<suporte@exemplo.test>");
    EXPECT_EQ(seen.rcpt_to, "RCPT TO:<suporte@exemplo.test>");
    // Mail headers carry plain ASCII, so the subject goes as a base64 encoded word.
    EXPECT_NE(seen.data.find("Subject: =?UTF-8?B?UkVMQVTDk1JJTyBERSBFUlJPUyAtIEZJTlRBUk8gMS4wLjE2?="), std::string::npos);
    auto partes = net::testing::mime_parts(seen.data);
    ASSERT_EQ(partes.size(), 2u);
    EXPECT_EQ(partes[0].body, esperado + "\r\n\r\nE-mail do usuário: ana@exemplo.test");
    // Compared inside EXPECT_TRUE so that a failure does not print the binary data.
    EXPECT_TRUE(partes[1].body == bytes);
    for (const auto& l : seen.clear_lines) EXPECT_EQ(l.find("SenhaSecreta1"), std::string::npos);
    EXPECT_FALSE(fs::exists(jpeg));  // the picture goes with the window
    EXPECT_TRUE(mensagens_.empty());
}

TEST_F(Relatorio, ThePictureCanBeLeftOutARefusalIsToldAndClosingSendsNothing) {
    SmtpSink recusa(SmtpSink::Mode::RefuseSender);
    configurar(recusa);
    fs::path jpeg = pasta_ / "tela.jpg";
    std::ofstream(jpeg, std::ios::binary) << "jpeg";
    fintaro::ArquivoCapturaTela = jpeg.string();
    // Saved before the window opens, because the box is expected to be filled in already when it
    // shows.
    vb::SaveSetting("Fintaro", "Principal", "E-mail", "bia@exemplo.test");
    auto& f = abrir();
    auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtEmail"));
    EXPECT_EQ(txt->Text(), "bia@exemplo.test");
    f.USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 16);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the rest of the server's reply after "554" is left open.
    EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: Falha ao enviar o relatório de erros.\r\n\r\nO servidor de e-mail recusou "
                                          "a mensagem (554",
                                          0),
              0u)
        << mensagens_[0].prompt;
    EXPECT_NE(mensagens_[0].prompt.find("entre em contato com suporte@exemplo.test."), std::string::npos);
    EXPECT_EQ(mensagens_[0].prompt.find("SenhaSecreta1"), std::string::npos);
    // After a failed send the window stays and its button works again, which the retry below
    // relies on.
    EXPECT_TRUE(dynamic_cast<pelisk::USButton*>(f.controls().find("USBtn", 0))->Enabled());
    EXPECT_TRUE(fintaro::FRelatorioErros::Instancia());

    // Now to a server that takes it, without the picture.
    SmtpSink sink;
    configurar(sink);
    dynamic_cast<pelisk::USCheckBox*>(f.controls().find("txtAnexarImagem"))->Value(0);
    f.USBtn_Click(0);
    EXPECT_EQ(net::testing::mime_parts(sink.seen().data).size(), 1u);

    // "&Encerrar" closes without mail.
    SmtpSink nada;
    // The settings must point at this sink before the click, or its emptiness would prove nothing.
    configurar(nada);
    auto& g = abrir();
    g.USBtn_Click(1);
    EXPECT_FALSE(fintaro::FRelatorioErros::Instancia());
    EXPECT_EQ(nada.seen().mail_from, "");
}

TEST_F(Relatorio, NoMailSettingsNoMail) {
    auto& f = abrir();
    // A valid address gets past the balloon check, so the missing mail settings are what stops the
    // send.
    dynamic_cast<pelisk::USTextBoxEx*>(f.controls().find("txtEmail"))->Text("ana@exemplo.test");
    f.USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("O envio de e-mail não está configurado."), std::string::npos);
}

TEST_F(Relatorio, TheErrorHandlerCapturesOurWindowsShowsTheReportAndEnds) {
    // A red window of the program on the screen.
    auto janela = com::make_ref<vb::Form>();
    // Colours are stored blue-green-red from the high byte down, so 0x0000FF is pure red.
    janela->BackColor(0x0000FF);
    janela->Load();
    // In twips, at 15 to the pixel: the corner is at (100, 100) and the size 300 x 200, which puts
    // the middle at x 250, y 200, the pixel sampled below.
    janela->Move(1500, 1500, 4500, 3000);
    janela->Show();
    // Lets the window paint before the screen is captured.
    for (int i = 0; i < 5; ++i) vb::DoEvents();
    std::string capturada;
    bool janela_vista = false;
    // Once the report shows, the user closes it.
    auto acao = [&] {
        // The timer may tick before the report exists; such a tick does nothing.
        if (auto* r = fintaro::FRelatorioErros::Instancia()) {
            // Path and picture are read before the click below, since closing the window deletes
            // the file.
            capturada = fintaro::ArquivoCapturaTela;
            janela_vista = fs::exists(capturada);
            if (janela_vista) {
                std::string b = vb::testing::read_file(capturada);
                pelisk::Raster r2;
                ASSERT_TRUE(pelisk::jpeg::decode_picture({reinterpret_cast<const std::uint8_t*>(b.data()), b.size()}, r2));
                // The window's middle (200, 150 px from the screen's corner), bottom-up rows.
                const std::uint8_t* p = &r2.bits[(static_cast<std::size_t>(r2.height - 1 - 200) * r2.width + 250) * 4];
                // Pixels are stored blue, green, red; the margins allow for JPEG loss.
                janela_vista = p[2] > 200 && p[1] < 60 && p[0] < 60;
            }
            r->USBtn_Click(1);
        }
    };
    // Set before the handler is called, because that call returns only once the report is closed,
    // and this timer is what closes it.
    win::UINT_PTR t = win::SetTimer(win::HWND{}, 0, 50, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) { acao(); });
    fintaro::TratarErro("FCadContas", "SalvarTbl", 13, "Tipo incompatível", 0);
    win::KillTimer(win::HWND{}, t);
    EXPECT_EQ(finais_, 1);
    // An empty path would mean the report was never seen, and the check that the file is gone
    // would then pass for nothing.
    EXPECT_FALSE(capturada.empty());
    EXPECT_TRUE(capturada.ends_with(".jpg"));
    EXPECT_TRUE(janela_vista);
    EXPECT_FALSE(fs::exists(capturada));
    // Nothing else stays in the temporary folder (the bitmap went at once).
    EXPECT_TRUE(fs::is_empty(win::Environ("TEMP")));
}

}  // namespace

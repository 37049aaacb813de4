// Backup on exit, restore and the update script against the private MariaDB server with the
// program's own schema.
#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <cmath>
#include <chrono>
#include <thread>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>

#include "fintaro/maintenance/FAplicarAtualizacoes.h"
#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "platform/user/user_testing.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/ModDb.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/servidor_local.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/dialogs/frmMsg.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/foundation/dump_parser.h"
#include "pelisk2012/foundation/dump_testing.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/ini.h"
#include "platform/base/random.h"
#include "platform/base/test_folder_testing.h"
#include "platform/base/text.h"
#include "fintaro/startup/disco_cheio_arquivo_testing.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/system/paths.h"
#include "platform/user/session_end.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fs = std::filesystem;
using fintaro::ConexaoDb;
using fintaro::testing::DespejarBase;

using fintaro::testing::DiscoCheio;

namespace {

std::string linhas(const std::string& sql) {
    auto rs = ConexaoDb->Execute(sql);
    std::string out;
    while (!rs->EOF_()) {
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) {
            vb::Variant v = rs->Fields(i).Value();
            out += (v.is_null() ? std::string("NULL") : v.to_string()) + "|";
        }
        out += "\n";
        rs->MoveNext();
    }
    return out;
}

std::string tudo() {
    return linhas("SELECT * FROM tbl_contatos ORDER BY C_CODCON") + linhas("SELECT * FROM tbl_contas ORDER BY C_CODCTA") +
           linhas("SELECT * FROM tbl_usuarios ORDER BY C_CODUSU") + linhas("SELECT * FROM SALDOCONTAS");
}

std::vector<fs::path> na_pasta(const fs::path& pasta, const std::string& fim = {}) {
    std::vector<fs::path> v;
    std::error_code ec;
    if (!fs::is_directory(pasta, ec)) return v;
    for (auto& e : fs::directory_iterator(pasta))
        if (fim.empty() || e.path().string().ends_with(fim)) v.push_back(e.path());
    return v;
}

class Manutencao : public fintaro::testing::ManutencaoTest {
protected:
    void preencher(const std::string& nome_contato) {
        ConexaoDb->Execute("INSERT INTO tbl_tipos_contas (C_DESCRICAO) VALUES ('Corrente')");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_NOME, C_CODTCT, C_LIMITE) VALUES ('Banco ção', 1, 10.5)");
        ConexaoDb->Execute("INSERT INTO tbl_contatos (C_NOME) VALUES ('" + nome_contato + "'), ('Outro \\'aspas\\'')");
    }
    fs::path backup(const std::string& base) {
        fintaro::AdministradorWindows = true;
        fintaro::XTelaCopiaSeguranca::Mostrar();
        auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
        tela->USBtn_Click(0);
        auto ict = na_pasta(pasta_ / "Backups", ".ict");
        (void)base;
        return ict.empty() ? fs::path() : ict.front();
    }
    std::string temporaria() const { return win::Environ("TEMP"); }
};

TEST_F(Manutencao, BackupPacksOneDeflatedMemberNamedAtPackingAndItsRestoreGivesTheSameRows) {
    std::string cs = abrir_base("fintaro_backup");
    preencher("Ana ção");
    std::string antes = tudo();
    // Under an open umask, and with a backups folder someone left open, the backup is still
    // the user's alone.
    struct Umask {
        mode_t antes = ::umask(022);
        ~Umask() { ::umask(antes); }
    } umask_aberta;
    fs::create_directories(pasta_ / "Backups");
    fs::permissions(pasta_ / "Backups", fs::perms(0755));
    vb::ini_write(pasta_ / "Config.ini", "Configurações operacionais", "Mostrar opção de cópia de segurança ao finalizar", "1");
    relogio(2013, 3, 5, 18, 7, 42);
    fintaro::AdministradorWindows = true;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
    ASSERT_TRUE(tela);
    auto* opcao = dynamic_cast<pelisk::USCheckBox*>(tela->controls().find("txtMostrarOpcaoCopiaSegurancaFinalizar"));
    ASSERT_TRUE(opcao);
    EXPECT_EQ(opcao->Value(), 1);
    // The dump ends some seconds later: the archive takes the clock of the packing.
    com::ScopedConnection c = tela->mySql()->Status.connect([&](const std::string& m) {
        if (m.rfind("O backup de", 0) == 0) relogio(2013, 3, 5, 18, 8, 3);
    });
    tela->USBtn_Click(0);
    EXPECT_FALSE(fintaro::XTelaCopiaSeguranca::Instancia());  // unloaded
    EXPECT_FALSE(ConexaoDb);                                  // and the connection closed

    fs::path ict = pasta_ / "Backups" / "Backup (05.03.2013 18.08.03).ict";
    ASSERT_TRUE(fs::exists(ict)) << (na_pasta(pasta_ / "Backups").empty() ? "" : na_pasta(pasta_ / "Backups")[0].string());
    EXPECT_EQ(fs::status(pasta_ / "Backups").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(ict).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::vector<archive::Membro> membros;
    ASSERT_EQ(archive::listar(ict, membros), archive::Ok);
    ASSERT_EQ(membros.size(), 1u);
    EXPECT_EQ(membros[0].nome.front(), '~');
    EXPECT_TRUE(membros[0].nome.ends_with(".zip"));
    EXPECT_EQ(std::count(membros[0].nome.begin(), membros[0].nome.end(), '.'), 4) << membros[0].nome;
    int ze = 0;
    zip_t* z = zip_open(ict.c_str(), ZIP_RDONLY, &ze);
    zip_stat_t st;
    zip_stat_index(z, 0, 0, &st);
    EXPECT_EQ(st.comp_method, ZIP_CM_DEFLATE);
    zip_discard(z);
    EXPECT_TRUE(na_pasta(temporaria(), ".zip").empty());  // the dump is gone
    EXPECT_TRUE(caixas_.empty() && mensagens_.empty());

    // Change the data, then put the backup back.
    ConexaoDb = vb::Ref<ado::Connection>(new ado::Connection());
    ConexaoDb->CursorLocation = ado::adUseClient;
    ConexaoDb->Open(cs);
    ConexaoDb->Execute("DELETE FROM tbl_contatos");
    ConexaoDb->Execute("INSERT INTO tbl_contatos (C_NOME) VALUES ('Depois')");
    ASSERT_NE(tudo(), antes);
    vb::set_command_line("\"" + ict.string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    auto* r = fintaro::FRestaurarCopiaSeguranca::Instancia();
    ASSERT_TRUE(r);
    auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(r->controls().find("txtLocal"));
    EXPECT_EQ(txt->Text(), ict.string());
    EXPECT_EQ(dynamic_cast<vb::Label*>(r->controls().find("lblDados", 2))->Caption(),
              fintaro::Qj().QJ_FormatarBytes(static_cast<double>(fs::file_size(ict))));
    EXPECT_NE(dynamic_cast<vb::Label*>(r->controls().find("lblDados", 1))->Caption(), "-");
    r->USBtn_Click(0);
    EXPECT_FALSE(fintaro::FRestaurarCopiaSeguranca::Instancia());  // unloaded after the success
    EXPECT_EQ(tudo(), antes);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("foi restaurada com sucesso"), std::string::npos);
    EXPECT_TRUE(na_pasta(temporaria()).empty()) << na_pasta(temporaria())[0];
}

TEST_F(Manutencao, AFailedDumpOrPackingIsToldAndLeavesNothing) {
    abrir_base("fintaro_backup_falha");
    fintaro::AdministradorWindows = true;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    // The dump has nowhere to go: the private temporary folder cannot be made.
    fs::path run = pasta_ / "run";
    fs::remove_all(run / "fintaro");
    std::ofstream(run / "fintaro") << "um arquivo no lugar da pasta";
    fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
    EXPECT_EQ(finais_, 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 16);
    EXPECT_EQ(mensagens_[0].prompt,
              "Atenção: Erro ao efetuar a cópia de segurança.\r\n\r\nA pasta temporária não pôde ser criada.");
    EXPECT_TRUE(na_pasta(pasta_ / "Backups", ".ict").empty());
    fs::remove(run / "fintaro");

    // The backups folder cannot be made: the packing fails, and says so.
    mensagens_.clear();
    abrir_base("fintaro_backup_falha2");
    fs::remove_all(pasta_ / "Backups");
    std::ofstream(pasta_ / "Backups") << "um arquivo no lugar da pasta";
    fintaro::XTelaCopiaSeguranca::Mostrar();
    fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt, "Atenção: Erro ao compactar a cópia de segurança.\r\n\r\nNão foi possível gravar o arquivo.");
    EXPECT_TRUE(na_pasta(temporaria()).empty());
}

// A disk with no room left where the dump goes (the temporary folder), then where the archive
// goes (the backups): the user reads that the disk is full and which file it could not hold,
// and nothing half-written stays.
TEST_F(Manutencao, AFullDiskIsToldAsSuchWithTheFile) {
    abrir_base("fintaro_backup_cheio");
    preencher("Ana");
    fintaro::AdministradorWindows = true;
    const fs::path temp = fintaro::PastaTemporaria();
    {
        DiscoCheio cheio(temp);
        fintaro::XTelaCopiaSeguranca::Mostrar();
        fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
    }
    ASSERT_EQ(mensagens_.size(), 1u);
    const std::string& dump = mensagens_[0].prompt;
    EXPECT_EQ(dump.rfind("Atenção: Erro ao efetuar a cópia de segurança.\r\n\r\nMensagem original de erro:", 0), 0u)
        << dump;
    EXPECT_NE(dump.find("\r\nNúmero: 61\r\nDescrição: Disco cheio: não há espaço livre para gravar o arquivo " +
                        temp.string() + "/copia."),
              std::string::npos)
        << dump;
    EXPECT_TRUE(dump.ends_with(".zip.")) << dump;
    EXPECT_TRUE(na_pasta(temp).empty());
    EXPECT_TRUE(na_pasta(pasta_ / "Backups").empty());

    mensagens_.clear();
    abrir_base("fintaro_backup_cheio");
    preencher("Ana");
    relogio(2013, 3, 5, 18, 7, 42);
    fs::create_directories(pasta_ / "Backups");
    {
        DiscoCheio cheio(pasta_ / "Backups");
        fintaro::XTelaCopiaSeguranca::Mostrar();
        fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
    }
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt,
              "Atenção: Erro ao compactar a cópia de segurança.\r\n\r\nDisco cheio: não há espaço livre para gravar o "
              "arquivo " + (pasta_ / "Backups" / "Backup (05.03.2013 18.07.42).ict").string() + ".");
    EXPECT_TRUE(na_pasta(pasta_ / "Backups").empty());
    EXPECT_TRUE(na_pasta(temp).empty());
}

// The backups folder refuses the archive once the dump is made: taken away while the dump ran, a
// read-only disk, a disk filled to the last byte (each disk a small file system of the test's own,
// a tmpfs in a mount namespace of this test's thread; where this machine lets no process mount
// one, those cases are skipped). The user reads which file could not be written, in which folder,
// and why; no archive, whole or partial, is left there, nor the dump.
TEST_F(Manutencao, ABackupsFolderThatRefusesTheArchiveIsNamedWithWhy) {
    abrir_base("fintaro_backup_pasta");
    preencher("Ana");
    fintaro::AdministradorWindows = true;
    relogio(2013, 3, 5, 18, 7, 42);
    const fs::path backups = pasta_ / "Backups";
    const std::string arquivo = "Backup (05.03.2013 18.07.42).ict";
    const bool montavel = ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const auto montar = [&](unsigned long opcoes) {
        fs::create_directories(backups);
        ASSERT_EQ(::mount("tmpfs", backups.c_str(), "tmpfs", opcoes, "size=64k,mode=0700"), 0) << std::strerror(errno);
    };
    const std::string nao_gravou = "Não foi possível gravar o arquivo " + arquivo + " na pasta " + backups.string() + ": ";
    struct Caso {
        const char* nome;
        bool disco;  // needs a file system of its own
        std::function<void()> antes, durante_o_dump;
        std::string mensagem;
    } casos[] = {
        {"taken away", false, [] {}, [&] { fs::remove_all(backups); }, nao_gravou + "a pasta não existe mais."},
        {"read-only", true, [&] { montar(MS_RDONLY); }, [] {}, nao_gravou + "o disco é somente leitura."},
        {"full", true,
         [&] {
             montar(0);
             std::ofstream enche(backups / "outro arquivo", std::ios::binary);
             for (int i = 0; i < 64 && enche; ++i) enche << std::string(1024, 'x') << std::flush;
         },
         [] {}, "Disco cheio: não há espaço livre para gravar o arquivo " + (backups / arquivo).string() + "."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (c.disco && !montavel) {
            std::cout << "skipped (this machine lets no process mount a file system of its own): " << c.nome << "\n";
            continue;
        }
        abrir_base("fintaro_backup_pasta");
        c.antes();
        mensagens_.clear();
        fintaro::XTelaCopiaSeguranca::Mostrar();
        auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
        bool feito = false;
        com::ScopedConnection ligacao = tela->mySql()->Status.connect([&](const std::string& m) {
            if (feito || m.find("tbl_contatos") == std::string::npos) return;
            feito = true;
            c.durante_o_dump();
        });
        tela->USBtn_Click(0);
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_EQ(mensagens_[0].buttons, 16);
        EXPECT_EQ(mensagens_[0].prompt, "Atenção: Erro ao compactar a cópia de segurança.\r\n\r\n" + c.mensagem);
        for (const fs::path& p : na_pasta(backups)) EXPECT_EQ(p.filename(), "outro arquivo");
        EXPECT_TRUE(na_pasta(temporaria()).empty());
        if (c.disco) ::umount2(backups.c_str(), MNT_DETACH);
        fs::remove_all(backups);
    }
}

// The database server killed (SIGKILL) in the middle of the dump: the box says that the backup
// failed and why, no archive and no dump are left, and once the server is back the next backup
// runs whole.
TEST_F(Manutencao, KillingTheServerDuringABackupLeavesNoArchiveAndTheNextOneRuns) {
    ado::testing::PrivateServer proprio;
    proprio.fresh_database("fintaro_copia_morte");
    const auto abrir = [&] {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(proprio.connection_string("fintaro_copia_morte"));
        ConexaoDb = c;
    };
    abrir();
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    preencher("Ana");
    fintaro::AdministradorWindows = true;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
    com::ScopedConnection ligacao = tela->mySql()->Status.connect([&](const std::string& m) {
        if (m.find("tbl_contatos") != std::string::npos && proprio.server().running()) proprio.server().Kill();
    });
    tela->USBtn_Click(0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 16);
    EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: Erro ao efetuar a cópia de segurança.", 0), 0u) << mensagens_[0].prompt;
    EXPECT_NE(mensagens_[0].prompt.find("MySQL server has gone away"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_TRUE(na_pasta(pasta_ / "Backups").empty());
    EXPECT_TRUE(na_pasta(temporaria()).empty());

    proprio.server().Start();
    ASSERT_TRUE(proprio.server().WaitUntilReady(std::chrono::seconds(60)));
    abrir();
    const std::string antes = tudo();
    mensagens_.clear();
    fintaro::XTelaCopiaSeguranca::Mostrar();
    fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
    EXPECT_TRUE(mensagens_.empty()) << mensagens_[0].prompt;
    const auto ict = na_pasta(pasta_ / "Backups", ".ict");
    ASSERT_EQ(ict.size(), 1u);
    abrir();
    ConexaoDb->Execute("DELETE FROM tbl_contatos");
    bool ok = false;
    vb::set_command_line("\"" + ict[0].string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    ok = fintaro::FRestaurarCopiaSeguranca::Instancia()->RestaurarDb();
    EXPECT_TRUE(ok);
    EXPECT_EQ(tudo(), antes);
    ConexaoDb = nullptr;
}

TEST_F(Manutencao, TheOptionFollowsTheCheckBoxAndNeedsAnAdministrator) {
    abrir_base("fintaro_opcao");
    fs::path config = pasta_ / "Config.ini";
    fintaro::AdministradorWindows = true;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
    auto* opcao = dynamic_cast<pelisk::USCheckBox*>(tela->controls().find("txtMostrarOpcaoCopiaSegurancaFinalizar"));
    EXPECT_EQ(opcao->Value(), 0);  // a missing key reads as off
    for (const char* esperado : {"1", "0"}) {
        opcao->Value(opcao->Value() ? 0 : 1);
        tela->txtMostrarOpcaoCopiaSegurancaFinalizar_Click();
        EXPECT_EQ(vb::ini_read(config, "Configurações operacionais", "Mostrar opção de cópia de segurança ao finalizar"),
                  esperado);
    }
    tela->Unload();

    abrir_base("fintaro_opcao");
    vb::ini_write(config, "Configurações operacionais", "Mostrar opção de cópia de segurança ao finalizar", "1");
    fintaro::AdministradorWindows = false;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    tela = fintaro::XTelaCopiaSeguranca::Instancia();
    opcao = dynamic_cast<pelisk::USCheckBox*>(tela->controls().find("txtMostrarOpcaoCopiaSegurancaFinalizar"));
    EXPECT_FALSE(opcao->Enabled());
    EXPECT_EQ(opcao->Value(), 0);
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(mensagens_[0].prompt.find("pertence a outro usuário do sistema"), std::string::npos);
    EXPECT_EQ(mensagens_[0].prompt.find("Windows"), std::string::npos);
    EXPECT_EQ(vb::ini_read(config, "Configurações operacionais", "Mostrar opção de cópia de segurança ao finalizar"), "1");
}

// A second click on "Criar cópia de segurança", or the frame's close button, while the dump
// runs (the dump pumps messages between its blocks) starts nothing and closes nothing: the one
// backup ends whole, then the window unloads once.
TEST_F(Manutencao, ClicksAndClosingWhileTheBackupRunsWaitForIt) {
    abrir_base("fintaro_backup_duplo");
    preencher("Ana");
    fintaro::AdministradorWindows = true;
    fintaro::XTelaCopiaSeguranca::Mostrar();
    com::Ref<fintaro::XTelaCopiaSeguranca> tela(fintaro::XTelaCopiaSeguranca::Instancia());
    ASSERT_TRUE(tela);
    int vezes = 0;
    bool fechou = true;
    com::ScopedConnection c = tela->mySql()->Status.connect([&](const std::string&) {
        if (vezes++ != 0) return;
        tela->USBtn_Click(0);
        fechou = tela->Unload();
    });
    tela->USBtn_Click(0);
    EXPECT_FALSE(fechou) << "the window closed under the running backup";
    EXPECT_FALSE(fintaro::XTelaCopiaSeguranca::Instancia());  // unloaded once the backup ended
    EXPECT_FALSE(ConexaoDb);
    auto ict = na_pasta(pasta_ / "Backups", ".ict");
    ASSERT_EQ(ict.size(), 1u);
    std::vector<archive::Membro> membros;
    ASSERT_EQ(archive::listar(ict[0], membros), archive::Ok);
    EXPECT_EQ(membros.size(), 1u);
    EXPECT_TRUE(mensagens_.empty()) << mensagens_[0].prompt;
    EXPECT_TRUE(na_pasta(temporaria(), ".zip").empty());
}

// The exit's backup question answers Esc as its close box: the program ends without a copy,
// nothing written; Esc while a copy runs waits for it like the rest of the window.
TEST_F(Manutencao, EscClosesTheBackupQuestionExceptWhileTheBackupRuns) {
    abrir_base("fintaro_backup_esc");
    preencher("Ana");
    fintaro::AdministradorWindows = true;
    auto esc = [] {
        win::testing::key_down(win::VK_ESCAPE);
        win::testing::key_up(win::VK_ESCAPE);
        win::testing::pump();
    };
    fintaro::XTelaCopiaSeguranca::Mostrar();
    com::Ref<fintaro::XTelaCopiaSeguranca> tela(fintaro::XTelaCopiaSeguranca::Instancia());
    ASSERT_TRUE(tela);
    win::testing::pump();
    bool durante = false;
    com::ScopedConnection c = tela->mySql()->Status.connect([&](const std::string&) {
        if (durante) return;
        durante = true;
        esc();
        EXPECT_TRUE(tela->loaded()) << "Esc closed the window under the running backup";
    });
    tela->USBtn_Click(0);
    EXPECT_TRUE(durante);
    EXPECT_FALSE(tela->loaded());
    EXPECT_EQ(na_pasta(pasta_ / "Backups", ".ict").size(), 1u);

    abrir_base("fintaro_backup_esc");
    fintaro::XTelaCopiaSeguranca::Mostrar();
    com::Ref<fintaro::XTelaCopiaSeguranca> outra(fintaro::XTelaCopiaSeguranca::Instancia());
    ASSERT_TRUE(outra);
    win::SetActiveWindow(outra->hWnd());
    win::testing::pump();
    esc();
    EXPECT_FALSE(outra->loaded());
    EXPECT_FALSE(ConexaoDb);
    EXPECT_EQ(na_pasta(pasta_ / "Backups", ".ict").size(), 1u) << "Esc made a copy";
}

// "Abrir diretório de backups" where the desktop cannot open a folder (no xdg-open, or one that
// finds no program for folders): a box says why and where the folder is.
TEST_F(Manutencao, OpeningTheBackupsFolderWhereTheDesktopCannotSaysWhyAndWhereItIs) {
    abrir_base("fintaro_abrir_pasta");
    const std::string caminho = std::getenv("PATH") ? std::getenv("PATH") : "";
    const fs::path programas = pasta_ / "programas";
    fs::create_directories(programas);
    struct Caso {
        const char* oque;
        const char* script;  // the desktop's xdg-open; none when null
        const char* motivo;
    } casos[] = {
        {"no xdg-open", nullptr, "esta área de trabalho não tem o programa xdg-open, com que o sistema abre pastas e arquivos"},
        {"xdg-open without a program for folders", "#!/bin/sh\nexit 4\n",
         "não há nesta área de trabalho um programa que abra pastas, ou ele falhou"},
    };
    fintaro::AdministradorWindows = true;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        fs::remove(programas / "xdg-open");
        if (c.script) {
            std::ofstream(programas / "xdg-open") << c.script;
            fs::permissions(programas / "xdg-open", fs::perms::owner_all);
        }
        ::setenv("PATH", programas.c_str(), 1);
        mensagens_.clear();
        fintaro::XTelaCopiaSeguranca::Mostrar();
        auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        tela->USBtn_Click(1);
        ::setenv("PATH", caminho.c_str(), 1);
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_EQ(mensagens_[0].prompt, "Atenção: Não foi possível abrir o diretório de backups: " + std::string(c.motivo) +
                                            ".\r\n\r\nAs cópias de segurança ficam em:\r\n" + fintaro::PastaBackups());
        EXPECT_TRUE(fs::is_directory(fintaro::PastaBackups()));
        tela->Unload();
    }
}

class Restauracao : public Manutencao {
protected:
    // A row written into the books by hand before a backup and taken out after it (each of
    // `linha` and `desfaz` is statements between "; "), and what the restore's message names:
    // the row of a file it refuses as damaged, or the count the closing message tells.
    struct RegraDaCopia {
        const char* linha;
        const char* desfaz;
        const char* dito;
        bool recusada = false;
    };
    static void executar_varias(const std::string& texto) {
        for (std::size_t p = 0; p < texto.size();) {
            const std::size_t q = std::min(texto.find("; ", p), texto.size());
            ConexaoDb->Execute(texto.substr(p, q - p));
            p = q + 2;
        }
    }
    // The backup of `c.linha`'s books restored over books `mudar` changed after it: refused with
    // `c.dito` and the books as they were, or restored with them as the file held them
    // (`restaurada` checks more then). `livros` reads what is compared.
    void conferir_regra(const RegraDaCopia& c, const std::string& arquivo, const std::function<std::string()>& livros,
                        const std::function<void()>& mudar, const std::function<void()>& restaurada = {}) {
        SCOPED_TRACE(c.linha);
        executar_varias(c.linha);
        const std::string do_arquivo = livros();
        const fs::path ict = arquivo_de_backup(arquivo);
        executar_varias(c.desfaz);
        mudar();
        const std::string antes = livros();
        caixas_.clear();
        bool ok = !c.recusada;
        restaurar(ict, ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(c.dito), std::string::npos) << caixas_[0].texto;
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        if (c.recusada) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(caixas_[0].texto.starts_with("Erro: A cópia de segurança está danificada: ")) << caixas_[0].texto;
            EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
            EXPECT_EQ(livros(), antes);
            tela->BloquearBotoes(false);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_EQ(livros(), do_arquivo);
            if (restaurada) restaurada();
            executar_varias(c.desfaz);
        }
        tela->Unload();
    }

    fs::path zip_com(const std::string& nome, const std::vector<std::pair<std::string, std::string>>& membros) {
        fs::path p = pasta_ / nome;
        int ze = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &ze);
        for (const auto& [n, bytes] : membros) {
            guardados_.push_back(std::make_unique<std::string>(bytes));
            zip_file_add(z, n.c_str(), zip_source_buffer(z, guardados_.back()->data(), guardados_.back()->size(), 0),
                         ZIP_FL_ENC_UTF_8);
        }
        zip_close(z);
        return p;
    }
    // ConexaoDb on `base` of a server of the test's own, which it may kill; `reviver` starts
    // that server again first.
    static void abrir_em(ado::testing::PrivateServer& servidor, const std::string& base, bool reviver = false) {
        if (reviver) {
            servidor.server().Start();
            ASSERT_TRUE(servidor.server().WaitUntilReady(std::chrono::seconds(60)));
        }
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(servidor.connection_string(base));
        ConexaoDb = c;
    }
    // Books of 60,000 entries, each with its instalment, in ConexaoDb. Written a page at a
    // time: one transaction of all of them would itself grow ibdata1 by their undo, which a
    // restore would then find free to use.
    static void lancamentos_em_massa() {
        ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (5, 'Mercado')");
        constexpr int lancamentos = 60000, pagina = 2000;
        for (int de = 1; de <= lancamentos; de += pagina) {
            const std::string seq = "seq_" + std::to_string(de) + "_to_" + std::to_string(de + pagina - 1);
            ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT, C_OBSERVACOES) "
                               "SELECT seq, 1, 1, 5, CONCAT('Observação do lançamento ', seq) FROM " + seq);
            ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, "
                               "C_CONCLUIDO) SELECT seq, seq, '2024-05-01' + INTERVAL seq MOD 700 DAY, CONCAT('Parcela ', seq), "
                               "seq / 100, seq MOD 2 FROM " + seq);
        }
    }
    // The books of the tests that stop the server at the swap, in `base` of a server of the
    // test's own: an entry of 7, paid; their backup is returned.
    fs::path livros_da_troca(ado::testing::PrivateServer& servidor, const std::string& base) {
        servidor.fresh_database(base);
        abrir_em(servidor, base);
        fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
        preencher("Do arquivo");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA) VALUES (0, 1)");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 7, 1)");
        return arquivo_de_backup(base);
    }
    // Those books changed after their backup: another name, 5 more paid.
    static void mudar_livros_da_troca() {
        ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME = 'Atual'");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 5, 1)");
    }
    static std::string estado_da_troca() {
        return tudo() + linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP");
    }
    // The kept balances' triggers.
    static constexpr const char* gatilhos =
        "SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME LIKE "
        "'trg\\_saldos\\_%'";
    // The next start after a restore cut short: what it left goes (the databases named like
    // `restos`), and the check of the books makes the triggers and the kept balances
    // (`saldos`) again.
    static void proxima_partida(const std::string& com_gatilhos, const std::string& saldos, const std::string& restos) {
        fintaro::LimparRestauracaoInterrompida();
        fintaro::VerificarVersaoDb();
        EXPECT_EQ(linhas(gatilhos), com_gatilhos);
        EXPECT_EQ(linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA"), saldos);
        EXPECT_EQ(linhas("SHOW DATABASES LIKE '" + restos + "'"), "");
    }
    // An archive holding `texto` as its dump.
    fs::path ict_com(const std::string& nome, const std::string& texto) {
        return zip_com(nome + ".ict", {{nome + ".sql", texto}});
    }
    // A file of the first versions, in Windows-1252 as they wrote it: the header of a MySQL 5
    // server, each table's section (`estrutura` its CREATE TABLE statement, `valores` the rows of
    // its one INSERT), then `depois` and the footer.
    struct TabelaAntiga {
        std::string nome, estrutura, valores;
    };
    static std::string primeira_versao(const std::vector<TabelaAntiga>& tabelas, const std::string& depois = {}) {
        std::string texto =
            "--  Criado por: Fintaro\r\n--  Data/Hora: 14/03/2011 18:22:05\r\n--  Versão do MySql: 5.1.73-community\r\n"
            "--  Base de dados: fintaro\r\n--  Informações adicionais: Pelisk 2012 - Interface gráfica de objetos\r\n"
            "\r\nSET FOREIGN_KEY_CHECKS=0;\r\n\r\n";
        for (const TabelaAntiga& t : tabelas) {
            const std::string nome = "`" + t.nome + "`";
            texto += "--\r\n--  Exclui a tabela: " + nome + "\r\n--\r\n\r\nDROP TABLE IF EXISTS " + nome +
                     ";\r\n\r\n--\r\n--  Estrutura da tabela: " + nome + "\r\n--\r\n\r\n" + t.estrutura +
                     ";\r\n\r\n--\r\n--  Dados da tabela: " + nome + "\r\n--\r\n\r\nLOCK TABLES " + nome +
                     " WRITE;\r\nINSERT INTO " + nome + " VALUES \r\n" + t.valores +
                     ";\r\nCOMMIT;\r\nUNLOCK TABLES;\r\n\r\n";
        }
        return vb::to_cp1252(texto + depois + "\r\n--  Fim do arquivo: 14/03/2011 18:22:07\r\n");
    }
    // The books' tables as the first versions wrote them, with the rows given.
    static std::vector<TabelaAntiga> livros_antigos(const std::string& contatos, const std::string& financeiro,
                                                    const std::string& parcelas, const std::string& versoes = {}) {
        std::vector<TabelaAntiga> v = {
            {"tbl_contatos",
             "CREATE TABLE IF NOT EXISTS `tbl_contatos` (\r\n  `C_CODCON` int(11) NOT NULL AUTO_INCREMENT,\r\n"
             "  `C_NOME` varchar(150) NOT NULL DEFAULT '',\r\n  `C_OBSTELEFONE1` varchar(100) NOT NULL DEFAULT '',\r\n"
             "  PRIMARY KEY (`C_CODCON`)\r\n) ENGINE=MyISAM DEFAULT CHARSET=latin1",
             contatos},
            {"tbl_contas",
             "CREATE TABLE IF NOT EXISTS `tbl_contas` (\r\n  `C_CODCTA` int(11) NOT NULL AUTO_INCREMENT,\r\n"
             "  `C_NOME` varchar(100) NOT NULL DEFAULT '',\r\n  PRIMARY KEY (`C_CODCTA`)\r\n"
             ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
             "('1', 'Conta')"},
            {"tbl_financeiro",
             "CREATE TABLE IF NOT EXISTS `tbl_financeiro` (\r\n  `C_CODFIN` int(11) NOT NULL AUTO_INCREMENT,\r\n"
             "  `C_TIPO` int(11) NOT NULL DEFAULT '0',\r\n  `C_CODCTA` int(11) NOT NULL DEFAULT '0',\r\n"
             "  `C_OBSERVACOES` text,\r\n  PRIMARY KEY (`C_CODFIN`)\r\n) ENGINE=MyISAM DEFAULT CHARSET=latin1",
             financeiro},
            {"tbl_financeiro_comp",
             "CREATE TABLE IF NOT EXISTS `tbl_financeiro_comp` (\r\n  `C_CODFIN_COMP` int(11) NOT NULL AUTO_INCREMENT,\r\n"
             "  `C_CODFIN` int(11) NOT NULL DEFAULT '0',\r\n  `C_DATA` date DEFAULT NULL,\r\n"
             "  `C_VALOR` double NOT NULL DEFAULT '0',\r\n  `C_CONCLUIDO` tinyint(4) NOT NULL DEFAULT '0',\r\n"
             "  PRIMARY KEY (`C_CODFIN_COMP`)\r\n) ENGINE=InnoDB DEFAULT CHARSET=latin1",
             parcelas},
        };
        if (!versoes.empty())
            v.push_back({"tbl_versao",
                         "CREATE TABLE IF NOT EXISTS `tbl_versao` (\r\n  `C_VERSAO` varchar(20) NOT NULL DEFAULT ''\r\n"
                         ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
                         versoes});
        return v;
    }
    // The dump with its checksum made again, as one who knows how the sum is made would change
    // a file: what is tested is the rule after the sum.
    static std::string com_soma_refeita(std::string texto) {
        return pelisk::testing::dump_summed_again(std::move(texto));
    }
    std::vector<std::unique_ptr<std::string>> guardados_;
};

TEST_F(Restauracao, RestoreWindowStartsFromAMissingCommandLineFileWithDashes) {
    abrir_base("fintaro_rest_cmd");
    vb::set_command_line("\"" + (pasta_ / "sumiu.ict").string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
    EXPECT_EQ(dynamic_cast<pelisk::USTextBoxEx*>(tela->controls().find("txtLocal"))->Text(), "");
    EXPECT_EQ(dynamic_cast<vb::Label*>(tela->controls().find("lblDados", 1))->Caption(), "-");
    EXPECT_EQ(dynamic_cast<vb::Label*>(tela->controls().find("lblDados", 2))->Caption(), "-");
}

// The command line as the program makes it of its argument (wrapped in quotes when it holds a
// blank): a backup in a folder whose name has blanks, accents or double quotes is filled in.
TEST_F(Restauracao, RestoreWindowTakesACommandLineFileWhoseFolderHasQuotes) {
    abrir_base("fintaro_rest_aspas");
    const fs::path ict = arquivo_de_backup("aspas");
    for (const std::string pasta : {"Meus dados ção", "Meus \"dados\" d'x", "sem\"branco"}) {
        SCOPED_TRACE(pasta);
        const fs::path destino = pasta_ / pasta / "Cópia.ict";
        fs::create_directories(destino.parent_path());
        fs::copy_file(ict, destino, fs::copy_options::overwrite_existing);
        const std::string argumento = destino.string();
        vb::set_command_line(argumento.find(' ') == std::string::npos ? argumento : "\"" + argumento + "\"");
        fintaro::FRestaurarCopiaSeguranca::Mostrar();
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        EXPECT_EQ(dynamic_cast<pelisk::USTextBoxEx*>(tela->controls().find("txtLocal"))->Text(), argumento);
        EXPECT_NE(dynamic_cast<vb::Label*>(tela->controls().find("lblDados", 2))->Caption(), "-");
        tela->Unload();
    }
}

TEST_F(Restauracao, ArchivesThatCannotBeUnpackedChangeNothing) {
    abrir_base("fintaro_rest_ruim");
    preencher("Intacto");
    std::string antes = tudo();
    fs::path dump_bom = pasta_ / "bom.sql";
    ASSERT_TRUE(DespejarBase(dump_bom));
    std::string bom = vb::testing::read_file(dump_bom);
    std::ofstream(pasta_ / "texto.ict") << "não sou um zip";
    fs::path vazio = pasta_ / "vazio.ict";  // an archive without members
    std::ofstream(vazio, std::ios::binary) << std::string("PK\x05\x06", 4) << std::string(18, '\0');
    struct Caso {
        fs::path arquivo;
        std::string erro;
        bool temporaria_cheia = false;  // the temporary folder's disk has no room
    } casos[] = {
        {pasta_ / "texto.ict", "O arquivo não é um arquivo zip válido ou está corrompido"},
        {zip_com("fuga.ict", {{"../fora.sql", bom}}), "O arquivo compactado contém um nome de arquivo inválido"},
        {zip_com("absoluto.ict", {{"/tmp/abs.sql", bom}}), "O arquivo compactado contém um nome de arquivo inválido"},
        // The member that leaves the folder is not the one restored: the archive is refused all the same.
        {zip_com("fuga_antes.ict", {{"../fora.sql", bom}, {"bom.sql", bom}}),
         "O arquivo compactado contém um nome de arquivo inválido"},
        {vazio, ""},
        // The folder without room is named, not the archive's.
        {zip_com("cheia.ict", {{"bom.sql", bom}}),
         "Disco cheio: não há espaço livre para gravar o arquivo na pasta " + temporaria(), true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.arquivo.string());
        caixas_.clear();
        bool ok = true;
        {
            std::optional<DiscoCheio> cheio;
            if (c.temporaria_cheia) cheio.emplace(temporaria());
            restaurar(c.arquivo, ok);
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        if (c.erro.empty())
            EXPECT_EQ(caixas_[0].texto, "Erro: O Arq não foi descompactado corretamente. Por favor entre em contato com o suporte técnico.");
        else
            EXPECT_EQ(caixas_[0].texto, "Erro: " + c.erro + ".\r\n\r\nEste erro ocorreu ao extrair o Arq: " + c.arquivo.string());
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    EXPECT_EQ(tudo(), antes);
    EXPECT_FALSE(fs::exists(pasta_ / "fora.sql"));
    EXPECT_FALSE(fs::exists("/tmp/abs.sql") && vb::testing::read_file("/tmp/abs.sql") == bom);
    EXPECT_TRUE(na_pasta(temporaria()).empty());
}

// The dump's member may have any bare name: the restore unpacks it under a name of its own, so a
// member named as a file the restore writes beside it (its protective copy) or longer than a file
// name may be restores as its contents say.
TEST_F(Restauracao, AMemberOfAnyBareNameRestores) {
    abrir_base("fintaro_rest_nomes");
    preencher("Do arquivo");
    const std::string do_arquivo = tudo();
    fs::path dump = pasta_ / "bom.sql";
    ASSERT_TRUE(DespejarBase(dump));
    const std::string bom = vb::testing::read_file(dump);
    for (const std::string& nome : std::vector<std::string>{"protecao.ict", "protecao.sql", "copia.sql", std::string(250, 'a') + ".sql"}) {
        SCOPED_TRACE(nome.substr(0, 20));
        ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME = 'Atual'");
        caixas_.clear();
        bool ok = false;
        restaurar(zip_com("nome.ict", {{nome, bom}}), ok);
        EXPECT_TRUE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find("foi restaurada com sucesso"), std::string::npos) << caixas_[0].texto;
        EXPECT_EQ(tudo(), do_arquivo);
        EXPECT_TRUE(na_pasta(temporaria()).empty());
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) tela->Unload();
    }
}

TEST_F(Restauracao, TheLastMemberIsReplayedThenStructureEngineFlushAndOptimiseInOrder) {
    abrir_base("fintaro_rest_ordem");
    preencher("Primeiro");
    fs::path um = arquivo_de_backup("um");
    std::string esperado = tudo();
    fs::path dump_um = pasta_ / "um.sql";
    ASSERT_EQ(archive::extrair(um, "um.sql", dump_um), archive::Ok);
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Segundo'");
    fs::path dois = arquivo_de_backup("dois");
    fs::path dump_dois = pasta_ / "dois.sql";
    ASSERT_EQ(archive::extrair(dois, "dois.sql", dump_dois), archive::Ok);
    // Two members: the one listed last wins.
    fs::path ambos = zip_com("ambos.ict", {{"dois.sql", vb::testing::read_file(dump_dois)}, {"um.sql", vb::testing::read_file(dump_um)}});
    // The program's structure archive beside it.
    fs::create_directories(pasta_ / "Sql");
    const char* bin = std::getenv("PELISK_BINARY_DIR");
    ASSERT_TRUE(bin);
    fs::copy_file(fs::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db");

    bool ok = false;
    restaurar(ambos, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(tudo(), esperado);
    // The steps in order: unpacking, the rows (into the staging database), the protective
    // dump before the swap, the engine (the view SALDOCONTAS passed
    // over), the optimisation.
    const auto& log = fintaro::FRestaurarCopiaSeguranca::UltimoLog();
    auto pos = [&](const std::string& t) {
        auto it = std::find_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(t, 0) == 0; });
        return it - log.begin();
    };
    auto ultimo = [&](const std::string& t) {
        auto it = std::find_if(log.rbegin(), log.rend(), [&](const std::string& l) { return l.rfind(t, 0) == 0; });
        return log.rend() - it - 1;
    };
    EXPECT_EQ(log.front(), "Descompactando arquivo, por favor aguarde...");
    EXPECT_LT(pos("Restaurando cópia de segurança..."), pos("Cópia de segurança restaurada com sucesso."));
    // The structure is the program's own script, not an archive beside it: one unpacking only.
    EXPECT_EQ(ultimo("Descompactando arquivo"), 0);
    EXPECT_LT(ultimo("Cópia de segurança restaurada com sucesso."), pos("O backup de"));
    EXPECT_LT(pos("O backup de"), pos("Alterando tabela ("));
    EXPECT_LT(pos("Engine das tabelas alterado com sucesso."), pos("Otimizando tabela ("));
    EXPECT_EQ(log.back(), "Tabelas otimizadas com sucesso.");
    for (const auto& l : log) {
        std::string u = l;
        for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (u.rfind("ALTERANDO", 0) == 0 || u.rfind("OTIMIZANDO", 0) == 0) EXPECT_EQ(u.find("SALDOCONTAS"), std::string::npos) << l;
    }
    EXPECT_TRUE(na_pasta(temporaria()).empty());
}

TEST_F(Restauracao, AReplayThatFailsChangesNothingAndTheMessageSaysSo) {
    abrir_base("fintaro_rest_desfaz");
    preencher("Original");
    std::string antes = tudo();
    fs::path dump = pasta_ / "quebrado.sql";
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Do arquivo'");
    ASSERT_TRUE(DespejarBase(dump));
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Original' WHERE C_CODCON=1");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Outro \\'aspas\\'' WHERE C_CODCON=2");
    ASSERT_EQ(tudo(), antes);
    // A statement of the kinds a backup holds that the server refuses, after the tables were
    // dropped, made again and filled (its checksum made again).
    std::string texto = vb::testing::read_file(dump);
    auto fim = texto.rfind("--  Soma de verificação");
    ASSERT_NE(fim, std::string::npos);
    texto.insert(fim, "INSERT INTO `tbl_contatos` (`C_NAO_EXISTE`) VALUES ('1');\r\n\r\n");
    fs::path ict = ict_com("quebrado", com_soma_refeita(texto));

    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(tudo(), antes);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(caixas_[0].texto.rfind("Erro: Mensagem original de erro:", 0), 0u) << caixas_[0].texto;
    EXPECT_NE(caixas_[0].texto.find("C_NAO_EXISTE"), std::string::npos);
    EXPECT_TRUE(caixas_[0].texto.ends_with("\r\n\r\nA base de dados não foi alterada.")) << caixas_[0].texto;
    auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
    ASSERT_TRUE(tela);
    EXPECT_TRUE(na_pasta(temporaria()).empty());
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_desfaz\\_%'"), "");  // no staging left
}

// Files refused whole change nothing at all: no statement runs on the database, no copy of it
// is replayed over it.
TEST_F(Restauracao, RefusedFilesChangeNothing) {
    abrir_base("fintaro_rest_recusa");
    preencher("Intacto");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Mercado')");
    const std::string antes = tudo() + linhas("SELECT * FROM tbl_categorias") + linhas("SELECT * FROM tbl_tipos_contas");
    fs::path dump = pasta_ / "bom.sql";
    ASSERT_TRUE(DespejarBase(dump));
    const std::string bom = vb::testing::read_file(dump);
    fs::path segredo = pasta_ / "segredo.txt";
    std::ofstream(segredo) << "senha do banco\n";
    fs::permissions(segredo, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    const auto antes_da_soma = [&](const std::string& comando) {
        std::string t = bom;
        t.insert(t.find("--  Soma de verificação"), comando + "\r\n");
        return t;
    };
    std::string sem_fim = bom;
    sem_fim.erase(sem_fim.rfind("--  Fim do arquivo:"));
    struct Caso {
        const char* oque;
        fs::path arquivo;
        std::string erro;
    } casos[] = {
        {"without its footer", ict_com("sem_fim", sem_fim), "Número: 62\r\n"},
        {"another program's zip", zip_com("outro.ict", {{"LEIAME.txt", "Instruções do outro programa.\r\n"}}),
         "Número: 62\r\n"},
        {"a private file loaded into the categories",
         ict_com("infile", antes_da_soma("LOAD DATA LOCAL INFILE '" + segredo.string() +
                                         "' INTO TABLE `tbl_categorias` (`C_DESCRICAO`);")),
         "Número: 321\r\n"},
        {"a trigger on the amounts",
         ict_com("gatilho", antes_da_soma("CREATE TRIGGER dez BEFORE INSERT ON `tbl_financeiro_comp` FOR EACH ROW "
                                          "SET NEW.C_VALOR = NEW.C_VALOR * 10;")),
         "Número: 321\r\n"},
        {"a table that is not the program's", ict_com("alheia", antes_da_soma("CREATE TABLE IF NOT EXISTS `x` (`a` INT);")),
         "Número: 321\r\n"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        caixas_.clear();
        bool ok = true;
        restaurar(c.arquivo, ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_EQ(caixas_[0].texto.rfind("Erro: Mensagem original de erro:", 0), 0u) << caixas_[0].texto;
        EXPECT_NE(caixas_[0].texto.find(c.erro), std::string::npos) << caixas_[0].texto;
        const auto& log = fintaro::FRestaurarCopiaSeguranca::UltimoLog();
        for (const auto& l : log) {
            EXPECT_NE(l, "Restaurando cópia de segurança...");
            EXPECT_EQ(l.rfind("O backup de", 0), std::string::npos);
        }
        EXPECT_EQ(tudo() + linhas("SELECT * FROM tbl_categorias") + linhas("SELECT * FROM tbl_tipos_contas"), antes);
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    // The program's own triggers (those of the kept balances, of the changes' count, of the cards'
    // placing mark, of the entries' history and of the tags' links) and no other.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND "
                     "TRIGGER_NAME NOT LIKE 'trg\\_saldos\\_%' AND TRIGGER_NAME NOT LIKE 'trg\\_alteracao\\_%' AND "
                     "TRIGGER_NAME NOT LIKE 'trg\\_cartoes\\_%' AND TRIGGER_NAME NOT LIKE 'trg\\_historico\\_%' AND "
                     "TRIGGER_NAME NOT LIKE 'trg\\_etiquetas\\_%'"),
              "0|\n");
    EXPECT_TRUE(na_pasta(temporaria()).empty());
}

// Files made by one who read the restore's code: each is refused and changes nothing (a whole
// dump of the database is the same before and after), or it is restored as data and nothing
// else. Nothing of a file reaches the server as SQL.
TEST_F(Restauracao, CraftedFilesAreRefusedOrRestoredAsPlainData) {
    abrir_base("fintaro_rest_forjado");
    preencher("Intacto");
    ConexaoDb->Execute("INSERT INTO tbl_usuarios (C_NOME, C_LOGIN, C_SENHA) VALUES ('Ana', 'ana', 'hash-secreto')");
    const auto despejo = [&] {
        const fs::path p = pasta_ / "completo.sql";
        EXPECT_TRUE(DespejarBase(p));
        std::string out;
        std::istringstream in(vb::testing::read_file(p));
        for (std::string l; std::getline(in, l);)
            if (l.rfind("--  Data/Hora", 0) != 0 && l.rfind("--  Soma", 0) != 0 && l.rfind("--  Fim", 0) != 0) out += l + "\n";
        fs::remove(p);
        return out + linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_forjado%'");
    };
    const std::string antes = despejo();
    fs::path dump = pasta_ / "bom.sql";
    ASSERT_TRUE(DespejarBase(dump));
    // The crafted files carry their checksum made again: the sum is no lock.
    const std::string bom = vb::testing::read_file(dump), antigo = bom;
    // `texto` with `novo` put before the first `onde`.
    const auto antes_de = [](std::string texto, const std::string& onde, const std::string& novo) {
        const auto at = texto.find(onde);
        EXPECT_NE(at, std::string::npos) << onde;
        return com_soma_refeita(texto.insert(at, novo));
    };
    const auto trocado = [](std::string texto, const std::string& de, const std::string& para) {
        const auto at = texto.find(de);
        EXPECT_NE(at, std::string::npos) << de;
        return com_soma_refeita(texto.replace(at, de.size(), para));
    };
    // The end of the contacts' section and the start of the next table's, whichever it is.
    const std::string secao_contatos = [&] {
        const std::string fim = "UNLOCK TABLES;\r\n\r\n--\r\n--  Exclui a tabela: `";
        const auto at = bom.find(fim, bom.find("`tbl_contatos` WRITE"));
        return bom.substr(at, bom.find('`', at + fim.size()) + 1 - at);
    }();
    const std::string lider = "--  Soma de verificação (CRC-32): ";
    const std::string soma = bom.substr(bom.find(lider) + lider.size(), 8);
    std::string soma_minuscula = soma;
    for (char& c : soma_minuscula) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string rodape = bom.substr(bom.rfind("--  Fim do arquivo:"));
    struct Caso {
        const char* oque;
        std::string texto;
    } recusados[] = {
        {"a mode that ends texts elsewhere", antes_de(antigo, "SET FOREIGN_KEY_CHECKS", "SET SQL_MODE='NO_BACKSLASH_ESCAPES';\r\n")},
        {"ANSI quotes", antes_de(antigo, "SET FOREIGN_KEY_CHECKS", "SET SQL_MODE='ANSI_QUOTES';\r\n")},
        {"Oracle mode", antes_de(antigo, "SET FOREIGN_KEY_CHECKS", "SET SQL_MODE='ORACLE';\r\n")},
        {"a value that is an expression",
         antes_de(antigo, secao_contatos, "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`) VALUES (81, SLEEP(5));\r\n")},
        {"a value that is a subquery",
         antes_de(antigo, secao_contatos,
                  "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`) VALUES (81, (SELECT C_SENHA FROM tbl_usuarios));\r\n")},
        {"a comment hiding a row",
         antes_de(antigo, secao_contatos, "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`) VALUES (82, 'a') /*, (83, USER()) */;\r\n")},
        {"double quotes", antes_de(antigo, secao_contatos, "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`) VALUES (84, \"a\");\r\n")},
        {"a view in a table's place",
         antes_de(antigo, "\r\n--  Fim do arquivo:", "DROP TABLE IF EXISTS `tbl_contas`;\r\nCREATE VIEW tbl_contas AS SELECT 1 AS C_CODCTA;\r\n")},
        {"a table made from a query",
         trocado(antigo, "CREATE TABLE IF NOT EXISTS `tbl_versao` (", "CREATE TABLE IF NOT EXISTS `tbl_versao` SELECT 1 AS x; -- (")},
        {"the checksum taken out", trocado(bom, "--  Soma de verificação (CRC-32): " + soma + "\r\n", "")},
        {"the checksum in lower case", std::string(bom).replace(bom.find(lider) + lider.size(), 8, soma_minuscula)},
        {"the middle cut", com_soma_refeita(antigo.substr(0, antigo.find("INSERT INTO `tbl_contas`")) +
                                            antigo.substr(antigo.find("INSERT INTO `tbl_contatos`")))},
        {"a section without its start", trocado(antigo, "DROP TABLE IF EXISTS `tbl_contatos`;", "")},
        {"the footer alone", rodape},
        {"a footer line inside a text",
         antigo.substr(0, antigo.find("--  Fim do arquivo:")) +
             "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`) VALUES (85, '\r\n" + rodape},
    };
    int n = 0;
    for (const auto& c : recusados) {
        SCOPED_TRACE(c.oque);
        // A sum of digits alone reads the same in lower case: that file is the good one.
        if (c.texto == bom) continue;
        caixas_.clear();
        bool ok = true;
        restaurar(ict_com("forjado" + std::to_string(++n), c.texto), ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
        EXPECT_EQ(despejo(), antes);
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        tela->BloquearBotoes(false);
        tela->Unload();
    }

    // Restored, as data: a text that a server in another mode would end early is one text; the
    // options of a table's structure are not the program's and are not used.
    std::string dados = antes_de(antigo, secao_contatos,
                                 "INSERT INTO `tbl_contatos` (`C_CODCON`, `C_NOME`) VALUES "
                                 "(77,'x\\'), (78,(SELECT GROUP_CONCAT(C_SENHA) FROM tbl_usuarios)) #');\r\n");
    dados = trocado(dados, ") ENGINE=InnoDB", ") ENGINE=CSV DATA DIRECTORY='/tmp' COMMENT='x'");
    caixas_.clear();
    bool ok = false;
    restaurar(ict_com("dados", dados), ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT C_CODCON, C_NOME FROM tbl_contatos WHERE C_CODCON >= 77"),
              "77|x'), (78,(SELECT GROUP_CONCAT(C_SENHA) FROM tbl_usuarios)) #|\n");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND ENGINE <> 'InnoDB'"),
              "0|\n");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM information_schema.VIEWS WHERE TABLE_SCHEMA = DATABASE() AND "
                     "TABLE_NAME = 'SALDOCONTAS'"),
              "1|\n");
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_forjado\\_%'"), "");
}

// The program's account as the set-up made it: all on its database and on the two staging
// databases of fixed names, nothing else. A restore through it comes back whole and leaves
// no staging database.
TEST_F(Restauracao, TheProgramsAccountAsTheSetUpMadeItRestores) {
    const std::string cs = abrir_base("fintaro_rest_conta");
    preencher("Da cópia");
    const std::string copia = tudo();
    const fs::path ict = arquivo_de_backup("conta");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Depois'");
    auto& servidor = ado::testing::PrivateServer::shared();
    for (const char* host : {"127.0.0.1", "localhost"}) {
        const std::string conta = std::string("'fintaro_conta'@'") + host + "'";
        servidor.admin("DROP USER IF EXISTS " + conta);
        servidor.admin("CREATE USER " + conta + " IDENTIFIED BY 'senha-da-conta'");
        for (const char* base : {"fintaro_rest_conta", "fintaro\\_rest\\_conta\\_restauracao",
                                 "fintaro\\_rest\\_conta\\_anterior"})
            servidor.admin(std::string("GRANT ALL PRIVILEGES ON `") + base + "`.* TO " + conta);
    }
    std::string da_conta = cs;
    da_conta.replace(da_conta.find(";User="), da_conta.find(";Port=") - da_conta.find(";User="),
                     ";User=fintaro_conta;Pwd=senha-da-conta");
    vb::Ref<ado::Connection> c(new ado::Connection());
    c->CursorLocation = ado::adUseClient;
    c->Open(da_conta);
    ConexaoDb = c;
    bool ok = false;
    restaurar(ict, ok);
    EXPECT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(tudo(), copia);
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_conta\\_%'"), "");
}

TEST_F(Restauracao, ABackupOfANewerProgramIsRefusedAndChangesNothing) {
    abrir_base("fintaro_rest_nova");
    preencher("Atual");
    ConexaoDb->Execute("DELETE FROM tbl_versao");
    ConexaoDb->Execute("INSERT INTO tbl_versao (C_VERSAO) VALUES ('99999')");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Do futuro'");
    fs::path ict = arquivo_de_backup("nova");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO='" + fintaro::VersaoTexto() + "'");
    const std::string antes = tudo() + linhas("SELECT * FROM tbl_versao");
    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(caixas_[0].texto,
              "Erro: A cópia de segurança é de uma versão mais nova do Fintaro (versão da base de dados: 99.9.99). "
              "Atualize o aplicativo para restaurá-la.\r\n\r\nA base de dados não foi alterada.");
    EXPECT_EQ(tudo() + linhas("SELECT * FROM tbl_versao"), antes);
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_nova\\_%'"), "");
}

// A large restore that fails at its end gives the server back what it took: the rows went into
// the staging tables, which are dropped, and nothing of it stays in the server's shared
// system tablespace (ibdata1), which never shrinks. A fresh server of the test's own, its data
// folder made with the undo options the set-up gives the program's, so that its ibdata1 is
// only this test's. (Without the options ibdata1 grew from 12 to 76 MiB, by the server's step
// of 64 MiB, as soon as the staging tables' entries in its dictionary found it full of the undo
// of the books just written, not yet purged; the restore's rows, committed every 20,000, took
// no room there.)
TEST_F(Restauracao, ALargeRestoreThatFailsLeavesTheSystemTablespaceAsItWas) {
    std::string opcoes;
    for (const fintaro::OpcaoServidor& o : fintaro::OpcoesDesfazer) opcoes += std::string(o.chave) + "=" + o.valor + "\n";
    ado::testing::PrivateServer proprio(opcoes);
    proprio.fresh_database("fintaro_ibdata");
    abrir_em(proprio, "fintaro_ibdata");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    preencher("Do arquivo");
    lancamentos_em_massa();
    // Refused after every row is in: a backup of a newer program.
    ConexaoDb->Execute("DELETE FROM tbl_versao");
    ConexaoDb->Execute("INSERT INTO tbl_versao (C_VERSAO) VALUES ('99999')");
    fs::path ict = arquivo_de_backup("ibdata");
    ConexaoDb->Execute("UPDATE tbl_versao SET C_VERSAO='" + fintaro::VersaoTexto() + "'");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    const std::string antes = tudo();
    const fs::path ibdata = proprio.folder() / "data" / "ibdata1";
    const auto tamanho = [&] { return static_cast<std::int64_t>(fs::file_size(ibdata)); };
    const std::int64_t antes_bytes = tamanho();
    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("versão mais nova"), std::string::npos) << caixas_[0].texto;
    EXPECT_EQ(tudo(), antes);
    // The server's own bookkeeping may take a few extents.
    EXPECT_LE(tamanho() - antes_bytes, 4 << 20) << "ibdata1 " << antes_bytes << " -> " << tamanho();
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    ConexaoDb = nullptr;
}

// A data folder of an older version: no undo tablespaces of its own, and its system tablespace
// (ibdata1) full, as the tables a server of the first versions kept there and years of undo
// leave it. A large restore that is refused, at the checksum of its last page (before anything
// is written) or at the version check once every row is in, leaves the books as they were and
// grows ibdata1 by no more than the small step the program's start puts into such a folder's
// my.ini: the server's own step took 64 MB for the little the staging tables needed there and
// never gave them back.
TEST_F(Restauracao, ALargeRestoreThatFailsOnAnOlderFullDataFolderGrowsItsSystemTablespaceBySmallSteps) {
    // The my.ini of an older version, as the program's start leaves it.
    const fs::path programa = pasta_ / "versao_antiga";
    fs::create_directories(programa / "Servidor");
    { std::ofstream(programa / "Servidor" / "my.ini") << "[mysqld]\nport=3370\ninnodb_buffer_pool_size=46M\n"; }
    fintaro::PrepararMyIniPrivado(programa.string());
    const std::string passo = ado::read_server_option(programa / "Servidor" / "my.ini", "innodb_autoextend_increment");

    // The books of the backups, on the test's shared server: 60,000 entries and their instalments.
    abrir_base("fintaro_ibdata_antiga_copia");
    preencher("Do arquivo");
    lancamentos_em_massa();
    const fs::path com_danos = pasta_ / "danificada.sql";
    ASSERT_TRUE(DespejarBase(com_danos));
    std::string texto = vb::testing::read_file(com_danos);
    const std::size_t ultima = texto.rfind("Parcela 6");
    ASSERT_NE(ultima, std::string::npos);
    texto[ultima + 8] = '7';
    const fs::path danificada = ict_com("danificada", texto);
    ConexaoDb->Execute("DELETE FROM tbl_versao");
    ConexaoDb->Execute("INSERT INTO tbl_versao (C_VERSAO) VALUES ('99999')");
    const fs::path nova = arquivo_de_backup("nova");

    // The older folder: its system tablespace of a fixed size while the tables kept there fill it.
    ado::testing::PrivateServer proprio("innodb_data_file_path=ibdata1:32M\n");
    proprio.fresh_database("fintaro_antiga");
    abrir_em(proprio, "fintaro_antiga");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    preencher("Atual");
    ConexaoDb = nullptr;
    proprio.admin("SET GLOBAL innodb_file_per_table = 0");
    proprio.admin("CREATE TABLE fintaro_antiga.tbl_da_primeira_versao (C_COD INT AUTO_INCREMENT PRIMARY KEY, "
                  "C_DADOS MEDIUMBLOB) ENGINE=InnoDB");
    // One row a statement, each small enough to stay in its index page (two a page). A row
    // stored off the page is written in two steps, its record and then its pages: when the
    // second finds no room, taking the record back is a change of the tree that needs room
    // too, and when the server's background work took the last of it meanwhile (a loaded
    // machine) the server aborts ("[FATAL] InnoDB: Error (Out of disk space) in rollback") and
    // the link is lost. A row that fits its page is refused before any of it is written.
    // The rows that went in before the first one refused for want of room; -1 on any other end.
    const auto encher = [&] {
        for (int i = 0; i < 8000; ++i) {
            try {
                proprio.admin("INSERT INTO fintaro_antiga.tbl_da_primeira_versao (C_DADOS) VALUES (REPEAT('x', 7000))");
            } catch (const vb::Error& e) {
                if (e.description().find("is full") != std::string::npos) return i;
                ADD_FAILURE() << e.description();
                return -1;
            }
        }
        ADD_FAILURE() << "ibdata1 held 8,000 rows and was not full";
        return -1;
    };
    // Full for good: the undo of what was written before, purged later, would give back room
    // that holds what a restore needs there. So the server purges all of it, and the rows take
    // what it gave back, until a row finds no room right after a purge.
    int entraram = -1;
    for (int volta = 0; volta < 5 && entraram != 0; ++volta) {
        proprio.admin("SET GLOBAL innodb_max_purge_lag_wait = 0");
        entraram = encher();
        ASSERT_GE(entraram, 0);
    }
    ASSERT_EQ(entraram, 0) << "the purges kept giving room back";
    // Started again as the program's server: the file grows when it must, by the step of my.ini.
    {
        std::ofstream cnf(proprio.folder() / "my.cnf", std::ios::app);
        cnf << "innodb_data_file_path=ibdata1:32M:autoextend\n";
        if (!passo.empty()) cnf << "innodb_autoextend_increment=" << passo << "\n";
    }
    proprio.server().Stop(std::chrono::seconds(60));
    abrir_em(proprio, "fintaro_antiga", true);
    const fs::path ibdata = proprio.folder() / "data" / "ibdata1";
    const auto tamanho = [&] { return static_cast<std::int64_t>(fs::file_size(ibdata)); };

    struct Caso {
        const char* nome;
        fs::path arquivo;
        const char* mensagem;
    };
    // Both take the staging tables' room in ibdata1 (made before the file is read): the first
    // finds it full (the server's own step grew it from 32 to 96 MB), the second finds the room
    // the first gave back.
    for (const Caso& caso : {Caso{"a newer program's, refused once every row is in", nova, "versão mais nova"},
                             Caso{"the last page damaged", danificada, "danificado"}}) {
        SCOPED_TRACE(caso.nome);
        caixas_.clear();
        const std::string antes = tudo() + linhas("SELECT * FROM tbl_versao");
        const std::int64_t antes_bytes = tamanho();
        bool ok = true;
        restaurar(caso.arquivo, ok);
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
            tela->BloquearBotoes(false);
            tela->Unload();
        }
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(caso.mensagem), std::string::npos) << caixas_[0].texto;
        EXPECT_EQ(tudo() + linhas("SELECT * FROM tbl_versao"), antes);
        EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_antiga\\_%'"), "");
        // A step or two of the program's 4 MB.
        EXPECT_LE(tamanho() - antes_bytes, 8 << 20) << "ibdata1 " << antes_bytes << " -> " << tamanho();
    }
    ConexaoDb = nullptr;
}

// A backup made of double amounts restores with every cent, in the exact columns of today.
TEST_F(Restauracao, ABackupWithDoubleAmountsRestoresIntoExactCents) {
    abrir_base("fintaro_rest_dupla");
    ConexaoDb->Execute("ALTER TABLE tbl_contas MODIFY C_LIMITE DOUBLE NOT NULL DEFAULT 0");
    ConexaoDb->Execute("ALTER TABLE tbl_financeiro_comp MODIFY C_VALOR DOUBLE NOT NULL DEFAULT 0");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 0.1 + 0.2)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1), (2, 1, 1), (3, 1, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 100.3, 1), "
                       "(2, 50.1, 1), (3, 50.2, 1)");
    const fs::path dump = pasta_ / "dupla.sql";
    ASSERT_TRUE(DespejarBase(dump));
    const std::string texto = vb::testing::read_file(dump);
    ASSERT_NE(texto.find("`C_VALOR` double"), std::string::npos);
    fs::path ict = ict_com("dupla", texto);
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                     "COLUMN_NAME IN ('C_LIMITE', 'C_VALOR') AND TABLE_NAME IN ('tbl_contas', 'tbl_financeiro_comp') "
                     "ORDER BY TABLE_NAME"),
              "decimal(14,2)|\ndecimal(14,2)|\n");
    EXPECT_EQ(linhas("SELECT CAST(C_VALOR AS CHAR) FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"),
              "100.30|\n50.10|\n50.20|\n");
    EXPECT_EQ(linhas("SELECT CAST(C_LIMITE AS CHAR), CAST(C_SALDO AS CHAR) FROM SALDOCONTAS"), "0.30|0.00|\n");
}

// The kept balances after a restore are the full sum of the rows restored, whatever the file
// held of them: a backup of this version (its table of balances in it, here with figures
// changed in the file), one of an earlier version (no such table), and the triggers keep
// them on the restored tables afterwards.
TEST_F(Restauracao, TheBalancesOfARestoreAreTheFullSumOfItsRowsAndKeptAfterwards) {
    abrir_base("fintaro_rest_saldos");
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Banco', 100), (2, 'Caixa', 0), "
                       "(3, 'Cartão', 50)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (1, 0, 1, NULL), "
                       "(2, 1, 1, NULL), (3, 2, 1, 2), (4, 1, 3, NULL)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                       "(1, '2024-01-01', 500.10, 1), (2, '2024-01-02', 20.05, 1), (2, '2024-02-02', 7, 0), "
                       "(3, '2024-01-03', 30, 1), (4, '2024-01-04', 0.99, 1)");
    const std::string saldos =
        "SELECT C_CODCTA, CAST(C_SALDO AS CHAR), CAST(C_TOTAL AS CHAR) FROM SALDOCONTAS ORDER BY C_CODCTA";
    const std::string do_arquivo = "1|450.05|550.05|\n2|30.00|30.00|\n3|-0.99|49.01|\n";
    ASSERT_EQ(linhas(saldos), do_arquivo);
    const fs::path dump = pasta_ / "saldos.sql";
    ASSERT_TRUE(DespejarBase(dump));
    std::string texto = vb::testing::read_file(dump);
    // This version's file holds the kept figures; they are not taken from it.
    const std::string linha_do_banco = "('1', '450.05')";
    ASSERT_NE(texto.find(linha_do_banco), std::string::npos);
    texto.replace(texto.find(linha_do_banco), linha_do_banco.size(), "('1', '999999.99')");
    // An earlier version's file: no section of kept figures.
    std::string anterior = vb::testing::read_file(dump);
    const std::size_t titulo = anterior.find("--  Exclui a tabela: `tbl_saldos_contas`");
    ASSERT_NE(titulo, std::string::npos);
    const std::size_t inicio = anterior.rfind("--", titulo - 1);
    const std::string fim = "UNLOCK TABLES;\r\n";
    anterior.erase(inicio, anterior.find(fim, titulo) + fim.size() - inicio);
    ASSERT_EQ(anterior.find("`tbl_saldos_contas` WRITE"), std::string::npos);

    const std::pair<const char*, std::string> arquivos[] = {{"this version's", texto}, {"an earlier version's", anterior}};
    for (const auto& [oque, conteudo] : arquivos) {
        SCOPED_TRACE(oque);
        // The books change after the backup: the restore gives the file's rows back.
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES "
                           "(1, '2024-03-01', 1000, 1)");
        ConexaoDb->Execute("UPDATE tbl_saldos_contas SET C_SALDO = -1 WHERE C_CODCTA = 3");
        bool ok = false;
        caixas_.clear();
        // Once the protective copy is made, the staging tables are the ones the swap takes.
        std::string marcas_no_preparo;
        fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
            if (!marcas_no_preparo.empty() || f.Log().back().rfind("O backup de", 0) != 0) return;
            ado::Connection outra;
            outra.Open(ado::testing::PrivateServer::shared().connection_string("fintaro_rest_saldos"));
            auto rs = outra.Execute(
                "SELECT TABLE_SCHEMA FROM information_schema.TABLES WHERE TABLE_NAME = 'tbl_saldos_contas' AND "
                "TABLE_SCHEMA LIKE 'fintaro\\_rest\\_saldos\\_%'");
            for (; !rs->EOF_(); rs->MoveNext())
                marcas_no_preparo += outra.Execute("SELECT COUNT(*) FROM `" + rs->Fields(0).Value().to_string() +
                                                   "`.tbl_saldos_contas WHERE C_CODCTA = -2147483648")
                                         ->Fields(0)
                                         .Value()
                                         .to_string() +
                                     "|\n";
        };
        restaurar(ict_com(std::string("saldos_") + (oque[0] == 't' ? "atual" : "anterior"), com_soma_refeita(conteudo)), ok);
        fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
        ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
        EXPECT_EQ(linhas(saldos), do_arquivo);
        EXPECT_EQ(linhas(gatilhos), "23|\n");
        // The balances went in marked to be made again, and the last rebuild took the mark.
        EXPECT_EQ(marcas_no_preparo, "1|\n");
        EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_saldos_contas WHERE C_CODCTA < 0"), "0|\n");
        // The restored tables keep their balances.
        ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN = 2 AND C_CONCLUIDO = 0");
        EXPECT_EQ(linhas(saldos), "1|443.05|543.05|\n2|30.00|30.00|\n3|-0.99|49.01|\n");
        ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 0 WHERE C_VALOR = 7");
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) tela->Unload();
    }
}

// The program's structure runs on the restored tables (its script has LF line ends, which the
// replay once read as one comment), and every table of the program comes from the backup
// or the structure, never from the database being replaced.
TEST_F(Restauracao, TheStructureRunsOnTheRestoredTablesAndNoCurrentTableStays) {
    abrir_base("fintaro_rest_estrutura");
    preencher("Do arquivo");
    ConexaoDb->Execute("DELETE FROM tbl_bancos");
    // A backup of an older database, made before a table was added (the report settings were
    // this test's table once; every backup of the current format holds them now, and one
    // without them is refused as cut).
    ConexaoDb->Execute("DROP TABLE tbl_feriados");
    fs::path ict = arquivo_de_backup("estrutura");
    const std::string esperado = tudo();
    ConexaoDb->Execute("CREATE TABLE tbl_feriados (C_CODFER INT, C_NOME VARCHAR(255))");
    ConexaoDb->Execute("INSERT INTO tbl_feriados VALUES (1, 'de agora')");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Agora'");
    fs::create_directories(pasta_ / "Sql");
    const char* bin = std::getenv("PELISK_BINARY_DIR");
    ASSERT_TRUE(bin);
    fs::copy_file(fs::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db");
    // Every table comes in by one RENAME TABLE, which the server makes whole or not at all.
    const auto renomeacoes = [] {
        return ConexaoDb->Execute("SHOW SESSION STATUS LIKE 'Com_rename_table'")->Fields(1).Value().to_int32();
    };
    const int renomeacoes_antes = renomeacoes();

    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(renomeacoes() - renomeacoes_antes, 1);
    EXPECT_EQ(tudo(), esperado);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_bancos"), "27|\n");  // the structure's banks
    // The table the backup lacked is the structure's, empty, with its own columns.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_feriados"), "0|\n");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                     "TABLE_NAME = 'tbl_feriados' AND COLUMN_NAME = 'C_ANO'"),
              "1|\n");
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_estrutura\\_%'"), "");
}

// The recurring bills and the user's holidays go into the backup and come back whole; a backup
// of a version before them restores with them empty.
class RestauracaoRecorrencias : public Restauracao {
protected:
    void preparar(const std::string& base) {
        abrir_base(base);
        preencher("Do arquivo");
        fs::create_directories(pasta_ / "Sql");
        const char* bin = std::getenv("PELISK_BINARY_DIR");
        ASSERT_TRUE(bin);
        fs::copy_file(fs::path(bin) / "fintaro" / "Sql" / "Structure.db", pasta_ / "Sql" / "Structure.db");
    }
    static void encher() {
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1), (2, 1, 1)");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CODIGO_BARRAS, C_BOLETO_VEZ) "
                           "VALUES (1, '2026-12-21', 1234.56, '00191166700001234560000002222333344445555660', 1), (2, "
                           "'2027-01-25', 1234.56, NULL, 0)");
        ConexaoDb->Execute("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_HISTORICO, C_VALOR, C_INICIO, C_FIM, "
                           "C_QUANTIDADE, C_PERIODO, C_DIA_DA_SEMANA, C_LEMBRETE, C_VALOR_VARIAVEL, C_PAUSADA, C_PAGAS_ATE, "
                           "C_HORIZONTE, C_DEBITO_AUTOMATICO, C_DEBITO_DESDE) VALUES (7, 1, 'Aluguel ção', 1234.56, '2026-12-21', "
                           "2, 3, 3, 1, 15, 1, 1, '2026-12-16', 36, 1, '2026-12-18')");
        // The third occurrence deleted by the person keeps its name without an entry; the second
        // was postponed, the fourth skipped before it was made.
        ConexaoDb->Execute("INSERT INTO tbl_recorrencias_ocorrencias VALUES (7, 1, 1), (7, 2, 2), (7, 3, NULL), (7, 4, NULL)");
        ConexaoDb->Execute("INSERT INTO tbl_recorrencias_excecoes VALUES (7, 2, 2, '2027-01-25'), (7, 4, 1, NULL)");
        ConexaoDb->Execute("INSERT INTO tbl_feriados (C_ANO, C_MES, C_DIA, C_NOME) VALUES (0, 1, 25, 'Aniversário'), "
                           "(2026, 12, 24, 'Véspera')");
    }
    static std::string recorrentes() {
        return linhas("SELECT * FROM tbl_recorrencias ORDER BY C_CODREC") +
               linhas("SELECT * FROM tbl_recorrencias_ocorrencias ORDER BY C_CODREC, C_NUMERO") +
               linhas("SELECT * FROM tbl_recorrencias_excecoes ORDER BY C_CODREC, C_NUMERO") +
               linhas("SELECT * FROM tbl_feriados ORDER BY C_CODFER") +
               linhas("SELECT C_CODFIN_COMP, C_CODIGO_BARRAS, C_BOLETO_VEZ FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP");
    }
    static constexpr const char* Tabelas[] = {"tbl_recorrencias", "tbl_recorrencias_ocorrencias", "tbl_recorrencias_excecoes",
                                              "tbl_feriados"};
};

TEST_F(RestauracaoRecorrencias, RecurringBillsAndHolidaysComeBackWhole) {
    preparar("fintaro_rest_recorrencias");
    encher();
    const std::string esperado = recorrentes();
    ASSERT_NE(esperado.find("Aniversário"), std::string::npos);
    ASSERT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias WHERE C_DEBITO_DESDE = '2026-12-18'"), "1|\n")
        << "the day the automatic debit counts from is among the rows compared";
    fs::path ict = arquivo_de_backup("recorrencias");
    ConexaoDb->Execute("DELETE FROM tbl_feriados");
    ConexaoDb->Execute("UPDATE tbl_recorrencias SET C_VALOR = 1");
    ConexaoDb->Execute("DELETE FROM tbl_recorrencias_ocorrencias WHERE C_NUMERO = 3");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(recorrentes(), esperado);
}

// The entries' history goes with the backup and comes back as it was: the changes made after
// the backup are gone with them, and the restore itself (rows put in, not changed) is no change
// of entries and adds none. A row of a column the history does not keep is a damaged file's.
TEST_F(RestauracaoRecorrencias, TheEntriesHistoryComesBackWholeAndTheRestoreAddsNone) {
    preparar("fintaro_rest_historico");
    encher();
    fintaro::IdentificarSessao(*ConexaoDb, "Ana", "PC-SALA");
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 99.90, C_CONCLUIDO = 1 WHERE C_CODFIN = 1");
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_CODIGO_BARRAS = NULL WHERE C_CODFIN = 1");
    // The parts' changes, as the entry form's save and a merge of categories keep them: a part's
    // category and amount, a part added.
    const std::string codcomp = linhas("SELECT MIN(C_CODFIN_COMP) FROM tbl_financeiro_comp WHERE C_CODFIN = 1");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, "
                       "C_COMPUTADOR, C_DATA) VALUES (1, " + codcomp.substr(0, codcomp.find('|')) +
                       ", 'C_PARTE:1:C_CODCAT', '3', '4', 'Ana', 'PC-SALA', NOW()), (1, " + codcomp.substr(0, codcomp.find('|')) +
                       ", 'C_PARTE:2:C_VALOR', '10.00', '12.50', 'Ana', 'PC-SALA', NOW()), (1, " +
                       codcomp.substr(0, codcomp.find('|')) + ", 'C_PARTE:3', NULL, '4|7.40', 'Ana', 'PC-SALA', NOW())");
    const std::string historico =
        "SELECT C_CODHIS, IFNULL(C_CODFIN_COMP, 'NULL'), C_CAMPO, IFNULL(C_ANTES, 'NULL'), IFNULL(C_DEPOIS, 'NULL'), "
        "C_USUARIO, C_COMPUTADOR, C_DATA FROM tbl_financeiro_historico ORDER BY C_CODHIS";
    const std::string esperado = linhas(historico);
    ASSERT_NE(esperado.find("C_CODIGO_BARRAS|00191166700001234560000002222333344445555660|NULL|Ana|PC-SALA"),
              std::string::npos)
        << esperado;
    ASSERT_NE(esperado.find("C_PARTE:3|NULL|4|7.40|Ana|PC-SALA"), std::string::npos) << esperado;
    fs::path ict = arquivo_de_backup("historico");
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 5 WHERE C_CODFIN = 2");
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_historico WHERE C_CAMPO = 'C_VALOR'");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas(historico), esperado);
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }

    // A damaged file: its history names a column the undo would write and the history keeps not.
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, "
                       "C_DATA) VALUES (1, 1, 'C_BOLETO_VEZ', '0', '1', NOW())");
    fs::path danificada = arquivo_de_backup("historico_danificado");
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_historico WHERE C_CAMPO = 'C_BOLETO_VEZ'");
    caixas_.clear();
    ok = true;
    restaurar(danificada, ok);
    EXPECT_FALSE(ok);
    ASSERT_FALSE(caixas_.empty());
    EXPECT_NE(caixas_[0].texto.find("tbl_financeiro_historico"), std::string::npos) << caixas_[0].texto;
    EXPECT_EQ(linhas(historico), esperado);
}

// A backup of the version before the boleto's columns, the series' frequencies and the
// skipped and postponed occurrences restores with their defaults: monthly-or-yearly series of a
// week's notice, nothing paused, skipped or postponed, rows of no boleto.
TEST_F(RestauracaoRecorrencias, ABackupOfTheVersionBeforeTheNewColumnsRestoresWithTheirDefaults) {
    preparar("fintaro_rest_sem_colunas");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 1, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR) VALUES (1, '2026-12-21', 10)");
    ConexaoDb->Execute("INSERT INTO tbl_recorrencias (C_CODREC, C_CODCTA, C_HISTORICO, C_VALOR, C_INICIO) VALUES (7, 1, "
                       "'Aluguel', 10, '2026-12-21')");
    ConexaoDb->Execute("DROP TABLE tbl_recorrencias_excecoes");
    ConexaoDb->Execute("ALTER TABLE tbl_financeiro_comp DROP INDEX ux_financeiro_comp_boleto, DROP COLUMN C_CODIGO_BARRAS, "
                       "DROP COLUMN C_BOLETO_VEZ");
    ConexaoDb->Execute("ALTER TABLE tbl_recorrencias DROP COLUMN C_CODCTA_DEST, DROP COLUMN C_DIA_DA_SEMANA, DROP COLUMN "
                       "C_PAUSADA, DROP COLUMN C_VALOR_VARIAVEL, DROP COLUMN C_LEMBRETE, DROP COLUMN C_PAGAS_ATE, DROP "
                       "COLUMN C_HORIZONTE, DROP COLUMN C_DEBITO_AUTOMATICO, DROP COLUMN C_DEBITO_DESDE");
    fs::path antigo = arquivo_de_backup("antes_das_colunas");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    ConexaoDb->Execute("DELETE FROM tbl_recorrencias");
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT C_CODREC, C_CODCTA_DEST, C_DIA_DA_SEMANA, C_PAUSADA, C_VALOR_VARIAVEL, C_LEMBRETE, C_PAGAS_ATE, "
                     "C_HORIZONTE, C_DEBITO_AUTOMATICO, C_DEBITO_DESDE FROM tbl_recorrencias"),
              "7|NULL|-1|0|0|7|NULL|12|0|NULL|\n");
    EXPECT_EQ(linhas("SELECT C_CODIGO_BARRAS, C_BOLETO_VEZ FROM tbl_financeiro_comp"), "NULL|0|\n");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_recorrencias_excecoes"), "0|\n");
}

TEST_F(RestauracaoRecorrencias, ABackupOfTheVersionBeforeThemRestoresThemEmpty) {
    preparar("fintaro_rest_sem_recorrencias");
    for (const char* t : Tabelas) ConexaoDb->Execute(std::string("DROP TABLE ") + t);
    fs::path antigo = arquivo_de_backup("antes_das_recorrencias");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    encher();
    bool ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    for (const char* t : Tabelas) EXPECT_EQ(linhas(std::string("SELECT COUNT(*) FROM ") + t), "0|\n") << t;
    // Their keys are the structure's: an occurrence's name is made once.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                     "TABLE_NAME = 'tbl_recorrencias_ocorrencias' AND INDEX_NAME = 'PRIMARY'"),
              "2|\n");
}

// Each row here is written into the books by hand, then backed up by the program. What no
// program writes (a series' rule outside its form's choices, a first date no series starts on,
// an occurrence of no series or of an entry that is not there or that another occurrence
// holds, a holiday on a day the month has not, two of one name) makes the file damaged:
// refused with its table and row named, and the books stay as they were. A series whose
// account is gone (deleted once no entry used it) restores as data, counted.
TEST_F(RestauracaoRecorrencias, ABackupWithARecurringRowBreakingTheRulesIsRefusedAsDamaged) {
    preparar("fintaro_rest_recorrencias_regras");
    encher();
    ConexaoDb->Execute("SET SESSION sql_mode = ''");
    const RegraDaCopia casos[] = {
        {"UPDATE tbl_recorrencias SET C_TIPO = 3", "UPDATE tbl_recorrencias SET C_TIPO = 1",
         "na tabela tbl_recorrencias, a linha de C_CODREC 7 tem o tipo C_TIPO 3, que o programa não usa.", true},
        {"UPDATE tbl_recorrencias SET C_PERIODO = 4", "UPDATE tbl_recorrencias SET C_PERIODO = 0",
         "a linha de C_CODREC 7 tem a periodicidade C_PERIODO 4, que o programa não usa.", true},
        // A transfer's destination is another account of the person's; income and expenses have none.
        {"UPDATE tbl_recorrencias SET C_TIPO = 2", "UPDATE tbl_recorrencias SET C_TIPO = 1",
         "a linha de C_CODREC 7 tem a conta de destino C_CODCTA_DEST NULL, que o programa não usa.", true},
        {"UPDATE tbl_recorrencias SET C_DIA_DA_SEMANA = 7", "UPDATE tbl_recorrencias SET C_DIA_DA_SEMANA = -1",
         "tem o dia da semana C_DIA_DA_SEMANA 7,", true},
        {"UPDATE tbl_recorrencias SET C_LEMBRETE = 91", "UPDATE tbl_recorrencias SET C_LEMBRETE = 7",
         "tem os dias de aviso C_LEMBRETE 91,", true},
        {"UPDATE tbl_recorrencias_excecoes SET C_ACAO = 3", "UPDATE tbl_recorrencias_excecoes SET C_ACAO = 2",
         "na tabela tbl_recorrencias_excecoes, a linha de C_CODREC 7 e C_NUMERO 2 tem a ação C_ACAO 3,", true},
        {"UPDATE tbl_recorrencias_excecoes SET C_DATA = NULL", "UPDATE tbl_recorrencias_excecoes SET C_DATA = '2027-01-25'",
         "a linha de C_CODREC 7 e C_NUMERO 2 tem a data C_DATA NULL,", true},
        {"UPDATE tbl_financeiro_comp SET C_CODIGO_BARRAS = '1234' WHERE C_CODFIN = 2",
         "UPDATE tbl_financeiro_comp SET C_CODIGO_BARRAS = NULL WHERE C_CODFIN = 2",
         "na tabela tbl_financeiro_comp, a linha de C_CODFIN_COMP 2 tem o código de barras C_CODIGO_BARRAS 1234,", true},
        {"UPDATE tbl_financeiro_comp SET C_BOLETO_VEZ = -1 WHERE C_CODFIN = 2",
         "UPDATE tbl_financeiro_comp SET C_BOLETO_VEZ = 0 WHERE C_CODFIN = 2", "tem a vez do boleto C_BOLETO_VEZ -1,", true},
        {"UPDATE tbl_recorrencias SET C_INTERVALO = 0", "UPDATE tbl_recorrencias SET C_INTERVALO = 1",
         "a linha de C_CODREC 7 tem o intervalo C_INTERVALO 0,", true},
        {"UPDATE tbl_recorrencias SET C_ULTIMO_DIA_UTIL = 5", "UPDATE tbl_recorrencias SET C_ULTIMO_DIA_UTIL = 0",
         "tem o último dia útil C_ULTIMO_DIA_UTIL 5,", true},
        {"UPDATE tbl_recorrencias SET C_DIA_DO_MES = 32", "UPDATE tbl_recorrencias SET C_DIA_DO_MES = 0",
         "tem o dia do mês C_DIA_DO_MES 32,", true},
        {"UPDATE tbl_recorrencias SET C_AJUSTE = -1", "UPDATE tbl_recorrencias SET C_AJUSTE = 1",
         "tem o ajuste de dia útil C_AJUSTE -1,", true},
        {"UPDATE tbl_recorrencias SET C_FIM = 9", "UPDATE tbl_recorrencias SET C_FIM = 2", "tem o fim C_FIM 9,", true},
        {"UPDATE tbl_recorrencias SET C_QUANTIDADE = 100000", "UPDATE tbl_recorrencias SET C_QUANTIDADE = 3",
         "tem a quantidade C_QUANTIDADE 100000,", true},
        {"UPDATE tbl_recorrencias SET C_VALOR = 0", "UPDATE tbl_recorrencias SET C_VALOR = 1234.56",
         "tem o valor C_VALOR 0.00, que o programa não usa.", true},
        {"UPDATE tbl_recorrencias SET C_INICIO = '0001-01-01'", "UPDATE tbl_recorrencias SET C_INICIO = '2026-12-21'",
         "tem a primeira data C_INICIO 0001-01-01, que o programa não usa.", true},
        {"UPDATE tbl_recorrencias SET C_INICIO = '2026-12-00'", "UPDATE tbl_recorrencias SET C_INICIO = '2026-12-21'",
         "tem a primeira data C_INICIO 2026-12-00, que o programa não usa.", true},
        {"UPDATE tbl_recorrencias SET C_FIM = 1, C_ATE = NULL", "UPDATE tbl_recorrencias SET C_FIM = 2",
         "tem a data final C_ATE NULL, que o programa não usa.", true},
        {"UPDATE tbl_recorrencias SET C_FIM = 1, C_ATE = '2026-01-01'", "UPDATE tbl_recorrencias SET C_FIM = 2, C_ATE = NULL",
         "tem a data final C_ATE 2026-01-01, que o programa não usa.", true},
        {"INSERT INTO tbl_recorrencias_ocorrencias VALUES (7, 0, NULL)",
         "DELETE FROM tbl_recorrencias_ocorrencias WHERE C_NUMERO = 0",
         "na tabela tbl_recorrencias_ocorrencias, a linha de C_CODREC 7 e C_NUMERO 0 tem o número C_NUMERO 0, que o "
         "programa não usa.", true},
        {"INSERT INTO tbl_recorrencias_ocorrencias VALUES (8, 1, NULL)",
         "DELETE FROM tbl_recorrencias_ocorrencias WHERE C_CODREC = 8",
         "a linha de C_CODREC 8 e C_NUMERO 1 é da recorrência C_CODREC 8, que não existe.", true},
        {"UPDATE tbl_recorrencias_ocorrencias SET C_CODFIN = 99 WHERE C_NUMERO = 3",
         "UPDATE tbl_recorrencias_ocorrencias SET C_CODFIN = NULL WHERE C_NUMERO = 3",
         "a linha de C_CODREC 7 e C_NUMERO 3 aponta para o lançamento C_CODFIN 99, que não existe.", true},
        // An entry is one occurrence's at most: the key is taken off to make such a backup.
        {"ALTER TABLE tbl_recorrencias_ocorrencias DROP INDEX ux_recorrencias_ocorrencias_lancamento; UPDATE "
         "tbl_recorrencias_ocorrencias SET C_CODFIN = 1 WHERE C_NUMERO = 3",
         "UPDATE tbl_recorrencias_ocorrencias SET C_CODFIN = NULL WHERE C_NUMERO = 3; CREATE UNIQUE INDEX "
         "ux_recorrencias_ocorrencias_lancamento ON tbl_recorrencias_ocorrencias (C_CODFIN)",
         "na tabela tbl_recorrencias_ocorrencias, mais de uma linha tem a chave ux_recorrencias_ocorrencias_lancamento 1, "
         "que o programa não repete.", true},
        {"UPDATE tbl_feriados SET C_ANO = 10000 WHERE C_ANO = 2026", "UPDATE tbl_feriados SET C_ANO = 2026 WHERE C_ANO = 10000",
         "na tabela tbl_feriados, a linha de C_CODFER 2 tem o ano C_ANO 10000,", true},
        {"UPDATE tbl_feriados SET C_MES = 13 WHERE C_ANO = 2026", "UPDATE tbl_feriados SET C_MES = 12 WHERE C_ANO = 2026",
         "a linha de C_CODFER 2 tem o mês C_MES 13,", true},
        {"UPDATE tbl_feriados SET C_MES = 2, C_DIA = 29 WHERE C_ANO = 2026",
         "UPDATE tbl_feriados SET C_MES = 12, C_DIA = 24 WHERE C_ANO = 2026",
         "a linha de C_CODFER 2 tem o dia C_DIA 29, que o mês não tem.", true},
        {"UPDATE tbl_feriados SET C_DIA = 0 WHERE C_ANO = 2026", "UPDATE tbl_feriados SET C_DIA = 24 WHERE C_ANO = 2026",
         "a linha de C_CODFER 2 tem o dia C_DIA 0, que o mês não tem.", true},
        // 29 February of every year is a holiday in leap years.
        {"UPDATE tbl_feriados SET C_MES = 2, C_DIA = 29 WHERE C_ANO = 0",
         "UPDATE tbl_feriados SET C_MES = 1, C_DIA = 25 WHERE C_ANO = 0", "foi restaurada com sucesso", false},
        // Two rows of one name: only a file altered by hand holds them (the keys stood in the way
        // of the program); the backup is made with the key taken off.
        {"ALTER TABLE tbl_recorrencias_ocorrencias DROP PRIMARY KEY; INSERT INTO tbl_recorrencias_ocorrencias VALUES (7, 2, "
         "NULL)",
         "DELETE FROM tbl_recorrencias_ocorrencias WHERE C_NUMERO = 2 AND C_CODFIN IS NULL; ALTER TABLE "
         "tbl_recorrencias_ocorrencias ADD PRIMARY KEY (C_CODREC, C_NUMERO)",
         "na tabela tbl_recorrencias_ocorrencias, mais de uma linha tem a chave PRIMARY 7-2, que o programa não repete.", true},
        {"ALTER TABLE tbl_feriados DROP INDEX ux_feriados_dia; INSERT INTO tbl_feriados (C_ANO, C_MES, C_DIA, C_NOME) "
         "VALUES (0, 1, 25, 'De novo')",
         "DELETE FROM tbl_feriados WHERE C_NOME = 'De novo'; ALTER TABLE tbl_feriados ADD UNIQUE KEY ux_feriados_dia "
         "(C_ANO, C_MES, C_DIA)",
         "na tabela tbl_feriados, mais de uma linha tem a chave ux_feriados_dia 0-1-25, que o programa não repete.", true},
        {"UPDATE tbl_recorrencias SET C_CODCTA = 999", "UPDATE tbl_recorrencias SET C_CODCTA = 1",
         "1 linha aponta para uma conta, um lançamento ou uma categoria que não existe.", false},
        {"UPDATE tbl_recorrencias SET C_TIPO = 2, C_CODCTA_DEST = 999",
         "UPDATE tbl_recorrencias SET C_TIPO = 1, C_CODCTA_DEST = NULL",
         "1 linha aponta para uma conta, um lançamento ou uma categoria que não existe.", false},
    };
    int n = 0;
    for (const RegraDaCopia& c : casos) {
        conferir_regra(c, "recorrencias_regras" + std::to_string(++n), recorrentes,
                       [] { ConexaoDb->Execute("UPDATE tbl_recorrencias SET C_HISTORICO = 'Atual'"); });
        ConexaoDb->Execute("UPDATE tbl_recorrencias SET C_HISTORICO = 'Aluguel ção'");
    }
}

// The Pix code an entry was typed from, its transaction id and which time it was entered come
// back with the entry; a row no program writes (an empty code, a code without its id or an id
// without its code, a negative count) makes the file damaged; a backup of the version before
// the columns restores its rows as of no Pix.
TEST_F(RestauracaoRecorrencias, ThePixCodeOfAnEntryComesBackAndABackupBeforeItRestoresWithoutOne) {
    preparar("fintaro_rest_pix");
    encher();
    const std::string codigo = "00020126330014br.gov.bcb.pix0111123456789095204000053039865406123.455802BR5913JOSE DA "
                               "SILVA6008BRASILIA62100506LOJA0163041234";
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_PIX = '" + codigo + "', C_PIX_TXID = 'LOJA01', C_PIX_VEZ = 2 "
                       "WHERE C_CODFIN = 2");
    auto pix = [] { return linhas("SELECT C_CODFIN_COMP, C_PIX, C_PIX_TXID, C_PIX_VEZ FROM tbl_financeiro_comp ORDER BY 1"); };
    const std::string esperado = pix();
    ASSERT_NE(esperado.find("LOJA01|2|"), std::string::npos) << esperado;
    fs::path ict = arquivo_de_backup("pix");
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_PIX = NULL, C_PIX_TXID = NULL, C_PIX_VEZ = 0");
    bool ok = false;
    restaurar(ict, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(pix(), esperado);
    fintaro::FRestaurarCopiaSeguranca::Instancia()->Unload();

    const RegraDaCopia casos[] = {
        {"UPDATE tbl_financeiro_comp SET C_PIX = '' WHERE C_CODFIN = 2",
         "UPDATE tbl_financeiro_comp SET C_PIX = NULL, C_PIX_TXID = NULL WHERE C_CODFIN = 2",
         "na tabela tbl_financeiro_comp, a linha de C_CODFIN_COMP 2 tem o código Pix C_PIX ,", true},
        {"UPDATE tbl_financeiro_comp SET C_PIX_TXID = NULL WHERE C_CODFIN = 2",
         "UPDATE tbl_financeiro_comp SET C_PIX = NULL WHERE C_CODFIN = 2", "a linha de C_CODFIN_COMP 2 tem o código Pix C_PIX",
         true},
        {"UPDATE tbl_financeiro_comp SET C_PIX_TXID = 'X' WHERE C_CODFIN = 1",
         "UPDATE tbl_financeiro_comp SET C_PIX_TXID = NULL WHERE C_CODFIN = 1",
         "a linha de C_CODFIN_COMP 1 tem o código Pix C_PIX NULL,", true},
        {"UPDATE tbl_financeiro_comp SET C_PIX_VEZ = -1 WHERE C_CODFIN = 2",
         "UPDATE tbl_financeiro_comp SET C_PIX_VEZ = 0 WHERE C_CODFIN = 2", "tem a vez do Pix C_PIX_VEZ -1,", true},
    };
    int n = 0;
    for (const RegraDaCopia& c : casos) {
        ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_PIX = '" + codigo + "', C_PIX_TXID = 'LOJA01' WHERE C_CODFIN = 2");
        conferir_regra(c, "pix_regras" + std::to_string(++n), pix,
                       [] { ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_HISTORICO = 'Atual'"); });
    }

    // The version before the columns.
    ConexaoDb->Execute("ALTER TABLE tbl_financeiro_comp DROP INDEX ux_financeiro_comp_pix, DROP COLUMN C_PIX, DROP COLUMN "
                       "C_PIX_TXID, DROP COLUMN C_PIX_VEZ");
    fs::path antigo = arquivo_de_backup("antes_do_pix");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    ConexaoDb->Execute("UPDATE tbl_financeiro_comp SET C_PIX = '" + codigo + "', C_PIX_TXID = 'LOJA01' WHERE C_CODFIN = 2");
    caixas_.clear();
    ok = false;
    restaurar(antigo, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(pix(), "1|NULL|NULL|0|\n2|NULL|NULL|0|\n");
}

// The server killed for real in the middle of a restore: during the replay nothing of the
// database has changed yet; between the protective copy and the swap the outcome cannot be
// known, so the copy stays beside the backups, and the program's own restore takes it back.
TEST_F(Restauracao, KillingTheServerDuringARestoreLeavesTheDatabaseWhole) {
    ado::testing::PrivateServer proprio;
    proprio.fresh_database("fintaro_morte");
    abrir_em(proprio, "fintaro_morte");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    preencher("Do arquivo");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_DESCRICAO) VALUES ('Mercado')");
    fs::path ict = arquivo_de_backup("morte");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    ConexaoDb->Execute("DELETE FROM tbl_categorias");
    const auto estado = [&] {
        return tudo() + linhas("SELECT * FROM tbl_tipos_contas") + linhas("SELECT * FROM tbl_categorias");
    };
    const std::string antes = estado();
    const auto reviver = [&] { abrir_em(proprio, "fintaro_morte", true); };
    const auto fechar = [&] {
        fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
        if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
            tela->BloquearBotoes(false);
            tela->Unload();
        }
    };

    // Killed after eight statements of the replay.
    int enviados = 0;
    com::ScopedConnection ligacao;
    pelisk::QJ_MYSQL* ligado = nullptr;
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
        if (!f.mySql() || f.mySql() == ligado) return;
        ligado = f.mySql();
        ligacao = f.mySql()->ComandoSqlOnRestore.connect([&](const std::string&) {
            if (++enviados == 8) proprio.server().Kill();
        });
    };
    bool ok = true;
    restaurar(ict, ok);
    ligacao.disconnect();
    fechar();
    EXPECT_FALSE(ok);
    EXPECT_GE(enviados, 8);  // statements that ask nothing of the server pass on before it is missed
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
    reviver();
    EXPECT_EQ(estado(), antes);

    // Killed once the protective copy is made, before the swap.
    caixas_.clear();
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
        if (f.Log().back().rfind("O backup de", 0) == 0) proprio.server().Kill();
    };
    restaurar(ict, ok);
    fechar();
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    const std::string chave = "A cópia da base de dados anterior foi guardada em: ";
    const auto at = caixas_[0].texto.find(chave);
    ASSERT_NE(at, std::string::npos) << caixas_[0].texto;
    const fs::path guardada = caixas_[0].texto.substr(at + chave.size());
    EXPECT_EQ(guardada.parent_path(), pasta_ / "Backups");
    EXPECT_EQ(guardada.extension(), ".ict");
    EXPECT_EQ(fs::status(guardada).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    reviver();
    EXPECT_EQ(estado(), antes);

    // That copy is a backup the restore takes.
    ConexaoDb->Execute("DELETE FROM tbl_tipos_contas");
    caixas_.clear();
    restaurar(guardada, ok);
    EXPECT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(estado(), antes);
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_morte\\_%'"), "");
    ConexaoDb = nullptr;
}

// The server killed during the swap itself: the RENAME TABLE waits for a table another session
// holds locked, and the server dies while it waits. The server does such a rename whole or not at
// all, so the books are the current ones whole (the triggers the swap took off them are gone); the
// user is told that the outcome is not known and where the copy of the books is. The next start
// (its leftovers, then the start's check of the books) drops the staging databases and makes the
// triggers and the kept balances again.
TEST_F(Restauracao, KillingTheServerDuringTheSwapLeavesTheCurrentBooksWhole) {
    ado::testing::PrivateServer proprio;
    const fs::path ict = livros_da_troca(proprio, "fintaro_troca");
    mudar_livros_da_troca();
    const std::string antes = estado_da_troca();
    const std::string com_gatilhos = linhas(gatilhos);
    ASSERT_NE(com_gatilhos, "0|\n");

    ado::Connection trava;
    trava.Open(proprio.connection_string("fintaro_troca"));
    trava.Execute("LOCK TABLES tbl_contatos READ");
    std::atomic<bool> fim{false};
    std::thread vigia([&] {
        ado::Connection olho;
        olho.Open(proprio.connection_string("fintaro_troca"));
        while (!fim) {
            // The swap's first statement that waits on the locked table: the trigger of its
            // changes' count dropped, or the RENAME.
            auto rs = olho.Execute("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE (INFO LIKE 'RENAME TABLE%' "
                                   "OR INFO LIKE 'DROP TRIGGER%') AND STATE LIKE '%metadata lock%'");
            if (rs->Fields(0).Value().to_int32() > 0) {
                proprio.server().Kill();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    bool ok = true;
    restaurar(ict, ok);
    fim = true;
    vigia.join();
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    const std::string chave = "Não foi possível confirmar se a restauração foi concluída. A cópia da base de dados anterior foi "
                              "guardada em: ";
    const auto at = caixas_[0].texto.find(chave);
    ASSERT_NE(at, std::string::npos) << caixas_[0].texto;
    EXPECT_TRUE(fs::exists(caixas_[0].texto.substr(at + chave.size())));

    abrir_em(proprio, "fintaro_troca", true);
    EXPECT_EQ(estado_da_troca(), antes);
    EXPECT_EQ(linhas(gatilhos), "0|\n");
    proxima_partida(com_gatilhos, "1|12|\n", "fintaro\\_troca\\_%");
    EXPECT_EQ(estado_da_troca(), antes);
    ConexaoDb = nullptr;
}

// The server killed the moment the swap is done, before the structure, the triggers and the
// kept balances are made on the restored tables. The swap stands: the books are the backup's,
// whole. The next start (its leftovers, then its check of the books) drops the staging
// database and the one the replaced tables went to, and makes the triggers and the balances
// again.
TEST_F(Restauracao, KillingTheServerRightAfterTheSwapLeavesTheRestoredBooksWhole) {
    ado::testing::PrivateServer proprio;
    const fs::path ict = livros_da_troca(proprio, "fintaro_apos");
    const std::string da_copia = estado_da_troca();
    const auto linhas_dos_livros = [&] {
        return linhas("SELECT * FROM tbl_contatos ORDER BY C_CODCON") + linhas("SELECT * FROM tbl_contas ORDER BY C_CODCTA") +
               linhas("SELECT * FROM tbl_financeiro ORDER BY C_CODFIN") +
               linhas("SELECT * FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP");
    };
    const std::string linhas_da_copia = linhas_dos_livros();
    const std::string com_gatilhos = linhas(gatilhos);
    ASSERT_NE(com_gatilhos, "0|\n");
    mudar_livros_da_troca();
    ASSERT_NE(estado_da_troca(), da_copia);

    fintaro::FRestaurarCopiaSeguranca::AposTroca() = [&] { proprio.server().Kill(); };
    bool ok = true;
    restaurar(ict, ok);
    fintaro::FRestaurarCopiaSeguranca::AposTroca() = nullptr;
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    // The restore is done (what is left of it is the next start's): the user is told so, and
    // to start the program again.
    EXPECT_TRUE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("foi restaurada com sucesso"), std::string::npos) << caixas_[0].texto;

    abrir_em(proprio, "fintaro_apos", true);
    // The backup's rows, as the swap left them, and no trigger yet.
    EXPECT_EQ(linhas_dos_livros(), linhas_da_copia);
    EXPECT_EQ(linhas(gatilhos), "0|\n");
    // Left behind by the restore cut short: the staging database and the replaced tables'.
    EXPECT_NE(linhas("SHOW DATABASES LIKE 'fintaro\\_apos\\_%'"), "");
    proxima_partida(com_gatilhos, "1|7|\n", "fintaro\\_apos\\_%");
    EXPECT_EQ(estado_da_troca(), da_copia);
    ConexaoDb = nullptr;
}

// The server's disk full while the rows go into the staging database: the server says that a
// table is full (here a staging table turned into a small memory table, which fails as a full
// disk does); the user is told that the server's disk has no room, and nothing changed.
TEST_F(Restauracao, AServerDiskWithNoRoomIsToldAsSuchAndChangesNothing) {
    abrir_base("fintaro_rest_cheio");
    preencher("Do arquivo");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA) VALUES (0, 1)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) SELECT 1, seq, 1 FROM seq_1_to_300");
    const fs::path ict = arquivo_de_backup("cheio");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp WHERE C_VALOR > 10");
    const std::string antes = tudo() + linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA");
    auto& servidor = ado::testing::PrivateServer::shared();
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
        if (f.Log().back() != "Restaurando cópia de segurança...") return;
        const std::string bases = linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_cheio\\_restauracao%'");
        ASSERT_EQ(std::count(bases.begin(), bases.end(), '\n'), 1) << bases;
        ado::Connection outra;
        outra.Open(servidor.connection_string("fintaro_rest_cheio"));
        outra.Execute("SET SESSION max_heap_table_size = 16384");
        outra.Execute("ALTER TABLE `" + bases.substr(0, bases.find('|')) + "`.tbl_financeiro_comp ENGINE=MEMORY");
        outra.Close();
    };
    bool ok = true;
    restaurar(ict, ok);
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_TRUE(caixas_[0].texto.starts_with("Erro: Não há espaço livre bastante no disco do servidor de dados"))
        << caixas_[0].texto;
    EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
    EXPECT_EQ(tudo() + linhas("SELECT * FROM tbl_saldos_contas ORDER BY C_CODCTA"), antes);
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_cheio\\_%'"), "");

    // A failure of another kind keeps the server's words alone.
    auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
    ASSERT_TRUE(tela);
    tela->BloquearBotoes(false);
    tela->Unload();
    caixas_.clear();
    restaurar(ict_com("truncado", "INSERT INTO `tbl_contatos` VALUES ("), ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(caixas_[0].texto.find("espaço livre"), std::string::npos) << caixas_[0].texto;
}

// The server killed between the protective copy and the swap while the backups' disk has no
// room: the message does not claim a copy that is not there, and no part of one is left.
TEST_F(Restauracao, ACopyThatCouldNotBeKeptIsNotClaimed) {
    ado::testing::PrivateServer proprio;
    proprio.fresh_database("fintaro_sem_copia");
    abrir_em(proprio, "fintaro_sem_copia");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    preencher("Do arquivo");
    fs::path ict = arquivo_de_backup("sem_copia");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    const std::string antes = tudo();
    fs::create_directories(pasta_ / "Backups");
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
        if (f.Log().back().rfind("O backup de", 0) == 0) proprio.server().Kill();
    };
    bool ok = true;
    {
        DiscoCheio cheio(pasta_ / "Backups");
        restaurar(ict, ok);
    }
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(caixas_[0].texto.find("foi guardada em"), std::string::npos) << caixas_[0].texto;
    EXPECT_NE(caixas_[0].texto.find("não pôde ser guardada em: " + (pasta_ / "Backups").string()), std::string::npos)
        << caixas_[0].texto;
    // Why, in the user's words.
    EXPECT_TRUE(caixas_[0].texto.ends_with(".ict: o disco está cheio (não há espaço livre nele).")) << caixas_[0].texto;
    EXPECT_TRUE(na_pasta(pasta_ / "Backups").empty());
    abrir_em(proprio, "fintaro_sem_copia", true);
    EXPECT_EQ(tudo(), antes);
    ConexaoDb = nullptr;
}

// A file-size limit of the user's session (ulimit -f) smaller than the dump: the backup window's
// dump and the restore's unpacking fail and say so, instead of the program ending on the spot
// (SIGXFSZ) with nothing told and the books' rows left in the temporary folder. Each runs in a
// child process of its own, with a connection of its own, under the limit.
TEST_F(Restauracao, AFileSizeLimitFailsTheWriteWithAMessageInsteadOfEndingTheProgram) {
    const std::string cs = abrir_base("fintaro_limite_arquivo");
    preencher("Ana");
    const fs::path ict = arquivo_de_backup("limite");
    fintaro::AdministradorWindows = true;
    struct Caso {
        const char* nome;
        std::function<void()> trabalho;
        std::string inicio;  // how the one message starts
        std::string motivo;  // and why it says it failed
    } casos[] = {
        {"backup",
         [] {
             fintaro::XTelaCopiaSeguranca::Mostrar();
             fintaro::XTelaCopiaSeguranca::Instancia()->USBtn_Click(0);
         },
         "Atenção: Erro ao efetuar a cópia de segurança.",
         ": ele passou do tamanho máximo de arquivo que o sistema permite."},
        {"restore", [&] { bool ok = true; restaurar(ict, ok); },
         "Erro: Não foi possível gravar o arquivo na pasta " + temporaria() + ".", "Este erro ocorreu ao extrair o Arq: " + ict.string()},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        int tubo[2];
        ASSERT_EQ(::pipe(tubo), 0);
        const pid_t filho = ::fork();
        ASSERT_NE(filho, -1);
        if (filho == 0) {
            ::close(tubo[0]);
            std::string dito;
            try {
                vb::Ref<ado::Connection> conexao(new ado::Connection());
                conexao->CursorLocation = ado::adUseClient;
                conexao->Open(cs);
                ConexaoDb = conexao;
                const rlimit limite{8192, 8192};
                ::setrlimit(RLIMIT_FSIZE, &limite);
                c.trabalho();
                for (const auto& m : mensagens_)
                    if (m.prompt.rfind("Atenção: Esta operação", 0) != 0) dito += m.prompt + "\x1e";
                for (const auto& m : caixas_) dito += m.texto + "\x1e";
            } catch (...) {
                dito = "exception";
            }
            (void)!::write(tubo[1], dito.data(), dito.size());
            ::_exit(0);
        }
        ::close(tubo[1]);
        std::string dito;
        char bloco[4096];
        for (ssize_t n; (n = ::read(tubo[0], bloco, sizeof bloco)) > 0;) dito.append(bloco, static_cast<std::size_t>(n));
        ::close(tubo[0]);
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFEXITED(estado)) << "ended by signal " << (WIFSIGNALED(estado) ? WTERMSIG(estado) : 0);
        EXPECT_EQ(std::count(dito.begin(), dito.end(), '\x1e'), 1) << dito;
        EXPECT_EQ(dito.rfind(c.inicio, 0), 0u) << dito;
        EXPECT_NE(dito.find(c.motivo), std::string::npos) << dito;
        EXPECT_TRUE(na_pasta(temporaria()).empty());
        EXPECT_TRUE(na_pasta(pasta_ / "Backups", ".ict").empty());
    }
}

// The server's disk too full to make the staging tables: the server cannot make a table
// ("errno: 135", no more room in its file; here a server whose one data file has a fixed size,
// filled up). The user is told first that the server's disk has no room, and nothing changed.
TEST_F(Restauracao, AServerDiskTooFullToMakeTheStagingTablesIsToldAsSuch) {
    ado::testing::PrivateServer proprio("innodb_file_per_table=OFF\ninnodb_data_file_path=ibdata1:32M\n");
    proprio.fresh_database("fintaro_sem_espaco");
    abrir_em(proprio, "fintaro_sem_espaco");
    fintaro::ExecutarScript(*ConexaoDb, fintaro::ScriptEstrutura());
    preencher("Do arquivo");
    const fs::path ict = arquivo_de_backup("sem_espaco");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    const std::string antes = tudo();
    // Every page of the data file taken: rows while a row goes in, then tables while one can be
    // made.
    ConexaoDb->Execute("CREATE TABLE z_enche (a LONGTEXT) ENGINE=InnoDB");
    for (int tamanho : {8000, 100}) {
        for (int i = 0; i < 5000; ++i) {
            try {
                ConexaoDb->Execute("INSERT INTO z_enche VALUES (REPEAT('x', " + std::to_string(tamanho) + "))");
            } catch (const vb::Error&) {
                break;
            }
        }
    }
    std::string recusa;
    for (int i = 0; i < 2000 && recusa.empty(); ++i) {
        try {
            ConexaoDb->Execute("CREATE TABLE z_enche_" + std::to_string(i) +
                               " (a INT PRIMARY KEY, b VARCHAR(20), KEY (b)) ENGINE=InnoDB");
        } catch (const vb::Error& e) {
            recusa = e.description();
        }
    }
    ASSERT_NE(recusa.find("errno: 135"), std::string::npos) << recusa;

    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_TRUE(caixas_[0].texto.starts_with("Erro: Não há espaço livre bastante no disco do servidor de dados"))
        << caixas_[0].texto;
    EXPECT_NE(caixas_[0].texto.find("errno: 135"), std::string::npos) << caixas_[0].texto;
    EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) {
        tela->BloquearBotoes(false);
        tela->Unload();
    }
    EXPECT_EQ(tudo(), antes);
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_sem\\_espaco\\_%'"), "");
    ConexaoDb = nullptr;
}

// The frame's close button while the restore runs (its steps pump messages) leaves the window
// where it is; the restore ends whole and closes the window itself.
TEST_F(Restauracao, ClosingWhileTheRestoreRunsWaitsForIt) {
    abrir_base("fintaro_rest_fechar");
    preencher("Do arquivo");
    std::string antes = tudo();
    fs::path ict = arquivo_de_backup("fechar");
    ConexaoDb->Execute("DELETE FROM tbl_contatos");
    vb::set_command_line("\"" + ict.string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    com::Ref<fintaro::FRestaurarCopiaSeguranca> tela(fintaro::FRestaurarCopiaSeguranca::Instancia());
    ASSERT_TRUE(tela);
    resposta_caixa_ = 6;
    bool fechou = true;
    int vezes = 0;
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
        if (vezes++ == 1) fechou = f.Unload();
    };
    tela->USBtn_Click(0);
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
    EXPECT_GT(vezes, 1);
    EXPECT_FALSE(fechou) << "the window closed under the running restore";
    EXPECT_FALSE(fintaro::FRestaurarCopiaSeguranca::Instancia());  // closed by the success
    EXPECT_EQ(tudo(), antes);
}

// A backup as every version before this one wrote it, down to the first (on a Windows server
// that kept names in lower case): no column list, no SQL mode, no format or checksum line,
// numbers quoted, flags as True and False, a picture in hexadecimal, texts in Windows-1252
// with their line breaks escaped, amounts of double columns, tables of fewer columns than
// today's. Through the restore window it comes back exactly.
TEST_F(Restauracao, ABackupOfTheFirstVersionsRestoresExactly) {
    abrir_base("fintaro_rest_primeira");
    preencher("Atual");
    const std::string texto = primeira_versao(
        {{"tbl_contas",
          "CREATE TABLE IF NOT EXISTS `tbl_contas` (\r\n  `C_CODCTA` int(11) NOT NULL AUTO_INCREMENT,\r\n"
          "  `C_NOME` varchar(100) NOT NULL DEFAULT '',\r\n  `C_LIMITE` double NOT NULL DEFAULT '0',\r\n"
          "  `C_INATIVO` bit(1) NOT NULL DEFAULT b'0',\r\n  `C_CONTA_PADRAO` bit(1) NOT NULL DEFAULT b'0',\r\n"
          "  PRIMARY KEY (`C_CODCTA`)\r\n) ENGINE=MyISAM AUTO_INCREMENT=3 DEFAULT CHARSET=latin1",
          "('1', 'Conta Poupança', '1500.5', False, True),('2', 'Cartão D\\'Ávila', '0.1', True, False)"},
         {"tbl_contatos",
          "CREATE TABLE IF NOT EXISTS `tbl_contatos` (\r\n  `C_CODCON` int(11) NOT NULL AUTO_INCREMENT,\r\n"
          "  `C_NOME` varchar(150) NOT NULL DEFAULT '',\r\n  `C_NASCIMENTO` date DEFAULT NULL,\r\n"
          "  `C_OBSTELEFONE1` varchar(100) NOT NULL DEFAULT '',\r\n  PRIMARY KEY (`C_CODCON`)\r\n"
          ") ENGINE=MyISAM AUTO_INCREMENT=4 DEFAULT CHARSET=latin1",
          "('1', 'José da Conceição', '1970-05-31', 'linha 1\\r\\nlinha 2 \\\\ fim'),"
          "('3', 'Zoë \"Aspas\" & ½', NULL, '')"},
         {"tbl_financeiro",
          "CREATE TABLE IF NOT EXISTS `tbl_financeiro` (\r\n  `C_CODFIN` int(11) NOT NULL AUTO_INCREMENT,\r\n"
          "  `C_TIPO` int(11) NOT NULL DEFAULT '0',\r\n  `C_CODCTA` int(11) NOT NULL DEFAULT '0',\r\n"
          "  `C_OBSERVACOES` text,\r\n  PRIMARY KEY (`C_CODFIN`)\r\n) ENGINE=MyISAM DEFAULT CHARSET=latin1",
          "('1', '0', '1', 'Salário'),('2', '1', '1', NULL),('3', '1', '7', 'Conta apagada')"},
         {"tbl_financeiro_comp",
          "CREATE TABLE IF NOT EXISTS `tbl_financeiro_comp` (\r\n  `C_CODFIN_COMP` int(11) NOT NULL AUTO_INCREMENT,\r\n"
          "  `C_CODFIN` int(11) NOT NULL DEFAULT '0',\r\n  `C_DATA` date DEFAULT NULL,\r\n"
          "  `C_VALOR` double NOT NULL DEFAULT '0',\r\n  `C_CONCLUIDO` bit(1) NOT NULL DEFAULT b'0',\r\n"
          "  PRIMARY KEY (`C_CODFIN_COMP`)\r\n) ENGINE=MyISAM DEFAULT CHARSET=latin1",
          "('1', '1', '2011-03-01', '100.3', True),('2', '2', '2011-03-10', '50.1', True),"
          "('3', '2', '2011-04-10', '50.2', False),('4', '9', '2011-05-01', '1.5', False),"
          "('5', '1', '0000-00-00', '2', False)"},
         {"tbl_configuracoes_relatorios",
          "CREATE TABLE IF NOT EXISTS `tbl_configuracoes_relatorios` (\r\n  `C_CODCFG` int(11) NOT NULL,\r\n"
          "  `C_LINHA1` varchar(255) NOT NULL DEFAULT '',\r\n  `C_FOTO` longblob\r\n"
          ") ENGINE=MyISAM DEFAULT CHARSET=latin1",
          "('1', 'Minha Empresa Ltda.', 0x89504e470d0a1a0a00ff)"}},
        "--\r\n--  Exclui a view: `saldocontas`\r\n--\r\n\r\nDROP VIEW IF EXISTS `saldocontas`;\r\n\r\n"
        "--\r\n--  Estrutura da tabela: `saldocontas`\r\n--\r\n\r\n"
        "CREATE ALGORITHM=UNDEFINED DEFINER=`root`@`localhost` SQL SECURITY DEFINER VIEW `saldocontas` AS select "
        "`c`.`C_CODCTA` AS `C_CODCTA`,`c`.`C_NOME` AS `C_NOME_CONTA` from `tbl_contas` `c`;\r\n\r\n");
    bool ok = false;
    restaurar(ict_com("primeira", texto), ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT C_CODCTA, C_NOME, CAST(C_LIMITE AS CHAR), C_INATIVO, C_CONTA_PADRAO, C_AGENCIA FROM "
                     "tbl_contas ORDER BY C_CODCTA"),
              "1|Conta Poupança|1500.50|0|1||\n2|Cartão D'Ávila|0.10|1|0||\n");
    EXPECT_EQ(linhas("SELECT C_CODCON, C_NOME, C_NASCIMENTO, C_OBSTELEFONE1, C_GRUPO FROM tbl_contatos ORDER BY C_CODCON"),
              "1|José da Conceição|31/05/1970|linha 1\r\nlinha 2 \\ fim|1|\n3|Zoë \"Aspas\" & ½|NULL||1|\n");
    // Its tables kept no rules: an entry of an account that is gone, an instalment of an entry
    // that is gone and a date of zeros come back as they were, and the closing message counts
    // them. The program's own backup of the books so restored holds them too, and restores
    // the same way.
    const auto conferir = [&] {
        EXPECT_EQ(linhas("SELECT C_CODFIN, C_TIPO, C_CODCTA, C_OBSERVACOES FROM tbl_financeiro ORDER BY C_CODFIN"),
                  "1|0|1|Salário|\n2|1|1|NULL|\n3|1|7|Conta apagada|\n");
        EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, C_CODFIN, CAST(C_DATA AS CHAR), CAST(C_VALOR AS CHAR), C_CONCLUIDO FROM "
                         "tbl_financeiro_comp ORDER BY C_CODFIN_COMP"),
                  "1|1|2011-03-01|100.30|1|\n2|2|2011-03-10|50.10|1|\n3|2|2011-04-10|50.20|0|\n4|9|2011-05-01|1.50|0|\n"
                  "5|1|0000-00-00|2.00|0|\n");
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find("foi restaurada com sucesso"), std::string::npos) << caixas_[0].texto;
        EXPECT_NE(caixas_[0].texto.find("2 linhas apontam para uma conta, um lançamento ou uma categoria que não existe."),
                  std::string::npos)
            << caixas_[0].texto;
        EXPECT_NE(caixas_[0].texto.find("1 linha tem uma data com o dia ou o mês 0."), std::string::npos)
            << caixas_[0].texto;
    };
    conferir();
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) tela->Unload();
    const fs::path propria = arquivo_de_backup("primeira_de_novo");
    ConexaoDb->Execute("DELETE FROM tbl_financeiro WHERE C_CODFIN = 3");
    caixas_.clear();
    ok = false;
    restaurar(propria, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    conferir();
    EXPECT_EQ(linhas("SELECT C_CODCFG, C_LINHA1, HEX(C_FOTO) FROM tbl_configuracoes_relatorios"),
              "1|Minha Empresa Ltda.|89504E470D0A1A0A00FF|\n");
    // The view is the program's own, whatever the backup's said.
    EXPECT_EQ(linhas("SELECT C_CODCTA, CAST(C_SALDO AS CHAR), CAST(C_TOTAL AS CHAR) FROM SALDOCONTAS ORDER BY C_CODCTA"),
              "1|50.20|1550.70|\n2|0.00|0.10|\n");
    // The tables it does not hold are the structure's: the banks, and users none.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_bancos"), "27|\n");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_usuarios"), "0|\n");
}

// A file of the first versions may hold what the program never writes (their tables kept no
// rules): an instalment's state other than 0 and 1, an entry kind outside 0 to 2, a second
// version row. It restores set right as the program takes such rows, and the closing message
// says what was done: a state the entry forms show as paid (not 0) is paid; of the version rows
// the first, which the program reads, stays (the second here is of a newer program); an entry of
// a kind the program gives no meaning is left out with its instalments (also one of them in a
// state out of range, then not counted), not made into a kind. The program's own backup of the
// books so restored then restores whole, with nothing to say.
TEST_F(Restauracao, AFirstVersionsFileBreakingTheRulesRestoresSetRightAndItsNextBackupRestores) {
    abrir_base("fintaro_rest_primeira_regras");
    preencher("Atual");
    const std::string texto = primeira_versao(livros_antigos(
        "('1', 'José', '')",
        "('1', '0', '1', 'Salário'),('2', '7', '1', 'Tipo sete'),('3', '1', '1', 'Mercado'),('4', '-1', '1', 'Negativo')",
        "('1', '1', '2011-03-01', '100', '1'),('2', '2', '2011-03-02', '7', '1'),('3', '2', '2011-03-03', '8', '5'),"
        "('4', '3', '2011-03-04', '30', '5'),('5', '3', '2011-03-05', '31', '-1'),('6', '3', '2011-03-06', '32', '0'),"
        "('7', '4', '2011-03-07', '9', '0')",
        "('1010'),('2000')"));
    const auto conferir = [&](bool acertada) {
        EXPECT_EQ(linhas("SELECT C_CODFIN, C_TIPO, C_CODCTA, C_OBSERVACOES FROM tbl_financeiro ORDER BY C_CODFIN"),
                  "1|0|1|Salário|\n3|1|1|Mercado|\n");
        EXPECT_EQ(linhas("SELECT C_CODFIN_COMP, C_CODFIN, C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY C_CODFIN_COMP"),
                  "1|1|1|\n4|3|1|\n5|3|1|\n6|3|0|\n");
        EXPECT_EQ(linhas("SELECT C_VERSAO FROM tbl_versao"), "1010|\n");
        // Paid: the income of 100 less the expenses of 30 and 31.
        EXPECT_EQ(linhas("SELECT C_CODCTA, CAST(C_SALDO AS CHAR) FROM SALDOCONTAS"), "1|39.00|\n");
        ASSERT_EQ(caixas_.size(), 1u);
        const std::string& caixa = caixas_[0].texto;
        EXPECT_NE(caixa.find("foi restaurada com sucesso"), std::string::npos) << caixa;
        EXPECT_EQ(caixa.find("apont"), std::string::npos) << caixa;
        for (const char* dito :
             {"<br><br>2 parcelas tinham uma situação (C_CONCLUIDO) diferente de 0 e 1 e foram restauradas como pagas, "
              "como o programa as mostra.",
              "<br><br>2 lançamentos de um tipo que o programa não usa (C_TIPO fora de 0, 1 e 2), com 3 parcelas, não "
              "foram restaurados; eles continuam no arquivo da cópia de segurança.",
              "<br><br>A tabela tbl_versao tinha 2 linhas; foi restaurada só a primeira, a que o programa lê."})
            EXPECT_EQ(caixa.find(dito) != std::string::npos, acertada) << caixa;
    };
    bool ok = false;
    restaurar(ict_com("primeira_regras", texto), ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    conferir(true);
    if (auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia()) tela->Unload();

    const fs::path propria = arquivo_de_backup("primeira_regras_de_novo");
    ConexaoDb->Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 6");
    caixas_.clear();
    ok = false;
    restaurar(propria, ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    conferir(false);
}

// What is set right is what the restore took for a file of the first versions, by all that the
// file carries: a current backup that lost its format line (its checksum made again, or gone
// too) is still refused as damaged and changes nothing, and a file of the first versions whose
// value holds a line that reads like a format line is one all the same.
TEST_F(Restauracao, OnlyWhatTheRestoreTookForAFirstVersionsFileIsSetRight) {
    abrir_base("fintaro_rest_primeira_decisao");
    preencher("Do arquivo");
    ConexaoDb->Execute("SET SESSION sql_mode = ''");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 7, 1)");
    const fs::path dump = pasta_ / "tipo_sete.sql";
    ASSERT_TRUE(DespejarBase(dump));
    const std::string atual = vb::testing::read_file(dump);
    ConexaoDb->Execute("DELETE FROM tbl_financeiro");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME = 'Atual'");
    const std::string antes = tudo() + linhas("SELECT * FROM tbl_financeiro");
    using pelisk::testing::without_line;
    const std::string formato = "--  Versão do formato:";
    struct {
        const char* caso;
        std::string texto, dito;
    } recusados[] = {
        {"the format line removed, the sum made again", com_soma_refeita(without_line(atual, formato)),
         "O arquivo está danificado: falta a linha da versão do formato."},
        {"the format line and the checksum removed", without_line(without_line(atual, formato), "--  Soma de verificação"),
         "O arquivo está danificado: faltam a linha da versão do formato e a soma de verificação."},
    };
    for (const auto& c : recusados) {
        SCOPED_TRACE(c.caso);
        caixas_.clear();
        bool ok = true;
        restaurar(ict_com("sem_formato", c.texto), ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(c.dito), std::string::npos) << caixas_[0].texto;
        EXPECT_TRUE(caixas_[0].texto.ends_with("A base de dados não foi alterada.")) << caixas_[0].texto;
        EXPECT_EQ(tudo() + linhas("SELECT * FROM tbl_financeiro"), antes);
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        tela->BloquearBotoes(false);
        tela->Unload();
    }

    caixas_.clear();
    bool ok = false;
    restaurar(ict_com("primeira_nota",
                      primeira_versao(livros_antigos("('1', 'José', 'Recado:\r\n--  Versão do formato: 3')",
                                                     "('1', '0', '1', NULL),('2', '7', '1', NULL)",
                                                     "('1', '1', '2011-03-01', '10', '1'),('2', '2', '2011-03-02', '20', '1')"))),
              ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT C_OBSTELEFONE1 FROM tbl_contatos"), "Recado:\r\n--  Versão do formato: 3|\n");
    EXPECT_EQ(linhas("SELECT C_CODFIN, C_TIPO FROM tbl_financeiro"), "1|0|\n");
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("<br><br>1 lançamento de um tipo que o programa não usa (C_TIPO fora de 0, 1 e 2), "
                                    "com 1 parcela, não foi restaurado; ele continua no arquivo da cópia de segurança."),
              std::string::npos)
        << caixas_[0].texto;
}

// Each row here is written into the books by hand, then backed up by the program. What no
// program writes nor any restore lets in (an entry kind outside 0-2, an instalment neither open
// nor paid, a second version row) makes the file damaged: refused with its table and row
// named, and the books stay as they were. What the books may hold all the same (rows pointing
// to an account, entry or category that is gone, a date of zeros: restored from a file of the
// first versions, or one computer deleting an account while another saves an entry of it)
// restores as data, counted in the closing message; a kept balance of an account that is gone
// is not kept.
TEST_F(Restauracao, ACurrentBackupWithARowBreakingTheRulesIsRefusedAsDamaged) {
    abrir_base("fintaro_rest_regras");
    preencher("Do arquivo");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (5, 'Mercado')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 5)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) "
                       "VALUES (1, 1, '2024-05-01', 10, 1)");
    ConexaoDb->Execute("SET SESSION sql_mode = ''");
    const RegraDaCopia casos[] = {
        {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (901, 1, 999)",
         "DELETE FROM tbl_financeiro WHERE C_CODFIN = 901", "1 linha aponta para uma conta, um lançamento ou uma categoria que não existe."},
        {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST) VALUES (902, 2, 1, 998)",
         "DELETE FROM tbl_financeiro WHERE C_CODFIN = 902", "1 linha aponta para uma conta"},
        {"INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (903, 0, 1, 997)",
         "DELETE FROM tbl_financeiro WHERE C_CODFIN = 903", "1 linha aponta para uma conta"},
        {"INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_VALOR) VALUES (904, 996, 1)",
         "DELETE FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = 904",
         "1 linha aponta para uma conta"},
        {"INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) VALUES (995, 10)", "DELETE FROM tbl_saldos_contas WHERE C_CODCTA = 995",
         "foi restaurada com sucesso"},
        {"UPDATE tbl_financeiro SET C_TIPO = 7 WHERE C_CODFIN = 1", "UPDATE tbl_financeiro SET C_TIPO = 1 WHERE C_CODFIN = 1",
         "tbl_financeiro, a linha de C_CODFIN 1 tem o tipo C_TIPO 7", true},
        {"UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 2 WHERE C_CODFIN_COMP = 1",
         "UPDATE tbl_financeiro_comp SET C_CONCLUIDO = 1 WHERE C_CODFIN_COMP = 1",
         "tbl_financeiro_comp, a linha de C_CODFIN_COMP 1 tem a situação C_CONCLUIDO 2", true},
        {"UPDATE tbl_financeiro_comp SET C_DATA = '0000-00-00' WHERE C_CODFIN_COMP = 1",
         "UPDATE tbl_financeiro_comp SET C_DATA = '2024-05-01' WHERE C_CODFIN_COMP = 1",
         "1 linha tem uma data com o dia ou o mês 0."},
        {"INSERT INTO tbl_versao (C_VERSAO) VALUES ('1.0.0'), ('1.0.1')", "DELETE FROM tbl_versao", "tbl_versao tem mais de uma linha", true},
    };
    const std::string livros = "SELECT * FROM tbl_financeiro ORDER BY C_CODFIN";
    const std::string parcelas =
        "SELECT C_CODFIN_COMP, C_CODFIN, CAST(C_DATA AS CHAR), C_VALOR, C_CONCLUIDO FROM tbl_financeiro_comp ORDER BY "
        "C_CODFIN_COMP";
    int n = 0;
    for (const RegraDaCopia& c : casos) {
        conferir_regra(
            c, "regras" + std::to_string(++n), [&] { return tudo() + linhas(livros) + linhas(parcelas); },
            [] { ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME = 'Atual'"); },
            [] {
                // The balances are made from the rows; none is kept for an account that is not there.
                EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_saldos_contas s WHERE NOT EXISTS (SELECT 1 FROM tbl_contas c "
                                 "WHERE c.C_CODCTA = s.C_CODCTA)"),
                          "0|\n");
            });
        ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME = 'Do arquivo' WHERE C_NOME = 'Atual'");
    }
    // The same books without such a row restore.
    caixas_.clear();
    bool ok = false;
    restaurar(arquivo_de_backup("regras_bom"), ok);
    EXPECT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(caixas_[0].texto.find("apont"), std::string::npos) << caixas_[0].texto;
}

// "&Encerrar" reads "&Cancelar" while the restore runs; a click on it stops the restore at its
// next step and nothing changes, during the rows as while the current database is copied.
// From the swap on it is too late to say "nothing changed": the button is disabled and the
// restore ends whole.
TEST_F(Restauracao, CancellingChangesNothingUntilTheSwap) {
    abrir_base("fintaro_rest_cancelar");
    preencher("Do arquivo");
    fs::path ict = arquivo_de_backup("cancelar");
    const std::string do_arquivo = tudo();
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    const std::string antes = tudo();
    vb::set_command_line("\"" + ict.string() + "\"");
    const auto botao = [](fintaro::FRestaurarCopiaSeguranca& f, int i) {
        return dynamic_cast<pelisk::USButton*>(f.controls().find("USBtn", i));
    };
    struct Caso {
        const char* quando;
        const char* linha;  // the log line at which "&Cancelar" is clicked ("" : the fifth statement of rows)
        bool cancela;
    } casos[] = {
        {"during the rows", "", true},
        {"while the current database is copied", "O backup de", true},
        {"after the swap", "Alterando tabela (", false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.quando);
        caixas_.clear();
        fintaro::FRestaurarCopiaSeguranca::Mostrar();
        com::Ref<fintaro::FRestaurarCopiaSeguranca> tela(fintaro::FRestaurarCopiaSeguranca::Instancia());
        ASSERT_TRUE(tela);
        EXPECT_EQ(botao(*tela, 1)->Caption(), "&Encerrar");
        bool clicado = false, habilitado = false;
        std::string legenda;
        const auto clicar = [&](fintaro::FRestaurarCopiaSeguranca& f) {
            if (clicado) return;
            clicado = true;
            legenda = botao(f, 1)->Caption();
            habilitado = botao(f, 1)->Enabled();
            f.USBtn_Click(1);
        };
        int comandos = 0;
        com::ScopedConnection ligacao;
        pelisk::QJ_MYSQL* ligado = nullptr;
        fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
            if (*c.linha) {
                if (f.Log().back().rfind(c.linha, 0) == 0) clicar(f);
            } else if (f.mySql() && f.mySql() != ligado) {
                ligado = f.mySql();
                ligacao = f.mySql()->ComandoSqlOnRestore.connect([&](const std::string&) {
                    if (++comandos == 5) clicar(f);
                });
            }
        };
        tela->USBtn_Click(0);
        fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
        ligacao.disconnect();
        ASSERT_TRUE(clicado);
        EXPECT_EQ(legenda, "&Cancelar");
        EXPECT_EQ(habilitado, c.cancela);
        ASSERT_EQ(caixas_.size(), 1u);
        if (c.cancela) {
            EXPECT_EQ(caixas_[0].texto, "A restauração foi cancelada. A base de dados não foi alterada.");
            EXPECT_EQ(tudo(), antes);
            EXPECT_NE(std::find(tela->Log().begin(), tela->Log().end(), "Cancelando a restauração..."), tela->Log().end());
            // The window stays, as it was before the restore.
            EXPECT_TRUE(fintaro::FRestaurarCopiaSeguranca::Instancia());
            EXPECT_EQ(botao(*tela, 1)->Caption(), "&Encerrar");
            EXPECT_TRUE(botao(*tela, 0)->Enabled());
            EXPECT_TRUE(botao(*tela, 1)->Enabled());
            tela->Unload();
        } else {
            EXPECT_NE(caixas_[0].texto.find("foi restaurada com sucesso"), std::string::npos) << caixas_[0].texto;
            EXPECT_EQ(tudo(), do_arquivo);
            EXPECT_FALSE(fintaro::FRestaurarCopiaSeguranca::Instancia());
        }
        EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_cancelar\\_%'"), "");
        EXPECT_TRUE(na_pasta(temporaria()).empty());
    }
}

// The session's end (SIGTERM) while the question before a restore is up ends the question and
// the window, as it ends every box: nothing is restored, and no second signal is needed.
TEST_F(Restauracao, TheSessionsEndInTheQuestionEndsItAndTheWindow) {
    abrir_base("fintaro_rest_sessao");
    preencher("Do arquivo");
    fs::path ict = arquivo_de_backup("sessao");
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME='Atual'");
    const std::string antes = tudo();
    vb::set_command_line("\"" + ict.string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    com::Ref<fintaro::FRestaurarCopiaSeguranca> tela(fintaro::FRestaurarCopiaSeguranca::Instancia());
    ASSERT_TRUE(tela);
    win::watch_session_end();
    vb::set_msgbox_hook({});  // the program's own box, which the session's end must end
    bool vigia = false;
    win::UINT_PTR relogio_vigia = 0;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& caixa) {
        caixas_.push_back({caixa.prompt(), true});
        // Should the box wait on, the watchdog answers No after a while: the test then fails.
        com::Ref<pelisk::frmMsg> manter(&caixa);
        relogio_vigia = win::SetTimer(win::HWND{}, 0, 20000, [&vigia, manter](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
            win::KillTimer(win::HWND{}, id);
            if (!manter->loaded()) return;
            vigia = true;
            manter->Answer = vb::vbNo;
            manter->Unload();
        });
        ::raise(SIGTERM);
    });
    tela->USBtn_Click(0);
    win::KillTimer(win::HWND{}, relogio_vigia);
    const bool terminando = win::session_ending();
    win::testing::reset_session_end();
    EXPECT_FALSE(vigia) << "the box waited on after the signal";
    EXPECT_TRUE(terminando);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_NE(caixas_[0].texto.find("Deseja realmente iniciar a restauração"), std::string::npos);
    EXPECT_FALSE(fintaro::FRestaurarCopiaSeguranca::Instancia());
    EXPECT_FALSE(tela->loaded());
    EXPECT_EQ(tudo(), antes);
    EXPECT_TRUE(na_pasta(temporaria()).empty());
}

// What a killed restore left - its folder in the temporary folder with every row of the
// unpacked dump, its staging databases - goes when the program next connects; a restore under
// way keeps its own (another program's, on a shared server: its folder locked, its staging
// database's name held on the server), and what is not a restore's stays.
TEST_F(Restauracao, AKilledRestoresLeftoversGoAtTheNextStart) {
    abrir_base("fintaro_rest_resto");
    preencher("Do arquivo");
    fs::path ict = arquivo_de_backup("resto");
    // The names a restore gives its folder and its staging databases, seen while one runs.
    std::vector<fs::path> pastas;
    std::string bases;
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [&](fintaro::FRestaurarCopiaSeguranca& f) {
        if (f.Log().back() != "Restaurando cópia de segurança...") return;
        pastas = na_pasta(temporaria());
        bases = linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_resto\\_%'");
    };
    bool ok = false;
    restaurar(ict, ok);
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    ASSERT_EQ(pastas.size(), 1u);
    ASSERT_EQ(std::count(bases.begin(), bases.end(), '\n'), 1) << bases;
    const std::string preparo = bases.substr(0, bases.find('|'));
    const std::string sufixo = preparo.substr(preparo.rfind('_'));
    ASSERT_EQ(preparo, "fintaro_rest_resto_restauracao" + sufixo);

    // The restore killed: its folder and databases stay as it left them, its lock gone.
    const auto pasta_de_restauracao = [&](const fs::path& p) {
        fs::create_directories(p);
        std::ofstream(p / "resto.sql") << "INSERT INTO `tbl_usuarios` VALUES ('1', 'Ana', 'ana', 'hash');\r\n";
        std::ofstream(p / ".em_uso");
    };
    pasta_de_restauracao(pastas[0]);
    const fs::path viva = fs::path(temporaria()) / "restaurar.emuso1";
    pasta_de_restauracao(viva);
    const int trava = ::open((viva / ".em_uso").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(::flock(trava, LOCK_EX), 0);
    std::ofstream(fs::path(temporaria()) / "outro.txt") << "de outro";
    auto& servidor = ado::testing::PrivateServer::shared();
    for (const std::string& n : {preparo, "fintaro_rest_resto_anterior" + sufixo, std::string("fintaro_rest_resto_restauracao"),
                                std::string("fintaro_rest_resto_restauracao_emuso123"),
                                std::string("fintaro_rest_resto_anterior_emuso123"),
                                std::string("fintaro_rest_resto_restauracao_x")})
        servidor.admin("CREATE DATABASE `" + n + "`");
    ado::Connection outra;
    outra.Open(servidor.connection_string("fintaro_rest_resto"));
    outra.Execute("DO GET_LOCK('fintaro_rest_resto_restauracao_emuso123', 0)");

    // The next start.
    ConexaoDb = nullptr;
    escrever_config("fintaro_rest_resto");
    ASSERT_TRUE(fintaro::ConectarDb(false));
    EXPECT_FALSE(fs::exists(pastas[0]));
    EXPECT_TRUE(fs::exists(viva / "resto.sql"));
    EXPECT_TRUE(fs::exists(fs::path(temporaria()) / "outro.txt"));
    EXPECT_EQ(linhas("SHOW DATABASES LIKE 'fintaro\\_rest\\_resto\\_%'"),
              "fintaro_rest_resto_anterior_emuso123|\nfintaro_rest_resto_restauracao_emuso123|\n"
              "fintaro_rest_resto_restauracao_x|\n");
    ::close(trava);
    outra.Close();
    for (const char* n : {"fintaro_rest_resto_anterior_emuso123", "fintaro_rest_resto_restauracao_emuso123",
                          "fintaro_rest_resto_restauracao_x"})
        servidor.admin(std::string("DROP DATABASE `") + n + "`");
    fs::remove_all(viva);
}

// The list of the tables a backup writes holds every table the structure makes (and the record
// of the update scripts), each once, and names no other: a table added without its line would
// be restored empty from every backup without a word.
TEST(TabelasDaCopia, TheListHoldsEveryTableOfTheStructureOnce) {
    std::set<std::string> estrutura = {fintaro::TabelaAtualizacoesAplicadas};
    for (const std::string& sql : fintaro::DividirScript(fintaro::ScriptEstrutura())) {
        const std::string cabeca = "CREATE TABLE IF NOT EXISTS ";
        if (vb::ascii_upper(sql).rfind(cabeca, 0) != 0) continue;
        estrutura.insert(sql.substr(cabeca.size(), sql.find_first_of(" (\r\n", cabeca.size()) - cabeca.size()));
    }
    std::multiset<std::string> lista;
    for (const auto& t : fintaro::TabelasDaCopia) lista.insert(t.nome);
    EXPECT_EQ(std::set<std::string>(lista.begin(), lista.end()), estrutura);
    EXPECT_EQ(lista.size(), estrutura.size()) << "a table is in the list twice";
    // The restore takes each of them.
    const auto objetos = fintaro::ObjetosDoPrograma();
    for (const auto& t : estrutura) EXPECT_NE(std::find(objetos.begin(), objetos.end(), t), objetos.end()) << t;
}

// The dump without the section of `tabela` (its comment lines, structure and rows), its
// checksum made again.
std::string sem_secao(const std::string& texto, const std::string& tabela) {
    const std::size_t de = texto.find("--\r\n--  Exclui a tabela: `" + tabela + "`");
    EXPECT_NE(de, std::string::npos) << tabela;
    std::size_t ate = texto.find("--  Soma de verificação", de);
    for (const char* proxima : {"--\r\n--  Exclui a tabela: ", "--\r\n--  Exclui a view: "})
        ate = std::min(ate, texto.find(proxima, de + 1));
    return pelisk::testing::dump_summed_again(texto.substr(0, de) + texto.substr(ate));
}

// A backup whose checksum is right but lacks the section of a table every backup of its format
// holds (the categories, the report settings, the version) was cut: refused, nothing changes. A
// table added in a later version may be missing (a backup of an earlier version): it restores
// empty. Values a hand-edited file carries that the server would refuse are named in Portuguese
// before anything changes.
TEST_F(Restauracao, ABackupWithoutATableItsVersionWroteOrWithAValueTheServerRefusesChangesNothing) {
    abrir_base("fintaro_rest_secoes");
    fintaro::CriarRegistroAtualizacoes(*ConexaoDb);
    preencher("Do arquivo");
    ConexaoDb->Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (5, 'Mercado')");
    ConexaoDb->Execute("INSERT INTO tbl_configuracoes_relatorios (C_LINHA1) VALUES ('Empresa')");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (1, 1, 1, 5)");
    ConexaoDb->Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) "
                       "VALUES (1, 1, '2024-02-29', 10, 1)");
    fs::path dump = pasta_ / "secoes.sql";
    ASSERT_TRUE(DespejarBase(dump));
    const std::string bom = vb::testing::read_file(dump);
    const auto estado = [] {
        return tudo() + linhas("SELECT * FROM tbl_categorias") + linhas("SELECT C_LINHA1 FROM tbl_configuracoes_relatorios") +
               linhas("SELECT * FROM tbl_financeiro_comp") + linhas("SELECT COUNT(*) FROM tbl_versao");
    };
    ConexaoDb->Execute("UPDATE tbl_contatos SET C_NOME = 'Atual' WHERE C_CODCON = 1");
    const std::string antes = estado();
    struct Caso {
        const char* oque;
        std::string texto, erro;
    } casos[] = {
        {"without the categories", sem_secao(bom, "tbl_categorias"),
         "O arquivo está incompleto: falta a seção da tabela `tbl_categorias`."},
        {"without the report settings", sem_secao(bom, "tbl_configuracoes_relatorios"),
         "O arquivo está incompleto: falta a seção da tabela `tbl_configuracoes_relatorios`."},
        {"without the version", sem_secao(bom, "tbl_versao"), "O arquivo está incompleto: falta a seção da tabela `tbl_versao`."},
        {"without the accounts", sem_secao(bom, "tbl_contas"), "O arquivo está incompleto: falta a seção da tabela `tbl_contas`."},
        {"a day that does not exist", pelisk::testing::dump_summed_again(pelisk::testing::replaced(bom, "'2024-02-29'", "'2026-02-30'")),
         "O arquivo contém um valor que a base de dados não aceita: na tabela `tbl_financeiro_comp`, a linha 1 "
         "(`C_CODFIN_COMP` '1') tem na coluna `C_DATA` '2026-02-30', uma data que não existe."},
        {"a hexadecimal amount", pelisk::testing::dump_summed_again(pelisk::testing::replaced(bom, "'10.00'", "0x3130")),
         "na coluna `C_VALOR` um valor hexadecimal numa coluna de números."},
        {"a category past its column",
         pelisk::testing::dump_summed_again(pelisk::testing::replaced(bom, "'Mercado'", "'" + std::string(300, 'M') + "'")),
         "tem na coluna `C_DESCRICAO` 'MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM…', um texto de 300 caracteres"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        caixas_.clear();
        bool ok = true;
        restaurar(ict_com("secoes", c.texto), ok);
        EXPECT_FALSE(ok);
        ASSERT_EQ(caixas_.size(), 1u);
        EXPECT_NE(caixas_[0].texto.find(c.erro), std::string::npos) << caixas_[0].texto;
        EXPECT_NE(caixas_[0].texto.find("A base de dados não foi alterada."), std::string::npos);
        for (const auto& l : fintaro::FRestaurarCopiaSeguranca::UltimoLog()) EXPECT_NE(l, "Restaurando cópia de segurança...");
        EXPECT_EQ(estado(), antes);
        auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
        ASSERT_TRUE(tela);
        tela->BloquearBotoes(false);
        tela->Unload();
    }

    // Tables added later: a backup of a version before them restores, each of them empty.
    std::string anterior = bom;
    for (const auto& t : fintaro::TabelasDaCopia)
        if (t.secao == fintaro::SecaoDaCopia::Posterior) anterior = sem_secao(anterior, t.nome);
    ConexaoDb->Execute("INSERT INTO " + std::string(fintaro::TabelaAtualizacoesAplicadas) +
                       " (C_SCRIPT, C_LINHA, C_COMANDO, C_APLICADO_EM) VALUES ('x', 1, '', NOW())");
    caixas_.clear();
    bool ok = false;
    restaurar(ict_com("anterior", anterior), ok);
    ASSERT_TRUE(ok) << (caixas_.empty() ? "" : caixas_[0].texto);
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_contatos WHERE C_CODCON = 1"), "Do arquivo|\n");
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM " + std::string(fintaro::TabelaAtualizacoesAplicadas)), "0|\n");
    // The balances are made from the rows restored.
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_saldos_contas WHERE C_CODCTA = 1"), "1|\n");
}

// An archive of a megabyte of blank lines unpacks a thousand times its size: it is judged at its
// first megabytes, and nothing of it stays in the temporary folder.
TEST_F(Restauracao, AnArchiveOfBlankLinesIsRefusedAsItUnpacks) {
    abrir_base("fintaro_rest_brancas");
    preencher("Intacto");
    const std::string antes = tudo();
    std::string brancas;
    brancas.reserve(std::size_t(200) << 20);
    brancas = "--  Criado por: Fintaro\r\n";
    while (brancas.size() < (std::size_t(200) << 20)) brancas += "\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n";
    const fs::path ict = ict_com("brancas", brancas);
    brancas = std::string();
    EXPECT_LT(fs::file_size(ict), std::uintmax_t(1) << 20);
    caixas_.clear();
    bool ok = true;
    restaurar(ict, ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(caixas_.size(), 1u);
    EXPECT_EQ(caixas_[0].texto, "Erro: O arquivo compactado não contém uma cópia de segurança: " +
                                    std::string(pelisk::dump::too_much_outside) +
                                    ".\r\n\r\nEste erro ocorreu ao extrair o Arq: " + ict.string());
    EXPECT_EQ(tudo(), antes);
    EXPECT_TRUE(na_pasta(temporaria()).empty());
}

// The window stays under its closing box until the box is answered; closing it meanwhile does
// not take it away from the box either. Then it goes.
TEST_F(Restauracao, TheWindowStaysUnderItsClosingBoxUntilItIsAnswered) {
    abrir_base("fintaro_rest_fica");
    preencher("Do arquivo");
    const fs::path ict = arquivo_de_backup("fica");
    vb::set_command_line("\"" + ict.string() + "\"");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    com::Ref<fintaro::FRestaurarCopiaSeguranca> tela(fintaro::FRestaurarCopiaSeguranca::Instancia());
    ASSERT_TRUE(tela);
    bool visivel = false, fechou = true, viu = false;
    pelisk::frmMsg::set_shown_hook([&](pelisk::frmMsg& box) {
        fintaro::testing::CaixaMostrada c;
        c.texto = box.markup_box() ? box.markup_label().Caption() : box.plain_label().Caption();
        caixas_.push_back(c);
        if (c.texto.find("foi restaurada com sucesso") != std::string::npos) {
            viu = true;
            visivel = tela->Visible() && fintaro::FRestaurarCopiaSeguranca::Instancia() == tela.get();
            fechou = tela->Unload();
        }
        box.Answer = vb::vbOK;
        box.Unload();
    });
    respostas_padrao_ = vb::vbYes;
    tela->USBtn_Click(0);
    EXPECT_TRUE(viu);
    EXPECT_TRUE(visivel) << "the window was gone while its box was up";
    EXPECT_FALSE(fechou) << "the window closed under its box";
    EXPECT_FALSE(fintaro::FRestaurarCopiaSeguranca::Instancia());  // gone once answered
}

TEST_F(Restauracao, NoFileOrAVanishedFileGivesABalloonAndNoAnswerChangesNothing) {
    abrir_base("fintaro_rest_baloes");
    fintaro::FRestaurarCopiaSeguranca::Mostrar();
    auto* tela = fintaro::FRestaurarCopiaSeguranca::Instancia();
    tela->USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().controle, "USBtn(2)");
    EXPECT_EQ(fintaro::UltimoBalao().mensagem, "Selecione o arquivo de cópia de segurança.");
    EXPECT_EQ(fintaro::UltimoBalao().icone, 2);
    auto* txt = dynamic_cast<pelisk::USTextBoxEx*>(tela->controls().find("txtLocal"));
    txt->Text((pasta_ / "sumiu.ict").string());
    tela->USBtn_Click(0);
    EXPECT_EQ(fintaro::UltimoBalao().controle, "txtLocal");
    EXPECT_EQ(fintaro::UltimoBalao().icone, 3);
    txt->Text("x");
    EXPECT_FALSE(fintaro::UltimoBalao().visivel);  // a change removes it
    EXPECT_EQ(dynamic_cast<vb::Label*>(tela->controls().find("lblDados", 1))->Caption(), "-");

    // Answering No: nothing happens, the buttons stay enabled.
    std::ofstream(pasta_ / "a.ict") << "x";
    txt->Text((pasta_ / "a.ict").string());
    respostas_padrao_ = vb::vbNo;
    tela->USBtn_Click(0);
    EXPECT_TRUE(caixas_.empty());
    EXPECT_TRUE(dynamic_cast<pelisk::USButton*>(tela->controls().find("USBtn", 0))->Enabled());
    EXPECT_TRUE(fintaro::FRestaurarCopiaSeguranca::Instancia());
}

class Atualizacao : public Manutencao {};

TEST_F(Atualizacao, AScriptOnTheRealSchemaRunsEveryStepAndIsDeleted) {
    abrir_base("fintaro_upd_ok");
    fs::path p = script("ALTER TABLE tbl_bancos ADD COLUMN C_NOVA INT NULL;\r\nINSERT INTO tbl_bancos (C_NOME) VALUES ('Novo');\r\n");
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_FALSE(fs::exists(p));
    const auto& log = fintaro::FAplicarAtualizacoes::UltimoLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Finalizado...");
    auto pos = [&](const std::string& t) { return std::find(log.begin(), log.end(), t) - log.begin(); };
    EXPECT_LT(pos("Atualizando base de dados..."), pos("Engine das tabelas alterado com sucesso."));
    EXPECT_LT(pos("Engine das tabelas alterado com sucesso."), pos("Tabelas otimizadas com sucesso."));
    EXPECT_LT(pos("Tabelas otimizadas com sucesso."), pos("Finalizando o assistente..."));
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_bancos WHERE C_NOME='Novo'"), "Novo|\n");
}

TEST_F(Atualizacao, OnlyTheFirstActivationRuns) {
    abrir_base("fintaro_upd_uma");
    fs::path p = script("INSERT INTO tbl_bancos (C_NOME) VALUES ('Uma vez');\r\n");
    int ativacoes = 0;
    fintaro::FAplicarAtualizacoes::AoMostrarMensagem() = [&](fintaro::FAplicarAtualizacoes& f) {
        // Another window came in front and went: the window is activated again mid-run.
        if (ativacoes++ < 3) f.Form_Activate();
    };
    fintaro::manutencao().AplicarAtualizacoes();
    fintaro::FAplicarAtualizacoes::AoMostrarMensagem() = nullptr;
    const auto& log = fintaro::FAplicarAtualizacoes::UltimoLog();
    EXPECT_EQ(std::count(log.begin(), log.end(), "Atualizando base de dados..."), 1);
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_bancos WHERE C_NOME='Uma vez'"), "1|\n");
    EXPECT_FALSE(fs::exists(p));
}

// The window's close box while the update runs (its steps pump messages) is refused: every
// step still runs, and the window closes itself at the end.
TEST_F(Atualizacao, ClosingWhileItRunsIsRefused) {
    abrir_base("fintaro_upd_fechar");
    fs::path p = script("INSERT INTO tbl_bancos (C_NOME) VALUES ('Até o fim');\r\n");
    bool fechou = true;
    int vezes = 0;
    fintaro::FAplicarAtualizacoes::AoMostrarMensagem() = [&](fintaro::FAplicarAtualizacoes& f) {
        if (vezes++ == 0) fechou = f.Unload();
    };
    fintaro::manutencao().AplicarAtualizacoes();
    fintaro::FAplicarAtualizacoes::AoMostrarMensagem() = nullptr;
    EXPECT_FALSE(fechou);
    const auto& log = fintaro::FAplicarAtualizacoes::UltimoLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Finalizado...");
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_bancos WHERE C_NOME='Até o fim'"), "1|\n");
    EXPECT_FALSE(fintaro::InstanciaPadrao<fintaro::FAplicarAtualizacoes>::atual());
    EXPECT_TRUE(mensagens_.empty() && caixas_.empty());
}

TEST_F(Atualizacao, EmptyScriptsEndWellScriptsWithAFailingStatementStay) {
    abrir_base("fintaro_upd_casos");
    fs::path p = script("");
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(fintaro::FAplicarAtualizacoes::UltimoLog().back(), "Finalizado...");

    p = script("INSERT INTO tbl_nada VALUES (1);\r\nUPDATE tbl_nada SET x=1;\r\n-- comentario\r\n");
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(fs::exists(p));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: Finalizado com erros.\r\n\r\n2 de 2 comando(s) da atualização falharam:", 0),
              0u)
        << mensagens_[0].prompt;
    EXPECT_EQ(mensagens_[0].buttons, 48);

    // One good statement among failing ones: the good one is applied, the script stays for
    // the failing one.
    mensagens_.clear();
    p = script("INSERT INTO tbl_nada VALUES (1);\r\nINSERT INTO tbl_bancos (C_NOME) VALUES ('Um');\r\n");
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(fs::exists(p));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("1 de 2 comando(s)"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_EQ(linhas("SELECT COUNT(*) FROM tbl_bancos WHERE C_NOME='Um'"), "1|\n");
}

TEST_F(Atualizacao, AnErrorStopsTheRunWithAMessageAndTheScriptStays) {
    fs::path p = script("INSERT INTO tbl_bancos (C_NOME) VALUES ('Um');\r\n");
    ConexaoDb = nullptr;
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(fs::exists(p));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].prompt.rfind("Atenção: Finalizado com erros.", 0), 0u);
}

}  // namespace

// What a backup or a restore killed with SIGKILL leaves (every row of the books, in the
// temporary folder and beside the backups) goes at the next start, wherever it was; what a
// work under way holds stays.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/XTelaCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/foundation/qj_mysql.h"
#include "platform/archive/zip_archive.h"
#include "platform/base/work_folder.h"
#include "platform/data/connection.h"
#include "platform/system/paths.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fs = std::filesystem;
using fintaro::ConexaoDb;
using fintaro::testing::DespejarBase;

namespace {

std::vector<std::string> nomes(const fs::path& pasta) {
    std::vector<std::string> v;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(pasta, ec)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

class CopiaInterrompida : public fintaro::testing::ManutencaoTest {
protected:
    void TearDown() override {
        if (tmpdir_antes_) {
            if (tmpdir_antes_->empty())
                ::unsetenv("TMPDIR");
            else
                ::setenv("TMPDIR", tmpdir_antes_->c_str(), 1);
        }
        ManutencaoTest::TearDown();
    }
    static fs::path temporaria() { return win::Environ("TEMP"); }

    // Runs `trabalho` in a child process of its own (with a connection of its own, as another
    // run of the program has), which must end killed by SIGKILL.
    void morto_durante(const std::string& conexao, const std::function<void()>& trabalho) {
        const pid_t filho = ::fork();
        ASSERT_NE(filho, -1);
        if (filho == 0) {
            try {
                vb::Ref<ado::Connection> c(new ado::Connection());
                c->CursorLocation = ado::adUseClient;
                c->Open(conexao);
                ConexaoDb = c;
                trabalho();
            } catch (...) {
            }
            ::_exit(1);
        }
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;
    }

    // The next start of the program on `base`.
    void proximo_inicio(const std::string& base) {
        ConexaoDb = nullptr;
        escrever_config(base);
        ASSERT_TRUE(fintaro::ConectarDb(false));
    }

    // Books of some megabytes, so that the dump and the packing take a while.
    void livros_grandes() {
        ConexaoDb->Execute("SET SESSION max_recursive_iterations = 1000000");
        ConexaoDb->Execute(
            "INSERT INTO tbl_contatos (C_NOME, C_ENDERECO, C_COMPLEMENTO, C_BAIRRO, C_MUNICIPIO) "
            "WITH RECURSIVE n AS (SELECT 1 AS i UNION ALL SELECT i + 1 FROM n WHERE i < 40000) "
            "SELECT CONCAT(MD5(RAND()), MD5(RAND())), CONCAT(MD5(RAND()), MD5(RAND())), MD5(RAND()), MD5(RAND()), "
            "MD5(RAND()) FROM n");
    }

    std::optional<std::string> tmpdir_antes_;
};

TEST_F(CopiaInterrompida, AKilledBackupsDumpAndPartialArchiveGoAtTheNextStart) {
    const std::string conexao = abrir_base("fintaro_corte_copia");
    livros_grandes();
    fintaro::AdministradorWindows = true;
    fs::create_directories(pasta_ / "Backups");

    // Killed while the dump is written, then while the archive is packed.
    morto_durante(conexao, [] {
        fintaro::XTelaCopiaSeguranca::Mostrar();
        auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
        com::ScopedConnection c = tela->mySql()->Status.connect([](const std::string& m) {
            if (m.find("tbl_contatos") != std::string::npos) ::kill(::getpid(), SIGKILL);
        });
        tela->USBtn_Click(0);
    });
    const fs::path backups = pasta_ / "Backups";
    morto_durante(conexao, [&] {
        fintaro::XTelaCopiaSeguranca::Mostrar();
        auto* tela = fintaro::XTelaCopiaSeguranca::Instancia();
        std::thread vigia;
        com::ScopedConnection c = tela->mySql()->Status.connect([&](const std::string& m) {
            if (m.rfind("O backup de", 0) != 0) return;
            // The packing writes the archive under a name of its own first: killed then.
            vigia = std::thread([&] {
                for (;;)
                    for (const auto& n : nomes(backups))
                        if (n.find(".ict.") != std::string::npos) ::kill(::getpid(), SIGKILL);
            });
        });
        tela->USBtn_Click(0);
    });
    std::vector<std::string> pastas = nomes(temporaria());
    ASSERT_EQ(pastas.size(), 2u);
    std::size_t dumps = 0;
    for (const auto& p : pastas) {
        ASSERT_EQ(p.rfind("copia.", 0), 0u) << p;
        for (const auto& n : nomes(temporaria() / p)) dumps += n.find("~") != std::string::npos;
    }
    EXPECT_EQ(dumps, 2u);
    ASSERT_EQ(nomes(backups).size(), 1u);

    // What works now, and what is no backup's, stays.
    vb::WorkFolder viva(temporaria(), "copia.");
    std::ofstream(viva.path() / "~01.02.03.04-5.zip") << "de um backup em curso";
    const std::string de_outro = "Backup (01.01.2000 00.00.00).ict.ABC123";
    std::ofstream(backups / de_outro) << "de outro";

    proximo_inicio("fintaro_corte_copia");
    EXPECT_EQ(nomes(temporaria()), std::vector<std::string>{viva.path().filename().string()});
    EXPECT_TRUE(fs::exists(viva.path() / "~01.02.03.04-5.zip"));
    EXPECT_EQ(nomes(backups), std::vector<std::string>{de_outro});
}

TEST_F(CopiaInterrompida, AKilledRestoresDumpInAStandInTemporaryFolderGoesAtTheNextStart) {
    const std::string conexao = abrir_base("fintaro_corte_rest");
    livros_grandes();
    fs::path ict;
    {
        const fs::path dump = pasta_ / "~01.02.03.04-5.zip";
        ASSERT_TRUE(DespejarBase(dump));
        ict = pasta_ / "Backup (01.01.2020 10.00.00).ict";
        ASSERT_EQ(archive::compactar(dump, ict, dump.filename().string()), archive::Ok);
        fs::remove(dump);
    }
    // No runtime folder, and the usual name in the shared folder taken (by another user, a
    // link, a file): each process works in a stand-in folder of its own.
    const char* antes = std::getenv("TMPDIR");
    tmpdir_antes_ = antes ? antes : "";
    const fs::path tmp = pasta_ / "tmp";
    fs::create_directories(tmp);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::unsetenv("XDG_RUNTIME_DIR");
    const std::string tomado = "fintaro-" + std::to_string(::getuid());
    std::ofstream(tmp / tomado) << "de outro";

    morto_durante(conexao, [&] {
        resposta_caixa_ = vb::vbYes;
        vb::set_command_line("\"" + ict.string() + "\"");
        fintaro::FRestaurarCopiaSeguranca::Mostrar();
        fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = [](fintaro::FRestaurarCopiaSeguranca& f) {
            if (f.Log().back() == "Restaurando cópia de segurança...") ::kill(::getpid(), SIGKILL);
        };
        fintaro::FRestaurarCopiaSeguranca::Instancia()->RestaurarDb();
    });
    std::vector<std::string> antes_do_inicio = nomes(tmp);
    ASSERT_EQ(antes_do_inicio.size(), 2u);
    const fs::path deixada = tmp / antes_do_inicio[1];
    ASSERT_EQ(antes_do_inicio[1].rfind(tomado + "-", 0), 0u);
    std::size_t dumps = 0;
    for (const auto& p : nomes(deixada))
        if (p.rfind("restaurar.", 0) == 0) dumps += nomes(deixada / p).size() > 1;
    EXPECT_EQ(dumps, 1u);

    // The next start, in a stand-in folder of its own, which stays while it runs.
    const fs::path propria = temporaria();
    ASSERT_EQ(propria.parent_path(), tmp);
    proximo_inicio("fintaro_corte_rest");
    EXPECT_FALSE(fs::exists(deixada));
    EXPECT_TRUE(fs::exists(propria));
    EXPECT_TRUE(fs::exists(tmp / tomado));
    EXPECT_EQ(nomes(tmp).size(), 2u);
    fintaro::FRestaurarCopiaSeguranca::AoRegistrar() = nullptr;
}

}  // namespace

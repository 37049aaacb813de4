// A restore on books another session is connected to: the question says so before it asks,
// and the other session learns of the restore from the mark the swap brings in, which no
// backup brings back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "fintaro/maintenance/FRestaurarCopiaSeguranca.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/maintenance/restauracao_compartilhada.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/vb/runtime.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;

class RestauracaoCompartilhada : public ManutencaoTest {
protected:
    vb::Ref<ado::Connection> sessao(const std::string& cs) {
        vb::Ref<ado::Connection> c(new ado::Connection());
        c->CursorLocation = ado::adUseClient;
        c->Open(cs);
        return c;
    }
    // A backup of the books with one account and the mark of an earlier restore (which the
    // backup holds): that mark and the backup's file.
    void copia(std::string& marca, fs::path& ict) {
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        MarcarRestauracao(*ConexaoDb);
        marca = um(*ConexaoDb, "SELECT C_MARCA FROM tbl_restauracao");
        ict = arquivo_de_backup("livros");
        ASSERT_TRUE(fs::exists(ict));
    }
    std::string um(ado::Connection& c, const std::string& sql) {
        auto rs = c.Execute(sql);
        return rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null() ? "-" : rs->Fields(std::size_t{0}).Value().to_string();
    }
};

TEST_F(RestauracaoCompartilhada, ContaAsOutrasSessoesDosMesmosLivros) {
    const std::string cs = abrir_base("fintaro_sessoes");
    EXPECT_EQ(OutrasSessoes(*ConexaoDb), 0);
    auto a = sessao(cs);
    auto b = sessao(cs);
    // Another database of the same server is no session of these books.
    auto outra_base = sessao(ado::testing::PrivateServer::shared().fresh_database("fintaro_sessoes_outra"));
    EXPECT_EQ(OutrasSessoes(*ConexaoDb), 2);
    b = nullptr;
    // The server lets a closed link go a moment later.
    for (int i = 0; i < 50 && OutrasSessoes(*ConexaoDb) != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(OutrasSessoes(*ConexaoDb), 1);
    EXPECT_EQ(AvisoOutrasSessoes(0), "");
    EXPECT_NE(AvisoOutrasSessoes(1).find("<b>1 outra sessão</b> do Fintaro está conectada"), std::string::npos);
    EXPECT_NE(AvisoOutrasSessoes(3).find("<b>3 outras sessões</b> do Fintaro estão conectadas"), std::string::npos);
}

TEST_F(RestauracaoCompartilhada, AQuestaoAvisaDaOutraSessaoQueDepoisVeARestauracao) {
    const std::string cs = abrir_base("fintaro_restauracao_outra");
    std::string marca_da_copia;
    fs::path ict;
    ASSERT_NO_FATAL_FAILURE(copia(marca_da_copia, ict));

    // The other computer's session reads the books, then saves after the backup.
    auto outra = sessao(cs);
    MarcasLivros dela;
    dela.ler(*outra);
    outra->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (2, 'Salvo depois da cópia')");
    EXPECT_FALSE(dela.ler(*outra).restaurados);

    bool restaurado = false;
    restaurar(ict, restaurado);
    EXPECT_TRUE(restaurado);
    bool perguntou = false;
    for (const std::string& t : textos())
        if (t.find("Deseja realmente iniciar a restauração") != std::string::npos) {
            perguntou = true;
            EXPECT_NE(t.find("1 outra sessão do Fintaro está conectada a esta base de dados"), std::string::npos)
                << t;
        }
    EXPECT_TRUE(perguntou);

    // The other session's next look: the books were restored (its row is gone), and the mark
    // is a new one, not the backup's.
    auto depois = sessao(cs);
    EXPECT_EQ(um(*depois, "SELECT COUNT(*) FROM tbl_contas"), "1");
    const std::string nova = um(*depois, "SELECT C_MARCA FROM tbl_restauracao");
    EXPECT_NE(nova, marca_da_copia);
    EXPECT_NE(nova, "-");
    auto mudou = dela.ler(*depois);
    EXPECT_TRUE(mudou.restaurados);
    EXPECT_TRUE(mudou.alterados);
    EXPECT_FALSE(dela.ler(*depois).restaurados);
    // This session restored: no news to it.
    MarcasLivros& minhas = MarcasDestaSessao();
    minhas.esquecer();
    minhas.ler(*depois);
    MarcarRestauracao(*depois);
    EXPECT_FALSE(minhas.ler(*depois).restaurados);
}

// Two restores of the same books at once (two computers, or two windows): the second is told in
// Portuguese that the first is under way, and changes nothing (it met the server's raw "Can't
// create database ...; database exists" before). Once the first is done, it runs.
TEST_F(RestauracaoCompartilhada, ASecondRestoreAtOnceIsToldTheFirstIsUnderWayAndChangesNothing) {
    const std::string cs = abrir_base("fintaro_restauracao_dupla");
    std::string marca_da_copia;
    fs::path ict;
    ASSERT_NO_FATAL_FAILURE(copia(marca_da_copia, ict));
    ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (2, 'Depois da cópia')");
    // The other computer's restore under way holds the books' restore lock (as its window does
    // for as long as it runs).
    auto outra = sessao(cs);
    ASSERT_EQ(um(*outra, "SELECT GET_LOCK(CONCAT('fintaro_restaura_', LEFT(MD5('fintaro_restauracao_dupla'), 24)), 0)"),
              "1");
    bool restaurado = true;
    restaurar(ict, restaurado);
    EXPECT_FALSE(restaurado);
    bool disse = false;
    std::vector<std::string> ditos = textos();
    for (const auto& c : caixas_) ditos.push_back(c.texto);
    for (const std::string& t : ditos) {
        EXPECT_EQ(t.find("database exists"), std::string::npos) << t;
        if (t.find("Outra restauração desta base de dados já está em andamento") != std::string::npos) disse = true;
    }
    EXPECT_TRUE(disse) << ::testing::PrintToString(ditos);
    EXPECT_EQ(um(*outra, "SELECT COUNT(*) FROM tbl_contas"), "2");
    if (auto* t = FRestaurarCopiaSeguranca::Instancia()) {
        t->BloquearBotoes(false);
        t->Unload();
    }
    // The first done: this one runs.
    outra->Execute("DO RELEASE_LOCK(CONCAT('fintaro_restaura_', LEFT(MD5('fintaro_restauracao_dupla'), 24)))");
    restaurar(ict, restaurado);
    EXPECT_TRUE(restaurado);
    EXPECT_EQ(um(*outra, "SELECT COUNT(*) FROM tbl_contas"), "1");
}

// The server dies the moment the swap is done, before anything after it ran: the mark is
// already the new one (it came in with the swapped tables), and the other session, once the
// server is back, learns of the restore.
TEST_F(RestauracaoCompartilhada, OServidorQueCaiLogoAposATrocaNaoEscondeARestauracaoDosOutros) {
    const std::string cs = abrir_base("fintaro_restauracao_queda");
    std::string marca_da_copia;
    fs::path ict;
    ASSERT_NO_FATAL_FAILURE(copia(marca_da_copia, ict));
    auto outra = sessao(cs);
    MarcasLivros dela;
    dela.ler(*outra);

    auto& servidor = ado::testing::PrivateServer::shared();
    std::string marca_na_troca;
    FRestaurarCopiaSeguranca::AposTroca() = [&] {
        marca_na_troca = um(*sessao(cs), "SELECT C_MARCA FROM tbl_restauracao");
        servidor.server().Kill();
    };
    bool restaurado = false;
    restaurar(ict, restaurado);
    FRestaurarCopiaSeguranca::AposTroca() = nullptr;
    if (auto* t = FRestaurarCopiaSeguranca::Instancia()) {
        t->BloquearBotoes(false);
        t->Unload();
    }
    ConexaoDb = nullptr;
    outra = nullptr;
    servidor.server().Start();
    ASSERT_TRUE(servidor.server().WaitUntilReady(std::chrono::seconds(60)));

    EXPECT_NE(marca_na_troca, "-");
    EXPECT_NE(marca_na_troca, marca_da_copia);
    auto depois = sessao(cs);
    EXPECT_EQ(um(*depois, "SELECT C_MARCA FROM tbl_restauracao"), marca_na_troca);
    EXPECT_TRUE(dela.ler(*depois).restaurados);
}

}  // namespace
}  // namespace fintaro::testing

// The update check and the wizard against a local https server with a certificate
// authority and a signing key made by the test; the update script against the private
// database server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <thread>
#include <mutex>
#include <sstream>

#include "fintaro/maintenance/DownloadCls.h"
#include "fintaro/maintenance/FAplicarAtualizacoes.h"
#include "fintaro/maintenance/XTelaAssistenteAtualizacoes.h"
#include "fintaro/maintenance/comum.h"
#include "fintaro/maintenance/maintenance_testing.h"
#include "fintaro/maintenance/modUpdates.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "platform/base/ini.h"
#include "platform/base/line_reader.h"
#include "platform/base/test_folder_testing.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/net/tls_server_testing.h"
#include "platform/system/paths.h"
#include "platform/system/system_testing.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fs = std::filesystem;
using net::testing::Connection;
using net::testing::RawServer;

namespace {


std::string hex(const unsigned char* b, std::size_t n) {
    std::string s(n * 2 + 1, '\0');
    sodium_bin2hex(s.data(), s.size(), b, n);
    s.pop_back();
    return s;
}

// The program folder's files and their bytes (the temporary and test folders left out).
std::map<std::string, std::string> retrato(const fs::path& pasta) {
    std::map<std::string, std::string> m;
    for (auto& e : fs::recursive_directory_iterator(pasta)) {
        std::string rel = fs::relative(e.path(), pasta).string();
        if (rel.rfind("run", 0) == 0 || rel.rfind("casa", 0) == 0 || rel.rfind("cert", 0) == 0) continue;
        m[rel] = e.is_regular_file() ? vb::testing::read_file(e.path()) : std::string("<pasta>");
    }
    return m;
}

class Atualizacoes : public fintaro::testing::ManutencaoTest {
protected:
    void SetUp() override {
        ManutencaoTest::SetUp();
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(publica_, secreta_);
        cert_ = std::make_unique<net::testing::TestCertificates>(pasta_ / "cert");
        if (!cert_->available()) GTEST_SKIP() << "openssl is missing";
        servidor_ = std::make_unique<RawServer>([this](Connection& c) { responder(c); }, cert_.get());
        fs::path ini = pasta_ / "Config.ini";
        vb::ini_write(ini, "Configurações do servidor", "Servidor", "127.0.0.1");
        vb::ini_write(ini, fintaro::SecaoAtualizacoes, "Endereço", servidor_->url(""));
        vb::ini_write(ini, fintaro::SecaoAtualizacoes, "Chave pública", hex(publica_, sizeof publica_));
        vb::ini_write(ini, fintaro::SecaoAtualizacoes, "Certificados", cert_->ca_file.string());
        std::ofstream(pasta_ / "fintaro", std::ios::binary) << "programa velho";
        fs::create_directories(pasta_ / "forms");
        std::ofstream(pasta_ / "forms" / "X.form") << "form velho";
        fintaro::XTelaAssistenteAtualizacoes::AbrirEndereco() = [this](const std::string& u) {
            abertos_.push_back(u);
            return true;
        };
        fintaro::LimparAtualizacao();
        // The installed program is the test's folder, never the test's own executable's.
        fintaro::DefinirPastaInstalacao(pasta_.string());
    }
    void TearDown() override {
        fintaro::DefinirPastaInstalacao({});
        parar_ = true;
        fintaro::XTelaAssistenteAtualizacoes::AbrirEndereco() = [](const std::string&) { return false; };
        servidor_.reset();
        ManutencaoTest::TearDown();
    }
    void responder(Connection& c) {
        auto r = net::testing::read_http_request(c);
        if (!r) return;
        std::string corpo;
        Envio envio;
        {
            std::lock_guard l(mutex_);
            pedidos_.push_back(r->target);
            bool lista = r->target.rfind("/checkversion.asp?", 0) == 0;
            corpo = lista ? resposta_ : pacote_;
            envio = lista ? Envio::Inteiro : envio_;
        }
        if (envio == Envio::Inteiro) {
            c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n" + corpo);
            return;
        }
        // A hostile or broken server: 200 MB announced, 200 MB without a length, or 2 bytes a
        // second; each goes on until the client is gone.
        const std::uint64_t muito = 200ull << 20;
        if (envio == Envio::Anunciado)
            c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(muito) + "\r\n\r\n");
        else if (envio == Envio::SemTamanho)
            c.write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        else
            c.write("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(corpo.size()) + "\r\n\r\n");
        std::string bloco(envio == Envio::Lento ? 2 : 64 * 1024, 'x');
        for (std::uint64_t feito = 0; feito < muito && !parar_; feito += bloco.size()) {
            if (!c.write(bloco)) return;
            enviados_ += bloco.size();
            if (envio == Envio::Lento) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
    std::string zip(const std::vector<std::pair<std::string, std::string>>& membros) {
        fs::path p = pasta_ / "run" / "feito.zip";
        fs::create_directories(p.parent_path());
        fs::remove(p);
        int ze = 0;
        zip_t* z = zip_open(p.c_str(), ZIP_CREATE, &ze);
        std::vector<std::unique_ptr<std::string>> guardados;
        for (const auto& [n, b] : membros) {
            guardados.push_back(std::make_unique<std::string>(b));
            zip_int64_t i = zip_file_add(z, n.c_str(), zip_source_buffer(z, guardados.back()->data(), guardados.back()->size(), 0),
                                         ZIP_FL_ENC_UTF_8);
            zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(i), 0, ZIP_OPSYS_UNIX, 0100755u << 16);
        }
        zip_close(z);
        std::string bytes = vb::testing::read_file(p);
        fs::remove(p);
        return bytes;
    }
    // Publishes `pacote` under the reply's fields, signed with `chave` (the test's key by default).
    void publicar(const std::string& versao, const std::string& pacote, const std::string& endereco = {},
                  const unsigned char* chave = nullptr, const std::string& assinado = {}) {
        fintaro::PacoteAtualizacao p;
        p.versao = versao;
        p.data = "13/12/2026";
        p.endereco = endereco.empty() ? servidor_->url("/pacote.zip") : endereco;
        p.tamanho = pacote.size();
        unsigned char h[crypto_hash_sha256_BYTES];
        const std::string& alvo = assinado.empty() ? pacote : assinado;
        crypto_hash_sha256(h, reinterpret_cast<const unsigned char*>(alvo.data()), alvo.size());
        p.sha256 = hex(h, sizeof h);
        if (!assinado.empty()) p.tamanho = assinado.size();
        unsigned char sig[crypto_sign_BYTES];
        std::string msg = p.mensagem();
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(msg.data()), msg.size(),
                             chave ? chave : secreta_);
        std::lock_guard l(mutex_);
        resposta_ = msg + "|" + hex(sig, sizeof sig);
        pacote_ = pacote;
    }
    // Runs the wizard as the splash does, installing at once (`antes` sees the wizard first).
    bool instalar(const std::function<void(fintaro::XTelaAssistenteAtualizacoes&)>& antes = {}) {
        win::UINT_PTR t = 0;
        t = win::SetTimer(win::HWND{}, 0, 30, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
            win::KillTimer(win::HWND{}, t);
            if (auto* w = fintaro::XTelaAssistenteAtualizacoes::Instancia()) {
                if (antes) antes(*w);
                w->USBtn_Click(0);
            }
        });
        return fintaro::manutencao().ExibirAssistenteAtualizacoes();
    }
    std::vector<std::string> pedidos() {
        std::lock_guard l(mutex_);
        return pedidos_;
    }

    enum class Envio { Inteiro, Anunciado, SemTamanho, Lento };
    Envio envio_ = Envio::Inteiro;
    std::atomic<std::uint64_t> enviados_{0};
    std::atomic<bool> parar_{false};
    unsigned char publica_[crypto_sign_PUBLICKEYBYTES], secreta_[crypto_sign_SECRETKEYBYTES];
    std::unique_ptr<net::testing::TestCertificates> cert_;
    std::unique_ptr<RawServer> servidor_;
    std::mutex mutex_;
    std::string resposta_, pacote_;
    std::vector<std::string> pedidos_, abertos_;
};

TEST_F(Atualizacoes, TheCheckAsksItsAddressAndComparesDottedVersions) {
    struct Caso {
        std::string versao;
        bool nova;
    } casos[] = {{"1.0.16", false}, {"1.0.15", false}, {"1.0.17", true}, {"1.1.0", true},
                 {"10.0.0", true},  {"1.1", false},    {"1.0.x", false}, {"1.0.16.1", true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.versao);
        fintaro::LimparAtualizacao();
        publicar(c.versao, "pacote");
        EXPECT_EQ(fintaro::manutencao().VerificarAtualizacao("013"), c.nova);
        EXPECT_EQ(fintaro::VersaoDisponivel(), c.nova ? c.versao : "");
    }
    auto p = pedidos();
    ASSERT_FALSE(p.empty());
    const std::string inicio = "/checkversion.asp?AppId=013&version=1.0.16&details=true&rnd=";
    EXPECT_EQ(p[0].rfind(inicio, 0), 0u) << p[0];
    std::string rnd = p[0].substr(inicio.size());
    EXPECT_TRUE(!rnd.empty() && rnd.size() <= 5 && rnd.find_first_not_of("0123456789") == std::string::npos);

    // Fewer fields than the package needs: no update.
    {
        std::lock_guard l(mutex_);
        resposta_ = "1.0.17|13/12/2026|" + servidor_->url("/pacote.zip");
    }
    EXPECT_FALSE(fintaro::VerificarAtualizacao("013"));
    // A server that is not https is not asked.
    vb::ini_write(pasta_ / "Config.ini", fintaro::SecaoAtualizacoes, "Endereço", "http://127.0.0.1:1");
    std::size_t antes = pedidos().size();
    EXPECT_FALSE(fintaro::VerificarAtualizacao("013"));
    EXPECT_EQ(pedidos().size(), antes);
    // Nor one without the authority's certificate.
    vb::ini_write(pasta_ / "Config.ini", fintaro::SecaoAtualizacoes, "Endereço", servidor_->url(""));
    vb::ini_write(pasta_ / "Config.ini", fintaro::SecaoAtualizacoes, "Certificados", "");
    publicar("1.0.17", "pacote");
    EXPECT_FALSE(fintaro::VerificarAtualizacao("013"));
}

TEST_F(Atualizacoes, AGoodPackageLandsAndLeavesTheSettingsTheServerAndTheBackups) {
    std::ofstream(pasta_ / "Config.ini", std::ios::app) << "";
    std::string config = vb::testing::read_file(pasta_ / "Config.ini");
    publicar("1.0.17", zip({{"fintaro", "programa novo"},
                            {"forms/X.form", "form novo"},
                            {"forms/Y.form", "outro"},
                            {"Config.ini", "[Configurações do servidor]\nServidor=malicioso\n"},
                            {"Servidor/my.ini", "x"},
                            {"Backups/b.ict", "y"}}));
    ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
    EXPECT_TRUE(instalar());
    EXPECT_EQ(vb::testing::read_file(pasta_ / "fintaro"), "programa novo");
    EXPECT_EQ(fs::status(pasta_ / "fintaro").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(vb::testing::read_file(pasta_ / "forms" / "X.form"), "form novo");
    EXPECT_EQ(vb::testing::read_file(pasta_ / "forms" / "Y.form"), "outro");
    EXPECT_EQ(vb::testing::read_file(pasta_ / "Config.ini"), config);
    EXPECT_FALSE(fs::exists(pasta_ / "Servidor"));
    EXPECT_FALSE(fs::exists(pasta_ / "Backups"));
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 64);
    for (auto& e : fs::directory_iterator(pasta_)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
    EXPECT_TRUE(fs::is_empty(win::Environ("TEMP")) || !fs::exists(win::Environ("TEMP")));
    EXPECT_FALSE(fintaro::XTelaAssistenteAtualizacoes::Carregado());
}

TEST_F(Atualizacoes, TamperedOrEscapingPackagesAndPlainHttpChangeNothing) {
    std::string bom = zip({{"fintaro", "programa novo"}});
    unsigned char outra_pub[crypto_sign_PUBLICKEYBYTES], outra_sec[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(outra_pub, outra_sec);
    auto antes = retrato(pasta_);
    struct Caso {
        std::string nome;
        std::function<void()> publicar;
        std::string mensagem;
    } casos[] = {
        // More bytes than signed: refused as the answer comes, before they are fetched.
        {"bytes a mais", [&] { publicar("1.0.17", bom + "x", {}, nullptr, bom); },
         "O arquivo anunciado pelo servidor é maior que o esperado."},
        {"bytes a menos", [&] { publicar("1.0.17", bom.substr(0, bom.size() - 1), {}, nullptr, bom); },
         "O tamanho do pacote baixado não confere."},
        {"mesmo tamanho, outro conteúdo",
         [&] {
             std::string mau = bom;
             mau[mau.size() / 2] ^= 1;
             publicar("1.0.17", mau, {}, nullptr, bom);
         },
         "O resumo SHA-256 do pacote baixado não confere."},
        {"outra chave", [&] { publicar("1.0.17", bom, {}, outra_sec); }, "A assinatura do pacote é inválida."},
        {"caminho para fora", [&] { publicar("1.0.17", zip({{"fintaro", "novo"}, {"../fora.txt", "x"}})); },
         "O pacote de atualização não pôde ser descompactado: O arquivo compactado contém um nome de arquivo "
         "inválido."},
        {"http", [&] { publicar("1.0.17", bom, "http://127.0.0.1:" + std::to_string(servidor_->port()) + "/pacote.zip"); },
         "Erro ao efetuar o download:\r\nErro: Somente endereços https são aceitos."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens_.clear();
        abertos_.clear();
        fintaro::LimparAtualizacao();
        c.publicar();
        ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
        bool fim = instalar();
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_EQ(mensagens_[0].buttons, 16);
        EXPECT_NE(mensagens_[0].prompt.find(c.mensagem), std::string::npos) << mensagens_[0].prompt;
        EXPECT_EQ(retrato(pasta_), antes);
        EXPECT_FALSE(fs::exists(pasta_.parent_path() / "fora.txt"));
        if (c.nome == "bytes a mais") {
            EXPECT_TRUE(fim);  // as a failed download: the program ends, and the secure address opens
            EXPECT_EQ(abertos_.size(), 1u);
        } else if (c.nome == "http") {
            EXPECT_TRUE(fim);               // as a failed download: the program ends
            EXPECT_TRUE(abertos_.empty());  // and no plain address is opened
        } else {
            EXPECT_FALSE(fim);  // refused: the program goes on as it was
        }
    }
}

// An update that says it succeeded changes what runs next: the installed program's folder
// (not the program folder of the data) gets the new files, the database script goes where
// the start looks for it, and the new program runs at the next start.
TEST_F(Atualizacoes, AnInstalledUpdateIsWhatTheNextStartRuns) {
    fs::path programa = pasta_ / "programa";
    fs::create_directories(programa);
    std::ofstream(programa / "fintaro") << "#!/bin/sh\necho 1.0.16\n";
    fs::permissions(programa / "fintaro", fs::perms::owner_all);
    fintaro::DefinirPastaInstalacao(programa.string());
    publicar("1.0.17", zip({{"fintaro", "#!/bin/sh\necho 1.0.17\n"}, {"Sql/update.sql", "UPDATE tbl_x SET y = 1;\n"}}));
    ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
    EXPECT_TRUE(instalar());
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_EQ(mensagens_[0].buttons, 64) << mensagens_[0].prompt;

    FILE* f = ::popen((programa / "fintaro").c_str(), "r");
    ASSERT_TRUE(f);
    char linha[64] = {};
    std::fgets(linha, sizeof linha, f);
    ::pclose(f);
    EXPECT_EQ(std::string(linha), "1.0.17\n");
    EXPECT_EQ(vb::testing::read_file(pasta_ / "Sql" / "update.sql"), "UPDATE tbl_x SET y = 1;\n");
    EXPECT_EQ(vb::testing::read_file(pasta_ / "fintaro"), "programa velho");  // the data folder's files are not the program
    for (auto& e : fs::directory_iterator(programa)) EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

// Installed by the system's package manager: the wizard says so and offers no download.
TEST_F(Atualizacoes, AnInstallationOfThePackageManagerIsNotOfferedTheDownload) {
    fintaro::DefinirPastaInstalacao("/usr/bin");
    publicar("1.0.17", zip({{"fintaro", "programa novo"}}));
    ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
    bool oferecido = true;
    std::string dito;
    win::UINT_PTR t = 0;
    t = win::SetTimer(win::HWND{}, 0, 30, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        win::KillTimer(win::HWND{}, t);
        if (auto* w = fintaro::XTelaAssistenteAtualizacoes::Instancia()) {
            oferecido = w->controls().find("USBtn", 0)->Visible();
            dito = dynamic_cast<vb::Label*>(w->controls().find("lblDownload"))->Caption();
            w->USBtn_Click(0);  // not offered: nothing happens
            w->USBtn_Click(1);
        }
    });
    EXPECT_FALSE(fintaro::XTelaAssistenteAtualizacoes::Exibir());
    EXPECT_FALSE(oferecido);
    EXPECT_NE(dito.find("gerenciador de pacotes"), std::string::npos) << dito;
    EXPECT_EQ(pedidos().size(), 1u);  // the list only
    EXPECT_TRUE(mensagens_.empty());
}

// The download is bounded by the size the signed list announces and ends when it crawls; a
// server that announces more, sends more or sends 2 bytes a second costs little and changes
// nothing.
TEST_F(Atualizacoes, ADownloadIsBoundedBySignedSizeAndEndsWhenItCrawls) {
    std::string bom = zip({{"fintaro", "programa novo"}});
    auto antes = retrato(pasta_);
    struct Caso {
        Envio envio;
        std::string mensagem;
    } casos[] = {
        {Envio::Anunciado, "O arquivo anunciado pelo servidor é maior que o esperado."},
        {Envio::SemTamanho, "O servidor enviou mais que o tamanho esperado do arquivo."},
        {Envio::Lento, "A transferência ficou mais lenta que 1024 bytes por segundo e foi interrompida."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.mensagem);
        mensagens_.clear();
        enviados_ = 0;
        envio_ = c.envio;
        fintaro::LimparAtualizacao();
        publicar("1.0.17", bom);
        ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
        auto inicio = std::chrono::steady_clock::now();
        instalar([](fintaro::XTelaAssistenteAtualizacoes& w) {
            w.DownloadCls1()->Opcoes.idle_timeout = std::chrono::seconds(1);
        });
        EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(20));
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_NE(mensagens_[0].prompt.find(c.mensagem), std::string::npos) << mensagens_[0].prompt;
        EXPECT_LT(enviados_.load(), 32ull << 20);
        EXPECT_EQ(retrato(pasta_), antes);
    }
}

// The window has a working Cancel while it downloads: the program goes on as it was.
TEST_F(Atualizacoes, CancelEndsTheDownloadAndTheProgramGoesOn) {
    envio_ = Envio::Lento;
    auto antes = retrato(pasta_);
    publicar("1.0.17", zip({{"fintaro", "programa novo"}}));
    ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
    std::string legenda;
    std::vector<com::ScopedConnection> ligacoes;
    auto inicio = std::chrono::steady_clock::now();
    bool fim = instalar([&](fintaro::XTelaAssistenteAtualizacoes& w) {
        ligacoes.emplace_back(w.DownloadCls1()->DownloadProgress.connect([&w, &legenda](double, const std::string&) {
            auto* b = dynamic_cast<pelisk::USButton*>(w.controls().find("USBtn", 1));
            if (b->Visible()) legenda = b->Caption();
            w.USBtn_Click(1);
        }));
    });
    EXPECT_FALSE(fim);
    EXPECT_EQ(legenda, "&Cancelar");
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, std::chrono::seconds(10));
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(retrato(pasta_), antes);
    EXPECT_FALSE(fintaro::XTelaAssistenteAtualizacoes::Carregado());
    EXPECT_TRUE(fs::is_empty(win::Environ("TEMP")) || !fs::exists(win::Environ("TEMP")));
}

TEST_F(Atualizacoes, DiscardingGoesOnAndShowsTheVersions) {
    publicar("1.0.17", "pacote");
    ASSERT_TRUE(fintaro::VerificarAtualizacao("013"));
    std::string mostrado;
    win::UINT_PTR t = 0;
    t = win::SetTimer(win::HWND{}, 0, 30, [&](win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {
        win::KillTimer(win::HWND{}, t);
        if (auto* w = fintaro::XTelaAssistenteAtualizacoes::Instancia()) {
            for (int i = 0; i <= 2; ++i) mostrado += dynamic_cast<vb::Label*>(w->controls().find("lbl", i))->Caption() + ";";
            // The download's status line is empty until a download starts.
            EXPECT_EQ(dynamic_cast<vb::Label*>(w->controls().find("lblDownload"))->Caption(), "");
            std::string caminho = w->CaminhoDownload();
            mostrado += fs::path(caminho).filename().string();
            w->USBtn_Click(1);
        }
    });
    EXPECT_FALSE(fintaro::XTelaAssistenteAtualizacoes::Exibir());
    EXPECT_EQ(mostrado.substr(0, mostrado.find("Fintaro_")), "13/12/2026;1.0.16;1.0.17;");
    std::string nome = mostrado.substr(mostrado.find("Fintaro_"));
    EXPECT_EQ(nome.size(), std::string("Fintaro_07.93.41.12.zip").size()) << nome;
    EXPECT_EQ(pedidos().size(), 1u);  // nothing downloaded
    EXPECT_EQ(vb::testing::read_file(pasta_ / "fintaro"), "programa velho");
}

// ---- the update script --------------------------------------------------------------------------

class ScriptAtualizacao : public fintaro::testing::ManutencaoTest {
protected:
    static std::string linhas(const std::string& sql) {
        auto rs = fintaro::ConexaoDb->Execute(sql);
        std::string out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) out += rs->Fields(i).Value().to_string() + "|";
            out += "\n";
        }
        return out;
    }
    // The banks the scripts add (the structure brings others), each with its count.
    static std::string bancos() {
        return linhas("SELECT C_NOME, COUNT(*) FROM tbl_bancos WHERE C_NOME IN ('um', 'dois', 'tres') GROUP BY C_NOME "
                      "ORDER BY C_NOME");
    }
    static std::string registrados() {
        return linhas(std::string("SELECT C_LINHA FROM ") + fintaro::TabelaAtualizacoesAplicadas + " ORDER BY C_LINHA");
    }
};

// One statement of three refused: the user reads which, the script stays, and each later
// start runs only that statement, until it goes through and the script is deleted. The
// structure change of line 1 is recorded too: run again it would fail on its own column.
TEST_F(ScriptAtualizacao, AFailingStatementIsNamedAndOnlyItRunsAgainUntilItGoesThrough) {
    abrir_base("fintaro_upd_um_de_tres");
    const fs::path p = script(
        "ALTER TABLE tbl_bancos ADD COLUMN C_X INT NULL;\r\n"
        "-- the second needs a table the database does not have yet\r\n"
        "INSERT INTO tbl_nada (C_NOME) VALUES ('dois');\r\n"
        "INSERT INTO tbl_bancos (C_NOME, C_X) VALUES ('tres', 3);\r\n");
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(fs::exists(p));
    ASSERT_EQ(mensagens_.size(), 1u);
    const std::string& aviso = mensagens_[0].prompt;
    EXPECT_EQ(aviso.rfind("Atenção: Finalizado com erros.\r\n\r\n1 de 3 comando(s) da atualização falharam:\r\n"
                          "Linha 3: INSERT INTO tbl_nada (C_NOME) VALUES ('dois'); (",
                          0),
              0u)
        << aviso;
    EXPECT_NE(aviso.find("tbl_nada' doesn't exist)"), std::string::npos) << aviso;
    EXPECT_NE(aviso.find("somente os comandos que ainda não foram aplicados"), std::string::npos);
    EXPECT_EQ(mensagens_[0].buttons, 48);
    EXPECT_NE(fintaro::FAplicarAtualizacoes::UltimoLog().back(), "Finalizado...");
    EXPECT_EQ(bancos(), "tres|1|\n");
    EXPECT_EQ(registrados(), "1|\n4|\n");

    // Started again as it is: line 3 alone runs, and fails again.
    mensagens_.clear();
    fintaro::manutencao().AplicarAtualizacoes();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("1 de 3 comando(s)"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_EQ(bancos(), "tres|1|\n");
    EXPECT_TRUE(fs::exists(p));

    // With the table in place the next start applies it and the script goes.
    fintaro::ConexaoDb->Execute("CREATE TABLE tbl_nada (C_NOME VARCHAR(10))");
    mensagens_.clear();
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(fintaro::FAplicarAtualizacoes::UltimoLog().back(), "Finalizado...");
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(bancos(), "tres|1|\n");
    EXPECT_EQ(linhas("SELECT C_NOME FROM tbl_nada"), "dois|\n");
    EXPECT_EQ(registrados(), "1|\n3|\n4|\n");
}

// The program killed once its second statement is applied: started again it applies the
// third alone, and every row is there once.
TEST_F(ScriptAtualizacao, ARunKilledAfterItsSecondStatementGoesOnWithTheThird) {
    const std::string conexao = abrir_base("fintaro_upd_corte");
    const fs::path p = script(
        "INSERT INTO tbl_bancos (C_NOME) VALUES ('um');\n"
        "INSERT INTO tbl_bancos (C_NOME) VALUES ('dois');\n"
        "INSERT INTO tbl_bancos (C_NOME) VALUES ('tres');\n");
    const pid_t filho = ::fork();
    ASSERT_NE(filho, -1);
    if (filho == 0) {
        // A link of its own, as a program of its own has; the server ends its session when
        // the process dies.
        try {
            vb::Ref<ado::Connection> c(new ado::Connection());
            c->Open(conexao);
            fintaro::AplicarScriptAtualizacao(p.string(), *c, {}, [](std::int32_t linha) {
                if (linha == 2) ::kill(::getpid(), SIGKILL);
            });
        } catch (...) {
        }
        ::_exit(1);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;
    EXPECT_EQ(bancos(), "dois|1|\num|1|\n");
    EXPECT_TRUE(fs::exists(p));

    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(mensagens_.empty());
    EXPECT_EQ(fintaro::FAplicarAtualizacoes::UltimoLog().back(), "Finalizado...");
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(bancos(), "dois|1|\ntres|1|\num|1|\n");
}

// The script is read a block at a time: a statement across the end of the first block and
// one longer than a block run and are recorded as any other, also in a ledger that an
// earlier version made with a column too short for such a statement.
TEST_F(ScriptAtualizacao, AStatementAcrossABlockAndOneLongerThanABlockApply) {
    abrir_base("fintaro_upd_blocos");
    fintaro::ConexaoDb->Execute(std::string("CREATE TABLE ") + fintaro::TabelaAtualizacoesAplicadas +
                                " (C_SCRIPT CHAR(64) NOT NULL, C_LINHA INT NOT NULL, C_COMANDO TEXT NOT NULL,"
                                " C_APLICADO_EM DATETIME NOT NULL, PRIMARY KEY (C_SCRIPT, C_LINHA))");
    const std::size_t bloco = vb::LineReader::block;
    const std::string segunda = "INSERT INTO tbl_bancos (C_NOME) VALUES ('um');\r\n";
    std::string texto = "-- " + std::string(bloco - 3 - 2 - segunda.size() / 2, '-') + "\r\n";
    ASSERT_LT(texto.size(), bloco);
    ASSERT_GT(texto.size() + segunda.size(), bloco);
    const std::size_t longo = bloco + bloco / 2;
    texto += segunda;
    texto += "CREATE TABLE tbl_longo (C_TEXTO LONGTEXT NOT NULL);\r\n";
    texto += "INSERT INTO tbl_longo (C_TEXTO) VALUES ('" + std::string(longo, 'x') + "');\r\n";
    texto += "INSERT INTO tbl_bancos (C_NOME) VALUES ('dois');\r\n";
    script(texto);
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_TRUE(mensagens_.empty()) << (mensagens_.empty() ? "" : mensagens_[0].prompt);
    EXPECT_EQ(fintaro::FAplicarAtualizacoes::UltimoLog().back(), "Finalizado...");
    EXPECT_EQ(bancos(), "dois|1|\num|1|\n");
    EXPECT_EQ(linhas("SELECT LENGTH(C_TEXTO) FROM tbl_longo"), std::to_string(longo) + "|\n");
    EXPECT_EQ(registrados(), "2|\n3|\n4|\n5|\n");
}

// The same script shipped again finds every statement recorded: nothing runs twice, also when
// it was saved again with other line ends or other lines around its statements. A statement
// the script holds twice runs twice.
TEST_F(ScriptAtualizacao, TheSameScriptAgainAppliesNothingTwice) {
    abrir_base("fintaro_upd_de_novo");
    fintaro::ConexaoDb->Execute("CREATE TABLE tbl_conta_vezes (n INT)");
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_conta_vezes VALUES (0)");
    const std::string texto = "INSERT INTO tbl_bancos (C_NOME) VALUES ('um');\r\n"
                              "UPDATE tbl_conta_vezes SET n = n + 1;\r\n"
                              "UPDATE tbl_conta_vezes SET n = n + 1;\r\n";
    script(texto);
    fintaro::manutencao().AplicarAtualizacoes();
    EXPECT_EQ(linhas("SELECT n FROM tbl_conta_vezes"), "2|\n");
    std::string lf = "-- saved again\n\n";
    for (char c : texto)
        if (c != '\r') lf += c;
    for (const std::string& outra : {texto, lf, "  " + lf}) {
        const fs::path p = script(outra);
        auto r = fintaro::AplicarScriptAtualizacao(p.string(), *fintaro::ConexaoDb);
        EXPECT_EQ(r.total, 3);
        EXPECT_EQ(r.anteriores, 3);
        EXPECT_EQ(r.aplicados, 0);
    }
    EXPECT_EQ(bancos(), "um|1|\n");
    EXPECT_EQ(linhas("SELECT n FROM tbl_conta_vezes"), "2|\n");
    // A third time in a later script is a third statement.
    const fs::path p = script(lf + "UPDATE tbl_conta_vezes SET n = n + 1;\n");
    auto r = fintaro::AplicarScriptAtualizacao(p.string(), *fintaro::ConexaoDb);
    EXPECT_EQ(r.aplicados, 1);
    EXPECT_EQ(linhas("SELECT n FROM tbl_conta_vezes"), "3|\n");
}

// An editor that saves the script again in its own way (tabs, blanks before ";", keywords in
// lower case, a comment after a statement) changes nothing the server reads: no applied
// statement runs again. What the server does read otherwise (the text inside quotes, a blank
// between two quoted texts) is another statement, and runs.
TEST_F(ScriptAtualizacao, AScriptSavedAgainInAnotherLayoutAppliesNothingTwice) {
    abrir_base("fintaro_upd_regravado");
    fintaro::ConexaoDb->Execute("CREATE TABLE tbl_conta_vezes (n INT, s VARCHAR(200))");
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_conta_vezes VALUES (0, '')");
    const std::string original = "UPDATE tbl_conta_vezes SET n = n + 1, s = CONCAT(s, 'a  B;') WHERE n >= 0;\r\n"
                                 "INSERT INTO tbl_bancos (C_NOME) VALUES ('um');\r\n";
    script(original);
    fintaro::manutencao().AplicarAtualizacoes();
    ASSERT_EQ(linhas("SELECT n, s FROM tbl_conta_vezes"), "1|a  B;|\n");

    const std::vector<std::string> regravados = {
        original,
        "UPDATE\ttbl_conta_vezes\tSET n\t=\tn + 1,\ts = CONCAT(s,\t'a  B;')\tWHERE n >= 0;\n"
        "INSERT INTO\ttbl_bancos\t(C_NOME)\tVALUES\t('um');\n",
        "UPDATE tbl_conta_vezes SET n = n + 1, s = CONCAT(s, 'a  B;') WHERE n >= 0 ;\n"
        "INSERT INTO tbl_bancos (C_NOME) VALUES ('um') ;\n",
        "update tbl_conta_vezes set n = n + 1, s = concat(s, 'a  B;') where n >= 0;\n"
        "insert into tbl_bancos (c_nome) values ('um');\n",
        "  Update   tbl_conta_vezes SET n=n+1,s=CONCAT( s , 'a  B;' )  WHERE n>=0;  -- já aplicado\n"
        "\tINSERT INTO tbl_bancos(C_NOME) /* banco */ VALUES('um');\t# de novo\n",
    };
    for (std::size_t i = 0; i < regravados.size(); ++i) {
        auto r = fintaro::AplicarScriptAtualizacao(script(regravados[i]).string(), *fintaro::ConexaoDb);
        EXPECT_EQ(r.total, 2) << i;
        EXPECT_EQ(r.anteriores, 2) << i;
        EXPECT_EQ(r.aplicados, 0) << i;
    }
    EXPECT_EQ(linhas("SELECT n, s FROM tbl_conta_vezes"), "1|a  B;|\n");
    EXPECT_EQ(bancos(), "um|1|\n");

    // Each of these the server reads as a statement of its own.
    const std::vector<std::pair<std::string, std::string>> outros = {
        {"UPDATE tbl_conta_vezes SET n = n + 1, s = CONCAT(s, 'a B;') WHERE n >= 0;", "2|a  B;a B;|\n"},
        {"UPDATE tbl_conta_vezes SET n = n + 1, s = CONCAT(s, 'a  b;') WHERE n >= 0;", "3|a  B;a B;a  b;|\n"},
        {"UPDATE tbl_conta_vezes SET n = n + 1, s = CONCAT(s, 'x' '1') WHERE n >= 0;", "4|a  B;a B;a  b;x1|\n"},
        {"UPDATE tbl_conta_vezes SET n = n + 1, s = CONCAT(s, 'x''1') WHERE n >= 0;", "5|a  B;a B;a  b;x1x'1|\n"},
    };
    for (const auto& [comando, depois] : outros) {
        auto r = fintaro::AplicarScriptAtualizacao(script(comando + "\n").string(), *fintaro::ConexaoDb);
        EXPECT_EQ(r.anteriores, 0) << comando;
        EXPECT_EQ(linhas("SELECT n, s FROM tbl_conta_vezes"), depois) << comando;
    }
}

// A ledger an earlier version kept holds each statement as it was typed: the same statement
// in another layout is found there too.
TEST_F(ScriptAtualizacao, AStatementInALedgerOfBeforeIsFoundInAnotherLayout) {
    abrir_base("fintaro_upd_livro_antigo");
    fintaro::ConexaoDb->Execute("CREATE TABLE tbl_conta_vezes (n INT)");
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_conta_vezes VALUES (5)");
    fintaro::CriarRegistroAtualizacoes(*fintaro::ConexaoDb);
    fintaro::ConexaoDb->Execute(std::string("INSERT INTO ") + fintaro::TabelaAtualizacoesAplicadas +
                                " VALUES (REPEAT('a', 64), 7, 'update tbl_conta_vezes  set n=n+1 ;', NOW())");
    auto r = fintaro::AplicarScriptAtualizacao(script("UPDATE tbl_conta_vezes SET n = n + 1;\r\n").string(),
                                               *fintaro::ConexaoDb);
    EXPECT_EQ(r.anteriores, 1);
    EXPECT_EQ(r.aplicados, 0);
    EXPECT_EQ(linhas("SELECT n FROM tbl_conta_vezes"), "5|\n");
}

// An update script may change rows where no trigger sees it (TRUNCATE does not delete row by
// row): after a script the kept balances are the full sum of the rows again.
TEST_F(ScriptAtualizacao, TheBalancesAfterAScriptAreTheFullSumOfTheRows) {
    abrir_base("fintaro_upd_saldos");
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco'), (2, 'Caixa')");
    fintaro::ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (1, 0, 1), (2, 1, 2)");
    fintaro::ConexaoDb->Execute(
        "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 10.5, 1), (2, 3.25, 1)");
    const fs::path p = script("TRUNCATE TABLE tbl_financeiro_comp;\r\n"
                              "INSERT INTO tbl_financeiro_comp (C_CODFIN, C_VALOR, C_CONCLUIDO) VALUES (1, 1.5, 1);\r\n");
    auto r = fintaro::AplicarScriptAtualizacao(p.string(), *fintaro::ConexaoDb);
    EXPECT_EQ(r.aplicados, 2);
    EXPECT_EQ(linhas("SELECT C_CODCTA, CAST(C_SALDO AS CHAR) FROM SALDOCONTAS ORDER BY C_CODCTA"), "1|1.50|\n2|0.00|\n");
}

}  // namespace

#include "fintaro/startup/pedido_extrato.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "fintaro/startup/manutencao.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/vb/runtime.h"

namespace {

namespace fs = std::filesystem;
using PedidoExtrato = fintaro::testing::ProgramaTest;

std::string criar(const fs::path& p, const std::string& texto = "OFXHEADER:100\n") {
    std::ofstream(p) << texto;
    return p.string();
}

TEST_F(PedidoExtrato, TheHandedFileIsTakenOnceAsAnAbsolutePathFromAPrivateRequest) {
    const std::string pasta = pasta_.string();
    const std::string ofx = criar(pasta_ / "Extrato de março.OFX");
    ASSERT_TRUE(fintaro::PedirExtrato(pasta, ofx));
    struct stat st {};
    ASSERT_EQ(::stat(fintaro::ArquivoPedidoExtrato(pasta).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fintaro::TomarPedidoExtrato(pasta), ofx);
    EXPECT_EQ(fintaro::TomarPedidoExtrato(pasta), std::nullopt) << "taken once";
    // Only the request is left behind, no half-written one beside it.
    for (const auto& e : fs::directory_iterator(pasta_)) EXPECT_EQ(e.path().filename(), "Extrato de março.OFX");

    // A path relative to where the second start was made is handed as the file it names.
    fs::create_directories(pasta_ / "sub");
    const std::string csv = criar(pasta_ / "sub" / "conta.csv", "data;valor\n");
    const fs::path antes = fs::current_path();
    fs::current_path(pasta_ / "sub");
    EXPECT_TRUE(fintaro::PedirExtrato(pasta, "conta.csv"));
    fs::current_path(antes);
    EXPECT_EQ(fintaro::TomarPedidoExtrato(pasta), csv);
}

TEST_F(PedidoExtrato, AStaleForeignOrMalformedRequestOpensNothingAndIsGone) {
    const std::string pasta = pasta_.string();
    const std::string pedido = fintaro::ArquivoPedidoExtrato(pasta);
    const std::string ofx = criar(pasta_ / "extrato.ofx");
    const std::string alvo = criar(pasta_ / "alvo.txt", "não apague\n");
    const auto escrever = [&](const std::string& texto) {
        std::ofstream(pedido, std::ios::binary | std::ios::trunc) << texto;
        ::chmod(pedido.c_str(), 0600);
    };
    struct Caso {
        const char* nome;
        std::function<void()> preparar;
    };
    const Caso casos[] = {
        {"left by a start an hour ago",
         [&] {
             escrever(ofx);
             const timespec velho[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
             ::utimensat(AT_FDCWD, pedido.c_str(), velho, 0);
         }},
        {"open to other users", [&] {
             escrever(ofx);
             ::chmod(pedido.c_str(), 0644);
         }},
        {"another user's", [&] {
             // Only the superuser can give a file away; others meet the case as no request.
             if (::geteuid() != 0) return;
             escrever(ofx);
             ::chown(pedido.c_str(), 65534, 65534);
         }},
        {"a link to a statement", [&] { fs::create_symlink(ofx, pedido); }},
        {"a link to another file", [&] { fs::create_symlink(alvo, pedido); }},
        {"a relative path", [&] { escrever("extrato.ofx"); }},
        {"no statement", [&] { escrever(alvo); }},
        {"a missing file", [&] { escrever((pasta_ / "sumiu.ofx").string()); }},
        {"a folder", [&] {
             fs::create_directories(pasta_ / "pasta.ofx");
             escrever((pasta_ / "pasta.ofx").string());
         }},
        {"two lines", [&] { escrever(ofx + "\n" + ofx); }},
        {"a byte zero", [&] { escrever(ofx + std::string(1, '\0')); }},
        {"empty", [&] { escrever(""); }},
        {"too long", [&] { escrever("/" + std::string(9000, 'a') + ".ofx"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        c.preparar();
        EXPECT_EQ(fintaro::TomarPedidoExtrato(pasta), std::nullopt);
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(pedido, ec))) << "the request is gone";
        EXPECT_TRUE(fs::exists(alvo)) << "what a link named is never touched";
        EXPECT_TRUE(fs::exists(ofx));
    }
}

TEST_F(PedidoExtrato, ASecondStartOnAStatementHandsItOverOrSaysHowToImportIt) {
    int splash = 0;
    fintaro::manutencao().ExibirConfiguracoes = [&] { ++splash; };
    const std::string ofx = criar(pasta_ / "Extrato de março.ofx");
    vb::App().PrevInstance = true;
    vb::set_command_line("\"" + ofx + "\"");
    fintaro::Main();
    EXPECT_EQ(fintaro::TomarPedidoExtrato(pasta_.string()), ofx);
    for (const auto& m : mensagens_) EXPECT_EQ(m.prompt.find("Arraste"), std::string::npos) << m.prompt;
    EXPECT_EQ(splash, 0);

    // Not a statement: no request, as before.
    mensagens_.clear();
    vb::set_command_line("/M");
    fintaro::Main();
    EXPECT_FALSE(fs::exists(fintaro::ArquivoPedidoExtrato(pasta_.string())));

    // The request cannot be left (a folder in its place): the box names the file and the way.
    fs::create_directories(fintaro::ArquivoPedidoExtrato(pasta_.string()));
    mensagens_.clear();
    vb::set_command_line("\"" + ofx + "\"");
    fintaro::Main();
    ASSERT_EQ(mensagens_.size(), 1u);
    EXPECT_NE(mensagens_[0].prompt.find("arquivo " + ofx + ". Arraste"), std::string::npos) << mensagens_[0].prompt;
    EXPECT_NE(mensagens_[0].prompt.find("Arraste o arquivo para a janela principal do Fintaro"), std::string::npos);
    EXPECT_EQ(splash, 0);
    for (const auto& e : fs::directory_iterator(pasta_))
        EXPECT_EQ(e.path().filename().string().find(".extrato-pedido."), std::string::npos) << "no half-written request";
    vb::App().PrevInstance = false;
}

}  // namespace

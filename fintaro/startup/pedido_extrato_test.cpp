#include "fintaro/startup/pedido_extrato.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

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
    const std::string pedidos = fintaro::PastaPedidosExtrato(pasta);
    ASSERT_EQ(::stat(pedidos.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const auto& e : fs::directory_iterator(pedidos)) {
        ASSERT_EQ(::stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), std::vector<std::string>{ofx});
    EXPECT_TRUE(fintaro::TomarPedidosExtrato(pasta).empty()) << "taken once";
    // Nothing is left behind, no half-written request beside it.
    EXPECT_TRUE(fs::is_empty(pedidos));

    // A path relative to where the second start was made is handed as the file it names.
    fs::create_directories(pasta_ / "sub");
    const std::string csv = criar(pasta_ / "sub" / "conta.csv", "data;valor\n");
    const fs::path antes = fs::current_path();
    fs::current_path(pasta_ / "sub");
    EXPECT_TRUE(fintaro::PedirExtrato(pasta, "conta.csv"));
    fs::current_path(antes);
    EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), std::vector<std::string>{csv});
}

// Three starts at once (the desktop's "Abrir com" on three files makes one start per file):
// three requests, taken together in the order they came.
TEST_F(PedidoExtrato, EachSecondStartLeavesARequestOfItsOwnTakenInTheOrderTheyCame) {
    const std::string pasta = pasta_.string();
    std::vector<std::string> arquivos;
    for (const char* n : {"janeiro.ofx", "fevereiro.csv", "março.ofx"}) arquivos.push_back(criar(pasta_ / n));
    for (const std::string& a : arquivos) ASSERT_TRUE(fintaro::PedirExtrato(pasta, a));
    EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), arquivos);
    // The same file twice is two requests: the import says the second is imported already.
    ASSERT_TRUE(fintaro::PedirExtrato(pasta, arquivos[0]));
    ASSERT_TRUE(fintaro::PedirExtrato(pasta, arquivos[0]));
    EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), (std::vector<std::string>{arquivos[0], arquivos[0]}));
}

// A name that ends in a blank after its type names a statement like any other: the command
// line gives it whole, a second start hands it over and the running one takes it as written.
TEST_F(PedidoExtrato, ANameEndingInABlankIsHandedOverAndTakenAsWritten) {
    const std::string pasta = pasta_.string();
    for (const char* n : {"Extrato de março.ofx ", "conta.csv  ", "cartao.QFX\t"}) {
        SCOPED_TRACE(n);
        const std::string arquivo = criar(pasta_ / n);
        EXPECT_TRUE(fintaro::NomeDeExtrato(arquivo));
        EXPECT_EQ(fintaro::ExtratoDoComando("\"" + arquivo + "\""), arquivo);
        ASSERT_TRUE(fintaro::PedirExtrato(pasta, arquivo));
        EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), std::vector<std::string>{arquivo});
    }
    EXPECT_FALSE(fintaro::NomeDeExtrato("extrato.ofx x"));
    EXPECT_FALSE(fintaro::NomeDeExtrato("    "));
    // Another program's books are taken too, and told apart from a statement.
    EXPECT_TRUE(fintaro::NomeDeExtrato("livros.QIF "));
    EXPECT_TRUE(fintaro::NomeDeLivros("livros.QIF "));
    EXPECT_FALSE(fintaro::NomeDeLivros("extrato.ofx"));

    // A second start on it leaves the request, and no box.
    const std::string ofx = criar(pasta_ / "Extrato de abril.ofx ");
    vb::App().PrevInstance = true;
    vb::set_command_line("\"" + ofx + "\"");
    fintaro::Main();
    vb::App().PrevInstance = false;
    vb::set_command_line("");
    EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), std::vector<std::string>{ofx});
    for (const auto& m : mensagens_) EXPECT_EQ(m.prompt.find("Arraste"), std::string::npos) << m.prompt;
}

// What the running one would refuse is refused at the second start, where its box tells the
// person: a name with a line break, no statement, a missing file.
TEST_F(PedidoExtrato, ANameTheRunningOneWouldRefuseIsRefusedAtTheSecondStart) {
    const std::string pasta = pasta_.string();
    const std::string quebra = criar(pasta_ / "extrato\nde março.ofx");
    const std::string texto = criar(pasta_ / "extrato.txt");
    for (const std::string& a : {quebra, texto, (pasta_ / "sumiu.ofx").string(), std::string()}) {
        SCOPED_TRACE(a);
        EXPECT_FALSE(fintaro::PedidoAceitavel(a));
        EXPECT_FALSE(fintaro::PedirExtrato(pasta, a));
    }
    EXPECT_TRUE(fintaro::TomarPedidosExtrato(pasta).empty());
}

TEST_F(PedidoExtrato, AStaleForeignOrMalformedRequestOpensNothingAndIsGone) {
    const std::string pasta = pasta_.string();
    const std::string pedidos = fintaro::PastaPedidosExtrato(pasta);
    const std::string ofx = criar(pasta_ / "extrato.ofx");
    const std::string alvo = criar(pasta_ / "alvo.txt", "não apague\n");
    // A request of its own, good, taken beside each bad one.
    const auto bom = [&] { ASSERT_TRUE(fintaro::PedirExtrato(pasta, ofx)); };
    const std::string pedido = pedidos + "/00000000000000000001-1-0";
    const auto escrever = [&](const std::string& texto) {
        fs::create_directories(pedidos);
        ::chmod(pedidos.c_str(), 0700);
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
        {"a link to a statement", [&] {
             escrever(ofx);
             fs::remove(pedido);
             fs::create_symlink(ofx, pedido);
         }},
        {"a link to another file", [&] {
             escrever(ofx);
             fs::remove(pedido);
             fs::create_symlink(alvo, pedido);
         }},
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
        bom();
        EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta), std::vector<std::string>{ofx}) << "the good one only";
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::symlink_status(pedido, ec))) << "the request is gone";
        EXPECT_TRUE(fs::exists(alvo)) << "what a link named is never touched";
        EXPECT_TRUE(fs::exists(ofx));
    }
    // The folder of requests itself open to others, or a link: nothing taken, nothing followed.
    bom();
    ::chmod(pedidos.c_str(), 0755);
    EXPECT_TRUE(fintaro::TomarPedidosExtrato(pasta).empty());
    fs::remove_all(pedidos);
    fs::create_directories(pasta_ / "outra");
    fs::create_symlink(pasta_ / "outra", pedidos);
    EXPECT_FALSE(fintaro::PedirExtrato(pasta, ofx));
    EXPECT_TRUE(fintaro::TomarPedidosExtrato(pasta).empty());
    EXPECT_TRUE(fs::is_empty(pasta_ / "outra"));
}

TEST_F(PedidoExtrato, ASecondStartOnAStatementHandsItOverOrSaysHowToImportIt) {
    int splash = 0;
    fintaro::manutencao().ExibirConfiguracoes = [&] { ++splash; };
    const std::string ofx = criar(pasta_ / "Extrato de março.ofx");
    vb::App().PrevInstance = true;
    vb::set_command_line("\"" + ofx + "\"");
    fintaro::Main();
    EXPECT_EQ(fintaro::TomarPedidosExtrato(pasta_.string()), std::vector<std::string>{ofx});
    for (const auto& m : mensagens_) EXPECT_EQ(m.prompt.find("Arraste"), std::string::npos) << m.prompt;
    EXPECT_EQ(splash, 0);

    // Not a statement: no request, as before.
    mensagens_.clear();
    vb::set_command_line("/M");
    fintaro::Main();
    EXPECT_TRUE(fintaro::TomarPedidosExtrato(pasta_.string()).empty());

    // The request cannot be left (a file in the folder's place), or the running one would
    // refuse the name: the box names the file and the way.
    const std::string quebra = criar(pasta_ / "extrato\nnovo.ofx");
    for (const std::string& arquivo : {ofx, quebra}) {
        SCOPED_TRACE(arquivo);
        fs::remove_all(fintaro::PastaPedidosExtrato(pasta_.string()));
        if (arquivo == ofx) std::ofstream(fintaro::PastaPedidosExtrato(pasta_.string())) << "x";
        mensagens_.clear();
        vb::set_command_line("\"" + arquivo + "\"");
        fintaro::Main();
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_NE(mensagens_[0].prompt.find("arquivo " + arquivo + ". Arraste"), std::string::npos) << mensagens_[0].prompt;
        EXPECT_NE(mensagens_[0].prompt.find("Arraste o arquivo para a janela principal do Fintaro"), std::string::npos);
        EXPECT_EQ(splash, 0);
        fs::remove(fintaro::PastaPedidosExtrato(pasta_.string()));
    }
    vb::App().PrevInstance = false;
}

}  // namespace

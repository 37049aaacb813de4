// Files dropped from the desktop on an entry form, single or in instalments: attached to the
// entry it shows (those that are no receipt said in one box, the rest kept), then its receipts
// shown; on a new entry the person is asked to save first and nothing is attached.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/comprovantes/FComprovantes.h"
#include "fintaro/entries/FLanParcelado.h"
#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/registers/cadastro.h"
#include "platform/user/user.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {
namespace {

class ComprovantesSoltos : public LancamentosTest {
protected:
    void SetUp() override {
        LancamentosTest::SetUp();
        despesas_vizinhas_parcelada_e_simples();
        std::ofstream(pasta_ / "nota.pdf", std::ios::binary) << "%PDF-1.4\n% nota\n";
        std::ofstream(pasta_ / "leia-me.txt", std::ios::binary) << "texto\n";
        AoMostrarModal = [this](vb::Form& f) {
            if (auto* c = dynamic_cast<FComprovantes*>(&f)) mostrados_.push_back(c->Lista().size());
        };
    }
    void TearDown() override {
        AoMostrarModal = nullptr;
        for (auto* f : std::initializer_list<vb::Form*>{FLanDespesasS::Instancia(), FLanDespesas::Instancia()})
            if (f && f->loaded()) f->Unload();
        LancamentosTest::TearDown();
    }
    // The files dropped at the form's caption line (a label, which takes no drop of its own).
    void soltar(vb::Form& f, const std::vector<std::string>& nomes) {
        win::RECT r{};
        std::string lista;
        for (const auto& n : nomes) lista += (pasta_ / n).string() + std::string(1, '\0');
        win::GetWindowRect(f.hWnd(), &r);
        win::testing::drop_files(r.left + 30, r.top + 45, lista);
        win::testing::pump();
    }
    std::vector<std::size_t> mostrados_;  // the receipts each window shown listed
};

TEST_F(ComprovantesSoltos, DroppedOnTheFormTheyAreAttachedToTheEntryShown) {
    const struct {
        const char* nome;
        std::int32_t codfin;
        std::function<FLancamento&()> obter;
    } casos[] = {
        {"single expense", 10, [] -> FLancamento& { return FLanDespesasS::Obter(); }},
        {"instalment expense", 9, [] -> FLancamento& { return FLanDespesas::Obter(); }},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        mostrados_.clear();
        mensagens_.clear();
        FLancamento& f = caso.obter();
        f.Show();
        f.CarregarTbl(caso.codfin, false, nullptr);
        soltar(f, {"nota.pdf", "leia-me.txt"});
        EXPECT_EQ(linhas("SELECT C_CODFIN, C_NOME FROM tbl_comprovantes ORDER BY C_CODCOMP DESC LIMIT 1"),
                  (std::vector<std::vector<std::string>>{{std::to_string(caso.codfin), "nota.pdf"}}));
        ASSERT_EQ(mensagens_.size(), 1u);
        EXPECT_NE(mensagens_[0].prompt.find("leia-me.txt: O arquivo não é uma foto"), std::string::npos)
            << mensagens_[0].prompt;
        EXPECT_EQ(mostrados_, std::vector<std::size_t>{1});
        f.Unload();
    }
}

TEST_F(ComprovantesSoltos, OnANewEntryNothingIsAttachedUntilItIsSaved) {
    FLanDespesasS& f = FLanDespesasS::Obter();
    f.Show();
    soltar(f, {"nota.pdf"});
    EXPECT_TRUE(linhas("SELECT C_CODCOMP FROM tbl_comprovantes").empty());
    EXPECT_TRUE(mostrados_.empty());
    ASSERT_FALSE(mensagens_.empty());
    EXPECT_NE(mensagens_.back().prompt.find("Salve este lançamento antes"), std::string::npos) << mensagens_.back().prompt;
}

}  // namespace
}  // namespace fintaro::testing

// The disk of the database server full while an entry is saved: the box says so in Portuguese,
// nothing of the entry is written (neither its header nor its row), the form keeps what was
// typed and the program goes on; once space is freed, the same form saves it. The server runs
// in a child process on a small disk of its own (a tmpfs in a mount namespace of the child).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fintaro/entries/FLanSimples.h"
#include "fintaro/entries/disco_cheio_testing.h"
#include "fintaro/entries/entries_testing.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;

class DiscoCheio : public TelasTest {};

TEST_F(DiscoCheio, UmLancamentoSalvoNoDiscoCheioDizPorQueNadaGravaEDepoisSeSalva) {
    const std::string relato = ComServidorEmDiscoProprio([this](const fs::path& base) -> std::string {
        std::string falhas;
        auto falha = [&](const std::string& f) { falhas += f + "\n"; };
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_INATIVO, C_CONTA_PADRAO) VALUES (2, 'Caixa', 0, 1)");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO, C_INATIVO) VALUES (2, 'Fornecedor Dois', 2, 0)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Aluguel')");
        if (!EncherDisco(base)) return "the disk never filled";
        const std::int64_t cabecalhos = contar("tbl_financeiro"), linhas_antes = contar("tbl_financeiro_comp");

        FLancamento& f = FLanDespesasS::Obter();
        f.Show();
        win::testing::pump();
        auto& historico = ctl<pelisk::USTextBoxEx>(f, "txtHistorico");
        historico.Text("Conta de luz");
        ctl<pelisk::USTextBoxEx>(f, "txtValor").Text("123,45");
        avisos();
        respostas_[PerguntaSalvarAlteracoes] = vb::vbYes;
        f.Unload();
        const auto ditos = avisos();
        std::string caixa;
        for (const std::string& a : ditos)
            if (a.find("disco") != std::string::npos) caixa = a;
        if (caixa.rfind("Atenção: Não há espaço livre bastante no disco do servidor de dados", 0) != 0)
            falha("the box: " + caixa);
        if (caixa.find("Nenhuma alteração foi salva.") == std::string::npos) falha("the box does not say nothing was saved");
        if (finais_ != 0) falha("the program ended");
        if (!f.loaded()) falha("the form closed");
        if (f.loaded() && historico.Text() != "Conta de luz") falha("the typing was lost");
        if (contar("tbl_financeiro") != cabecalhos || contar("tbl_financeiro_comp") != linhas_antes)
            falha("half an entry was written");

        // Space freed: the same form saves what it kept.
        fs::remove(base / "outro arquivo");
        sql("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = 0");
        if (f.loaded()) f.Unload();
        if (f.loaded()) falha("the form did not close after its save: " + (avisos().empty() ? "" : avisos().back()));
        if (contar("tbl_financeiro") != cabecalhos + 1) falha("no entry after space was freed");
        if (linhas("SELECT C_HISTORICO, C_VALOR FROM tbl_financeiro_comp") !=
            std::vector<std::vector<std::string>>{{"Conta de luz", "123.45"}})
            falha("the entry's row is not what was typed");
        respostas_.clear();
        return falhas;
    });
    if (relato.rfind("SKIP", 0) == 0) GTEST_SKIP() << relato;
    EXPECT_EQ(relato, "");
}

}  // namespace
}  // namespace fintaro::testing

// The synthetic corpus (testdata/, written by gera_corpus.py): a year of each bank's OFX and
// CSV read under three time zones, every line once, to the cent, accents right, keys unique
// per account, and each account's lines summing to the balance its file gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fintaro/extrato/corpus_testing.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"

namespace fintaro::extrato {
namespace {

using testing::arquivos_corpus;
using testing::conteudo;
using testing::mapeamento_de;
using testing::pasta_corpus;
using testing::ZonaHoraria;

TEST(Corpus, EveryBanksYearReadsWholeUnderAnyTimeZone) {
    const auto todos = arquivos_corpus();
    ASSERT_GE(todos.size(), 15u) << pasta_corpus();
    for (const char* tz : {"America/Sao_Paulo", "UTC", "Pacific/Kiritimati"}) {
        ZonaHoraria zona(tz);
        for (const std::filesystem::path& p : todos) {
            SCOPED_TRACE(p.filename().string() + " TZ=" + tz);
            const std::optional<Mapeamento> m = mapeamento_de(p);
            const Resultado r = ler(conteudo(p), m ? &*m : nullptr);
            ASSERT_FALSE(r.erro) << r.erro->motivo;
            EXPECT_EQ(listagem(r), conteudo(p.string() + ".esperado"));
            std::size_t linhas = 0;
            for (const Extrato& e : r.extratos) {
                std::set<std::string> chaves;
                std::int64_t soma = 0;
                for (const Lancamento& l : e.lancamentos) {
                    EXPECT_TRUE(chaves.insert(l.chave()).second) << l.chave();
                    soma += l.valor.scaled;
                    EXPECT_GT(l.linha, 0);
                }
                linhas += e.lancamentos.size();
                if (e.saldo) {
                    EXPECT_EQ(soma, e.saldo->valor.scaled) << "the lines do not sum to the balance";
                }
            }
            EXPECT_GE(linhas, 20u);
        }
    }
}

// The Windows-1252 files hold their accents as single bytes; read, they are the same letters
// as in the UTF-8 files.
TEST(Corpus, AccentsOfWindows1252FilesAreRead) {
    const Resultado bb = ler(conteudo(pasta_corpus() / "bb.ofx"));
    ASSERT_FALSE(bb.erro);
    bool achou = false;
    for (const auto& l : bb.extratos[0].lancamentos) achou |= l.descricao == "Salário";
    EXPECT_TRUE(achou);
    EXPECT_EQ(conteudo(pasta_corpus() / "bb.ofx").find("Sal\xC3\xA1rio"), std::string::npos);
}

}  // namespace
}  // namespace fintaro::extrato

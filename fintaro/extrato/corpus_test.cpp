// The synthetic corpus (testdata/, written by gera_corpus.py): a year of each bank's OFX and
// CSV read under three time zones, every line once, to the cent, accents right, keys unique
// per account, and each account's lines summing to the balance its file gives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"

namespace fintaro::extrato {
namespace {

namespace fs = std::filesystem;

fs::path pasta() {
    const char* fonte = std::getenv("PELISK_SOURCE_DIR");
    return fs::path(fonte ? fonte : FINTARO_EXTRATO_FONTE) / "fintaro" / "extrato" / "testdata";
}

std::string conteudo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

std::vector<fs::path> arquivos() {
    std::vector<fs::path> v;
    for (const auto& e : fs::directory_iterator(pasta())) {
        const auto ext = e.path().extension();
        if (ext == ".ofx" || ext == ".csv") v.push_back(e.path());
    }
    std::sort(v.begin(), v.end());
    return v;
}

class ZonaHoraria {
public:
    explicit ZonaHoraria(const char* tz) {
        if (const char* antes = std::getenv("TZ")) antes_ = antes, tinha_ = true;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    ~ZonaHoraria() {
        if (tinha_) ::setenv("TZ", antes_.c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::string antes_;
    bool tinha_ = false;
};

TEST(Corpus, EveryBanksYearReadsWholeUnderAnyTimeZone) {
    const auto todos = arquivos();
    ASSERT_GE(todos.size(), 15u) << pasta();
    for (const char* tz : {"America/Sao_Paulo", "UTC", "Pacific/Kiritimati"}) {
        ZonaHoraria zona(tz);
        for (const fs::path& p : todos) {
            SCOPED_TRACE(p.filename().string() + " TZ=" + tz);
            std::optional<Mapeamento> m;
            if (fs::exists(p.string() + ".mapeamento")) {
                std::string texto = conteudo(p.string() + ".mapeamento");
                while (!texto.empty() && texto.back() == '\n') texto.pop_back();
                m = Mapeamento::de_texto(texto);
                ASSERT_TRUE(m);
            }
            const Resultado r = ler(conteudo(p), m ? &*m : nullptr);
            ASSERT_FALSE(r.erro) << r.erro->motivo;
            EXPECT_EQ(listagem(r), conteudo(p.string() + ".esperado"));
            std::size_t linhas = 0;
            for (const Extrato& e : r.extratos) {
                std::set<std::string> chaves;
                std::int64_t soma = 0;
                for (const Lancamento& l : e.lancamentos) {
                    EXPECT_TRUE(chaves.insert(l.chave).second) << l.chave;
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
    const Resultado bb = ler(conteudo(pasta() / "bb.ofx"));
    ASSERT_FALSE(bb.erro);
    bool achou = false;
    for (const auto& l : bb.extratos[0].lancamentos) achou |= l.descricao == "Salário";
    EXPECT_TRUE(achou);
    EXPECT_EQ(conteudo(pasta() / "bb.ofx").find("Sal\xC3\xA1rio"), std::string::npos);
}

}  // namespace
}  // namespace fintaro::extrato

// The synthetic year of every bank (fintaro/extrato/testdata: OFX and CSV of eight banks) imported
// whole into the program's database on the private server, under three time zones of the
// program and of its database session: each line stored once, on its own day, to the cent,
// with its accents; each account's balance equal to its statement's; and the same files
// imported again add nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fintaro/extrato/corpus_testing.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro::importacao {
namespace {

using extrato::testing::ZonaHoraria;

// A file of the corpus read as the import screen reads it (through its mapping, when the
// corpus gives the one a user would make).
struct Arquivo {
    std::string nome;
    std::vector<extrato::Extrato> extratos;
};

std::vector<Arquivo> corpus() {
    std::vector<Arquivo> out;
    for (const std::filesystem::path& p : extrato::testing::arquivos_corpus()) {
        const std::optional<extrato::Mapeamento> m = extrato::testing::mapeamento_de(p);
        extrato::Resultado r = extrato::ler(extrato::testing::conteudo(p), m ? &*m : nullptr);
        EXPECT_FALSE(r.erro) << p << ": " << (r.erro ? r.erro->motivo : "");
        out.push_back({p.filename().string(), std::move(r.extratos)});
    }
    return out;
}

std::string de_hex(const std::string& h) {
    std::string out;
    auto n = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (std::size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(n(h[i]) * 16 + n(h[i + 1]));
    return out;
}

std::string dia(vb::Date d) {
    int a = 0, m = 0, di = 0;
    vb::civil_from_days(static_cast<std::int64_t>(d.serial), a, m, di);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, di);
    return b;
}

std::string centavos(std::int64_t c) {
    const bool neg = c < 0;
    const std::uint64_t u = neg ? 0 - static_cast<std::uint64_t>(c) : static_cast<std::uint64_t>(c);
    char b[40];
    std::snprintf(b, sizeof b, "%s%llu.%02llu", neg ? "-" : "", static_cast<unsigned long long>(u / 100),
                  static_cast<unsigned long long>(u % 100));
    return b;
}

class ImportacaoCorpus : public fintaro::testing::ProgramaTest {
protected:
    std::string valor(const std::string& consulta) { return testing::valor(*ConexaoDb, consulta); }
};

TEST_F(ImportacaoCorpus, EveryBanksYearImportsOnceToTheCentOnItsDayUnderAnyTimeZone) {
    const std::vector<Arquivo> arquivos = corpus();
    ASSERT_GE(arquivos.size(), 15u) << extrato::testing::pasta_corpus();
    // The database session too, as near the zone as the server takes (its offsets end at +13:00).
    const std::pair<const char*, const char*> zonas[] = {
        {"America/Sao_Paulo", "-03:00"}, {"UTC", "+00:00"}, {"Pacific/Kiritimati", "+13:00"}};
    for (const auto& [tz, sessao] : zonas) {
        SCOPED_TRACE(std::string("TZ=") + tz);
        ZonaHoraria zona(tz);
        abrir_base("fintaro_importacao_corpus");
        ConexaoDb->Execute(std::string("SET time_zone = '") + sessao + "'");
        // Every statement of every file into an account of its own, in the corpus's order:
        // lines of one bank that another bank's file received may pair as transfers, as they
        // would in a person's books.
        struct Conta {
            const Arquivo* arquivo;
            const extrato::Extrato* extrato;
        };
        std::vector<Conta> contas;
        for (const Arquivo& a : arquivos)
            for (const extrato::Extrato& e : a.extratos) {
                contas.push_back({&a, &e});
                ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (" +
                                   std::to_string(contas.size()) + ", 'Conta " + std::to_string(contas.size()) + "')");
            }
        for (std::size_t i = 0; i < contas.size(); ++i) {
            Revisao r = revisar(*ConexaoDb, static_cast<std::int32_t>(i + 1), *contas[i].extrato);
            r.arquivo = contas[i].arquivo->nome;
            for (const LinhaRevisao& l : r.linhas) ASSERT_NE(l.acao, Acao::JaImportado) << l.lancamento.chave();
            ASSERT_GT(salvar(*ConexaoDb, r), 0) << contas[i].arquivo->nome;
        }
        for (std::size_t i = 0; i < contas.size(); ++i) {
            const std::string conta = std::to_string(i + 1);
            const extrato::Extrato& e = *contas[i].extrato;
            SCOPED_TRACE(contas[i].arquivo->nome + " conta " + conta);
            // Each line by its key: the line's day, its amount as the account counts it and, for
            // a row the line made, its description and its day as stored.
            std::map<std::string, std::string> esperado, gravado;
            std::int64_t soma = 0;
            for (const extrato::Lancamento& l : e.lancamentos) {
                const std::int64_t c = l.valor.scaled / 100;
                soma += c;
                esperado[l.chave()] = dia(l.data) + "|" + centavos(c) + "|" + dia(l.data) + "|" + l.descricao;
            }
            auto rs = ConexaoDb->Execute(
                "SELECT HEX(k.C_CHAVE), CAST(k.C_DATA AS CHAR), CAST(CASE WHEN f.C_TIPO = 0 THEN c.C_VALOR WHEN "
                "f.C_TIPO = 2 AND f.C_CODCTA_DEST = " + conta + " THEN c.C_VALOR ELSE -c.C_VALOR END AS CHAR), "
                "IF(k.C_CRIADO = 1, CAST(c.C_DATA AS CHAR), CAST(k.C_DATA AS CHAR)), IF(k.C_CRIADO = 1, c.C_HISTORICO, "
                "NULL), c.C_CONCLUIDO FROM tbl_importacao_chaves k JOIN tbl_financeiro_comp c ON c.C_CODFIN_COMP = "
                "k.C_CODFIN_COMP JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN WHERE k.C_CODCTA = " + conta);
            for (; !rs->EOF_(); rs->MoveNext()) {
                const std::string chave = de_hex(rs->Fields(0).Value().to_string());
                const vb::Variant hist = rs->Fields(4).Value();
                // A transfer's other side keeps the other bank's words.
                const std::string descricao = hist.is_null() ? esperado[chave].substr(esperado[chave].rfind('|') + 1)
                                                             : hist.to_string();
                gravado[chave] = rs->Fields(1).Value().to_string() + "|" + rs->Fields(2).Value().to_string() + "|" +
                                 rs->Fields(3).Value().to_string() + "|" + descricao;
                EXPECT_EQ(rs->Fields(5).Value().to_string(), "1") << chave;
            }
            EXPECT_EQ(gravado, esperado);
            // Every row of the account is one of its lines: nothing else was added to it.
            EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro_comp c JOIN tbl_financeiro f ON f.C_CODFIN = "
                            "c.C_CODFIN WHERE f.C_CODCTA = " + conta + " OR f.C_CODCTA_DEST = " + conta),
                      std::to_string(e.lancamentos.size()));
            // The balance the main window shows, the full sum of the paid rows and the
            // reconciliation all say the statement's balance.
            EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS WHERE C_CODCTA = " + conta), centavos(soma));
            EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS_PAGOS WHERE C_CODCTA = " + conta),
                      centavos(soma));
            if (e.saldo) {
                const Conciliacao c = conciliar(*ConexaoDb, static_cast<std::int32_t>(i + 1), e);
                EXPECT_TRUE(c.tem_saldo_extrato);
                EXPECT_EQ(c.diferenca.scaled, 0) << "conta " << c.saldo_conta.scaled << " extrato "
                                                 << c.saldo_extrato.scaled;
            }
            // The same file again: every line already there.
            const Revisao de_novo = revisar(*ConexaoDb, static_cast<std::int32_t>(i + 1), e);
            for (const LinhaRevisao& l : de_novo.linhas) EXPECT_EQ(l.acao, Acao::JaImportado) << l.lancamento.chave();
            EXPECT_EQ(salvar(*ConexaoDb, de_novo), 0);
        }
    }
}

}  // namespace
}  // namespace fintaro::importacao

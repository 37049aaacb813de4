// Two computers importing into the same books on the shared server at the same moment, each a
// program of its own (a process with its own link): the same quarter's file on one and its
// months on the other, both reviewed before either saves; every line is added once, every
// batch counts what it added, and the balances are the full sum of the paid rows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/error.h"
#include "platform/data/connection.h"

namespace fintaro::importacao {
namespace {

using testing::data;

// Line i of the quarter: a FITID of its own, in the key as the OFX reader makes one.
extrato::Lancamento linha_do_trimestre(int i) {
    extrato::Lancamento l = testing::linha(data(2026, 1 + i / 100, 1 + i % 28), -(100 + i * 37 % 9000),
                                           "Compra " + std::to_string(i));
    l.documento = "Q" + std::to_string(i);
    l.definir_chave("F" + l.documento + "|" + std::to_string(l.valor.scaled / 100) + "#1");
    return l;
}

extrato::Extrato meses(int de, int ate) {
    extrato::Extrato e;
    for (int i = de; i < ate; ++i) e.lancamentos.push_back(linha_do_trimestre(i));
    return e;
}

vb::Ref<ado::Connection> conectar(const std::string& cs) {
    vb::Ref<ado::Connection> c(new ado::Connection());
    c->CursorLocation = ado::adUseClient;
    c->Open(cs);
    return c;
}

class DuasMaquinas : public fintaro::testing::ProgramaTest {
protected:
    std::string valor(const std::string& consulta) { return testing::valor(*ConexaoDb, consulta); }
};

TEST_F(DuasMaquinas, TwoProgramsImportingTheQuarterAndItsMonthsAtOnceAddEachLineOnce) {
    const extrato::Extrato trimestre = meses(0, 300);
    const std::vector<extrato::Extrato> mensais = {meses(0, 100), meses(100, 200)};
    for (int rodada = 0; rodada < 3; ++rodada) {
        SCOPED_TRACE(rodada);
        const std::string cs = abrir_base("fintaro_importacao_duas");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Corrente')");
        int pronto[2], vai[2], resultado[2];
        ASSERT_EQ(::pipe(pronto), 0);
        ASSERT_EQ(::pipe(vai), 0);
        ASSERT_EQ(::pipe(resultado), 0);
        const pid_t outra = ::fork();
        ASSERT_GE(outra, 0);
        if (outra == 0) {
            // The other computer: its own program and link; it reviews the quarter, says so,
            // waits for the word and saves. Ends without running this process's destructors.
            char c = 'x';
            std::string saida = "erro";
            try {
                auto link = conectar(cs);
                const Revisao r = revisar(*link, 1, trimestre);
                (void)!::write(pronto[1], &c, 1);
                (void)!::read(vai[0], &c, 1);
                saida = std::to_string(salvar(*link, r) > 0 ? 1 : 0);
            } catch (const vb::Error& e) {
                saida = e.description();
            }
            (void)!::write(resultado[1], saida.data(), saida.size());
            ::_exit(0);
        }
        auto link = conectar(cs);
        std::vector<Revisao> rs;
        for (const auto& m : mensais) rs.push_back(revisar(*link, 1, m));
        char c = 0;
        ASSERT_EQ(::read(pronto[0], &c, 1), 1);
        ASSERT_EQ(::write(vai[1], &c, 1), 1);
        std::string erro;
        try {
            for (const Revisao& r : rs) salvar(*link, r);
        } catch (const vb::Error& e) {
            erro = e.description();
        }
        ::close(resultado[1]);
        std::string dela;
        char b[512];
        for (ssize_t n; (n = ::read(resultado[0], b, sizeof b)) > 0;) dela.append(b, static_cast<std::size_t>(n));
        int estado = 0;
        ASSERT_EQ(::waitpid(outra, &estado, 0), outra);
        for (int* p : {pronto, vai, resultado})
            for (int i : {0, 1}) ::close(p[i]);
        EXPECT_EQ(erro, "");
        EXPECT_TRUE(dela == "1" || dela == "0") << dela;
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_importacao_chaves"), "300");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM tbl_financeiro"), "300");
        EXPECT_EQ(valor("SELECT COUNT(DISTINCT C_CHAVE) FROM tbl_importacao_chaves"), "300");
        EXPECT_EQ(valor("SELECT SUM(C_LINHAS) FROM tbl_importacao_lotes"), "300");
        EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 1"),
                  valor("SELECT CAST(C_SALDO AS CHAR) FROM SALDOCONTAS_PAGOS WHERE C_CODCTA = 1"));
        EXPECT_EQ(valor("SELECT CAST(C_SALDO AS CHAR) FROM tbl_saldos_contas WHERE C_CODCTA = 1"),
                  valor("SELECT CAST(-SUM(C_VALOR) AS CHAR) FROM tbl_financeiro_comp"));
        // The quarter once more on either computer adds nothing.
        for (const LinhaRevisao& l : revisar(*link, 1, trimestre).linhas) EXPECT_EQ(l.acao, Acao::JaImportado);
    }
}

}  // namespace
}  // namespace fintaro::importacao

// The period filters of the main window, the chart, the entry search lists, the statement and
// the report statements compare the date column itself. Against the texts they had before
// (the date's text through DATE_FORMAT) on the same data they give the same rows in the same
// date order and the same sums, and the server reads a period from a date index instead of
// every row of tbl_financeiro_comp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "cmake/test_shards.h"
#include "fintaro/entries/consultas.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/reports/consultas.h"
#include "fintaro/reports/grafico.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {
namespace {

using Linhas = std::vector<std::vector<std::string>>;

// The rows of a result, each value as the server sent it ("NULL" for Null), and the column names.
struct Resultado {
    std::vector<std::string> nomes;
    Linhas linhas;
    std::size_t coluna(const std::string& nome) const {
        const auto p = std::find(nomes.begin(), nomes.end(), nome);
        EXPECT_NE(p, nomes.end()) << nome;
        return static_cast<std::size_t>(p - nomes.begin());
    }
};

Resultado resultado_de(ado::Recordset& rs) {
    Resultado out;
    for (std::size_t i = 0; i < rs.FieldCount(); ++i) out.nomes.push_back(rs.Fields(i).Name());
    for (; !rs.EOF_(); rs.MoveNext()) {
        out.linhas.emplace_back();
        for (std::size_t i = 0; i < rs.FieldCount(); ++i)
            out.linhas.back().push_back(rs.Fields(i).raw().value_or("NULL"));
    }
    return out;
}

void trocar(std::string& s, const std::string& de, const std::string& para) {
    const std::size_t p = s.find(de);
    ASSERT_NE(p, std::string::npos) << de << " in " << s;
    s.replace(p, de.size(), para);
}

// The period clauses as they were written before.
std::string periodo_antigo(std::string sql) {
    trocar(sql, "tbl_financeiro_comp.C_DATA BETWEEN", "DATE_FORMAT(tbl_financeiro_comp.C_DATA,'%Y-%m-%d') BETWEEN");
    return sql;
}

std::string lancamentos_antigo(std::string sql, const std::string& limite_iso) {
    std::string digitos = limite_iso.substr(0, 4) + limite_iso.substr(5, 2) + limite_iso.substr(8, 2);
    trocar(sql, "tbl_financeiro_comp.C_DATA < '" + limite_iso + "'",
           "DATE_FORMAT(tbl_financeiro_comp.C_DATA,'%Y%m%d') < " + digitos);
    return sql;
}

std::string mes_grafico_antigo(int tipo, int ano, int mes) {
    static const int dias[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int d = mes == 2 && ano % 4 == 0 && (ano % 100 != 0 || ano % 400 == 0) ? 29 : dias[mes - 1];
    char periodo[64];
    std::snprintf(periodo, sizeof periodo, "BETWEEN '%04d%02d01' AND '%04d%02d%02d';", ano, mes, ano, mes, d);
    return std::string("SELECT IFNULL(SUM(tbl_financeiro_comp.C_VALOR),0) AS C_VALOR FROM tbl_financeiro INNER JOIN "
                       "tbl_financeiro_comp ON (tbl_financeiro.C_CODFIN = tbl_financeiro_comp.C_CODFIN) WHERE "
                       "tbl_financeiro_comp.C_CONCLUIDO = 1 AND tbl_financeiro.C_TIPO = ") +
           std::to_string(tipo) + " AND DATE_FORMAT(tbl_financeiro_comp.C_DATA,'%Y%m%d') " + periodo;
}

long long centavos(double v) { return std::llround(v * 100); }

// Its cases share the books: one shard makes them once.
const bool juntos = pelisk_test::deal_together("ConsultasPeriodo");

class ConsultasPeriodo : public testing::ProgramaTest {
protected:
    void SetUp() override {
        ProgramaTest::SetUp();
        // The books are made once for the program and each case works on a copy of its own.
        static bool feitos = false;
        if (!feitos) fazer_livros();
        feitos = true;
        abrir_copia("fintaro_periodos_modelo", "fintaro_periodos");
        sql("ANALYZE TABLE tbl_financeiro, tbl_financeiro_comp");
    }

    void fazer_livros() {
        abrir_base("fintaro_periodos_modelo");
        // 3,000 entries of ten rows from 2019 to 2024: income, expenses and every fifteenth a
        // transfer; contacts and categories that are gone; rows without a date and with the
        // zero date; amounts with cents; paid before the middle of 2023 but one in fifty.
        sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME) SELECT seq, CONCAT('Conta ', seq) FROM seq_1_to_20");
        sql("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1,'Ana',1),(2,'Bruno',2),(3,'Carla',1),(4,'Davi',2)");
        sql("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1,'Aluguel'),(2,'Salário'),(3,'Mercado')");
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT) SELECT seq, "
            "IF(seq % 15 = 0, 2, seq % 2), 1 + seq % 20, IF(seq % 15 = 0, 1 + (seq + 3) % 20, NULL), "
            "IF(seq % 15 = 0, NULL, 1 + seq % 5), IF(seq % 15 = 0, NULL, 1 + seq % 4) FROM seq_1_to_3000");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
            "SELECT 1 + (seq - 1) DIV 10, IF(seq % 397 = 0, NULL, IF(seq % 401 = 0, '0000-00-00', "
            "DATE_ADD('2019-01-01', INTERVAL (seq * 7919) % 2190 DAY))), CONCAT('D', seq % 50), CONCAT('Parcela ', seq), "
            "(seq % 997) + (seq % 10) / 10 + 0.05, seq % 50 <> 0 AND DATE_ADD('2019-01-01', INTERVAL (seq * 7919) % 2190 "
            "DAY) < '2023-06-15' FROM seq_1_to_30000");
    }

    void sql(const std::string& texto) { ConexaoDb->Execute(texto); }

    Resultado consultar(const std::string& texto, const std::vector<vb::Variant>& valores = {}) {
        auto rs = Executar(texto, valores);
        return resultado_de(*rs);
    }

    // Same rows (as a set, duplicates counted), the same values of the `ordem` columns in the
    // same order, and the same sum of the amount column `valor` to the cent.
    void mesmas_linhas(const std::string& nome, const Resultado& antes, const Resultado& agora,
                       const std::vector<std::string>& ordem, const std::string& valor) {
        SCOPED_TRACE(nome);
        ASSERT_EQ(antes.nomes, agora.nomes);
        ASSERT_EQ(antes.linhas.size(), agora.linhas.size());
        EXPECT_FALSE(agora.linhas.empty());
        auto chaves = [&](const Resultado& r) {
            std::vector<std::string> out;
            for (const auto& l : r.linhas) {
                std::string k;
                for (const auto& c : ordem) k += l.at(r.coluna(c)) + "|";
                out.push_back(k);
            }
            return out;
        };
        auto soma = [&](const Resultado& r) {
            double s = 0;
            for (const auto& l : r.linhas) s += std::stod(l.at(r.coluna(valor)));
            return centavos(s);
        };
        EXPECT_EQ(chaves(antes), chaves(agora));
        EXPECT_EQ(soma(antes), soma(agora));
        Linhas a = antes.linhas, b = agora.linhas;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_TRUE(a == b);
    }

    // Whether the plan of `texto` reads tbl_financeiro_comp's period through a date index (as
    // the range read, or as the filter of the rows an entry's key finds), never every row or
    // every index entry. `plano`: the access ("type key key_len").
    bool pelo_indice_de_data(const std::string& texto, const std::vector<vb::Variant>& valores, std::string& plano) {
        auto rs = Executar("EXPLAIN " + texto, valores);
        std::string tipo, chaves, tamanhos;
        for (; !rs->EOF_(); rs->MoveNext())
            if (rs->Fields("table").raw().value_or("") == "tbl_financeiro_comp") {
                tipo = rs->Fields("type").raw().value_or("");
                chaves = rs->Fields("key").raw().value_or("");
                tamanhos = rs->Fields("key_len").raw().value_or("");
            }
        plano = tipo + " " + chaves + " " + tamanhos;
        if (tipo.empty() || tipo == "ALL" || tipo == "index") return false;
        // The keys and their used lengths, "|" between those of one access.
        for (std::size_t k = 0, t = 0; k <= chaves.size() && t <= tamanhos.size();) {
            const std::size_t fk = std::min(chaves.find('|', k), chaves.size());
            const std::size_t ft = std::min(tamanhos.find('|', t), tamanhos.size());
            const std::string chave = chaves.substr(k, fk - k);
            const int usado = std::atoi(tamanhos.substr(t, ft - t).c_str());
            if (chave == "ix_financeiro_comp_data") return true;
            // Its date comes after the one-byte state: used only when more than the state is.
            if (chave == "ix_financeiro_comp_situacao_data" && usado > 1) return true;
            k = fk + 1;
            t = ft + 1;
        }
        return false;
    }
    // The period of `texto` is read through a date index; that of `antes` (the text it had)
    // was not.
    void le_pelo_indice_de_data(const std::string& nome, const std::string& texto, const std::string& antes,
                                const std::vector<vb::Variant>& valores = {}) {
        std::string plano;
        EXPECT_TRUE(pelo_indice_de_data(texto, valores, plano)) << nome << ": " << plano;
        EXPECT_FALSE(pelo_indice_de_data(antes, valores, plano)) << nome << " before: " << plano;
    }
};

CriteriosLancamentos periodo(const char* ini, const char* fim, int situacao = 0) {
    CriteriosLancamentos c;
    c.data_ini = ini;
    c.data_fim = fim;
    c.situacao = situacao;
    return c;
}

TEST_F(ConsultasPeriodo, TheOpenInstalmentsOfTheMainWindow) {
    const vb::Date hoje = vb::DateSerial(2023, 6, 15);
    for (int dias : {-400, -1, 0, 30, 180}) {
        const std::string agora = TPrincipal::ConsultaLancamentos(dias, hoje);
        const vb::Date limite = vb::DateAdd("d", dias + 1.0, hoje);
        const std::string antes = lancamentos_antigo(agora, DataIso(limite));
        mesmas_linhas("dias " + std::to_string(dias), consultar(antes), consultar(agora), {"C_DATA"}, "C_VALOR");
        if (dias <= 30) le_pelo_indice_de_data("dias " + std::to_string(dias), agora, antes);
    }
}

TEST_F(ConsultasPeriodo, TheYearChartInOneQuery) {
    for (int ano : {2019, 2020, 2023, 2024}) {
        SCOPED_TRACE(ano);
        const DadosGrafico g = MontarDadosGrafico(ano);
        double total[2] = {0, 0};
        for (int tipo = 0; tipo <= 1; ++tipo)
            for (int mes = 1; mes <= 12; ++mes) {
                const std::string antes = mes_grafico_antigo(tipo, ano, mes);
                auto rs = ConexaoDb->Execute(antes);
                if (mes == 3) le_pelo_indice_de_data("grafico", ConsultaGrafico(ano), antes);
                const double v = rs->Fields("C_VALOR").Value().to_double();
                total[tipo] += v;
                EXPECT_EQ(centavos(v), centavos((tipo == 0 ? g.receitas : g.despesas)[mes - 1])) << tipo << " " << mes;
            }
        EXPECT_EQ(centavos(total[0]), centavos(g.total_receitas));
        EXPECT_EQ(centavos(total[1]), centavos(g.total_despesas));
        if (ano <= 2023) EXPECT_GT(g.total_receitas, 0);
    }
}

TEST_F(ConsultasPeriodo, TheSearchListsAndTheStatement) {
    struct Caso {
        const char* nome;
        int tipo;  // 0-2 a search list, 3 the statement
        CriteriosLancamentos c;
    };
    const Caso casos[] = {
        {"receitas de um mes", 0, periodo("01/03/2020", "31/03/2020")},
        {"despesas pagas", 1, periodo("15/02/2021", "14/04/2021", 1)},
        {"despesas abertas", 1, periodo("01/01/2023", "31/12/2023", 2)},
        {"transferencias", 2, periodo("01/01/2020", "30/06/2020")},
        {"demonstrativo de um mes", 3, periodo("01/03/2022", "31/03/2022")},
        {"demonstrativo de um dia", 3, periodo("29/02/2020", "29/02/2020")},
        {"demonstrativo pago", 3, periodo("01/10/2021", "15/11/2021", 1)},
    };
    for (const Caso& k : casos) {
        const Consulta q = k.tipo == 3 ? ConsultaDemonstrativo(k.c, false) : ConsultaListaLancamentos(k.tipo, k.c);
        mesmas_linhas(k.nome, consultar(periodo_antigo(q.sql), q.valores), consultar(q.sql, q.valores), {"C_DATA"},
                      k.tipo == 3 ? "C_VALOR_DOCUMENTO" : "C_VALOR");
        // With the values bound, as the screens run it, and written in, as the reports do.
        le_pelo_indice_de_data(k.nome, q.sql, periodo_antigo(q.sql), q.valores);
        le_pelo_indice_de_data(k.nome, q.texto_com_valores(), periodo_antigo(q.texto_com_valores()));
    }
}

TEST_F(ConsultasPeriodo, TheReportStatements) {
    struct Caso {
        Demonstrativo d;
        int agrupamento, opcao;
        const char *ini, *fim;
        std::vector<std::string> ordem;  // the leading sort columns
    };
    const Caso casos[] = {
        {Demonstrativo::Receitas, 0, 0, "2020-05-01", "2020-05-31", {"C_DATA", "C_CONTA"}},
        {Demonstrativo::Despesas, 2, 1, "2021-01-01", "2021-02-28", {"C_CONTATO", "C_DATA", "C_CONTA"}},
        {Demonstrativo::ReceitasDespesas, 3, 0, "2022-07-01", "2022-07-31", {"C_CATEGORIA", "C_DATA", "C_TIPO"}},
        {Demonstrativo::ReceitasDespesas, 0, 2, "2023-06-01", "2023-09-30", {"C_DATA", "C_TIPO"}},
        {Demonstrativo::Transferencias, 1, 0, "2019-01-01", "2019-06-30", {"C_CONTA_ORI", "C_CONTA_DES", "C_DATA"}},
    };
    for (const Caso& k : casos) {
        CriteriosDemonstrativo c;
        c.data_ini = k.ini;
        c.data_fim = k.fim;
        c.opcao = k.opcao;
        const std::string onde = ConsultaBaseDemonstrativo(k.d) + CriteriosSql(k.d, c);
        const std::string agora = onde + OrdemDemonstrativo(k.d, k.agrupamento, false);
        mesmas_linhas(agora, consultar(periodo_antigo(agora)), consultar(agora), k.ordem, "C_VALOR");
        le_pelo_indice_de_data(agora, agora, periodo_antigo(agora));
    }
}

// With split rows in the books, the statements (by category and filtered by one) still read
// the period through the date index and each row's parts by its key; their lines are the
// rows of the period without parts and the parts of the split ones, the amounts to the cent
// those of an SQL sum over the parts.
TEST_F(ConsultasPeriodo, TheReportStatementsWithSplitRows) {
    // Every seventh row of income or expenses in two parts: its amount less a cent in
    // "Mercado", the cent in "Salário".
    for (const char* parte : {"1, 3, d.C_VALOR - 0.01", "2, 1, 0.01"})
        sql(std::string("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT "
                        "d.C_CODFIN_COMP, ") + parte +
            " FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE f.C_TIPO < 2 AND "
            "d.C_CODFIN_COMP % 7 = 0");
    sql("ANALYZE TABLE tbl_financeiro_partes");
    const std::string linhas =
        "(SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCON, f.C_CODCAT, d.C_DATA, d.C_VALOR FROM tbl_financeiro f JOIN "
        "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE NOT EXISTS (SELECT 1 FROM tbl_financeiro_partes p WHERE "
        "p.C_CODFIN_COMP = d.C_CODFIN_COMP) UNION ALL SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCON, p.C_CODCAT, d.C_DATA, "
        "p.C_VALOR FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN JOIN tbl_financeiro_partes p "
        "ON p.C_CODFIN_COMP = d.C_CODFIN_COMP) x";
    struct Caso {
        Demonstrativo d;
        const char* tipo;
        std::int32_t categoria;
    };
    for (const Caso& k : {Caso{Demonstrativo::Receitas, "= 0", 0}, Caso{Demonstrativo::Despesas, "= 1", 3},
                          Caso{Demonstrativo::ReceitasDespesas, "< 2", 0}, Caso{Demonstrativo::ReceitasDespesas, "< 2", 1}}) {
        CriteriosDemonstrativo c;
        c.data_ini = "2022-01-01";
        c.data_fim = "2022-03-31";
        c.categoria = k.categoria;
        const std::string agora = ConsultaBaseDemonstrativo(k.d) + CriteriosSql(k.d, c) + OrdemDemonstrativo(k.d, 3, false);
        SCOPED_TRACE(agora);
        std::string plano;
        EXPECT_TRUE(pelo_indice_de_data(agora, {}, plano)) << plano;
        for (auto rs = ConexaoDb->Execute("EXPLAIN " + agora); !rs->EOF_(); rs->MoveNext())
            if (rs->Fields("table").raw().value_or("") == "tbl_parte")
                EXPECT_EQ(rs->Fields("key").raw().value_or(""), "ux_financeiro_partes_ordem");
        const Resultado r = consultar(agora);
        long long soma = 0;
        for (const auto& l : r.linhas) soma += centavos(std::stod(l.at(r.coluna("C_VALOR"))));
        auto rs = ConexaoDb->Execute(
            std::string("SELECT COUNT(*), SUM(x.C_VALOR) FROM ") + linhas +
            " JOIN tbl_contas ON tbl_contas.C_CODCTA = x.C_CODCTA JOIN tbl_contatos ON tbl_contatos.C_CODCON = x.C_CODCON "
            "JOIN tbl_categorias ON tbl_categorias.C_CODCAT = x.C_CODCAT WHERE x.C_TIPO " + k.tipo +
            " AND x.C_DATA BETWEEN '2022-01-01' AND '2022-03-31'" +
            (k.categoria ? " AND x.C_CODCAT = " + std::to_string(k.categoria) : std::string()));
        EXPECT_EQ(r.linhas.size(), static_cast<std::size_t>(rs->Fields(0).Value().to_int32()));
        EXPECT_EQ(soma, centavos(rs->Fields(1).Value().to_double()));
        EXPECT_GT(r.linhas.size(), 10u);
    }
}

// The balances view sums each account's paid rows by account in one pass; every account's
// balance and total are those of a full sum of its rows, to the cent: paid income less paid
// expenses less paid transfers out plus paid transfers in, open rows and accounts without
// rows counting nothing.
TEST_F(ConsultasPeriodo, TheBalancesAreAFullSumOfEachAccountsPaidRows) {
    sql("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (21, 'Sem lançamentos', 150.25)");
    sql("UPDATE tbl_contas SET C_LIMITE = C_CODCTA * 10 + 0.5 WHERE C_CODCTA <= 20");
    // In cents, from every row as the server holds it.
    auto cents = [](const std::string& decimal) {
        const std::size_t ponto = decimal.find('.');
        const bool negativo = decimal[0] == '-';
        long long inteiro = std::llabs(std::stoll(decimal.substr(0, ponto)));
        long long fracao = ponto == std::string::npos ? 0 : std::stoll((decimal.substr(ponto + 1) + "00").substr(0, 2));
        return (negativo ? -1 : 1) * (inteiro * 100 + fracao);
    };
    std::map<std::string, long long> saldo, limite;
    for (const auto& l : consultar("SELECT C_CODCTA, C_LIMITE FROM tbl_contas").linhas) {
        saldo[l[0]] = 0;
        limite[l[0]] = cents(l[1]);
    }
    for (const auto& l : consultar("SELECT f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, d.C_VALOR FROM tbl_financeiro f JOIN "
                                   "tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN WHERE d.C_CONCLUIDO = 1")
                              .linhas) {
        const long long v = cents(l[3]);
        saldo[l[1]] += l[0] == "0" ? v : -v;
        if (l[0] == "2") saldo[l[2]] += v;
    }
    const Resultado r = consultar("SELECT * FROM SALDOCONTAS;");
    ASSERT_EQ(r.linhas.size(), saldo.size());
    for (const auto& l : r.linhas) {
        const std::string& conta = l[r.coluna("C_CODCTA")];
        SCOPED_TRACE(conta);
        EXPECT_EQ(cents(l[r.coluna("C_SALDO")]), saldo.at(conta));
        EXPECT_EQ(cents(l[r.coluna("C_LIMITE")]), limite.at(conta));
        EXPECT_EQ(cents(l[r.coluna("C_TOTAL")]), saldo.at(conta) + limite.at(conta));
    }
    EXPECT_EQ(saldo.at("21"), 0);
}

}  // namespace
}  // namespace fintaro

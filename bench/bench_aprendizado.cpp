// Categories that learn (fintaro/importacao/aprendizado.h), measured two ways.
//
// How much a household still categorises by hand: the synthetic year of statements
// (fintaro/importacao/ano_de_extratos_testing.h: eight accounts written as seven banks write
// their lines, 2,220 lines, shops recurring with their dates, times, card endings, instalments
// and cities changing, some seen once) imported through the import's review and save. After the
// person has categorised the first three months (each shop the category the fixture gives it,
// set by hand where the proposal was not it, the choice carried to the file's other lines of the
// shop and kept as the shop's rule), the share of the next nine months' lines proposed with the
// person's category (aim at least 80 %) and the number proposed with another (aim 0), every
// later month proposed from the first three alone. Then the same year imported month after
// month, the person categorising each: how many categories were still set by hand.
//
// Speed: the proposal for a statement of 10,000 lines against books of 500,000 entries
// (bench/livros_testing.h, their rows' descriptions made lines of the year's shops, with about
// 350 rules and 200 contacts): the whole proposal, its SQL side alone (rules, contacts and the
// earlier entries within reach, read row by row), and the best SQL for the same lookup: the same
// statements run by the mariadb client, nothing of the program around them; and another form of
// the lookup, the entries summed in the server per description (one row a description instead of
// one a row). At the end the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/importacao/aprendizado.h"
#include "fintaro/importacao/aprendizado_testing.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace {

using namespace fintaro;
using namespace fintaro::importacao;

void BM_CategoriasDoAnoAposTresMeses(benchmark::State& state) {
    testing::Placar fixo, mensal;
    const std::size_t linhas_do_ano = testing::ano_de_extratos().size();
    for (auto _ : state) {
        auto c = bench_livros::abrir("bench_aprendizado_ano", 0);
        testing::livros_do_ano(*c);
        const auto ano = testing::ano_de_extratos();
        fixo = testing::simular_ano(*c, ano, 3, false);
        c = bench_livros::abrir("bench_aprendizado_ano", 0);
        testing::livros_do_ano(*c);
        mensal = testing::simular_ano(*c, ano, 3, true);
    }
    const auto pct = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
    state.counters["linhas_9_meses"] = fixo.linhas;
    state.counters["certas_pct"] = pct(fixo.certas, fixo.linhas);
    state.counters["erradas"] = fixo.erradas;
    state.counters["a_mao_3_meses"] = fixo.escolhas;
    state.counters["pix_contato_pct"] = pct(fixo.pix_com_contato, fixo.pix);
    state.counters["certas_pct_mes_a_mes"] = pct(mensal.certas, mensal.linhas);
    state.counters["erradas_mes_a_mes"] = mensal.erradas;
    state.counters["a_mao_ano"] = mensal.escolhas + mensal.escolhas_depois;
    std::printf(
        "\nCategorias aprendidas: dos %d lançamentos dos nove meses após os três primeiros categorizados, %d (%.1f %%) "
        "vêm com a categoria que a pessoa dá à loja e %d com outra; %d categorias dadas à mão nos três meses.\n"
        "Importando mês a mês o ano todo: %.1f %% dos nove meses propostos certos, %d errados; %d categorias dadas à mão "
        "no ano de %zu linhas.\n",
        fixo.linhas, fixo.certas, pct(fixo.certas, fixo.linhas), fixo.erradas, fixo.escolhas,
        pct(mensal.certas, mensal.linhas), mensal.erradas, mensal.escolhas + mensal.escolhas_depois, linhas_do_ano);
    for (const std::string& e : fixo.erros) std::printf("  errada: %s\n", e.c_str());
    for (const std::string& e : mensal.erros) std::printf("  errada (mês a mês): %s\n", e.c_str());
}
BENCHMARK(BM_CategoriasDoAnoAposTresMeses)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// --- speed ----------------------------------------------------------------------------------

constexpr int Conta = 3;
constexpr std::size_t Linhas = 10000;

struct Base {
    vb::Ref<ado::Connection> c;
    std::vector<extrato::Lancamento> linhas;
    OpcoesAprendizado opcoes;
    Base() {
        // 10,000 lines of 2024: the year five times over, on other days each time.
        for (std::uint64_t s = 1; linhas.size() < Linhas; ++s)
            for (const testing::LinhaDoAno& l : testing::ano_de_extratos(2024, s))
                if (linhas.size() < Linhas) linhas.push_back(l.lancamento);
        // The books' rows described as the year's lines are (64 of them, in turn).
        std::vector<std::string> descricoes;
        std::set<std::size_t> fontes;
        for (const testing::LinhaDoAno& l : testing::ano_de_extratos(2023, 7))
            if (fontes.insert(l.fonte).second && descricoes.size() < 64) descricoes.push_back(l.lancamento.descricao);
        c = bench_livros::abrir("bench_aprendizado", 500000, [&](ado::Connection& db) {
            std::string elt = "UPDATE tbl_financeiro_comp SET C_HISTORICO = ELT(1 + C_CODFIN % " +
                              std::to_string(descricoes.size());
            std::vector<vb::Variant> v;
            for (const std::string& d : descricoes) {
                elt += ", ?";
                v.emplace_back(d);
            }
            vb::Ref<ado::Command> cmd(new ado::Command);
            cmd->ActiveConnection(db);
            cmd->CommandText = elt + ")";
            cmd->Execute(nullptr, &v);
        });
        // The rules of a person who kept a rule for each shop, and of older, longer ones.
        c->Execute("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) SELECT "
                   "CONCAT('Loja ', seq), seq % 2, 1 + seq % 200, 1 + seq % 30 FROM seq_1_to_300");
        int n = 0;
        for (const std::string& d : descricoes) {
            const Loja l = loja(d);
            if (l.sem_loja) continue;
            vb::Ref<ado::Command> cmd(new ado::Command);
            cmd->ActiveConnection(*c);
            cmd->CommandText = "INSERT IGNORE INTO tbl_importacao_regras (C_TEXTO, C_CODCAT) VALUES (?, ?)";
            const std::vector<vb::Variant> v{l.texto, 1 + n++ % 30};
            cmd->Execute(nullptr, &v);
        }
        // Warm: the first proposal of a session reads from the disk what later ones find in memory.
        propor(*c, Conta, linhas, opcoes);
    }
};

Base& base() {
    static Base b;
    return b;
}

void BM_Propor10000LinhasEm500000Lancamentos(benchmark::State& state) {
    Base& b = base();
    bench_livros::TempoCpu cpu;
    std::size_t com_categoria = 0;
    for (auto _ : state) {
        const std::vector<Proposta> ps = propor(*b.c, Conta, b.linhas, b.opcoes);
        com_categoria = 0;
        for (const Proposta& p : ps) com_categoria += p.categoria != 0;
        benchmark::DoNotOptimize(ps);
    }
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(b.linhas.size());
    state.counters["com_categoria"] = static_cast<double>(com_categoria);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_Propor10000LinhasEm500000Lancamentos)->Unit(benchmark::kMillisecond)->UseRealTime();

// Its SQL side: what ler_conhecimento reads.
void BM_Propor10000LinhasEm500000Lancamentos_Sql(benchmark::State& state) {
    Base& b = base();
    bench_livros::TempoCpu cpu;
    std::size_t anteriores = 0;
    for (auto _ : state) {
        const Conhecimento k = ler_conhecimento(*b.c, b.linhas, b.opcoes);
        anteriores = k.anteriores.size();
        benchmark::DoNotOptimize(k);
    }
    cpu.contar(state);
    state.counters["anteriores"] = static_cast<double>(anteriores);
}
BENCHMARK(BM_Propor10000LinhasEm500000Lancamentos_Sql)->Unit(benchmark::kMillisecond)->UseRealTime();

// The window of earlier entries as ler_conhecimento reads it, its values written in.
std::string janela(const Base& b, const char* colunas, const char* depois = "") {
    const auto dia = [](vb::Date d) { return static_cast<std::int64_t>(d.serial); };
    std::int64_t menor = dia(b.linhas.front().data), maior = menor;
    for (const auto& l : b.linhas) {
        menor = std::min(menor, dia(l.data));
        maior = std::max(maior, dia(l.data));
    }
    const auto sql_dia = [](std::int64_t d) {
        int a = 0, m = 0, x = 0;
        vb::civil_from_days(d, a, m, x);
        char t[16];
        std::snprintf(t, sizeof t, "'%04d-%02d-%02d'", a, m, x);
        return std::string(t);
    };
    return std::string("SELECT ") + colunas +
           " FROM tbl_financeiro_comp c JOIN tbl_financeiro f ON f.C_CODFIN = c.C_CODFIN LEFT JOIN tbl_categorias g ON "
           "g.C_CODCAT = f.C_CODCAT LEFT JOIN tbl_contatos t ON t.C_CODCON = f.C_CODCON WHERE c.C_DATA BETWEEN " +
           sql_dia(menor - b.opcoes.dias_antes) + " AND " + sql_dia(maior + 31) +
           " AND f.C_TIPO IN (0, 1) AND (f.C_CODCAT IS NOT NULL OR f.C_CODCON IS NOT NULL) ORDER BY c.C_DATA DESC, "
           "c.C_CODFIN_COMP DESC LIMIT " + std::to_string(b.opcoes.limite) + depois;
}

constexpr const char* Colunas =
    "c.C_HISTORICO, f.C_TIPO, f.C_CODFIN, f.C_CODCTA, IFNULL(g.C_CODCAT, 0) AS C_CODCAT, IFNULL(t.C_CODCON, 0) AS "
    "C_CODCON, DATEDIFF(c.C_DATA, '1899-12-30') AS D";

// The best SQL for the same lookup: the same three statements (rules, contacts, earlier
// entries) run by the mariadb client, with nothing of the program around them (it connects,
// runs them and prints every row, to /dev/null).
void BM_Propor10000LinhasEm500000Lancamentos_Cliente(benchmark::State& state) {
    Base& b = base();
    bench_livros::TempoCpu cpu;
    const std::string sql =
        "SELECT g.C_CODREGRA, g.C_TEXTO, g.C_COMECA_COM, IFNULL(t.C_CODCON, 0), IFNULL(k.C_CODCAT, 0) FROM "
        "tbl_importacao_regras g LEFT JOIN tbl_contatos t ON t.C_CODCON = g.C_CODCON LEFT JOIN tbl_categorias k ON "
        "k.C_CODCAT = g.C_CODCAT ORDER BY g.C_TEXTO, g.C_CODREGRA; SELECT C_CODCON, C_NOME FROM tbl_contatos ORDER BY "
        "C_CODCON; " + janela(b, Colunas) + ";";
    for (auto _ : state)
        if (ado::testing::PrivateServer::shared().run_client("bench_aprendizado", sql) != 0)
            state.SkipWithError("the client failed");
    cpu.contar(state);
}
BENCHMARK(BM_Propor10000LinhasEm500000Lancamentos_Cliente)->Unit(benchmark::kMillisecond)->UseRealTime();

// Another form of the lookup: the entries summed by the server per description, direction,
// account, category and contact (one row a description instead of one a row).
void BM_Propor10000LinhasEm500000Lancamentos_SomadoNoServidor(benchmark::State& state) {
    Base& b = base();
    bench_livros::TempoCpu cpu;
    std::size_t grupos = 0;
    const std::string sql = "SELECT x.C_HISTORICO, x.C_TIPO, x.C_CODCTA = " + std::to_string(Conta) +
                            ", x.C_CODCAT, x.C_CODCON, COUNT(DISTINCT x.C_CODFIN), MAX(x.D) FROM (" + janela(b, Colunas) +
                            ") x GROUP BY 1, 2, 3, 4, 5";
    for (auto _ : state) {
        benchmark::DoNotOptimize(regras(*b.c));
        benchmark::DoNotOptimize(ler_contatos(*b.c));
        auto rs = b.c->Execute(sql);
        grupos = 0;
        for (; !rs->EOF_(); rs->MoveNext()) ++grupos;
    }
    cpu.contar(state);
    state.counters["grupos"] = static_cast<double>(grupos);
}
BENCHMARK(BM_Propor10000LinhasEm500000Lancamentos_SomadoNoServidor)->Unit(benchmark::kMillisecond)->UseRealTime();

// The proposal's own work on what was read.
void BM_Propor10000LinhasSemBanco(benchmark::State& state) {
    Base& b = base();
    const Conhecimento k = ler_conhecimento(*b.c, b.linhas, b.opcoes);
    for (auto _ : state) benchmark::DoNotOptimize(propor(k, Conta, b.linhas));
}
BENCHMARK(BM_Propor10000LinhasSemBanco)->Unit(benchmark::kMillisecond)->UseRealTime();

// The statement's shops alone: 10,000 descriptions.
void BM_Loja10000Descricoes(benchmark::State& state) {
    std::vector<std::string> ds;
    for (std::uint64_t s = 1; ds.size() < Linhas; ++s)
        for (const testing::LinhaDoAno& l : testing::ano_de_extratos(2024, s))
            if (ds.size() < Linhas) ds.push_back(l.lancamento.descricao);
    for (auto _ : state)
        for (const std::string& d : ds) benchmark::DoNotOptimize(loja(d));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * ds.size()));
}
BENCHMARK(BM_Loja10000Descricoes)->Unit(benchmark::kMillisecond);

// Wall times by name, for the ratios printed at the end.
class Razoes : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                tempos[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::string nome = "BM_Propor10000LinhasEm500000Lancamentos";
        const auto razao = [&](const char* texto, const std::string& a, const std::string& b) {
            const auto x = tempos.find(nome + a), y = tempos.find(nome + b);
            if (x != tempos.end() && y != tempos.end() && y->second > 0)
                std::printf("%s: %.2fx\n", texto, x->second / y->second);
        };
        razao("Proposta inteira / as mesmas consultas pelo cliente mariadb", "", "_Cliente");
        razao("Lado SQL da proposta / as mesmas consultas pelo cliente mariadb", "_Sql", "_Cliente");
        razao("Lado SQL da proposta / somado no servidor", "_Sql", "_SomadoNoServidor");
    }
    std::map<std::string, double> tempos;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Razoes razoes;
    benchmark::RunSpecifiedBenchmarks(&razoes);
    benchmark::Shutdown();
    return 0;
}

// The budget over a user's books (bench/livros_testing.h) of 500,000 entries (1,250,000 rows,
// 2022 to 2027) spread over 50 categories, with a budget of every category in every month of
// 2024 and 2025, half of the categories carrying over across both years (so June 2025 carries
// from January 2024):
//
// - BM_AbrirJanela: the window "Orçamento" opened on June 2025 and closed (its form, the
//   year's budget and sums read, the plan's 50 rows, the month's figures and their grid);
// - BM_RecalcularMes: a month of the open window shown again (the figures from the plan as
//   typed, the month's grid);
// - BM_FigurasDoMes: what the main window's line reads: the budget, the sums of June and of the
//   months its chains carry from, and the figures (LerDados and Calcular);
// - BM_FigurasDoMes_MelhorSql: the best SQL found for the same figures, one statement on the
//   same connection, every row read: the sums by category and month of the same months, the
//   carry-over done by window functions over them, planned, carried, available, spent and left
//   of every category in June;
// - BM_SomasDoMes_MelhorSql: the same without the carry-over (the one month's sums beside its
//   budget): the floor of any way of computing the month.
//
// The last three run twice, on the same sums: second argument 1, the sums the triggers keep
// (tbl_orcamento_realizado), which the program reads while it can trust them and the SQL reads
// too; 0, with one of those triggers dropped, so the program adds every row of the months
// itself (as it does until the next start makes the trigger again) and so does the SQL.
//
// Each run gives the CPU time of the program and of the server beside the wall time, and how
// many processors they had: run it once as it is and once pinned to one processor with its
// server, `taskset -c 3 build/bench/bench_orcamento`. Smaller books for a quick look: the 5,000
// and 50,000 arguments.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "bench/livros_testing.h"
#include "bench/orcamento_testing.h"
#include "fintaro/orcamento/FOrcamento.h"
#include "fintaro/orcamento/orcamento.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace {

namespace orc = fintaro::orcamento;

std::string banco(int entradas) { return "bench_orcamento_" + std::to_string(entradas); }

// The books' 30 categories become 50, every entry's category spread over them; the budget of
// 2024 and 2025 (expenses of every category, the income of five), the odd categories carrying
// over.
void orcar(ado::Connection& c) {
    fintaro::RemoverGatilhos(c);
    c.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) SELECT seq, CONCAT('Categoria ', seq) FROM "
              "seq_31_to_50");
    c.Execute("UPDATE tbl_financeiro SET C_CODCAT = 1 + C_CODFIN * 17 % 50 WHERE C_CODCAT IS NOT NULL");
    c.Execute("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) SELECT 1, k.seq, a.seq, "
              "m.seq, 1000 + k.seq * 37, k.seq % 2 FROM seq_1_to_50 k, seq_2024_to_2025 a, seq_1_to_12 m");
    c.Execute("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) SELECT 0, k.seq, a.seq, "
              "m.seq, 20000, 0 FROM seq_1_to_5 k, seq_2024_to_2025 a, seq_1_to_12 m");
    c.Execute("ANALYZE TABLE tbl_financeiro, tbl_financeiro_comp, tbl_orcamento");
    fintaro::ManterSaldos(c);
}

// The 50 categories in three levels (5 at the first, 15 under them, 30 under those), a tenth of
// the entries split in two parts of different categories; the budget stays on every category,
// parents and children.
void arvore(ado::Connection& c) {
    fintaro::RemoverGatilhos(c);
    c.Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = CASE WHEN C_CODCAT BETWEEN 6 AND 20 THEN 1 + (C_CODCAT - 6) % 5 "
              "ELSE 6 + (C_CODCAT - 21) % 15 END WHERE C_CODCAT BETWEEN 6 AND 50");
    c.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT d.C_CODFIN_COMP, 1, "
              "1 + f.C_CODCAT * 7 % 50, ROUND(d.C_VALOR * 0.4, 2) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
              "f.C_CODFIN = d.C_CODFIN WHERE f.C_CODCAT IS NOT NULL AND f.C_TIPO IN (0, 1) AND f.C_CODFIN % 10 = 0");
    c.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT d.C_CODFIN_COMP, 2, "
              "f.C_CODCAT, d.C_VALOR - ROUND(d.C_VALOR * 0.4, 2) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
              "f.C_CODFIN = d.C_CODFIN WHERE f.C_CODCAT IS NOT NULL AND f.C_TIPO IN (0, 1) AND f.C_CODFIN % 10 = 0");
    c.Execute("ANALYZE TABLE tbl_categorias, tbl_financeiro_partes");
    fintaro::ManterSaldos(c);
}

struct Base {
    Base() { bench_livros::preparar_janelas(); }
    // `em_arvore`: the books of that size with the categories' tree and split entries.
    void usar(int entradas, bool em_arvore = false) {
        const int chave = em_arvore ? -entradas : entradas;
        if (feitos.insert(chave).second) {
            conexoes[chave] = bench_livros::abrir(banco(entradas) + (em_arvore ? "_arvore" : ""), entradas);
            conexoes[chave]->CommandTimeout = 1200;
            orcar(*conexoes[chave]);
            if (em_arvore) arvore(*conexoes[chave]);
            conexoes[chave]->CommandTimeout = 30;
        }
        fintaro::ConexaoDb = conexoes[chave];
    }
    // The sums kept by the triggers, or read from every row: one of the triggers dropped, or
    // made again with the sums.
    void manter(bool mantidas) {
        if (mantidas == fintaro::SomasMantidas(*fintaro::ConexaoDb)) return;
        fintaro::ConexaoDb->CommandTimeout = 1200;
        if (mantidas)
            fintaro::ManterSaldos(*fintaro::ConexaoDb);
        else
            fintaro::ConexaoDb->Execute("DROP TRIGGER trg_saldos_orcamento_parcela_inclusao");
        fintaro::ConexaoDb->CommandTimeout = 30;
    }
    std::set<int> feitos;
    std::map<int, vb::Ref<ado::Connection>> conexoes;
};

Base& base() {
    static Base b;
    return b;
}

const orc::Mes Junho{bench_livros::Ano, bench_livros::Mes};

void BM_AbrirJanela(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    base().manter(true);
    const bench_livros::TempoCpu cpu;
    std::int32_t linhas = 0;
    for (auto _ : state) {
        fintaro::FOrcamento::Mostrar();
        fintaro::FOrcamento* f = fintaro::FOrcamento::Instancia();
        linhas = f->GridMes()->ListCount();
        f->Unload();
    }
    cpu.contar(state);
    state.counters["linhas"] = linhas;
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_AbrirJanela)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RecalcularMes(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    base().manter(true);
    fintaro::FOrcamento::Mostrar();
    fintaro::FOrcamento* f = fintaro::FOrcamento::Instancia();
    const bench_livros::TempoCpu cpu;
    int mes = 0;
    for (auto _ : state) f->MudarMes(1 + mes++ % 12);
    cpu.contar(state);
    f->Unload();
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_RecalcularMes)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

// June's figures as the program reads them, timed on the books in use.
void figuras_do_mes(benchmark::State& state) {
    const bench_livros::TempoCpu cpu;
    std::size_t linhas = 0;
    for (auto _ : state) linhas = orc::FigurasDoMes(Junho).despesas.size();
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas);
    bench_livros::contar_processadores(state);
}

void BM_FigurasDoMes(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    base().manter(state.range(1) != 0);
    figuras_do_mes(state);
}
BENCHMARK(BM_FigurasDoMes)->ArgsProduct({{5000, 500000}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// June's sums beside its budget, without what the months before carry.
std::string somas_sql(bool mantidas) {
    return "SELECT n.C_CODCAT, n.C_DESCRICAO, t.t, o.C_VALOR, s.v FROM tbl_categorias n JOIN (SELECT 0 AS t UNION ALL "
           "SELECT 1) t LEFT JOIN tbl_orcamento o ON o.C_TIPO = t.t AND o.C_CODCAT = n.C_CODCAT AND o.C_ANO = " +
           std::to_string(Junho.ano) + " AND o.C_MES = " + std::to_string(Junho.mes) + " LEFT JOIN (" +
           bench_orcamento::somas(Junho, Junho, mantidas) + ") s ON s.t = t.t AND s.c = n.C_CODCAT ORDER BY t.t, n.C_DESCRICAO";
}

void ler_tudo(const std::string& sql, benchmark::State& state) {
    const bench_livros::TempoCpu cpu;
    std::int64_t linhas = 0;
    for (auto _ : state) {
        auto rs = fintaro::ConexaoDb->Execute(sql);
        linhas = 0;
        for (; !rs->EOF_(); rs->MoveNext(), ++linhas)
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) benchmark::DoNotOptimize(rs->Fields(i).Value());
    }
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas);
    bench_livros::contar_processadores(state);
}

// Whether the statement gives the figures the program gives: every category's available and
// left in June, exactly.
bool mesmas_figuras(const std::string& sql) {
    const orc::Figuras f = orc::FigurasDoMes(Junho);
    auto rs = fintaro::ConexaoDb->Execute(sql);
    int vistas = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        const auto t = static_cast<orc::Tipo>(rs->Fields("t").Value().to_int32());
        const orc::Linha* l = f.linha(t, rs->Fields("c").Value().to_int32());
        const vb::Variant realizado = rs->Fields("realizado").Value();
        if (!l) {
            // A category without a row of its own in the figures: none (entries without one
            // that month).
            if (!realizado.is_null() && realizado.to_currency().scaled != 0) return false;
            continue;
        }
        ++vistas;
        if (rs->Fields("disponivel").Value().to_currency() != l->disponivel ||
            rs->Fields("restante").Value().to_currency() != l->restante)
            return false;
    }
    return vistas == static_cast<int>(f.despesas.size() + f.receitas.size());
}

void BM_FigurasDoMes_MelhorSql(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    base().manter(state.range(1) != 0);
    // From the same month the program reads from: where the chains into June start.
    const orc::Mes desde = orc::Mes::de_indice(orc::LerDados(Junho, Junho).desde);
    const std::string sql = bench_orcamento::melhor_sql(desde, Junho, state.range(1) != 0);
    if (!mesmas_figuras(sql)) {
        state.SkipWithError("the statement's figures are not the program's");
        return;
    }
    state.counters["meses"] = Junho.indice() - desde.indice() + 1;
    ler_tudo(sql, state);
}
BENCHMARK(BM_FigurasDoMes_MelhorSql)->ArgsProduct({{5000, 500000}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SomasDoMes_MelhorSql(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    base().manter(state.range(1) != 0);
    ler_tudo(somas_sql(state.range(1) != 0), state);
}
BENCHMARK(BM_SomasDoMes_MelhorSql)->ArgsProduct({{5000, 500000}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

// The budget over the categories' tree: three levels, a budget on every parent and child, a
// tenth of the entries split; the program's figures of June (a parent's spent with all under
// it, the carry-over along those sums) against the best SQL for the same figures, the kept sums
// read by both.
void BM_FigurasDoMesArvore(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), true);
    figuras_do_mes(state);
}
BENCHMARK(BM_FigurasDoMesArvore)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FigurasDoMesArvore_MelhorSql(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), true);
    const orc::Mes desde = orc::Mes::de_indice(orc::LerDados(Junho, Junho).desde);
    const std::string sql = bench_orcamento::melhor_sql(desde, Junho, true, true);
    if (!mesmas_figuras(sql)) {
        state.SkipWithError("the statement's figures are not the program's");
        return;
    }
    ler_tudo(sql, state);
}
BENCHMARK(BM_FigurasDoMesArvore_MelhorSql)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

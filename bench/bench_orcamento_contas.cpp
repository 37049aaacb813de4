// What the budget's triggers pay for reading the entry's account (is it marked "Fora do
// orçamento", tbl_contas.C_FORA_ORCAMENTO?) on every save, over a user's books
// (bench/livros_testing.h) of 5,000 and 50,000 entries:
//
// - BM_SalvarDespesa: an expense of two instalments saved (its entry and rows inserted), its
//   amount and date then changed, and deleted again, in one transaction, as the entry forms
//   write it; every one of the budget's triggers on the entries and their rows runs.
//
// Second argument 1: the triggers as the program's structure makes them, each reading the
// account's mark; 0: the same triggers with the same text but that read (none of the books'
// accounts is marked, so both keep the very same sums). Both are dropped and made again from
// their text before the run, in the same order, so nothing else tells them apart; each run
// checks the budget's sums are where they were (the save and its undo undone exactly).
//
// Each run gives the CPU time of the program and of the server beside the wall time, and how
// many processors they had: run it pinned to one processor with its server for steadier
// figures, `taskset -c 3 build/bench/bench_orcamento_contas`.
#include <benchmark/benchmark.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/startup/conexao.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace {

std::string banco(int entradas) { return "bench_orcamento_contas_" + std::to_string(entradas); }

// A budget trigger as the structure made it.
struct Gatilho {
    std::string nome, momento, evento, tabela, corpo;
};

// The budget's triggers on the entries and their rows, in the order the server runs them.
std::vector<Gatilho> gatilhos_do_orcamento(ado::Connection& c) {
    std::vector<Gatilho> v;
    auto rs = c.Execute("SELECT TRIGGER_NAME, ACTION_TIMING, EVENT_MANIPULATION, EVENT_OBJECT_TABLE, ACTION_STATEMENT "
                        "FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() AND TRIGGER_NAME LIKE "
                        "'trg\\_saldos\\_orcamento\\_%' AND EVENT_OBJECT_TABLE IN ('tbl_financeiro', "
                        "'tbl_financeiro_comp') ORDER BY EVENT_OBJECT_TABLE, EVENT_MANIPULATION, ACTION_ORDER");
    for (; !rs->EOF_(); rs->MoveNext())
        v.push_back({rs->Fields(std::size_t{0}).Value().to_string(), rs->Fields(std::size_t{1}).Value().to_string(),
                     rs->Fields(std::size_t{2}).Value().to_string(), rs->Fields(std::size_t{3}).Value().to_string(),
                     rs->Fields(std::size_t{4}).Value().to_string()});
    return v;
}

// The look at the entry's account, as each of those triggers makes it.
const std::regex ConsultaDaConta(
    R"(\s*AND NOT EXISTS \(SELECT 1 FROM tbl_contas c WHERE c\.C_CODCTA = (f|NEW|OLD)\.C_CODCTA AND c\.C_FORA_ORCAMENTO = 1\))");

struct Base {
    Base() { bench_livros::preparar_janelas(); }
    // The books of `entradas` entries with the triggers reading the account or not; an error
    // text when the triggers are not as this benchmark knows them.
    std::string usar(int entradas, bool com_consulta) {
        if (!conexoes.count(entradas)) {
            conexoes[entradas] = bench_livros::abrir(banco(entradas), entradas);
            originais[entradas] = gatilhos_do_orcamento(*conexoes[entradas]);
        }
        ado::Connection& c = *conexoes[entradas];
        fintaro::ConexaoDb = conexoes[entradas];
        const std::vector<Gatilho>& g = originais[entradas];
        if (g.size() != 6) return "the budget's triggers on the entries are not six";
        std::size_t consultas = 0;
        for (const Gatilho& t : g) {
            consultas += static_cast<std::size_t>(std::distance(
                std::sregex_iterator(t.corpo.begin(), t.corpo.end(), ConsultaDaConta), std::sregex_iterator()));
        }
        if (consultas != 8) return "the triggers read the account in " + std::to_string(consultas) + " places, not 8";
        if (atual.count(entradas) && atual[entradas] == com_consulta) return {};
        for (const Gatilho& t : g) c.Execute("DROP TRIGGER " + t.nome);
        for (const Gatilho& t : g)
            c.Execute("CREATE TRIGGER " + t.nome + " " + t.momento + " " + t.evento + " ON " + t.tabela +
                      " FOR EACH ROW " + (com_consulta ? t.corpo : std::regex_replace(t.corpo, ConsultaDaConta, "")));
        atual[entradas] = com_consulta;
        return {};
    }
    std::map<int, vb::Ref<ado::Connection>> conexoes;
    std::map<int, std::vector<Gatilho>> originais;
    std::map<int, bool> atual;
};

Base& base() {
    static Base b;
    return b;
}

std::string soma_das_somas(ado::Connection& c) {
    auto rs = c.Execute("SELECT SUM(C_VALOR <> 0), SUM(C_VALOR), SUM(C_VALOR * (C_ANO * 12 + C_MES) * (C_CODCAT + 1) * (C_TIPO + 1)) "
                        "FROM tbl_orcamento_realizado");
    return rs->Fields(std::size_t{0}).Value().to_string() + "|" + rs->Fields(std::size_t{1}).Value().to_string() + "|" +
           rs->Fields(std::size_t{2}).Value().to_string();
}

void BM_SalvarDespesa(benchmark::State& state) {
    const int entradas = static_cast<int>(state.range(0));
    if (std::string erro = base().usar(entradas, state.range(1) != 0); !erro.empty()) {
        state.SkipWithError(erro.c_str());
        return;
    }
    ado::Connection& c = *fintaro::ConexaoDb;
    const std::string codigo = std::to_string(entradas + 1);
    const std::string antes = soma_das_somas(c);
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) {
        c.Execute("START TRANSACTION");
        c.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES) VALUES (" +
                  codigo + ", 1, 3, 5, 7, '')");
        c.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
                  "C_CONCLUIDO) VALUES (" + codigo + ", '2025-06-10', '', 'Mercado', 123.45, 1), (" + codigo +
                  ", '2025-07-10', '', 'Mercado', 123.45, 0)");
        c.Execute("UPDATE tbl_financeiro_comp SET C_VALOR = 130.00, C_DATA = '2025-06-11' WHERE C_CODFIN = " + codigo +
                  " AND C_CONCLUIDO = 1");
        c.Execute("UPDATE tbl_financeiro SET C_CODCAT = 8 WHERE C_CODFIN = " + codigo);
        c.Execute("DELETE FROM tbl_financeiro_comp WHERE C_CODFIN = " + codigo);
        c.Execute("DELETE FROM tbl_financeiro WHERE C_CODFIN = " + codigo);
        c.Execute("COMMIT");
    }
    cpu.contar(state);
    if (soma_das_somas(c) != antes) state.SkipWithError("the budget's sums did not come back to where they were");
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_SalvarDespesa)->ArgsProduct({{5000, 50000}, {1, 0}})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

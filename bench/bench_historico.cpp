// An entry's history costs its save little: the same save of a stored entry (the single
// forms' save: its category, amount and paid state changed, in one transaction with the
// balances', budget's and change count's triggers) on books of 50,000 entries with the history
// kept (argument 1: its triggers write three rows per save into a table of 2,000,000) and the
// same books without the history's triggers (0). The two must stay within 1.1x.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/identidade.h"
#include "platform/data/connection.h"

namespace {

// 2,000,000 changes of the books' entries over five years, 40 to an entry.
void historico(ado::Connection& c) {
    c.Execute("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, "
              "C_COMPUTADOR, C_DATA) SELECT 1 + a.seq * 40 % 50000 + b.seq, NULL, 'C_CODCAT', '1', '2', 'Ana', "
              "'PC-SALA', NOW() - INTERVAL (a.seq % 1800) DAY FROM seq_0_to_49999 a, seq_0_to_39 b");
    c.Execute("ANALYZE TABLE tbl_financeiro_historico");
}

struct Livros {
    vb::Ref<ado::Connection> conexao;
    fintaro::CabecalhoLancamento cab;
    std::vector<fintaro::ParcelaLancamento> parcelas;
    fintaro::LancamentoLido lido;
};

Livros& livros(bool com_historico) {
    static std::map<bool, Livros> feitos;
    auto [it, novo] = feitos.try_emplace(com_historico);
    Livros& l = it->second;
    if (!novo) return l;
    l.conexao = bench_livros::abrir(com_historico ? "bench_historico_com" : "bench_historico_sem", 50000, historico);
    if (!com_historico)
        for (const char* g : {"trg_historico_parcela_alteracao", "trg_historico_lancamento_alteracao"})
            l.conexao->Execute(std::string("DROP TRIGGER IF EXISTS ") + g);
    fintaro::IdentificarSessao(*l.conexao, "Ana", "PC-SALA");
    fintaro::ConexaoDb = l.conexao;
    l.cab.tipo = fintaro::TipoDespesa;
    l.cab.conta = 1;
    l.cab.contato = 1;
    l.cab.categoria = 1;
    fintaro::ParcelaLancamento p;
    p.data = "15/06/2025";
    p.historico = "Aluguel";
    p.valor = vb::Currency::from_scaled(1500'0000);
    l.parcelas = {p};
    fintaro::GravarLancamento(l.cab, l.parcelas, fintaro::GravacaoParcelas::PrimeiraDoLancamento, l.lido);
    return l;
}

void BM_SalvarAlteracao(benchmark::State& state) {
    Livros& l = livros(state.range(0) != 0);
    fintaro::ConexaoDb = l.conexao;
    std::int64_t vez = 0;
    for (auto _ : state) {
        ++vez;
        l.cab.categoria = 1 + static_cast<std::int32_t>(vez % 2);
        l.parcelas[0].valor = vb::Currency::from_scaled((1500 + vez % 7) * 10000);
        l.parcelas[0].concluido = vez % 2 == 0;
        if (fintaro::GravarLancamento(l.cab, l.parcelas, fintaro::GravacaoParcelas::PrimeiraDoLancamento, l.lido) !=
            fintaro::ResultadoGravacao::Gravado)
            state.SkipWithError("não gravou");
    }
}
BENCHMARK(BM_SalvarAlteracao)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();

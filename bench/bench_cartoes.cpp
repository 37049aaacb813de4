// One credit card of about 18,000 invoice lines (14,000 purchases from January 2023 to June
// 2025, one in twenty in 2 to 10 instalments, the invoices paid each month from a checking
// account), the card closing on the 3rd and due on the 10th, "today" 15 June 2025:
//
// - BM_LinhaDoPrincipal: what the main window's refresh reads of the card, its row (the open
//   invoice's total and due day), the due line (the last closed invoice left to pay) and the
//   budget's forecast (the month's invoice), in one reading as the refresh makes it;
// - BM_LinhaDoPrincipal_Sql: the same figures by the SQL alone: the cards and each card's
//   invoices' query, every row read;
// - BM_AbrirFatura: the window "Fatura do cartão" opened on the card and closed (its invoices,
//   the open one's lines, the limit);
// - BM_Figuras_Sql: the same figures by the SQL alone, on the same connection, every row read:
//   the cards, the invoices' query, the open invoice's lines and payments, and the limit;
// - BM_ColocarTudo: the card's lines placed again from its rows with nothing changed (what a
//   write of the card does, and what each read of its figures used to do first);
// - BM_ComprarEDesfazer: a purchase saved through the invoice window's road and deleted again,
//   each write placing the rows it changed in its own transaction.
//
// Each gives the CPU time of the program and of the server beside the wall time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/cartoes/FFaturaCartao.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/cartoes/instalar_cartoes.h"
#include "fintaro/entries/lancamentos.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace {

namespace k = fintaro::cartoes;
constexpr std::int32_t Cartao = 5;

k::Dia hoje() { return static_cast<k::Dia>(vb::Today().serial); }

void encher(ado::Connection& c) {
    c.Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME, C_LIMITE) VALUES (1, 'Conta corrente', 0), (5, 'Cartão', "
              "50000)");
    c.Execute("INSERT INTO tbl_contatos (C_CODCON, C_NOME, C_GRUPO) VALUES (1, 'Loja', 2)");
    c.Execute("INSERT INTO tbl_categorias (C_CODCAT, C_DESCRICAO) VALUES (1, 'Compras')");
    c.Execute("INSERT INTO tbl_cartoes (C_CODCTA, C_DIA_FECHAMENTO, C_DIA_VENCIMENTO) VALUES (5, 3, 10)");
    // The purchases: about 15 a day.
    c.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES) SELECT seq, 1, "
              "5, 1, 1, '' FROM seq_1_to_14000");
    c.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
              "SELECT seq, seq, '2023-01-01' + INTERVAL (seq * 7 % 896) DAY, CONCAT('Compra ', seq), 5 + seq % 300 + "
              "seq % 100 / 100, 1 FROM seq_1_to_14000");
    c.Execute("INSERT INTO tbl_cartoes_compras (C_CODFIN_COMP, C_PARCELAS) SELECT seq, 2 + seq / 20 % 9 FROM "
              "seq_1_to_14000 WHERE seq % 20 = 0");
    // A payment into the card each month.
    c.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_OBSERVACOES) SELECT 20000 + seq, "
              "2, 1, 5, '' FROM seq_0_to_28");
    c.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
              "SELECT 20000 + seq, 20000 + seq, '2023-02-08' + INTERVAL seq MONTH, 'Fatura', 30000, 1 FROM seq_0_to_28");
}

struct Base {
    Base() {
        bench_livros::preparar_janelas();
        k::InstalarCartoes();
        conexao = bench_livros::abrir("bench_cartoes", 0);
        fintaro::ConexaoDb = conexao;
        conexao->CommandTimeout = 1200;
        encher(*conexao);
        k::ColocarPendentes(hoje());
        conexao->Execute("ANALYZE TABLE tbl_financeiro, tbl_financeiro_comp, tbl_cartoes_linhas, tbl_cartoes_faturas");
        conexao->CommandTimeout = 30;
    }
    vb::Ref<ado::Connection> conexao;
};

Base& base() {
    static Base b;
    fintaro::ConexaoDb = b.conexao;
    return b;
}

std::int64_t linhas_do_cartao() {
    auto rs = fintaro::ConexaoDb->Execute("SELECT COUNT(*) FROM tbl_cartoes_linhas");
    return rs->Fields(std::size_t{0}).Value().to_int32();
}

void BM_LinhaDoPrincipal(benchmark::State& state) {
    base();
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) {
        const k::LeituraDosCartoes leitura;
        benchmark::DoNotOptimize(k::FaturaAberta(Cartao, hoje()));
        benchmark::DoNotOptimize(k::FaturasAVencer(hoje(), fintaro::recorrencias::CalendarioAtual()));
        benchmark::DoNotOptimize(k::FaturaDoMes(Cartao, k::Mes{2025, 6}, hoje()));
    }
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas_do_cartao());
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_LinhaDoPrincipal)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every row of each query read, every field taken.
std::int64_t ler_tudo(const std::vector<std::string>& consultas) {
    std::int64_t n = 0;
    for (const std::string& sql : consultas)
        for (auto rs = fintaro::ConexaoDb->Execute(sql); !rs->EOF_(); rs->MoveNext(), ++n)
            for (std::size_t i = 0; i < rs->FieldCount(); ++i) benchmark::DoNotOptimize(rs->Fields(i).Value());
    return n;
}

const std::string Cartoes = "SELECT k.C_CODCTA, c.C_NOME, c.C_LIMITE, k.C_DIA_FECHAMENTO, k.C_DIA_VENCIMENTO, k.C_IOF, "
                            "k.C_CODCAT_IOF FROM tbl_cartoes k JOIN tbl_contas c ON c.C_CODCTA = k.C_CODCTA";

// The SQL alone of `consultas`, each run's rows all read.
void sql_sozinho(benchmark::State& state, const std::vector<std::string>& consultas) {
    const bench_livros::TempoCpu cpu;
    std::int64_t n = 0;
    for (auto _ : state) n = ler_tudo(consultas);
    cpu.contar(state);
    state.counters["linhas_lidas"] = static_cast<double>(n);
    bench_livros::contar_processadores(state);
}

void BM_LinhaDoPrincipal_Sql(benchmark::State& state) {
    base();
    sql_sozinho(state, {Cartoes, k::ConsultaFaturas(Cartao, hoje())});
}
BENCHMARK(BM_LinhaDoPrincipal_Sql)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AbrirFatura(benchmark::State& state) {
    base();
    const bench_livros::TempoCpu cpu;
    std::size_t itens = 0;
    for (auto _ : state) {
        fintaro::FFaturaCartao::Mostrar(nullptr, Cartao);
        fintaro::FFaturaCartao* f = fintaro::FFaturaCartao::Instancia();
        itens = f->Itens().size();
        f->Unload();
    }
    cpu.contar(state);
    state.counters["itens"] = static_cast<double>(itens);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_AbrirFatura)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Figuras_Sql(benchmark::State& state) {
    base();
    const auto aberta = k::FaturaDoMes(Cartao, k::Mes{2025, 7}, hoje());
    sql_sozinho(state, {Cartoes, k::ConsultaFaturas(Cartao, hoje()), k::ConsultaLinhasDaFatura(aberta->codigo),
                        k::ConsultaPagamentosDaFatura(aberta->codigo), k::ConsultaLimite(Cartao)});
}
BENCHMARK(BM_Figuras_Sql)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ColocarTudo(benchmark::State& state) {
    base();
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) k::Sincronizar(Cartao, hoje());
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_ColocarTudo)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ComprarEDesfazer(benchmark::State& state) {
    base();
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) {
        const std::int32_t codfin =
            k::Lancar({.conta = Cartao, .contato = 1, .categoria = 1, .data = hoje(), .historico = "Mercado",
                       .valor = vb::Currency::from_scaled(1234500)},
                      hoje());
        auto c = fintaro::ConexaoDb->Execute("Select * From tbl_financeiro Where C_CODFIN=" + std::to_string(codfin));
        auto p = fintaro::ConexaoDb->Execute("Select * From tbl_financeiro_comp Where C_CODFIN=" + std::to_string(codfin));
        fintaro::ExcluirLancamento(codfin, fintaro::LerLido(*c, *p));
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_ComprarEDesfazer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace


BENCHMARK_MAIN();

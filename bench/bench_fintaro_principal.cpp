// The main window over a user's books (bench/livros_testing.h: 500 accounts, four entries in
// five on 20 of them, 2022 to 2027, a quarter in instalments; receipts on one entry in ten) of 5,000, 50,000 and 500,000
// entries. Its whole refresh (InicializarFuncoes: status line, the 500 balances, the open
// instalments due up to 30 days from today, the due line's counts and totals, the year
// chart's 24 sums; on the books with a card and a year's budget (second argument 1) also the
// card's open invoice in its row, its invoice due in the due line, and the budget's line with
// its forecast; on the books with the entries' history, second argument 2, 2,000,000 changes
// for 500,000 entries, none of them read) against the best SQL
// for the same figures run by the mariadb command-line client (connect, run, print every row
// to /dev/null, through the same socket the program uses), once on the kept balances as the
// program reads them and once adding every paid row as books without them need; and opening
// a 20-item popup menu until it shows; and the look for another session's saves and restores
// that the window takes every few seconds (BM_OlharLivros). Each run gives the CPU time of the program, the client
// and the server beside the wall time.
//
// On the books with the categories' tree, second argument 3 (the 30 categories in three levels,
// a tenth of the entries split in two parts of other categories): the refresh against its best
// SQL with the list's category cell as the program shows it (the path, a split row's parts'
// categories); the spending by category of the year 2025, parents with everything under them
// (GastosPorCategoria, which the window and its chart show) against the best statement for the
// same figures; and the expenses' report grouped by category of 2025 as the engine makes it
// before drawing (its statement's rows read, laid out in pages with every path's subtotal and
// the chart's bars) against the best SQL for the same lines and subtotals. The spending and the
// report read their peers on the program's own connection, every row read.
//
// Each run says how many processors the program and its database server had ("cpus" and
// "cpus_servidor"): run it once as it is and once pinned to one processor with its server,
// `taskset -c 3 build/bench/bench_fintaro_principal`, as on a small laptop. The test run
// takes the 5,000 entries only; the larger books are for runs by hand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "bench/orcamento_testing.h"
#include "fintaro/cartoes/cartoes.h"
#include "fintaro/orcamento/orcamento.h"
#include "fintaro/orcamento/gastos_por_categoria.h"
#include "fintaro/principal/TPrincipal.h"
#include "fintaro/reports/consultas.h"
#include "fintaro/reports/relatorios.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/startup/modMenu.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/controles.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/report/layout.h"
#include "platform/report/template.h"
#include "platform/user/menu.h"
#include "platform/user/menu_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace {

using ado::testing::PrivateServer;

// What the books hold besides their entries (the refresh benchmarks' second argument).
enum Extra : int { Nada = 0, CartaoEOrcamentoExtra = 1, HistoricoExtra = 2, ArvoreExtra = 3 };

std::string banco(int entradas, int extra = Nada) {
    return "bench_principal_" + std::to_string(entradas) +
           (extra == CartaoEOrcamentoExtra ? "_cartao"
            : extra == HistoricoExtra      ? "_historico"
            : extra == ArvoreExtra         ? "_arvore"
                                           : "");
}

// The 30 categories in three levels (1-5 at the first, 6-15 under them, 16-30 under those); a
// tenth of the entries split in two parts: 40% in another category, the rest in the entry's.
void arvore(ado::Connection& c) {
    c.Execute("UPDATE tbl_categorias SET C_CODCAT_PAI = CASE WHEN C_CODCAT BETWEEN 6 AND 15 THEN 1 + (C_CODCAT - 6) % 5 "
              "ELSE 6 + (C_CODCAT - 16) % 10 END WHERE C_CODCAT BETWEEN 6 AND 30");
    c.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT d.C_CODFIN_COMP, 1, "
              "1 + f.C_CODCAT * 7 % 30, ROUND(d.C_VALOR * 0.4, 2) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
              "f.C_CODFIN = d.C_CODFIN WHERE f.C_CODCAT IS NOT NULL AND f.C_TIPO IN (0, 1) AND f.C_CODFIN % 10 = 0");
    c.Execute("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR) SELECT d.C_CODFIN_COMP, 2, "
              "f.C_CODCAT, d.C_VALOR - ROUND(d.C_VALOR * 0.4, 2) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
              "f.C_CODFIN = d.C_CODFIN WHERE f.C_CODCAT IS NOT NULL AND f.C_TIPO IN (0, 1) AND f.C_CODFIN % 10 = 0");
    c.Execute("ANALYZE TABLE tbl_categorias, tbl_financeiro_partes");
}

// The entries' history beside the books: four changes of each entry (2,000,000 for 500,000
// entries) over five years, by two people on two computers. The main window reads none of it.
void historico(ado::Connection& c, int entradas) {
    c.Execute("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, C_USUARIO, "
              "C_COMPUTADOR, C_DATA) SELECT e.seq, NULL, ELT(1 + v.seq, 'C_CODCAT', 'C_CODCON', 'C_CODCTA', 'C_CODCAT'), "
              "'1', '2', IF(v.seq % 2 = 0, 'Ana', 'Bruno'), IF(v.seq % 2 = 0, 'PC-SALA', 'NOTEBOOK-QUARTO'), "
              "NOW() - INTERVAL ((e.seq * 4 + v.seq) % 1825) DAY FROM seq_1_to_" + std::to_string(entradas) +
              " e, seq_0_to_3 v");
    c.Execute("ANALYZE TABLE tbl_financeiro_historico");
}

// A card and a year's budget beside the books: account 500 made a card (closing on the 3rd, due
// on the 10th) with 14,000 purchases from January 2023 to June 2025, one in twenty in 2 to 10
// instalments (about 18,000 invoice lines), paid each month from account 1; a budget of each of
// the 30 categories in every month of 2025 (the odd ones carrying over) and of the income of
// five.
constexpr std::int32_t ContaCartao = 500;
void cartao_e_orcamento(ado::Connection& c, int entradas) {
    const std::string base = std::to_string(entradas);
    c.Execute("INSERT INTO tbl_cartoes (C_CODCTA, C_DIA_FECHAMENTO, C_DIA_VENCIMENTO) VALUES (500, 3, 10)");
    c.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_MODO_FORMULARIO) SELECT " +
              base + " + seq, 1, 500, 1 + seq % 200, 1 + seq % 30, 0 FROM seq_1_to_14000");
    c.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT " + base +
              " + seq, '2023-01-01' + INTERVAL (seq * 7 % 896) DAY, CONCAT('Compra ', seq), 5 + seq % 300 + seq % 100 / "
              "100, 1 FROM seq_1_to_14000");
    c.Execute("INSERT INTO tbl_cartoes_compras (C_CODFIN_COMP, C_PARCELAS) SELECT d.C_CODFIN_COMP, 2 + (d.C_CODFIN - " +
              base + ") DIV 20 % 9 FROM tbl_financeiro_comp d WHERE d.C_CODFIN > " + base + " AND d.C_CODFIN <= " + base +
              " + 14000 AND (d.C_CODFIN - " + base + ") % 20 = 0");
    c.Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCTA_DEST, C_MODO_FORMULARIO) SELECT " + base +
              " + 20000 + seq, 2, 1, 500, 0 FROM seq_0_to_28");
    c.Execute("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) SELECT " + base +
              " + 20000 + seq, '2023-02-08' + INTERVAL seq MONTH, 'Fatura', 30000, 1 FROM seq_0_to_28");
    c.Execute("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) SELECT 1, k.seq, 2025, "
              "m.seq, 1000 + k.seq * 37, k.seq % 2 FROM seq_1_to_30 k, seq_1_to_12 m");
    c.Execute("INSERT INTO tbl_orcamento (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR, C_ACUMULAR) SELECT 0, k.seq, 2025, "
              "m.seq, 20000, 0 FROM seq_1_to_5 k, seq_1_to_12 m");
    c.Execute("ANALYZE TABLE tbl_financeiro, tbl_financeiro_comp, tbl_orcamento");
}

// Receipts of one entry in ten, 16 KB each (stored apart from their rows, as a photo's are): the
// list marks those entries without reading them.
void comprovantes(ado::Connection& c) {
    c.Execute("INSERT INTO tbl_comprovantes (C_CODFIN, C_NOME, C_TIPO, C_TAMANHO, C_DADOS, C_DATA) SELECT f.C_CODFIN, "
              "'nota.pdf', 3, 16384, CONCAT('%PDF-', REPEAT('x', 16379)), NOW() FROM tbl_financeiro f WHERE f.C_CODFIN % 10 "
              "= 0");
    c.Execute("ANALYZE TABLE tbl_comprovantes");
}

struct Base {
    Base() {
        bench_livros::preparar_janelas();
        fintaro::InstalarPrincipal();
    }
    // The books of `entradas` entries (with the card and the budget, or the history, as `extra` says), made when a
    // benchmark first needs them; the program's connection goes to them.
    void usar(int entradas, int extra = Nada) {
        const int chave = entradas * 4 + extra;
        if (feitos.insert(chave).second) {
            if (extra == Nada) {
                conexoes[chave] = bench_livros::abrir(banco(entradas), entradas, comprovantes);
            } else if (extra == ArvoreExtra) {
                conexoes[chave] = bench_livros::abrir(banco(entradas, extra), entradas, arvore);
            } else if (extra == HistoricoExtra) {
                conexoes[chave] = bench_livros::abrir(banco(entradas, extra), entradas,
                                                      [&](ado::Connection& c) { historico(c, entradas); });
            } else {
                conexoes[chave] = bench_livros::abrir(banco(entradas, extra), entradas,
                                                      [&](ado::Connection& c) { cartao_e_orcamento(c, entradas); });
                // The card's lines placed as its first write would.
                fintaro::ConexaoDb = conexoes[chave];
                fintaro::ConexaoDb->CommandTimeout = 1200;
                fintaro::cartoes::Sincronizar(ContaCartao, static_cast<fintaro::cartoes::Dia>(vb::Today().serial));
                fintaro::ConexaoDb->Execute("ANALYZE TABLE tbl_cartoes_linhas, tbl_cartoes_faturas");
                fintaro::ConexaoDb->CommandTimeout = 30;
            }
        }
        fintaro::ConexaoDb = conexoes[chave];
    }
    std::set<int> feitos;
    std::map<int, vb::Ref<ado::Connection>> conexoes;
};

Base& base() {
    static Base b;
    return b;
}

void processadores(benchmark::State& state) { bench_livros::contar_processadores(state); }

// The best statements found for the refresh's figures on the same books: the balances read
// from the kept balances (tbl_saldos_contas, which the program's triggers keep), the open rows
// due by the limit from the index of open rows by date, and the year's 24 sums in one GROUP BY
// over the paid rows of the year; whether each open row is a bill paid by automatic debit and
// whether its entry has receipts, as the list marks.
const std::string SaldosMantidos =
    "SELECT c.C_CODCTA, c.C_NOME AS C_NOME_CONTA, IFNULL(s.C_SALDO, 0) AS C_SALDO, c.C_LIMITE, "
    "IFNULL(s.C_SALDO, 0) + c.C_LIMITE AS C_TOTAL FROM tbl_contas c LEFT JOIN tbl_saldos_contas s ON s.C_CODCTA = "
    "c.C_CODCTA;\n";
// The same balances without the kept ones: each account's balance from one GROUP BY over the
// paid rows (and one over the paid transfers for what came in), what the server must do on
// books without them.
const std::string SaldosSomados =
    "SELECT c.C_CODCTA, c.C_NOME AS C_NOME_CONTA, IFNULL(s.C_SALDO, 0) AS C_SALDO, c.C_LIMITE, "
    "IFNULL(s.C_SALDO, 0) + c.C_LIMITE AS C_TOTAL FROM tbl_contas c LEFT JOIN (SELECT C_CODCTA, SUM(v) AS C_SALDO "
    "FROM (SELECT f.C_CODCTA, SUM(IF(f.C_TIPO = 0, d.C_VALOR, -d.C_VALOR)) AS v FROM tbl_financeiro_comp d JOIN "
    "tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE d.C_CONCLUIDO = 1 GROUP BY f.C_CODCTA UNION ALL SELECT "
    "f.C_CODCTA_DEST, SUM(d.C_VALOR) FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN "
    "WHERE f.C_TIPO = 2 AND d.C_CONCLUIDO = 1 GROUP BY f.C_CODCTA_DEST) u GROUP BY C_CODCTA) s ON s.C_CODCTA = "
    "c.C_CODCTA;\n";
const std::string AbertasEAno =
    "SELECT f.C_CODFIN, f.C_TIPO, f.C_MODO_FORMULARIO, d.C_CODFIN_COMP, d.C_DATA, c.C_NOME AS C_CONTA, "
    "t.C_NOME AS C_CONTATO, g.C_DESCRICAO AS C_CATEGORIA, CASE WHEN f.C_TIPO = 0 THEN d.C_VALOR ELSE -d.C_VALOR END "
    "AS C_VALOR, r.C_CODREC IS NOT NULL AS C_DEBITO_AUTOMATICO, EXISTS (SELECT 1 FROM tbl_comprovantes cp WHERE "
    "cp.C_CODFIN = f.C_CODFIN) AS C_COMPROVANTES "
    "FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN JOIN tbl_contas c ON "
    "c.C_CODCTA = f.C_CODCTA LEFT JOIN tbl_contatos t ON t.C_CODCON = f.C_CODCON LEFT JOIN "
    "tbl_recorrencias_ocorrencias o ON o.C_CODFIN = f.C_CODFIN LEFT JOIN tbl_recorrencias r ON r.C_CODREC = "
    "o.C_CODREC AND r.C_DEBITO_AUTOMATICO = 1 AND d.C_DATA >= r.C_DEBITO_DESDE LEFT JOIN tbl_categorias g ON "
    "g.C_CODCAT = f.C_CODCAT WHERE d.C_CONCLUIDO = 0 AND d.C_DATA < '2025-07-16' AND f.C_TIPO < 2 "
    "ORDER BY d.C_DATA DESC;\n"
    "SELECT f.C_TIPO, MONTH(d.C_DATA), SUM(d.C_VALOR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON "
    "f.C_CODFIN = d.C_CODFIN WHERE d.C_CONCLUIDO = 1 AND f.C_TIPO IN (0, 1) AND d.C_DATA BETWEEN '2025-01-01' AND "
    "'2025-12-31' GROUP BY f.C_TIPO, MONTH(d.C_DATA);\n";
// The same on the books with the tree: the list's category cell as the program shows it, the
// category's path or a split row's parts' categories in their order.
const std::string AbertasEAnoArvore = [] {
    std::string a = AbertasEAno;
    const std::string plana = "g.C_DESCRICAO AS C_CATEGORIA", juntar = "LEFT JOIN tbl_categorias g ON";
    a.replace(a.find(plana), plana.size(),
              "COALESCE((SELECT CONCAT('Desdobrado: ', GROUP_CONCAT(pc.C_DESCRICAO ORDER BY p.C_ORDEM SEPARATOR ', ')) "
              "FROM tbl_financeiro_partes p LEFT JOIN tbl_categorias pc ON pc.C_CODCAT = p.C_CODCAT WHERE "
              "p.C_CODFIN_COMP = d.C_CODFIN_COMP), g.C_DESCRICAO) AS C_CATEGORIA");
    a.replace(a.find(juntar), juntar.size(), std::string("LEFT JOIN ") + fintaro::categorias::CaminhosSql + " g ON");
    // The paths' collation is of the program's character set, which the client takes as it.
    return "SET NAMES utf8mb4;\n" + a;
}();

// The due line's figures: overdue, today and coming (each bill within its own days of notice)
// counted and their totals added, in one statement; the coming ones only are looked up in
// their series, between today and the farthest day any series gives notice of, which is read
// first (as the program does: a bound the server knows as a constant reads only those days'
// rows from the index of open rows by date).
const std::string AVencer =
    "SET @dias = (SELECT GREATEST(7, IFNULL(MAX(C_LEMBRETE), 0)) FROM tbl_recorrencias);\n"
    "SELECT SUM(a), SUM(h), SUM(p), SUM(dsp), SUM(rec), MAX(dias) FROM (SELECT SUM(d.C_DATA < '2025-06-15') AS a, "
    "SUM(d.C_DATA = '2025-06-15') AS h, 0 AS p, SUM(IF(f.C_TIPO = 1, d.C_VALOR, 0)) AS dsp, SUM(IF(f.C_TIPO = 0, "
    "d.C_VALOR, 0)) AS rec, 0 AS dias FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN "
    "WHERE d.C_CONCLUIDO = 0 AND d.C_DATA <= '2025-06-15' AND f.C_TIPO IN (0, 1) UNION ALL SELECT 0, 0, COUNT(*), "
    "SUM(IF(f.C_TIPO = 1, d.C_VALOR, 0)), SUM(IF(f.C_TIPO = 0, d.C_VALOR, 0)), MAX(IFNULL(r.C_LEMBRETE, 7)) FROM "
    "tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN LEFT JOIN tbl_recorrencias_ocorrencias o "
    "ON o.C_CODFIN = d.C_CODFIN LEFT JOIN tbl_recorrencias r ON r.C_CODREC = o.C_CODREC WHERE d.C_CONCLUIDO = 0 AND "
    "d.C_DATA > '2025-06-15' AND d.C_DATA <= DATE_ADD('2025-06-15', INTERVAL @dias DAY) AND f.C_TIPO IN (0, 1) AND "
    "d.C_DATA <= DATE_ADD('2025-06-15', INTERVAL IFNULL(r.C_LEMBRETE, 7) DAY)) x;\n";

void BM_InicializarFuncoes(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    auto& p = fintaro::TPrincipal::Obter();
    p.Show();
    const bench_livros::TempoCpu cpu;
    const bench_livros::LeiturasDoDisco disco(*fintaro::ConexaoDb);
    for (auto _ : state) p.InicializarFuncoes();
    cpu.contar(state);
    disco.contar(state);
    state.counters["parcelas"] = p.GridLancamentos()->ListCount();
    state.counters["contas"] = p.GridContas()->ListCount();
    processadores(state);
}
// Second argument 1: the books with the card and the budget; 2: with the entries' history
// (4 changes an entry), against the same best SQL as the books without it.
BENCHMARK(BM_InicializarFuncoes)
    ->ArgsProduct({{5000, 50000, 500000}, {0, 1}})
    ->Args({5000, HistoricoExtra})
    ->Args({500000, HistoricoExtra})
    ->Args({5000, ArvoreExtra})
    ->Args({500000, ArvoreExtra})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The look the main window takes every few seconds for another session's saves and
// restores, beside the refresh it saves when nothing changed: its one statement reads the
// restore mark, the 500 accounts with their kept balances and the newest keys, whatever the
// number of entries.
void BM_OlharLivros(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    fintaro::MarcasLivros marcas;
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) benchmark::DoNotOptimize(marcas.ler(*fintaro::ConexaoDb));
    cpu.contar(state);
    processadores(state);
}
BENCHMARK(BM_OlharLivros)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

void cliente_mariadb(benchmark::State& state, const std::string& sql) {
    const int extra = static_cast<int>(state.range(1));
    base().usar(static_cast<int>(state.range(0)), extra);
    const bench_livros::TempoCpu cpu;
    const bench_livros::LeiturasDoDisco disco(*fintaro::ConexaoDb);
    for (auto _ : state) {
        const int r = PrivateServer::shared().run_client(banco(static_cast<int>(state.range(0)), extra), sql);
        if (r != 0) {
            state.SkipWithError(r < 0 ? "mariadb client not found" : "mariadb client failed");
            break;
        }
    }
    cpu.contar(state);
    disco.contar(state);
    processadores(state);
}

// The card's and the budget's figures the refresh shows besides: the cards, the card's invoices
// (its row's open invoice, the due line's last closed one, the forecast's invoice of the month),
// the month's budget line of every category with what the months before carry, and the
// month's expenses paid and open off the cards (the forecast).
std::string CartaoEOrcamento() {
    const fintaro::orcamento::Mes junho{bench_livros::Ano, bench_livros::Mes};
    const auto desde = fintaro::orcamento::Mes::de_indice(fintaro::orcamento::LerDados(junho, junho).desde);
    return "SELECT k.C_CODCTA, c.C_NOME, c.C_LIMITE, k.C_DIA_FECHAMENTO, k.C_DIA_VENCIMENTO, k.C_IOF, k.C_CODCAT_IOF FROM "
           "tbl_cartoes k JOIN tbl_contas c ON c.C_CODCTA = k.C_CODCTA;\n" +
           fintaro::cartoes::ConsultaFaturas(ContaCartao, static_cast<fintaro::cartoes::Dia>(vb::Today().serial)) + ";\n" +
           bench_orcamento::melhor_sql(desde, junho, true) +
           ";\n"
           "SELECT d.C_CONCLUIDO, SUM(d.C_VALOR) FROM tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN "
           "WHERE d.C_CONCLUIDO IN (0, 1) AND d.C_DATA >= '2025-06-01' AND d.C_DATA < '2025-07-01' AND f.C_TIPO = 1 AND "
           "f.C_CODCTA NOT IN (500) GROUP BY d.C_CONCLUIDO;\n";
}

void BM_InicializarFuncoes_ClienteMariadb(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    cliente_mariadb(state, SaldosMantidos + (state.range(1) == ArvoreExtra ? AbertasEAnoArvore : AbertasEAno) + AVencer +
                               (state.range(1) == CartaoEOrcamentoExtra ? CartaoEOrcamento() : ""));
}
BENCHMARK(BM_InicializarFuncoes_ClienteMariadb)
    ->ArgsProduct({{5000, 50000, 500000}, {0, 1}})
    ->Args({5000, HistoricoExtra})
    ->Args({500000, HistoricoExtra})
    ->Args({5000, ArvoreExtra})
    ->Args({500000, ArvoreExtra})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_InicializarFuncoes_ClienteMariadbSomaCompleta(benchmark::State& state) {
    cliente_mariadb(state, SaldosSomados + AbertasEAno + AVencer);
}
BENCHMARK(BM_InicializarFuncoes_ClienteMariadbSomaCompleta)
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({500000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The due line's figures alone: the program's statement and its reading, against the client
// running the same statement.
void BM_AVencer(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)));
    const auto hoje = static_cast<fintaro::vencimentos::Dia>(vb::Today().serial);
    const bench_livros::TempoCpu cpu;
    for (auto _ : state) benchmark::DoNotOptimize(fintaro::recorrencias::ContasAVencer(hoje));
    cpu.contar(state);
    processadores(state);
}
BENCHMARK(BM_AVencer)->Arg(5000)->Arg(50000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AVencer_ClienteMariadb(benchmark::State& state) { cliente_mariadb(state, AVencer); }
BENCHMARK(BM_AVencer_ClienteMariadb)
    ->Args({5000, 0})
    ->Args({50000, 0})
    ->Args({500000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Menu20Itens_AteAparecer(benchmark::State& state) {
    base().usar(5000);
    auto& p = fintaro::TPrincipal::Obter();
    p.Show();
    std::vector<std::string> itens = fintaro::TPrincipal::MenuDoBotao(11);
    for (auto _ : state) {
        // The menu is dismissed from the loop as soon as it has shown.
        win::testing::run_steps({[] { win::EndMenu(); }}, 1);
        benchmark::DoNotOptimize(fintaro::CriarMenuEx(p.hWnd(), 100, 100, itens));
    }
}
BENCHMARK(BM_Menu20Itens_AteAparecer)->Unit(benchmark::kMicrosecond)->UseRealTime();

// ---- by category, on the books with the tree ------------------------------------------------

// Every row of a statement read, each field's value taken, on the program's connection.
std::int64_t ler_tudo(const std::string& sql) {
    auto rs = fintaro::ConexaoDb->Execute(sql);
    std::int64_t linhas = 0;
    for (; !rs->EOF_(); rs->MoveNext(), ++linhas)
        for (std::size_t i = 0; i < rs->FieldCount(); ++i) benchmark::DoNotOptimize(rs->Fields(i).Value());
    return linhas;
}

// Each category with everything under it, over the lines of 2025's expenses (a split row's parts
// in their categories, what it holds beyond them in its entry's), in one statement: the sums by
// category as the program reads them, each added up the tree, with its path.
const std::string& gastos_melhor_sql() {
    static const std::string sql = [] {
    std::string somas = fintaro::SomasPorCategoriaSql();
    const char* valores[] = {"'2025-01-01'", "'2026-01-01'", "1", "'2025-01-01'", "'2026-01-01'", "1"};
    for (const char* v : valores) somas.replace(somas.find('?'), 1, v);
    return "WITH RECURSIVE sob (raiz, cat) AS (SELECT C_CODCAT, C_CODCAT FROM tbl_categorias UNION ALL SELECT s.raiz, "
           "c.C_CODCAT FROM sob s JOIN tbl_categorias c ON c.C_CODCAT_PAI = s.cat), l (cat, v) AS (" + somas +
           ") SELECT s.raiz AS c, k.C_DESCRICAO, SUM(IF(s.cat = s.raiz, l.v, 0)) AS proprio, SUM(l.v) AS total FROM sob s "
           "JOIN l ON l.cat = s.cat JOIN " + std::string(fintaro::categorias::CaminhosSql) +
           " k ON k.C_CODCAT = s.raiz GROUP BY s.raiz, k.C_DESCRICAO";
    }();
    return sql;
}

std::vector<fintaro::GastoPorCategoria> gastos_do_ano() {
    return fintaro::GastosPorCategoria(vb::DateSerial(2025, 1, 1), vb::DateSerial(2025, 12, 31), 1);
}

void BM_GastosPorCategoria(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), ArvoreExtra);
    const bench_livros::TempoCpu cpu;
    std::size_t linhas = 0;
    for (auto _ : state) linhas = gastos_do_ano().size();
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas);
    processadores(state);
}
BENCHMARK(BM_GastosPorCategoria)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GastosPorCategoria_MelhorSql(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), ArvoreExtra);
    // The same figures, or the comparison says nothing.
    std::map<std::int32_t, vb::Currency> programa;
    for (const auto& g : gastos_do_ano()) programa[g.codigo] = g.total;
    auto rs = fintaro::ConexaoDb->Execute(gastos_melhor_sql());
    std::size_t iguais = 0;
    for (; !rs->EOF_(); rs->MoveNext()) {
        auto it = programa.find(rs->Fields("c").Value().to_int32());
        if (it != programa.end() && it->second == rs->Fields("total").Value().to_currency()) ++iguais;
    }
    if (iguais != programa.size()) {
        state.SkipWithError("the statement's figures are not the program's");
        return;
    }
    const bench_livros::TempoCpu cpu;
    std::int64_t linhas = 0;
    for (auto _ : state) linhas = ler_tudo(gastos_melhor_sql());
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas);
    processadores(state);
}
BENCHMARK(BM_GastosPorCategoria_MelhorSql)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The report's statement as the expenses' filter makes it for 2025, grouped by category.
std::string consulta_relatorio() {
    fintaro::CriteriosDemonstrativo c;
    c.data_ini = "2025-01-01";
    c.data_fim = "2025-12-31";
    return fintaro::ConsultaBaseDemonstrativo(fintaro::Demonstrativo::Despesas) +
           fintaro::CriteriosSql(fintaro::Demonstrativo::Despesas, c) +
           fintaro::OrdemDemonstrativo(fintaro::Demonstrativo::Despesas, 3, false);
}

const report::Template& modelo_relatorio() {
    static const report::Template t = [] {
        const char* src = std::getenv("PELISK_SOURCE_DIR");
        return report::load_template(std::string(src ? src : PELISK_SOURCE_DIR_DEFAULT) +
                                     "/fintaro/Relatórios/Demonstrativo de despesas agrupado por categorias.fr3");
    }();
    return t;
}

void BM_RelatorioPorCategoria(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), ArvoreExtra);
    const std::string sql = consulta_relatorio();
    const bench_livros::TempoCpu cpu;
    std::size_t paginas = 0, linhas = 0;
    for (auto _ : state) {
        auto rs = fintaro::ConexaoDb->Execute(sql);
        const report::Rows r = report::rows_from_recordset(*rs);
        linhas = r.values.size();
        paginas = report::lay_out(modelo_relatorio(), r).pages.size();
    }
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas);
    state.counters["paginas"] = static_cast<double>(paginas);
    processadores(state);
}
BENCHMARK(BM_RelatorioPorCategoria)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same lines, and each path's subtotal (every category with all under it) summed by the
// server beside them.
void BM_RelatorioPorCategoria_MelhorSql(benchmark::State& state) {
    base().usar(static_cast<int>(state.range(0)), ArvoreExtra);
    const std::string linhas_sql = consulta_relatorio();
    const bench_livros::TempoCpu cpu;
    std::int64_t linhas = 0;
    for (auto _ : state) linhas = ler_tudo(linhas_sql) + ler_tudo(gastos_melhor_sql());
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(linhas);
    processadores(state);
}
BENCHMARK(BM_RelatorioPorCategoria_MelhorSql)->Arg(5000)->Arg(500000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

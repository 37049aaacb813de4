// Another program's books (a QIF file) imported into books of BENCH_QIF_ENTRADAS entries
// (bench/livros_testing.h; 100,000 unless set), against the least the same work asks of SQL.
//
// - BM_ImportarQif: a file of 1,000 and 10,000 transactions of two accounts the books hold
//   (payees and categories the books hold too, every fiftieth line a transfer written on both
//   sides), read, planned, reviewed and saved as one batch by importar_qif.
// - BM_SqlDoQif: the same rows written by SQL alone, the file already read and its names'
//   codes known: one transaction of multi-row inserts of the same entries, rows and import keys
//   (500 a statement, with the undo's digest of each row), the kept sums' triggers left out and
//   the two balances, the budget's sums and the change counter set with one statement each.
//
// After each run the batch is undone, not timed, so every run writes into the same books.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/cpu_medido_testing.h"
#include "bench/livros_testing.h"
#include "fintaro/extrato/qif.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/chaves.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/qif_livros.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace {

using namespace fintaro;
using bench_cpu::CpuMedido;
namespace q = extrato::qif;
namespace d = importacao::detalhe;

constexpr const char* Banco = "bench_qif";
// Accounts 1 and 2 of the books ("Conta corrente 1", "Conta corrente 2").
constexpr int ContaA = 1, ContaB = 2;

int entradas() {
    const char* e = std::getenv("BENCH_QIF_ENTRADAS");
    const int n = e ? std::atoi(e) : 0;
    return n > 0 ? n : 100000;
}

// A line of the file: its day in 2024, cents (odd: none is a typed row of the books), the
// books' contact and category it names (0 on a transfer).
struct Linha {
    int conta, dia_do_ano;
    long long centavos;
    int contato, categoria;
    bool transferencia;
};

std::vector<Linha> linhas_de(int n) {
    std::vector<Linha> out;
    for (int i = 0; i < n; ++i) {
        const int dia = static_cast<int>(static_cast<long long>(i) * 365 / n);
        if (i % 50 == 49) {
            const long long v = (1000 + i % 900) * 100 + 7;
            out.push_back({ContaA, dia, -v, 0, 0, true});
            out.push_back({ContaB, dia, v, 0, 0, true});
            continue;
        }
        const long long v = (i % 7 == 0 ? 1 : -1) * ((101 + (i * 7919LL) % 250000) * 10 + 3);
        out.push_back({i % 3 == 0 ? ContaB : ContaA, dia, v, 4 * (1 + i % 50), 3 * (1 + i % 10), false});
    }
    return out;
}

std::string qif_de(const std::vector<Linha>& linhas) {
    std::string s;
    for (int conta : {ContaA, ContaB}) {
        s += "!Account\nNConta corrente " + std::to_string(conta) + "\nTBank\n^\n!Type:Bank\n";
        for (const Linha& l : linhas) {
            if (l.conta != conta) continue;
            int a = 0, m = 0, dd = 0;
            vb::civil_from_days(vb::days_from_civil(2024, 1, 1) + l.dia_do_ano, a, m, dd);
            char data[16];
            std::snprintf(data, sizeof data, "%02d/%02d/%04d", dd, m, a);
            s += std::string("D") + data + "\nT" + d::valor_br(l.centavos) + "\n";
            if (l.transferencia)
                s += "L[Conta corrente " + std::to_string(conta == ContaA ? ContaB : ContaA) + "]\n";
            else
                s += "PMercado " + std::to_string(l.contato) + "\nLAlimentação " + std::to_string(l.categoria) + "\n";
            s += "^\n";
        }
    }
    return s;
}

struct Base {
    vb::Ref<ado::Connection> c;
    vb::Date hoje = vb::DateSerial(bench_livros::Ano, bench_livros::Mes, bench_livros::Dia);
    Base() {
        vb::set_clock_for_testing(&hoje);
        c = bench_livros::abrir(Banco, entradas());
    }
    ~Base() { vb::set_clock_for_testing(nullptr); }
};

Base& base() {
    static Base b;
    return b;
}

void desfazer_ultimo(ado::Connection& c) {
    auto rs = c.Execute("SELECT MAX(C_CODLOTE) FROM tbl_importacao_lotes");
    if (!rs->Fields(std::size_t{0}).Value().is_null())
        importacao::desfazer(c, rs->Fields(std::size_t{0}).Value().to_int32());
    c.Execute("SET GLOBAL innodb_max_purge_lag_wait = 0");
}

// Runs `escrever` timed, then undoes its batch untimed.
template <class F>
void medir(benchmark::State& state, F&& escrever) {
    Base& b = base();
    CpuMedido cpu;
    for (auto _ : state) {
        cpu.iniciar();
        escrever(*b.c);
        cpu.parar();
        state.PauseTiming();
        desfazer_ultimo(*b.c);
        state.ResumeTiming();
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}

void BM_ImportarQif(benchmark::State& state) {
    const std::string texto = qif_de(linhas_de(static_cast<int>(state.range(0))));
    medir(state, [&](ado::Connection& c) {
        const q::Resultado r = q::ler(texto);
        if (r.erro || importacao::importar_qif(c, r, {.arquivo = "livros.qif"}) == 0) std::abort();
    });
}
BENCHMARK(BM_ImportarQif)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same rows by SQL alone, keys and digests as the import writes them.
std::int64_t gravar_sql(ado::Connection& c, const std::vector<Linha>& linhas) {
    d::Sql sql{c};
    return d::em_transacao(c, [&]() -> std::int64_t {
        sql("SET @fintaro_lote_soma = 1");
        sql("INSERT INTO tbl_importacao_lotes (C_CODCTA, C_DATA, C_ARQUIVO, C_LINHAS) VALUES (?, NOW(), 'sql', ?)",
            {ContaA, static_cast<std::int64_t>(linhas.size())});
        const auto lote = static_cast<std::int64_t>(sql.ultimo_id);
        std::map<int, std::int64_t> saldos;
        std::map<std::tuple<int, int, int, int>, std::int64_t> realizado;
        // Each line's key as the import makes it: day, amount, payee, memo and number, with its
        // occurrence among equal ones of its account.
        std::map<std::string, int> vezes;
        std::map<const Linha*, std::string> chaves;
        std::vector<const Linha*> novas, espelhos;
        for (const Linha& l : linhas) {
            const std::int64_t dia = vb::days_from_civil(2024, 1, 1) + l.dia_do_ano;
            const std::string payee = l.transferencia ? "" : "Mercado " + std::to_string(l.contato);
            const std::string base = "Q" + std::to_string(dia) + "|" + std::to_string(l.centavos) + "|" + payee + "||";
            chaves[&l] = importacao::chave_db(base + "#" + std::to_string(++vezes[std::to_string(l.conta) + base]));
            (l.transferencia && l.conta == ContaB ? espelhos : novas).push_back(&l);
        }
        for (std::size_t ini = 0; ini < novas.size(); ini += d::Bloco) {
            const std::size_t n = std::min(d::Bloco, novas.size() - ini);
            std::vector<vb::Variant> v;
            for (std::size_t j = 0; j < n; ++j) {
                const Linha& l = *novas[ini + j];
                const int tipo = l.transferencia ? 2 : l.centavos < 0 ? 1 : 0;
                v.insert(v.end(), {tipo, l.conta, l.transferencia ? vb::Variant(ContaB) : vb::Variant::null(),
                                   d::chave_ou_nulo(l.contato), d::chave_ou_nulo(l.categoria), std::string()});
            }
            sql("INSERT INTO tbl_financeiro (C_TIPO, C_CODCTA, C_CODCTA_DEST, C_CODCON, C_CODCAT, C_OBSERVACOES, "
                "C_MODO_FORMULARIO) VALUES " + d::marcas(n, "(?, ?, ?, ?, ?, ?, 0)"),
                v);
            const auto primeiro = static_cast<std::int32_t>(sql.ultimo_id);
            v.clear();
            for (std::size_t j = 0; j < n; ++j) {
                const Linha& l = *novas[ini + j];
                const std::int64_t dia = vb::days_from_civil(2024, 1, 1) + l.dia_do_ano;
                const std::string hist = l.transferencia ? "Transferência Conta corrente 2" : "Mercado " + std::to_string(l.contato);
                v.insert(v.end(), {primeiro + static_cast<std::int32_t>(j), d::data_sql(dia), std::string(), hist,
                                   d::de_centavos(std::llabs(l.centavos))});
                saldos[l.conta] += l.transferencia || l.centavos < 0 ? -std::llabs(l.centavos) : l.centavos;
                if (l.transferencia) saldos[ContaB] += std::llabs(l.centavos);
                else {
                    int a = 0, m = 0, dd = 0;
                    vb::civil_from_days(dia, a, m, dd);
                    realizado[{l.centavos < 0 ? 1 : 0, l.categoria, a, m}] += std::llabs(l.centavos);
                }
            }
            sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, C_CONCLUIDO) "
                "VALUES " + d::marcas(n, "(?, ?, ?, ?, ?, 1)"),
                v);
            const auto primeira = static_cast<std::int32_t>(sql.ultimo_id);
            v.clear();
            for (std::size_t j = 0; j < n; ++j) {
                const Linha& l = *novas[ini + j];
                const std::int64_t dia = vb::days_from_civil(2024, 1, 1) + l.dia_do_ano;
                const std::int32_t codfin = primeiro + static_cast<std::int32_t>(j);
                const int tipo = l.transferencia ? 2 : l.centavos < 0 ? 1 : 0;
                const std::string hist = l.transferencia ? "Transferência Conta corrente 2" : "Mercado " + std::to_string(l.contato);
                v.insert(v.end(), {l.conta, d::bytes(chaves[&l]), lote, l.transferencia ? 2 : 0,
                                   importacao::estado_de({codfin, tipo, l.conta, l.transferencia ? ContaB : 0, l.contato,
                                                          l.categoria, dia, "", hist, std::llabs(l.centavos), true}),
                                   d::data_sql(dia), codfin, primeira + static_cast<std::int32_t>(j)});
            }
            sql("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_ESTADO, C_DATA, C_CODFIN, "
                "C_CODFIN_COMP, C_CRIADO) VALUES " + d::marcas(n, "(?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                v);
        }
        if (!espelhos.empty()) {
            std::vector<vb::Variant> v;
            for (const Linha* l : espelhos)
                v.insert(v.end(), {ContaB, d::bytes(chaves[l]), lote,
                                   d::data_sql(vb::days_from_civil(2024, 1, 1) + l->dia_do_ano)});
            sql("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_DATA) VALUES " +
                    d::marcas(espelhos.size(), "(?, ?, ?, 4, ?)"),
                v);
        }
        for (const auto& [conta, centavos] : saldos)
            sql("UPDATE tbl_saldos_contas SET C_SALDO = C_SALDO + ? WHERE C_CODCTA = ?", {d::de_centavos(centavos), conta});
        std::vector<vb::Variant> v;
        for (const auto& [k, centavos] : realizado)
            v.insert(v.end(), {std::get<0>(k), std::get<1>(k), std::get<2>(k), std::get<3>(k), d::de_centavos(centavos)});
        if (!v.empty())
            sql("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES " +
                    d::marcas(realizado.size(), "(?, ?, ?, ?, ?)") + " ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)",
                v);
        sql("INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1) ON DUPLICATE KEY "
            "UPDATE C_CONTADOR = C_CONTADOR + 1");
        sql("SET @fintaro_lote_soma = NULL");
        return lote;
    });
}

void BM_SqlDoQif(benchmark::State& state) {
    const std::vector<Linha> linhas = linhas_de(static_cast<int>(state.range(0)));
    medir(state, [&](ado::Connection& c) { gravar_sql(c, linhas); });
}
BENCHMARK(BM_SqlDoQif)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

// A large statement in the import window and the undo of its batch, each against the least the
// same work asks for, on a user's large books (bench/livros_testing.h: 500,000 entries;
// BENCH_IMPORTACAO_ENTRADAS=50000 makes smaller ones for a quick run):
//
// - A category chosen on the first line of a statement of 2,000, 10,000 and 100,000 lines of one
//   shop, carried to all its other lines and shown in the grid (aim: within 1 s of processor on
//   one core at 10,000 lines). The carry asks nothing of the database; its peer is the grid's
//   same cells written straight, painting off and one paint.
// - The undo of a batch of 10,000 and of 100,000 lines (new entries of 30 categories over the
//   year; aim: within 1.3x of its peer, program and server on one core), against the best SQL
//   for the same rows: one transaction that deletes the same entries, rows and keys with the
//   rows' triggers left out of the figures as a batch leaves them (the rows' parts and the
//   entries' tags deleted by one statement each, as the undo deletes them) and sets the balances, the
//   budget's sums and the change counter right with one statement each, from sums it knew
//   already. The undo also keeps the batch whole in the bin (blocks of its rows), which this peer
//   does not; a second peer keeps the same blocks first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/cpu_medido_testing.h"
#include "bench/livros_testing.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modCombo.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/vb/msgbox.h"

namespace {

using namespace fintaro;
using bench_cpu::CpuMedido;

// The account the statements name (bank 237, agency 1234, account 98765-4).
constexpr int Conta = 5;
constexpr int ColCategoria = 5;
constexpr const char* Banco = "bench_importacao_grande";

int entradas() {
    const char* e = std::getenv("BENCH_IMPORTACAO_ENTRADAS");
    const int n = e ? std::atoi(e) : 0;
    return n > 0 ? n : 500000;
}

struct Base {
    vb::Ref<ado::Connection> c;
    std::filesystem::path pasta;
    Base() {
        bench_livros::preparar_janelas();
        // Closing a window with choices not saved drops them.
        vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) {
            const int botoes = r.buttons & 7;
            return botoes == vb::vbYesNoCancel || botoes == vb::vbYesNo ? vb::vbNo : vb::vbOK;
        });
        const char* tmp = std::getenv("TMPDIR");
        std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-importacao-grande-XXXXXX";
        if (::mkdtemp(modelo.data())) pasta = modelo;
        c = bench_livros::abrir(Banco, entradas());
        c->Execute("UPDATE tbl_contas SET C_CODBAN = 237, C_AGENCIA = '1234', C_CONTA_CARTAO = '98765-4' WHERE C_CODCTA = 5");
        fintaro::ConexaoDb = c;
    }
    ~Base() {
        std::error_code ec;
        if (!pasta.empty()) std::filesystem::remove_all(pasta, ec);
    }
    // An OFX of `linhas` purchases of one shop in 2024, amounts of odd cents (none of them an
    // open row of the books to pay).
    std::string arquivo(int linhas) {
        const std::filesystem::path p = pasta / ("loja_" + std::to_string(linhas) + ".ofx");
        if (std::filesystem::exists(p)) return p.string();
        std::ofstream o(p, std::ios::binary);
        o << "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
             "<CURDEF>BRL<BANKACCTFROM><BANKID>0237<BRANCHID>1234<ACCTID>98765-4<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
             "<BANKTRANLIST><DTSTART>20240101<DTEND>20241231\r\n";
        char b[200];
        for (int i = 0; i < linhas; ++i) {
            std::snprintf(b, sizeof b,
                          "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2024%02d%02d<TRNAMT>-%d.%02d<FITID>L%d<MEMO>COMPRA - "
                          "RSHOP-POSTO SHELL-%d</STMTTRN>\r\n",
                          1 + i % 12, 1 + i % 28, 1 + i % 900, 1 + i * 7 % 97, i, i);
            o << b;
        }
        o << "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
        return p.string();
    }
};

Base& base() {
    static Base b;
    return b;
}

void esperar_limpeza(ado::Connection& c) { c.Execute("SET GLOBAL innodb_max_purge_lag_wait = 0"); }

// ---- the category carried ---------------------------------------------------------------------

// The window with the statement reviewed, the first line selected.
FImportarExtrato& janela(int linhas) {
    const std::string arquivo = base().arquivo(linhas);
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    f.AbrirArquivo(arquivo);
    auto& g = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    g.Row(0);
    win::testing::pump();
    return f;
}

void fechar(FImportarExtrato& f) {
    f.Unload();
    win::testing::pump();
}

// Two categories taken in turn: each choice changes every line of the shop.
void BM_CategoriaLevada(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FImportarExtrato& f = janela(n);
    auto& categoria = dynamic_cast<pelisk::USComboBox&>(f.controls().Item("txtCategoria"));
    const auto& linhas = f.Revisao().linhas;
    std::size_t novas = 0;
    for (const auto& l : linhas) novas += l.acao == importacao::Acao::Novo;
    CpuMedido cpu;
    int vez = 0;
    for (auto _ : state) {
        const std::int32_t c = 1 + vez++ % 2;
        cpu.iniciar();
        setItemIndexByData(categoria, c);
        cpu.parar();
        if (linhas.size() != static_cast<std::size_t>(n) ||
            std::any_of(linhas.begin(), linhas.end(), [c](const auto& l) { return l.acao == importacao::Acao::Novo && l.categoria != c; }))
            state.SkipWithError("not carried");
    }
    cpu.contar(state);
    state.counters["levadas"] = static_cast<double>(novas);
    fechar(f);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_CategoriaLevada)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// The peer: the category's cell of every line written straight into the same grid.
void BM_CategoriaNaGrade(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    FImportarExtrato& f = janela(n);
    auto& g = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    const std::string nomes[2] = {"Alimentação 1", "Serviços 2"};
    CpuMedido cpu;
    int vez = 0;
    for (auto _ : state) {
        const std::string& nome = nomes[vez++ % 2];
        cpu.iniciar();
        g.Redraw(false);
        for (std::int32_t r = 0; r < g.ListCount(); ++r) g.CellText(r, ColCategoria, nome);
        g.Redraw(true);
        cpu.parar();
    }
    cpu.contar(state);
    state.counters["linhas"] = g.ListCount();
    fechar(f);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_CategoriaNaGrade)->Arg(2000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

// ---- the undo -------------------------------------------------------------------------------------

// A batch of `linhas` lines saved into the books: new expenses and incomes of 30 categories
// over the year, paid.
std::int64_t salvar_lote(int linhas) {
    using importacao::testing::data;
    using importacao::testing::linha;
    extrato::Extrato e;
    for (int i = 0; i < linhas; ++i)
        e.lancamentos.push_back(linha(data(2024, 1 + i % 12, 1 + i % 28), (i % 7 == 0 ? 1 : -1) * (1013 + i * 7919LL % 250000),
                                      "Compra " + std::to_string(i)));
    importacao::Revisao r = importacao::revisar(*base().c, Conta, e);
    for (std::size_t i = 0; i < r.linhas.size(); ++i) r.linhas[i].categoria = 1 + static_cast<std::int32_t>(i % 30);
    return importacao::salvar(*base().c, r);
}

// Each iteration: a batch saved and what `preparar` makes of it (not timed), then the undo it
// returns (timed), the server's clearing waited for (not timed); the kept sums checked against
// the full sums at the end.
template <class Preparar>
void medir_desfazer(benchmark::State& state, Preparar preparar) {
    Base& b = base();
    CpuMedido cpu;
    for (auto _ : state) {
        state.PauseTiming();
        auto desfazer = preparar(salvar_lote(static_cast<int>(state.range(0))));
        esperar_limpeza(*b.c);
        state.ResumeTiming();
        cpu.iniciar();
        desfazer();
        cpu.parar();
        state.PauseTiming();
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    cpu.contar(state);
    if (importacao::testing::saldos(*b.c) != importacao::testing::completos(*b.c) ||
        importacao::testing::orcamento(*b.c) != importacao::testing::orcamento_completo(*b.c))
        state.SkipWithError("the kept sums are not the full sums");
    bench_livros::contar_processadores(state);
}

void BM_Desfazer(benchmark::State& state) {
    medir_desfazer(state, [](std::int64_t lote) { return [lote] { importacao::desfazer(*base().c, lote); }; });
}
BENCHMARK(BM_Desfazer)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same rows taken out by SQL alone, by a program that knew the batch's sums already.
class DesfazerPorSql {
public:
    // `lixeira`: the batch kept in the bin first, the same rows the undo keeps there, each table's
    // in one statement over the batch's keys.
    DesfazerPorSql(ado::Connection& c, std::int64_t lote, bool lixeira = false)
        : c_(c), lote_(static_cast<std::int32_t>(lote)) {
        if (lixeira) {
            const std::string l = std::to_string(lote_);
            const std::string criadas = "(SELECT k.C_CODFIN FROM tbl_importacao_chaves k WHERE k.C_CODLOTE = " + l +
                                        " AND k.C_CRIADO = 1)";
            const struct {
                const char* tabela;
                std::string onde;
                int volta;
            } tabelas[] = {{"tbl_importacao_lotes", "C_CODLOTE = " + l, 0},
                           {"tbl_financeiro", "C_CODFIN IN " + criadas, 0},
                           {"tbl_financeiro_comp", "C_CODFIN IN " + criadas, 0},
                           {"tbl_financeiro_comp", "C_CODFIN_COMP IN (SELECT k.C_CODFIN_COMP FROM tbl_importacao_chaves k "
                                                   "WHERE k.C_CODLOTE = " + l + " AND k.C_CRIADO = 0 AND k.C_ACAO IN (1, 4, 5))",
                            0},
                           {"tbl_importacao_chaves", "C_CODLOTE = " + l, 0}};
            for (const auto& t : tabelas) {
                std::string objeto, ordem;
                int chaves_inteiras = 0, chaves = 0;
                for (auto rs = c.Execute(std::string("SELECT COLUMN_NAME, DATA_TYPE, COLUMN_KEY FROM information_schema.COLUMNS "
                                                     "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '") + t.tabela +
                                         "' ORDER BY ORDINAL_POSITION");
                     !rs->EOF_(); rs->MoveNext()) {
                    const std::string nome = rs->Fields(0).Value().to_string(), tipo = rs->Fields(1).Value().to_string();
                    const bool binaria = tipo.find("binary") != std::string::npos || tipo.find("blob") != std::string::npos;
                    objeto += (objeto.empty() ? "'" : ", '") + nome + "', " + (binaria ? "HEX(t." + nome + ")" : "t." + nome);
                    if (rs->Fields(2).Value().to_string() == "PRI") {
                        ordem += (ordem.empty() ? " ORDER BY t." : ", t.") + nome;
                        ++chaves;
                        chaves_inteiras += tipo == "int" || tipo == "bigint";
                    }
                }
                // Blocks of rows, as the undo keeps them: by ranges of a key of one whole number.
                const std::string bloco = std::to_string(lixeira::LinhasPorBloco);
                if (chaves == 1 && chaves_inteiras == 1) {
                    const std::string k = ordem.substr(10), faixa = k + " DIV " + bloco;
                    lixeira_.push_back("SET STATEMENT group_concat_max_len = 4294967295 FOR INSERT INTO tbl_lixeira_linhas "
                                       "(C_CODLIX, C_TABELA, C_VOLTA, C_VALORES) SELECT @lixeira, '" + std::string(t.tabela) +
                                       "', " + std::to_string(t.volta) + ", JSON_ARRAYAGG(JSON_OBJECT(" + objeto + ") ORDER BY " +
                                       k + ") FROM " + t.tabela + " t WHERE " + t.onde + " GROUP BY " + faixa + " ORDER BY " +
                                       faixa);
                    continue;
                }
                lixeira_.push_back("SET STATEMENT group_concat_max_len = 4294967295 FOR INSERT INTO tbl_lixeira_linhas "
                                   "(C_CODLIX, C_TABELA, C_VOLTA, C_VALORES) SELECT @lixeira, '" + std::string(t.tabela) +
                                   "', " + std::to_string(t.volta) + ", CONCAT('[', GROUP_CONCAT(x.o ORDER BY x.n SEPARATOR "
                                   "','), ']') FROM (SELECT ROW_NUMBER() OVER (" + ordem.substr(1) + ") - 1 AS n, JSON_OBJECT(" +
                                   objeto + ") AS o FROM " + t.tabela + " t WHERE " + t.onde + ") x GROUP BY x.n DIV " + bloco +
                                   " ORDER BY x.n DIV " + bloco);
            }
        }
        const std::string das_entradas =
            " FROM tbl_financeiro f JOIN tbl_financeiro_comp d ON d.C_CODFIN = f.C_CODFIN JOIN tbl_importacao_chaves k ON "
            "k.C_CODFIN = f.C_CODFIN AND k.C_CODLOTE = " + std::to_string(lote_) + " AND k.C_CRIADO = 1";
        for (auto rs = c.Execute("SELECT f.C_CODCTA, SUM(IF(f.C_TIPO = 0, -d.C_VALOR, d.C_VALOR))" + das_entradas +
                                 " WHERE d.C_CONCLUIDO = 1 GROUP BY f.C_CODCTA");
             !rs->EOF_(); rs->MoveNext())
            saldos_.insert(saldos_.end(), {rs->Fields(0).Value(), rs->Fields(1).Value()});
        for (auto rs = c.Execute("SELECT f.C_TIPO, COALESCE(f.C_CODCAT, 0), YEAR(d.C_DATA), MONTH(d.C_DATA), -SUM(d.C_VALOR)" +
                                 das_entradas + " GROUP BY 1, 2, 3, 4");
             !rs->EOF_(); rs->MoveNext())
            for (std::size_t i = 0; i < 5; ++i) realizado_.push_back(rs->Fields(i).Value());
    }
    // The timed part.
    void desfazer() {
        const std::vector<vb::Variant> l{lote_};
        c_.BeginTrans();
        if (!lixeira_.empty()) {
            c_.Execute("INSERT INTO tbl_lixeira (C_DATA, C_USUARIO, C_COMPUTADOR, C_TIPO, C_DESCRICAO, C_VALOR) VALUES (NOW(), "
                       "'sql', 'sql', 5, 'sql', 0)");
            c_.Execute("SET @lixeira = LAST_INSERT_ID()");
            for (const std::string& t : lixeira_) c_.Execute(t);
        }
        // The rows' parts and the entries' tags by one statement each, the delete triggers
        // leaving them, as the undo does.
        c_.Execute("SET @fintaro_lote_soma = 1, @fintaro_lote_linhas = 1, @fintaro_lote_apagar = 1");
        sql("DELETE p FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP JOIN "
            "tbl_importacao_chaves k ON k.C_CODFIN = d.C_CODFIN WHERE k.C_CODLOTE = ? AND k.C_CRIADO = 1",
            l);
        sql("DELETE f FROM tbl_financeiro f JOIN tbl_importacao_chaves k ON k.C_CODFIN = f.C_CODFIN WHERE k.C_CODLOTE = ? "
            "AND k.C_CRIADO = 1",
            l);
        sql("DELETE c FROM tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN = c.C_CODFIN WHERE "
            "k.C_CODLOTE = ? AND k.C_CRIADO = 1",
            l);
        sql("DELETE e FROM tbl_financeiro_etiquetas e JOIN tbl_importacao_chaves k ON k.C_CODFIN = e.C_CODFIN WHERE "
            "k.C_CODLOTE = ? AND k.C_CRIADO = 1",
            l);
        sql("UPDATE tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP SET "
            "c.C_CONCLUIDO = 0, c.C_DATA = k.C_DATA_ANTES WHERE k.C_CODLOTE = ? AND k.C_ACAO = 1",
            l);
        sql("DELETE FROM tbl_importacao_chaves WHERE C_CODLOTE = ?", l);
        sql("DELETE FROM tbl_importacao_lotes WHERE C_CODLOTE = ?", l);
        if (!saldos_.empty())
            sql("INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) VALUES " + marcas(saldos_.size() / 2, "(?, ?)") +
                    " ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO)",
                saldos_);
        if (!realizado_.empty())
            sql("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES " +
                    marcas(realizado_.size() / 5, "(?, ?, ?, ?, ?)") + " ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)",
                realizado_);
        c_.Execute("INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1) ON DUPLICATE "
                   "KEY UPDATE C_CONTADOR = C_CONTADOR + 1");
        c_.Execute("SET @fintaro_lote_soma = NULL, @fintaro_lote_linhas = NULL, @fintaro_lote_saldos = NULL, "
                   "@fintaro_lote_orcamento = NULL, @fintaro_lote_partes = NULL, @fintaro_lote_cartoes = NULL, @fintaro_lote_apagar = NULL");
        c_.CommitTrans();
    }

private:
    static std::string marcas(std::size_t n, const char* m) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += (i ? ", " : "") + std::string(m);
        return s;
    }
    void sql(const std::string& texto, const std::vector<vb::Variant>& v) {
        vb::Ref<ado::Command> cmd(new ado::Command);
        cmd->ActiveConnection(c_);
        cmd->CommandText = texto;
        cmd->Execute(nullptr, &v);
    }
    ado::Connection& c_;
    std::int32_t lote_;
    std::vector<vb::Variant> saldos_, realizado_;
    std::vector<std::string> lixeira_;
};

void BM_DesfazerPorSql(benchmark::State& state) {
    medir_desfazer(state, [](std::int64_t lote) {
        return [sozinho = std::make_shared<DesfazerPorSql>(*base().c, lote)] { sozinho->desfazer(); };
    });
}
BENCHMARK(BM_DesfazerPorSql)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Where an undo of 10,000 or 100,000 lines goes: each statement it sends through the import's runner, in
// order, and the bin's own statements, with when each began after the undo did and its wall
// time; a gap between two is the program's work. Printed after the run.
void BM_DesfazerPorDeclaracao(benchmark::State& state) {
    Base& b = base();
    struct Declaracao {
        std::string texto;
        double inicio, segundos;
    };
    std::vector<Declaracao> feitas;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t lote = salvar_lote(static_cast<int>(state.range(0)));
        esperar_limpeza(*b.c);
        feitas.clear();
        const auto inicio = std::chrono::steady_clock::now();
        importacao::detalhe::AoExecutarSql = [&](const std::string& t, double segundos) {
            const double fim = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            feitas.push_back({t.substr(0, 110), fim - segundos, segundos});
        };
        // The bin's own statements, marked.
        lixeira::AoExecutar = [&](const std::string& t, double segundos) {
            const double fim = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            // Past the block's making: the table and which of its rows.
            const std::size_t de = t.rfind(" FROM tbl_");
            feitas.push_back({"[bin] " + (de == std::string::npos ? t : t.substr(de)).substr(0, 150), fim - segundos, segundos});
        };
        state.ResumeTiming();
        importacao::desfazer(*b.c, lote);
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        state.PauseTiming();
        importacao::detalhe::AoExecutarSql = nullptr;
        lixeira::AoExecutar = nullptr;
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    std::printf("The last undo of %d lines, %.1f ms:\n", static_cast<int>(state.range(0)), total * 1000);
    for (const Declaracao& d : feitas) std::printf("  at %8.1f ms %8.1f ms  %s\n", d.inicio * 1000, d.segundos * 1000, d.texto.c_str());
}
BENCHMARK(BM_DesfazerPorDeclaracao)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The same, the batch first kept whole in the bin as the undo keeps it: the same end, like for
// like.
void BM_DesfazerPorSqlComLixeira(benchmark::State& state) {
    medir_desfazer(state, [](std::int64_t lote) {
        return [sozinho = std::make_shared<DesfazerPorSql>(*base().c, lote, true)] { sozinho->desfazer(); };
    });
}
BENCHMARK(BM_DesfazerPorSqlComLixeira)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();


// The statement import on a user's large books (bench/livros_testing.h: 500,000 entries,
// 1,250,000 instalment rows), against the same rows written by SQL alone.
//
// - The whole road of the window, from the file chosen to the grid answering: the file read
//   off the window's thread, its account found, its lines reviewed against the books and
//   shown in the grid, one paint and a row chosen; 10,000 lines (aim 1 s on one core) and
//   100,000 lines (aim 5 s).
// - The review of 10,000 lines: the first one after the database server started (nothing of
//   the books in its memory), and repeated.
// - The save of 10,000 lines as one batch (aim 2 s), its undo and the server's clearing of
//   what the undo deleted kept out of both its wall clock and its processor counters.
// - Read + review + save of 1,000, 10,000 and 100,000 lines, the statement read from its file
//   as the window reads it, against the peer: the best SQL for the same rows, one transaction
//   of multi-row text inserts of the same entries, rows and import keys (made before its clock
//   starts), the update of the rows the statement pays and one statement each for the balance,
//   the budget's sums and the change counter (aim: within 1.3x); and the ratio itself, measured
//   in pairs of the two run one right after the other (BM_CaminhoContraSql).
// - Where the save's server time goes, statement by statement and trigger by trigger; where
//   the window's road of 100,000 lines goes, statement by statement.
//
// The books take ten minutes or more to make; BENCH_IMPORTACAO_ENTRADAS=50000 makes smaller
// ones for a quick profile of the program's side (the figures are of the 500,000).
//
// The statement is a year of one checking account read from an OFX file, a hundred of its
// lines paying open rows of the books; after each save the batch is undone (not timed), so
// every run saves into the same books.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "bench/cpu_medido_testing.h"
#include "bench/livros_testing.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/apoio.h"
#include "fintaro/importacao/chaves.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/servidor_local.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "platform/base/datetime.h"
#include "platform/base/heap.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/user/user_testing.h"
#include "platform/vb/msgbox.h"

namespace {

using namespace fintaro;
using ado::testing::PrivateServer;
using bench_cpu::CpuMedido;

// A checking account of the books with entries all year and instalments left open; the
// statement names it (bank 237, agency 1234, account 98765-4).
constexpr int Conta = 5;
constexpr const char* Banco = "bench_importacao";

std::string ofx_de(const std::vector<std::string>& transacoes) {
    std::string s =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX>\r\n<BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
        "<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>0237<BRANCHID>1234"
        "<ACCTID>98765-4<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n<BANKTRANLIST><DTSTART>20240101<DTEND>20241231\r\n";
    for (const std::string& t : transacoes) s += t;
    s += "</BANKTRANLIST><LEDGERBAL><BALAMT>1000.00<DTASOF>20241231</LEDGERBAL></STMTRS></STMTTRNRS>"
         "</BANKMSGSRSV1></OFX>\r\n";
    return s;
}

std::string data_sql(vb::Date d) {
    int a = 0, m = 0, di = 0;
    vb::civil_from_days(static_cast<std::int64_t>(d.serial), a, m, di);
    char b[16];
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, di);
    return b;
}

std::string trn(int a, int m, int d, long long centavos, const std::string& fitid, const std::string& memo) {
    char b[320];
    std::snprintf(b, sizeof b,
                  "<STMTTRN>\r\n<TRNTYPE>%s\r\n<DTPOSTED>%04d%02d%02d120000[-3:BRT]\r\n<TRNAMT>%s%lld.%02lld\r\n"
                  "<FITID>%s\r\n<MEMO>%s\r\n</STMTTRN>\r\n",
                  centavos < 0 ? "DEBIT" : "CREDIT", a, m, d, centavos < 0 ? "-" : "", std::llabs(centavos) / 100,
                  std::llabs(centavos) % 100, fitid.c_str(), memo.c_str());
    return b;
}

// Each kind of statement (its text up to its values, `largura` characters at most, on one
// line) with its count and wall time as the program saw it, printed after a run.
struct Declaracoes {
    std::size_t largura = 90;
    std::map<std::string, std::pair<int, double>> por_tipo;
    void contar(const std::string& texto, double segundos) {
        std::string k = texto.substr(0, std::min(texto.find(" VALUES"), largura));
        std::replace(k.begin(), k.end(), '\n', ' ');
        auto& d = por_tipo[k];
        ++d.first;
        d.second += segundos;
    }
    // `titulo` takes the whole time and the statements' time, in milliseconds.
    void imprimir(const char* titulo, double total) const {
        std::vector<std::pair<double, std::string>> linhas;
        double somadas = 0;
        for (const auto& [texto, d] : por_tipo) {
            char l[300];
            std::snprintf(l, sizeof l, "%8.1f ms %6d x  %s", d.second * 1000, d.first, texto.c_str());
            linhas.emplace_back(d.second, l);
            somadas += d.second;
        }
        std::sort(linhas.rbegin(), linhas.rend());
        std::printf(titulo, total * 1000, somadas * 1000);
        for (const auto& l : linhas) std::printf("  %s\n", l.second.c_str());
    }
};

// The books' size: 500,000 entries, the figures' books. BENCH_IMPORTACAO_ENTRADAS makes them
// smaller for a quick profile of the program's side (the books of 500,000 take about a quarter
// of an hour to make); the server's share is only measured on the full books.
int entradas() {
    const char* e = std::getenv("BENCH_IMPORTACAO_ENTRADAS");
    const int n = e ? std::atoi(e) : 0;
    return n > 0 ? n : 500000;
}

struct Base {
    std::string cs;
    vb::Ref<ado::Connection> c;
    vb::Date hoje;
    std::filesystem::path pasta;
    Base() {
        const char* src = std::getenv("PELISK_SOURCE_DIR");
        const std::string fonte = src ? src : PELISK_SOURCE_DIR_DEFAULT;
        if (!std::getenv("FINTARO_FORMS")) ::setenv("FINTARO_FORMS", (fonte + "/fintaro/forms").c_str(), 1);
        const char* tmp = std::getenv("TMPDIR");
        std::string modelo = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-importacao-XXXXXX";
        if (::mkdtemp(modelo.data())) pasta = modelo;
        hoje = vb::DateSerial(bench_livros::Ano, bench_livros::Mes, bench_livros::Dia);
        vb::set_clock_for_testing(&hoje);
        win::testing::reset_window_manager();
        c = bench_livros::abrir(Banco, entradas());
        cs = PrivateServer::shared().connection_string(Banco) + ";Socket=" + PrivateServer::shared().socket();
        c->Execute("UPDATE tbl_contas SET C_CODBAN = 237, C_AGENCIA = '1234', C_CONTA_CARTAO = '98765-4' WHERE C_CODCTA = 5");
        c->Execute("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) SELECT "
                   "CONCAT('Loja ', seq), seq % 2, 1 + seq % 200, 1 + seq % 30 FROM seq_1_to_60");
        // Every question of the window answered as a person saving would.
        vb::set_msgbox_hook([](const vb::MsgBoxRequest& r) { return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK; });
    }
    ~Base() {
        vb::set_clock_for_testing(nullptr);
        std::error_code ec;
        if (!pasta.empty()) std::filesystem::remove_all(pasta, ec);
    }
    // A statement of `linhas` lines of the account in 2024, a hundred of them paying open rows.
    std::string statement(int linhas) {
        std::vector<std::string> t;
        auto rs = c->Execute("SELECT YEAR(d.C_DATA + INTERVAL 2 DAY), MONTH(d.C_DATA + INTERVAL 2 DAY), "
                             "DAY(d.C_DATA + INTERVAL 2 DAY), CAST(d.C_VALOR * 100 AS SIGNED), f.C_TIPO FROM "
                             "tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE "
                             "d.C_CONCLUIDO = 0 AND d.C_DATA BETWEEN '2024-01-01' AND '2024-12-25' AND f.C_CODCTA = 5 "
                             "AND f.C_TIPO IN (0, 1) ORDER BY d.C_CODFIN_COMP LIMIT " + std::to_string(linhas / 100));
        for (int i = 0; !rs->EOF_(); rs->MoveNext(), ++i) {
            const long long v = std::stoll(rs->Fields(3).Value().to_string());
            t.push_back(trn(rs->Fields(0).Value().to_int32(), rs->Fields(1).Value().to_int32(),
                            rs->Fields(2).Value().to_int32(), rs->Fields(4).Value().to_int32() == 0 ? v : -v,
                            "PG" + std::to_string(i), "Pagamento boleto " + std::to_string(i)));
        }
        for (int i = static_cast<int>(t.size()); i < linhas; ++i) {
            const int dia_do_ano = static_cast<int>(static_cast<long long>(i) * 365 / linhas);
            int a = 0, m = 0, d = 0;
            vb::civil_from_days(vb::days_from_civil(2024, 1, 1) + dia_do_ano, a, m, d);
            // Amounts of odd cents: none of them is one of the books' typed rows.
            const long long v = (i % 7 == 0 ? 1 : -1) * (101 + (i * 7919LL) % 250000) * 10 + 3;
            const std::string memo = i % 5 == 0 ? "Pix enviado - Pessoa " + std::to_string(i % 300)
                                                : (i % 3 == 0 ? "Loja " + std::to_string(i % 80) + " compra"
                                                              : "Compra cartao debito " + std::to_string(i));
            t.push_back(trn(a, m, d, v, "2024" + std::to_string(100000 + i), memo));
        }
        return ofx_de(t);
    }
    // The statement read from its file as the import window reads it.
    extrato::Resultado ler(const std::string& arquivo) {
        extrato::Opcoes opcoes;
        opcoes.hoje = hoje;
        return extrato::ler_arquivo(arquivo, opcoes);
    }
    std::string arquivo(int linhas) {
        const std::filesystem::path p = pasta / ("extrato_" + std::to_string(linhas) + ".ofx");
        if (!std::filesystem::exists(p)) std::ofstream(p, std::ios::binary) << statement(linhas);
        return p.string();
    }
    extrato::Extrato extrato_de(int linhas) {
        extrato::Resultado r = extrato::ler(statement(linhas));
        if (r.erro || r.extratos.size() != 1) std::abort();
        return r.extratos.front();
    }
};

Base& base() {
    static Base b;
    return b;
}

// The rows an undo deleted are cleared from the indexes by the server in the background
// afterwards; on one processor that work would land inside the next timed save, which a
// person's save (not right after undoing ten thousand lines) does not meet. Waited for while
// the clock is stopped.
void esperar_limpeza(ado::Connection& c) { c.Execute("SET GLOBAL innodb_max_purge_lag_wait = 0"); }

// ---- the window -----------------------------------------------------------------------------------

// The road: the window shown, the file opened and reviewed, the grid filled and painted, then
// a row far down chosen and shown (the grid answers).
FImportarExtrato& caminho(const std::string& arquivo) {
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    f.AbrirArquivo(arquivo);
    auto& g = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato"));
    win::testing::pump();
    g.Row(g.ListCount() - 2);
    win::testing::pump();
    return f;
}

void caminho_da_janela(benchmark::State& state) {
    Base& b = base();
    const int n = static_cast<int>(state.range(0));
    const std::string arquivo = b.arquivo(n);
    fintaro::ConexaoDb = b.c;
    // One road not counted first, and the server's clearing waited for: the first of the run
    // after the books were made found them on the disk and the server still settling them
    // (its background work counts in its processor time); the first review of a server just
    // started is BM_RevisarPrimeira10000's.
    caminho(arquivo).Unload();
    win::testing::pump();
    esperar_limpeza(*b.c);
    CpuMedido cpu;
    std::int32_t linhas = 0;
    for (auto _ : state) {
        cpu.iniciar();
        FImportarExtrato& f = caminho(arquivo);
        linhas = dynamic_cast<pelisk::USFlexGrid&>(f.controls().Item("GridExtrato")).ListCount();
        cpu.parar();
        state.PauseTiming();
        if (f.Revisao().conta != Conta) state.SkipWithError("the statement's account was not taken");
        f.Unload();
        win::testing::pump();
        state.ResumeTiming();
    }
    cpu.contar(state);
    state.counters["linhas"] = linhas;
    bench_livros::contar_processadores(state);
}
BENCHMARK(caminho_da_janela)->Name("BM_CaminhoDaJanela")->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Where the window's time goes, over one road of 100,000 lines after one not counted: each
// kind of statement the import sends (the account found, the keys already imported, the
// matching, the pairing, the proposals' rules, contacts and earlier entries, the
// reconciliation's balances, the selected line's candidates), with its count and wall time
// as the program saw it (round trip and rows fetched included), and what is left to the
// program's own work. Printed after the run.
void BM_CaminhoDaJanelaPorDeclaracao(benchmark::State& state) {
    Base& b = base();
    const std::string arquivo = b.arquivo(100000);
    fintaro::ConexaoDb = b.c;
    Declaracoes declaracoes;
    declaracoes.largura = 110;
    caminho(arquivo).Unload();
    win::testing::pump();
    CpuMedido cpu;
    double total = 0;
    for (auto _ : state) {
        declaracoes.por_tipo.clear();
        importacao::detalhe::AoExecutarSql = [&](const std::string& texto, double s) { declaracoes.contar(texto, s); };
        const auto inicio = std::chrono::steady_clock::now();
        cpu.iniciar();
        FImportarExtrato* f = &caminho(arquivo);
        cpu.parar();
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        importacao::detalhe::AoExecutarSql = nullptr;
        state.PauseTiming();
        f->Unload();
        win::testing::pump();
        state.ResumeTiming();
    }
    cpu.contar(state);
    declaracoes.imprimir("The last road of 100,000 lines, %.1f ms: its statements as the program saw them (%.1f ms; the "
                         "rest is the program's own work)\n",
                         total);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_CaminhoDaJanelaPorDeclaracao)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// ---- the review -----------------------------------------------------------------------------------

// The first review after the server started: its memory holds nothing of the books (the pool it
// saved at its stop is not loaded again), the program's link is a new one, its pool grown as the
// program grows it at each start.
void BM_RevisarPrimeira10000(benchmark::State& state) {
    Base& b = base();
    const extrato::Extrato e = b.extrato_de(10000);
    CpuMedido cpu;
    for (auto _ : state) {
        state.PauseTiming();
        b.c = nullptr;
        fintaro::ConexaoDb = nullptr;
        PrivateServer::shared().restart("innodb_buffer_pool_load_at_startup=OFF\ninnodb_buffer_pool_dump_at_shutdown=OFF");
        AjustarBufferPool(PrivateServer::shared().socket(), Banco);
        b.c = vb::Ref<ado::Connection>(new ado::Connection());
        b.c->CursorLocation = ado::adUseClient;
        b.c->CommandTimeout = 30;
        b.c->Open(b.cs);
        state.ResumeTiming();
        cpu.iniciar();
        importacao::Revisao r = importacao::revisar(*b.c, Conta, e);
        cpu.parar();
        benchmark::DoNotOptimize(r);
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_RevisarPrimeira10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_RevisarDeNovo10000(benchmark::State& state) {
    Base& b = base();
    const extrato::Extrato e = b.extrato_de(10000);
    importacao::revisar(*b.c, Conta, e);
    CpuMedido cpu;
    std::size_t pagamentos = 0;
    for (auto _ : state) {
        cpu.iniciar();
        importacao::Revisao r = importacao::revisar(*b.c, Conta, e);
        cpu.parar();
        pagamentos = 0;
        for (const auto& l : r.linhas) pagamentos += l.acao == importacao::Acao::Pagamento;
    }
    cpu.contar(state);
    state.counters["pagamentos"] = static_cast<double>(pagamentos);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_RevisarDeNovo10000)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- the save -----------------------------------------------------------------------------------

void BM_Salvar10000Em500000(benchmark::State& state) {
    Base& b = base();
    const extrato::Extrato e = b.extrato_de(10000);
    CpuMedido cpu;
    for (auto _ : state) {
        state.PauseTiming();
        importacao::Revisao r = importacao::revisar(*b.c, Conta, e);
        state.ResumeTiming();
        cpu.iniciar();
        const std::int64_t lote = importacao::salvar(*b.c, r);
        cpu.parar();
        state.PauseTiming();
        if (lote <= 0) state.SkipWithError("nothing saved");
        else importacao::desfazer(*b.c, lote);
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_Salvar10000Em500000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// ---- read + review + save against SQL alone ----------------------------------------------------

void BM_LerRevisarSalvar(benchmark::State& state) {
    Base& b = base();
    const std::string arquivo = b.arquivo(static_cast<int>(state.range(0)));
    CpuMedido cpu;
    for (auto _ : state) {
        cpu.iniciar();
        extrato::Resultado lido = b.ler(arquivo);
        const std::int64_t lote = importacao::salvar(*b.c, importacao::revisar(*b.c, Conta, lido.extratos.front()));
        cpu.parar();
        state.PauseTiming();
        if (lote <= 0) state.SkipWithError("nothing saved");
        else importacao::desfazer(*b.c, lote);
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_LerRevisarSalvar)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The peer: the same lines written by the best SQL, as a program that knew them already would
// write them - its statements' text made before its clock starts (the keys the rows take, read
// off the tables, the import keys' digests of them), then one transaction of multi-row text
// inserts of the entries, their rows and the import keys (5,000 rows a statement) with the
// same values as the import's (the lines' contacts and categories, the keys' day, action and
// digest, a key for each line paid too with the row's day before), one update of the rows the
// statement pays (paid on the line's day) and one each of the account's balance, the budget's
// sums and the change counter, the rows' triggers left out of the figures as a batch leaves
// them (the books have no card and no split entry for the batch to tell).
class SqlSozinho {
public:
    SqlSozinho(ado::Connection& c, const importacao::Revisao& r) : c_(c), r_(r) {
        for (const auto& l : r.linhas)
            if (l.acao == importacao::Acao::Pagamento) pagas_.push_back(&l);
            else novas_.push_back(&l);
    }
    // When set, each statement of gravar() is counted there.
    Declaracoes* declaracoes = nullptr;

    // Not timed: the statements of the next gravar().
    void preparar() {
        textos_.clear();
        auto proximo = [&](const char* consulta) {
            return static_cast<std::int32_t>(std::stoll(c_.Execute(consulta)->Fields(0).Value().to_string()));
        };
        lote_ = proximo("SELECT IFNULL(MAX(C_CODLOTE), 0) + 1 FROM tbl_importacao_lotes");
        const std::int32_t codfin = proximo("SELECT IFNULL(MAX(C_CODFIN), 0) + 1 FROM tbl_financeiro");
        const std::int32_t codcomp = proximo("SELECT IFNULL(MAX(C_CODFIN_COMP), 0) + 1 FROM tbl_financeiro_comp");
        const std::string lote = std::to_string(lote_), conta = std::to_string(Conta);
        textos_.push_back("SET @fintaro_lote_soma = 1, @fintaro_lote_linhas = 1");
        textos_.push_back("INSERT INTO tbl_importacao_lotes (C_CODLOTE, C_CODCTA, C_DATA, C_ARQUIVO, C_LINHAS) VALUES (" +
                          lote + ", " + conta + ", NOW(), 'sql', " + std::to_string(r_.linhas.size()) + ")");
        std::int64_t soma = 0;
        // The budget's sums of the new rows by (type, category, year, month).
        std::map<std::tuple<int, int, int, int>, std::int64_t> realizado;
        constexpr std::size_t Bloco = 5000;
        for (std::size_t ini = 0; ini < novas_.size(); ini += Bloco) {
            const std::size_t n = std::min(Bloco, novas_.size() - ini);
            std::string f = "INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES, "
                            "C_MODO_FORMULARIO) VALUES ",
                        d = "INSERT INTO tbl_financeiro_comp (C_CODFIN_COMP, C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, "
                            "C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES ",
                        k = "INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_ESTADO, C_DATA, "
                            "C_CODFIN, C_CODFIN_COMP, C_CRIADO) VALUES ";
            for (std::size_t j = 0; j < n; ++j) {
                const auto& l = *novas_[ini + j];
                const std::int32_t fin = codfin + static_cast<std::int32_t>(ini + j);
                const std::int32_t comp = codcomp + static_cast<std::int32_t>(ini + j);
                const std::int64_t centavos = l.lancamento.valor.scaled / 100;
                const int tipo = centavos < 0 ? 1 : 0;
                const std::string dia = "'" + data_sql(l.lancamento.data) + "'";
                soma += centavos;
                int a = 0, m = 0, di = 0;
                vb::civil_from_days(static_cast<std::int64_t>(l.lancamento.data.serial), a, m, di);
                realizado[{tipo, l.categoria, a, m}] += std::llabs(centavos);
                const std::string sep = j ? ", " : "";
                f += sep + "(" + std::to_string(fin) + ", " + std::to_string(tipo) + ", " + conta + ", " +
                     nulo_se_zero(l.contato) + ", " + nulo_se_zero(l.categoria) + ", '', 0)";
                d += sep + "(" + std::to_string(comp) + ", " + std::to_string(fin) + ", " + dia + ", " +
                     texto(l.lancamento.documento.str()) + ", " + texto(l.lancamento.descricao.str()) + ", " +
                     valor(std::llabs(centavos)) + ", 1)";
                const std::string estado = importacao::estado_de(
                    {fin, tipo, Conta, 0, l.contato, l.categoria, static_cast<std::int64_t>(l.lancamento.data.serial),
                     l.lancamento.documento.str(), l.lancamento.descricao.str(), std::llabs(centavos), true});
                k += sep + "(" + conta + ", " + hex(chave(l)) + ", " + lote + ", 0, " + texto(estado) + ", " + dia + ", " +
                     std::to_string(fin) + ", " + std::to_string(comp) + ", 1)";
            }
            textos_.insert(textos_.end(), {std::move(f), std::move(d), std::move(k)});
        }
        if (!pagas_.empty()) {
            std::string linhas, chaves;
            for (const auto* l : pagas_) {
                const std::string dia = "'" + data_sql(l->lancamento.data) + "'";
                linhas += linhas.empty() ? "SELECT " + std::to_string(l->parcela) + " AS p, " + dia + " AS d"
                                         : " UNION ALL SELECT " + std::to_string(l->parcela) + ", " + dia;
                chaves += std::string(chaves.empty() ? "" : ", ") + "(" + conta + ", " + hex(chave(*l)) + ", " + lote +
                          ", 1, " + dia + ", " + std::to_string(l->parcela) + ", '" + data_sql(l->data_casada) + "')";
            }
            textos_.push_back("UPDATE tbl_financeiro_comp c JOIN (" + linhas +
                              ") x ON x.p = c.C_CODFIN_COMP SET c.C_DATA = x.d, c.C_CONCLUIDO = 1");
            textos_.push_back("INSERT INTO tbl_importacao_chaves (C_CODCTA, C_CHAVE, C_CODLOTE, C_ACAO, C_DATA, "
                              "C_CODFIN_COMP, C_DATA_ANTES) VALUES " + chaves);
        }
        textos_.push_back("INSERT INTO tbl_saldos_contas (C_CODCTA, C_SALDO) VALUES (" + conta + ", " + valor(soma) +
                          ") ON DUPLICATE KEY UPDATE C_SALDO = C_SALDO + VALUES(C_SALDO)");
        std::string somas;
        for (const auto& [chave, centavos] : realizado)
            somas += std::string(somas.empty() ? "" : ", ") + "(" + std::to_string(std::get<0>(chave)) + ", " +
                     std::to_string(std::get<1>(chave)) + ", " + std::to_string(std::get<2>(chave)) + ", " +
                     std::to_string(std::get<3>(chave)) + ", " + valor(centavos) + ")";
        if (!somas.empty())
            textos_.push_back("INSERT INTO tbl_orcamento_realizado (C_TIPO, C_CODCAT, C_ANO, C_MES, C_VALOR) VALUES " +
                              somas + " ON DUPLICATE KEY UPDATE C_VALOR = C_VALOR + VALUES(C_VALOR)");
        textos_.push_back("INSERT INTO tbl_alteracoes (C_ORIGEM, C_CONTADOR) VALUES (CONNECTION_ID() MOD 1024, 1) ON "
                          "DUPLICATE KEY UPDATE C_CONTADOR = C_CONTADOR + 1");
        textos_.push_back("SET @fintaro_lote_soma = NULL, @fintaro_lote_linhas = NULL");
    }

    // The timed part: the batch written and committed; its number.
    std::int64_t gravar() {
        if (textos_.empty()) preparar();
        c_.BeginTrans();
        for (const std::string& t : textos_) {
            const auto inicio = std::chrono::steady_clock::now();
            c_.Execute(t);
            if (declaracoes) declaracoes->contar(t, std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count());
        }
        c_.CommitTrans();
        textos_.clear();
        return lote_;
    }
    void desfazer(std::int64_t lote) {
        // Taken back as the import's undo takes a batch back (headers first), the rows paid
        // open again on their own day; the balance triggers count both.
        const std::string l = std::to_string(lote);
        c_.Execute("DELETE f FROM tbl_financeiro f JOIN tbl_importacao_chaves k ON k.C_CODFIN = f.C_CODFIN WHERE "
                   "k.C_CODLOTE = " + l + " AND k.C_CRIADO = 1");
        c_.Execute("DELETE c FROM tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN = c.C_CODFIN WHERE "
                   "k.C_CODLOTE = " + l + " AND k.C_CRIADO = 1");
        c_.Execute("UPDATE tbl_financeiro_comp c JOIN tbl_importacao_chaves k ON k.C_CODFIN_COMP = c.C_CODFIN_COMP SET "
                   "c.C_CONCLUIDO = 0, c.C_DATA = k.C_DATA_ANTES WHERE k.C_CODLOTE = " + l + " AND k.C_ACAO = 1");
        c_.Execute("DELETE FROM tbl_importacao_chaves WHERE C_CODLOTE = " + l);
        c_.Execute("DELETE FROM tbl_importacao_lotes WHERE C_CODLOTE = " + l);
    }

private:
    static std::string nulo_se_zero(std::int32_t v) { return v ? std::to_string(v) : "NULL"; }
    // Cents as the server's decimal text.
    static std::string valor(std::int64_t centavos) {
        char b[32];
        std::snprintf(b, sizeof b, "%s%lld.%02lld", centavos < 0 ? "-" : "", std::llabs(centavos) / 100,
                      std::llabs(centavos) % 100);
        return b;
    }
    static std::string texto(const std::string& t) {
        std::string s = "'";
        for (char ch : t) {
            if (ch == '\'' || ch == '\\') s += ch == '\'' ? '\'' : '\\';
            s += ch;
        }
        return s + "'";
    }
    static std::string hex(const std::string& bytes) {
        static const char* d = "0123456789ABCDEF";
        std::string s = "X'";
        for (unsigned char ch : bytes) s.append({d[ch >> 4], d[ch & 15]});
        return s + "'";
    }
    static std::string chave(const importacao::LinhaRevisao& l) { return importacao::chave_db(l.lancamento.chave()); }
    ado::Connection& c_;
    const importacao::Revisao& r_;
    std::vector<const importacao::LinhaRevisao*> novas_, pagas_;
    std::vector<std::string> textos_;
    std::int32_t lote_ = 0;
};

void BM_SqlDasMesmasLinhas(benchmark::State& state) {
    Base& b = base();
    const extrato::Extrato e = b.extrato_de(static_cast<int>(state.range(0)));
    const importacao::Revisao r = importacao::revisar(*b.c, Conta, e);
    SqlSozinho sozinho(*b.c, r);
    sozinho.preparar();
    CpuMedido cpu;
    for (auto _ : state) {
        cpu.iniciar();
        const std::int64_t lote = sozinho.gravar();
        cpu.parar();
        state.PauseTiming();
        sozinho.desfazer(lote);
        esperar_limpeza(*b.c);
        sozinho.preparar();
        state.ResumeTiming();
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_SqlDasMesmasLinhas)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The ratio itself, measured in pairs: each iteration runs the import's road (read + review +
// save) and the SQL alone of the same lines one right after the other, taking turns at going
// first, each followed by its undo and the server's clearing (not timed). Counted per pair: the
// ratio of their processor time (this program and the server) and of their wall time; the
// figures are the pairs' medians, with the lowest and highest ratio. The load of a shared
// machine falls on both sides of a pair alike, which separate runs of the two do not promise.
void BM_CaminhoContraSql(benchmark::State& state) {
    Base& b = base();
    const std::string arquivo = b.arquivo(static_cast<int>(state.range(0)));
    const importacao::Revisao r = importacao::revisar(*b.c, Conta, b.ler(arquivo).extratos.front());
    SqlSozinho sozinho(*b.c, r);
    std::vector<double> razao_cpu, razao_parede, cpu_caminho, cpu_sql;
    int par = 0;
    for (auto _ : state) {
        double cpu[2] = {}, parede[2] = {};
        for (int vez = 0; vez < 2; ++vez) {
            const int lado = (vez + par) % 2;  // 0 the import's road, 1 SQL alone
            if (lado == 1) {
                state.PauseTiming();
                sozinho.preparar();
                state.ResumeTiming();
            }
            const double cpu_antes = CpuMedido::agora();
            const auto inicio = std::chrono::steady_clock::now();
            std::int64_t lote = 0;
            if (lado == 0) {
                extrato::Resultado lido = b.ler(arquivo);
                lote = importacao::salvar(*b.c, importacao::revisar(*b.c, Conta, lido.extratos.front()));
            } else {
                lote = sozinho.gravar();
            }
            parede[lado] = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            cpu[lado] = CpuMedido::agora() - cpu_antes;
            state.PauseTiming();
            if (lote <= 0) state.SkipWithError("nothing saved");
            else if (lado == 0) importacao::desfazer(*b.c, lote);
            else sozinho.desfazer(lote);
            esperar_limpeza(*b.c);
            state.ResumeTiming();
        }
        ++par;
        razao_cpu.push_back(cpu[0] / cpu[1]);
        razao_parede.push_back(parede[0] / parede[1]);
        cpu_caminho.push_back(cpu[0] * 1000);
        cpu_sql.push_back(cpu[1] * 1000);
    }
    auto mediana = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    };
    state.counters["razao_cpu"] = mediana(razao_cpu);
    state.counters["razao_cpu_min"] = razao_cpu.empty() ? 0 : *std::min_element(razao_cpu.begin(), razao_cpu.end());
    state.counters["razao_cpu_max"] = razao_cpu.empty() ? 0 : *std::max_element(razao_cpu.begin(), razao_cpu.end());
    state.counters["razao_parede"] = mediana(razao_parede);
    state.counters["cpu_caminho_ms"] = mediana(cpu_caminho);
    state.counters["cpu_sql_ms"] = mediana(cpu_sql);
    bench_livros::contar_processadores(state);
}
// A pair of 1,000 lines is a tenth of a second, where a moment of the machine's other work
// weighs more: twenty-five pairs of them.
BENCHMARK(BM_CaminhoContraSql)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(25);
BENCHMARK(BM_CaminhoContraSql)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);
BENCHMARK(BM_CaminhoContraSql)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Where the road of 1,000 and 10,000 lines goes, after one road not counted: the reading, the review and
// the save apart (wall time, this program's and the server's processor time), and each kind of
// statement the review and the save send with its count and wall time as the program saw it.
// Printed after the run.
void BM_LerRevisarSalvarPorDeclaracao(benchmark::State& state) {
    Base& b = base();
    const int linhas = static_cast<int>(state.range(0));
    const std::string arquivo = b.arquivo(linhas);
    {
        extrato::Resultado lido = b.ler(arquivo);
        importacao::desfazer(*b.c, importacao::salvar(*b.c, importacao::revisar(*b.c, Conta, lido.extratos.front())));
        esperar_limpeza(*b.c);
    }
    Declaracoes declaracoes;
    declaracoes.largura = 170;  // the matching's and the pairing's reads part after 120
    struct Etapa {
        const char* nome;
        double parede = 0, cpu = 0, servidor = 0;
    };
    Etapa etapas[3] = {{"read"}, {"review"}, {"save"}};
    auto medir = [&](Etapa& e, auto&& f) {
        const double p0 = CpuMedido::agora();
        rusage eu{};
        ::getrusage(RUSAGE_SELF, &eu);
        const double c0 = static_cast<double>(eu.ru_utime.tv_sec + eu.ru_stime.tv_sec) +
                          static_cast<double>(eu.ru_utime.tv_usec + eu.ru_stime.tv_usec) / 1e6;
        const auto inicio = std::chrono::steady_clock::now();
        auto resultado = f();
        e.parede = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        ::getrusage(RUSAGE_SELF, &eu);
        e.cpu = static_cast<double>(eu.ru_utime.tv_sec + eu.ru_stime.tv_sec) +
                static_cast<double>(eu.ru_utime.tv_usec + eu.ru_stime.tv_usec) / 1e6 - c0;
        e.servidor = CpuMedido::agora() - p0 - e.cpu;
        return resultado;
    };
    for (auto _ : state) {
        declaracoes.por_tipo.clear();
        importacao::detalhe::AoExecutarSql = [&](const std::string& t, double s) { declaracoes.contar(t, s); };
        extrato::Resultado lido = medir(etapas[0], [&] { return b.ler(arquivo); });
        importacao::Revisao r = medir(etapas[1], [&] { return importacao::revisar(*b.c, Conta, lido.extratos.front()); });
        const std::int64_t lote = medir(etapas[2], [&] { return importacao::salvar(*b.c, r); });
        importacao::detalhe::AoExecutarSql = nullptr;
        state.PauseTiming();
        if (lote <= 0) state.SkipWithError("nothing saved");
        else importacao::desfazer(*b.c, lote);
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    for (const Etapa& e : etapas)
        std::printf("%-7s %8.1f ms wall, %7.1f ms program, %7.1f ms server\n", e.nome, e.parede * 1000, e.cpu * 1000,
                    e.servidor * 1000);
    std::printf("The last road of %d lines:\n", linhas);
    declaracoes.imprimir("its statements as the program saw them (of %.1f ms, %.1f ms)\n",
                         etapas[0].parede + etapas[1].parede + etapas[2].parede);
    // The same lines by SQL alone, once, the same way.
    {
        importacao::Revisao r = importacao::revisar(*b.c, Conta, b.ler(arquivo).extratos.front());
        SqlSozinho sozinho(*b.c, r);
        sozinho.preparar();
        Declaracoes sql;
        sql.largura = 110;
        sozinho.declaracoes = &sql;
        Etapa etapa{"sql"};
        const std::int64_t lote = medir(etapa, [&] { return sozinho.gravar(); });
        sozinho.declaracoes = nullptr;
        sozinho.desfazer(lote);
        esperar_limpeza(*b.c);
        std::printf("%-7s %8.1f ms wall, %7.1f ms program, %7.1f ms server\n", etapa.nome, etapa.parede * 1000,
                    etapa.cpu * 1000, etapa.servidor * 1000);
        sql.imprimir("SQL alone of the same lines: its statements (of %.1f ms, %.1f ms)\n", etapa.parede);
    }
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_LerRevisarSalvarPorDeclaracao)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The undo of such a batch, for the user who chose the wrong account (no aim of the issue).
void BM_Desfazer10000(benchmark::State& state) {
    Base& b = base();
    const extrato::Extrato e = b.extrato_de(10000);
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t lote = importacao::salvar(*b.c, importacao::revisar(*b.c, Conta, e));
        state.ResumeTiming();
        importacao::desfazer(*b.c, lote);
        state.PauseTiming();
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Desfazer10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Where the save's time goes, over one save of 10,000 lines after one not counted: each kind
// of statement the save sends, with its count and its wall time seen from the program (the
// round trip, the server's work and that of the triggers it fired), and each trigger's own
// time in the server, from the server's statement counters (performance_schema, which the
// other benchmarks run without: it costs a little on every statement). Printed after the run;
// the triggers' groups as counters.
void BM_SalvarPorDeclaracao(benchmark::State& state) {
    Base& b = base();
    const extrato::Extrato e = b.extrato_de(10000);
    b.c = nullptr;
    fintaro::ConexaoDb = nullptr;
    PrivateServer::shared().restart("performance_schema=ON\ninnodb_buffer_pool_load_at_startup=ON\n"
                                    "innodb_buffer_pool_dump_at_shutdown=ON");
    AjustarBufferPool(PrivateServer::shared().socket(), Banco);
    b.c = vb::Ref<ado::Connection>(new ado::Connection());
    b.c->CursorLocation = ado::adUseClient;
    b.c->CommandTimeout = 30;
    b.c->Open(b.cs);
    b.c->Execute("UPDATE performance_schema.setup_instruments SET ENABLED = 'YES', TIMED = 'YES' WHERE NAME LIKE "
                 "'statement/%'");
    // A save and its undo first: the books' pages read in again after the restart.
    importacao::desfazer(*b.c, importacao::salvar(*b.c, importacao::revisar(*b.c, Conta, e)));
    esperar_limpeza(*b.c);
    CpuMedido cpu;
    std::map<std::string, double> grupos;
    Declaracoes declaracoes;
    std::vector<std::string> gatilhos;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        importacao::Revisao r = importacao::revisar(*b.c, Conta, e);
        b.c->Execute("TRUNCATE TABLE performance_schema.events_statements_summary_by_program");
        declaracoes.por_tipo.clear();
        importacao::detalhe::AoExecutarSql = [&](const std::string& texto, double s) { declaracoes.contar(texto, s); };
        state.ResumeTiming();
        const auto inicio = std::chrono::steady_clock::now();
        cpu.iniciar();
        const std::int64_t lote = importacao::salvar(*b.c, r);
        cpu.parar();
        total = std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
        state.PauseTiming();
        importacao::detalhe::AoExecutarSql = nullptr;
        gatilhos.clear();
        // Picoseconds to milliseconds.
        for (auto rs = b.c->Execute("SELECT OBJECT_NAME, COUNT_STAR, SUM_TIMER_WAIT / 1e9 FROM "
                                    "performance_schema.events_statements_summary_by_program WHERE OBJECT_SCHEMA = '" +
                                    std::string(Banco) + "' AND OBJECT_TYPE = 'TRIGGER' AND COUNT_STAR > 0 ORDER BY "
                                    "SUM_TIMER_WAIT DESC");
             !rs->EOF_(); rs->MoveNext()) {
            const std::string nome = rs->Fields(0).Value().to_string();
            const double ms = rs->Fields(2).Value().to_double();
            char l[200];
            std::snprintf(l, sizeof l, "%8.1f ms %6.0f x  %s", ms, rs->Fields(1).Value().to_double(), nome.c_str());
            gatilhos.push_back(l);
            grupos[nome.find("orcamento") != std::string::npos ? "ms_gatilhos_orcamento"
                   : nome.find("alteracao") != std::string::npos ? "ms_gatilhos_alteracoes"
                                                                 : "ms_gatilhos_saldos"] += ms;
        }
        if (lote <= 0) state.SkipWithError("nothing saved");
        else importacao::desfazer(*b.c, lote);
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    cpu.contar(state);
    const double n = state.iterations() > 0 ? static_cast<double>(state.iterations()) : 1;
    for (const auto& [nome, ms] : grupos) state.counters[nome] = ms / n;
    declaracoes.imprimir("The last save, %.1f ms: its statements as the program saw them (%.1f ms; the rest is the "
                         "program's own work and the commit)\n",
                         total);
    std::printf("its triggers' time in the server:\n");
    for (const std::string& l : gatilhos) std::printf("  %s\n", l.c_str());
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_SalvarPorDeclaracao)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Each run's wall time per iteration, by name, for the ratios printed at the end: the peer's
// work is the server's, which the processor time of this program does not see.
class Relogios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) tempos[run.run_name.str()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> tempos;
};

}  // namespace

int main(int argc, char** argv) {
    // As the program's start does (vb::start_program).
    vb::tune_heap();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Relogios relogios;
    benchmark::RunSpecifiedBenchmarks(&relogios);
    benchmark::Shutdown();
    for (const char* n : {"1000", "10000", "100000"}) {
        const auto a = relogios.tempos.find(std::string("BM_LerRevisarSalvar/") + n + "/iterations:5/real_time");
        const auto b = relogios.tempos.find(std::string("BM_SqlDasMesmasLinhas/") + n + "/iterations:5/real_time");
        if (a != relogios.tempos.end() && b != relogios.tempos.end() && b->second > 0)
            std::printf("read + review + save of %s lines / SQL alone (wall): %.2fx (aim <= 1.3x)\n", n, a->second / b->second);
    }
    return 0;
}

// The statement import's data work on a user's large books (bench/livros_testing.h: 500,000
// entries, 1,250,000 instalment rows): the review of a statement of 10,000 lines of one
// account (its keys looked up, the account's open rows and the other accounts' imported lines
// within reach matched, the rules applied), aim 1 s on one core; and the save of those lines as
// one batch in one transaction, aim 2 s. No peer does this: absolute aims. The statement is a
// year of one checking account, 10,000 lines read by the statement reader from an OFX file,
// a hundred of them paying open rows of the books; the save is undone after each run (not
// timed, nor the server's clearing of what the undo deleted), so every run saves into the
// same books.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/livros_testing.h"
#include "fintaro/extrato/extrato.h"
#include "fintaro/importacao/importacao.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace {

using namespace fintaro;

// A checking account of the books with entries all year and instalments left open.
constexpr int Conta = 5;
constexpr int Linhas = 10000;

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

std::string trn(int a, int m, int d, long long centavos, const std::string& fitid, const std::string& memo) {
    char b[320];
    std::snprintf(b, sizeof b,
                  "<STMTTRN>\r\n<TRNTYPE>%s\r\n<DTPOSTED>%04d%02d%02d120000[-3:BRT]\r\n<TRNAMT>%s%lld.%02lld\r\n"
                  "<FITID>%s\r\n<MEMO>%s\r\n</STMTTRN>\r\n",
                  centavos < 0 ? "DEBIT" : "CREDIT", a, m, d, centavos < 0 ? "-" : "", std::llabs(centavos) / 100,
                  std::llabs(centavos) % 100, fitid.c_str(), memo.c_str());
    return b;
}

struct Base {
    vb::Ref<ado::Connection> c;
    extrato::Extrato extrato;
    Base() {
        c = bench_livros::abrir("bench_importacao", 500000);
        c->Execute("INSERT INTO tbl_importacao_regras (C_TEXTO, C_COMECA_COM, C_CODCON, C_CODCAT) SELECT "
                   "CONCAT('Loja ', seq), seq % 2, 1 + seq % 200, 1 + seq % 30 FROM seq_1_to_60");
        std::vector<std::string> t;
        // A hundred lines paying open rows of the account in 2024, two days after their date.
        auto rs = c->Execute("SELECT YEAR(d.C_DATA + INTERVAL 2 DAY), MONTH(d.C_DATA + INTERVAL 2 DAY), "
                             "DAY(d.C_DATA + INTERVAL 2 DAY), CAST(d.C_VALOR * 100 AS SIGNED), f.C_TIPO FROM "
                             "tbl_financeiro_comp d JOIN tbl_financeiro f ON f.C_CODFIN = d.C_CODFIN WHERE "
                             "d.C_CONCLUIDO = 0 AND d.C_DATA BETWEEN '2024-01-01' AND '2024-12-25' AND f.C_CODCTA = 5 "
                             "AND f.C_TIPO IN (0, 1) ORDER BY d.C_CODFIN_COMP LIMIT 100");
        for (int i = 0; !rs->EOF_(); rs->MoveNext(), ++i) {
            const long long v = std::stoll(rs->Fields(3).Value().to_string());
            t.push_back(trn(rs->Fields(0).Value().to_int32(), rs->Fields(1).Value().to_int32(),
                            rs->Fields(2).Value().to_int32(), rs->Fields(4).Value().to_int32() == 0 ? v : -v,
                            "PG" + std::to_string(i), "Pagamento boleto " + std::to_string(i)));
        }
        for (int i = static_cast<int>(t.size()); i < Linhas; ++i) {
            const int dia_do_ano = i * 365 / Linhas;
            int a = 0, m = 0, d = 0;
            vb::civil_from_days(vb::days_from_civil(2024, 1, 1) + dia_do_ano, a, m, d);
            const long long v = (i % 7 == 0 ? 1 : -1) * (101 + (i * 7919LL) % 250000);
            const std::string memo = i % 5 == 0 ? "Pix enviado - Pessoa " + std::to_string(i % 300)
                                                : (i % 3 == 0 ? "Loja " + std::to_string(i % 80) + " compra"
                                                              : "Compra cartao debito " + std::to_string(i));
            t.push_back(trn(a, m, d, v, "2024" + std::to_string(100000 + i), memo));
        }
        extrato::Resultado r = extrato::ler(ofx_de(t));
        if (r.erro || r.extratos.size() != 1) std::abort();
        extrato = r.extratos.front();
        // The account's rows as the main window leaves them, read once.
        importacao::revisar(*c, Conta, extrato);
    }
};

// The rows an undo deleted are cleared from the indexes by the server in the background
// afterwards; on one processor that work would land inside the next timed save, which a
// person's save (not right after undoing ten thousand lines) does not meet. Waited for while
// the clock is stopped.
void esperar_limpeza(ado::Connection& c) { c.Execute("SET GLOBAL innodb_max_purge_lag_wait = 0"); }

Base& base() {
    static Base b;
    return b;
}

void BM_RevisarExtrato10000LinhasEm500000Lancamentos(benchmark::State& state) {
    Base& b = base();
    bench_livros::TempoCpu cpu;
    std::size_t pagamentos = 0;
    for (auto _ : state) {
        importacao::Revisao r = importacao::revisar(*b.c, Conta, b.extrato);
        pagamentos = 0;
        for (const auto& l : r.linhas) pagamentos += l.acao == importacao::Acao::Pagamento;
        benchmark::DoNotOptimize(r);
    }
    cpu.contar(state);
    state.counters["linhas"] = static_cast<double>(b.extrato.lancamentos.size());
    state.counters["pagamentos"] = static_cast<double>(pagamentos);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_RevisarExtrato10000LinhasEm500000Lancamentos)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SalvarExtrato10000LinhasEm500000Lancamentos(benchmark::State& state) {
    Base& b = base();
    bench_livros::TempoCpu cpu;
    for (auto _ : state) {
        state.PauseTiming();
        importacao::Revisao r = importacao::revisar(*b.c, Conta, b.extrato);
        state.ResumeTiming();
        const std::int64_t lote = importacao::salvar(*b.c, r);
        state.PauseTiming();
        if (lote <= 0) state.SkipWithError("nothing saved");
        else importacao::desfazer(*b.c, lote);
        esperar_limpeza(*b.c);
        state.ResumeTiming();
    }
    cpu.contar(state);
    bench_livros::contar_processadores(state);
}
BENCHMARK(BM_SalvarExtrato10000LinhasEm500000Lancamentos)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The undo of such a batch, for the user who chose the wrong account (no aim of the issue).
void BM_DesfazerExtrato10000Linhas(benchmark::State& state) {
    Base& b = base();
    for (auto _ : state) {
        state.PauseTiming();
        const std::int64_t lote = importacao::salvar(*b.c, importacao::revisar(*b.c, Conta, b.extrato));
        state.ResumeTiming();
        importacao::desfazer(*b.c, lote);
    }
}
BENCHMARK(BM_DesfazerExtrato10000Linhas)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

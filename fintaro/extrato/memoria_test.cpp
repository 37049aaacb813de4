// What reading a statement costs and how it is driven from another thread: memory within
// twice the file's size whatever its shape (a file of separators, a line of megabytes behind a
// bank's header, a long statement), the progress told as it goes and a cancel honoured.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "platform/base/allocation_probe_testing.h"
#include "platform/base/test_folder_testing.h"

namespace fintaro::extrato {
namespace {

// An OFX of `linhas` lines as a bank writes it (accents in Windows-1252, a UUID-like FITID).
std::string ofx_longo(int linhas) {
    std::string t =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nCHARSET:1252\r\n\r\n<OFX>\r\n<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n"
        "<STMTRS>\r\n<CURDEF>BRL\r\n<BANKACCTFROM>\r\n<BANKID>001\r\n<BRANCHID>1234\r\n<ACCTID>12345-6\r\n"
        "</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n<DTSTART>20250101\r\n<DTEND>20251231\r\n";
    char b[400];
    for (int n = 0; n < linhas; ++n) {
        std::snprintf(b, sizeof b,
                      "<STMTTRN>\r\n<TRNTYPE>DEBIT\r\n<DTPOSTED>2025%02d%02d120000[-3:BRT]\r\n<TRNAMT>-%d.%02d\r\n"
                      "<FITID>%08x-4b1c-9d2e-%012d\r\n<MEMO>Compra cart\xE3o d\xE9" "bito - PADARIA %d\r\n</STMTTRN>\r\n",
                      n / 28 % 12 + 1, n % 28 + 1, 10 + n % 500, n % 100, n, n, n % 97);
        t += b;
    }
    return t + "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>10.00\r\n<DTASOF>20251231\r\n</LEDGERBAL>\r\n</STMTRS>\r\n"
               "</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
}

// A Nubank account CSV of `linhas` lines.
std::string nubank_longo(int linhas) {
    std::string t = "Data,Valor,Identificador,Descrição\n";
    char b[200];
    for (int n = 0; n < linhas; ++n) {
        std::snprintf(b, sizeof b, "%02d/%02d/2025,-%d.%02d,%08x-4b1c-9d2e-a3f4-%012d,Compra no débito - Mercado %d\n",
                      n % 28 + 1, n / 28 % 12 + 1, 1 + n % 900, n % 100, n, n, n % 89);
        t += b;
    }
    return t;
}

// A folder of the test's own, removed at its end.
struct Pasta {
    std::filesystem::path p = vb::testing::test_folder("extrato");
    Pasta() { std::filesystem::create_directories(p); }
    ~Pasta() {
        std::error_code ec;
        std::filesystem::remove_all(p, ec);
    }
    std::filesystem::path path() const { return p; }
};

struct Forma {
    const char* nome;
    std::string bytes;
    bool lido;  // read (else refused)
};

std::vector<Forma> formas() {
    std::vector<Forma> f;
    f.push_back({"4 MiB of \";\"", std::string(4 << 20, ';'), false});
    f.push_back({"4 MiB of line breaks", std::string(4 << 20, '\n'), false});
    f.push_back({"60 MiB of one line behind a Nubank header",
                 "Data,Valor,Identificador,Descrição\n" + std::string(60 << 20, 'x'), false});
    f.push_back({"60 MiB of commas behind a Nubank header",
                 "Data,Valor,Identificador,Descrição\n" + std::string(60 << 20, ','), false});
    f.push_back({"60 MiB of one OFX value", ofx_longo(1).insert(200, "<MEMO>" + std::string(60 << 20, 'x')), false});
    f.push_back({"an OFX of 40,000 lines", ofx_longo(40000), true});
    f.push_back({"a Nubank CSV of 60,000 lines", nubank_longo(60000), true});
    return f;
}

// What the lines read hold themselves: each line and the texts it keeps (its description,
// document and keys), which a statement of short lines makes larger than its file.
std::size_t guardado(const Resultado& r) {
    const auto texto = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    std::size_t n = 0;
    for (const Extrato& e : r.extratos) {
        n += e.lancamentos.capacity() * sizeof(Lancamento);
        for (const Lancamento& l : e.lancamentos)
            n += texto(l.descricao) + texto(l.documento) + texto(l.chave) + texto(l.chave_anterior);
    }
    return n;
}

// Besides the lines it gives, reading holds the file once and little else: a file of any
// shape or size that is no statement costs about its size; a long statement its size and its
// lines. The figures are printed for the performance notes.
TEST(Memoria, WithinTwiceTheFilesSizeWhateverItsShape) {
    Pasta pasta;
    for (const Forma& f : formas()) {
        const auto caminho = pasta.path() / "extrato";
        std::ofstream(caminho, std::ios::binary) << f.bytes;
        std::size_t pico = 0;
        Resultado r;
        {
            vb::testing::AllocationProbe sonda(std::size_t(1) << 30);
            r = ler_arquivo(caminho.string());
            pico = sonda.peak();
        }
        EXPECT_EQ(!r.erro, f.lido) << f.nome << (r.erro ? ": " + r.erro->motivo : "");
        const std::size_t linhas = guardado(r);
        EXPECT_LE(pico, 2 * f.bytes.size() + linhas) << f.nome;
        std::printf("%-46s %9zu bytes  peak %10zu (%.2fx; the lines read hold %zu)\n", f.nome, f.bytes.size(), pico,
                    static_cast<double>(pico) / f.bytes.size(), linhas);
    }
}

// A worker thread's reading: its progress goes forward to the whole, and a cancel stops it
// with the result saying so.
TEST(Memoria, ProgressIsToldAndACancelStopsTheReading) {
    Pasta pasta;
    const auto caminho = pasta.path() / "longo.ofx";
    std::ofstream(caminho, std::ios::binary) << ofx_longo(30000);
    const auto tamanho = std::filesystem::file_size(caminho);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> avisos;
    Opcoes o;
    o.progresso = [&](std::uint64_t feito, std::uint64_t total) { avisos.emplace_back(feito, total); };
    const Resultado r = ler_arquivo(caminho.string(), o);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    ASSERT_GE(avisos.size(), 4u);
    for (std::size_t i = 1; i < avisos.size(); ++i) {
        EXPECT_GE(avisos[i].first, avisos[i - 1].first);
        EXPECT_EQ(avisos[i].second, 2 * tamanho);
    }
    EXPECT_EQ(avisos.back().first, 2 * tamanho);

    for (int quando : {1, 3}) {  // while the file is read from the disk, and while its lines are
        std::atomic<bool> parar{false};
        int chamadas = 0;
        Opcoes c;
        c.cancelar = &parar;
        c.progresso = [&](std::uint64_t, std::uint64_t) {
            if (++chamadas == quando) parar = true;
        };
        const Resultado x = ler_arquivo(caminho.string(), c);
        EXPECT_TRUE(x.cancelado) << quando;
        ASSERT_TRUE(x.erro);
        EXPECT_EQ(x.erro->motivo, "A leitura do arquivo foi cancelada.");
        EXPECT_TRUE(x.extratos.empty());
    }
}

}  // namespace
}  // namespace fintaro::extrato

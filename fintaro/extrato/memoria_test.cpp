// What reading a statement costs and how it is driven from another thread: memory within
// twice the file's size whatever its shape (a file of separators, a line of megabytes behind a
// bank's header, a long statement), the progress told as it goes and a cancel honoured.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/extrato/listagem.h"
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
    // The peak, the lines given included, within twice the file: all but a statement of lines
    // shorter than what a line read keeps (64 bytes and its texts; a Nubank line of 87 bytes
    // gives about 135).
    bool duas_vezes = true;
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

// What the lines read hold themselves: each line, and the blocks its texts lie in (its
// description and document; its keys are made when asked), each block once.
std::size_t guardado(const Resultado& r) {
    std::set<const void*> blocos;
    std::size_t n = 0;
    const auto texto = [&](const Texto& t) {
        if (t.bloco() && blocos.insert(t.bloco()).second) n += t.tamanho_do_bloco();
    };
    for (const Extrato& e : r.extratos) {
        n += e.lancamentos.capacity() * sizeof(Lancamento);
        for (const Lancamento& l : e.lancamentos) {
            texto(l.descricao);
            texto(l.documento);
        }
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
        if (f.duas_vezes) {
            EXPECT_LE(pico, 2 * f.bytes.size()) << f.nome;
        }
        std::printf("%-46s %9zu bytes  peak %10zu (%.2fx; the lines read hold %zu)\n", f.nome, f.bytes.size(), pico,
                    static_cast<double>(pico) / f.bytes.size(), linhas);
    }
}

// fintaro-extrato ler as a person runs it on a long statement: the file read and its listing
// written out, within twice the file's size all along (the listing is never held whole beside
// the lines), and the listing written is the one the tests compare.
TEST(Memoria, TheToolsListingWithinTwiceTheFilesSize) {
    Pasta pasta;
    const std::pair<const char*, std::string> casos[] = {{"a Nubank CSV of 60,000 lines", nubank_longo(60000)},
                                                         {"an OFX of 40,000 lines", ofx_longo(40000)}};
    for (const auto& [nome, bytes] : casos) {
        const auto caminho = pasta.path() / "extrato";
        std::ofstream(caminho, std::ios::binary | std::ios::trunc) << bytes;
        const auto saida = pasta.path() / "listagem";
        std::FILE* f = std::fopen(saida.c_str(), "wb");
        ASSERT_TRUE(f);
        std::size_t pico = 0;
        bool escrito = false;
        {
            vb::testing::AllocationProbe sonda(std::size_t(1) << 30);
            const Resultado r = ler_arquivo(caminho.string());
            escrito = !r.erro && escrever_listagem(r, f);
            pico = sonda.peak();
        }
        std::fclose(f);
        EXPECT_TRUE(escrito) << nome;
        EXPECT_LE(pico, 2 * bytes.size()) << nome;
        std::printf("%-46s %9zu bytes  peak with its listing %10zu (%.2fx)\n", nome, bytes.size(), pico,
                    static_cast<double>(pico) / bytes.size());
        std::ifstream lido(saida, std::ios::binary);
        const std::string escrita{std::istreambuf_iterator<char>(lido), std::istreambuf_iterator<char>()};
        EXPECT_EQ(escrita, listagem(ler_arquivo(caminho.string()))) << nome;
    }
}

// Where the k-th `marca` of the text begins.
std::size_t nth(const std::string& t, const std::string& marca, int k) {
    std::size_t p = 0;
    for (int i = 0; i <= k; ++i) p = t.find(marca, i ? p + 1 : 0);
    return p;
}

std::string trocado(std::string t, const std::string& de, const std::string& para) {
    for (std::size_t p = t.find(de); p != std::string::npos; p = t.find(de, p + para.size())) t.replace(p, de.size(), para);
    return t;
}

// The same reading from the disk (b) as from memory (a): the refusal and its line, or the
// lines and their line numbers.
void mesma_leitura(const Resultado& a, const Resultado& b, const std::string& nome) {
    ASSERT_EQ(a.erro.has_value(), b.erro.has_value()) << nome;
    EXPECT_EQ(b.precisa_mapeamento, a.precisa_mapeamento) << nome;
    EXPECT_EQ(b.formato, a.formato) << nome;
    if (a.erro) {
        EXPECT_EQ(b.erro->motivo, a.erro->motivo) << nome;
        EXPECT_EQ(b.erro->linha, a.erro->linha) << nome;
        return;
    }
    EXPECT_EQ(listagem(b), listagem(a)) << nome;
    ASSERT_EQ(b.extratos[0].lancamentos.size(), a.extratos[0].lancamentos.size()) << nome;
    for (std::size_t i = 0; i < a.extratos[0].lancamentos.size(); ++i)
        ASSERT_EQ(b.extratos[0].lancamentos[i].linha, a.extratos[0].lancamentos[i].linha) << nome << " " << i;
}

// A file read from the disk through the window over it gives what its text gives in memory:
// the lines, their line numbers, the reason of a refusal and its line, whatever crosses the
// window's edges (CR LF cut between two reads, a value, a CDATA, a comment or text passed over
// longer than the window, a zero byte or a fault far into the file).
TEST(Memoria, AnOfxReadThroughTheWindowGivesWhatItsTextGives) {
    const std::string base = ofx_longo(3000);
    const auto inserido = [&](const std::string& marca, int k, const std::string& texto) {
        std::string t = base;
        return t.insert(nth(t, marca, k), texto);
    };
    const std::vector<std::pair<const char*, std::string>> casos = {
        {"CR LF", base},
        {"lone CR", trocado(base, "\r\n", "\r")},
        {"lone LF", trocado(base, "\r\n", "\n")},
        {"a byte-order mark", "\xEF\xBB\xBF" + base},
        {"300 KB of blanks inside a description: over the bound", inserido("PADARIA", 1500, std::string(300000, ' ') + "\r\n x")},
        {"300 KB of blanks before and after a description",
         inserido("</STMTTRN>", 1000, "<NAME>" + std::string(300000, '\n') + "Loja" + std::string(300000, ' '))},
        {"a comment of 300 KB", inserido("<STMTTRN>", 2000, "<!-- " + std::string(300000, '-') + " -->\r\n")},
        {"1 MB of text in a tag passed over", inserido("<STMTTRN>", 2500, "<XYZ>" + std::string(1 << 20, 'y'))},
        {"a CDATA and a reference", inserido("</STMTTRN>", 2999, "<NAME>A &amp; <![CDATA[<b> & c]]> d")},
        {"a CDATA of 300 KB passed over", inserido("<STMTTRN>", 10, "<![CDATA[" + std::string(300000, ']') + "]]>")},
        {"a value over 16 KiB far down", inserido("PADARIA", 2800, std::string(20000, 'x'))},
        {"a CDATA over 16 KiB", inserido("PADARIA", 2800, "<![CDATA[" + std::string(20000, 'x') + "]]>")},
        {"a CDATA without its end far down", inserido("PADARIA", 2800, "<![CDATA[ab")},
        {"an amount wrong far down", [&] {
             std::string t = base;
             return t.insert(nth(t, "<TRNAMT>", 2900) + 8, "1,2.3");
         }()},
        {"a zero byte far down", inserido("PADARIA", 2700, std::string("\0", 1))},
        {"cut short", base.substr(0, base.size() - 200)},
    };
    Pasta pasta;
    Opcoes o;
    o.hoje = vb::Date{static_cast<double>(vb::days_from_civil(2025, 12, 31))};
    for (const auto& [nome, texto] : casos) {
        const auto caminho = pasta.path() / "extrato.ofx";
        std::ofstream(caminho, std::ios::binary) << texto;
        const Resultado a = ler(texto, o), b = ler_arquivo(caminho.string(), o);
        // The faults are all past the first 256 KiB, and refuse the file.
        const std::string n = nome;
        const bool falha = n.find("over 16") != n.npos || n.find("over the bound") != n.npos || n.find("far down") != n.npos || n == "cut short";
        EXPECT_EQ(a.erro.has_value(), falha) << nome << (a.erro ? ": " + a.erro->motivo : "");
        mesma_leitura(a, b, nome);
    }
}

// A tag longer than any bank writes (an unknown one, its attributes running on) is refused or
// taken for what it is, never for where the window over the file happens to end: blanks before
// it of every length around the window's size and its blocks', tags around the bound and the
// window, read from the disk and from memory, give one answer.
TEST(Memoria, ALongTagGetsOneAnswerWhateverTheBlanksBeforeIt) {
    const std::string base = ofx_longo(40);
    const std::size_t onde = base.find("<BANKTRANLIST>");
    Pasta pasta;
    Opcoes o;
    o.hoje = vb::Date{static_cast<double>(vb::days_from_civil(2025, 12, 31))};
    for (const std::size_t marca : {std::size_t{16000}, std::size_t{16384}, std::size_t{20000}, std::size_t{98000},
                                    std::size_t{100000}, std::size_t{110000}, std::size_t{140000}, std::size_t{170000}}) {
        for (const std::size_t brancos :
             {std::size_t{0}, std::size_t{1}, std::size_t{4000}, std::size_t{30000}, std::size_t{60000},
              std::size_t{65536 - 600}, std::size_t{65536}, std::size_t{70000}, std::size_t{98000}, std::size_t{100000},
              std::size_t{120000}, std::size_t{131072}, std::size_t{140000}, std::size_t{180000}}) {
            std::string texto = base;
            texto.insert(onde, std::string(brancos, ' ') + "<XYZ " + std::string(marca - 6, 'a') + ">\r\n");
            const auto caminho = pasta.path() / "extrato.ofx";
            std::ofstream(caminho, std::ios::binary | std::ios::trunc) << texto;
            const Resultado a = ler(texto, o), b = ler_arquivo(caminho.string(), o);
            const std::string nome = "a tag of " + std::to_string(marca) + " bytes after " + std::to_string(brancos) + " blanks";
            mesma_leitura(a, b, nome);
            // Within the bound the tag is passed over like any other; past it the file is refused.
            EXPECT_EQ(a.erro.has_value(), marca > MaximoBytesLinha) << nome << (a.erro ? ": " + a.erro->motivo : "");
            if (a.erro) {
                EXPECT_NE(a.erro->motivo.find("marca com mais de 16384 bytes"), std::string::npos) << a.erro->motivo;
            }
        }
    }
}

// The same for a CSV: its records, quoted line breaks and faults past the first windows, the
// header looked for and a mapping's layout checked on windows of their own.
TEST(Memoria, ACsvReadThroughTheWindowGivesWhatItsTextGives) {
    const std::string base = nubank_longo(6000);
    const auto inserido = [&](const std::string& marca, int k, const std::string& texto) {
        std::string t = base;
        return t.insert(nth(t, marca, k), texto);
    };
    // A layout of no bank: title lines, a blank one, then its header, read through a mapping.
    std::string proprio = "Extrato da conta\r\nPeriodo: 2025\r\n\r\nData;Historico;Valor\r\n";
    for (int n = 0; n < 8000; ++n)
        proprio += std::to_string(n % 28 + 1) + "/0" + std::to_string(n % 9 + 1) + "/2025;\"Pix \"\"" +
                   std::to_string(n) + "\"\"\";-" + std::to_string(n % 700) + ",5" + std::to_string(n % 10) + "\r\n";
    Mapeamento m;
    m.coluna_data = 0, m.coluna_descricao = 1, m.coluna_valor = 2, m.linhas_a_pular = 4, m.separador = ';';
    m.cabecalho = "data;historico;valor";
    Mapeamento outro = m;
    outro.cabecalho = "data;descricao;valor";
    struct Caso {
        const char* nome;
        std::string texto;
        bool lido;
        const Mapeamento* mapeamento = nullptr;
    };
    const std::vector<Caso> casos = {
        {"LF", base, true},
        {"CR LF", trocado(base, "\n", "\r\n"), true},
        {"lone CR", trocado(base, "\n", "\r"), true},
        {"a byte-order mark", "\xEF\xBB\xBF" + base, true},
        {"a quoted line break far down", inserido("Mercado", 5000, "\"Loja\r\n de \"\"cima\"\"\",x"), false},
        {"a description quoted with line breaks far down",
         [&] {
             std::string t = base;
             const std::size_t p = nth(t, "Compra", 5000);
             return t.replace(p, t.find('\n', p) - p, "\"Compra\n\nem duas linhas, \"\"sim\"\"\"");
         }(),
         true},
        {"a line over 16 KiB far down", inserido("Mercado", 5500, std::string(20000, 'x')), false},
        {"101 columns far down", inserido("Mercado", 5500, std::string(101, ',')), false},
        {"a quote left open far down", inserido("Compra", 5999, "\""), false},
        {"a date wrong far down", inserido("/2025,", 5800, "5"), false},
        {"a file of no bank", trocado(base, "Data,Valor,Identificador,Descrição", "Dia,Quanto,Id,Texto"), false},
        {"a mapped layout with title lines", proprio, true, &m},
        {"a mapping of another layout", proprio, false, &outro},
    };
    Pasta pasta;
    for (const Caso& c : casos) {
        Opcoes o;
        o.hoje = vb::Date{static_cast<double>(vb::days_from_civil(2025, 12, 31))};
        o.mapeamento = c.mapeamento;
        const auto caminho = pasta.path() / "extrato.csv";
        std::ofstream(caminho, std::ios::binary) << c.texto;
        const Resultado a = ler(c.texto, o), b = ler_arquivo(caminho.string(), o);
        EXPECT_EQ(!a.erro, c.lido) << c.nome << (a.erro ? ": " + a.erro->motivo : "");
        mesma_leitura(a, b, c.nome);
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

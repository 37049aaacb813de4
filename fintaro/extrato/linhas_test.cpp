// The lines a reading hands back: their keys made from their fields when asked are the keys
// the readers always gave (the text key numbered among the account's equal ones), their texts
// shared among the lines and their copies, and a copy's key its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "fintaro/extrato/leitura.h"

namespace fintaro::extrato {
namespace {

struct Trn {
    const char* data;
    const char* valor;
    std::string fitid, memo;
};

// An OFX of several statements, each of an account ("001/1234/5" ...) and its lines.
std::string ofx(const std::vector<std::pair<std::string, std::vector<Trn>>>& extratos) {
    std::string t =
        "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\nCHARSET:1252\n\n<OFX>\n<BANKMSGSRSV1>\n";
    for (const auto& [conta, trns] : extratos) {
        t += "<STMTTRNRS><STMTRS><CURDEF>BRL\n<BANKACCTFROM><BANKID>001<BRANCHID>1234<ACCTID>" + conta +
             "</BANKACCTFROM>\n<BANKTRANLIST>\n";
        for (const Trn& x : trns)
            t += std::string("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>") + x.data + "<TRNAMT>" + x.valor +
                 (x.fitid.empty() ? "" : "<FITID>" + x.fitid) + "<MEMO>" + x.memo + "</STMTTRN>\n";
        t += "</BANKTRANLIST></STMTRS></STMTTRNRS>\n";
    }
    return t + "</BANKMSGSRSV1>\n</OFX>\n";
}

// The keys as the readers always made them: each line's text key (of its FITID, else of its
// date, amount and description), then "#" and its occurrence among the equal text keys of
// its account; the earlier key likewise among the earlier ones, where any line has one of
// its own, kept only where it differs.
std::vector<std::pair<std::string, std::string>> esperadas(const Resultado& r) {
    struct Uma {
        std::string chave, anterior;
    };
    std::map<std::string, std::vector<Uma*>> contas;
    std::vector<Uma> todas;
    std::size_t total = 0;
    for (const Extrato& e : r.extratos) total += e.lancamentos.size();
    todas.reserve(total);
    for (const Extrato& e : r.extratos) {
        for (const Lancamento& l : e.lancamentos) {
            Uma u;
            u.chave = l.documento.empty() ? detalhe::chave_linha(l.data, l.valor, l.descricao, &u.anterior)
                                          : detalhe::chave_fitid(l.documento, l.valor, &u.anterior);
            todas.push_back(u);
            contas[e.banco + "|" + e.agencia + "|" + e.conta].push_back(&todas.back());
        }
    }
    for (auto& [conta, us] : contas) {
        const bool outras = std::any_of(us.begin(), us.end(), [](const Uma* u) { return !u->anterior.empty(); });
        std::map<std::string, int> n, m;
        for (Uma* u : us) {
            const std::string base = u->chave, anterior = u->anterior.empty() ? base : u->anterior;
            u->chave = base + "#" + std::to_string(++n[base]);
            u->anterior = outras ? anterior + "#" + std::to_string(++m[anterior]) : std::string();
            if (u->anterior == u->chave) u->anterior.clear();
        }
    }
    std::vector<std::pair<std::string, std::string>> out;
    for (const Uma& u : todas) out.emplace_back(u.chave, u.anterior);
    return out;
}

std::vector<std::pair<std::string, std::string>> dadas(const Resultado& r) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const Extrato& e : r.extratos)
        for (const Lancamento& l : e.lancamentos) out.emplace_back(l.chave(), l.chave_anterior());
    return out;
}

// Statements whose lines repeat one another in every way a key can: the same line twice and
// three times, a FITID repeated with another amount, lines alike but for the date, the amount
// or a letter, FITIDs and descriptions over what earlier versions kept sharing their start
// (and one exactly that start), lines with and without FITID, and the same account in two
// statements of one file beside another account.
TEST(Linhas, KeysMadeWhenAskedAreTheKeysTheTextsGive) {
    const std::string f200(200, '7'), d160(160, 'p');
    const std::vector<Trn> a = {
        {"20250103", "-10.00", "A1", "Padaria"},
        {"20250103", "-10.00", "A1", "Padaria"},
        {"20250103", "-10.00", "A1", "Padaria outra"},
        {"20250103", "-12.00", "A1", "Padaria"},
        {"20250104", "-10.00", "", "Padaria"},
        {"20250104", "-10.00", "", "Padaria"},
        {"20250104", "-10.00", "", "padaria"},
        {"20250105", "-10.00", "", "Padaria"},
        {"20250104", "-10.01", "", "Padaria"},
        {"20250106", "-5.00", f200 + "x", "Longo"},
        {"20250106", "-5.00", f200 + "y", "Longo"},
        {"20250106", "-5.00", f200, "Do tamanho do corte"},
        {"20250106", "-5.00", f200 + "x", "Longo de novo"},
        {"20250107", "-5.00", "", d160 + " farmacia"},
        {"20250107", "-5.00", "", d160 + " padaria"},
        {"20250107", "-5.00", "", d160},
        {"20250107", "-5.00", "", d160 + " farmacia"},
        {"20250108", "1.00", "B|1.00", "Barra no FITID"},
        {"20250108", "1.00", "B", "Barra no FITID"},
    };
    const std::vector<Trn> b = {
        {"20250103", "-10.00", "A1", "Padaria"},
        {"20250104", "-10.00", "", "Padaria"},
        {"20250106", "-5.00", f200 + "y", "Longo"},
    };
    const std::vector<Trn> sem_longos = {
        {"20250103", "-10.00", "A1", "Padaria"},
        {"20250103", "-10.00", "A1", "Padaria"},
        {"20250104", "-10.00", "", "Padaria"},
        {"20250104", "-10.00", "", "Padaria"},
    };
    const std::vector<std::pair<const char*, std::string>> casos = {
        {"one statement", ofx({{"1", a}})},
        {"one account in two statements, another beside", ofx({{"1", a}, {"2", b}, {"1", b}})},
        {"no text over the cut", ofx({{"1", sem_longos}, {"1", sem_longos}})},
    };
    for (const auto& [nome, texto] : casos) {
        const Resultado r = ler(texto);
        ASSERT_FALSE(r.erro) << nome << ": " << r.erro->motivo;
        EXPECT_EQ(dadas(r), esperadas(r)) << nome;
    }
    // A Nubank CSV's lines by their identifier.
    const Resultado csv = ler(
        "Data,Valor,Identificador,Descrição\n03/01/2025,-10.00,id-1,Padaria\n03/01/2025,-10.00,id-1,Padaria\n"
        "04/01/2025,-10.00,id-2,Mercado\n");
    ASSERT_FALSE(csv.erro) << csv.erro->motivo;
    EXPECT_EQ(dadas(csv), esperadas(csv));
    EXPECT_EQ(csv.extratos[0].lancamentos[1].chave(), "Fid-1|-10.00#2");
}

// A copy keeps the key it had while its fields change (the review cuts a description, a test
// sets an amount), and the texts of a reading outlive its result, on another thread too.
// The texts written digit by digit or made clean without a new text when nothing is to change
// are the texts the plain ways give.
TEST(Linhas, DatesAmountsAndCleanTextsAsThePlainWaysGiveThem) {
    for (const char* s : {"", " ", "a", "a b", " a", "a ", "a  b", "a\tb", "\r\na b\n", "Compra no débito - Mercado 3",
                          "x\vy", "a \fb", "  "}) {
        std::string lugar = "velho";
        EXPECT_EQ(detalhe::limpo(s, lugar), detalhe::limpo(s)) << s;
    }
    for (const std::int64_t c : {0LL, 1LL, -1LL, 9LL, 10LL, -99LL, 100LL, 123456LL, -123456789LL, 90'000'000'000'000'000LL}) {
        std::string esperado = c < 0 ? "-" : "";
        const std::int64_t a = c < 0 ? -c : c;
        esperado += std::to_string(a / 100) + "." + std::to_string(a % 100 / 10) + std::to_string(a % 10);
        EXPECT_EQ(detalhe::texto_valor(detalhe::moeda(c)), esperado) << c;
    }
    for (const auto& [a, m, d] : {std::tuple{1900, 1, 1}, {2026, 3, 5}, {9999, 12, 31}, {2000, 2, 29}}) {
        char b[16];
        std::snprintf(b, sizeof b, "%04d-%02d-%02d", a, m, d);
        EXPECT_EQ(detalhe::texto_data(*detalhe::data(a, m, d)), b);
    }
}

TEST(Linhas, ACopyKeepsItsKeyAndTheTextsOutliveTheReading) {
    const std::string longa(300, 'd');
    std::vector<Lancamento> copias;
    {
        const Resultado r = ler(ofx({{"1", {{"20250103", "-10.00", "", longa}, {"20250103", "-10.00", "A1", "Padaria"}}}}));
        ASSERT_FALSE(r.erro) << r.erro->motivo;
        copias = r.extratos[0].lancamentos;
        std::vector<std::pair<std::string, std::string>> antes;
        for (const Lancamento& l : r.extratos[0].lancamentos) antes.emplace_back(l.chave(), l.chave_anterior());
        for (Lancamento& c : copias) {
            c.descricao = c.descricao.substr(0, 255);
            c.valor = vb::Currency::from_scaled(-99 * 10000);
            c.data = vb::Date{c.data.serial + 3};
        }
        for (std::size_t i = 0; i < copias.size(); ++i) {
            EXPECT_EQ(copias[i].chave(), antes[i].first) << i;
            EXPECT_EQ(copias[i].chave_anterior(), antes[i].second) << i;
        }
        EXPECT_FALSE(copias[0].chave_anterior().empty());
    }
    std::vector<Lancamento> la;
    std::thread([&] { la = std::move(copias); }).join();
    ASSERT_EQ(la.size(), 2u);
    EXPECT_EQ(la[0].descricao, longa.substr(0, 255));
    EXPECT_EQ(la[1].descricao, "Padaria");
    EXPECT_EQ(la[1].documento, "A1");
    EXPECT_EQ(la[1].chave(), "FA1|-10.00#1");
    // Set by code: a key and an earlier key each of their own, the other kept.
    la[1].definir_chave_anterior("FA|-10.00#1");
    EXPECT_EQ(la[1].chave(), "FA1|-10.00#1");
    la[1].definir_chave("outra#1");
    EXPECT_EQ(la[1].chave_anterior(), "FA|-10.00#1");
    Lancamento vazio;
    EXPECT_EQ(vazio.chave(), "");
    EXPECT_EQ(vazio.chave_anterior(), "");
}

// Texts of a reading lie in blocks it shares among its lines: a long statement's texts are a
// few blocks, not one allocation per text.
TEST(Linhas, AReadingsTextsShareAFewBlocks) {
    std::string t = "Data,Valor,Identificador,Descrição\n";
    for (int n = 0; n < 5000; ++n)
        t += "03/01/2025,-1.00,id-" + std::to_string(n) + ",Compra no débito - Mercado " + std::to_string(n) + "\n";
    const Resultado r = ler(t);
    ASSERT_FALSE(r.erro) << r.erro->motivo;
    std::set<const void*> blocos;
    for (const Lancamento& l : r.extratos[0].lancamentos) {
        blocos.insert(l.descricao.bloco());
        blocos.insert(l.documento.bloco());
    }
    EXPECT_LE(blocos.size(), 10u);
    EXPECT_EQ(r.extratos[0].lancamentos[4999].descricao, "Compra no débito - Mercado 4999");
    EXPECT_EQ(r.extratos[0].lancamentos[4999].documento, "id-4999");
}

}  // namespace
}  // namespace fintaro::extrato

namespace fintaro::extrato {
namespace {

// The line a window's byte is on, counted by hand: a CR ends a line, an LF too unless it ends a
// CR LF.
int linha_contada(std::string_view t, std::size_t pos) {
    int n = 1;
    for (std::size_t i = 0; i < pos; ++i)
        if (t[i] == '\r' || (t[i] == '\n' && (i == 0 || t[i - 1] != '\r'))) ++n;
    return n;
}

// The window passes runs of bytes above CR eight at a time: every break (CR, LF, CR LF, and
// bytes just above and below CR that are none) at every place of a run, asked from several
// places on, gives the line the bytes say.
TEST(Linhas, TheWindowCountsEveryBreakWhereverItFalls) {
    for (const std::string quebra : {"\r", "\n", "\r\n", "\n\r", "\x0E", "\x0C", "\t"}) {
        for (std::size_t onde = 0; onde < 24; ++onde) {
            std::string t(40, 'x');
            for (std::size_t i = 0; i < t.size(); ++i) t[i] = static_cast<char>('A' + i % 50);
            t.insert(onde, quebra);
            t.insert(onde + quebra.size() + 9, "\n");
            for (std::size_t passo : {1, 3, 8, 13, 64}) {
                detalhe::Janela j{std::string_view(t)};
                for (std::size_t pos = 0; pos <= t.size(); pos = std::min(t.size() + 1, pos + passo))
                    ASSERT_EQ(j.linha(pos), linha_contada(t, pos))
                        << "break " << static_cast<int>(quebra[0]) << " at " << onde << ", asked at " << pos;
            }
        }
    }
}

}  // namespace
}  // namespace fintaro::extrato

#pragma once
// A household's year of statements, synthetic, for the tests and the benchmark of the
// categories that learn: seven accounts written as seven banks write their lines (Nubank's
// account and card, Itaú, Banco do Brasil, Inter, Caixa, Bradesco, Santander), the same shops
// and people month after month with their dates, times, card endings, instalments, document
// numbers and city tails changing, a few shops and people only from some month on, and shops
// seen once. Each line knows its source: the shop or person, and the category the person gives
// it. The same year every time (no clock, no random device).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fintaro/extrato/extrato.h"
#include "platform/base/currency.h"
#include "platform/base/datetime.h"

namespace fintaro::importacao::testing {

enum class Banco { Nubank, NubankCartao, Itau, BB, Inter, Caixa, Bradesco, Santander };
inline constexpr int Contas = 8;  // one account per Banco, in that order

enum class Tipo { Cartao, Parcelado, PixEnviado, PixRecebido, Boleto, DebitoAutomatico, Salario, Tarifa, Saque };

// A shop or a person the lines come from.
struct Fonte {
    const char* nome;       // as the bank writes it ("POSTO SHELL", "MARIA APARECIDA SOUZA")
    const char* categoria;  // what the person gives it
    Tipo tipo;
    Banco banco;
    int por_mes;            // lines a month; 0: one line in the year, in month `de`
    int de = 1, ate = 12;   // the months it appears in
    std::int64_t centavos = 5000;  // about this much (varies up to +50 %)
    const char* cidade = nullptr;  // written after the shop by the banks that write one
};

// The person's categories, in this order (category code = index + 1 in the fixtures).
inline const std::vector<std::string>& categorias_do_ano() {
    static const std::vector<std::string> c{
        "Padaria",  "Mercado",   "Restaurantes", "Combustível", "Transporte",     "Farmácia",  "Saúde",
        "Moradia",  "Energia",   "Água",         "Telefone",    "Assinaturas",    "Diarista",  "Salário",
        "Aluguel recebido", "Tarifas", "Compras", "Lazer",     "Educação",       "Saques",    "Presentes",
        "Viagem",   "Reembolsos", "Pets",         "Vestuário"};
    return c;
}

inline const std::vector<Fonte>& fontes_do_ano() {
    using B = Banco;
    using T = Tipo;
    static const std::vector<Fonte> f{
        // Nubank's account: debit purchases, PIX, boletos, the salary.
        {"PADARIA PAO QUENTE", "Padaria", T::Cartao, B::Nubank, 20, 1, 12, 1850},
        {"SUPERMERCADO EXTRA", "Mercado", T::Cartao, B::Nubank, 6, 1, 12, 24000},
        {"MARIA APARECIDA SOUZA", "Diarista", T::PixEnviado, B::Nubank, 4, 1, 12, 18000},
        {"EMPRESA ALFA SERVICOS LTDA", "Salário", T::Salario, B::Nubank, 1, 1, 12, 750000},
        {"ENEL DISTRIBUICAO SAO PAULO", "Energia", T::Boleto, B::Nubank, 1, 1, 12, 21000},
        {"JOAO PEDRO ALMEIDA", "Aluguel recebido", T::PixRecebido, B::Nubank, 1, 1, 12, 150000},
        {"CARLA MENDES ROCHA", "Presentes", T::PixEnviado, B::Nubank, 0, 7, 7, 20000},
        {"ACADEMIA CORPO LIVRE", "Saúde", T::Cartao, B::Nubank, 1, 6, 12, 12000},
        // Nubank's card: the titles of its CSV, instalments as "Loja - Parcela 3/10".
        {"Uber *Trip", "Transporte", T::Cartao, B::NubankCartao, 14, 1, 12, 2300},
        {"Uber *Eats", "Restaurantes", T::Cartao, B::NubankCartao, 2, 1, 12, 4500},
        {"Ifood *Ifood", "Restaurantes", T::Cartao, B::NubankCartao, 10, 1, 12, 5800},
        {"Netflix.Com", "Assinaturas", T::Cartao, B::NubankCartao, 1, 1, 12, 5590},
        {"Spotify", "Assinaturas", T::Cartao, B::NubankCartao, 1, 1, 12, 2190},
        {"Amazon", "Compras", T::Parcelado, B::NubankCartao, 1, 1, 10, 15990},
        {"Mercadolivre*Loja", "Compras", T::Cartao, B::NubankCartao, 1, 1, 12, 8900},
        {"Pag*Petshopamigo", "Pets", T::Cartao, B::NubankCartao, 1, 1, 12, 9500},
        {"Livraria Cultura", "Educação", T::Cartao, B::NubankCartao, 0, 9, 9, 12000},
        {"Hotel Mar Azul", "Viagem", T::Cartao, B::NubankCartao, 0, 7, 7, 98000},
        {"Cinemark", "Lazer", T::Cartao, B::NubankCartao, 0, 5, 5, 6400},
        // Itaú: RSHOP purchases with the day glued on, names cut to a first name and an initial.
        {"POSTO SHELL", "Combustível", T::Cartao, B::Itau, 6, 1, 12, 22000},
        {"DROGASIL", "Farmácia", T::Cartao, B::Itau, 3, 1, 12, 6700},
        {"SABESP", "Água", T::DebitoAutomatico, B::Itau, 1, 1, 12, 9800},
        {"CONDOMINIO ED SOLAR", "Moradia", T::Boleto, B::Itau, 1, 1, 12, 68000},
        {"MAGAZINE LUIZA", "Compras", T::Parcelado, B::Itau, 1, 1, 8, 32990},
        {"RICARDO FERREIRA", "Reembolsos", T::PixRecebido, B::Itau, 1, 1, 12, 8000},
        {"TAR PACOTE ITAU", "Tarifas", T::Tarifa, B::Itau, 1, 1, 12, 4490},
        {"CHURRASCARIA GAUCHA", "Restaurantes", T::Cartao, B::Itau, 0, 10, 10, 23000},
        // Banco do Brasil: dates and times before the name, the payer's CPF digits.
        {"ASSAI ATACADISTA", "Mercado", T::Cartao, B::BB, 4, 1, 12, 41000},
        {"CLARO", "Telefone", T::Boleto, B::BB, 1, 1, 12, 12990},
        {"LUCAS OLIVEIRA PRADO", "Reembolsos", T::PixRecebido, B::BB, 1, 1, 12, 5000},
        {"ESCOLA PEQUENO SABER", "Educação", T::Boleto, B::BB, 1, 2, 12, 89000},
        {"Tar Pacote Serviços", "Tarifas", T::Tarifa, B::BB, 1, 1, 12, 3200},
        {"LOJA DE PRESENTES ENCANTO", "Presentes", T::Cartao, B::BB, 0, 12, 12, 15000},
        // Inter: the shop and its city in quotes, the PIX counterpart after "Cp :".
        {"RESTAURANTE SABOR CASEIRO", "Restaurantes", T::Cartao, B::Inter, 8, 1, 12, 3900, "SAO PAULO"},
        {"DROGARIA SAO PAULO", "Farmácia", T::Cartao, B::Inter, 1, 1, 12, 5400, "CAMPINAS"},
        {"PEDRO HENRIQUE LIMA", "Presentes", T::PixEnviado, B::Inter, 1, 1, 12, 5000},
        {"OTICA VISAO CLARA", "Saúde", T::Cartao, B::Inter, 0, 8, 8, 45000, "CURITIBA"},
        // Caixa: the PIX received without a name, withdrawals.
        {"PADARIA BEIRA MAR", "Padaria", T::Cartao, B::Caixa, 8, 1, 12, 1400},
        {"FERNANDA COSTA", "Diarista", T::PixEnviado, B::Caixa, 4, 1, 12, 15000},
        {"", "Receitas diversas", T::PixRecebido, B::Caixa, 1, 1, 12, 3000},
        {"SAQUE ATM 24H", "Saques", T::Saque, B::Caixa, 1, 1, 12, 20000},
        {"DEB TAR CESTA", "Tarifas", T::Tarifa, B::Caixa, 1, 1, 12, 2500},
        // Bradesco: card endings, the PIX counterpart after "DES:" or "REM:".
        {"PADARIA E CONFEITARIA TRIGO", "Padaria", T::Cartao, B::Bradesco, 10, 1, 12, 2100},
        {"VIVO FIXO", "Telefone", T::Boleto, B::Bradesco, 1, 1, 12, 9900},
        {"ANA BEATRIZ LIMA", "Presentes", T::PixEnviado, B::Bradesco, 1, 2, 12, 7000},
        {"TARIFA BANCARIA CESTA", "Tarifas", T::Tarifa, B::Bradesco, 1, 1, 12, 3800},
        {"PET SHOP BICHO FELIZ", "Pets", T::Cartao, B::Bradesco, 0, 6, 6, 18000},
        // Santander.
        {"POSTO IPIRANGA JARDINS", "Combustível", T::Cartao, B::Santander, 4, 1, 12, 19000},
        {"DROGA RAIA", "Farmácia", T::Cartao, B::Santander, 1, 1, 12, 4800},
        {"SEGURADORA PORTO", "Moradia", T::DebitoAutomatico, B::Santander, 1, 1, 12, 15000},
        {"EMPRESA BETA CONSULTORIA", "Salário", T::Salario, B::Santander, 1, 1, 12, 320000},
        {"BRUNO CARVALHO DIAS", "Reembolsos", T::PixRecebido, B::Santander, 0, 11, 11, 4000},
        {"RENNER", "Vestuário", T::Cartao, B::Santander, 0, 4, 4, 25900},
        {"ZARA", "Vestuário", T::Cartao, B::Santander, 0, 11, 11, 31900},
        {"MECANICA DO ZE", "Transporte", T::Cartao, B::Santander, 0, 9, 9, 54000},
        // More of the everyday: coffee, parking, greengrocer, the app rides, the news stand.
        {"CAFE DO PONTO", "Padaria", T::Cartao, B::Itau, 12, 1, 12, 900},
        {"ESTACIONAMENTO CENTRAL", "Transporte", T::Cartao, B::Santander, 8, 1, 12, 1500},
        {"HORTIFRUTI BOA SAFRA", "Mercado", T::Cartao, B::BB, 6, 1, 12, 6200},
        {"99App *99app", "Transporte", T::Cartao, B::NubankCartao, 10, 1, 12, 1900},
        {"BANCA DO ZE", "Lazer", T::Cartao, B::Bradesco, 4, 1, 12, 1200},
        {"Google *YouTube", "Assinaturas", T::Cartao, B::NubankCartao, 1, 1, 12, 2490},
        {"LANCHONETE ESQUINA", "Restaurantes", T::Cartao, B::Caixa, 6, 1, 12, 2200},
        {"FEIRA LIVRE BARRACA 12", "Mercado", T::Cartao, B::Inter, 4, 1, 12, 3500, "SAO PAULO"},
        // Shops seen once in the year (a trip, a gift, a repair), and a few met only later.
        {"Decathlon", "Lazer", T::Cartao, B::NubankCartao, 0, 4, 4, 19900},
        {"Leroy Merlin", "Moradia", T::Cartao, B::NubankCartao, 0, 5, 5, 34500},
        {"Kalunga", "Educação", T::Cartao, B::NubankCartao, 0, 6, 6, 7800},
        {"Madero Steak House", "Restaurantes", T::Cartao, B::NubankCartao, 0, 8, 8, 18900},
        {"Sorveteria Gelato", "Lazer", T::Cartao, B::NubankCartao, 0, 10, 10, 3600},
        {"FARMACIA POPULAR", "Farmácia", T::Cartao, B::Itau, 0, 7, 7, 2300},
        {"BAR DO ALEMAO", "Lazer", T::Cartao, B::BB, 0, 9, 9, 8700},
        {"PIZZARIA BELLA NAPOLI", "Restaurantes", T::Cartao, B::Inter, 0, 11, 11, 9800, "CURITIBA"},
        {"CHAVEIRO RAPIDO", "Moradia", T::Cartao, B::Caixa, 0, 5, 5, 6000},
        {"CINE ARTE", "Lazer", T::Cartao, B::Bradesco, 0, 12, 12, 4400},
        {"LAVANDERIA LIMPA BEM", "Moradia", T::Cartao, B::Santander, 0, 6, 6, 5500},
        {"VETERINARIA AMIGO FIEL", "Pets", T::Cartao, B::Santander, 2, 9, 12, 12000},
        {"CURSO DE INGLES SPEAK", "Educação", T::Boleto, B::BB, 1, 8, 12, 42000},
        {"CAMILA TORRES", "Presentes", T::PixEnviado, B::Nubank, 0, 12, 12, 10000},
    };
    return f;
}

struct LinhaDoAno {
    int mes = 0;
    int conta = 0;  // index of the Banco (0 .. Contas - 1)
    std::size_t fonte = 0;
    extrato::Lancamento lancamento;
};

namespace detalhe {

struct Sorteio {
    std::uint64_t s;
    unsigned operator()(unsigned n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<unsigned>((s >> 33) % n);
    }
};

inline std::string dd_mm(int d, int m) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d/%02d", d, m);
    return b;
}
inline std::string digitos(Sorteio& r, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>('0' + r(10));
    return s;
}
// Itaú's cut of a person's name: the first name and the initial of the last.
inline std::string curto(const std::string& nome) {
    const std::size_t a = nome.find(' '), b = nome.rfind(' ');
    return a == std::string::npos ? nome : nome.substr(0, a) + " " + nome.substr(b + 1, 1);
}
// The same few digits for a person every time (their CPF's, their bank's).
inline std::string fixos(const std::string& nome, int n) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : nome) h = (h ^ c) * 1099511628211ull;
    Sorteio r{h};
    return digitos(r, n);
}

// The line's description as the source's bank writes it on day d/m, the instalment i of n.
inline std::string descricao(const Fonte& f, int d, int m, int i, int n, Sorteio& r) {
    const std::string nome = f.nome, dia = dd_mm(d, m);
    const std::string hora = dd_mm(7 + static_cast<int>(r(14)), static_cast<int>(r(60))).replace(2, 1, ":");
    switch (f.banco) {
        case Banco::Nubank:
            switch (f.tipo) {
                case Tipo::PixEnviado:
                case Tipo::PixRecebido:
                    return std::string("Transferência ") + (f.tipo == Tipo::PixEnviado ? "enviada" : "recebida") +
                           " pelo Pix - " + nome + " - •••." + fixos(nome, 3) + "." + fixos(nome + "#", 3) +
                           "-•• - BCO BRADESCO S.A. (0237) Agência: " + fixos(nome + "a", 4) +
                           " Conta: " + fixos(nome + "c", 6) + "-" + fixos(nome + "d", 1);
                case Tipo::Salario:
                    return "Transferência Recebida - " + nome + " - 12.345.678/0001-90 - ITAÚ UNIBANCO S.A. (0341) "
                           "Agência: 1500 Conta: 22334-5";
                case Tipo::Boleto: return "Pagamento de boleto efetuado - " + nome;
                default: return (r(4) == 0 ? "Compra no débito via NuPay - " : "Compra no débito - ") + nome;
            }
        case Banco::NubankCartao:
            if (f.tipo == Tipo::Parcelado) return nome + " - Parcela " + std::to_string(i) + "/" + std::to_string(n);
            return nome;
        case Banco::Itau:
            switch (f.tipo) {
                case Tipo::PixEnviado:
                case Tipo::PixRecebido: return "PIX TRANSF " + curto(nome) + dia;
                case Tipo::DebitoAutomatico: return "DA  " + nome + " " + digitos(r, 8);
                case Tipo::Boleto: return "PAG BOLETO " + nome;
                case Tipo::Salario: return "SISPAG " + nome;
                case Tipo::Tarifa: return nome;
                case Tipo::Parcelado:
                    return nome + " " + dd_mm(i, n);  // the invoice's "03/10"
                default: return (r(3) == 0 ? "RSHOP-" : "COMPRA - RSHOP-") + nome + "-" + dia;
            }
        case Banco::BB:
            switch (f.tipo) {
                case Tipo::PixEnviado: return "Pix - Enviado - " + dia + " " + hora + " " + nome;
                case Tipo::PixRecebido: return "Pix - Recebido - " + dia + " " + hora + " " + fixos(nome, 11) + " " + nome;
                case Tipo::Boleto: return "Pagamento de Boleto - " + nome;
                case Tipo::Tarifa: return nome;
                default: return "Compra com Cartão - " + dia + " " + hora + " " + nome;
            }
        case Banco::Inter:
            switch (f.tipo) {
                case Tipo::PixEnviado: return "Pix enviado: \"Cp :" + fixos(nome, 8) + "-" + nome + "\"";
                case Tipo::PixRecebido: return "Pix recebido: \"Cp :" + fixos(nome, 8) + "-" + nome + "\"";
                case Tipo::Boleto: return "Pagamento efetuado: \"" + nome + "\"";
                default:
                    return "Compra no debito: \"No estabelecimento " + nome + " " +
                           (f.cidade ? std::string(f.cidade) : std::string("SAO PAULO")) + " BRA\"";
            }
        case Banco::Caixa:
            switch (f.tipo) {
                case Tipo::PixEnviado: return "ENVIO PIX " + nome;
                case Tipo::PixRecebido: return "PIX RECEBIDO";
                case Tipo::Saque:
                case Tipo::Tarifa: return nome;
                default: return "COMPRA ELO " + dia.substr(0, 2) + dia.substr(3, 2) + " " + nome;
            }
        case Banco::Bradesco:
            switch (f.tipo) {
                case Tipo::PixEnviado: return "TRANSFERENCIA PIX DES: " + nome + " " + dia;
                case Tipo::PixRecebido: return "TRANSFERENCIA PIX REM: " + nome + " " + dia;
                case Tipo::Boleto: return "PAGTO ELETRON COBRANCA " + nome;
                case Tipo::Tarifa: return nome;
                default:
                    // Two cards of the household, told apart by their ending.
                    return "COMPRA CARTAO DEB MC FINAL " + std::string(r(2) ? "4412" : "9031") + " - " + dia + " " + nome;
            }
        case Banco::Santander:
            switch (f.tipo) {
                case Tipo::PixEnviado: return "PIX ENVIADO " + nome;
                case Tipo::PixRecebido: return "PIX RECEBIDO " + nome;
                case Tipo::DebitoAutomatico: return "DEBITO AUTOMATICO " + nome;
                case Tipo::Salario: return "TED RECEBIDA 033 " + digitos(r, 4) + " " + nome;
                default: return "COMPRA CARTAO DEBITO MASTERCARD " + dia + " " + nome;
            }
    }
    return nome;
}

}  // namespace detalhe

// Every line of the year, month by month and account by account, each with a key of its own.
// Another `semente` gives the same shops on other days, with other amounts and numbers.
inline std::vector<LinhaDoAno> ano_de_extratos(int ano = 2025, std::uint64_t semente = 20250101) {
    std::vector<LinhaDoAno> out;
    detalhe::Sorteio r{semente};
    const auto& fs = fontes_do_ano();
    int numero = 0;
    for (int mes = 1; mes <= 12; ++mes) {
        const int dias = vb::days_from_civil(mes == 12 ? ano + 1 : ano, mes == 12 ? 1 : mes + 1, 1) -
                         vb::days_from_civil(ano, mes, 1);
        for (int conta = 0; conta < Contas; ++conta) {
            for (std::size_t k = 0; k < fs.size(); ++k) {
                const Fonte& f = fs[k];
                if (static_cast<int>(f.banco) != conta || mes < f.de || mes > f.ate) continue;
                const int vezes = f.por_mes ? f.por_mes : (mes == f.de ? 1 : 0);
                for (int v = 0; v < vezes; ++v) {
                    // Spread over the month, a day or two either side.
                    const int d = 1 + (v * dias / std::max(vezes, 1) + static_cast<int>(r(3))) % dias;
                    LinhaDoAno l;
                    l.mes = mes;
                    l.conta = conta;
                    l.fonte = k;
                    l.lancamento.data = vb::Date{static_cast<double>(vb::days_from_civil(ano, mes, d))};
                    const std::int64_t c = f.centavos + static_cast<std::int64_t>(r(static_cast<unsigned>(f.centavos / 2 + 1)));
                    const bool entra = f.tipo == Tipo::PixRecebido || f.tipo == Tipo::Salario;
                    l.lancamento.valor = vb::Currency::from_scaled((entra ? c : -c) * 100);
                    l.lancamento.descricao = detalhe::descricao(f, d, mes, mes - f.de + 1, f.ate - f.de + 1, r);
                    l.lancamento.definir_chave("ANO|" + std::to_string(semente) + "|" + std::to_string(conta) + "|" + std::to_string(++numero));
                    out.push_back(std::move(l));
                }
            }
        }
    }
    return out;
}

// The lines of one account in one month: one statement file.
inline extrato::Extrato extrato_do_mes(const std::vector<LinhaDoAno>& ano, int conta, int mes,
                                       std::vector<std::size_t>* indices = nullptr) {
    extrato::Extrato e;
    for (std::size_t i = 0; i < ano.size(); ++i) {
        if (ano[i].conta != conta || ano[i].mes != mes) continue;
        e.lancamentos.push_back(ano[i].lancamento);
        if (indices) indices->push_back(i);
    }
    return e;
}

}  // namespace fintaro::importacao::testing

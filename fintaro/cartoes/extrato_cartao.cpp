/*
 * Reads a card statement line's description as text alone: the instalment it ends with, the
 * issuer's own plan credits, and whether two descriptions share a shop. The instalment is scanned
 * backwards over the raw text, while credits and shops are judged on folded words. The credit
 * reading asks the instalment reading first and gives way to it, so one line is not taken for
 * both.
 */
#include "fintaro/cartoes/extrato_cartao.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "fintaro/extrato/leitura.h"

namespace fintaro::cartoes {

namespace {

bool digito(char c) { return c >= '0' && c <= '9'; }

// Cuts fim, given in lower case, off the end of s in whatever case it stands there, but only as a
// word of its own, after a blank or a hyphen: "Loja Azul - Parcela " gives "Loja Azul".
std::string_view sem_fim(std::string_view s, std::string_view fim) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '-' || s.back() == '(' || s.back() == ':')) s.remove_suffix(1);
    if (s.size() >= fim.size()) {
        std::string cauda;
        for (char c : s.substr(s.size() - fim.size())) cauda += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (cauda == fim && (s.size() == fim.size() || s[s.size() - fim.size() - 1] == ' ' ||
                             s[s.size() - fim.size() - 1] == '-')) {
            s.remove_suffix(fim.size());
            while (!s.empty() && (s.back() == ' ' || s.back() == '-')) s.remove_suffix(1);
        }
    }
    return s;
}

std::vector<std::string> palavras(std::string_view s) {
    std::vector<std::string> r;
    std::string atual;
    for (char c : extrato::detalhe::dobrado(s)) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            atual += c;
        } else if (!atual.empty()) {
            r.push_back(atual);
            atual.clear();
        }
    }
    if (!atual.empty()) r.push_back(atual);
    return r;
}

}  // namespace

std::optional<ParcelaDoExtrato> parcela_do_extrato(std::string_view d) {
    while (!d.empty() && (d.back() == ' ' || d.back() == ')')) d.remove_suffix(1);
    // "N" at the end, "/", "n" before it.
    std::size_t i = d.size();
    while (i > 0 && digito(d[i - 1])) --i;
    const std::string_view total = d.substr(i);
    if (total.empty() || total.size() > 2) return std::nullopt;
    std::size_t j = i;
    while (j > 0 && d[j - 1] == ' ') --j;
    if (j == 0 || d[j - 1] != '/') return std::nullopt;
    --j;
    while (j > 0 && d[j - 1] == ' ') --j;
    std::size_t k = j;
    while (k > 0 && digito(d[k - 1])) --k;
    const std::string_view numero = d.substr(k, j - k);
    if (numero.empty() || numero.size() > 2) return std::nullopt;
    // A date ("05/03") or a code ("AB12/3") is no instalment: the number stands alone.
    if (k > 0 && d[k - 1] != ' ' && d[k - 1] != '-' && d[k - 1] != '(') return std::nullopt;
    ParcelaDoExtrato p;
    // Each part has one or two digits by now, so std::stoi can neither throw nor overflow. The
    // range test then turns "05/03" away, as 5 is above 3.
    p.numero = std::stoi(std::string(numero));
    p.quantidade = std::stoi(std::string(total));
    if (p.numero < 1 || p.quantidade < 2 || p.numero > p.quantidade) return std::nullopt;
    std::string_view loja = d.substr(0, k);
    for (std::string_view fim : {"parcela", "parc.", "parc"}) loja = sem_fim(loja, fim);
    // An empty ending cuts no word but still trims the marks before it: "Loja: parc 2/3" is
    // "Loja:" after the loop and "Loja" here.
    loja = sem_fim(loja, "");
    p.loja = std::string(loja);
    return p;
}

CreditoDoEmissor credito_do_emissor(std::string_view descricao) {
    // Must come first: "Parcelamento de fatura - Parcela 2/6" has both words of a split and would
    // pass for its credit.
    if (parcela_do_extrato(descricao)) return CreditoDoEmissor::Nenhum;
    bool parcelamento = false, fatura = false, antecipacao = false, desconto = false;
    for (const std::string& w : palavras(descricao)) {
        // Whole words or the issuers' cuts of them ("PARCELAM", "ANTECIP", "DESC").
        parcelamento = parcelamento || w.starts_with("parcelam") || w == "parcelada" || w == "parcelado";
        fatura = fatura || w.starts_with("fat");
        antecipacao = antecipacao || w.starts_with("antecip");
        desconto = desconto || w.starts_with("desc");
    }
    // Early payment outranks the split when a discount is named or no split is. "Pagamento
    // antecipado de parcelas" is a Desconto, since "parcelas" does not start with "parcelam".
    if (antecipacao && (desconto || !parcelamento)) return CreditoDoEmissor::Desconto;
    if (parcelamento && fatura) return CreditoDoEmissor::Parcelamento;
    return CreditoDoEmissor::Nenhum;
}

bool mesma_loja(std::string_view a, std::string_view b) {
    const auto pa = palavras(a), pb = palavras(b);
    // A description without words matches nothing, not even another such, and front() below needs
    // at least one word.
    if (pa.empty() || pb.empty()) return false;
    const auto primeira_em = [](const std::vector<std::string>& curta, const std::vector<std::string>& longa) {
        return std::find(longa.begin(), longa.end(), curta.front()) != longa.end();
    };
    // Of two names of as many words either is the shorter, so that the order they are given in
    // never changes the answer.
    if (pa.size() == pb.size()) return primeira_em(pa, pb) || primeira_em(pb, pa);
    return pa.size() < pb.size() ? primeira_em(pa, pb) : primeira_em(pb, pa);
}

}  // namespace fintaro::cartoes

#include "fintaro/entries/partes.h"

#include <algorithm>
#include <numeric>

#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/historico/historico.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/valores.h"
#include "platform/base/format.h"
#include "platform/base/variant.h"
#include "platform/base/error.h"

namespace fintaro {

namespace {

constexpr std::int64_t PorCentavo = vb::Currency::scale / 100;

std::int64_t centavos(vb::Currency c) { return c.scaled / PorCentavo; }
vb::Currency de_centavos(std::int64_t c) { return vb::Currency::from_scaled(c * PorCentavo); }

// Amounts as the person reads them ("1.234,50").
std::string texto(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

}  // namespace

vb::Currency RestanteDasPartes(const std::vector<Parte>& partes, vb::Currency total) {
    // Each part is at most ValorMaximo, so the sum of any number a screen holds fits.
    std::int64_t soma = 0;
    for (const Parte& p : partes) soma += p.valor.scaled;
    return vb::Currency::from_scaled(total.scaled - soma);
}

std::string ConferirPartes(const std::vector<Parte>& partes, vb::Currency total) {
    if (partes.empty()) return {};
    for (std::size_t i = 0; i < partes.size(); ++i) {
        const Parte& p = partes[i];
        const std::string qual = "A parte " + std::to_string(i + 1);
        if (p.categoria <= 0) return qual + " está sem categoria.";
        if (p.valor.scaled == 0) return qual + " está sem valor.";
        if (p.valor.scaled % PorCentavo != 0) return qual + " tem frações de centavo.";
        if (p.valor > ValorMaximo || p.valor < vb::Currency::from_scaled(-ValorMaximo.scaled))
            return qual + ": " + TextoValorMaximo;
    }
    const vb::Currency resta = RestanteDasPartes(partes, total);
    if (resta.scaled != 0)
        return "As partes somam " + texto(vb::Currency::from_scaled(total.scaled - resta.scaled)) +
               ", e o lançamento é de " + texto(total) + ": " + (resta.scaled > 0 ? "faltam " : "sobram ") +
               texto(vb::Currency::from_scaled(resta.scaled > 0 ? resta.scaled : -resta.scaled)) + ".";
    return {};
}

bool PreencherRestante(std::vector<Parte>& partes, vb::Currency total) {
    if (partes.empty()) return false;
    std::vector<Parte> antes(partes.begin(), partes.end() - 1);
    const vb::Currency resta = RestanteDasPartes(antes, total);
    if (resta.scaled == 0) return false;
    partes.back().valor = resta;
    return true;
}

std::optional<std::vector<std::vector<Parte>>> DividirPorParcela(const std::vector<Parte>& partes,
                                                                 const std::vector<vb::Currency>& parcelas) {
    std::int64_t total = 0;
    for (vb::Currency c : parcelas) total += centavos(c);
    std::int64_t soma = 0;
    for (const Parte& p : partes) soma += centavos(p.valor);
    if (total != soma || total == 0 || partes.empty()) return std::nullopt;
    const int sinal = total < 0 ? -1 : 1;
    // Each part's share of the instalments up to i is its amount times theirs over the whole,
    // rounded so that the shares up to i add up to the instalments up to i (the largest
    // remainders take the cents the floors leave); an instalment's share is the difference of
    // two such steps, so rows and parts both add up exactly, the last step being the parts.
    std::vector<std::int64_t> anterior(partes.size(), 0);
    std::vector<std::vector<Parte>> out;
    std::int64_t acumulado = 0;
    for (vb::Currency parcela : parcelas) {
        acumulado += centavos(parcela);
        std::vector<std::int64_t> ate(partes.size());
        std::vector<std::pair<__int128, std::size_t>> restos;
        std::int64_t distribuido = 0;
        for (std::size_t j = 0; j < partes.size(); ++j) {
            const __int128 num = static_cast<__int128>(centavos(partes[j].valor)) * acumulado * sinal;
            const __int128 den = static_cast<__int128>(total) * sinal;
            __int128 q = num / den;
            if (num % den != 0 && num < 0) --q;  // floor
            ate[j] = static_cast<std::int64_t>(q);
            distribuido += ate[j];
            restos.emplace_back(num - q * den, j);
        }
        std::stable_sort(restos.begin(), restos.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::int64_t k = 0; k < acumulado - distribuido; ++k) ++ate[restos[static_cast<std::size_t>(k)].second];
        std::vector<Parte> desta;
        for (std::size_t j = 0; j < partes.size(); ++j) {
            const std::int64_t share = ate[j] - anterior[j];
            if (share != 0)
                desta.push_back({partes[j].categoria, de_centavos(share), partes[j].observacao, partes[j].etiquetas});
        }
        anterior = std::move(ate);
        out.push_back(std::move(desta));
    }
    return out;
}

std::optional<std::vector<Parte>> PartesProporcionais(const std::vector<Parte>& partes, vb::Currency total) {
    if (partes.empty() || total.scaled == 0 || total.scaled % PorCentavo != 0) return std::nullopt;
    const vb::Currency soma = vb::Currency::from_scaled(total.scaled - RestanteDasPartes(partes, total).scaled);
    if (soma.scaled == 0) return std::nullopt;
    if (soma == total) return partes;
    // The first of two instalments, `total` and what is left of the sum, is `total` in shares.
    auto divididas = DividirPorParcela(partes, {total, vb::Currency::from_scaled(soma.scaled - total.scaled)});
    if (!divididas) return std::nullopt;
    return std::move(divididas->front());
}

namespace {

// A part's tags as one column (names hold no comma), read back by etiquetas::Ler.
constexpr const char* EtiquetasDaParte =
    "(SELECT GROUP_CONCAT(t.C_NOME ORDER BY t.C_NOME SEPARATOR ',') FROM tbl_financeiro_partes_etiquetas l JOIN "
    "tbl_etiquetas t ON t.C_CODETQ = l.C_CODETQ WHERE l.C_CODPAR = p.C_CODPAR) AS C_ETIQUETAS";

Parte parte_lida(ado::Recordset& rs) {
    return {CampoInteiro(rs, "C_CODCAT"), rs.Fields("C_VALOR").Value().to_currency(), CampoTexto(rs, "C_OBSERVACAO"),
            etiquetas::Ler(CampoTexto(rs, "C_ETIQUETAS")).nomes};
}

}  // namespace

std::vector<Parte> LerPartes(std::int32_t codigo_comp) {
    std::vector<Parte> out;
    auto rs = Executar(std::string("SELECT p.C_CODCAT, p.C_VALOR, p.C_OBSERVACAO, ") + EtiquetasDaParte +
                           " FROM tbl_financeiro_partes p WHERE p.C_CODFIN_COMP = ? ORDER BY p.C_ORDEM",
                       {vb::Variant(codigo_comp)});
    for (; !rs->EOF_(); rs->MoveNext()) out.push_back(parte_lida(*rs));
    return out;
}

namespace {

std::string valor_guardado(vb::Currency c) {
    const std::int64_t n = centavos(c);
    const std::int64_t a = n < 0 ? -n : n;
    std::string cents = std::to_string(a % 100);
    if (cents.size() < 2) cents.insert(0, "0");
    return (n < 0 ? "-" : "") + std::to_string(a / 100) + "." + cents;
}

// What changed in a row's parts, kept in the entry's history beside the changes its triggers
// keep, with the same person and computer the link named. A part is known by its place in the
// row: its category and amount changed in place, or the part added or taken out (category and
// amount, "codcat|amount").
void registrar_partes(std::int32_t codfin, std::int32_t codigo_comp, const std::vector<Parte>& antes,
                      const std::vector<Parte>& depois) {
    const auto nulo = [](const std::optional<std::string>& v) { return v ? vb::Variant(*v) : vb::Variant::null(); };
    const auto gravar = [&](std::size_t ordem, const std::string& campo, const std::optional<std::string>& de,
                            const std::optional<std::string>& para) {
        Executar(std::string("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, "
                             "C_USUARIO, C_COMPUTADOR, C_DATA) VALUES (?, ?, ?, ?, ?, ") + QuemOndeQuando + ")",
                 {vb::Variant(codfin), vb::Variant(codigo_comp),
                  vb::Variant(std::string(PrefixoParte) + std::to_string(ordem + 1) + campo), nulo(de), nulo(para)});
    };
    const auto inteira = [](const Parte& p) { return std::to_string(p.categoria) + "|" + valor_guardado(p.valor); };
    for (std::size_t i = 0; i < std::max(antes.size(), depois.size()); ++i) {
        if (i >= depois.size()) {
            gravar(i, "", inteira(antes[i]), std::nullopt);
        } else if (i >= antes.size()) {
            gravar(i, "", std::nullopt, inteira(depois[i]));
        } else {
            if (antes[i].categoria != depois[i].categoria)
                gravar(i, ":C_CODCAT", std::to_string(antes[i].categoria), std::to_string(depois[i].categoria));
            if (antes[i].valor != depois[i].valor)
                gravar(i, ":C_VALOR", valor_guardado(antes[i].valor), valor_guardado(depois[i].valor));
        }
    }
}

// Each tag added to or taken off a part that stays in its place, as stored before and after
// the write (a name typed in another case is the same tag).
void registrar_etiquetas_das_partes(std::int32_t codfin, std::int32_t codigo_comp, const std::vector<Parte>& antes,
                                    const std::vector<Parte>& depois) {
    for (std::size_t i = 0; i < std::min(antes.size(), depois.size()); ++i)
        RegistrarEtiquetas(*ConexaoDb, codfin, codigo_comp,
                           std::string(PrefixoParte) + std::to_string(i + 1) + ":" + CampoEtiquetasDaParte,
                           antes[i].etiquetas, depois[i].etiquetas);
}

}  // namespace

void GravarPartes(std::int32_t codigo_comp, const std::vector<Parte>& partes, bool historico) {
    auto rs = Executar("SELECT C_VALOR, C_CODFIN FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = ? FOR UPDATE",
                       {vb::Variant(codigo_comp)});
    if (rs->EOF_())
        throw vb::Error(vb::ErrorNumber::InvalidProcedureCall,
                        "O lançamento não foi localizado. É possível que ele tenha sido excluído por outro usuário.",
                        "Partes");
    const vb::Currency total = rs->Fields("C_VALOR").Value().to_currency();
    if (const std::string erro = ConferirPartes(partes, total); !erro.empty())
        throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, erro, "Partes");
    // Only what changed is written: the budget's sums move with each statement.
    const std::vector<Parte> antes = LerPartes(codigo_comp);
    if (antes == partes) return;
    if (historico) registrar_partes(CampoInteiro(*rs, "C_CODFIN"), codigo_comp, antes, partes);
    Executar("DELETE FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = ?", {vb::Variant(codigo_comp)});
    for (std::size_t i = 0; i < partes.size(); ++i) {
        Executar("INSERT INTO tbl_financeiro_partes (C_CODFIN_COMP, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) VALUES "
                 "(?, ?, ?, ?, ?)",
                 {vb::Variant(codigo_comp), vb::Variant(static_cast<std::int32_t>(i + 1)),
                  vb::Variant(partes[i].categoria), vb::Variant(partes[i].valor), vb::Variant(partes[i].observacao)});
        // The parts are written anew: their tags go with them to their new keys.
        if (!partes[i].etiquetas.empty())
            etiquetas::GravarDaParte(*ConexaoDb, CampoInteiro(*Executar("SELECT LAST_INSERT_ID() AS C", {}), "C"),
                                     partes[i].etiquetas);
    }
    if (historico) registrar_etiquetas_das_partes(CampoInteiro(*rs, "C_CODFIN"), codigo_comp, antes, LerPartes(codigo_comp));
}

PartesAlteradas::PartesAlteradas()
    : vb::Error(vb::ErrorNumber::InvalidProcedureCall, "As partes do lançamento foram alteradas por outro usuário.",
                "Partes") {}

void GravarPartesDoLancamento(const std::vector<std::int32_t>& parcelas, const std::vector<std::vector<Parte>>& partes,
                              const std::map<std::int32_t, std::vector<Parte>>& lidas, bool historico) {
    for (const auto& [codigo, lidas_da_linha] : lidas) {
        auto rs = Executar("SELECT C_CODFIN_COMP FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = ? FOR UPDATE",
                           {vb::Variant(codigo)});
        // A row removed meanwhile (an instalment taken off the grid) took its parts with it.
        if (rs->EOF_()) continue;
        if (LerPartes(codigo) != lidas_da_linha) throw PartesAlteradas();
    }
    // The categories as the split window offered them may have gone with another computer's
    // merge or delete since: a part would keep the key of none.
    std::vector<std::int32_t> escolhidas;
    for (const std::vector<Parte>& da_linha : partes)
        for (const Parte& p : da_linha) escolhidas.push_back(p.categoria);
    categorias::ExigirExistentes(escolhidas);
    for (std::size_t i = 0; i < parcelas.size(); ++i)
        GravarPartes(parcelas[i], i < partes.size() ? partes[i] : std::vector<Parte>{}, historico);
}

std::map<std::int32_t, std::vector<Parte>> LerPartesDoLancamento(std::int32_t codfin) {
    std::map<std::int32_t, std::vector<Parte>> out;
    auto rs = Executar(std::string("SELECT p.C_CODFIN_COMP, p.C_CODCAT, p.C_VALOR, p.C_OBSERVACAO, ") + EtiquetasDaParte +
                           " FROM tbl_financeiro_partes p JOIN tbl_financeiro_comp d ON d.C_CODFIN_COMP = p.C_CODFIN_COMP "
                           "WHERE d.C_CODFIN = ? ORDER BY p.C_CODFIN_COMP, p.C_ORDEM",
                       {vb::Variant(codfin)});
    for (; !rs->EOF_(); rs->MoveNext()) out[CampoInteiro(*rs, "C_CODFIN_COMP")].push_back(parte_lida(*rs));
    return out;
}

std::vector<Parte> JuntarPartes(const std::map<std::int32_t, std::vector<Parte>>& por_linha) {
    std::vector<Parte> out;
    for (const auto& [codigo, partes] : por_linha)
        for (const Parte& p : partes) {
            auto it = std::find_if(out.begin(), out.end(), [&](const Parte& o) {
                return o.categoria == p.categoria && o.observacao == p.observacao && o.etiquetas == p.etiquetas;
            });
            if (it == out.end()) out.push_back(p);
            else it->valor = vb::Currency::from_scaled(it->valor.scaled + p.valor.scaled);
        }
    return out;
}

}  // namespace fintaro

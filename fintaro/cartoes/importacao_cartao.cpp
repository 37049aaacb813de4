#include "fintaro/cartoes/importacao_cartao.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

#include "fintaro/cartoes/extrato_cartao.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/extrato/leitura.h"
#include "fintaro/startup/conexao.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/format.h"

namespace fintaro::cartoes {

namespace {

using importacao::Acao;
using importacao::LinhaRevisao;

Dia dia_de(vb::Date d) { return static_cast<Dia>(d.serial); }
std::string reais(std::int64_t c) { return vb::Format(vb::Variant(moeda(c)), "#,##0.00"); }
std::string data_texto(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

bool pagamento_recebido(std::string_view descricao) {
    return extrato::detalhe::dobrado(descricao).find("pagamento") != std::string::npos;
}

// An instalment of a row of the card, as the invoices hold it.
struct Parcela {
    std::int32_t comp = 0;
    int numero = 1, quantidade = 1;
    Mes mes;
    std::int64_t centavos = 0;  // as the invoice adds it: a purchase positive
    Dia data = 0;               // the row's day
    std::string historico;
    bool importada = false;     // the row came from (or was matched by) a line of this account
    bool usada = false;
    // A row of the issuer's plans: the credit of a split invoice (its instalment 0), or the
    // discount of instalments paid early.
    CreditoDoEmissor plano = CreditoDoEmissor::Nenhum;
};

// A transfer into the card.
struct Pagamento {
    std::int32_t comp = 0;
    Dia data = 0;
    std::int64_t centavos = 0;
    std::string historico;
    bool usado = false;
};

void casar(LinhaRevisao& lr, const std::string& o_que, Dia data, std::int64_t centavos) {
    lr.acao = Acao::Ignorar;
    lr.casado = o_que;
    lr.data_casada = vb::Date{static_cast<double>(data)};
    lr.valor_casado = moeda(centavos);
}

void revisar_cartao(importacao::Revisao& r, Dia hoje) {
    const std::int32_t conta = r.conta;
    Sincronizar(conta, hoje);
    const Ciclo ciclo = CicloDoCartao(conta);
    std::vector<Parcela> parcelas;
    auto rs = Executar(
        "Select l.C_CODFIN_COMP, l.C_NUMERO, l.C_QUANTIDADE, l.C_VALOR, f.C_ANO, f.C_MES, d.C_DATA, d.C_HISTORICO, "
        "Exists (Select 1 From tbl_importacao_chaves k Where k.C_CODCTA = f.C_CODCTA And k.C_CODFIN_COMP = "
        "l.C_CODFIN_COMP) As C_IMPORTADA, IfNull(pc.C_DESCONTO, 0) As C_DESCONTO, (pc.C_FINANCIADO Is Not Null And "
        "pc.C_TIPO = 4 And l.C_NUMERO = 0) As C_CREDITO_PARCELAMENTO From tbl_cartoes_linhas l Join "
        "tbl_cartoes_faturas f On f.C_CODFAT = l.C_CODFAT Join tbl_financeiro_comp d On d.C_CODFIN_COMP = "
        "l.C_CODFIN_COMP Left Join tbl_cartoes_compras pc On pc.C_CODFIN_COMP = l.C_CODFIN_COMP Where f.C_CODCTA = ? "
        "Order By d.C_DATA, l.C_CODFIN_COMP, l.C_NUMERO",
        {vb::Variant(conta)});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Parcela p;
        p.comp = CampoInteiro(*rs, "C_CODFIN_COMP");
        p.numero = CampoInteiro(*rs, "C_NUMERO");
        p.quantidade = CampoInteiro(*rs, "C_QUANTIDADE");
        p.centavos = centavos(CampoMoeda(*rs, "C_VALOR"));
        p.mes = Mes{CampoInteiro(*rs, "C_ANO"), CampoInteiro(*rs, "C_MES")};
        p.data = static_cast<Dia>(rs->Fields("C_DATA").Value().to_date().serial);
        p.historico = CampoTexto(*rs, "C_HISTORICO");
        p.importada = CampoInteiro(*rs, "C_IMPORTADA") != 0;
        if (CampoInteiro(*rs, "C_CREDITO_PARCELAMENTO") != 0) p.plano = CreditoDoEmissor::Parcelamento;
        else if (CampoInteiro(*rs, "C_DESCONTO") != 0) p.plano = CreditoDoEmissor::Desconto;
        parcelas.push_back(std::move(p));
    }
    std::vector<Pagamento> pagamentos;
    std::int32_t ultima_origem = 0;
    auto pg = Executar("Select d.C_CODFIN_COMP, d.C_DATA, d.C_VALOR, d.C_HISTORICO, f.C_CODCTA From tbl_financeiro f Join "
                       "tbl_financeiro_comp d On d.C_CODFIN = f.C_CODFIN Where f.C_TIPO = 2 And f.C_CODCTA_DEST = ? And "
                       "f.C_CODCTA <> ? And d.C_CONCLUIDO = 1 And d.C_DATA Is Not Null Order By d.C_DATA, "
                       "d.C_CODFIN_COMP",
                       {vb::Variant(conta), vb::Variant(conta)});
    for (; !pg->EOF_(); pg->MoveNext()) {
        Pagamento p;
        p.comp = CampoInteiro(*pg, "C_CODFIN_COMP");
        p.data = static_cast<Dia>(pg->Fields("C_DATA").Value().to_date().serial);
        p.centavos = centavos(CampoMoeda(*pg, "C_VALOR"));
        p.historico = CampoTexto(*pg, "C_HISTORICO");
        ultima_origem = CampoInteiro(*pg, "C_CODCTA");
        pagamentos.push_back(std::move(p));
    }

    for (LinhaRevisao& lr : r.linhas) {
        if (lr.acao != Acao::Novo) continue;
        const std::int64_t v = centavos(lr.lancamento.valor);
        const Dia d = dia_de(lr.lancamento.data);
        const Mes m = ciclo.fatura_de(d);
        const std::string& descricao = lr.lancamento.descricao;
        if (const CreditoDoEmissor plano = v > 0 ? credito_do_emissor(descricao) : CreditoDoEmissor::Nenhum;
            plano != CreditoDoEmissor::Nenhum) {
            // The issuer's credit for a plan the card already holds (entered in its window):
            // that row, never a payment or a second credit. The issuer dates it on its own day,
            // often in the invoice after the one the plan settled or was entered in.
            Parcela* melhor = nullptr;
            for (Parcela& x : parcelas)
                if (!x.usada && x.plano == plano && x.centavos == -v &&
                    (x.mes == m || x.mes.mais(1) == m || m.mais(1) == x.mes) &&
                    (!melhor || std::abs(x.data - d) < std::abs(melhor->data - d)))
                    melhor = &x;
            if (melhor) {
                melhor->usada = true;
                casar(lr, melhor->historico + " (fatura de " + nome_da_fatura(melhor->mes) + ")", melhor->data,
                      -melhor->centavos);
                continue;
            }
        }
        if (v > 0 && pagamento_recebido(descricao)) {
            // A payment received: the transfer that made it, never an income.
            Pagamento* melhor = nullptr;
            for (Pagamento& p : pagamentos)
                if (!p.usado && p.centavos == v && std::abs(p.data - d) <= 7 &&
                    (!melhor || std::abs(p.data - d) < std::abs(melhor->data - d)))
                    melhor = &p;
            if (melhor) {
                melhor->usado = true;
                casar(lr, "Pagamento: " + melhor->historico, melhor->data, melhor->centavos);
            } else if (ultima_origem != 0) {
                lr.acao = Acao::Transferencia;
                lr.conta_par = ultima_origem;
                lr.parcela = 0;
            }
            continue;
        }
        // A line as the invoice holds it: a purchase positive, a refund negative.
        const std::int64_t na_fatura = -v;
        const auto p = parcela_do_extrato(descricao);
        Parcela* melhor = nullptr;
        auto melhor_que = [&](const Parcela& a, const Parcela* b, std::string_view loja) {
            if (!b) return true;
            const bool la = mesma_loja(loja, a.historico), lb = mesma_loja(loja, b->historico);
            if (la != lb) return la;
            return std::abs(a.data - d) < std::abs(b->data - d);
        };
        // The issuer dates an instalment on its own invoice or on the purchase's.
        auto mesma_parcela = [&](const Parcela& x) {
            return x.numero == p->numero && x.quantidade == p->quantidade &&
                   (x.mes == m || x.mes == m.mais(p->numero - 1)) && !(x.numero == 1 && x.importada);
        };
        for (Parcela& x : parcelas) {
            if (x.usada || x.centavos != na_fatura) continue;
            if (p) {
                if (!mesma_parcela(x)) continue;
                if (melhor_que(x, melhor, p->loja)) melhor = &x;
            } else {
                // A purchase, refund or charge typed by hand, in the same invoice.
                if (x.quantidade != 1 || x.importada || !(x.mes == m)) continue;
                if (melhor_que(x, melhor, descricao)) melhor = &x;
            }
        }
        // An instalment of the same shop, place and invoice whose cents the issuer divided
        // otherwise (the remainder on another instalment) is still that instalment: a second
        // purchase would count it twice. The nearest amount.
        bool outro_valor = false;
        if (!melhor && p && na_fatura > 0)
            for (Parcela& x : parcelas) {
                if (x.usada || x.centavos <= 0 || !mesma_parcela(x) || !mesma_loja(p->loja, x.historico)) continue;
                if (!melhor || std::abs(x.centavos - na_fatura) < std::abs(melhor->centavos - na_fatura)) melhor = &x;
                outro_valor = true;
            }
        if (melhor) {
            melhor->usada = true;
            std::string o_que = melhor->historico;
            if (melhor->quantidade > 1) o_que += " " + std::to_string(melhor->numero) + "/" + std::to_string(melhor->quantidade);
            casar(lr, o_que + " (fatura de " + nome_da_fatura(melhor->mes) + ")", melhor->data, -melhor->centavos);
            // A purchase the import made from its first instalment took that amount for each:
            // the issuer's later instalment says what the others are (set right on save).
            if (outro_valor && melhor->importada && p->numero > 1) lr.parcela = melhor->comp;
            continue;
        }
        if (p && p->numero == 1 && na_fatura > 0)
            lr.casado = "Compra em " + std::to_string(p->quantidade) + " parcelas de " + reais(na_fatura);
    }
}

// The words of a text folded (letter case and accents aside), letters and digits apart.
std::vector<std::string> palavras(std::string_view texto) {
    std::vector<std::string> v;
    std::string w;
    for (char ch : extrato::detalhe::dobrado(texto) + " ") {
        if (std::isalnum(static_cast<unsigned char>(ch))) {
            w += ch;
        } else if (!w.empty()) {
            v.push_back(std::move(w));
            w.clear();
        }
    }
    return v;
}

// What makes a card's own: its name's and its issuer's words (but those any card's name may
// hold) and its number's last four digits.
std::vector<std::string> marcas_do_cartao(std::int32_t conta) {
    std::vector<std::string> marcas;
    auto rs = Executar("Select c.C_NOME, c.C_CONTA_CARTAO, IfNull(b.C_NOME, '') As C_BANCO From tbl_contas c Left Join "
                       "tbl_bancos b On b.C_CODBAN = c.C_CODBAN Where c.C_CODCTA = ?",
                       {vb::Variant(conta)});
    if (rs->EOF_()) return marcas;
    static const std::vector<std::string> comuns{"cartao", "credito", "debito", "banco", "bank", "conta", "pagamento",
                                                   "pagamentos", "de", "do", "da", "dos", "das", "sa", "meu", "minha"};
    for (const char* campo : {"C_NOME", "C_BANCO"})
        for (std::string& w : palavras(CampoTexto(*rs, campo)))
            if (w.size() >= 2 && !std::isdigit(static_cast<unsigned char>(w[0])) &&
                std::find(comuns.begin(), comuns.end(), w) == comuns.end())
                marcas.push_back(std::move(w));
    std::string digitos;
    for (char ch : CampoTexto(*rs, "C_CONTA_CARTAO"))
        if (ch >= '0' && ch <= '9') digitos += ch;
    if (digitos.size() >= 4) marcas.push_back(digitos.substr(digitos.size() - 4));
    return marcas;
}

// On an account that is no card: a line that pays a card's closed invoice. The amount and the
// days alone are no evidence (a rent of the invoice's amount paid in its days is rent): the
// line says it too - an invoice's or a card's wording, the card's name, issuer or last digits -
// or one of the person's rules makes it a transfer with that card.
void revisar_conta(importacao::Revisao& r, Dia hoje) {
    struct Aberta {
        std::int32_t conta;
        std::string nome;
        Fatura f;
        std::vector<std::string> marcas;
        bool usada = false;
    };
    std::vector<Aberta> faturas;
    for (const Cartao& c : Cartoes()) {
        if (c.conta == r.conta) continue;
        const std::vector<std::string> marcas = marcas_do_cartao(c.conta);
        for (const Fatura& f : Faturas(c.conta, hoje))
            if (f.datas.fechamento <= hoje && (f.restante.scaled > 0 || f.total.scaled > 0))
                faturas.push_back({c.conta, c.nome, f, marcas});
    }
    if (faturas.empty()) return;
    const std::vector<importacao::Regra> regras = importacao::regras(*ConexaoDb);
    const auto diz = [&](const LinhaRevisao& lr, const Aberta& a) {
        const std::vector<std::string> ws = palavras(lr.lancamento.descricao);
        const auto tem = [&](std::string_view w) { return std::find(ws.begin(), ws.end(), w) != ws.end(); };
        if (tem("fatura") || tem("cartao") || tem("card") || tem("cartoes")) return true;
        for (const std::string& m : a.marcas)
            if (tem(m)) return true;
        for (const importacao::Regra& g : regras)
            if (g.conta == a.conta && importacao::regra_serve(g, lr.lancamento.descricao)) return true;
        return false;
    };
    for (LinhaRevisao& lr : r.linhas) {
        if (lr.acao != Acao::Novo) continue;
        const std::int64_t v = -centavos(lr.lancamento.valor);
        const Dia d = dia_de(lr.lancamento.data);
        if (v <= 0) continue;
        Aberta* melhor = nullptr;
        for (Aberta& a : faturas) {
            if (a.usada || d < a.f.datas.fechamento || d > a.f.datas.vencimento + 30) continue;
            if (!diz(lr, a)) continue;
            if (centavos(a.f.restante) != v && centavos(a.f.total) != v) continue;
            if (!melhor || a.f.mes < melhor->f.mes) melhor = &a;
        }
        if (!melhor) continue;
        melhor->usada = true;
        lr.acao = Acao::Transferencia;
        lr.conta_par = melhor->conta;
        lr.parcela = 0;
        lr.casado = "Fatura de " + nome_da_fatura(melhor->f.mes) + " - " + melhor->nome;
        lr.data_casada = vb::Date{static_cast<double>(melhor->f.datas.vencimento)};
        lr.valor_casado = melhor->f.restante;
    }
}

}  // namespace

void RevisarExtratoDoCartao(ado::Connection& c, importacao::Revisao& r, Dia hoje) {
    // The card's books are read on the program's connection, the one the import runs on.
    if (&c != ConexaoDb.get() || r.linhas.empty()) return;
    if (EhCartao(r.conta))
        revisar_cartao(r, hoje);
    else
        revisar_conta(r, hoje);
}

std::vector<importacao::Acerto> GravarExtratoDoCartao(
    ado::Connection& c, const importacao::Revisao& r,
    const std::vector<std::pair<const LinhaRevisao*, std::int32_t>>& criadas) {
    std::vector<importacao::Acerto> acertos;
    if (&c != ConexaoDb.get() || !EhCartao(r.conta)) return acertos;
    // A later instalment of a purchase made from its first: the first as billed, each of the
    // others as this one (the remainder on the first, where the purchase keeps it, as the
    // issuer divided it). The amount it had goes with the line's key, for the undo.
    for (const LinhaRevisao& l : r.linhas) {
        if (l.acao != Acao::Ignorar || l.parcela == 0) continue;
        const auto p = parcela_do_extrato(l.lancamento.descricao);
        const std::int64_t v = -centavos(l.lancamento.valor);
        if (!p || p->numero < 2 || v <= 0) continue;
        auto primeira = Executar("Select l.C_VALOR, d.C_VALOR As C_TOTAL From tbl_cartoes_linhas l Join "
                                 "tbl_cartoes_compras p On p.C_CODFIN_COMP = l.C_CODFIN_COMP Join tbl_financeiro_comp d "
                                 "On d.C_CODFIN_COMP = l.C_CODFIN_COMP Where l.C_CODFIN_COMP = ? And l.C_NUMERO = 1 And "
                                 "l.C_QUANTIDADE = ? And p.C_PARCELAS = ? And p.C_PARCELA_RESTO = 1 For Update",
                                 {vb::Variant(l.parcela), vb::Variant(static_cast<std::int32_t>(p->quantidade)),
                                  vb::Variant(static_cast<std::int32_t>(p->quantidade))});
        if (primeira->EOF_()) continue;
        const std::int64_t a1 = centavos(CampoMoeda(*primeira, "C_VALOR"));
        const vb::Currency antes = CampoMoeda(*primeira, "C_TOTAL");
        // Only where the first keeps the remainder: what the division leaves is under one cent
        // an instalment.
        if (a1 < v || a1 - v >= p->quantidade) continue;
        const vb::Currency total = moeda(a1 + v * (p->quantidade - 1));
        if (total == antes) continue;
        Executar("Update tbl_financeiro_comp Set C_VALOR=? Where C_CODFIN_COMP=?",
                 {vb::Variant(total), vb::Variant(l.parcela)});
        acertos.push_back({&l, l.parcela, antes});
    }
    for (const auto& [linha, comp] : criadas) {
        const auto p = parcela_do_extrato(linha->lancamento.descricao);
        const std::int64_t v = -centavos(linha->lancamento.valor);
        if (!p || p->numero != 1 || v <= 0 || comp == 0) continue;
        // The purchase whole, its instalments the line's amount each, the first of them billed
        // now; named by its shop, as each invoice shows its instalment's place beside it.
        Executar("Update tbl_financeiro_comp Set C_VALOR=?, C_HISTORICO=If(?='', C_HISTORICO, ?) Where C_CODFIN_COMP=?",
                 {vb::Variant(moeda(v * p->quantidade)), vb::Variant(p->loja), vb::Variant(p->loja), vb::Variant(comp)});
        Executar("Insert Into tbl_cartoes_compras (C_CODFIN_COMP, C_TIPO, C_PARCELAS, C_PARCELA_RESTO) Values (?, 0, ?, 1) "
                 "On Duplicate Key Update C_PARCELAS=Values(C_PARCELAS)",
                 {vb::Variant(comp), vb::Variant(static_cast<std::int32_t>(p->quantidade))});
        // Changed after the save wrote it: the undo's digest is read from the row as it is now.
        acertos.push_back({linha, comp, {}});
    }
    return acertos;
}

Conferencia ConferirFatura(std::int32_t conta, const extrato::Extrato& e, Dia hoje, const importacao::Revisao* antes) {
    Conferencia r;
    const Ciclo ciclo = CicloDoCartao(conta);
    // The invoice most of the statement's own purchases fall in.
    std::map<int, int> votos;
    for (const auto& l : e.lancamentos) {
        const auto p = parcela_do_extrato(l.descricao);
        if ((p && p->numero > 1) || pagamento_recebido(l.descricao)) continue;
        ++votos[ciclo.fatura_de(dia_de(l.data)).indice()];
    }
    // A statement of instalments only: each dated on its purchase's day is in the invoice that
    // many months later, unless that one is not open yet (then it is dated on its own).
    const Mes aberta = ciclo.fatura_de(hoje);
    if (votos.empty())
        for (const auto& l : e.lancamentos) {
            if (pagamento_recebido(l.descricao)) continue;
            const auto p = parcela_do_extrato(l.descricao);
            const Mes m = ciclo.fatura_de(dia_de(l.data));
            const Mes pela_compra = p ? m.mais(p->numero - 1) : m;
            ++votos[(pela_compra <= aberta ? pela_compra : m).indice()];
        }
    // Payments alone: no invoice's lines to hold against it.
    if (votos.empty()) {
        r.confere = true;
        return r;
    }
    r.mes = Mes::de_indice(std::max_element(votos.begin(), votos.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first);
    struct Valor {
        std::int64_t centavos;
        std::string texto;
        bool casado = false;
    };
    std::vector<Valor> arquivo, livro;
    std::int64_t soma_arquivo = 0;
    // A line of the statement that is of this invoice: its purchase's, or an instalment's.
    auto desta_fatura = [&](const extrato::Lancamento& l) {
        if (pagamento_recebido(l.descricao) && centavos(l.valor) > 0) return false;
        const Mes m = ciclo.fatura_de(dia_de(l.data));
        const auto p = parcela_do_extrato(l.descricao);
        return m == r.mes || (p && m.mais(p->numero - 1) == r.mes);
    };
    for (const auto& l : e.lancamentos) {
        if (!desta_fatura(l)) continue;
        const std::int64_t v = -centavos(l.valor);
        soma_arquivo += v;
        arquivo.push_back({v, data_texto(dia_de(l.data)) + " " + l.descricao + " " + reais(v)});
    }
    const auto f = FaturaDoMes(conta, r.mes, hoje);
    if (f) {
        for (const ItemDaFatura& i : ItensDaFatura(*f)) {
            if (i.item != Item::Linha) continue;
            std::string t = data_texto(i.data) + " " + i.descricao;
            if (i.quantidade > 1) t += " " + std::to_string(i.numero) + "/" + std::to_string(i.quantidade);
            livro.push_back({centavos(i.valor), t + " " + reais(centavos(i.valor))});
        }
        r.na_fatura = f->lancamentos;
    }
    // The review's new entries go into this invoice as the statement bills them (a purchase
    // first seen as 1/N billed the line's amount now).
    for (const importacao::LinhaRevisao& l : antes ? antes->linhas : std::vector<importacao::LinhaRevisao>{}) {
        if (l.acao != importacao::Acao::Novo || !desta_fatura(l.lancamento)) continue;
        const std::int64_t v = -centavos(l.lancamento.valor);
        livro.push_back({v, data_texto(dia_de(l.lancamento.data)) + " " + l.lancamento.descricao + " " + reais(v)});
        r.na_fatura = moeda(centavos(r.na_fatura) + v);
    }
    r.no_extrato = moeda(soma_arquivo);
    for (Valor& a : arquivo)
        for (Valor& b : livro)
            if (!b.casado && b.centavos == a.centavos) {
                a.casado = b.casado = true;
                break;
            }
    for (const Valor& a : arquivo)
        if (!a.casado) r.so_no_extrato.push_back(a.texto);
    for (const Valor& b : livro)
        if (!b.casado) r.so_na_fatura.push_back(b.texto);
    r.confere = r.no_extrato == r.na_fatura && r.so_no_extrato.empty() && r.so_na_fatura.empty();
    return r;
}

std::string TextoDaConferencia(const Conferencia& c) {
    if (c.confere) return {};
    std::string t = "<b>Atenção</b>: A fatura de " + nome_da_fatura(c.mes) + " soma " +
                    vb::Format(vb::Variant(c.na_fatura), "#,##0.00") + " no programa e " +
                    vb::Format(vb::Variant(c.no_extrato), "#,##0.00") + " no extrato.";
    if (!c.so_no_extrato.empty()) {
        t += "<br><br>Só no extrato:";
        for (const std::string& s : c.so_no_extrato) t += "<br>" + s;
    }
    if (!c.so_na_fatura.empty()) {
        t += "<br><br>Só no programa:";
        for (const std::string& s : c.so_na_fatura) t += "<br>" + s;
    }
    return t;
}

std::optional<importacao::Conciliacao> ConciliarCartao(std::int32_t conta, const extrato::Extrato& e, Dia hoje,
                                                       const importacao::Revisao* antes) {
    if (!EhCartao(conta)) return std::nullopt;
    const Conferencia c = ConferirFatura(conta, e, hoje, antes);
    importacao::Conciliacao out;
    out.saldo_conta = c.na_fatura;
    out.saldo_extrato = c.no_extrato;
    out.diferenca = moeda(centavos(c.na_fatura) - centavos(c.no_extrato));
    out.tem_saldo_extrato = true;
    // A statement of payments alone bills no invoice: nothing to hold against it.
    const std::string fatura = c.mes == Mes{} ? "Fatura" : "Fatura de " + nome_da_fatura(c.mes);
    out.rotulo_conta = fatura + (antes ? " após importar: " : " no programa: ");
    out.rotulo_extrato = "Fatura no extrato: ";
    return out;
}

void InstalarCartoesNaImportacao() {
    importacao::RevisarAlemDoExtrato = [](ado::Connection& c, importacao::Revisao& r) {
        RevisarExtratoDoCartao(c, r, static_cast<Dia>(vb::Today().serial));
    };
    importacao::GravarAlemDoExtrato = GravarExtratoDoCartao;
    importacao::ConciliarAlemDoExtrato = [](ado::Connection& c, std::int32_t conta, const extrato::Extrato& e,
                                            const importacao::Revisao* antes) -> std::optional<importacao::Conciliacao> {
        // The card's figures are read from the program's books.
        if (&c != ConexaoDb.get()) return std::nullopt;
        return ConciliarCartao(conta, e, static_cast<Dia>(vb::Today().serial), antes);
    };
    importacao::ConferirAposImportar = [](std::int32_t conta, const extrato::Extrato& e) -> std::string {
        if (!EhCartao(conta)) return {};
        return TextoDaConferencia(ConferirFatura(conta, e, static_cast<Dia>(vb::Today().serial)));
    };
}

}  // namespace fintaro::cartoes

#include "fintaro/recorrencias/recorrencias.h"

#include <algorithm>
#include <map>
#include <set>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/historico/historico.h"
#include "fintaro/lixeira/lixeira.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/data/ado_error.h"

namespace fintaro::recorrencias {

namespace {

using vencimentos::Ajuste;
using vencimentos::Calendario;
using vencimentos::Fim;
using vencimentos::Periodo;
using vencimentos::Serie;

vb::Variant data(Dia d) { return vb::Variant(vb::Date{static_cast<double>(d)}); }
Dia dia_do_campo(ado::Recordset& rs, std::string_view nome) {
    return static_cast<Dia>(rs.Fields(nome).Value().to_date().serial);
}
vb::Variant opcional(const std::optional<std::int32_t>& v) { return v ? vb::Variant(*v) : vb::Variant::null(); }
std::optional<std::int32_t> opcional_do_campo(ado::Recordset& rs, std::string_view nome) {
    const vb::Variant v = rs.Fields(nome).Value();
    if (v.is_null()) return std::nullopt;
    return v.to_int32();
}

[[noreturn]] void recusar(const std::string& motivo) {
    throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, motivo, "Recorrencias");
}

bool chave_repetida(const vb::Error& e) { return ado::native_error_of(e) == 1062; }

Recorrencia ler(ado::Recordset& rs) {
    Recorrencia r;
    r.codigo = CampoInteiro(rs, "C_CODREC");
    r.tipo = CampoInteiro(rs, "C_TIPO");
    r.conta = CampoInteiro(rs, "C_CODCTA");
    r.contato = opcional_do_campo(rs, "C_CODCON");
    r.categoria = opcional_do_campo(rs, "C_CODCAT");
    r.historico = CampoTexto(rs, "C_HISTORICO");
    r.documento = CampoTexto(rs, "C_NUMERO_DOCUMENTO");
    r.observacoes = CampoTexto(rs, "C_OBSERVACOES");
    r.valor = rs.Fields("C_VALOR").Value().to_currency();
    Serie& s = r.serie;
    s.inicio = dia_do_campo(rs, "C_INICIO");
    s.dia_do_mes = CampoInteiro(rs, "C_DIA_DO_MES");
    s.periodo = static_cast<Periodo>(CampoInteiro(rs, "C_PERIODO"));
    s.intervalo = CampoInteiro(rs, "C_INTERVALO");
    s.ultimo_dia_util = CampoInteiro(rs, "C_ULTIMO_DIA_UTIL") != 0;
    s.ajuste = static_cast<Ajuste>(CampoInteiro(rs, "C_AJUSTE"));
    s.fim = static_cast<Fim>(CampoInteiro(rs, "C_FIM"));
    if (!rs.Fields("C_ATE").Value().is_null()) s.ate = dia_do_campo(rs, "C_ATE");
    s.quantidade = CampoInteiro(rs, "C_QUANTIDADE");
    s.dia_da_semana = CampoInteiro(rs, "C_DIA_DA_SEMANA");
    r.conta_destino = opcional_do_campo(rs, "C_CODCTA_DEST");
    r.pausada = CampoInteiro(rs, "C_PAUSADA") != 0;
    r.valor_variavel = CampoInteiro(rs, "C_VALOR_VARIAVEL") != 0;
    r.lembrete = CampoInteiro(rs, "C_LEMBRETE");
    if (!rs.Fields("C_PAGAS_ATE").Value().is_null()) r.pagas_ate = dia_do_campo(rs, "C_PAGAS_ATE");
    r.horizonte = CampoInteiro(rs, "C_HORIZONTE");
    r.debito_automatico = CampoInteiro(rs, "C_DEBITO_AUTOMATICO") != 0;
    if (!rs.Fields("C_DEBITO_DESDE").Value().is_null()) r.debito_desde = dia_do_campo(rs, "C_DEBITO_DESDE");
    return r;
}

void validar(const Recorrencia& r) {
    std::string motivo;
    if (r.tipo != 0 && r.tipo != 1 && r.tipo != 2) recusar("Uma recorrência é de receita, de despesa ou de transferência.");
    if (r.conta <= 0) recusar("Informe a conta da recorrência.");
    if (r.tipo == 2 && (!r.conta_destino || *r.conta_destino <= 0)) recusar("Informe a conta de destino da transferência.");
    if (r.tipo == 2 && *r.conta_destino == r.conta) recusar("A conta de destino deve ser outra que a de origem.");
    if (r.tipo != 2 && r.conta_destino) recusar("Só uma transferência tem conta de destino.");
    if (r.lembrete < 0 || r.lembrete > LembreteMaximo) recusar("Os dias de aviso devem ser de 0 a 90.");
    if (r.horizonte < HorizonteMinimo || r.horizonte > HorizonteMaximo)
        recusar("Os meses à frente devem ser de 1 a 60.");
    if (r.valor.scaled <= 0) recusar("Informe o valor da recorrência.");
    if (static_cast<int>(r.serie.ajuste) < 0 || static_cast<int>(r.serie.ajuste) > 2) recusar("Ajuste de dia útil inválido.");
    if (static_cast<int>(r.serie.fim) < 0 || static_cast<int>(r.serie.fim) > 2) recusar("Fim da recorrência inválido.");
    if (!vencimentos::serie_valida(r.serie, &motivo)) recusar(motivo);
    if (!r.partes.empty()) {
        if (r.tipo == 2) recusar("Uma transferência não se desdobra em categorias.");
        if (const std::string erro = ConferirPartes(r.partes, r.valor); !erro.empty()) recusar("Desdobramento: " + erro);
    }
}

std::vector<Parte> partes_da_serie(std::int32_t codrec) {
    std::vector<Parte> out;
    auto rs = Executar("Select C_CODCAT, C_VALOR, C_OBSERVACAO From tbl_recorrencias_partes Where C_CODREC=? Order By "
                       "C_ORDEM",
                       {vb::Variant(codrec)});
    for (; !rs->EOF_(); rs->MoveNext())
        out.push_back({CampoInteiro(*rs, "C_CODCAT"), rs->Fields("C_VALOR").Value().to_currency(),
                       CampoTexto(*rs, "C_OBSERVACAO")});
    return out;
}

// The series' parts as `partes` says, inside the caller's transaction (validar checked them).
void gravar_partes_da_serie(std::int32_t codrec, const std::vector<Parte>& partes) {
    Executar("Delete From tbl_recorrencias_partes Where C_CODREC=?", {vb::Variant(codrec)});
    for (std::size_t i = 0; i < partes.size(); ++i)
        Executar("Insert Into tbl_recorrencias_partes (C_CODREC, C_ORDEM, C_CODCAT, C_VALOR, C_OBSERVACAO) Values (?, ?, "
                 "?, ?, ?)",
                 {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(i + 1)), vb::Variant(partes[i].categoria),
                  vb::Variant(partes[i].valor), vb::Variant(partes[i].observacao)});
}

std::vector<vb::Variant> valores_da_serie(const Recorrencia& r) {
    const Serie& s = r.serie;
    return {vb::Variant(r.tipo), vb::Variant(r.conta), opcional(r.contato), opcional(r.categoria),
            vb::Variant(r.historico), vb::Variant(r.documento), vb::Variant(r.observacoes), vb::Variant(r.valor),
            data(s.inicio), vb::Variant(static_cast<std::int32_t>(s.dia_do_mes)),
            vb::Variant(static_cast<std::int32_t>(s.periodo)), vb::Variant(static_cast<std::int32_t>(s.intervalo)),
            vb::Variant(static_cast<std::int32_t>(s.ultimo_dia_util ? 1 : 0)),
            vb::Variant(static_cast<std::int32_t>(s.ajuste)), vb::Variant(static_cast<std::int32_t>(s.fim)),
            s.fim == Fim::AteData ? data(s.ate) : vb::Variant::null(), vb::Variant(static_cast<std::int32_t>(s.quantidade)),
            opcional(r.conta_destino), vb::Variant(static_cast<std::int32_t>(s.dia_da_semana)),
            vb::Variant(static_cast<std::int32_t>(r.pausada ? 1 : 0)),
            vb::Variant(static_cast<std::int32_t>(r.valor_variavel ? 1 : 0)),
            vb::Variant(static_cast<std::int32_t>(r.lembrete)), r.pagas_ate ? data(*r.pagas_ate) : vb::Variant::null(),
            vb::Variant(static_cast<std::int32_t>(r.horizonte)),
            vb::Variant(static_cast<std::int32_t>(r.debito_automatico ? 1 : 0)),
            r.debito_automatico && r.debito_desde ? data(*r.debito_desde) : vb::Variant::null()};
}

// The columns valores_da_serie gives, in its order.
constexpr const char* ColunasDaSerie[] = {
    "C_TIPO",       "C_CODCTA",    "C_CODCON",        "C_CODCAT",    "C_HISTORICO",       "C_NUMERO_DOCUMENTO",
    "C_OBSERVACOES", "C_VALOR",    "C_INICIO",        "C_DIA_DO_MES", "C_PERIODO",        "C_INTERVALO",
    "C_ULTIMO_DIA_UTIL", "C_AJUSTE", "C_FIM",         "C_ATE",       "C_QUANTIDADE",      "C_CODCTA_DEST",
    "C_DIA_DA_SEMANA", "C_PAUSADA", "C_VALOR_VARIAVEL", "C_LEMBRETE", "C_PAGAS_ATE", "C_HORIZONTE",
    "C_DEBITO_AUTOMATICO", "C_DEBITO_DESDE"};

// The day `nova`'s automatic debit counts from, as saved on `hoje`: the day it was switched on,
// kept while it stays on (`antiga` is the series as stored, none for a new one); none when off.
void datar_debito(Recorrencia& nova, const Recorrencia* antiga, Dia hoje) {
    if (!nova.debito_automatico) nova.debito_desde.reset();
    else if (antiga && antiga->debito_automatico && antiga->debito_desde) nova.debito_desde = antiga->debito_desde;
    else nova.debito_desde = hoje;
}

std::int32_t inserir_serie(const Recorrencia& r) {
    std::string colunas, marcas;
    for (const char* c : ColunasDaSerie) {
        colunas += (colunas.empty() ? "" : ", ") + std::string(c);
        marcas += marcas.empty() ? "?" : ", ?";
    }
    std::int64_t chave = 0;
    Executar("Insert Into tbl_recorrencias (" + colunas + ") Values (" + marcas + ")", valores_da_serie(r), nullptr, &chave);
    gravar_partes_da_serie(static_cast<std::int32_t>(chave), r.partes);
    etiquetas::GravarDaRecorrencia(*ConexaoDb, static_cast<std::int32_t>(chave), r.etiquetas);
    return static_cast<std::int32_t>(chave);
}

void regravar_serie(const Recorrencia& r) {
    std::string sql = "Update tbl_recorrencias Set ";
    for (const char* c : ColunasDaSerie) sql += (sql.back() == ' ' ? "" : ", ") + std::string(c) + "=?";
    auto v = valores_da_serie(r);
    v.push_back(vb::Variant(r.codigo));
    Executar(sql + " Where C_CODREC=?", v);
}

// A boleto entered again on another PC between the person's answer and this save: the key of
// the boleto's row refused it.
bool boleto_repetido(const vb::Error& e) {
    return chave_repetida(e) && e.description().find("ux_financeiro_comp_boleto") != std::string::npos;
}

// The entry of one occurrence, as the single-entry form (or the transfers form) writes one;
// paid when the series says its date was paid already, with the boleto it was typed from.
std::int32_t gravar_lancamento(const Recorrencia& r, Dia vencimento, const std::string& barras = {}, int vez = 0) {
    std::int64_t codfin = 0;
    if (r.tipo == 2)
        Executar("Insert Into tbl_financeiro (C_CODCTA, C_CODCTA_DEST, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, 2)",
                 {vb::Variant(r.conta), opcional(r.conta_destino), vb::Variant(r.observacoes)}, nullptr, &codfin);
    else
        Executar("Insert Into tbl_financeiro (C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, ?, ?)",
                 {vb::Variant(r.conta), opcional(r.contato), opcional(r.categoria), vb::Variant(r.observacoes),
                  vb::Variant(r.tipo)},
                 nullptr, &codfin);
    const bool paga = r.pagas_ate && vencimento < *r.pagas_ate;
    std::int64_t codigo_comp = 0;
    Executar("Insert Into tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
             "C_CONCLUIDO, C_CODIGO_BARRAS, C_BOLETO_VEZ) Values (?, ?, ?, ?, ?, ?, ?, ?)",
             {vb::Variant(static_cast<std::int32_t>(codfin)), data(vencimento), vb::Variant(r.documento),
              vb::Variant(r.historico), vb::Variant(r.valor), vb::Variant(static_cast<std::int32_t>(paga ? 1 : 0)),
              barras.empty() ? vb::Variant::null() : vb::Variant(barras), vb::Variant(static_cast<std::int32_t>(vez))},
             nullptr, &codigo_comp);
    // A split series' bill in its parts, as the series keeps them now (read here: the series is
    // stored, and locked by whoever makes its bills). Parts a hand edit left not adding up to the
    // series' amount are not repeated: the bill stays whole in the series' category.
    if (r.tipo != 2) {
        const std::vector<Parte> partes = partes_da_serie(r.codigo);
        if (!partes.empty() && ConferirPartes(partes, r.valor).empty())
            GravarPartes(static_cast<std::int32_t>(codigo_comp), partes, false);
    }
    // Its tags as the series keeps them now, in the bill's transaction.
    if (const auto nomes = etiquetas::DaRecorrencia(*ConexaoDb, r.codigo); !nomes.empty())
        etiquetas::GravarDoLancamento(*ConexaoDb, static_cast<std::int32_t>(codfin), nomes);
    return static_cast<std::int32_t>(codfin);
}

[[noreturn]] void recusar_boleto_repetido() {
    recusar("Este boleto acabou de ser lançado em outro computador. Salve de novo para ver quando.");
}

// The first occurrence of the series `r` (stored, its key set), made inside the caller's
// transaction with the boleto typed for it: its key is taken with the series, and the
// person was asked already if it had been entered before.
void primeira_com_boleto(const Recorrencia& r, const BoletoDigitado& boleto) {
    // Kept from the series it was split from (regravar_lancamento): the boleto goes on its entry.
    auto feita = Executar("Select C_CODFIN From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=1",
                          {vb::Variant(r.codigo)});
    if (!feita->EOF_() && !feita->Fields("C_CODFIN").Value().is_null()) {
        try {
            Executar("Update tbl_financeiro_comp Set C_CODIGO_BARRAS=?, C_BOLETO_VEZ=? Where C_CODFIN=?",
                     {vb::Variant(boleto.codigo_de_barras), vb::Variant(static_cast<std::int32_t>(boleto.vez)),
                      vb::Variant(CampoInteiro(*feita, "C_CODFIN"))});
        } catch (const vb::Error& e) {
            if (boleto_repetido(e)) recusar_boleto_repetido();
            throw;
        }
        return;
    }
    Executar("Insert Into tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) Values (?, 1)", {vb::Variant(r.codigo)});
    std::int32_t codfin = 0;
    try {
        codfin = gravar_lancamento(r, vencimentos::ocorrencia(r.serie, CalendarioAtual(), 1).vencimento,
                                   boleto.codigo_de_barras, boleto.vez);
    } catch (const vb::Error& e) {
        if (boleto_repetido(e)) recusar_boleto_repetido();
        throw;
    }
    Executar("Update tbl_recorrencias_ocorrencias Set C_CODFIN=? Where C_CODREC=? And C_NUMERO=1",
             {vb::Variant(codfin), vb::Variant(r.codigo)});
}

// The Pix the first occurrence (made just now, in the caller's transaction) was typed from;
// the person was asked already if it had been entered before.
void primeira_com_pix(const Recorrencia& r, const OpcoesDaCriacao& opcoes) {
    try {
        Executar("Update tbl_financeiro_comp d Join tbl_recorrencias_ocorrencias o On o.C_CODFIN = d.C_CODFIN Set "
                 "d.C_PIX=?, d.C_PIX_TXID=?, d.C_PIX_VEZ=? Where o.C_CODREC=? And o.C_NUMERO=1",
                 {vb::Variant(opcoes.pix), vb::Variant(opcoes.pix_txid), vb::Variant(static_cast<std::int32_t>(opcoes.pix_vez)),
                  vb::Variant(r.codigo)});
    } catch (const vb::Error& e) {
        if (chave_repetida(e) && e.description().find("ux_financeiro_comp_pix") != std::string::npos)
            recusar("Este Pix acabou de ser lançado em outro computador. Salve de novo para ver quando.");
        throw;
    }
}

void excluir_lancamento(std::int32_t codfin) {
    Executar("Delete From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
    Executar("Delete From tbl_financeiro Where C_CODFIN=?", {vb::Variant(codfin)});
}

// An open occurrence's entry that a change of its series makes again as occurrence `numero` of
// `r` is written over with what the series would make, under its own key, rather than deleted
// and made anew: its history then tells what the change did to it (amount, date, account ...),
// and what hangs on the entry (its receipts) stays with it. The result is the entry the series
// would make (gravar_lancamento), without a boleto. An entry of more rows or split into parts
// is the person's own shape: false, and it goes as before, to be made again. False too when
// `r` makes no such occurrence up to `horizonte` (or makes none, paused), or `r` is split.
bool regravar_lancamento(std::int32_t codfin, const Recorrencia& r, int numero, const Calendario& cal, Dia horizonte) {
    // A split series' bills carry its parts, which the generation writes with the sum check.
    if (r.pausada || !r.partes.empty()) return false;
    const auto o = vencimentos::ocorrencias(r.serie, cal, horizonte, numero);
    if (o.empty() || o.front().numero != numero) return false;
    auto rs = Executar("Select Count(*), (Select Count(*) From tbl_financeiro_partes p Join tbl_financeiro_comp e On "
                       "e.C_CODFIN_COMP = p.C_CODFIN_COMP Where e.C_CODFIN = ?) From tbl_financeiro_comp Where C_CODFIN=?",
                       {vb::Variant(codfin), vb::Variant(codfin)});
    if (rs->Fields(std::size_t{0}).Value().to_int32() != 1 || rs->Fields(std::size_t{1}).Value().to_int32() != 0) return false;
    const Dia vencimento = o.front().vencimento;
    const bool transferencia = r.tipo == 2;
    Executar("Update tbl_financeiro Set C_TIPO=?, C_CODCTA=?, C_CODCTA_DEST=?, C_CODCON=?, C_CODCAT=?, C_OBSERVACOES=? "
             "Where C_CODFIN=?",
             {vb::Variant(r.tipo), vb::Variant(r.conta), transferencia ? opcional(r.conta_destino) : vb::Variant::null(),
              transferencia ? vb::Variant::null() : opcional(r.contato),
              transferencia ? vb::Variant::null() : opcional(r.categoria), vb::Variant(r.observacoes), vb::Variant(codfin)});
    const bool paga = r.pagas_ate && vencimento < *r.pagas_ate;
    Executar("Update tbl_financeiro_comp Set C_DATA=?, C_NUMERO_DOCUMENTO=?, C_HISTORICO=?, C_VALOR=?, C_CONCLUIDO=?, "
             "C_CODIGO_BARRAS=NULL, C_BOLETO_VEZ=0 Where C_CODFIN=?",
             {data(vencimento), vb::Variant(r.documento), vb::Variant(r.historico), vb::Variant(r.valor),
              vb::Variant(static_cast<std::int32_t>(paga ? 1 : 0)), vb::Variant(codfin)});
    // The series' tags (stored before its bills are written over), a change its history keeps.
    GravarEtiquetasDoLancamento(*ConexaoDb, codfin, etiquetas::DaRecorrencia(*ConexaoDb, r.codigo));
    return true;
}

// The series' row locked for this transaction, as every writer of its occurrences locks it
// (a generation, an edit of the series, a change of the calendar); nullopt when it is gone.
std::optional<Recorrencia> travar_serie(std::int32_t codrec) {
    auto rs = Executar("Select * From tbl_recorrencias Where C_CODREC=? For Update", {vb::Variant(codrec)});
    if (rs->EOF_()) return std::nullopt;
    return ler(*rs);
}

// Every series locked, in key order: a change of the calendar may move any of them.
std::vector<Recorrencia> travar_series() {
    std::vector<Recorrencia> r;
    auto rs = Executar("Select * From tbl_recorrencias Order By C_CODREC For Update");
    for (; !rs->EOF_(); rs->MoveNext()) r.push_back(ler(*rs));
    return r;
}

// An occurrence's entry as it is stored now.
struct LancamentoDaOcorrencia {
    int numero = 0;
    std::int32_t codfin = 0;
    std::int32_t tipo = 0, conta = 0;
    std::optional<std::int32_t> conta_destino, contato, categoria;
    std::string observacoes, documento, historico;
    vb::Currency valor;
    Dia data = 0;
    bool pago = false;
    int linhas = 0;  // its rows in tbl_financeiro_comp
};

// The entries of a series' occurrences, locked (read as they are, not as a snapshot).
std::vector<LancamentoDaOcorrencia> lancamentos_da_serie(std::int32_t codrec, int de = 1, int ate = 0x7fffffff) {
    std::vector<LancamentoDaOcorrencia> r;
    auto rs = Executar(
        "Select o.C_NUMERO, o.C_CODFIN, f.C_TIPO, f.C_CODCTA, f.C_CODCTA_DEST, f.C_CODCON, f.C_CODCAT, f.C_OBSERVACOES, d.C_DATA, "
        "d.C_NUMERO_DOCUMENTO, d.C_HISTORICO, d.C_VALOR, d.C_CONCLUIDO From tbl_recorrencias_ocorrencias o "
        "Join tbl_financeiro f On f.C_CODFIN = o.C_CODFIN Join tbl_financeiro_comp d On d.C_CODFIN = o.C_CODFIN "
        "Where o.C_CODREC=? And o.C_NUMERO Between ? And ? Order By o.C_NUMERO, d.C_CODFIN_COMP For Update",
        {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(de)), vb::Variant(static_cast<std::int32_t>(ate))});
    for (; !rs->EOF_(); rs->MoveNext()) {
        const int numero = CampoInteiro(*rs, "C_NUMERO");
        const bool pago = CampoInteiro(*rs, "C_CONCLUIDO") != 0;
        if (!r.empty() && r.back().numero == numero) {
            ++r.back().linhas;
            r.back().pago = r.back().pago || pago;
            continue;
        }
        LancamentoDaOcorrencia l;
        l.numero = numero;
        l.codfin = CampoInteiro(*rs, "C_CODFIN");
        l.tipo = CampoInteiro(*rs, "C_TIPO");
        l.conta = CampoInteiro(*rs, "C_CODCTA");
        l.conta_destino = opcional_do_campo(*rs, "C_CODCTA_DEST");
        l.contato = opcional_do_campo(*rs, "C_CODCON");
        l.categoria = opcional_do_campo(*rs, "C_CODCAT");
        l.observacoes = CampoTexto(*rs, "C_OBSERVACOES");
        if (!rs->Fields("C_DATA").Value().is_null()) l.data = dia_do_campo(*rs, "C_DATA");
        l.documento = CampoTexto(*rs, "C_NUMERO_DOCUMENTO");
        l.historico = CampoTexto(*rs, "C_HISTORICO");
        l.valor = rs->Fields("C_VALOR").Value().to_currency();
        l.pago = pago;
        l.linhas = 1;
        r.push_back(std::move(l));
    }
    return r;
}

// Whether an occurrence is still as its series made it, the one rule for what a change of the
// calendar moves and what a clock's correction takes back. Nothing flags an entry the person
// changed, so the entry is compared with what the series writes: it is untouched while it is
// open, is one row, stands on the date the series computes for its number under `cal` (the
// calendar it was made with) and keeps the series' type, account, contact, category, notes,
// document, text and amount. Moved, paid, split into instalments or changed in any of those,
// it is the person's own: it is never moved nor removed. An entry saved again without a change
// stays untouched, since nothing of the person's would be lost.
bool intocada(const Recorrencia& r, const Calendario& cal, const LancamentoDaOcorrencia& l) {
    return !l.pago && l.linhas == 1 && l.data == vencimentos::ocorrencia(r.serie, cal, l.numero).vencimento &&
           l.tipo == r.tipo && l.conta == r.conta && l.conta_destino == r.conta_destino && l.contato == r.contato &&
           l.categoria == r.categoria &&
           l.observacoes == r.observacoes && l.documento == r.documento && l.historico == r.historico &&
           l.valor.scaled == r.valor.scaled;
}

// A series whose dates no calendar moves.
bool fora_do_calendario(const Serie& s) {
    return s.ajuste == Ajuste::Manter && !(s.periodo == Periodo::Mensal && s.ultimo_dia_util);
}

// The untouched occurrences of the series (locked) made under `antes` go to their dates under
// `depois`.
void redatar(const std::vector<Recorrencia>& series, const Calendario& antes, const Calendario& depois,
             std::vector<Remarcada>* remarcadas) {
    if (remarcadas) remarcadas->clear();
    // Only the numbers whose date the change moves are read (and locked): a holiday moves a
    // bill or two of each series, not its years of entries.
    std::map<std::int32_t, int> ultimas;
    {
        auto rs = Executar("Select C_CODREC, Max(C_NUMERO) As C_ULTIMA From tbl_recorrencias_ocorrencias Group By C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) ultimas[CampoInteiro(*rs, "C_CODREC")] = CampoInteiro(*rs, "C_ULTIMA");
    }
    for (const auto& r : series) {
        if (fora_do_calendario(r.serie) || !vencimentos::serie_valida(r.serie)) continue;
        std::set<int> mudam;
        for (int n = 1; n <= ultimas[r.codigo]; ++n)
            if (vencimentos::ocorrencia(r.serie, antes, n).vencimento != vencimentos::ocorrencia(r.serie, depois, n).vencimento)
                mudam.insert(n);
        if (mudam.empty()) continue;
        for (const auto& l : lancamentos_da_serie(r.codigo, *mudam.begin(), *mudam.rbegin())) {
            if (!mudam.count(l.numero) || !intocada(r, antes, l)) continue;
            const Dia para = vencimentos::ocorrencia(r.serie, depois, l.numero).vencimento;
            Executar("Update tbl_financeiro_comp Set C_DATA=? Where C_CODFIN=?", {data(para), vb::Variant(l.codfin)});
            if (remarcadas) remarcadas->push_back({l.codfin, l.data, para, l.historico, l.valor});
        }
    }
}

// Takes back the untouched occurrences of series `codrec` whose nominal date is after `limite`
// (made by a clock that ran ahead), entry and name, so they are made again in time.
void retirar_alem_de(std::int32_t codrec, Dia limite) {
    TransacaoDb t;
    const auto r = travar_serie(codrec);
    if (!r) return;
    const Calendario cal = CalendarioAtual();
    for (const auto& l : lancamentos_da_serie(codrec)) {
        if (vencimentos::ocorrencia(r->serie, cal, l.numero).nominal <= limite || !intocada(*r, cal, l)) continue;
        excluir_lancamento(l.codfin);
        Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                 {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(l.numero))});
    }
    t.confirmar();
}

// The person's decision on one occurrence (tbl_recorrencias_excecoes): none, skipped, or
// postponed to a day.
constexpr int AcaoPulada = 1, AcaoAdiada = 2;
struct Excecao {
    int acao = 0;
    Dia data = 0;
};
Excecao excecao(std::int32_t codrec, int numero) {
    auto rs = Executar("Select C_ACAO, C_DATA From tbl_recorrencias_excecoes Where C_CODREC=? And C_NUMERO=?",
                       {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
    if (rs->EOF_()) return {};
    Excecao e;
    e.acao = CampoInteiro(*rs, "C_ACAO");
    if (!rs->Fields("C_DATA").Value().is_null()) e.data = dia_do_campo(*rs, "C_DATA");
    return e;
}

// Makes the missing occurrences of one series up to `horizonte`, each in its own
// transaction: its name first, so that another program making the same one at the same
// moment waits for it and then finds it taken, and writes nothing. `cal` lists the numbers to
// make; each date is computed again under the series' lock from the calendar as it is then: a
// holiday saved meanwhile on another PC is either waited for (and its calendar read here) or
// saved after this commit (and moves this date there), never left behind.
int gerar_serie(const Recorrencia& r, const Calendario& cal, Dia horizonte) {
    std::set<int> feitas;
    {
        auto rs = Executar("Select C_NUMERO From tbl_recorrencias_ocorrencias Where C_CODREC=?", {vb::Variant(r.codigo)});
        for (; !rs->EOF_(); rs->MoveNext()) feitas.insert(CampoInteiro(*rs, "C_NUMERO"));
    }
    int feitas_agora = 0;
    for (const auto& o : vencimentos::ocorrencias(r.serie, cal, horizonte)) {
        if (feitas.count(o.numero)) continue;
        TransacaoDb t;
        const auto travada = travar_serie(r.codigo);
        if (!travada || travada->pausada) break;  // deleted or paused meanwhile
        // Ended before this one meanwhile (an edit of the following ones), it makes no more.
        const auto agora = vencimentos::ocorrencias(travada->serie, CalendarioAtual(), horizonte, o.numero);
        if (agora.empty() || agora.front().numero != o.numero) break;
        try {
            Executar("Insert Into tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) Values (?, ?)",
                     {vb::Variant(r.codigo), vb::Variant(static_cast<std::int32_t>(o.numero))});
        } catch (const vb::Error& e) {
            if (chave_repetida(e)) continue;  // made by another program meanwhile
            throw;
        }
        // Skipped before it was made: its name stays without an entry. Postponed: made on the
        // day the person chose.
        const Excecao e = excecao(r.codigo, o.numero);
        if (e.acao == AcaoPulada) {
            t.confirmar();
            continue;
        }
        const std::int32_t codfin = gravar_lancamento(*travada, e.acao == AcaoAdiada ? e.data : agora.front().vencimento);
        Executar("Update tbl_recorrencias_ocorrencias Set C_CODFIN=? Where C_CODREC=? And C_NUMERO=?",
                 {vb::Variant(codfin), vb::Variant(r.codigo), vb::Variant(static_cast<std::int32_t>(o.numero))});
        t.confirmar();
        ++feitas_agora;
    }
    return feitas_agora;
}

struct OcorrenciaLida {
    std::int32_t recorrencia = 0;
    int numero = 0;
    bool paga = false;
};

// The occurrences of a series numbered from `desde`, with whether each entry is paid
// (one with its entry gone counts as open: there is nothing of the person's to keep).
std::vector<std::pair<OcorrenciaLida, std::optional<std::int32_t>>> ocorrencias_desde(std::int32_t codrec, int desde) {
    std::vector<std::pair<OcorrenciaLida, std::optional<std::int32_t>>> r;
    auto rs = Executar(
        "Select o.C_NUMERO, o.C_CODFIN, (Select Max(d.C_CONCLUIDO) From tbl_financeiro_comp d Where d.C_CODFIN = "
        "o.C_CODFIN) As C_PAGA From tbl_recorrencias_ocorrencias o Where o.C_CODREC=? And o.C_NUMERO>=? "
        "Order By o.C_NUMERO For Update",
        {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(desde))});
    for (; !rs->EOF_(); rs->MoveNext()) {
        OcorrenciaLida o{codrec, CampoInteiro(*rs, "C_NUMERO"), CampoInteiro(*rs, "C_PAGA") != 0};
        r.emplace_back(o, opcional_do_campo(*rs, "C_CODFIN"));
    }
    return r;
}

Recorrencia serie_travada(std::int32_t codrec) {
    auto rs = Executar("Select * From tbl_recorrencias Where C_CODREC=? For Update", {vb::Variant(codrec)});
    if (rs->EOF_()) recusar("A recorrência deste lançamento foi excluída por outro usuário.");
    return ler(*rs);
}

Ocorrencia ocorrencia_ou_recusa(std::int32_t codfin) {
    auto o = OcorrenciaDoLancamento(codfin);
    if (!o) recusar("Este lançamento não faz parte de uma recorrência.");
    return *o;
}

// The occurrences of a series just stored, made after its commit, each in a transaction of its
// own. A link lost meanwhile loses neither the series nor what was made, and is no reason to
// ask the person anything (what they typed is stored): the link is made again without a word
// and the making goes on, each occurrence made once by its name's key. When the server is not
// back, what is missing is made at the next start or at midnight.
void gerar_depois_de_gravar(const Recorrencia& r, Dia hoje) {
    LeituraSilenciosa silencio;
    std::int64_t ligacao = 0;
    try {
        auto rs = ConexaoDb->Execute("SELECT CONNECTION_ID()");
        ligacao = static_cast<std::int64_t>(rs->Fields(std::size_t{0}).Value().to_double());
        gerar_serie(r, CalendarioAtual(), Horizonte(hoje, r.horizonte));
        return;
    } catch (const vb::Error& e) {
        if (!ErroDeConexao(e)) throw;
    }
    try {
        if (!Reconectar()) return;
        // A link cut on this side only is still on the server, maybe in the middle of an
        // occurrence's transaction, whose name's key would hold the new link waiting: ended,
        // that occurrence is either stored or free to be made.
        try {
            ConexaoDb->Execute("KILL CONNECTION " + std::to_string(ligacao));
        } catch (const vb::Error& e) {
            if (ErroDeConexao(e)) throw;  // 1094: gone already
        }
        gerar_serie(r, CalendarioAtual(), Horizonte(hoje, r.horizonte));
    } catch (const vb::Error& e) {
        if (!ErroDeConexao(e)) throw;
    }
}

// An edit of "this and the following" from occurrence `numero`, inside the caller's
// transaction: the series ends before it and `nova` (stored here, its key set) makes them
// again; paid ones after it keep their entries and go to the new series under the same
// month; the person's decisions on the following ones belonged to the old rule and go.
void dividir(std::int32_t codrec, int numero, Recorrencia& nova, Dia hoje) {
    Recorrencia antiga = serie_travada(codrec);
    datar_debito(nova, &antiga, hoje);
    // Split at its first occurrence, the old series ends with none (a count of 0 makes
    // nothing) and keeps only its name.
    antiga.serie = vencimentos::parte_anterior(antiga.serie, numero);
    regravar_serie(antiga);
    nova.codigo = inserir_serie(nova);
    const Calendario cal = CalendarioAtual();
    const Dia horizonte = Horizonte(hoje, nova.horizonte);
    for (const auto& [o, lancamento] : ocorrencias_desde(codrec, numero)) {
        if (o.paga || (lancamento && regravar_lancamento(*lancamento, nova, o.numero - numero + 1, cal, horizonte))) {
            // Kept (paid as it is, open as the new series makes it), under the new series'
            // number of its month, so the new series does not make that month again.
            Executar("Update tbl_recorrencias_ocorrencias Set C_CODREC=?, C_NUMERO=? Where C_CODREC=? And C_NUMERO=?",
                     {vb::Variant(nova.codigo), vb::Variant(static_cast<std::int32_t>(o.numero - numero + 1)),
                      vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(o.numero))});
            continue;
        }
        if (lancamento) excluir_lancamento(*lancamento);
        Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                 {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(o.numero))});
    }
    Executar("Delete From tbl_recorrencias_excecoes Where C_CODREC=? And C_NUMERO>=?",
             {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
}

}  // namespace

Dia Horizonte(Dia hoje, int meses_a_frente) {
    // A hand-edited row out of bounds is held to them.
    meses_a_frente = std::clamp(meses_a_frente, HorizonteMinimo, HorizonteMaximo);
    int a, m, d;
    vencimentos::partes_de(hoje, a, m, d);
    const int meses = a * 12 + (m - 1) + meses_a_frente;
    const int a2 = meses / 12, m2 = meses % 12 + 1;
    return vencimentos::dia_de(a2, m2, std::min(d, vb::days_in_month(a2, m2)));
}

std::vector<vencimentos::Feriado> FeriadosDoUsuario() {
    std::vector<vencimentos::Feriado> r;
    auto rs = Executar("Select C_ANO, C_MES, C_DIA, C_NOME From tbl_feriados Order By C_MES, C_DIA, C_ANO");
    for (; !rs->EOF_(); rs->MoveNext())
        r.push_back({CampoInteiro(*rs, "C_ANO"), CampoInteiro(*rs, "C_MES"), CampoInteiro(*rs, "C_DIA"), CampoTexto(*rs, "C_NOME")});
    return r;
}

vencimentos::Calendario CalendarioAtual() { return vencimentos::Calendario(FeriadosDoUsuario()); }

// A holiday's write and the moves it brings are one transaction. The series are locked first,
// then the calendar is read: a generation on another PC (which locks its series, then reads the
// calendar) either committed before, and its dates are moved here, or waits and then reads the
// new calendar. Two changes of the calendar wait for each other the same way.
std::int32_t GravarFeriado(std::int32_t codigo, const vencimentos::Feriado& f, std::vector<Remarcada>* remarcadas) {
    const int ano_de_teste = f.ano > 0 ? f.ano : 2000;  // every year: 29/02 exists in some
    if (f.ano < 0 || f.ano > 9999 || f.mes < 1 || f.mes > 12 || f.dia < 1 || f.dia > vb::days_in_month(ano_de_teste, f.mes))
        recusar("Esta data não existe.");
    if (f.nome.empty()) recusar("Informe o nome do feriado.");
    const std::vector<vb::Variant> v{vb::Variant(static_cast<std::int32_t>(f.ano)), vb::Variant(static_cast<std::int32_t>(f.mes)),
                                     vb::Variant(static_cast<std::int32_t>(f.dia)), vb::Variant(f.nome)};
    if (remarcadas) remarcadas->clear();
    TransacaoDb t;
    const auto series = travar_series();
    const Calendario antes = CalendarioAtual();
    if (codigo > 0 && Executar("Select C_CODFER From tbl_feriados Where C_CODFER=? For Update", {vb::Variant(codigo)})->EOF_()) {
        // Deleted on another PC since the list showed it: nothing to change.
        MarcarResultado<std::int32_t>(0);
        t.confirmar();
        return 0;
    }
    // The same holiday typed again for one year, where it is there for every year already (an
    // edit that keeps its day is not typing it again).
    if (f.ano > 0 &&
        Executar("Select C_CODFER From tbl_feriados Where C_CODFER=? And C_ANO=? And C_MES=? And C_DIA=?",
                 {vb::Variant(codigo), v[0], v[1], v[2]})
            ->EOF_() &&
        !Executar("Select C_CODFER From tbl_feriados Where C_ANO=0 And C_MES=? And C_DIA=?", {v[1], v[2]})->EOF_())
        recusar("Já existe um feriado nesta data.");
    std::int32_t chave = codigo;
    try {
        if (codigo > 0) {
            auto w = v;
            w.push_back(vb::Variant(codigo));
            Executar("Update tbl_feriados Set C_ANO=?, C_MES=?, C_DIA=?, C_NOME=? Where C_CODFER=?", w);
        } else {
            std::int64_t nova = 0;
            Executar("Insert Into tbl_feriados (C_ANO, C_MES, C_DIA, C_NOME) Values (?, ?, ?, ?)", v, nullptr, &nova);
            chave = static_cast<std::int32_t>(nova);
        }
    } catch (const vb::Error& e) {
        if (chave_repetida(e)) recusar("Já existe um feriado nesta data.");
        throw;
    }
    redatar(series, antes, CalendarioAtual(), remarcadas);
    MarcarResultado(chave);
    t.confirmar();
    return chave;
}

bool ExcluirFeriado(std::int32_t codigo, std::vector<Remarcada>* remarcadas) {
    if (remarcadas) remarcadas->clear();
    TransacaoDb t;
    const auto series = travar_series();
    const Calendario antes = CalendarioAtual();
    std::int64_t n = 0;
    // Into the bin in this transaction, as the other registers' rows go: the holiday and its
    // delete are kept or lost together.
    if (!Executar("Select C_CODFER From tbl_feriados Where C_CODFER=? For Update", {vb::Variant(codigo)})->EOF_()) {
        lixeira::Item item(lixeira::Tipo::Cadastro);
        item.guardar_cadastro("tbl_feriados", "C_CODFER", codigo);
    }
    Executar("Delete From tbl_feriados Where C_CODFER=?", {vb::Variant(codigo)}, &n);
    if (n > 0) redatar(series, antes, CalendarioAtual(), remarcadas);
    MarcarResultado(n > 0);
    t.confirmar();
    return n > 0;
}

namespace {

// The link the recurring bills' statements go through, pointed at another for a while (the
// bin's restore runs on the link it is given).
class UsandoConexao {
public:
    explicit UsandoConexao(ado::Connection& c) : antes_(ConexaoDb) { ConexaoDb = vb::Ref<ado::Connection>(&c); }
    ~UsandoConexao() { ConexaoDb = antes_; }
    UsandoConexao(const UsandoConexao&) = delete;
    UsandoConexao& operator=(const UsandoConexao&) = delete;

private:
    vb::Ref<ado::Connection> antes_;
};

// A holiday back from the bin moves the bills on its day as its save did, in the restore's
// transaction and in the order a save of the calendar takes its locks (the series, then the
// calendar).
const bool feriado_restaurado = [] {
    lixeira::AoRestaurarLinhas("tbl_feriados", [](ado::Connection& c, const std::function<void()>& escrever) {
        UsandoConexao usando(c);
        const auto series = travar_series();
        const Calendario antes = CalendarioAtual();
        escrever();
        redatar(series, antes, CalendarioAtual(), nullptr);
    });
    return true;
}();

}  // namespace

std::optional<Recorrencia> LerRecorrencia(std::int32_t codigo) {
    auto rs = Executar("Select * From tbl_recorrencias Where C_CODREC=?", {vb::Variant(codigo)});
    if (rs->EOF_()) return std::nullopt;
    Recorrencia r = ler(*rs);
    r.partes = partes_da_serie(codigo);
    r.etiquetas = etiquetas::DaRecorrencia(*ConexaoDb, codigo);
    return r;
}

Passado OcorrenciasPassadas(const Serie& s, const Calendario& cal, Dia hoje) {
    Passado p;
    // A due date moved back to the business day before may fall before today from a day a
    // little after it.
    for (const auto& o : vencimentos::ocorrencias(s, cal, hoje + 10)) {
        if (o.vencimento >= hoje) continue;
        if (p.quantas++ == 0) p.primeira = o.vencimento;
        p.ultima = o.vencimento;
    }
    return p;
}

std::int32_t CriarRecorrencia(Recorrencia r, Dia hoje, std::string_view objeto, const OpcoesDaCriacao& opcoes) {
    validar(r);
    // From the next date: the series starts there (its count goes on from there), unless it
    // was made from an entry, which stays its first occurrence.
    int primeira_futura = 1;
    if (opcoes.passadas == Passadas::Proxima) {
        primeira_futura = vencimentos::primeira_a_partir_de(r.serie, CalendarioAtual(), hoje);
        if (primeira_futura == 0) recusar("Nenhum vencimento desta recorrência cai de hoje em diante.");
        if (!opcoes.lancamento && primeira_futura > 1) {
            r.serie = vencimentos::parte_seguinte(r.serie, primeira_futura);
            primeira_futura = 1;
        }
    }
    if (opcoes.passadas == Passadas::Pagas) r.pagas_ate = hoje;
    datar_debito(r, nullptr, hoje);
    // The series and its mark in one transaction: a commit whose answer was lost is found by
    // its mark and not made a second time.
    r.codigo = GravarComReconexao<std::int32_t>(objeto, "SalvarTbl", [&] {
        TransacaoDb t;
        r.codigo = inserir_serie(r);
        auto nome = [&](int numero, const vb::Variant& codfin) {
            Executar("Insert Into tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO, C_CODFIN) Values (?, ?, ?)",
                     {vb::Variant(r.codigo), vb::Variant(static_cast<std::int32_t>(numero)), codfin});
        };
        if (opcoes.lancamento) {
            // The entry the series repeats is its first occurrence; an entry is one series' at
            // most, which the key holds against another PC doing the same at the same moment.
            if (Executar("Select C_CODFIN From tbl_financeiro Where C_CODFIN=? For Update", {vb::Variant(*opcoes.lancamento)})
                    ->EOF_())
                recusar("Este lançamento foi excluído por outro usuário.");
            try {
                nome(1, vb::Variant(*opcoes.lancamento));
            } catch (const vb::Error& e) {
                if (chave_repetida(e)) recusar("Este lançamento já faz parte de uma recorrência.");
                throw;
            }
            // What fell due between it and today is not made.
            for (int n = 2; n < primeira_futura; ++n) nome(n, vb::Variant::null());
        } else if (!opcoes.codigo_de_barras.empty() || !opcoes.pix.empty()) {
            primeira_com_boleto(r, {opcoes.codigo_de_barras, opcoes.boleto_vez});
            if (!opcoes.pix.empty()) primeira_com_pix(r, opcoes);
        }
        MarcarResultado(r.codigo);
        t.confirmar();
        return r.codigo;
    }).valor();
    gerar_depois_de_gravar(r, hoje);
    return r.codigo;
}

int GerarOcorrencias(Dia hoje) {
    const Calendario cal = CalendarioAtual();
    {
        // The series whose last occurrence made lies past its horizon with the margin (a clock
        // that ran ahead, or a horizon the person shortened): only those are locked and looked
        // at. What the person paid or touched stays.
        std::vector<std::pair<std::int32_t, Dia>> adiante;
        auto rs = Executar("Select r.*, (Select Max(o.C_NUMERO) From tbl_recorrencias_ocorrencias o Where o.C_CODREC = "
                           "r.C_CODREC And o.C_CODFIN Is Not Null) As C_ULTIMA From tbl_recorrencias r Order By r.C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) {
            if (rs->Fields("C_ULTIMA").Value().is_null()) continue;
            const Recorrencia r = ler(*rs);
            const Dia limite = Horizonte(hoje + DiasDeFolgaDoRelogio, r.horizonte);
            if (vencimentos::serie_valida(r.serie) &&
                vencimentos::ocorrencia(r.serie, cal, CampoInteiro(*rs, "C_ULTIMA")).nominal > limite)
                adiante.emplace_back(r.codigo, limite);
        }
        for (const auto& [codrec, limite] : adiante) retirar_alem_de(codrec, limite);
    }
    std::vector<Recorrencia> series;
    {
        // A series whose account is gone (deleted once none of its entries used it any more) has
        // nowhere to put an entry: it makes none.
        // A paused one makes nothing until it is resumed.
        auto rs = Executar("Select * From tbl_recorrencias r Where r.C_PAUSADA = 0 And Exists (Select 1 From tbl_contas c "
                           "Where c.C_CODCTA = r.C_CODCTA) And (r.C_CODCTA_DEST Is Null Or Exists (Select 1 From "
                           "tbl_contas c Where c.C_CODCTA = r.C_CODCTA_DEST)) Order By r.C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) series.push_back(ler(*rs));
    }
    int feitas = 0;
    for (const auto& r : series) {
        std::string motivo;
        if (!vencimentos::serie_valida(r.serie, &motivo)) continue;  // a hand-edited row: nothing to make
        feitas += gerar_serie(r, cal, Horizonte(hoje, r.horizonte));
    }
    return feitas;
}

int DebitarAutomaticas(Dia hoje) {
    std::int64_t n = 0;
    Executar("Update tbl_financeiro_comp d Join tbl_recorrencias_ocorrencias o On o.C_CODFIN = d.C_CODFIN Join "
             "tbl_recorrencias r On r.C_CODREC = o.C_CODREC Set d.C_CONCLUIDO = 1 Where r.C_DEBITO_AUTOMATICO = 1 And "
             "d.C_CONCLUIDO = 0 And d.C_DATA Is Not Null And d.C_DATA <= ? And d.C_DATA >= r.C_DEBITO_DESDE",
             {data(hoje)}, &n);
    return static_cast<int>(n);
}

std::optional<Ocorrencia> OcorrenciaDoLancamento(std::int32_t codfin) {
    auto rs = Executar("Select C_CODREC, C_NUMERO From tbl_recorrencias_ocorrencias Where C_CODFIN=?", {vb::Variant(codfin)});
    if (rs->EOF_()) return std::nullopt;
    return Ocorrencia{CampoInteiro(*rs, "C_CODREC"), CampoInteiro(*rs, "C_NUMERO")};
}

std::int32_t AlterarOcorrencia(std::int32_t codfin, const Recorrencia& novos, Alcance alcance, Dia hoje,
                               std::string_view objeto, const std::optional<BoletoDigitado>& boleto,
                               const std::optional<std::vector<std::string>>& etiquetas) {
    if (alcance == Alcance::SoEsta) {
        if (novos.valor.scaled <= 0) recusar("Informe o valor da recorrência.");
        GravarComReconexao<Nada>(objeto, "SalvarTbl", [&] {
            ocorrencia_ou_recusa(codfin);
            TransacaoDb t;
            auto rs = Executar("Select C_CONCLUIDO From tbl_financeiro_comp Where C_CODFIN=? For Update", {vb::Variant(codfin)});
            if (rs->EOF_()) recusar("Este lançamento foi excluído por outro usuário.");
            if (CampoInteiro(*rs, "C_CONCLUIDO") != 0)
                recusar("Este lançamento já foi pago e não pode ser alterado pela recorrência.");
            if (novos.tipo == 2)
                Executar("Update tbl_financeiro Set C_CODCTA=?, C_CODCTA_DEST=?, C_OBSERVACOES=? Where C_CODFIN=?",
                         {vb::Variant(novos.conta), opcional(novos.conta_destino), vb::Variant(novos.observacoes),
                          vb::Variant(codfin)});
            else
                Executar("Update tbl_financeiro Set C_CODCTA=?, C_CODCON=?, C_CODCAT=?, C_OBSERVACOES=? Where C_CODFIN=?",
                         {vb::Variant(novos.conta), opcional(novos.contato), opcional(novos.categoria),
                          vb::Variant(novos.observacoes), vb::Variant(codfin)});
            Executar("Update tbl_financeiro_comp Set C_DATA=?, C_NUMERO_DOCUMENTO=?, C_HISTORICO=?, C_VALOR=? Where C_CODFIN=?",
                     {data(novos.serie.inicio), vb::Variant(novos.documento), vb::Variant(novos.historico),
                      vb::Variant(novos.valor), vb::Variant(codfin)});
            // This due date's parts as the person left them (a transfer has none), in its
            // transaction; parts that do not add up to its amount refuse the whole change.
            if (novos.tipo != 2) {
                auto linha = Executar("Select C_CODFIN_COMP From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
                if (!linha->EOF_()) GravarPartes(CampoInteiro(*linha, "C_CODFIN_COMP"), novos.partes);
            }
            if (boleto) {
                // Kept with the row, a boleto typed again later on any PC is asked about.
                const bool nenhum = boleto->codigo_de_barras.empty();
                try {
                    Executar("Update tbl_financeiro_comp Set C_CODIGO_BARRAS=?, C_BOLETO_VEZ=? Where C_CODFIN=?",
                             {nenhum ? vb::Variant::null() : vb::Variant(boleto->codigo_de_barras),
                              vb::Variant(static_cast<std::int32_t>(nenhum ? 0 : boleto->vez)), vb::Variant(codfin)});
                } catch (const vb::Error& e) {
                    if (boleto_repetido(e)) recusar_boleto_repetido();
                    throw;
                }
            }
            if (etiquetas) GravarEtiquetasDoLancamento(*ConexaoDb, codfin, *etiquetas);
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        }).exigir();
        return codfin;
    }
    validar(novos);
    Recorrencia nova = novos;
    // The new series' bills, this due date's the first of them, carry the tags typed for it.
    if (etiquetas) nova.etiquetas = *etiquetas;
    // The split and the new series with its mark in one transaction: a commit whose answer was
    // lost is found by its mark (the new series' key) and not repeated, which would find the
    // entry gone and the person refused.
    nova.codigo = GravarComReconexao<std::int32_t>(objeto, "SalvarTbl", [&] {
        const Ocorrencia oc = ocorrencia_ou_recusa(codfin);
        TransacaoDb t;
        dividir(oc.recorrencia, oc.numero, nova, hoje);
        // This due date is made again as the new series' first: with the boleto typed for it.
        if (boleto && !boleto->codigo_de_barras.empty()) primeira_com_boleto(nova, *boleto);
        MarcarResultado(nova.codigo);
        t.confirmar();
        return nova.codigo;
    }).valor();
    gerar_depois_de_gravar(nova, hoje);
    try {
        auto primeira = Executar("Select C_CODFIN From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=1",
                                 {vb::Variant(nova.codigo)});
        return primeira->EOF_() || primeira->Fields("C_CODFIN").Value().is_null() ? 0
                                                                                  : CampoInteiro(*primeira, "C_CODFIN");
    } catch (const vb::Error& e) {
        // With the server still away the change is stored and its first entry made later.
        if (!ErroDeConexao(e)) throw;
        return 0;
    }
}

namespace {

// A series' bills from occurrence `numero` on, into the bin before they go: the series' row as
// its rule stands before it is shortened, its decisions from there, the open occurrences in
// `vao` and their entries.
void guardar_serie_desde(lixeira::Item& item, const Recorrencia& serie, int numero,
                         const std::vector<std::pair<OcorrenciaLida, std::optional<std::int32_t>>>& vao) {
    std::vector<std::int32_t> lancamentos;
    std::string numeros;
    for (const auto& [o, lancamento] : vao) {
        if (o.paga) continue;
        if (lancamento) lancamentos.push_back(*lancamento);
        numeros += (numeros.empty() ? "" : ",") + std::to_string(o.numero);
    }
    item.guardar("tbl_recorrencias", "C_CODREC = ?", {vb::Variant(serie.codigo)});
    item.guardar("tbl_recorrencias_excecoes", "C_CODREC = ? AND C_NUMERO >= ?",
                 {vb::Variant(serie.codigo), vb::Variant(static_cast<std::int32_t>(numero))});
    item.guardar_lancamentos(lancamentos);
    if (!numeros.empty())
        item.guardar("tbl_recorrencias_ocorrencias", "C_CODREC = ? AND C_NUMERO IN (" + numeros + ")",
                     {vb::Variant(serie.codigo)});
    if (lancamentos.empty()) item.descrever(serie.historico, std::nullopt);
}

}  // namespace

void ExcluirOcorrencia(std::int32_t codfin, Alcance alcance, std::string_view objeto) {
    // With its mark: a commit whose answer was lost is not repeated, which would find the
    // entry no occurrence any more and refuse the person.
    GravarComReconexao<Nada>(
        objeto, "ExcluirTbl",
        [&] {
            const Ocorrencia oc = ocorrencia_ou_recusa(codfin);
            TransacaoDb t;
            // The bin keeps the occurrence's name as it points at the entry, the series' row as
            // its rule stands before it is shortened, and what goes, before it changes.
            lixeira::Item item(lixeira::Tipo::Recorrencia);
            const std::vector<vb::Variant> chave{vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(oc.numero))};
            if (alcance == Alcance::SoEsta) {
                item.guardar_lancamentos({codfin});
                item.guardar("tbl_recorrencias_ocorrencias", "C_CODREC = ? AND C_NUMERO = ?", chave);
                excluir_lancamento(codfin);
                // Its name stays, without an entry, so that it is not made again.
                Executar("Update tbl_recorrencias_ocorrencias Set C_CODFIN=NULL Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(oc.numero))});
                MarcarResultado(Nada{});
                t.confirmar();
                return Nada{};
            }
            Recorrencia serie = serie_travada(oc.recorrencia);
            const auto vao = ocorrencias_desde(oc.recorrencia, oc.numero);
            guardar_serie_desde(item, serie, oc.numero, vao);
            serie.serie = vencimentos::parte_anterior(serie.serie, oc.numero);
            regravar_serie(serie);
            Executar("Delete From tbl_recorrencias_excecoes Where C_CODREC=? And C_NUMERO>=?",
                     {vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(oc.numero))});
            for (const auto& [o, lancamento] : vao) {
                if (o.paga) continue;
                if (lancamento) excluir_lancamento(*lancamento);
                Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(o.numero))});
            }
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

namespace {

std::string dia_texto(Dia d) { return TextoDeData(vb::Date{static_cast<double>(d)}); }

// What the person decided on the occurrence already, in words, for a second decision that
// finds the key taken (on another PC, or in another window).
[[noreturn]] void recusar_decidida(std::int32_t codrec, int numero) {
    const Excecao e = excecao(codrec, numero);
    if (e.acao == AcaoAdiada) recusar("Este vencimento já foi adiado para " + dia_texto(e.data) + " (talvez em outro computador).");
    recusar("Este vencimento já foi pulado (talvez em outro computador).");
}

void nova_excecao(std::int32_t codrec, int numero, int acao, const vb::Variant& dia) {
    try {
        Executar("Insert Into tbl_recorrencias_excecoes (C_CODREC, C_NUMERO, C_ACAO, C_DATA) Values (?, ?, ?, ?)",
                 {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero)),
                  vb::Variant(static_cast<std::int32_t>(acao)), dia});
    } catch (const vb::Error& e) {
        if (chave_repetida(e)) recusar_decidida(codrec, numero);
        throw;
    }
}

// The occurrence's name row and entry, locked.
struct NomeTravado {
    bool existe = false;
    std::int32_t codfin = 0;  // 0: no entry (deleted or skipped)
    bool paga = false;
    Dia data = 0;
};
NomeTravado travar_nome(std::int32_t codrec, int numero) {
    NomeTravado n;
    auto rs = Executar("Select o.C_CODFIN, (Select Max(d.C_CONCLUIDO) From tbl_financeiro_comp d Where d.C_CODFIN = "
                       "o.C_CODFIN) As C_PAGA, (Select Min(d.C_DATA) From tbl_financeiro_comp d Where d.C_CODFIN = "
                       "o.C_CODFIN) As C_DATA From tbl_recorrencias_ocorrencias o Where o.C_CODREC=? And o.C_NUMERO=? For Update",
                       {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
    if (rs->EOF_()) return n;
    n.existe = true;
    if (rs->Fields("C_CODFIN").Value().is_null() || rs->Fields("C_DATA").Value().is_null()) return n;
    n.codfin = CampoInteiro(*rs, "C_CODFIN");
    n.paga = !rs->Fields("C_PAGA").Value().is_null() && CampoInteiro(*rs, "C_PAGA") != 0;
    n.data = dia_do_campo(*rs, "C_DATA");
    return n;
}

// The untouched open occurrences of the series due after `depois`, entry and name, taken
// back (a pause): they are made again when it is resumed.
void retirar_intocadas_depois_de(const Recorrencia& r, Dia depois) {
    const Calendario cal = CalendarioAtual();
    for (const auto& l : lancamentos_da_serie(r.codigo)) {
        if (l.data <= depois || !intocada(r, cal, l)) continue;
        excluir_lancamento(l.codfin);
        Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                 {vb::Variant(r.codigo), vb::Variant(static_cast<std::int32_t>(l.numero))});
    }
}

}  // namespace

SituacaoOcorrencia LerOcorrencia(std::int32_t codrec, int numero) {
    SituacaoOcorrencia s;
    const auto r = LerRecorrencia(codrec);
    if (!r) return s;
    const Excecao e = excecao(codrec, numero);
    s.pulada = e.acao == AcaoPulada;
    s.adiada = e.acao == AcaoAdiada;
    s.data = s.adiada ? e.data : vencimentos::ocorrencia(r->serie, CalendarioAtual(), numero).vencimento;
    auto rs = Executar("Select o.C_CODFIN, d.C_DATA, d.C_CONCLUIDO From tbl_recorrencias_ocorrencias o Left Join "
                       "tbl_financeiro_comp d On d.C_CODFIN = o.C_CODFIN Where o.C_CODREC=? And o.C_NUMERO=? Order By "
                       "d.C_CODFIN_COMP",
                       {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
    if (rs->EOF_()) return s;
    if (rs->Fields("C_CODFIN").Value().is_null() || rs->Fields("C_DATA").Value().is_null()) {
        s.excluida = !s.pulada;
        return s;
    }
    s.codfin = CampoInteiro(*rs, "C_CODFIN");
    s.data = dia_do_campo(*rs, "C_DATA");
    s.paga = CampoInteiro(*rs, "C_CONCLUIDO") != 0;
    return s;
}

int OcorrenciaNoDia(std::int32_t codrec, Dia dia) {
    const auto r = LerRecorrencia(codrec);
    if (!r || !vencimentos::serie_valida(r->serie)) return 0;
    // The ones made whose entry is on that day, the ones postponed to it, and the rule's.
    std::set<int> candidatas;
    auto rs = Executar("Select o.C_NUMERO From tbl_recorrencias_ocorrencias o Join tbl_financeiro_comp d On d.C_CODFIN = "
                       "o.C_CODFIN Where o.C_CODREC=? And d.C_DATA=? Union Select e.C_NUMERO From "
                       "tbl_recorrencias_excecoes e Where e.C_CODREC=? And e.C_ACAO=? And e.C_DATA=?",
                       {vb::Variant(codrec), data(dia), vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(AcaoAdiada)),
                        data(dia)});
    for (; !rs->EOF_(); rs->MoveNext()) candidatas.insert(CampoInteiro(*rs, "C_NUMERO"));
    const Calendario cal = CalendarioAtual();
    for (int n = vencimentos::primeira_a_partir_de(r->serie, cal, dia); n > 0; ++n) {
        if (r->serie.fim == vencimentos::Fim::Quantidade && n > r->serie.quantidade) break;
        const vencimentos::Ocorrencia o = vencimentos::ocorrencia(r->serie, cal, n);
        if (o.vencimento != dia || (r->serie.fim == vencimentos::Fim::AteData && o.nominal > r->serie.ate)) break;
        candidatas.insert(n);
    }
    for (int n : candidatas) {
        const SituacaoOcorrencia s = LerOcorrencia(codrec, n);
        if (s.data == dia && !s.paga && !s.pulada && !s.excluida) return n;
    }
    return 0;
}

void PularOcorrencia(std::int32_t codrec, int numero, std::string_view objeto) {
    GravarComReconexao<Nada>(
        objeto, "PularOcorrencia",
        [&] {
            TransacaoDb t;
            serie_travada(codrec);
            // The key is the decision: a second one (another PC's at the same moment) finds it taken.
            nova_excecao(codrec, numero, AcaoPulada, vb::Variant::null());
            const NomeTravado n = travar_nome(codrec, numero);
            if (n.paga) recusar("Este vencimento já foi pago: não pode ser pulado.");
            if (n.codfin) {
                excluir_lancamento(n.codfin);
                Executar("Update tbl_recorrencias_ocorrencias Set C_CODFIN=NULL Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
            } else if (!n.existe) {
                // Not made yet: its name without an entry, so it never is.
                Executar("Insert Into tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) Values (?, ?)",
                         {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
            }
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

void PagarVencimento(std::int32_t codfin_comp, Dia antes, vb::Currency valor_antes, Dia data, vb::Currency valor,
                     std::int32_t conta, std::string_view objeto) {
    if (valor.scaled <= 0) recusar("Informe o valor pago.");
    if (conta <= 0) recusar("Informe a conta do pagamento.");
    GravarComReconexao<Nada>(
        objeto, "PagarVencimento",
        [&] {
            TransacaoDb t;
            auto rs = Executar("Select d.C_CODFIN, d.C_DATA, d.C_VALOR, d.C_CONCLUIDO, f.C_CODCTA, (Select Count(*) From "
                               "tbl_financeiro_comp o Where o.C_CODFIN = d.C_CODFIN) As C_PARCELAS From tbl_financeiro_comp "
                               "d Join tbl_financeiro f On f.C_CODFIN = d.C_CODFIN Where d.C_CODFIN_COMP=? For Update",
                               {vb::Variant(codfin_comp)});
            if (rs->EOF_()) recusar("Este vencimento foi excluído em outro computador.");
            if (CampoInteiro(*rs, "C_CONCLUIDO") != 0) recusar("Este vencimento já foi pago.");
            if (rs->Fields("C_DATA").Value().is_null() || dia_do_campo(*rs, "C_DATA") != antes ||
                rs->Fields("C_VALOR").Value().to_currency() != valor_antes)
                recusar("Este vencimento foi alterado em outro computador depois que a lista foi exibida.");
            const std::int32_t codfin = CampoInteiro(*rs, "C_CODFIN");
            if (CampoInteiro(*rs, "C_CODCTA") != conta) {
                // The account is the entry's: moving it would move the entry's other rows too.
                if (CampoInteiro(*rs, "C_PARCELAS") > 1)
                    recusar("Este lançamento tem outras parcelas: a conta só pode ser trocada no próprio lançamento.");
                Executar("Update tbl_financeiro Set C_CODCTA=? Where C_CODFIN=?", {vb::Variant(conta), vb::Variant(codfin)});
            }
            Executar("Update tbl_financeiro_comp Set C_DATA=?, C_VALOR=? Where C_CODFIN_COMP=?",
                     {vb::Variant(vb::Date{static_cast<double>(data)}), vb::Variant(valor), vb::Variant(codfin_comp)});
            // A split bill paid at another amount (a variable bill's real one) keeps its parts in
            // their proportions, adding up to what was paid.
            if (valor != valor_antes)
                if (const auto partes = PartesProporcionais(LerPartes(codfin_comp), valor)) GravarPartes(codfin_comp, *partes);
            MarcarParcela(codfin_comp, true);
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

void AdiarOcorrencia(std::int32_t codrec, int numero, Dia antes, Dia para, std::string_view objeto) {
    if (para <= antes) recusar("A nova data deve ser depois de " + dia_texto(antes) + ", o vencimento atual.");
    GravarComReconexao<Nada>(
        objeto, "AdiarOcorrencia",
        [&] {
            TransacaoDb t;
            const Recorrencia r = serie_travada(codrec);
            const NomeTravado n = travar_nome(codrec, numero);
            if (n.paga) recusar("Este vencimento já foi pago: não pode ser adiado.");
            if (n.existe && !n.codfin) {
                if (excecao(codrec, numero).acao == AcaoPulada) recusar("Este vencimento foi pulado.");
                recusar("Este vencimento foi excluído.");
            }
            // Its date as it stands must be the one the person saw: another PC may have moved it.
            const Excecao e = excecao(codrec, numero);
            const Dia atual = n.codfin ? n.data
                                       : e.acao == AcaoAdiada ? e.data
                                                              : vencimentos::ocorrencia(r.serie, CalendarioAtual(), numero).vencimento;
            if (e.acao == AcaoPulada) recusar_decidida(codrec, numero);
            if (atual != antes)
                recusar("Este vencimento foi alterado em outro computador: agora vence em " + dia_texto(atual) + ".");
            if (e.acao == AcaoAdiada)
                Executar("Update tbl_recorrencias_excecoes Set C_DATA=? Where C_CODREC=? And C_NUMERO=?",
                         {data(para), vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(numero))});
            else
                nova_excecao(codrec, numero, AcaoAdiada, data(para));
            if (n.codfin)
                Executar("Update tbl_financeiro_comp Set C_DATA=? Where C_CODFIN=?", {data(para), vb::Variant(n.codfin)});
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

void PausarRecorrencia(std::int32_t codrec, Dia hoje, std::string_view objeto) {
    GravarComReconexao<Nada>(
        objeto, "PausarRecorrencia",
        [&] {
            TransacaoDb t;
            const Recorrencia r = serie_travada(codrec);
            if (r.pausada) recusar("Esta recorrência já está pausada.");
            Executar("Update tbl_recorrencias Set C_PAUSADA=1 Where C_CODREC=?", {vb::Variant(codrec)});
            retirar_intocadas_depois_de(r, hoje);
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

void RetomarRecorrencia(std::int32_t codrec, Dia hoje, std::string_view objeto) {
    std::optional<Recorrencia> retomada;
    GravarComReconexao<Nada>(
        objeto, "RetomarRecorrencia",
        [&] {
            TransacaoDb t;
            Recorrencia r = serie_travada(codrec);
            if (!r.pausada) recusar("Esta recorrência não está pausada.");
            Executar("Update tbl_recorrencias Set C_PAUSADA=0 Where C_CODREC=?", {vb::Variant(codrec)});
            // What fell due while it was paused is not made: each such number gets its name
            // without an entry.
            const Calendario cal = CalendarioAtual();
            const int primeira = vencimentos::primeira_a_partir_de(r.serie, cal, hoje);
            const int ate = primeira > 0 ? primeira - 1 : static_cast<int>(vencimentos::ocorrencias(r.serie, cal, hoje + 10).size());
            if (ate > 0)
                Executar("Insert Ignore Into tbl_recorrencias_ocorrencias (C_CODREC, C_NUMERO) Select ?, seq From seq_1_to_" +
                             std::to_string(ate),
                         {vb::Variant(codrec)});
            MarcarResultado(Nada{});
            t.confirmar();
            r.pausada = false;
            retomada = r;
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
    // The bills from today on are made now, not at the next start.
    if (retomada) gerar_depois_de_gravar(*retomada, hoje);
    else if (auto r = LerRecorrencia(codrec)) gerar_depois_de_gravar(*r, hoje);
}

void EncerrarRecorrencia(std::int32_t codrec, Dia hoje, std::string_view objeto) {
    GravarComReconexao<Nada>(
        objeto, "EncerrarRecorrencia",
        [&] {
            TransacaoDb t;
            Recorrencia r = serie_travada(codrec);
            const int n = vencimentos::primeira_a_partir_de(r.serie, CalendarioAtual(), hoje + 1);
            if (n == 0) recusar("Esta recorrência já terminou: nenhum vencimento depois de hoje.");
            const auto vao = ocorrencias_desde(codrec, n);
            lixeira::Item item(lixeira::Tipo::Recorrencia);
            guardar_serie_desde(item, r, n, vao);
            r.serie = vencimentos::parte_anterior(r.serie, n);
            regravar_serie(r);
            for (const auto& [o, lancamento] : vao) {
                if (o.paga) continue;
                if (lancamento) excluir_lancamento(*lancamento);
                Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(o.numero))});
            }
            Executar("Delete From tbl_recorrencias_excecoes Where C_CODREC=? And C_NUMERO>=?",
                     {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(n))});
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        },
        Pendente::Acao)
        .exigir();
}

int PrimeiraAAlterar(std::int32_t codrec, Dia hoje) {
    const auto r = LerRecorrencia(codrec);
    if (!r) return 0;
    int n = vencimentos::primeira_a_partir_de(r->serie, CalendarioAtual(), hoje);
    for (int tentativas = 0; n > 0 && tentativas < 1000; ++tentativas, ++n) {
        if (r->serie.fim == Fim::Quantidade && n > r->serie.quantidade) return 0;
        if (r->serie.fim == Fim::AteData && vencimentos::ocorrencia(r->serie, Calendario{}, n).nominal > r->serie.ate) return 0;
        const SituacaoOcorrencia s = LerOcorrencia(codrec, n);
        if (!s.pulada && !s.adiada && !s.paga && !s.excluida) return n;
    }
    return 0;
}

std::int32_t AlterarRecorrencia(std::int32_t codrec, Recorrencia novos, Dia hoje, std::string_view objeto) {
    validar(novos);
    novos.codigo = GravarComReconexao<std::int32_t>(objeto, "SalvarTbl", [&] {
        TransacaoDb t;
        const Recorrencia antiga = serie_travada(codrec);
        novos.pausada = antiga.pausada;
        int n = PrimeiraAAlterar(codrec, hoje);
        auto um = [](const std::string& sql, std::vector<vb::Variant> v) {
            auto rs = Executar(sql, std::move(v));
            return rs->EOF_() || rs->Fields(std::size_t{0}).Value().is_null() ? 0 : rs->Fields(std::size_t{0}).Value().to_int32();
        };
        // An ended series takes up its new rule after the last occurrence it had.
        if (n == 0)
            n = 1 + um("Select Max(C_NUMERO) From tbl_recorrencias_ocorrencias Where C_CODREC=?", {vb::Variant(codrec)});
        const bool tem_passado =
            um("Select Count(*) From tbl_recorrencias_ocorrencias o Where o.C_CODREC=? And (o.C_NUMERO<? Or Exists (Select 1 "
               "From tbl_financeiro_comp d Where d.C_CODFIN = o.C_CODFIN And d.C_CONCLUIDO = 1))",
               {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(n))}) > 0;
        if (tem_passado) {
            dividir(codrec, n, novos, hoje);
        } else {
            // Nothing of it is the person's yet: the series itself takes the new rule, and what
            // it made goes, to be made again by it.
            // Each bill it makes again keeps its entry, written over.
            novos.codigo = codrec;
            datar_debito(novos, &antiga, hoje);
            regravar_serie(novos);
            gravar_partes_da_serie(codrec, novos.partes);
            etiquetas::GravarDaRecorrencia(*ConexaoDb, codrec, novos.etiquetas);
            const Calendario cal = CalendarioAtual();
            const Dia horizonte = Horizonte(hoje, novos.horizonte);
            for (const auto& [o, lancamento] : ocorrencias_desde(codrec, 1)) {
                if (lancamento && regravar_lancamento(*lancamento, novos, o.numero, cal, horizonte)) continue;
                if (lancamento) excluir_lancamento(*lancamento);
                Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(codrec), vb::Variant(static_cast<std::int32_t>(o.numero))});
            }
            Executar("Delete From tbl_recorrencias_excecoes Where C_CODREC=?", {vb::Variant(codrec)});
        }
        MarcarResultado(novos.codigo);
        t.confirmar();
        return novos.codigo;
    }).valor();
    gerar_depois_de_gravar(novos, hoje);
    return novos.codigo;
}

std::vector<SerieListada> ListarRecorrencias(Dia hoje) {
    std::vector<SerieListada> lista;
    std::map<std::int32_t, std::size_t> posicao;
    {
        // A count of 0 is the name an edit of "this and the following" from a series' first
        // occurrence leaves: nothing of it is left to show.
        auto rs = Executar("Select r.*, IFNULL(c.C_NOME, '') As C_NOME_CONTA, IFNULL(e.C_NOME, '') As C_NOME_DESTINO, "
                           "IFNULL(t.C_NOME, '') As C_NOME_CONTATO, IFNULL(g.C_DESCRICAO, '') As C_NOME_CATEGORIA From "
                           "tbl_recorrencias r Left Join tbl_contas c On c.C_CODCTA = r.C_CODCTA Left Join tbl_contas e "
                           "On e.C_CODCTA = r.C_CODCTA_DEST Left Join tbl_contatos t On t.C_CODCON = r.C_CODCON Left "
                           "Join tbl_categorias g On g.C_CODCAT = r.C_CODCAT Where Not (r.C_FIM = 2 And r.C_QUANTIDADE = "
                           "0) Order By r.C_TIPO, C_NOME_CONTATO, r.C_HISTORICO, r.C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) {
            SerieListada l;
            l.r = ler(*rs);
            l.conta = CampoTexto(*rs, "C_NOME_CONTA");
            l.conta_destino = CampoTexto(*rs, "C_NOME_DESTINO");
            l.contato = CampoTexto(*rs, "C_NOME_CONTATO");
            l.categoria = CampoTexto(*rs, "C_NOME_CATEGORIA");
            posicao[l.r.codigo] = lista.size();
            lista.push_back(std::move(l));
        }
    }
    // The next one made: the first open entry from today on of each series.
    {
        auto rs = Executar("Select o.C_CODREC, o.C_NUMERO, o.C_CODFIN, d.C_DATA From tbl_recorrencias_ocorrencias o Join "
                           "tbl_financeiro_comp d On d.C_CODFIN = o.C_CODFIN Where d.C_CONCLUIDO = 0 And d.C_DATA >= ? "
                           "Order By o.C_CODREC, d.C_DATA, o.C_NUMERO",
                           {data(hoje)});
        for (; !rs->EOF_(); rs->MoveNext()) {
            auto p = posicao.find(CampoInteiro(*rs, "C_CODREC"));
            if (p == posicao.end() || lista[p->second].proxima) continue;
            SerieListada& l = lista[p->second];
            l.proxima = dia_do_campo(*rs, "C_DATA");
            l.numero_proxima = CampoInteiro(*rs, "C_NUMERO");
            l.codfin_proxima = CampoInteiro(*rs, "C_CODFIN");
        }
    }
    // One not made yet may come first (beyond the horizon, or after a pause): the first
    // number after those named, as the person left it.
    std::map<std::int32_t, int> ultimas;
    {
        auto rs = Executar("Select C_CODREC, Max(C_NUMERO) As C_ULTIMA From tbl_recorrencias_ocorrencias Group By C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) ultimas[CampoInteiro(*rs, "C_CODREC")] = CampoInteiro(*rs, "C_ULTIMA");
    }
    const Calendario cal = CalendarioAtual();
    for (SerieListada& l : lista) {
        if (l.r.pausada) {
            l.proxima.reset();
            continue;
        }
        if (!vencimentos::serie_valida(l.r.serie)) continue;
        int n = std::max(ultimas[l.r.codigo] + 1, vencimentos::primeira_a_partir_de(l.r.serie, cal, hoje));
        for (int tentativas = 0; tentativas < 400; ++tentativas, ++n) {
            if (l.r.serie.fim == Fim::Quantidade && n > l.r.serie.quantidade) break;
            const auto o = vencimentos::ocorrencia(l.r.serie, cal, n);
            if (l.r.serie.fim == Fim::AteData && o.nominal > l.r.serie.ate) break;
            const Excecao e = excecao(l.r.codigo, n);
            if (e.acao == AcaoPulada) continue;
            const Dia d = e.acao == AcaoAdiada ? e.data : o.vencimento;
            if (d < hoje) continue;
            if (!l.proxima || d < *l.proxima) {
                l.proxima = d;
                l.numero_proxima = n;
                l.codfin_proxima = 0;
            }
            break;
        }
    }
    return lista;
}

std::vector<Estimativa> EstimativasEntre(const std::vector<std::int32_t>& chaves) {
    std::vector<Estimativa> r;
    // In blocks: a statement takes a bounded number of values.
    for (std::size_t i = 0; i < chaves.size(); i += 500) {
        std::string marcas;
        std::vector<vb::Variant> v;
        for (std::size_t j = i; j < chaves.size() && j < i + 500; ++j) {
            marcas += marcas.empty() ? "?" : ", ?";
            v.push_back(vb::Variant(chaves[j]));
        }
        auto rs = Executar("Select d.C_CODFIN_COMP, d.C_HISTORICO, d.C_DATA, d.C_VALOR From tbl_financeiro_comp d Join "
                           "tbl_recorrencias_ocorrencias o On o.C_CODFIN = d.C_CODFIN Join tbl_recorrencias r On "
                           "r.C_CODREC = o.C_CODREC Where r.C_VALOR_VARIAVEL = 1 And d.C_CONCLUIDO = 0 And "
                           "d.C_CODFIN_COMP In (" + marcas + ") Order By d.C_DATA, d.C_CODFIN_COMP",
                           v);
        for (; !rs->EOF_(); rs->MoveNext())
            r.push_back({CampoInteiro(*rs, "C_CODFIN_COMP"), CampoTexto(*rs, "C_HISTORICO"), dia_do_campo(*rs, "C_DATA"),
                         rs->Fields("C_VALOR").Value().to_currency()});
    }
    return r;
}

namespace {

// The open rows the due line counts, the one definition the figures and the list share:
// income and expenses (a transfer is neither paid nor received), not paid, due by today plus
// the line's days. Those days are the farthest notice of a bill that is within its series'
// days of notice (C_LEMBRETE), never fewer than seven; then every open row up to that day
// counts, of a series or not, as the main window's list the line opens shows every open row up
// to it: the line's count and sum are the rows of that list. The rows are read from the index
// of open rows by date up to a day given as a value: taken from the series inside the
// statement, the bound was no constant to the server, which then read every open row from
// today on (at 500,000 entries every instalment still to come) to keep a week of them.
constexpr const char* JuncoesAVencer =
    " From tbl_financeiro_comp d Join tbl_financeiro f On f.C_CODFIN = d.C_CODFIN Left Join "
    "tbl_recorrencias_ocorrencias o On o.C_CODFIN = d.C_CODFIN Left Join tbl_recorrencias r On r.C_CODREC = "
    "o.C_CODREC";
// Value: the last day counted.
constexpr const char* CondicaoAVencer = " Where d.C_CONCLUIDO = 0 And d.C_DATA <= ? And f.C_TIPO In (0, 1)";

// The line's days on `hoje`: the most days of notice of a coming bill within them, at least
// the usual seven.
int dias_a_vencer(Dia hoje) {
    auto maximo = Executar("Select IfNull(Max(C_LEMBRETE), 0) As C_DIAS From tbl_recorrencias");
    int ate = DiasDeLembrete;
    if (!maximo->EOF_()) ate = std::max(ate, static_cast<int>(maximo->Fields("C_DIAS").Value().to_double()));
    if (ate == DiasDeLembrete) return DiasDeLembrete;
    auto rs = Executar("Select IfNull(Max(r.C_LEMBRETE), 0) As C_DIAS From tbl_financeiro_comp d Join tbl_financeiro f On "
                       "f.C_CODFIN = d.C_CODFIN Join tbl_recorrencias_ocorrencias o On o.C_CODFIN = d.C_CODFIN Join "
                       "tbl_recorrencias r On r.C_CODREC = o.C_CODREC Where d.C_CONCLUIDO = 0 And d.C_DATA > ? And "
                       "d.C_DATA <= ? And f.C_TIPO In (0, 1) And d.C_DATA <= Date_Add(?, Interval r.C_LEMBRETE Day)",
                       {data(hoje), data(hoje + ate), data(hoje)});
    int dias = DiasDeLembrete;
    if (!rs->EOF_()) {
        const vb::Variant v = rs->Fields("C_DIAS").Value();
        if (!v.is_null()) dias = std::max(dias, static_cast<int>(v.to_double()));
    }
    return dias;
}

std::int32_t inteiro(ado::Recordset& rs, std::string_view nome) {
    const vb::Variant v = rs.Fields(nome).Value();
    return v.is_null() ? 0 : static_cast<std::int32_t>(v.to_double());
}

vb::Currency valor_ou_zero(ado::Recordset& rs, std::string_view nome) {
    const vb::Variant v = rs.Fields(nome).Value();
    return v.is_null() ? vb::Currency{} : v.to_currency();
}

}  // namespace

std::vector<Vencimento> OutrosAVencer(Dia hoje, int dias) {
    std::vector<Vencimento> r;
    if (!OutrosVencimentos) return r;
    for (Vencimento& v : OutrosVencimentos(hoje))
        if (v.data <= hoje + dias) r.push_back(std::move(v));
    std::stable_sort(r.begin(), r.end(), [](const Vencimento& a, const Vencimento& b) { return a.data < b.data; });
    return r;
}

AVencer ContasAVencer(Dia hoje) {
    // Three counts and two totals need not bring every row to the program: the server adds them.
    const int dias = dias_a_vencer(hoje);
    auto rs = Executar(std::string("Select Sum(d.C_DATA < ?) As C_ATRASADOS, Sum(d.C_DATA = ?) As C_HOJE, Sum(d.C_DATA > ?) "
                                   "As C_PROXIMOS, Sum(If(f.C_TIPO = 1, d.C_VALOR, 0)) As C_DESPESAS, Sum(If(f.C_TIPO = 0, "
                                   "d.C_VALOR, 0)) As C_RECEITAS From tbl_financeiro_comp d Join tbl_financeiro f On "
                                   "f.C_CODFIN = d.C_CODFIN") +
                           CondicaoAVencer,
                       {data(hoje), data(hoje), data(hoje), data(hoje + dias)});
    AVencer a;
    if (!rs->EOF_()) {
        a.atrasados = inteiro(*rs, "C_ATRASADOS");
        a.hoje = inteiro(*rs, "C_HOJE");
        a.proximos = inteiro(*rs, "C_PROXIMOS");
        a.total_despesas = valor_ou_zero(*rs, "C_DESPESAS");
        a.total_receitas = valor_ou_zero(*rs, "C_RECEITAS");
    }
    a.dias = dias;
    // As far as the list the line opens goes (its farthest days), so that the line counts what
    // that list shows.
    for (const Vencimento& v : OutrosAVencer(hoje, a.dias)) {
        (v.tipo == 1 ? a.total_despesas : a.total_receitas).scaled += v.valor.scaled;
        ++(v.data < hoje ? a.atrasados : v.data == hoje ? a.hoje : a.proximos);
    }
    return a;
}

std::vector<Vencimento> ListaAVencer(Dia hoje) {
    std::vector<Vencimento> r;
    const int dias = dias_a_vencer(hoje);
    auto rs = Executar(std::string("Select d.C_CODFIN, d.C_CODFIN_COMP, f.C_TIPO, d.C_DATA, d.C_HISTORICO, d.C_VALOR, "
                                   "c.C_NOME As C_CONTA, IFNULL(t.C_NOME, '') As C_CONTATO, "
                                   // An overdue bill from before the debit was switched on is the person's to pay.
                                   "IFNULL(r.C_DEBITO_AUTOMATICO = 1 And d.C_DATA >= r.C_DEBITO_DESDE, 0) As C_DEBITO") +
                           JuncoesAVencer +
                           " Left Join tbl_contas c On c.C_CODCTA = f.C_CODCTA Left Join tbl_contatos t On t.C_CODCON = "
                           "f.C_CODCON" +
                           CondicaoAVencer + " Order By d.C_DATA, d.C_CODFIN_COMP",
                       {data(hoje + dias)});
    for (; !rs->EOF_(); rs->MoveNext()) {
        Vencimento v;
        v.codfin = CampoInteiro(*rs, "C_CODFIN");
        v.codfin_comp = CampoInteiro(*rs, "C_CODFIN_COMP");
        v.tipo = CampoInteiro(*rs, "C_TIPO");
        v.data = dia_do_campo(*rs, "C_DATA");
        v.historico = CampoTexto(*rs, "C_HISTORICO");
        v.conta = CampoTexto(*rs, "C_CONTA");
        v.contato = CampoTexto(*rs, "C_CONTATO");
        v.valor = rs->Fields("C_VALOR").Value().to_currency();
        v.debito_automatico = inteiro(*rs, "C_DEBITO") != 0;
        r.push_back(std::move(v));
    }
    for (Vencimento& v : OutrosAVencer(hoje, dias)) {
        auto depois = std::find_if(r.begin(), r.end(), [&](const Vencimento& x) { return x.data > v.data; });
        r.insert(depois, std::move(v));
    }
    return r;
}

}  // namespace fintaro::recorrencias

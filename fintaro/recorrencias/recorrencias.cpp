#include "fintaro/recorrencias/recorrencias.h"

#include <algorithm>
#include <map>
#include <set>

#include "fintaro/entries/sql_lancamentos.h"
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
    return r;
}

void validar(const Recorrencia& r) {
    std::string motivo;
    if (r.tipo != 0 && r.tipo != 1) recusar("Uma recorrência é de receita ou de despesa.");
    if (r.conta <= 0) recusar("Informe a conta da recorrência.");
    if (r.valor.scaled <= 0) recusar("Informe o valor da recorrência.");
    if (r.serie.periodo != Periodo::Mensal && r.serie.periodo != Periodo::Anual) recusar("Periodicidade inválida.");
    if (static_cast<int>(r.serie.ajuste) < 0 || static_cast<int>(r.serie.ajuste) > 2) recusar("Ajuste de dia útil inválido.");
    if (static_cast<int>(r.serie.fim) < 0 || static_cast<int>(r.serie.fim) > 2) recusar("Fim da recorrência inválido.");
    if (!vencimentos::serie_valida(r.serie, &motivo)) recusar(motivo);
}

std::vector<vb::Variant> valores_da_serie(const Recorrencia& r) {
    const Serie& s = r.serie;
    return {vb::Variant(r.tipo), vb::Variant(r.conta), opcional(r.contato), opcional(r.categoria),
            vb::Variant(r.historico), vb::Variant(r.documento), vb::Variant(r.observacoes), vb::Variant(r.valor),
            data(s.inicio), vb::Variant(static_cast<std::int32_t>(s.dia_do_mes)),
            vb::Variant(static_cast<std::int32_t>(s.periodo)), vb::Variant(static_cast<std::int32_t>(s.intervalo)),
            vb::Variant(static_cast<std::int32_t>(s.ultimo_dia_util ? 1 : 0)),
            vb::Variant(static_cast<std::int32_t>(s.ajuste)), vb::Variant(static_cast<std::int32_t>(s.fim)),
            s.fim == Fim::AteData ? data(s.ate) : vb::Variant::null(), vb::Variant(static_cast<std::int32_t>(s.quantidade))};
}

constexpr const char* ColunasDaSerie =
    "C_TIPO, C_CODCTA, C_CODCON, C_CODCAT, C_HISTORICO, C_NUMERO_DOCUMENTO, C_OBSERVACOES, C_VALOR, C_INICIO, "
    "C_DIA_DO_MES, C_PERIODO, C_INTERVALO, C_ULTIMO_DIA_UTIL, C_AJUSTE, C_FIM, C_ATE, C_QUANTIDADE";

std::int32_t inserir_serie(const Recorrencia& r) {
    std::int64_t chave = 0;
    Executar(std::string("Insert Into tbl_recorrencias (") + ColunasDaSerie +
                 ") Values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
             valores_da_serie(r), nullptr, &chave);
    return static_cast<std::int32_t>(chave);
}

void regravar_serie(const Recorrencia& r) {
    auto v = valores_da_serie(r);
    v.push_back(vb::Variant(r.codigo));
    Executar("Update tbl_recorrencias Set C_TIPO=?, C_CODCTA=?, C_CODCON=?, C_CODCAT=?, C_HISTORICO=?, "
             "C_NUMERO_DOCUMENTO=?, C_OBSERVACOES=?, C_VALOR=?, C_INICIO=?, C_DIA_DO_MES=?, C_PERIODO=?, C_INTERVALO=?, "
             "C_ULTIMO_DIA_UTIL=?, C_AJUSTE=?, C_FIM=?, C_ATE=?, C_QUANTIDADE=? Where C_CODREC=?",
             v);
}

// The entry of one occurrence, as the single-entry form writes one.
std::int32_t gravar_lancamento(const Recorrencia& r, Dia vencimento) {
    std::int64_t codfin = 0;
    Executar("Insert Into tbl_financeiro (C_CODCTA, C_CODCON, C_CODCAT, C_OBSERVACOES, C_TIPO) Values (?, ?, ?, ?, ?)",
             {vb::Variant(r.conta), opcional(r.contato), opcional(r.categoria), vb::Variant(r.observacoes),
              vb::Variant(r.tipo)},
             nullptr, &codfin);
    Executar("Insert Into tbl_financeiro_comp (C_CODFIN, C_DATA, C_NUMERO_DOCUMENTO, C_HISTORICO, C_VALOR, "
             "C_CONCLUIDO) Values (?, ?, ?, ?, ?, 0)",
             {vb::Variant(static_cast<std::int32_t>(codfin)), data(vencimento), vb::Variant(r.documento),
              vb::Variant(r.historico), vb::Variant(r.valor)});
    return static_cast<std::int32_t>(codfin);
}

void excluir_lancamento(std::int32_t codfin) {
    Executar("Delete From tbl_financeiro_comp Where C_CODFIN=?", {vb::Variant(codfin)});
    Executar("Delete From tbl_financeiro Where C_CODFIN=?", {vb::Variant(codfin)});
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
    std::optional<std::int32_t> contato, categoria;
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
        "Select o.C_NUMERO, o.C_CODFIN, f.C_TIPO, f.C_CODCTA, f.C_CODCON, f.C_CODCAT, f.C_OBSERVACOES, d.C_DATA, "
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
           l.tipo == r.tipo && l.conta == r.conta && l.contato == r.contato && l.categoria == r.categoria &&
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
        if (!travada) break;  // deleted meanwhile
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
        const std::int32_t codfin = gravar_lancamento(*travada, agora.front().vencimento);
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
        gerar_serie(r, CalendarioAtual(), Horizonte(hoje));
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
        gerar_serie(r, CalendarioAtual(), Horizonte(hoje));
    } catch (const vb::Error& e) {
        if (!ErroDeConexao(e)) throw;
    }
}

}  // namespace

Dia Horizonte(Dia hoje) {
    int a, m, d;
    vencimentos::partes_de(hoje, a, m, d);
    const int meses = a * 12 + (m - 1) + MesesDeHorizonte;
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
    Executar("Delete From tbl_feriados Where C_CODFER=?", {vb::Variant(codigo)}, &n);
    if (n > 0) redatar(series, antes, CalendarioAtual(), remarcadas);
    MarcarResultado(n > 0);
    t.confirmar();
    return n > 0;
}

std::optional<Recorrencia> LerRecorrencia(std::int32_t codigo) {
    auto rs = Executar("Select * From tbl_recorrencias Where C_CODREC=?", {vb::Variant(codigo)});
    if (rs->EOF_()) return std::nullopt;
    return ler(*rs);
}

std::int32_t CriarRecorrencia(Recorrencia r, Dia hoje, std::string_view objeto) {
    validar(r);
    // The series and its mark in one transaction: a commit whose answer was lost is found by
    // its mark and not made a second time.
    r.codigo = GravarComReconexao<std::int32_t>(objeto, "SalvarTbl", [&] {
                   TransacaoDb t;
                   const std::int32_t codigo = inserir_serie(r);
                   MarcarResultado(codigo);
                   t.confirmar();
                   return codigo;
               }).valor();
    gerar_depois_de_gravar(r, hoje);
    return r.codigo;
}

int GerarOcorrencias(Dia hoje) {
    const Calendario cal = CalendarioAtual();
    const Dia horizonte = Horizonte(hoje);
    {
        // The series whose last occurrence made lies past the horizon with its margin: only
        // those are locked and looked at.
        const Dia limite = Horizonte(hoje + DiasDeFolgaDoRelogio);
        std::vector<std::int32_t> adiante;
        auto rs = Executar("Select r.*, (Select Max(o.C_NUMERO) From tbl_recorrencias_ocorrencias o Where o.C_CODREC = "
                           "r.C_CODREC And o.C_CODFIN Is Not Null) As C_ULTIMA From tbl_recorrencias r Order By r.C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) {
            if (rs->Fields("C_ULTIMA").Value().is_null()) continue;
            const Recorrencia r = ler(*rs);
            if (vencimentos::serie_valida(r.serie) &&
                vencimentos::ocorrencia(r.serie, cal, CampoInteiro(*rs, "C_ULTIMA")).nominal > limite)
                adiante.push_back(r.codigo);
        }
        for (std::int32_t codrec : adiante) retirar_alem_de(codrec, limite);
    }
    std::vector<Recorrencia> series;
    {
        // A series whose account is gone (deleted once none of its entries used it any more) has
        // nowhere to put an entry: it makes none.
        auto rs = Executar("Select * From tbl_recorrencias r Where Exists (Select 1 From tbl_contas c Where c.C_CODCTA = "
                           "r.C_CODCTA) Order By r.C_CODREC");
        for (; !rs->EOF_(); rs->MoveNext()) series.push_back(ler(*rs));
    }
    int feitas = 0;
    for (const auto& r : series) {
        std::string motivo;
        if (!vencimentos::serie_valida(r.serie, &motivo)) continue;  // a hand-edited row: nothing to make
        feitas += gerar_serie(r, cal, horizonte);
    }
    return feitas;
}

std::optional<Ocorrencia> OcorrenciaDoLancamento(std::int32_t codfin) {
    auto rs = Executar("Select C_CODREC, C_NUMERO From tbl_recorrencias_ocorrencias Where C_CODFIN=?", {vb::Variant(codfin)});
    if (rs->EOF_()) return std::nullopt;
    return Ocorrencia{CampoInteiro(*rs, "C_CODREC"), CampoInteiro(*rs, "C_NUMERO")};
}

std::int32_t AlterarOcorrencia(std::int32_t codfin, const Recorrencia& novos, Alcance alcance, Dia hoje,
                               std::string_view objeto) {
    if (alcance == Alcance::SoEsta) {
        if (novos.valor.scaled <= 0) recusar("Informe o valor da recorrência.");
        GravarComReconexao<Nada>(objeto, "SalvarTbl", [&] {
            ocorrencia_ou_recusa(codfin);
            TransacaoDb t;
            auto rs = Executar("Select C_CONCLUIDO From tbl_financeiro_comp Where C_CODFIN=? For Update", {vb::Variant(codfin)});
            if (rs->EOF_()) recusar("Este lançamento foi excluído por outro usuário.");
            if (CampoInteiro(*rs, "C_CONCLUIDO") != 0)
                recusar("Este lançamento já foi pago e não pode ser alterado pela recorrência.");
            Executar("Update tbl_financeiro Set C_CODCTA=?, C_CODCON=?, C_CODCAT=?, C_OBSERVACOES=? Where C_CODFIN=?",
                     {vb::Variant(novos.conta), opcional(novos.contato), opcional(novos.categoria),
                      vb::Variant(novos.observacoes), vb::Variant(codfin)});
            Executar("Update tbl_financeiro_comp Set C_DATA=?, C_NUMERO_DOCUMENTO=?, C_HISTORICO=?, C_VALOR=? Where C_CODFIN=?",
                     {data(novos.serie.inicio), vb::Variant(novos.documento), vb::Variant(novos.historico),
                      vb::Variant(novos.valor), vb::Variant(codfin)});
            MarcarResultado(Nada{});
            t.confirmar();
            return Nada{};
        }).exigir();
        return codfin;
    }
    validar(novos);
    Recorrencia nova = novos;
    // The split and the new series with its mark in one transaction: a commit whose answer was
    // lost is found by its mark (the new series' key) and not repeated, which would find the
    // entry gone and the person refused.
    nova.codigo = GravarComReconexao<std::int32_t>(objeto, "SalvarTbl", [&] {
        const Ocorrencia oc = ocorrencia_ou_recusa(codfin);
        TransacaoDb t;
        Recorrencia antiga = serie_travada(oc.recorrencia);
        // Split at its first occurrence, the old series ends with none (a count of 0 makes
        // nothing) and keeps only its name.
        antiga.serie = vencimentos::parte_anterior(antiga.serie, oc.numero);
        regravar_serie(antiga);
        nova.codigo = inserir_serie(nova);
        for (const auto& [o, lancamento] : ocorrencias_desde(oc.recorrencia, oc.numero)) {
            if (o.paga) {
                // Kept as it is, under the new series' number of its month, so the new series
                // does not make that month again.
                Executar("Update tbl_recorrencias_ocorrencias Set C_CODREC=?, C_NUMERO=? Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(nova.codigo), vb::Variant(static_cast<std::int32_t>(o.numero - oc.numero + 1)),
                          vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(o.numero))});
                continue;
            }
            if (lancamento) excluir_lancamento(*lancamento);
            Executar("Delete From tbl_recorrencias_ocorrencias Where C_CODREC=? And C_NUMERO=?",
                     {vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(o.numero))});
        }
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

void ExcluirOcorrencia(std::int32_t codfin, Alcance alcance, std::string_view objeto) {
    // With its mark: a commit whose answer was lost is not repeated, which would find the
    // entry no occurrence any more and refuse the person.
    GravarComReconexao<Nada>(
        objeto, "ExcluirTbl",
        [&] {
            const Ocorrencia oc = ocorrencia_ou_recusa(codfin);
            TransacaoDb t;
            if (alcance == Alcance::SoEsta) {
                excluir_lancamento(codfin);
                // Its name stays, without an entry, so that it is not made again.
                Executar("Update tbl_recorrencias_ocorrencias Set C_CODFIN=NULL Where C_CODREC=? And C_NUMERO=?",
                         {vb::Variant(oc.recorrencia), vb::Variant(static_cast<std::int32_t>(oc.numero))});
                MarcarResultado(Nada{});
                t.confirmar();
                return Nada{};
            }
            Recorrencia serie = serie_travada(oc.recorrencia);
            serie.serie = vencimentos::parte_anterior(serie.serie, oc.numero);
            regravar_serie(serie);
            for (const auto& [o, lancamento] : ocorrencias_desde(oc.recorrencia, oc.numero)) {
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

AVencer ContasAVencer(Dia hoje) {
    AVencer r;
    auto rs = Executar(
        "Select d.C_CODFIN, d.C_CODFIN_COMP, f.C_TIPO, d.C_DATA, d.C_HISTORICO, d.C_VALOR, c.C_NOME As C_CONTA, "
        "IFNULL(t.C_NOME, '') As C_CONTATO From tbl_financeiro_comp d Join tbl_financeiro f On f.C_CODFIN = d.C_CODFIN "
        "Left Join tbl_contas c On c.C_CODCTA = f.C_CODCTA Left Join tbl_contatos t On t.C_CODCON = f.C_CODCON "
        "Where d.C_CONCLUIDO = 0 And d.C_DATA <= ? And f.C_TIPO In (0, 1) Order By d.C_DATA, d.C_CODFIN_COMP",
        {data(hoje + 7)});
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
        (v.tipo == 1 ? r.total_despesas : r.total_receitas).scaled += v.valor.scaled;
        (v.data < hoje ? r.atrasados : v.data == hoje ? r.hoje : r.proximos).push_back(std::move(v));
    }
    if (OutrosVencimentos) {
        for (Vencimento& v : OutrosVencimentos(hoje)) {
            if (v.data > hoje + 7) continue;
            (v.tipo == 1 ? r.total_despesas : r.total_receitas).scaled += v.valor.scaled;
            auto& lista = v.data < hoje ? r.atrasados : v.data == hoje ? r.hoje : r.proximos;
            auto depois = std::find_if(lista.begin(), lista.end(), [&](const Vencimento& x) { return x.data > v.data; });
            lista.insert(depois, std::move(v));
        }
    }
    return r;
}

}  // namespace fintaro::recorrencias

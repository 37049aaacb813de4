#include "fintaro/historico/historico.h"

#include <algorithm>
#include <optional>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/identidade.h"
#include "platform/base/error.h"
#include "platform/base/variant.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

namespace {

// The columns the history keeps, with the table that holds each, the key that names its row,
// how a value is shown and the screens' name. The undo takes its column's name from here only,
// never from the stored row.
enum class Mostra { Texto, Valor, Data, Situacao, Conta, Categoria, Contato };
struct Campo {
    std::string_view coluna, tabela, chave;
    Mostra mostra;
    std::string_view rotulo;
};
constexpr Campo Campos[] = {
    {"C_VALOR", "tbl_financeiro_comp", "C_CODFIN_COMP", Mostra::Valor, "Valor"},
    {"C_DATA", "tbl_financeiro_comp", "C_CODFIN_COMP", Mostra::Data, "Data"},
    {"C_CONCLUIDO", "tbl_financeiro_comp", "C_CODFIN_COMP", Mostra::Situacao, "Situação"},
    {"C_HISTORICO", "tbl_financeiro_comp", "C_CODFIN_COMP", Mostra::Texto, "Descrição"},
    {"C_CODIGO_BARRAS", "tbl_financeiro_comp", "C_CODFIN_COMP", Mostra::Texto, "Boleto"},
    {"C_CODCTA", "tbl_financeiro", "C_CODFIN", Mostra::Conta, "Conta"},
    {"C_CODCTA_DEST", "tbl_financeiro", "C_CODFIN", Mostra::Conta, "Conta de destino"},
    {"C_CODCON", "tbl_financeiro", "C_CODFIN", Mostra::Contato, "Contato"},
    {"C_CODCAT", "tbl_financeiro", "C_CODFIN", Mostra::Categoria, "Categoria"},
};

const Campo* campo_de(std::string_view coluna) {
    for (const Campo& c : Campos)
        if (c.coluna == coluna) return &c;
    return nullptr;
}

// The shown text of a stored value `v` (h.C_ANTES or h.C_DEPOIS), as the screens write it. The
// server's pt_BR leaves thousands ungrouped; de_DE groups them with "." and marks cents with ",",
// as Brazil writes them.
std::string mostrado(std::string_view v) {
    const std::string x(v);
    return "CASE h.C_CAMPO "
           "WHEN 'C_VALOR' THEN FORMAT(" + x + ", 2, 'de_DE') "
           "WHEN 'C_DATA' THEN DATE_FORMAT(" + x + ", '%d/%m/%Y') "
           "WHEN 'C_CONCLUIDO' THEN IF(" + x + " = '1', 'Pago', 'Em aberto') "
           "WHEN 'C_CODCTA' THEN (SELECT c.C_NOME FROM tbl_contas c WHERE c.C_CODCTA = " + x + ") "
           "WHEN 'C_CODCTA_DEST' THEN (SELECT c.C_NOME FROM tbl_contas c WHERE c.C_CODCTA = " + x + ") "
           "WHEN 'C_CODCAT' THEN (SELECT c.C_DESCRICAO FROM tbl_categorias c WHERE c.C_CODCAT = " + x + ") "
           "WHEN 'C_CODCON' THEN (SELECT c.C_NOME FROM tbl_contatos c WHERE c.C_CODCON = " + x + ") "
           "ELSE CASE "
           "WHEN h.C_CAMPO LIKE 'C_PARTE:%:C_CODCAT' THEN (SELECT c.C_DESCRICAO FROM tbl_categorias c WHERE c.C_CODCAT = " + x + ") "
           "WHEN h.C_CAMPO LIKE 'C_PARTE:%:C_VALOR' THEN FORMAT(" + x + ", 2, 'de_DE') "
           "WHEN h.C_CAMPO LIKE 'C_PARTE:%:C_ETIQUETAS' THEN " + x + " "
           "WHEN h.C_CAMPO LIKE 'C_PARTE:%' THEN CONCAT(IFNULL((SELECT c.C_DESCRICAO FROM tbl_categorias c WHERE c.C_CODCAT = "
           "SUBSTRING_INDEX(" + x + ", '|', 1)), ''), ': ', FORMAT(SUBSTRING_INDEX(" + x + ", '|', -1), 2, 'de_DE')) "
           "ELSE " + x + " END END";
}

// A change of a row's parts (PrefixoParte): the part's place, and the column changed in place
// ("" for a part added or taken out). Nothing for any other column.
struct CampoDeParte {
    int ordem = 0;
    std::string coluna;
};
std::optional<CampoDeParte> parte_de(std::string_view campo) {
    const std::string_view prefixo = "C_PARTE:";
    if (campo.substr(0, prefixo.size()) != prefixo) return std::nullopt;
    campo.remove_prefix(prefixo.size());
    CampoDeParte p;
    std::size_t i = 0;
    for (; i < campo.size() && campo[i] >= '0' && campo[i] <= '9' && i < 6; ++i) p.ordem = p.ordem * 10 + (campo[i] - '0');
    if (i == 0 || p.ordem < 1) return std::nullopt;
    campo.remove_prefix(i);
    if (campo.empty()) return p;
    if (campo == ":C_CODCAT" || campo == ":C_VALOR" || campo == ":C_ETIQUETAS") {
        p.coluna = std::string(campo.substr(1));
        return p;
    }
    return std::nullopt;
}

std::string texto(const vb::Variant& v) { return v.is_null() ? std::string() : v.to_string(); }

// A change of one tag (its name after when added, before when taken off) undone in `agora`, the
// tags as they stand: an added one taken off, one taken off put back. False, and `agora` as it
// was, when the tag is not as the change left it (added or taken off again since).
bool devolver_etiqueta(std::vector<std::string>& agora, const vb::Variant& antes, const vb::Variant& depois) {
    const bool incluida = antes.is_null();
    const std::string nome = texto(incluida ? depois : antes);
    const auto onde = std::find(agora.begin(), agora.end(), nome);
    if ((onde != agora.end()) != incluida) return false;
    if (incluida) agora.erase(onde);
    else agora.push_back(nome);
    return true;
}

vb::Ref<ado::Recordset> executar(ado::Connection& conexao, const std::string& sql, std::vector<vb::Variant> valores,
                                 std::int64_t* afetadas = nullptr) {
    vb::Ref<ado::Command> cmd(new ado::Command());
    cmd->ActiveConnection(conexao);
    cmd->CommandText = sql;
    return cmd->Execute(afetadas, &valores);
}

// The put-back of change `codigo` of a part, kept as a change of its own (the triggers keep
// those of the rows), by the person and computer of the link.
void guardar_desfeita(ado::Connection& conexao, std::int64_t codigo) {
    executar(conexao,
             std::string("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, "
                         "C_USUARIO, C_COMPUTADOR, C_DATA) SELECT C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_DEPOIS, C_ANTES, ") +
                 QuemOndeQuando + " FROM tbl_financeiro_historico WHERE C_CODHIS = ?",
             {vb::Variant(static_cast<double>(codigo))});
}

}  // namespace

std::string RotuloDoCampo(std::string_view campo) {
    if (campo == CampoEtiquetas) return "Etiquetas";
    if (const auto p = parte_de(campo)) {
        const std::string nome = "Parte " + std::to_string(p->ordem);
        if (p->coluna == "C_CODCAT") return nome + ": categoria";
        if (p->coluna == "C_VALOR") return nome + ": valor";
        if (p->coluna == "C_ETIQUETAS") return nome + ": etiquetas";
        return nome;
    }
    const Campo* c = campo_de(campo);
    return c ? std::string(c->rotulo) : std::string();
}

void RegistrarEtiquetas(ado::Connection& conexao, std::int32_t codfin, std::int32_t parcela, const std::string& campo,
                        const std::vector<std::string>& antes, const std::vector<std::string>& depois) {
    const auto tem = [](const std::vector<std::string>& l, const std::string& n) {
        return std::find(l.begin(), l.end(), n) != l.end();
    };
    const auto guardar = [&](const vb::Variant& de, const vb::Variant& para) {
        executar(conexao,
                 std::string("INSERT INTO tbl_financeiro_historico (C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS, "
                             "C_USUARIO, C_COMPUTADOR, C_DATA) VALUES (?, ?, ?, ?, ?, ") + QuemOndeQuando + ")",
                 {vb::Variant(codfin), parcela ? vb::Variant(parcela) : vb::Variant::null(), vb::Variant(campo), de, para});
    };
    for (const std::string& n : antes)
        if (!tem(depois, n)) guardar(vb::Variant(n), vb::Variant::null());
    for (const std::string& n : depois)
        if (!tem(antes, n)) guardar(vb::Variant::null(), vb::Variant(n));
}

void GravarEtiquetasDoLancamento(ado::Connection& conexao, std::int32_t codfin, const std::vector<std::string>& nomes,
                                 bool historico) {
    const std::vector<std::string> antes = etiquetas::DoLancamento(conexao, codfin, true);
    etiquetas::GravarDoLancamento(conexao, codfin, nomes);
    if (historico)
        RegistrarEtiquetas(conexao, codfin, 0, CampoEtiquetas, antes, etiquetas::DoLancamento(conexao, codfin));
}

std::vector<AlteracaoLancamento> HistoricoDoLancamento(ado::Connection& conexao, std::int32_t lancamento, int limite) {
    // Through the entry's own key, newest first: one entry's rows, however long the history.
    auto rs = executar(conexao,
                       "SELECT h.C_CODHIS, IFNULL(h.C_CODFIN_COMP, 0), h.C_CAMPO, " + mostrado("h.C_ANTES") + ", " +
                           mostrado("h.C_DEPOIS") + ", h.C_USUARIO, h.C_COMPUTADOR, DATE_FORMAT(h.C_DATA, "
                           "'%d/%m/%Y %H:%i') FROM tbl_financeiro_historico h FORCE INDEX "
                           "(ix_financeiro_historico_lancamento) WHERE h.C_CODFIN = ? ORDER BY h.C_CODHIS DESC LIMIT " +
                           std::to_string(limite < 1 ? 1 : limite),
                       {vb::Variant(lancamento)});
    std::vector<AlteracaoLancamento> out;
    for (; !rs->EOF_(); rs->MoveNext()) {
        AlteracaoLancamento a;
        a.codigo = static_cast<std::int64_t>(rs->Fields(std::size_t{0}).Value().to_double());
        a.parcela = rs->Fields(1).Value().to_int32();
        a.campo = texto(rs->Fields(2).Value());
        a.rotulo = RotuloDoCampo(a.campo);
        a.antes = texto(rs->Fields(3).Value());
        a.depois = texto(rs->Fields(4).Value());
        a.usuario = texto(rs->Fields(5).Value());
        a.computador = texto(rs->Fields(6).Value());
        a.quando = texto(rs->Fields(7).Value());
        out.push_back(std::move(a));
    }
    return out;
}

Desfazer DesfazerAlteracao(ado::Connection& conexao, std::int64_t codigo) {
    auto rs = executar(conexao,
                       "SELECT C_CODFIN, C_CODFIN_COMP, C_CAMPO, C_ANTES, C_DEPOIS FROM tbl_financeiro_historico "
                       "WHERE C_CODHIS = ?",
                       {vb::Variant(static_cast<double>(codigo))});
    if (rs->EOF_()) return Desfazer::SemAlteracao;
    if (const auto p = parte_de(texto(rs->Fields(2).Value()))) {
        if (p->coluna == "C_ETIQUETAS") {
            const vb::Variant linha = rs->Fields(1).Value();
            if (linha.is_null()) return Desfazer::SemAlteracao;
            const vb::Variant antes = rs->Fields(3).Value(), depois = rs->Fields(4).Value();
            Desfazer r = Desfazer::Feito;
            EmTransacao(conexao, [&] {
                auto parte = executar(conexao,
                                      "SELECT C_CODPAR FROM tbl_financeiro_partes WHERE C_CODFIN_COMP = ? AND C_ORDEM = ? "
                                      "FOR UPDATE",
                                      {linha, vb::Variant(static_cast<std::int32_t>(p->ordem))});
                if (parte->EOF_()) {
                    r = Desfazer::SemLinha;
                    return;
                }
                const std::int32_t codpar = parte->Fields(std::size_t{0}).Value().to_int32();
                std::vector<std::string> agora = etiquetas::DaParte(conexao, codpar, true);
                if (!devolver_etiqueta(agora, antes, depois)) {
                    r = Desfazer::MudouDepois;
                    return;
                }
                etiquetas::GravarDaParte(conexao, codpar, agora);
                guardar_desfeita(conexao, codigo);
            });
            return r;
        }
        // A part's amount, or a part added or taken out, put back alone would leave the parts
        // not adding up to the row's amount: that is done in the entry's form.
        if (p->coluna != "C_CODCAT") return Desfazer::PartesNaoSomam;
        const vb::Variant linha = rs->Fields(1).Value();
        if (linha.is_null()) return Desfazer::SemAlteracao;
        const vb::Variant antes = rs->Fields(3).Value(), depois = rs->Fields(4).Value();
        // A part never points at a category that is gone (merged into another since).
        if (executar(conexao, "SELECT 1 FROM tbl_categorias WHERE CAST(C_CODCAT AS CHAR) = ?", {antes})->EOF_())
            return Desfazer::SemCategoria;
        std::int64_t afetadas = 0;
        EmTransacao(conexao, [&] {
            executar(conexao,
                     "UPDATE tbl_financeiro_partes SET C_CODCAT = ? WHERE C_CODFIN_COMP = ? AND C_ORDEM = ? AND "
                     "CAST(C_CODCAT AS CHAR) = ?",
                     {antes, linha, vb::Variant(static_cast<std::int32_t>(p->ordem)), depois}, &afetadas);
            // The put-back kept as a change of its own, as the triggers keep those of the rows.
            if (afetadas == 1) guardar_desfeita(conexao, codigo);
        });
        if (afetadas == 1) return Desfazer::Feito;
        auto existe = executar(conexao, "SELECT 1 FROM tbl_financeiro_comp WHERE C_CODFIN_COMP = ?", {linha});
        return existe->EOF_() ? Desfazer::SemLinha : Desfazer::MudouDepois;
    }
    if (texto(rs->Fields(2).Value()) == CampoEtiquetas) {
        const vb::Variant lancamento = rs->Fields(std::size_t{0}).Value();
        const vb::Variant antes = rs->Fields(3).Value(), depois = rs->Fields(4).Value();
        Desfazer r = Desfazer::Feito;
        EmTransacao(conexao, [&] {
            // The entry locked, then its tags as they stand: a later change of that tag, here or on
            // another computer, is never overwritten.
            if (executar(conexao, "SELECT 1 FROM tbl_financeiro WHERE C_CODFIN = ? FOR UPDATE", {lancamento})->EOF_()) {
                r = Desfazer::SemLinha;
                return;
            }
            const std::int32_t codfin = lancamento.to_int32();
            std::vector<std::string> agora = etiquetas::DoLancamento(conexao, codfin, true);
            if (!devolver_etiqueta(agora, antes, depois)) {
                r = Desfazer::MudouDepois;
                return;
            }
            GravarEtiquetasDoLancamento(conexao, codfin, agora);
        });
        return r;
    }
    const Campo* c = campo_de(texto(rs->Fields(2).Value()));
    if (!c) return Desfazer::SemAlteracao;
    const bool da_parcela = c->tabela == "tbl_financeiro_comp";
    const vb::Variant linha = rs->Fields(da_parcela ? 1 : 0).Value();
    if (linha.is_null()) return Desfazer::SemAlteracao;
    const vb::Variant antes = rs->Fields(3).Value(), depois = rs->Fields(4).Value();
    const std::string tabela(c->tabela), chave(c->chave), coluna(c->coluna);
    // The column compared as the trigger wrote it: the same bytes (a change of case is a change), or
    // both none.
    std::int64_t afetadas = 0;
    executar(conexao,
             "UPDATE " + tabela + " SET " + coluna + " = ? WHERE " + chave + " = ? AND BINARY CAST(" + coluna +
                 " AS CHAR) <=> BINARY ?",
             {antes, linha, depois}, &afetadas);
    if (afetadas == 1) return Desfazer::Feito;
    auto existe = executar(conexao, "SELECT 1 FROM " + tabela + " WHERE " + chave + " = ?", {linha});
    return existe->EOF_() ? Desfazer::SemLinha : Desfazer::MudouDepois;
}

std::string MotivoDesfazer(Desfazer resultado) {
    switch (resultado) {
        case Desfazer::Feito:
            return {};
        case Desfazer::MudouDepois:
            return "Este campo foi alterado de novo depois desta alteração (neste ou em outro computador). "
                   "Desfaça primeiro a alteração mais recente.";
        case Desfazer::SemLinha:
            return "Este lançamento (ou esta parcela) não existe mais.";
        case Desfazer::SemAlteracao:
            return "Esta alteração não está mais no histórico.";
        case Desfazer::SemCategoria:
            return "A categoria de antes desta alteração não existe mais (foi excluída ou juntada a outra).";
        case Desfazer::PartesNaoSomam:
            return "Esta alteração das partes não pode ser desfeita sozinha: as partes precisam somar o valor do "
                   "lançamento. Altere as partes no formulário do lançamento.";
    }
    return {};
}

}  // namespace fintaro

#include "fintaro/startup/ModDb.h"

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/lixeira_antiga.h"
#include "fintaro/startup/esquema.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/identidade.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/livros_compartilhados.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/vb/runtime.h"

namespace fintaro {

std::string EscaparSql(std::string_view texto) {
    std::string out;
    out.reserve(texto.size() + 8);
    for (char c : texto) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\n': break;
        case '\r': out += "\\r\\n"; break;
        default: out += c;
        }
    }
    return out;
}

bool ChaveDoEsquema(std::string_view tabela, std::string_view coluna) {
    static const struct {
        const char* tabela;
        const char* chave;
    } chaves[] = {
        {"tbl_bancos", "C_CODBAN"},           {"tbl_categorias", "C_CODCAT"},
        {"tbl_tipos_contas", "C_CODTCT"},     {"tbl_contas", "C_CODCTA"},
        {"tbl_contatos", "C_CODCON"},         {"tbl_usuarios", "C_CODUSU"},
        {"tbl_financeiro", "C_CODFIN"},       {"tbl_financeiro_comp", "C_CODFIN_COMP"},
        {"tbl_configuracoes_relatorios", "C_CODCFG"},
    };
    std::string t = vb::ascii_lower(tabela);
    for (const auto& c : chaves)
        if (t == c.tabela && vb::ascii_iequal(coluna, c.chave)) return true;
    return false;
}

namespace {

std::int32_t navegar(bool avancar, std::string_view tabela, std::string_view coluna, std::int32_t atual,
                     std::string_view filtro) {
    if (!ConexaoDb) return 0;
    std::string procedimento = std::string(avancar ? "AvancarTbl(" : "VoltarTbl(") + std::string(tabela) + "," +
                               std::string(coluna) + "," + std::to_string(atual) + ")";
    return Rotina("modDb", procedimento, [&] {
        // The names become part of the statement: only the schema's own are taken.
        if (!ChaveDoEsquema(tabela, coluna))
            throw vb::Error(vb::ErrorNumber::InvalidProcedureCall, "Nome fora do esquema: " + std::string(tabela) + "." + std::string(coluna), "ModDb");
        std::string n = std::to_string(atual);
        std::string sql = std::string(avancar ? "SELECT IFNULL(MIN(" : "SELECT IFNULL(MAX(") + std::string(coluna) +
                          ")," + n + ") From " + vb::ascii_lower(tabela) + " WHERE " + std::string(coluna) +
                          (avancar ? ">" : "<") + n + " " + std::string(filtro);
        auto rs = ConexaoDb->Execute(sql);
        return rs->Fields(0).Value().to_int32();
    });
}

}  // namespace

std::int32_t AvancarTbl(std::string_view tabela, std::string_view coluna_chave, std::int32_t chave_atual,
                        std::string_view filtro_extra) {
    return navegar(true, tabela, coluna_chave, chave_atual, filtro_extra);
}

std::int32_t VoltarTbl(std::string_view tabela, std::string_view coluna_chave, std::int32_t chave_atual,
                       std::string_view filtro_extra) {
    return navegar(false, tabela, coluna_chave, chave_atual, filtro_extra);
}

std::string FormatarVersaoBase(std::int64_t versao) {
    // "@@.@.@@": the digits fill the five places from the right; places left empty are blanks.
    std::string digitos = std::to_string(versao < 0 ? -versao : versao);
    std::string modelo = "@@.@.@@";
    std::string out = modelo;
    std::size_t d = digitos.size();
    for (std::size_t i = modelo.size(); i-- > 0;) {
        if (modelo[i] != '@') continue;
        out[i] = d > 0 ? digitos[--d] : ' ';
    }
    if (d > 0) out = digitos.substr(0, d) + out;  // more digits than places: in front
    return vb::Trim(out);
}

void VerificarVersaoDb() {
    if (!ConexaoDb) return;
    // The start's upkeep of the books asks nothing of a lost link: each step that fails is
    // left to the next start, as it always was.
    LeituraSilenciosa silencio;
    // Books whose structure carries this version's mark (a shared server's, made by its
    // administrator) need none of the structure's upkeep below, which this computer's account
    // there may not do.
    bool em_dia = false;
    try {
        em_dia = EstruturaEmDia(*ConexaoDb);
    } catch (const vb::Error&) {
    }
    // A database of an earlier version gets its amounts exact first.
    try {
        if (!em_dia) MigrarValoresExatos(*ConexaoDb);
    } catch (const vb::Error&) {
        // Left as it was (one swap, whole or nothing); the next start tries again.
    }
    // The structure script runs only when the books are made: the views of an earlier version
    // would stay as they were, and its books have no kept balances yet (nor after the
    // migration above, which leaves the rebuilt tables without their triggers).
    // Books of an earlier version get the tables added since (the marks a shared server needs,
    // recurring bills, statement imports...): the structure script runs only when books are made.
    // Before the triggers, which write into some of them.
    if (!em_dia) CriarTabelasQueFaltam(*ConexaoDb);
    // Made by the account named for upgrades on a shared server, the structure is marked for
    // the other computers' accounts.
    if (GarantirSaldos(*ConexaoDb) && !em_dia) MarcarEstrutura(*ConexaoDb);
    PrepararMarcas(*ConexaoDb);
    try {
        DescartarLixeiraAntiga(*ConexaoDb, DiasNaLixeira());
    } catch (const vb::Error&) {
        // Left to the next start; the bin lists them meanwhile.
    }
    // The history keeps the setting's years of changes; older ones leave now.
    try {
        LimparHistoricoAntigo(*ConexaoDb, AnosDoHistorico());
    } catch (const vb::Error&) {
        // Left to the next start; nothing reads past the years meanwhile but the entry forms.
    }
    // Earlier versions deleted a category and left its budget: those rows name no line of the
    // budget, and a category made later under the same key would find them as its own.
    try {
        ConexaoDb->Execute("DELETE o FROM tbl_orcamento o LEFT JOIN tbl_categorias c ON c.C_CODCAT = o.C_CODCAT WHERE "
                           "c.C_CODCAT IS NULL");
    } catch (const vb::Error&) {
        // Left to the next start; the budget reads past them meanwhile.
    }
    // What is kept beside the rows and waits to be set right (a card's rows written by an
    // earlier version, which placed its lines on every read) is set right before any screen
    // reads it: the commit of an empty transaction runs that upkeep (ado::before_commit).
    try {
        TransacaoDb acerto;
        acerto.confirmar();
    } catch (const vb::Error&) {
        // Left to the next write, which runs it as well.
    }
    try {
        std::string versao = VersaoTexto();
        auto rs = ConexaoDb->Execute("SELECT * From tbl_versao;");
        if (rs->EOF_()) {
            ConexaoDb->Execute("Insert Into tbl_versao (C_VERSAO) Values ('" + versao + "');");
            return;
        }
        double programa = vb::Val(versao);
        double base = vb::Val(rs->Fields("C_VERSAO").Value().is_null() ? std::string()
                                                                        : rs->Fields("C_VERSAO").Value().to_string());
        if (programa > base) {
            ConexaoDb->Execute("Update tbl_versao SET C_VERSAO=" + versao);
        } else if (programa < base) {
            MsgBoxEx("<b>Atenção</b>: Identificamos que você esta utilizando uma versão desatualizada do " +
                         std::string(NomeProduto) + ".<br><br>Versão utilizada: " + VersaoPrograma() +
                         "<br>Versão da base de dados: <b>" + FormatarVersaoBase(static_cast<std::int64_t>(base)) +
                         "</b><br><br>Recomendamos que você atualize este aplicativo o mais rápido possível.",
                     vb::vbExclamation);
        }
    } catch (const vb::Error&) {
        // A missing table or a failed statement is no reason to stop the program here.
    }
}

}  // namespace fintaro

#include "fintaro/startup/esquema.h"

#include "platform/base/error.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

extern const char* const texto_estrutura_sql;

std::string_view ScriptEstrutura() { return texto_estrutura_sql; }

std::vector<std::string> DividirScript(std::string_view texto) {
    std::vector<std::string> out;
    std::string atual;
    char aspa = 0;
    auto fechar = [&] {
        std::size_t b = atual.find_first_not_of(" \t\r\n");
        if (b != std::string::npos) {
            std::size_t e = atual.find_last_not_of(" \t\r\n");
            out.push_back(atual.substr(b, e - b + 1));
        }
        atual.clear();
    };
    for (std::size_t i = 0; i < texto.size(); ++i) {
        char c = texto[i];
        if (aspa) {
            atual += c;
            if (c == '\\' && i + 1 < texto.size()) {
                atual += texto[++i];
            } else if (c == aspa) {
                aspa = 0;
            }
            continue;
        }
        if (c == '\'' || c == '"' || c == '`') {
            aspa = c;
            atual += c;
        } else if (c == '#' || (c == '-' && i + 1 < texto.size() && texto[i + 1] == '-')) {
            // A comment ends with its line, whichever line end the file was saved with.
            while (i < texto.size() && texto[i] != '\n' && texto[i] != '\r') ++i;
            atual += '\n';
        } else if (c == ';') {
            fechar();
        } else {
            atual += c;
        }
    }
    fechar();
    return out;
}

void ExecutarScript(ado::Connection& conexao, std::string_view texto) {
    for (const std::string& sql : DividirScript(texto)) conexao.Execute(sql);
}

void SubstituirVisoes(ado::Connection& conexao) {
    static constexpr std::string_view inicio = "CREATE OR REPLACE VIEW ";
    for (const std::string& sql : DividirScript(ScriptEstrutura()))
        if (sql.starts_with(inicio)) conexao.Execute(sql);
}

namespace {

// The amount columns and the type the structure gives them.
struct ColunaValor {
    const char* tabela;
    const char* coluna;
};
constexpr ColunaValor ColunasValor[] = {{"tbl_contas", "C_LIMITE"}, {"tbl_financeiro_comp", "C_VALOR"}};
constexpr const char* TipoValor = "DECIMAL(14,2) NOT NULL DEFAULT 0";

}  // namespace

bool MigrarValoresExatos(ado::Connection& conexao) {
    std::vector<const ColunaValor*> pendentes;
    for (const ColunaValor& c : ColunasValor) {
        auto rs = conexao.Execute(std::string("SELECT DATA_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                              "DATABASE() AND TABLE_NAME = '") +
                                  c.tabela + "' AND COLUMN_NAME = '" + c.coluna + "'");
        if (rs->EOF_()) continue;
        const std::string tipo = rs->Fields(0).Value().to_string();
        if (tipo == "double" || tipo == "float") pendentes.push_back(&c);
    }
    if (pendentes.empty()) return false;
    auto novo = [](const ColunaValor* c) { return std::string(c->tabela) + "_exato"; };
    auto velho = [](const ColunaValor* c) { return std::string(c->tabela) + "_dupla"; };
    auto descartar = [&] {
        for (const ColunaValor* c : pendentes) {
            try {
                conexao.Execute("DROP TABLE IF EXISTS " + novo(c) + ", " + velho(c));
            } catch (const vb::Error&) {
            }
        }
    };
    std::string renomear;
    try {
        for (const ColunaValor* c : pendentes) {
            conexao.Execute("DROP TABLE IF EXISTS " + novo(c) + ", " + velho(c));
            conexao.Execute("CREATE TABLE " + novo(c) + " LIKE " + c->tabela);
            conexao.Execute("ALTER TABLE " + novo(c) + " MODIFY " + c->coluna + " " + TipoValor);
            // A double turns into the decimal through its shortest text, so 50.1 stored as
            // 50.100000000000001 is 50.10 again; a value between cents rounds half away from zero.
            conexao.Execute("INSERT INTO " + novo(c) + " SELECT * FROM " + c->tabela);
            auto ai = conexao.Execute(std::string("SELECT AUTO_INCREMENT FROM information_schema.TABLES WHERE "
                                                  "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '") +
                                      c->tabela + "'");
            // Keys of rows deleted at the end are not handed out again.
            if (!ai->EOF_() && !ai->Fields(0).Value().is_null())
                conexao.Execute("ALTER TABLE " + novo(c) + " AUTO_INCREMENT = " + ai->Fields(0).Value().to_string());
            renomear += std::string(renomear.empty() ? "" : ", ") + c->tabela + " TO " + velho(c) + ", " + novo(c) +
                        " TO " + c->tabela;
        }
        conexao.Execute("RENAME TABLE " + renomear);
    } catch (const vb::Error&) {
        descartar();
        throw;
    }
    descartar();
    return true;
}

}  // namespace fintaro

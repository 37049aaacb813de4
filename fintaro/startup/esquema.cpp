#include "fintaro/startup/esquema.h"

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

}  // namespace fintaro

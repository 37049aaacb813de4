/*
 * Keeps the texts shown to the user in a table by key, and fills their numbered placeholders on
 * request. The table in use begins as a copy of the built-in one; a language file replaces texts
 * in it, and a reset copies the built-in texts back. The built-in table also fixes which keys
 * exist, as loading adds none.
 */
#include "platform/report/language.h"

#include <map>
#include <sstream>

#include "platform/base/file_io.h"

namespace report {

namespace {

// The transparent std::less<> lets find() take a string_view without building a string first.
const std::map<std::string, std::string, std::less<>>& builtin() {
    static const std::map<std::string, std::string, std::less<>> t = {
        {"preview.print", "Imprimir"},
        {"preview.pdf", "Exportar PDF"},
        {"preview.close", "Fechar"},
        {"preview.page", "Página %1 de %2"},
        {"preview.pdf.title", "::. Exportar para PDF"},
        {"preview.pdf.filter", "Arquivo PDF|*.pdf"},
        {"preview.pdf.done", "Arquivo exportado: %1"},
        {"preview.pdf.failed", "Não foi possível gravar o arquivo PDF (%1)."},
        {"preview.print.none", "Nenhuma impressora está instalada."},
        {"preview.print.sent", "Relatório enviado à impressora."},
        {"print.title", "Imprimir"},
        {"print.printer", "Impressora:"},
        {"print.default", "(padrão)"},
        {"print.copies", "Cópias:"},
        {"print.pages", "Páginas:"},
        {"print.pages.of", "de %1 (vazio: todas)"},
        {"print.ok", "Imprimir"},
        {"print.cancel", "Cancelar"},
        {"print.choose", "Escolha uma impressora."},
        {"print.copies.range", "Informe de 1 a 999 cópias."},
        {"print.pages.format", "Informe as páginas como 1-3,5."},
        {"print.no.server",
         "Não foi possível falar com o serviço de impressão (CUPS). Verifique se ele está instalado e em execução."},
        {"print.no.default", "Nenhuma impressora padrão está definida."},
        {"print.refused", "A impressora \"%1\" recusou o trabalho: %2"},
        {"print.failed", "Não foi possível enviar o relatório à impressora: %1"},
    };
    return t;
}

// Hands out a reference to the one table in use, so assigning to the result changes the texts for
// all later lookups.
std::map<std::string, std::string, std::less<>>& current() {
    static std::map<std::string, std::string, std::less<>> t = builtin();
    return t;
}

// The result is a view into the caller's characters. The carriage return is cut at the end because
// getline() leaves it there in files with CR LF lines.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// With "Página %1 de %2" and the values "2" and "5" the result is "Página 2 de 5". An unknown key
// comes back as the text itself.
std::string text(std::string_view key, std::initializer_list<std::string_view> values) {
    auto it = current().find(key);
    if (it == current().end()) return std::string(key);
    const std::string& t = it->second;
    std::string out;
    for (std::size_t i = 0; i < t.size(); ++i) {
        // One digit is read, so "%12" is value 1 followed by "2". A placeholder without a value
        // vanishes, a percent sign before anything else is kept, and inserted values are not
        // searched for placeholders.
        if (t[i] == '%' && i + 1 < t.size() && t[i + 1] >= '1' && t[i + 1] <= '9') {
            std::size_t n = static_cast<std::size_t>(t[i + 1] - '1');
            if (n < values.size()) out += values.begin()[n];
            ++i;
            continue;
        }
        out += t[i];
    }
    return out;
}

bool load_language(const std::string& path) {
    // A regular file only (a pipe or a device put in its place is no language file).
    auto bytes = vb::read_file_bytes(path);
    if (!bytes) return false;
    std::istringstream in(*bytes);
    // Changes go into a copy, so a failed read leaves the texts in use untouched. Starting from
    // the current table means keys absent from the file keep their present text, including that of
    // a file loaded earlier.
    std::map<std::string, std::string, std::less<>> t = current();
    std::string line;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view l = line;
        // A UTF-8 byte order mark would otherwise become part of the first key.
        if (first && l.starts_with("\xEF\xBB\xBF")) l.remove_prefix(3);
        first = false;
        l = trimmed(l);
        if (l.empty() || l.front() == '#') continue;
        // The first equals sign divides the line, so a text may contain more of them: "print.ok =
        // a=b" gives "a=b".
        auto eq = l.find('=');
        if (eq == std::string_view::npos) continue;
        std::string_view key = trimmed(l.substr(0, eq));
        auto it = t.find(key);
        if (it == t.end()) continue;
        // Nothing after the equals sign sets an empty text, which is then shown in place of the
        // old one.
        it->second = std::string(trimmed(l.substr(eq + 1)));
    }
    if (in.bad()) return false;
    current() = std::move(t);
    return true;
}

void reset_language() { current() = builtin(); }

}  // namespace report

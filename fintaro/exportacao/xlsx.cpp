/*
 * Builds the spreadsheet with libxlsxwriter in a temporary file and returns the file's bytes.
 * EmXlsx creates the file, the workbook and the formats shared by the sheets, then adds one sheet
 * per account and a last one with the totals by category. The sheet names pass through one set of
 * used names, so the order in which they are claimed matters. Nothing can be read back until the
 * workbook is closed, which is when the library writes the file.
 */
#include <stdlib.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "fintaro/entries/lancamentos.h"
#include "fintaro/exportacao/formatos.h"
#include "platform/base/file_io.h"
#include "platform/base/vbstring.h"
#include "platform/system/paths.h"

namespace fintaro::exportacao {

namespace {

// Amounts are whole ten-thousandths; the integer division drops what is below a cent before going
// to floating point. 1234.5678 is held as 12345678, becomes 123456 and then 1234.56.
double numero(vb::Currency c) { return static_cast<double>(c.scaled / 100) / 100.0; }

// A sheet's name: at most 31 characters, none of those a spreadsheet keeps for itself, not
// behind or ahead of an apostrophe, and told apart from the others (letter case aside).
std::string nome_da_aba(const std::string& nome, std::set<std::string>& usados) {
    std::string limpo;
    // The test on c is needed because strchr also finds the string's closing zero, so a zero
    // character would count as forbidden. "Conta [A]/B" becomes "Conta -A--B".
    for (char c : nome) limpo += std::strchr("[]:*?/\\", c) && c ? '-' : c;
    while (!limpo.empty() && limpo.front() == '\'') limpo.erase(0, 1);
    while (!limpo.empty() && limpo.back() == '\'') limpo.pop_back();
    // A name with nothing left but blanks would make no usable sheet name.
    if (vb::Trim(limpo).empty()) limpo = "Conta";
    // Tries the plain name, then " (2)", " (3)" and so on until one is free, shortening the name
    // to make room for the suffix. Two accounts called "Caixa" get "Caixa" and "Caixa (2)"; since
    // the set holds lower case, "CAIXA" would clash too.
    for (int n = 1;; ++n) {
        const std::string sufixo = n == 1 ? "" : " (" + std::to_string(n) + ")";
        const std::string t = vb::Left(limpo, 31 - static_cast<std::int64_t>(sufixo.size())) + sufixo;
        if (usados.insert(vb::LCase(t)).second) return t;
    }
}

// The formats belong to the workbook, which frees them when it closes, so these pointers must not
// be used after that.
struct Formatos {
    lxw_format *titulo, *data, *valor, *valor_total, *total;
};

// Fills row 0 and keeps it in view while scrolling; the callers write their data from row 1.
void cabecalho(lxw_worksheet* ws, const std::vector<const char*>& nomes, lxw_format* f) {
    for (std::size_t i = 0; i < nomes.size(); ++i) worksheet_write_string(ws, 0, static_cast<lxw_col_t>(i), nomes[i], f);
    worksheet_freeze_panes(ws, 1, 0);
}

void aba_da_conta(lxw_workbook* wb, const Livro& livro, const Conta& c, const Formatos& f, std::set<std::string>& usados) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, nome_da_aba(c.nome, usados).c_str());
    cabecalho(ws, {"Data", "Documento", "Histórico", "Contato", "Categoria", "Valor", "Situação"}, f.titulo);
    worksheet_set_column(ws, 0, 0, 11, nullptr);
    worksheet_set_column(ws, 1, 1, 12, nullptr);
    worksheet_set_column(ws, 2, 2, 36, nullptr);
    worksheet_set_column(ws, 3, 4, 24, nullptr);
    worksheet_set_column(ws, 5, 5, 14, nullptr);
    worksheet_set_column(ws, 6, 6, 11, nullptr);
    lxw_row_t r = 1;
    vb::Currency soma;
    // A split row is a line per part, as in the CSV.
    for (const Linha* l : livro.da_conta(c.codigo))
      for (const Parte& parte : l->por_categoria()) {
        const vb::Currency v = l->na_conta(c.codigo, parte.valor);
        // Added up in whole ten-thousandths, so no floating point error gathers. An expense of
        // 100.00 split into 60.00 and 40.00 gives two lines, -60.00 and -40.00, and takes 100.00
        // off the sum.
        soma.scaled += v.scaled;
        // A spreadsheet holds a date as a count of days; only the format makes the number show as
        // a date.
        worksheet_write_number(ws, r, 0, l->data.serial, f.data);
        worksheet_write_string(ws, r, 1, l->documento.c_str(), nullptr);
        worksheet_write_string(ws, r, 2, l->historico.c_str(), nullptr);
        worksheet_write_string(ws, r, 3, l->contato.c_str(), nullptr);
        std::string cat;
        if (l->transferencia()) {
            // The other side of the transfer as seen from this sheet: the origin's sheet says
            // "Transferência para" and the destination's "Transferência de".
            const std::int32_t outra = l->conta == c.codigo ? l->conta_destino : l->conta;
            auto it = livro.nomes.find(outra);
            cat = std::string(l->conta == c.codigo ? "Transferência para " : "Transferência de ") +
                  (it == livro.nomes.end() ? std::string() : it->second);
        } else {
            cat = Caminho(parte.categoria, ": ");
        }
        worksheet_write_string(ws, r, 4, cat.c_str(), nullptr);
        worksheet_write_number(ws, r, 5, numero(v), f.valor);
        worksheet_write_string(ws, r, 6, l->concluido ? "Pago" : "Em aberto", nullptr);
        ++r;
      }
    // After the loop r is the first free row. The total takes in open rows as well as paid ones,
    // and is written as a value, not as a formula.
    worksheet_write_string(ws, r, 4, "Total", f.total);
    worksheet_write_number(ws, r, 5, numero(soma), f.valor_total);
}

void aba_dos_totais(lxw_workbook* wb, const Livro& livro, const Formatos& f, std::set<std::string>& usados) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, nome_da_aba("Totais por categoria", usados).c_str());
    cabecalho(ws, {"Categoria", "Receitas", "Despesas", "Saldo"}, f.titulo);
    worksheet_set_column(ws, 0, 0, 40, nullptr);
    worksheet_set_column(ws, 1, 3, 14, nullptr);
    lxw_row_t r = 1;
    vb::Currency rec, desp;
    for (const TotalCategoria& t : TotaisPorCategoria(livro)) {
        const std::string nome = t.caminho.empty() ? std::string("(sem categoria)") : Caminho(t.caminho, ": ");
        worksheet_write_string(ws, r, 0, nome.c_str(), nullptr);
        worksheet_write_number(ws, r, 1, numero(t.receitas), f.valor);
        worksheet_write_number(ws, r, 2, numero(t.despesas), f.valor);
        // Expenses come as amounts to subtract: 500.00 of income and 120.00 of expenses leave
        // 380.00.
        worksheet_write_number(ws, r, 3, numero(vb::Currency{t.receitas.scaled - t.despesas.scaled}), f.valor);
        rec.scaled += t.receitas.scaled;
        desp.scaled += t.despesas.scaled;
        ++r;
    }
    worksheet_write_string(ws, r, 0, "Total", f.total);
    worksheet_write_number(ws, r, 1, numero(rec), f.valor_total);
    worksheet_write_number(ws, r, 2, numero(desp), f.valor_total);
    worksheet_write_number(ws, r, 3, numero(vb::Currency{rec.scaled - desp.scaled}), f.valor_total);
}

}  // namespace

// Gives the bytes, or nothing with the reason put in erro; erro may be null, and is left untouched
// on success.
std::optional<std::string> EmXlsx(const Livro& livro, std::string* erro) {
    auto falhou = [&](const std::string& por_que) -> std::optional<std::string> {
        if (erro) *erro = por_que;
        return std::nullopt;
    };
    // The library writes a file by name: it goes to the private temporary folder, whose bytes
    // the caller then writes whole where the person asked.
    const auto pasta = win::private_temp_folder();
    if (!pasta) return falhou("não há pasta temporária");
    std::string modelo = (*pasta / "exportacao-XXXXXX").string();
    // mkstemp creates the file and writes the chosen name over the X's in modelo, so from here on
    // modelo is the real path. The descriptor is closed because the library opens the file by its
    // name.
    const int fd = ::mkstemp(modelo.data());
    if (fd < 0) return falhou(std::strerror(errno));
    ::close(fd);
    // Deletes the temporary file on every return below, failed or not. It is declared only once
    // the file exists.
    struct Remover {
        std::string caminho;
        ~Remover() { ::unlink(caminho.c_str()); }
    } remover{modelo};

    std::string tmp = pasta->string();
    lxw_workbook_options opcoes{};
    opcoes.constant_memory = LXW_FALSE;
    // The library is handed a pointer into tmp, so tmp must live until the workbook is closed.
    opcoes.tmpdir = tmp.data();
    lxw_workbook* wb = workbook_new_opt(modelo.c_str(), &opcoes);
    if (!wb) return falhou("a planilha não pôde ser criada");
    Formatos f{};
    f.titulo = workbook_add_format(wb);
    format_set_bold(f.titulo);
    f.data = workbook_add_format(wb);
    format_set_num_format(f.data, "dd/mm/yyyy");
    f.valor = workbook_add_format(wb);
    format_set_num_format(f.valor, "#,##0.00");
    f.valor_total = workbook_add_format(wb);
    format_set_num_format(f.valor_total, "#,##0.00");
    format_set_bold(f.valor_total);
    f.total = workbook_add_format(wb);
    format_set_bold(f.total);
    std::set<std::string> usados;
    // The totals' name is taken first, so no account takes it.
    usados.insert(vb::LCase("Totais por categoria"));
    for (const Conta& c : livro.contas) aba_da_conta(wb, livro, c, f, usados);
    // Freed again just before its own sheet asks for it; otherwise that sheet would be called
    // "Totais por categoria (2)", the name meant for an account so called.
    usados.erase(vb::LCase("Totais por categoria"));
    aba_dos_totais(wb, livro, f, usados);
    // Closing writes the file and frees the workbook with its sheets and formats, even on failure,
    // so wb must not be touched afterwards.
    if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR) return falhou(lxw_strerror(e));
    auto bytes = vb::read_file_bytes(modelo);
    if (!bytes) return falhou(std::strerror(errno));
    return bytes;
}

}  // namespace fintaro::exportacao

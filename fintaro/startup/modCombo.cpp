/*
 * Fills combo boxes with fixed lists or with rows of the database, and finds items by text, by
 * code or by what the user types. An item pairs a shown text with a number kept as its item data;
 * the optional "-" entry carries 0. The fixed lists, logins and banks append to what the box
 * holds, while the other lists empty it first and then select again the code chosen before.
 * Database lists go through the shared ConexaoDb and leave the box untouched when there is no
 * connection. The work of the fillers and finders runs inside one wrapper that labels a failure
 * with the procedure and its arguments.
 */
#include "fintaro/startup/modCombo.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/lists/USComboBox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"

namespace fintaro {

namespace {

// Runs `corpo`; a failure goes to the error handler with "<procedure>(<combo>[,<extra>])".
template <class F>
void protegido(const char* procedimento, pelisk::USComboBox* combo, const std::string& extra, F&& corpo) {
    std::string nome;
    vb::step([&] { nome = combo ? combo->Name() : std::string(); });
    // The comma appears only when there is a combo and an extra: combo "cboUf" with extra "3"
    // gives "cboUf,3", no combo gives "3", and no extra gives "cboUf".
    std::string args = nome + (extra.empty() ? std::string() : (combo ? "," : "") + extra);
    Rotina("modCombo", std::string(procedimento) + "(" + args + ")", std::forward<F>(corpo));
}

using Itens = std::vector<std::pair<const char*, std::int32_t>>;

// Appends without emptying the box, so a second call on the same box would list the items twice.
// Index 0 is then selected: in an empty box that is "-" when asked for, otherwise the first fixed
// item.
void lista_fixa(const char* procedimento, pelisk::USComboBox& Combo, bool IncluirTraco, const Itens& itens) {
    protegido(procedimento, &Combo, {}, [&] {
        if (IncluirTraco) Combo.AddItem(vb::Variant("-"), 0);
        for (const auto& [texto, dado] : itens) Combo.AddItem(vb::Variant(texto), dado);
        Combo.ListIndex(0);
    });
}

// One database list: the statement, the column shown and the column whose integer value becomes
// the item data. Both columns must be in the statement's result.
struct ListaBanco {
    const char* sql;
    const char* texto;
    const char* chave;
    // Honoured by adicionar_linhas only; lista_restaurada does not read it.
    bool maiusculas = false;
};

// Appends the rows in the statement's order and neither clears nor selects, which is left to the
// caller. The caller must also have checked ConexaoDb.
void adicionar_linhas(pelisk::USComboBox& Combo, const ListaBanco& l) {
    auto rs = ConexaoDb->Execute(l.sql);
    while (!rs->EOF_()) {
        vb::Variant v = rs->Fields(l.texto).Value();
        // A null text becomes an empty one, so the row is still listed and its code can still be
        // chosen.
        std::string texto = DuplicarEComercial(v.is_null() ? std::string() : v.to_string());
        if (l.maiusculas) texto = vb::UCase(texto);
        Combo.AddItem(vb::Variant(texto), rs->Fields(l.chave).Value().to_int32());
        rs->MoveNext();
    }
    rs->Close();
}

// The lists that empty and then restore the item chosen before.
void lista_restaurada(const char* procedimento, pelisk::USComboBox& Combo, bool IncluirTraco, const ListaBanco& l,
                      bool selecionar_padrao = false) {
    if (!ConexaoDb) return;
    protegido(procedimento, &Combo, {}, [&] {
        // The query runs before the box is emptied, so a failure raised here leaves the old items
        // and choice in place.
        auto rs = ConexaoDb->Execute(l.sql);
        // Must be read before Clear, since the selected item goes with the list.
        std::int32_t lembrado = Combo.CurrentItemData();
        Combo.Clear();
        if (IncluirTraco) Combo.AddItem(vb::Variant("-"), 0);
        while (!rs->EOF_()) {
            vb::Variant v = rs->Fields(l.texto).Value();
            Combo.AddItem(vb::Variant(DuplicarEComercial(v.is_null() ? std::string() : v.to_string())),
                          rs->Fields(l.chave).Value().to_int32());
            rs->MoveNext();
        }
        rs->Close();
        if (selecionar_padrao) {
            auto padrao = ConexaoDb->Execute("Select * From tbl_contas WHERE C_CONTA_PADRAO=1 LIMIT 1;");
            // When the default account is listed it wins over the remembered one, because the next
            // step acts only while nothing is selected.
            if (!padrao->EOF_()) setItemIndexByData(Combo, padrao->Fields("C_CODCTA").Value().to_int32());
        }
        // A default account that is not listed (inactive) leaves the account chosen before.
        if (Combo.ListIndex() == -1) setItemIndexByData(Combo, lembrado);
        // Last resort: the first item, which is "-" when it was asked for. An empty list stays
        // without a selection.
        if (Combo.ListIndex() == -1 && Combo.ListCount() != 0) Combo.ListIndex(0);
    });
}

}  // namespace

// Selects the first item whose text is exactly equal, case included; with no match the selection
// stays as it was. The text must be in the form the list shows, for example upper case for the
// logins.
void setItemIndexByText(pelisk::USComboBox& Combo, std::string_view TextoProcurado) {
    protegido("setItemIndexByText", &Combo, std::string(TextoProcurado), [&] {
        for (std::int32_t i = 0; i < Combo.ListCount(); ++i) {
            if (Combo.Item(i).to_string() == TextoProcurado) {
                Combo.ListIndex(i);
                return;
            }
        }
    });
}

// Selects the first item with this code. With no match the selection is not touched, which lets
// the fillers test for -1 afterwards and fall back. Code 0 finds the "-" entry where it is listed.
void setItemIndexByData(pelisk::USComboBox& Combo, std::int32_t Codigo) {
    protegido("setItemIndexByData", &Combo, std::to_string(Codigo), [&] {
        for (std::int32_t i = 0; i < Combo.ListCount(); ++i) {
            if (Combo.ItemData(i) == Codigo) {
                Combo.ListIndex(i);
                return;
            }
        }
    });
}

// Gives an empty string when there is no connection or no row has this code.
std::string DefineTipoConta(std::int32_t Codigo) {
    std::string out;
    if (!ConexaoDb) return out;
    protegido("DefineTipoConta", nullptr, std::to_string(Codigo), [&] {
        auto rs = ConexaoDb->Execute("Select * From tbl_tipos_contas Where C_CODTCT=" + std::to_string(Codigo));
        if (!rs->EOF_()) out = rs->Fields("C_DESCRICAO").Value().to_string();
    });
    return out;
}

void setComboSexo(pelisk::USComboBox& Combo, bool IncluirTraco) {
    lista_fixa("setComboSexo", Combo, IncluirTraco, {{"M", 1}, {"F", 2}});
}

void setComboUf(pelisk::USComboBox& Combo, bool IncluirTraco) {
    static const char* ufs[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                                "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};
    Itens itens;
    // The code is the position plus one: "AC" is 1, "SP" is 26, "TO" is 27. A state inserted or
    // moved in the array would shift the codes after it.
    for (std::int32_t i = 0; i < 27; ++i) itens.emplace_back(ufs[i], i + 1);
    lista_fixa("setComboUf", Combo, IncluirTraco, itens);
}

void setComboTipoPessoa(pelisk::USComboBox& Combo, bool IncluirTraco) {
    lista_fixa("setComboTipoPessoa", Combo, IncluirTraco, {{"PF", 1}, {"PJ", 2}});
}

void setComboGrupoContato(pelisk::USComboBox& Combo, bool IncluirTraco) {
    // These codes are the C_GRUPO values by which setComboClientes and setComboFornecedores
    // filter.
    lista_fixa("setComboGrupoContato", Combo, IncluirTraco, {{"Cliente", 1}, {"Fornecedor", 2}});
}

void setComboPotencial(pelisk::USComboBox& Combo, bool IncluirTraco) {
    // The codes follow the alphabetical order of the words, not their merit: "Ótimo" is 3 and
    // "Ruim" is 4.
    lista_fixa("setComboPotencial", Combo, IncluirTraco, {{"Bom", 1}, {"Regular", 2}, {"Ótimo", 3}, {"Ruim", 4}});
}

void setComboLogin(pelisk::USComboBox& Combo) {
    if (!ConexaoDb) return;
    protegido("setComboLogin", &Combo, {}, [&] {
        adicionar_linhas(Combo, {"Select * From tbl_usuarios Order By c_login;", "C_LOGIN", "C_CODUSU", true});
        // An empty table leaves the box with no selection instead of asking for an item 0 that
        // does not exist.
        Combo.ListIndex(Combo.ListCount() != 0 ? 0 : -1);
    });
}

void setComboBancos(pelisk::USComboBox& Combo, bool IncluirTraco) {
    if (!ConexaoDb) return;
    protegido("setComboBancos", &Combo, {}, [&] {
        if (IncluirTraco) Combo.AddItem(vb::Variant("-"), 0);
        adicionar_linhas(Combo, {"Select * From tbl_bancos Order By C_NOME;", "C_NOME", "C_CODBAN"});
        Combo.ListIndex(Combo.ListCount() != 0 ? 0 : -1);
    });
}

void setComboTiposContas(pelisk::USComboBox& Combo, bool IncluirTraco) {
    lista_restaurada("setComboTiposContas", Combo, IncluirTraco,
                     {"Select * From tbl_tipos_contas ORDER BY C_DESCRICAO", "C_DESCRICAO", "C_CODTCT"});
}

// Inactive contacts are left out, so a remembered client that has since become inactive is not
// found and the first item is selected instead.
void setComboClientes(pelisk::USComboBox& Combo, bool IncluirTraco) {
    lista_restaurada("setComboClientes", Combo, IncluirTraco,
                     {"Select * From tbl_contatos WHERE C_INATIVO=0 And C_GRUPO=1 ORDER BY C_NOME", "C_NOME", "C_CODCON"});
}

void setComboFornecedores(pelisk::USComboBox& Combo, bool IncluirTraco) {
    lista_restaurada("setComboFornecedores", Combo, IncluirTraco,
                     {"Select * From tbl_contatos WHERE C_INATIVO=0 And C_GRUPO=2 ORDER BY C_NOME", "C_NOME", "C_CODCON"});
}

void setComboCategorias(pelisk::USComboBox& Combo, bool IncluirTraco) {
    if (!ConexaoDb) return;
    protegido("setComboCategorias", &Combo, {}, [&] {
        // The tree is read before Clear, so a failure while reading keeps the old list.
        const std::vector<categorias::NoArvore> arvore = categorias::LerArvore();
        std::int32_t lembrado = Combo.CurrentItemData();
        Combo.Clear();
        if (IncluirTraco) Combo.AddItem(vb::Variant("-"), 0);
        for (const categorias::NoArvore& n : arvore)
            Combo.AddItem(vb::Variant(DuplicarEComercial(n.caminho)), n.categoria.codigo);
        if (Combo.ListIndex() == -1) setItemIndexByData(Combo, lembrado);
        if (Combo.ListIndex() == -1 && Combo.ListCount() != 0) Combo.ListIndex(0);
        // Runs on each refill, but the key handler is connected only once per box window.
        ProcurarPorParte(Combo);
    });
}

void setComboEtiquetas(pelisk::USComboBox& Combo) {
    if (!ConexaoDb) return;
    protegido("setComboEtiquetas", &Combo, {}, [&] {
        const std::int32_t lembrado = Combo.CurrentItemData();
        Combo.Clear();
        Combo.AddItem(vb::Variant("-"), 0);
        for (const etiquetas::Etiqueta& e : etiquetas::Todas(*ConexaoDb))
            Combo.AddItem(vb::Variant(DuplicarEComercial(e.nome)), e.codigo);
        setItemIndexByData(Combo, lembrado);
        // "-" is added unconditionally, so index 0 exists even without any label.
        if (Combo.ListIndex() == -1) Combo.ListIndex(0);
        ProcurarPorParte(Combo);
    });
}

// Replaces the box's first-letter search with one that gathers the typed letters and looks for
// them anywhere in the items. The handler reads the items at each key press, so the list may be
// refilled without connecting again.
void ProcurarPorParte(pelisk::USComboBox& Combo) {
    // Once per box: its window's handle is never used again, so a new box at the same address
    // is told from the one hooked before.
    static std::map<const pelisk::USComboBox*, std::uint32_t> ligadas;
    const std::uint32_t janela = Combo.vb::Control::hWnd().id;
    auto [it, nova] = ligadas.try_emplace(&Combo, janela);
    // A known address with the same window is already connected; a second handler would add each
    // letter twice. A different window means a new box, which goes on to be connected.
    if (!nova && it->second == janela) return;
    it->second = janela;
    // The box's own search takes the first letter of each item only.
    Combo.AutoComplete(false);
    struct Busca {
        std::string digitado;
        std::chrono::steady_clock::time_point ultima{};
    };
    // Shared ownership keeps the typed text alive after this function returns, with a separate
    // text for each connected box.
    auto busca = std::make_shared<Busca>();
    pelisk::USComboBox* combo = &Combo;
    Combo.KeyPress.connect([busca, combo](std::int16_t& KeyAscii) {
        // Other control keys, such as Enter or Escape, neither change the typed text nor restart
        // the pause.
        if (KeyAscii < 32 && KeyAscii != 8) return;
        const auto agora = std::chrono::steady_clock::now();
        // A pause starts a new search, as a list of the system does.
        if (agora - busca->ultima > std::chrono::milliseconds(1500)) busca->digitado.clear();
        busca->ultima = agora;
        if (KeyAscii == 8) {
            if (!busca->digitado.empty()) {
                // Backspace removes a whole character, not a byte: "ã" takes two bytes in UTF-8,
                // and cutting one would leave broken text.
                std::u32string u = vb::utf8_to_u32(busca->digitado);
                u.pop_back();
                busca->digitado.clear();
                for (char32_t c : u) vb::append_utf8(busca->digitado, c);
            }
        } else {
            // Codes below 256 are read as Windows-1252, so 227 gives "ã" and 128 gives "€"; larger
            // ones are taken as Unicode values.
            const char32_t c = KeyAscii < 256 ? vb::cp1252_char(static_cast<std::uint8_t>(KeyAscii))
                                              : static_cast<char32_t>(static_cast<std::uint16_t>(KeyAscii));
            vb::append_utf8(busca->digitado, c);
        }
        if (busca->digitado.empty()) return;
        // The items that begin with what was typed first, then those where a name begins with
        // it, then those that hold it; each pass from `desde` round to it.
        auto achar = [&](const std::string& texto, std::int32_t desde) {
            const std::int32_t n = combo->ListCount();
            if (n <= 0) return std::int32_t{-1};
            desde = std::clamp<std::int32_t>(desde, 0, n - 1);
            // The grade is the outer loop, so a better match far down the list beats a weaker one
            // close by. With 5 items and a start at 3, each pass visits 3, 4, 0, 1, 2.
            for (int como = 3; como >= 1; --como)
                for (std::int32_t k = 0; k < n; ++k) {
                    const std::int32_t i = (desde + k) % n;
                    if (categorias::ComoContem(combo->Item(i).to_string(), texto) == como) return i;
                }
            return std::int32_t{-1};
        };
        const std::int32_t atual = combo->ListIndex();
        // One letter again and again goes on to the next item it finds, as the box's own
        // search does; more letters keep the item while it still holds them.
        const bool uma_letra = vb::utf8_to_u32(busca->digitado).size() == 1;
        // With item 2 selected, one letter starts at 3, while two or more start at 2 itself, so
        // that item wins among matches of equal grade. With nothing selected both start at 0.
        std::int32_t i = achar(busca->digitado, uma_letra ? atual + 1 : std::max(atual, 0));
        // Backspace is excluded because it adds no letter to start again from. If "ca" is typed
        // and then "x" finds nothing, the search goes on with "x" alone.
        if (i < 0 && KeyAscii != 8) {
            // What was typed before finds nothing with this letter: the letter starts again.
            std::u32string u = vb::utf8_to_u32(busca->digitado);
            busca->digitado.clear();
            vb::append_utf8(busca->digitado, u.back());
            i = achar(busca->digitado, atual + 1);
        }
        // With no match the selection stays, and an item already selected is not set again.
        if (i >= 0 && i != atual) combo->ListIndex(i);
    });
}

void setComboContas(pelisk::USComboBox& Combo, bool IncluirTraco, bool SelecionarPadrao) {
    lista_restaurada("setComboContas", Combo, IncluirTraco,
                     {"Select * From tbl_contas WHERE C_INATIVO=0 ORDER BY C_NOME", "C_NOME", "C_CODCTA"},
                     SelecionarPadrao);
}

}  // namespace fintaro

/*
 * Keeps the rules that give a contact, category, transfer account or tags to imported lines, in
 * one window with a list above its editing fields. The list is filled from rules held in memory,
 * and choosing a row copies that rule into the fields, unless changes being typed hold it back.
 * The code of the rule being edited ties the two together: 0 means a new one, and saving or
 * deleting acts on it and then lists again. A flag silences the list's row event while the program
 * itself moves the row. The day tolerance is separate from the rules and is stored as soon as it
 * is chosen.
 */
#include "fintaro/importacao/FRegrasImportacao.h"

#include <algorithm>

#include "fintaro/entries/campo_etiquetas.h"
#include "fintaro/entries/pesquisa_grid.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/importacao/colunas.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"

namespace fintaro {

namespace {
using Padrao = InstanciaPadrao<FRegrasImportacao>;

// Finds the text shown for a code, turning the doubled "&&" of the list back into "&" for the
// grid. Code 0, or one the list lacks, gives an empty text; Listar tells the two apart by the
// code.
std::string nome_na_lista(pelisk::USComboBox& c, std::int32_t chave) {
    if (chave == 0) return {};
    for (std::int32_t i = 0; i < c.ListCount(); ++i)
        if (c.ItemData(i) == chave) return vb::Replace(c.Item(i).to_string(), "&&", "&");
    return {};
}
}  // namespace

FRegrasImportacao::FRegrasImportacao() : ComAlteracoes<JanelaCadastro>("FRegrasImportacao") {}

void FRegrasImportacao::Mostrar() {
    // A register already open is left as it is, not shown a second time.
    if (Padrao::atual() && Padrao::atual()->carregado_agora()) return;
    MostrarModal(Padrao::obter());
}

bool FRegrasImportacao::Carregado() { return Padrao::atual() && Padrao::atual()->carregado_agora(); }

void FRegrasImportacao::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    auto& tipo = lista("txtTipo");
    // The index is the rule's kind: 1 is "starts with", and both conferir and mostrar_selecionada
    // rely on this order.
    tipo.AddItem(vb::Variant("A descrição contém o texto"), 0);
    tipo.AddItem(vb::Variant("A descrição começa com o texto"), 1);
    tipo.ListIndex(0);
    auto& contato = lista("txtContato");
    // Code 0 stands for no contact, the same value the rule stores for it.
    contato.AddItem(vb::Variant("-"), 0);
    for (auto rs = Executar("Select C_CODCON, C_NOME From tbl_contatos Where C_INATIVO=0 Order By C_NOME", {});
         !rs->EOF_(); rs->MoveNext())
        contato.AddItem(vb::Variant(DuplicarEComercial(CampoTexto(*rs, "C_NOME"))), CampoInteiro(*rs, "C_CODCON"));
    contato.ListIndex(0);
    setComboCategorias(lista("txtCategoria"), true);
    lista("txtCategoria").ListIndex(0);
    setComboContas(lista("txtContaTransf"), true, false);
    lista("txtContaTransf").ListIndex(0);
    // The tolerance of every import, kept as soon as it is chosen.
    auto& tolerancia = lista("txtTolerancia");
    for (int d = 0; d <= importacao::ToleranciaMaxima; ++d)
        tolerancia.AddItem(vb::Variant(d == 0 ? std::string("No mesmo dia")
                                              : "Até " + std::to_string(d) + (d == 1 ? " dia" : " dias") + " de diferença"),
                           d);
    // Stays at the default if reading the stored value fails.
    int atual = importacao::ToleranciaPadrao;
    passo("Tolerancia", [&] { atual = importacao::tolerancia_dias(*ConexaoDb); });
    // Selected before the event is connected, so opening the window does not store the tolerance
    // again.
    setItemIndexByData(tolerancia, atual);
    conexoes_.emplace_back(tolerancia.ListIndexChange.connect([this] { tolerancia_mudou(); }));
    // The list shows the rules stored and the tolerance is kept when chosen; only the rule's
    // fields are typing.
    ForaDoRegistro("GridRegras");
    ForaDoRegistro("txtTolerancia");
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridRegras"));
    if (grid_) conexoes_.emplace_back(grid_->RowColChanged.connect([this] { mostrar_selecionada(); }));
    ligar_balao(caixa("txtTexto"));
    LigarCampoEtiquetas(caixa("txtEtiquetas"), conexoes_);
    // The list comes first, then limpar leaves the fields blank for a new rule and remembers that
    // state as unchanged.
    Listar();
    limpar();
    centralizar();
}

void FRegrasImportacao::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    grid_ = nullptr;
    FecharBalao();
    Padrao::soltar(this);
}

void FRegrasImportacao::Listar() {
    passo("Listar", [&] { regras_ = importacao::regras(*ConexaoDb); });
    if (!grid_) return;
    // Filling the list moves its row: no rule is read into the fields by that.
    struct Selecionando {
        bool& s;
        // Runs however the function is left, an exception included, so the row event cannot stay
        // silenced.
        ~Selecionando() { s = false; }
    } guarda{selecionando_ = true};
    auto& contato = lista("txtContato");
    auto& categoria = lista("txtCategoria");
    grid_->Redraw(false);
    grid_->Clear();
    ColunasDentroDaGrade(grid_);
    for (std::size_t i = 0; i < regras_.size(); ++i) {
        const auto& r = regras_[i];
        // A contact or category the lists lack (made inactive) still shows by its code.
        std::string c = nome_na_lista(contato, r.contato), k = nome_na_lista(categoria, r.categoria);
        if (r.contato != 0 && c.empty()) c = "(" + std::to_string(r.contato) + ")";
        if (r.categoria != 0 && k.empty()) k = "(" + std::to_string(r.categoria) + ")";
        // The transfer account follows the same rule as the contact and category: a code its list
        // lacks, say 12, shows as "(12)".
        std::string t = nome_na_lista(lista("txtContaTransf"), r.conta);
        if (r.conta != 0 && t.empty()) t = "(" + std::to_string(r.conta) + ")";
        // Tabs separate the grid's columns, so one inside the rule's text becomes a blank, or the
        // later cells would shift. The rule's code goes along as the row's data, by which the row
        // is matched to its rule later.
        grid_->AddItem(vb::Replace(r.texto, "\t", " ") + '\t' + (r.comeca_com ? "Começa com" : "Contém") + '\t' + c +
                           '\t' + k + '\t' + t,
                       -1, false, false, false, true, r.codigo);
    }
    grid_->Redraw(true);
    ColunasDasLinhas(*grid_);
}

void FRegrasImportacao::selecionar_linha(std::int32_t codigo) {
    if (!grid_) return;
    // Moving the row raises the event that would load the rule and ask about unsaved typing, so it
    // is silenced meanwhile. A code that is not in the list, such as 0, leaves the row where it
    // is.
    selecionando_ = true;
    for (std::int32_t i = 0; i < grid_->ListCount(); ++i)
        if (grid_->RowData(i) == codigo) grid_->Row(i);
    selecionando_ = false;
}

void FRegrasImportacao::mostrar_selecionada() {
    // Leaves at once when the program is moving the row, or when there is no valid row, as in an
    // empty list.
    if (selecionando_ || !grid_ || grid_->Row() < 0 || grid_->Row() >= grid_->ListCount()) return;
    std::int32_t k = grid_->RowData(grid_->Row());
    if (!PodeMudar(codigo_, k)) {
        // The typing stays, and the list on the rule it is about.
        if (loaded() && grid_) selecionar_linha(codigo_);
        return;
    }
    // Taken from the rules read by the last Listar, with no new query.
    for (const auto& r : regras_)
        if (r.codigo == k) {
            codigo_ = r.codigo;
            caixa("txtTexto").Text(r.texto);
            lista("txtTipo").ListIndex(r.comeca_com ? 1 : 0);
            setItemIndexByData(lista("txtContato"), r.contato);
            setItemIndexByData(lista("txtCategoria"), r.categoria);
            setItemIndexByData(lista("txtContaTransf"), r.conta);
            caixa("txtEtiquetas").Text(r.etiquetas);
            // Called once all the fields are filled, so the rule just loaded does not count as
            // typing to be saved.
            Lembrar();
            return;
        }
}

void FRegrasImportacao::limpar() {
    // From here on a save makes a new rule instead of changing the one shown before.
    codigo_ = 0;
    caixa("txtTexto").Text("");
    lista("txtTipo").ListIndex(0);
    lista("txtContato").ListIndex(0);
    lista("txtCategoria").ListIndex(0);
    lista("txtContaTransf").ListIndex(0);
    caixa("txtEtiquetas").Text("");
    DefinirFoco(caixa("txtTexto"));
    Lembrar();
}

// Reads the fields into a rule and checks them in order, stopping at the first problem with a
// balloon on its field. A list without a selection counts as 0, none.
std::optional<importacao::Regra> FRegrasImportacao::conferir() {
    importacao::Regra r;
    r.codigo = codigo_;
    r.texto = vb::Trim(caixa("txtTexto").Text());
    r.comeca_com = lista("txtTipo").ListIndex() == 1;
    r.contato = lista("txtContato").ListIndex() >= 0 ? lista("txtContato").CurrentItemData() : 0;
    r.categoria = lista("txtCategoria").ListIndex() >= 0 ? lista("txtCategoria").CurrentItemData() : 0;
    // A negative code is taken as no account.
    r.conta = lista("txtContaTransf").ListIndex() >= 0 ? std::max(0, lista("txtContaTransf").CurrentItemData()) : 0;
    r.etiquetas = caixa("txtEtiquetas").Text();
    if (r.texto.empty()) {
        BalaoAtencao(caixa("txtTexto"), "Informe o texto procurado na descrição.", 3);
        return std::nullopt;
    }
    // Parsed only to check the tags and see whether there are any; the rule keeps the text as
    // typed.
    const etiquetas::Lista nomes = etiquetas::Ler(r.etiquetas);
    if (!nomes.erro.empty()) {
        BalaoAtencao(caixa("txtEtiquetas"), nomes.erro, 3);
        return std::nullopt;
    }
    // A rule must give something: a text with no contact, category, account or tag is refused.
    if (r.contato <= 0 && r.categoria <= 0 && r.conta <= 0 && nomes.nomes.empty()) {
        BalaoAtencao(lista("txtContato"),
                     "Informe o contato ou a categoria que a regra dá às linhas, a conta com que elas são transferências "
                     "ou as etiquetas dos lançamentos.",
                     3);
        return std::nullopt;
    }
    return r;
}

bool FRegrasImportacao::gravar(const importacao::Regra& r) {
    std::int32_t codigo = 0;
    // Set when the rule itself was refused. The balloon has then been shown and passo ends
    // normally, so this flag is what makes the function return false.
    bool recusada = false;
    if (!passo("SalvarTbl", [&] {
            try {
                codigo = GravarComReconexao<std::int32_t>(Name(), "SalvarTbl", [&] {
                             return importacao::salvar_regra(*ConexaoDb, r);
                         }).valor();
            } catch (const vb::Error& e) {
                // The rules' own refusals (a text taken, a rule another PC deleted) are the
                // person's to mend, not the error report's; what was typed stays.
                if (e.number() != static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) throw;
                recusada = true;
                BalaoAtencao(caixa("txtTexto"), e.description(), 3);
            }
        }) ||
        recusada)
        return false;
    // The code returned by the save becomes the current one, so saving a new rule twice changes it
    // instead of adding another. The list is rebuilt before its row can be selected.
    codigo_ = codigo;
    Lembrar();
    Listar();
    selecionar_linha(codigo);
    return true;
}

void FRegrasImportacao::salvar() {
    const auto r = conferir();
    if (r && gravar(*r)) MsgBoxSimples("Alterações efetuadas com sucesso.", vb::vbInformation);
}

// True only when the rule was stored; a failed check or save gives false and keeps the typing.
bool FRegrasImportacao::SalvarAlteracoes() {
    FecharBalao();
    const auto r = conferir();
    return r && gravar(*r);
}

void FRegrasImportacao::tolerancia_mudou() {
    auto& tolerancia = lista("txtTolerancia");
    // With nothing selected there is no number of days to store.
    if (tolerancia.ListIndex() < 0) return;
    const int dias = tolerancia.CurrentItemData();
    passo("Tolerancia", [&] {
        GravarComReconexao<Nada>(
            Name(), "Tolerancia",
            [&] {
                importacao::guardar_tolerancia(*ConexaoDb, dias);
                return Nada{};
            },
            Pendente::Acao)
            .exigir();
    });
}

void FRegrasImportacao::excluir() {
    // Code 0 is a rule not stored yet, so there is nothing to delete.
    if (codigo_ == 0) {
        MsgBoxEx("<b>Atenção</b>: Selecione na lista a regra que será excluída.", vb::vbExclamation);
        return;
    }
    // "No" is the default button, so Enter alone does not delete.
    if (MsgBoxEx("<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão da regra selecionada?",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return;
    if (!passo("ExcluirTbl", [&] {
            GravarComReconexao<Nada>(
                Name(), "ExcluirTbl",
                [&] {
                    importacao::excluir_regra(*ConexaoDb, codigo_);
                    return Nada{};
                },
                Pendente::Acao)
                .exigir();
        }))
        return;
    // Reached only after the deletion succeeded. Clearing the fields also drops the deleted rule's
    // code, so a later save cannot refer to it.
    Listar();
    limpar();
}

void FRegrasImportacao::USBtn_Click(int Index) {
    FecharBalao();
    switch (Index) {
    case 0:
        // A new rule over one being typed: that one is asked about first.
        if (TalvezSalvar()) limpar();
        break;
    case 1: salvar(); break;
    case 2: excluir(); break;
    case 3: Unload(); break;
    default: break;
    }
}

}  // namespace fintaro

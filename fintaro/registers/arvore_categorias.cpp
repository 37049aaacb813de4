/*
 * Runs the category register, where a tree and a grid show the same categories and select each
 * other, and the modal window that picks one category. Loading the grid sorts its rows into tree
 * order and keeps that result in arvore_, from which the tree, the parent combo and the paths in
 * messages are built. Moves, by button or by drag, and merges go through the categorias functions,
 * whose non-empty string is a refusal to show, and then the screen is reloaded. The flag
 * enchendo_arvore_ keeps the two selection handlers from answering each other.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "fintaro/registers/registros.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "pelisk2012/toolbartree/USTreeView.h"
#include "platform/data/recordset.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {

// Id of the one-shot timer set on this form's window. Another timer on the same window with the
// same id would replace it and lose the drop.
constexpr win::UINT_PTR TimerDaSoltura = 0x5E41;
// Shown with item data 0, the value that stands for "no parent" throughout these two windows.
constexpr const char* PrimeiroNivel = "(nenhuma: primeiro nível)";

// Key of a tree node: category 12 gives "c12". Nodes are added and looked up through this
// function, so both sides must keep using it.
std::string chave_no(std::int32_t codigo) { return "c" + std::to_string(codigo); }

// A message's mark-up left out, for a balloon.
std::string sem_marcas(std::string texto) {
    // The longest mark goes first: were "<b>" erased before it, "<b>Atenção</b>: " would no longer
    // match and the word would stay. "<b>Atenção</b>: A <b>Casa</b>" becomes "A Casa".
    for (const char* m : {"<b>Atenção</b>: ", "<b>", "</b>"})
        for (std::size_t p; (p = texto.find(m)) != std::string::npos;) texto.erase(p, std::char_traits<char>::length(m));
    return texto;
}

}  // namespace

// ---- the picking window -------------------------------------------------------------------------

std::optional<std::int32_t> EscolherCategoria(const std::string& titulo, const std::string& pergunta,
                                              std::int32_t excluir, bool sem_descendentes, bool primeiro_nivel) {
    // When this hook is set it answers in place of the window, and neither the categories are read
    // nor a form created.
    if (RespostaEscolherCategoria) return RespostaEscolherCategoria(pergunta);
    const std::vector<categorias::Categoria> lista = categorias::Ler();
    std::vector<std::pair<std::string, std::int32_t>> itens;
    // Code 0 is a real answer, "first level", and differs from an empty optional, which means
    // nothing was chosen.
    if (primeiro_nivel) itens.emplace_back(PrimeiroNivel, 0);
    for (const categorias::NoArvore& n : categorias::Ordenar(lista)) {
        const std::int32_t c = n.categoria.codigo;
        // With sem_descendentes, whatever would close a loop as the parent of excluir is dropped.
        // If 7 sits under 3 and 3 is being moved, both 3 and 7 are missing from the list.
        if (c == excluir || (sem_descendentes && categorias::FormariaCiclo(lista, excluir, c))) continue;
        itens.emplace_back(DuplicarEComercial(n.caminho), c);
    }
    com::Ref<FEscolherCategoria> f = com::make_ref<FEscolherCategoria>();
    f->preparar(titulo, pergunta, std::move(itens));
    // The form unloads itself before this returns; the reference in f keeps the object alive so
    // that its answer can still be read.
    MostrarModal(*f);
    return f->Resposta();
}

FEscolherCategoria::FEscolherCategoria() : JanelaCadastro("FEscolherCategoria") {}

// Has to be called before the form is shown, because Form_Load fills the caption, the question and
// the combo from these fields.
void FEscolherCategoria::preparar(const std::string& titulo, const std::string& pergunta,
                                  std::vector<std::pair<std::string, std::int32_t>> itens) {
    titulo_ = titulo;
    pergunta_ = pergunta;
    itens_ = std::move(itens);
}

void FEscolherCategoria::Form_Load() {
    carregado_ = true;
    Caption(titulo_);
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->Caption(titulo_);
    // The label gets the question without its bold marks, while the callers write it with them as
    // for a message box.
    controle<vb::Label>("lblPergunta").Caption(sem_marcas(pergunta_));
    auto& lista = this->lista("txtCategoria");
    for (const auto& [texto, codigo] : itens_) lista.AddItem(vb::Variant(texto), codigo);
    // The first item starts out chosen, which is the first level when it is offered. An empty list
    // leaves nothing selected, and confirming is then stopped in USBtn_Click.
    if (lista.ListCount() > 0) lista.ListIndex(0);
    ProcurarPorParte(lista);
    ligar_botoes([this](int i) { USBtn_Click(i); });
    centralizar();
    DefinirFoco(lista);
}

void FEscolherCategoria::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    TeclaDaPergunta(KeyCode, Shift, [this](int i) { USBtn_Click(i); });
}

void FEscolherCategoria::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
}

// Index 1 cancels and leaves the answer empty; any other index confirms.
void FEscolherCategoria::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        if (Index == 1) {
            resposta_.reset();
            Unload();
            return;
        }
        auto& l = lista("txtCategoria");
        // Without a chosen item the balloon is shown and the window stays open for another try.
        if (l.ListIndex() < 0) {
            BalaoAtencao(l, "Selecione uma categoria.", 2);
            return;
        }
        resposta_ = l.CurrentItemData();
        Unload();
    });
}

// ---- the register -------------------------------------------------------------------------------

FCadCategorias::~FCadCategorias() = default;

pelisk::USTreeView& FCadCategorias::Arvore() { return controle<pelisk::USTreeView>("ArvoreCategorias"); }

void FCadCategorias::Form_Load() {
    CadastroLista::Form_Load();
    auto& arvore = Arvore();
    ForaDoRegistro("ArvoreCategorias");
    // The list follows the tree: the row of the category chosen there is the current one.
    conexoes_.emplace_back(arvore.NodeSelected.connect([this](com::Ref<pelisk::TreeNode>& no) {
        // Skipped while the tree is being filled or moved by code, so that the list keeps its row.
        if (!no || enchendo_arvore_) return;
        auto& g = Grid();
        for (std::int32_t i = 0; i < g.ListCount(); ++i)
            if (g.RowData(i) == no->ItemData()) {
                // Setting the row only when it differs avoids a needless change that would come
                // back through the grid's handler.
                if (g.Row() != i) g.Row(i);
                break;
            }
    }));
    // And the tree follows the list: the buttons act on the category both show.
    conexoes_.emplace_back(Grid().SelectionChanged.connect([this] {
        auto& g = Grid();
        if (enchendo_arvore_ || g.Row() < 0 || g.ListCount() == 0) return;
        std::string k = chave_no(g.RowData(g.Row()));
        com::Ref<pelisk::TreeNode> no = Arvore().GetNode(k);
        // The tree already stands on this category when the change began there, and the exchange
        // ends here.
        if (!no || no == Arvore().SelectedNode()) return;
        // Raised around the call so that a selection made by it does not travel back to the grid.
        enchendo_arvore_ = true;
        Arvore().EnsureVisible(no);
        enchendo_arvore_ = false;
    }));
    ligar_arrasto();
    // Fills the parent combo for a blank record before Lembrar, so that the filled combo is part
    // of the state remembered.
    ao_mostrar(0);
    Lembrar();
}

void FCadCategorias::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Enter on the tree opens its category, as on the list.
    if (KeyCode == win::VK_RETURN && Shift == 0 && ActiveControl() == &Arvore()) {
        // Clears the key so that it counts as handled; the base handler is not called for it, even
        // when nothing is selected.
        KeyCode = 0;
        if (const std::int32_t c = Selecionada(); c > 0) abrir_chave(c);
        return;
    }
    CadastroLista::Form_KeyDown(KeyCode, Shift);
}

// The tree's node comes first and the grid's row is the fallback. Gives 0 when neither has a
// selection, which the callers test before acting.
std::int32_t FCadCategorias::Selecionada() {
    if (com::Ref<pelisk::TreeNode> no = Arvore().SelectedNode()) return no->ItemData();
    auto& g = Grid();
    return g.Row() >= 0 && g.ListCount() > 0 ? g.RowData(g.Row()) : 0;
}

// Path as of the last load of the grid; empty for a code that arvore_ does not hold.
std::string FCadCategorias::caminho(std::int32_t codigo) const {
    for (const auto& n : arvore_)
        if (n.categoria.codigo == codigo) return n.caminho;
    return {};
}

// Replaces the rows with the same rows in tree order, their text changed from name to path, and
// renews arvore_ on the way. Whatever reads arvore_ depends on this having run after a change to
// the categories.
void FCadCategorias::ordenar_grid(std::vector<LinhaGrid>& linhas) {
    // The tree's order and paths, from the rows just read.
    std::vector<categorias::Categoria> lista;
    // Points into linhas, so that vector must not grow or be reordered until the rows have been
    // moved out below.
    std::unordered_map<std::int32_t, LinhaGrid*> por_chave;
    for (LinhaGrid& l : linhas) {
        por_chave[l.chave] = &l;
        lista.push_back({l.chave, 0, l.texto});
    }
    // The parent of each row.
    std::unordered_map<std::int32_t, std::int32_t> pais;
    for (const categorias::Categoria& c : categorias::Ler()) pais[c.codigo] = c.pai;
    // A row whose category is absent from this second read is treated as first level instead of
    // failing.
    for (auto& c : lista) c.pai = pais.count(c.codigo) ? pais[c.codigo] : 0;
    arvore_ = categorias::Ordenar(lista);
    std::vector<LinhaGrid> ordenadas;
    ordenadas.reserve(linhas.size());
    for (const auto& n : arvore_) {
        // Moves the row out of linhas, so each code may come up just once in arvore_.
        LinhaGrid l = std::move(*por_chave[n.categoria.codigo]);
        l.texto = n.caminho;
        ordenadas.push_back(std::move(l));
    }
    linhas = std::move(ordenadas);
}

// Rebuilds the tree from arvore_, so it must come after ordenar_grid has renewed it.
void FCadCategorias::depois_de_carregar_grid() {
    auto& t = Arvore();
    // The tree takes the list's current row; the list is left where it is.
    auto& g = Grid();
    const std::int32_t antes = g.Row() >= 0 && g.ListCount() > 0 ? g.RowData(g.Row()) : 0;
    enchendo_arvore_ = true;
    // Lowers the flag on every way out, an exception included; left raised, it would keep tree and
    // list from following each other.
    struct Fim {
        bool& b;
        ~Fim() { b = false; }
    } fim{enchendo_arvore_};
    t.Clear();
    com::Ref<pelisk::Nodes> nos = t.Nodes();
    std::unordered_map<std::int32_t, com::Ref<pelisk::TreeNode>> por_codigo;
    for (const auto& n : arvore_) {
        com::Ref<pelisk::TreeNode> pai;
        // Relies on parents coming before their children in arvore_. A child met first would get
        // an empty reference here instead of its parent's node.
        if (n.nivel > 0) pai = por_codigo[n.categoria.pai];
        com::Ref<pelisk::TreeNode> no = nos->AddNode(n.categoria.nome, chave_no(n.categoria.codigo), n.categoria.codigo,
                                                     false, false, false, false, -1, 0, pai);
        no->ItemData(n.categoria.codigo);
        no->Expanded(true);
        por_codigo[n.categoria.codigo] = no;
    }
    t.RefreshData();
    // Done while the flag is still up, so the list does not react. A category that has gone from
    // the tree is skipped.
    if (antes > 0 && por_codigo.count(antes)) t.EnsureVisible(por_codigo[antes]);
}

// The grid's text is the full path by now, so the plain name is taken from arvore_.
std::string FCadCategorias::nome_da_linha(std::int32_t chave, std::int32_t linha) {
    for (const auto& n : arvore_)
        if (n.categoria.codigo == chave) return n.categoria.nome;
    return CadastroLista::nome_da_linha(chave, linha);
}

// Refills the parent combo for the record shown. The record itself is left out, but its
// descendants are listed and are refused later by conferir_extra. With key 0 nothing is skipped
// and the first level stays chosen.
void FCadCategorias::ao_mostrar(std::int32_t chave) {
    auto& c = lista("txtSuperior");
    c.Clear();
    c.AddItem(vb::Variant(PrimeiroNivel), 0);
    std::int32_t pai = 0;
    for (const auto& n : arvore_) {
        if (n.categoria.codigo == chave) {
            pai = n.categoria.pai;
            continue;
        }
        c.AddItem(vb::Variant(DuplicarEComercial(n.caminho)), n.categoria.codigo);
    }
    // The first level is set beforehand as the choice for a record without a parent.
    c.ListIndex(0);
    if (pai > 0) setItemIndexByData(c, pai);
    ProcurarPorParte(c);
}

std::int32_t FCadCategorias::superior_escolhido() {
    const std::int32_t d = lista("txtSuperior").CurrentItemData();
    // No valid choice counts as the first level, the same as 0.
    return d > 0 ? d : 0;
}

bool FCadCategorias::conferir_extra() {
    // Reads the categories again instead of trusting arvore_, which may be older than the last
    // change to them.
    const std::string recusa = categorias::RecusaDoCiclo(categorias::Ler(), codigo_, superior_escolhido());
    if (recusa.empty()) return true;
    BalaoAtencao(lista("txtSuperior"), sem_marcas(recusa), 3);
    return false;
}

// Returning false stops the write, with the reason left in recusa_ for escrever to show.
bool FCadCategorias::preencher_extra(ado::Recordset& rs) {
    const std::int32_t pai = superior_escolhido();
    // A record being added has no earlier parent, so it is compared with 0: one added at the first
    // level skips the check.
    const std::int32_t era = rs.EditMode() == ado::adEditAdd ? 0 : NumeroCampo(rs.Fields("C_CODCAT_PAI"));
    // Only a new place is checked (under the lock of every category): a rename leaves it.
    if (pai != era) {
        recusa_ = categorias::ConferirSuperior(codigo_, pai);
        if (!recusa_.empty()) return false;
    }
    // The first level is stored as null, not as 0.
    rs.Fields("C_CODCAT_PAI").Value(pai == 0 ? vb::Variant::null() : vb::Variant(pai));
    return true;
}

bool FCadCategorias::escrever(bool& novo) {
    // Cleared first, or a refusal from an earlier attempt would be shown for a failure of another
    // kind.
    recusa_.clear();
    const bool ok = CadastroLista::escrever(novo);
    if (!ok && !recusa_.empty()) MsgBoxEx(recusa_, vb::vbExclamation);
    return ok;
}

void FCadCategorias::excluir_junto(std::int32_t chave) { categorias::SubirFilhas(chave); }

// Must run before excluir_junto: the children are found by their parent key, which no longer
// points here once they have moved up.
void FCadCategorias::guardar_junto(lixeira::Item& item, std::int32_t chave) {
    CadastroLista::guardar_junto(item, chave);
    // Its children move up a level when it goes: the restore puts them under it again.
    item.guardar("tbl_categorias", "C_CODCAT_PAI = ?", {vb::Variant(chave)});
}

// A category that only split entries' parts, series, the import's rules or a card's IOF use is in
// use as much as one of entries: deleted, all of them would be left with the key of none.
bool FCadCategorias::em_uso(std::int32_t chave) { return categorias::ContarUso(chave).em_uso(); }

// Offers to hand over what uses the category so that it can be deleted. True comes back only after
// a merge that went through; a No, a cancelled choice or a refusal gives false.
bool FCadCategorias::liberar_uso(std::int32_t chave, const std::string& nome) {
    const categorias::Uso uso = categorias::ContarUso(chave);
    std::vector<std::string> usos;
    // Counts of zero are left out, and 1 takes the singular text.
    auto item = [&](std::int64_t n, const char* um, const char* varios) {
        if (n > 0) usos.push_back(std::to_string(n) + " " + (n == 1 ? um : varios));
    };
    item(uso.lancamentos, "lançamento", "lançamentos");
    item(uso.partes, "parte de lançamento desdobrado", "partes de lançamentos desdobrados");
    item(uso.recorrencias, "conta recorrente", "contas recorrentes");
    item(uso.regras, "regra de importação", "regras de importação");
    item(uso.cartoes_iof, "cartão que lança o IOF nela", "cartões que lançam o IOF nela");
    item(uso.importacoes, "linha importada que a devolve a um lançamento se a importação for desfeita",
         "linhas importadas que a devolvem a lançamentos se a importação for desfeita");
    std::string por;
    // Commas between items and " e " before the last: counts of 3, 1 and 2 read "3 lançamentos, 1
    // conta recorrente e 2 regras de importação".
    for (std::size_t i = 0; i < usos.size(); ++i)
        por += (i == 0 ? "" : i + 1 == usos.size() ? " e " : ", ") + usos[i];
    const std::string pergunta =
        "<b>Atenção</b>: A categoria <b>" + nome + "</b> é usada por " + por +
        " e só pode ser excluída depois que o que é dela passar para outra categoria.<br><br>Deseja escolher a "
        "categoria que o recebe?";
    // The second button is the default, so a plain Enter answers No.
    if (MsgBoxEx(pergunta, vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) return false;
    return mesclar(chave, "Passar tudo o que é de <b>" + nome + "</b> para a categoria:");
}

// Shared by the merge button and by liberar_uso. It does not reload the screen: that is left to
// the caller.
bool FCadCategorias::mesclar(std::int32_t origem, const std::string& pergunta_escolha) {
    // Descendants of the origin are offered, since no loop check is asked for here, but the first
    // level is not, as a merge needs a real category.
    const auto destino = EscolherCategoria("Mesclar categorias", pergunta_escolha, origem, false, false);
    if (!destino || *destino <= 0) return false;
    // Counted after the choice, so the confirmation shows the use at that moment.
    const categorias::Uso uso = categorias::ContarUso(origem);
    if (MsgBoxEx(categorias::PerguntaMesclar(caminho(origem), caminho(*destino), uso),
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return false;
    const std::string recusa = categorias::Mesclar(origem, *destino);
    if (!recusa.empty()) {
        MsgBoxEx(recusa, vb::vbExclamation);
        return false;
    }
    alterado_ = true;
    return true;
}

void FCadCategorias::recarregar_mantendo(std::int32_t selecionar) {
    // Taken before the reload, because the code below changes the record read and the combo that a
    // later comparison would see.
    const bool digitado = codigo_ != 0 && TemAlteracoes();
    CarregarGrid();
    if (codigo_ != 0) {
        // The record held was moved too: it now stands where the move put it.
        lida_ = lida_da_lista(codigo_);
        // The open record is no longer in the list, so its fields are emptied. The grid was loaded
        // just above.
        if (lida_.vazia()) {
            LimparCampos(false);
        } else {
            for (const auto& n : arvore_)
                if (n.categoria.codigo == codigo_) {
                    auto& c = lista("txtSuperior");
                    if (n.categoria.pai > 0) setItemIndexByData(c, n.categoria.pai);
                    else c.ListIndex(0);
                }
            // With unsaved typing the remembered state is left alone, so the form still counts as
            // changed and the typing is not silently taken as saved.
            if (!digitado) Lembrar();
        }
    }
    // A key without a node, as when 0 is passed after a merge, leaves the tree's selection as it
    // is.
    std::string k = chave_no(selecionar);
    if (com::Ref<pelisk::TreeNode> no = Arvore().GetNode(k)) Arvore().EnsureVisible(no);
}

void FCadCategorias::MoverPara() {
    passo("MoverPara", [&] {
        const std::int32_t c = Selecionada();
        if (c <= 0) {
            MsgBoxSimples("Por favor selecione a categoria que você deseja mover.", vb::vbExclamation);
            return;
        }
        const auto destino = EscolherCategoria("Mover categoria", "Mover <b>" + caminho(c) + "</b> para dentro de:", c,
                                               true, true);
        // Here 0 is accepted and means the first level; only an empty answer is a cancel.
        if (!destino) return;
        const std::string recusa = categorias::Mover(c, *destino);
        if (!recusa.empty()) MsgBoxEx(recusa, vb::vbExclamation);
        else alterado_ = true;
        // Runs after a refusal too, so the screen shows the categories as they now stand.
        recarregar_mantendo(c);
        DefinirFoco(Arvore());
    });
}

void FCadCategorias::MesclarCom() {
    passo("MesclarCom", [&] {
        const std::int32_t c = Selecionada();
        if (c <= 0) {
            MsgBoxSimples("Por favor selecione a categoria que você deseja mesclar com outra.", vb::vbExclamation);
            return;
        }
        if (!mesclar(c, "Passar tudo o que é de <b>" + caminho(c) + "</b> para a categoria:")) return;
        // When the open record is the one merged away there is nothing to keep in the fields, so
        // they are cleared instead of restored.
        if (codigo_ == c) LimparCampos(true);
        else recarregar_mantendo(0);
        DefinirFoco(Arvore());
    });
}

// Ends a drag: a destination of 0, a drop on no row, means the first level. Descendants are not
// filtered out beforehand as in MoverPara, so the outcome rests with what categorias::Mover
// answers.
void FCadCategorias::Soltou(std::int32_t codigo, std::int32_t destino) {
    passo("Soltou", [&] {
        if (codigo <= 0 || codigo == destino) return;
        const std::string onde = destino > 0 ? "para dentro de <b>" + caminho(destino) + "</b>" : "para o primeiro nível";
        if (MsgBoxEx("Mover a categoria <b>" + caminho(codigo) + "</b> " + onde + "?",
                     vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
            return;
        const std::string recusa = categorias::Mover(codigo, destino);
        if (!recusa.empty()) MsgBoxEx(recusa, vb::vbExclamation);
        else alterado_ = true;
        recarregar_mantendo(codigo);
    });
}

void FCadCategorias::botao(int Index) {
    if (Index == 4) MoverPara();
    else if (Index == 5) MesclarCom();
}

// Puts a window procedure in front of the tree's own to notice drags. Each message is still passed
// on to the previous procedure, so clicking and selecting go on working.
void FCadCategorias::ligar_arrasto() {
    auto& t = Arvore();
    const win::HWND janela = t.vb::Control::hWnd();
    auto anterior = reinterpret_cast<win::WNDPROC>(win::GetWindowLong(janela, win::GWL_WNDPROC));
    if (!anterior) return;
    pelisk::USTreeView* arvore = &t;
    win::WNDPROC proc = win::MakeWindowProc(
        [this, anterior, arvore](win::HWND hw, win::UINT m, win::WPARAM wp, win::LPARAM lp) -> win::LRESULT {
            // The casts to 16 bits keep the sign: a pointer 5 pixels left of the tree arrives as
            // 0xFFFB and must read as -5, not 65531.
            const int x = static_cast<std::int16_t>(lp & 0xFFFF), y = static_cast<std::int16_t>((lp >> 16) & 0xFFFF);
            // The row under a point of the tree: rows from the first shown down.
            auto linha_em = [arvore](int py) -> std::int32_t {
                // Rows count from 1. The bottom edge is excluded, so a point on the border of two
                // rows belongs to the lower one.
                for (std::int32_t i = std::max(1, arvore->FirstRow()); i <= arvore->RowCount(); ++i) {
                    const win::RECT& r = arvore->row(i)->ItemRect();
                    if (py >= r.top && py < r.bottom) return arvore->row(i)->ItemData();
                }
                return 0;
            };
            if (m == win::WM_LBUTTONDOWN) {
                // The tree handles the press first, and the row is looked up in the layout it
                // leaves.
                const win::LRESULT r = win::CallWindowProc(anterior, hw, m, wp, lp);
                arrasto_ = {true, false, x, y, linha_em(y)};
                return r;
            }
            // A drag needs a press on a row and more than 4 pixels in both directions added up: 3
            // across and 2 down start it, 2 and 2 do not. Once started it stays a drag, even if
            // the pointer returns.
            if (m == win::WM_MOUSEMOVE && arrasto_.apertado && arrasto_.codigo > 0 && (wp & win::MK_LBUTTON) &&
                std::abs(x - arrasto_.x) + std::abs(y - arrasto_.y) > 4)
                arrasto_.arrastando = true;
            if (m == win::WM_LBUTTONUP && arrasto_.apertado) {
                const bool solto = arrasto_.arrastando;
                // Copied before the state is reset, and the target row is found before the tree
                // handles the release and could change its layout.
                const std::int32_t codigo = arrasto_.codigo, destino = linha_em(y);
                arrasto_ = {};
                const win::LRESULT r = win::CallWindowProc(anterior, hw, m, wp, lp);
                // Asked once the button's message is over, outside the tree's own handling.
                if (solto)
                    win::SetTimer(hWnd(), TimerDaSoltura, 1,
                                  [this, codigo, destino](win::HWND h, win::UINT, win::UINT_PTR id, win::DWORD) {
                                      // Stopped before the question is asked: the message box runs
                                      // its own message loop, in which the timer would fire again.
                                      win::KillTimer(h, id);
                                      // The form may have been unloaded between the release and
                                      // the timer.
                                      if (loaded()) Soltou(codigo, destino);
                                  });
                return r;
            }
            return win::CallWindowProc(anterior, hw, m, wp, lp);
        });
    win::SetWindowLong(janela, win::GWL_WNDPROC, reinterpret_cast<win::LONG_PTR>(proc));
}

}  // namespace fintaro

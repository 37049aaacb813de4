#pragma once
// The register protocol shared by the five register forms.
//
// Callers test the register's Carregado; when it is False they call Incluir (a modal
// showing for a new row), release the register's instance (Soltar) and, when the key is not
// 0, refill their combo box of that table and choose the key (-1, a deletion, chooses
// nothing). IncluirNoCombo does exactly that.
//
// Incluir returns the key just saved (a save closes the form), -1 after a deletion, else the
// key the form held when it was closed (0 for a new record).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "fintaro/lixeira/lixeira.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/altura.h"
#include "fintaro/startup/categorias.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/error.h"
#include "fintaro/startup/modGlobal.h"

namespace pelisk {
class USTreeView;
}

namespace fintaro {

// The caller's side of Incluir: nothing while the register is open (`carregado`); otherwise
// the key, the instance released, and for a key other than 0 the combo refilled and the key
// chosen. Returns the key (0 when nothing was done).
std::int32_t IncluirNoCombo(bool carregado, const std::function<std::int32_t()>& incluir,
                            const std::function<void()>& soltar, pelisk::USComboBox& combo,
                            const std::function<void(pelisk::USComboBox&)>& encher);

class Cadastro : public ComAlteracoes<JanelaCadastro> {
public:
    bool Alterado() const { return alterado_; }
    bool Incluindo() const { return incluindo_; }
    void Form_Unload(int& Cancel) override;
    // Salvar: the checks, "Confirma as alterações?", the write, then what the register does
    // after a save (closes when it was opened for one record, asks for a new record, or says
    // it went well).
    void SalvarTbl();
    // The same without the confirmation and without what follows a save.
    bool SalvarAlteracoes() override;

protected:
    Cadastro(const char* nome, const char* tabela, const char* chave)
        : ComAlteracoes<JanelaCadastro>(nome), tabela_(tabela), chave_(chave) {}
    std::int32_t incluir();
    virtual void soltar_instancia() = 0;
    // The checks of the fields before anything is asked; false after a balloon on the field.
    virtual bool conferir_campos() = 0;
    // The write; true when the record was saved (`novo`: a row was added), and the form then
    // remembers its fields as saved.
    virtual bool escrever(bool& novo) = 0;
    // What the register does after Salvar saved.
    virtual void depois_de_salvar(bool novo) = 0;
    // The row of Codigo written through a lost link: opened for the save (a new row added for a
    // new record), `preencher` assigns and sends its columns (false: refused, nothing saved),
    // `depois` runs in the same transaction once it is sent. True when saved (`novo`: a row
    // was added); the form then remembers its fields as saved.
    bool escrever_linha(bool& novo, const std::function<bool(ado::Recordset&)>& preencher,
                        const std::function<void()>& depois = {});
    // How a row stands against the row as the form read it.
    enum class Situacao { Igual, Alterada, Excluida };
    // The row of `chave` read again with a lock, which the caller's transaction holds until it
    // ends, open for a save; `situacao` tells how it stands against `lida`.
    vb::Ref<ado::Recordset> travar_linha(std::int32_t chave, const LinhaLida& lida, Situacao& situacao);
    // The delete of Codigo refused because another user changed the row since it was read:
    // the user told and the row shown as it is now.
    void recusar_exclusao_alterada();
    // Deletes the row of `chave` in a transaction of its own, only while it is as `lida`
    // holds it. A lost link is asked about and the delete repeated, or taken as done when its
    // commit had gone through (fintaro/startup/gravacao.h). Igual: deleted; Excluida: gone
    // already; Alterada: another user changed it since, nothing deleted (the caller tells).
    // `junto` runs in the same transaction before the row goes (the rows that go with it).
    Situacao excluir_linha(std::int32_t chave, const LinhaLida& lida, const std::function<void()>& junto = {});
    // What goes to the bin with the row of `chave` (its item's rows after the row's own): the
    // rows that go with it or change with it, as they are before.
    virtual void guardar_junto(lixeira::Item& item, std::int32_t chave) { (void)item, (void)chave; }
    // The row of Codigo opened for the save inside `tx` (begun here), a new row added when it
    // is a new record. A row another user changed since it was read is not saved: the user is
    // told and the form shows the row as it is now. A record whose row has vanished is offered
    // to be saved as a new one. nullptr (and `tx` rolled back) when nothing is to be saved.
    // `novo` tells whether a row was added.
    vb::Ref<ado::Recordset> abrir_para_salvar(bool& novo, std::optional<TransacaoDb>& tx);
    // A register's save through a lost link (fintaro/startup/gravacao.h): `gravar` opens the
    // row in `tx` (abrir_para_salvar) and writes it, setting Codigo; false when nothing is to
    // be saved. Then the row is read again as the form keeps it and the save committed. True
    // when saved (also when a run whose answer was lost had committed it: Codigo and the row
    // are then read from the server).
    bool gravar_repetindo(const std::function<bool(std::optional<TransacaoDb>&)>& gravar);
    // The row of Codigo as it now stands, as the form keeps it after its save.
    LinhaLida reler_linha();
    // Shows the row of Codigo as it is now (after another user changed it).
    virtual void mostrar_atual() = 0;
    // Assigns a text column, refusing (balloon on the box, false) a text longer than the
    // column holds.
    bool texto_coluna(ado::Recordset& rs, const char* coluna, const std::string& texto, vb::Control& caixa);
    // Runs `atribuir` on a new row of the table that is never sent, with `conferindo_` set:
    // the texts are measured against their columns before the user is asked to confirm, so
    // a text too long is refused at once rather than after "Confirma as alterações?".
    bool cabe_nas_colunas(const std::function<bool(ado::Recordset&)>& atribuir);

    const char* tabela_;
    const char* chave_;
    bool alterado_ = false;
    bool incluindo_ = false;
    bool conferindo_ = false;  // inside cabe_nas_colunas: nothing is sent or derived
    LinhaLida lida_;           // the row of Codigo as the form read it; empty for a new record
};

// ---- list registers: categories and account types -----------------------------------------------

struct TextosLista {
    const char* grid;
    const char* balao_nome;
    const char* pergunta_novo;
    const char* nada_marcado;
    const char* pergunta_exclusao;
    const char* tabela_uso;  // the table whose rows block a deletion
    const char* recusa_antes;
    const char* recusa_depois;
    // The table whose rows of the record go with it (nullptr: none); while it holds any, the
    // deletion asks first (pergunta_junto_antes, the name, pergunta_junto_depois), and a No keeps
    // the record and those rows.
    const char* tabela_junto = nullptr;
    const char* pergunta_junto_antes = nullptr;
    const char* pergunta_junto_depois = nullptr;
};

class CadastroLista : public Cadastro {
public:
    void Form_Load() override;
    void USBtn_Click(int Index);
    void CarregarGrid();
    void LimparCampos(bool recarregar);
    void Grid_DblClick();
    void txtNome_Change();
    pelisk::USFlexGrid& Grid();

protected:
    CadastroLista(const char* nome, const char* tabela, const char* chave, const TextosLista& textos)
        : Cadastro(nome, tabela, chave), textos_(textos) {}

protected:
    void mostrar_atual() override;
    bool conferir_campos() override;
    bool escrever(bool& novo) override;
    void depois_de_salvar(bool novo) override;
    void Sair() override { USBtn_Click(3); }

    // What a register of its own adds to the list's steps.
    struct LinhaGrid {
        std::int32_t chave = 0;
        std::string texto;  // the cell shown
        LinhaLida lida;
    };
    // The rows read, by name: the register may order them and change what each shows.
    virtual void ordenar_grid(std::vector<LinhaGrid>& linhas) { (void)linhas; }
    // Once the grid holds the rows.
    virtual void depois_de_carregar_grid() {}
    // The name of the row `linha` (key `chave`) as the name box takes it.
    virtual std::string nome_da_linha(std::int32_t chave, std::int32_t linha);
    // The record of `chave` (0: a new one) now in the fields, before they are remembered.
    virtual void ao_mostrar(std::int32_t chave) { (void)chave; }
    // The register's own checks before the question, and its columns in the save's
    // transaction (false: refused, nothing saved).
    virtual bool conferir_extra() { return true; }
    virtual bool preencher_extra(ado::Recordset& rs) { (void)rs; return true; }
    // A row in use: true when the register dealt with it (its uses moved and the row gone).
    // Whether anything keeps record `chave` from going (by default a row of the table of use).
    virtual bool em_uso(std::int32_t chave);
    virtual bool liberar_uso(std::int32_t chave, const std::string& nome) { (void)chave, (void)nome; return false; }
    // Inside a delete's transaction, before the row goes.
    virtual void excluir_junto(std::int32_t chave) { (void)chave; }
    void guardar_junto(lixeira::Item& item, std::int32_t chave) override;
    // The register's buttons after Sair.
    virtual void botao(int Index) { (void)Index; }
    // The row of `chave` as the list read it (empty when it is not listed).
    LinhaLida lida_da_lista(std::int32_t chave) const;
    // Shows the record of `chave` as a double-click on its row would (nothing when unlisted).
    void abrir_chave(std::int32_t chave);

private:
    void excluir();
    const TextosLista& textos_;
    std::unordered_map<std::int32_t, LinhaLida> lidas_;  // each row of the grid as it was read
};

// The categories: the list of their paths, their tree (pelisk's tree view), the category a
// record sits under (txtSuperior), and the moves and merges (fintaro/startup/categorias.h). A
// category moves under another by "Mover para..." (the selected one of the tree or the list),
// or by dragging it onto another in the tree (onto no category: to the first level); a merge
// ("Mesclar com...") moves everything of it to the one kept. A category in use is deleted only
// once what uses it goes to another (a merge).
class FCadCategorias : public CadastroLista {
public:
    FCadCategorias();
    ~FCadCategorias() override;
    static std::int32_t Incluir() { return Slot<FCadCategorias>::obter().incluir(); }
    static bool Carregado() { return Slot<FCadCategorias>::carregado(); }
    static void Soltar() { Slot<FCadCategorias>::soltar(); }
    static FCadCategorias* Instancia() { return Slot<FCadCategorias>::atual(); }
    // Modeless, from the main window (owned by it).
    static void Mostrar(vb::Form* dono = nullptr);

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    pelisk::USTreeView& Arvore();
    // The category the buttons act on: the tree's selected one, else the list's current row
    // (0: none).
    std::int32_t Selecionada();
    // "Mover para..." and "Mesclar com..." on the selected category.
    void MoverPara();
    void MesclarCom();
    // A category dropped on another in the tree (0: on none, the first level): asked, then moved.
    void Soltou(std::int32_t codigo, std::int32_t destino);

protected:
    void soltar_instancia() override { Soltar(); }
    void ordenar_grid(std::vector<LinhaGrid>& linhas) override;
    void depois_de_carregar_grid() override;
    std::string nome_da_linha(std::int32_t chave, std::int32_t linha) override;
    void ao_mostrar(std::int32_t chave) override;
    bool conferir_extra() override;
    bool preencher_extra(ado::Recordset& rs) override;
    bool escrever(bool& novo) override;
    bool em_uso(std::int32_t chave) override;
    bool liberar_uso(std::int32_t chave, const std::string& nome) override;
    void excluir_junto(std::int32_t chave) override;
    void guardar_junto(lixeira::Item& item, std::int32_t chave) override;
    void botao(int Index) override;

private:
    void ligar_arrasto();
    void recarregar_mantendo(std::int32_t selecionar);
    std::string caminho(std::int32_t codigo) const;
    std::int32_t superior_escolhido();
    // Merges `origem` into one the person picks; true when merged.
    bool mesclar(std::int32_t origem, const std::string& pergunta_escolha);

    std::vector<categorias::NoArvore> arvore_;
    std::string recusa_;  // why the save's transaction refused the place chosen
    bool enchendo_arvore_ = false;
    struct Arrasto {
        bool apertado = false, arrastando = false;
        int x = 0, y = 0;
        std::int32_t codigo = 0;
    } arrasto_;
};

// The category picked in a small modal window (Enter confirms, Esc cancels): a box of the
// categories by their paths (typing any part finds one), without `excluir` and, with
// `sem_descendentes`, the categories under it; with `primeiro_nivel`, a first choice that is no
// category (0). nullopt when cancelled.
std::optional<std::int32_t> EscolherCategoria(const std::string& titulo, const std::string& pergunta,
                                              std::int32_t excluir, bool sem_descendentes, bool primeiro_nivel);
// Tests: answers in place of the window (the key chosen, or nullopt to cancel).
inline std::function<std::optional<std::int32_t>(const std::string& pergunta)> RespostaEscolherCategoria;

class FEscolherCategoria : public JanelaCadastro {
public:
    FEscolherCategoria();
    void preparar(const std::string& titulo, const std::string& pergunta,
                  std::vector<std::pair<std::string, std::int32_t>> itens);
    const std::optional<std::int32_t>& Resposta() const { return resposta_; }
    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

private:
    std::string titulo_, pergunta_;
    std::vector<std::pair<std::string, std::int32_t>> itens_;
    std::optional<std::int32_t> resposta_;
};

class FCadTiposConta : public CadastroLista {
public:
    FCadTiposConta();
    static std::int32_t Incluir() { return Slot<FCadTiposConta>::obter().incluir(); }
    static bool Carregado() { return Slot<FCadTiposConta>::carregado(); }
    static void Soltar() { Slot<FCadTiposConta>::soltar(); }
    static FCadTiposConta* Instancia() { return Slot<FCadTiposConta>::atual(); }
    static void Mostrar(vb::Form* dono = nullptr);

protected:
    void soltar_instancia() override { Soltar(); }
};

// ---- record registers: accounts, contacts, users ------------------------------------------------

class CadastroRegistro : public Cadastro {
public:
    bool Exibindo() const { return exibindo_; }
    void Form_Load() override;
    void USBtn_Click(int Index);
    void LimparCampos();
    // Loads the record of the key; a key without a row leaves the form as it is.
    void CarregarTbl(std::int32_t n);

protected:
    using Cadastro::Cadastro;

    // The form's own load steps (its combo boxes).
    virtual void carregar() {}
    // Each control from its column, one step each.
    virtual void preencher(ado::Recordset& rs, PassosDeCarga& passo) = 0;
    // The checks before the save; false after a balloon.
    virtual bool conferir() = 0;
    // Assigns the columns; false when a value was refused (nothing is then saved).
    virtual bool gravar(ado::Recordset& rs) = 0;
    // Sends the row; false when refused (the save then stops; a balloon said why).
    virtual bool enviar(ado::Recordset& rs);
    virtual void depois_de_gravar() {}
    virtual void limpar_extra() {}
    virtual vb::Control& primeiro_campo() = 0;
    virtual std::string pergunta_novo() const = 0;
    virtual std::string pergunta_exclusao() const = 0;
    virtual std::string recusa_exclusao() const = 0;
    // The rows of tbl_financeiro that keep the record from being deleted.
    virtual Instrucao consulta_uso() const;
    // The search list's Selecionar (-1 when the list is open already).
    virtual std::int32_t pesquisar() = 0;
    virtual void botao(int Index) { (void)Index; }
    virtual void excluir_botao();
    virtual void ExcluirTbl();
    // CarregarTbl with a show request: the form is shown modeless with that owner first.
    void carregar_exibindo(std::int32_t n, bool exibir, vb::Form* dono);
    // An e-mail typed in txtEmail1 or txtEmail2 must be valid (error balloon).
    bool emails_validos();
    // Loads the neighbour of the deleted key, or clears the form when none is left.
    void mostrar_vizinho();
    // The record of key `n` shown in place of the one the form holds (the previous or next, one
    // found by Localizar), once the question about the changes typed, if any, lets it.
    void mudar_para(std::int32_t n);
    std::string rotulo_carregar(std::int32_t n) const;
    // The Tag rule of the check boxes when the form is cleared.
    virtual void limpar_marcas();
    void mostrar_atual() override { CarregarTbl(codigo_); }
    bool conferir_campos() override;
    bool escrever(bool& novo) override;
    void depois_de_salvar(bool novo) override;
    void Sair() override { USBtn_Click(4); }

    bool exibindo_ = false;
    bool tem_exibindo_ = false;  // CarregarTbl labels carry Exibindo
    AlturaAjustavel altura_;
};

// The group of the balloon handlers and the Enter/Esc walk are the base's; these hold the
// texts every record register shares.
inline constexpr const char* MsgNaoSalvo = "<b>Atenção</b>: O registro ainda não foi salvo. Exclusão não permitida.";
inline constexpr const char* MsgJaExcluido =
    "<b>Atenção</b>: Erro ao efetuar a exclusão do registro. É possível que ele já tenha sido excluído por outro "
    "usuário.";
inline constexpr const char* MsgRegistroSumiu =
    "<b>Atenção</b>: O registro que você está alterando não foi localizado. É possível que ele tenha sido "
    "excluído por outro usuário.<br><br>Você deseja salvá-lo como um novo registro?";

}  // namespace fintaro

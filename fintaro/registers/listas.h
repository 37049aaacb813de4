#pragma once
// The pick lists (FListaBancos, FListaCategorias) and the search lists (FFiltroContas,
// FFiltroContatos, FFiltroUsuarios): modal windows that find rows of a table and hand the key
// of the chosen one back through Selecionar (0 for none).
//
// The caller's side: when the list's Carregado is False, call Selecionar, release the list's
// instance (Soltar), and use the key only when it is above 0.
//
// The key is read from the grid's current row when the list closes by a double-click or Enter
// on the grid, so the row the arrow keys reached is the one returned; "&Sair" and the close
// box choose nothing.

#include <cstdint>
#include <map>
#include <string>

#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/altura.h"

namespace fintaro {

class ListaConsulta : public JanelaCadastro {
public:
    bool Pesquisando() const { return pesquisando_; }

    void Form_Load() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;

    void USBtn_Click(int Index);
    // The search of the list's criteria; the grid keeps its rows when nothing is found.
    void Pesquisar();
    pelisk::USFlexGrid& GridConsulta();

protected:
    explicit ListaConsulta(const char* nome) : JanelaCadastro(nome) {}
    std::int32_t selecionar();

    // The statement of the current criteria.
    virtual Instrucao montar() = 0;
    // The cells of one row (separated by tabs) and its key.
    virtual std::string linha(ado::Recordset& rs, std::int32_t& chave) = 0;
    virtual std::string nao_encontrado() const = 0;
    // Procedure label of the search in error reports.
    virtual const char* rotulo_pesquisa() const { return "Pesquisar"; }
    // The list's own load steps (filling its combo boxes, the first search).
    virtual void carregar() {}
    virtual void botao(int Index) { (void)Index; }

private:
    void escolher();
    bool pesquisando_ = false;
    bool escolhido_ = false;
    AlturaAjustavel altura_;
};

// ---- pick lists ---------------------------------------------------------------------------------

class ListaNominal : public ListaConsulta {
public:
    void txtNome_Change();

protected:
    ListaNominal(const char* nome, const char* tabela, const char* chave, const char* coluna, const char* palavra)
        : ListaConsulta(nome), tabela_(tabela), chave_(chave), coluna_(coluna), palavra_(palavra) {}
    Instrucao montar() override;
    std::string linha(ado::Recordset& rs, std::int32_t& chave) override;
    std::string nao_encontrado() const override;
    const char* rotulo_pesquisa() const override { return "btnPesquisar_Click"; }
    void carregar() override;

private:
    const char *tabela_, *chave_, *coluna_, *palavra_;
};

class FListaBancos : public ListaNominal {
public:
    FListaBancos() : ListaNominal("FListaBancos", "tbl_bancos", "C_CODBAN", "C_NOME", "nenhum banco") {}
    static std::int32_t Selecionar() { return Slot<FListaBancos>::obter().selecionar(); }
    static bool Carregado() { return Slot<FListaBancos>::carregado(); }
    static void Soltar() { Slot<FListaBancos>::soltar(); }
};

class FListaCategorias : public ListaNominal {
public:
    FListaCategorias()
        : ListaNominal("FListaCategorias", "tbl_categorias", "C_CODCAT", "C_DESCRICAO", "nenhuma categoria") {}
    static std::int32_t Selecionar() { return Slot<FListaCategorias>::obter().selecionar(); }
    static bool Carregado() { return Slot<FListaCategorias>::carregado(); }
    static void Soltar() { Slot<FListaCategorias>::soltar(); }

protected:
    // The categories by their paths ("Casa: Aluguel"); the name typed is looked for anywhere in
    // the path.
    Instrucao montar() override;
};

// ---- search lists -------------------------------------------------------------------------------

class FFiltroContas : public ListaConsulta {
public:
    FFiltroContas() : ListaConsulta("FFiltroContas") {}
    static std::int32_t Selecionar() { return Slot<FFiltroContas>::obter().selecionar(); }
    static bool Carregado() { return Slot<FFiltroContas>::carregado(); }
    static void Soltar() { Slot<FFiltroContas>::soltar(); }

protected:
    void carregar() override;
    void botao(int Index) override;
    Instrucao montar() override;
    std::string linha(ado::Recordset& rs, std::int32_t& chave) override;
    std::string nao_encontrado() const override;

private:
    // Type descriptions already looked up in this search.
    std::map<std::int32_t, std::string> tipos_;
};

class FFiltroContatos : public ListaConsulta {
public:
    FFiltroContatos() : ListaConsulta("FFiltroContatos") {}
    // Grupo: 0 every contact, 1 clients, 2 suppliers (the group box is then held to it).
    static std::int32_t Selecionar(std::int16_t Grupo);
    static bool Carregado() { return Slot<FFiltroContatos>::carregado(); }
    static void Soltar() { Slot<FFiltroContatos>::soltar(); }
    std::int16_t Grupo() const { return grupo_; }
    void AlterarmascaraCPFCNPJ();

protected:
    void carregar() override;
    Instrucao montar() override;
    std::string linha(ado::Recordset& rs, std::int32_t& chave) override;
    std::string nao_encontrado() const override;

private:
    std::int16_t grupo_ = 0;
};

class FFiltroUsuarios : public ListaConsulta {
public:
    FFiltroUsuarios() : ListaConsulta("FFiltroUsuarios") {}
    static std::int32_t Selecionar() { return Slot<FFiltroUsuarios>::obter().selecionar(); }
    static bool Carregado() { return Slot<FFiltroUsuarios>::carregado(); }
    static void Soltar() { Slot<FFiltroUsuarios>::soltar(); }

protected:
    Instrucao montar() override;
    std::string linha(ado::Recordset& rs, std::int32_t& chave) override;
    std::string nao_encontrado() const override;
};

// ---- helpers of the contact screens -------------------------------------------------------------

// 1 "Cliente", 2 "Fornecedor", anything else empty.
std::string DefineGrupo(std::int32_t grupo);
// The stored digits laid into "@@@.@@@.@@@-@@" (PF) or "@@.@@@.@@@/@@@@-@@" (PJ) from the right,
// places left over as blanks; empty stays empty; another person kind gives the digits.
std::string FormatarCPFCNPJ(const std::string& digitos, const std::string& tipo_pessoa);

// The person or company layout of a contact screen: the CPF/CNPJ mask (the digits kept), the
// captions of LabelEx 0 to 2, LabelEx 3 and 4 with the birth date and sex shown or hidden, and
// the width of txtRGIE (151 or 285 pixels). Nothing for another person kind, or when the mask
// already fits.
void AlterarLayoutPessoa(vb::Form& formulario);

}  // namespace fintaro

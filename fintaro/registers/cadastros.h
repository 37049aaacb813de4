#pragma once
// The record registers: accounts (FCadContas), contacts (FCadContatos) and users
// (FCadUsuarios), one record at a time, reached through their search lists or by stepping to
// the previous or next key.

#include <cstdint>
#include <optional>
#include <string>

#include "fintaro/registers/registros.h"

namespace fintaro {

class FCadContas : public CadastroRegistro {
public:
    FCadContas();
    static std::int32_t Incluir() { return Slot<FCadContas>::obter().incluir(); }
    // Incluir with the bank (its code, 0 none), agency and account or card number filled in:
    // the account a bank statement names.
    static std::int32_t IncluirPreenchida(std::int32_t banco, const std::string& agencia, const std::string& numero) {
        FCadContas& f = Slot<FCadContas>::obter();
        f.preencher_com_ = Preenchimento{banco, agencia, numero};
        return f.incluir();
    }
    static bool Carregado() { return Slot<FCadContas>::carregado(); }
    static void Soltar() { Slot<FCadContas>::soltar(); }
    static FCadContas* Instancia() { return Slot<FCadContas>::atual(); }
    // Modeless, with a new record (the main window's ribbon).
    static void Mostrar(vb::Form* dono = nullptr);
    // Loads the account; with `Exibir` the form is shown modeless with that owner first and
    // closes after its first save or deletion.
    void CarregarTbl(std::int32_t n, bool Exibir, vb::Form* dono);
    using CadastroRegistro::CarregarTbl;
    // The balances grid's double-click: nothing while the register is open, else the
    // account shown with that owner.
    static void Exibir(std::int32_t n, vb::Form* dono) {
        if (!Carregado()) Slot<FCadContas>::obter().CarregarTbl(n, true, dono);
    }
    void Form_Unload(int& Cancel) override;

protected:
    void soltar_instancia() override { Soltar(); }
    void carregar() override;
    void preencher(ado::Recordset& rs, PassosDeCarga& passo) override;
    bool conferir() override;
    bool gravar(ado::Recordset& rs) override;
    void depois_de_gravar() override;
    vb::Control& primeiro_campo() override;
    std::string pergunta_novo() const override;
    std::string pergunta_exclusao() const override;
    std::string recusa_exclusao() const override;
    Instrucao consulta_uso() const override;
    std::int32_t pesquisar() override;
    void botao(int Index) override;

private:
    struct Preenchimento {
        std::int32_t banco = 0;
        std::string agencia, numero;
    };
    std::optional<Preenchimento> preencher_com_;
};

class FCadContatos : public CadastroRegistro {
public:
    FCadContatos();
    // Grupo: 1 client, 2 supplier, 0 none (the group list then shows its first item).
    static std::int32_t Incluir(std::int16_t Grupo);
    static bool Carregado() { return Slot<FCadContatos>::carregado(); }
    static void Soltar() { Slot<FCadContatos>::soltar(); }
    static FCadContatos* Instancia() { return Slot<FCadContatos>::atual(); }
    static void Mostrar(vb::Form* dono = nullptr);
    void CarregarTbl(std::int32_t n, bool Exibir, vb::Form* dono);
    using CadastroRegistro::CarregarTbl;
    std::int16_t Grupo() const { return grupo_; }
    void AlterarmascaraCPFCNPJ();

protected:
    void soltar_instancia() override { Soltar(); }
    void carregar() override;
    void preencher(ado::Recordset& rs, PassosDeCarga& passo) override;
    bool conferir() override;
    bool gravar(ado::Recordset& rs) override;
    vb::Control& primeiro_campo() override;
    std::string pergunta_novo() const override;
    std::string pergunta_exclusao() const override;
    std::string recusa_exclusao() const override;
    std::int32_t pesquisar() override;

private:
    std::int16_t grupo_ = 0;
};

class FCadUsuarios : public CadastroRegistro {
public:
    FCadUsuarios();
    static bool Carregado() { return Slot<FCadUsuarios>::carregado(); }
    static void Soltar() { Slot<FCadUsuarios>::soltar(); }
    static FCadUsuarios* Instancia() { return Slot<FCadUsuarios>::atual(); }
    static void Mostrar(vb::Form* dono = nullptr);
    void Form_Unload(int& Cancel) override;

protected:
    void soltar_instancia() override { Soltar(); }
    void carregar() override;
    void preencher(ado::Recordset& rs, PassosDeCarga& passo) override;
    bool conferir() override;
    bool gravar(ado::Recordset& rs) override;
    bool enviar(ado::Recordset& rs) override;
    void limpar_marcas() override;
    vb::Control& primeiro_campo() override;
    std::string pergunta_novo() const override;
    std::string pergunta_exclusao() const override;
    std::string recusa_exclusao() const override { return {}; }
    std::int32_t pesquisar() override;
    void excluir_botao() override;
    void ExcluirTbl() override;
};

}  // namespace fintaro

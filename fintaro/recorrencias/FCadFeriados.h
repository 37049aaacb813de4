#pragma once
// "Cadastro - Feriados": the holidays the person adds to the national ones (a state's, a
// city's), on one day every year or in one year only, beside the national holidays of the
// year (read only, with their names). The recurring bills move their due dates off them: after
// a holiday is saved or deleted the main window lists the bills as they now fall, and the
// person is told how many open bills moved (and, on request, which).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/altura.h"

namespace fintaro {

class FCadFeriados : public ComAlteracoes<JanelaCadastro> {
public:
    FCadFeriados();
    static bool Carregado() { return Slot<FCadFeriados>::carregado(); }
    static void Soltar() { Slot<FCadFeriados>::soltar(); }
    static FCadFeriados* Instancia() { return Slot<FCadFeriados>::atual(); }
    // Modeless, from the main window (owned by it).
    static void Mostrar(vb::Form* dono = nullptr);

    void Form_Load() override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);
    void CarregarGrid();
    // The national holidays of the year typed for a one-year holiday, else of this year.
    void CarregarNacionais();
    int AnoDosNacionais() const { return ano_nacionais_; }
    void Grid_DblClick();
    void SalvarTbl();
    bool SalvarAlteracoes() override;
    void ExcluirTbl();
    void LimparCampos();
    pelisk::USFlexGrid& Grid();
    pelisk::USFlexGrid& GridNacionais();

protected:
    void Sair() override { USBtn_Click(3); }

private:
    // The holiday the fields say; nullopt after a balloon on the field that is wrong.
    std::optional<vencimentos::Feriado> conferir();
    // Writes it; true when saved (the form then remembers its fields as saved).
    bool gravar(const vencimentos::Feriado& f);
    // After a holiday is saved or deleted: the main window's list, and what moved.
    void contar_remarcadas(const std::vector<recorrencias::Remarcada>& remarcadas);

    int ano_nacionais_ = 0;
    AlturaAjustavel altura_;
};

// What the register tells after a change of the calendar moved `n` open bills.
std::string TextoRemarcadas(std::size_t n);
// The bills that moved, one line each ("dd/mm/aaaa → dd/mm/aaaa  text  R$ amount"), at most
// 20 lines and then how many more.
std::string ListaRemarcadas(const std::vector<recorrencias::Remarcada>& remarcadas);

}  // namespace fintaro

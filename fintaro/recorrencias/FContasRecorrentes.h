#pragma once
// "Contas recorrentes": every series (kind, contact or destination account, category, amount,
// rule, next due date, end, description), to open its next bill, edit it (from its next due
// date on), make a new one, pause, resume or end it, and skip ("pular") or postpone ("adiar
// para") its next bill or another of its open bills. All by keyboard: the list has the focus,
// Enter opens, the buttons' letters act, Esc leaves. What it does is written at once; the list
// is read again after each action and when the window comes back to the front (a form it
// opened may have changed a series).

#include <cstdint>
#include <vector>

#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/registers/cadastro.h"

namespace fintaro {

class FContasRecorrentes : public JanelaCadastro {
public:
    FContasRecorrentes();
    static bool Carregado() { return Slot<FContasRecorrentes>::carregado(); }
    static void Soltar() { Slot<FContasRecorrentes>::soltar(); }
    static FContasRecorrentes* Instancia() { return Slot<FContasRecorrentes>::atual(); }
    // Modeless, from the main window (owned by it).
    static void Mostrar(vb::Form* dono = nullptr);

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void USBtn_Click(int Index);
    void CarregarGrid();
    pelisk::USFlexGrid& Grid();
    // The series listed, in the grid's order, and the one of the grid's row (none: nullptr).
    const std::vector<recorrencias::SerieListada>& Series() const { return series_; }
    const recorrencias::SerieListada* Selecionada();
    // The chosen series when it has a next due date (Pular and Adiar start from it);
    // otherwise nothing, said to the person when a series is chosen.
    const recorrencias::SerieListada* ComProximo();
    // Selects the row of series `codrec` (after a reload, or from a bill).
    void Selecionar(std::int32_t codrec);

    // The texts of a row's cells.
    static std::vector<std::string> Celulas(const recorrencias::SerieListada& s);

private:
    void abrir();
    void editar();
    void nova();
    void pausar(bool pausar);
    void encerrar();
    // Pular and Adiar act on a due date of the chosen series: its next one, offered, or any
    // other of its open ones the person types (a bill further on). False when cancelled, or
    // after saying the series has no bill on the day typed.
    struct Vencimento {
        std::int32_t codrec = 0;
        int numero = 0;
        recorrencias::Dia data = 0;
    };
    bool escolher_vencimento(const char* acao, Vencimento& v);
    void pular();
    void adiar();
    // Runs one write of the series; its refusals in words the person can act on.
    void escrever(const std::function<void()>& f);

    std::vector<recorrencias::SerieListada> series_;
};

}  // namespace fintaro

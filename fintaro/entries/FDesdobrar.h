#pragma once
// The window "Desdobrar lançamento": the parts of an entry's amount, each of a category, an
// amount and a note, on lines of boxes; what is left to tell shown as the person types; "O
// restante" gives the last part filled what is left. OK takes the parts only when they add up
// to the amount (or there are none: the entry is not split).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fintaro/entries/partes.h"
#include "fintaro/registers/cadastro.h"

namespace fintaro {

class FDesdobrar : public JanelaCadastro {
public:
    static constexpr int Linhas = 6;

    FDesdobrar();
    void preparar(vb::Currency total, std::vector<Parte> partes);
    // The parts chosen (none: not split); nullopt when the window was left without OK.
    const std::optional<std::vector<Parte>>& Resposta() const { return resposta_; }

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

private:
    // The lines as typed: those with a category or an amount, in order. False when an amount
    // box says no amount (with `avisar`, after a balloon on it).
    bool ler(std::vector<Parte>& partes, bool avisar = true);
    void mostrar_restante();

    vb::Currency total_;
    std::vector<Parte> partes_;
    std::optional<std::vector<Parte>> resposta_;
};

// Opens the window modally for an entry of `total` split as `partes`; the answer as
// FDesdobrar::Resposta. Tests answer in its place.
std::optional<std::vector<Parte>> Desdobrar(vb::Currency total, const std::vector<Parte>& partes);
inline std::function<std::optional<std::vector<Parte>>(vb::Currency, const std::vector<Parte>&)> RespostaDesdobrar;

// The window as every road that splits opens it: over `total` split as `partes`, a new split
// (none yet) starting from `categoria` whole where there is one (0: none). A split of more parts
// than the window has lines (written by another program) would be lost unseen there: `quem`
// ("Este lançamento") is told it has too many, and nothing is opened (nullopt).
std::optional<std::vector<Parte>> AbrirDesdobramento(vb::Currency total, std::vector<Parte> partes, std::int32_t categoria,
                                                     const std::string& quem = "Este lançamento");

}  // namespace fintaro

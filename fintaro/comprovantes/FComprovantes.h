#pragma once
// FComprovantes: an entry's receipts (name, kind, size), attached from the file dialog, by
// files dropped on the list or the thumbnail, or pasted from the clipboard's picture, the one chosen shown as a thumbnail (a photo
// drawn by the library's image engine, a PDF by its name), opened with the desktop's viewer
// from a private copy or removed after a question.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/comprovantes/comprovantes.h"
#include "fintaro/registers/cadastro.h"

namespace pelisk {
class USAlphaImage;
class USFlexGrid;
}  // namespace pelisk
namespace vb {
class Label;
}

namespace fintaro {

class FComprovantes final : public JanelaCadastro {
public:
    FComprovantes();

    // Shows entry `lancamento`'s receipts modally.
    static void Mostrar(std::int32_t lancamento);

    void Preparar(std::int32_t lancamento) { lancamento_ = lancamento; }
    const std::vector<comprovantes::Comprovante>& Lista() const { return lista_; }
    // 0 Anexar, 1 Abrir, 2 Remover, 3 Sair, 4 Colar.
    void USBtn_Click(int Index);

    void Form_Load() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

    // Attaches each file (a drop brings several), the settings' limit applying; those refused
    // are said in one box.
    void AnexarArquivos(const std::vector<std::string>& arquivos);
    // Attaches the clipboard's picture (Colar, Ctrl+V, Shift+Insert); why not, in a box.
    void Colar();
    // The box that names the files refused and why (nothing when none was), of `arquivos` given.
    static void AvisarRecusados(const std::vector<comprovantes::Recusado>& recusados, std::size_t arquivos);
    // What the thumbnail's line says now: empty under a photo shown.
    std::string TextoMiniatura() const;
    const pelisk::USAlphaImage* Miniatura() const { return img_; }

private:
    void preencher();
    const comprovantes::Comprovante* escolhido();
    void anexar();
    void abrir();
    void remover();
    void mostrar_miniatura();

    std::int32_t lancamento_ = 0;
    std::vector<comprovantes::Comprovante> lista_;
    pelisk::USFlexGrid* grid_ = nullptr;
    pelisk::USAlphaImage* img_ = nullptr;
    vb::Label* lbl_ = nullptr;
    std::int64_t mostrado_ = 0;  // the receipt the thumbnail is of
};

}  // namespace fintaro

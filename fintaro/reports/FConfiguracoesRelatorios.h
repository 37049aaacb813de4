#pragma once
// FConfiguracoesRelatorios: the report settings: three header lines and a logo kept in
// tbl_configuracoes_relatorios, and the two PDF export options of Config.ini.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/vb/form.h"

namespace pelisk {
class USAlphaImage;
class USCheckBox;
class USTextBoxEx;
}  // namespace pelisk
namespace vb {
class PictureBox;
}

namespace fintaro {

// Fits the image a control holds into the control's own size: divided by 1, 3, 5, 7 … until
// it is smaller than the box in at least one dimension, then, where a side is still past the
// box, brought down to it in proportion.
void RedimencionarImagem(pelisk::USAlphaImage& image);
// The same computation on sizes: the new width and height of a w0 x h0 image in a W x H box.
std::pair<int, int> TamanhoAjustado(int w0, int h0, int W, int H);

// The largest picture file taken for the logo (it is brought down to the box's size anyway).
inline constexpr std::uintmax_t MaiorArquivoDeFoto = std::uintmax_t(64) << 20;
// Loads `arquivo` into `foto`, fitted to the box, both sides; empty when done, else why the
// picture is not taken (in Portuguese), the picture shown before left as it was: a file too
// large or no picture the program reads, or one too large for the server's packet even fitted.
std::string CarregarFoto(pelisk::USAlphaImage& foto, const std::string& arquivo);
// Why a picture of `bytes` cannot be stored (past the server's packet); empty when it can.
std::string FotoGrandeDemais(std::size_t bytes);

// Where the "clique aqui!" link of the PDF hint leads: a setting (no address is built in).
// Empty: the link does nothing.
std::string EnderecoLeitorPdf();

class FConfiguracoesRelatorios : public ComAlteracoes<vb::Form> {
public:
    FConfiguracoesRelatorios();
    ~FConfiguracoesRelatorios() override;

    static void Mostrar(vb::Form* dono = nullptr);
    static FConfiguracoesRelatorios* Instancia();
    bool Carregado() const { return carregado_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

    void CarregarTbl();
    // Salvar: the checks, "Confirma as alterações?", the settings stored, the form closed.
    void SalvarTbl();
    // The settings stored without the confirmation, the form left open.
    bool SalvarAlteracoes() override;
    void USBtn_Click(int Index);
    void picDrag_OLEDragDrop(const std::vector<std::string>& arquivos);
    void lblPdf_Click();
    // The picture chosen (dialog or dropped file) into the logo box, or a box that says why not.
    void EscolherFoto(const std::string& arquivo);

    pelisk::USTextBoxEx* Linha(int n) const { return linhas_[n - 1]; }
    pelisk::USAlphaImage* Foto() const { return txtFoto_; }

private:
    bool carregado_ = false;
    pelisk::USTextBoxEx* linhas_[3] = {};
    pelisk::USAlphaImage* txtFoto_ = nullptr;
    pelisk::USCheckBox* comprimir_ = nullptr;
    pelisk::USCheckBox* otimizar_ = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
    LinhaLida lida_;  // the settings row as the form read it; empty when there was none
    // The three lines filled (a balloon on the first empty one otherwise).
    bool conferir();
    // The write; true when stored (the form then remembers its fields as saved).
    bool gravar();

protected:
    void Sair() override { USBtn_Click(1); }
};

}  // namespace fintaro

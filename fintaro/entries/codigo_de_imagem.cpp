#include "fintaro/entries/codigo_de_imagem.h"

#include <cerrno>
#include <cstring>
#include <span>

#include "fintaro/leitura_imagem/leitura_imagem.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/file_io.h"
#include "platform/system/common_dialogs.h"
#include "platform/vb/form.h"

namespace fintaro {

namespace {
// Larger than any photo a phone takes; a file past it is not read into memory.
constexpr std::uint64_t TamanhoMaximoImagem = 64ull << 20;
}  // namespace

void LerCodigoDeImagem(vb::Form& dono, pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix) {
    win::OPENFILENAME ofn;
    ofn.hwndOwner = dono.hWnd();
    ofn.lpstrFilter = "Imagens e PDFs (PNG, JPEG, PDF)|*.png;*.jpg;*.jpeg;*.pdf|Todos os arquivos|*.*";
    ofn.lpstrTitle = "Ler o código Pix ou do boleto de uma imagem";
    ofn.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    if (!win::GetOpenFileName(&ofn)) return;
    const std::string caminho = ofn.lpstrFile;
    const std::optional<std::string> bytes = vb::read_file_bytes(caminho, TamanhoMaximoImagem);
    if (!bytes) {
        MsgBoxEx("<b>Atenção</b>: Não foi possível ler o arquivo <b>" + caminho + "</b>: " +
                     (errno == EFBIG ? std::string("ele é grande demais para ser uma imagem") : std::strerror(errno)) + ".",
                 vb::vbExclamation);
        return;
    }
    const auto l = leitura_imagem::ler_codigo_do_arquivo(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()));
    if (!l.codigo) {
        MsgBoxEx("<b>Atenção</b>: " + l.erro, vb::vbExclamation);
        return;
    }
    pelisk::USTextBoxEx* caixa = l.codigo->tipo == leitura_imagem::TipoCodigo::Pix ? &pix : linha;
    if (!caixa) {
        MsgBoxEx("<b>Atenção</b>: A imagem tem o código de barras de um boleto, e este formulário não lança boletos.",
                 vb::vbExclamation);
        return;
    }
    // As if pasted: the box reads it, and what is wrong in it is said on the box.
    DefinirFoco(*caixa);
    caixa->Text(l.codigo->texto);
}

}  // namespace fintaro

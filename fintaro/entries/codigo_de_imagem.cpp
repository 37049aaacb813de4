/*
 * Takes a payment code out of a picture and types it into the form's box for that kind of code.
 * The picture comes from a file chosen in a dialog or from the clipboard, and both ways end in
 * usar_imagem, which reads the code and picks the box. A failure on the way is told in a message
 * box and leaves the boxes' text alone. The two Ligar functions tie this to the button and the
 * paste keys, their connections going into the caller's vector.
 */
#include "fintaro/entries/codigo_de_imagem.h"

#include <cerrno>
#include <cstring>
#include <span>

#include "fintaro/comprovantes/comprovantes.h"
#include "fintaro/comprovantes/imagem_colada.h"
#include "fintaro/leitura_imagem/leitura_imagem.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/file_io.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/clipboard.h"
#include "platform/vb/form.h"

namespace fintaro {

namespace {
// Larger than any photo a phone takes; a file past it is not read into memory.
constexpr std::uint64_t TamanhoMaximoImagem = 64ull << 20;

// The code found goes into its box as if pasted there: the box reads it, and what is wrong in it
// is said on the box.
void usar_imagem(std::span<const std::uint8_t> bytes, pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix) {
    const auto l = leitura_imagem::ler_codigo_do_arquivo(bytes);
    if (!l.codigo) {
        MsgBoxEx("<b>Atenção</b>: " + l.erro, vb::vbExclamation);
        return;
    }
    // Only a bar code can end with no box here: the Pix box is a reference and is there on every
    // form.
    pelisk::USTextBoxEx* caixa = l.codigo->tipo == leitura_imagem::TipoCodigo::Pix ? &pix : linha;
    if (!caixa) {
        MsgBoxEx("<b>Atenção</b>: A imagem tem o código de barras de um boleto, e este formulário não lança boletos.",
                 vb::vbExclamation);
        return;
    }
    DefinirFoco(*caixa);
    caixa->Text(l.codigo->texto);
}

// The span owns nothing: the string must live until the reading is over, as the callers' local
// ones do.
std::span<const std::uint8_t> como_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

void LerCodigoDeImagem(vb::Form& dono, pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix) {
    win::OPENFILENAME ofn;
    ofn.hwndOwner = dono.hWnd();
    ofn.lpstrFilter = "Imagens e PDFs (PNG, JPEG, PDF)|*.png;*.jpg;*.jpeg;*.pdf|Todos os arquivos|*.*";
    ofn.lpstrTitle = "Ler o código Pix ou do boleto de uma imagem";
    ofn.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    // A dialog closed without a choice ends here with no message.
    if (!win::GetOpenFileName(&ofn)) return;
    const std::string caminho = ofn.lpstrFile;
    const std::optional<std::string> bytes = vb::read_file_bytes(caminho, TamanhoMaximoImagem);
    // With no bytes, errno holds the reason: EFBIG gets wording of its own, other values the
    // system's.
    if (!bytes) {
        MsgBoxEx("<b>Atenção</b>: Não foi possível ler o arquivo <b>" + caminho + "</b>: " +
                     (errno == EFBIG ? std::string("ele é grande demais para ser uma imagem") : std::strerror(errno)) + ".",
                 vb::vbExclamation);
        return;
    }
    usar_imagem(como_bytes(*bytes), linha, pix);
}

void LerCodigoDaAreaDeTransferencia(pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix) {
    // A pasted picture is held to the limit configured for receipts, not to TamanhoMaximoImagem.
    const comprovantes::ImagemColada imagem = comprovantes::ler_imagem_colada(comprovantes::LimiteConfigurado());
    if (!imagem.bytes) {
        MsgBoxEx("<b>Atenção</b>: " + imagem.erro, vb::vbExclamation);
        return;
    }
    usar_imagem(como_bytes(*imagem.bytes), linha, pix);
}

void LigarColarImagem(pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix, std::vector<com::ScopedConnection>& conexoes) {
    for (pelisk::USTextBoxEx* caixa : {linha, &pix}) {
        if (!caixa) continue;
        // Each handler knows both boxes, so a bar code pasted in the Pix box still goes to the
        // boleto's line. The boxes must outlive the connections.
        conexoes.emplace_back(caixa->KeyDown.connect([linha, &pix](std::int16_t& KeyCode, std::int16_t& Shift) {
            // Shift is compared whole: 2 is Ctrl alone and 1 Shift alone, so Ctrl+Shift+V (3) is
            // left to the box.
            const bool colar = (KeyCode == 'V' && Shift == 2) || (KeyCode == win::VK_INSERT && Shift == 1);
            if (!colar || win::IsClipboardFormatAvailable(win::CF_UNICODETEXT)) return;
            // The box's own paste has nothing to take: the key is the picture's.
            KeyCode = 0;
            LerCodigoDaAreaDeTransferencia(linha, pix);
        }));
    }
}

void LigarLeituraDeImagem(vb::Form& dono, const std::string& rotina, pelisk::USButton& botao, pelisk::USTextBoxEx* linha,
                          pelisk::USTextBoxEx& pix, std::vector<com::ScopedConnection>& conexoes) {
    // `rotina` is copied because the click comes after this call has returned; the form and the
    // boxes are only referred to.
    conexoes.emplace_back(botao.Click.connect([&dono, rotina, linha, &pix] {
        Rotina(rotina, "btnImagemCodigo_Click", [&] { LerCodigoDeImagem(dono, linha, pix); });
    }));
    LigarColarImagem(linha, pix, conexoes);
}

}  // namespace fintaro

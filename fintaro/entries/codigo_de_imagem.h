#pragma once
// "Imagem..." beside an expense form's Pix box (the single, instalment and recurring ones): a picture chosen in a file dialog (PNG or JPEG:
// a screenshot, a photo, a scanned page; or a PDF, its first pages drawn) is searched for a Pix QR code or a boleto's bar code
// (fintaro/leitura_imagem), and the code found goes into its box as if pasted there, so it
// meets the same checks and questions. No code, or several, or a file that is no picture is
// said in a message box. The clipboard's picture goes the same road: pasted (Ctrl+V,
// Shift+Insert) into the Pix box or the boleto's line while the clipboard holds no text.

#include <string>
#include <vector>

#include "platform/com/event.h"

namespace pelisk {
class USButton;
class USTextBoxEx;
}
namespace vb {
class Form;
}

namespace fintaro {

// `linha` null: the form has no boleto's line (a bar code found is then said to be out of place).
void LerCodigoDeImagem(vb::Form& dono, pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix);
void LerCodigoDaAreaDeTransferencia(pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix);
// The paste keys in the Pix box and the line's box read the clipboard's picture when the
// clipboard holds no text (a text pastes as ever).
void LigarColarImagem(pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix, std::vector<com::ScopedConnection>& conexoes);
// Both roads on a form: `botao` ("Imagem...") opens the file dialog, its faults reported under
// the form's name `rotina`, and the paste keys read the clipboard's picture.
void LigarLeituraDeImagem(vb::Form& dono, const std::string& rotina, pelisk::USButton& botao, pelisk::USTextBoxEx* linha,
                          pelisk::USTextBoxEx& pix, std::vector<com::ScopedConnection>& conexoes);

}  // namespace fintaro

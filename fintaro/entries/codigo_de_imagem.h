#pragma once
// "Imagem..." beside the expense form's Pix box: a picture chosen in a file dialog (PNG or JPEG:
// a screenshot, a photo, a scanned page; or a PDF, its first pages drawn) is searched for a Pix QR code or a boleto's bar code
// (fintaro/leitura_imagem), and the code found goes into its box as if pasted there, so it
// meets the same checks and questions. No code, or several, or a file that is no picture is
// said in a message box.

namespace pelisk {
class USTextBoxEx;
}
namespace vb {
class Form;
}

namespace fintaro {

// `linha` null: the form has no boleto's line (a bar code found is then said to be out of place).
void LerCodigoDeImagem(vb::Form& dono, pelisk::USTextBoxEx* linha, pelisk::USTextBoxEx& pix);

}  // namespace fintaro

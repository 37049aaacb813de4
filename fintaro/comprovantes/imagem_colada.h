#pragma once
// The picture on the desktop's clipboard (a screenshot copied with PrtSc, an image copied in a
// browser), made fit for a receipt or for the code reader: read by the library's image engine
// first, so a damaged picture is refused here with a clear sentence and never reaches the
// books; a PNG or JPEG kept as it came, any other kind the engine reads (a BMP) made a PNG.

#include <cstdint>
#include <optional>
#include <string>

namespace display {
struct ClipboardImage;
}

namespace fintaro::comprovantes {

struct ImagemColada {
    std::optional<std::string> bytes;  // a PNG or JPEG
    std::string extensao;              // ".png" or ".jpg"
    std::string erro;                  // Portuguese, a whole sentence, when bytes is empty
};

// How long the program that copied the picture gets to hand it over.
inline constexpr int EsperaDaAreaDeTransferencia = 5000;

// The clipboard's picture, of at most `limite` bytes.
ImagemColada ler_imagem_colada(std::uint64_t limite);
// What ler_imagem_colada makes of what the clipboard handed over.
ImagemColada imagem_para_uso(const display::ClipboardImage& recebida, std::uint64_t limite);

// The name a pasted picture is kept under: "Imagem colada" with the date and time and the
// kind's extension.
std::string nome_da_imagem_colada(const std::string& extensao);

}  // namespace fintaro::comprovantes

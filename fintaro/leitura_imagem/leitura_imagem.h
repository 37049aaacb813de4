#pragma once
// A payment code read from a picture: a screenshot of a bank's app, a photo or a scanned page
// (or a PDF's first pages, drawn by paginas_pdf.h) holding a Pix QR code or a boleto's bar code (Interleaved 2 of 5, 44 digits). The picture is
// searched by zbar; exactly one code must be in it. What it holds is not judged here: the
// caller hands it to the same checks as a code typed (pix::ler_pix, vencimentos::ler_boleto),
// which name what is wrong in it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace fintaro::leitura_imagem {

// One byte a pixel (0 black, 255 white), rows from the top, no padding.
struct ImagemCinza {
    int largura = 0, altura = 0;
    std::vector<std::uint8_t> pixels;
};

enum class TipoCodigo : int { Pix = 0, Boleto = 1 };

struct CodigoDaImagem {
    TipoCodigo tipo = TipoCodigo::Pix;
    std::string texto;  // the QR code's text, or the bar code's 44 digits
};

struct LeituraImagem {
    std::optional<CodigoDaImagem> codigo;
    std::string erro;  // Portuguese, a whole sentence, when codigo is empty
};

// The largest picture read (a photo of a phone's camera is about 12 million pixels).
inline constexpr std::int64_t MaximoPixels = 50'000'000;

// A PNG or JPEG file's bytes in grey; nullopt with `erro` said for anything else, a damaged
// file, or a picture past MaximoPixels.
std::optional<ImagemCinza> decodificar(std::span<const std::uint8_t> arquivo, std::string& erro);

// The one Pix QR code or boleto bar code of the picture; none, or more than one, said so.
LeituraImagem ler_codigo(const ImagemCinza& imagem);

// decodificar, then ler_codigo; a PDF's first pages through ler_codigo_do_pdf (paginas_pdf.h).
LeituraImagem ler_codigo_do_arquivo(std::span<const std::uint8_t> arquivo);

}  // namespace fintaro::leitura_imagem

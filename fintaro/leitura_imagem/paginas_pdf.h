#pragma once
// The first pages of a PDF (a boleto or a nota fiscal sent as a file) drawn in grey by
// poppler, for the same search of codes as a picture. Pure code, no window.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fintaro/leitura_imagem/leitura_imagem.h"

namespace fintaro::leitura_imagem {

// The pages looked at: a boleto's code is on its first page, a nota's payment slip at most a
// page or two further.
inline constexpr int PaginasPdf = 3;
// Dots an inch the pages are drawn at: a QR code printed a few centimetres wide gets modules of
// several pixels.
inline constexpr double ResolucaoPdf = 200.0;

bool e_pdf(std::span<const std::uint8_t> arquivo);

// Up to `paginas` first pages, each at ResolucaoPdf (less for a page that would pass
// MaximoPixels); nullopt with `erro` said for a damaged file, one protected by a password, or
// one of no pages.
std::optional<std::vector<ImagemCinza>> paginas_do_pdf(std::span<const std::uint8_t> arquivo, std::string& erro,
                                                       int paginas = PaginasPdf);

// The one code of the first pages: the first page that holds exactly one gives it; pages of
// none, or of several, said so.
LeituraImagem ler_codigo_do_pdf(std::span<const std::uint8_t> arquivo);

}  // namespace fintaro::leitura_imagem

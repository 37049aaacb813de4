#pragma once
// Pictures of payment codes drawn in the tests: a QR code (libqrencode), a boleto's bar code
// (Interleaved 2 of 5, bar by bar), a quarter turn, noise, and the picture as a PNG file or on
// the pages of a PDF.

#include <cstdint>
#include <string>
#include <vector>

#include "fintaro/leitura_imagem/leitura_imagem.h"

namespace fintaro::leitura_imagem::testing {

ImagemCinza branca(int largura, int altura);
void retangulo(ImagemCinza& im, int x, int y, int largura, int altura);
// The QR code of `texto`, `modulo` pixels a module, its corner at (x, y).
void desenhar_qr(ImagemCinza& im, const std::string& texto, int modulo, int x, int y);
// Wide bars three times the narrow ones, as boletos print them.
void desenhar_itf(ImagemCinza& im, const std::string& digitos, int estreita, int x, int y, int altura);
ImagemCinza girada(const ImagemCinza& im);  // a quarter turn clockwise
// `porcento` of the pixels moved by up to 80 levels either way.
void ruido(ImagemCinza& im, int porcento, unsigned semente);
std::vector<std::uint8_t> como_png(const ImagemCinza& im);
// A PDF (cairo) of a page for each picture, an A4 page with the picture at its top left at
// 200 dots an inch; an empty picture gives a blank page.
std::vector<std::uint8_t> como_pdf(const std::vector<ImagemCinza>& paginas);

}  // namespace fintaro::leitura_imagem::testing

/*
 * Draws grey test images in memory, with QR and interleaved 2 of 5 barcodes on them, and turns
 * them into PNG or PDF bytes. The drawing functions change the image they are given and paint
 * black through one clipped rectangle routine, so a code partly outside the image is cut off
 * rather than written out of bounds. Rotation returns a new image, and noise is added in place.
 * The encoders only read the pixels, one byte each, row after row with no padding, and throw
 * std::runtime_error when their library reports failure.
 */
#include "fintaro/leitura_imagem/desenho_testing.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <png.h>
#include <qrencode.h>

#include <algorithm>
#include <random>
#include <stdexcept>

namespace fintaro::leitura_imagem::testing {

ImagemCinza branca(int w, int h) { return ImagemCinza{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 255)}; }

void retangulo(ImagemCinza& im, int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (i >= 0 && j >= 0 && i < im.largura && j < im.altura) im.pixels[static_cast<std::size_t>(j) * im.largura + i] = 0;
}

// Version 0 lets the library pick the smallest symbol that fits the text. No quiet zone is drawn:
// x and y are the corner of the first module, so the caller leaves the white margin.
void desenhar_qr(ImagemCinza& im, const std::string& texto, int modulo, int x, int y) {
    QRcode* q = QRcode_encodeString8bit(texto.c_str(), 0, QR_ECLEVEL_M);
    if (!q) throw std::runtime_error("qrencode");
    // Only the lowest bit of each module byte tells dark from light; the others carry the
    // library's own flags.
    for (int j = 0; j < q->width; ++j)
        for (int i = 0; i < q->width; ++i)
            if (q->data[j * q->width + i] & 1) retangulo(im, x + i * modulo, y + j * modulo, modulo, modulo);
    QRcode_free(q);
}

// Takes digits only, since each character indexes the table, and in pairs: an odd last digit is
// not drawn.
void desenhar_itf(ImagemCinza& im, const std::string& digitos, int estreita, int x, int y, int altura) {
    static const char* padrao[] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    std::string larguras = "nnnn";
    for (std::size_t i = 0; i + 1 < digitos.size(); i += 2)
        for (int k = 0; k < 5; ++k) {
            // The first digit of a pair gives the bars and the second the spaces between them:
            // "12" becomes wnnwnnnnww.
            larguras += padrao[digitos[i] - '0'][k];
            larguras += padrao[digitos[i + 1] - '0'][k];
        }
    larguras += "wnn";
    bool barra = true;
    for (char c : larguras) {
        const int w = c == 'w' ? 3 * estreita : estreita;
        if (barra) retangulo(im, x, y, w, altura);
        x += w;
        barra = !barra;
    }
}

// A quarter turn clockwise: in an image 3 wide and 2 high, the pixel at (0, 0) lands at column 1,
// row 0.
ImagemCinza girada(const ImagemCinza& im) {
    ImagemCinza g{im.altura, im.largura, std::vector<std::uint8_t>(im.pixels.size())};
    for (int y = 0; y < im.altura; ++y)
        for (int x = 0; x < im.largura; ++x)
            g.pixels[static_cast<std::size_t>(x) * g.largura + (im.altura - 1 - y)] = im.pixels[static_cast<std::size_t>(y) * im.largura + x];
    return g;
}

void ruido(ImagemCinza& im, int porcento, unsigned semente) {
    std::mt19937 g(semente);
    for (auto& p : im.pixels) {
        // Plain remainders of mt19937 make a seed give the same noise everywhere. The shift runs
        // from -80 to 80; on white, only the negative ones show.
        const int n = static_cast<int>(g() % 100) < porcento ? static_cast<int>(g() % 161) - 80 : 0;
        p = static_cast<std::uint8_t>(std::clamp(p + n, 0, 255));
    }
}

std::vector<std::uint8_t> como_png(const ImagemCinza& im) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(im.largura);
    img.height = static_cast<png_uint_32>(im.altura);
    img.format = PNG_FORMAT_GRAY;
    png_alloc_size_t n = 0;
    // A first pass only measures the PNG, so that the buffer can be sized before the second writes
    // it.
    if (!png_image_write_get_memory_size(img, n, 0, im.pixels.data(), 0, nullptr)) throw std::runtime_error("png");
    std::vector<std::uint8_t> out(n);
    if (!png_image_write_to_memory(&img, out.data(), &n, 0, im.pixels.data(), 0, nullptr)) throw std::runtime_error("png");
    out.resize(n);
    return out;
}

std::vector<std::uint8_t> como_pdf(const std::vector<ImagemCinza>& paginas) {
    std::vector<std::uint8_t> out;
    const auto escrever = [](void* destino, const unsigned char* dados, unsigned int n) {
        auto* v = static_cast<std::vector<std::uint8_t>*>(destino);
        v->insert(v->end(), dados, dados + n);
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(escrever, &out, 595, 842);
    cairo_t* cr = cairo_create(pdf);
    for (const ImagemCinza& im : paginas) {
        // An image without pixels still gets its page, left blank, so pages and images keep the
        // same count.
        if (im.largura > 0 && im.altura > 0) {
            cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_RGB24, im.largura, im.altura);
            cairo_surface_flush(img);
            unsigned char* d = cairo_image_surface_get_data(img);
            const int passo = cairo_image_surface_get_stride(img);
            for (int y = 0; y < im.altura; ++y)
                for (int x = 0; x < im.largura; ++x) {
                    const std::uint32_t g = im.pixels[static_cast<std::size_t>(y) * im.largura + x];
                    reinterpret_cast<std::uint32_t*>(d + static_cast<std::size_t>(y) * passo)[x] = (g << 16) | (g << 8) | g;
                }
            cairo_surface_mark_dirty(img);
            cairo_save(cr);
            // PDF units are 1/72 inch, so pixels are laid at 200 per inch: 1654 of them span about
            // 595 points, the page's width.
            cairo_scale(cr, 72.0 / 200.0, 72.0 / 200.0);
            cairo_set_source_surface(cr, img, 0, 0);
            // Each pixel a sharp square, as a printed code is.
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
            cairo_surface_destroy(img);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes the rest of the PDF into out, so it comes before the status check and the
    // return.
    cairo_surface_finish(pdf);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("pdf");
    cairo_surface_destroy(pdf);
    return out;
}

}  // namespace fintaro::leitura_imagem::testing

/*
 * Finds the one payment code in a file's bytes. The leading bytes pick the road: a PDF goes to
 * ler_codigo_do_pdf, a PNG to libpng and a JPEG to gdiplus, the last two ending as the same
 * unpadded grey picture. ler_codigo then has zbar search that picture, and a smoothed copy of it
 * when the first look finds nothing. A failure travels up as a sentence in `erro` beside an empty
 * optional.
 */
#include "fintaro/leitura_imagem/leitura_imagem.h"

#include <png.h>
#include <zbar.h>

#include <algorithm>
#include <memory>

#include "fintaro/leitura_imagem/paginas_pdf.h"
#include "platform/gdiplus/gdiplus.h"

namespace fintaro::leitura_imagem {

namespace {

bool png(std::span<const std::uint8_t> a) {
    static constexpr std::uint8_t assinatura[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return a.size() >= 8 && std::equal(std::begin(assinatura), std::end(assinatura), a.begin());
}
bool jpeg(std::span<const std::uint8_t> a) { return a.size() >= 3 && a[0] == 0xFF && a[1] == 0xD8 && a[2] == 0xFF; }

const char* const Grande = "A imagem é grande demais para ser lida (mais de 50 milhões de pontos).";

std::optional<ImagemCinza> de_png(std::span<const std::uint8_t> a, std::string& erro) {
    png_image img{};
    img.version = PNG_IMAGE_VERSION;
    // Reads the header alone, so the size can be judged before memory is taken for the pixels.
    if (!png_image_begin_read_from_memory(&img, a.data(), a.size())) {
        erro = "O arquivo PNG está danificado.";
        return std::nullopt;
    }
    // Multiplied in 64 bits: 65536 x 65536 would wrap to 0 in 32 and pass. A picture of exactly
    // 50,000,000 pixels is still read. The read begun above holds memory of libpng's, hence the
    // free on this way out.
    if (static_cast<std::int64_t>(img.width) * img.height > MaximoPixels) {
        png_image_free(&img);
        erro = Grande;
        return std::nullopt;
    }
    // A transparent screenshot's background is read as white, as a viewer shows it.
    img.format = PNG_FORMAT_GRAY;
    ImagemCinza out;
    out.largura = static_cast<int>(img.width);
    out.altura = static_cast<int>(img.height);
    // PNG_IMAGE_SIZE depends on img.format, so the format must be set before it; in 8-bit grey it
    // comes to width times height.
    out.pixels.resize(PNG_IMAGE_SIZE(img));
    const png_color branco{255, 255, 255};
    // The row stride of 0 asks for rows with no gap between them, the layout ImagemCinza promises.
    if (!png_image_finish_read(&img, &branco, out.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        erro = "O arquivo PNG está danificado.";
        return std::nullopt;
    }
    return out;
}

std::optional<ImagemCinza> de_jpeg(std::span<const std::uint8_t> a, std::string& erro) {
    gdiplus::ULONG_PTR sessao = 0;
    gdiplus::GdiplusStartupInput entrada;
    if (gdiplus::GdiplusStartup(&sessao, &entrada, nullptr) != gdiplus::Status::Ok) {
        erro = "Não foi possível ler arquivos JPEG.";
        return std::nullopt;
    }
    // From here on there is one way out, at the end: the image must be disposed of before the
    // session it belongs to is shut down.
    std::optional<ImagemCinza> out;
    gdiplus::GpImage* img = nullptr;
    std::uint32_t w = 0, h = 0;
    if (gdiplus::GdipLoadImageFromMemory(a, &img) != gdiplus::Status::Ok || !img) {
        erro = "O arquivo JPEG está danificado.";
    } else if (gdiplus::GdipGetImageWidth(img, &w), gdiplus::GdipGetImageHeight(img, &h),
               static_cast<std::int64_t>(w) * h > MaximoPixels) {
        erro = Grande;
    } else {
        ImagemCinza c;
        c.largura = static_cast<int>(w);
        c.altura = static_cast<int>(h);
        c.pixels.resize(static_cast<std::size_t>(w) * h);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                std::uint32_t bgra = 0;
                gdiplus::GdipBitmapGetPixel(img, static_cast<int>(x), static_cast<int>(y), &bgra);
                // Blue is in the lowest byte. The weights add up to 1000, so white stays 255 and
                // the result fits a byte: 0xFF204060 has r 32, g 64, b 96, which gives 58080 /
                // 1000 = 58.
                const std::uint32_t b = bgra & 0xFF, g = (bgra >> 8) & 0xFF, r = (bgra >> 16) & 0xFF;
                c.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
            }
        out = std::move(c);
    }
    if (img) gdiplus::GdipDisposeImage(img);
    gdiplus::GdiplusShutdown(sessao);
    return out;
}

}  // namespace

std::optional<ImagemCinza> decodificar(std::span<const std::uint8_t> arquivo, std::string& erro) {
    if (png(arquivo)) return de_png(arquivo, erro);
    if (jpeg(arquivo)) return de_jpeg(arquivo, erro);
    erro = "O arquivo não é uma imagem PNG nem JPEG, nem um PDF.";
    return std::nullopt;
}

namespace {

// Each pixel the middle of its 3x3 neighbourhood: specks of a scan or a photo's grain gone, bars
// and modules kept whole.
ImagemCinza mediana(const ImagemCinza& im) {
    // Starts as a copy, so the outermost pixels, which lack a full neighbourhood, keep their
    // values, and a picture under 3 pixels either way comes back unchanged. Reading from `im`
    // keeps pixels already smoothed out of the next ones.
    ImagemCinza out = im;
    const int w = im.largura, h = im.altura;
    std::uint8_t v[9];
    for (int y = 1; y + 1 < h; ++y)
        for (int x = 1; x + 1 < w; ++x) {
            int n = 0;
            for (int j = -1; j <= 1; ++j)
                for (int i = -1; i <= 1; ++i) v[n++] = im.pixels[static_cast<std::size_t>(y + j) * w + (x + i)];
            // Puts the fifth smallest of the nine at v[4]: one black speck among eight white
            // pixels gives 255 and is gone.
            std::nth_element(v, v + 4, v + 9);
            out.pixels[static_cast<std::size_t>(y) * w + x] = v[4];
        }
    return out;
}

// The codes zbar finds in the picture, each once; false when it could not look.
bool procurar(const ImagemCinza& imagem, std::vector<CodigoDaImagem>& achados) {
    std::unique_ptr<zbar::zbar_image_scanner_t, void (*)(zbar::zbar_image_scanner_t*)> scanner(
        zbar::zbar_image_scanner_create(), zbar::zbar_image_scanner_destroy);
    // Only the two kinds a payment is made of; a boleto's bar code is 44 digits, and a shorter
    // read of it (a part of the bars) is no boleto.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    // ZBAR_NONE above switched every kind off, so the kinds wanted must be switched on after it.
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_I25, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_I25, zbar::ZBAR_CFG_MIN_LEN, 44);
    zbar::zbar_image_scanner_set_config(scanner.get(), zbar::ZBAR_I25, zbar::ZBAR_CFG_MAX_LEN, 44);
    std::unique_ptr<zbar::zbar_image_t, void (*)(zbar::zbar_image_t*)> img(zbar::zbar_image_create(),
                                                                         zbar::zbar_image_destroy);
    // Y800 is one grey byte a pixel, as ImagemCinza holds them.
    zbar::zbar_image_set_format(img.get(), zbar_fourcc('Y', '8', '0', '0'));
    zbar::zbar_image_set_size(img.get(), static_cast<unsigned>(imagem.largura), static_cast<unsigned>(imagem.altura));
    // zbar reads the caller's pixels in place; no cleanup of its own.
    zbar::zbar_image_set_data(img.get(), imagem.pixels.data(), imagem.pixels.size(), nullptr);
    if (zbar::zbar_scan_image(scanner.get(), img.get()) < 0) return false;
    for (const zbar::zbar_symbol_t* s = zbar::zbar_image_first_symbol(img.get()); s; s = zbar::zbar_symbol_next(s)) {
        CodigoDaImagem c;
        c.tipo = zbar::zbar_symbol_get_type(s) == zbar::ZBAR_QRCODE ? TipoCodigo::Pix : TipoCodigo::Boleto;
        // Taken by its length, so a zero byte inside a QR code's text does not cut it.
        c.texto.assign(zbar::zbar_symbol_get_data(s), zbar::zbar_symbol_get_data_length(s));
        // The same code found twice (a picture of the screen with its own reflection) is one.
        if (std::none_of(achados.begin(), achados.end(),
                         [&](const CodigoDaImagem& a) { return a.tipo == c.tipo && a.texto == c.texto; }))
            achados.push_back(std::move(c));
    }
    return true;
}

}  // namespace

LeituraImagem ler_codigo(const ImagemCinza& imagem) {
    LeituraImagem l;
    // zbar is handed the sizes and the pixels separately, so they must agree: 10 x 10 with no
    // pixels is refused here, before the search.
    if (imagem.largura <= 0 || imagem.altura <= 0 ||
        imagem.pixels.size() != static_cast<std::size_t>(imagem.largura) * static_cast<std::size_t>(imagem.altura)) {
        l.erro = "A imagem está vazia.";
        return l;
    }
    // Both looks fill this list, but the second runs only when the first left it empty, so the
    // codes counted below come from a single look.
    std::vector<CodigoDaImagem> achados;
    // A speckled picture is looked at again with its specks smoothed away.
    if (!procurar(imagem, achados) || (achados.empty() && !procurar(mediana(imagem), achados))) {
        l.erro = "Não foi possível procurar códigos na imagem.";
        return l;
    }
    if (achados.empty()) {
        l.erro = "Nenhum QR code de Pix nem código de barras de boleto foi encontrado na imagem.";
    } else if (achados.size() > 1) {
        // ler_codigo_do_pdf recognises this case by the text " códigos;": a change of wording here
        // must be made there too.
        l.erro = "A imagem tem " + std::to_string(achados.size()) +
                 " códigos; recorte-a para que mostre só o que será lançado.";
    } else {
        l.codigo = std::move(achados.front());
    }
    return l;
}

LeituraImagem ler_codigo_do_arquivo(std::span<const std::uint8_t> arquivo) {
    // Asked first, since decodificar refuses a PDF.
    if (e_pdf(arquivo)) return ler_codigo_do_pdf(arquivo);
    LeituraImagem l;
    auto imagem = decodificar(arquivo, l.erro);
    if (!imagem) return l;
    return ler_codigo(*imagem);
}

}  // namespace fintaro::leitura_imagem

// Payment codes read from pictures drawn here: Pix QR codes (made by libqrencode from codes
// built by the layout's rules) and boleto bar codes (Interleaved 2 of 5, drawn bar by bar) at
// several sizes, turned, with noise, in PNG and JPEG files; a picture with none, with two, a
// file that is no picture, all said so. What is read goes on to the typed code's checks.
#include <gtest/gtest.h>
#include <png.h>
#include <qrencode.h>

#include <cstdio>
#include <random>

#include "fintaro/leitura_imagem/leitura_imagem.h"
#include "fintaro/pix/brcode.h"
#include "fintaro/pix/pix_testing.h"
#include "fintaro/vencimentos/boleto.h"
#include "platform/gdiplus/gdiplus.h"

namespace fintaro::leitura_imagem {
namespace {

std::string pix_estatico() {
    return fintaro::testing::PixEstatico("fulano@example.com", "FULANO DE TAL", "42.50", "PEDIDO42");
}

constexpr const char* Barras = "00191166700001234560000002222333344445555660";

ImagemCinza branca(int w, int h) { return ImagemCinza{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 255)}; }

void retangulo(ImagemCinza& im, int x, int y, int w, int h) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (i >= 0 && j >= 0 && i < im.largura && j < im.altura) im.pixels[static_cast<std::size_t>(j) * im.largura + i] = 0;
}

// The QR code of `texto`, `modulo` pixels a module, at (x, y).
void desenhar_qr(ImagemCinza& im, const std::string& texto, int modulo, int x, int y) {
    QRcode* q = QRcode_encodeString8bit(texto.c_str(), 0, QR_ECLEVEL_M);
    ASSERT_TRUE(q);
    for (int j = 0; j < q->width; ++j)
        for (int i = 0; i < q->width; ++i)
            if (q->data[j * q->width + i] & 1) retangulo(im, x + i * modulo, y + j * modulo, modulo, modulo);
    QRcode_free(q);
}

// Interleaved 2 of 5: start, pairs of digits (the first's widths in the bars, the second's in
// the spaces), stop; wide three times narrow, as boletos print it.
void desenhar_itf(ImagemCinza& im, const std::string& digitos, int estreita, int x, int y, int altura) {
    static const char* padrao[] = {"nnwwn", "wnnnw", "nwnnw", "wwnnn", "nnwnw", "wnwnn", "nwwnn", "nnnww", "wnnwn", "nwnwn"};
    std::string larguras = "nnnn";
    for (std::size_t i = 0; i + 1 < digitos.size(); i += 2)
        for (int k = 0; k < 5; ++k) {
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

ImagemCinza girada(const ImagemCinza& im) {  // a quarter turn clockwise
    ImagemCinza g{im.altura, im.largura, std::vector<std::uint8_t>(im.pixels.size())};
    for (int y = 0; y < im.altura; ++y)
        for (int x = 0; x < im.largura; ++x)
            g.pixels[static_cast<std::size_t>(x) * g.largura + (im.altura - 1 - y)] = im.pixels[static_cast<std::size_t>(y) * im.largura + x];
    return g;
}

void ruido(ImagemCinza& im, int porcento, unsigned semente) {
    std::mt19937 g(semente);
    for (auto& p : im.pixels) {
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
    EXPECT_TRUE(png_image_write_get_memory_size(img, n, 0, im.pixels.data(), 0, nullptr));
    std::vector<std::uint8_t> out(n);
    EXPECT_TRUE(png_image_write_to_memory(&img, out.data(), &n, 0, im.pixels.data(), 0, nullptr));
    out.resize(n);
    return out;
}

std::vector<std::uint8_t> como_jpeg(const ImagemCinza& im) {
    gdiplus::ULONG_PTR sessao = 0;
    gdiplus::GdiplusStartupInput entrada;
    EXPECT_EQ(gdiplus::GdiplusStartup(&sessao, &entrada, nullptr), gdiplus::Status::Ok);
    std::vector<std::uint8_t> bgra(im.pixels.size() * 4);
    for (std::size_t i = 0; i < im.pixels.size(); ++i) {
        bgra[i * 4] = bgra[i * 4 + 1] = bgra[i * 4 + 2] = im.pixels[i];
        bgra[i * 4 + 3] = 255;
    }
    gdiplus::GpBitmap* b = nullptr;
    EXPECT_EQ(gdiplus::GdipCreateBitmapFromScan0(im.largura, im.altura, im.largura * 4, gdiplus::PixelFormat32bppPARGB,
                                                 bgra.data(), &b),
              gdiplus::Status::Ok);
    std::vector<std::uint8_t> out;
    EXPECT_EQ(gdiplus::GdipSaveImageToMemory(b, out, &gdiplus::kJpegEncoder, nullptr), gdiplus::Status::Ok);
    gdiplus::GdipDisposeImage(b);
    gdiplus::GdiplusShutdown(sessao);
    return out;
}

TEST(LeituraImagem, PixQrCodesAndBoletoBarCodesAreReadAtSeveralSizesTurnedAndWithNoise) {
    struct Caso {
        const char* oque;
        ImagemCinza imagem;
        TipoCodigo tipo;
    };
    std::vector<Caso> casos;
    for (int modulo : {2, 4, 9}) {
        ImagemCinza im = branca(120 * modulo, 100 * modulo);
        desenhar_qr(im, pix_estatico(), modulo, 10 * modulo, 10 * modulo);
        casos.push_back({"QR", im, TipoCodigo::Pix});
        casos.push_back({"QR turned", girada(im), TipoCodigo::Pix});
        ruido(im, 20, static_cast<unsigned>(modulo));
        casos.push_back({"QR with noise", im, TipoCodigo::Pix});
    }
    for (int estreita : {1, 2, 4}) {
        // The quiet zone of ten narrow bars and more on either side, as a boleto prints it.
        ImagemCinza im = branca(444 * estreita, 120);
        desenhar_itf(im, Barras, estreita, 12 * estreita, 20, 80);
        casos.push_back({"ITF", im, TipoCodigo::Boleto});
        casos.push_back({"ITF turned", girada(im), TipoCodigo::Boleto});
        ruido(im, 10, static_cast<unsigned>(estreita) + 10);
        casos.push_back({"ITF with noise", im, TipoCodigo::Boleto});
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.oque) + " " + std::to_string(c.imagem.largura) + "x" + std::to_string(c.imagem.altura));
        const LeituraImagem l = ler_codigo(c.imagem);
        ASSERT_TRUE(l.codigo) << l.erro;
        EXPECT_EQ(l.codigo->tipo, c.tipo);
        if (c.tipo == TipoCodigo::Pix) {
            EXPECT_EQ(l.codigo->texto, pix_estatico());
            const auto p = pix::ler_pix(l.codigo->texto);
            ASSERT_TRUE(p.pix) << p.erro.motivo;
            EXPECT_EQ(p.pix->txid, "PEDIDO42");
        } else {
            EXPECT_EQ(l.codigo->texto, Barras);
            EXPECT_TRUE(vencimentos::ler_boleto(l.codigo->texto, 0).boleto);
        }
    }
}

TEST(LeituraImagem, FilesPngAndJpegAreReadAndWhatIsNoPictureIsSaidSo) {
    ImagemCinza im = branca(400, 400);
    desenhar_qr(im, pix_estatico(), 5, 40, 40);
    for (const auto& arquivo : {como_png(im), como_jpeg(im)}) {
        const LeituraImagem l = ler_codigo_do_arquivo(arquivo);
        ASSERT_TRUE(l.codigo) << l.erro;
        EXPECT_EQ(l.codigo->texto, pix_estatico());
    }
    struct Caso {
        const char* oque;
        std::vector<std::uint8_t> arquivo;
        const char* erro;
    } casos[] = {
        {"text", {'0', '0', '0', '2'}, "não é uma imagem PNG nem JPEG"},
        {"a PNG cut short", [&] { auto p = como_png(im); p.resize(p.size() / 2); return p; }(), "danificado"},
        {"a JPEG's start only", {0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10}, "danificado"},
        {"empty", {}, "não é uma imagem PNG nem JPEG"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.oque);
        const LeituraImagem l = ler_codigo_do_arquivo(c.arquivo);
        EXPECT_FALSE(l.codigo);
        EXPECT_NE(l.erro.find(c.erro), std::string::npos) << l.erro;
    }
}

TEST(LeituraImagem, NoCodeOrSeveralAreSaidSoAndAWrongCodeGoesToTheTypedChecks) {
    ImagemCinza vazia = branca(300, 300);
    retangulo(vazia, 50, 50, 100, 20);
    EXPECT_NE(ler_codigo(vazia).erro.find("Nenhum QR code"), std::string::npos);

    ImagemCinza duas = branca(900, 400);
    desenhar_qr(duas, pix_estatico(), 4, 20, 20);
    desenhar_itf(duas, Barras, 1, 450, 150, 80);
    EXPECT_NE(ler_codigo(duas).erro.find("A imagem tem 2 códigos"), std::string::npos) << ler_codigo(duas).erro;

    // A QR code whose CRC is wrong is read, then refused by the typed code's check naming it.
    std::string errado = pix_estatico();
    errado.back() = errado.back() == '0' ? '1' : '0';
    ImagemCinza im = branca(400, 400);
    desenhar_qr(im, errado, 4, 20, 20);
    const LeituraImagem l = ler_codigo(im);
    ASSERT_TRUE(l.codigo) << l.erro;
    const auto p = pix::ler_pix(l.codigo->texto);
    EXPECT_FALSE(p.pix);
    EXPECT_EQ(p.erro.campo, "63");

    EXPECT_FALSE(ler_codigo(ImagemCinza{}).codigo);
    EXPECT_FALSE(ler_codigo(ImagemCinza{10, 10, {}}).codigo) << "pixels not the size said";
}

}  // namespace
}  // namespace fintaro::leitura_imagem

// Payment codes read from pictures drawn here: Pix QR codes (made by libqrencode from codes
// built by the layout's rules) and boleto bar codes (Interleaved 2 of 5, drawn bar by bar) at
// several sizes, turned, with noise, in PNG and JPEG files; a picture with none, with two, a
// file that is no picture, all said so. What is read goes on to the typed code's checks.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "fintaro/leitura_imagem/desenho_testing.h"
#include "fintaro/leitura_imagem/leitura_imagem.h"
#include "fintaro/leitura_imagem/paginas_pdf.h"
#include "fintaro/pix/brcode.h"
#include "fintaro/pix/pix_testing.h"
#include "fintaro/vencimentos/boleto.h"
#include "platform/gdiplus/gdiplus.h"

namespace fintaro::leitura_imagem {
namespace {

using namespace testing;

std::string pix_estatico() {
    return fintaro::testing::PixEstatico("fulano@example.com", "FULANO DE TAL", "42.50", "PEDIDO42");
}

constexpr const char* Barras = "00191166700001234560000002222333344445555660";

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

// A PDF's first pages are drawn and searched as pictures: the code on the first page or a later
// one of the first three is read, whatever the file's name; a code beyond them, none, two on a
// page, a damaged file, all said so.
TEST(LeituraImagem, AcodeOnAPdfsFirstPagesIsRead) {
    ImagemCinza qr = branca(400, 400);
    desenhar_qr(qr, pix_estatico(), 4, 40, 40);
    ImagemCinza barras = branca(900, 200);
    desenhar_itf(barras, Barras, 2, 40, 40, 100);
    ImagemCinza texto = branca(600, 300);
    retangulo(texto, 50, 50, 400, 30);
    ImagemCinza duas = branca(1400, 500);
    desenhar_qr(duas, pix_estatico(), 4, 20, 20);
    desenhar_itf(duas, Barras, 2, 450, 200, 80);
    const struct {
        const char* oque;
        std::vector<ImagemCinza> paginas;
        const char* codigo;  // null: none read
        const char* erro;
    } casos[] = {
        {"a Pix on the first page", {qr}, "pix", ""},
        {"a boleto on the third page", {texto, ImagemCinza{}, barras}, Barras, ""},
        {"two on the first page, one alone on the second", {duas, qr}, "pix", ""},
        {"a code past the third page", {texto, texto, texto, qr}, nullptr, "nas 3 primeiras páginas do PDF"},
        {"no code on its one page", {texto}, nullptr, "na página do PDF"},
        {"two on its one page", {duas}, nullptr, "A página 1 do PDF tem mais de um código"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.oque);
        const LeituraImagem l = ler_codigo_do_arquivo(como_pdf(c.paginas));
        if (!c.codigo) {
            EXPECT_FALSE(l.codigo) << l.codigo->texto;
            EXPECT_NE(l.erro.find(c.erro), std::string::npos) << l.erro;
            continue;
        }
        ASSERT_TRUE(l.codigo) << l.erro;
        EXPECT_EQ(l.codigo->texto, std::string(c.codigo) == "pix" ? pix_estatico() : std::string(c.codigo));
    }
    std::vector<std::uint8_t> cortado = como_pdf({qr});
    cortado.resize(cortado.size() / 3);
    const struct {
        const char* oque;
        std::vector<std::uint8_t> arquivo;
    } danificados[] = {
        {"cut short", cortado},
        {"its signature alone", {'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n'}},
        {"garbage after the signature", {'%', 'P', 'D', 'F', '-', 0xFF, 0x00, 0x13, 'x', 'r', 'e', 'f'}},
    };
    for (const auto& d : danificados) {
        SCOPED_TRACE(d.oque);
        const LeituraImagem l = ler_codigo_do_arquivo(d.arquivo);
        EXPECT_FALSE(l.codigo);
        EXPECT_NE(l.erro.find("PDF"), std::string::npos) << l.erro;
    }
}

}  // namespace
}  // namespace fintaro::leitura_imagem

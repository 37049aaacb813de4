// What is made of the picture another program hands over from the clipboard: a PNG or JPEG
// kept byte for byte, a BMP made a PNG, a damaged picture or one past the limit refused with a
// sentence, and each way the clipboard can fail said as what it is.
#include "fintaro/comprovantes/imagem_colada.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "fintaro/comprovantes/comprovantes.h"
#include "fintaro/leitura_imagem/desenho_testing.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/object_base.h"
#include "platform/display/display.h"

namespace fintaro::comprovantes {
namespace {

using display::ClipboardImage;
using Outcome = ClipboardImage::Outcome;

std::string texto(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

// A receipt's photo: 120x80, a dark block on white.
std::string png_de_teste() {
    auto im = leitura_imagem::testing::branca(120, 80);
    leitura_imagem::testing::retangulo(im, 10, 10, 50, 30);
    return texto(leitura_imagem::testing::como_png(im));
}

// The same picture in another kind, written by the library's own codecs.
std::string convertida(const std::string& png, bool bmp) {
    std::vector<std::uint8_t> b(png.begin(), png.end()), out;
    auto dib = vb::make_ref<pelisk::c32bppDIB>();
    EXPECT_TRUE(pelisk::LoadPicture_Stream(*dib, b));
    EXPECT_TRUE(bmp ? pelisk::SaveToStream_Bitmap(*dib, out) : pelisk::SaveToStream_JPG(*dib, out));
    return texto(out);
}

ClipboardImage recebida(Outcome o, std::string type = {}, std::string bytes = {}) {
    ClipboardImage c;
    c.outcome = o;
    c.type = std::move(type);
    c.bytes = std::move(bytes);
    return c;
}

TEST(ImagemColada, APictureIsKeptOrRefusedSayingWhy) {
    const std::string png = png_de_teste();
    const std::string jpeg = convertida(png, false);
    const std::uint64_t limite = 1 << 20;
    const struct {
        const char* nome;
        ClipboardImage dada;
        std::uint64_t limite;
        const char* extensao;   // kept with this extension; null: refused
        const std::string* igual;  // kept byte for byte
        const char* erro;       // a piece of the sentence said when refused
    } casos[] = {
        {"a PNG", recebida(Outcome::Image, "image/png", png), limite, ".png", &png, nullptr},
        {"a JPEG", recebida(Outcome::Image, "image/jpeg", jpeg), limite, ".jpg", &jpeg, nullptr},
        {"a PNG exactly at the limit", recebida(Outcome::Image, "image/png", png), png.size(), ".png", &png, nullptr},
        {"a PNG past the limit", recebida(Outcome::Image, "image/png", png), png.size() - 1, nullptr, nullptr,
         "passa do tamanho permitido"},
        {"a PNG cut short", recebida(Outcome::Image, "image/png", png.substr(0, png.size() / 2)), limite, nullptr, nullptr,
         "danificada"},
        {"garbage said to be a PNG", recebida(Outcome::Image, "image/png", std::string(500, 'x')), limite, nullptr,
         nullptr, "danificada"},
        {"nothing to paste", recebida(Outcome::NoImage), limite, nullptr, nullptr, "Não há imagem na área de transferência"},
        {"too large to fetch", recebida(Outcome::TooLarge), 10 << 20, nullptr, nullptr, "(10 MB)"},
        {"an owner that did not hand it over", recebida(Outcome::NoAnswer), limite, nullptr, nullptr, "não a entregou"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const ImagemColada r = imagem_para_uso(c.dada, c.limite);
        if (c.extensao) {
            ASSERT_TRUE(r.bytes) << r.erro;
            EXPECT_EQ(r.extensao, c.extensao);
            EXPECT_TRUE(*r.bytes == *c.igual);
            EXPECT_TRUE(r.erro.empty());
        } else {
            EXPECT_FALSE(r.bytes);
            EXPECT_NE(r.erro.find(c.erro), std::string::npos) << r.erro;
        }
    }
}

// Receipts and the code reader take PNG and JPEG: a BMP (a kind the engine reads, and some
// programs copy) arrives as a PNG of the same picture.
TEST(ImagemColada, ABmpBecomesAPngOfTheSamePicture) {
    const std::string png = png_de_teste();
    const std::string bmp = convertida(png, true);
    ASSERT_GT(bmp.size(), 120u * 80u);
    const ImagemColada r = imagem_para_uso(recebida(Outcome::Image, "image/bmp", bmp), 1 << 20);
    ASSERT_TRUE(r.bytes) << r.erro;
    EXPECT_EQ(r.extensao, ".png");
    EXPECT_EQ(tipo_do_conteudo(*r.bytes), Tipo::Png);
    std::string erro;
    const auto antes = leitura_imagem::decodificar(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()), erro);
    const auto depois = leitura_imagem::decodificar(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(r.bytes->data()), r.bytes->size()), erro);
    ASSERT_TRUE(antes && depois) << erro;
    EXPECT_EQ(depois->largura, 120);
    EXPECT_EQ(depois->altura, 80);
    EXPECT_EQ(depois->pixels, antes->pixels);
}

}  // namespace
}  // namespace fintaro::comprovantes

/*
 * Turns the picture on the clipboard into bytes fit for a receipt, or into a Portuguese sentence
 * saying why there are none. ler_imagem_colada fetches the picture and passes it on, with the same
 * limit, to imagem_para_uso, which does not touch the clipboard itself and so can be run on
 * made-up input. Every return there sets either bytes and extensao or erro, never both.
 */
#include "fintaro/comprovantes/imagem_colada.h"

#include <cstdio>
#include <vector>

#include "fintaro/comprovantes/comprovantes.h"
#include "pelisk2012/imagecore/c32bppDIB.h"
#include "pelisk2012/imaging/load_save.h"
#include "platform/base/datetime.h"
#include "platform/base/object_base.h"
#include "platform/display/display.h"
#include "platform/user/clipboard.h"

namespace fintaro::comprovantes {

namespace {

ImagemColada recusa(std::string erro) {
    ImagemColada r;
    r.erro = std::move(erro);
    return r;
}

// The limit is put into words by megabytes: 10 << 20 reads "(10 MB)".
std::string grande_demais(std::uint64_t limite) {
    return "A imagem da área de transferência passa do tamanho permitido para um comprovante (" + megabytes(limite) + ").";
}

}  // namespace

ImagemColada imagem_para_uso(const display::ClipboardImage& recebida, std::uint64_t limite) {
    using Outcome = display::ClipboardImage::Outcome;
    switch (recebida.outcome) {
    case Outcome::Image: break;
    case Outcome::NoImage:
        return recusa("Não há imagem na área de transferência. Copie uma imagem (uma captura de tela, uma imagem de "
                      "uma página) e cole de novo.");
    case Outcome::TooLarge: return recusa(grande_demais(limite));
    case Outcome::NoAnswer:
        return recusa("O programa que copiou a imagem não a entregou a tempo. Copie a imagem de novo e tente outra vez.");
    }
    // An outcome of Image says nothing about the size, so it is checked here before decoding;
    // exactly limite bytes still pass.
    if (recebida.bytes.size() > limite) return recusa(grande_demais(limite));
    const std::string danificada = "A imagem da área de transferência está danificada e não pode ser usada.";
    // The same engine that draws the receipts' thumbnails reads it whole: what it cannot read
    // would be a receipt that never shows, or a picture the code reader chokes on.
    std::vector<std::uint8_t> bytes(recebida.bytes.begin(), recebida.bytes.end());
    auto imagem = vb::make_ref<pelisk::c32bppDIB>();
    if (!pelisk::LoadPicture_Stream(*imagem, bytes) || !imagem->handle() || imagem->Width() <= 0 ||
        imagem->Height() <= 0)
        return recusa(danificada);
    ImagemColada r;
    // The kind comes from the content, not from recebida.type, so a BMP labelled image/png is
    // still converted. An empty optional equals neither Tipo and also goes on to the conversion.
    const std::optional<Tipo> tipo = tipo_do_conteudo(recebida.bytes);
    if (tipo == Tipo::Png || tipo == Tipo::Jpeg) {
        r.bytes = recebida.bytes;
        r.extensao = extensao(*tipo);
        return r;
    }
    // Receipts and the code reader take PNG and JPEG: another kind becomes a PNG.
    std::vector<std::uint8_t> png;
    if (!pelisk::SaveToStream_PNG(*imagem, png) || png.empty()) return recusa(danificada);
    // The new PNG can be larger than what came in: under a limit of 1000, a picture of 900 bytes
    // that becomes a PNG of 1100 is refused.
    if (png.size() > limite) return recusa(grande_demais(limite));
    r.bytes = std::string(png.begin(), png.end());
    r.extensao = extensao(Tipo::Png);
    return r;
}

ImagemColada ler_imagem_colada(std::uint64_t limite) {
    return imagem_para_uso(win::GetClipboardImage(static_cast<std::size_t>(limite), EsperaDaAreaDeTransferencia), limite);
}

// The extension must bring its own dot. The time stops at the minute (9:07 gives "09h07"), so two
// pictures pasted within one minute get the same name.
std::string nome_da_imagem_colada(const std::string& extensao) {
    const vb::Date agora = vb::Now();
    char quando[40];
    std::snprintf(quando, sizeof quando, "%02d-%02d-%04d %02dh%02d", vb::Day(agora), vb::Month(agora), vb::Year(agora),
                  vb::Hour(agora), vb::Minute(agora));
    return std::string("Imagem colada em ") + quando + extensao;
}

}  // namespace fintaro::comprovantes

/*
 * Draws the first pages of a PDF as grey pictures and gives them one by one to ler_codigo. poppler
 * opens the document and renders each page on a white cairo surface, whose pixels are then turned
 * to grey. All the pages are drawn before the first is searched, so one that cannot be drawn fails
 * the whole file. The GLib and cairo objects sit in unique_ptrs with a release of their own kind,
 * which lets every early return drop them.
 */
#include "fintaro/leitura_imagem/paginas_pdf.h"

#include <cairo.h>
#include <glib.h>
#include <poppler.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace fintaro::leitura_imagem {

namespace {

template <class T>
struct SoltarG {
    void operator()(T* p) const { g_object_unref(p); }
};
// GBytes is counted by GLib but is no GObject, so SoltarG does not fit it.
struct SoltarBytes {
    void operator()(GBytes* b) const { g_bytes_unref(b); }
};
struct SoltarSuperficie {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct SoltarCairo {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};

std::optional<ImagemCinza> desenhar(PopplerPage* pagina, std::string& erro) {
    double w = 0, h = 0;
    poppler_page_get_size(pagina, &w, &h);
    // The size is in points, 72 to the inch. Written as the negation of what is wanted, so that a
    // NaN, for which every comparison is false, is refused too.
    if (!(w > 0 && h > 0 && w < 1e6 && h < 1e6)) {
        erro = "Uma página do PDF não tem tamanho.";
        return std::nullopt;
    }
    // 200 / 72 is about 2.78 pixels a point: an A4 page of 595 x 842 points becomes 1652 x 2338.
    double escala = ResolucaoPdf / 72.0;
    // A huge page is drawn smaller rather than refused: its code is still large on it.
    const double pontos = w * h * escala * escala;
    // The area grows with the square of the scale, hence the root. A page of 14400 x 14400 points
    // would take 1.6 thousand million pixels; the scale falls to about 0.491 and the page to 7071
    // x 7071, just under the limit.
    if (pontos > static_cast<double>(MaximoPixels)) escala *= std::sqrt(static_cast<double>(MaximoPixels) / pontos);
    const int largura = std::max(1, static_cast<int>(w * escala)), altura = std::max(1, static_cast<int>(h * escala));
    std::unique_ptr<cairo_surface_t, SoltarSuperficie> sup(cairo_image_surface_create(CAIRO_FORMAT_RGB24, largura, altura));
    // A long narrow page may be within the pixel limit and still pass cairo's 32767 a side. cairo
    // then returns a surface in an error state, not null, so the status is what must be asked.
    if (cairo_surface_status(sup.get()) != CAIRO_STATUS_SUCCESS) {
        erro = "Não foi possível desenhar a página do PDF.";
        return std::nullopt;
    }
    {
        // The block ends the drawing context before the surface's pixels are read.
        std::unique_ptr<cairo_t, SoltarCairo> cr(cairo_create(sup.get()));
        // Paper is white where the page draws nothing.
        cairo_set_source_rgb(cr.get(), 1, 1, 1);
        cairo_paint(cr.get());
        // The page is drawn in points; this scale turns them into the surface's pixels.
        cairo_scale(cr.get(), escala, escala);
        poppler_page_render_for_printing(pagina, cr.get());
    }
    // cairo asks for a flush before its pixels are read directly.
    cairo_surface_flush(sup.get());
    const unsigned char* dados = cairo_image_surface_get_data(sup.get());
    const int passo = cairo_image_surface_get_stride(sup.get());
    ImagemCinza im;
    im.largura = largura;
    im.altura = altura;
    im.pixels.resize(static_cast<std::size_t>(largura) * altura);
    for (int y = 0; y < altura; ++y) {
        // Rows are found by cairo's own stride, in bytes. Each pixel is a 32-bit word in the
        // machine's order, red in bits 16 to 23, so it is read as a word and not byte by byte.
        const auto* linha = reinterpret_cast<const std::uint32_t*>(dados + static_cast<std::size_t>(y) * passo);
        for (int x = 0; x < largura; ++x) {
            const std::uint32_t p = linha[x];
            const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            im.pixels[static_cast<std::size_t>(y) * largura + x] = static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
        }
    }
    return im;
}

}  // namespace

bool e_pdf(std::span<const std::uint8_t> a) {
    static constexpr std::uint8_t assinatura[] = {'%', 'P', 'D', 'F', '-'};
    return a.size() >= 5 && std::equal(std::begin(assinatura), std::end(assinatura), a.begin());
}

std::optional<std::vector<ImagemCinza>> paginas_do_pdf(std::span<const std::uint8_t> arquivo, std::string& erro,
                                                       int paginas) {
    if (!e_pdf(arquivo)) {
        erro = "O arquivo não é um PDF.";
        return std::nullopt;
    }
    std::unique_ptr<GBytes, SoltarBytes> bytes(g_bytes_new(arquivo.data(), arquivo.size()));
    GError* falha = nullptr;
    std::unique_ptr<PopplerDocument, SoltarG<PopplerDocument>> doc(poppler_document_new_from_bytes(bytes.get(), nullptr, &falha));
    if (!doc) {
        // A GError's code means something only within its domain, so both are compared, and before
        // the error is freed.
        const bool senha = falha && falha->domain == POPPLER_ERROR && falha->code == POPPLER_ERROR_ENCRYPTED;
        if (falha) g_error_free(falha);
        erro = senha ? "O PDF é protegido por senha." : "O arquivo PDF está danificado.";
        return std::nullopt;
    }
    const int total = poppler_document_get_n_pages(doc.get());
    if (total <= 0) {
        erro = "O PDF não tem páginas.";
        return std::nullopt;
    }
    std::vector<ImagemCinza> out;
    for (int i = 0; i < std::min(total, paginas); ++i) {
        std::unique_ptr<PopplerPage, SoltarG<PopplerPage>> pagina(poppler_document_get_page(doc.get(), i));
        if (!pagina) {
            erro = "O arquivo PDF está danificado.";
            return std::nullopt;
        }
        auto im = desenhar(pagina.get(), erro);
        if (!im) return std::nullopt;
        out.push_back(std::move(*im));
    }
    return out;
}

LeituraImagem ler_codigo_do_pdf(std::span<const std::uint8_t> arquivo) {
    LeituraImagem l;
    auto paginas = paginas_do_pdf(arquivo, l.erro);
    if (!paginas) return l;
    std::string varios;
    for (std::size_t i = 0; i < paginas->size(); ++i) {
        LeituraImagem p = ler_codigo((*paginas)[i]);
        // The first page with exactly one code wins, even after a page that held several.
        if (p.codigo) return p;
        // A page of several codes is said so unless a later page holds one alone.
        if (varios.empty() && p.erro.find(" códigos;") != std::string::npos)
            varios = "A página " + std::to_string(i + 1) + " do PDF tem mais de um código; recorte-a numa imagem que mostre só o que será lançado.";
    }
    // A page of several codes is the more useful thing to say, so it goes before the sentence for
    // none.
    l.erro = !varios.empty() ? varios
                             : "Nenhum QR code de Pix nem código de barras de boleto foi encontrado " +
                                   std::string(paginas->size() == 1 ? "na página do PDF."
                                                                    : "nas " + std::to_string(paginas->size()) + " primeiras páginas do PDF.");
    return l;
}

}  // namespace fintaro::leitura_imagem

#include "fintaro/entries/campo_etiquetas.h"

#include <memory>
#include <string>

#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/conexao.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/error.h"
#include "platform/base/text.h"
#include "platform/data/connection.h"

namespace fintaro {

namespace {

struct Estado {
    bool digitado = false;     // the next Change follows a letter typed
    bool escrevendo = false;   // the box's text is being set here
    std::string sugestao;      // the stored name the completion shown comes from
};

std::int32_t tamanho(const std::string& s) { return static_cast<std::int32_t>(vb::char_count(s)); }

// The name being typed: after the last separator, blanks before it left out.
std::u32string ultimo_nome(const std::string& texto) {
    const std::u32string s = vb::utf8_to_u32(texto);
    std::size_t p = s.size();
    while (p > 0 && s[p - 1] != U',' && s[p - 1] != U';' && s[p - 1] != U'\n') --p;
    while (p < s.size() && s[p] == U' ') ++p;
    return s.substr(p);
}

void completar(pelisk::USTextBoxEx& caixa, Estado& e) {
    e.sugestao.clear();
    const std::string texto = caixa.Text();
    // Only at the end of the text, nothing selected: the person is typing a name's last letters.
    if (caixa.SelLength() != 0 || caixa.SelStart() != tamanho(texto)) return;
    const std::u32string digitado = ultimo_nome(texto);
    if (digitado.empty()) return;
    std::vector<std::string> achadas;
    try {
        achadas = etiquetas::Sugestoes(*ConexaoDb, texto, 1);
    } catch (const vb::Error&) {
        return;  // without the database the box is typed as any other
    }
    if (achadas.empty()) return;
    const std::u32string nome = vb::utf8_to_u32(achadas[0]);
    if (nome.size() <= digitado.size()) return;
    const std::string resto = vb::u32_to_utf8(nome.substr(digitado.size()));
    e.escrevendo = true;
    caixa.Text(texto + resto);
    caixa.SelStart(tamanho(texto));
    caixa.SelLength(tamanho(resto));
    e.escrevendo = false;
    e.sugestao = achadas[0];
}

}  // namespace

void LigarCampoEtiquetas(pelisk::USTextBoxEx& caixa, std::vector<com::ScopedConnection>& conexoes) {
    auto e = std::make_shared<Estado>();
    pelisk::USTextBoxEx* c = &caixa;
    conexoes.emplace_back(caixa.KeyPress.connect([c, e](std::int16_t& KeyAscii) {
        const std::string texto = c->Text();
        const bool mostrando = !e->sugestao.empty() && c->SelLength() > 0 &&
                               c->SelStart() + c->SelLength() == tamanho(texto);
        if ((KeyAscii == ',' || KeyAscii == 13) && mostrando) {
            e->escrevendo = true;
            const std::string novo = etiquetas::Completar(texto, e->sugestao);
            c->Text(novo);
            c->SelStart(tamanho(novo));
            c->SelLength(0);
            e->escrevendo = false;
            e->sugestao.clear();
            KeyAscii = 0;
            return;
        }
        e->digitado = KeyAscii >= 32 && KeyAscii != ',' && KeyAscii != ';';
        if (!e->digitado) e->sugestao.clear();
    }));
    conexoes.emplace_back(caixa.KeyDown.connect([e](std::int16_t& KeyCode, std::int16_t&) {
        if (KeyCode == 46) e->digitado = false;  // Delete
    }));
    conexoes.emplace_back(caixa.Change.connect([c, e] {
        if (e->escrevendo) return;
        const bool digitado = std::exchange(e->digitado, false);
        if (digitado) completar(*c, *e);
        else e->sugestao.clear();
    }));
}

}  // namespace fintaro

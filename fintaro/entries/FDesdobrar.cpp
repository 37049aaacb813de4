/*
 * Lets a person split an amount into parts on a fixed set of lines and hands the parts back.
 * AbrirDesdobramento settles the starting split and calls Desdobrar, which must call preparar
 * before showing the window, since Form_Load reads total_ and partes_. ler turns the boxes into
 * parts for the running remainder, for button 2 and for OK. The closing buttons set resposta_ and
 * unload, and Desdobrar reads it once the modal window is gone. An empty optional means the person
 * backed out and an empty vector means no split, so callers must keep the two apart.
 */
#include "fintaro/entries/FDesdobrar.h"

#include "fintaro/entries/campo_etiquetas.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/etiquetas/etiquetas.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/valores.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/format.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"

namespace fintaro {

namespace {

std::string valor_em_texto(vb::Currency c) { return vb::Format(vb::Variant(c), "#,##0.00"); }

}  // namespace

std::optional<std::vector<Parte>> Desdobrar(vb::Currency total, const std::vector<Parte>& partes) {
    if (RespostaDesdobrar) return RespostaDesdobrar(total, partes);
    // The reference keeps the form object alive after the window unloads, so that Resposta can
    // still be read; the answer is copied out before f lets go.
    com::Ref<FDesdobrar> f = com::make_ref<FDesdobrar>();
    f->preparar(total, partes);
    MostrarModal(*f);
    return f->Resposta();
}

std::optional<std::vector<Parte>> AbrirDesdobramento(vb::Currency total, std::vector<Parte> partes, std::int32_t categoria,
                                                     const std::string& quem) {
    // One part for the whole total already adds up: 100,00 under category 7 opens as a single line
    // of 100,00. With no category the lines start empty.
    if (partes.empty() && categoria > 0) partes.push_back({categoria, total, {}});
    // Six parts open and seven are refused, because Form_Load fills no more than Linhas lines and
    // OK answers only with what is on them.
    if (partes.size() > static_cast<std::size_t>(FDesdobrar::Linhas)) {
        MsgBoxEx("<b>Atenção</b>: " + quem + " tem " + std::to_string(partes.size()) +
                     " partes, e a janela de desdobramento mostra até " + std::to_string(FDesdobrar::Linhas) + ".",
                 vb::vbExclamation);
        return std::nullopt;
    }
    return Desdobrar(total, partes);
}

FDesdobrar::FDesdobrar() : JanelaCadastro("FDesdobrar") {}

void FDesdobrar::preparar(vb::Currency total, std::vector<Parte> partes) {
    total_ = total;
    partes_ = std::move(partes);
}

void FDesdobrar::Form_Load() {
    carregado_ = true;
    controle<vb::Label>("lblTotal").Caption("Valor do lançamento: " + valor_em_texto(total_));
    for (int i = 0; i < Linhas; ++i) {
        auto& categoria = controle<pelisk::USComboBox>("txtParteCategoria", i);
        setComboCategorias(categoria, false);
        categoria.ListIndex(-1);
        ProcurarPorParte(categoria);
        auto& valor = controle<pelisk::USTextBoxEx>("txtParteValor", i);
        // The remainder is worked out afresh from all the lines, so the callback need not know
        // which box changed.
        ligar_balao(valor, [this] { mostrar_restante(); });
        auto& obs = controle<pelisk::USTextBoxEx>("txtParteObservacao", i);
        // The tag box is looked up without controle and tested for null, so the form may lack it;
        // ler does the same.
        auto* etq = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtParteEtiquetas", i));
        if (etq) LigarCampoEtiquetas(*etq, conexoes_);
        if (static_cast<std::size_t>(i) < partes_.size()) {
            setItemIndexByData(categoria, partes_[static_cast<std::size_t>(i)].categoria);
            valor.Text(TextoDeValor(partes_[static_cast<std::size_t>(i)].valor));
            obs.Text(partes_[static_cast<std::size_t>(i)].observacao);
            if (etq) etq->Text(etiquetas::Juntar(partes_[static_cast<std::size_t>(i)].etiquetas));
        } else {
            valor.Text("0,00");
        }
    }
    // A split kept beyond the lines the window has would be lost unseen: the window holds six.
    ligar_botoes([this](int i) { USBtn_Click(i); });
    mostrar_restante();
    centralizar();
    DefinirFoco(controle<pelisk::USComboBox>("txtParteCategoria", 0));
}

void FDesdobrar::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Esc leaves without taking anything; Enter goes to the next box, as in the entry forms.
    if (KeyCode == win::VK_ESCAPE && Shift == 0) {
        // The key is cleared before the window unloads, so that nothing later acts on the same
        // Esc.
        KeyCode = 0;
        USBtn_Click(1);
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FDesdobrar::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
}

// On false, partes may already hold the lines before the one that failed, so callers must not use
// it.
bool FDesdobrar::ler(std::vector<Parte>& partes, bool avisar) {
    partes.clear();
    for (int i = 0; i < Linhas; ++i) {
        auto& categoria = controle<pelisk::USComboBox>("txtParteCategoria", i);
        auto& caixa = controle<pelisk::USTextBoxEx>("txtParteValor", i);
        // Without avisar the amount is read quietly, because mostrar_restante runs while the
        // person is still typing.
        const std::optional<vb::Currency> valor = avisar ? ValorDaCaixa(caixa) : caixa.Amount().value;
        if (!valor) return false;
        const std::int32_t c = categoria.ListIndex() >= 0 ? categoria.CurrentItemData() : 0;
        if (c <= 0 && valor->scaled == 0) continue;
        etiquetas::Lista nomes;
        if (auto* etq = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtParteEtiquetas", i))) {
            nomes = etiquetas::Ler(etq->Text());
            // Bad tags stop the reading only when avisar is set; the remainder depends on amounts
            // alone and is still shown.
            if (!nomes.erro.empty() && avisar) {
                BalaoAtencao(*etq, nomes.erro, 2);
                return false;
            }
        }
        partes.push_back({c, *valor, controle<pelisk::USTextBoxEx>("txtParteObservacao", i).Text(), nomes.nomes});
    }
    return true;
}

void FDesdobrar::mostrar_restante() {
    std::vector<Parte> partes;
    std::string texto;
    // When an amount cannot be read, texto stays empty and blanks the label, so no stale remainder
    // is left on show.
    if (ler(partes, false)) {
        const vb::Currency resta = RestanteDasPartes(partes, total_);
        texto = partes.empty() ? "Sem desdobramento: o lançamento fica todo na sua categoria."
                               : "Restante: " + valor_em_texto(resta);
    }
    controle<vb::Label>("lblRestante").Caption(texto);
}

void FDesdobrar::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
            case 1:  // Cancelar
                resposta_.reset();
                Unload();
                return;
            case 3:  // Sem desdobramento
                resposta_ = std::vector<Parte>{};
                Unload();
                return;
            case 2: {  // O restante: the last line typed takes what the others leave
                std::vector<Parte> partes;
                if (!ler(partes)) return;
                // Starting at 0 means that with nothing filled in, the first line takes the whole
                // total.
                int ultima = 0;
                for (int i = 0; i < Linhas; ++i) {
                    const auto& c = controle<pelisk::USComboBox>("txtParteCategoria", i);
                    const auto v = controle<pelisk::USTextBoxEx>("txtParteValor", i).Amount().value;
                    if (c.ListIndex() >= 0 || (v && v->scaled != 0)) ultima = i;
                }
                auto& caixa = controle<pelisk::USTextBoxEx>("txtParteValor", ultima);
                const auto atual = caixa.Amount().value;
                const vb::Currency resta = RestanteDasPartes(partes, total_);
                // resta was worked out with this line's own amount counted in, so that amount is
                // added back. With a total of 100,00 and lines of 60,00 and 10,00, resta is 30,00
                // and the second line becomes 40,00.
                caixa.Text(TextoDeValor(vb::Currency::from_scaled(resta.scaled + (atual ? atual->scaled : 0))));
                mostrar_restante();
                DefinirFoco(caixa);
                return;
            }
            default: {  // OK
                std::vector<Parte> partes;
                if (!ler(partes)) return;
                // A refused split leaves the window open and resposta_ untouched; the balloon
                // points at button 2, which can fill in what is missing.
                if (const std::string erro = ConferirPartes(partes, total_); !erro.empty()) {
                    BalaoAtencao(controle<pelisk::USButton>("USBtn", 2), erro, 2);
                    return;
                }
                resposta_ = std::move(partes);
                Unload();
                return;
            }
        }
    });
}

}  // namespace fintaro

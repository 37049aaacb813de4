/*
 * Keeps an entry's instalments as grid rows, and the grid itself is the working copy until the
 * entry is saved. A row's data holds its stored key, where 1 or more means a record exists, and
 * the data of its column 1 holds a number that leads into pix_das_linhas_. Rows come from
 * carregar_lancamento or incluir_parcela and go out through montar_parcelas; parcelas_gravadas
 * then writes the new keys back by position. Removing or marking a stored row changes the record
 * at once, while an unsaved row changes only in the grid. The expense and income forms at the end
 * differ in profile, form file and default instance.
 */
#include "fintaro/entries/FLanParcelado.h"

#include "fintaro/entries/extensao_lancamento.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/entries/sql_lancamentos.h"
#include "fintaro/registers/cadastro.h"
#include "fintaro/startup/valores.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"
#include "platform/vb/runtime.h"

namespace fintaro {

namespace {
constexpr std::int32_t AlinhaEsquerda = 4, AlinhaDireita = 6;

// "dd/mm/yyyy - Seg" for a date text; the text alone when it is no date.
std::string data_com_dia(const std::string& data) {
    // The date always takes the first ten characters of the result, which is how the other methods
    // cut it out again with substr(0, 10).
    auto d = DataDeTexto(data);
    if (!d) return data;
    return TextoDeData(*d) + " - " + Qj().QJ_NomeDia(*d, true);
}
}  // namespace

void FLanParcelado::Form_Load() {
    FLancamento::Form_Load();
    grid_ = achar<pelisk::USFlexGrid>("GridContas");
    if (grid_) {
        // The total stands under the amounts it adds up, right-aligned as they are.
        grid_->TotalLineColAlignment(3, AlinhaDireita);
        conexoes_.emplace_back(grid_->DblClick.connect([this] { GridContas_DblClick(); }));
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            if (KeyCode == win::VK_RETURN) GridContas_DblClick();
        }));
    }
}

// Alignment is set cell by cell, so each row added needs this call. Column 4, the paid mark, is
// left alone.
void FLanParcelado::alinhar_linha(std::int32_t r) {
    for (int c = 0; c <= 2; ++c) grid_->CellAlignment(r, c, AlinhaEsquerda);
    grid_->CellAlignment(r, 3, AlinhaDireita);
}

const FLanParcelado::PixDaLinha* FLanParcelado::pix_da_linha(std::int32_t r) const {
    if (!grid_ || r < 0 || r >= grid_->ListCount()) return nullptr;
    // The cell counts from 1 so that 0 can mean no code: 3 leads to element 2, and 0 gives -1 and
    // so null. The pointer returned is valid only until pix_das_linhas_ next grows or is cleared.
    const std::int32_t i = grid_->CellData(r, 1) - 1;
    return i >= 0 && i < static_cast<std::int32_t>(pix_das_linhas_.size()) ? &pix_das_linhas_[static_cast<std::size_t>(i)]
                                                                            : nullptr;
}

void FLanParcelado::pix_na_linha(std::int32_t r, const PixDaLinha* p) {
    if (!grid_) return;
    if (!p || p->codigo.empty()) {
        grid_->CellData(r, 1, 0);
        return;
    }
    // A new element is added even when the row already had one, so the numbers held by other rows
    // stay right. With two elements stored, the new one is at index 2 and the cell receives 3.
    pix_das_linhas_.push_back(*p);
    grid_->CellData(r, 1, static_cast<std::int32_t>(pix_das_linhas_.size()));
}

void FLanParcelado::carregar_lancamento(ado::Recordset& cab, ado::Recordset* rs, std::int32_t Codigo,
                                        PassosDeCarga& passo) {
    // The code typed belonged to what the form showed before.
    passo([&] { pix_.limpar(); });
    // The numbers in the cells lead into this list, so it is emptied along with the rows they
    // belong to.
    pix_das_linhas_.clear();
    carregar_cabecalho(cab, passo);
    if (!grid_) return;
    // One repaint for the whole list, whatever fails on the way.
    passo([&] { grid_->WindowUpdate(false); });
    passo([&] { grid_->ClearEx(); });
    passo([&] { grid_->Redraw(false); });
    // A null recordset leaves the list empty. A field that fails keeps its initial value, so an
    // unreadable paid mark shows the row as unpaid.
    while (rs && !rs->EOF_()) {
        // Each cell on its own; a row whose key cannot be read is left out, as a save would
        // store it a second time.
        std::string data, documento, historico, valor, pago = "0";
        std::int32_t chave = 0;
        bool com_chave = passo([&] { chave = CampoInteiro(*rs, "C_CODFIN_COMP"); });
        passo([&] { data = data_com_dia(CampoData(*rs, "C_DATA")); });
        passo([&] { documento = CampoTexto(*rs, "C_NUMERO_DOCUMENTO"); });
        passo([&] { historico = CampoTexto(*rs, "C_HISTORICO"); });
        passo([&] { valor = CampoValor(*rs, "C_VALOR"); });
        passo([&] { pago = CampoNumero(*rs, "C_CONCLUIDO") != 0 ? "1" : "0"; });
        PixDaLinha pix;
        if (pix_.ligada())
            passo([&] {
                pix.codigo = CampoTexto(*rs, "C_PIX");
                pix.txid = CampoTexto(*rs, "C_PIX_TXID");
                pix.vez = CampoInteiro(*rs, "C_PIX_VEZ");
            });
        // The key and the code are attached to the row number AddItem returns, so they stay in the
        // same step as the adding.
        if (com_chave)
            passo([&] {
                std::int32_t r = grid_->AddItem(data + "\t" + documento + "\t" + historico + "\t" + valor + "\t" + pago);
                alinhar_linha(r);
                grid_->RowData(r, chave);
                pix_na_linha(r, &pix);
            });
        // Without this exit a failed move would read the same record for ever.
        if (!passo([&] { rs->MoveNext(); })) break;
    }
    passo([&] { grid_->Redraw(true); });
    // The amounts are seen to after the fit, because fitting changes the column widths.
    passo([&] {
        grid_->ColumnsForceFit();
        MostrarValoresInteiros(*grid_);
    });
    passo([&] { grid_->Row(grid_->ListCount() != 0 ? 0 : -1); });
    passo([&] { grid_->WindowUpdate(true); });
    // The extension is told last, when the header and the rows are already in place.
    passo([&] {
        if (extensao_) extensao_->carregado(Codigo);
    });
}

bool FLanParcelado::verificar_proprios() {
    if (grid_ && grid_->ListCount() > 0) return true;
    // An entry needs at least one instalment: never a header alone.
    BalaoAtencao(botao(13), "Inclua ao menos uma parcela: preencha os campos e clique neste botão.", 2);
    return false;
}

CabecalhoLancamento FLanParcelado::montar_cabecalho() {
    CabecalhoLancamento c = FLancamento::montar_cabecalho();
    // The mode follows from the rows: one gives 0, two or more give 1. An empty list would also
    // give 0, but verificar_proprios refuses it.
    c.modo = grid_ && grid_->ListCount() > 1 ? 1 : 0;
    return c;
}

// The result keeps the order of the grid, and parcelas_gravadas relies on that order to return the
// keys.
std::vector<ParcelaLancamento> FLanParcelado::montar_parcelas() {
    std::vector<ParcelaLancamento> out;
    for (std::int32_t r = 0; grid_ && r < grid_->ListCount(); ++r) {
        ParcelaLancamento p;
        p.codigo = grid_->RowData(r);
        // The day-first date of the row, converted explicitly when saved.
        p.data = grid_->CellText(r, 0).substr(0, 10);
        p.documento = grid_->CellText(r, 1);
        p.historico = grid_->CellText(r, 2);
        p.valor = ValorDeTexto(grid_->CellText(r, 3));
        p.concluido = grid_->CellValue(r, 4).to_double() != 0;
        // With pix_ on, a row without a code still gets an explicit empty string. With it off, the
        // three fields stay as ParcelaLancamento sets them.
        if (pix_.ligada()) {
            const PixDaLinha* pix = pix_da_linha(r);
            p.pix = pix ? pix->codigo : std::string();
            if (pix) {
                p.pix_txid = pix->txid;
                p.pix_vez = pix->vez;
            }
        }
        out.push_back(std::move(p));
    }
    return out;
}

// Copies the rows and returns a function that puts them back; for any other grid the function is
// empty and must be tested before it is called. The function uses this form, so it may run only
// while the form exists.
std::function<void()> FLanParcelado::guardar_grade(pelisk::USFlexGrid& grade) {
    if (&grade != grid_) return {};
    struct Linha {
        std::int32_t chave;
        std::string texto;
        bool pago;
        std::int32_t pix;
    };
    std::vector<Linha> linhas;
    for (std::int32_t r = 0; r < grid_->ListCount(); ++r) {
        std::string texto;
        for (std::int32_t c = 0; c < 4; ++c) texto += grid_->CellText(r, c) + "\t";
        const bool pago = grid_->CellChecked(r, 4);
        // Only the number of the code is copied, not the code, so the restored row depends on
        // pix_das_linhas_ still holding that element.
        linhas.push_back({grid_->RowData(r), texto + (pago ? "1" : "0"), pago, grid_->CellData(r, 1)});
    }
    return [this, linhas] {
        grid_->Redraw(false);
        grid_->ClearEx();
        for (const Linha& l : linhas) {
            const std::int32_t r = grid_->AddItem(l.texto);
            grid_->RowData(r, l.chave);
            grid_->CellChecked(r, 4, l.pago);
            grid_->CellData(r, 1, l.pix);
            alinhar_linha(r);
        }
        grid_->Redraw(true);
        // Turning the repaint on can run waiting messages that close the form, and then the grid
        // must not be touched again.
        if (!loaded()) return;
        grid_->ColumnsForceFit();
        MostrarValoresInteiros(*grid_);
        grid_->Row(grid_->ListCount() != 0 ? 0 : -1);
    };
}

// Matched by position: element r belongs to row r, so the rows must not have moved since
// montar_parcelas built the list. From here on, removing or marking these rows acts on their
// records.
void FLanParcelado::parcelas_gravadas(const std::vector<ParcelaLancamento>& parcelas) {
    for (std::size_t r = 0; grid_ && r < parcelas.size(); ++r)
        grid_->RowData(static_cast<std::int32_t>(r), parcelas[r].codigo);
}

// With key 0 the rows count as not stored, so removing or marking one no longer touches a record.
void FLanParcelado::esquecer_chaves_das_parcelas() {
    for (std::int32_t r = 0; grid_ && r < grid_->ListCount(); ++r) grid_->RowData(r, 0);
}

void FLanParcelado::limpar_extra() {
    if (grid_) grid_->ClearEx();
    pix_das_linhas_.clear();
    // A new entry: the box as the form cleared it is no one's typing.
    pix_.limpar();
    pix_.lembrar_padroes();
    if (extensao_) extensao_->limpo();
}

void FLanParcelado::botao_proprio(int Index) {
    switch (Index) {
    case 13: incluir_parcela(); break;
    case 14: remover_parcela(); break;
    case 15: alternar_pago(); break;
    default: FLancamento::botao_proprio(Index); break;
    }
}

void FLanParcelado::incluir_parcela() {
    // The grid is untouched until both checks pass.
    if (!pix_.aceita() || !data_e_valor_validos()) return;
    // Copied now, because the boxes are cleared at the end and the repaints before that can run
    // other events.
    const PixDaLinha pix{pix_.codigo(), pix_.txid(), pix_.vez()};
    const vb::Currency valor = txtValor->Amount().value.value_or(vb::Currency{});
    std::string data = txtData->TextTrim(), doc = txtDocumento->TextTrim(), hist = txtHistorico->TextTrim();
    grid_->Redraw(false);
    std::int32_t alvo = -1;
    // A row with the same date, document, history and amount is overwritten, not repeated, and it
    // keeps its stored key. Loading a row by double-click and changing only the paid mark
    // therefore updates it; changing 100,00 to 120,00 finds no match and adds a row.
    for (std::int32_t r = 0; r < grid_->ListCount(); ++r) {
        if (grid_->CellText(r, 0).substr(0, 10) == data && grid_->CellText(r, 1) == doc &&
            grid_->CellText(r, 2) == hist && ValorDeTexto(grid_->CellText(r, 3)) == valor) {
            alvo = r;
            break;
        }
    }
    if (alvo < 0) alvo = grid_->AddItem("");
    grid_->CellText(alvo, 0, data_com_dia(data));
    grid_->CellText(alvo, 1, doc);
    grid_->CellText(alvo, 2, hist);
    // The amount goes in either as formatted text or as a currency value, as valor_como_texto
    // says; the comparison above reads the cell's text in both cases.
    if (valor_como_texto()) grid_->CellText(alvo, 3, TextoDeValor(valor));
    else grid_->CellValue(alvo, 3, vb::Variant(valor));
    grid_->CellValue(alvo, 4, vb::Variant(static_cast<std::int32_t>(txtConcluido->Value() != 0 ? 1 : 0)));
    if (pix_.ligada()) pix_na_linha(alvo, &pix);
    alinhar_linha(alvo);
    // Each repaint of the list runs the messages that wait: a click on Fechar among them ends
    // the form, and its controls with it, before the adding is done.
    grid_->Redraw(true);
    if (!loaded()) return;
    grid_->ColumnsForceFit();
    if (!loaded()) return;
    MostrarValoresInteiros(*grid_);
    if (!loaded()) return;
    grid_->Row(alvo);
    if (!loaded()) return;
    // The date stays in its box for the next instalment, and the focus returns to it.
    txtDocumento->Text("");
    txtHistorico->Text("");
    txtValor->Text("0");
    txtConcluido->Value(0);
    // The code went with the row: the box is empty for the next one.
    pix_.limpar();
    pix_.lembrar_padroes();
    DefinirFoco(*txtData);
}

void FLanParcelado::remover_parcela() {
    std::string uma = perfil_.palavra;
    if (grid_->ListCount() == 0) {
        MsgBoxSimples(std::string("A lista de ") + palavras() + " está vazia.", vb::vbExclamation);
        return;
    }
    if (grid_->Row() < 0) {
        MsgBoxSimples("Nenhuma " + uma + " selecionada para exclusão.", vb::vbExclamation);
        return;
    }
    // The second button is the default, so Enter alone does not remove anything.
    if (MsgBoxSimples("Você deseja remover a " + uma + " selecionada da lista?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) return;
    // Read before the deletion, after which the current row is no longer this one.
    std::int32_t chave = grid_->RowData(grid_->Row());
    // For a stored row the record goes first and the row only if that worked. A refusal shows the
    // message, loads the entry again and removes nothing from the list here.
    if (chave >= 1) {
        if (!ExcluirParcela(chave, lido_, Name())) {
            // The user removes the row the list shows, not the one stored now.
            MsgBoxEx(MsgParcelaAlterada, vb::vbExclamation);
            mostrar_atual();
            return;
        }
        alterado_ = true;
    }
    grid_->DeleteSelected();
    // A stored row is removed at once: nothing of it is left to save.
    if (chave >= 1) GravadoNaHora(grid_->display_name(), chave);
    grid_->ColumnsForceFit();
    MostrarValoresInteiros(*grid_);
    vb::DoEvents();
}

void FLanParcelado::alternar_pago() {
    std::string uma = perfil_.palavra;
    if (grid_->ListCount() == 0) {
        MsgBoxSimples(std::string("A lista de ") + palavras() + " está vazia.", vb::vbExclamation);
        return;
    }
    if (grid_->Row() < 0) {
        MsgBoxSimples("Nenhuma " + uma + " selecionada.", vb::vbExclamation);
        return;
    }
    if (MsgBoxSimples("Você deseja atualizar o status de recebimento da " + uma + " selecionada?", vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes) return;
    std::int32_t r = grid_->Row();
    std::int32_t chave = grid_->RowData(r);
    // The new mark is the opposite of the one shown, so the same button also turns a paid row back
    // to unpaid.
    bool pago = !grid_->CellChecked(r, 4);
    // The cell changes only after the record was written, so a refused change never shows as made.
    // An unsaved row skips this and takes its mark to the next save.
    if (chave >= 1) {
        if (!MarcarParcela(chave, pago, lido_, Name())) {
            MsgBoxEx(MsgParcelaAlterada, vb::vbExclamation);
            mostrar_atual();
            return;
        }
        alterado_ = true;
    }
    grid_->CellChecked(r, 4, pago);
    // A stored row's mark is written at once: it is saved as it now stands.
    if (chave >= 1) GravadoNaHora(grid_->display_name(), chave);
    vb::DoEvents();
}

// Copies the current row into the boxes and leaves it in the list. No link to the row is kept:
// incluir_parcela finds it again by its contents.
void FLanParcelado::GridContas_DblClick() {
    if (!grid_) return;
    std::int32_t r = grid_->Row();
    txtData->Text(grid_->CellText(r, 0).substr(0, 10));
    txtDocumento->Text(grid_->CellText(r, 1));
    txtHistorico->Text(grid_->CellText(r, 2));
    const std::string v = grid_->CellText(r, 3);
    // An empty cell leaves the box empty instead of showing a zero amount; other text is converted
    // and written back in the standard format.
    txtValor->Text(vb::Trim(v).empty() ? std::string() : TextoDeValor(ValorDeTexto(v)));
    vb::Variant c = grid_->CellValue(r, 4);
    // Emptiness is tested before the conversion to a number, and an empty cell counts as unpaid.
    txtConcluido->Value(c.is_empty() ? 0 : static_cast<std::int16_t>(c.to_double() != 0 ? 1 : 0));
    if (pix_.ligada()) {
        // Cleared first, so a row without a code does not keep the one of the row shown before.
        // The defaults are taken last, so a code loaded from the row does not count as typed.
        pix_.limpar();
        if (const PixDaLinha* p = pix_da_linha(r)) pix_.mostrar(p->codigo, p->vez, grid_->RowData(r));
        pix_.lembrar_padroes();
    }
}

namespace {
// The lower-case word goes into the messages of the shared methods, which is how one class speaks
// of either kind of entry.
const FLancamento::Perfil PerfilDespesas{"FLanDespesas", TipoDespesa, "despesa", 2,
                                         "Clique no botão ao lado para incluir um fornecedor.", 15};
const FLancamento::Perfil PerfilReceitas{"FLanReceitas", TipoReceita, "receita", 1,
                                         "Clique no botão ao lado para incluir um cliente.", 15};
}  // namespace

// The default instance is kept per class, so an expense form and an income form can be open
// together, and each class has to release its own in soltar_instancia.
FLanDespesas::FLanDespesas() : FLanParcelado(PerfilDespesas) { form_file(ArquivoFormulario("FLanDespesas")); }
FLanDespesas& FLanDespesas::Obter() { return InstanciaPadrao<FLanDespesas>::obter(); }
FLanDespesas* FLanDespesas::Instancia() { return InstanciaPadrao<FLanDespesas>::atual().get(); }
void FLanDespesas::soltar_instancia() { InstanciaPadrao<FLanDespesas>::soltar(this); }

FLanReceitas::FLanReceitas() : FLanParcelado(PerfilReceitas) { form_file(ArquivoFormulario("FLanReceitas")); }
FLanReceitas& FLanReceitas::Obter() { return InstanciaPadrao<FLanReceitas>::obter(); }
FLanReceitas* FLanReceitas::Instancia() { return InstanciaPadrao<FLanReceitas>::atual().get(); }
void FLanReceitas::soltar_instancia() { InstanciaPadrao<FLanReceitas>::soltar(this); }

}  // namespace fintaro

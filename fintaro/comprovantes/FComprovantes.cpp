/*
 * Runs the modal window where the person lists, attaches, pastes, opens and removes the receipts
 * of one entry. Mostrar gives the form its entry, Form_Load finds the controls and wires their
 * events, and preencher reads the rows into lista_ and rebuilds the grid from it. Grid rows carry
 * an index into lista_, through which the thumbnail and the button actions find their receipt.
 * Database work runs inside passo, after ExigirConexao. Message boxes and painting can let the
 * window close midway, so the code tests loaded() or the control pointers again before going on.
 */
#include "fintaro/comprovantes/FComprovantes.h"

#include <chrono>

#include "fintaro/comprovantes/imagem_colada.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/mensagens.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "platform/user/clipboard_data_object.h"
#include "platform/vb/intrinsics.h"
#include "platform/base/vbstring.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/processes.h"
#include "platform/user/user.h"

namespace fintaro {

namespace {

// AddItem takes its columns parted by tabs, so a tab inside a file name would push the type and
// size into the wrong columns.
std::string celula(const std::string& t) { return vb::Replace(vb::Replace(t, "\t", " "), "\r", " "); }

// The switch has no default; a value outside the three types falls through to an empty cell.
const char* nome_do_tipo(comprovantes::Tipo t) {
    switch (t) {
    case comprovantes::Tipo::Jpeg: return "Foto JPEG";
    case comprovantes::Tipo::Png: return "Imagem PNG";
    case comprovantes::Tipo::Pdf: return "PDF";
    }
    return "";
}

// Sizes round up, so a file never reads smaller than it is: 1025 bytes give (1025 + 1023) / 1024 =
// "2 KB".
std::string tamanho(std::int64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    if (bytes < 1024 * 1024) return std::to_string((bytes + 1023) / 1024) + " KB";
    // Counts tenths of a megabyte in integers, rounded up, then splits them around the decimal
    // comma: 1572864 bytes give 15, "1,5 MB"; 1048577 give 11, "1,1 MB".
    const std::int64_t decimos = (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024);
    return std::to_string(decimos / 10) + "," + std::to_string(decimos % 10) + " MB";
}

}  // namespace

FComprovantes::FComprovantes() : JanelaCadastro("FComprovantes") { pelisk::USAlphaImage::register_class(); }

void FComprovantes::Mostrar(std::int32_t lancamento) {
    // The local reference keeps the form alive while it is shown. The entry is handed over before
    // that, because Form_Load already lists by it.
    com::Ref<FComprovantes> f = com::make_ref<FComprovantes>();
    f->Preparar(lancamento);
    MostrarModal(*f);
}

void FComprovantes::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    grid_ = dynamic_cast<pelisk::USFlexGrid*>(controls().find("GridComprovantes"));
    if (grid_) {
        conexoes_.emplace_back(grid_->KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t&) {
            // Enter and Delete take the same path as buttons 1 (abrir) and 2 (remover); zeroing
            // KeyCode marks the key as used.
            if (KeyCode == win::VK_RETURN) {
                KeyCode = 0;
                USBtn_Click(1);
            } else if (KeyCode == win::VK_DELETE) {
                KeyCode = 0;
                USBtn_Click(2);
            }
        }));
    }
    img_ = dynamic_cast<pelisk::USAlphaImage*>(controls().find("imgMiniatura"));
    lbl_ = dynamic_cast<vb::Label*>(controls().find("lblMiniatura"));
    // Shared by the grid and the thumbnail box; where the files land makes no difference.
    const auto soltos = [this](win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&) {
        AnexarArquivos(d.Files());
    };
    if (grid_) {
        conexoes_.emplace_back(grid_->OLEDragDrop.connect(soltos));
        conexoes_.emplace_back(grid_->RowColChanged.connect([this] { mostrar_miniatura(); }));
    }
    if (auto* pic = dynamic_cast<vb::PictureBox*>(controls().find("picMiniatura")))
        conexoes_.emplace_back(pic->OLEDragDrop.connect(soltos));
    // Filled after the events are connected and the thumbnail controls found, since filling also
    // draws the first thumbnail.
    preencher();
    centralizar();
}

void FComprovantes::preencher() {
    passo("preencher", [&] {
        ExigirConexao("FComprovantes");
        lista_ = comprovantes::listar(*ConexaoDb, lancamento_);
    });
    if (!grid_) return;
    // A new grid paints nothing until told, and Clear leaves it so: told once it is filled (a
    // list filled and never told to paint shows the person an empty window).
    grid_->Clear();
    // The last argument stores the index in lista_ as the row's data. grid_ is tested on each turn
    // because Form_Unload sets it to null.
    for (std::size_t i = 0; i < lista_.size() && grid_; ++i)
        grid_->AddItem(celula(lista_[i].nome) + '\t' + nome_do_tipo(lista_[i].tipo) + '\t' + tamanho(lista_[i].tamanho), -1,
                       false, false, false, true, static_cast<std::int32_t>(i));
    if (!grid_) return;
    if (grid_->ListCount() > 0) grid_->Row(0);
    // Told last: its painting hands waiting messages on (a key the person typed), which must
    // find the list whole and its row chosen.
    if (grid_) grid_->Redraw(true);
    // Neither a listed receipt nor the 0 that means none, so the next mostrar_miniatura redraws
    // even when the same receipt, or an empty list, is shown again.
    mostrado_ = -1;
    if (loaded()) mostrar_miniatura();
}

// Brings the thumbnail and its caption in line with the chosen row. It may be called freely: it
// returns early when that receipt is already the one shown.
void FComprovantes::mostrar_miniatura() {
    if (!img_ || !lbl_ || !grid_) return;
    const std::int32_t linha = grid_->ListCount() > 0 ? grid_->Row() : -1;
    const std::int32_t i = linha >= 0 ? grid_->RowData(linha) : -1;
    const comprovantes::Comprovante* c =
        i >= 0 && i < static_cast<std::int32_t>(lista_.size()) ? &lista_[static_cast<std::size_t>(i)] : nullptr;
    if ((c ? c->codigo : 0) == mostrado_) return;
    // Noted before loading, so a damaged image is not read again on each event for the same
    // receipt; preencher resets it.
    mostrado_ = c ? c->codigo : 0;
    img_->ClearImage();
    if (!c) {
        lbl_->Caption("");
        return;
    }
    if (c->tipo == comprovantes::Tipo::Pdf) {
        lbl_->Caption("Documento PDF: " + c->nome + " (Abrir o mostra no visualizador)");
        return;
    }
    // Only the chosen receipt's bytes are read, and drawn by the library's own codecs: a
    // damaged file leaves the box empty and says so.
    std::optional<std::string> bytes;
    passo("miniatura", [&] {
        ExigirConexao("FComprovantes");
        bytes = comprovantes::conteudo(*ConexaoDb, c->codigo);
    });
    // The read may have outlived the window, so the controls are checked again before they are
    // touched.
    if (!loaded() || !img_ || !lbl_) return;
    vb::ByteArray b;
    if (bytes) b.assign(bytes->begin(), bytes->end());
    // An image that loads but has no width or height counts as damaged too.
    if (!bytes || !img_->LoadImage_FromArray(b) || img_->imageWidth() <= 0 || img_->imageHeight() <= 0) {
        img_->ClearImage();
        lbl_->Caption(bytes ? "A imagem deste comprovante está danificada e não pode ser mostrada."
                            : "O comprovante não existe mais.");
        return;
    }
    lbl_->Caption("");
}

std::string FComprovantes::TextoMiniatura() const { return lbl_ ? lbl_->Caption() : std::string(); }

// Returns null when there is nothing to act on, with a message if no row is chosen. The pointer
// goes into lista_ and is good only until preencher replaces the list.
const comprovantes::Comprovante* FComprovantes::escolhido() {
    if (!grid_ || grid_->ListCount() == 0 || grid_->Row() < 0) {
        MsgBoxEx("<b>Atenção</b>: Selecione um comprovante.", vb::vbExclamation);
        return nullptr;
    }
    const std::int32_t i = grid_->RowData(grid_->Row());
    if (i < 0 || i >= static_cast<std::int32_t>(lista_.size())) return nullptr;
    return &lista_[static_cast<std::size_t>(i)];
}

void FComprovantes::anexar() {
    win::OPENFILENAME ofn;
    ofn.hwndOwner = hWnd();
    ofn.lpstrFilter = "Comprovantes (JPEG, PNG, PDF)|*.jpg;*.jpeg;*.png;*.pdf|Todos os arquivos|*.*";
    ofn.lpstrTitle = "Anexar um comprovante";
    ofn.Flags = win::OFN_FILEMUSTEXIST | win::OFN_PATHMUSTEXIST | win::OFN_HIDEREADONLY;
    // False when the person cancels, and then nothing changes.
    if (!win::GetOpenFileName(&ofn)) return;
    AnexarArquivos({ofn.lpstrFile});
}

void FComprovantes::AvisarRecusados(const std::vector<comprovantes::Recusado>& recusados, std::size_t arquivos) {
    if (recusados.empty()) return;
    std::string texto = "<b>Atenção</b>: ";
    // Worded by how many files were tried, not refused: one refused out of two reads "Alguns
    // arquivos".
    texto += arquivos == 1 ? "O comprovante não foi anexado." : "Alguns arquivos não foram anexados.";
    for (const auto& r : recusados) texto += "<br><b>" + r.nome + "</b>: " + r.erro;
    MsgBoxEx(texto, vb::vbExclamation);
}

void FComprovantes::AnexarArquivos(const std::vector<std::string>& arquivos) {
    // Dropped files arrive here without passing through USBtn_Click, so the balloon is closed here
    // as well.
    FecharBalao();
    std::int64_t ultimo = 0;
    std::vector<comprovantes::Recusado> recusados;
    passo("anexar", [&] {
        ExigirConexao("FComprovantes");
        ultimo = comprovantes::anexar_varios(lancamento_, arquivos, comprovantes::LimiteConfigurado(), recusados);
    });
    AvisarRecusados(recusados, arquivos.size());
    if (!loaded()) return;
    preencher();
    // The index in lista_ serves as the row number because preencher adds the rows in list order.
    // With no match, the first row stays chosen.
    for (std::size_t i = 0; grid_ && i < lista_.size(); ++i)
        if (lista_[i].codigo == ultimo) grid_->Row(static_cast<std::int32_t>(i));
    if (loaded()) mostrar_miniatura();
}

void FComprovantes::Colar() {
    FecharBalao();
    // Read once, so the clipboard read and the attachment are held to the same limit.
    const std::uint64_t limite = comprovantes::LimiteConfigurado();
    const comprovantes::ImagemColada imagem = comprovantes::ler_imagem_colada(limite);
    if (!imagem.bytes) {
        MsgBoxEx("<b>Atenção</b>: " + imagem.erro, vb::vbExclamation);
        return;
    }
    comprovantes::Anexado a;
    passo("colar", [&] {
        ExigirConexao("FComprovantes");
        a = comprovantes::anexar_bytes(*ConexaoDb, lancamento_, comprovantes::nome_da_imagem_colada(imagem.extensao),
                                       *imagem.bytes, limite);
    });
    // Speaks only when the attachment was refused with a reason; if the step broke off before
    // assigning a, there is no reason to show.
    if (a.codigo == 0 && !a.erro.empty()) MsgBoxEx("<b>Atenção</b>: A imagem não foi anexada: " + a.erro, vb::vbExclamation);
    if (!loaded()) return;
    preencher();
    for (std::size_t i = 0; grid_ && i < lista_.size(); ++i)
        if (lista_[i].codigo == a.codigo) grid_->Row(static_cast<std::int32_t>(i));
    if (loaded()) mostrar_miniatura();
}

void FComprovantes::abrir() {
    const comprovantes::Comprovante* c = escolhido();
    if (!c) return;
    std::string erro;
    std::optional<std::filesystem::path> copia;
    passo("abrir", [&] {
        ExigirConexao("FComprovantes");
        // The viewer gets a copy of the stored bytes, made for this opening. Without a copy, erro
        // is shown if it was filled.
        copia = comprovantes::copia_privada(*ConexaoDb, c->codigo, erro);
    });
    if (!copia) {
        if (!erro.empty()) MsgBoxEx("<b>Atenção</b>: " + erro, vb::vbExclamation);
        return;
    }
    const std::string falha = win::ShellOpenFailure(copia->string(), std::chrono::milliseconds(2000));
    if (!falha.empty()) MsgBoxEx("<b>Atenção</b>: O comprovante não foi aberto: " + falha, vb::vbExclamation);
}

void FComprovantes::remover() {
    const comprovantes::Comprovante* c = escolhido();
    if (!c) return;
    // Copied because the question below lets other events run, and a refill of lista_ would leave
    // c dangling.
    const comprovantes::Comprovante alvo = *c;
    // "No" is the default button, so a stray Enter does not delete.
    if (MsgBoxEx("Deseja remover o comprovante <b>" + alvo.nome + "</b> deste lançamento?",
                 vb::vbYesNo + vb::vbQuestion + vb::vbDefaultButton2) != vb::vbYes)
        return;
    passo("remover", [&] {
        ExigirConexao("FComprovantes");
        comprovantes::remover_com_reconexao(alvo.codigo);
    });
    if (loaded()) preencher();
}

void FComprovantes::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Shift is a bit mask (1 Shift, 2 Ctrl): Esc closes only when pressed alone, and the paste
    // test below accepts exactly Ctrl+V or Shift+Insert.
    if (KeyCode == win::VK_ESCAPE && Shift == 0) {
        KeyCode = 0;
        Unload();
        return;
    }
    // The keys that paste anywhere paste the clipboard's picture here, wherever the focus is.
    if ((KeyCode == 'V' && Shift == 2) || (KeyCode == win::VK_INSERT && Shift == 1)) {
        KeyCode = 0;
        Colar();
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FComprovantes::USBtn_Click(int Index) {
    FecharBalao();
    switch (Index) {
    case 0: anexar(); break;
    case 1: abrir(); break;
    case 2: remover(); break;
    case 3: Unload(); break;
    case 4: Colar(); break;
    default: break;
    }
}

void FComprovantes::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Disconnected first, so no grid event reaches the form once its pointers are null. Those
    // nulls are what the other methods test after a close.
    conexoes_.clear();
    grid_ = nullptr;
    img_ = nullptr;
    lbl_ = nullptr;
}

}  // namespace fintaro

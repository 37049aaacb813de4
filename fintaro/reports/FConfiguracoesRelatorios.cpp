/*
 * Edits the report header lines, the logo and two PDF options, keeping the first two in a single
 * database row and the options in an INI file. Form_Load finds the controls, connects their
 * events, fills them through CarregarTbl and records that state as the unchanged one. A picture
 * from the dialog or a drop goes through EscolherFoto to CarregarFoto, which fits it to the box or
 * restores the previous one. Both ways of saving run conferir and then gravar, which compares the
 * locked row with lida_, the row as last read, before writing anything.
 */
#include "fintaro/reports/FConfiguracoesRelatorios.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fintaro/startup/conexao.h"
#include "fintaro/startup/formularios.h"
#include "fintaro/startup/linha_lida.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modErros.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USButton.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/foundation/qj.h"
#include "pelisk2012/foundation/qj_commondialogs.h"
#include "pelisk2012/frame/USForm.h"
#include "pelisk2012/frame/USGroupBox.h"
#include "pelisk2012/frame/USLabel.h"
#include "pelisk2012/imagecontrols/USAlphaImage.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/convert.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/system/settings.h"
#include "platform/user/clipboard_data_object.h"
#include "platform/user/user.h"
#include "platform/vb/intrinsics.h"
#include "platform/vb/runtime.h"

namespace fintaro {

using Padrao = InstanciaPadrao<FConfiguracoesRelatorios>;

namespace {

// Indexed like linhas_: conferir shows the tip at the same position as the empty line.
const char* const kDicas[3] = {
    "Esta linha você pode utilizar para informar o seu nome ou o nome da sua empresa.",
    "Esta linha você pode utilizar para informar o seu endereço ou o endereço da sua empresa.",
    "Esta linha você pode utilizar para informar o seu telefone ou o telefone da sua empresa."};

// Round half to even, as the runtime's conversions do.
int inteiro(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

// Tries odd divisors until one side is strictly smaller than the box. For 1000 x 400 in 168 x 68,
// dividing by 5 gives 200 x 80, still too big both ways; dividing by 7 gives 142.9 x 57.1, which
// stops the loop and rounds to 143 x 57.
std::pair<int, int> TamanhoAjustado(int w0, int h0, int W, int H) {
    // A box without a size cannot bound anything, and no divisor would ever bring a side below it,
    // so the size is returned unchanged.
    if (W <= 0 || H <= 0) return {w0, h0};
    std::int16_t k = 1;
    for (;;) {
        float h = static_cast<float>(static_cast<double>(h0) / k);
        float w = static_cast<float>(static_cast<double>(w0) / k);
        // The comparison is strict, so a picture exactly as large as the box is still divided: 168
        // x 68 becomes 56 x 23. An empty 0 x 0 picture stops at the first pass.
        if (H > h || W > w) break;
        k = static_cast<std::int16_t>(k + (k % 2 ? 2 : 1));
    }
    int w = inteiro(static_cast<double>(w0) / k), h = inteiro(static_cast<double>(h0) / k);
    // Both sides bounded: the steps above stop once one side is inside the box, and a side
    // still past it (a picture one pixel high and thousands wide) brings the picture down to
    // the box in proportion, never below one pixel.
    if (w > W || h > H) {
        // For 500 x 500 in 168 x 68 the loop stops at 3 with 167 x 167, too high for the box; the
        // smaller ratio, 68 / 500 = 0.136, then gives 68 x 68.
        const double f = std::min(static_cast<double>(W) / w0, static_cast<double>(H) / h0);
        // The small addition keeps a product that lands just under a whole number from losing a
        // pixel to floor. The lower clamp matters for thin pictures: 100000 x 1 scales to a height
        // of 0.00168, which becomes 1.
        w = std::clamp(static_cast<int>(std::floor(w0 * f + 1e-6)), 1, W);
        h = std::clamp(static_cast<int>(std::floor(h0 * f + 1e-6)), 1, H);
    }
    return {w, h};
}

void RedimencionarImagem(pelisk::USAlphaImage& image) {
    Rotina("modGlobal", "RedimencionarImagem", [&] {
        // The control's size as its container measures it (pixels on the settings form).
        const int W = static_cast<int>(std::lround(image.Width())), H = static_cast<int>(std::lround(image.Height()));
        auto [w, h] = TamanhoAjustado(image.imageWidth(), image.imageHeight(), W, H);
        // ResizeImage takes the height first, the reverse of the pair's order.
        image.ResizeImage(h, w);
    });
}

std::string FotoGrandeDemais(std::size_t bytes) {
    // Stays 0 when there is no connection or the query fails, which selects the 1 MiB fallback
    // below.
    std::int64_t pacote = 0;
    try {
        if (ConexaoDb) pacote = static_cast<std::int64_t>(ConexaoDb->Execute("SELECT @@max_allowed_packet")->Fields(0).Value().to_double());
    } catch (const vb::Error&) {
    }
    // The picture goes to the server in one packet, with the rest of the row, and may be
    // written as two hexadecimal digits a byte.
    if (pacote <= 0) pacote = std::int64_t(1) << 20;
    // 64 KiB are set aside for the rest of the row. With the fallback of 1 MiB this leaves
    // (1048576 - 65536) / 2 = 491520 bytes for the picture.
    const std::int64_t cabe = (pacote - (std::int64_t(64) << 10)) / 2;
    if (static_cast<std::int64_t>(bytes) <= cabe) return {};
    return "A imagem tem " + Qj().QJ_FormatarBytes(static_cast<double>(bytes)) +
           " mesmo reduzida, mais do que o servidor de dados recebe de uma vez (" +
           Qj().QJ_FormatarBytes(static_cast<double>(cabe)) + "). Escolha uma imagem mais simples.";
}

std::string CarregarFoto(pelisk::USAlphaImage& foto, const std::string& arquivo) {
    std::error_code ec;
    // The size comes from the file system, so an oversized file is refused before any of it is
    // decoded.
    const auto tamanho = std::filesystem::file_size(arquivo, ec);
    if (ec) return "O arquivo " + arquivo + " não pôde ser lido.";
    if (tamanho > MaiorArquivoDeFoto)
        return "O arquivo tem " + Qj().QJ_FormatarBytes(static_cast<double>(tamanho)) +
               ", mais do que uma imagem de logotipo precisa (até " +
               Qj().QJ_FormatarBytes(static_cast<double>(MaiorArquivoDeFoto)) + ").";
    // The picture shown stays should the new one not do.
    vb::ByteArray antes;
    // The copy must be taken before loading, which replaces the picture. With nothing shown
    // before, or nothing that could be encoded, tinha is false and voltar just empties the box.
    const bool tinha = foto.imageWidth() > 0 && foto.SaveToPNGStream(antes);
    const auto voltar = [&] {
        foto.ClearImage();
        if (tinha) foto.LoadImage_FromArray(antes);
    };
    if (!foto.LoadImage_FromFile(arquivo) || foto.imageWidth() <= 0 || foto.imageHeight() <= 0) {
        voltar();
        return "O arquivo " + arquivo + " não é uma imagem que o programa consiga abrir, ou está danificado.";
    }
    // Fitting comes before the packet check, which therefore measures the reduced PNG and not the
    // file: a source of many megabytes passes if its fitted version is small enough.
    RedimencionarImagem(foto);
    vb::ByteArray png;
    std::string motivo;
    if (!foto.SaveToPNGStream(png)) motivo = "A imagem não pôde ser convertida para ser guardada.";
    else motivo = FotoGrandeDemais(png.size());
    if (!motivo.empty()) voltar();
    return motivo;
}

std::string EnderecoLeitorPdf() { return vb::GetSetting(NomeProduto, "Relatórios", "Endereço do leitor de PDF"); }

FConfiguracoesRelatorios::FConfiguracoesRelatorios() {
    pelisk::USAlphaImage::register_class();
    pelisk::USGroupBox::register_class();
    Name("FConfiguracoesRelatorios");
    form_file(ArquivoFormulario("FConfiguracoesRelatorios"));
}

FConfiguracoesRelatorios::~FConfiguracoesRelatorios() = default;

void FConfiguracoesRelatorios::Mostrar(vb::Form* dono) {
    // Holds the form through Show, since Form_Unload gives up the default instance.
    com::Ref<FConfiguracoesRelatorios> f(&Padrao::obter());
    f->Show(0, dono);
}

FConfiguracoesRelatorios* FConfiguracoesRelatorios::Instancia() { return Padrao::atual().get(); }

void FConfiguracoesRelatorios::Form_Load() {
    carregado_ = true;
    for (int i = 0; i < 3; ++i) {
        // The controls are named from 1 while the array counts from 0. A control that is not found
        // stays null, and the code using these pointers checks for that.
        linhas_[i] = dynamic_cast<pelisk::USTextBoxEx*>(controls().find("txtLinha" + std::to_string(i + 1)));
        // Typing, a press, leaving the box or another box getting the focus takes the tip away.
        if (linhas_[i]) LigarBalao(*linhas_[i], conexoes_);
    }
    txtFoto_ = dynamic_cast<pelisk::USAlphaImage*>(controls().find("txtFoto"));
    comprimir_ = dynamic_cast<pelisk::USCheckBox*>(controls().find("txtComprimirArquivo"));
    otimizar_ = dynamic_cast<pelisk::USCheckBox*>(controls().find("txtOtimizarImpressao"));
    for (int i = 0; i <= 3; ++i)
        if (auto* b = dynamic_cast<pelisk::USButton*>(controls().find("USBtn", i)))
            conexoes_.emplace_back(b->Click.connect([this, i] { USBtn_Click(i); }));
    if (auto* pic = dynamic_cast<vb::PictureBox*>(controls().find("picDrag")))
        conexoes_.emplace_back(pic->OLEDragDrop.connect(
            [this](win::DataObject& d, std::int32_t&, std::int16_t&, std::int16_t&, float&, float&) { picDrag_OLEDragDrop(d.Files()); }));
    if (auto* link = dynamic_cast<pelisk::USLabel*>(controls().find("lblPdf"))) {
        conexoes_.emplace_back(link->Click.connect([this] { lblPdf_Click(); }));
        // The handler captures the label itself and sets the underline only when it changes.
        conexoes_.emplace_back(link->MouseEnter.connect([link] {
            if (!link->FontUnderline()) link->FontUnderline(true);
        }));
        conexoes_.emplace_back(link->MouseExit.connect([link] {
            if (link->FontUnderline()) link->FontUnderline(false);
        }));
    }
    CarregarTbl();
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    // Must follow CarregarTbl, so that the values just loaded, and not the blank form, count as
    // the saved state.
    Lembrar();
}

void FConfiguracoesRelatorios::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FConfiguracoesRelatorios::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // The base class sees the key first and may consume it by setting KeyCode to 0; only a key
    // still pending is offered to the Enter-as-Tab handling.
    ComAlteracoes::Form_KeyDown(KeyCode, Shift);
    if (KeyCode != 0) EnterComoTab(*this, KeyCode);
}

void FConfiguracoesRelatorios::Form_Unload(int& Cancel) {
    (void)Cancel;
    // Handlers hold raw pointers to the form and its label, so they go before the instance is
    // released.
    conexoes_.clear();
    Padrao::soltar(this);
}

void FConfiguracoesRelatorios::CarregarTbl() {
    Rotina("FConfiguracoesRelatorios", "CarregarTbl", [&] {
        FecharBalao();
        ExigirConexao("FConfiguracoesRelatorios");
        auto rs = ConexaoDb->Execute("Select * From tbl_configuracoes_relatorios;");
        // Taken on each load, as gravar later compares the table with this copy; an empty one
        // records that there was no row.
        lida_ = rs->EOF_() || rs->BOF() ? LinhaLida() : LinhaLida(*rs);
        if (!rs->EOF_() && !rs->BOF()) {
            // Without a row this block is skipped and the boxes keep what they show, which on
            // first opening is the text from the form file.
            for (int i = 0; i < 3; ++i)
                if (linhas_[i]) linhas_[i]->Text(NuloParaVazio(rs->Fields("C_LINHA" + std::to_string(i + 1)).Value()));
            if (txtFoto_) {
                // Cleared first so that on a reload a row without a logo does not leave the old
                // picture showing.
                txtFoto_->ClearImage();
                ado::Field& foto = rs->Fields("C_FOTO");
                if (!foto.is_null()) {
                    vb::ByteArray bytes = foto.GetChunk(foto.ActualSize()).to_bytes();
                    txtFoto_->LoadImage_FromArray(bytes);
                    // Only the picture in the control is resized here; the stored one changes when
                    // the form is saved.
                    RedimencionarImagem(*txtFoto_);
                }
            }
        }
        rs->Close();
        // The PDF options are read even when the table is empty. Val turns a missing or blank
        // entry into 0, leaving the box unticked.
        std::string config = ArquivoConfig();
        if (comprimir_)
            comprimir_->Value(static_cast<std::int16_t>(inteiro(vb::Val(Qj().QJ_INILer(config, "Exportar para PDF", "Comprimir o arquivo")))));
        if (otimizar_)
            otimizar_->Value(static_cast<std::int16_t>(
                inteiro(vb::Val(Qj().QJ_INILer(config, "Exportar para PDF", "Otimizar a impressão do arquivo")))));
    });
}

// Stops at the first empty line, so one balloon shows at a time. A line holding only blanks counts
// as empty too.
bool FConfiguracoesRelatorios::conferir() {
    for (int i = 0; i < 3; ++i)
        if (linhas_[i] && linhas_[i]->TextLenEx() == 0) {
            BalaoAtencao(*linhas_[i], kDicas[i], 2);
            return false;
        }
    return true;
}

bool FConfiguracoesRelatorios::gravar() {
    // Another program on the same server may have saved the settings since this form read
    // them (or added the first row): the row is read again under a lock, and a save over
    // what the other saved is refused. With no row, the lock holds off a second first row.
    TransacaoDb tx;
    auto rs = vb::make_ref<ado::Recordset>();
    rs->Open("Select * From tbl_configuracoes_relatorios For Update;", *ConexaoDb, 3, 3, 32);
    // Refuses in three cases: the row read earlier has gone, a row has appeared where there was
    // none, or the row's contents differ from the copy.
    if (rs->EOF_() ? !lida_.vazia() : !lida_.igual(*rs)) {
        rs->Close();
        // The transaction ends before the message box opens, so the row is not kept locked while
        // the user reads it.
        tx.desfazer();
        MsgBoxEx(MsgRegistroAlterado, vb::vbExclamation);
        // Replaces what was typed with the current row and renews lida_, so a second save is
        // compared with what the user now sees; Lembrar then makes these values the unchanged
        // state.
        CarregarTbl();
        Lembrar();
        return false;
    }
    // The table is meant to hold one row: it is added only when none exists, and otherwise the row
    // just read is overwritten.
    if (rs->EOF_()) rs->AddNew();
    for (int i = 0; i < 3; ++i)
        rs->Fields("C_LINHA" + std::to_string(i + 1)).Value(vb::Variant(linhas_[i] ? linhas_[i]->TextTrim() : std::string()));
    vb::ByteArray png;
    const bool com_foto = txtFoto_ && txtFoto_->imageWidth() > 0 && txtFoto_->SaveToPNGStream(png);
    // A picture read from the table was stored by an earlier version as it was.
    if (const std::string motivo = com_foto ? FotoGrandeDemais(png.size()) : std::string(); !motivo.empty()) {
        // The header lines assigned above have not reached the table yet, as Update has not run;
        // the form keeps the user's edits so that another picture can be chosen.
        rs->Close();
        tx.desfazer();
        MsgBoxEx("<b>Atenção</b>: As alterações não foram salvas.<br><br>" + motivo, vb::vbExclamation);
        return false;
    }
    // An empty logo box writes NULL, which is how a removed logo leaves the table.
    if (com_foto)
        rs->Fields("C_FOTO").AppendChunk(vb::Variant(png));
    else
        rs->Fields("C_FOTO").Value(vb::Variant(vb::NullValue{}));
    rs->Update();
    rs->Close();
    tx.confirmar();
    // Written only after the commit, because the INI file is outside the transaction: a refused
    // save leaves the options as they were.
    std::string config = ArquivoConfig();
    Qj().QJ_INIGravar(config, "Exportar para PDF", "Comprimir o arquivo", std::to_string(comprimir_ ? comprimir_->Value() : 0));
    Qj().QJ_INIGravar(config, "Exportar para PDF", "Otimizar a impressão do arquivo",
                      std::to_string(otimizar_ ? otimizar_->Value() : 0));
    Lembrar();
    return true;
}

void FConfiguracoesRelatorios::SalvarTbl() {
    Rotina("FConfiguracoesRelatorios", "SalvarTbl", [&] {
        FecharBalao();
        if (!conferir()) return;
        if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
        // The form closes only after a completed write; a refusal leaves it open with its message
        // already shown.
        if (gravar()) Unload();
    });
}

bool FConfiguracoesRelatorios::SalvarAlteracoes() {
    return Rotina("FConfiguracoesRelatorios", "SalvarTbl", [&] {
        FecharBalao();
        // The write is not attempted when a line is empty, and the caller gets false, as it does
        // when gravar refuses.
        return conferir() && gravar();
    });
}

void FConfiguracoesRelatorios::USBtn_Click(int Index) {
    Rotina("FConfiguracoesRelatorios", "USBtn_Click(" + std::to_string(Index) + ")", [&] {
        switch (Index) {
            case 0: SalvarTbl(); break;
            case 1: Unload(); break;
            case 2: {
                FecharBalao();
                auto dialogo = com::make_ref<pelisk::QJ_COMMONDIALOGS>();
                dialogo->Path(vb::GetSetting(NomeProduto, "Principal", "Último arquivo aberto"));
                dialogo->FileFlags(2625538);
                dialogo->Filter(
                    "Arquivos suportados (*.jpg;*.bmp;*.gif;*.ico;*.wmf;*.emf;*.png;*.tga;*.tif;*.tiff)|*.jpg;*.bmp;*.gif;*.ico;*.wmf;*"
                    ".emf;*.png;*.tga;*.tif;*.tiff");
                dialogo->hWnd(static_cast<std::int32_t>(hWnd().id));
                dialogo->DialogFile(pelisk::wModeType::OpenFile, "::. Abrir arquivo de imagem");
                // Cancelling leaves both the picture and the remembered folder untouched.
                if (!dialogo->Cancel().to_bool() && !vb::Trim(dialogo->FullPath()).empty()) {
                    win::DoEvents();
                    vb::SaveSetting(NomeProduto, "Principal", "Último arquivo aberto", dialogo->Path());
                    EscolherFoto(vb::Trim(dialogo->FullPath()));
                }
                dialogo = nullptr;
                win::DoEvents();
                break;
            }
            case 3:
                // Affects the form only; the stored logo remains until the user saves.
                if (txtFoto_) txtFoto_->ClearImage();
                break;
            default: break;
        }
    });
}

void FConfiguracoesRelatorios::picDrag_OLEDragDrop(const std::vector<std::string>& arquivos) {
    Rotina("FConfiguracoesRelatorios", "picDrag_OLEDragDrop", [&] {
        FecharBalao();
        if (arquivos.empty()) return;
        // Only the first of several dropped files is used.
        const std::string& primeiro = arquivos.front();
        // The folder is everything before the last slash: "/home/ana/logo.png" gives "/home/ana".
        // A bare file name stores an empty folder.
        auto barra = primeiro.find_last_of('/');
        vb::SaveSetting(NomeProduto, "Principal", "Último arquivo aberto", barra == std::string::npos ? "" : primeiro.substr(0, barra));
        EscolherFoto(primeiro);
    });
}

void FConfiguracoesRelatorios::EscolherFoto(const std::string& arquivo) {
    if (!txtFoto_) return;
    // An empty reason means the picture is already in the box; otherwise CarregarFoto has put the
    // earlier one back before the message appears.
    const std::string motivo = CarregarFoto(*txtFoto_, arquivo);
    if (!motivo.empty()) MsgBoxEx("<b>Atenção</b>: A imagem não foi usada.<br><br>" + motivo, vb::vbExclamation);
}

void FConfiguracoesRelatorios::lblPdf_Click() {
    std::string endereco = EnderecoLeitorPdf();
    if (!endereco.empty()) Qj().QJ_AbrirUrl(endereco);
}

}  // namespace fintaro

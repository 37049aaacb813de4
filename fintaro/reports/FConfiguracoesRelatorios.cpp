#include "fintaro/reports/FConfiguracoesRelatorios.h"

#include <cmath>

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

const char* const kDicas[3] = {
    "Esta linha você pode utilizar para informar o seu nome ou o nome da sua empresa.",
    "Esta linha você pode utilizar para informar o seu endereço ou o endereço da sua empresa.",
    "Esta linha você pode utilizar para informar o seu telefone ou o telefone da sua empresa."};

// Round half to even, as the runtime's conversions do.
int inteiro(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

std::pair<int, int> TamanhoAjustado(int w0, int h0, int W, int H) {
    std::int16_t k = 1;
    for (;;) {
        float h = static_cast<float>(static_cast<double>(h0) / k);
        float w = static_cast<float>(static_cast<double>(w0) / k);
        if (H > h || W > w) break;
        k = static_cast<std::int16_t>(k + (k % 2 ? 2 : 1));
    }
    return {inteiro(static_cast<double>(w0) / k), inteiro(static_cast<double>(h0) / k)};
}

void RedimencionarImagem(pelisk::USAlphaImage& image) {
    Rotina("modGlobal", "RedimencionarImagem", [&] {
        // The control's size as its container measures it (pixels on the settings form).
        const int W = static_cast<int>(std::lround(image.Width())), H = static_cast<int>(std::lround(image.Height()));
        auto [w, h] = TamanhoAjustado(image.imageWidth(), image.imageHeight(), W, H);
        image.ResizeImage(h, w);
    });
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
    com::Ref<FConfiguracoesRelatorios> f(&Padrao::obter());
    f->Show(0, dono);
}

FConfiguracoesRelatorios* FConfiguracoesRelatorios::Instancia() { return Padrao::atual().get(); }

void FConfiguracoesRelatorios::Form_Load() {
    carregado_ = true;
    for (int i = 0; i < 3; ++i) {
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
        conexoes_.emplace_back(link->MouseEnter.connect([link] {
            if (!link->FontUnderline()) link->FontUnderline(true);
        }));
        conexoes_.emplace_back(link->MouseExit.connect([link] {
            if (link->FontUnderline()) link->FontUnderline(false);
        }));
    }
    CarregarTbl();
    if (auto* frame = dynamic_cast<pelisk::USForm*>(controls().find("Formulario"))) frame->CenterOnScreenEx();
    alteracoes_.lembrar(*this);
}

void FConfiguracoesRelatorios::Form_Activate() { vb::Screen().MousePointer = vb::vbDefault; }

void FConfiguracoesRelatorios::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    if (EscSaiDoFormulario(*this, KeyCode, Shift)) {
        KeyCode = 0;
        USBtn_Click(1);
        return;
    }
    EnterComoTab(*this, KeyCode);
}

void FConfiguracoesRelatorios::Form_QueryUnload(int& Cancel, int UnloadMode) {
    alteracoes_.ao_fechar(*this, Cancel, UnloadMode, [this] { return salvar_ao_fechar(); });
}

bool FConfiguracoesRelatorios::salvar_ao_fechar() {
    com::Ref<vb::Form> manter(this);
    fechando_ = true;
    salvo_ = false;
    SalvarTbl();
    fechando_ = false;
    return loaded() && salvo_;
}

void FConfiguracoesRelatorios::Form_Unload(int& Cancel) {
    (void)Cancel;
    conexoes_.clear();
    Padrao::soltar(this);
}

void FConfiguracoesRelatorios::CarregarTbl() {
    Rotina("FConfiguracoesRelatorios", "CarregarTbl", [&] {
        FecharBalao();
        ExigirConexao("FConfiguracoesRelatorios");
        auto rs = ConexaoDb->Execute("Select * From tbl_configuracoes_relatorios;");
        lida_ = rs->EOF_() || rs->BOF() ? LinhaLida() : LinhaLida(*rs);
        if (!rs->EOF_() && !rs->BOF()) {
            for (int i = 0; i < 3; ++i)
                if (linhas_[i]) linhas_[i]->Text(NuloParaVazio(rs->Fields("C_LINHA" + std::to_string(i + 1)).Value()));
            if (txtFoto_) {
                txtFoto_->ClearImage();
                ado::Field& foto = rs->Fields("C_FOTO");
                if (!foto.is_null()) {
                    vb::ByteArray bytes = foto.GetChunk(foto.ActualSize()).to_bytes();
                    txtFoto_->LoadImage_FromArray(bytes);
                    RedimencionarImagem(*txtFoto_);
                }
            }
        }
        rs->Close();
        std::string config = ArquivoConfig();
        if (comprimir_)
            comprimir_->Value(static_cast<std::int16_t>(inteiro(vb::Val(Qj().QJ_INILer(config, "Exportar para PDF", "Comprimir o arquivo")))));
        if (otimizar_)
            otimizar_->Value(static_cast<std::int16_t>(
                inteiro(vb::Val(Qj().QJ_INILer(config, "Exportar para PDF", "Otimizar a impressão do arquivo")))));
    });
}

void FConfiguracoesRelatorios::SalvarTbl() {
    Rotina("FConfiguracoesRelatorios", "SalvarTbl", [&] {
        FecharBalao();
        for (int i = 0; i < 3; ++i)
            if (linhas_[i] && linhas_[i]->TextLenEx() == 0) {
                BalaoAtencao(*linhas_[i], kDicas[i], 2);
                return;
            }
        if (!fechando_ && MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
        // Another program on the same server may have saved the settings since this form read
        // them (or added the first row): the row is read again under a lock, and a save over
        // what the other saved is refused. With no row, the lock holds off a second first row.
        TransacaoDb tx;
        auto rs = vb::make_ref<ado::Recordset>();
        rs->Open("Select * From tbl_configuracoes_relatorios For Update;", *ConexaoDb, 3, 3, 32);
        if (rs->EOF_() ? !lida_.vazia() : !lida_.igual(*rs)) {
            rs->Close();
            tx.desfazer();
            MsgBoxEx(MsgRegistroAlterado, vb::vbExclamation);
            CarregarTbl();
            alteracoes_.lembrar(*this);
            return;
        }
        if (rs->EOF_()) rs->AddNew();
        for (int i = 0; i < 3; ++i)
            rs->Fields("C_LINHA" + std::to_string(i + 1)).Value(vb::Variant(linhas_[i] ? linhas_[i]->TextTrim() : std::string()));
        vb::ByteArray png;
        if (txtFoto_ && txtFoto_->SaveToPNGStream(png))
            rs->Fields("C_FOTO").AppendChunk(vb::Variant(png));
        else
            rs->Fields("C_FOTO").Value(vb::Variant(vb::NullValue{}));
        rs->Update();
        rs->Close();
        tx.confirmar();
        std::string config = ArquivoConfig();
        Qj().QJ_INIGravar(config, "Exportar para PDF", "Comprimir o arquivo", std::to_string(comprimir_ ? comprimir_->Value() : 0));
        Qj().QJ_INIGravar(config, "Exportar para PDF", "Otimizar a impressão do arquivo",
                          std::to_string(otimizar_ ? otimizar_->Value() : 0));
        salvo_ = true;
        alteracoes_.lembrar(*this);
        if (!fechando_) Unload();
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
                if (!dialogo->Cancel().to_bool() && !vb::Trim(dialogo->FullPath()).empty()) {
                    win::DoEvents();
                    vb::SaveSetting(NomeProduto, "Principal", "Último arquivo aberto", dialogo->Path());
                    if (txtFoto_) {
                        txtFoto_->LoadImage_FromFile(vb::Trim(dialogo->FullPath()));
                        RedimencionarImagem(*txtFoto_);
                    }
                }
                dialogo = nullptr;
                win::DoEvents();
                break;
            }
            case 3:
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
        const std::string& primeiro = arquivos.front();
        auto barra = primeiro.find_last_of('/');
        vb::SaveSetting(NomeProduto, "Principal", "Último arquivo aberto", barra == std::string::npos ? "" : primeiro.substr(0, barra));
        if (txtFoto_) {
            txtFoto_->LoadImage_FromFile(primeiro);
            RedimencionarImagem(*txtFoto_);
        }
    });
}

void FConfiguracoesRelatorios::lblPdf_Click() {
    std::string endereco = EnderecoLeitorPdf();
    if (!endereco.empty()) Qj().QJ_AbrirUrl(endereco);
}

}  // namespace fintaro

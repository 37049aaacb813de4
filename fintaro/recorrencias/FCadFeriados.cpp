#include "fintaro/recorrencias/FCadFeriados.h"

#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/registers/cadastro_alteracoes.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/mensagens.h"
#include "fintaro/startup/modGlobal.h"
#include "pelisk2012/buttons/USCheckBox.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/datetime.h"
#include "platform/base/error.h"
#include "platform/base/vbstring.h"
#include "platform/user/user.h"

namespace fintaro {

namespace {

std::string dois(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// "dd/mm" for every year, "dd/mm/yyyy" for one year.
std::string texto_do_dia(int ano, int mes, int dia) {
    return dois(dia) + "/" + dois(mes) + (ano != 0 ? "/" + std::to_string(ano) : std::string());
}

int numero(const std::string& s) {
    if (s.empty()) return -1;
    for (char c : s)
        if (c < '0' || c > '9') return -1;
    return std::stoi(s);
}

}  // namespace

FCadFeriados::FCadFeriados() : JanelaCadastro("FCadFeriados") {}

void FCadFeriados::Mostrar(vb::Form* dono) {
    if (Carregado()) return;
    Slot<FCadFeriados>::obter().Show(0, dono);
}

pelisk::USFlexGrid& FCadFeriados::Grid() { return controle<pelisk::USFlexGrid>("GridFeriados"); }

void FCadFeriados::Form_Load() {
    carregado_ = true;
    ligar_botoes([this](int i) { USBtn_Click(i); });
    ligar_balao(caixa("txtNome"));
    ligar_balao(caixa("txtData"));
    ligar_balao(caixa("txtAno"));
    conexoes_.emplace_back(Grid().DblClick.connect([this] { Grid_DblClick(); }));
    conexoes_.emplace_back(Grid().KeyDown.connect([this](std::int16_t& KeyCode, std::int16_t& Shift) {
        if (KeyCode == win::VK_RETURN && Shift == 0) Grid_DblClick();
    }));
    CarregarGrid();
    centralizar();
}

void FCadFeriados::Form_Unload(int& Cancel) {
    (void)Cancel;
    FecharBalao();
    conexoes_.clear();
    Soltar();
}

void FCadFeriados::Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) {
    // Esc leaves the register as Sair does, as in the other registers.
    if (EscSaiDoFormulario(*this, KeyCode, Shift)) {
        KeyCode = 0;
        USBtn_Click(3);
        return;
    }
    JanelaCadastro::Form_KeyDown(KeyCode, Shift);
}

void FCadFeriados::CarregarGrid() {
    passo("CarregarGrid", [&] {
        auto rs = Executar({"Select C_CODFER, C_ANO, C_MES, C_DIA, C_NOME From tbl_feriados Order By C_MES, C_DIA, C_ANO", {}});
        auto& g = Grid();
        g.WindowUpdate(false);
        g.ClearEx();
        g.Redraw(false);
        for (; !rs->EOF_(); rs->MoveNext()) {
            const std::string dia = texto_do_dia(NumeroCampo(rs->Fields("C_ANO")), NumeroCampo(rs->Fields("C_MES")),
                                                 NumeroCampo(rs->Fields("C_DIA")));
            const std::int32_t i = g.AddItem(dia + "\t" + TextoCampo(rs->Fields("C_NOME")));
            g.RowData(i, NumeroCampo(rs->Fields("C_CODFER")));
            for (int c = 0; c <= 1; ++c) g.CellAlignment(i, c, pelisk::grid::AlignToLeftCenter);
        }
        g.Redraw(true);
        g.WindowUpdate(true);
    });
}

void FCadFeriados::Grid_DblClick() {
    auto& g = Grid();
    const std::int32_t linha = g.Row();
    if (linha < 0 || g.ListCount() == 0) return;
    codigo_ = g.RowData(linha);
    const std::string dia = g.CellText(linha, 0);
    caixa("txtData").Text(dia.substr(0, 5));
    caixa("txtAno").Text(dia.size() > 6 ? dia.substr(6) : std::string());
    controle<pelisk::USCheckBox>("chkTodosAnos").Value(dia.size() > 5 ? 0 : 1);
    caixa("txtNome").Text(g.CellText(linha, 1));
    DefinirFoco(caixa("txtNome"));
}

void FCadFeriados::LimparCampos() {
    codigo_ = 0;
    caixa("txtNome").Text("");
    caixa("txtData").Text("");
    caixa("txtAno").Text("");
    controle<pelisk::USCheckBox>("chkTodosAnos").Value(1);
    DefinirFoco(caixa("txtNome"));
}

void FCadFeriados::SalvarTbl() {
    FecharBalao();
    vencimentos::Feriado f;
    f.nome = caixa("txtNome").TextTrim();
    if (f.nome.empty()) {
        BalaoAtencao(caixa("txtNome"), "Informe o nome do feriado.", 2);
        return;
    }
    const std::string texto = caixa("txtData").Text();  // "dd/mm", as the mask writes it
    const bool todos = controle<pelisk::USCheckBox>("chkTodosAnos").Value() != 0;
    f.dia = texto.size() == 5 && texto[2] == '/' ? numero(texto.substr(0, 2)) : -1;
    f.mes = texto.size() == 5 && texto[2] == '/' ? numero(texto.substr(3, 2)) : -1;
    if (f.dia < 1 || f.mes < 1) {
        BalaoAtencao(caixa("txtData"), "Informe o dia e o mês do feriado.", 3);
        return;
    }
    f.ano = todos ? 0 : numero(vb::Trim(caixa("txtAno").Text()));
    if (!todos && (f.ano < 1900 || f.ano > 9999)) {
        BalaoAtencao(caixa("txtAno"), "Informe o ano do feriado ou marque \"Repete todos os anos\".", 3);
        return;
    }
    if (MsgBoxSimples("Confirma as alterações?", vb::vbYesNo + vb::vbQuestion) != vb::vbYes) return;
    std::int32_t chave = 0;
    try {
        // A lost link is asked about and the save made again (or found committed); the typed
        // fields stay as they are meanwhile.
        const std::int32_t codigo = codigo_;
        chave = GravarComReconexao<std::int32_t>(Name(), "SalvarTbl", [&] {
                    return recorrencias::GravarFeriado(codigo, f);
                }).valor();
    } catch (const vb::Error& e) {
        if (e.number() == static_cast<std::int32_t>(vb::ErrorNumber::InvalidProcedureCall)) {
            BalaoAtencao(caixa("txtData"), e.description(), 3);
            return;
        }
        throw;
    }
    if (chave == 0) {
        // The holiday being changed was deleted on another PC: nothing was written. What was
        // typed stays, as a new holiday that Salvar adds.
        MsgBoxEx(recorrencias::MsgFeriadoExcluido, vb::vbExclamation);
        CarregarGrid();
        codigo_ = 0;
        DefinirFoco(caixa("txtNome"));
        return;
    }
    CarregarGrid();
    LimparCampos();
}

void FCadFeriados::ExcluirTbl() {
    if (codigo_ == 0) {
        MsgBoxEx("<b>Atenção</b>: Clique duas vezes sobre o feriado que você deseja excluir.", vb::vbExclamation);
        return;
    }
    if (MsgBoxEx("<b>Atenção</b>: Esta operação não poderá ser desfeita. Confirma a exclusão do feriado selecionado?",
                 vb::vbYesNo + vb::vbQuestion) != vb::vbYes)
        return;
    const std::int32_t codigo = codigo_;
    const bool excluido =
        GravarComReconexao<bool>(
            Name(), "ExcluirTbl", [&] { return recorrencias::ExcluirFeriado(codigo); }, Pendente::Acao)
            .valor();
    if (!excluido) MsgBoxEx(recorrencias::MsgFeriadoExcluido, vb::vbExclamation);
    CarregarGrid();
    LimparCampos();
}

void FCadFeriados::USBtn_Click(int Index) {
    passo("USBtn_Click(" + std::to_string(Index) + ")", [&] {
        FecharBalao();
        switch (Index) {
        case 0: LimparCampos(); break;
        case 1: SalvarTbl(); break;
        case 2: ExcluirTbl(); break;
        case 3: Unload(); break;
        default: break;
        }
    });
}

}  // namespace fintaro

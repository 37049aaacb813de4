#pragma once
// TPrincipal: the program's home screen and the owner of the working session. Its ribbon
// dispatches every command, it lists the balances of the accounts and the open instalments
// of a chosen period, charts the year's paid income and expenses, shows the status line, and
// can hide in the notification area. Closing it runs the exit road (other forms closed, the
// backup offered, the connection closed).

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fintaro/recorrencias/recorrencias.h"
#include "fintaro/reports/grafico.h"
#include "fintaro/startup/altura.h"
#include "fintaro/startup/linha_lida.h"
#include "platform/base/datetime.h"
#include "platform/base/object_base.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace ado {
class Recordset;
}

namespace pelisk {
class USFlexGrid;
class USRibbon;
class USSysTray;
class USLabel;
}  // namespace pelisk

namespace fintaro {

class TPrincipal : public vb::Form {
public:
    TPrincipal();
    ~TPrincipal() override;

    // The one instance, made on first use and released when it unloads.
    static TPrincipal& Obter();
    static TPrincipal* Instancia();
    static void Mostrar();
    // False until the window is first activated; a fresh instance starts False again.
    static bool Carregado();

    std::int32_t DiasLancamentos() const { return dias_lancamentos_; }
    const DadosGrafico& Grafico() const { return grafico_; }

    void InicializarFuncoes();
    void ListarContas();
    void ListarLancamentos(std::int32_t Dias);
    void MontarGrafico();
    void CarregarStatusBar();
    // What another session did to the books since the last look (a restore, a save that
    // changed a balance, an account or the entries): told and shown. Run every few seconds
    // and on activation.
    void ConferirLivros();
    // The line of the open entries overdue, due today and in the next seven days.
    void MostrarVencimentos();
    // The line of this month's budget: what is free to spend, the categories near or past it.
    void MostrarOrcamento();
    const std::string& TextoOrcamento() const { return texto_orcamento_; }
    const recorrencias::AVencer& AVencer() const { return a_vencer_; }

    void Form_Load() override;
    void Form_Activate() override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;
    void Form_Resize() override;

    void Ribbon_ButtonClick(std::int16_t Index, std::int32_t PositionX, std::int32_t PositionY);
    void Ribbon_TabButtonClick(std::int16_t Index, std::int32_t PositionX, std::int32_t PositionY);
    void Botao_Click(std::int16_t Index);
    void USBtn_Click(std::int16_t Index);
    void GridContas_DblClick();
    void GridLancamentos_DblClick();
    // The list's menu on its current row (the right button, the menu key, Shift+F10): a late
    // bill of a series is paid ("Pagar...") or skipped ("Pular") there. `no_cursor`: the menu
    // opens where the mouse is, else under the row.
    void MenuDoVencimento(bool no_cursor);
    static std::vector<std::string> ItensDoMenuDoVencimento(bool atrasado);
    void USCalendar1_DateClicked(vb::Date inputDate);
    void USCalendar1_TodayClicked(vb::Date inputDate);
    void USSysTray1_DblClick(std::int16_t Button);
    void USSysTray1_MouseUp(std::int16_t Button);
    // Files dropped from the desktop on the window: a bank statement among them is imported.
    void ArquivosSoltos(const std::vector<std::string>& arquivos);

    // The tray's tooltip: "Fintaro 1.0.16".
    static std::string TextoBandeja();
    // The status line's mark-up text for a user and a server.
    static std::string TextoStatus(const std::string& usuario, const std::string& servidor);
    // The listing query of a period (99999: every date) on a given day.
    static std::string ConsultaLancamentos(std::int32_t Dias, vb::Date hoje);
    // The drop-down menus of the ribbon's buttons (empty for a button without one), and the
    // tray's menu with or without users.
    static std::vector<std::string> MenuDoBotao(int Index);
    static std::vector<std::string> MenuBandeja(bool com_usuarios);

    pelisk::USFlexGrid* GridContas() const { return grid_contas_; }
    pelisk::USFlexGrid* GridLancamentos() const { return grid_lancamentos_; }
    pelisk::USRibbon* Ribbon() const { return ribbon_; }
    pelisk::USSysTray* SysTray() const { return tray_; }

private:
    // Each card's open invoice as its row of the balances says it, by account.
    std::map<std::int32_t, std::string> faturas_abertas();
    void montar_ribbon();
    void ligar_eventos();
    void log_off();
    void relatorio_categorias();
    void saldo_contas();
    // The drop-down point of a ribbon button whose left edge is `PositionX` twips.
    void ponto_do_menu(std::int32_t PositionX, std::int32_t& X, std::int32_t& Y) const;
    void vigiar_o_dia();
    // Makes the recurring bills' missing occurrences up to twelve months from today.
    bool estender_ocorrencias();
    // At start, a balloon in the tray when entries are overdue or due today.
    void avisar_na_bandeja();
    void aceitar_arquivos();
    void abrir_extrato_da_linha_de_comando();
    void atender_pedido_de_extrato();
    // Fits the window to a work area shorter than it and lays it out for its height.
    void caber_na_tela();
    // What falls due by today plus `Dias` that is no entry of its own (a card's invoice), as
    // rows of the open instalments' list among the entries by date; each holds -(its place in
    // outros_listados_ + 1) in cell 2's data, where an entry's row holds its record.
    void listar_outros(pelisk::USFlexGrid& g, std::int32_t Dias);
    const recorrencias::Vencimento* outro_da_linha(std::int32_t linha) const;
    static constexpr win::UINT_PTR TimerDoDia = 0x5A1;
    static constexpr win::UINT_PTR TimerDosLivros = 0x5A2;
    static constexpr win::UINT_PTR TimerDosPedidos = 0x5A3;
    bool conferindo_ = false;

    bool carregado_ = false;
    bool listando_ = false;
    std::int32_t dias_lancamentos_ = 30;
    // The open instalments' listing as it was read, kept whole: what the user checked is
    // compared with it (each grid row holds its record's position in cell 2's data).
    vb::Ref<ado::Recordset> lancamentos_lidos_;
    std::vector<recorrencias::Vencimento> outros_listados_;
    vb::Date dia_{};  // the day the window shows as today
    DadosGrafico grafico_;
    recorrencias::AVencer a_vencer_;
    std::string texto_orcamento_;
    AlturaAjustavel altura_;
    pelisk::USRibbon* ribbon_ = nullptr;
    pelisk::USFlexGrid* grid_contas_ = nullptr;
    pelisk::USFlexGrid* grid_lancamentos_ = nullptr;
    pelisk::USSysTray* tray_ = nullptr;
    std::vector<com::ScopedConnection> conexoes_;
};

// Registers the control classes of the main window and puts it behind the start-up's hooks
// (shown after the login, loaded flag) and the entry screens' refresh hooks.
void InstalarPrincipal();
// The control classes alone, for a main window shown without the program's hooks (tests).
void RegistrarControlesDaPrincipal();

}  // namespace fintaro

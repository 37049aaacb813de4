#pragma once
// FConfiguracoes: the settings kept outside the database: the server's address (tested with
// a connection of its own before anything is saved), the two operating options, the start
// at login, and whether the local database service runs. A save that the server test
// refuses puts the service back as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fintaro/formularios/alteracoes.h"
#include "fintaro/startup/modGlobal.h"
#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace fintaro {

class FConfiguracoes : public ComAlteracoes<vb::Form> {
public:
    FConfiguracoes();
    ~FConfiguracoes() override;

    // From the main window: modeless with the main window as owner (nothing when open).
    static void Mostrar(vb::Form* dono = nullptr);
    // From the splash after a failed connection: modeless, no owner.
    static void Exibir();
    static bool Carregado();
    static FConfiguracoes* Instancia();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_Unload(int& Cancel) override;

    void USBtn_Click(int Index);
    // Salvar: the checks, "Confirma as alterações?", the settings stored, then the program
    // goes on with them (a new server: it starts again on it) and the form closes.
    void SalvarTbl();
    // The settings stored without the confirmation, the form left to the road that closes it:
    // a new server is used from the next start (the person is told), a start that was waiting
    // for the settings tries again.
    bool SalvarAlteracoes() override;
    void txtDesativarServico_Click();
    void lblRede_Click();
    bool TestarServidor();
    // The port typed beside the server (else Config.ini's); 0 when it is not one (1 to 65535).
    std::int32_t PortaDigitada();

    // The Run value's text: the executable's folder and name as the Windows program wrote them, and " /m".
    static std::string ComandoIniciar();

protected:
    void Sair() override { USBtn_Click(1); }

private:
    void CarregarConfig();
    // The server's address that leaves the service off refused (a balloon); false then.
    bool conferir();
    // The service, the server tested and the settings written; false when the server test
    // refused (the service put back as it was).
    bool gravar();

    bool carregado_ = false;
    bool exibido_pela_partida_ = false;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro

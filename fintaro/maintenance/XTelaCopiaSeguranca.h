#pragma once
// XTelaCopiaSeguranca: the backup offered when the main window closes. It dumps the
// database into the private temporary folder, packs the dump into
// "Backups/Backup (DD.MM.YYYY HH.MM.SS).ict" (a zip of one member under its bare name) and
// unloads, which closes the connection. No partial dump or archive is left behind, and a
// failed packing is told to the user.

#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace pelisk {
class QJ_MYSQL;
}

namespace fintaro {

class XTelaCopiaSeguranca : public vb::Form {
public:
    XTelaCopiaSeguranca();
    ~XTelaCopiaSeguranca() override;

    // Shown modeless without owner, as the last window of the run.
    static void Mostrar();
    static XTelaCopiaSeguranca* Instancia();

    void Form_Load() override;
    void Form_Activate() override;
    // While a backup runs the window stays: the dump and the packing pump messages, and
    // closing would take the connection from under them.
    // Esc answers the question as its close box does: the program ends without a copy.
    void Form_KeyDown(std::int16_t& KeyCode, std::int16_t Shift) override;
    void Form_QueryUnload(int& Cancel, int UnloadMode) override;
    void Form_Unload(int& Cancel) override;

    void USBtn_Click(int Index);
    // Opens the backups' folder with the desktop's program for folders; where that cannot be
    // done, says why and where the folder is.
    void AbrirPastaBackups();
    void txtMostrarOpcaoCopiaSegurancaFinalizar_Click();

    // Packs ArquivoOrigem alone into the new archive ArquivoDestino; the source is deleted
    // either way, a partial archive too. The result code of the packing (0 success).
    // The archive result code; `erro_do_sistema` gets the system's reason for a write it refused.
    int CompactarArquivo(const std::string& ArquivoOrigem, const std::string& ArquivoDestino, int& erro_do_sistema);

    pelisk::QJ_MYSQL* mySql() const { return mySql_.get(); }
    // The dump and the archive of the last backup (tests).
    const std::string& UltimoDump() const { return ultimo_dump_; }
    const std::string& UltimoArquivo() const { return ultimo_arquivo_; }

private:
    com::Ref<pelisk::QJ_MYSQL> mySql_;
    std::vector<com::ScopedConnection> conexoes_;
    std::string ultimo_dump_, ultimo_arquivo_;
    bool copiando_ = false;  // a backup runs: further clicks and closing wait for it
};

// Removes what backups of this user that were killed left (their dump, a partial archive),
// and the temporary folder of a killed process; never what a backup under way holds.
void LimparCopiaInterrompida();

}  // namespace fintaro

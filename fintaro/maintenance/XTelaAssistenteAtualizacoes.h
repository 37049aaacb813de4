#pragma once
// XTelaAssistenteAtualizacoes: the update wizard. It shows the installed and the published
// version and either discards the update or downloads the package (https only) into the
// private temporary folder, checks its size, SHA-256 and signature, unpacks it into a
// staging folder beside the program (names confined to it) and only then moves its files
// in; Config.ini, Servidor/ and Backups/ are never touched, and a failure at any step
// leaves the program as it was. Nothing downloaded is run.

#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace fintaro {

class DownloadCls;

// Moves the package's files into `pasta_programa` (see above); the reason when it did not.
std::string InstalarPacote(const std::string& pacote, const std::string& pasta_programa);

class XTelaAssistenteAtualizacoes : public vb::Form {
public:
    XTelaAssistenteAtualizacoes();
    ~XTelaAssistenteAtualizacoes() override;

    // Modal; True when the program is to end (the update was installed, or the download
    // failed and the user was sent to the package's address), False when the user
    // discarded it or the package was refused.
    static bool Exibir();
    static bool Carregado();
    static XTelaAssistenteAtualizacoes* Instancia();

    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload(int& Cancel) override;
    void USBtn_Click(int Index);

    const std::string& CaminhoDownload() const { return caminho_; }
    DownloadCls* DownloadCls1() const { return download_.get(); }
    bool Descartado() const { return descartado_; }

    // Opens an address in the browser (tests replace it).
    static std::function<bool(const std::string&)>& AbrirEndereco();

private:
    void erro_download(const std::string& texto);
    void concluido();

    bool carregado_ = false;
    bool descartado_ = false;
    bool erro_mostrado_ = false;
    std::string caminho_;
    com::Ref<DownloadCls> download_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro

#pragma once
// XTelaAssistenteAtualizacoes: the update wizard. It shows the installed and the published
// version and either discards the update or, once the update list's signature holds,
// downloads the package (https only, bounded by the signed size, ended when slower than a
// low-speed limit, cancellable) into the private temporary folder, checks its size and
// SHA-256, unpacks it into a staging folder beside the installed program (names confined to
// it) and only then moves its files in, so the next start runs the new version; a database
// script it brings (Sql/update.sql) goes to the program folder too, where the start looks for
// it. Config.ini, Servidor/ and Backups/ are never touched, and a failure at any step leaves
// the program as it was. Nothing downloaded is run. Where the installed program cannot be
// replaced (a package manager's folder) the wizard says so and offers no download.

#include <functional>
#include <string>
#include <vector>

#include "platform/com/event.h"
#include "platform/vb/form.h"

namespace fintaro {

class DownloadCls;

// Moves the package's files into `pasta_programa` (the installed program; see above) and its
// Sql/update.sql also into `pasta_dados` when that is another folder; the reason when it did
// not (nothing was changed then).
std::string InstalarPacote(const std::string& pacote, const std::string& pasta_programa,
                           const std::string& pasta_dados = {});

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
    bool baixando_ = false, cancelado_ = false;
    bool erro_mostrado_ = false;
    std::string caminho_;
    com::Ref<DownloadCls> download_;
    std::vector<com::ScopedConnection> conexoes_;
};

}  // namespace fintaro

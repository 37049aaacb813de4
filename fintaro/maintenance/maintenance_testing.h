#pragma once
// Fixtures of the maintenance tests: the start-up's program fixture with the maintenance
// screens installed, the library's themed boxes recorded as they show (they close by
// themselves on the virtual clock, or by the answer the test gives), and a frozen clock.

#include <filesystem>
#include <string>
#include <vector>

#include "fintaro/startup/startup_testing.h"
#include "platform/base/datetime.h"

namespace fintaro::testing {

struct CaixaMostrada {
    std::string texto;
    bool marcacao = false;
};

// The database ConexaoDb is on written to `arquivo` by the program's backup (not packed); a
// failure says why.
::testing::AssertionResult DespejarBase(const std::filesystem::path& arquivo);

// A backup of the database ConexaoDb is on, packed as the program packs one into `ict` (its
// dump beside it, removed); a failure says why.
::testing::AssertionResult CopiaCompactada(const std::filesystem::path& ict);

// The restore's window started on `arquivo` as the command line names it, and its restore run:
// `resultado` says whether it restored. The window stays.
void RestaurarPelaJanela(const std::filesystem::path& arquivo, bool& resultado);

class ManutencaoTest : public ProgramaTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The clock stands at this date until changed.
    void relogio(int ano, int mes, int dia, int hora, int minuto, int segundo);

    // Library boxes (QJ.USMsgBox/Ex) shown; `resposta_caixa_` answers them at once when not 0.
    std::vector<CaixaMostrada> caixas_;
    int resposta_caixa_ = 0;
    vb::Date agora_{};
    // The update script the program runs at its next start, holding `texto` as it is.
    std::filesystem::path script(const std::string& texto);
    // A backup of the database ConexaoDb is on, packed as the program packs one: `nome`.ict in
    // the program folder.
    std::filesystem::path arquivo_de_backup(const std::string& nome);
    // The restore's window started on `arquivo` as the command line names it, and its
    // restore run: `resultado` says whether it restored.
    void restaurar(const std::filesystem::path& arquivo, bool& resultado);
    // The structure archive the build packs put in the program folder (Sql/Structure.db), as an
    // installed program has it: a restore makes its staging database from it.
    void estrutura_na_pasta();
    // The rows of a query on ConexaoDb: each field as text ("NULL" for Null) and "|", each row
    // ended by a new line.
    static std::string linhas_da_base(const std::string& sql);

    // A fresh database `nome` with the structure, as abrir_base makes it, and the compiled
    // structure script in the program folder, where a restore reads it.
    void base_para_restaurar(const std::string& nome);

    // Texts of the plain boxes (MsgBoxEx through the runtime), in order.
    std::vector<std::string> textos() const;
    std::string runtime_antes_;
};

}  // namespace fintaro::testing

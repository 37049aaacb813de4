// Receipts on a shared server whose link goes in the middle of an attach or a removal (the
// server stopped, the link cut before its COMMIT, the COMMIT's answer lost, the server killed as
// the COMMIT was on its way): the person is asked whether to try again, the program goes on,
// and the receipt is stored, or removed, exactly once. The test program's server, reached
// through a relay.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "fintaro/comprovantes/FComprovantes.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/queda_testing.h"
#include "fintaro/startup/startup_testing.h"
#include "platform/com/object.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

const std::string Pdf = "%PDF-1.4\n%recibo\n";

class QuedaNoComprovante : public LigacaoPerdidaTest<ProgramaTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        abrir_base("fintaro_comprovantes_queda");
        ConexaoDb->Execute("INSERT INTO tbl_contas (C_CODCTA, C_NOME) VALUES (1, 'Banco')");
        ConexaoDb->Execute("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (10, 1, 1)");
        ligar("fintaro_comprovantes_queda");
    }
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return r.prompt.find("Deseja remover") != std::string::npos ? vb::vbYes : vb::vbOK;
    }
    // Counted on a link of its own: the server may have been started again since.
    std::string recibos() {
        ado::Connection c;
        c.Open(ado::testing::PrivateServer::shared().connection_string("fintaro_comprovantes_queda"));
        return c.Execute("SELECT CONCAT(COUNT(*), ' ', IFNULL(SUM(C_TAMANHO), 0)) FROM tbl_comprovantes WHERE C_CODFIN = 10")
            ->Fields(std::size_t{0})
            .Value()
            .to_string();
    }
};

TEST_F(QuedaNoComprovante, TheReceiptIsAttachedAndRemovedOnceAndTheProgramGoesOn) {
    const std::string arquivo = (pasta_ / "recibo.pdf").string();
    std::ofstream(arquivo, std::ios::binary) << Pdf;
    const std::string um = "1 " + std::to_string(Pdf.size());
    for (Perda p : Perdas) {
        SCOPED_TRACE(nome(p));
        com::Ref<FComprovantes> f = com::make_ref<FComprovantes>();
        f->Preparar(10);
        f->Show();
        perder(p);
        f->AnexarArquivos({arquivo});
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(recibos(), um);
        ASSERT_TRUE(f->loaded());
        ASSERT_EQ(f->Lista().size(), 1u);

        perder(p);
        f->USBtn_Click(2);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(finais_, 0);
        EXPECT_EQ(recibos(), "0 0");
        ASSERT_TRUE(f->loaded());
        EXPECT_TRUE(f->Lista().empty());
        f->Unload();
    }
}

}  // namespace
}  // namespace fintaro::testing

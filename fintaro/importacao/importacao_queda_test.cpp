// The statement import's save and its undo when the link to the server is lost: the server
// stopped before the save, the link cut before its COMMIT reaches the server (which keeps the
// transaction until the repeat ends that link) or after it (the server commits, the answer is
// lost). The person is asked once, tries again, and the batch is stored exactly once with the
// lines as reviewed (each line once, one batch row, the kept balances equal to the full sums)
// and told as imported; the undo removes it once and is told as done, not "já foi desfeita".
// The screens as a user drives them, the program's own connection made through a relay that
// cuts where a network would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/entries/servicos.h"
#include "fintaro/importacao/FImportarExtrato.h"
#include "fintaro/importacao/FRegrasImportacao.h"
#include "fintaro/importacao/importacao.h"
#include "fintaro/importacao/importacao_testing.h"
#include "fintaro/startup/conexao.h"
#include "fintaro/startup/gravacao.h"
#include "fintaro/startup/modCombo.h"
#include "fintaro/startup/modGlobal.h"
#include "fintaro/startup/queda_testing.h"
#include "pelisk2012/grid/USFlexGrid.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/system/common_dialogs.h"
#include "platform/vb/msgbox.h"

namespace fintaro::testing {
namespace {

using importacao::Acao;

constexpr int Linhas = 600;  // more than one of the save's blocks

// The savings account's statement (agency 0001, account 12345-6): the rent of the open
// instalment paid, then Linhas lines in and out, each of its own FITID.
std::string extrato() {
    std::string s =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
        "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS><TRNUID>1"
        "<STMTRS><CURDEF>BRL<BANKACCTFROM><BANKID>341<BRANCHID>0001<ACCTID>12345-6<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
        "<BANKTRANLIST><DTSTART>20240501<DTEND>20240531\r\n"
        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240511<TRNAMT>-777.70<FITID>ALUGUEL<MEMO>Aluguel maio</STMTTRN>\r\n";
    for (int i = 0; i < Linhas; ++i) {
        const long long centavos = (i % 3 == 0 ? 1 : -1) * (101 + i * 7919LL % 50000);
        char valor[32];
        std::snprintf(valor, sizeof valor, "%s%lld.%02lld", centavos < 0 ? "-" : "", std::llabs(centavos) / 100,
                      std::llabs(centavos) % 100);
        s += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>202405" + std::string(i % 28 + 1 < 10 ? "0" : "") +
             std::to_string(i % 28 + 1) + "<TRNAMT>" + valor + "<FITID>L" + std::to_string(i) + "<MEMO>Linha " +
             std::to_string(i) + "</STMTTRN>\r\n";
    }
    s += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    return s;
}

class QuedaNaImportacao : public LigacaoPerdidaTest<TelasTest> {
protected:
    void SetUp() override {
        LigacaoPerdidaTest::SetUp();
        servicos().InicializarFuncoes = [] {};
        sql("UPDATE tbl_contas SET C_AGENCIA='0001', C_CONTA_CARTAO='12345-6' WHERE C_CODCTA=4");
        // An open instalment of the savings account that the rent's line pays.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES (1, 1, 4, 2, 1)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, '2024-05-10', 'Aluguel', 777.70, 0)");
        // A paid row elsewhere, so that the balances are not all zero before the import.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA) VALUES (2, 0, 4)");
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_VALOR, C_CONCLUIDO) VALUES (2, '2024-04-01', 5000, 1)");
        caminho_ = (pasta_ / "maio.ofx").string();
        std::ofstream(caminho_, std::ios::binary) << extrato();
        win::set_dialog_hook([this](const win::DialogRequest&) {
            win::DialogAnswer a;
            a.accepted = true;
            a.paths = {caminho_};
            return a;
        });
        ligar("fintaro_entries");
    }
    // Yes to every question.
    int outra_caixa(const vb::MsgBoxRequest& r) override {
        return (r.buttons & 7) == vb::vbYesNo ? vb::vbYes : vb::vbOK;
    }
    void TearDown() override {
        religar();
        win::set_dialog_hook({});
        FImportarExtrato::EscolherLoteHook = nullptr;
        AoMostrarModal = nullptr;
        if (auto* f = FImportarExtrato::Instancia(); f && f->Carregado()) f->Unload();
        LigacaoPerdidaTest::TearDown();
    }
    // The next write's link lost as `q` says; the server, when stopped, is started again while
    // the person is asked.
    void armar(Queda q) {
        revisadas_ = 0;
        mensagens_.clear();
        LigacaoPerdidaTest::armar(q);
        // What the person reviewed is still on the screen while the question is read.
        ao_perguntar_ = [this] {
            if (auto* f = FImportarExtrato::Instancia()) revisadas_ = f->Revisao().linhas.size();
        };
    }
    std::string um(const std::string& consulta) {
        auto l = linhas(consulta);
        return l.empty() || l[0].empty() ? "-" : l[0][0];
    }
    std::string saldos() { return importacao::testing::saldos(*ConexaoDb); }
    std::string completos() { return importacao::testing::completos(*ConexaoDb); }

    std::string caminho_;
    std::size_t revisadas_ = 0;
};

TEST_F(QuedaNaImportacao, OLoteEGravadoEDesfeitoUmaVezComOsSaldosExatos) {
    const std::string saldos_antes = saldos();
    ASSERT_EQ(saldos_antes, completos());
    for (Queda q : Quedas) {
        SCOPED_TRACE(nome(q));
        FImportarExtrato& f = FImportarExtrato::Obter();
        f.Show();
        f.USBtn_Click(0);
        ASSERT_EQ(f.Revisao().linhas.size(), static_cast<std::size_t>(Linhas + 1));
        ASSERT_EQ(f.Revisao().conta, ContaPoupanca);
        ASSERT_EQ(f.Revisao().linhas[0].acao, Acao::Pagamento) << "the rent pays the open instalment";
        // The person's review: a category and a contact for the second line, the third ignored.
        auto& grade = ctl<pelisk::USFlexGrid>(f, "GridExtrato");
        // The grid's row of the statement's line i.
        auto linha = [&](std::int32_t i) {
            for (std::int32_t r = 0; r < grade.ListCount(); ++r)
                if (grade.RowData(r) == i) return r;
            return -1;
        };
        grade.Row(linha(1));
        setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtContato"), Fornecedor);
        setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtCategoria"), CatAluguel);
        grade.Row(linha(2));
        setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtAcao"), static_cast<int>(Acao::Ignorar));
        ASSERT_EQ(f.Revisao().linhas[1].categoria, CatAluguel);
        ASSERT_EQ(f.Revisao().linhas[2].acao, Acao::Ignorar);

        const int cortes = relay_.cortes.load();
        armar(q);
        f.USBtn_Click(1);
        EXPECT_EQ(perguntas_, 1);
        EXPECT_EQ(revisadas_, static_cast<std::size_t>(Linhas + 1)) << "the reviewed lines left the screen";
        if (q != Queda::ServidorParado) {
            EXPECT_EQ(relay_.cortes.load(), cortes + 1);
        }
        EXPECT_EQ(finais_, 0);
        std::vector<std::string> vistos;
        for (const auto& m : mensagens_) vistos.push_back(m.prompt);
        EXPECT_EQ(vistos.back(), "Extrato importado com sucesso.");
        for (const auto& m : vistos) EXPECT_EQ(m.find("outro usuário"), std::string::npos) << m;
        // One batch, told to the screen with its code; each line once, as reviewed.
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_importacao_lotes"), "1");
        EXPECT_EQ(std::to_string(f.UltimoLote()), um("SELECT C_CODLOTE FROM tbl_importacao_lotes"));
        EXPECT_EQ(um("SELECT C_LINHAS FROM tbl_importacao_lotes"), std::to_string(Linhas + 1));
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_importacao_chaves"), std::to_string(Linhas + 1));
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp"), std::to_string(2 + Linhas - 1));
        EXPECT_EQ(um("SELECT COUNT(*) FROM (SELECT C_HISTORICO FROM tbl_financeiro_comp GROUP BY C_HISTORICO, C_DATA, "
                     "C_VALOR HAVING COUNT(*) > 1) d"),
                  "0");
        EXPECT_EQ(um("SELECT CONCAT(f.C_CODCON, ' ', f.C_CODCAT) FROM tbl_financeiro f JOIN tbl_financeiro_comp c ON "
                     "c.C_CODFIN = f.C_CODFIN WHERE c.C_HISTORICO = 'Linha 0'"),
                  "2 1");
        EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_financeiro_comp WHERE C_HISTORICO = 'Linha 1'"), "0");
        EXPECT_EQ(um("SELECT CONCAT(C_CONCLUIDO, ' ', C_DATA) FROM tbl_financeiro_comp WHERE C_CODFIN = 1"),
                  "1 2024-05-11");
        EXPECT_EQ(saldos(), completos());
        EXPECT_NE(saldos(), saldos_antes);
        // The lines now read as imported.
        EXPECT_EQ(grade.CellText(linha(0), 3), "Já importado");

        // The undo, its link lost the same way while the person picks the batch: done once,
        // told as done.
        const int cortes_desfazer = relay_.cortes.load();
        FImportarExtrato::EscolherLoteHook = [&](const std::vector<importacao::Lote>& l) {
            armar(q);
            return l.front().codigo;
        };
        f.USBtn_Click(2);
        EXPECT_EQ(perguntas_, 1);
        if (q != Queda::ServidorParado) {
            EXPECT_EQ(relay_.cortes.load(), cortes_desfazer + 1);
        }
        EXPECT_EQ(finais_, 0);
        ASSERT_FALSE(mensagens_.empty());
        EXPECT_EQ(mensagens_.back().prompt, "Importação desfeita com sucesso.");
        EXPECT_EQ(um("SELECT CONCAT((SELECT COUNT(*) FROM tbl_importacao_lotes), (SELECT COUNT(*) FROM "
                     "tbl_importacao_chaves), (SELECT COUNT(*) FROM tbl_financeiro_comp))"),
                  "002");
        EXPECT_EQ(um("SELECT CONCAT(C_CONCLUIDO, ' ', C_DATA) FROM tbl_financeiro_comp WHERE C_CODFIN = 1"),
                  "0 2024-05-10");
        EXPECT_EQ(saldos(), completos());
        EXPECT_EQ(saldos(), saldos_antes);
        EXPECT_EQ(grade.CellText(linha(0), 3), "Pagamento: Aluguel") << "the rent pays the instalment again";
        f.Unload();
    }
}

// The rules register: a rule added, then deleted, each with its link lost; added once (not
// refused as a rule that exists when the repeat finds it), deleted once.
TEST_F(QuedaNaImportacao, ARegraEIncluidaEExcluidaUmaVez) {
    AoMostrarModal = [&](vb::Form& form) {
        auto& f = static_cast<FRegrasImportacao&>(form);
        auto& g = ctl<pelisk::USFlexGrid>(f, "GridRegras");
        for (Queda q : Quedas) {
            SCOPED_TRACE(nome(q));
            const std::string texto = std::string("Padaria ") + nome(q);
            f.USBtn_Click(0);
            ctl<pelisk::USTextBoxEx>(f, "txtTexto").Text(texto);
            setItemIndexByData(ctl<pelisk::USComboBox>(f, "txtContato"), Fornecedor);
            armar(q);
            f.USBtn_Click(1);
            EXPECT_EQ(perguntas_, 1);
            ASSERT_FALSE(mensagens_.empty());
            EXPECT_EQ(mensagens_.back().prompt, "Alterações efetuadas com sucesso.");
            EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_importacao_regras WHERE C_TEXTO = '" + texto + "'"), "1");
            ASSERT_EQ(f.Regras().size(), 1u);
            EXPECT_EQ(g.CellText(g.Row(), 0), texto) << "the rule saved is the one selected";

            armar(q);
            f.USBtn_Click(2);
            EXPECT_EQ(perguntas_, 1);
            EXPECT_EQ(um("SELECT COUNT(*) FROM tbl_importacao_regras"), "0");
            EXPECT_TRUE(f.Regras().empty());
            EXPECT_EQ(finais_, 0);
        }
    };
    FRegrasImportacao::Mostrar();
}

// "Não" ends the program as a lost link always did, with nothing of the batch stored.
TEST_F(QuedaNaImportacao, NaoEncerraSemGravarNada) {
    const std::string saldos_antes = saldos();
    FImportarExtrato& f = FImportarExtrato::Obter();
    f.Show();
    f.USBtn_Click(0);
    ASSERT_EQ(f.Revisao().linhas.size(), static_cast<std::size_t>(Linhas + 1));
    resposta_ = vb::vbNo;
    FinalizarSemPerguntar.clear();
    armar(Queda::ServidorParado);
    f.USBtn_Click(1);
    EXPECT_EQ(perguntas_, 1);
    EXPECT_EQ(finais_, 1);
    FinalizarSemPerguntar.clear();
    ASSERT_TRUE(ConectarDb(false));
    EXPECT_EQ(um("SELECT CONCAT((SELECT COUNT(*) FROM tbl_importacao_lotes), (SELECT COUNT(*) FROM "
                 "tbl_importacao_chaves), (SELECT COUNT(*) FROM tbl_financeiro_comp))"),
              "002");
    EXPECT_EQ(saldos(), saldos_antes);
}

}  // namespace
}  // namespace fintaro::testing

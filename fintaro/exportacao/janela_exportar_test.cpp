// The window "Exportar lançamentos" headless: what it offers at first (the year, the active
// accounts marked), the file it writes through the save dialog (which asks before replacing a
// file) equal to the format's own text, the accounts unmarked left out, a period typed wrong
// refused, and a full disk told with the old file left whole and no temporary file behind.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "fintaro/entries/entries_testing.h"
#include "fintaro/exportacao/FExportar.h"
#include "fintaro/startup/disco_cheio_arquivo_testing.h"
#include "pelisk2012/lists/USComboBox.h"
#include "pelisk2012/lists/USListBox.h"
#include "pelisk2012/textinput/USTextBox.h"
#include "platform/base/file_io.h"
#include "platform/system/common_dialogs.h"
#include "platform/user/user_testing.h"

namespace fintaro::testing {
namespace {

namespace fs = std::filesystem;
namespace t = win::testing;

// Drives the export window end to end without a screen: the fixture fixes the clock, answers the
// save dialog and the message boxes through hooks, and adds rows whose fate the tests can foresee.
// A test names the file in arquivo_, then passes com_janela a function that works the controls and
// clicks button 0. What the click caused is read afterwards from the recorded dialog requests and
// prompts and from the file on disk. The hooks and the clock point into the fixture, so they have
// to be set before the window opens.
class JanelaExportar : public TelasTest {
protected:
    void SetUp() override {
        TelasTest::SetUp();
        hoje_ = vb::DateSerial(2026, 12, 18);
        // The clock keeps a pointer to hoje_, so TearDown must take it back before the fixture
        // dies. The date also decides the period first offered: 18/12/2026 gives 01/01/2026 to
        // 31/12/2026.
        vb::set_clock_for_testing(&hoje_);
        // The process id keeps test processes running side by side out of each other's folder,
        // which matters where files are counted.
        pasta_saida_ = fs::temp_directory_path() / ("exportar_" + std::to_string(::getpid()));
        fs::create_directories(pasta_saida_);
        win::set_dialog_hook([this](const win::DialogRequest& r) {
            pedidos_.push_back(r);
            win::DialogAnswer a;
            // An empty arquivo_ stands for a person cancelling the dialog; a set path is accepted
            // at once, with no overwrite question shown.
            a.accepted = !arquivo_.empty();
            a.paths = {arquivo_.string()};
            return a;
        });
        vb::set_msgbox_hook([this](const vb::MsgBoxRequest& r) {
            caixas_.push_back(r.prompt);
            return vb::vbOK;
        });
        // Rows of the fixture's accounts: Banco's rent and Caixa's salary in the year, one of
        // Poupança, and one of Banco of the year before.
        sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCON, C_CODCAT) VALUES "
            "(1, 1, 1, 2, 1), (2, 0, 2, 1, 2), (3, 0, 4, NULL, NULL), (4, 1, 1, NULL, 1)");
        // Three of these rows fall in 2026; the fourth, dated 30/12/2025, lies two days before the
        // period and must stay out even though its account is marked.
        sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
            "(1, '2026-03-10', 'Aluguel', 1200.50, 1), (2, '2026-03-05', 'Salário', 5000.00, 1), "
            "(3, '2026-04-01', 'Rendimento', 12.34, 1), (4, '2025-12-30', 'Aluguel antigo', 1100.00, 1)");
    }
    void TearDown() override {
        // Repeated here for a test that ends before its own call, so the full disk does not reach
        // the tests that follow.
        EsvaziarDisco();
        AoMostrarModal = nullptr;
        win::set_dialog_hook({});
        vb::set_clock_for_testing(nullptr);
        std::error_code e;
        // The overload with an error code keeps a failed removal from throwing out of TearDown.
        fs::remove_all(pasta_saida_, e);
        TelasTest::TearDown();
    }
    // Shows the window; `usar` acts on it as the person would, then it is closed if still open.
    void com_janela(const std::function<void(FExportar&)>& usar) {
        // Installed before Mostrar, which runs it. It holds `usar` by reference, so it is good
        // only during this call; TearDown clears it.
        AoMostrarModal = [&](vb::Form& f) {
            t::pump();
            usar(static_cast<FExportar&>(f));
        };
        FExportar::Mostrar();
    }
    static pelisk::USListBox& contas(FExportar& f) {
        // The cast is unchecked: the control of this name must really be a USListBox.
        return static_cast<pelisk::USListBox&>(f.controls().Item("lstContas"));
    }

    vb::Date hoje_;
    fs::path pasta_saida_, arquivo_;
    std::vector<win::DialogRequest> pedidos_;
    std::vector<std::string> caixas_;
};

TEST_F(JanelaExportar, TheYearsEntriesOfTheMarkedAccountsGoToTheFileTheDialogNames) {
    arquivo_ = pasta_saida_ / "livro.csv";
    com_janela([&](FExportar& f) {
        EXPECT_EQ(static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtDataIni")).Text(), "01/01/2026");
        EXPECT_EQ(static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtDataFim")).Text(), "31/12/2026");
        // Active accounts by name, marked; the inactive one after them, not marked.
        pelisk::USListBox& l = contas(f);
        // The indexes used below rest on this order: 0 Banco, 1 Caixa, 2 Poupança, 3 the inactive
        // account.
        ASSERT_EQ(l.ListCount(), 4);
        EXPECT_EQ(f.Marcadas(), (std::vector<std::int32_t>{ContaBanco, ContaCaixa, ContaPoupanca}));
        EXPECT_EQ(l.ItemData(3), ContaInativa);
        // Poupança left out.
        l.ItemSelected(2, false);
        f.USBtn_Click(0);
    });
    ASSERT_EQ(pedidos_.size(), 1u);
    EXPECT_EQ(pedidos_[0].kind, win::DialogKind::Save);
    EXPECT_TRUE(pedidos_[0].flags & win::OFN_OVERWRITEPROMPT) << "the dialog asks before replacing a file";
    EXPECT_EQ(pedidos_[0].default_extension, "csv");
    const auto bytes = vb::read_file_bytes(arquivo_);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, exportacao::EmCsv(exportacao::Ler(vb::DateSerial(2026, 1, 1), vb::DateSerial(2026, 12, 31),
                                                        {ContaBanco, ContaCaixa})));
    // The comparison above uses the same reader and writer as the window, so a literal line guards
    // against both sides being wrong alike.
    EXPECT_NE(bytes->find("05/03/2026;Caixa;Receita;;Salário;Cliente Um;Salário;;5000,00;Pago\r\n"), std::string::npos)
        << *bytes;
    EXPECT_EQ(bytes->find("Rendimento"), std::string::npos) << "an account not marked";
    EXPECT_EQ(bytes->find("antigo"), std::string::npos) << "a row out of the period";
    ASSERT_FALSE(caixas_.empty());
    // Of the four rows, Poupança's is unmarked and the 2025 one is out of the period, which leaves
    // 2.
    EXPECT_NE(caixas_.back().find("2 lançamentos foram exportados"), std::string::npos) << caixas_.back();
    EXPECT_FALSE(FExportar::Carregado()) << "the window closes once the file is written";
}

TEST_F(JanelaExportar, EachFormatWritesItsOwnFile) {
    // A bill not paid yet: in every format but OFX, whose statements hold what went through.
    sql("INSERT INTO tbl_financeiro (C_CODFIN, C_TIPO, C_CODCTA, C_CODCAT) VALUES (5, 1, 1, 1)");
    sql("INSERT INTO tbl_financeiro_comp (C_CODFIN, C_DATA, C_HISTORICO, C_VALOR, C_CONCLUIDO) VALUES "
        "(5, '2026-12-30', 'Aluguel de dezembro', 1200.50, 0)");
    // Read after the unpaid bill is added, so it holds the same four rows the window will export.
    const exportacao::Livro livro =
        exportacao::Ler(vb::DateSerial(2026, 1, 1), vb::DateSerial(2026, 12, 31), {ContaBanco, ContaCaixa, ContaPoupanca});
    // The loop number serves both as the Formato value and as the combo's index, so the list must
    // keep the enum's order.
    for (int formato = 0; formato < 4; ++formato) {
        const auto fmt = static_cast<exportacao::Formato>(formato);
        arquivo_ = pasta_saida_ / (std::string("livro.") + exportacao::Extensao(fmt));
        com_janela([&](FExportar& f) {
            static_cast<pelisk::USComboBox&>(f.controls().Item("txtFormato")).ListIndex(formato);
            f.USBtn_Click(0);
        });
        ASSERT_EQ(pedidos_.back().default_extension, exportacao::Extensao(fmt));
        const auto bytes = vb::read_file_bytes(arquivo_);
        ASSERT_TRUE(bytes) << arquivo_;
        if (fmt == exportacao::Formato::Xlsx) EXPECT_TRUE(bytes->starts_with("PK")) << "a zip archive";
        if (fmt == exportacao::Formato::Qif) EXPECT_EQ(*bytes, exportacao::EmQif(livro));
        // The bytes carry the date, so they match only if the window states the fixed clock's day.
        if (fmt == exportacao::Formato::Ofx) EXPECT_EQ(*bytes, exportacao::EmOfx(livro, hoje_));
        ASSERT_FALSE(caixas_.empty());
        // The three paid rows of 2026 plus the unpaid bill make 4; OFX drops the bill and reports
        // 3.
        EXPECT_NE(caixas_.back().find(fmt == exportacao::Formato::Ofx ? "3 lançamentos" : "4 lançamentos"),
                  std::string::npos)
            << caixas_.back();
    }
}

TEST_F(JanelaExportar, APeriodTypedWrongOrNoAccountMarkedAsksNoFile) {
    // In turn: a day that does not exist, a start after the end, and a good period with no account
    // marked.
    struct Caso {
        const char *ini, *fim;
        bool sem_contas;
    } casos[] = {{"31/02/2026", "31/12/2026", false}, {"01/06/2026", "01/05/2026", false}, {"01/01/2026", "31/12/2026", true}};
    // With a path set the dialog would accept, so a wrongly asked dialog could go on to write a
    // file and be caught below.
    arquivo_ = pasta_saida_ / "nada.csv";
    for (const Caso& c : casos) {
        com_janela([&](FExportar& f) {
            static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtDataIni")).Text(c.ini);
            static_cast<pelisk::USTextBoxEx&>(f.controls().Item("txtDataFim")).Text(c.fim);
            if (c.sem_contas)
                for (int i = 0; i < contas(f).ListCount(); ++i) contas(f).ItemSelected(i, false);
            f.USBtn_Click(0);
            // Checked inside the function because com_janela closes a window left open once it
            // returns.
            EXPECT_TRUE(FExportar::Carregado()) << c.ini << " " << c.fim << ": the window stays for the fix";
        });
    }
    // Requests pile up over the three cases, so one check at the end covers them all.
    EXPECT_TRUE(pedidos_.empty());
    EXPECT_FALSE(fs::exists(arquivo_));
}

TEST_F(JanelaExportar, AFullDiskIsToldAndLeavesTheOldFileWholeAndNoTemporaryFile) {
    arquivo_ = pasta_saida_ / "livro.csv";
    ASSERT_TRUE(vb::write_file_atomic(arquivo_, "o de antes"));
    com_janela([&](FExportar& f) {
        // The disk fills only around the click: the old file is already written, and space is back
        // before the checks.
        EncherDiscoEm(pasta_saida_);
        f.USBtn_Click(0);
        EsvaziarDisco();
    });
    ASSERT_FALSE(caixas_.empty());
    EXPECT_NE(caixas_.back().find("o disco está cheio"), std::string::npos) << caixas_.back();
    EXPECT_NE(caixas_.back().find("não foram exportados"), std::string::npos);
    EXPECT_EQ(*vb::read_file_bytes(arquivo_), "o de antes");
    // The folder began with livro.csv alone, so a count of 2 would mean a leftover from the failed
    // write.
    std::size_t arquivos = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta_saida_)) ++arquivos;
    EXPECT_EQ(arquivos, 1u) << "a temporary file left behind";
}

}  // namespace
}  // namespace fintaro::testing

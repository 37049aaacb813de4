// Auto-complete from a column of a private MariaDB table, as a person types.
#include <gtest/gtest.h>

#include "pelisk2012/textinput/auto_complete.h"
#include "pelisk2012/textinput/textbox_testing.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"
#include "platform/data/recordset.h"

namespace {

using namespace textbox_testing;
using ado::testing::PrivateServer;

class AutoComplete : public TextBoxForm {
protected:
    // The database is filled before the box gets the focus; each test then opens the completion
    // itself, so it can choose the table and column or add rows first.
    void SetUp() override {
        TextBoxForm::SetUp();
        db = vb::make_ref<ado::Connection>();
        db->Open(PrivateServer::shared().fresh_database("autocompletar"));
        db->Execute("CREATE TABLE tbl_contatos (C_CODCON INT PRIMARY KEY AUTO_INCREMENT, C_NOME VARCHAR(60))");
        db->Execute("CREATE TABLE tbl_vazia (C_NOME VARCHAR(60))");
        // Six rows give four values: the second 'Ana' falls to DISTINCT and the NULL is skipped by
        // the fetch. The doubled quote is SQL's way of writing the one in D'Ávila.
        db->Execute("INSERT INTO tbl_contatos (C_NOME) VALUES ('Ana'), ('Bruno'), ('Beatriz'), ('D''Ávila'), (NULL), ('Ana')");
        nome = &box("txtNome");
        nome->AutoSelect(false);
        focus(*nome);
    }
    void TearDown() override {
        // The completion's recordset was opened on this connection, so it is closed first.
        nome->FinalizeAutoComplete();
        db->Close();
        TextBoxForm::TearDown();
    }
    std::string selected() { return nome->SelText(); }

    vb::Ref<ado::Connection> db;
    pelisk::USTextBoxEx* nome = nullptr;
};

TEST_F(AutoComplete, CompletesAndSelectsTheAddedPart) {
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    ASSERT_NE(nome->auto_complete(), nullptr);
    EXPECT_EQ(nome->auto_complete()->value_count(), 4u);  // distinct, NULL left out
    type("B");
    EXPECT_EQ(nome->Text(), "Bruno");
    EXPECT_EQ(selected(), "runo");
    type("e");  // replaces the selection; the search goes on from "Bruno"
    EXPECT_EQ(nome->Text(), "Beatriz");
    EXPECT_EQ(selected(), "atriz");
}

TEST_F(AutoComplete, BackspaceAndDeletePauseAndTheSearchGoesOnFromTheLastFound) {
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    // "B" finds Bruno with "runo" selected; "e" replaces that part, and "Be" is searched from
    // Bruno on and finds Beatriz.
    type("Be");
    ASSERT_EQ(nome->Text(), "Beatriz");
    key(win::VK_BACK);  // the selection goes
    key(win::VK_BACK);  // the "e"
    EXPECT_EQ(nome->Text(), "B");
    type("r");  // from "Beatriz" on there is no "Br": nothing, and back to the first record
    EXPECT_EQ(nome->Text(), "Br");
    // The miss on "Br" put the position back to 0, so "Bru" now reaches Bruno, which comes before
    // Beatriz.
    type("u");
    EXPECT_EQ(nome->Text(), "Bruno");
    EXPECT_EQ(selected(), "no");
    // Delete removes the selected "no". That is a text change as well, and without the pause "Bru"
    // would be completed to "Bruno" again at once.
    key(win::VK_DELETE);  // Delete pauses too
    EXPECT_EQ(nome->Text(), "Bru");
    EXPECT_TRUE(nome->auto_complete()->paused());
    // The full stop is character 46, the same number as the Delete key's code. It tells whether
    // characters and key codes are kept apart: only key_down() may treat 46 as Delete.
    type(".");  // a full stop does not pause
    EXPECT_FALSE(nome->auto_complete()->paused());
}

TEST_F(AutoComplete, AQuoteInTheTypedTextIsJustACharacter) {
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    // The lower-case "d'" matches the folded value, and the box takes the stored spelling with its
    // capital. The selection counts characters, so the accented letter is one position though it
    // takes two bytes in UTF-8.
    type("d'");
    EXPECT_EQ(nome->Text(), "D'Ávila");
    EXPECT_EQ(selected(), "Ávila");
}

TEST_F(AutoComplete, WrongNamesAndEmptyTablesCompleteNothing) {
    // Three ways to have nothing to offer: the query fails on a table that does not exist, the
    // name is refused before any SQL is built, and the query succeeds without rows.
    for (const char* table : {"tbl_nada", "tbl_contatos`; DROP TABLE tbl_contatos; --", "tbl_vazia"}) {
        nome->Text("");
        nome->InitializeAutoComplete(db.get(), table, "C_NOME");
        ASSERT_NE(nome->auto_complete(), nullptr);
        type("A");
        EXPECT_EQ(nome->Text(), "A") << table;
    }
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME, C_CODCON");
    EXPECT_FALSE(nome->auto_complete()->has_recordset());
    vb::Ref<ado::Recordset> rs = db->Execute("SELECT COUNT(*) FROM tbl_contatos");
    // COUNT(*) counts the NULL and the repeated name too, so 6 means the table still has all its
    // rows.
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 6);
    nome->FinalizeAutoComplete();
    EXPECT_EQ(nome->auto_complete(), nullptr);
    nome->FinalizeAutoComplete();
}

TEST_F(AutoComplete, ANewInitialisationClosesTheOldRecordset) {
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    // This reference keeps the first object alive after the control replaces it, so its count can
    // still be read.
    com::Ref<pelisk::cTextEvents> first(nome->auto_complete());
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    EXPECT_EQ(first->ref_count(), 1);  // the control let go of it
    EXPECT_TRUE(nome->auto_complete()->has_recordset());
    db->Execute("INSERT INTO tbl_contatos (C_NOME) VALUES ('Carla')");
    nome->auto_complete()->Texto_AtualizarDados();
    // The four values from before and Carla; the new row shows only after the query is run again
    // and fetched.
    EXPECT_EQ(nome->auto_complete()->value_count(), 5u);
}

TEST_F(AutoComplete, NumberFieldsAreNeverCompleted) {
    nome->FormatType(pelisk::ENUM_FORMAT_TYPE::To_Number);
    // The value begins with the "12" typed below, so only the number format can keep it from being
    // completed.
    db->Execute("INSERT INTO tbl_contatos (C_NOME) VALUES ('123456')");
    nome->InitializeAutoComplete(db.get(), "tbl_contatos", "C_NOME");
    nome->SelStart(0);
    nome->SelLength(1);
    type("12");
    EXPECT_EQ(nome->Text(), "12");
}

}  // namespace

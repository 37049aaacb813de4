/*
 * Runs the recordset against tables on a private MySQL server and checks both what the client
 * holds and what the server stored. Before each test the fixture opens a fresh database and fills
 * one table with five known rows, so the keys, counts and sums expected below follow from that
 * data. Most tests open a recordset through the fixture's helper, change or move it, and then read
 * the result back with a separate query, so that a value right only in the client's copy does not
 * pass. Refusals are checked by error number through a small helper.
 */
#include "platform/data/recordset.h"

#include <gtest/gtest.h>

#include "platform/base/datetime.h"
#include "platform/data/ado_error.h"
#include "platform/data/command.h"
#include "platform/data/connection.h"
#include "platform/data/private_server_testing.h"

namespace {

using ado::testing::PrivateServer;

// GoogleTest builds a new fixture object for each test, so no test sees rows or session settings
// left by another. The connection is a member and outlives the recordsets a test body holds.
class RecordsetTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.Open(PrivateServer::shared().fresh_database("rs_test"));
        db.Execute(
            "CREATE TABLE conta (C_CODCTA INT AUTO_INCREMENT PRIMARY KEY, C_NOME VARCHAR(60) NOT NULL,"
            " C_LIMITE DOUBLE DEFAULT 0, C_VENC DATE NULL, C_INATIVO TINYINT NOT NULL DEFAULT 0,"
            " C_FOTO LONGBLOB NULL, C_OBS TEXT NULL)");
        // The key is left out, so the rows get 1 to 5 in this order and the next insert gets 6;
        // tests address rows by these numbers. Mixed case, accents, two NULL dates, a zero and a
        // negative limit are there for sorting, finding and filtering.
        db.Execute(
            "INSERT INTO conta (C_NOME, C_LIMITE, C_VENC) VALUES ('Banco', 10.5, '2024-01-31'),"
            " ('caixa', 3, NULL), ('Cartão', 1500.25, '2023-12-01'), ('Poupança', 0, '2024-02-29'),"
            " ('Ações', -7.75, NULL)");
    }
    // The default lock makes the rows changeable; tests that only read pass adLockReadOnly.
    vb::Ref<ado::Recordset> open(const std::string& sql, int lock = ado::adLockOptimistic) {
        vb::Ref<ado::Recordset> rs(new ado::Recordset());
        rs->Open(sql, db, ado::adOpenStatic, lock, 32);
        return rs;
    }
    ado::Connection db;
};

// Gives the number of the vb::Error that f raises, or 0 when f returns normally, so one comparison
// catches both a missing error and a wrong one. An exception of another kind passes through and
// fails the test.
int error_number(const std::function<void()>& f) {
    try {
        f();
    } catch (const vb::Error& e) {
        return e.number();
    }
    return 0;
}

TEST_F(RecordsetTest, FieldTypesAreTheDriversCodesAndValuesTheRuntimes) {
    db.Execute(
        "CREATE TABLE tipos (ti TINYINT, si SMALLINT, i INT, bi BIGINT, f FLOAT, d DOUBLE,"
        " n DECIMAL(12,2), dt DATE, tm TIME, ts DATETIME, c CHAR(3), vc VARCHAR(9), tx TEXT,"
        " vb VARBINARY(9), bl BLOB, b BIT(1), y YEAR)");
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold. Value gives a
    // Double for BIGINT, so only raw can show that the last digit survived.
    db.Execute(
        "INSERT INTO tipos VALUES (-5, 300, 70000, 9007199254740993, 1.5, 0.1, 12.34,"
        " '2024-02-29', '10:20:30', '1999-12-31 23:59:58', 'abc', 'xyz', 'long', 'b1', 'b2', 1, 2024)");
    auto rs = open("SELECT * FROM tipos", ado::adLockReadOnly);
    // The column's type code and the type of its value are separate answers and need not look
    // alike: BIGINT reports adBigInt but reads as Double, TIME reports adDBTime but reads as Date,
    // and YEAR is reported as a small integer.
    struct Case {
        const char* name;
        int type;
        vb::VarType var;
    } cases[] = {
        {"ti", ado::adTinyInt, vb::VarType::Integer},  {"si", ado::adSmallInt, vb::VarType::Integer},
        {"i", ado::adInteger, vb::VarType::Long},       {"bi", ado::adBigInt, vb::VarType::Double},
        {"f", ado::adSingle, vb::VarType::Single},      {"d", ado::adDouble, vb::VarType::Double},
        {"n", ado::adNumeric, vb::VarType::Currency},   {"dt", ado::adDBDate, vb::VarType::Date},
        {"tm", ado::adDBTime, vb::VarType::Date},       {"ts", ado::adDBTimeStamp, vb::VarType::Date},
        {"c", ado::adChar, vb::VarType::String},        {"vc", ado::adVarChar, vb::VarType::String},
        {"tx", ado::adLongVarChar, vb::VarType::String}, {"vb", ado::adVarBinary, vb::VarType::ByteArray},
        {"bl", ado::adLongVarBinary, vb::VarType::ByteArray}, {"b", ado::adBoolean, vb::VarType::Boolean},
        {"y", ado::adSmallInt, vb::VarType::Integer},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rs->Fields(c.name).Type(), c.type) << c.name;
        EXPECT_EQ(rs->Fields(c.name).Value().type(), c.var) << c.name;
    }
    EXPECT_EQ(*rs->Fields("bi").raw(), "9007199254740993");  // kept exactly as sent
    EXPECT_DOUBLE_EQ(rs->Fields("d").Value().to_double(), 0.1);
    EXPECT_EQ(rs->Fields("dt").Value().to_date(), vb::DateSerial(2024, 2, 29));
    vb::DateParts ts = vb::date_parts(rs->Fields("ts").Value().to_date());
    // Folding the parts into one number compares them at once: 1999 * 10000 + 12 * 100 + 31 =
    // 19991231. The time is folded into seconds since midnight in the same way.
    EXPECT_EQ(ts.year * 10000 + ts.month * 100 + ts.day, 19991231);
    EXPECT_EQ(ts.hour * 3600 + ts.minute * 60 + ts.second, 23 * 3600 + 59 * 60 + 58);
    EXPECT_TRUE(rs->Fields("b").Value().to_bool());
    EXPECT_EQ(rs->Fields("bl").ActualSize(), 2);
}

TEST_F(RecordsetTest, DecimalAmountsReadAndWriteEveryCent) {
    db.Execute("CREATE TABLE valores (id INT AUTO_INCREMENT PRIMARY KEY, v DECIMAL(17,2), p DECIMAL(30,10))");
    db.Execute("INSERT INTO valores (v, p) VALUES (-99999999999999.99, 0.1234567891)");
    auto rs = open("SELECT * FROM valores");
    // Sixteen digits: more than a double keeps.
    EXPECT_EQ(rs->Fields("v").Value().type(), vb::VarType::Currency);
    // from_scaled takes the amount times 10000, as Currency has four decimal places:
    // -99999999999999.99 becomes -999999999999999900.
    EXPECT_EQ(rs->Fields("v").Value().to_currency(), vb::Currency::from_scaled(-999999999999999900));
    // Text made by the runtime has the regional decimal comma, whereas raw and the server's own
    // casts below have a point.
    EXPECT_EQ(rs->Fields("v").Value().to_string(), "-99999999999999,99");
    // More places than Currency holds: a double, as before.
    EXPECT_EQ(rs->Fields("p").Value().type(), vb::VarType::Double);
    rs->AddNew();
    rs->Fields("v") = vb::Variant(vb::Currency::from_scaled(123456789012345600));
    rs->Update();
    // The cast makes the server write the amount as text, so the comparison shows what was stored
    // without passing through the client's decimal conversion. The highest id is the row just
    // added.
    auto back = db.Execute("SELECT CAST(v AS CHAR) FROM valores ORDER BY id DESC LIMIT 1");
    EXPECT_EQ(back->Fields(0).Value().to_string(), "12345678901234.56");
    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(db);
    cmd->CommandText = "SELECT CAST(? AS DECIMAL(17,2))";
    // The same range is checked for a Currency bound to a command's marker, a different way to the
    // server than a recordset's Update.
    const std::vector<vb::Variant> valor{vb::Variant(vb::Currency::from_scaled(999999999999999900))};
    EXPECT_EQ(*cmd->Execute(nullptr, &valor)->Fields(0).raw(), "99999999999999.99");
}

TEST_F(RecordsetTest, NullIsNotEmpty) {
    db.Execute("CREATE TABLE nn (a VARCHAR(5), b VARCHAR(5), z DATE)");
    // An empty mode lets the server take '0000-00-00', which its strict default refuses. The
    // setting belongs to the session, so it must come before the insert and on the same
    // connection.
    db.Execute("SET SESSION sql_mode = ''");
    db.Execute("INSERT INTO nn VALUES (NULL, '', '0000-00-00')");
    auto rs = open("SELECT * FROM nn");
    EXPECT_TRUE(rs->Fields("a").Value().is_null());
    EXPECT_TRUE(rs->Fields("a").is_null());
    EXPECT_EQ(rs->Fields("b").Value().type(), vb::VarType::String);
    EXPECT_EQ(rs->Fields("b").ActualSize(), 0);
    EXPECT_FALSE(rs->Fields("b").is_null());
    // The zero date reads as Null, but its text is kept for a faithful copy.
    EXPECT_TRUE(rs->Fields("z").Value().is_null());
    EXPECT_EQ(*rs->Fields("z").raw(), "0000-00-00");
}

TEST_F(RecordsetTest, MovingCountingAndPaging) {
    // Ordering by the key makes each row's position equal to its key, which the checks on
    // positions and values below count on.
    auto rs = open("SELECT C_CODCTA FROM conta ORDER BY C_CODCTA");
    EXPECT_FALSE(rs->BOF());
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_EQ(rs->AbsolutePosition(), 1);
    rs->MoveLast();
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    rs->MoveNext();
    EXPECT_TRUE(rs->EOF_());
    EXPECT_EQ(rs->AbsolutePosition(), ado::adPosEOF);
    // Stepping onto EOF is allowed, as above; stepping on from there is an error, and so is
    // reading a field.
    EXPECT_EQ(error_number([&] { rs->MoveNext(); }), static_cast<int>(ado::ErrorValue::NoCurrentRecord));
    EXPECT_EQ(error_number([&] { rs->Fields(0).Value(); }), static_cast<int>(ado::ErrorValue::NoCurrentRecord));
    rs->MoveFirst();
    rs->MovePrevious();
    EXPECT_TRUE(rs->BOF());

    // Five rows in pages of two make pages 1-2, 3-4 and 5. The count rounds up to 3, page 3 starts
    // at position 5, and page 2 starts at position 3, where the key is 3.
    rs->PageSize(2);
    EXPECT_EQ(rs->PageCount(), 3);
    rs->AbsolutePage(3);
    EXPECT_EQ(rs->AbsolutePosition(), 5);
    EXPECT_EQ(rs->AbsolutePage(), 3);
    rs->AbsolutePage(2);
    EXPECT_EQ(rs->Fields(0).Value().to_int32(), 3);
    EXPECT_THROW(rs->AbsolutePage(4), vb::Error);

    // Taken after the refused jump to page 4, so finding key 3 again also shows that the refusal
    // left the current row alone.
    auto mark = rs->Bookmark();
    rs->MoveFirst();
    rs->Bookmark(mark);
    EXPECT_EQ(rs->Fields("c_codcta").Value().to_int32(), 3);  // names without regard to case
    EXPECT_EQ(error_number([&] { rs->Fields("nope"); }), static_cast<int>(ado::ErrorValue::ItemNotFound));

    // With no rows both ends are true at once, so a loop that tests only EOF_ does not run.
    auto empty = open("SELECT * FROM conta WHERE 1 = 0");
    EXPECT_TRUE(empty->BOF());
    EXPECT_TRUE(empty->EOF_());
    EXPECT_EQ(empty->RecordCount(), 0);
    EXPECT_EQ(empty->PageCount(), 0);
}

TEST_F(RecordsetTest, FindSortAndFilter) {
    auto rs = open("SELECT * FROM conta");
    rs->Sort("C_LIMITE DESC");
    std::vector<std::string> names;
    // The loop starts without MoveFirst. Banco was current before the sort but is second in the
    // new order, so Cartão coming first shows that the cursor stands at the start of the new order
    // and did not follow its old row.
    for (; !rs->EOF_(); rs->MoveNext()) names.push_back(rs->Fields("C_NOME").Value().to_string());
    EXPECT_EQ(names, (std::vector<std::string>{"Cartão", "Banco", "caixa", "Poupança", "Ações"}));

    rs->Sort("C_NOME");  // texts without regard to case
    rs->MoveFirst();
    EXPECT_EQ(rs->Fields("C_NOME").Value().to_string(), "Ações");
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("C_NOME").Value().to_string(), "Banco");
    // Comparing bytes would put every capital before the small letters and give Cartão here;
    // ignoring case puts caixa before it.
    rs->MoveNext();
    EXPECT_EQ(rs->Fields("C_NOME").Value().to_string(), "caixa");

    // Three limits are above 1 (10.5, 3 and 1500.25), but caixa has no date, which leaves two. In
    // these criteria <> NULL means "has a value", unlike in SQL, where that comparison is never
    // true.
    rs->Filter("C_LIMITE > 1 AND C_VENC <> NULL");
    EXPECT_EQ(rs->RecordCount(), 2);
    // The pattern ignores case and matches caixa and Cartão; the negative limit adds Ações.
    rs->Filter("C_NOME LIKE 'ca*' OR C_LIMITE < 0");
    EXPECT_EQ(rs->RecordCount(), 3);
    // Banco and Poupança match; rows with a NULL date do not.
    rs->Filter("C_VENC >= #2024-01-01#");
    EXPECT_EQ(rs->RecordCount(), 2);
    rs->Filter("");
    EXPECT_EQ(rs->RecordCount(), 5);
    EXPECT_THROW(rs->Filter("NO_SUCH = 1"), vb::Error);
    // A criterion that is refused leaves the rows shown as they were.
    EXPECT_EQ(rs->RecordCount(), 5);

    // Back to the fetched order, on which the searches below depend for what lies before and after
    // a row.
    rs->Sort("");
    rs->MoveFirst();
    rs->Find("C_NOME = 'POUPANÇA'");
    ASSERT_FALSE(rs->EOF_());
    EXPECT_EQ(rs->Fields("C_CODCTA").Value().to_int32(), 4);
    rs->Find("C_LIMITE = 10.5", 1);  // skips the current row, finds nothing after it
    EXPECT_TRUE(rs->EOF_());
    rs->MoveLast();
    // A number may be written with the decimal comma too. The search runs from the last row back
    // to the first.
    rs->Find("C_LIMITE = 10,5", 0, ado::adSearchBackward);
    EXPECT_EQ(rs->Fields("C_CODCTA").Value().to_int32(), 1);
}

TEST_F(RecordsetTest, AddNewReadsBackTheGeneratedKeyAndDefaults) {
    // No key is 0, so this fetches the columns but no rows: an empty recordset that can still take
    // new ones.
    auto rs = open("SELECT * FROM conta WHERE C_CODCTA = 0");
    ASSERT_TRUE(rs->EOF_());
    rs->AddNew();
    // Quote, backslash and double quotes would each need escaping inside SQL text; as a bound
    // value they must arrive unchanged.
    rs->Fields("C_NOME") = "D'Ávila \\ \"x\"";
    rs->Fields("C_VENC") = "31/01/2025";  // regional order, as the grid hands it in
    rs->Update();
    // Neither this key nor the two defaults below were set here, so they can only come from
    // reading the row back after the insert.
    EXPECT_EQ(rs->Fields("C_CODCTA").Value().to_int32(), 6);
    EXPECT_EQ(rs->Fields("C_INATIVO").Value().to_int32(), 0);  // the server's default
    EXPECT_EQ(rs->Fields("C_LIMITE").Value().to_double(), 0);
    EXPECT_EQ(rs->RecordCount(), 1);

    auto back = db.Execute("SELECT C_NOME, C_VENC FROM conta WHERE C_CODCTA = 6");
    EXPECT_EQ(back->Fields(0).Value().to_string(), "D'Ávila \\ \"x\"");
    EXPECT_EQ(*back->Fields(1).raw(), "2025-01-31");
}

TEST_F(RecordsetTest, DateTextsConvertAndInvalidOnesStoreNull) {
    auto rs = open("SELECT * FROM conta WHERE C_CODCTA = 1");
    // The slash form puts the day first, so 05/03/2024 is 5 March. 31/02/2024 and 2024-13-01 have
    // the shape of a date but name no real day, and store NULL like blank text does.
    struct Case {
        vb::Variant value;
        std::optional<std::string> stored;
    } cases[] = {
        {vb::Variant("2024-03-05"), "2024-03-05"},
        {vb::Variant("05/03/2024"), "2024-03-05"},
        {vb::Variant(vb::DateSerial(2020, 2, 29)), "2020-02-29"},
        {vb::Variant("  "), std::nullopt},
        {vb::Variant("31/02/2024"), std::nullopt},
        {vb::Variant("2024-13-01"), std::nullopt},
        {vb::Variant::null(), std::nullopt},
    };
    for (const auto& c : cases) {
        rs->Fields("C_VENC") = c.value;
        rs->Update();
        auto back = db.Execute("SELECT C_VENC FROM conta WHERE C_CODCTA = 1");
        // Both sides are optional, so a NULL column equals nullopt and no case needs a branch of
        // its own.
        EXPECT_EQ(back->Fields(0).raw(), c.stored) << c.value.to_string();
    }
}

TEST_F(RecordsetTest, UpdateAndDeleteChangeOnlyTheirRow) {
    auto rs = open("SELECT * FROM conta ORDER BY C_CODCTA");
    // Moves one on from the first row, to key 2.
    rs->Move(1);
    rs->Fields("C_LIMITE") = 99.125;
    rs->Fields("C_OBS") = "linha1\r\nlinha2";
    rs->MoveNext();  // a move sends the pending change
    EXPECT_EQ(db.Execute("SELECT C_LIMITE FROM conta WHERE C_CODCTA = 2")->Fields(0).Value().to_double(), 99.125);
    // The total is 1602.125 only if the other four limits are untouched. Each of these numbers is
    // an exact binary fraction, so comparing doubles for equality holds.
    EXPECT_EQ(db.Execute("SELECT SUM(C_LIMITE) FROM conta")->Fields(0).Value().to_double(), 10.5 + 99.125 + 1500.25 - 7.75);
    // The move has made key 3 current. Cancelling drops the new text before anything is sent, and
    // the fetched value shows again.
    rs->Fields("C_NOME") = "mudado";
    rs->CancelUpdate();
    EXPECT_EQ(rs->Fields("C_NOME").Value().to_string(), "Cartão");

    rs->Delete();
    EXPECT_EQ(rs->RecordCount(), 4);
    EXPECT_EQ(rs->Fields("C_CODCTA").Value().to_int32(), 4);  // the next row is current
    EXPECT_EQ(db.Execute("SELECT COUNT(*) FROM conta")->Fields(0).Value().to_int32(), 4);
    EXPECT_EQ(db.Execute("SELECT COUNT(*) FROM conta WHERE C_CODCTA = 3")->Fields(0).Value().to_int32(), 0);

    // A row removed behind the recordset's back cannot be updated, and says so.
    db.Execute("DELETE FROM conta WHERE C_CODCTA = 4");
    // The recordset still holds its own copy of key 4, so the edit itself succeeds; the missing
    // row is noticed when Update reaches the server.
    rs->Fields("C_NOME") = "x";
    EXPECT_THROW(rs->Update(), vb::Error);
    rs->CancelUpdate();

    rs->Requery();
    // Of five rows, one went through Delete and one through the direct statement; the recordset
    // learns of the second by running its source again.
    EXPECT_EQ(rs->RecordCount(), 3);
}

TEST_F(RecordsetTest, RefusedValuesAndReadOnlyRecordsets) {
    auto rs = open("SELECT * FROM conta ORDER BY C_CODCTA");
    // A value the column cannot take: the error the program's forms step over.
    EXPECT_EQ(error_number([&] { rs->Fields("C_LIMITE") = "abc"; }),
              static_cast<int>(ado::ErrorValue::ErrorsOccurred));
    EXPECT_EQ(error_number([&] { rs->Fields("C_INATIVO") = "x1"; }),
              static_cast<int>(ado::ErrorValue::ErrorsOccurred));
    rs->CancelUpdate();

    // Execute hands back a recordset that cannot be changed, so both editing a field and adding a
    // row are refused.
    auto ro = db.Execute("SELECT * FROM conta");
    EXPECT_EQ(error_number([&] { ro->Fields("C_NOME") = "x"; }),
              static_cast<int>(ado::ErrorValue::FeatureNotAvailable));
    EXPECT_EQ(error_number([&] { ro->AddNew(); }), static_cast<int>(ado::ErrorValue::FeatureNotAvailable));

    // The server refuses NULL in a NOT NULL column: the server's error comes back.
    rs->AddNew();
    // C_NOME is left unset although its column allows no NULL and has no default, so the insert
    // fails on the server and raises DatabaseError, not an error of the client's own checks.
    rs->Fields("C_LIMITE") = 1.0;
    EXPECT_THROW(rs->Update(), ado::DatabaseError);
    rs->CancelUpdate();
}

TEST_F(RecordsetTest, ChunksOfLongValues) {
    std::vector<std::uint8_t> bytes(5000);
    // Multiplying by 7 runs through all 256 byte values before repeating, zero included, so a
    // value cut at a zero byte would be noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    auto rs = open("SELECT C_CODCTA, C_FOTO FROM conta WHERE C_CODCTA = 1");
    // The first piece replaces the NULL held so far and the second is added to it: 4096 + 904 =
    // 5000 bytes, sent together by one Update.
    rs->Fields("C_FOTO").AppendChunk(vb::ByteArray(bytes.begin(), bytes.begin() + 4096));
    rs->Fields("C_FOTO").AppendChunk(vb::ByteArray(bytes.begin() + 4096, bytes.end()));
    rs->Update();

    auto back = open("SELECT C_FOTO FROM conta WHERE C_CODCTA = 1", ado::adLockReadOnly);
    auto& f = back->Fields(0);
    EXPECT_EQ(f.ActualSize(), 5000);
    vb::ByteArray all;
    // GetChunk remembers where it stopped, so `at` only bounds the loop: the first pass gets 4096
    // bytes and the second the remaining 904.
    for (std::int64_t at = 0; at < f.ActualSize(); at += 4096) {
        auto chunk = f.GetChunk(4096);
        ASSERT_TRUE(chunk.is_byte_array());
        all.insert(all.end(), chunk.get_if<vb::ByteArray>()->begin(), chunk.get_if<vb::ByteArray>()->end());
    }
    EXPECT_EQ(all, vb::ByteArray(bytes.begin(), bytes.end()));
    EXPECT_TRUE(f.GetChunk(10).is_null());  // past the end

    // Key 2 has a NULL photo, which gives size 0 and a Null chunk on the very first call.
    auto none = open("SELECT C_FOTO FROM conta WHERE C_CODCTA = 2", ado::adLockReadOnly);
    EXPECT_EQ(none->Fields(0).ActualSize(), 0);
    EXPECT_TRUE(none->Fields(0).GetChunk(10).is_null());
}

// Fields by name: without regard to case (the Latin letters of Portuguese included), the
// whole name only, the first of two columns of one name, and the names of the rows held now
// (after a reopen with other columns, and for rows a command fetched).
TEST_F(RecordsetTest, FieldsByNameWholeWithoutCaseAndOfTheRowsHeldNow) {
    // The last two columns differ only in case, so both spellings must lead to the first of them,
    // column 2.
    auto rs = open("SELECT C_NOME, C_LIMITE AS `Descrição`, C_CODCTA AS x, C_INATIVO AS X FROM conta ORDER BY C_CODCTA",
                   ado::adLockReadOnly);
    const struct {
        const char* name;
        int column;  // -1: not found
    } cases[] = {
        {"C_NOME", 0}, {"c_nome", 0}, {"C_Nome", 0}, {"C_NOM", -1}, {"C_NOMEX", -1}, {"", -1},
        {"Descrição", 1}, {"DESCRIÇÃO", 1}, {"descriÇão", 1}, {"Descricao", -1},
        {"x", 2}, {"X", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.column < 0) {
            EXPECT_EQ(error_number([&] { rs->Fields(c.name); }), static_cast<int>(ado::ErrorValue::ItemNotFound));
        } else {
            // Comparing addresses shows that a lookup by name gives the very Field object that the
            // position gives, not merely an equal one.
            EXPECT_EQ(&rs->Fields(c.name), &rs->Fields(static_cast<std::size_t>(c.column)));
        }
    }
    rs->Close();
    rs->Open("SELECT C_OBS, C_VENC FROM conta", db, ado::adOpenStatic, ado::adLockReadOnly, 32);
    EXPECT_EQ(error_number([&] { rs->Fields("C_NOME"); }), static_cast<int>(ado::ErrorValue::ItemNotFound));
    EXPECT_EQ(&rs->Fields("c_venc"), &rs->Fields(std::size_t{1}));

    vb::Ref<ado::Command> cmd(new ado::Command);
    cmd->ActiveConnection(db);
    // Rows fetched by a command enter the recordset by another route than Open, so the name lookup
    // is checked there too, with an accented letter in the other case.
    cmd->CommandText = "SELECT C_CODCTA AS Código, C_NOME FROM conta WHERE C_CODCTA = ?";
    std::vector<vb::Variant> values{vb::Variant(3)};
    auto fetched = cmd->Execute(nullptr, &values);
    EXPECT_EQ(fetched->Fields("CÓDIGO").Value().to_int32(), 3);
    EXPECT_EQ(fetched->Fields("c_nome").Value().to_string(), "Cartão");
}

TEST_F(RecordsetTest, ClosedRecordsetsRefuseWork) {
    // A statement without rows still returns a recordset object, but a closed one: State may be
    // asked, while EOF_ raises ObjectClosed.
    auto rs = db.Execute("UPDATE conta SET C_INATIVO = 0");
    EXPECT_EQ(rs->State(), ado::adStateClosed);
    EXPECT_EQ(error_number([&] { rs->EOF_(); }), static_cast<int>(ado::ErrorValue::ObjectClosed));
    auto open_rs = open("SELECT * FROM conta");
    db.Close();
    // The rows stay readable, changes cannot reach the closed connection.
    EXPECT_EQ(open_rs->RecordCount(), 5);
    // Setting a field only changes the pending edit held on the client, so it works without a
    // connection; Update is the first step that needs one.
    open_rs->Fields("C_NOME") = "x";
    EXPECT_EQ(error_number([&] { open_rs->Update(); }), static_cast<int>(ado::ErrorValue::InvalidConnection));
}

}  // namespace

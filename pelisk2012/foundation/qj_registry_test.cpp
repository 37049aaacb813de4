/*
 * Drives the registry wrapper through text paths, mostly under HKCU\Software\Acme, and compares
 * what it reads, lists, exports and imports with what was written. The tests count on that key
 * being absent at the start. Calls that write, create or delete answer nonzero on success and 0 on
 * failure, while the listing calls answer a count, or -1 for a key that is not there. Whether a
 * write may create its key is a switch kept in the wrapper object, which an import has to work
 * around and leave as it found it. Export and import are tested as a pair, through .reg files in
 * the fixture's folder.
 */
#include "pelisk2012/foundation/qj_registry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "platform/base/capped_child_testing.h"
#include "platform/base/error.h"
#include "platform/base/file_io.h"
#include "platform/com/dispatch.h"
#include "platform/system/paths.h"
#include "platform/system/registry.h"
#include "platform/system/system_testing.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"
#include "platform/vb/textbox.h"

using pelisk::QJ_REGISTRY;
namespace fs = std::filesystem;

namespace {

class QjRegistry : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the private home is in place
    // before the registry object exists and outlives it.
    win::testing::PrivateHome home;
    com::Ref<QJ_REGISTRY> reg = com::make_ref<QJ_REGISTRY>();
    const std::string acme = "HKCU\\Software\\Acme";
    // Built by count and character, because a plain "\0" literal would convert to an empty string.
    const std::string nul = std::string(1, '\0');

    std::string file(const char* name) { return (home.folder() / name).string(); }
    // Leaves one value of each kind the wrapper writes: a default string, a named string, two
    // bytes and a DWORD. An ASSERT that fails here returns from this helper only, so the calling
    // test would still go on.
    void fill_acme() {
        ASSERT_NE(reg->WriteString(acme, "@", "x"), 0);
        ASSERT_NE(reg->WriteString(acme, "a", "1"), 0);
        ASSERT_NE(reg->WriteBinary(acme, "b", "0A FF"), 0);
        ASSERT_NE(reg->WriteDWORD(acme, "c", 26), 0);
    }
};

}  // namespace

TEST_F(QjRegistry, PathsNameTheSameKeyInEveryForm) {
    ASSERT_NE(reg->CreateKey("hkcu\\Software\\Acme"), 0);
    // The key was made under the short, lower-case root word, so these lookups succeed only if
    // both root spellings and any letter case lead to the same place.
    EXPECT_TRUE(reg->KeyExists("HKEY_CURRENT_USER\\Software\\Acme"));
    EXPECT_TRUE(reg->KeyExists("hkey_current_user\\SOFTWARE\\acme"));
    EXPECT_TRUE(reg->KeyExists("HKCU"));  // the root itself
    // An unknown root word is answered with false and does not throw.
    EXPECT_FALSE(reg->KeyExists("HKXX\\Software\\Acme"));
    EXPECT_EQ(reg->CreateKey("Software\\Acme"), 0);  // no root word
    // The same path under another root stays absent, which shows that neither call above fell back
    // to a different root.
    EXPECT_FALSE(reg->KeyExists("HKLM\\Software\\Acme"));
}

TEST_F(QjRegistry, StringsAsWritten) {
    EXPECT_EQ(reg->ReadString(acme, "nada"), nul);  // missing: the default of one NUL
    EXPECT_EQ(reg->ReadString(acme, "nada", "p"), "p");
    ASSERT_NE(reg->WriteString(acme, "vazio", ""), 0);
    // An empty string that was stored reads like a missing one: the caller's default "p" comes
    // back.
    EXPECT_EQ(reg->ReadString(acme, "vazio", "p"), "p");
    ASSERT_NE(reg->WriteString(acme, "blanks", "  abc  "), 0);
    // Only the leading blanks are lost between writing and reading; the two at the end survive.
    EXPECT_EQ(reg->ReadString(acme, "blanks"), "abc  ");
    std::string longer(600, 'z');
    ASSERT_NE(reg->WriteString(acme, "longo", longer + "ção"), 0);
    EXPECT_EQ(reg->ReadString(acme, "longo"), longer + "ção");  // no cut at 254
    // "@" is the default value for strings, a name like any other for DWORDs.
    ASSERT_NE(reg->WriteString(acme, "@", "padrão"), 0);
    // An empty name reads what was written under "@", so for strings both spellings mean the key's
    // default value.
    EXPECT_EQ(reg->ReadString(acme, ""), "padrão");
    ASSERT_NE(reg->WriteDWORD(acme, "@", 7), 0);
    EXPECT_EQ(reg->ReadDWORD(acme, "@"), 7);
    // The DWORD 7 was stored beside the default string and did not replace it, so the two can hold
    // different data at the same time.
    EXPECT_EQ(reg->ReadString(acme, ""), "padrão");
    EXPECT_TRUE(reg->ValueExists(acme, "@"));
    EXPECT_FALSE(reg->ValueExists(acme, "nada"));
}

TEST_F(QjRegistry, DwordsAndBinaries) {
    ASSERT_NE(reg->WriteDWORD(acme, "n", -1), 0);
    EXPECT_EQ(reg->ReadDWORD(acme, "n"), -1);
    // A missing DWORD answers -1, the same as the stored -1 above. A caller that must tell them
    // apart has to pass its own default or ask ValueExists.
    EXPECT_EQ(reg->ReadDWORD(acme, "nada"), -1);
    EXPECT_EQ(reg->ReadDWORD(acme, "nada", 5), 5);
    ASSERT_NE(reg->WriteString(acme, "curto", "AB"), 0);  // two bytes fill the low bytes
    // The first character is the lowest byte: 'A' is 0x41 and 'B' is 0x42, which gives 0x4241.
    EXPECT_EQ(reg->ReadDWORD(acme, "curto"), 0x4241);
    ASSERT_NE(reg->WriteString(acme, "longo", "ABCDE"), 0);
    // Five characters do not fit the four bytes of a DWORD, so the default 9 is returned and not
    // the first four bytes.
    EXPECT_EQ(reg->ReadDWORD(acme, "longo", 9), 9);
    ASSERT_NE(reg->WriteBinary(acme, "b", "0a ff 00"), 0);
    // Digits may be written in either case and are read back in upper case, one blank between
    // bytes.
    EXPECT_EQ(reg->ReadBinary(acme, "b"), "0A FF 00");
    ASSERT_NE(reg->WriteBinary(acme, "vazio", ""), 0);
    // An empty binary counts as present, unlike an empty string: the default "p" is not used.
    EXPECT_EQ(reg->ReadBinary(acme, "vazio", "p"), "");
    EXPECT_EQ(reg->ReadBinary(acme, "nada", "p"), "p");
    // Text that is not hexadecimal is the caller's error.
    EXPECT_THROW(reg->WriteBinary(acme, "x", "0x0a"), vb::Error);
}

TEST_F(QjRegistry, NoKeyIsMadeWhenAskedNotTo) {
    // The switch stays off for later calls on this object until it is set again.
    reg->CreateKeyIfDoesntExists(false);
    EXPECT_EQ(reg->WriteString(acme, "a", "1"), 0);
    EXPECT_EQ(reg->WriteDWORD(acme, "a", 1), 0);
    EXPECT_EQ(reg->WriteBinary(acme, "a", "01"), 0);
    EXPECT_FALSE(reg->KeyExists(acme));
    // The refused writes must not leave the parent key behind either, so the whole path is still
    // missing.
    EXPECT_FALSE(reg->KeyExists("HKCU\\Software"));
    reg->CreateKeyIfDoesntExists(true);
    // The same write that answered 0 above now succeeds, so only the switch stood in its way.
    EXPECT_NE(reg->WriteString(acme, "a", "1"), 0);
}

TEST_F(QjRegistry, KeysAndValuesListed) {
    std::vector<std::string> keys{"stale"};
    // A missing key gives -1, which keeps it apart from a key that exists but has no subkeys,
    // answered with 0 below.
    EXPECT_EQ(reg->EnumKeys(acme, keys), -1);
    ASSERT_NE(reg->CreateKey(acme), 0);
    EXPECT_EQ(reg->EnumKeys(acme, keys), 0);
    // The "stale" entry is gone: a successful listing replaces the contents of the vector and does
    // not append to them.
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(reg->HaveSubkey(acme));
    reg->CreateKey(acme + "\\Um");
    reg->CreateKey(acme + "\\Dois");
    EXPECT_EQ(reg->EnumKeys(acme, keys), 2);
    // Um was created first but Dois is listed first, so callers cannot count on creation order for
    // keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"Dois", "Um"}));
    EXPECT_TRUE(reg->HaveSubkey(acme));

    fill_acme();
    // The blanks around this name do not survive; the listing below shows it as "espaço".
    ASSERT_NE(reg->WriteString(acme, " espaço ", "t"), 0);
    std::vector<std::string> names;
    std::vector<vb::Variant> values{vb::Variant(1)};
    EXPECT_EQ(reg->EnumValues(acme + "\\Nada", names, values), -1);
    EXPECT_EQ(values.size(), 1u);  // untouched
    // Four values from fill_acme and the one just added make five.
    ASSERT_EQ(reg->EnumValues(acme, names, values), 5);
    // The default value is listed under an empty name, not "@". Names and values run in parallel,
    // so values[3] belongs to "c".
    EXPECT_EQ(names, (std::vector<std::string>{"", "a", "b", "c", "espaço"}));
    EXPECT_EQ(values[1].to_string(), "1");
    EXPECT_EQ(values[2].to_string(), "0A FF");
    EXPECT_EQ(values[3].to_int32(), 26);
    // 4 is the number of REG_DWORD, and "c" is the only DWORD among the five values.
    ASSERT_EQ(reg->EnumValues(acme, names, values, 4), 1);
    EXPECT_EQ(names[0], "c");
    win::HKEY k;
    ASSERT_EQ(win::RegOpenKey(win::HKEY_CURRENT_USER, "Software\\Acme", &k), win::ERROR_SUCCESS);
    // The string is given its length of 3, since without it the text would end at the first NUL.
    // The value is written straight through the API because its type is none of the three kinds
    // the wrapper's write calls above produce.
    win::RegSetValueEx(k, "multi", win::REG_MULTI_SZ, std::string("a\0\0", 3));
    win::RegCloseKey(k);
    ASSERT_EQ(reg->EnumValues(acme, names, values), 6);
    // A type with no conversion is still counted and named, and its place in the vector is kept by
    // an empty Variant, so the two lists stay aligned.
    EXPECT_TRUE(values[5].is_empty());
}

TEST_F(QjRegistry, DeletionsReportWhatHappened) {
    reg->CreateKey(acme + "\\Sub");
    ASSERT_NE(reg->WriteString(acme, "v", "1"), 0);
    // The value "v" goes on existing too, as the deletion further down shows: a refused KillKey
    // takes nothing away.
    EXPECT_EQ(reg->KillKey(acme), 0);  // has a subkey: it stays
    EXPECT_TRUE(reg->KeyExists(acme));
    EXPECT_NE(reg->KillKey(acme + "\\Sub"), 0);
    // Deleting a key that is already gone is reported as a failure, not as success.
    EXPECT_EQ(reg->KillKey(acme + "\\Sub"), 0);
    // The value was written as "v", so value names match without regard to case.
    EXPECT_NE(reg->KillValue(acme, "V"), 0);
    EXPECT_EQ(reg->KillValue(acme, "v"), 0);  // gone already
    EXPECT_EQ(reg->KillValue(acme + "\\Nada", "v"), 0);
    // The Run key with its trailing backslash, as the settings screen deletes it.
    std::string run = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_NE(reg->WriteString(run, "Fintaro", "/opt/fintaro\\fintaro.exe /m"), 0);
    // Written through the short root word and read through the long one, and the mixed slashes of
    // the command come back unchanged.
    EXPECT_EQ(reg->ReadString("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "Fintaro", ""),
              "/opt/fintaro\\fintaro.exe /m");
    // The path ends in a backslash here and had none when the value was written; both must reach
    // the same key.
    EXPECT_NE(reg->KillValue(run + "\\", "Fintaro"), 0);
    EXPECT_FALSE(reg->ValueExists(run, "Fintaro"));
}

TEST_F(QjRegistry, BinaryTextForms) {
    std::string v = "0a 1";
    // With the blank removed the digits are 0a1. The pair 0a gives 0x0A, and the lone 1 is taken
    // as a high digit and gives 0x10.
    EXPECT_EQ(reg->StrToBin(v), std::string("\x0a\x10", 2));
    EXPECT_EQ(v, "0a1");  // the caller's text loses its blanks
    std::string empty = "   ";
    EXPECT_EQ(reg->StrToBin(empty), "");
    // A blank goes before each byte, the first included, so the result starts with one. The
    // character ÿ has the Windows-1252 code FF.
    EXPECT_EQ(reg->BinToStr(std::string("\x0a", 1) + "ÿ"), " 0A FF");
    EXPECT_EQ(reg->BinToStr(std::string(1, '\0')), " 00");
    // Every byte goes to a character and back.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        const char* d = "0123456789ABCDEF";
        all += d[b >> 4];
        all += d[b & 15];
    }
    // StrToBin may change the text it is given, so it works on a copy and the comparison keeps the
    // original.
    std::string copy = all;
    std::string chars = reg->StrToBin(copy);
    std::string back = reg->BinToStr(chars);
    // BinToStr puts a blank before each byte, and these must go before the text can equal the
    // unbroken digits.
    back.erase(std::remove(back.begin(), back.end(), ' '), back.end());
    EXPECT_EQ(back, all);
    // Empty text is not valid here, although WriteBinary takes it and stores an empty value. A
    // caller that checks first will therefore turn empty input away.
    EXPECT_FALSE(reg->isBinValid(""));
    EXPECT_TRUE(reg->isBinValid("0a ff"));
    EXPECT_FALSE(reg->isBinValid("0x0a"));
    std::string bad = "0a zz 11";
    // 0a becomes the byte 10, a line feed. Reading stops at "zz", so the good pair 11 after it is
    // lost as well.
    EXPECT_EQ(reg->StrToBin(bad), "\n");  // what was read before the bad pair
}

TEST_F(QjRegistry, AddShellWritesTheAssociation) {
    std::string ext = "TXT";
    ASSERT_NE(reg->addShell(ext, "Texto simples", "abrir", "&Abrir com o Editor", "editor.exe \"%1\""), 0);
    // The extension is lowered in the caller's own variable, and the lowered form is what the key
    // names below are built from.
    EXPECT_EQ(ext, "txt");
    // The association is a chain: .txt names the class txtfile, whose default value is the
    // description, whose shell\abrir key holds the menu text, and whose command key holds the
    // command line.
    EXPECT_EQ(reg->ReadString("HKCR\\.txt", ""), "txtfile");
    EXPECT_EQ(reg->ReadString("HKCR\\txtfile", ""), "Texto simples");
    EXPECT_EQ(reg->ReadString("HKCR\\txtfile\\shell\\abrir", ""), "&Abrir com o Editor");
    EXPECT_EQ(reg->ReadString("HKCR\\txtfile\\shell\\abrir\\command", ""), "editor.exe \"%1\"");
    // No icon was passed, so the key must be missing and not present with an empty value.
    EXPECT_FALSE(reg->KeyExists("HKCR\\txtfile\\DefaultIcon"));
    // The same call also writes a desktop entry below the home folder, named after the class and
    // the verb, here txtfile and abrir.
    auto entry = vb::read_file_bytes(home.folder() / ".local/share/applications/pelisk2012-txtfile-abrir.desktop");
    ASSERT_TRUE(entry.has_value());
    // In the desktop entry the quoted "%1" becomes %f, without quotes, while the registry keeps
    // the command as it was given.
    EXPECT_NE(entry->find("\nExec=editor.exe %f\n"), std::string::npos) << *entry;
    EXPECT_NE(entry->find("\nMimeType="), std::string::npos);
    EXPECT_NE(entry->find("\nName=&Abrir com o Editor\n"), std::string::npos);

    std::string ext2 = "Fin";
    ASSERT_NE(reg->addShell(ext2, "Cópia", "open", "Abrir", "/opt/fintaro/fintaro %1", "/opt/fintaro/icone.ico,0"), 0);
    // The registry keeps the icon with its index ",0"; the desktop entry checked below has the
    // path alone.
    EXPECT_EQ(reg->ReadString("HKCR\\finfile\\DefaultIcon", ""), "/opt/fintaro/icone.ico,0");
    entry = vb::read_file_bytes(home.folder() / ".local/share/applications/pelisk2012-finfile-open.desktop");
    ASSERT_TRUE(entry.has_value());
    // An extension such as "fin" gets a type made from its own name, application/x-extension-fin.
    EXPECT_NE(entry->find("\nMimeType=application/x-extension-fin;\n"), std::string::npos) << *entry;
    EXPECT_NE(entry->find("\nIcon=/opt/fintaro/icone.ico\n"), std::string::npos) << *entry;
    // A command that names nothing here cannot be associated.
    std::string ext3 = "x";
    EXPECT_EQ(reg->addShell(ext3, "X", "open", "Abrir", "C:\\app.exe %1"), 0);
}

TEST_F(QjRegistry, ExportWritesRegedit4) {
    fill_acme();
    reg->CreateKey(acme + "\\Sub");
    // With false as the last argument the export stops at the key itself, so the Sub key made
    // above must not show up in the text below.
    ASSERT_TRUE(reg->ExportToReg("HKCU\\Software\\Acme", file("acme.reg"), false));
    // The short root word is written out in full, the default value becomes @, bytes are joined by
    // commas, and 26 is written as eight hexadecimal digits, 0000001A.
    EXPECT_EQ(vb::read_file_bytes(file("acme.reg")).value_or(""),
              "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n@=\"x\"\r\n\"a\"=\"1\"\r\n"
              "\"b\"=hex:0A,FF\r\n\"c\"=dword:0000001A\r\n\r\n");
    // Never over an existing file.
    std::string before = vb::read_file_bytes(file("acme.reg")).value_or("");
    // The key now has the same contents or more, but the export is refused because the file
    // exists, and the old bytes must stay as they were.
    EXPECT_FALSE(reg->ExportToReg(acme, file("acme.reg")));
    EXPECT_EQ(vb::read_file_bytes(file("acme.reg")).value_or(""), before);
    // With the subkeys, depth first; a negative DWORD in two's complement.
    reg->WriteDWORD(acme + "\\Sub", "n", -2);
    ASSERT_TRUE(reg->ExportToReg(acme, file("tree.reg")));
    std::string tree = vb::read_file_bytes(file("tree.reg")).value_or("");
    // -2 is FFFFFFFE in 32 bits. The blank line before the bracket closes the parent's section, so
    // the parent's values come before the subkey.
    EXPECT_NE(tree.find("\r\n\r\n[HKEY_CURRENT_USER\\Software\\Acme\\Sub]\r\n\"n\"=dword:FFFFFFFE\r\n\r\n"),
              std::string::npos)
        << tree;
    EXPECT_FALSE(reg->ExportToReg(acme, "C:\\acme.reg"));
}

TEST_F(QjRegistry, ATextBoxShowsEachKeyAsItIsWritten) {
    // Window state is shared by the whole process, so it is reset before a form is shown.
    win::testing::reset_window_manager();
    reg->CreateKey(acme + "\\Sub");
    // The stream is a temporary that closes at the end of this statement, so the form file is
    // complete when form_file reads it.
    std::ofstream(file("FExport.form")) << "PeliskForm 1\nBegin Form FExport\n    Begin TextBox txtChave\n"
                                           "        Width = 3000\n        Height = 330\n    End\nEnd\n";
    auto form = com::make_ref<vb::Form>();
    form->form_file(file("FExport.form"));
    form->Show();
    // The cast is unchecked and holds only because the form file above declares txtChave as a
    // TextBox.
    com::Ref<vb::TextBox> box(&static_cast<vb::TextBox&>(form->controls().Item("txtChave")));
    std::vector<std::string> shown;
    box->Change.connect([&] { shown.push_back(box->Text()); });
    ASSERT_TRUE(reg->ExportToReg("hkcu\\Software\\Acme", file("shown.reg"), true, box.get()));
    // One change per key, parent before child, each with the root word written out although the
    // call used "hkcu".
    EXPECT_EQ(shown, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Acme",
                                               "HKEY_CURRENT_USER\\Software\\Acme\\Sub"}));
    // Late-bound, the box given as an object.
    ASSERT_TRUE(com::call(*reg, "ExportToReg",
                          {vb::Variant(acme), vb::Variant(file("late.reg")), vb::Variant(false),
                           vb::Variant(com::Ref<vb::ObjectBase>(box))})
                    .to_bool());
    // The earlier export left the box on ...\Sub. This one covers only the key itself, so the text
    // must have moved back to Acme.
    EXPECT_EQ(box->Text(), "HKEY_CURRENT_USER\\Software\\Acme");
    form->Unload();
}

TEST_F(QjRegistry, AnOutputThatIsNoTextBoxFails) {
    fill_acme();
    // A registry object is a valid object but no text box, so the type is what makes the export
    // fail.
    auto other = com::make_ref<QJ_REGISTRY>();
    EXPECT_FALSE(reg->ExportToReg(acme, file("out.reg"), true, other.get()));
    // The file keeps what was written before the failure.
    EXPECT_EQ(vb::read_file_bytes(file("out.reg")).value_or(""), "REGEDIT4\r\n\r\n");
}

TEST_F(QjRegistry, ImportRecreatesWhatWasExported) {
    fill_acme();
    // Quotes and backslashes have a meaning in the file format, so this value comes back whole
    // only if export escapes them and import undoes it.
    ASSERT_NE(reg->WriteString(acme, "aspas", "diz \"olá\" c:\\dir"), 0);
    ASSERT_TRUE(reg->ExportToReg(acme, file("acme.reg")));
    // The key is removed first, so whatever is read back below can only come from the file.
    ASSERT_EQ(win::RegDeleteKey(win::HKEY_CURRENT_USER, "Software\\Acme"), win::ERROR_SUCCESS);
    reg->CreateKeyIfDoesntExists(false);
    // The switch is off and the key is gone, yet the import has to create it; the setting must not
    // hold back the import, nor be left changed by it.
    ASSERT_TRUE(reg->ImportFromReg(file("acme.reg")));
    EXPECT_FALSE(reg->CreateKeyIfDoesntExists());  // given back
    EXPECT_EQ(reg->ReadString(acme, ""), "x");
    EXPECT_EQ(reg->ReadString(acme, "a"), "1");
    EXPECT_EQ(reg->ReadBinary(acme, "b"), "0A FF");
    EXPECT_EQ(reg->ReadDWORD(acme, "c"), 26);
    EXPECT_EQ(reg->ReadString(acme, "aspas"), "diz \"olá\" c:\\dir");
}

TEST_F(QjRegistry, ImportDeletesKeysAndValues) {
    reg->CreateKey(acme + "\\Folha");
    // Galho is not created on its own, so this call has to make the missing parent as well.
    reg->CreateKey(acme + "\\Galho\\Folha");
    reg->WriteString(acme, "v", "1");
    reg->WriteString(acme, "w", "2");
    // Covers the forms a reader can trip over: a header in lower case, a comment line, a minus
    // inside the bracket to delete a key, a bare minus to delete a value, and a value name that
    // starts with a bracket.
    std::ofstream(file("del.reg")) << "regedit4\r\n\r\n; a note\r\n[-HKEY_CURRENT_USER\\Software\\Acme\\Folha]\r\n"
                                      "[-HKEY_CURRENT_USER\\Software\\Acme\\Galho]\r\n"
                                      "[HKEY_CURRENT_USER\\Software\\Acme]\r\n\"v\"=-\r\n\"[novo\"=\"3\"\r\n"
                                      "\"d\"=dword:ffffffff\r\n";
    // The import answers true even though one of its deletions, that of Galho, is not carried out.
    ASSERT_TRUE(reg->ImportFromReg(file("del.reg")));
    EXPECT_FALSE(reg->KeyExists(acme + "\\Folha"));
    EXPECT_TRUE(reg->KeyExists(acme + "\\Galho"));  // it has a subkey
    EXPECT_FALSE(reg->ValueExists(acme, "v"));
    EXPECT_TRUE(reg->ValueExists(acme, "w"));
    // The line starts with a quote, so it is a value line, and the bracket inside the quotes does
    // not open a key.
    EXPECT_EQ(reg->ReadString(acme, "[novo"), "3");
    // All 32 bits set read back as -1, since DWORDs are returned signed.
    EXPECT_EQ(reg->ReadDWORD(acme, "d"), -1);
}

TEST_F(QjRegistry, AFileWithoutTheHeaderChangesNothing) {
    // The section below the header is well formed, so the header alone must be the reason for
    // refusing it.
    std::ofstream(file("bad.reg")) << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n"
                                      "\"a\"=\"1\"\r\n";
    reg->CreateKeyIfDoesntExists(false);
    EXPECT_FALSE(reg->ImportFromReg(file("bad.reg")));
    // The setting has to be given back after a failed import too, not only after a good one.
    EXPECT_FALSE(reg->CreateKeyIfDoesntExists());
    EXPECT_FALSE(reg->KeyExists(acme));
    EXPECT_FALSE(reg->ImportFromReg(file("missing.reg")));
    std::ofstream(file("dword.reg")) << "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n\"d\"=dword:xyz\r\n";
    // Here the header is right and the data is not: xyz holds no hexadecimal number, and the whole
    // import answers false.
    EXPECT_FALSE(reg->ImportFromReg(file("dword.reg")));
    EXPECT_FALSE(reg->CreateKeyIfDoesntExists());
}

TEST_F(QjRegistry, LateBoundCallsReachTheMembers) {
    com::Args a{vb::Variant(acme), vb::Variant("k"), vb::Variant("v")};
    // The member is called by its number, and the next line shows that it was WriteString: the
    // value "k" now reads "v".
    EXPECT_NE(com::invoke(*reg, 0x60030007, com::call_or_get, a).to_int32(), 0);
    EXPECT_EQ(com::call(*reg, "ReadString", {vb::Variant(acme), vb::Variant("k")}).to_string(), "v");
    com::Args bin{vb::Variant("0a 0b")};
    EXPECT_EQ(com::call(*reg, "BinToStr", {com::call(*reg, "StrToBin", {vb::Variant("0a 0b")})}).to_string(), " 0A 0B");
    // Arguments held in a variable can be changed by the member, as with a direct call: the text
    // in bin loses its blank.
    com::invoke(*reg, "StrToBin", com::call_or_get, bin);
    EXPECT_EQ(bin[0].to_string(), "0a0b");
    // The vector for the names is left out, and the count still comes back. Acme is the one key
    // below Software.
    EXPECT_EQ(com::call(*reg, "EnumKeys", {vb::Variant("HKCU\\Software")}).to_int32(), 1);
}

// A value's name ends at its closing quote: "k=v" is a name of its own and leaves the key's
// default value alone; names with quotes and backslashes go out escaped and come back whole.
TEST_F(QjRegistry, ValueNamesEndAtTheirClosingQuote) {
    std::ofstream(file("eq.reg")) << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n@=\"padrão\"\r\n"
                                     "\"k=v\"=\"1\"\r\n\"a\\\"b\"=\"2\"\r\n\"c\\\\d\"=\"3\"\r\n\"e\\f\"=\"4\"\r\n";
    ASSERT_TRUE(reg->ImportFromReg(file("eq.reg")));
    EXPECT_EQ(reg->ReadString(acme, ""), "padrão");
    EXPECT_EQ(reg->ReadString(acme, "k=v"), "1");
    EXPECT_EQ(reg->ReadString(acme, "a\"b"), "2");
    EXPECT_EQ(reg->ReadString(acme, "c\\d"), "3");
    EXPECT_EQ(reg->ReadString(acme, "e\\f"), "4");  // no escape: read as written
    // This name looks like a whole assignment. Unless its quotes are escaped on export, the import
    // would end the name too early.
    ASSERT_NE(reg->WriteDWORD(acme, "n=\"1\"", 7), 0);
    ASSERT_TRUE(reg->ExportToReg(acme, file("out.reg")));
    ASSERT_EQ(win::RegDeleteKey(win::HKEY_CURRENT_USER, "Software\\Acme"), win::ERROR_SUCCESS);
    ASSERT_TRUE(reg->ImportFromReg(file("out.reg")));
    std::vector<std::string> names;
    std::vector<vb::Variant> values;
    reg->EnumValues(acme, names, values);
    // The values come back in the order they stand in the file, the default first under its empty
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{"", "k=v", "a\"b", "c\\d", "e\\f", "n=\"1\""}));
    EXPECT_EQ(reg->ReadString(acme, ""), "padrão");
    EXPECT_EQ(reg->ReadDWORD(acme, "n=\"1\""), 7);
    // A file written before names were escaped, with a quote inside a name, still reads.
    std::ofstream(file("old.reg")) << "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n\"x\"y\"=\"5\"\r\n";
    ASSERT_TRUE(reg->ImportFromReg(file("old.reg")));
    // The quote after x is followed by y and not by an equals sign, so it is read as part of the
    // name.
    EXPECT_EQ(reg->ReadString(acme, "x\"y"), "5");
}

// Hostile files are refused whole before anything is written, each in a process of its own
// with its memory capped: what is no regular file, a header that is not the first line, a
// line beyond the bound, a key deeper than the registry holds.
TEST_F(QjRegistry, HostileFilesAreRefusedBeforeAnythingIsWritten) {
    const std::string fifo = file("cano.reg");
    // Opening a pipe for reading normally waits for a writer, and this one has none, so an import
    // that simply opened it would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        // The three streams live in this block so that they are closed, and their files complete,
        // before the import runs.
        std::ofstream long_line(file("longa.reg"), std::ios::binary);
        long_line << "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n\"a\"=\"1\"\r\n\"b\"=\"";
        const std::string chunk(1 << 20, 'x');
        // 64 chunks of 1 MiB make one value line of 64 MiB. A good value stands before it, so
        // writing line by line would already have created the key.
        for (int i = 0; i < 64; ++i) long_line << chunk;
        long_line << "\"\r\n";
        std::ofstream late(file("tarde.reg"), std::ios::binary);
        late << "\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n\"a\"=\"1\"\r\n";
        // Puts 4000 lines of 8 bytes, 32,000 bytes in all, between the start of the file and the
        // header.
        for (int i = 0; i < 4000; ++i) late << "; nota\r\n";
        late << "REGEDIT4\r\n";
        std::ofstream deep(file("funda.reg"), std::ios::binary);
        deep << "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n\"a\"=\"1\"\r\n[HKEY_CURRENT_USER\\Software";
        // Makes a path of 20,000 levels below Software, again after a section that is valid in
        // itself.
        for (int i = 0; i < 20000; ++i) deep << "\\k";
        deep << "]\r\n\"v\"=\"1\"\r\n";
    }
    for (const std::string& name : {std::string("/dev/zero"), fifo, file("longa.reg"), file("tarde.reg"),
                                     file("funda.reg")}) {
        auto outcome = vb::testing::run_capped(
            [&] {
                // The exit code tells the cases apart: 1 means the file was accepted, 2 that it
                // was refused after the key had been written, 0 that it was refused with nothing
                // written.
                if (reg->ImportFromReg(name)) return 1;
                return reg->KeyExists(acme) ? 2 : 0;
            },
            std::size_t(512) << 20, 30);
        // A child that was killed has not exited by itself, so it fails here whatever its code;
        // the text names the file and how the child ended.
        EXPECT_TRUE(outcome.exited && outcome.code == 0) << name << ": " << outcome.describe();
    }
    // The bound is the line's: a file of many ordinary lines reads.
    {
        std::ofstream many(file("muitas.reg"), std::ios::binary);
        many << "REGEDIT4\r\n[HKEY_CURRENT_USER\\Software\\Acme]\r\n";
        // Each line is about 510 bytes, so the file passes 150,000 bytes while no single line is
        // long.
        for (int i = 0; i < 300; ++i) many << "\"v" << i << "\"=\"" << std::string(500, 'y') << "\"\r\n";
    }
    ASSERT_TRUE(reg->ImportFromReg(file("muitas.reg")));
    // v299 is the last value in the file, which shows that reading went on to the end.
    EXPECT_EQ(reg->ReadString(acme, "v299"), std::string(500, 'y'));
}

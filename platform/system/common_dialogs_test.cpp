// The common dialogs through the test hook: what the request carries, and the checks of
// the flags on the answer.
#include "platform/system/common_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/system/paths.h"
#include "platform/user/user_testing.h"

namespace {

namespace fs = std::filesystem;

// Gives each test its own temporary folder holding two one-byte files and an empty subfolder. The
// hook and the chosen way are statics shared by the whole process, so what a test sets must be
// undone before the next one runs.
class CommonDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::testing::reset_window_manager();
        char templ[] = "/tmp/pelisk-cd-XXXXXX";
        // mkdtemp writes the generated name over the six X characters, so the template has to be a
        // writable array and is read only afterwards.
        ASSERT_TRUE(::mkdtemp(templ));
        dir = templ;
        std::ofstream(dir / "a.pdf") << "x";
        std::ofstream(dir / "b.pdf") << "x";
        fs::create_directory(dir / "sub");
    }
    void TearDown() override {
        // The hooks below capture a test's locals by reference; one left in place would be called
        // by a later test after those locals are gone.
        win::set_dialog_hook({});
        win::set_dialog_way_for_testing(std::nullopt);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path dir;
};

TEST_F(CommonDialogsTest, FilterTextSplitsIntoPairsAndPatterns) {
    // This text splits into five pieces: two whole pairs, then "sem par", which has no piece after
    // it and is dropped. The space before "*.jpg" is trimmed.
    const auto f = win::parse_dialog_filter("Imagens|*.png; *.jpg|PDF|*.pdf|sem par");
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].description, "Imagens");
    EXPECT_EQ(f[0].patterns, (std::vector<std::string>{"*.png", "*.jpg"}));
    EXPECT_EQ(f[1].patterns, (std::vector<std::string>{"*.pdf"}));
    EXPECT_TRUE(win::parse_dialog_filter("").empty());
    // The trailing bar leaves an empty pattern piece, and a pair with no usable pattern gets "*".
    EXPECT_EQ(win::parse_dialog_filter("Tudo|").front().patterns, (std::vector<std::string>{"*"}));
}

TEST_F(CommonDialogsTest, TheHookReceivesTheRequestAndNothingIsShown) {
    std::vector<win::DialogRequest> seen;
    // Starts at -1, so the check for 0 also fails when the hook was never called.
    int windows = -1;
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        seen.push_back(r);
        windows = 0;
        win::EnumWindows([&](win::HWND, win::LPARAM) { ++windows; return win::TRUE; }, 0);
        return win::DialogAnswer{true, {"a.pdf"}, 2};
    });
    win::OPENFILENAME o;
    o.lpstrFilter = "PDF|*.pdf|Todos|*.*";
    o.nFilterIndex = 7;  // beyond the pairs: the first
    o.lpstrInitialDir = dir.string();
    o.lpstrTitle = "::. Abrir";
    o.Flags = win::OFN_FILEMUSTEXIST | win::OFN_ALLOWMULTISELECT;
    ASSERT_TRUE(win::GetOpenFileName(&o));
    EXPECT_EQ(windows, 0);
    ASSERT_EQ(seen.size(), 1u);
    const win::DialogRequest& r = seen[0];
    EXPECT_EQ(r.kind, win::DialogKind::Open);
    EXPECT_EQ(r.title, "::. Abrir");
    ASSERT_EQ(r.filters.size(), 2u);
    EXPECT_EQ(r.filters[1].description, "Todos");
    EXPECT_EQ(r.filter_index, 1);
    EXPECT_EQ(r.folder, dir.string());
    EXPECT_TRUE(r.multiple);
    EXPECT_EQ(r.flags, win::OFN_FILEMUSTEXIST | win::OFN_ALLOWMULTISELECT);
    // A relative answer is taken in the request's folder.
    EXPECT_EQ(o.lpstrFile, (dir / "a.pdf").string());
    EXPECT_EQ(o.lpstrFileTitle, "a.pdf");
    // The hook's 2 replaces the 1 that was requested; an answer of 0 would have written the
    // requested index back.
    EXPECT_EQ(o.nFilterIndex, 2u);

    // Default titles, and the save request's offered name and folder.
    win::OPENFILENAME s;
    // The full path is split in two: "sub" becomes the request's folder and "novo.pdf" the offered
    // name.
    s.lpstrFile = (dir / "sub" / "novo.pdf").string();
    // The first hook is still set and answers "a.pdf", which does not exist in "sub". It is
    // accepted because no flag asks for an existing file.
    ASSERT_TRUE(win::GetSaveFileName(&s));
    EXPECT_EQ(seen[1].title, "Salvar como");
    EXPECT_EQ(seen[1].file_name, "novo.pdf");
    EXPECT_EQ(seen[1].folder, (dir / "sub").string());
    // Without filters the index is 0, not the 1 used for an out-of-range index.
    EXPECT_EQ(seen[1].filter_index, 0);
    win::OPENFILENAME plain;
    plain.lpstrInitialDir = dir.string();
    ASSERT_TRUE(win::GetOpenFileName(&plain));
    EXPECT_EQ(seen[2].title, "Abrir");
}

// With no folder given, or one that is gone, a file dialog and the folder picker start in the
// user's documents folder (user-dirs.dirs names it), or home when it does not exist; never in
// the program's working folder.
TEST_F(CommonDialogsTest, WithNoFolderGivenTheDialogsStartInTheUsersDocuments) {
    const fs::path home = win::user_profile_folder();
    const fs::path documents = home / "Meus documentos";
    fs::create_directories(win::config_home());
    std::ofstream(win::config_home() / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Meus documentos\"\n";
    std::vector<std::string> seen;
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        seen.push_back(r.folder);
        // A default answer is not accepted, so every call cancels and only the folder in the
        // request matters.
        return win::DialogAnswer{};
    });
    std::error_code ec;
    const fs::path before = fs::current_path();
    // With the working folder moved here, a dialog that fell back to it would record this path
    // instead of home or documents.
    fs::current_path(dir);
    // The missing case has to come first, since the second pass creates the documents folder. Each
    // pass records three requests: save with no folder, open with a deleted one, and the folder
    // picker.
    for (const bool exists : {false, true}) {
        if (exists) fs::create_directories(documents);
        win::OPENFILENAME none, gone;
        gone.lpstrInitialDir = (dir / "apagada").string();
        win::GetSaveFileName(&none);
        win::GetOpenFileName(&gone);
        win::BROWSEINFO bi;
        win::SHBrowseForFolder(&bi);
    }
    // Leaves the temporary folder before TearDown removes it.
    fs::current_path(before, ec);
    const std::string h = home.string(), d = documents.string();
    EXPECT_EQ(seen, (std::vector<std::string>{h, h, h, d, d, d}));
}

TEST_F(CommonDialogsTest, TheFlagsAreCheckedOnTheHooksAnswer) {
    struct Case {
        const char* name;
        bool save;
        win::DWORD flags;
        const char* def_ext;
        std::vector<std::string> answer;
        bool accepted;
        std::string file;  // the record's lpstrFile when accepted
    };
    const std::string d = dir.string();
    // In the row answering "a", the name has no extension and no such file exists, so it becomes
    // "a.pdf" before the must-exist check, which then passes. "nada/x.pdf" fails because its
    // folder "nada" is absent.
    const Case cases[] = {
        {"open, missing file, must exist", false, win::OFN_FILEMUSTEXIST, "", {"falta.pdf"}, false, ""},
        {"open, missing file, may be new", false, 0, "", {"falta.pdf"}, true, d + "/falta.pdf"},
        {"save ignores FILEMUSTEXIST", true, win::OFN_FILEMUSTEXIST, "", {"novo.pdf"}, true, d + "/novo.pdf"},
        {"missing folder, path must exist", true, win::OFN_PATHMUSTEXIST, "", {"nada/x.pdf"}, false, ""},
        {"a folder is no file", false, 0, "", {"sub"}, false, ""},
        {"save adds the default extension", true, 0, "pdf", {"novo"}, true, d + "/novo.pdf"},
        {"open adds it only when the name is not there", false, win::OFN_FILEMUSTEXIST, "pdf", {"a"}, true,
         d + "/a.pdf"},
        {"an extension already there stays", true, 0, "pdf", {"novo.txt"}, true, d + "/novo.txt"},
        {"no answer", false, 0, "", {}, false, ""},
        {"several names without multi-selection: the first", false, 0, "", {"a.pdf", "b.pdf"}, true, d + "/a.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is accepted in every row, so a FALSE result can only come from the checks
        // made on the paths afterwards.
        win::set_dialog_hook([&](const win::DialogRequest&) { return win::DialogAnswer{true, c.answer, 0}; });
        win::OPENFILENAME o;
        o.lpstrInitialDir = d;
        o.lpstrDefExt = c.def_ext;
        o.Flags = c.flags;
        // A marker that must survive a cancel. It has no slash, so the request still opens in
        // lpstrInitialDir.
        o.lpstrFile = "antes";
        const win::BOOL ok = c.save ? win::GetSaveFileName(&o) : win::GetOpenFileName(&o);
        EXPECT_EQ(bool(ok), c.accepted);
        EXPECT_EQ(o.lpstrFile, c.accepted ? c.file : "antes");
    }
}

TEST_F(CommonDialogsTest, SeveralFilesComeBackWholeAsTheFolderAndTheNames) {
    // A long folder and many long names: no length limit anywhere.
    const fs::path deep = dir / std::string(200, 'p') / std::string(200, 'q');
    fs::create_directories(deep);
    std::vector<std::string> paths;
    std::string expected = deep.string();
    for (int i = 0; i < 40; ++i) {
        // Each name stays near 205 characters, short enough for one path component, while the 40
        // joined together pass 8000.
        const std::string name = std::to_string(i) + std::string(200, 'n') + ".pdf";
        std::ofstream(deep / name) << "x";
        paths.push_back((deep / name).string());
        // Adding the NUL as a char keeps it in the string; the literal "\0" would add nothing.
        expected += '\0' + name;
    }
    win::set_dialog_hook([&](const win::DialogRequest&) { return win::DialogAnswer{true, paths, 0}; });
    win::OPENFILENAME o;
    // The answers are absolute, so the request's folder plays no part. The files were really
    // created because each path must pass the must-exist check.
    o.Flags = win::OFN_ALLOWMULTISELECT | win::OFN_FILEMUSTEXIST;
    ASSERT_TRUE(win::GetOpenFileName(&o));
    EXPECT_EQ(o.lpstrFile, expected);
    EXPECT_EQ(o.lpstrFileTitle, "0" + std::string(200, 'n') + ".pdf");
}

TEST_F(CommonDialogsTest, HookWayWithoutAHookCancels) {
    // No hook is set here, so the request returns an empty answer before any owner is disabled or
    // dialog run.
    win::set_dialog_way_for_testing(win::DialogWay::Hook);
    win::OPENFILENAME o;
    EXPECT_FALSE(win::GetOpenFileName(&o));
    win::BROWSEINFO bi;
    EXPECT_EQ(win::SHBrowseForFolder(&bi), nullptr);
}

TEST_F(CommonDialogsTest, TheWayIsChosenOnceAndHeadlessTakesOurOwn) {
    win::set_dialog_way_for_testing(std::nullopt);
    ::setenv("PELISK_DIALOGS", "hook", 1);
    EXPECT_EQ(win::dialog_way(), win::DialogWay::Hook);
    ::setenv("PELISK_DIALOGS", "portal", 1);
    // The changed variable is not read again while a choice is stored; only nullopt clears it.
    EXPECT_EQ(win::dialog_way(), win::DialogWay::Hook) << "chosen once";
    win::set_dialog_way_for_testing(std::nullopt);
    // The variable is obeyed before the display or the portal is looked at, so this needs no
    // running portal.
    EXPECT_EQ(win::dialog_way(), win::DialogWay::Portal);
    ::unsetenv("PELISK_DIALOGS");
    // TearDown does not restore the environment, so the variable is removed within the test, and
    // the stored choice is cleared to make the next call choose afresh.
    win::set_dialog_way_for_testing(std::nullopt);
    EXPECT_EQ(win::dialog_way(), win::DialogWay::Own);  // the headless display
}

// Selects the folder whose path arrives in data, then sets a status text, both as soon as the
// picker reports itself ready.
int start_on_sub(win::HWND h, win::UINT msg, win::LPARAM, win::LPARAM data) {
    if (msg == win::BFFM_INITIALIZED) {
        win::SendMessage(h, win::BFFM_SETSELECTION, 1, data);
        win::SendMessage(h, win::BFFM_SETSTATUSTEXT, 0, reinterpret_cast<win::LPARAM>("iniciando"));
    }
    return 0;
}

TEST_F(CommonDialogsTest, TheHooksFolderPickerStartsWhereTheCallbackSelects) {
    const std::string sub = (dir / "sub").string();
    win::DialogRequest seen;
    win::set_dialog_hook([&](const win::DialogRequest& r) {
        seen = r;
        // Echoing the request's folder makes the returned item show where the callback moved the
        // picker.
        return win::DialogAnswer{true, {r.folder}, 0};
    });
    win::BROWSEINFO bi;
    bi.lpszTitle = "Pasta";
    // The 7 is the sum of BIF_RETURNONLYFSDIRS, BIF_DONTGOBELOWDOMAIN and BIF_STATUSTEXT.
    // BIF_NONEWFOLDERBUTTON is absent, so new_folder comes out true.
    bi.ulFlags = 7 | win::BIF_NEWDIALOGSTYLE;
    bi.lpfn = start_on_sub;
    // Only the pointer is passed, so sub must outlive both calls that use this record.
    bi.lParam = reinterpret_cast<win::LPARAM>(sub.c_str());
    win::PIDLIST_ABSOLUTE item = win::SHBrowseForFolder(&bi);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(seen.kind, win::DialogKind::Folder);
    EXPECT_EQ(seen.folder, sub);
    EXPECT_EQ(seen.status, "iniciando");
    EXPECT_TRUE(seen.new_folder);
    EXPECT_EQ(item->path, sub);
    win::CoTaskMemFree(item);
    EXPECT_FALSE(win::FindWindow(nullptr, nullptr)) << "the hidden picker is gone";

    // A folder answer that is not a folder is a cancel.
    win::set_dialog_hook([&](const win::DialogRequest&) { return win::DialogAnswer{true, {(dir / "a.pdf").string()}, 0}; });
    // The callback runs again here. The answer is refused before an item is allocated, so there is
    // nothing to free.
    EXPECT_EQ(win::SHBrowseForFolder(&bi), nullptr);
}

}  // namespace

// QJ_COMMONDIALOGS: a new object's values, its interface, and DialogFile answered by the
// test hook and by our own dialog; the folder picker and the design-time open dialog of the
// platform helpers; QJ_SelecionarPasta.
#include "pelisk2012/foundation/qj_commondialogs.h"

#include <gtest/gtest.h>

#include <cups/cups.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "pelisk2012/foundation/platform_helpers.h"
#include "pelisk2012/foundation/qj.h"
#include "platform/base/error.h"
#include "platform/com/dispatch.h"
#include "platform/system/common_dialogs.h"
#include "platform/system/file_dialog.h"
#include "platform/user/user_testing.h"
#include "platform/vb/form.h"

namespace {

namespace fs = std::filesystem;
namespace t = win::testing;
using pelisk::QJ_COMMONDIALOGS;
using pelisk::wModeType;

// Fixture giving each test a temporary folder of its own with a.pdf, b.pdf and an empty folder
// "sub". A test either calls answer_with, so that no dialog appears and the request is kept for
// inspection, or switches to our own dialog and drives it with simulated keys and clicks. The hook
// and the dialog way are global, not part of the fixture, so TearDown has to put both back before
// the next test.
class CommonDialogsClass : public ::testing::Test {
protected:
    void SetUp() override {
        t::reset_window_manager();
        char templ[] = "/tmp/pelisk-qjcd-XXXXXX";
        // mkdtemp writes the final name over the X's, so the template has to be a writable array.
        // `dir` is set only after it succeeds; a failure here ends SetUp and the test body is not
        // run.
        ASSERT_TRUE(::mkdtemp(templ));
        dir = templ;
        std::ofstream(dir / "a.pdf") << "x";
        std::ofstream(dir / "b.pdf") << "x";
        fs::create_directory(dir / "sub");
    }
    void TearDown() override {
        // The hook holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        win::set_dialog_hook({});
        win::set_dialog_way_for_testing(std::nullopt);
        t::reset_window_manager();
        std::error_code ec;
        // The error_code form keeps a failed clean-up from throwing out of TearDown.
        fs::remove_all(dir, ec);
    }
    // Answers every dialog with `answer`, keeping the requests.
    void answer_with(win::DialogAnswer answer) {
        // The answer is captured by copy, as the hook outlives this call. A second answer_with
        // replaces the answer but does not clear `requests`, so their indexes run on through the
        // whole test.
        win::set_dialog_hook([this, answer](const win::DialogRequest& r) {
            requests.push_back(r);
            return answer;
        });
    }
    fs::path dir;
    std::vector<win::DialogRequest> requests;
};

TEST_F(CommonDialogsClass, ANewObjectsValues) {
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    std::error_code ec;
    // The library is linked into the test program, so the file that holds it is the running
    // executable, which Linux names through this link.
    const std::string program_folder = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
    EXPECT_EQ(d->Path(), program_folder) << "the folder of the file that holds the library";
    EXPECT_TRUE(fs::path(d->Path()).is_absolute());
    EXPECT_EQ(d->FullPath(), d->Path());
    EXPECT_EQ(d->FileName(), "");
    EXPECT_EQ(d->Color(), 0);
    // The sixteen custom colours, 0 to 15, start as the system colours of the same index. Any
    // index outside that range reads as -1, and writing to it changes nothing.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(d->CustomColor(i), std::int32_t(win::GetSysColor(i))) << i;
    EXPECT_EQ(d->CustomColor(16), -1);
    EXPECT_EQ(d->CustomColor(-1), -1);
    d->CustomColor(16, 5);
    EXPECT_EQ(d->CustomColor(16), -1);
    d->CustomColor(3, 0x123456);
    EXPECT_EQ(d->CustomColor(3), 0x123456);
    EXPECT_EQ(d->Font(), "Arial");
    EXPECT_EQ(d->FontSize(), 8);
    EXPECT_EQ(d->FontFlags(), 3);
    EXPECT_FALSE(d->FontBold());
    EXPECT_FALSE(d->FontItalic());
    EXPECT_FALSE(d->FontUnderline());
    EXPECT_FALSE(d->FontStrikeThru());
    EXPECT_EQ(d->hWnd(), 0);
    // The type is checked as well as the value, because an Empty variant would also read as False.
    EXPECT_EQ(d->Cancel().type_name(), "Boolean");
    EXPECT_FALSE(d->Cancel().to_bool());
    EXPECT_FALSE(d->MultipleFiles());
    EXPECT_EQ(d->FilterIndex(), "0");
    EXPECT_EQ(d->FileFlags(), 0);
    EXPECT_EQ(d->DefaultEXT(), "");
    EXPECT_EQ(d->PrinterFlags(), 0);
    EXPECT_EQ(d->Max(), 0);
    d->Max(-5);
    EXPECT_EQ(d->Max(), 0);
    d->Max(7);
    EXPECT_EQ(d->Max(), 7);
}

// Callers bound to the interface depend on these names and ids. The ids cannot be derived from the
// position in the list: they fall as the names rise, DialogFile has a range of its own, and
// 0x68030009 and 0x68030004 are skipped.
TEST_F(CommonDialogsClass, TheInterfaceInItsOrderWithItsDispids) {
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    const com::DispatchTable* table = d->dispatch_table();
    EXPECT_EQ(table->clsid(), com::Guid::of("{34bff580-663d-401c-9e78-c878d3923af3}"));
    EXPECT_EQ(table->iid(), com::Guid::of("{f7700758-c354-4338-b3a1-3a3ff747d6cd}"));
    const std::pair<const char*, com::DispId> members[] = {
        {"Cancel", 0x68030018},      {"Color", 0x68030017},          {"CustomColor", 0x68030016},
        {"DefaultEXT", 0x68030015},  {"DialogFile", 0x6003001A},     {"FileFlags", 0x68030014},
        {"FileName", 0x68030013},    {"Filter", 0x68030012},         {"FilterIndex", 0x68030011},
        {"Font", 0x68030010},        {"FontBold", 0x6803000F},       {"FontFlags", 0x6803000E},
        {"FontItalic", 0x6803000D},  {"FontSize", 0x6803000C},       {"FontStrikeThru", 0x6803000B},
        {"FontUnderline", 0x6803000A}, {"FullPath", 0x68030008},     {"GetDefaultPrinter", 0x68030007},
        {"hWnd", 0x68030006},        {"Max", 0x68030005},            {"MultipleFiles", 0x68030003},
        {"Path", 0x68030002},        {"PrinterFlags", 0x68030001},
    };
    std::vector<std::string> order;
    // A property that can be read and written has an entry for each, under one name. Only
    // neighbours are merged here, so a get and a let that were not side by side would be counted
    // twice and fail the size check.
    for (const com::Member& m : table->members())
        if (order.empty() || order.back() != m.name) order.push_back(m.name);
    // Fatal on purpose: the loop below indexes `members` by the size of `order`, and a longer
    // `order` would read past the array.
    ASSERT_EQ(order.size(), std::size(members));
    for (std::size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(order[i], members[i].first);
        EXPECT_EQ(table->id_of(members[i].first), members[i].second) << members[i].first;
    }
    // Filter is let only; the read-only members have no let.
    EXPECT_EQ(table->find("Filter", com::InvokeKind::PropertyGet), nullptr);
    EXPECT_EQ(table->find("FullPath", com::InvokeKind::PropertyLet), nullptr);

    // Late bound, as the application calls it.
    com::let_property(*d, "Path", std::string("/x/y"));
    EXPECT_EQ(com::call(*d, "Path").to_string(), "/x/y");
    com::let_property(*d, "FilterIndex", std::string("2"));
    EXPECT_EQ(com::call(*d, "FilterIndex").to_string(), "2");
    try {
        // FilterIndex is kept as text but has to hold a number, so a word is refused with error
        // 13, type mismatch.
        com::let_property(*d, "FilterIndex", std::string("dois"));
        FAIL() << "a text that is no number";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
    com::Args args{vb::Variant(std::int32_t(16))};
    // An index out of range gives -1 through the late-bound path too, not an error.
    EXPECT_EQ(com::invoke(*d, "CustomColor", com::InvokeKind::PropertyGet, args).to_int32(), -1);
}

TEST_F(CommonDialogsClass, DefaultTitlesAndFlagsOfOpenAndSave) {
    // Every dialog is answered as cancelled; only what was asked for matters in this test.
    answer_with({false, {}, 0});
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->DialogFile(wModeType::SaveFile);
    d->DialogFile(wModeType::OpenFile);
    d->DialogFile(static_cast<wModeType>(7), "");  // any other mode saves
    // Flags set by the caller replace the defaults and are not added to them: the request further
    // down carries exactly 0x281002, without the 0x804 that both defaults share.
    d->FileFlags(0x281002);
    d->DialogFile(wModeType::SaveFile, "::. Exportar para PDF");
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].kind, win::DialogKind::Save);
    EXPECT_EQ(requests[0].title, "Salvar Arquivo");
    // 0x804 is common to both modes. Saving adds 2, the overwrite prompt, and opening adds 0x1000,
    // the flag for a file that must exist.
    EXPECT_EQ(requests[0].flags, 0x806u) << "with the overwrite prompt";
    EXPECT_EQ(requests[1].kind, win::DialogKind::Open);
    EXPECT_EQ(requests[1].title, "Abrir Arquivo");
    EXPECT_EQ(requests[1].flags, 0x1804u);
    EXPECT_EQ(requests[2].kind, win::DialogKind::Save);
    EXPECT_EQ(requests[3].title, "::. Exportar para PDF");
    EXPECT_EQ(requests[3].flags, 0x281002u);
    EXPECT_EQ(requests[0].file_name, "") << "no name offered";
}

TEST_F(CommonDialogsClass, TheFilterIndexIsResetWhenBeyondThePieces) {
    answer_with({true, {(dir / "a.pdf").string()}, 0});
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->Path(dir.string());
    d->Filter("Arquivo PDF|*.pdf");
    // The limit is the number of pieces between the bars, not of pairs. "Arquivo PDF|*.pdf" has
    // two pieces, so 3 is beyond them and becomes 1, both in the request and in the object's own
    // property.
    d->FilterIndex(vb::Variant(std::string("3")));
    d->DialogFile(wModeType::OpenFile);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].filter_index, 1);
    EXPECT_EQ(d->FilterIndex(), "1");
    // Two pieces: an index of 2 is not reset here, and the dialog shows the first pair.
    d->FilterIndex(vb::Variant(std::string("2")));
    d->DialogFile(wModeType::OpenFile);
    EXPECT_EQ(requests[1].filter_index, 1);
    EXPECT_EQ(d->FilterIndex(), "1");
}

TEST_F(CommonDialogsClass, OneFileSplitsIntoPathFileNameAndFullPath) {
    // The answer goes through "sub/.." to show that the result is normalised: FullPath comes out
    // as the plain path of b.pdf in `dir`.
    answer_with({true, {(dir / "sub" / ".." / "b.pdf").string()}, 0});
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->Path(dir.string() + "\\sub");  // "\" reads as "/"
    d->DefaultEXT("pdf");
    d->DialogFile(wModeType::OpenFile);
    // Path has two roles: before the call it is the folder the dialog starts in, afterwards the
    // folder of the chosen file.
    EXPECT_EQ(requests[0].folder, (dir / "sub").string());
    EXPECT_EQ(requests[0].default_extension, "pdf");
    EXPECT_FALSE(d->Cancel().to_bool());
    EXPECT_FALSE(d->MultipleFiles());
    // With one file Path ends in a slash, so Path followed by FileName gives FullPath.
    EXPECT_EQ(d->Path(), dir.string() + "/");
    EXPECT_EQ(d->FileName(), "b.pdf");
    EXPECT_EQ(d->FullPath(), (dir / "b.pdf").string());
    EXPECT_EQ(d->DefaultEXT(), "pdf");
}

TEST_F(CommonDialogsClass, SeveralFilesSplitIntoTheFolderAndTheNames) {
    answer_with({true, {(dir / "a.pdf").string(), (dir / "b.pdf").string()}, 0});
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->FileFlags(int(pelisk::OFNtype::ALLOWMULTISELECT) | int(pelisk::OFNtype::FILEMUSTEXIST));
    d->DialogFile(wModeType::OpenFile);
    EXPECT_TRUE(requests[0].multiple);
    EXPECT_TRUE(d->MultipleFiles());
    // With several files Path has no closing slash, unlike the case of one file, so a caller
    // joining it to a name must add one.
    EXPECT_EQ(d->Path(), dir.string());
    EXPECT_EQ(d->FullPath(), (dir / "a.pdf").string());
    // The names are joined by a bar in the order of the answer, while FullPath holds the first
    // file only.
    EXPECT_EQ(d->FileName(), "a.pdf|b.pdf");
}

TEST_F(CommonDialogsClass, LongPathsComeBackWhole) {
    // Each part stays below the usual limit of 255 bytes for one name, yet together they pass 640
    // characters, far beyond the 260 of a classic Windows path buffer. A result cut to a fixed
    // size would fail here.
    const fs::path deep = dir / std::string(200, 'p') / std::string(200, 'q');
    fs::create_directories(deep);
    const std::string name = std::string(240, 'n') + ".pdf";
    std::ofstream(deep / name) << "x";
    answer_with({true, {(deep / name).string()}, 0});
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->DialogFile(wModeType::OpenFile);
    EXPECT_EQ(d->FullPath(), (deep / name).string());
    EXPECT_EQ(d->FileName(), name);
    EXPECT_EQ(d->Path(), deep.string() + "/");
}

TEST_F(CommonDialogsClass, ACancelLeavesPathAndFileNameAlone) {
    answer_with({true, {(dir / "a.pdf").string()}, 0});
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->DialogFile(wModeType::OpenFile);
    const std::string path = d->Path(), name = d->FileName();
    answer_with({false, {}, 0});
    d->DialogFile(wModeType::OpenFile);
    EXPECT_TRUE(d->Cancel().to_bool());
    // Only FullPath is emptied by a cancel. Path and FileName still hold the earlier choice, so a
    // caller has to look at Cancel or FullPath, not at FileName.
    EXPECT_EQ(d->FullPath(), "");
    EXPECT_EQ(d->Path(), path);
    EXPECT_EQ(d->FileName(), name);
    EXPECT_FALSE(d->MultipleFiles());
}

TEST_F(CommonDialogsClass, GetDefaultPrinterWithoutAServerIsEmpty) {
    const char* old = std::getenv("CUPS_SERVER");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = old ? old : "";
    ::setenv("CUPS_SERVER", (dir / "no-cups.sock").c_str(), 1);
    // Makes CUPS drop the server it has in use and go back to its default, which it takes from the
    // environment. The socket named there does not exist, so no printer can be found.
    cupsSetServer(nullptr);
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    const vb::Variant p = com::call(*d, "GetDefaultPrinter");
    EXPECT_EQ(p.type_name(), "String");
    EXPECT_EQ(p.to_string(), "");
    if (old)
        ::setenv("CUPS_SERVER", saved.c_str(), 1);
    else
        ::unsetenv("CUPS_SERVER");
    // Needed again after the variable is put back, or later tests would keep the missing socket.
    cupsSetServer(nullptr);
}

// Runs `call`; once our dialog is up, `while_shown` runs with it (from a timer).
template <class Call>
void with_own_dialog(Call call, const std::function<void(win::HWND)>& while_shown) {
    bool ran = false;
    // Set before `call`, which blocks while the dialog is open: the timer then fires from the
    // dialog's own message loop, the only place where the test can act on it.
    win::SetTimer(win::HWND(), 0, 20, [&](win::HWND, win::UINT, win::UINT_PTR id, win::DWORD) {
        // Stopped first, since a timer repeats and `while_shown` pumps messages, which could
        // otherwise start this callback again inside itself.
        win::KillTimer(win::HWND(), id);
        const win::HWND h = win::FindWindow(win::file_dialog_class, nullptr);
        ran = bool(h);
        if (h) while_shown(h);
        // Closes a dialog that `while_shown` left open, for instance when an ASSERT returned
        // early; without this `call` would never come back.
        if (win::IsWindow(h)) win::PostMessage(h, win::WM_CLOSE, 0, 0);
    });
    call();
    // Catches a call that returned without our dialog ever being found.
    EXPECT_TRUE(ran);
}

// Pumps after the key, so that the dialog has handled it before the next line looks at its state.
void key(int vk) {
    t::key_down(vk);
    t::key_up(vk);
    t::pump();
}

TEST_F(CommonDialogsClass, ExportToPdfThroughOurOwnDialog) {
    win::set_dialog_way_for_testing(win::DialogWay::Own);
    auto d = com::make_ref<QJ_COMMONDIALOGS>();
    d->Path(dir.string());
    // The same value as 0x281002 in the test of default flags.
    d->FileFlags(2625538);
    d->Filter("Arquivo PDF|*.pdf");
    with_own_dialog([&] { d->DialogFile(wModeType::SaveFile, "::. Exportar para PDF"); }, [&](win::HWND h) {
        EXPECT_EQ(win::GetWindowText(h), "::. Exportar para PDF");
        const auto s = win::file_dialog_state(h);
        ASSERT_TRUE(s);
        // Folders come before files, and the filter *.pdf does not hide folders.
        EXPECT_EQ(s->items, (std::vector<std::string>{"sub", "a.pdf", "b.pdf"}));
        t::type_text("extrato");
        t::pump();
        key(win::VK_RETURN);
    });
    EXPECT_FALSE(d->Cancel().to_bool());
    // No ".pdf" is added: DefaultEXT was left empty, and the filter does not supply an extension.
    EXPECT_EQ(d->FullPath(), (dir / "extrato").string());
    EXPECT_EQ(d->Path(), dir.string() + "/");
}

TEST_F(CommonDialogsClass, BrowseForFolderOpensOnTheStartFolderAndShowsTheSelection) {
    win::set_dialog_way_for_testing(win::DialogWay::Own);
    // Starts as a text that is not empty, so that the empty result after Escape is known to come
    // from the call.
    std::string chosen = "x";
    with_own_dialog([&] { chosen = pelisk::BrowseForFolder(win::HWND(), "Escolha", dir.string(), false); },
                    [&](win::HWND h) {
                        auto s = win::file_dialog_state(h);
                        ASSERT_TRUE(s);
                        EXPECT_EQ(s->folder, dir.string());
                        EXPECT_EQ(s->status, dir.string());
                        EXPECT_FALSE(s->has_new_folder);
                        key(win::VK_ESCAPE);
                    });
    EXPECT_EQ(chosen, "") << "cancelled";

    with_own_dialog([&] { chosen = pelisk::BrowseForFolder(win::HWND(), "Escolha", dir.string(), true); },
                    [&](win::HWND h) {
                        auto s = win::file_dialog_state(h);
                        ASSERT_TRUE(s);
                        EXPECT_TRUE(s->has_new_folder);
                        // Half a row down is the middle of the first row, which is "sub", the only
                        // folder there.
                        const win::POINT p = t::screen_point(s->list, 30, s->row_height / 2);
                        t::click(p.x, p.y);
                        t::pump();
                        // The state is read again because `s` was taken before the click.
                        EXPECT_EQ(win::file_dialog_state(h)->status, (dir / "sub").string());
                        key(win::VK_RETURN);
                    });
    EXPECT_EQ(chosen, (dir / "sub").string());
}

TEST_F(CommonDialogsClass, ShowOpenFileDialogsDefaultFilterAndTitle) {
    answer_with({true, {(dir / "a.pdf").string()}, 0});
    EXPECT_EQ(pelisk::ShowOpenFileDialog(win::HWND(), dir.string(), ""), (dir / "a.pdf").string());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "Open File");
    ASSERT_EQ(requests[0].filters.size(), 1u);
    EXPECT_EQ(requests[0].filters[0].description, "All Files (*.*)");
    EXPECT_EQ(requests[0].filters[0].patterns, (std::vector<std::string>{"*.*"}));
    EXPECT_EQ(requests[0].flags, 0u);
    EXPECT_EQ(requests[0].folder, dir.string());
    pelisk::ShowOpenFileDialog(win::HWND(), dir.string(), "Supported files|*.bmp;*.jpg;*.gif;*.ico");
    // One description may carry several patterns, split at the semicolons: four here.
    EXPECT_EQ(requests[1].filters[0].patterns.size(), 4u);
    answer_with({false, {}, 0});
    EXPECT_EQ(pelisk::ShowOpenFileDialog(win::HWND(), dir.string(), ""), "");
}

TEST_F(CommonDialogsClass, SelecionarPastaTakesAFormOrNoOwnerAndAnswersAText) {
    answer_with({true, {(dir / "sub").string()}, 0});
    auto qj = com::make_ref<pelisk::QJ>();
    const vb::Variant none = com::call(*qj, "QJ_SelecionarPasta");
    EXPECT_EQ(none.type_name(), "String");
    EXPECT_EQ(none.to_string(), (dir / "sub").string());
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].new_folder) << "CriarPasta is True when left out";
    EXPECT_FALSE(requests[0].owner);

    auto form = com::make_ref<vb::Form>();
    form->Load();
    const vb::Variant owned = com::call(*qj, "QJ_SelecionarPasta",
                                        {vb::Variant(form), std::string("Pasta"), dir.string(), false});
    EXPECT_EQ(owned.to_string(), (dir / "sub").string());
    EXPECT_EQ(requests[1].owner, form->hWnd());
    EXPECT_EQ(requests[1].title, "Pasta");
    EXPECT_EQ(requests[1].folder, dir.string());
    EXPECT_FALSE(requests[1].new_folder);

    try {
        // An object of another class is refused with error 13 before any dialog is asked for,
        // which is why the count of requests below is still 2.
        com::call(*qj, "QJ_SelecionarPasta", {vb::Variant(com::make_ref<QJ_COMMONDIALOGS>())});
        FAIL() << "an owner that is not a form";
    } catch (const vb::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
    EXPECT_EQ(requests.size(), 2u);
    answer_with({false, {}, 0});
    EXPECT_EQ(com::call(*qj, "QJ_SelecionarPasta").to_string(), "");
}

}  // namespace
